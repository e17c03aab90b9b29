#pragma once
// What the layers below the presentation ask of the voice lines: the calls of the voice-line
// manager (presentation/audio registers itself as the IVoiceLineManager service; without it
// the calls do nothing and an operator's preload gives a plain node). The controllables and
// their registry are the player character's (player/controller.hpp, player/controller_handler.hpp).

#include <string>

#include "core/audio/voice_lines.hpp"
#include "core/services/controller_interfaces.hpp"
#include "core/services/effects_fx_services.hpp"
#include "engine/gameobject.hpp"
#include "engine/object.hpp"

namespace quelmark {

class IVoiceLineManager {
public:
    virtual ~IVoiceLineManager() = default;
    // The operator's channel node (its caller puts it under the operator's body).
    virtual engine::GameObject* PreloadOperatorVoiceLines(const VoiceLineDictionary& voiceLines,
                                                          const std::string& operatorID) = 0;
    virtual void PreloadPlayerVoiceLines(const VoiceLineDictionary& voiceLines) = 0;
    virtual void PreloadGenericVoiceLines(const VoiceLineDictionary& voiceLines) = 0;
    virtual void PlayVoiceLine(const VoiceLineID& id, bool queue, const std::string& operatorID) = 0;
    virtual void PlayPlayerTrack(const VoiceLineID& id, bool queue, const std::string& operatorID) = 0;
    virtual void InterruptVoiceLine(const std::string& operatorID) = 0;
    virtual void ClearAudioBank() = 0;
};

// The calls of the layers below, forwarded to the registered IVoiceLineManager.
class VoiceLineManager {
public:
    using Dictionary = VoiceLineDictionary;
    static engine::GameObject* PreloadOperatorVoiceLines(const Dictionary& voiceLines, const std::string& operatorID);
    static void PreloadPlayerVoiceLines(const Dictionary& voiceLines);
    static void PreloadGenericVoiceLines(const Dictionary& voiceLines);
    static void PlayVoiceLine(const VoiceLineID& id, bool queue, const std::string& operatorID);
    static void PlayPlayerTrack(const VoiceLineID& id, bool queue, const std::string& operatorID);
    static void InterruptVoiceLine(const std::string& operatorID);
    // Stops every line and drops every channel (a level change).
    static void ClearAudioBank();
};

}  // namespace quelmark
