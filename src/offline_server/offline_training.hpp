#pragma once
// The training server of the practice range: play starts once one player has loaded (or the
// load time is up) and never ends by itself; the bot module makes two passes at the start of
// play, a bot gets a new random loadout at every spawn, and a kill heals the offender.

#include "offline_server/offline_featured.hpp"

namespace quelmark::offline_server {

class OfflineTrainingGamemode : public OfflineFeatured<PracticeRangeSettings, match::PracticeRangeGamemodeData> {
public:
    std::vector<std::string> maps() const override { return {"Oasis", "Mansion", "OasisBasement", "Subway", "Training"}; }
    void SetupMatchStageTimer() override;
    MatchPtr CreateMatch() override;
    // Nothing and 0: training has no winner.
    MatchPlayerPtr GetWinner(int32_t& score) override;
    void SpawnOperator(const MatchPlayerPtr& player) override;
    void OnMatchStateChanged(MatchState oldState, MatchState newState) override;

protected:
    void AfterPlayerDied(const MatchPlayerPtr& offender, const std::shared_ptr<NetworkedObject>& victim) override;
};

}  // namespace quelmark::offline_server
