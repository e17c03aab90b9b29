/*
 * Runs two independent behaviours of placed objects. The scanner sticks to the first suitable
 * surface it hits, then looks every frame for operators within scanRadius and in clear sight,
 * applies the DEVIL debuff and tells all clients to light up and ping. The debuff doubles as the
 * memory of who was caught, so nobody is reported again while it lasts. The despawn check is a
 * routine that starts when its placeable is placed, stops when it is removed or disabled, and
 * destroys the object once no structure is left around it.
 */
#include "gadgets/placement/scanner_and_despawn.hpp"

#include <array>

#include "core/identity_type.hpp"
#include "gadgets/authored_identity.hpp"
#include "core/pooling.hpp"
#include "core/services/hit_services.hpp"
#include "engine/log.hpp"
#include "engine/transform.hpp"
#include "net/session/stormvale_network.hpp"
#include "net/wire/networked_value.hpp"
#include "platform/audio.hpp"
#include "player/controller_handler.hpp"
#include "player/operator_controller.hpp"

namespace quelmark::gadgets {

namespace {
// The range test comes first because shifting a 32-bit value by a negative amount or by 32 and
// more is undefined. With layers 8, layer 3 matches (1 << 3 is 8) and layer 2 does not.
bool OnLayers(uint32_t layers, int layer) { return layer >= 0 && layer <= 31 && (layers & (1u << layer)) != 0; }
// The bots of one frame's check, filled and read within the call (main thread only).
std::vector<engine::Component*>& BotScratch() {
    static std::vector<engine::Component*> scratch;
    return scratch;
}
}  // namespace

// ---------------------------------------------------------------- the sticky scanner

void DevilPlaceableGadget::Awake() {
    Placeable::Awake();
    scannerLinks_.AttachCalls(*this, {"PlayerSpotted"});
}

void DevilPlaceableGadget::ObjectInstantiated(const NetworkHashtable& hashtable) {
    // Spawn data without the key leaves cachedNormals as it was; only a key holding something
    // other than a vector falls back to up.
    if (!hashtable.HasKey("normals")) return;
    std::shared_ptr<Vector3Short> normal;
    if (hashtable.TryGetValue("normals", normal) && normal) {
        cachedNormals = normal->GetVector3();
        return;
    }
    engine::Debug::LogErrorf("DevilPlaceableGadget {}: \"normals\" of the spawn data is no vector; the up normal is used",
                             gameObject().GetName());
    cachedNormals = engine::Vector3::up();
}

void DevilPlaceableGadget::OnCollisionEnter(const engine::Collision& collision) {
    if (!OnLayers(collisionLayers, collision.layer)) return;
    StickToSurface(*this, rigidBody.get(), cachedNormals);
    stickSound.PlayAudio(transform().position());
}

// The local operator, or none when there is no network, no local player, a spectator, or a current
// controller that is not an operator.
player::PlayerEntity* DevilPlaceableGadget::client() const {
    if (!StormvaleNetwork::hasInstance()) return nullptr;
    MatchPlayerPtr local = StormvaleNetwork::localMatchPlayer();
    if (!local || local->spectating) return nullptr;
    auto* op = dynamic_cast<player::OperatorController*>(player::ControllerHandler::currentController());
    return op ? op->playerEntity.get() : nullptr;
}

void DevilPlaceableGadget::Update() {
    // Comes before the ownership test on purpose of order: bots controlled here are checked even
    // by the scanner's owner, whose own operator is skipped below.
    CheckAllControlledPlayers();
    const NetworkView* v = view.get();
    if (v && v->isMine()) return;
    player::PlayerEntity* own = client();
    if (!own) return;
    if (auto it = own->debuffs.find(player::DebuffStates::DEVIL); it != own->debuffs.end() && it->second > 0) return;
    CheckIfOperatorInRange(own);
}

void DevilPlaceableGadget::CheckAllControlledPlayers() {
    AIManager* bots = AIManager::instance();
    if (!bots) return;
    std::vector<engine::Component*>& found = BotScratch();
    // The vector is static and keeps its capacity between frames, so last frame's entries must be
    // dropped first.
    found.clear();
    bots->ControlledBotEntities(found);
    // A check may reach another scanner's call only through the network, never back here, so
    // the list is not refilled while it is walked.
    for (size_t i = 0; i < found.size(); ++i) CheckIfOperatorInRange(dynamic_cast<player::PlayerEntity*>(found[i]));
}

void DevilPlaceableGadget::CheckIfOperatorInRange(player::PlayerEntity* player) {
    if (!player) return;
    // An active debuff ends the check before the distance and line tests, and keeps the remote
    // call from being sent every frame.
    if (auto it = player->debuffs.find(player::DebuffStates::DEVIL); it != player->debuffs.end() && it->second > 0) return;
    const engine::Vector3 at = transform().position();
    const engine::Vector3 target = player->transform().position();
    if (engine::Vector3::Distance(target, at) > scanRadius) return;
    const NetworkView* playerView = player->view.get();
    const MatchPlayerPtr spotted = playerView ? playerView->currentPlayer() : nullptr;
    const NetworkView* own = view.get();
    const MatchPlayerPtr owner = own ? own->currentPlayer() : nullptr;
    // Defenders and the scanner's own owner are spared. A target with no match player passes this
    // test and is reported with the hash 0.
    if (spotted && (spotted->side == PlayerSide::Defender || spotted == owner)) return;
    // The line ends one unit up from the target's origin, so the floor at its feet does not hide
    // it.
    if (engine::Physics::Linecast(at, target + player->transform().up(), blockingLayers,
                                  engine::QueryTriggerInteraction::Ignore)) {
        engine::Debug::Log("Player is in range but behind object");
        return;
    }
    player->ApplyDebuff(player::DebuffStates::DEVIL);
    const engine::GameObject* model = player->playerModel.get();
    engine::Debug::LogError("Applying devil debuff to: " + (model ? model->GetName() : std::string("null")));
    if (NetworkView* v = view.get()) v->RPC("PlayerSpotted", RPCTypes::ToAll, {}, spotted ? spotted->playerIDHash : 0);
}

void DevilPlaceableGadget::PlayerSpotted() {
    if (engine::GameObject* light = detectLight.get()) light->SetActive(true);
    if (!pingSound.empty()) platform::Audio().PlayOneShot(pingSound, engine::Vector3{});
    // A new sighting restarts the glow; otherwise the older timer would switch the light off
    // early. With glowTime 3 and sightings at 0 and 2 s, the light goes out at 5 s, not 3.
    if (pingTimerCoroutine) StopRoutine(pingTimerCoroutine);
    pingTimerCoroutine = StartRoutine(GlowTimer());
}

engine::Routine DevilPlaceableGadget::GlowTimer() {
    co_await engine::WaitSeconds{glowTime};
    if (engine::GameObject* light = detectLight.get()) light->SetActive(false);
    pingTimerCoroutine = {};
}

void DevilPlaceableGadget::DisposeObject() {
    Placeable::DisposeObject();
    if (engine::GameObject* light = detectLight.get()) light->SetActive(false);
}

// ---------------------------------------------------------------- the structure despawn check

void CheckForLayerDespawn::OnValidate() {
    if (!placeable) placeable = engine::Ref<Placeable>(GetComponent<Placeable>());
}

void CheckForLayerDespawn::Awake() {
    OnValidate();
    if (!despawnParticle && !despawnParticleAsset.empty())
        despawnParticle = AuthoredIdentity(despawnParticleAsset, "CheckForLayerDespawn", "despawnParticle");
    // Written as a negation so that NaN, which fails every comparison, is caught along with zero
    // and negative values.
    if (!(checkInterval > 0)) {
        engine::Debug::LogErrorf("CheckForLayerDespawn on '{}': checkInterval {} is not above 0; 1 s is used",
                                 gameObject().GetName(), checkInterval);
        checkInterval = 1;
    }
    // Each placeable that carries the check starts and stops it with its place and remove events.
    if (Placeable* p = placeable.get()) {
        p->onPlace.AddListener(engine::Delegate<>::Bind<&CheckForLayerDespawn::OnPlace>(this));
        p->onRemove.AddListener(engine::Delegate<>::Bind<&CheckForLayerDespawn::OnRemoved>(this));
    }
}

void CheckForLayerDespawn::OnDisable() { OnRemoved(); }

void CheckForLayerDespawn::OnPlace() {
    // One routine at a time: a repeated place event keeps the running check.
    if (checkForStructureCoroutine) return;
    if (!gameObject().activeInHierarchy()) return;
    checkForStructureCoroutine = StartRoutine(CheckForStructure(engine::Ref<CheckForLayerDespawn>(this)));
}

void CheckForLayerDespawn::OnRemoved() {
    StopAllRoutines();
    // The handle is cleared as well as the routine stopped, or the guard in OnPlace would refuse
    // to start the check again.
    checkForStructureCoroutine = {};
}

engine::Routine CheckForLayerDespawn::CheckForStructure(engine::Ref<CheckForLayerDespawn> self) {
    // One slot is enough, because only the difference between no collider and at least one
    // matters.
    std::array<engine::Collider*, 1> found{};
    for (;;) {
        CheckForLayerDespawn* c = self.get();
        if (!c) co_return;
        const engine::Vector3 at = c->transform().position();
        // The first test runs as soon as the routine starts, before any wait, so an object placed
        // away from any structure goes at once.
        if (engine::Physics::OverlapSphere(at, c->sphereRadius, found, c->checkLayerMask,
                                           engine::QueryTriggerInteraction::Ignore) == 0) {
            if (c->despawnParticle)
                if (Entity* effect = PoolingManager::GetFromPool(c->despawnParticle, true, false, std::nullopt, false, nullptr))
                    effect->transform().SetPosition(at);
            if (StormvaleNetwork::hasInstance()) StormvaleNetwork::instance()->Destroy(&c->gameObject());
        }
        // Destroy may have taken this component with its object, so the pointer is fetched again
        // before checkInterval is read.
        c = self.get();
        if (!c) co_return;
        co_await engine::WaitSeconds{c->checkInterval};
    }
}

}  // namespace quelmark::gadgets
