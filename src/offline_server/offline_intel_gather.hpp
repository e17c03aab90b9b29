#pragma once
// The intel-gather server: a "laptopPlaceable" intel object lies at the defenders' chosen spawn
// area's objective place; an attacker who takes it and carries it into the attackers' chosen
// spawn area wins the round. Time goes to the defenders; a team wipe ends the round.

#include <memory>
#include <string>
#include <vector>

#include "match/gamemode_data.hpp"
#include "offline_server/area_trigger_listener.hpp"
#include "offline_server/gamemode_settings.hpp"
#include "offline_server/offline_classic.hpp"

namespace quelmark::offline_server {

class OfflineIntelGatherGamemode
    : public OfflineClassicGamemode<IntelGatherGamemodeSettings, match::IntelGatherGamemodeData> {
public:
    std::vector<std::string> maps() const override { return {"Oasis", "Mansion", "Subway"}; }
    MatchPtr CreateMatch() override;
    std::string objectivePlaceableId() const override { return laptopPlaceable; }

    // The base list, then "laptopGadget" for an attacker.
    std::vector<std::string> AddWeaponsToSelectionForPlayer(const MatchPlayerPtr& player,
                                                            const SelectionResult& selection) override;
    void OnPreparationPhase() override;
    void OnGamePhase() override;
    bool CanSkipToRoundEnd(const MatchPlayerPtr& victim, const MatchPlayerPtr& offender) override;
    void OnRoundEnded() override;

    // An operator holding the intel entered the attackers' area: the attackers win the round.
    void OnRetrievedIntel(const NetworkedObjectPtr& object);

protected:
    void OnDestroy() override;

private:
    // The chosen attacker area's trigger events.
    AreaTriggerListener areaTriggers_;
};

}  // namespace quelmark::offline_server
