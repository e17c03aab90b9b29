/*
 * Answers the questions positional sounds ask (which room, how much is in the way, what surface)
 * and runs two long-lived sounds, the music playlist and the ambience. The queries work on state
 * prepared beforehand: the room list held by the spatializer component, the active listener and
 * the material table. Music is driven by one routine whose handle tells whether a playlist is
 * active, so starting and stopping both go through that handle. The ambience is a single looping
 * instance, and the environment stored with it is what a later resume looks up.
 */
#include "presentation/audio/audio_manager.hpp"

#include <cmath>

#include "core/audio/fmod_extensions.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/transform.hpp"
#include "platform/audio_components.hpp"

namespace quelmark::presentation {

namespace {
// The order must match the numeric values of ImpactMaterial, because ResetImpactMaterials casts
// each index straight to the enum.
constexpr const char* kMaterialNames[] = {"CONCRETE", "DIRT", "METAL", "MEAT", "SAND",
                                          "ELECTRONIC", "WOOD", "BROKENTILE", "TILE"};
}  // namespace

void AudioManager::Awake() {
    // An assigned spatializer wins, then one already on this object; a new one is added as the
    // last resort, so room queries have a list to search.
    if (!spatializerJobs) {
        spatializerJobs = gameObject().GetComponent<AudioSpatializerJobs>();
        if (!spatializerJobs) spatializerJobs = gameObject().AddComponent<AudioSpatializerJobs>();
    }
}

void AudioManager::OnSingletonEnabled() {
    // The scene is searched only when no listener was set, so one given earlier through
    // UpdateAudioListener is kept.
    if (!audioListener) audioListener = engine::FindObjectOfType<platform::StudioListener>();
    serviceToken_ = engine::RegisterService<IAudioManager>(this);
}

void AudioManager::OnDestroy() {
    SingletonMonoBehaviour::OnDestroy();
    serviceToken_.Release();
}

void AudioManager::UpdateAudioListener(engine::Component* listener) {
    // The old listener is switched off before the new one goes on. Passing the current listener
    // again skips this step, and passing null leaves none active, which makes ComputeOcclusion
    // return 0.
    if (engine::Component* previous = audioListener.get(); previous && previous != listener) previous->SetEnabled(false);
    audioListener = listener;
    if (listener) listener->SetEnabled(true);
}

EnvironmentSizeType AudioManager::GetSpatialEnvironmentRoom(engine::Vector3 position) const {
    const AudioSpatializerJobs* jobs = spatializerJobs.get();
    const CustomRoomSpatializer* room = jobs ? jobs->CheckPositionInRooms(position) : nullptr;
    // A point in no listed room, or a manager without a spatializer, counts as Outdoors. The
    // answer is only as fresh as the last UpdateEnvironmentRoomList.
    return room ? room->environmentSizeType : EnvironmentSizeType::Outdoors;
}

void AudioManager::UpdateEnvironmentRoomList() {
    if (AudioSpatializerJobs* jobs = spatializerJobs.get()) jobs->UpdateRoomList();
}

float AudioManager::ComputeOcclusion(engine::Vector3 sourcePosition, bool isRecalculate) {
    engine::Component* listener = audioListener.get();
    if (!listener || !listener->isActiveAndEnabled()) return 0;
    const engine::Vector3 from = listener->transform().position();
    const engine::Vector3 towards = sourcePosition - from;
    const float distance = towards.magnitude();
    // A source exactly at the listener gives no direction to cast along, so it counts as
    // unobstructed.
    if (distance <= 0) return 0;
    // The ray is as long as the gap between listener and source, so colliders behind the source do
    // not count. Triggers are ignored, and hits land in the reused occlusionHits_ array, which
    // bounds their number.
    const int hits = engine::Physics::RaycastAll(from, towards, occlusionHits_, distance, audioBlockers,
                                                 engine::QueryTriggerInteraction::Ignore);
    float sum = 0;
    for (int i = 0; i < hits; ++i) {
        const engine::Collider* collider = occlusionHits_[static_cast<size_t>(i)].collider;
        const int layer = collider ? collider->gameObject().layer() : 0;
        // Layer 24 is tested first, so a refresh does not change its weight. Hits on layers 24, 16
        // and 0 add up to 0.15 + 0.25 + 1 = 1.4, or to 0.15 + 0.25 + 0.25 = 0.65 when
        // isRecalculate is set. The sum is not clamped to 1.
        if (layer == 24)
            sum += 0.15f;
        else if (isRecalculate || layer == 16)
            sum += 0.25f;
        else
            sum += 1.0f;
    }
    return sum;
}

ImpactMaterial AudioManager::GetMaterialFromName(std::string_view tag) {
    // An unfilled table answers without logging, so tags looked up before ResetImpactMaterials do
    // not use up their one warning.
    if (impactMaterials.empty()) return ImpactMaterial::CONCRETE;
    auto it = impactMaterials.find(tag);
    if (it != impactMaterials.end()) return it->second;
    // The insertion succeeds only for a tag not seen before, which is what limits the warning to
    // once per tag.
    if (loggedTags_.emplace(tag).second)
        engine::Debug::LogWarning("No impact material for the surface tag " + std::string(tag) + "; using CONCRETE");
    return ImpactMaterial::CONCRETE;
}

void AudioManager::ResetImpactMaterials() {
    impactMaterials.clear();
    // Index 2, for example, maps "METAL" to the enum value 2. The count of 9 has to follow the
    // length of kMaterialNames.
    for (int32_t i = 0; i < 9; ++i) impactMaterials.emplace(kMaterialNames[i], static_cast<ImpactMaterial>(i));
}

namespace {
// The same playlist: one record, or the same tracks (a reloaded scene's copy of the asset).
bool SamePlaylist(const MusicPlaylistData* a, const MusicPlaylistData* b) {
    // Equal pointers also cover two nulls, so the next line only has to reject a single null
    // before it reads the sizes.
    if (a == b) return true;
    if (!a || !b || a->musicPlaylist.size() != b->musicPlaylist.size()) return false;
    for (size_t i = 0; i < a->musicPlaylist.size(); ++i)
        if (a->musicPlaylist[i].eventPath != b->musicPlaylist[i].eventPath) return false;
    return true;
}
}  // namespace

void AudioManager::PlayPlaylist(std::shared_ptr<const MusicPlaylistData> playlist) {
    if (musicQueueCoroutine.running()) {
        // Asking again for the music already playing leaves it undisturbed instead of restarting
        // it at the first track.
        if (SamePlaylist(playlist.get(), currentPlaylist.get())) return;
        StopPlaylist();
    }
    musicQueueCoroutine = StartRoutine(PlaylistRoutine(std::move(playlist)));
}

engine::Routine AudioManager::PlaylistRoutine(std::shared_ptr<const MusicPlaylistData> playlist) {
    // Recorded so that PlayPlaylist can compare later requests. The routine's own shared pointer
    // keeps the tracks alive across the waits, which the reference to the current track depends
    // on.
    currentPlaylist = playlist;
    if (!playlist || playlist->musicPlaylist.empty()) {
        musicQueueCoroutine = {};
        co_return;
    }
    size_t index = 0;
    while (true) {
        // Wraps round after the last track: with three tracks, index 3 becomes 0. A playlist of
        // one track starts that track again each time.
        if (index >= playlist->musicPlaylist.size()) index = 0;
        const GlobalFmodEvent& track = playlist->musicPlaylist[index];
        currentMusicPlaying = FmodExtensions::PlayLoopingAudio(track, &transform());
        const int32_t lengthMs = platform::Audio().GetEventDescription(track.eventPath).lengthMs;
        // Whole seconds of the track, as the playlist waits (61,999 ms waits 61 s).
        const int32_t wholeSeconds = lengthMs / 1000;
        if (wholeSeconds < 1) {
            // A track under a second or of unknown length would be restarted every frame: it
            // plays on as the loop it was started as until the playlist is stopped.
            engine::Debug::LogWarningf(
                "The music track '{}' is shorter than a second or of unknown length; it plays on as a loop",
                track.eventPath);
            for (;;) co_await engine::WaitSeconds{3600.0f};
        }
        co_await engine::WaitSeconds{static_cast<float>(wholeSeconds)};
        // The track was started as a loop and would not end by itself, so it is faded out here
        // before the next one starts.
        FmodExtensions::StopLoopingAudioSafe(currentMusicPlaying, platform::StopMode::AllowFadeout);
        ++index;
    }
}

void AudioManager::StopPlaylist() {
    // The handle is cleared too, so the same playlist can start again after a stop (the menu
    // music returns after a match).
    if (musicQueueCoroutine.running()) StopRoutine(musicQueueCoroutine);
    musicQueueCoroutine = {};
    // A routine stopped in the middle of a wait never reaches its own stop call, so the current
    // track is faded out here.
    FmodExtensions::StopLoopingAudioSafe(currentMusicPlaying, platform::StopMode::AllowFadeout);
}

void AudioManager::UpdateAmbience(const GlobalFmodEvent& reference, EnvironmentSFXType sfxType) {
    // The old loop must be stopped before its handle is overwritten below, or nothing could stop
    // it afterwards.
    if (platform::Audio().IsValid(currentAmbienceInstance))
        FmodExtensions::StopLoopingAudioSafe(currentAmbienceInstance, platform::StopMode::AllowFadeout);
    currentAmbienceInstance = FmodExtensions::PlayLoopingAudio(reference, engine::Vector3{}, nullptr);
    currentAmbienceReference = reference.eventPath;
    currentEnvironment = sfxType;
}

void AudioManager::ResumeAmbience() {
    // Restarts the sound registered for the last environment, not the last reference played. An
    // environment without an entry stays silent.
    auto it = environmentSounds_.find(currentEnvironment);
    if (it != environmentSounds_.end()) UpdateAmbience(it->second, currentEnvironment);
}

void AudioManager::StopAmbience() {
    // currentEnvironment is left as it was, so ResumeAmbience can pick up from it.
    if (platform::Audio().IsValid(currentAmbienceInstance))
        FmodExtensions::StopLoopingAudioSafe(currentAmbienceInstance, platform::StopMode::AllowFadeout);
}

}  // namespace quelmark::presentation

using QmPresentationAudioManager = quelmark::presentation::AudioManager;
QM_REFLECT(QmPresentationAudioManager) {
    using T = quelmark::presentation::AudioManager;
    engine::reflect::Type<T>("AudioManager")
        .Base<engine::Component>()
        .Field("audioBlockers", &T::audioBlockers)
        .Field("impactMaterials", &T::impactMaterials);
}
