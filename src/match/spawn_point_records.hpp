#pragma once
// The map-data records made from the scene's spawn points: how the per-map "gamemode.json"
// spawn members are produced (the running game never calls these), and a random complete
// loadout pick at a scene point.

#include "match/classic_spawn_point.hpp"
#include "net/protocol/hit_records.hpp"
#include "net/protocol/match_records.hpp"
#include "net/replication/spawn_records.hpp"

namespace engine {
class BoxCollider;
}

namespace quelmark::match {

class SpawnPointLogic;

// The scene point's transform (world position, world Euler angles, local scale), side, floor
// and id; a point that no longer exists (none) gives zero vectors, side None, floor Basement.
SpawnPoint MakeSpawnPoint(const SpawnPointLogic* point);
// The box's object transform, its centre and size; zero vectors for none.
BoxColliderData MakeBoxColliderData(const engine::BoxCollider* box);

// A random complete pick at the point: a random operator of the item database with its
// assignable weapons in order, each weapon's attachments for that operator (an empty list when
// it has none), the point's id and the local account id. Without an operator: one error, and
// the record keeps its defaults. A weapon listed twice keeps its first entry.
SelectionResult MakeSelectionResult(const SpawnPointLogic* point);
// Stores the scene point's id (-1 for none).
SelectionResult& SetSpawnPoint(SelectionResult& result, const SpawnPointLogic* point);

}  // namespace quelmark::match
