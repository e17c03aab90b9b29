#pragma once
// The round-based in-process match server: two teams play rounds as attackers against
// defenders and swap sides after every round.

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

    std::map<PlayerTeam, int32_t> score{{PlayerTeam::Resistance, 0}, {PlayerTeam::LastOrder, 0}};
    std::map<PlayerTeam, PlayerSide> associatedTeamToSide;
    std::map<std::type_index, std::shared_ptr<match::ClassicSpawnPoint>> chosenSpawnpoints;
    std::map<NetworkedObjectPtr, bool> objectiveDetectedStates;

    // ---- IClassic
    bool isMainObjectiveDetected() const override { return isMainObjectiveDetected_; }
    int32_t currentRound() const override { return currentRound_; }
    std::vector<std::string> claimedOperators() const override;
    std::string objectivePlaceableId() const override { return {}; }
    void SetClaimedOperators(std::vector<std::string> list);
    void UpdateMatchSettings();
    std::vector<MatchPlayerPtr> GetPlayersFromSide(PlayerSide side) const;
    match::IClassicGamemodeData* classicData() const {
        return dynamic_cast<match::IClassicGamemodeData*>(this->GetGamemodeData().get());
    }
    virtual void OnDefendersSpawnedIn() {}
    virtual void OnAttackersSpawnedIn() {}
    virtual bool CanSkipToRoundEnd(const MatchPlayerPtr& victim, const MatchPlayerPtr& offender) = 0;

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
    bool isMainObjectiveDetected_ = false;
    int32_t currentRound_ = 1;
    engine::RoutineHandle sweepRoutine_;
};

}  // namespace quelmark::offline_server
