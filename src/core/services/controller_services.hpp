#pragma once
// What the player character needs of the controllable views, the voice lines and the HUD
// pings until those subsystems land: the controller switch and the voice-line manager record
// every call (tests read them).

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
    // Asks for the given controllable (recorded with the controller's type "Controller");
    // it becomes the current controller.
    static bool TrySwitchController(engine::Component* controller, bool ignoreCooldown, bool ignoreFade);
    static const std::vector<SwitchRequest>& switchRequests();

    // What the local player controls or spectates (an IController component), or none.
    static engine::Component* currentController();
    static void SetCurrentController(engine::Component* controller);
    // Switches to spectating a living team mate and reports whom: the answer set by
    // SetSpectatingTarget (none: false). Recorded in spectateRequests.
    static bool TrySpectating(std::shared_ptr<MatchPlayer>& player);
    static void SetSpectatingTarget(std::shared_ptr<MatchPlayer> player);
    static int spectateRequests();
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
