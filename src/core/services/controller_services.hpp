#pragma once
// What the player character needs of the controllable views, the voice lines and the HUD
// pings until those subsystems land: the controller switch and the voice-line manager record
// every call (tests read them).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/services/effects_fx_services.hpp"
#include "engine/gameobject.hpp"
#include "engine/object.hpp"

namespace quelmark {

// The switch between the local player's controllable views.
class ControllerHandler {
public:
    struct SwitchRequest {
        std::string controllerType;
        bool ignoreCooldown = false;
        bool ignoreFade = false;
    };
    // Asks for the controllable of type T; recorded.
    template <class T>
    static bool TrySwitchController(bool ignoreCooldown = false, bool ignoreFade = false) {
        return TrySwitchController(T::kControllerTypeName, ignoreCooldown, ignoreFade);
    }
    static bool TrySwitchController(const std::string& controllerType, bool ignoreCooldown, bool ignoreFade);
    static const std::vector<SwitchRequest>& switchRequests();
    static void Reset();
};

// Command voice lines of the ping gestures.
enum class CommandVoiceLine : int32_t {
    Attention = 3,
    Danger = 5,
    DefendHere = 6,
    MoveHere = 7,
    PlaceGadgetHere = 9,
    PushHere = 10,
};

// A voice line: its category and its number within the category.
struct VoiceLineID {
    VoiceLineCategory category = VoiceLineCategory::None;
    int32_t line = 0;
    static VoiceLineID FromCommand(CommandVoiceLine command) {
        return {VoiceLineCategory::Command, static_cast<int32_t>(command)};
    }
    bool operator==(const VoiceLineID&) const = default;
};

// The voice-line player.
class VoiceLineManager {
public:
    struct Call {
        std::string op;  // "PreloadOperator", "PreloadPlayer", "PlayVoiceLine", "PlayPlayerTrack", "Interrupt"
        std::string operatorID;
        VoiceLineID line;
        bool queue = false;
        size_t lineCount = 0;
    };
    using Dictionary = std::map<std::string, GlobalFmodEvent>;

    // A new node holding the operator's voice lines; the caller parents it.
    static engine::GameObject* PreloadOperatorVoiceLines(const Dictionary& voiceLines, const std::string& operatorID);
    static void PreloadPlayerVoiceLines(const Dictionary& voiceLines);
    static void PlayVoiceLine(VoiceLineID id, bool queue, const std::string& operatorID);
    static void PlayPlayerTrack(VoiceLineID id, bool queue, const std::string& operatorID);
    static void InterruptVoiceLine(const std::string& operatorID);

    static const std::vector<Call>& calls();
    static void Reset();
};

}  // namespace quelmark
