#pragma once
// What the layers below the presentation ask of the audio manager: the music playlist, the
// ambience and its table, the active listener, the room size and occlusion at a position and
// the impact material of a surface tag. The audio manager (presentation/audio) registers
// itself as the IAudioManager service; without it the calls do nothing and the queries answer
// Outdoors, 0 and CONCRETE (a process without presentation has no sound surroundings).

#include <map>
#include <string_view>

#include "core/audio/audio_types.hpp"
#include "core/audio/fmod_extensions.hpp"
#include "core/audio/global_fmod_event.hpp"
#include "engine/math.hpp"

namespace engine {
class Component;
}  // namespace engine

namespace quelmark {

enum class ImpactMaterial : int32_t;  // the surfaces' impact materials (net)

using EnvironmentSounds = std::map<EnvironmentSFXType, GlobalFmodEvent>;

class IAudioManager {
public:
    virtual ~IAudioManager() = default;
    virtual void StopPlaylist() = 0;
    virtual void StopAmbience() = 0;
    virtual void ResumeAmbience() = 0;
    virtual void SetEnvironmentSounds(const EnvironmentSounds& sounds) = 0;
    virtual const EnvironmentSounds& environmentSounds() const = 0;
    virtual void UpdateAudioListener(engine::Component* listener) = 0;
    virtual engine::Component* activeListener() const = 0;
    virtual EnvironmentSizeType GetSpatialEnvironmentRoom(engine::Vector3 position) const = 0;
    virtual float ComputeOcclusion(engine::Vector3 sourcePosition, bool isRecalculate) = 0;
    virtual ImpactMaterial GetMaterialFromName(std::string_view tag) = 0;
    // Collects the rooms of the loaded scenes again.
    virtual void UpdateEnvironmentRoomList() = 0;
};

// The calls of the layers below, forwarded to the registered IAudioManager.
class AudioManager {
public:
    static void StopPlaylist();
    static void StopAmbience();
    static void ResumeAmbience();
    static void SetEnvironmentSounds(const EnvironmentSounds& sounds);
    static void UpdateAudioListener(engine::Component* listener);
    static engine::Component* activeListener();
    static EnvironmentSizeType GetSpatialEnvironmentRoom(engine::Vector3 position);
    static float ComputeOcclusion(engine::Vector3 sourcePosition, bool isRecalculate);
    static ImpactMaterial GetMaterialFromName(std::string_view tag);
    static void UpdateEnvironmentRoomList();
};

}  // namespace quelmark
