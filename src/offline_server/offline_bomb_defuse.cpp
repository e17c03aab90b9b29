/*
 * Adds planting and defusing to the round-based server. The preparation phase places the bombs,
 * the attackers' spawn picks a carrier, the carrier's "defuser" object counts as the plant, and a
 * defender's request undoes it and ends the round. The planted flag ties these together: it
 * decides whether a wipe ends the round early and who gets an unscored one. A send can end the
 * match, so multi-step methods check the connection before going on.
 */
#include "offline_server/offline_bomb_defuse.hpp"

#include "engine/log.hpp"
#include "match/match_player_ops.hpp"
#include "offline_server/offline_components.hpp"

namespace quelmark::offline_server {

namespace {
using RQ = GameServerClientRequestTags;
using RS = GameServerResponseTags;
}  // namespace

MatchPtr OfflineBombDefuseGamemode::CreateMatch() {
    return std::make_shared<Match>(MatchGameModeType::BombDefuse, MatchType::Featured, GetMap());
}

void OfflineBombDefuseGamemode::SetDefuserHasBeenPlanted(bool value) {
    defuserHasBeenPlanted_ = value;
    // Without settings just the flag changes. It is written nowhere else, so going through this
    // method keeps the mirrored key in step.
    if (gamemodeSettings_) gamemodeSettings_->matchCustomProperties.UpdateKeyValue(kDefuserPlantedKey, value);
}

std::vector<std::string> OfflineBombDefuseGamemode::AddWeaponsToSelectionForPlayer(const MatchPlayerPtr& player,
                                                                                   const SelectionResult& selection) {
    std::vector<std::string> items = OfflineClassicGamemode::AddWeaponsToSelectionForPlayer(player, selection);
    if (!player) return items;
    if (player->side == PlayerSide::Defender) items.emplace_back(empDefuserID);
    else if (player->side == PlayerSide::Attacker) items.emplace_back(empBombID);
    return items;
}

void OfflineBombDefuseGamemode::InstantiatedObjectFromClient(const MatchPlayerPtr& player,
                                                             const std::shared_ptr<NetworkedObject>& object) {
    // The base comes first, so the object is handled as an ordinary one whether or not it turns
    // out to be a plant.
    OfflineClassicGamemode::InstantiatedObjectFromClient(player, object);
    if (!player || !object || object->objectID != defuserObjectID) return;
    // Anyone else's "defuser" stays the ordinary object the core registered.
    if (!player->hasObjectiveUtility() || player->spectating) return;
    NetworkedObjectPtr op = match::OperatorObject(*player->offlinePlayerData);
    auto* offlineOperator = op ? op->GetComponent<OfflineOperator>() : nullptr;
    if (!offlineOperator || !offlineOperator->hasObjective()) return;

    // Carrying is recorded twice, on the operator here and in the player's custom properties
    // below; both are cleared, and both are required by the checks above.
    offlineOperator->SetObjectiveState(false);
    // The running stage gets a new deadline instead of a new stage being started. With the default
    // 60, a plant with 20 s left extends the round to 60 s, and one with 100 s left cuts it to 60
    // s.
    if (std::shared_ptr<BombDefuseGamemodeSettings> settings = gamemodeSettings(); settings && matchTimer)
        matchTimer->UpdateCurrentStageTimer(settings->defuseDefuserPhaseTime);
    if (!Send(RS::DefuserPlanted)) return;
    SendNotification(kDefuserPlanted);
    if (!connected()) return;
    // Removed before the synchronization, which would otherwise still carry the key.
    player->customProperties->RemoveKey(hasObjectiveUtilityKey);
    if (OfflineUnityClient* loopback = client.get()) match::SynchronizeCustomProperties(*player, *loopback);
    SetDefuserHasBeenPlanted(true);
}

void OfflineBombDefuseGamemode::SetObjectiveDetected(OfflineClassicSpawnPoint& spawn, const MatchPlayerPtr& player) {
    std::shared_ptr<match::ClassicSpawnPointDefender> chosen;
    if (!TryGetChosenSpawnPoint<match::ClassicSpawnPointDefender>(chosen) || !chosen) return;
    // Compares object ids, so detecting an area other than the chosen one marks nothing.
    if (!chosen->spawnPointReference || !spawn.networkedObject ||
        chosen->spawnPointReference->gameobjectID != spawn.networkedObject->gameobjectID)
        return;
    for (const NetworkedObjectPtr& bomb : FindAllObjectsByItemId(bombObjectID)) {
        auto* marker = bomb ? bomb->GetComponent<OfflineMarkerComponent>() : nullptr;
        if (!marker) continue;
        // Each bomb gets a fresh score, and its value is not used afterwards.
        int32_t score = 0;
        marker->Detected(player, score, false);
    }
}

bool OfflineBombDefuseGamemode::CanSkipToRoundEnd(const MatchPlayerPtr& /*victim*/, const MatchPlayerPtr& /*offender*/) {
    // After a plant, one defender who is not spectating keeps the round going even if all
    // attackers are dead, since the defuser can still be disabled. With no such defender the loop
    // falls through to true.
    if (!defuserHasBeenPlanted_) return true;
    const PlayerTeam defenders = GetTeamFromSide(PlayerSide::Defender);
    for (const MatchPlayerPtr& p : m_players)
        if (p && p->team == defenders && !p->offlinePlayerData->isSpectating) return false;
    return true;
}

void OfflineBombDefuseGamemode::OnForceDroppingObjectiveUtilityFailed() { AssignBombToRandomAttacker(); }

void OfflineBombDefuseGamemode::UpdateScoreOnRoundEnd() {
    // A defusal clears the flag before the round ends, so it scores for the defenders here.
    UpdateScore(GetTeamFromSide(defuserHasBeenPlanted_ ? PlayerSide::Attacker : PlayerSide::Defender));
}

void OfflineBombDefuseGamemode::OnMatchStateChanged(MatchState oldState, MatchState newState) {
    OfflineClassicGamemode::OnMatchStateChanged(oldState, newState);
    // The flag is kept until this state, so the scoring of the finished round still sees it.
    if (newState == MatchState::WaitingForPlayersToBeReadyInMatchPhase) SetDefuserHasBeenPlanted(false);
}

void OfflineBombDefuseGamemode::OnPreparationPhase() {
    OfflineClassicGamemode::OnPreparationPhase();
    InstantiateBombs();
}

void OfflineBombDefuseGamemode::OnAttackersSpawnedIn() { AssignBombToRandomAttacker(); }

void OfflineBombDefuseGamemode::MessageReceived(const MatchPlayerPtr& sender, OfflineMessageReceivedEventsArgs& args) {
    OfflineClassicGamemode::MessageReceived(sender, args);
    if (args.Tag == static_cast<uint16_t>(RQ::DefuserDefused)) DefuserDefused(sender);
}

MatchPlayerPtr OfflineBombDefuseGamemode::AssignBombToRandomAttacker() {
    std::vector<MatchPlayerPtr> candidates;
    for (const MatchPlayerPtr& p : m_players)
        if (p && p->side == PlayerSide::Attacker && !p->isBot()) candidates.push_back(p);
    // Returns before anything is taken away: without a human attacker, whoever holds the utility
    // keeps it.
    if (candidates.empty()) return nullptr;
    // Copied: taking the item away may reach the client, which may change the list.
    const std::vector<MatchPlayerPtr> everyone = m_players;
    // Taken from everybody, not just from attackers, so that one carrier remains after the draw.
    // The previous carrier may be drawn again.
    for (const MatchPlayerPtr& p : everyone) {
        if (p) SetObjectiveUtilityOnPlayer(p, false);
        if (!connected()) return nullptr;
    }
    MatchPlayerPtr chosen = candidates[random().Index(candidates.size())];
    SetObjectiveUtilityOnPlayer(chosen, true);
    if (!connected()) return chosen;
    if (chosen == StormvaleNetwork::localMatchPlayer()) SendNotification(kDefuserNowYours);
    return chosen;
}

void OfflineBombDefuseGamemode::DefuserDefused(const MatchPlayerPtr& player) {
    // Also drops a second report for the same defuser, because the first one cleared the flag.
    if (!defuserHasBeenPlanted_ || !player) return;
    // Only a defender can disable the defuser; an attacker's report would hand his own round away.
    if (player->side != PlayerSide::Defender) {
        engine::Debug::LogError("A defusal report from " + player->playerID + ", who does not defend, is ignored");
        return;
    }
    if (player->offlinePlayerData->isSpectating || player->spectating) return;
    if (!match::OperatorObject(*player->offlinePlayerData)) return;
    if (!Send(RS::DefuserDefused)) return;
    // Must come before the skip: SkipToStage writes the round-end state into the server, and
    // scoring with the flag still set would give the round to the attackers.
    SetDefuserHasBeenPlanted(false);
    if (matchTimer) matchTimer->SkipToStage(MatchState::RoundEndedPhase);
}

void OfflineBombDefuseGamemode::InstantiateBombs() {
    std::shared_ptr<match::ClassicSpawnPointDefender> area;
    if (!TryGetChosenSpawnPoint<match::ClassicSpawnPointDefender>(area) || !area) return;
    // Copied first: a send may end the match and the data with it.
    std::vector<std::shared_ptr<NetworkedObject>> bombs;
    // One bomb for the area itself plus one per objective place: two places make three bombs.
    bombs.push_back(CreateBomb(area->position, area->rotation));
    for (const SerializeableTransform& place : area->childObjectiveSpawns)
        bombs.push_back(CreateBomb(place.position, place.rotation));
    for (const auto& bomb : bombs) {
        InstantiateServerObject(bomb, true);
        if (!connected()) return;
    }
}

std::shared_ptr<NetworkedObject> OfflineBombDefuseGamemode::CreateBomb(const Vector3Short& position,
                                                                       const Vector3Short& rotation) {
    // Expands the packed short vectors to full ones, with unit scale and a separate empty property
    // table for each bomb.
    return std::make_shared<NetworkedObject>(bombObjectID, position.GetVector3(), rotation.GetVector3(),
                                             engine::Vector3{1, 1, 1}, std::make_shared<NetworkHashtable>());
}

}  // namespace quelmark::offline_server
