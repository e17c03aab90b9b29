#pragma once
// The head bob of the operator's first-person view: while moving (or always, with `allTime`)
// the camera container follows the head along a figure of eight (sideways at the bob
// frequency, upward at twice it) scaled by the move input and the sprint factors, and the
// movement controller's `headBobRotationModifier` keeps the view on the look point. The
// frequency and amplitudes come from the current stance's `HeadBobStats`.

#include <cstdint>
#include <map>

#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "engine/reflect.hpp"
#include "engine/transform.hpp"
#include "net/replication/streams.hpp"

namespace quelmark::player {

class MovementController;

struct HeadBobStats {
    float bobFreq = 9;
    float bobHorizontalAmp = 0.1f;
    float bobVerticalAmp = 0.1f;
};

class HeadBob : public engine::Component {
public:
    engine::Ref<engine::Transform> headTransform;
    engine::Ref<engine::Transform> CameraTransform;
    engine::Ref<engine::Transform> CameraContainorTransform;
    engine::Ref<MovementController> movementController;
    float bobFrequency = 5;
    float bobHorizontalAmplitude = 0.1f;
    float bobVerticalAmplitude = 0.1f;
    bool allTime = false;
    std::map<StanceState, HeadBobStats> stanceModifiers;
    float verticalAmplifySprintMod = 3;
    float horizontalAmplifySprintMod = 3;
    float verticalFreqSprintMod = 3;
    float horizontalFreqSprintMod = 3;
    float headBobSmoothing = 0.1f;
    uint32_t hitLayers = 0;
    float maxDistance = 0;
    float minDistance = 7;
    float lerpTransitionSpeed = 10;
    float runTime = 0;
    engine::Vector3 targetCameraPosition;
    float centerPositionOffset = 0;
    engine::Vector3 lookAtPosition;
    engine::Vector3 zero;
    engine::Vector3 offset;

    // Takes the stance's frequency and amplitudes; a stance missing from the table is logged.
    void StanceUpdate(StanceState stance);
    // The bob offset after t seconds of bobbing (world space, along the head's axes).
    engine::Vector3 CalculateHeadBobOffset(float t);
    // The look-point correction in degrees (x pitch, y yaw, no roll).
    engine::Vector3 CalculateHeadBobRotationOffset();

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;
    void Update() override;
    const char* typeName() const override { return "HeadBob"; }

private:
    engine::Ref<MovementController> listenedController_;
};

}  // namespace quelmark::player

namespace engine::reflect {
template <>
Codec CodecFor<std::map<quelmark::StanceState, quelmark::player::HeadBobStats>>();
}  // namespace engine::reflect
