#pragma once
// The knife: a gun whose fire is a stab. Each stab plays the next of a cycle of attack
// animations, finds what is in front of the head camera with a box overlap and turns it into
// knife hit requests for the authority: other operators' hit boxes (layer 15) through a line
// of sight, breakable surfaces through a short ray. The attacker's client shows the knife's
// impacts; the damage comes back from the authority like any other hit. Reload inspects.

#include "core/services/effects_fx_services.hpp"
#include "engine/math.hpp"
#include "engine/physics.hpp"
#include "weapons/weapon.hpp"

namespace quelmark::weapons {

// Other operators', dummies' and corpses' hit boxes.
inline constexpr int kHitBoxLayer = 15;

class KnifeWeapon : public Weapon {
public:
    // ---- authored (field order as stored)
    engine::Vector3 attackBoxSize{1, 1, 1};  // half extents of the attack box
    float boxDistance = 1;                   // box centre ahead of the head camera
    uint32_t meleeLayers = engine::Physics::AllLayers;
    float meleeCastDistance = 1.3f;  // ray reach toward breakable surfaces (doubled while grappling)
    GlobalFmodEvent knifeHit;        // the stab's impact sound
    int32_t maxAltFires = 4;         // attack animation variants
    int32_t altFireNumber = 0;       // the variant the next stab plays

    // The most colliders one stab's box reports.
    static constexpr size_t kMaxBoxColliders = 32;

    // One stab: nothing without a player, while a melee runs or during the fire interval.
    void Fire() override;
    // The stab's hit search.
    void SpecialMeleeAttack();
    // The inspect: "Inspect" and the inspect sound with the room class.
    void Reload() override;
    void Deinitialize() override;
    void OnDestroy() override;
    const char* typeName() const override { return "KnifeWeapon"; }
};

void RegisterKnifeWeaponType();

}  // namespace quelmark::weapons
