#pragma once
// Voice lines on three kinds of channel: the generic announcer (queued behind each other), the
// local player's own voice (a ping's command, queued or cutting in) and one channel per
// operator (status calls, `operatorVoiceGap` after the player's own line has fully ended, at
// most one pending at a time, dropped or interrupted when the operator is dead). Each channel
// is a VoiceLineComponent on an object under the manager. Serves the layers below as their
// IVoiceLineManager while it lives.

#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/audio/dialogue.hpp"
#include "core/audio/voice_lines.hpp"
#include "core/services/controller_services.hpp"
#include "core/services/hud_services.hpp"
#include "core/singleton.hpp"
#include "engine/routine.hpp"
#include "engine/services.hpp"
#include "platform/audio.hpp"

namespace quelmark::presentation {

class VoiceLineComponent : public engine::Component {
public:
    VoiceLineDictionary voiceLines;
    platform::EventInstance currentAudio;
    bool isPlaying = false;

    // An unknown line is a warning; a line playing is cut off.
    void PlayAudio(const VoiceLineID& id);
    void StopPlaying();

    void OnDestroy() override { StopPlaying(); }
    const char* typeName() const override { return "VoiceLineComponent"; }

private:
    engine::Routine EndWatch();
};

struct OperatorVCData {
    std::string OperatorID;
    engine::Ref<VCEntity> VCEntityInstance;
};


class VoiceLineManager : public SingletonMonoBehaviour<VoiceLineManager>, public IVoiceLineManager {
public:
    static constexpr const char* kTypeName = "Quelmark.Presentation.VoiceLineManager";

    std::unordered_map<VoiceSourceID, engine::Ref<VoiceLineComponent>, VoiceSourceIDHash> AudioBank;
    float operatorVoiceGap = 1;
    float vcFadeOutDuration = 3;
    std::vector<engine::Ref<VoiceLineComponent>> currentlyPlaying;
    std::deque<VoiceLineID> genericQueue;
    std::deque<VoiceLineID> playerQueue;
    platform::EventInstance currentPlayerAudio;
    VoiceLineID currentPlayerVoiceline;
    std::string currentPlayerOperatorID;
    engine::RoutineHandle playerSpeakingCoroutine;
    engine::RoutineHandle voiceDelay;
    std::string voiceDelayOpID;
    std::map<std::string, OperatorVCData> operatorVCEntities;

    // ---- IVoiceLineManager
    engine::GameObject* PreloadOperatorVoiceLines(const VoiceLineDictionary& voiceLines,
                                                  const std::string& operatorID) override;
    void PreloadPlayerVoiceLines(const VoiceLineDictionary& voiceLines) override;
    void PreloadGenericVoiceLines(const VoiceLineDictionary& voiceLines) override;
    void PlayVoiceLine(const VoiceLineID& id, bool queue, const std::string& operatorID) override;
    void PlayPlayerTrack(const VoiceLineID& id, bool queue, const std::string& operatorID) override;
    void InterruptVoiceLine(const std::string& operatorID) override;
    // StopAudio, every channel destroyed, every indicator destroyed; the player's queue
    // emptied too (its pings must not play in the next match).
    void ClearAudioBank() override;

    void PlayGeneralTrack(const VoiceLineID& id, bool queue);
    void StopPlayerVoice();
    // Stops every line and routine and empties the generic queue (the player's queue stays).
    void StopAudio();
    void ShowVCEntity(const std::string& operatorID);
    void AudioFinished(VoiceLineComponent* channel);
    bool IsOperatorDead(const std::string& operatorID) const;

    void OnDestroy() override;
    const char* typeName() const override { return "VoiceLineManager"; }

protected:
    void OnSingletonEnabled() override;
    void LoadingScene() override { ClearAudioBank(); }

private:
    VoiceLineComponent* Channel(const VoiceSourceID& source) const;
    VoiceLineComponent* MakeChannel(const std::string& name, const VoiceSourceID& source,
                                    const VoiceLineDictionary& lines);
    void PlayOn(VoiceLineComponent* channel, const VoiceLineID& id);
    void CreateIndicator(const std::string& operatorID);
    engine::Routine OperatorDelay(VoiceLineID id, std::string operatorID);
    engine::Routine PlayerVoice();
    engine::Routine Interrupt(std::string operatorID);
    engine::Routine HideDeathIcon(engine::Ref<VCEntity> entity);
    engine::ServiceToken serviceToken_;
};

}  // namespace quelmark::presentation
