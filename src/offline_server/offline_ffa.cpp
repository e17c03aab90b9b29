/*
 * Plays a match that is decided by kills. The set-up routine calls CreateMatch first, then loads
 * the settings, and after that calls SetupMatchStageTimer, which reads its times from them. Deaths
 * reach AfterPlayerDied, which tests the same kill counts that GetWinner ranks.
 */
#include "offline_server/offline_ffa.hpp"

namespace quelmark::offline_server {

MatchStagePtr MakeFeaturedStage(MatchState state, MatchStageRule rule, int32_t seconds, MatchStage::Condition condition) {
    auto stage = std::make_shared<MatchStage>();
    stage->currentState = state;
    stage->rule = rule;
    stage->timeForStateInSeconds = seconds;
    stage->conditionFunc = std::move(condition);
    return stage;
}

void OfflineFFAGamemode::SetupMatchStageTimer() {
    std::shared_ptr<FreeForAllSettings> settings = gamemodeSettings();
    auto list = std::make_shared<MatchStageList>();
    MatchStagePtr lobby = MakeFeaturedStage(MatchState::WaitingForMorePlayersInLobbyPhase, MatchStageRule::Default, 0,
                                            [this](IMatchServer*) {
                                                // The ready check is true for an empty player list,
                                                // so the player count is tested as well. The match
                                                // pointer is tested before the size and minPlayers
                                                // are read through it.
                                                return arePlayersReadyToInitalizeMatch() && match &&
                                                       static_cast<int32_t>(match->players.size()) >= match->minPlayers();
                                            });
    lobby->timeAfterStateCompletionInSeconds = settings->timeToInitializeMatch;
    list->push_back(lobby);
    list->push_back(MakeFeaturedStage(MatchState::WaitingForPlayersToLoadIntoTheScenePhase, MatchStageRule::Default,
                                      settings->waitForPlayersTimeToLoadInScene,
                                      [this](IMatchServer*) { return LoadedPlayerCount() == MatchPlayerCount(); }));
    list->push_back(MakeFeaturedStage(MatchState::GamePhase, MatchStageRule::Default, settings->gamephaseTime));
    list->push_back(MakeFeaturedStage(MatchState::MatchEndedPhase, MatchStageRule::Default, 0));
    matchTimer->AddStages(list);
}

MatchPtr OfflineFFAGamemode::CreateMatch() {
    return std::make_shared<Match>(MatchGameModeType::FreeForAll, MatchType::Featured, GetMap());
}

MatchPlayerPtr OfflineFFAGamemode::GetWinner(int32_t& score) {
    score = 0;
    MatchPlayerPtr winner;
    if (!match) return winner;
    // The first player is taken even with 0 kills, and the strict comparison keeps the earlier
    // player on a tie: kills of 2, 5 and 5 give the second player and a score of 5.
    for (const auto& p : match->players)
        if (p && (!winner || p->kills() > score)) {
            winner = p;
            score = p->kills();
        }
    return winner;
}

void OfflineFFAGamemode::AfterPlayerDied(const MatchPlayerPtr& offender, const std::shared_ptr<NetworkedObject>& victim) {
    std::shared_ptr<match::FreeForAllGamemodeData> data = gamemodeData();
    // With a limit of 20, an offender who stands at 20 kills here ends the match, and the return
    // leaves out the healing. Without a data record no limit applies.
    if (data && matchTimer && offender->kills() >= data->maxKills) {
        matchTimer->SkipToStage(MatchState::MatchEndedPhase);
        return;
    }
    RestoreOperatorHealth(offender, victim);
}

}  // namespace quelmark::offline_server
