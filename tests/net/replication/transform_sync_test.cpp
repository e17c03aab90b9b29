/*
 * Checks how character, rigid body and transform components make a copy follow its owner over a
 * network stream. Tests build either side with Make, start it with Spawn where needed, and hand it
 * bytes through its view or directly through Read. Reading fills queues and targets, and the
 * frames run afterwards move the object, so queues are checked straight after a read and most
 * positions after Frames. A section must be written in exactly the order its component reads it.
 */
#include <gtest/gtest.h>

#include "engine/physics.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "net/replication/transform_sync.hpp"
#include "stream_test_view.hpp"
#include "support/engine_fixture.hpp"

using namespace quelmark;
using engine::Vector3;
using platform::net::MessageReader;
using platform::net::MessageWriter;
using testing_support::TestStreamView;

namespace {

class TransformSyncTest : public testing_support::EngineTest {
protected:
    // Builds an object whose view has the new C as its sole partner; `mine` makes it the owner or
    // a copy. Callers run Spawn themselves, so that fields such as resetPositionInGamePhase or
    // lerpTimeInState can be filled in beforehand.
    template <class C>
    C* Make(bool mine, Vector3 at = {}) {
        auto* go = engine::GameObject::Create(mine ? "owner" : "copy");
        go->transform().SetPosition(at);
        auto* v = go->AddComponent<TestStreamView>();
        v->mine = mine;
        auto* c = go->AddComponent<C>();
        v->partners = {c};
        return c;
    }
    // The character section as the server relays it.
    static std::vector<uint8_t> CharacterSection(const std::vector<Vector3>& snapshots, float speed = 2,
                                                 Vector3 euler = {}, float height = 1.8f) {
        MessageWriter w;
        w.Write(static_cast<int32_t>(snapshots.size()));
        uint32_t tick = 1;
        for (auto& p : snapshots) InterpolationData(p, speed, ModifyTransformState::None, tick++).Serialize(w);
        Vector3Short(euler).Serialize(w);
        w.Write(height);
        return w.bytes();
    }
    // Feeds the component directly, past its view. Bytes left over mean that the section and its
    // reader disagree on the layout, which would shift whatever followed in a longer stream.
    static void Read(ISynchronizeView* c, const std::vector<uint8_t>& b) {
        MessageReader r(b.data(), b.size());
        c->ReadFromStream(r);
        EXPECT_EQ(r.remaining(), 0u);
    }
    static std::vector<Vector3> Line(float from, int n) {
        std::vector<Vector3> out;
        for (int i = 0; i < n; ++i) out.push_back({from + float(i), 0, 0});
        return out;
    }
};

}  // namespace

TEST_F(TransformSyncTest, CharacterCopyQueuesForwardAndDropsBackward) {
    auto* c = Make<CharacterControllerNetwork>(false);
    c->GetComponent<TestStreamView>()->Spawn();
    // Nothing waiting: every direction is taken.
    Read(c, CharacterSection({{-1, 0, 0}, {2, 0, 0}}));
    EXPECT_EQ(c->clientMovePositions.size(), 2u);
    // Walking toward R = (2,0,0): behind R is dropped, beyond it is queued.
    c->clientMovePositions.pop_front();
    Read(c, CharacterSection({{1, 0, 0}, {3, 0, 0}}));
    // No frame has run, so the queue holds (2,0,0), left after the pop, and (3,0,0); keeping
    // (1,0,0) would make three.
    ASSERT_EQ(c->clientMovePositions.size(), 2u);
    EXPECT_EQ(c->clientMovePositions.back().position, (Vector3{3, 0, 0}));
    EXPECT_FLOAT_EQ(c->height(), 1.8f);
}

