/*
 * Drives a match through its stages. MatchStage holds an absolute deadline and decides whether it
 * may be left; MatchTimer keeps the position in the list and passes each new state to the server.
 * Writing a state can run hooks that move this same timer or swap its list, so stages are looked
 * up again by index after a write instead of being kept.
 */
#include "offline_server/match_timer.hpp"

#include "net/session/stormvale_network.hpp"
#include "offline_server/stage_clock.hpp"

namespace quelmark::offline_server {

// ---------------------------------------------------------------- MatchStage

const MatchStage::Condition& MatchStage::AlwaysTrue() {
    static const Condition f = [](IMatchServer*) { return true; };
    return f;
}

const MatchStage::Validation& MatchStage::AlwaysContinue() {
    static const Validation f = [](IMatchServer*) { return ValidationResult::Continue; };
    return f;
}

// A stage that was not started has its deadline already reached.
MatchStage::MatchStage() : timeUntilStageCompletion(StageClockNow()) {}

void MatchStage::StartState() {
    // The runtime function wins whenever it is set, even if it returns 0.
    const int32_t length = getRuntimeTimeValueFunc ? getRuntimeTimeValueFunc() : timeForStateInSeconds;
    timeUntilStageCompletion = StageClockNow() + int64_t(length) * kTicksPerSecond;
    // Runs after the deadline is set, so the action may still change it.
    if (enableDelayFunctionTimer) enableDelayFunctionTimer();
}

bool MatchStage::ChangeState(IMatchServer* server) {
    if (rule == MatchStageRule::Infinite) return false;
    const bool reached = StageClockNow() >= timeUntilStageCompletion;
    // Take a 60 s stage polled at 30 s: Default stops here without running the condition, while
    // AcceptTimeOrCondition goes on to it. At 60 s the latter leaves without condition or
    // validation; Default still needs both and is asked again on the next poll.
    if (!reached && rule == MatchStageRule::Default) return false;
    if (reached && rule == MatchStageRule::AcceptTimeOrCondition) return true;
    if (!(conditionFunc ? conditionFunc(server) : true)) return false;
    return (validateFunc ? validateFunc(server) : ValidationResult::Continue) == ValidationResult::Continue;
}

int32_t MatchStage::TimeRemaining() const {
    if (rule == MatchStageRule::Infinite) return 0;
    const int64_t left = timeUntilStageCompletion - StageClockNow();
    if (left <= 0) return timeAfterStateCompletionInSeconds;
    // With 0.5 s left this gives 0 although the deadline is not reached, so 0 does not prove that
    // the stage is over.
    return static_cast<int32_t>(left / kTicksPerSecond);
}

void MatchStage::UpdateStateTimer(int32_t seconds) {
    timeUntilStageCompletion = StageClockNow() + int64_t(seconds) * kTicksPerSecond;
}

// ---------------------------------------------------------------- MatchTimer

MatchTimer::MatchTimer(IMatchServer* server) : stages(std::make_shared<MatchStageList>()), currentMatch_(server) {}

void MatchTimer::AddStages(std::shared_ptr<MatchStageList> list) {
    // currentStage is kept and now indexes the new list.
    stages = std::move(list);
}

MatchStagePtr MatchTimer::At(int32_t index) const {
    // Negative values are refused before the cast, which would turn -1 into a huge index.
    if (!stages || index < 0 || size_t(index) >= stages->size()) return nullptr;
    return (*stages)[size_t(index)];
}

int32_t MatchTimer::IndexOf(MatchState state) const {
    if (!stages) return -1;
    for (size_t i = 0; i < stages->size(); ++i)
        if ((*stages)[i] && (*stages)[i]->currentState == state) return int32_t(i);
    return -1;
}

void MatchTimer::WriteState(MatchState state) {
    if (currentMatch_) currentMatch_->SetMatchState(state);
}

void MatchTimer::Start() {
    MatchStagePtr first = At(0);
    if (!first) return;
    WriteState(first->currentState);
    // The state hooks may have replaced the list.
    if ((first = At(0))) first->StartState();
}

int32_t MatchTimer::GetTimeRemaining() {
    // Stages are held while their functions run, in case one of them replaces the list.
    const MatchStagePtr stage = At(currentStage);
    if (!stage) return 0;
    if (stage->ChangeState(currentMatch_)) {
        // Read again: the condition or the validation may have moved the clock.
        if (const MatchStagePtr next = At(currentStage + 1)) {
            // If the condition skipped from stage 2 to 5 and returned true, this moves on to 6.
            ++currentStage;
            next->StartState();
            currentState_ = next->currentState;
            WriteState(currentState_);
        }
    }
    const MatchStagePtr now = At(currentStage);
    return now ? now->TimeRemaining() : 0;
}

void MatchTimer::SkipToStage(MatchState state) {
    const int32_t found = IndexOf(state);
    // IndexOf finds the first match: with a state at 2 and 7 and the clock at 4, the skip is
    // ignored.
    if (found < 0 || currentState_ == state || found <= currentStage) return;
    currentStage = found;
    currentState_ = state;
    WriteState(state);
    if (const MatchStagePtr stage = At(currentStage)) stage->StartState();
}

void MatchTimer::RepeatStage(MatchState state) {
    const int32_t found = IndexOf(state);
    if (found < 0) return;
    currentStage = found;
    currentState_ = state;
    WriteState(state);
    if (const MatchStagePtr stage = At(currentStage)) stage->StartState();
}

void MatchTimer::UpdateCurrentStageTimer(int32_t seconds) {
    if (const MatchStagePtr stage = At(currentStage)) stage->UpdateStateTimer(seconds);
}

int32_t MatchTimer::GetTimeOfStage(MatchState state) const {
    const int32_t found = IndexOf(state);
    // IndexOf passes over null entries, so At cannot give null here. A runtime length is not
    // consulted.
    return found < 0 ? 0 : At(found)->timeForStateInSeconds;
}

}  // namespace quelmark::offline_server
