#pragma once
// What the round-based in-process servers answer about the round's objective and the spawn
// areas; the objective and spawn-point authority components look it up on their server.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/protocol/lobby_records.hpp"
#include "net/replication/replication_records.hpp"
#include "net/replication/spawn_records.hpp"

namespace quelmark::offline_server {

class OfflineClassicSpawnPoint;

class IClassic {
public:
    virtual ~IClassic() = default;
    virtual bool isMainObjectiveDetected() const = 0;
    virtual int32_t currentRound() const = 0;
    virtual std::vector<std::string> claimedOperators() const = 0;
    virtual std::string objectivePlaceableId() const = 0;
    // The spawn area chosen for the side (typed by the caller); false when none was chosen.
    virtual bool TryGetChosenSpawnPoint(PlayerSide side, std::shared_ptr<SpawnPoint>& spawn) = 0;
    virtual void ToggleObjectiveDetected(const NetworkedObjectPtr& placeable, bool value) = 0;
    virtual void SetObjectiveDetected(OfflineClassicSpawnPoint& spawn, const MatchPlayerPtr& player) = 0;
    virtual bool IsObjectiveDetected(const NetworkedObjectPtr& placeable) = 0;
};

}  // namespace quelmark::offline_server