TEST_F(TransformSyncTest, CharacterCopyFlushesOnTheTwentyFirst) {
    auto* c = Make<CharacterControllerNetwork>(false);
    c->GetComponent<TestStreamView>()->Spawn();
    Read(c, CharacterSection(Line(1, 20)));
    ASSERT_EQ(c->clientMovePositions.size(), 20u);
    // Twenty entries may wait. The next snapshot, x = 21, empties the queue and puts the copy on
    // itself at once, and x = 22 from the same section isn't queued behind it.
    Read(c, CharacterSection({{21, 0, 0}, {22, 0, 0}}));
    EXPECT_TRUE(c->clientMovePositions.empty());
    EXPECT_EQ(c->transform().position(), (Vector3{21, 0, 0}));
    EXPECT_EQ(c->newPos, (Vector3{21, 0, 0}));
}

TEST_F(TransformSyncTest, TwoClientsCharacterFollowsOwnerOncePerPhysicsStep) {
    auto* owner = Make<CharacterControllerNetwork>(true);
    auto* copy = Make<CharacterControllerNetwork>(false);
    owner->GetComponent<TestStreamView>()->Spawn();
    copy->GetComponent<TestStreamView>()->Spawn();
    owner->transform().SetEulerAngles({0, 90, 0});
    // The server relays the owner's section with the snapshots it learnt from its queue.
    auto ownerBytes = owner->GetComponent<TestStreamView>()->WriteStream();
    // The owner's own bytes hold no snapshot list, so a count of one and the snapshot go in front
    // of them to make up the section a copy reads.
    MessageWriter relayed;
    relayed.Write(int32_t{1});
    InterpolationData({0.5f, 0, 0}, 1, ModifyTransformState::None, 1).Serialize(relayed);
    relayed.WriteRaw(ownerBytes.data(), ownerBytes.size());
    copy->GetComponent<TestStreamView>()->ReadStream(relayed.bytes());
    EXPECT_EQ(copy->newRot(), (Vector3{0, 90, 0}));
    const int64_t steps = runtime().clock.fixedStepCount;
    Frames(2);
    // The bounds below hold for a single physics step, hence the stop on another number. The
    // snapshot lies at x = 0.5, which the copy may reach but not pass.
    ASSERT_EQ(runtime().clock.fixedStepCount - steps, 1);
    // One movement step per physics step at half the recorded speed plus the correction.
    EXPECT_TRUE(copy->clientMovePositions.empty());
    EXPECT_GT(copy->transform().position().x, 0.0f);
    EXPECT_LE(copy->transform().position().x, 0.5f);
    EXPECT_EQ(CharacterControllerNetwork::kStepsPerPhysicsStep, 1);
}

// The ping is held between 30 and 150: 400 comes out as 150, 80 passes unchanged, and a view whose
// ping was not set gives 30.
TEST_F(TransformSyncTest, PingWithoutCurrentPlayerClampsTo30) {
    auto* c = Make<CharacterControllerNetwork>(false);
    auto* v = c->GetComponent<TestStreamView>();
    EXPECT_EQ(c->steppingPing(), 30.0f);
    v->ping = 400;
    EXPECT_EQ(c->steppingPing(), 150.0f);
    v->ping = 80;
    EXPECT_EQ(c->steppingPing(), 80.0f);
}

TEST_F(TransformSyncTest, FarCharacterIsPutOnTargetButRigidBodyIsNot) {
    auto* ch = Make<CharacterControllerNetwork>(false);
    ch->GetComponent<TestStreamView>()->Spawn();
    ch->newPos = {5, 0, 0};
    Frames(2);
    EXPECT_EQ(ch->transform().position(), (Vector3{5, 0, 0}));

    auto* rb = Make<RigidbodyNetwork>(false);
    rb->GetComponent<TestStreamView>()->Spawn();
    // A rigid body's section has no count: position, Euler angles and velocity follow one another.
    // The speed checked below is the length of the last, the square root of 9 + 16.
    MessageWriter w;
    Vector3Short(Vector3{5, 0, 0}).Serialize(w);
    Vector3Short(Vector3{0, 45, 0}).Serialize(w);
    Vector3Short(Vector3{3, 4, 0}).Serialize(w);
    Read(rb, w.bytes());
    EXPECT_FLOAT_EQ(rb->velocity(), 5);
    Frames(2);
    EXPECT_LT(rb->transform().position().x, 5.0f);
    EXPECT_EQ(rb->transform().rotation(), engine::Quaternion::identity());  // no lerpRotation authored
}

