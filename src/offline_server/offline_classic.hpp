#pragma once
// The round-based in-process match server: two teams, Resistance and LastOrder, play rounds as
// attackers against defenders and swap sides at every round end; the first team to win
// maxRounds rounds wins the match. The concrete servers (bomb defuse, secure the area, intel
// gathering) say when a team wipe may end a round and name the round's objective item.
//
// Every round runs ready (selections) -> cinematics -> preparation -> game -> round end; the
// round-end stage repeats the ready stage until a team has maxRounds wins. Scores and the round
// travel in the mode settings' table ("Resistance", "LastOrder", "Round"), sent with response 7.
//
// The selections, spawning, bots and the sweep for defenders outside are in
// offline_classic_spawning.cpp; the objective item, detection, damage and intel rules in
// offline_classic_rules.cpp; the rest in offline_classic.cpp. Each ends with the explicit
// instantiations of the three round-based modes.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/routine.hpp"
#include "match/classic_spawn_point.hpp"
#include "match/gamemode_data.hpp"
#include "offline_server/classic.hpp"
#include "offline_server/gamemode_settings.hpp"
#include "offline_server/offline_gamemode.hpp"

namespace quelmark::offline_server {

template <class TSettings, class TData>
class OfflineClassicGamemode : public OfflineGamemode<TSettings, TData>, public IClassic {
public:
    static constexpr const char* hasObjectiveUtilityKey = "hasObjectiveUtility";
    // Keys of the mode settings' table.
    static constexpr const char* kRoundKey = "Round";
    static constexpr const char* kClaimedOperatorsKey = "claimedOperators";
    static constexpr const char* kMainObjectiveDetectedKey = "isMainObjectiveDetected";
    static constexpr const char* kAllowKnockedOutKey = "AllowKnockedOut";

    // Rounds won per team.
    std::map<PlayerTeam, int32_t> score{{PlayerTeam::Resistance, 0}, {PlayerTeam::LastOrder, 0}};
    // The side each team plays this round; always the two teams on opposite sides.
    std::map<PlayerTeam, PlayerSide> associatedTeamToSide;
    // The spawn area chosen for this round, one per area type (attacker, defender).
    std::map<std::type_index, std::shared_ptr<match::ClassicSpawnPoint>> chosenSpawnpoints;
    // Detection state per objective object of this round.
    std::map<NetworkedObjectPtr, bool> objectiveDetectedStates;

    OfflineClassicGamemode() = default;

    // ---- IClassic
    bool isMainObjectiveDetected() const override { return isMainObjectiveDetected_; }
    int32_t currentRound() const override { return currentRound_; }
    // A copy of the "claimedOperators" array of the settings' table (created empty when absent).
    std::vector<std::string> claimedOperators() const override;
    // The item id of the round's objective item; none here.
    std::string objectivePlaceableId() const override { return {}; }

    // Stores the list under "claimedOperators" (no message).
    void SetClaimedOperators(std::vector<std::string> list);
    // Response 7 with the mode settings' table.
    void UpdateMatchSettings();
    // The server's players on the side, in list order.
    std::vector<MatchPlayerPtr> GetPlayersFromSide(PlayerSide side) const;
    // The team playing the side (the first in map order); None when no team does.
    PlayerTeam GetTeamFromSide(PlayerSide side) const;
    // How many of the team's players are out of the round (watching), and how many it has.
    int32_t GetDeadTeamMembers(PlayerTeam team) const;
    int32_t GetAllTeamMembers(PlayerTeam team) const;
    // One more round won: writes "LastOrder" and "Resistance", then response 7.
    void UpdateScore(PlayerTeam team);
    // The team with the higher score; None on a tie.
    PlayerTeam GetWinningTeam() const;
    match::IClassicGamemodeData* classicData() const {
        return dynamic_cast<match::IClassicGamemodeData*>(this->GetGamemodeData().get());
    }

    // ---- the round's course (offline_classic.cpp)
    void SetupMatchStageTimer() override;
    void Initialized() override;
    void OnPlayerJoined(const MatchPlayerPtr& player) override;
    void OnPlayerDied(const std::shared_ptr<NetworkedObject>& offender,
                      const std::shared_ptr<NetworkedObject>& victim) override;
    void OnMatchStateChanged(MatchState oldState, MatchState newState) override;
    // "resistanceScore", "lastOrderScore", "winner" (the winning team as a 16-bit number).
    void OnBuildMatchResult(const MatchPlayerPtr& player, MatchResult& result) override;
    // Every player of the side still standing knocked out dies through his operator's hitable.
    virtual void CheckedKnockedPlayers(PlayerSide side);
    // Whether a team wipe ends the round now.
    virtual bool CanSkipToRoundEnd(const MatchPlayerPtr& victim, const MatchPlayerPtr& offender) = 0;
    virtual void OnDefendersSpawnedIn() {}
    virtual void OnAttackersSpawnedIn() {}
    virtual void OnCinematicsPhase() {}
    virtual void OnRoundEnded() {}
    // Resistance's side drawn (random) or swapped; LastOrder takes the other. Without
    // initialize every player takes his team's side and is told (response 21 each).
    virtual void SwapSides(bool initialize, bool random);
    // A round nobody was given yet: the defenders win it.
    virtual void UpdateScoreOnRoundEnd();

    // ---- selections, spawning, bots, objective and damage rules
    // (offline_classic_spawning.cpp)
    static constexpr float kFirstBotPickSeconds = 10.0f;
    static constexpr float kBotPickIntervalSeconds = 3.0f;
    static constexpr float kSpawnIntervalSeconds = 1.0f;

