/*
 * Plays a sound asset as a one-shot at a world position, and registers the animated overlay
 * entity, the sound asset and the voice-line manifest with the names of their fields.
 */
#include "core/services/effects_fx_services.hpp"

#include "engine/reflect.hpp"
#include "platform/audio.hpp"

namespace quelmark {

// The caller gets no handle by which to stop or move the sound afterwards.
void GlobalFmodEvent::PlayAudio(engine::Vector3 position) { platform::Audio().PlayOneShot(eventPath, position); }

}  // namespace quelmark

using QmAnimVFXEntity = quelmark::AnimVFXEntity;
QM_REFLECT(QmAnimVFXEntity) {
    engine::reflect::Type<quelmark::AnimVFXEntity>("AnimVFXEntity")
        .Base<quelmark::Entity>()
        .Field("animators", &quelmark::AnimVFXEntity::animators);
}
using QmGlobalFmodEvent = quelmark::GlobalFmodEvent;
// No Base here, unlike AnimVFXEntity, which is registered under Entity.
QM_REFLECT(QmGlobalFmodEvent) {
    engine::reflect::Type<quelmark::GlobalFmodEvent>("GlobalFmodEvent")
        .Field("eventPath", &quelmark::GlobalFmodEvent::eventPath)
        .Field("parameters", &quelmark::GlobalFmodEvent::parameters);
}
using QmVoiceLineManifest = quelmark::VoiceLineManifest;
QM_REFLECT(QmVoiceLineManifest) {
    engine::reflect::Type<quelmark::VoiceLineManifest>("VoiceLineManifest")
        .Field("voiceLines", &quelmark::VoiceLineManifest::voiceLines);
}
