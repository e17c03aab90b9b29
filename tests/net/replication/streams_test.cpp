/*
 * Pins the byte layout of the stream records, animation curves and the container that carries a
 * record with its type. Most tests write a record, read it into a fresh one and compare fields and
 * byte counts, which catches a change made on one side alone. The curve tests at the end also need
 * the type registry, because a networked value finds its class by the name written in front of it.
 * Their fixture sets that registry up and disposes of it again.
 */
#include <gtest/gtest.h>

#include "net/net_types.hpp"
#include "net/replication/modifiers.hpp"
#include "net/replication/streams.hpp"
#include "net/wire/unity_dark_rift_manager.hpp"
#include "support/engine_fixture.hpp"

using namespace quelmark;
using platform::net::MessageReader;
using platform::net::MessageWriter;

namespace {

std::vector<uint8_t> Bytes(const ISerializable& r) {
    MessageWriter w;
    r.Serialize(w);
    return w.bytes();
}

// Reads into a default-constructed T, so a field that does not travel shows its default. No bytes
// may remain, which means Deserialize takes in exactly what Serialize wrote. The optional size
// receives the byte count.
template <class T>
T RoundTrip(const T& in, size_t* size = nullptr) {
    auto b = Bytes(in);
    if (size) *size = b.size();
    MessageReader r(b.data(), b.size());
    T out;
    out.Deserialize(r);
    EXPECT_EQ(r.remaining(), 0u);
    return out;
}

AnimationUpdate UpdateOf(std::initializer_list<Parameter> ps) { return AnimationUpdate(ps); }

}  // namespace

// Ties each field to its place in the 89-byte form of a stream without animators, then repeats the
// trip with one animator.
TEST(StreamRecords, OperatorStreamLayoutAndStance) {
    OperatorStream s;
    s.isCurrentlyUsed = true;
    s.position = {1, 2, 3};
    s.velocity = {7, 8, 9};
    s.fwdVector = {0, 0, 1};
    s.health = 55;
    s.state = ModifyTransformState::Slide;
    s.stanceState = StanceState::Grapple;
    size_t size = 0;
    auto b = Bytes(s);
    // base 1, three vectors 36, animator count 4, three floats 12, two vectors 24, two floats 8, two uint16 4
    EXPECT_EQ(b.size(), 1u + 36 + 4 + 12 + 24 + 8 + 4);
    // The flag byte and three vectors fill offsets 0 to 36, so the animator count is at 37 to 40.
    // Its first and last bytes are checked.
    EXPECT_EQ(b[1 + 36], 0);  // empty animators: int32 count 0
    EXPECT_EQ(b[1 + 36 + 3], 0);
    // The stance is the last field, high byte first: 0, then 4.
    EXPECT_EQ(b[b.size() - 2], 0);
    EXPECT_EQ(b[b.size() - 1], 4);  // Grapple as uint16 4
    OperatorStream out = RoundTrip(s, &size);
    EXPECT_TRUE(out.isCurrentlyUsed);
    EXPECT_EQ(out.stanceState, StanceState::Grapple);
    EXPECT_EQ(out.state, ModifyTransformState::Slide);
    EXPECT_EQ(out.velocity, (engine::Vector3{7, 8, 9}));  // velocity travels after fwdVector
    EXPECT_EQ(out.fwdVector, (engine::Vector3{0, 0, 1}));

    s.animators.push_back(UpdateOf({Parameter(11, 1.5f, AnimatorParameterType::Float)}));
    OperatorStream withAnim = RoundTrip(s);
    ASSERT_EQ(withAnim.animators.size(), 1u);
    EXPECT_EQ(std::get<float>(*withAnim.animators[0].parameters[0].value), 1.5f);
    // Turning to writing also empties the animator list, so updates from an earlier pass are not
    // sent a second time.
    s.EnableWriting();
    EXPECT_TRUE(s.animators.empty());
    EXPECT_TRUE(s.isWriting);
    EXPECT_FALSE(s.isReading);
}

TEST(StreamRecords, SmallRecordsRoundTrip) {
    ThrowableStream t;
    t.velocity = {1, 0, 0};
    t.health = 3;
    size_t size = 0;
    EXPECT_EQ(RoundTrip(t, &size).health, 3);
    // One flag byte, three vectors of 12 bytes and a four-byte health make 41.
    EXPECT_EQ(size, 1u + 36 + 4);

    DroneStream d;
    d.state = ModifyTransformState::DroneJump;
    d.endPosition = {4, 5, 6};
    DroneStream dOut = RoundTrip(d, &size);
    // The 48 bytes are four vectors and the closing two are the state, for 59 bytes in all.
    EXPECT_EQ(size, 1u + 48 + 8 + 2);
    EXPECT_EQ(dOut.state, ModifyTransformState::DroneJump);
    EXPECT_EQ(dOut.endPosition, (engine::Vector3{4, 5, 6}));

    AmmoPickupStream a;
    // A new pickup record starts out enabled, so false after the trip can only have come from the
    // wire.
    a.enabled = false;
    EXPECT_FALSE(RoundTrip(a, &size).enabled);
    EXPECT_EQ(size, 2u);
}

