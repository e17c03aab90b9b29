/*
 * Converts voice lines between enum values, names and identifiers, and builds a dictionary from
 * identifier to event path out of an authored manifest. One name table per category serves every
 * direction: a value indexes the table, and a key is searched in it. The manifest's category bits
 * choose which of its maps are read, and each key then passes through `ValueOf` and `Make` to
 * become an identifier.
 */
#include "core/audio/voice_lines.hpp"

#include <set>
#include <stdexcept>

#include "engine/log.hpp"
#include "engine/reflect.hpp"

namespace quelmark {

namespace {
// Bounds are checked before indexing, so a negative or too large value gives an empty string
// rather than a read past the table.
template <size_t N>
const char* NameIn(const char* const (&names)[N], int32_t value) {
    return value >= 0 && static_cast<size_t>(value) < N ? names[value] : "";
}
// The position in each table is the line's number, so entries must stay in the order of their
// enum: "BombPlanted" is 1. Inserting a name in the middle would shift every later one.
constexpr const char* kObjective[] = {"BombDefused", "BombPlanted", "BombDropped", "BombSpotted",
                                      "DefuseBomb",  "PickUpBomb",  "PlantBomb",   "ObjectiveStolen"};
constexpr const char* kMatch[] = {"Victorious",         "YouFailed",          "AttackerRoundStart",
                                  "DefenderRoundStart", "NeutralRoundStart",  "DefenderPrepPhaseEnd",
                                  "AttackerPrepPhaseEnd", "VictoryImminent",  "DefeatImminent",
                                  "FriendliesKIA",      "LastEnemyRemaining", "OneMinuteRemaining",
                                  "ThirtySecondsRemaining", "SecureAndDisable", "ObjectiveLocatedSecureIt"};
constexpr const char* kStatus[] = {"Affirmative", "Negative", "DefendingArea", "GoingForWalk", "GotYourBack",
                                   "HostileEngagement", "ImDown", "ImHit", "KeepingWatch", "MovingToLocation",
                                   "OnIt", "OnPatrol", "OnYou", "TakingFire", "WeHaveHostiles", "Death"};
constexpr const char* kCommand[] = {"Affirmative", "Negative", "AllOnMe", "Attention", "BreachHere", "Danger",
                                    "DefendHere", "MoveHere", "Nice", "PlaceGadgetHere", "PushHere", "Thanks"};

// A value without a name gets its digits instead, so 42 in the Objective category is named "42".
// The category keeps equal names apart, such as "Affirmative", which is both a status and a
// command.
template <size_t N>
VoiceLineID Make(const char* category, const char* const (&names)[N], int32_t value) {
    const char* name = NameIn(names, value);
    return {category, value, *name ? std::string(name) : std::to_string(value)};
}

// An authored key: a member name or the value's decimal digits; -1 when it is neither.
template <size_t N>
int32_t ValueOf(const char* const (&names)[N], const std::string& key) {
    // Names are tried first and must match exactly, including case.
    for (size_t i = 0; i < N; ++i)
        if (key == names[i]) return static_cast<int32_t>(i);
    // Nine digits reach at most 999999999, which fits in 32 bits, so `stoi` cannot overflow. Signs
    // and spaces are rejected, while leading zeros pass: "007" gives 7. The value is not checked
    // against the table, so numbers beyond its end are accepted.
    if (key.empty() || key.size() > 9 || key.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::stoi(key);
}

template <size_t N>
void AddAll(VoiceLineDictionary& out, const char* category, const char* const (&names)[N],
            const std::map<std::string, std::string>& lines) {
    // The map is walked in key order, so "1" comes before "BombPlanted", although both build the
    // same Objective identifier.
    for (const auto& [key, path] : lines) {
        const int32_t value = ValueOf(names, key);
        // A bad key costs only its own line: it is logged and the rest of the map is still read.
        if (value < 0) {
            engine::Debug::LogWarning("Voice-line manifest key " + key + " names no " + category + " line; left out");
            continue;
        }
        out.emplace(Make(category, names, value), path);
    }
}
}  // namespace

VoiceLineID VoiceLineID::FromObjective(ObjectiveVoiceLine line) {
    return Make("Objective", kObjective, static_cast<int32_t>(line));
}
VoiceLineID VoiceLineID::FromMatch(MatchVoiceLine line) { return Make("Match", kMatch, static_cast<int32_t>(line)); }
VoiceLineID VoiceLineID::FromOperatorStatus(OperatorStatusVoiceLine line) {
    return Make("OperatorStatus", kStatus, static_cast<int32_t>(line));
}
VoiceLineID VoiceLineID::FromCommand(CommandVoiceLine line) {
    return Make("Command", kCommand, static_cast<int32_t>(line));
}

// Unlike the identifiers built by `Make`, these give an empty string for an unnamed value, not its
// digits.
const char* VoiceLineName(ObjectiveVoiceLine line) { return NameIn(kObjective, static_cast<int32_t>(line)); }
const char* VoiceLineName(MatchVoiceLine line) { return NameIn(kMatch, static_cast<int32_t>(line)); }
const char* VoiceLineName(OperatorStatusVoiceLine line) { return NameIn(kStatus, static_cast<int32_t>(line)); }
const char* VoiceLineName(CommandVoiceLine line) { return NameIn(kCommand, static_cast<int32_t>(line)); }

const VoiceSourceID VoiceSourceID::Generic{VoiceSourceType::Generic};
const VoiceSourceID VoiceSourceID::Player{VoiceSourceType::Player};

VoiceSourceID VoiceSourceID::ForOperator(const std::string& operatorCode) {
    // An operator source without a code could not be told from another one, so an empty code
    // throws instead of returning a value.
    if (operatorCode.empty()) throw std::invalid_argument("Operator code cannot be null or empty (operatorCode)");
    return {operatorCode, VoiceSourceType::Operator};
}

// Categories are bit flags, so an argument that combines several matches as soon as one of them is
// set.
bool VoiceLineManifest::HasCategory(VoiceLineCategory category) const {
    return (static_cast<int32_t>(Categories) & static_cast<int32_t>(category)) != 0;
}

// Lines authored for a category whose bit is off are left out silently, without the warning a bad
// key gets. With no bits set the result is empty.
VoiceLineDictionary VoiceLineManifest::GetVoiceLineDictionary() const {
    VoiceLineDictionary out;
    if (HasCategory(VoiceLineCategory::Objective)) AddAll(out, "Objective", kObjective, ObjectiveVoiceLines);
    if (HasCategory(VoiceLineCategory::Match)) AddAll(out, "Match", kMatch, MatchVoiceLines);
    if (HasCategory(VoiceLineCategory::OperatorStatus)) AddAll(out, "OperatorStatus", kStatus, OperatorStatusVoiceLines);
    if (HasCategory(VoiceLineCategory::Command)) AddAll(out, "Command", kCommand, CommandVoiceLines);
    return out;
}

}  // namespace quelmark

using QmVoiceLineManifest = quelmark::VoiceLineManifest;
QM_REFLECT(QmVoiceLineManifest) {
    using T = quelmark::VoiceLineManifest;
    engine::reflect::Type<T>("VoiceLineManifest")
        .Field("Categories", &T::Categories)
        .Field("ObjectiveVoiceLines", &T::ObjectiveVoiceLines)
        .Field("MatchVoiceLines", &T::MatchVoiceLines)
        .Field("OperatorStatusVoiceLines", &T::OperatorStatusVoiceLines)
        .Field("CommandVoiceLines", &T::CommandVoiceLines);
}
