/*
 * Runs an endless practice match without a winner. The timer gets a loading stage and an infinite
 * game stage; entering the latter starts the bot module. Spawns and deaths pass through hooks that
 * equip bots and heal the offender.
 */
#include "offline_server/offline_training.hpp"

#include "offline_server/offline_ffa.hpp"

namespace quelmark::offline_server {

void OfflineTrainingGamemode::SetupMatchStageTimer() {
    auto list = std::make_shared<MatchStageList>();
    list->push_back(MakeFeaturedStage(MatchState::WaitingForPlayersToLoadIntoTheScenePhase,
                                      MatchStageRule::AcceptTimeOrCondition,
                                      gamemodeSettings()->waitForPlayersTimeToLoadInScene,
                                      [this](IMatchServer*) { return LoadedPlayerCount() > 0; }));
    list->push_back(MakeFeaturedStage(MatchState::GamePhase, MatchStageRule::Infinite, 0));
    matchTimer->AddStages(list);
}

MatchPtr OfflineTrainingGamemode::CreateMatch() {
    return std::make_shared<Match>(MatchGameModeType::Practice, MatchType::Featured, GetMap());
}

MatchPlayerPtr OfflineTrainingGamemode::GetWinner(int32_t& score) {
    score = 0;
    return nullptr;
}

void OfflineTrainingGamemode::SpawnOperator(const MatchPlayerPtr& player) {
    if (!player) return;
    // Either flag marks a bot. offlinePlayerData is read without a null test, so it must be set
    // for any player whose isBot() is false.
    if (player->isBot() || player->offlinePlayerData->isBot) {
        // A bot that gets no selection is not spawned.
        if (!GiveBotRandomSelection(player)) return;
    }
    OfflineFeatured::SpawnOperator(player);
}

void OfflineTrainingGamemode::OnMatchStateChanged(MatchState oldState, MatchState newState) {
    OfflineFeatured::OnMatchStateChanged(oldState, newState);
    if (newState == MatchState::GamePhase && connected()) InitializeBotsModule();
}

void OfflineTrainingGamemode::AfterPlayerDied(const MatchPlayerPtr& offender,
                                              const std::shared_ptr<NetworkedObject>& victim) {
    RestoreOperatorHealth(offender, victim);
}

}  // namespace quelmark::offline_server
