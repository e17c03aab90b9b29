/*
 * Turns a press of fire into a placed object and then fits a placed hologram to the room around
 * it. Fire starts the Deploy routine, which tests the aim, asks the concrete gadget whether the
 * surface suits it, and calls its Place and, after the wait, its AfterDeploy. The hit field
 * carries the aim result from the test to Place, and deployCoroutine marks a deploy in progress.
 * On the placed side, ObjectInstantiated places the copy, and the hologram then starts its own
 * measuring routine. Both routines hold a Ref and read it again after a wait, because the object
 * may be gone by then.
 */
#include "gadgets/placement/aimed_deployers.hpp"

#include <algorithm>

#include "core/identity_type.hpp"
#include "gadgets/authored_identity.hpp"
#include "core/item_object.hpp"
#include "core/pooling.hpp"
#include "core/services/destruction_services.hpp"
#include "engine/log.hpp"
#include "gadgets/placement/placement_common.hpp"
#include "net/session/stormvale_network.hpp"
#include "player/camera_bridge.hpp"

namespace quelmark::gadgets {

using namespace placement;

namespace {
// Null when the gadget has no movement controller or no camera bridge; Deploy then treats the shot
// as refused.
const engine::Transform* Bridge(const Useable& u) {
    player::MovementController* mc = HolderMovement(u);
    player::CameraBridge* bridge = mc ? mc->cameraBridge.get() : nullptr;
    return bridge ? &bridge->transform() : nullptr;
}
// A point as the log lines show it.
std::string VectorText(engine::Vector3 v) { return fmt::format("({:.2f}, {:.2f}, {:.2f})", v.x, v.y, v.z); }
}  // namespace

// ---------------------------------------------------------------- the deploy

void AimedDeployer::Awake() {
    GadgetOf::Awake();
    // An identity that is already set wins over the authored reference.
    if (!cartridgeID && !cartridgeIDAsset.empty()) cartridgeID = AuthoredIdentity(cartridgeIDAsset, typeName(), "cartridgeID");
}

// A set deployCoroutine blocks a second deploy during the wait. Ammo is checked here but spent in
// Place, so a refused aim costs nothing.
void AimedDeployer::Fire() {
    if (currentAmmo() <= 0) return;
    if (!deployCoroutine) deployCoroutine = StartRoutine(Deploy(engine::Ref<AimedDeployer>(this)));
    Useable::Fire();
}

// Stopping the routines also cancels the part of Deploy that would unfreeze the holder, so the
// freeze has to be lifted here.
void AimedDeployer::Deinitialize() {
    if (player::MovementController* mc = HolderMovement(*this)) mc->Set_frozen(false);
    StopAllRoutines();
    deployCoroutine = {};
    Useable::Deinitialize();
}

Entity* AimedDeployer::Publish(engine::Vector3 position, engine::Quaternion rotation) {
    Entity* object = PoolingManager::GetFromPool(cartridgeID, true, false, std::nullopt, true, nullptr);
    if (!object) return nullptr;
    // The pose is set before the object is handed to the network, so it is already in place when
    // InstantiateObject runs.
    object->transform().SetPosition(position);
    object->transform().SetRotation(rotation);
    if (StormvaleNetwork::hasInstance())
        if (auto item = std::dynamic_pointer_cast<ItemObject>(cartridgeID))
            StormvaleNetwork::instance()->InstantiateObject(object, item, nullptr);
    return object;
}

engine::Routine AimedDeployer::Deploy(engine::Ref<AimedDeployer> self) {
    AimedDeployer* g = self.get();
    const engine::Transform* bridge = g ? Bridge(*g) : nullptr;
    bool accepted = false;
    if (bridge) {
        const engine::Vector3 from = bridge->position();
        // The order matters: the linecast and the surface test read the hit that the raycast
        // fills, so they run after it has succeeded.
        accepted = engine::Physics::Raycast(from, bridge->forward(), g->hit, g->maxDistance, g->validLayers,
                                            engine::QueryTriggerInteraction::Ignore) &&
                   !engine::Physics::Linecast(from, g->hit.point, g->invalidLayers) && g->SurfaceAccepted(g->hit);
    }
    if (!g) co_return;
    // Nothing needs undoing on refusal, since freezing and spending ammo come later. Clearing the
    // handle lets the next Fire try again.
    if (!accepted) {
        ShowCannotPlace();
        g->deployCoroutine = {};
        co_return;
    }
    if (player::MovementController* mc = HolderMovement(*g)) mc->Set_frozen(true);
    if (player::PlayerEntity* e = HolderEntity(*g)) e->SetTriggerAnimator(g->AcceptTrigger(), false, true, false, false);
    g->Place();
    // The object is already out and its ammo spent before this wait; the delay holds back
    // AfterDeploy and the unfreezing.
    co_await engine::WaitSeconds{g->deployTime};
    g = self.get();
    if (!g) co_return;
    g->AfterDeploy();
    if (player::MovementController* mc = HolderMovement(*g)) mc->Set_frozen(false);
    g->deployCoroutine = {};
}

// ---------------------------------------------------------------- the hologram gadget

bool NopGadget::SurfaceAccepted(const engine::RaycastHit& aimed) const {
    // A collider without an IShardexSurface passes; a mesh that has one must be marked Floor.
    const auto* mesh = aimed.collider ? aimed.collider->GetComponent<IShardexSurface>() : nullptr;
    return !mesh || mesh->meshUseCase == MeshUseCaseEnum::Floor;
}

void NopGadget::Place() {
    const player::PlayerEntity* e = HolderEntity(*this);
    const float yaw = e ? e->transform().rotation().eulerAngles().y : 0.0f;
    // Just the yaw is used, so looking up or down does not tilt the hologram. With
    // normalMultiplier 1, a hit at (2, 0, 5) on a floor gives (2, 1, 5).
    Entity* object = Publish(hit.point + hit.normal * normalMultiplier, engine::Quaternion::Euler(0, yaw, 0));
    if (auto* hologram = object ? object->GetComponent<NopPlaceable>() : nullptr)
        if (engine::Renderer* r = hologram->hologramRenderer.get())
            if (auto material = r->material()) placeableMaterials.push_back(material);
    // Runs after the new material joins the list, so that the new hologram gets its alpha too.
    ToggleOpaque();
    SetCurrentAmmo(currentAmmo() - 1);
}

void NopGadget::ToggleOpaque() {
    const MatchPlayerPtr local = StormvaleNetwork::hasInstance() ? StormvaleNetwork::localMatchPlayer() : nullptr;
    const float alpha = local && local->side == PlayerSide::Defender ? unactivatedAlpha : 1.0f;
    for (const auto& material : placeableMaterials)
        if (material) material->SetFloat("_Alpha", alpha);
}

void NopGadget::AfterDeploy() {
    // Place has already lowered the count: starting with 2, the first deploy leaves 1 and returns
    // to idle, the second leaves 0 and switches away.
    if (currentAmmo() <= 0) {
        SwitchAway(*this);
        return;
    }
    if (player::PlayerEntity* e = HolderEntity(*this)) e->SetTriggerAnimator("IdleReturn", false, true, false, false);
}

// ---------------------------------------------------------------- the canister gadget

bool ReverseGadget::SurfaceAccepted(const engine::RaycastHit& aimed) const {
    return aimed.collider && aimed.collider->gameObject().CompareTag("Metal");
}

void ReverseGadget::Place() {
    const engine::Vector3 at = hit.point + hit.normal * normalMultiplier;
    // LookRotation needs an up vector that is not parallel to its forward. A floor normal (0, 1,
    // 0) has dot 1 and takes world forward; a wall normal has dot 0 and keeps world up.
    const engine::Vector3 up = std::fabs(engine::Vector3::Dot(hit.normal, engine::Vector3::up())) > 0.999f
                                   ? engine::Vector3::forward()
                                   : engine::Vector3::up();
    Publish(at, engine::Quaternion::LookRotation(hit.normal, up));
    SetCurrentAmmo(currentAmmo() - 1);
}

void ReverseGadget::AfterDeploy() { SwitchAway(*this); }

void ReverseCanisterPlaceable::ObjectInstantiated(const NetworkHashtable& /*instantiationData*/) {
    if (view) Place();
}

// ---------------------------------------------------------------- the hologram's fitting

void NopPlaceable::Awake() {
    Placeable::Awake();
    // A single ray would test the left edge of the width alone; two cover both edges.
    if (verticalRayCount == 1) {
        engine::Debug::LogErrorf("NopPlaceable on '{}': verticalRayCount 1 leaves no spacing between check points; 2 is used",
                                 gameObject().GetName());
        verticalRayCount = 2;
    }
    if (!gadgetCollider) gadgetCollider = engine::Ref<engine::BoxCollider>(GetComponentInChildren<engine::BoxCollider>(true));
}

void NopPlaceable::OnEnable() { Placeable::OnEnable(); }

void NopPlaceable::ObjectInstantiated(const NetworkHashtable& /*instantiationData*/) {
    if (!view) return;
    Place();
    SetBounds();
}

void NopPlaceable::SetBounds() {
    // A measurement still running would write to the same hit lists and check points as the new
    // one, so it is stopped first.
    if (boundCheckCoroutine) StopRoutine(boundCheckCoroutine);
    boundCheckCoroutine = {};
    horizontalHits.clear();
    verticalHits.clear();
    if (!gameObject().activeInHierarchy()) return;
    boundCheckCoroutine = StartRoutine(CheckBoundsOverTime(engine::Ref<NopPlaceable>(this)));
}

// Does not go through Placeable::Remove. Listeners are called before the object is deactivated,
// and pooling is allowed before that as well.
void NopPlaceable::Remove() {
    onRemove.Invoke();
    SetAllowPooling(true);
    gameObject().SetActive(false);
}

engine::Routine NopPlaceable::CheckBoundsOverTime(engine::Ref<NopPlaceable> self) {
    NopPlaceable* p = self.get();
    if (!p) co_return;
    p->isCheckingBounds = true;
    engine::Vector3 axis = p->transform().right();
    engine::Vector3 centre = p->transform().position();
    if (engine::BoxCollider* box = p->gadgetCollider.get()) {
        // The object may have been posed this frame; without the sync the collider's bounds could
        // still describe its old position.
        engine::Physics::SyncTransforms();
        axis = box->transform().right();
        centre = box->bounds().center;
    }
    p->horizontalHits.clear();
    p->verticalHits.clear();
    float minWidth = p->maxSize.x;
    float minHeight = p->maxSize.y;
    const engine::Vector3 rightEnd = centre + axis * p->maxSize.x;
    p->checkPoints_.clear();
    int work = 0;
    engine::RaycastHit hit;

    const auto horizontal = [&](engine::Vector3 end, const char* format) {
        if (!engine::Physics::Linecast(centre, end, hit, p->blockingLayers, engine::QueryTriggerInteraction::Ignore)) return;
        const float d = engine::Vector3::Distance(centre, hit.point);
        // The nearer side decides for both, which keeps the hologram centred. With maxSize.x 1, a
        // left hit at 0.3 gives width 0.6, and a right hit at 0.8 would allow 1.6 and changes
        // nothing.
        minWidth = std::min(minWidth, 2 * d);
        if (!p->showDebugVisuals) return;
        const std::string name = hit.collider ? hit.collider->gameObject().GetName() : std::string();
        p->horizontalHits.push_back({hit.point, hit.normal, name});
        engine::Debug::Log(fmt::format(fmt::runtime(format), name, VectorText(hit.point), d));
    };
    horizontal(centre - axis * p->maxSize.x, "Left horizontal hit: {0} at point {1}, distance: {2}");
    co_await engine::NextFrame{};
    if (!(p = self.get())) co_return;
    horizontal(rightEnd, "Right horizontal hit: {0} at point {1}, distance: {2}");
    co_await engine::NextFrame{};
    if (!(p = self.get())) co_return;

    const float boundedWidth = minWidth;
    const int count = p->verticalRayCount;
    for (int i = 0; i < count; ++i) {
        // Spreads the points from edge to edge: six points over width 0.6 lie at -0.3, -0.18,
        // -0.06, 0.06, 0.18 and 0.3 from the centre.
        const float f = count > 1 ? static_cast<float>(i) / static_cast<float>(count - 1) : 0.0f;
        p->checkPoints_.push_back(centre + axis * ((f - 0.5f) * boundedWidth));
        // Computing a point counts as one unit, as does an up cast below, and the count carries
        // over between the loops. With 6 points and 4 units a frame, the first wait follows the
        // fourth point and the next follows the second cast. A limit of 1 or less waits after each
        // unit.
        if (++work >= p->checksPerFrame) {
            co_await engine::NextFrame{};
            if (!(p = self.get())) co_return;
            work = 0;
        }
    }
    for (size_t i = 0; i < p->checkPoints_.size(); ++i) {
        const engine::Vector3 point = p->checkPoints_[i];
        if (engine::Physics::Linecast(point, point + engine::Vector3::up() * p->maxSize.y, hit, p->blockingLayers,
                                      engine::QueryTriggerInteraction::Ignore)) {
            const float d = engine::Vector3::Distance(point, hit.point);
            // The lowest hit wins, measured up from the collider's centre: with maxSize.y 2, hits
            // at 1.7 and 1.2 give 1.2. Without a hit the height stays at maxSize.y.
            minHeight = std::min(minHeight, d);
            if (p->showDebugVisuals) {
                const std::string name = hit.collider ? hit.collider->gameObject().GetName() : std::string();
                p->verticalHits.push_back({hit.point, hit.normal, name});
                engine::Debug::Log(fmt::format("Vertical hit from point {0}: Hit {1} at point {2}, distance: {3}",
                                               VectorText(point), name, VectorText(hit.point), d));
            }
        }
        if (++work >= p->checksPerFrame) {
            co_await engine::NextFrame{};
            if (!(p = self.get())) co_return;
            work = 0;
        }
    }

    // The scale is written once, after the last cast, so the visible part keeps its previous scale
    // while measuring and no half-finished size shows.
    p->newScale = {boundedWidth, minHeight, p->maxSize.z};
    if (p->showDebugVisuals) engine::Debug::Log(fmt::format("Final bounds: Width={0}, Height={1}", boundedWidth, minHeight));
    if (engine::Transform* scaled = p->scaledObject.get()) scaled->SetLocalScale(p->newScale);
    p->isCheckingBounds = false;
    p->boundCheckCoroutine = {};
}

}  // namespace quelmark::gadgets
