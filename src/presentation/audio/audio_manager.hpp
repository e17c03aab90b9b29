#pragma once
// The audio manager every positional sound consults (kept across level loads): the active
// listener, the surface-tag materials, the map's audio rooms, the occlusion from the listener
// to a source, the music playlist and the ambience loop. It serves the layers below as their
// IAudioManager while it lives.

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/audio/global_fmod_event.hpp"
#include "core/services/audio_services.hpp"
#include "core/singleton.hpp"
#include "engine/physics.hpp"
#include "engine/routine.hpp"
#include "engine/services.hpp"
#include "net/replication/networked_collider.hpp"
#include "presentation/audio/audio_rooms.hpp"

namespace quelmark::presentation {

// A music playlist asset: tracks in order (playback always starts at the first).
struct MusicPlaylistData {
    std::vector<GlobalFmodEvent> musicPlaylist;
    int32_t startingIndex = 0;
};

class AudioManager : public SingletonMonoBehaviour<AudioManager>, public IAudioManager {
public:
    static constexpr const char* kTypeName = "Quelmark.Presentation.AudioManager";
    static constexpr float defaultMaxAudio = -10;
    static constexpr int maxNumOcclusionHits = 12;

    EnvironmentSFXType currentEnvironment = EnvironmentSFXType::Indoor;
    engine::Ref<AudioSpatializerJobs> spatializerJobs;
    engine::Ref<engine::Component> audioListener;
    uint32_t audioBlockers = ~0u;
    std::string currentAmbienceReference;
    platform::EventInstance currentAmbienceInstance;
    std::map<std::string, ImpactMaterial, std::less<>> impactMaterials;
    EnvironmentSounds environmentSounds_;
    std::shared_ptr<const MusicPlaylistData> currentPlaylist;
    platform::EventInstance currentMusicPlaying;
    engine::RoutineHandle musicQueueCoroutine;

    // ---- IAudioManager
    void StopPlaylist() override;
    void StopAmbience() override;
    void ResumeAmbience() override;
    void SetEnvironmentSounds(const EnvironmentSounds& sounds) override { environmentSounds_ = sounds; }
    const EnvironmentSounds& environmentSounds() const override { return environmentSounds_; }
    void UpdateAudioListener(engine::Component* listener) override;
    engine::Component* activeListener() const override { return audioListener.get(); }
    EnvironmentSizeType GetSpatialEnvironmentRoom(engine::Vector3 position) const override;
    // The sum over at most 12 blockers on one ray from the listener: 0.15 on layer 24; 0.25
    // on a refresh or on layer 16; 1 otherwise. 0 without an active listener.
    float ComputeOcclusion(engine::Vector3 sourcePosition, bool isRecalculate) override;
    // CONCRETE for an empty table and for a tag the table lacks (logged once per tag).
    ImpactMaterial GetMaterialFromName(std::string_view tag) override;

    void ResetImpactMaterials();
    void UpdateEnvironmentRoomList() override;
    // Nothing while this playlist's routine runs; another playlist's is stopped first. A
    // playlist without tracks plays nothing.
    void PlayPlaylist(std::shared_ptr<const MusicPlaylistData> playlist);
    void UpdateAmbience(const GlobalFmodEvent& reference, EnvironmentSFXType sfxType);
    platform::EventInstance CurrentAmbienceInstance() const { return currentAmbienceInstance; }
    const std::string& CurrentAmbienceReference() const { return currentAmbienceReference; }

    void Awake() override;
    void OnDestroy() override;
    const char* typeName() const override { return "AudioManager"; }

protected:
    void OnSingletonEnabled() override;
    // A level change stops the ambience.
    void LoadingScene() override { StopAmbience(); }

private:
    engine::Routine PlaylistRoutine(std::shared_ptr<const MusicPlaylistData> playlist);
    std::array<engine::RaycastHit, maxNumOcclusionHits> occlusionHits_{};
    std::set<std::string, std::less<>> loggedTags_;
    engine::ServiceToken serviceToken_;
};

}  // namespace quelmark::presentation
