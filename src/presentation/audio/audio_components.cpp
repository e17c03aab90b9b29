/*
 * Scene components that connect level objects to the audio manager, the FMOD emitters and the HUD.
 * Playlists and ambience are handed to the shared AudioManager, which may be absent, so its users
 * check for it first. Occlusion is sampled on a timer and written to an emitter, while room entry
 * arrives as an event and ends up as compass text. The reflection blocks at the end name the
 * fields that level data can fill.
 */
#include "presentation/audio/audio_components.hpp"

#include "core/audio/fmod_extensions.hpp"
#include "core/dynamic_settings.hpp"
#include "core/services/hud_services.hpp"
#include "engine/audio.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "match/game_mode.hpp"
#include "net/replication/network_view.hpp"

namespace quelmark::presentation {

void PlaylistPlayer::Awake() {
    // A playlist already assigned in code wins over the authored one. The authored list is copied
    // into shared ownership, so later edits to it do not reach the copy, and an empty list leaves
    // no target, which makes PlayPlaylist do nothing.
    if (!targetPlaylist && !playlist.musicPlaylist.empty()) targetPlaylist = std::make_shared<MusicPlaylistData>(playlist);
    if (playOnAwake) PlayPlaylist();
}

void PlaylistPlayer::PlayPlaylist() {
    if (!targetPlaylist) return;
    // The saved volume is requested before the playlist starts, not after.
    if (adjustVolumeFromSave) DynamicSettings::instance()->AudioPreload("MASTERVOLUME");
    if (AudioManager* manager = AudioManager::instance()) manager->PlayPlaylist(targetPlaylist);
}

void PlaylistPlayer::StopPlaylist() {
    // The call names no playlist, so it is not limited to the one this component started.
    if (AudioManager* manager = AudioManager::instance()) manager->StopPlaylist();
}

void AmbientSoundGenerator::Awake() {
    // The generator's box is a trigger volume: it blocks nothing.
    if (auto* box = gameObject().GetComponent<engine::Collider>()) box->SetIsTrigger(true);
}

void AmbientSoundGenerator::OnTriggerEnter(engine::Collider* other) {
    if (!other || other->gameObject().layer() != validLayer) return;
    AudioManager* manager = AudioManager::instance();
    // Only the event path is compared: entering a second generator with the same event changes
    // nothing, even if its sfxType differs.
    if (!manager || ambienceReference.eventPath == manager->CurrentAmbienceReference()) return;
    const NetworkView* view = GetNetworkView(&other->gameObject());
    // Other players' bodies also cross the trigger on this client; only an object whose network
    // view is owned here may change the ambience heard.
    if (!view || !view->isMine()) return;
    manager->UpdateAmbience(ambienceReference, sfxType);
}

void PassOcclusionDataToEmitter::Update() {
    time += engine::Time::deltaTime();
    // Occlusion is computed only once the summed time exceeds updateTime: with 0.1, a sum of 0.08
    // waits and 0.12 goes on. The timer restarts before the null checks below, so a missing
    // emitter or manager is looked for again only after another interval.
    if (time <= updateTime) return;
    time = 0;
    time += engine::Time::deltaTime();
    platform::StudioEventEmitter* emitter = Target.get();
    AudioManager* manager = AudioManager::instance();
    if (!emitter || !manager) return;
    const float occlusion = manager->ComputeOcclusion(transform().position(), false);
    // The parameter id comes from audioEvent but is set on the emitter's instance, so audioEvent
    // has to describe the event that Target plays, with occlusion as its first parameter.
    platform::Audio().SetParameterByID(emitter->instance(), audioEvent.ParameterIdAt(0), occlusion);
}

void DetectRoom::OnEnable() {
    // An assigned room is kept; otherwise the one on this object is used. Registration is paired
    // with OnDisable, so switching the component off and on does not stack listeners.
    if (!resonanceRoom) resonanceRoom = gameObject().GetComponent<platform::ResonanceAudioRoom>();
    if (platform::ResonanceAudioRoom* room = resonanceRoom.get())
        room->entered.AddListener(engine::Delegate<>::Bind<&DetectRoom::Entered>(this));
}

void DetectRoom::OnDisable() {
    if (platform::ResonanceAudioRoom* room = resonanceRoom.get())
        room->entered.RemoveListener(engine::Delegate<>::Bind<&DetectRoom::Entered>(this));
}

void DetectRoom::Entered() {
    match::GameMode* mode = match::GameMode::instance();
    GameplayUIManager* hud = mode ? mode->uiManager() : nullptr;
    platform::ResonanceAudioRoom* room = resonanceRoom.get();
    // The text is written on entry only, so it stays after the player leaves until something else
    // replaces it.
    if (hud && room) hud->compassRoomText = room->roomName;
}

bool WorldReverbVolumes::CheckWithinBounds(engine::Vector3 position) const {
    const engine::BoxCollider* box = triggerVolume.get();
    // A volume without a box contains no position.
    return box && box->bounds().Contains(position);
}

}  // namespace quelmark::presentation

