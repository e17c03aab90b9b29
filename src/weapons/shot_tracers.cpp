// The visible side of the projectile simulation: the tracer ring drawn for the local player's
// shots and the blood decal ring a hit on flesh projects onto the surface behind the victim.
// Both rings are built once at start and reused in ring order, so a shot allocates nothing
// here; only the optional bullet-tracking marker comes from the pool.

#include <array>

#include "core/impact_entity.hpp"
#include "core/pooling.hpp"
#include "engine/gameobject.hpp"
#include "engine/log.hpp"
#include "engine/prefab.hpp"
#include "engine/random.hpp"
#include "engine/transform.hpp"
#include "net/replication/network_view.hpp"
#include "player/player_entity.hpp"
#include "weapons/projectile_simulation.hpp"
#include "weapons/weapon_controller.hpp"

namespace quelmark::weapons {

namespace {

// A shot that hit nothing keeps its last hit point at zero.
bool IsZero(engine::Vector3 v) { return v.sqrMagnitude() < 1e-10f; }

// One slot object: the template's copy under the handler, or a plain object with the
// component when there is no template.
template <class T>
T* MakeSlot(engine::GameObject* templateObject, engine::Transform& parent, const char* plainName) {
    // A copy that could not be made falls through to the plain object, so the slot is filled
    // either way.
    engine::GameObject* go = templateObject ? engine::Instantiate(templateObject, &parent) : nullptr;
    if (!go) {
        go = engine::GameObject::Create(plainName);
        go->transform().SetParent(&parent, false);
    }
    // The search includes inactive children, and the component may sit below the copy's root; one
    // is added to the root only when none is found. The caller therefore cannot assume that the
    // component's object is the slot's root.
    T* component = go->GetComponentInChildren<T>(true);
    if (!component) component = go->AddComponent<T>();
    go->SetActive(true);
    return component;
}

}  // namespace

void SimulationHandler::Start() { BuildVisuals(); }

void SimulationHandler::BuildVisuals() {
    if (visualsBuilt_) return;
    // DrawTracer and BloodSplatter call this as well as Start, and the flag makes the later calls
    // return at once. Each entry is overwritten whatever it held, so only the length of the two
    // vectors matters.
    visualsBuilt_ = true;
    TintDecalMaterials();
    for (auto& slot : clientSideTracers)
        slot = MakeSlot<engine::LineRenderer>(clientSideTracerTemplate.get(), transform(), "Tracer");
    for (auto& slot : bloodSplatterDecals) {
        BloodDecalEntity* decal = MakeSlot<BloodDecalEntity>(bloodSplatterDecalTemplate.get(), transform(), "BloodDecal");
        // BloodSplatter sets the chosen material through baseProjector, so a decal without one
        // would keep whatever it showed before.
        if (!decal->baseProjector) {
            engine::DecalProjector* projector = decal->GetComponentInChildren<engine::DecalProjector>(true);
            decal->baseProjector = projector ? projector : decal->gameObject().AddComponent<engine::DecalProjector>();
        }
        slot = decal;
    }
}

void SimulationHandler::TintDecalMaterials() {
    // A slot left empty in authored data gets a plain material, so every pick draws something.
    for (auto& material : decalMaterials)
        if (!material) {
            material = std::make_shared<engine::Material>();
            material->name = "BloodDecal";
        }
    // regionalVariant has to be on in both cases; debugLocalization only stands in for
    // UsesRegionalColours(). The two tints write different shader properties, and the one not
    // chosen is left as the material had it.
    const bool regional = regionalVariant && (debugLocalization || UsesRegionalColours());
    for (auto& material : decalMaterials) {
        if (regional) material->SetColor("_BaseColor", censoredColor);
        else material->SetColor("_MultiplyColor", normalColor);
    }
}

void SimulationHandler::DrawTracer(const NetworkView* view, const ProjectileBody& body, engine::Vector3 lastHit,
                                   engine::Vector3 lastHitNormal, bool sphere) {
    // Counted before the tests below, so this is the number of calls and not of tracers drawn.
    ++tracerCalls_;
    if (!view || !view->isMine() || clientSideTracers.empty()) return;
    BuildVisuals();
    // With five slots the iterator rests at 5 after slot 4 is used, and the next call starts again
    // at 0. The slot is spent even when the operator or the tracer turns out to be missing below.
    if (tracerIterator_ >= static_cast<int>(clientSideTracers.size())) tracerIterator_ = 0;
    const size_t slot = static_cast<size_t>(tracerIterator_);
    ++tracerIterator_;
    const MatchPlayerPtr& player = view->currentPlayer();
    auto* op = player ? dynamic_cast<player::PlayerEntity*>(player->currentOperator.get()) : nullptr;
    engine::LineRenderer* tracer = clientSideTracers[slot].get();
    if (!op || !tracer) return;

    engine::GameObject& go = tracer->gameObject();
    // Switching the object off and on makes whatever it does on enable run again, since a reused
    // slot is still active from its earlier shot.
    go.SetActive(false);
    go.SetActive(true);
    tracer->startWidth = sphere ? kSphereTracerWidth : kLineTracerWidth;

    const WeaponController* weapons = op->weaponController.get();
    const engine::Transform* exit = weapons ? weapons->weaponTracerExitPos() : nullptr;
    const engine::Vector3 muzzle = exit ? exit->position() : body.projectileStart;
    engine::Random& random = engine::Random::Global();
    const engine::Vector3 from = body.projectileFrom;
    // The direction is not normalised, so the jitter scales with its length. With maxStartPos 1
    // the streak starts between 0.01 and 1 direction lengths from the muzzle.
    std::array<engine::Vector3, 2> points{muzzle + from * random.Range(0.01f, maxStartPos), engine::Vector3{}};
    if (IsZero(lastHit)) {
        // The lower bound is the largest start factor, so the end never falls behind the start:
        // with both limits at 1 it lies 1 to 2 direction lengths out.
        points[1] = muzzle + from * random.Range(maxStartPos, maxStartPos + maxEndPos);
    } else {
        if (bulletTrackingEnabled && bulletTrackerID) {
            if (Entity* marker = PoolingManager::GetFromPool<Entity>(bulletTrackerID)) {
                marker->SetAllowPooling(true);
                engine::Transform& t = marker->transform();
                t.SetPositionAndRotation(lastHit, engine::Quaternion::LookRotation(lastHitNormal));
                // A line-cast shot's marker is attached to the last damage receiver that shot hit;
                // a sphere shot's marker keeps the parent it came with.
                if (!sphere) t.SetParent(colliderTransform_.get(), true);
            }
        }
        const engine::Camera* gunCamera = op->gunCamera.get();
        const float side = gunCamera ? gunCamera->transform().localPosition().x : 0.0f;
        // The end is shifted sideways by the gun camera's local x offset, or not at all without a
        // camera, and pulled back towards the shooter. With maxStartPos 1 both bounds are 1, so it
        // stops one direction length short of the hit.
        points[1] = lastHit + op->transform().right() * side - from * random.Range(1.0f, maxStartPos);
    }
    tracer->SetPositions(points.data(), points.size());
}

void SimulationHandler::BloodSplatterEffect(engine::Vector3 hitPosition, engine::Vector3 direction) {
    ++bloodSplatterCalls_;
    StartRoutine(BloodSplatter(hitPosition, direction));
}

// The parameters are taken by value because the routine resumes after the call that started it has
// returned. The ray is cast only after the wait, against the world as it is by then.
engine::Routine SimulationHandler::BloodSplatter(engine::Vector3 hitPosition, engine::Vector3 direction) {
    co_await engine::WaitSeconds{kBloodSplatterDelay};
    engine::RaycastHit hit;
    // Cast before the ring index moves, so a miss uses up no decal.
    if (!engine::Physics::Raycast(hitPosition, direction, hit, bloodSplatterRayDistance, bloodSplatterLayerMask,
                                  engine::QueryTriggerInteraction::Ignore))
        co_return;
    if (bloodSplatterDecals.empty()) co_return;
    BuildVisuals();
    // The index is advanced before use: starting from 0 in a ring of ten, the first splatter takes
    // slot 1 and the tenth takes slot 0. An authored index that is negative or past the end also
    // lands on 0.
    ++bloodSplatterDecalIndex;
    if (bloodSplatterDecalIndex >= static_cast<int32_t>(bloodSplatterDecals.size()) || bloodSplatterDecalIndex < 0)
        bloodSplatterDecalIndex = 0;
    BloodDecalEntity* decal = bloodSplatterDecals[static_cast<size_t>(bloodSplatterDecalIndex)].get();
    if (!decal) co_return;
    if (engine::DecalProjector* projector = decal->baseProjector.get(); projector && !decalMaterials.empty())
        projector->material = decalMaterials[engine::Random::Global().Index(decalMaterials.size())];
    decal->HandleDecal(hit);
}

}  // namespace quelmark::weapons
