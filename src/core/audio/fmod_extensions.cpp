/*
 * Starts, stops and queries audio events through the platform's audio service. Where an instance
 * is set up by hand, its parameters and place are applied before the start, so the sound begins
 * with them already in force. One-shot forms then release the instance at once, while looping
 * forms leave it to the caller, who ends it with one of the stop calls. Only the playback query
 * looks at a result code.
 */
#include "core/audio/fmod_extensions.hpp"

namespace quelmark {

namespace {
platform::IAudioService& A() { return platform::Audio(); }

// Values are set in span order, so an identifier that appears twice ends with its later value. An
// empty span leaves the event's own defaults.
void SetAll(platform::EventInstance instance, std::span<const ParameterPair> parameters) {
    for (const ParameterPair& p : parameters) A().SetParameterByID(instance, p.id, p.value);
}
}  // namespace

// The plain forms go through the middleware's own fire-and-forget calls (create, place or
// attach, start, release).
platform::EventInstance FmodExtensions::PlayOneShot(const GlobalFmodEvent& event) {
    return A().PlayOneShot(event.eventPath);
}

// With a transform, `position` is not used at all: the attached form takes its place from `attach`
// alone.
platform::EventInstance FmodExtensions::PlayOneShot(const GlobalFmodEvent& event, engine::Vector3 position,
                                                    engine::Transform* attach) {
    return attach ? A().PlayOneShotAttached(event.eventPath, attach) : A().PlayOneShot(event.eventPath, position);
}

// Unlike the form without parameters, this one applies both the position and the attachment. The
// position goes first, and the transform then takes over moving the instance.
void FmodExtensions::PlayOneShot(const GlobalFmodEvent& event, engine::Vector3 position, engine::Transform* attach,
                                 std::span<const ParameterPair> parameters) {
    platform::EventInstance instance = A().CreateInstance(event.eventPath);
    SetAll(instance, parameters);
    A().Set3DAttributes(instance, position);
    if (attach) A().AttachInstanceToTransform(instance, attach);
    A().Start(instance);
    // No handle is returned, so an event that does not end by itself could not be stopped by the
    // caller.
    A().Release(instance);
}

// The transform is the only source of the place here, so it is passed on without the null test the
// other forms make.
platform::EventInstance FmodExtensions::PlayOneShot(const GlobalFmodEvent& event, engine::Transform* attach,
                                                    std::span<const ParameterPair> parameters) {
    platform::EventInstance instance = A().CreateInstance(event.eventPath);
    SetAll(instance, parameters);
    A().AttachInstanceToTransform(instance, attach);
    A().Start(instance);
    A().Release(instance);
    return instance;
}

// Follows the same steps as the identifier form but sets the parameters by name, so a caller needs
// no lookup beforehand.
void FmodExtensions::PlayOneShot(const GlobalFmodEvent& event, engine::Vector3 position, engine::Transform* attach,
                                 std::span<const AudioParameter> parameters) {
    platform::EventInstance instance = A().CreateInstance(event.eventPath);
    for (const AudioParameter& p : parameters) A().SetParameterByName(instance, p.name, p.value);
    A().Set3DAttributes(instance, position);
    if (attach) A().AttachInstanceToTransform(instance, attach);
    A().Start(instance);
    A().Release(instance);
}

// Sets neither place nor parameters. The returned handle must be kept, since it is what the stop
// calls need.
platform::EventInstance FmodExtensions::PlayLoopingAudio(const GlobalFmodEvent& event) {
    platform::EventInstance instance = A().CreateInstance(event.eventPath);
    A().Start(instance);
    return instance;
}

platform::EventInstance FmodExtensions::PlayLoopingAudio(const GlobalFmodEvent& event, engine::Vector3 position,
                                                         engine::Transform* attach,
                                                         std::span<const ParameterPair> parameters) {
    platform::EventInstance instance = A().CreateInstance(event.eventPath);
    // The overload for an existing instance does the set-up and the start, so both entry points
    // share one order of steps.
    PlayLoopingAudio(instance, position, attach, parameters);
    return instance;
}

platform::EventInstance FmodExtensions::PlayLoopingAudio(const GlobalFmodEvent& event, engine::Transform* attach) {
    platform::EventInstance instance = A().CreateInstance(event.eventPath);
    if (attach) A().AttachInstanceToTransform(instance, attach);
    A().Start(instance);
    return instance;
}

platform::EventInstance FmodExtensions::PlayLoopingAudio(const GlobalFmodEvent& event, engine::Vector3 position,
                                                         engine::Transform* attach) {
    platform::EventInstance instance = A().CreateInstance(event.eventPath);
    A().Set3DAttributes(instance, position);
    if (attach) A().AttachInstanceToTransform(instance, attach);
    A().Start(instance);
    return instance;
}

// Creates and releases nothing: the instance stays the caller's, who may have set it up further
// before this call.
void FmodExtensions::PlayLoopingAudio(platform::EventInstance instance, engine::Vector3 position,
                                      engine::Transform* attach, std::span<const ParameterPair> parameters) {
    SetAll(instance, parameters);
    A().Set3DAttributes(instance, position);
    if (attach) A().AttachInstanceToTransform(instance, attach);
    A().Start(instance);
}

void FmodExtensions::PlayLoopingAudio(platform::EventInstance instance) { A().Start(instance); }

// The release comes after the stop, so a fade-out allowed by `mode` can still finish before the
// middleware frees the instance. The caller should treat the handle as given up.
void FmodExtensions::StopLoopingAudioSafe(platform::EventInstance instance, platform::StopMode mode) {
    A().Stop(instance, mode);
    A().Release(instance);
}

// The instance stays allocated, so the same handle can be started again; the caller still has to
// release it in the end.
void FmodExtensions::StopLoopingAudioUnSafe(platform::EventInstance instance, platform::StopMode mode) {
    A().Stop(instance, mode);
}

bool FmodExtensions::IsPlaying(platform::EventInstance instance, bool checkStopping) {
    platform::PlaybackState state = platform::PlaybackState::Stopped;
    // A failed query counts as not playing, whatever `state` holds.
    if (A().GetPlaybackState(instance, state) != platform::AudioResult::Ok) return false;
    switch (state) {
        case platform::PlaybackState::Stopped: return false;
        // During a fade-out the flag decides: false reports the instance as playing, true reports
        // it as ended.
        case platform::PlaybackState::Stopping: return !checkStopping;
        default: return true;
    }
}

}  // namespace quelmark
