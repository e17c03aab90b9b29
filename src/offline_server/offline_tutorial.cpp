/*
 * Runs a tutorial match that starts in play and ends after enough bot deaths. Each load report
 * rebuilds the map object list, props included, and sends it. Each death of an owned object may
 * restart the timer that clears the local player's dead mark, and a bot's death raises the count
 * that decides the end.
 */
#include "offline_server/offline_tutorial.hpp"

#include "engine/log.hpp"
#include "net/protocol/game_server_tags.hpp"
#include "offline_server/offline_ffa.hpp"

namespace quelmark::offline_server {

void OfflineTutorialGamemode::SetupMatchStageTimer() {
    auto list = std::make_shared<MatchStageList>();
    // The game stage is infinite, so the end stage is reached through the skip in OnPlayerDied.
    list->push_back(MakeFeaturedStage(MatchState::GamePhase, MatchStageRule::Infinite, 0));
    list->push_back(MakeFeaturedStage(MatchState::MatchEndedPhase, MatchStageRule::Default, 0));
    matchTimer->AddStages(list);
}

std::vector<std::string> OfflineTutorialGamemode::AddWeaponsToSelectionForPlayer(const MatchPlayerPtr&,
                                                                                 const SelectionResult&) {
    return {};
}

MatchPtr OfflineTutorialGamemode::CreateMatch() {
    return std::make_shared<Match>(MatchGameModeType::Tutorial, MatchType::Custom, kMapName);
}

// Every load report runs this again, so a prop whose position already holds a server object reuses
// that object instead of stacking a second one. Without gamemode data only the base class's
// objects are returned.
std::vector<std::shared_ptr<NetworkedObject>> OfflineTutorialGamemode::GenerateMapObjects() {
    std::vector<std::shared_ptr<NetworkedObject>> result = OfflineGamemodeBase::GenerateMapObjects();
    std::shared_ptr<match::TutorialGamemodeData> data = gamemodeData();
    if (!data) return result;
    const std::string owner = match ? match->matchID : std::string();
    for (const match::ObjectInfoTutorial& prop : data->objectsToSpawnIn) {
        NetworkHashtable table;
        table.Add("Poolable", true);
        const engine::Vector3 position = prop.position.GetVector3();
        if (std::shared_ptr<NetworkedObject> existing = ServerObjectAt(position)) {
            existing->playerID = owner;
            // The reused object keeps its item and rotation but gets a new Guid, owner and merged
            // data.
            existing->gameobjectID = NewGuid();
            if (!existing->instantiationData) existing->instantiationData = std::make_shared<NetworkHashtable>();
            existing->instantiationData->AddFromOtherHashtable(table);
            result.push_back(existing);
            continue;
        }
        auto object = std::make_shared<NetworkedObject>(prop.itemID, position, prop.rotation.GetVector3(),
                                                        engine::Vector3{1, 1, 1},
                                                        std::make_shared<NetworkHashtable>(std::move(table)));
        object->playerID = owner;
        object->gameobjectID = NewGuid();
        // Registering the new object with the server's list comes in addition to returning it,
        // since the result is only what gets sent.
        serverNetworkedObjects.push_back(object);
        result.push_back(object);
    }
    return result;
}

void OfflineTutorialGamemode::LoadedIntoScene(const MatchPlayerPtr& player) {
    OfflineGamemodeBase::LoadedIntoScene(player);
    std::vector<std::shared_ptr<NetworkedObject>> objects = GenerateMapObjects();
    Send(GameServerResponseTags::SpawnMultipleNetworkedObjects, std::vector<RecordPtr>(objects.begin(), objects.end()));
}

void OfflineTutorialGamemode::OnPlayerDied(const std::shared_ptr<NetworkedObject>& offender,
                                           const std::shared_ptr<NetworkedObject>& victim) {
    OfflineGamemodeBase::OnPlayerDied(offender, victim);
    MatchPlayerPtr victimPlayer = victim ? GetPlayer(*victim) : nullptr;
    // The code below dereferences the victim's player, so an unowned object has to stop here.
    if (!victimPlayer) {
        engine::Debug::LogError("A death of an object no match player owns; ignored");
        return;
    }
    if (victimPlayer->playerID == StormvaleNetwork::playfabId()) {
        // A second death restarts the wait: with deaths at 0 s and 3 s the mark is cleared at 7 s,
        // not at 4 s.
        if (cachedRespawnRoutine) StopRoutine(cachedRespawnRoutine);
        cachedRespawnRoutine = StartRoutine(ClearDeadMark(victimPlayer));
    }
    // Deaths after the end neither count nor trigger another skip.
    if (m_matchState == MatchState::MatchEndedPhase) return;
    // The offender is not looked at, so a bot's death counts whatever caused it. With botsToKill
    // at 3, the third death ends the match.
    if (victimPlayer->isBot() || victimPlayer->offlinePlayerData->isBot) ++currentBotsKilled;
    std::shared_ptr<match::TutorialGamemodeData> data = gamemodeData();
    if (data && matchTimer && currentBotsKilled >= data->botsToKill) matchTimer->SkipToStage(MatchState::MatchEndedPhase);
}

// The player is taken by value because the coroutine outlives the call that started it and needs
// its own pointer after the wait.
engine::Routine OfflineTutorialGamemode::ClearDeadMark(MatchPlayerPtr player) {
    co_await engine::WaitSecondsRealtime{kRespawnSeconds};
    player->offlinePlayerData->isDead = false;
}

}  // namespace quelmark::offline_server
