#include "core/services/controller_services.hpp"

namespace quelmark {

namespace {
std::vector<ControllerHandler::SwitchRequest>& Switches() {
    static std::vector<ControllerHandler::SwitchRequest> list;
    return list;
}
std::vector<VoiceLineManager::Call>& VoiceCalls() {
    static std::vector<VoiceLineManager::Call> list;
    return list;
}
}  // namespace

bool ControllerHandler::TrySwitchController(const std::string& controllerType, bool ignoreCooldown, bool ignoreFade) {
    Switches().push_back({controllerType, ignoreCooldown, ignoreFade});
    return true;
}
namespace {
struct ControllerState {
    engine::Ref<engine::Component> current;
    std::shared_ptr<MatchPlayer> spectateTarget;
    int spectateRequests = 0;
};
ControllerState& State() {
    static ControllerState s;
    return s;
}
}  // namespace

bool ControllerHandler::TrySwitchController(engine::Component* controller, bool ignoreCooldown, bool ignoreFade) {
    Switches().push_back({"Controller", ignoreCooldown, ignoreFade});
    if (!controller) return false;
    State().current = engine::Ref<engine::Component>(controller);
    return true;
}
const std::vector<ControllerHandler::SwitchRequest>& ControllerHandler::switchRequests() { return Switches(); }
engine::Component* ControllerHandler::currentController() { return State().current.get(); }
void ControllerHandler::SetCurrentController(engine::Component* controller) {
    State().current = engine::Ref<engine::Component>(controller);
}
bool ControllerHandler::TrySpectating(std::shared_ptr<MatchPlayer>& player) {
    ++State().spectateRequests;
    player = State().spectateTarget;
    return player != nullptr;
}
void ControllerHandler::SetSpectatingTarget(std::shared_ptr<MatchPlayer> player) {
    State().spectateTarget = std::move(player);
}
int ControllerHandler::spectateRequests() { return State().spectateRequests; }
void ControllerHandler::Reset() {
    Switches().clear();
    State() = ControllerState{};
}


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
