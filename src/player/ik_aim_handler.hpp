#pragma once
// The hand side of the upper-body IK, next to the solvers: it marks the aim, full-body and
// look-at solvers driven and solves the enabled ones itself after every frame, keeping the
// left hand's pose relative to the right hand (or pinned to the held item's grip) through the aim.

#include "engine/gameobject.hpp"
#include "engine/ik.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "engine/transform.hpp"

namespace quelmark::player {

class IKAimHandler : public engine::Component {
public:
    bool _calculateIK = false;
    // The left hand may be pinned to the item's grip.
    bool allowHardSet = false;
    // Frees the left hand (ping gestures).
    bool turnOffLeftHandIK = false;
    engine::Ref<engine::AimSolver> aim;
    engine::Ref<engine::FullBodySolver> fullIK;
    engine::Ref<engine::LookAtSolver> look;
    engine::Vector3 leftHandOffset{};
    // The held item's left-hand grip (set by the weapon controller).
    engine::Ref<engine::Transform> leftHandWepTransform;
    engine::Quaternion leftHandRotationRelative = engine::Quaternion::identity();
    engine::Vector3 toLeftHandRelative{};
    engine::Vector3 toLeftHand{};

    bool calculateIK() const { return _calculateIK; }
    void SetCalculateIK(bool value) { _calculateIK = value; }
    // The full-body solver's hand effectors; nullptr without the solver.
    engine::IKEffector* leftHand() const;
    engine::IKEffector* rightHand() const;
    void SetArmAimIKWeightOff() {}
    void SetArmAimIKWeightOn() {}

    // One after-frame pass: calculation, aim, placement, full body, look-at.
    void Solve();
    void CalculationStep();
    void PlacementStep();
    // The full-body solver's after-update callback.
    void OnPostFBBIK();

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override { Solve(); }
    int executionOrder() const override { return 1020; }
    const char* typeName() const override { return "IKAimHandler"; }

private:
    bool pinned() const { return leftHandWepTransform && allowHardSet; }
    engine::Transform* leftHandBone() const;
    engine::Transform* rightHandBone() const;
    // The solver whose after-update callback we hold.
    engine::Ref<engine::FullBodySolver> registeredOn_;
};

}  // namespace quelmark::player
