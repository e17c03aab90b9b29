/*
 * Plays the intel objective on top of the classic mode: the phase overrides run the base step
 * first and then add their own. Preparation spawns the intel object at the defenders' chosen area,
 * and the game phase starts listening on the attackers' chosen area. A qualifying entry there
 * gives the attackers the score and moves the match timer to the round's end. Listening stops at
 * round end and again on destruction, because the handler is bound to this object.
 */
#include "offline_server/offline_intel_gather.hpp"

#include "offline_server/offline_components.hpp"

namespace quelmark::offline_server {

MatchPtr OfflineIntelGatherGamemode::CreateMatch() {
    return std::make_shared<Match>(MatchGameModeType::IntelGather, MatchType::Featured, GetMap());
}

std::vector<std::string> OfflineIntelGatherGamemode::AddWeaponsToSelectionForPlayer(const MatchPlayerPtr& player,
                                                                                    const SelectionResult& selection) {
    std::vector<std::string> items = OfflineClassicGamemode::AddWeaponsToSelectionForPlayer(player, selection);
    if (player && player->side == PlayerSide::Attacker) items.emplace_back(laptopGadgetID);
    return items;
}

void OfflineIntelGatherGamemode::OnPreparationPhase() {
    OfflineClassicGamemode::OnPreparationPhase();
    if (!connected()) return;
    std::shared_ptr<match::ClassicSpawnPointDefender> area;
    if (!TryGetChosenSpawnPoint<match::ClassicSpawnPointDefender>(area) || !area) return;
    const SerializeableTransform place = area->GetObjectiveSpawn();
    InstantiateServerObject(std::make_shared<NetworkedObject>(laptopPlaceable, place.position.GetVector3(),
                                                              place.rotation.GetVector3(), engine::Vector3{1, 1, 1},
                                                              std::make_shared<NetworkHashtable>()),
                            true);
}

void OfflineIntelGatherGamemode::OnGamePhase() {
    OfflineClassicGamemode::OnGamePhase();
    if (!connected()) return;
    std::shared_ptr<match::ClassicSpawnPointAttacker> area;
    if (!TryGetChosenSpawnPoint<match::ClassicSpawnPointAttacker>(area)) return;
    areaTriggers_.Listen(area.get(), AreaTriggerListener::Handler::Bind<&OfflineIntelGatherGamemode::OnRetrievedIntel>(this));
}

void OfflineIntelGatherGamemode::OnRetrievedIntel(const NetworkedObjectPtr& object) {
    auto* op = object ? object->GetComponent<OfflineOperator>() : nullptr;
    // An object without an operator component, an operator without the intel, or an entry outside
    // the game phase scores nothing.
    if (!op || !op->hasObjective() || matchState() != MatchState::GamePhase) return;
    ServerDraws draws(*this);
    // The score is updated before the timer skips, so the round-ended stage starts with the new
    // score.
    UpdateScore(GetTeamFromSide(PlayerSide::Attacker));
    if (connected() && matchTimer) matchTimer->SkipToStage(MatchState::RoundEndedPhase);
}

bool OfflineIntelGatherGamemode::CanSkipToRoundEnd(const MatchPlayerPtr& victim, const MatchPlayerPtr& /*offender*/) {
    // Only the victim's team is counted: with three members, two dead gives false and three dead
    // gives true.
    return victim && GetDeadTeamMembers(victim->team) >= GetAllTeamMembers(victim->team);
}

void OfflineIntelGatherGamemode::OnRoundEnded() {
    OfflineClassicGamemode::OnRoundEnded();
    areaTriggers_.Stop();
}

void OfflineIntelGatherGamemode::OnDestroy() {
    // Runs before the base teardown, since a trigger event would call back into this object.
    areaTriggers_.Stop();
    OfflineClassicGamemode::OnDestroy();
}

}  // namespace quelmark::offline_server
