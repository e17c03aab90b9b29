/*
 * Turns authored parameter names into identifiers and plays events and snapshots through the audio
 * service. A plain event keeps no handle, while a snapshot holds one in `instance`, and its
 * validity steers starting, stopping and the playing query.
 */
#include "core/audio/global_fmod_event.hpp"

#include "engine/hash.hpp"
#include "engine/reflect.hpp"

namespace quelmark {

// Nothing is cached, so each call asks the service again. With three names, index 3 returns 0
// without a lookup.
platform::ParameterId GlobalFmodEvent::ParameterIdAt(size_t index) const {
    if (index >= parameters.size()) return 0;
    platform::ParameterId id = 0;
    if (platform::Audio().GetParameterId(eventPath, parameters[index], id) == platform::AudioResult::Ok) return id;
    return engine::StableHash32(parameters[index]);
}

std::vector<FmodParameter> GlobalFmodEvent::ParameterList() const {
    std::vector<FmodParameter> list;
    list.reserve(parameters.size());
    // Entries keep the order of `parameters`, so an index means the same in both lists; values
    // start at 0.
    for (size_t i = 0; i < parameters.size(); ++i) list.push_back({parameters[i], ParameterIdAt(i), 0});
    return list;
}

void GlobalFmodEvent::PlayAudio() { platform::Audio().PlayOneShot(eventPath); }
void GlobalFmodEvent::PlayAudio(engine::Vector3 position) { platform::Audio().PlayOneShot(eventPath, position); }

void GlobalFmodSnapshot::PlayAudio() {
    platform::IAudioService& audio = platform::Audio();
    // A second call while the handle is valid must not overwrite it, or the running instance could
    // no longer be stopped.
    if (audio.IsValid(instance)) return;
    instance = audio.CreateInstance(eventPath);
    audio.Start(instance);
}

void GlobalFmodSnapshot::StopAudio() {
    platform::IAudioService& audio = platform::Audio();
    if (!audio.IsValid(instance)) return;
    audio.Stop(instance, platform::StopMode::AllowFadeout);
    audio.Release(instance);
}

// Reads the handle's validity, not the playback state.
bool GlobalFmodSnapshot::isPlaying() const { return platform::Audio().IsValid(instance); }

}  // namespace quelmark

using QmGlobalFmodEvent = quelmark::GlobalFmodEvent;
QM_REFLECT(QmGlobalFmodEvent) {
    engine::reflect::Type<quelmark::GlobalFmodEvent>("GlobalFmodEvent")
        .Field("eventPath", &quelmark::GlobalFmodEvent::eventPath)
        .Field("parameters", &quelmark::GlobalFmodEvent::parameters);
}
using QmGlobalFmodSnapshot = quelmark::GlobalFmodSnapshot;
// No base is named here, so the inherited fields are listed again.
QM_REFLECT(QmGlobalFmodSnapshot) {
    engine::reflect::Type<quelmark::GlobalFmodSnapshot>("GlobalFmodSnapshot")
        .Field("eventPath", &quelmark::GlobalFmodSnapshot::eventPath)
        .Field("parameters", &quelmark::GlobalFmodSnapshot::parameters);
}
