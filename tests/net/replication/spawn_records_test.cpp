/*
 * Checks the byte form of spawn points and the object a server makes from one. A filled point and
 * its hand-built bytes are shared by the write, read and truncation tests, so a layout change has
 * to be made in both. Reading is strict: values outside the enums and short input end in
 * exceptions.
 */
#include <gtest/gtest.h>

#include "net/replication/spawn_records.hpp"
#include "net/support/wire_bytes.hpp"
#include "support/log_capture.hpp"

using namespace quelmark;
using namespace quelmark::wire_bytes;

namespace {

Bytes Vec(float x, float y, float z) { return Cat({F32(x), F32(y), F32(z)}); }

SpawnPoint Point() {
    SpawnPoint p;
    p.position = Vector3Short(1, 2, 3);
    p.rotation = Vector3Short(0, 90, 0);
    p.scale = Vector3Short(1, 1, 1);
    p.floor = Floor::SecondFloor;
    p.team = PlayerSide::Defender;
    p.ID = 7;
    p.isUsed = true;
    return p;
}

// Nine floats and two uint16 values make 40 bytes. ID 7 and isUsed have no bytes here, so a reader
// keeps its own defaults for them.
const Bytes kPointBytes = Cat({Vec(1, 2, 3), Vec(0, 90, 0), Vec(1, 1, 1), U16(2), U16(2)});

}  // namespace

TEST(SpawnPointWire, TransformThenFloorThenSide) {
    EXPECT_EQ(Written(Point()), kPointBytes);
    SpawnPointBase base(Point());
    EXPECT_EQ(Written(base), Cat({Vec(1, 2, 3), Vec(0, 90, 0), Vec(1, 1, 1)}));
}

TEST(SpawnPointWire, ReadBackKeepsTransformFloorAndSideButNotIdOrUse) {
    MessageReader r(kPointBytes.data(), kPointBytes.size());
    SpawnPoint p;
    p.Deserialize(r);
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_EQ(p.position.y, 2.0f);
    EXPECT_EQ(p.rotation.y, 90.0f);
    EXPECT_EQ(p.floor, Floor::SecondFloor);
    EXPECT_EQ(p.team, PlayerSide::Defender);
    EXPECT_EQ(p.ID, 0);
    EXPECT_FALSE(p.isUsed);
    EXPECT_EQ(p.spawnPointReference, nullptr);
}

TEST(SpawnPointWire, FloorOrSideOutsideItsValuesIsRefused) {
    struct Case {
        uint16_t floor, side;
        const char* field;
    };
    // Each case breaks one field and keeps the other valid, so the field named in the error shows
    // which check fired.
    for (Case c : {Case{6, 1, "floor"}, Case{0, 3, "team"}}) {
        Bytes b = Cat({Vec(0, 0, 0), Vec(0, 0, 0), Vec(0, 0, 0), U16(c.floor), U16(c.side)});
        MessageReader r(b.data(), b.size());
        SpawnPoint p;
        try {
            p.Deserialize(r);
            ADD_FAILURE() << c.field;
        } catch (const FieldError& e) {
            EXPECT_EQ(e.field(), c.field);
        }
    }
}

TEST(SpawnPointWire, TruncatedPointIsAWireError) {
    // With 39 of 40 bytes, the final uint16 has one byte left and cannot be read.
    Bytes b(kPointBytes.begin(), kPointBytes.end() - 1);
    MessageReader r(b.data(), b.size());
    SpawnPoint p;
    EXPECT_THROW(p.Deserialize(r), WireError);
}

TEST(SpawnPoint, ServerObjectHasZeroScaleAndIsKept) {
    SpawnPoint p;
    NetworkedObjectPtr o = p.CreateSpawnPointObject(Vector3Short(1, 2, 3), Vector3Short(0, 45, 0));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(p.spawnPointReference, o);
    EXPECT_EQ(o->objectID, "spawnpoint");
    EXPECT_EQ(o->position.z, 3.0f);
    EXPECT_EQ(o->rotation.y, 45.0f);
    // The scale is zero on the created object, whatever scale the point has.
    EXPECT_EQ(o->scale.x, 0.0f);
    EXPECT_EQ(o->scale.y, 0.0f);
    ASSERT_NE(o->instantiationData, nullptr);
    EXPECT_EQ(o->instantiationData->size(), 0u);
}
