#include "net/replication/spawn_records.hpp"

#include "engine/reflect.hpp"
#include "net/wire/fields.hpp"

namespace quelmark {

QM_WIRE_FIELDS(SpawnPointBase)

QM_WIRE_FIELDS(SpawnPoint)

NetworkedObjectPtr SpawnPoint::CreateSpawnPointObject(const Vector3Short& pos, const Vector3Short& rot) {
    spawnPointReference = std::make_shared<NetworkedObject>("spawnpoint", pos.GetVector3(), rot.GetVector3(),
                                                            engine::Vector3{0, 0, 0},
                                                            std::make_shared<NetworkHashtable>());
    return spawnPointReference;
}

}  // namespace quelmark

// The records of this file in the type registry: their names, as carried on the wire.
QM_REFLECT(QmSpawnRecordNames) {
    (void)engine::reflect::Type<quelmark::SpawnPointBase>("SpawnPointBase");
    // With the members a map's "gamemode.json" names.
    using P = quelmark::SpawnPoint;
    engine::reflect::Type<P>("SpawnPoint")
        .Field("position", &P::position)
        .Field("rotation", &P::rotation)
        .Field("scale", &P::scale)
        .Field("team", &P::team)
        .Field("floor", &P::floor)
        .Field("ID", &P::ID)
        .Field("isUsed", &P::isUsed);
}
