/*
 * Applies heals, knock-outs and death to an operator and tells local listeners about them. Awake
 * creates the events and binds the knock-out value and the heal call to the NetworkView, through
 * which remote changes arrive. Health changes land in _healthStat, and UpdateHealthUI routes new
 * stats to the owner's display or to the event for foreign objects. HandleDeath zeroes the health,
 * asks for the death camera on the owner's side and disables the view; DisposeObject, registered
 * with that view, turns the operator into a corpse.
 */
#include "player/health_component.hpp"

#include <algorithm>
#include <cmath>

#include "core/event_fields.hpp"
#include "engine/animator.hpp"
#include "engine/log.hpp"
#include "engine/physics.hpp"
#include "engine/reflect.hpp"
#include "net/replication/replication_registry.hpp"
#include "net/replication/rpc.hpp"
#include "net/replication/sync_values.hpp"
#include "platform/audio.hpp"
#include "player/body_parts.hpp"
#include "player/controller_handler.hpp"
#include "player/death_camera.hpp"
#include "player/movement_controller.hpp"
#include "player/player_entity.hpp"
#include "player/player_model_entity.hpp"
#include "weapons/weapon_controller.hpp"

namespace quelmark::player {

namespace {

constexpr int kCorpseLayer = 15;

const Match* CurrentMatch() {
    IReplicationNetwork* net = ReplicationNetwork();
    return net ? net->currentMatch() : nullptr;
}

// A heal as it may arrive from the network: the amount when it is a number, else nothing.
bool UsableHeal(float amount, const char* source) {
    // std::min(a, b) returns a when a is NaN, so without this test one bad amount would pass the
    // cap and stay in the health; infinities are refused too.
    if (std::isfinite(amount)) return true;
    engine::Debug::LogWarning(std::string("A heal that is not a number arrived through ") + source +
                              " and is ignored");
    return false;
}

}  // namespace

HealthComponent::HealthComponent() { material = ImpactMaterial::MEAT; }

// ---------------------------------------------------------------- life

void HealthComponent::Awake() {
    Hitable::Awake();
    // An identity already set wins over the authored asset; with neither, HandleDeath goes without
    // a camera.
    if (!deathCamID && !deathCamAsset.address.empty())
        deathCamID = LoadAuthoredIdentity(deathCamAsset, "HealthComponent", "death camera");
    // Created only when absent, here and in OnEnable, so listeners added earlier are kept.
    if (!localHealthUpdate) localHealthUpdate = std::make_unique<LocalHealthUpdate>();
    if (!screenEffectsEvent) screenEffectsEvent = std::make_unique<ScreenEffectsEvent>();
    BindHealthToView();
}

void HealthComponent::OnEnable() {
    Hitable::OnEnable();
    if (!screenEffectsEvent) screenEffectsEvent = std::make_unique<ScreenEffectsEvent>();
    if (!localHealthUpdate) localHealthUpdate = std::make_unique<LocalHealthUpdate>();
}

void HealthComponent::Start() { FindEntity(); }

// Looked up again until found, so callers such as ObjectInstantiated do not depend on Start having
// run.
PlayerEntity* HealthComponent::FindEntity() {
    if (!entity) entity = GetComponent<PlayerEntity>();
    return entity.get();
}

// Without a view the flag stays false, so a later call can still bind; once set, it prevents
// attaching the sync value and the call twice.
void HealthComponent::BindHealthToView() {
    if (!view) view = GetComponent<NetworkView>();
    NetworkView* v = view.get();
    if (!v || healthBound_) return;
    healthBound_ = true;
    // The value and call names used here are the ones registered with reflection at the end of the
    // file.
    if (auto entry = SyncValueAttribute::For(v, *this, "isKnockedOut")) v->syncValueInfos.Attach(*v, {entry});
    if (auto call = DRPC::For(*this, kHealRpc)) v->rpcs.Attach(*v, {call});
    v->toDisposeableObjects.push_back(this);
}

std::vector<std::string> HealthComponent::GetTypesToAttach() { return {"OfflinePlayerHitable"}; }

// ---------------------------------------------------------------- health records

void HealthComponent::AddHealth(float /*health*/) {}

void HealthComponent::DecreaseHealth(float /*baseDamage*/, TypeOfHit /*hitType*/) {}

// Takes effect on the owner's client alone. The sum is capped: 80 plus 50 with a maximum of 100
// gives 100, and the event is raised even when nothing was gained.
void HealthComponent::AddHealth(const AddHealthEvent& e) {
    if (!ViewIsMine() || !UsableHeal(e.amount, "a health record")) return;
    _healthStat->SetCurrentAmount(std::min(_healthStat->currentAmount() + e.amount, _healthStat->maxAmount));
    healthAddedEvent->Invoke();
}

void HealthComponent::AddHealthFromMahirGadget(float healthToAdd) {
    if (!UsableHeal(healthToAdd, kHealRpc)) return;
    if (screenEffectsEvent) screenEffectsEvent->Invoke(ScreenEffects::Healing, true);
    _healthStat->SetCurrentAmount(std::min(_healthStat->currentAmount() + healthToAdd, _healthStat->maxAmount));
    healthAddedEvent->Invoke();
}

void HealthComponent::DecreaseHealth(const DecreaseHealthEvent& e) {
    // The base handles the record first, so the amount tested below is the one it leaves; when
    // that is zero, healthRemovedEvent is not raised.
    Hitable::DecreaseHealth(e);
    if (ViewIsMine() && _healthStat->currentAmount() > 0) healthRemovedEvent->Invoke(e);
}

void HealthComponent::OnHealthChanged(StatsPtr /*oldHealth*/, StatsPtr newHealth) { UpdateHealthUI(newHealth); }

void HealthComponent::UpdateHealthUI(const StatsPtr& newStats) {
    // The owner's client uses the local display event; elsewhere the stats go out together with
    // the owner's id.
    if (ViewIsMine()) {
        if (localHealthUpdate) localHealthUpdate->Invoke(newStats);
        return;
    }
    if (onForeignObjectReceivedDamage) onForeignObjectReceivedDamage->Invoke(OwnerID(), newStats);
}

void HealthComponent::UpdateHealthUI() { UpdateHealthUI(_healthStat); }

void HealthComponent::PlayDamageSound() {
    if (!painReference.empty()) platform::Audio().PlayOneShot(painReference, engine::Vector3{});
}

// ---------------------------------------------------------------- knock-out and revive

void HealthComponent::OnKnockoutStateChanged(bool oldValue, bool newValue) {
    NetworkView* v = view.get();
    // For a bot owned elsewhere, a client that does not maintain it ignores the change; other
    // kinds of view pass.
    if (v && !v->isMine())
        if (auto* bot = dynamic_cast<AINetworkView*>(v); bot && !bot->isLocalClientMaintaining()) return;
    // Going from false to false raises nothing, since onRevived needs a preceding knock-out.
    if (newValue)
        onKnockedOut.Invoke();
    else if (oldValue)
        onRevived.Invoke();
}

void HealthComponent::RevivePlayer() {
    if (NetworkView* v = view.get()) v->RPC(kReviveRpc, RPCTypes::ToAll);
}

// ---------------------------------------------------------------- spawn, death, tear-down

void HealthComponent::ObjectInstantiated(const NetworkHashtable& /*instantiationData*/) {
    PlayerEntity* e = FindEntity();
    if (!e) return;
    // Brings the movement controller in line with the knock-out state already held, which need not
    // be the default at this point.
    if (MovementController* mc = e->movementController.get()) mc->SetIsKnockedOut(isKnockedOut_);
    if (ViewIsMine() && !isKnockedOut_)
        if (engine::GameObject* popup = e->operatorPopup.get()) popup->SetActive(true);
}

void HealthComponent::HandleDeath(engine::Vector3 offenderPos) {
    // Set before any early return, so the health is zero whatever follows.
    _healthStat->SetCurrentAmount(0);
    PlayerEntity* e = FindEntity();
    if (PlayerModelEntity* model = e ? e->playerModelEntity.get() : nullptr) model->physicsAffectorPos = offenderPos;
    // Once the match has ended, the view is not disabled here and no camera is switched.
    if (const Match* match = CurrentMatch(); match && match->matchState == MatchState::MatchEndedPhase) return;
    NetworkView* v = view.get();
    if (!v) return;
    if (v->isMine()) {
        if (!deathCamID) {
            // Nothing to switch to: the view still goes away with the body.
            engine::Debug::LogWarning("The operator has no death camera to switch to");
            v->DisableObject();
            return;
        }
        // The callback holds a Ref instead of this and checks it when it runs, so a body destroyed
        // by then is skipped.
        engine::Ref<engine::GameObject> owner(&gameObject());
        ControllerHandler::TrySwitchController<BasicDeathCamLogic>(
            deathCamID, engine::Vector3{}, engine::Quaternion::identity(), true, true,
            [owner, offenderPos](BasicDeathCamLogic* camera) {
                engine::GameObject* body = owner.get();
                if (camera && body) camera->RunDeathCam(*body, offenderPos);
            });
    }
    v->DisableObject();
}

// Reduces the operator to a corpse: movement and weapon control go first, then the model stops
// animating, is shown and loses its body part views.
void HealthComponent::DisposeObject() {
    if (auto* cc = GetComponent<engine::CharacterController>()) cc->SetEnabled(false);
    PlayerEntity* e = FindEntity();
    if (!e) return;
    if (weapons::WeaponController* wc = e->weaponController.get()) wc->SetEnabled(false);
    e->OnDeath();
    PlayerModelEntity* model = e->playerModelEntity.get();
    if (!model) return;
    model->gameObject().SetLayer(kCorpseLayer);
    if (engine::Animator* body = e->GetAnimator(AnimatorType::BODY_ANIMATOR)) body->SetEnabled(false);
    model->ToggleMeshRenderers(true);
    if (BodyPartHolder* parts = model->bodyPartHolder.get()) parts->RemoveViews();
    // Detaches the model from the entity after its parts have been used. A second call then finds
    // no model and stops before these steps.
    e->playerModelEntity = nullptr;
    e->playerModel = nullptr;
    gameObject().SetActive(false);
}

// ---------------------------------------------------------------- the other controllables

void ThrowableHealthComponent::OnEnable() {
    // A network component assigned beforehand is kept.
    Hitable::OnEnable();
    if (!throwableNetwork) throwableNetwork = GetComponent<ThrowableNetwork>();
}

}  // namespace quelmark::player

