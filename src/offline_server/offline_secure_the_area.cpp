/*
 * Runs rounds in which attackers fill a capture area's progress by outnumbering defenders inside
 * it. The preparation phase creates the area object at the chosen defender spawn point, and the
 * game phase starts the trigger listener and the progress routine. Trigger events and deaths
 * maintain playersInArea, which the routine reads at each step to move the area's weight. A full
 * weight scores for the attackers and skips the clock to the round end, where routine, listener,
 * area and player list are all reset for the next round.
 */
#include "offline_server/offline_secure_the_area.hpp"

#include <algorithm>

#include "match/match_player_ops.hpp"
#include "offline_server/offline_components.hpp"

namespace quelmark::offline_server {

MatchPtr OfflineSecureTheAreaGamemode::CreateMatch() {
    return std::make_shared<Match>(MatchGameModeType::SecureTheArea, MatchType::Featured, GetMap());
}

void OfflineSecureTheAreaGamemode::OnPreparationPhase() {
    OfflineClassicGamemode::OnPreparationPhase();
    if (!connected()) return;
    std::shared_ptr<match::ClassicSpawnPointDefender> area;
    if (!TryGetChosenSpawnPoint<match::ClassicSpawnPointDefender>(area) || !area) return;
    areaToClaim = std::make_shared<NetworkedObject>(areaToCaptureID, area->position.GetVector3(), area->rotation.GetVector3(),
                                                    engine::Vector3{1, 1, 1}, std::make_shared<NetworkHashtable>());
    InstantiateServerObject(areaToClaim, true);
}

void OfflineSecureTheAreaGamemode::OnGamePhase() {
    OfflineClassicGamemode::OnGamePhase();
    if (!connected()) return;
    // An earlier routine has to be gone first, since two running together would raise the progress
    // twice per interval.
    StopProgress();
    routine = StartRoutine(CaptureProgressRoutine());
    std::shared_ptr<match::ClassicSpawnPointDefender> area;
    if (!TryGetChosenSpawnPoint<match::ClassicSpawnPointDefender>(area)) return;
    areaTriggers_.Listen(area.get(),
                         AreaTriggerListener::Handler::Bind<&OfflineSecureTheAreaGamemode::OnTriggerEnterServer>(this),
                         AreaTriggerListener::Handler::Bind<&OfflineSecureTheAreaGamemode::OnTriggerExitServer>(this));
}

// Filters trigger events down to operators, so another object that a player owns does not count as
// that player standing in the area.
MatchPlayerPtr OfflineSecureTheAreaGamemode::OperatorOwner(const NetworkedObjectPtr& object) const {
    if (!object || !object->GetComponent<OfflineOperator>()) return nullptr;
    return GetPlayer(*object);
}

void OfflineSecureTheAreaGamemode::OnTriggerEnterServer(const NetworkedObjectPtr& object) {
    MatchPlayerPtr owner = OperatorOwner(object);
    // A repeated enter event must not add the owner again, because the capture step counts list
    // entries.
    if (!owner || std::find(playersInArea.begin(), playersInArea.end(), owner) != playersInArea.end()) return;
    playersInArea.push_back(owner);
}

void OfflineSecureTheAreaGamemode::OnTriggerExitServer(const NetworkedObjectPtr& object) {
    if (MatchPlayerPtr owner = OperatorOwner(object)) std::erase(playersInArea, owner);
}

void OfflineSecureTheAreaGamemode::OnPlayerDied(const std::shared_ptr<NetworkedObject>& offender,
                                                const std::shared_ptr<NetworkedObject>& victim) {
    OfflineClassicGamemode::OnPlayerDied(offender, victim);
    if (!victim) return;
    // Death removes the player without waiting for an exit event; erasing someone who is not in
    // the list does nothing.
    if (MatchPlayerPtr owner = GetPlayer(*victim)) std::erase(playersInArea, owner);
}

// A null victim skips the wipe test, leaving only the area's weight to decide.
bool OfflineSecureTheAreaGamemode::CanSkipToRoundEnd(const MatchPlayerPtr& victim, const MatchPlayerPtr& /*offender*/) {
    if (victim && GetDeadTeamMembers(victim->team) >= GetAllTeamMembers(victim->team)) return true;
    auto* area = areaToClaim ? areaToClaim->GetComponent<OfflineAreaToCapture>() : nullptr;
    return area && area->currentWeight() >= 1.0f;
}

void OfflineSecureTheAreaGamemode::OnRoundEnded() {
    OfflineClassicGamemode::OnRoundEnded();
    StopProgress();
    areaTriggers_.Stop();
    areaToClaim.reset();
    playersInArea.clear();
}

void OfflineSecureTheAreaGamemode::AreaGotClaimed() {
    // The score is updated even when there is no connection or timer; only the skip depends on
    // them.
    UpdateScore(GetTeamFromSide(PlayerSide::Attacker));
    if (connected() && matchTimer) matchTimer->SkipToStage(MatchState::RoundEndedPhase);
}

// With a speed of 2, three attackers and one defender give an advantage of 2 and a step of 2·2/100
// = 0.04, so an empty area takes about 25 steps.
void OfflineSecureTheAreaGamemode::StepCaptureProgress() {
    auto* area = areaToClaim ? areaToClaim->GetComponent<OfflineAreaToCapture>() : nullptr;
    // Stopping at full weight keeps the claim from being scored again by a later step.
    if (!area || area->currentWeight() >= 1.0f) return;
    int32_t advantage = 0;
    for (const MatchPlayerPtr& p : playersInArea) {
        if (!p) continue;
        if (p->side == PlayerSide::Attacker) ++advantage;
        else if (p->side == PlayerSide::Defender) --advantage;
    }
    // A tie or a defender majority leaves the progress where it is.
    if (advantage < 1) return;
    std::shared_ptr<match::SecureTheAreaGamemodeData> data = gamemodeData();
    const float speed = data ? data->baseSpeedToCaptureArea : 2.0f;
    const float step = speed * static_cast<float>(advantage) / 100.0f;
    const float next = std::clamp(area->currentWeight() + step, 0.0f, 1.0f);
    area->SetCurrentWeight(next);
    if (next >= 1.0f) AreaGotClaimed();
}

// Waits before each step, so the first progress comes one interval after the game phase starts.
// The draws object lives for one step and is not held across the wait.
engine::Routine OfflineSecureTheAreaGamemode::CaptureProgressRoutine() {
    for (;;) {
        co_await engine::WaitSeconds{kProgressStepSeconds};
        if (!connected() || resultSent()) co_return;
        ServerDraws draws(*this);
        StepCaptureProgress();
    }
}

void OfflineSecureTheAreaGamemode::StopProgress() {
    if (routine.running()) StopRoutine(routine);
    routine = engine::RoutineHandle();
}

void OfflineSecureTheAreaGamemode::OnDestroy() {
    // The trigger handlers are bound to this object, so listening ends before the base class tears
    // down.
    areaTriggers_.Stop();
    OfflineClassicGamemode::OnDestroy();
}

}  // namespace quelmark::offline_server
