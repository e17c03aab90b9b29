#pragma once
// Recording stand-ins of the audio manager and the voice lines for the suites below the
// presentation: the first use in a test registers the recorder as the service (tests that
// build the real managers register those instead). Header-only: the suites that use it link
// the core.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/services/audio_services.hpp"
#include "core/services/controller_services.hpp"
#include "engine/gameobject.hpp"
#include "engine/services.hpp"

namespace testsupport {

class RecordingAudioManager : public quelmark::IAudioManager {
public:
    // "StopPlaylist", "StopAmbience", "ResumeAmbience", "EnvironmentSounds", "UpdateAudioListener".
    std::vector<std::string> calls;
    quelmark::EnvironmentSounds sounds;
    engine::Ref<engine::Component> listener;
    quelmark::EnvironmentSizeType room = quelmark::EnvironmentSizeType::Outdoors;
    float occlusion = 0;

    void SetSurroundings(quelmark::EnvironmentSizeType r, float o) {
        room = r;
        occlusion = o;
    }
    void Reset() { *this = RecordingAudioManager{}; }

    void StopPlaylist() override { calls.emplace_back("StopPlaylist"); }
    void StopAmbience() override { calls.emplace_back("StopAmbience"); }
    void ResumeAmbience() override { calls.emplace_back("ResumeAmbience"); }
    void SetEnvironmentSounds(const quelmark::EnvironmentSounds& s) override {
        sounds = s;
        calls.emplace_back("EnvironmentSounds");
    }
    const quelmark::EnvironmentSounds& environmentSounds() const override { return sounds; }
    void UpdateAudioListener(engine::Component* l) override {
        if (engine::Component* previous = listener.get(); previous && previous != l) previous->SetEnabled(false);
        listener = l;
        if (l) l->SetEnabled(true);
        calls.emplace_back("UpdateAudioListener");
    }
    engine::Component* activeListener() const override { return listener.get(); }
    quelmark::EnvironmentSizeType GetSpatialEnvironmentRoom(engine::Vector3) const override { return room; }
    float ComputeOcclusion(engine::Vector3, bool) override { return occlusion; }
    // Surface tags to materials; other tags give the first material (concrete).
    std::map<std::string, quelmark::ImpactMaterial, std::less<>> materials;
    quelmark::ImpactMaterial GetMaterialFromName(std::string_view tag) override {
        auto it = materials.find(tag);
        return it != materials.end() ? it->second : quelmark::ImpactMaterial{};
    }
    void UpdateEnvironmentRoomList() override {}
};

class RecordingVoiceLines : public quelmark::IVoiceLineManager {
public:
    struct Call {
        // "PreloadOperator", "PreloadPlayer", "PreloadGeneric", "PlayVoiceLine", "PlayPlayerTrack",
        // "Interrupt", "ClearAudioBank"
        std::string op;
        std::string operatorID;
        quelmark::VoiceLineID line;
        bool queue = false;
        size_t lineCount = 0;
    };
    std::vector<Call> calls;
    void Reset() { calls.clear(); }

    engine::GameObject* PreloadOperatorVoiceLines(const quelmark::VoiceLineDictionary& lines,
                                                  const std::string& operatorID) override {
        calls.push_back({"PreloadOperator", operatorID, {}, false, lines.size()});
        return engine::GameObject::Create("Operator Voice Lines (" + operatorID + ")");
    }
    void PreloadPlayerVoiceLines(const quelmark::VoiceLineDictionary& lines) override {
        calls.push_back({"PreloadPlayer", {}, {}, false, lines.size()});
    }
    void PreloadGenericVoiceLines(const quelmark::VoiceLineDictionary& lines) override {
        calls.push_back({"PreloadGeneric", {}, {}, false, lines.size()});
    }
    void PlayVoiceLine(const quelmark::VoiceLineID& id, bool queue, const std::string& operatorID) override {
        calls.push_back({"PlayVoiceLine", operatorID, id, queue, 0});
    }
    void PlayPlayerTrack(const quelmark::VoiceLineID& id, bool queue, const std::string& operatorID) override {
        calls.push_back({"PlayPlayerTrack", operatorID, id, queue, 0});
    }
    void InterruptVoiceLine(const std::string& operatorID) override {
        calls.push_back({"Interrupt", operatorID, {}, false, 0});
    }
    void ClearAudioBank() override { calls.push_back({"ClearAudioBank", {}, {}, false, 0}); }
};

namespace detail {
template <class I, class R>
R& Recorder() {
    static R recorder;
    static engine::ServiceToken token;
    if (engine::GetService<I>() != &recorder) token = engine::RegisterService<I>(&recorder);
    return recorder;
}
}  // namespace detail

// The recorders, registered as the services when they are not (first use in each test).
inline RecordingAudioManager& AudioRecorder() { return detail::Recorder<quelmark::IAudioManager, RecordingAudioManager>(); }
inline RecordingVoiceLines& VoiceRecorder() { return detail::Recorder<quelmark::IVoiceLineManager, RecordingVoiceLines>(); }

}  // namespace testsupport