QM_REFLECT(QmHealthComponent) {
    using T = quelmark::player::HealthComponent;
    // The field named deathCamID stores deathCamAsset; the member deathCamID is filled from it in
    // Awake. The hook is registered under the same name that the isKnockedOut value refers to,
    // which ties value changes to OnKnockoutStateChanged.
    quelmark::Replicated<T>(engine::reflect::Type<T>("HealthComponent")
                                .Base<quelmark::player::Hitable>()
                                .Field("entity", &T::entity)
                                .Field("deathCamID", &T::deathCamAsset)
                                .Field("onKnockedOut", &T::onKnockedOut)
                                .Field("onRevived", &T::onRevived)
                                .Field("painReference", &T::painReference)
                                .Method("PlayDamageSound", &T::PlayDamageSound)
                                .Method("RevivePlayer", &T::RevivePlayer))
        .Hook("OnKnockoutStateChanged", &T::OnKnockoutStateChanged)
        .SyncValue("isKnockedOut", &T::isKnockedOut, &T::SetIsKnockedOut, "OnKnockoutStateChanged")
        .RemoteMethod(T::kHealRpc, &T::AddHealthFromMahirGadget);
}
QM_REFLECT(QmDroneHealthComponent) {
    engine::reflect::Type<quelmark::player::DroneHealthComponent>("DroneHealthComponent")
        .Base<quelmark::player::Hitable>();
}
QM_REFLECT(QmThrowableHealthComponent) {
    using T = quelmark::player::ThrowableHealthComponent;
    engine::reflect::Type<T>("ThrowableHealthComponent")
        .Base<quelmark::player::Hitable>()
        .Field("throwableNetwork", &T::throwableNetwork);
}
