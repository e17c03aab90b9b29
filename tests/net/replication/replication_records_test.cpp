/*
 * Pins the byte layout of the spawn, health, animation, wall, hit and ping records and checks that
 * they read back. A test serialises a record with Written and compares the result with bytes
 * joined by Cat from Str, GuidBytes and F, or hands the bytes to ReadBack, which fills a fresh
 * record from them. Malformed input is expected to throw WireError. The tests share nothing but
 * the constant kId; the animation update test runs on the ReplicationTest fixture because it also
 * counts logged errors.
 */
#include <gtest/gtest.h>

#include "net/protocol/hit_records.hpp"
#include "net/support/replication_fakes.hpp"

using namespace quelmark;
using namespace replication_test;
using Bytes = std::vector<uint8_t>;

namespace {

// Parse's result is dereferenced unchecked, so the text must be a valid Guid. Some records below
// carry it as raw bytes (GuidBytes), others as text (ToString), and the two forms are not
// interchangeable on the wire.
const Guid kId = *Guid::Parse("00112233-4455-6677-8899-aabbccddeeff");

Bytes GuidBytes(const Guid& g) {
    MessageWriter w;
    g.WriteBytes(w);
    return w.bytes();
}
Bytes F(float x, float y, float z) {
    MessageWriter w;
    w.Write(x);
    w.Write(y);
    w.Write(z);
    return w.bytes();
}

// T needs a default constructor. Unread bytes are not an error here: a test that wants to prove
// that the record ends exactly must pass `left` and compare it with 0.
template <class T>
T ReadBack(const Bytes& bytes, size_t* left = nullptr) {
    MessageReader r(bytes.data(), bytes.size());
    T t;
    t.Deserialize(r);
    if (left) *left = r.remaining();
    return t;
}

}  // namespace

TEST(ReplicationRecords, ObjectRecordsGoldenBytes) {
    NetworkBaseClass base("p", kId);
    EXPECT_EQ(Written(base), Cat({Str("p"), GuidBytes(kId)}));

    NetworkedObject o("1998", {1, 2, 3}, {0, 270, 0}, {1, 1, 1}, nullptr);
    o.playerID = "p";
    o.gameobjectID = kId;
    // The constructor was given a null table, yet the record holds one, which is why the expected
    // bytes below contain an empty NetworkHashtable.
    ASSERT_TRUE(o.instantiationData);
    Bytes expected = Cat({Str("1998"), F(1, 2, 3), F(0, 270, 0), F(1, 1, 1), Written(NetworkHashtable()), Str("p"),
                          GuidBytes(kId), {0}, Str("")});
    EXPECT_EQ(Written(o), expected);

    // The reserved text is read and ignored whatever it holds.
    Bytes withText = Cat({Bytes(expected.begin(), expected.end() - 4), Str("xyz")});
    // The index counts back from the end: "xyz" takes 4 length bytes and 6 text bytes, so the byte
    // before those ten is the flag.
    withText[withText.size() - 4 - 6 - 1] = 1;  // the reserved flag set
    // Starts at a value other than 0 so that the check below cannot pass unless ReadBack has set
    // it.
    size_t left = 99;
    auto back = ReadBack<NetworkedObject>(withText, &left);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(back.objectID, "1998");
    EXPECT_EQ(back.rotation.y, 270);
    EXPECT_EQ(back.gameobjectID, kId);
    EXPECT_EQ(back.instantiationData->size(), 0u);
}

TEST(ReplicationRecords, SpawnRecordsAreEqualByObjectId) {
    NetworkedObject a, b;
    a.gameobjectID = b.gameobjectID = kId;
    // The two records now differ in objectID and playerID and must still compare equal, as
    // gameobjectID alone decides.
    a.objectID = "x";
    b.playerID = "other";
    EXPECT_TRUE(a == b);
    b.gameobjectID = Guid::NewGuid();
    EXPECT_FALSE(a == b);
}

TEST(ReplicationRecords, ServerObjectHasNoOwnerEvenWhenAPlayerCarriesTheMatchId) {
    Match match;
    match.matchID = "m1";
    auto p = std::make_shared<MatchPlayer>();
    p->playerID = "m1";
    match.players.push_back(p);
    NetworkedObject o;
    o.playerID = "m1";
    // Preset to a real player to show that a failed lookup clears the output and does not leave
    // the old owner in it.
    MatchPlayerPtr owner = p;
    EXPECT_FALSE(o.TryGetOwner(match, owner));
    EXPECT_EQ(owner, nullptr);
    // The new ID begins with the match's ID, so this also shows that the whole ID is compared and
    // not just its start.
    o.playerID = "m1x";
    p->playerID = "m1x";
    EXPECT_TRUE(o.TryGetOwner(match, owner));
    EXPECT_EQ(owner, p);
}

