#pragma once
// What the player character needs of the voice lines until that subsystem lands: the
// voice-line manager records every call (tests read them). The controllables and their
// registry are the player character's (player/controller.hpp, player/controller_handler.hpp).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/services/controller_interfaces.hpp"
#include "core/services/effects_fx_services.hpp"
#include "engine/gameobject.hpp"
#include "engine/object.hpp"

namespace quelmark {

// Command voice lines of the ping gestures.
enum class CommandVoiceLine : int32_t {
    Attention = 3,
    Danger = 5,
    DefendHere = 6,
    MoveHere = 7,
    PlaceGadgetHere = 9,
    PushHere = 10,
};

// Voice lines of the match announcer.
enum class MatchVoiceLine : int32_t {
    Victorious = 0,
    YouFailed = 1,
    AttackerRoundStart = 2,
    DefenderRoundStart = 3,
    NeutralRoundStart = 4,
    DefenderPrepPhaseEnd = 5,
    AttackerPrepPhaseEnd = 6,
    VictoryImminent = 7,
    DefeatImminent = 8,
    FriendliesKIA = 9,
    LastEnemyRemaining = 10,
    OneMinuteRemaining = 11,
    ThirtySecondsRemaining = 12,
    SecureAndDisable = 13,
    ObjectiveLocatedSecureIt = 14,
};

// Voice lines of the objectives.
enum class ObjectiveVoiceLine : int32_t {
    BombDefused = 0,
    BombPlanted = 1,
    BombDropped = 2,
    BombSpotted = 3,
    DefuseBomb = 4,
    PickUpBomb = 5,
    PlantBomb = 6,
    ObjectiveStolen = 7,
};

// A voice line: its category and its number within the category.
struct VoiceLineID {
    VoiceLineCategory category = VoiceLineCategory::None;
    int32_t line = 0;
    static VoiceLineID FromCommand(CommandVoiceLine command) {
        return {VoiceLineCategory::Command, static_cast<int32_t>(command)};
    }
    static VoiceLineID FromMatch(MatchVoiceLine line) { return {VoiceLineCategory::Match, static_cast<int32_t>(line)}; }
    static VoiceLineID FromObjective(ObjectiveVoiceLine line) {
        return {VoiceLineCategory::Objective, static_cast<int32_t>(line)};
    }
    bool operator==(const VoiceLineID&) const = default;
};

// The voice-line player.
class VoiceLineManager {
public:
    struct Call {
        // "PreloadOperator", "PreloadPlayer", "PreloadGeneric", "PlayVoiceLine", "PlayPlayerTrack", "Interrupt"
        std::string op;
        std::string operatorID;
        VoiceLineID line;
        bool queue = false;
        size_t lineCount = 0;
    };
    using Dictionary = std::map<std::string, GlobalFmodEvent>;

    // A new node holding the operator's voice lines; the caller parents it.
    static engine::GameObject* PreloadOperatorVoiceLines(const Dictionary& voiceLines, const std::string& operatorID);
    static void PreloadPlayerVoiceLines(const Dictionary& voiceLines);
    // The lines every match may play (announcer and objectives).
    static void PreloadGenericVoiceLines(const Dictionary& voiceLines);
    static void PlayVoiceLine(VoiceLineID id, bool queue, const std::string& operatorID);
    static void PlayPlayerTrack(VoiceLineID id, bool queue, const std::string& operatorID);
    static void InterruptVoiceLine(const std::string& operatorID);

    static const std::vector<Call>& calls();
    static void Reset();
};

}  // namespace quelmark
