#pragma once
// The riot shield: a held gun whose reload locks movement while there is something to load,
// which forces one switch to the secondary item when the holder takes a stance it does not
// allow, and which bounces when hit (PhysicalHitResponse). The third-person model takes the
// holder's left-hand animator slot and follows the first-person shield's hits.

#include "engine/gameobject.hpp"
#include "gadgets/shields/physical_hit_response.hpp"
#include "weapons/weapon.hpp"

namespace quelmark::gadgets {

class RiotShieldGadget : public Weapon {
public:
    engine::Ref<PhysicalHitResponse> hitResponse;
    // A forced switch has been asked since the last enabling.
    bool isSwitching = false;

    void OnEnable() override;
    void Deinitialize() override;
    // The gun's reload; movement locks when the clip is not full and the total holds rounds
    // the clip does not.
    void Reload() override;
    void Reloaded() override;
    void Update() override;
    // Bound to the shield collider's hit event.
    void OnShieldHit();
    const char* typeName() const override { return "RiotShieldGadget"; }
};

class TPRiotShieldGadget : public Weapon {
public:
    // Posing values of the model (authored; not read).
    float forwardOffset = 1;
    float yOffsetWhenStill = -0.25f;
    float dropLerpSpeed = 2;
    engine::Vector3 aimInOffset{};
    float stillCrouchMultipler = 0.5f;
    float movingCrouchMultipler = 0.25f;
    engine::Vector3 startPosition{};
    engine::Vector3 _adsPos{};
    engine::Vector3 dropPosition{};
    int aimingHash = 0;

    // The gun's initialisation; the holder's LEFTHAND_ANIMATOR becomes this model's animator.
    void Initialize() override;
    // Nothing: the shield never leaves aim through it.
    void Unprepare() override {}
    // Bound to the model's hit event: the first-person shield in hand bounces.
    void ReceiveImpactHit();
    // Change hook of a placed-shield state: the model shows exactly while nothing is placed.
    void OnRiotPlaceStateChanged(bool oldValue, bool newValue);
    const char* typeName() const override { return "TPRiotShieldGadget"; }
};

}  // namespace quelmark::gadgets