TEST(StreamRecords, FreeForAllKeepsOnlyWhatTravels) {
    NetworkHashtable data;
    data.keys.push_back("k");
    data.values.push_back(std::make_shared<NetworkedValue>());
    FreeForAllStream s(90, MatchState::GamePhase, data);
    s.highestKills = 12;
    size_t size = 0;
    FreeForAllStream out = RoundTrip(s, &size);
    // Eight bytes hold the time left and the highest kills. The phase and the one-entry table set
    // above are not written, so the reader ends up with the default phase and an empty table.
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(out.timeLeft, 90u);
    EXPECT_EQ(out.highestKills, 12u);
    EXPECT_EQ(out.currentState, MatchState::WaitingForMorePlayersInLobbyPhase);
    EXPECT_EQ(out.matchData.size(), 0u);
}

TEST(StreamRecords, KeyframeWritesTangentsSwapped) {
    // The constructor takes value, time, out tangent, in tangent, so 1, 2, 3, 4 goes out as 1, 2,
    // 4, 3. The reader has to swap in the same way: both tangents are floats, so a mismatch would
    // exchange them without any size error.
    NetworkedKeyframe k(1, 2, 3, 4);
    MessageWriter w;
    k.Serialize(w);
    MessageReader r(w.bytes());
    EXPECT_EQ(r.ReadSingle(), 1);
    EXPECT_EQ(r.ReadSingle(), 2);
    EXPECT_EQ(r.ReadSingle(), 4);  // inTangent first
    EXPECT_EQ(r.ReadSingle(), 3);
    NetworkedKeyframe out = RoundTrip(k);
    EXPECT_EQ(out.value, 1);
    EXPECT_EQ(out.time, 2);
    EXPECT_EQ(out.outTangent, 3);
    EXPECT_EQ(out.inTangent, 4);
}

TEST(StreamRecords, CurveCopiesAndConverts) {
    // The engine key is ordered time, value, in tangent, out tangent. The first key therefore has
    // value 1 at time 0, in tangent 0.5 and out tangent 0.25.
    engine::AnimationCurve curve({engine::Keyframe{0, 1, 0.5f, 0.25f}, engine::Keyframe{2, 3, 0, 0}});
    NetworkedAnimationCurve nc(curve);
    ASSERT_EQ(nc.length(), 2);
    EXPECT_EQ(nc.keys[0]->outTangent, 0.25f);
    EXPECT_EQ(nc.keys[0]->inTangent, 0.5f);
    // Asking for another length has no effect; the count follows the keys.
    nc.SetLength(7);
    EXPECT_EQ(nc.length(), 2);
    engine::AnimationCurve back = nc.ToAnimationCurve();
    EXPECT_FLOAT_EQ(back.Evaluate(2), 3);
    EXPECT_EQ(back.keys[0].inTangent, 0.5f);
    // A null curve gives an empty record instead of failing.
    EXPECT_EQ(NetworkedAnimationCurve(static_cast<const engine::AnimationCurve*>(nullptr)).length(), 0);

    auto copy = std::dynamic_pointer_cast<NetworkedAnimationCurve>(nc.CreateFrom(&nc));
    ASSERT_TRUE(copy);
    // The vectors compare equal because both hold the same key pointers. The list itself is
    // separate, so removing a key from the copy leaves the source at two, but changing a key's
    // fields would show in both.
    EXPECT_EQ(copy->keys, nc.keys);
    copy->keys.pop_back();
    EXPECT_EQ(nc.length(), 2);
    Vector3Short other;
    // A source of another type gives null, so callers have to test the result.
    EXPECT_EQ(nc.CreateFrom(&other), nullptr);

    EXPECT_EQ(RoundTrip(nc).keys[1]->value, 3);
    auto shortened = Modifiers::Shorten(curve);  // the helpers' curve form: the same keys, a new record
    ASSERT_EQ(shortened->length(), 2);
    // Here the key objects are new ones, while the bytes written from them are the same.
    EXPECT_NE(shortened->keys[0], nc.keys[0]);
    EXPECT_EQ(Bytes(*shortened), Bytes(nc));
    nc.Dispose();
    EXPECT_EQ(nc.length(), 0);
}