using QmPlaylistPlayer = quelmark::presentation::PlaylistPlayer;
QM_REFLECT(QmPlaylistPlayer) {
    using T = quelmark::presentation::PlaylistPlayer;
    // The stored name "targetPlaylist" fills the member playlist, not the shared pointer of that
    // name, which Awake creates from it. Renaming either side would break that link.
    engine::reflect::Type<T>("PlaylistPlayer")
        .Base<engine::Component>()
        .Field("targetPlaylist", &T::playlist)
        .Field("playOnAwake", &T::playOnAwake)
        .Field("adjustVolumeFromSave", &T::adjustVolumeFromSave)
        .Field("maxAudioVolume", &T::maxAudioVolume);
}
using QmMusicPlaylistData = quelmark::presentation::MusicPlaylistData;
// Has no component base because it is plain data, held by value inside a PlaylistPlayer.
QM_REFLECT(QmMusicPlaylistData) {
    using T = quelmark::presentation::MusicPlaylistData;
    engine::reflect::Type<T>("MusicPlaylistData")
        .Field("musicPlaylist", &T::musicPlaylist)
        .Field("startingIndex", &T::startingIndex);
}
using QmAmbientSoundGenerator = quelmark::presentation::AmbientSoundGenerator;
QM_REFLECT(QmAmbientSoundGenerator) {
    using T = quelmark::presentation::AmbientSoundGenerator;
    engine::reflect::Type<T>("AmbientSoundGenerator")
        .Base<engine::Component>()
        .Field("validLayer", &T::validLayer)
        .Field("ambienceReference", &T::ambienceReference)
        .Field("sfxType", &T::sfxType);
}
using QmPassOcclusionDataToEmitter = quelmark::presentation::PassOcclusionDataToEmitter;
QM_REFLECT(QmPassOcclusionDataToEmitter) {
    using T = quelmark::presentation::PassOcclusionDataToEmitter;
    engine::reflect::Type<T>("PassOcclusionDataToEmitter")
        .Base<engine::Component>()
        .Field("Target", &T::Target)
        .Field("audioEvent", &T::audioEvent)
        .Field("updateTime", &T::updateTime);
}
using QmDetectRoom = quelmark::presentation::DetectRoom;
QM_REFLECT(QmDetectRoom) {
    engine::reflect::Type<quelmark::presentation::DetectRoom>("DetectRoom")
        .Base<engine::Component>()
        .Field("resonanceRoom", &quelmark::presentation::DetectRoom::resonanceRoom);
}
using QmWorldReverbVolumes = quelmark::presentation::WorldReverbVolumes;
QM_REFLECT(QmWorldReverbVolumes) {
    using T = quelmark::presentation::WorldReverbVolumes;
    engine::reflect::Type<T>("WorldReverbVolumes")
        .Base<engine::Component>()
        .Field("triggerVolume", &T::triggerVolume)
        .Field("isExteriorTrigger", &T::isExteriorTrigger)
        .Field("floorLevel", &T::floorLevel);
}
using QmAmbientSoundManager = quelmark::presentation::AmbientSoundManager;
QM_REFLECT(QmAmbientSoundManager) {
    engine::reflect::Type<quelmark::presentation::AmbientSoundManager>("AmbientSoundManager").Base<engine::Component>();
}
