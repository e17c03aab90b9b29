#pragma once
// The bomb-defuse server: the defenders guard "bomb" objects in their chosen spawn area; one
// human attacker carries the defuser, plants it (a "defuser" spawn request), and from then on
// the defenders have defuseDefuserPhaseTime seconds to defuse it (request 16).
//
// Round outcomes: a wipe of the attackers before the plant and a defusal go to the defenders;
// after the plant only the defenders' wipe ends the round early; a stage that runs out goes to
// the attackers when the defuser is planted, else to the defenders.

#include <memory>
#include <string>
#include <vector>

#include "match/gamemode_data.hpp"
#include "offline_server/gamemode_settings.hpp"
#include "offline_server/offline_classic.hpp"

namespace quelmark::offline_server {

class OfflineBombDefuseGamemode
    : public OfflineClassicGamemode<BombDefuseGamemodeSettings, match::BombDefuseGamemodeData> {
public:
    // The mode settings' table key that mirrors defuserHasBeenPlanted.
    static constexpr const char* kDefuserPlantedKey = "defuserHasBeenPlanted";
    static constexpr const char* kDefuserNowYours = "You have the defuser now";
    static constexpr const char* kDefuserPlanted = "Defuser has been planted";

    std::vector<std::string> maps() const override { return {"Oasis", "Mansion", "Subway"}; }
    MatchPtr CreateMatch() override;
    std::string objectivePlaceableId() const override { return defuserObjectID; }

    bool defuserHasBeenPlanted() const { return defuserHasBeenPlanted_; }
    // Stores it and writes it into the mode settings' table (the next stream carries it).
    void SetDefuserHasBeenPlanted(bool value);

    // The base list, then "EMPDefuser" for a defender or "EMPBomb" for an attacker.
    std::vector<std::string> AddWeaponsToSelectionForPlayer(const MatchPlayerPtr& player,
                                                            const SelectionResult& selection) override;
    // The planting, for a "defuser" from the carrier; anything else stays an ordinary object.
    void InstantiatedObjectFromClient(const MatchPlayerPtr& player, const std::shared_ptr<NetworkedObject>& object) override;
    // A detection of the chosen defender area marks every bomb.
    void SetObjectiveDetected(OfflineClassicSpawnPoint& spawn, const MatchPlayerPtr& player) override;
    // Before the plant any wipe; after it only the defenders'.
    bool CanSkipToRoundEnd(const MatchPlayerPtr& victim, const MatchPlayerPtr& offender) override;
    void OnForceDroppingObjectiveUtilityFailed() override;
    // An unscored round: the attackers' when the defuser is planted, else the defenders'.
    void UpdateScoreOnRoundEnd() override;
    void OnMatchStateChanged(MatchState oldState, MatchState newState) override;
    void OnPreparationPhase() override;
    void OnAttackersSpawnedIn() override;
    // The round-based requests, then the defusal (request 16) for its sender.
    using OfflineClassicGamemode::MessageReceived;
    void MessageReceived(const MatchPlayerPtr& sender, OfflineMessageReceivedEventsArgs& args) override;

    // The defuser goes to a human attacker drawn uniformly; none when there is none.
    MatchPlayerPtr AssignBombToRandomAttacker();
    // Only while planted, for a defender who plays and has an operator: response 41 and the
    // round end (the unscored round then goes to the defenders).
    void DefuserDefused(const MatchPlayerPtr& player);
    // A bomb at the chosen defender area and one at each of its objective places (response 1 each).
    void InstantiateBombs();
    static std::shared_ptr<NetworkedObject> CreateBomb(const Vector3Short& position, const Vector3Short& rotation);

private:
    bool defuserHasBeenPlanted_ = false;
};

}  // namespace quelmark::offline_server
