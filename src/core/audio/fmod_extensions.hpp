#pragma once
// The playback layer every sound goes through. One-shots are released right after they start,
// so the middleware frees them when they end (the handle returned may only be read); loops are
// handed back to the caller, who owns them until StopLoopingAudioSafe. Attaching makes the
// middleware move the instance with the transform (no velocity). No checks of their own: an
// unknown event gives an invalid instance and every later call on it does nothing.

#include <span>
#include <string_view>

#include "core/audio/global_fmod_event.hpp"
#include "engine/math.hpp"
#include "platform/audio.hpp"

namespace engine {
class Transform;
}

namespace quelmark {

// A parameter by identifier and its value.
struct ParameterPair {
    platform::ParameterId id = 0;
    float value = 0;
};

// A parameter by name and its value.
struct AudioParameter {
    std::string_view name;
    float value = 0;
};

class FmodExtensions {
public:
    static platform::EventInstance PlayOneShot(const GlobalFmodEvent& event);
    static platform::EventInstance PlayOneShot(const GlobalFmodEvent& event, engine::Vector3 position,
                                               engine::Transform* attach);
    static void PlayOneShot(const GlobalFmodEvent& event, engine::Vector3 position, engine::Transform* attach,
                            std::span<const ParameterPair> parameters);
    // attach must be given.
    static platform::EventInstance PlayOneShot(const GlobalFmodEvent& event, engine::Transform* attach,
                                               std::span<const ParameterPair> parameters);
    static void PlayOneShot(const GlobalFmodEvent& event, engine::Vector3 position, engine::Transform* attach,
                            std::span<const AudioParameter> parameters);
    // Without attachment (the forms the layers below use).
    static void PlayOneShot(const GlobalFmodEvent& event, engine::Vector3 position) {
        PlayOneShot(event, position, nullptr);
    }
    static void PlayOneShot(const GlobalFmodEvent& event, engine::Vector3 position,
                            std::span<const AudioParameter> parameters) {
        PlayOneShot(event, position, nullptr, parameters);
    }

    static platform::EventInstance PlayLoopingAudio(const GlobalFmodEvent& event);
    static platform::EventInstance PlayLoopingAudio(const GlobalFmodEvent& event, engine::Vector3 position,
                                                    engine::Transform* attach, std::span<const ParameterPair> parameters);
    // No 3D position is set.
    static platform::EventInstance PlayLoopingAudio(const GlobalFmodEvent& event, engine::Transform* attach);
    static platform::EventInstance PlayLoopingAudio(const GlobalFmodEvent& event, engine::Vector3 position,
                                                    engine::Transform* attach);
    static void PlayLoopingAudio(platform::EventInstance instance, engine::Vector3 position, engine::Transform* attach,
                                 std::span<const ParameterPair> parameters);
    static void PlayLoopingAudio(platform::EventInstance instance);

    // Stops with the mode, then releases.
    static void StopLoopingAudioSafe(platform::EventInstance instance, platform::StopMode mode);
    // Stops with the mode, no release.
    static void StopLoopingAudioUnSafe(platform::EventInstance instance, platform::StopMode mode);

    // Stopped: false; playing, sustaining, starting: true; stopping: true unless checkStopping.
    // An invalid instance reads as stopped.
    static bool IsPlaying(platform::EventInstance instance, bool checkStopping);
};

}  // namespace quelmark
