#pragma once
// The operator's bodily reaction to its debuff counts (the counts live in PlayerEntity): a
// magnetic trap slows the operator and blocks sprinting (defenders are immune), an
// electrocution slows and shocks it for a fixed time, and an amplifier hit shows the electric
// screen effect. The component reacts only to the entity's debuffUpdatedEvent while enabled.
//
// An electrocution multiplies the current speed multiplier and ends by setting it back to 1
// and allowing sprint, which also ends a running trap's slow-down even though the trap count
// is still held.

#include <cstdint>
#include <memory>

#include "core/services/hud_services.hpp"
#include "engine/object.hpp"
#include "engine/routine.hpp"

namespace quelmark::player {

class PlayerEntity;
class MovementController;
enum class DebuffStates : int32_t;

class DebuffComponent : public engine::Component {
public:
    // Speed factor while electrocuted, its damage and how long it (and the amplifier's screen
    // effect) lasts.
    static constexpr float electricalSlowDown = 0.8f;
    static constexpr float electricalDps = 5.0f;
    static constexpr float electricalLength = 2.5f;

    // ---- fields (authored)
    // The operator; taken from the same object when missing.
    engine::Ref<PlayerEntity> playerEntity;
    // Speed multiplier while trapped.
    float magneticTrapDebuff = 0.4f;
    // Full-screen effects of the HUD; created when enabled if missing.
    std::unique_ptr<ScreenEffectsEvent> screenEffectsEvent;

    // ---- state
    engine::RoutineHandle electrocuteCoroutine;
    engine::RoutineHandle electrocuteScreenCoroutine;

    void OnEnable() override;
    void OnDisable() override;

    // The listener of the entity's debuffUpdatedEvent.
    void DebuffControl(int32_t applied, DebuffStates debuffState);
    void MagneticTrapDebuff(int32_t applied);
    void ElectricalDebuff(int32_t applied);
    void ElectricScreenEffect(int32_t applied);
    // The healing zone has no reaction here.
    void Healing() {}
    // The operator's death: an electrocution's effects are undone, the speed and sprint reset.
    void OnDeath();

    bool electrocuted() const { return electrocuteCoroutine.running(); }

    const char* typeName() const override { return "DebuffComponent"; }

private:
    PlayerEntity* Entity();
    MovementController* Movement();
    void RaiseScreenEffect(bool on);
    // Speed 1 and sprint allowed.
    void ResetMovement();
    engine::Routine ElectrocuteRoutine(uint32_t generation);
    engine::Routine ElectricScreenRoutine(uint32_t generation);

    bool subscribed_ = false;
    // Advanced by each accepted electrocution and by a death that forgets the running one, so a
    // routine only clears the handle while it is its own.
    uint32_t electrocuteGeneration_ = 0;
    // The same for the amplifier's effect (a later one owns the handle).
    uint32_t screenGeneration_ = 0;
};

void RegisterDebuffTypes();

}  // namespace quelmark::player
