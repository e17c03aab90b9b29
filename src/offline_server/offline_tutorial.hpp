#pragma once
// The tutorial's server. The match is on the map "Tutorial" and in play from the start (no
// lobby, loading or cut-scene states); it ends once the player has killed the map data's
// `botsToKill` bots. The tutorial client mode spawns the player and adds the bots; the server
// only counts the bots' deaths, clears the player's dead mark 4 s of real time after a death,
// and sends the map objects with the tutorial's props on every load report of a player.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/routine.hpp"
#include "match/gamemode_data.hpp"
#include "offline_server/offline_gamemode.hpp"

namespace quelmark::offline_server {

class OfflineTutorialGamemode : public OfflineGamemode<GamemodeSettings, match::TutorialGamemodeData> {
public:
    static constexpr const char* kMapName = "Tutorial";
    // Real seconds between a death of the player and the clearing of its dead mark.
    static constexpr float kRespawnSeconds = 4.0f;

    int32_t currentBotsKilled = 0;
    engine::RoutineHandle cachedRespawnRoutine;

    std::vector<std::string> maps() const override { return {kMapName}; }
    void SetupMatchStageTimer() override;
    // Nothing is added to loadouts.
    std::vector<std::string> AddWeaponsToSelectionForPlayer(const MatchPlayerPtr& player,
                                                            const SelectionResult& selection) override;
    // The core's map objects, then the tutorial's props, each with a new Guid.
    std::vector<std::shared_ptr<NetworkedObject>> GenerateMapObjects() override;
    // Always the map "Tutorial" (a preferred map is ignored).
    MatchPtr CreateMatch() override;
    // Marks the player loaded, then sends the map objects (response 38).
    void LoadedIntoScene(const MatchPlayerPtr& player) override;
    void OnPlayerDied(const std::shared_ptr<NetworkedObject>& offender,
                      const std::shared_ptr<NetworkedObject>& victim) override;

private:
    engine::Routine ClearDeadMark(MatchPlayerPtr player);
};

}  // namespace quelmark::offline_server
