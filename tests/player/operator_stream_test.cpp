/*
 * Checks the fixed-size tick that carries an operator's pitch, yaw, lean, stance and body roll
 * from its owner to a remote copy. The plain tests work on bytes alone: a sample is written, then
 * compared with a literal or read back. The world tests spawn operators and hand each tick
 * straight to the remote controller, with no network in between. Two kinds of refusal are kept
 * apart: a full tick with a bad value is consumed and reported, a short one throws.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "player/operator_controller.hpp"
#include "player/player_world.hpp"

namespace {

using namespace player_world;

// NaN compares false with every number, so a check that only rejects values below or above a limit
// would let it through.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Uses a fresh writer per call, so each result is exactly one tick and can be joined to another or
// cut short.
std::vector<uint8_t> Bytes(const OperatorStreamSample& s) {
    MessageWriter w;
    WriteOperatorStream(w, s);
    return w.bytes();
}

// Four floats, the stance as uint16, three floats; big-endian.
TEST(OperatorStreamTest, OneTickIsThirtyBytesInTheWireOrder) {
    OperatorStreamSample s;
    s.cameraRotationX = 1;
    s.cameraRotationY = 2;
    s.leanControl = -1;
    s.leanSelector = 0.5f;
    s.stance = 4;
    s.rootRotation = engine::Quaternion{0, 0, 1, 0};  // the half-turn roll
    const std::vector<uint8_t> expected{
        0x3F, 0x80, 0x00, 0x00,  // pitch 1
        0x40, 0x00, 0x00, 0x00,  // yaw 2
        0xBF, 0x80, 0x00, 0x00,  // lean control -1
        0x3F, 0x00, 0x00, 0x00,  // lean selector 0.5
        0x00, 0x04,              // stance Grapple
        0x00, 0x00, 0x00, 0x00,  // root x
        0x00, 0x00, 0x00, 0x00,  // root y
        0x3F, 0x80, 0x00, 0x00,  // root z
    };
    EXPECT_EQ(Bytes(s), expected);
    // Four floats, a 2-byte stance and three floats make 16 + 2 + 12 = 30. The rotation's w isn't
    // sent, so the reader has to derive it.
    EXPECT_EQ(expected.size(), kOperatorStreamBytes);
}

// With w left out, the reader relies on unit length: w is the non-negative root of 1 - x² - y² -
// z². A rotation with negative w must therefore go out with all signs flipped, which is the same
// rotation. For (0, 0, -h, -h) the wire carries 0, 0, h, and 1 - 0.5 gives w = h.
TEST(OperatorStreamTest, RootRotationRoundTripsTheRestPoseAndTheHalfTurnExactly) {
    struct Case {
        const char* what;
        engine::Quaternion sent;
        engine::Quaternion arrives;
    };
    // Sine and cosine of 45 degrees, the half angle of a quarter turn.
    const float h = std::sqrt(0.5f);
    const std::vector<Case> cases{
        {"rest pose", engine::Quaternion::identity(), engine::Quaternion::identity()},
        {"half turn", engine::Quaternion{0, 0, 1, 0}, engine::Quaternion{0, 0, 1, 0}},
        // w = -0 is not negative: sent as it stands, it arrives as the same half turn.
        {"half turn written with w = -0", engine::Quaternion{0, 0, -1, -0.0f}, engine::Quaternion{0, 0, -1, 0}},
        {"quarter roll with w < 0 is sent negated", engine::Quaternion{0, 0, -h, -h}, engine::Quaternion{0, 0, h, h}},
    };
    for (const Case& c : cases) {
        OperatorStreamSample s;
        s.rootRotation = c.sent;
        const auto bytes = Bytes(s);
        MessageReader r(bytes.data(), bytes.size());
        OperatorStreamSample got;
        ASSERT_TRUE(ReadOperatorStream(r, got)) << c.what;
        EXPECT_EQ(r.remaining(), 0u);
        EXPECT_NEAR(got.rootRotation.x, c.arrives.x, 1e-6f) << c.what;
        EXPECT_NEAR(got.rootRotation.y, c.arrives.y, 1e-6f) << c.what;
        EXPECT_NEAR(got.rootRotation.z, c.arrives.z, 1e-6f) << c.what;
        EXPECT_NEAR(got.rootRotation.w, c.arrives.w, 1e-6f) << c.what;
    }
    // The two ends can be compared exactly: 0, 0, 0 leaves 1 for w squared, and z = 1 leaves 0.
    const auto rest = RootRotationFromStream(0, 0, 0);
    const auto turn = RootRotationFromStream(0, 0, 1);
    EXPECT_EQ(rest.w, 1.0f);
    EXPECT_EQ(turn.z, 1.0f);
    EXPECT_EQ(turn.w, 0.0f);
}

TEST(OperatorStreamTest, BadTicksAreIgnoredWithOneWarningAndShortOnesRefused) {
    testing_support::LogCapture log;
    OperatorStreamSample good;
    good.cameraRotationX = 10;
    struct Case {
        const char* what;
        float pitch;
        uint16_t stance;
    };
    // Stance 5 is one past Grapple, which is 4 on the wire; 65535 is the largest uint16.
    for (const Case& c : {Case{"pitch not a number", kNaN, 0}, Case{"stance 5", 0, 5}, Case{"stance 65535", 0, 65535}}) {
        OperatorStreamSample bad;
        bad.cameraRotationX = c.pitch;
        bad.stance = c.stance;
        auto bytes = Bytes(bad);
        const auto next = Bytes(good);
        // A good tick follows the bad one, 60 bytes in all. If the refusal left other than 30, the
        // next read would start mid-tick and take the wrong bytes for pitch.
        bytes.insert(bytes.end(), next.begin(), next.end());
        MessageReader r(bytes.data(), bytes.size());
        OperatorStreamSample got;
        // Cleared for each case, so the count of 1 belongs to this tick alone.
        log.Clear();
        EXPECT_FALSE(ReadOperatorStream(r, got)) << c.what;
        EXPECT_EQ(log.Count(engine::LogType::Warning), 1) << c.what;
        EXPECT_EQ(r.remaining(), kOperatorStreamBytes) << c.what << ": the tick's bytes are consumed";
        ASSERT_TRUE(ReadOperatorStream(r, got));
        EXPECT_EQ(got.cameraRotationX, 10.0f);
    }
    const auto bytes = Bytes(good);
    // With 29 bytes the size must be checked before the first field is read, as all 29 have to
    // remain after the throw.
    MessageReader shortReader(bytes.data(), bytes.size() - 1);
    OperatorStreamSample got;
    EXPECT_THROW(ReadOperatorStream(shortReader, got), WireError);
    EXPECT_EQ(shortReader.remaining(), kOperatorStreamBytes - 1) << "nothing is read of a short tick";
}

class OperatorStreamWorld : public PlayerWorldTest {
protected:
    // Counts instead of searching, so a name listed twice shows as 2.
    static int Occurrences(const AnimationNetwork& a, const std::string& name) {
        return static_cast<int>(std::count(a.parametersToIgnore.begin(), a.parametersToIgnore.end(), name));
    }
};

// The owner raises stanceStateChanged once per change, at the stream tick; the remote copy
// follows pitch, lean, stance and body roll and raises it once too.
TEST_F(OperatorStreamWorld, RemoteCopyFollowsTheOwnersStream) {
    PlayerEntity* mine = SpawnLocalReady();
    PlayerEntity* copy = SpawnRemoteReady();
    ASSERT_TRUE(mine && copy);
    OperatorController* owner = mine->operatorNetwork.get();
    OperatorController* remote = copy->operatorNetwork.get();
    ASSERT_TRUE(owner && remote);
    std::vector<StanceState> ownerRaised, remoteRaised;
    owner->stanceStateChanged->AddListener([&](StanceState s) { ownerRaised.push_back(s); });
    remote->stanceStateChanged->AddListener([&](StanceState s) { remoteRaised.push_back(s); });

    owner->leanControl = 0.75f;
    owner->leanSelector = -1;
    // Set on the movement controller's field, so it is the owner's WriteToStream that has to
    // notice the change, raise the event and send the stance.
    mine->movementController->m_stanceState = StanceState::Crouch;
    mine->masterParent->SetLocalRotation(engine::Quaternion{0, 0, 1, 0});
    // The second tick repeats the same values. Raising the event per tick instead of per change
    // would leave two entries in the vectors.
    for (int tick = 0; tick < 2; ++tick) {
        MessageWriter w;
        owner->WriteToStream(w);
        ASSERT_EQ(w.length(), kOperatorStreamBytes);
        MessageReader r(w.bytes().data(), w.length());
        remote->ReadFromStream(r);
        EXPECT_EQ(r.remaining(), 0u);
    }
    EXPECT_EQ(ownerRaised, std::vector<StanceState>{StanceState::Crouch});
    EXPECT_EQ(remoteRaised, std::vector<StanceState>{StanceState::Crouch});
    EXPECT_EQ(remote->leanControl, 0.75f);
    EXPECT_EQ(remote->leanSelector, -1.0f);
    EXPECT_EQ(remote->stanceState, StanceState::Crouch);
    EXPECT_EQ(copy->movementController->stanceState(), StanceState::Crouch);
    const engine::Quaternion roll = copy->masterParent->localRotation();
    // Only the size of z is compared, since a quaternion and its negation are the same rotation.
    EXPECT_NEAR(std::abs(roll.z), 1.0f, 1e-6f);
    EXPECT_NEAR(roll.w, 0.0f, 1e-6f);
    engine::Camera* cam = mine->GetComponentInChildren<engine::Camera>();
    ASSERT_TRUE(cam);
    // Pitch and yaw aren't set by this test; they are expected to come from the owner's camera,
    // which no frame has moved since the ticks.
    EXPECT_NEAR(remote->cameraRotationX, cam->transform().eulerAngles().x, 1e-4f);
    EXPECT_NEAR(remote->cameraRotationY, cam->transform().eulerAngles().y, 1e-4f);
    // The listeners hold references to the local vectors, so they are removed before those go out
    // of scope.
    owner->stanceStateChanged->RemoveAllListeners();
    remote->stanceStateChanged->RemoveAllListeners();
}

// A name on parametersToIgnore is kept out of the stream. Entering Grapple takes both names off
// and leaving it puts them back: over Crouch, Grapple, Grapple, Stand the count of "Forward" goes
// 1, 0, 0, 1.
TEST_F(OperatorStreamWorld, TheBodyBlendValuesStreamOnlyWhileGrappling) {
    PlayerEntity* copy = SpawnRemoteReady();
    ASSERT_TRUE(copy);
    OperatorController* remote = copy->operatorNetwork.get();
    AnimationNetwork* anim = copy->animationNetwork.get();
    ASSERT_TRUE(remote && anim);
    anim->AddParametersToIgnore({"Forward", "Right"});
    // Sets nothing but the stance in a default sample, so a change in the list can be put down to
    // the stance.
    auto feed = [&](StanceState s) {
        OperatorStreamSample sample;
        sample.stance = static_cast<uint16_t>(s);
        const auto bytes = Bytes(sample);
        MessageReader r(bytes.data(), bytes.size());
        remote->ReadFromStream(r);
    };
    feed(StanceState::Crouch);
    EXPECT_EQ(Occurrences(*anim, "Forward"), 1) << "between two non-grapple stances the list is untouched";
    feed(StanceState::Grapple);
    EXPECT_EQ(Occurrences(*anim, "Forward"), 0);
    EXPECT_EQ(Occurrences(*anim, "Right"), 0);
    feed(StanceState::Grapple);
    EXPECT_EQ(Occurrences(*anim, "Forward"), 0);
    feed(StanceState::Stand);
    EXPECT_EQ(Occurrences(*anim, "Forward"), 1);
    EXPECT_EQ(Occurrences(*anim, "Right"), 1);
}

}  // namespace
