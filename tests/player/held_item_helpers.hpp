#pragma once
// A held gun and a running switch put straight into an operator's item holder, for the tests
// of the code that reads them.

#include <memory>

#include "backend/item_model.hpp"
#include "engine/gameobject.hpp"
#include "engine/routine.hpp"
#include "weapons/weapon.hpp"
#include "weapons/weapon_controller.hpp"

namespace held_item_helpers {

// A gun in the holder's hand; its catalogue entry carries the spread recover speed.
inline quelmark::Weapon* HoldGun(quelmark::weapons::WeaponController& wc, float recoverSpeed = 0) {
    auto* gun = engine::GameObject::Create("held gun")->AddComponent<quelmark::Weapon>();
    auto entry = std::make_shared<quelmark::backend::WeaponObject>();
    entry->recoverSpeed = recoverSpeed;
    gun->identityType = entry;
    wc.currentUseable = gun;
    return gun;
}

inline engine::Routine Forever() {
    for (;;) co_await engine::NextFrame{};
}

// Marks a switch as running on the holder, or ends it.
inline void SetSwitching(quelmark::weapons::WeaponController& wc, bool on) {
    if (wc.IsSwitching()) wc.StopRoutine(wc.switchCooldown());
    wc.SetSwitchCooldown(on ? wc.StartRoutine(Forever()) : engine::RoutineHandle());
}

}  // namespace held_item_helpers
