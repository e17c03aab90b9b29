/*
 * Passes voice line calls to the registered IVoiceLineManager, looked up on every call. Without
 * one, playing, interrupting and clearing do nothing, and requests are not kept for a manager that
 * registers later. Preloading an operator's lines is the exception, as it still has to return an
 * object.
 */
#include "core/services/controller_services.hpp"

#include "engine/services.hpp"

namespace quelmark {

namespace {
IVoiceLineManager* M() { return engine::GetService<IVoiceLineManager>(); }
}  // namespace

engine::GameObject* VoiceLineManager::PreloadOperatorVoiceLines(const Dictionary& voiceLines,
                                                                 const std::string& operatorID) {
    if (IVoiceLineManager* m = M()) return m->PreloadOperatorVoiceLines(voiceLines, operatorID);
    // Stands in for the manager's result with a newly created object on each call, even for a
    // repeated operatorID. For the ID "abc" it is named "Operator Voice Lines (abc)"; voiceLines
    // is not used on this path.
    return engine::GameObject::Create("Operator Voice Lines (" + operatorID + ")");
}
void VoiceLineManager::PreloadPlayerVoiceLines(const Dictionary& voiceLines) {
    if (IVoiceLineManager* m = M()) m->PreloadPlayerVoiceLines(voiceLines);
}
void VoiceLineManager::PreloadGenericVoiceLines(const Dictionary& voiceLines) {
    if (IVoiceLineManager* m = M()) m->PreloadGenericVoiceLines(voiceLines);
}
void VoiceLineManager::PlayVoiceLine(const VoiceLineID& id, bool queue, const std::string& operatorID) {
    if (IVoiceLineManager* m = M()) m->PlayVoiceLine(id, queue, operatorID);
}
void VoiceLineManager::PlayPlayerTrack(const VoiceLineID& id, bool queue, const std::string& operatorID) {
    if (IVoiceLineManager* m = M()) m->PlayPlayerTrack(id, queue, operatorID);
}
void VoiceLineManager::InterruptVoiceLine(const std::string& operatorID) {
    if (IVoiceLineManager* m = M()) m->InterruptVoiceLine(operatorID);
}
void VoiceLineManager::ClearAudioBank() {
    if (IVoiceLineManager* m = M()) m->ClearAudioBank();
}

}  // namespace quelmark
