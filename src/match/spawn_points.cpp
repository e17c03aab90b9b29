#include "match/spawn_points.hpp"

#include "engine/reflect.hpp"
#include "net/wire/fields.hpp"

namespace quelmark::match {

QM_WIRE_FIELDS(SpawnPointBase)

QM_WIRE_FIELDS(SpawnPoint)

NetworkedObjectPtr SpawnPoint::CreateSpawnPointObject(const Vector3Short& pos, const Vector3Short& rot) {
    spawnPointReference = std::make_shared<NetworkedObject>("spawnpoint", pos.GetVector3(), rot.GetVector3(),
                                                            engine::Vector3{0, 0, 0},
                                                            std::make_shared<NetworkHashtable>());
    return spawnPointReference;
}

}  // namespace quelmark::match

// The records of this file in the type registry: their names, as carried on the wire.
QM_REFLECT(QmMatchSpawnPointNames) {
    engine::reflect::Type<quelmark::match::SpawnPointBase>("SpawnPointBase");
    engine::reflect::Type<quelmark::match::SpawnPoint>("SpawnPoint");
}
