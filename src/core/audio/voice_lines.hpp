#pragma once
// Voice-line keys and manifests. A line is named by a typed key built from one of four
// enumerations (equal on category, value and name; hashed on category and value); its speaker
// by a source (the generic announcer, the local player, or one operator). A manifest maps the
// enumeration values of the categories it provides to audio events and turns itself into one
// map from key to event path.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>

namespace quelmark {

enum class VoiceLineCategory : int32_t { None = 0, Objective = 1, Match = 2, OperatorStatus = 4, Command = 8, All = -1 };

enum class ObjectiveVoiceLine : int32_t {
    BombDefused = 0, BombPlanted = 1, BombDropped = 2, BombSpotted = 3,
    DefuseBomb = 4, PickUpBomb = 5, PlantBomb = 6, ObjectiveStolen = 7,
};

enum class MatchVoiceLine : int32_t {
    Victorious = 0, YouFailed = 1, AttackerRoundStart = 2, DefenderRoundStart = 3, NeutralRoundStart = 4,
    DefenderPrepPhaseEnd = 5, AttackerPrepPhaseEnd = 6, VictoryImminent = 7, DefeatImminent = 8,
    FriendliesKIA = 9, LastEnemyRemaining = 10, OneMinuteRemaining = 11, ThirtySecondsRemaining = 12,
    SecureAndDisable = 13, ObjectiveLocatedSecureIt = 14,
};

enum class OperatorStatusVoiceLine : int32_t {
    Affirmative = 0, Negative = 1, DefendingArea = 2, GoingForWalk = 3, GotYourBack = 4, HostileEngagement = 5,
    ImDown = 6, ImHit = 7, KeepingWatch = 8, MovingToLocation = 9, OnIt = 10, OnPatrol = 11, OnYou = 12,
    TakingFire = 13, WeHaveHostiles = 14, Death = 15,
};

enum class CommandVoiceLine : int32_t {
    Affirmative = 0, Negative = 1, AllOnMe = 2, Attention = 3, BreachHere = 4, Danger = 5, DefendHere = 6,
    MoveHere = 7, Nice = 8, PlaceGadgetHere = 9, PushHere = 10, Thanks = 11,
};

struct VoiceLineID {
    std::string Category;
    int32_t Value = 0;
    std::string Name;

    VoiceLineID() = default;
    VoiceLineID(std::string category, int32_t value, std::string name)
        : Category(std::move(category)), Value(value), Name(std::move(name)) {}

    static VoiceLineID FromObjective(ObjectiveVoiceLine line);
    static VoiceLineID FromMatch(MatchVoiceLine line);
    static VoiceLineID FromOperatorStatus(OperatorStatusVoiceLine line);
    static VoiceLineID FromCommand(CommandVoiceLine line);

    friend bool operator==(const VoiceLineID&, const VoiceLineID&) = default;
};

struct VoiceLineIDHash {
    size_t operator()(const VoiceLineID& id) const {
        const size_t value = std::hash<int32_t>{}(id.Value);
        return id.Category.empty() ? value : std::hash<std::string>{}(id.Category) ^ value;
    }
};

// Member names of the enumerations ("" for a value that names no member).
const char* VoiceLineName(ObjectiveVoiceLine line);
const char* VoiceLineName(MatchVoiceLine line);
const char* VoiceLineName(OperatorStatusVoiceLine line);
const char* VoiceLineName(CommandVoiceLine line);

enum class VoiceSourceType : int32_t { Generic = 0, Player = 1, Operator = 2 };

class VoiceSourceID {
public:
    explicit VoiceSourceID(VoiceSourceType type) : type_(type) {}
    VoiceSourceID(std::string operatorCode, VoiceSourceType type) : type_(type), code_(std::move(operatorCode)) {}

    static const VoiceSourceID Generic;
    static const VoiceSourceID Player;
    // Throws std::invalid_argument "Operator code cannot be null or empty" (argument
    // "operatorCode") for an empty code.
    static VoiceSourceID ForOperator(const std::string& operatorCode);

    VoiceSourceType SourceType() const { return type_; }
    const std::string& OperatorCode() const { return code_; }

    friend bool operator==(const VoiceSourceID& a, const VoiceSourceID& b) {
        if (a.type_ != b.type_) return false;
        return a.type_ != VoiceSourceType::Operator || a.code_ == b.code_;
    }

private:
    VoiceSourceType type_;
    std::string code_;
};

struct VoiceSourceIDHash {
    size_t operator()(const VoiceSourceID& id) const {
        if (id.SourceType() == VoiceSourceType::Operator)
            return id.OperatorCode().empty() ? 0 : std::hash<std::string>{}(id.OperatorCode());
        return std::hash<int32_t>{}(static_cast<int32_t>(id.SourceType()));
    }
};

// A speaker's lines: key to event path.
using VoiceLineDictionary = std::unordered_map<VoiceLineID, std::string, VoiceLineIDHash>;

// A speaker set's lines (a data asset). The authored maps are keyed by member name (or the
// value's decimal digits) and give the event path.
struct VoiceLineManifest {
    VoiceLineCategory Categories = VoiceLineCategory::None;
    std::map<std::string, std::string> ObjectiveVoiceLines;
    std::map<std::string, std::string> MatchVoiceLines;
    std::map<std::string, std::string> OperatorStatusVoiceLines;
    std::map<std::string, std::string> CommandVoiceLines;

    bool HasCategory(VoiceLineCategory category) const;
    // Only the categories set contribute; an authored key that names no member of its
    // enumeration is logged once and left out.
    VoiceLineDictionary GetVoiceLineDictionary() const;
};

}  // namespace quelmark