TEST(StreamRecords, ContainerPicksRecordByType) {
    StreamContainer c(StreamObjectType::CCTV, *Guid::Parse("00112233-4455-6677-8899-aabbccddeeff"), "p1");
    // A container has no bytes for a missing stream, so writing it before UpdateStream throws.
    EXPECT_THROW(Bytes(c), std::logic_error);
    c.UpdateStream(StreamCreator::CreateNewStream(StreamObjectType::CCTV));
    c.stream->isCurrentlyUsed = true;
    auto b = Bytes(c);
    // The id "p1" takes eight bytes, a four-byte length and two bytes for each character. The
    // final byte is the used flag, which is all that the plain record chosen for CCTV writes.
    EXPECT_EQ(b.size(), 2u + 4 + 16 + 4 + 4 + 1);  // one byte after the playerID string
    StreamContainer out = RoundTrip(c);
    EXPECT_EQ(out.streamObjectType, StreamObjectType::CCTV);
    EXPECT_EQ(out.playerID, "p1");
    EXPECT_EQ(out.gameobjectID, c.gameobjectID);
    ASSERT_TRUE(out.stream);
    EXPECT_STREQ(out.stream->TypeName(), "DarkRiftStream");
    EXPECT_TRUE(out.stream->isCurrentlyUsed);

    // Types without a record of their own fall back to the base record. Reader and writer both
    // depend on this mapping, since the reader creates the record from the type it has just read.
    struct Case {
        StreamObjectType type;
        const char* name;
    } cases[] = {{StreamObjectType::Operator, "OperatorStream"}, {StreamObjectType::AmmoPickup, "AmmoPickupStream"},
                 {StreamObjectType::Throwable, "ThrowableStream"}, {StreamObjectType::Drone, "DroneStream"},
                 {StreamObjectType::NotBuildIn, "DarkRiftStream"}, {StreamObjectType::DeathCamera, "DarkRiftStream"}};
    for (auto& k : cases) EXPECT_STREQ(StreamCreator::CreateNewStream(k.type)->TypeName(), k.name);
    auto pickup = std::dynamic_pointer_cast<AmmoPickupStream>(StreamCreator::CreateNewStream(StreamObjectType::AmmoPickup));
    EXPECT_TRUE(pickup->enabled);

    // The missing byte is the nested record's flag, so the container's own fields read well and
    // the failure comes from inside the stream.
    MessageReader shortReader(b.data(), b.size() - 1);
    StreamContainer truncated;
    EXPECT_THROW(truncated.Deserialize(shortReader), platform::net::WireError);
}

TEST(StreamRecords, TriggerParameterIsOneBoolByte) {
    // The bytes are a one-byte count, a two-byte type, the four-byte id 5 and one byte for true.
    auto b = Bytes(UpdateOf({Parameter(5, true, AnimatorParameterType::Trigger)}));
    EXPECT_EQ(b, (std::vector<uint8_t>{1, 0, 9, 0, 0, 0, 5, 1}));
}

// Sets up the type registry that a networked value needs to turn a written name back into a class.
class CurveValueTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterNetTypes();
        auto* go = engine::GameObject::Create("registry");
        auto* manager = go->AddComponent<UnityDarkRiftManager>();
        // The names have to be on the manager before Initialize runs, and the net types have to be
        // registered before the names are collected.
        manager->customSerializeableTypeNames = DarkRiftManager::InitializeForUnity();
        manager->Initialize();
    }
    void TearDown() override {
        // The registry is reached through static calls and would outlive the test, so it is
        // disposed of before the engine goes down.
        DarkRiftManager::Dispose();
        EngineTest::TearDown();
    }
};

TEST_F(CurveValueTest, TravelsAsNetworkedValueUnderItsBoundName) {
    // The line runs from 0 at time 0 to 2 at time 1, so halfway it gives 1.
    auto curve = std::make_shared<NetworkedAnimationCurve>(engine::AnimationCurve::Linear(0, 0, 1, 2));
    MessageWriter w;
    // Writing the name and then the record by hand shows the form NetworkedValue expects. The
    // second half lets NetworkedValue write it itself.
    w.Write(std::string("AnimationCurve"));
    curve->Serialize(w);
    MessageReader r(w.bytes());
    NetworkedValue v;
    v.Deserialize(r);
    std::shared_ptr<NetworkedAnimationCurve> out;
    ASSERT_TRUE(v.TryGetValue(out));
    ASSERT_TRUE(out);
    EXPECT_FLOAT_EQ(out->ToAnimationCurve().Evaluate(0.5f), 1);

    NetworkedValue boxed(curve);
    MessageWriter w2;
    boxed.Serialize(w2);
    MessageReader r2(w2.bytes());
    NetworkedValue back;
    back.Deserialize(r2);
    ASSERT_TRUE(back.TryGetValue(out));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->length(), 2);
}
