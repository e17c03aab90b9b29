#pragma once
// The first-person arm sway: after the frame's updates the arms rig turns by the rotation back
// from this frame's look to last frame's (the arms object's own turn and the pure look pitch),
// scaled by `weight`, clamped per axis to `clampChange` degrees and smoothed at `lerpSpeed`, so
// the arms trail a turn and settle back to rest when the look stops. Aiming moves the weight.

#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "engine/routine.hpp"
#include "engine/transform.hpp"

namespace quelmark::player {

class MovementController;

class ArmMovementTweaning : public engine::Component {
public:
    engine::Ref<MovementController> movementController;
    engine::Ref<engine::Transform> armsRig;
    float weight = 1;
    engine::Quaternion lastVerticalRotation = engine::Quaternion::identity();
    engine::Quaternion targetVerticalRotation = engine::Quaternion::identity();
    engine::Quaternion lastHorizontalRotation = engine::Quaternion::identity();
    engine::Quaternion targetHorizontalRotation = engine::Quaternion::identity();
    float lerpSpeed = 1;
    float strength = 1;
    engine::Vector3 clampChange;
    engine::Quaternion quatChange = engine::Quaternion::identity();
    engine::Quaternion lastFrameChange = engine::Quaternion::identity();
    engine::Quaternion zero = engine::Quaternion::identity();
    engine::RoutineHandle weightChangeCoroutine;

    // Stops the running weight change and starts one toward the destination. Values that are
    // not finite (item data) are refused with one error.
    void ChangeTweanWeight(float weightDestination, float lerpSpeed);
    // Moves `weight` toward the destination by lerpSpeed × frame time each frame; ends on
    // arrival.
    engine::Routine WeightLerp(float weightDestination, float lerpSpeed);
    // Each of x, y and z (after dividing by w) as a half-angle tangent, its angle clamped to
    // [-bound, bound] degrees on that axis; the result normalised.
    static engine::Quaternion ClampRotation(engine::Quaternion q, engine::Vector3 bounds);
    static bool IsNan(engine::Quaternion rotation);

    void LateUpdate() override;
    const char* typeName() const override { return "ArmMovementTweaning"; }
};

}  // namespace quelmark::player
