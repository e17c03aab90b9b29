/*
 * Spawns a burst of debris and its optional sound. CallBurst fills the reused point list around
 * the offset centre, hands it to the debris spawner, then plays the event, with an occlusion value
 * if the event names a parameter.
 */
#include "core/effects/trigger_debris_component.hpp"

#include <array>

#include "core/audio/fmod_extensions.hpp"
#include "core/services/audio_services.hpp"
#include "core/services/debris_services.hpp"
#include "engine/random.hpp"
#include "engine/reflect.hpp"
#include "engine/transform.hpp"

namespace quelmark {

void TriggerDebrisComponent::CallBurst() {
    const engine::Vector3 centre = transform().position() + explosionCenterOffset;
    engine::Random& random = engine::Random::Global();
    particlePositions.clear();
    // A negative amount counts as zero; cast to size_t for reserve it would become enormous. With
    // zero points the spawn call and the sound still follow.
    const int count = particleAmount > 0 ? particleAmount : 0;
    particlePositions.reserve(static_cast<size_t>(count));
    // Each axis is drawn separately, so the points fill a cube, not a sphere: an offset of 1 gives
    // a cube of side 2.
    for (int i = 0; i < count; ++i)
        particlePositions.push_back(centre + engine::Vector3{random.Range(-particleOffset, particleOffset),
                                                             random.Range(-particleOffset, particleOffset),
                                                             random.Range(-particleOffset, particleOffset)});
    SpawnDebrisParticles(debrisMaterial, particlePositions, centre, &transform(), false, true);
    if (debrisAudio.eventPath.empty()) return;
    // Measured from the component, not the burst centre: at (2, 0, 5) with centre offset (0, 1,
    // 0), debris centres on (2, 1, 5) while the sound plays at (2, 0.5, 5).
    const engine::Vector3 soundPoint = transform().position() + engine::Vector3{0, 0.5f, 0};
    if (debrisAudio.parameters.empty()) {
        FmodExtensions::PlayOneShot(debrisAudio, soundPoint);
        return;
    }
    // Only the first parameter name is used, and it receives the occlusion computed at the sound's
    // own position.
    const std::array<AudioParameter, 1> parameters{
        AudioParameter{debrisAudio.parameters[0], AudioManager::ComputeOcclusion(soundPoint, false)}};
    FmodExtensions::PlayOneShot(debrisAudio, soundPoint, parameters);
}

}  // namespace quelmark

using QmTriggerDebrisComponent = quelmark::TriggerDebrisComponent;
QM_REFLECT(QmTriggerDebrisComponent) {
    using T = quelmark::TriggerDebrisComponent;
    engine::reflect::Type<T>("TriggerDebrisComponent")
        .Base<engine::Component>()
        .Field("debrisMaterial", &T::debrisMaterial)
        .Field("particleAmount", &T::particleAmount)
        .Field("explosionCenterOffset", &T::explosionCenterOffset)
        .Field("particleOffset", &T::particleOffset)
        .Field("debrisAudio", &T::debrisAudio);
}

namespace quelmark {
void RegisterTriggerDebrisType() { QmReflect_QmTriggerDebrisComponent(); }
}  // namespace quelmark
