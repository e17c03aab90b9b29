#pragma once
// The offline modes without rounds: players spawn at once, respawn 3 s after a death, and bots
// join and fight on their own. OfflineFeatured adds these rules to the server core; the
// free-for-all and training servers (offline_ffa.hpp, offline_training.hpp) give the stage
// lists, the maps and the winner.
//
// Every player who joins gets fresh statistics, no team and no side; a second later a bot is
// given a random loadout (response 29) and its operator. A human's operator is spawned when the
// player's first loadout arrives. Leaving the scene-loading state sends the map objects and the
// ammunition boxes; entering play adds the bots (when the settings allow bots).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/routine.hpp"
#include "match/gamemode_data.hpp"
#include "offline_server/gamemode_settings.hpp"
#include "offline_server/offline_gamemode.hpp"

namespace quelmark::offline_server {

template <class TSettings, class TData>
class OfflineFeatured : public OfflineGamemode<TSettings, TData> {
public:
    static constexpr const char* ammoBoxID = "ammobox";
    static constexpr const char* noDroneOperatorID = "OP10";
    // Game seconds between a death and the respawn (the settings' respawnTime is not used).
    static constexpr float kRespawnSeconds = 3.0f;
    // Game seconds between a bot joining and its spawn.
    static constexpr float kBotSpawnDelaySeconds = 1.0f;

    virtual int32_t amountOfAmmoBoxes() const { return amountOfAmmoBoxes_; }
    virtual void SetAmountOfAmmoBoxes(int32_t value) { amountOfAmmoBoxes_ = value; }
    // Marks the victim dead and respawns it after kRespawnSeconds, unless something revived it.
    virtual void RespawnPlayer(const MatchPlayerPtr& victim);
    // One ammunition box per spawn point, up to amountOfAmmoBoxes.
    virtual void SpawnExtraObjects();
    // The player's operator at the mode data's next spawn point.
    virtual void SpawnOperator(const MatchPlayerPtr& player);
    virtual void OnMatchStarted() {}
    // The winner (none) and its score.
    virtual MatchPlayerPtr GetWinner(int32_t& score) = 0;

    void OnPlayerDied(const std::shared_ptr<NetworkedObject>& offender,
                      const std::shared_ptr<NetworkedObject>& victim) override;
    // The barricades, the grapple gun and, unless the operator is OP10, the drone.
    std::vector<std::string> AddWeaponsToSelectionForPlayer(const MatchPlayerPtr& player,
                                                            const SelectionResult& selection) override;
    void HandlePlayerSelectedLoadout(const MatchPlayerPtr& player) override;
    void OnPlayerJoined(const MatchPlayerPtr& player) override;
    void OnMatchStateChanged(MatchState oldState, MatchState newState) override;
    // "winner" (the winner's id, left out without one) and "score".
    void OnBuildMatchResult(const MatchPlayerPtr& player, MatchResult& result) override;

protected:
    // How many players of the match record have loaded into the scene, and how many it has.
    size_t LoadedPlayerCount() const;
    size_t MatchPlayerCount() const { return this->match ? this->match->players.size() : 0; }
    // Adds the bots when the settings allow bots; the bot to remove is drawn uniformly.
    void InitializeBotsModule();
    // After the shared death rules: the mode's own (kill limit, health restore).
    virtual void AfterPlayerDied(const MatchPlayerPtr& offender, const std::shared_ptr<NetworkedObject>& victim) = 0;
    // Restores the offender's operator to full health (not the victim's object when it is the same).
    void RestoreOperatorHealth(const MatchPlayerPtr& offender, const std::shared_ptr<NetworkedObject>& victim);
    // The mode data's next spawn point for the player's side; none (after one error).
    std::shared_ptr<SpawnPoint> NextSpawnPoint(const MatchPlayerPtr& player);
    // The operator object "1998" with the instantiation data at the point.
    static std::shared_ptr<NetworkedObject> OperatorObjectAt(const SpawnPoint& point, NetworkHashtable data);
    // A new random loadout for the bot (the extras included), stored and sent (response 29);
    // none when it could not be made or sent.
    std::shared_ptr<SelectionResult> GiveBotRandomSelection(const MatchPlayerPtr& bot);

private:
    engine::Routine BotSpawnRoutine(MatchPlayerPtr player);
    engine::Routine RespawnRoutine(MatchPlayerPtr victim);

    int32_t amountOfAmmoBoxes_ = 2;
};

extern template class OfflineFeatured<FreeForAllSettings, match::FreeForAllGamemodeData>;
extern template class OfflineFeatured<PracticeRangeSettings, match::PracticeRangeGamemodeData>;

}  // namespace quelmark::offline_server
