#pragma once
// The secure-the-area server: an "areaToCapture" object stands in the defenders' chosen spawn
// area; while more attackers than defenders stand in the area's trigger volumes its progress
// rises once per second (baseSpeedToCaptureArea percent per attacker of advantage), never
// falls, and at full progress the attackers win the round. Time goes to the defenders.

#include <memory>
#include <string>
#include <vector>

#include "engine/routine.hpp"
#include "match/gamemode_data.hpp"
#include "offline_server/area_trigger_listener.hpp"
#include "offline_server/gamemode_settings.hpp"
#include "offline_server/offline_classic.hpp"

namespace quelmark::offline_server {

class OfflineSecureTheAreaGamemode
    : public OfflineClassicGamemode<SecureTheAreaGamemodeSettings, match::SecureTheAreaGamemodeData> {
public:
    static constexpr float kProgressStepSeconds = 1.0f;

    // The round's area object; none outside the preparation and game stages.
    NetworkedObjectPtr areaToClaim;
    // Players whose operator stands in the defender area's trigger volumes, each once.
    std::vector<MatchPlayerPtr> playersInArea;
    // The progress routine of the current game stage.
    engine::RoutineHandle routine;

    std::vector<std::string> maps() const override { return {"Oasis", "Mansion", "Subway"}; }
    MatchPtr CreateMatch() override;
    // No objective item in this mode.
    std::string objectivePlaceableId() const override { return std::string(); }

    void OnPreparationPhase() override;
    void OnGamePhase() override;
    void OnPlayerDied(const std::shared_ptr<NetworkedObject>& offender,
                      const std::shared_ptr<NetworkedObject>& victim) override;
    // A wipe of the victim's team, or a claimed area.
    bool CanSkipToRoundEnd(const MatchPlayerPtr& victim, const MatchPlayerPtr& offender) override;
    void OnRoundEnded() override;

    void OnTriggerEnterServer(const NetworkedObjectPtr& object);
    void OnTriggerExitServer(const NetworkedObjectPtr& object);
    // The attackers win the round and the clock skips to the round end.
    void AreaGotClaimed();
    // One step of the progress routine: the attackers' advantage in the area moves the progress.
    void StepCaptureProgress();

protected:
    void OnDestroy() override;

private:
    engine::Routine CaptureProgressRoutine();
    // The operator's owner when the object is an operator; none otherwise.
    MatchPlayerPtr OperatorOwner(const NetworkedObjectPtr& object) const;
    void StopProgress();

    // The chosen defender area's trigger events.
    AreaTriggerListener areaTriggers_;
};

}  // namespace quelmark::offline_server
