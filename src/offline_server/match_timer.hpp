#pragma once
// The in-process server's stage clock: a fixed list of stages, one per match state, each with
// a deadline and a rule for when it is over. The clock has no thread or timer: it moves only
// when its owner polls GetTimeRemaining (the match stream, every 0.5 s), at most one stage per
// poll, and it writes every stage change into the server's match state. Times are read from
// the stage clock service (stage_clock.hpp).

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "net/protocol/lobby_tags.hpp"

namespace quelmark {
class IMatchServer;
}

namespace quelmark::offline_server {

enum class MatchStageRule : int32_t { Default = 0, AcceptTimeOrCondition = 1, Infinite = 2 };
enum class ValidationResult : int32_t { Continue = 0, Cancel = 1 };

class MatchStage {
public:
    using Condition = std::function<bool(IMatchServer*)>;
    using Validation = std::function<ValidationResult(IMatchServer*)>;

    // The stateless defaults of a new stage.
    static const Condition& AlwaysTrue();
    static const Validation& AlwaysContinue();

    Condition conditionFunc = AlwaysTrue();
    int32_t timeForStateInSeconds = 0;
    MatchState currentState = MatchState::WaitingForMorePlayersInLobbyPhase;
    MatchStageRule rule = MatchStageRule::Default;
    // What the stage reports once its deadline has passed.
    int32_t timeAfterStateCompletionInSeconds = 0;
    // Runs each time the stage starts.
    std::function<void()> enableDelayFunctionTimer;
    // The deadline, in ticks of the stage clock.
    int64_t timeUntilStageCompletion;
    // When set, gives the stage's length at its start instead of timeForStateInSeconds.
    std::function<int32_t()> getRuntimeTimeValueFunc;
    Validation validateFunc = AlwaysContinue();

    MatchStage();

    // Deadline = now + the length; then the start action.
    void StartState();
    // True when the stage may be left: never for Infinite; not before the deadline for
    // Default; at the deadline for AcceptTimeOrCondition; otherwise the condition, and then
    // the validation (run only when the condition holds).
    bool ChangeState(IMatchServer* server);
    // 0 for Infinite; timeAfterStateCompletionInSeconds once the deadline is reached; else the
    // whole seconds left, truncated.
    int32_t TimeRemaining() const;
    // Deadline = now + seconds, without the start action.
    void UpdateStateTimer(int32_t seconds);
};

using MatchStagePtr = std::shared_ptr<MatchStage>;
using MatchStageList = std::vector<MatchStagePtr>;

class MatchTimer {
public:
    // The stage list, shared with whoever built it; none or empty: the clock stands still.
    std::shared_ptr<MatchStageList> stages;
    int32_t currentStage = 0;

    explicit MatchTimer(IMatchServer* server);

    MatchState currentState() const { return currentState_; }
    IMatchServer* currentMatch() const { return currentMatch_; }

    // Takes the list object itself.
    void AddStages(std::shared_ptr<MatchStageList> list);
    // Writes the first stage's state into the server, then starts that stage; currentStage
    // stays 0 and currentState is not changed.
    void Start();
    // Advances at most one stage (a condition or validation may itself move the clock: the
    // advance starts from the stage it chose) and gives the current stage's seconds left;
    // 0 and nothing changed when there is no current stage. The last stage is never left.
    int32_t GetTimeRemaining();
    // Forward only, and not to the current state: the first stage of that state becomes
    // current, its state is written into the server, then the stage starts. The stages passed
    // over are not started.
    void SkipToStage(MatchState state);
    // Forward or backward: the first stage of that state becomes current, its state is written
    // into the server and the stage starts again.
    void RepeatStage(MatchState state);
    // currentStage = 0, nothing else.
    void Reset() { currentStage = 0; }
    void UpdateCurrentStageTimer(int32_t seconds);
    // timeForStateInSeconds of the first stage of that state; 0 when there is none.
    int32_t GetTimeOfStage(MatchState state) const;

private:
    MatchStagePtr At(int32_t index) const;
    int32_t IndexOf(MatchState state) const;
    void WriteState(MatchState state);

    MatchState currentState_ = MatchState::WaitingForMorePlayersInLobbyPhase;
    IMatchServer* currentMatch_;
};

}  // namespace quelmark::offline_server
