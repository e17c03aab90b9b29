#pragma once
// What the match flow needs of the audio side: the audio manager's music playlist, ambience,
// environment sounds and active listener (calls recorded), and looping playback of an audio
// event on the middleware with a stop that is safe on a finished or invalid instance.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/services/effects_fx_services.hpp"
#include "engine/object.hpp"
#include "platform/audio.hpp"

namespace engine {
class Component;
class Transform;
}  // namespace engine

namespace quelmark {

// Kinds of environment sounds a map hands the audio manager.
enum class EnvironmentSFXType : int32_t { Wind = 0, Rain = 1, Birds = 2, Traffic = 3, Indoor = 4 };

using EnvironmentSounds = std::map<EnvironmentSFXType, GlobalFmodEvent>;

class AudioManager {
public:
    // Stops the menu and lobby music playlist.
    static void StopPlaylist();
    static void StopAmbience();
    // Starts the map's ambience again (after a view without it).
    static void ResumeAmbience();
    // The environment sounds of the loaded map.
    static EnvironmentSounds& environmentSounds();
    static void SetEnvironmentSounds(const EnvironmentSounds& sounds);
    // Makes the given audio listener the active one (enabled; the previous one disabled).
    static void UpdateAudioListener(engine::Component* listener);
    static engine::Component* activeListener();

    // Calls since the last reset, in order: "StopPlaylist", "StopAmbience", "ResumeAmbience",
    // "EnvironmentSounds", "UpdateAudioListener".
    static const std::vector<std::string>& calls();
    static void Reset();
};

class FmodExtensions {
public:
    // Creates, attaches and starts a looping instance of the event (an invalid handle when
    // the event is unknown).
    static platform::EventInstance PlayLoopingAudio(const GlobalFmodEvent& event, engine::Transform* transform);
    // Stops and releases the instance; nothing for an invalid or already released one.
    static void StopLoopingAudioSafe(platform::EventInstance& instance, platform::StopMode mode);
    // Plays the event once at the position.
    static void PlayOneShot(const GlobalFmodEvent& event, engine::Vector3 position);
};

}  // namespace quelmark
