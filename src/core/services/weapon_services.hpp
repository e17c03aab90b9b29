#pragma once
// What the pools need of weapons: the held-item base with its third-person flag, and the
// weapon's pooling flag that refills ammunition. The weapons subsystem builds on these.

#include <cstdint>

#include "core/entity.hpp"

namespace quelmark {

class Useable : public Entity {
public:
    // Set on the third-person copy of a held item; only third-person requests take it.
    bool isATPWeapon = false;
    const char* typeName() const override { return "Useable"; }
};

class Weapon : public Useable {
public:
    int32_t maxAmmoInClip = 0;
    int32_t maxAmmoInTotal = 0;
    int32_t currentAmmoInClip = 0;
    int32_t currentAmmoInTotal = 0;
    bool isReloading = false;
    bool isReloadingEmpty = false;

    // Making the weapon poolable refills it and clears both reloading flags.
    void SetAllowPooling(bool value) override {
        if (value) {
            currentAmmoInClip = maxAmmoInClip;
            currentAmmoInTotal = maxAmmoInTotal;
            isReloading = false;
            isReloadingEmpty = false;
        }
        Useable::SetAllowPooling(value);
    }
    const char* typeName() const override { return "Weapon"; }
};

// True for a third-person weapon copy.
inline bool IsThirdPersonWeapon(const Entity* e) {
    auto* w = dynamic_cast<const Weapon*>(e);
    return w && w->isATPWeapon;
}

}  // namespace quelmark
