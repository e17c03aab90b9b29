#pragma once
// The parts of a held item's holder that the gadgets reach: its item holder, its movement
// controller and its first-person arms animator (each nothing without a holder).

#include "engine/animator.hpp"
#include "player/player_entity.hpp"
#include "weapons/useable.hpp"

namespace quelmark::gadgets {

inline weapons::WeaponController* HolderOf(const Useable& item) {
    player::PlayerEntity* e = item.playerEntity.get();
    return e ? e->weaponController.get() : nullptr;
}
inline player::MovementController* MoverOf(const Useable& item) {
    player::PlayerEntity* e = item.playerEntity.get();
    return e ? e->movementController.get() : nullptr;
}
inline engine::Animator* ArmsOf(const Useable& item) {
    player::PlayerEntity* e = item.playerEntity.get();
    if (!e) return nullptr;
    auto it = e->playerAnimators.find(AnimatorType::ARMS_ANIMATOR);
    return it != e->playerAnimators.end() ? it->second.get() : nullptr;
}

}  // namespace quelmark::gadgets
