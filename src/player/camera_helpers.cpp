/*
 * Passes an animation event on to a camera impulse source, and gathers the registration of the
 * rig's helper types into one function. RegisterCameraHelperTypes has to run before code looks
 * these types up in the registry.
 */
#include "player/camera_helpers.hpp"

#include "engine/reflect.hpp"
#include "player/ai_operator_controller.hpp"

namespace quelmark::player {

void AnimEventCameraImpulse::Impulse() {
    if (engine::ImpulseSource* s = impulseSource.get()) s->GenerateImpulse();
}

void AnimEventCameraImpulse::OnValidate() {
    if (!impulseSource) impulseSource = GetComponentInParent<engine::ImpulseSource>(true);
}

}  // namespace quelmark::player

using QmAnimEventCameraImpulse = quelmark::player::AnimEventCameraImpulse;
QM_REFLECT(QmAnimEventCameraImpulse) {
    using T = quelmark::player::AnimEventCameraImpulse;
    // "Impulse" is registered as a method so that it can be called by name; changing the string
    // breaks callers that use it.
    engine::reflect::Type<T>("AnimEventCameraImpulse")
        .Base<engine::Component>()
        .Field("impulseSource", &T::impulseSource)
        .Method("Impulse", &T::Impulse);
}
using QmPlayerLineRenderer = quelmark::player::PlayerLineRenderer;
QM_REFLECT(QmPlayerLineRenderer) {
    engine::reflect::Type<quelmark::player::PlayerLineRenderer>("PlayerLineRenderer").Base<engine::Component>();
}

// A helper type needs a call in RegisterCameraHelperTypes, and a declaration here unless its
// QM_REFLECT block stands above.
QM_REFLECT_DECLARE(QmArmMovementTweaning);
QM_REFLECT_DECLARE(QmHeadBobStats);
QM_REFLECT_DECLARE(QmHeadBob);
QM_REFLECT_DECLARE(QmSceneCameraController);
QM_REFLECT_DECLARE(QmAIOperatorController);

void quelmark::player::RegisterCameraHelperTypes() {
    QmReflect_QmArmMovementTweaning();
    QmReflect_QmHeadBobStats();
    QmReflect_QmHeadBob();
    QmReflect_QmAnimEventCameraImpulse();
    QmReflect_QmPlayerLineRenderer();
    QmReflect_QmSceneCameraController();
    QmReflect_QmAIOperatorController();
}
