/*
 * Runs the course shared by the in-process featured modes: players join without a team, spawn, die
 * and come back after a wait until the result is sent. Bots first spawn from a delayed routine
 * with a random loadout, other players when they choose one; later spawns come from the respawn
 * routine. The isDead flag links these paths: a death sets it, the finished respawn clears it, and
 * while it is set a chosen loadout spawns nothing. Sending or spawning can end the connection, so
 * many steps test connected() again before going on.
 */
#include "offline_server/offline_featured.hpp"

#include "engine/log.hpp"
#include "match/match_player_ops.hpp"
#include "net/protocol/game_server_tags.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/spawn_records.hpp"
#include "offline_server/offline_components.hpp"
#include "offline_server/offline_modules.hpp"

namespace quelmark::offline_server {

namespace {

using RS = GameServerResponseTags;

// Either mark makes a bot. offlinePlayerData must not be null, since it is read whenever isBot()
// is false.
bool IsBotPlayer(const MatchPlayer& player) { return player.isBot() || player.offlinePlayerData->isBot; }

}  // namespace

template <class TSettings, class TData>
std::vector<std::string> OfflineFeatured<TSettings, TData>::AddWeaponsToSelectionForPlayer(
    const MatchPlayerPtr&, const SelectionResult& selection) {
    std::vector<std::string> items = {OfflineGamemodeBase::hatchBarricadeID, OfflineGamemodeBase::windowBarricadeWeaponID,
                                      OfflineGamemodeBase::doorBarricadeWeaponID, OfflineGamemodeBase::wallBarricadeWeaponID,
                                      OfflineGamemodeBase::grappleGunID};
    // So the list has six entries, or five for the operator who gets no drone.
    if (selection.selectedOperator != noDroneOperatorID) items.emplace_back(OfflineGamemodeBase::droneUtilityID);
    return items;
}

template <class TSettings, class TData>
void OfflineFeatured<TSettings, TData>::OnBuildMatchResult(const MatchPlayerPtr&, MatchResult& result) {
    // Starts at zero so that the score added below is defined even if GetWinner leaves it alone.
    // The score is reported without a winner too, while the "winner" entry is then absent.
    int32_t score = 0;
    MatchPlayerPtr winner = GetWinner(score);
    if (winner) result.AddData("winner", winner->playerID);
    result.AddData("score", score);
}

template <class TSettings, class TData>
size_t OfflineFeatured<TSettings, TData>::LoadedPlayerCount() const {
    size_t loaded = 0;
    // Each entry adds 0 or 1, and a null entry adds 0: one loaded player, one still loading and
    // one null give 1. Without a match the count stays 0.
    if (this->match)
        for (const auto& p : this->match->players) loaded += p && p->loadedIntoScene;
    return loaded;
}

// ---------------------------------------------------------------- joining and spawning

template <class TSettings, class TData>
void OfflineFeatured<TSettings, TData>::OnPlayerJoined(const MatchPlayerPtr& player) {
    if (!player) return;
    player->SetAssists(0);
    player->SetScore(0);
    player->SetDeaths(0);
    player->SetKills(0);
    player->SetPing(25);
    player->SetTeam(PlayerTeam::None);
    player->SetSide(PlayerSide::None);
    // Started for everyone who joins; the routine itself ends for players who are not bots.
    this->StartRoutine(BotSpawnRoutine(player));
}

// The player is passed by value because the coroutine outlives the call: a reference could dangle
// after the wait.
template <class TSettings, class TData>
engine::Routine OfflineFeatured<TSettings, TData>::BotSpawnRoutine(MatchPlayerPtr player) {
    co_await engine::WaitSeconds{kBotSpawnDelaySeconds};
    // Tested after the wait, since the connection may have closed or the result gone out in the
    // meantime.
    if (!IsBotPlayer(*player) || !this->connected() || this->resultSent()) co_return;
    typename OfflineGamemodeBase::ServerDraws draws(*this);
    // The spawn point comes first, so a bot that cannot be placed gets no loadout and none is
    // announced.
    std::shared_ptr<SpawnPoint> point = NextSpawnPoint(player);
    if (!point) co_return;
    std::shared_ptr<SelectionResult> selection = GiveBotRandomSelection(player);
    if (!selection) co_return;
    NetworkHashtable data;
    data.Add("selection", RecordPtr(selection));
    this->InstantiateObject(player, OperatorObjectAt(*point, std::move(data)));
}

template <class TSettings, class TData>
std::shared_ptr<SelectionResult> OfflineFeatured<TSettings, TData>::GiveBotRandomSelection(const MatchPlayerPtr& bot) {
    auto selectionModule = this->template GetModule<SelectionModule>();
    if (!selectionModule) {
        engine::Debug::LogError("The in-process match server has no selection module; bot " + bot->playerID +
                                " gets no loadout");
        return nullptr;
    }
    std::shared_ptr<SelectionResult> selection = selectionModule->GenerateRandomSelection(bot, bot->side);
    // Kept on the player because SpawnOperator reads it from there at each later respawn.
    bot->offlinePlayerData->selectionResult = selection;
    // Returning null after a failed send makes the spawn routine stop as well.
    if (!this->Send(RS::PlayerSelectedLoadout, RecordPtr(selection))) return nullptr;
    return selection;
}

// Null covers both missing mode data and no point being found. The error is logged here, so
// callers just stop.
template <class TSettings, class TData>
std::shared_ptr<SpawnPoint> OfflineFeatured<TSettings, TData>::NextSpawnPoint(const MatchPlayerPtr& player) {
    std::shared_ptr<IGamemodeData> modeData = this->GetGamemodeData();
    std::shared_ptr<SpawnPoint> point = modeData ? modeData->GetNextSpawn(player->side, false) : nullptr;
    if (!point) engine::Debug::LogError("No spawn point for the operator of " + player->playerID + "; nothing is spawned");
    return point;
}

template <class TSettings, class TData>
std::shared_ptr<NetworkedObject> OfflineFeatured<TSettings, TData>::OperatorObjectAt(const SpawnPoint& point,
                                                                                     NetworkHashtable data) {
    return std::make_shared<NetworkedObject>(OfflineGamemodeBase::playerControllerID, point.position.GetVector3(),
                                             point.rotation.GetVector3(), engine::Vector3{1, 1, 1},
                                             std::make_shared<NetworkHashtable>(std::move(data)));
}

// Uses the loadout stored on the player, and unlike a bot's first spawn it marks the operator as
// spawn-protected.
template <class TSettings, class TData>
void OfflineFeatured<TSettings, TData>::SpawnOperator(const MatchPlayerPtr& player) {
    if (!player) return;
    std::shared_ptr<SpawnPoint> point = NextSpawnPoint(player);
    if (!point) return;
    NetworkHashtable data;
    data.Add("selection", RecordPtr(player->offlinePlayerData->selectionResult));
    data.Add("inSpawnProtection", true);
    this->InstantiateObject(player, OperatorObjectAt(*point, std::move(data)));
}

// The test for an existing operator keeps a living player who chooses again from getting a second
// one.
template <class TSettings, class TData>
void OfflineFeatured<TSettings, TData>::HandlePlayerSelectedLoadout(const MatchPlayerPtr& player) {
    // A dead player's operator comes back with the respawn; a loadout chosen while waiting for
    // it is kept for that spawn and spawns nothing now.
    if (player && !player->offlinePlayerData->isDead && !match::OperatorObject(*player->offlinePlayerData))
        SpawnOperator(player);
}

template <class TSettings, class TData>
void OfflineFeatured<TSettings, TData>::SpawnExtraObjects() {
    std::shared_ptr<IGamemodeData> modeData = this->GetGamemodeData();
    if (!modeData) return;
    const IGamemodeData::SpawnPointList points = modeData->GetSpawnPoints();
    // The smaller of the two counts wins: 5 boxes with 3 points give 3. A null point uses up its
    // turn, so 3 boxes with one null among the first 3 points give 2.
    for (int32_t i = 0; i < amountOfAmmoBoxes() && static_cast<size_t>(i) < points.size(); ++i) {
        if (!points[i]) continue;
        auto box = std::make_shared<NetworkedObject>(ammoBoxID, points[i]->position.GetVector3(), engine::Vector3{},
                                                     engine::Vector3{1, 1, 1}, std::make_shared<NetworkHashtable>());
        this->InstantiateServerObject(box, true);
        if (!this->connected()) return;
    }
}

// ---------------------------------------------------------------- the match's course

template <class TSettings, class TData>
void OfflineFeatured<TSettings, TData>::OnMatchStateChanged(MatchState oldState, MatchState newState) {
    OfflineGamemodeBase::OnMatchStateChanged(oldState, newState);
    if (!this->connected()) return;
    // These branches look at the state being left, the bot start below at the state being entered.
    // One step from the cinematics into GamePhase thus sends StartMatch, runs OnMatchStarted and
    // then sets up the bots.
    if (oldState == MatchState::MatchCinematicsPhase) {
        if (!this->Send(RS::StartMatch)) return;
        OnMatchStarted();
    } else if (oldState == MatchState::WaitingForPlayersToLoadIntoTheScenePhase) {
        SpawnExtraObjects();
    }
    if (!this->connected()) return;
    if (newState == MatchState::GamePhase) InitializeBotsModule();
}

template <class TSettings, class TData>
void OfflineFeatured<TSettings, TData>::InitializeBotsModule() {
    // The picker captures this server, so it must not be called after the server is gone. An empty
    // list gives null before an index is drawn.
    InitializeServerBots(*this, [this](const std::vector<MatchPlayerPtr>& list) -> MatchPlayerPtr {
        if (list.empty()) return nullptr;
        typename OfflineGamemodeBase::ServerDraws draws(*this);
        return list[this->random().Index(list.size())];
    });
}

// ---------------------------------------------------------------- deaths and respawns

template <class TSettings, class TData>
void OfflineFeatured<TSettings, TData>::OnPlayerDied(const std::shared_ptr<NetworkedObject>& offender,
                                                     const std::shared_ptr<NetworkedObject>& victim) {
    OfflineGamemodeBase::OnPlayerDied(offender, victim);
    MatchPlayerPtr victimPlayer = victim ? this->GetPlayer(*victim) : nullptr;
    MatchPlayerPtr offenderPlayer = offender ? this->GetPlayer(*offender) : nullptr;
    // Only the victim is required; a death without an offender still counts and leads to a
    // respawn.
    if (!victimPlayer) {
        engine::Debug::LogError("A death of an object no match player owns; ignored");
        return;
    }
    victimPlayer->SetDeaths(victimPlayer->deaths() + 1);
    // Killing oneself adds a death but no kill.
    if (offenderPlayer && offenderPlayer != victimPlayer) offenderPlayer->SetKills(offenderPlayer->kills() + 1);
    // Comes before the messages, so isDead is already set if a loadout arrives in answer to one.
    // The counts are also raised by then, so the synchronised properties carry the new numbers.
    RespawnPlayer(victimPlayer);
    if (OfflineUnityClient* loopback = this->client.get()) {
        match::SynchronizeCustomProperties(*victimPlayer, *loopback);
        if (!this->connected()) return;
        if (offenderPlayer) match::SynchronizeCustomProperties(*offenderPlayer, *loopback);
        if (!this->connected()) return;
    }
    this->HandleAssistsOnPlayerDeath(victim, offender);
    if (!this->connected()) return;
    victimPlayer->offlinePlayerData->isSpectating = true;
    if (offenderPlayer) AfterPlayerDied(offenderPlayer, victim);
}

template <class TSettings, class TData>
void OfflineFeatured<TSettings, TData>::RestoreOperatorHealth(const MatchPlayerPtr& offender,
                                                              const std::shared_ptr<NetworkedObject>& victim) {
    std::shared_ptr<NetworkedObject> op = match::OperatorObject(*offender->offlinePlayerData);
    // When a player caused their own death the operator is the victim itself, and its health must
    // not be restored.
    if (!op || op == victim) return;
    NetworkView* view = match::ViewOf(*op);
    auto* hitable = view ? view->gameObject().template GetComponent<OfflinePlayerHitable>() : nullptr;
    if (hitable) hitable->ResetHealth();
}

// The flag is set before the routine starts, because the routine gives up when it finds the flag
// cleared.
template <class TSettings, class TData>
void OfflineFeatured<TSettings, TData>::RespawnPlayer(const MatchPlayerPtr& victim) {
    if (!victim) return;
    victim->offlinePlayerData->isDead = true;
    this->StartRoutine(RespawnRoutine(victim));
}

template <class TSettings, class TData>
engine::Routine OfflineFeatured<TSettings, TData>::RespawnRoutine(MatchPlayerPtr victim) {
    co_await engine::WaitSeconds{kRespawnSeconds};
    // A player who is no longer marked dead, a closed connection or a sent result each cancel the
    // respawn.
    if (!victim->offlinePlayerData->isDead || !this->connected() || this->resultSent()) co_return;
    typename OfflineGamemodeBase::ServerDraws draws(*this);
    SpawnOperator(victim);
    if (!this->connected()) co_return;
    // Bots are respawned without this message.
    if (!IsBotPlayer(*victim) && !this->Send(RS::PlayerRespawned)) co_return;
    // Cleared last, so that a loadout chosen during the spawn or the message above does not spawn
    // a second operator.
    victim->offlinePlayerData->isDead = false;
}

// The member templates are defined in this source file, so another pair of settings and data needs
// its own line here, or its users will not link.
template class OfflineFeatured<FreeForAllSettings, match::FreeForAllGamemodeData>;
template class OfflineFeatured<PracticeRangeSettings, match::PracticeRangeGamemodeData>;

}  // namespace quelmark::offline_server
