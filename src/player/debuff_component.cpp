#include "player/debuff_component.hpp"

#include "engine/reflect.hpp"
#include "net/protocol/match_records.hpp"
#include "player/health_component.hpp"
#include "player/movement_controller.hpp"
#include "player/operator_controller.hpp"
#include "player/player_entity.hpp"

namespace quelmark::player {

namespace {
using DebuffListener = engine::Delegate<int32_t, DebuffStates>;

// The operator's player (the owner of its operator controller's view) plays defence.
bool IsDefender(const PlayerEntity& entity) {
    const OperatorController* oc = entity.operatorNetwork.get();
    NetworkView* v = oc ? oc->netView() : nullptr;
    const MatchPlayerPtr& owner = v ? v->currentPlayer() : MatchPlayerPtr{};
    return owner && owner->side == PlayerSide::Defender;
}
}  // namespace

PlayerEntity* DebuffComponent::Entity() {
    if (!playerEntity) playerEntity = GetComponent<PlayerEntity>();
    return playerEntity.get();
}

MovementController* DebuffComponent::Movement() {
    PlayerEntity* e = Entity();
    return e ? e->movementController.get() : nullptr;
}

void DebuffComponent::OnEnable() {
    if (!screenEffectsEvent) screenEffectsEvent = std::make_unique<ScreenEffectsEvent>();
    PlayerEntity* e = Entity();
    if (!e || subscribed_) return;
    // The entity makes its event at spawn when it has none; making it here keeps the listener
    // across that step (the component is enabled before the spawn data arrives).
    if (!e->debuffUpdatedEvent) e->debuffUpdatedEvent = std::make_unique<DebuffUpdatedEvent>();
    e->debuffUpdatedEvent->AddListener(DebuffListener::Bind<&DebuffComponent::DebuffControl>(this));
    subscribed_ = true;
}

void DebuffComponent::OnDisable() {
    // Stop this component's routines (deactivating the object would stop them too, switching only
    // the component off would not), then undo what their ends would have done, so an operator
    // switched off mid-electrocution does not come back slowed or with the effect on, and an old
    // routine cannot end a later electrocution.
    StopAllRoutines();
    if (electrocuteCoroutine.id() != 0) {
        ResetMovement();
        if (PlayerEntity* e = playerEntity.get()) e->RemoveDebuff(DebuffStates::ELECTROCUTED, false);
        RaiseScreenEffect(false);
        electrocuteCoroutine = engine::RoutineHandle();
        ++electrocuteGeneration_;
    }
    if (electrocuteScreenCoroutine.id() != 0) {
        RaiseScreenEffect(false);
        electrocuteScreenCoroutine = engine::RoutineHandle();
    }
    if (!subscribed_) return;
    subscribed_ = false;
    if (PlayerEntity* e = playerEntity.get(); e && e->debuffUpdatedEvent)
        e->debuffUpdatedEvent->RemoveListener(DebuffListener::Bind<&DebuffComponent::DebuffControl>(this));
}

void DebuffComponent::DebuffControl(int32_t applied, DebuffStates debuffState) {
    switch (debuffState) {
        case DebuffStates::MAGNETICTRAP: MagneticTrapDebuff(applied); break;
        case DebuffStates::ELECTROCUTED: ElectricalDebuff(applied); break;
        case DebuffStates::AMP: ElectricScreenEffect(applied); break;
        default: break;  // dazed, flashed, healing and the devil gadget have no reaction here
    }
}

void DebuffComponent::MagneticTrapDebuff(int32_t applied) {
    PlayerEntity* e = Entity();
    MovementController* mc = Movement();
    if (!e || !mc || IsDefender(*e)) return;
    if (applied == 1) {
        mc->disableSprint = true;
        mc->speedMultiplier = magneticTrapDebuff;
    } else if (applied <= 0) {
        ResetMovement();
    }
}

void DebuffComponent::ElectricalDebuff(int32_t /*applied*/) {
    PlayerEntity* e = Entity();
    if (!e) return;
    if (electrocuteCoroutine.running()) {
        // One electrocution at a time: this application is withdrawn.
        e->RemoveDebuff(DebuffStates::ELECTROCUTED, false);
        return;
    }
    const uint32_t generation = ++electrocuteGeneration_;
    engine::RoutineHandle handle = StartRoutine(ElectrocuteRoutine(generation));
    if (generation == electrocuteGeneration_) electrocuteCoroutine = handle;
}

engine::Routine DebuffComponent::ElectrocuteRoutine(uint32_t generation) {
    RaiseScreenEffect(true);
    if (MovementController* mc = Movement()) {
        mc->disableSprint = true;
        mc->speedMultiplier *= electricalSlowDown;
    }
    // An operator's health ignores local decreases: the authority's records alone change it.
    if (PlayerEntity* e = Entity())
        if (HealthComponent* h = e->GetHealthComponent()) h->DecreaseHealth(electricalDps, TypeOfHit::Shot);
    co_await engine::WaitSeconds{electricalLength};
    ResetMovement();
    if (PlayerEntity* e = Entity()) e->RemoveDebuff(DebuffStates::ELECTROCUTED, false);
    RaiseScreenEffect(false);
    if (generation == electrocuteGeneration_) electrocuteCoroutine = engine::RoutineHandle();
}

void DebuffComponent::ElectricScreenEffect(int32_t /*applied*/) {
    if (electrocuteCoroutine.running()) {
        if (PlayerEntity* e = Entity()) e->RemoveDebuff(DebuffStates::AMP, false);
        return;
    }
    const uint32_t generation = ++screenGeneration_;
    engine::RoutineHandle handle = StartRoutine(ElectricScreenRoutine(generation));
    if (generation == screenGeneration_) electrocuteScreenCoroutine = handle;
}

engine::Routine DebuffComponent::ElectricScreenRoutine(uint32_t generation) {
    RaiseScreenEffect(true);
    co_await engine::WaitSeconds{electricalLength};
    RaiseScreenEffect(false);
    if (generation == screenGeneration_) electrocuteScreenCoroutine = engine::RoutineHandle();
}

void DebuffComponent::OnDeath() {
    if (electrocuteCoroutine.running()) {
        ResetMovement();
        if (PlayerEntity* e = Entity()) e->RemoveDebuff(DebuffStates::ELECTROCUTED, false);
        RaiseScreenEffect(false);
        // The routine runs on to its end; it no longer owns the handle.
        electrocuteCoroutine = engine::RoutineHandle();
        ++electrocuteGeneration_;
    }
    ResetMovement();
}

void DebuffComponent::RaiseScreenEffect(bool on) {
    if (screenEffectsEvent) screenEffectsEvent->Invoke(ScreenEffects::ElectricEffect, on);
}

void DebuffComponent::ResetMovement() {
    if (MovementController* mc = Movement()) {
        mc->speedMultiplier = 1;
        mc->disableSprint = false;
    }
}

}  // namespace quelmark::player

using QmDebuffComponent = quelmark::player::DebuffComponent;
QM_REFLECT(QmDebuffComponent) {
    using T = quelmark::player::DebuffComponent;
    engine::reflect::Type<T>("DebuffComponent")
        .Base<engine::Component>()
        .Field("playerEntity", &T::playerEntity)
        .Field("magneticTrapDebuff", &T::magneticTrapDebuff)
        .Method("Healing", &T::Healing)
        .Method("OnDeath", &T::OnDeath);
}

QM_REFLECT_DECLARE(QmNearHitComponent);

namespace quelmark::player {
void RegisterDebuffTypes() {
    QmReflect_QmDebuffComponent();
    QmReflect_QmNearHitComponent();
}
}  // namespace quelmark::player
