/*
 * Forwards static calls to whichever IAudioManager is registered at that moment and keeps no state
 * of its own. Commands are dropped when there is none, and queries return a fixed fallback, so
 * callers need no check of their own.
 */
#include "core/services/audio_services.hpp"

#include "engine/services.hpp"

namespace quelmark {

namespace {
// Looked up anew on each call rather than cached, so no pointer outlives a manager that goes away.
IAudioManager* M() { return engine::GetService<IAudioManager>(); }
}  // namespace

void AudioManager::StopPlaylist() {
    if (IAudioManager* m = M()) m->StopPlaylist();
}
void AudioManager::StopAmbience() {
    if (IAudioManager* m = M()) m->StopAmbience();
}
void AudioManager::ResumeAmbience() {
    if (IAudioManager* m = M()) m->ResumeAmbience();
}
void AudioManager::SetEnvironmentSounds(const EnvironmentSounds& sounds) {
    if (IAudioManager* m = M()) m->SetEnvironmentSounds(sounds);
}
void AudioManager::UpdateAudioListener(engine::Component* listener) {
    if (IAudioManager* m = M()) m->UpdateAudioListener(listener);
}
engine::Component* AudioManager::activeListener() {
    IAudioManager* m = M();
    return m ? m->activeListener() : nullptr;
}
EnvironmentSizeType AudioManager::GetSpatialEnvironmentRoom(engine::Vector3 position) {
    IAudioManager* m = M();
    return m ? m->GetSpatialEnvironmentRoom(position) : EnvironmentSizeType::Outdoors;
}
float AudioManager::ComputeOcclusion(engine::Vector3 sourcePosition, bool isRecalculate) {
    IAudioManager* m = M();
    return m ? m->ComputeOcclusion(sourcePosition, isRecalculate) : 0.0f;
}
ImpactMaterial AudioManager::GetMaterialFromName(std::string_view tag) {
    IAudioManager* m = M();
    // The header declares this enum without its members, so empty braces supply the value 0
    // without naming one.
    return m ? m->GetMaterialFromName(tag) : ImpactMaterial{};
}
void AudioManager::UpdateEnvironmentRoomList() {
    if (IAudioManager* m = M()) m->UpdateEnvironmentRoomList();
}

}  // namespace quelmark
