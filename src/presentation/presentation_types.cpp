#include "presentation/presentation_types.hpp"

#include "engine/reflect.hpp"
#include "presentation/audio/audio_components.hpp"
#include "presentation/audio/audio_manager.hpp"
#include "presentation/audio/voice_line_manager.hpp"

QM_REFLECT_DECLARE(QmCustomRoomSpatializer);
QM_REFLECT_DECLARE(QmAudioSpatializerJobs);
QM_REFLECT_DECLARE(QmPresentationAudioManager);
QM_REFLECT_DECLARE(QmPlaylistPlayer);
QM_REFLECT_DECLARE(QmMusicPlaylistData);
QM_REFLECT_DECLARE(QmAmbientSoundGenerator);
QM_REFLECT_DECLARE(QmPassOcclusionDataToEmitter);
QM_REFLECT_DECLARE(QmDetectRoom);
QM_REFLECT_DECLARE(QmWorldReverbVolumes);
QM_REFLECT_DECLARE(QmAmbientSoundManager);
QM_REFLECT_DECLARE(QmVoiceLineManager);
QM_REFLECT_DECLARE(QmLocalFootstepComponent);

namespace quelmark::presentation {

void RegisterPresentationTypes() {
    QmReflect_QmCustomRoomSpatializer();
    QmReflect_QmAudioSpatializerJobs();
    QmReflect_QmPresentationAudioManager();
    QmReflect_QmPlaylistPlayer();
    QmReflect_QmMusicPlaylistData();
    QmReflect_QmAmbientSoundGenerator();
    QmReflect_QmPassOcclusionDataToEmitter();
    QmReflect_QmDetectRoom();
    QmReflect_QmWorldReverbVolumes();
    QmReflect_QmAmbientSoundManager();
    QmReflect_QmVoiceLineManager();
    QmReflect_QmLocalFootstepComponent();
}

void CreateAudioManagers() {
    AudioManager::instance();
    VoiceLineManager::instance();
}

}  // namespace quelmark::presentation
