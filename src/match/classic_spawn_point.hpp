#pragma once
// Spawn areas of the round-based modes: a side's spawn point with the places inside it where
// single operators appear, its trigger boxes and where the objective goes; the attackers'
// variant adds the drone spawns, the defenders' the objective's own spawn places. They are read
// from the map's "gamemode.json"; on the wire they are plain spawn points.

#include <optional>
#include <vector>

#include "net/protocol/hit_records.hpp"
#include "net/replication/spawn_records.hpp"

namespace quelmark::match {

class CQBSpawnPointLogic;
class CQBAttackerSpawnPointLogic;

class ClassicSpawnPoint : public SpawnPoint {
public:
    ClassicSpawnPoint() = default;
    // From a scene spawn area (none gives an empty record): the spawn-point part of the scene
    // point, its child spawns, trigger boxes and, when it uses one, its custom objective spawn.
    explicit ClassicSpawnPoint(const CQBSpawnPointLogic* scenePoint);

    std::vector<SerializeableTransform> childSpawnPoints;
    std::vector<BoxColliderData> boxColliders;
    bool useCustomObjetiveSpawn = false;
    std::optional<SerializeableTransform> customObjectiveSpawnTransform;

    // The custom objective spawn when it is in use, else the point itself (also when the
    // custom one is switched on but missing).
    SerializeableTransform GetObjectiveSpawn() const;
    // The spawn area's server object: the variant's object id, the given position and
    // rotation, scale (1, 1, 1), an empty instantiation table; kept in spawnPointReference.
    NetworkedObjectPtr CreateSpawnPointObject(const Vector3Short& position, const Vector3Short& rotation) override;

protected:
    virtual const char* ObjectId() const = 0;
};

class ClassicSpawnPointAttacker : public ClassicSpawnPoint {
public:
    ClassicSpawnPointAttacker() = default;
    // ... and the area's drone spawns.
    explicit ClassicSpawnPointAttacker(const CQBAttackerSpawnPointLogic* scenePoint);
    std::vector<SerializeableTransform> droneSpawns;

protected:
    const char* ObjectId() const override { return "spawnpointClassicAttacker"; }
};

class ClassicSpawnPointDefender : public ClassicSpawnPoint {
public:
    ClassicSpawnPointDefender() = default;
    // ... and the area's objective spawn places.
    explicit ClassicSpawnPointDefender(const CQBSpawnPointLogic* scenePoint);
    std::vector<SerializeableTransform> childObjectiveSpawns;

protected:
    const char* ObjectId() const override { return "spawnpointClassicDefender"; }
};

// The map's "destructibles.json": its destructible walls and its fortification places.
struct MapData {
    std::vector<DestructibleObject> destructibleObjects;
    std::vector<FortificationTransform> fortificationSpawns;
};

}  // namespace quelmark::match
