#include "core/services/controller_services.hpp"

namespace quelmark {

namespace {
std::vector<VoiceLineManager::Call>& VoiceCalls() {
    static std::vector<VoiceLineManager::Call> list;
    return list;
}
}  // namespace

engine::GameObject* VoiceLineManager::PreloadOperatorVoiceLines(const Dictionary& voiceLines,
                                                                 const std::string& operatorID) {
    VoiceCalls().push_back({"PreloadOperator", operatorID, {}, false, voiceLines.size()});
    return engine::GameObject::Create("Voice Lines " + operatorID);
}
void VoiceLineManager::PreloadPlayerVoiceLines(const Dictionary& voiceLines) {
    VoiceCalls().push_back({"PreloadPlayer", {}, {}, false, voiceLines.size()});
}
void VoiceLineManager::PreloadGenericVoiceLines(const Dictionary& voiceLines) {
    VoiceCalls().push_back({"PreloadGeneric", {}, {}, false, voiceLines.size()});
}
void VoiceLineManager::PlayVoiceLine(VoiceLineID id, bool queue, const std::string& operatorID) {
    VoiceCalls().push_back({"PlayVoiceLine", operatorID, id, queue, 0});
}
void VoiceLineManager::PlayPlayerTrack(VoiceLineID id, bool queue, const std::string& operatorID) {
    VoiceCalls().push_back({"PlayPlayerTrack", operatorID, id, queue, 0});
}
void VoiceLineManager::InterruptVoiceLine(const std::string& operatorID) {
    VoiceCalls().push_back({"Interrupt", operatorID, {}, false, 0});
}
const std::vector<VoiceLineManager::Call>& VoiceLineManager::calls() { return VoiceCalls(); }
void VoiceLineManager::Reset() { VoiceCalls().clear(); }

}  // namespace quelmark
