/*
 * Makes the first-person arms trail behind the view. Each LateUpdate compares the body and look
 * rotations with those of the previous frame, scales the difference by `weight`, clamps it per
 * axis and eases the arms rig towards it. ChangeTweanWeight fades that weight over time through a
 * single WeightLerp routine, so the sway can be turned up or down without a jump.
 */
#include "player/arm_movement_tweaning.hpp"

#include <cmath>

#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "player/movement_controller.hpp"

namespace quelmark::player {

using engine::Quaternion;

namespace {

// 2 × 180/π and π/360: a half-angle tangent to degrees and back.
constexpr float kTangentToDegrees = 114.59156f;
constexpr float kDegreesToTangent = 0.008726646f;

// Takes the tangent of a half angle and limits the full angle to plus or minus `bound` degrees. A
// tangent of 0.268 is 30 degrees; with a bound of 10 the result is tan(5°), about 0.0875. A bound
// of 0 locks the axis.
float ClampAxis(float tangent, float bound) {
    float angle = kTangentToDegrees * std::atan(tangent);
    angle = angle < -bound ? -bound : (angle > bound ? bound : angle);
    return std::tan(angle * kDegreesToTangent);
}

}  // namespace

Quaternion ArmMovementTweaning::ClampRotation(Quaternion q, engine::Vector3 bounds) {
    // Dividing by w turns each component into a half-angle tangent and removes the sign difference
    // between q and -q, which are the same rotation. If w and a component are both 0 the result is
    // NaN, which ClampAxis passes on; LateUpdate checks for it.
    q.x /= q.w;
    q.y /= q.w;
    q.z /= q.w;
    Quaternion out{ClampAxis(q.x, bounds.x), ClampAxis(q.y, bounds.y), ClampAxis(q.z, bounds.z), 1.0f};
    return out.normalized();
}

bool ArmMovementTweaning::IsNan(Quaternion r) {
    return std::isnan(r.x) || std::isnan(r.y) || std::isnan(r.z) || std::isnan(r.w);
}

void ArmMovementTweaning::ChangeTweanWeight(float weightDestination, float speed) {
    // A NaN or infinite destination could never be reached, so WeightLerp would not end.
    if (!std::isfinite(weightDestination) || !std::isfinite(speed)) {
        engine::Debug::LogError("ArmMovementTweaning: the arm sway weight change is not a finite number; ignored");
        return;
    }
    // The old fade is stopped first, otherwise two routines would pull `weight` towards different
    // targets. The new one starts from the current weight.
    if (weightChangeCoroutine.running()) StopRoutine(weightChangeCoroutine);
    weightChangeCoroutine = StartRoutine(WeightLerp(weightDestination, speed));
}

engine::Routine ArmMovementTweaning::WeightLerp(float weightDestination, float speed) {
    // A negative pace would move away from the destination.
    const float pace = speed > 0 ? speed : 0.0f;
    while (!engine::Mathf::Approximately(weight, weightDestination)) {
        // `speed` is in weight units per second: going from 0 to 1 at speed 2 takes half a second.
        // A pace of 0 holds the weight where it is.
        weight = engine::Mathf::MoveTowards(weight, weightDestination, pace * engine::Time::deltaTime());
        co_await engine::NextFrame{};
    }
    weight = weightDestination;
}

void ArmMovementTweaning::LateUpdate() {
    targetHorizontalRotation = transform().localRotation();
    const MovementController* mc = movementController.get();
    const engine::Transform* look = mc ? mc->unmodifiedLookAtTarget.get() : nullptr;
    targetVerticalRotation = look ? look->localRotation() : Quaternion::identity();

    // Previous rotation times the inverse of the current one points back to where the view was,
    // which is what makes the arms lag. With no movement both factors are identity and the arms
    // ease back to rest.
    const Quaternion change = (lastHorizontalRotation * Quaternion::Inverse(targetHorizontalRotation)) *
                              (lastVerticalRotation * Quaternion::Inverse(targetVerticalRotation));
    const Quaternion scaled = Quaternion::Slerp(Quaternion::identity(), change, weight);
    const Quaternion clamped = ClampRotation(scaled, clampChange);
    // The exponential makes easing independent of frame rate. With lerpSpeed 10, one 0.05 s frame
    // covers 1 - 2^-1 = 0.5 of the gap, and two 0.025 s frames leave 0.707 × 0.707 = 0.5 of it as
    // well.
    const float smoothing = 1.0f - std::exp2(-2.0f * lerpSpeed * engine::Time::deltaTime());
    quatChange = Quaternion::Slerp(quatChange, clamped, smoothing);

    // quatChange feeds the next frame's Slerp, so a NaN left in it would persist. It is reset to
    // identity, and the rig keeps its last rotation for this frame.
    if (IsNan(quatChange)) {
        quatChange = Quaternion::identity();
    } else if (engine::Transform* rig = armsRig.get()) {
        rig->SetLocalRotation(quatChange);
    }
    lastFrameChange = quatChange;
    // Saved only after the difference has been computed; done earlier, the change would always be
    // identity.
    lastHorizontalRotation = targetHorizontalRotation;
    lastVerticalRotation = targetVerticalRotation;
}

}  // namespace quelmark::player

using QmArmMovementTweaning = quelmark::player::ArmMovementTweaning;
QM_REFLECT(QmArmMovementTweaning) {
    using T = quelmark::player::ArmMovementTweaning;
    engine::reflect::Type<T>("ArmMovementTweaning")
        .Base<engine::Component>()
        .Field("movementController", &T::movementController)
        .Field("armsRig", &T::armsRig)
        .Field("weight", &T::weight)
        .Field("lerpSpeed", &T::lerpSpeed)
        .Field("strength", &T::strength)
        .Field("clampChange", &T::clampChange)
        .Method("ChangeTweanWeight", &T::ChangeTweanWeight);
}
