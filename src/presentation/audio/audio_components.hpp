#pragma once
// The scene pieces that feed the audio manager: the playlist player of a scene, the ambience
// triggers, occlusion for a placed emitter, the room name on the compass, the reverb boxes of
// the engine's own audio and the (empty) ambient sound manager.

#include <memory>
#include <string>
#include <vector>

#include "core/audio/audio_types.hpp"
#include "core/audio/global_fmod_event.hpp"
#include "core/singleton.hpp"
#include "engine/gameobject.hpp"
#include "engine/object.hpp"
#include "engine/physics.hpp"
#include "platform/audio_components.hpp"
#include "presentation/audio/audio_manager.hpp"

namespace engine {
class AudioReverbFilter;
}

namespace quelmark::presentation {

class PlaylistPlayer : public engine::Component {
public:
    // The authored playlist (kept as one shared record from Awake on).
    MusicPlaylistData playlist;
    std::shared_ptr<const MusicPlaylistData> targetPlaylist;
    bool playOnAwake = false;
    bool adjustVolumeFromSave = false;
    float maxAudioVolume = -10;

    // Nothing without a target; the saved master volume first when asked.
    void PlayPlaylist();
    void StopPlaylist();

    void Awake() override;
    const char* typeName() const override { return "PlaylistPlayer"; }
};

// Only the local player's own character on `validLayer` switches the ambience, and never to
// the one already playing. Its box collider is a trigger.
class AmbientSoundGenerator : public engine::Component {
public:
    int validLayer = 10;
    GlobalFmodEvent ambienceReference;
    EnvironmentSFXType sfxType = EnvironmentSFXType::Indoor;

    // Makes the box on this object a trigger.
    void Awake() override;
    void OnTriggerEnter(engine::Collider* other) override;
    const char* typeName() const override { return "AmbientSoundGenerator"; }
};

// Every `updateTime` seconds sets the occlusion at this object on the target emitter's
// instance (index 0 of `audioEvent`'s list).
class PassOcclusionDataToEmitter : public engine::Component {
public:
    engine::Ref<platform::StudioEventEmitter> Target;
    GlobalFmodEvent audioEvent;
    float updateTime = 1;
    float time = 0;

    void Update() override;
    const char* typeName() const override { return "PassOcclusionDataToEmitter"; }
};

// Writes its room's name to the HUD compass whenever the listener enters the room.
class DetectRoom : public engine::Component {
public:
    engine::Ref<platform::ResonanceAudioRoom> resonanceRoom;

    void OnEnable() override;
    void OnDisable() override;
    const char* typeName() const override { return "DetectRoom"; }

private:
    void Entered();
};

class WorldReverbVolumes : public engine::Component {
public:
    engine::Ref<engine::BoxCollider> triggerVolume;
    engine::Ref<engine::AudioReverbFilter> filter;
    bool isExteriorTrigger = false;
    int floorLevel = 0;
    std::vector<engine::Ref<WorldReverbVolumes>> connectedVolumes;

    // The box collider's world bounds hold the point.
    bool CheckWithinBounds(engine::Vector3 position) const;
    const char* typeName() const override { return "WorldReverbVolumes"; }
};

class AmbientSoundManager : public SingletonMonoBehaviour<AmbientSoundManager> {
public:
    static constexpr const char* kTypeName = "Quelmark.Presentation.AmbientSoundManager";
    const char* typeName() const override { return "AmbientSoundManager"; }
};

}  // namespace quelmark::presentation
