/*
 * Ties the shield's movement lock, forced switch and bounce to the gun's own calls, each override
 * running the base version first. A hit arrives at the third-person model, which looks up the
 * holder's item in hand and passes the hit to its bounce.
 */
#include "gadgets/shields/riot_shield.hpp"

#include "gadgets/held_item_parts.hpp"
#include "player/player_entity.hpp"
#include "weapons/weapon_controller.hpp"

namespace quelmark::gadgets {

void RiotShieldGadget::OnEnable() {
    Weapon::OnEnable();
    isSwitching = false;
}

void RiotShieldGadget::Deinitialize() {
    Weapon::Deinitialize();
    // Frees movement when a reload never reaches Reloaded.
    disableMovement = false;
}

void RiotShieldGadget::Reload() {
    Weapon::Reload();
    const float clip = currentAmmoInClip();
    const float total = currentAmmo();
    // With a clip maximum of 30, clip 10 and total 40 lock movement; clip 10 and total 10 do not,
    // as no rounds lie outside the clip.
    if (clip < maxAmmoInClip() && total != 0 && total != clip) disableMovement = true;
}

void RiotShieldGadget::Reloaded() {
    Weapon::Reloaded();
    disableMovement = false;
}

void RiotShieldGadget::Update() {
    weapons::WeaponController* holder = HolderOf(*this);
    if (!holder || isSwitching || holder->PlayerStanceCheck(this)) return;
    // Asked once per enabling: isSwitching then stops Update at its first check until OnEnable
    // clears it.
    holder->SwitchUseable(holder->secondaryUseable.get(), false, false);
    isSwitching = true;
}

void RiotShieldGadget::OnShieldHit() {
    if (PhysicalHitResponse* h = hitResponse.get()) h->OnHit();
}

void TPRiotShieldGadget::Initialize() {
    Weapon::Initialize();
    SetEnabled(true);
    if (player::PlayerEntity* owner = playerEntity.get())
        owner->SwitchAnimatorOverride(AnimatorType::LEFTHAND_ANIMATOR, wepAnimator.get());
}

void TPRiotShieldGadget::ReceiveImpactHit() {
    weapons::WeaponController* holder = HolderOf(*this);
    // The cast gives null when another item is in hand, and the hit is dropped.
    auto* shield = holder ? dynamic_cast<RiotShieldGadget*>(holder->currentUseable.get()) : nullptr;
    if (shield) shield->OnShieldHit();
}

void TPRiotShieldGadget::OnRiotPlaceStateChanged(bool /*oldValue*/, bool newValue) { gameObject().SetActive(!newValue); }

}  // namespace quelmark::gadgets
