#pragma once
// A trigger volume around a close-quarters spawn point: an attacker's operator or drone
// entering it reports the spawn point to the game server as detected. Every entry reports,
// on every client that simulates it.

#include "engine/gameobject.hpp"
#include "engine/object.hpp"
#include "match/spawn_point_logic.hpp"
#include "net/replication/network_view.hpp"

namespace quelmark::match {

class DetectableRoomForSpawn : public engine::Component {
public:
    // The spawn point the room belongs to; taken from the parents when missing.
    engine::Ref<CQBSpawnPointLogic> spawnPoint;

    // The authoring step: the spawn point from the parents when it is still missing.
    void OnValidate();
    // Also makes the room's collider a trigger.
    void Awake() override;
    void OnTriggerEnter(engine::Collider* other) override;
    // Reports the spawn point when the view is an attacker's operator or drone.
    void HandleView(NetworkView* view);
    const char* typeName() const override { return "DetectableRoomForSpawn"; }
};

void RegisterDetectableRoomTypes();

}  // namespace quelmark::match