    // Game requests 18, 28 and 30; a payload of the wrong kind is logged and ignored.
    using OfflineGamemodeBase::MessageReceived;
    void MessageReceived(const MatchPlayerPtr& sender, OfflineMessageReceivedEventsArgs& args) override;
    // The sender's pick of an operator: a taken or unknown id becomes the first free operator
    // of the catalogue; every claim but a rookie's is kept in the claimed list.
    void ClaimOperator(const MatchPlayerPtr& sender, std::string operatorId);
    // The sender's operator is released once and his pick emptied.
    void UnclaimOperator(const MatchPlayerPtr& sender);
    // A bool reports whether the sender stands outside the building; anything else is ignored.
    void UpdateVisibility(const MatchPlayerPtr& sender, const NetworkedValue& value);
    std::vector<std::string> AddWeaponsToSelectionForPlayer(const MatchPlayerPtr& player,
                                                            const SelectionResult& selection) override;
    // From kFirstBotPickSeconds on, one bot every kBotPickIntervalSeconds gets a random pick.
    virtual engine::Routine SelectLoadoutForBots();
    // Every player's pick is validated; a changed one is announced (response 29).
    void ValidateSelectionsForPreparation();
    // Up to maxDefenderSpawns defender areas drawn at random, then every attacker area.
    std::vector<NetworkedObjectPtr> SpawnSpawnPoints() override;
    virtual void OnPreparationPhase();
    virtual void OnGamePhase();
    // The area of type T with the most votes (the earliest on a tie), stored as the round's choice.
    template <class T>
    std::shared_ptr<T> GetMostVotedSpawn(PlayerSide side);
    // The first stored choice that is a T.
    template <class T>
    bool TryGetChosenSpawnPoint(std::shared_ptr<T>& spawn) const {
        for (const auto& [type, choice] : chosenSpawnpoints)
            if (auto t = std::dynamic_pointer_cast<T>(choice)) {
                spawn = std::move(t);
                return true;
            }
        spawn = nullptr;
        return false;
    }
    // The choice of the side's area type.
    bool TryGetChosenSpawnPoint(PlayerSide side, std::shared_ptr<SpawnPoint>& spawn) override;
    // The place of the player's index-th spawn (none: he is passed over).
    virtual std::optional<SerializeableTransform> GetSpawnForPlayer(const MatchPlayerPtr& player, int32_t index);
    static std::string GetDrone(const std::string& operatorId);
    // Spawns each player's operator (or drone), one player per kSpawnIntervalSeconds.
    engine::Routine SpawnNetworkedObjectsOverTimeForPlayers(std::vector<MatchPlayerPtr> players, bool isOperator,
                                                            std::function<void()> callback);
    // Reveals the defenders standing outside, every timeToSpotPlayerOutside seconds.
    engine::Routine DetectDefendersOutside();
    void InitializeBotsModule();
    virtual MatchPlayerPtr GetBotPlayerToRemove(const std::vector<MatchPlayerPtr>& bots);
    // Stores the claimed list, hands the same list to the selection module, response 7.
    void PublishClaimedOperators(std::vector<std::string> list);

    // (offline_classic_rules.cpp)
    virtual void OnObjectiveClaimedByPlayer(const MatchPlayerPtr& player);
    virtual void OnObjectiveUnclaimedByPlayer(const MatchPlayerPtr& player);
    // Drops the objective item where the player's operator stands; false when nothing was dropped.
    virtual bool DropObjectiveUtility(const MatchPlayerPtr& player);
    virtual void OnForceDroppingObjectiveUtilityFailed();
    void SetObjectiveUtilityOnPlayer(const MatchPlayerPtr& player, bool value);
    void SetIsMainObjectiveDetected(bool value);
    virtual void OnObjectiveDetected();
    void ToggleObjectiveDetected(const NetworkedObjectPtr& placeable, bool value) override;
    bool IsObjectiveDetected(const NetworkedObjectPtr& placeable) override;
    void SetObjectiveDetected(OfflineClassicSpawnPoint& spawn, const MatchPlayerPtr& player) override;
    bool AllowApplyingDamage(const NetworkedObjectPtr& victim, const NetworkedObjectPtr& offender) override;
    void AddIntelGatherScore(const std::string& infoText, const NetworkedObjectPtr& offender,
                             const NetworkedObjectPtr& victim) override;
    // ---- end of selections, spawning, bots, objective and damage rules

protected:
    void OnDestroy() override;

    bool isMainObjectiveDetected_ = false;
    int32_t currentRound_ = 1;
    engine::RoutineHandle sweepRoutine_;

private:
    // Whether either team has won maxRounds rounds.
    bool MatchIsDecided() const;
    int32_t MaxRounds() const;
    // Writes "LastOrder" and "Resistance" into the settings' table.
    void WriteScores();
    // The leaving-the-round-end steps, before anything for the new state.
    void LeaveRoundEnd();
    void EnterRoundEnd();
    // Sends the spawn-point objects in one response 38; false when the loopback went.
    bool SendSpawnPoints();
    // Sends the records in one response 38 / 39; false when the loopback went.
    bool SendSpawned(const std::vector<NetworkedObjectPtr>& objects);
    bool SendDestroyed(std::vector<NetworkBaseClass> records);
    void OnValidateKnockedOut(const PlayerSide& side);
    void OnClaimedEvent(const MatchPlayerPtr& player) { OnObjectiveClaimedByPlayer(player); }
    void OnUnclaimedEvent(const MatchPlayerPtr& player) { OnObjectiveUnclaimedByPlayer(player); }

    bool classicListening_ = false;
};

}  // namespace quelmark::offline_server
