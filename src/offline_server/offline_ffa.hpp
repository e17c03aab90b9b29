#pragma once
// The free-for-all server: the lobby wait, the full load time, the game until the clock or the
// kill limit, the end. The winner is the player with the most kills (the first in match order
// on a tie). It also plays every mode that has no server of its own.

#include "offline_server/offline_featured.hpp"

namespace quelmark::offline_server {

class OfflineFFAGamemode : public OfflineFeatured<FreeForAllSettings, match::FreeForAllGamemodeData> {
public:
    std::vector<std::string> maps() const override { return {"OasisBasement", "Subway"}; }
    void SetupMatchStageTimer() override;
    MatchPtr CreateMatch() override;
    MatchPlayerPtr GetWinner(int32_t& score) override;

protected:
    // The kill limit ends the match at once; below it the offender's operator is healed.
    void AfterPlayerDied(const MatchPlayerPtr& offender, const std::shared_ptr<NetworkedObject>& victim) override;
};

// A stage of the featured stage lists.
MatchStagePtr MakeFeaturedStage(MatchState state, MatchStageRule rule, int32_t seconds,
                                MatchStage::Condition condition = MatchStage::AlwaysTrue());

}  // namespace quelmark::offline_server
