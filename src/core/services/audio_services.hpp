#pragma once
// What the match flow needs of the audio side: the audio manager's music playlist, ambience,
// environment sounds and active listener (calls recorded), and looping playback of an audio
// event on the middleware with a stop that is safe on a finished or invalid instance.

#include <cstdint>
#include <map>
#include <span>
#include <string_view>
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

enum class ImpactMaterial : int32_t;  // the surfaces' impact materials (net)

// Size classes of the audio rooms a position lies in (the value of an event parameter).
enum class SpatialRoomSize : int32_t { Outdoors = 0, Small = 1, Medium = 2, Large = 3 };

// One event parameter by name and the value it takes.
struct AudioParameter {
    std::string_view name;
    float value = 0;
};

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

    // The size class of the audio room that holds the position (Outdoors when none) and the
    // occlusion of a source there. No rooms or occluders are authored yet: the values set by
    // SetSurroundings (Outdoors and 0 until then) answer for every position.
    static SpatialRoomSize GetSpatialEnvironmentRoom(engine::Vector3 position);
    static float ComputeOcclusion(engine::Vector3 position, bool isRecalculate);
    static void SetSurroundings(SpatialRoomSize room, float occlusion);

    // The impact material registered for a surface tag; tags it does not know take the default
    // material (concrete unless set). The material names ("Concrete", "Dirt", "Metal", "Meat",
    // "Sand", "Electronic", "Wood", "BrokenTile", "Tile") are registered from the start.
    static ImpactMaterial GetMaterialFromName(std::string_view tag);
    static void RegisterMaterialTag(std::string tag, ImpactMaterial material);
    static void SetDefaultMaterial(ImpactMaterial material);

    // Calls since the last reset, in order: "StopPlaylist", "StopAmbience", "ResumeAmbience",
    // "EnvironmentSounds", "UpdateAudioListener".
    static const std::vector<std::string>& calls();
    static void Reset();
};

// An audio snapshot asset: PlayAudio starts its instance when none is valid, StopAudio stops
// it with a fade-out and releases it.
class GlobalFmodSnapshot {
public:
    std::string snapshotPath;

    void PlayAudio();
    void StopAudio();
    bool isPlaying() const;

private:
    platform::EventInstance instance_;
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
    // Plays the event once at the position, or attached to the node, with the parameters set
    // before it starts (nothing for an unknown or empty event).
    static void PlayOneShot(const GlobalFmodEvent& event, engine::Vector3 position,
                            std::span<const AudioParameter> parameters);
    static void PlayOneShotAttached(const GlobalFmodEvent& event, engine::Transform* attachTo,
                                    std::span<const AudioParameter> parameters);
};

}  // namespace quelmark
