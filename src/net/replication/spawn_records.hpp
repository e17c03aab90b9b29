#pragma once
// Spawn-point records of the map data: the bare transform (SpawnPointBase) and a side's spawn
// point with its floor (SpawnPoint). The server object made for a point is local; on the wire
// a point is its three vectors, then floor and side as unsigned 16-bit.

#include <cstdint>
#include <memory>

#include "net/protocol/hit_records.hpp"
#include "net/protocol/match_records.hpp"
#include "net/replication/replication_records.hpp"
#include "net/wire/records.hpp"

namespace quelmark {

enum class Floor : int32_t {
    Basement = 0,
    GroundFloor = 1,
    SecondFloor = 2,
    ThirdFloor = 3,
    FourthFloor = 4,
    FifthFloor = 5,
};

// A transform that travels as position, rotation and scale (three Vector3Short).
class SpawnPointBase : public SerializeableTransform, public ISerializable {
public:
    SpawnPointBase() = default;
    explicit SpawnPointBase(const SerializeableTransform& t) : SerializeableTransform(t) {}

    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s("position", position);
        s("rotation", rotation);
        s("scale", scale);
    }
};

class SpawnPoint : public SpawnPointBase {
public:
    PlayerSide team = PlayerSide::None;  // the side that spawns here
    Floor floor = Floor::Basement;
    int32_t ID = 0;                      // never on the wire
    bool isUsed = false;                 // never on the wire
    NetworkedObjectPtr spawnPointReference;  // the server object made for it; local

    // Makes the point's server object ("spawnpoint", the given position and rotation, scale
    // zero, an empty instantiation table), keeps it in spawnPointReference and returns it.
    virtual NetworkedObjectPtr CreateSpawnPointObject(const Vector3Short& position, const Vector3Short& rotation);

    // The transform, floor u16, team u16.
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        SpawnPointBase::Fields(s);
        s.Enum("floor", floor, kU16, Floor::Basement, Floor::FifthFloor);
        s.Enum("team", team, kU16, PlayerSide::None, PlayerSide::Defender);
    }
};
using SpawnPointPtr = std::shared_ptr<SpawnPoint>;

}  // namespace quelmark
