#pragma once
// The sentinel shield: a standing cover the operator carries in the left hand and sets down in
// front of them. Firing tests the ground ahead (a downward ray on validAreas and a box, turned
// like the holder, free of invalidAreas), freezes the holder, levels the view and runs the
// deploy animation for placementLength; when the animation hides the held model it becomes a
// placed, networked SentinelShieldPlaceable (one charge spent), and the holder switches to the
// secondary item at the end. The third-person copy follows through "PlaceSentinelShield",
// "CancelPlacingSentinelShield" and "FinishedPlacingSentinelShield", sent to all.

#include <cstdint>
#include <memory>

#include "core/identity_type.hpp"
#include "core/services/gadget_interfaces.hpp"
#include "engine/physics.hpp"
#include "engine/routine.hpp"
#include "gadgets/held_gadgets.hpp"
#include "gadgets/placeable.hpp"
#include "gadgets/shields/physical_hit_response.hpp"
#include "weapons/weapon.hpp"

namespace quelmark::gadgets {

class SentinelShieldPlaceable : public Placeable {
public:
    const char* typeName() const override { return "SentinelShieldPlaceable"; }
};

class SentinelShieldGadget : public Gadget, public IGadgetDetachable {
public:
    // Local pose on the holder's left-hand attach point.
    engine::Vector3 positionOffset{};
    engine::Vector3 rotationOffset{};
    bool isSwitching = false;
    float placementLength = 1;
    float raycastDistance = 1;
    float placementDistance = 1;
    float normalMultiplier = 0.01f;  // not read
    // Degrees per second at which the view is brought level.
    float turnSpeed = 1;
    engine::Vector3 areaCheckSize{2, 2, 1};
    uint32_t validAreas = 0;
    uint32_t invalidAreas = 0;
    // The shield placeable taken from the pool and later made networked; authored by address
    // (spawnAsset), loaded when the gadget is created.
    IdentityPtr spawn;
    engine::AssetReference spawnAsset;
    engine::Ref<PhysicalHitResponse> hitResponse;
    engine::RaycastHit hit;
    engine::Vector3 armsOriginalPosition{};
    engine::Vector3 raycastStart{};
    engine::RoutineHandle placedown;
    // Reported by IsDetached; nothing here sets it.
    bool isSentinelShieldPlaced = false;

    Placeable* placeable() const { return _placeable.get(); }
    // A different shield becomes the model the hit response bounces.
    void SetPlaceable(Placeable* value);

    void Awake() override;
    void OnEnable() override;
    void Initialize() override;
    void Deinitialize() override;
    void Fire() override;
    void Cancel() override;
    void OnAbilityRelease() override;
    void Update() override;
    // The deploy animation hid the held shield: it is placed and published.
    void Place();
    // Bound to the held shield's hit event.
    void OnShieldHit();
    bool IsDetached() const override { return isSentinelShieldPlaced; }
    // Remote calls; the first-person gadget does nothing on them.
    void PlaceSentinelShield() {}
    void CancelPlacingSentinelShield() {}
    void FinishedPlacingSentinelShield() {}
    const char* typeName() const override { return "SentinelShieldGadget"; }

private:
    engine::Routine Placing();
    void ToLeftHand();
    void ArmsBack();
    void Send(const char* call);
    engine::Ref<Placeable> _placeable;
    engine::Ref<engine::Transform> armsObject_;
};

class TPSentinelShieldGadget : public Weapon, public IGadgetDetachable {
public:
    float forwardOffset = 1;
    float yOffsetWhenStill = -0.25f;
    float dropLerpSpeed = 2;
    engine::Vector3 startPosition{};
    engine::Vector3 dropPosition{};
    // Synchronised; its change hook is OnSentinelPlaceStateChanged.
    bool isSentinelShieldPlaced = false;

    void Awake() override;
    void OnEnable() override;
    void Initialize() override;
    void Attached(NetworkHashtable* instData) override;
    void Unprepare() override {}
    void Update() override;
    void OnSentinelPlaceStateChanged(bool oldValue, bool newValue);
    // Bound to the model's hit event: the first-person shield in hand bounces.
    void ReceiveImpactHit();
    bool IsDetached() const override { return isSentinelShieldPlaced; }
    void PlaceSentinelShield();
    void CancelPlacingSentinelShield();
    void FinishedPlacingSentinelShield();
    const char* typeName() const override { return "TPSentinelShieldGadget"; }

private:
    void PoseOnAimTarget();
    void OverrideBack();
};

}  // namespace quelmark::gadgets