TEST(ReplicationRecords, HealthAndDeathRecordsCarryGuidText) {
    DecreaseHealthEvent d(2.5f, "off", {1, 0, 0}, kId);
    // 2.5f is 0x40200000, sent high byte first. On the wire the Guid text comes before the
    // direction, the reverse of the constructor's order.
    EXPECT_EQ(Written(d), Cat({{0x40, 0x20, 0, 0}, Str("off"), Str(kId.ToString()), F(1, 0, 0)}));
    EXPECT_EQ(ReadBack<DecreaseHealthEvent>(Written(d)).gameobjectID, kId);

    PlayerDiedEvent died("o", "v", "w", kId, Guid(), {0, 0, 1}, true);
    size_t left = 1;
    auto back = ReadBack<PlayerDiedEvent>(Written(died), &left);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(back.gameobjectIDOfPlayerWhoDied, kId);
    EXPECT_TRUE(back.headshot);

    Bytes bad = Cat({{0, 0, 0, 0}, Str("p"), Str("not-a-guid")});
    EXPECT_THROW(ReadBack<AddHealthEvent>(bad), WireError);
}

TEST(ReplicationRecords, AnimatorParametersByType) {
    struct Case {
        Parameter p;
        Bytes value;
    };
    const Case cases[] = {
        {Parameter(5, 1.5f, AnimatorParameterType::Float), {0x3F, 0xC0, 0, 0}},
        {Parameter(5, int32_t{-1}, AnimatorParameterType::Int), {0xFF, 0xFF, 0xFF, 0xFF}},
        {Parameter(5, true, AnimatorParameterType::Bool), {1}},
        {Parameter(5, true, AnimatorParameterType::Trigger), {1}},
    };
    for (const auto& c : cases) {
        // Two bytes of type, then four bytes of ID, here 5. The value follows with a width set by
        // the type: four bytes for Float and Int, one for Bool and Trigger.
        Bytes head = {0, static_cast<uint8_t>(c.p.parameterType), 0, 0, 0, 5};
        EXPECT_EQ(Written(c.p), Cat({head, c.value})) << c.p.parameterType;
        EXPECT_EQ(ReadBack<Parameter>(Written(c.p)).GetParameterValue(), c.p.GetParameterValue());
    }
    // A type other than the four above writes its type and ID but no value. Reading it back gives
    // an empty value and no failure.
    Parameter other;
    other.parameterType = 2;
    other.ID = 1;
    EXPECT_EQ(Written(other), (Bytes{0, 2, 0, 0, 0, 1}));
    EXPECT_FALSE(ReadBack<Parameter>(Written(other)).value.has_value());
}

TEST_F(ReplicationTest, AnimationUpdateNeverExceedsItsCount) {
    AnimationUpdate u;
    // The count is a single byte, so 255 parameters are the limit; the 256th is left out and one
    // error is logged.
    for (int i = 0; i < 256; ++i) u.parameters.emplace_back(i, true, AnimatorParameterType::Bool);
    Bytes bytes = Written(u);
    EXPECT_EQ(bytes[0], 255);
    // Each Bool parameter takes 7 bytes: 2 for the type, 4 for the ID and 1 for the value.
    EXPECT_EQ(bytes.size(), 1u + 255u * 7u);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    AnimationUpdate back;
    back.parameters.emplace_back(0, 1.0f, AnimatorParameterType::Float);
    MessageReader r(bytes.data(), bytes.size());
    back.Deserialize(r);
    EXPECT_EQ(back.parameters.size(), 256u);  // appended to what it held
}

TEST(ReplicationRecords, WallSharedIndexerBits) {
    WallSharedIndexer w(std::make_shared<std::vector<uint8_t>>(std::vector<uint8_t>{0x05, 0x80}), nullptr, "shardIndexer");
    // The lowest bit of a byte is its first index: 0x05 sets 0 and 2, and 0x80 in the second byte
    // sets 8 + 7 = 15.
    EXPECT_EQ(w.GetIndexes(), (std::vector<int32_t>{0, 2, 15}));
    EXPECT_EQ(Written(w), (Bytes{0, 0, 0, 2, 0x05, 0x80}));

    WallSharedIndexer eight(8);
    // The size is n / 8 + 1 bytes, so 8 gives 2 and 16 gives 3. With the last argument true, as
    // two lines below, the number is taken as the byte count itself.
    EXPECT_EQ(eight.byteCount(), 2u);
    EXPECT_EQ(WallSharedIndexer(16).byteCount(), 3u);
    EXPECT_EQ(WallSharedIndexer(16, nullptr, "s", true).byteCount(), 16u);
    eight.SetIndex(15);
    // Two bytes hold the indexes 0 to 15, so 16 and -1 are out of range and are ignored without an
    // error.
    eight.SetIndex(16);
    eight.SetIndex(-1);
    EXPECT_EQ(eight.GetIndexes(), (std::vector<int32_t>{15}));
    eight.UnsetIndex(15);
    EXPECT_TRUE(eight.GetIndexes().empty());

    WallSharedIndexer other(8);
    other.SetIndex(3);
    eight.UpdateValue(&other);
    EXPECT_EQ(eight.cachedBytes, other.cachedBytes);  // the same array
    // UpdateValue shared the array and did not copy it, so a reset through one indexer clears the
    // other as well.
    eight.Reset();
    EXPECT_TRUE(other.GetIndexes().empty());
}