TEST_F(TransformSyncTest, TransformCopyEasesAtLerpTime) {
    auto* owner = Make<TransformNetwork>(true, {10, 0, 0});
    auto* copy = Make<TransformNetwork>(false);
    owner->GetComponent<TestStreamView>()->Spawn();
    copy->GetComponent<TestStreamView>()->Spawn();
    EXPECT_FALSE(owner->easing());
    EXPECT_TRUE(copy->easing());
    copy->GetComponent<TestStreamView>()->ReadStream(owner->GetComponent<TestStreamView>()->WriteStream());
    Frames(15);  // 0.25 s at 4 m/s
    EXPECT_NEAR(copy->transform().position().x, 1.0f, 0.1f);
    // Coming back from a pause puts the copy on its target within one frame; easing over the 9 m
    // left would take more than two seconds at 4 m/s.
    runtime().SendApplicationPause(true);
    runtime().SendApplicationPause(false);
    Frames(1);
    EXPECT_EQ(copy->transform().position(), (Vector3{10, 0, 0}));
}

TEST_F(TransformSyncTest, ResumedCharacterJumpsToNewestSnapshot) {
    auto* c = Make<CharacterControllerNetwork>(false);
    c->GetComponent<TestStreamView>()->Spawn();
    Read(c, CharacterSection({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}));
    // After the resume the copy lands on x = 3, passing over 1 and 2, and the queue is emptied so
    // that the older points can't pull it back.
    runtime().SendApplicationPause(false);
    Frames(2);  // the next physics step
    EXPECT_EQ(c->transform().position(), (Vector3{3, 0, 0}));
    EXPECT_TRUE(c->clientMovePositions.empty());
}

TEST_F(TransformSyncTest, StateSpeedAndOwnerOnlyStateUpdates) {
    auto* owner = Make<CharacterControllerNetwork>(true, {1, 0, 0});
    owner->lerpTimeInState[ModifyTransformState::Vault] = {6};
    owner->GetComponent<TestStreamView>()->Spawn();
    owner->UpdateTransformState(ModifyTransformState::Vault);
    ASSERT_EQ(owner->playerInterpolationData.size(), 2u);
    EXPECT_EQ(owner->playerInterpolationData.back().velocity, 6);
    EXPECT_EQ(owner->playerInterpolationData.back().state, ModifyTransformState::Vault);
    owner->UpdateTransformState(ModifyTransformState::Slide);  // no setting: real speed
    // The owner hasn't moved, so its real speed is 0, which tells this path from the 6 configured
    // for Vault.
    EXPECT_EQ(owner->playerInterpolationData.back().velocity, 0);

    auto* copy = Make<CharacterControllerNetwork>(false);
    copy->GetComponent<TestStreamView>()->Spawn();
    copy->UpdateTransformState(ModifyTransformState::Vault);
    EXPECT_EQ(copy->currentState(), ModifyTransformState::None);
    EXPECT_TRUE(copy->playerInterpolationData.empty());
}

TEST_F(TransformSyncTest, GamePhaseResetsListeningCopies) {
    auto* c = Make<CharacterControllerNetwork>(false);
    c->resetPositionInGamePhase = true;
    c->GetComponent<TestStreamView>()->Spawn();
    EXPECT_TRUE(c->resetPositionListenerAdded);
    c->newPos = {7, 0, 0};
    GamePhaseStarted e;
    // The listener runs inside Invoke, so the copy is on newPos without a frame in between.
    e.Invoke(NetworkHashtable{});
    EXPECT_EQ(c->transform().position(), (Vector3{7, 0, 0}));
    // The count is shared by all listeners, so it is compared with its own earlier value. A
    // listener left behind would be called on a destroyed component.
    const int before = GamePhaseStarted::listenerCount();
    engine::DestroyImmediate(&c->gameObject());
    EXPECT_EQ(GamePhaseStarted::listenerCount(), before - 1);
}
