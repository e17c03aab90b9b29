/*
 * Turns a saved or raised volume percentage into the volume of one audio source. Start records the
 * authored volume, applies the saved record and then subscribes to the global event. Both paths
 * end in UpdateVolume, which scales from that recorded volume.
 */
#include "core/audio_load_data.hpp"

#include "core/dynamic_settings.hpp"
#include "core/save_load_manager.hpp"
#include "engine/json_utility.hpp"
#include "engine/reflect.hpp"

namespace quelmark {

void AudioLoadData::LoadSavedData() {
    std::string text;
    if (!SaveLoadManager::ValidateSaveData(SAVE_KEY, text)) return;
    if (auto rec = engine::JsonUtility::FromJson<AudioSaveData>(text, "save data '" + SAVE_KEY + "'"))
        UpdateVolume(rec->volume);
}

void AudioLoadData::UpdateVolume(int32_t volume) {
    // With an authored volume of 0.8, a percentage of 50 gives 0.8 × 50 × 0.01 = 0.4, and a later
    // 100 gives 0.8 again. Without a source nothing happens.
    if (engine::AudioSource* s = audioSource.get()) s->volume = authoredVolume_ * float(volume) * 0.01f;
}

void AudioLoadData::OnVolumeEvent(std::string_view key, int32_t volume) {
    if (key == SAVE_KEY) UpdateVolume(volume);
}

void AudioLoadData::Start() {
    if (!audioSource) audioSource = GetComponent<engine::AudioSource>();
    // Must come before LoadSavedData, which overwrites the source's volume; read afterwards, the
    // scaled value would become the base.
    if (engine::AudioSource* s = audioSource.get()) authoredVolume_ = s->volume;
    LoadSavedData();
    AudioVolumeEvent::AddGlobalListener(engine::Delegate<std::string_view, int32_t>::Bind<&AudioLoadData::OnVolumeEvent>(this));
    listening_ = true;
}

void AudioLoadData::OnDestroy() {
    // Start may not have run, in which case there is no listener to remove.
    if (listening_)
        AudioVolumeEvent::RemoveGlobalListener(engine::Delegate<std::string_view, int32_t>::Bind<&AudioLoadData::OnVolumeEvent>(this));
    listening_ = false;
}

}  // namespace quelmark

using QmAudioLoadData = quelmark::AudioLoadData;
QM_REFLECT(QmAudioLoadData) {
    namespace r = engine::reflect;
    r::Type<quelmark::AudioLoadData>("AudioLoadData")
        .Base<engine::Component>()
        .Field("SAVE_KEY", &quelmark::AudioLoadData::SAVE_KEY)
        .Field("audioSource", &quelmark::AudioLoadData::audioSource)
        .Method("LoadSavedData", &quelmark::AudioLoadData::LoadSavedData);
}