TEST(HitRecords, RequestsStartWithTheirKind) {
    HitObjectRequest plain({0, 0, 0}, {1, 1, 1}, {0, 1, 0}, "ak", TypeOfHit::Melee);
    Bytes p = Written(plain);
    EXPECT_EQ(p.front(), 0);
    EXPECT_EQ(p.size(), 1 + 12 + Str("ak").size() + 4 + 20 + 12 + 12 + 2);
    EXPECT_EQ(Bytes(p.end() - 2, p.end()), (Bytes{0, 1}));

    HitBodyPartRequest body("pl", kId, BodyPartTypes::ArmsLegs, {0, 0, 0}, {1, 1, 1}, {0, 1, 0}, "ak", TypeOfHit::Shot);
    Bytes b = Written(body);
    EXPECT_EQ(b.front(), 1);
    EXPECT_EQ(Bytes(b.end() - 4, b.end()), (Bytes{0, 0, 0, 2}));
    MessageReader r(b.data(), b.size());
    auto back = HitObjectRequest::ReadTagged(r);
    // This has to be an ASSERT: the static_pointer_cast below checks nothing, so the kind must be
    // certain before it.
    ASSERT_EQ(back->hitType(), HitRequestType::BodyPart);
    EXPECT_EQ(std::static_pointer_cast<HitBodyPartRequest>(back)->bodyPart, BodyPartTypes::ArmsLegs);
    EXPECT_EQ(back->hitPlayerID, "pl");
    EXPECT_EQ(back->position->x, 1);

    // A default-built request cannot be written. It throws std::logic_error, the caller's mistake,
    // and not the WireError used for bad input.
    EXPECT_THROW(Written(HitObjectRequest()), std::logic_error);
}

TEST(HitRecords, VerdictCarriesGuidText) {
    HitObjectReponse v;
    v.gameobjectID = kId;
    v.weaponID = "w";
    Bytes bytes = Written(v);
    // The offset of the Guid's length: 12 bytes, the weapon's ID and one empty string come before
    // it. The text's 36 characters take two bytes each, hence 72.
    size_t at = 12 + Str("w").size() + Str("").size();
    EXPECT_EQ(Bytes(bytes.begin() + at, bytes.begin() + at + 4), (Bytes{0, 0, 0, 72}));
    EXPECT_EQ(bytes.size(), at + 4 + 72 + 12 + 4 + 12 + 2);
    EXPECT_EQ(ReadBack<HitObjectReponse>(bytes).gameobjectID, kId);
}

TEST(HitRecords, ScanOfThreeIs62Bytes) {
    ScanObjectsResult scan({kId, Guid::NewGuid(), Guid()});
    Bytes bytes = Written(scan);
    // 2 bytes of count, then 4 bytes of length and 16 of Guid for each of the three: 2 + 3 * 20 =
    // 62.
    EXPECT_EQ(bytes.size(), 62u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 2), (Bytes{0, 3}));
    auto back = ReadBack<ScanObjectsResult>(bytes);
    EXPECT_EQ(back.scannedObjects.size(), 3u);
    EXPECT_EQ(back.scannedObjects[0], kId);
    // The count promises nine Guids, but the message ends after the first one's length.
    EXPECT_THROW(ReadBack<ScanObjectsResult>(Bytes{0, 9, 0, 0, 0, 16}), WireError);
}

TEST(HitRecords, SmallRecordsRoundTrip) {
    ExplosiveHitableResult e(kId, {1, 2, 3});
    EXPECT_EQ(Written(e), Cat({GuidBytes(kId), F(1, 2, 3)}));
    PingPositionResponse ping({1, 0, 0}, "s", PingType::Plant, {0, 1, 0}, 9);
    auto back = ReadBack<PingPositionResponse>(Written(ping));
    EXPECT_EQ(back.pingType, PingType::Plant);
    EXPECT_EQ(back.physicsLayer, 9);
    EXPECT_EQ(back.senderID, "s");
    ConstructFortification c;
    c.objectID = kId;
    c.constructed = true;
    EXPECT_EQ(Written(c), Cat({Str(kId.ToString()), {1}}));
    SerializeableTransform t({1, 2, 3}, {0, 90, 0});
    // The constructor without a scale leaves it at 1, not 0.
    EXPECT_EQ(t.scale.x, 1);
    EXPECT_EQ(t.scale.z, 1);
}
