/*
 * Tests both ends of position replication in RigidbodyNetwork. An owner records a snapshot per
 * moving frame into a bounded queue and hands the whole queue to the IPositionQueueSender service
 * when asked to confirm its position; a remote copy steps towards positions read from the stream.
 * Spawning the view starts a component in one of the two roles and disposing it stops it, so tests
 * move an object frame by frame and then look at the queue, the sender or the transform.
 */
#include <gtest/gtest.h>

#include "engine/services.hpp"
#include "engine/transform.hpp"
#include "net/replication/interpolation.hpp"
#include "net/replication/transform_sync.hpp"
#include "stream_test_view.hpp"
#include "support/engine_fixture.hpp"

using namespace quelmark;
using engine::Vector3;
using testing_support::RecordingQueueSender;
using testing_support::TestStreamView;

namespace {

class InterpolationTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Registered by address, so sender has to outlive the token; TearDown gives the token back
        // before the engine goes down.
        senderService = engine::RegisterService<IPositionQueueSender>(&sender);
    }
    void TearDown() override {
        senderService.Release();
        EngineTest::TearDown();
    }
    // An owned (or remote) rigid-body synchroniser with its view.
    RigidbodyNetwork* Make(bool mine, Vector3 at = {}) {
        auto* go = engine::GameObject::Create(mine ? "owner" : "copy");
        go->transform().SetPosition(at);
        auto* v = go->AddComponent<TestStreamView>();
        v->mine = mine;
        auto* c = go->AddComponent<RigidbodyNetwork>();
        v->partners = {c};
        return c;
    }
    // Moves the owner to x = 1..frames, one step per frame, spawning at the first.
    RigidbodyNetwork* MovedOwner(int frames) {
        // Spawning at x = 1 records the first snapshot without a frame, and the loop adds one per
        // frame, so the snapshot with tick i lies at x = i.
        auto* c = Make(true, {1, 0, 0});
        c->GetComponent<TestStreamView>()->Spawn();
        for (int i = 2; i <= frames; ++i) {
            c->transform().SetPosition({float(i), 0, 0});
            Frames(1);
        }
        return c;
    }
    RecordingQueueSender sender;
    engine::ServiceToken senderService;  // sender as the position-queue sender
};

}  // namespace

TEST_F(InterpolationTest, OwnerKeepsTheTwentyNewestSnapshots) {
    auto* c = MovedOwner(25);
    // Of ticks 1 to 25 the queue keeps 6 to 25; tick 5, the last one pushed out, stays known as
    // lastPositionHighPing.
    ASSERT_EQ(c->playerInterpolationData.size(), 20u);
    EXPECT_EQ(c->playerInterpolationData.front().position, (Vector3{6, 0, 0}));
    EXPECT_EQ(c->playerInterpolationData.front().currentInterpolationTick, 6u);
    EXPECT_EQ(c->playerInterpolationData.back().currentInterpolationTick, 25u);
    EXPECT_EQ(c->lastPositionHighPing, (Vector3{5, 0, 0}));  // the 5th snapshot recorded
    EXPECT_TRUE(c->recording());
    EXPECT_FALSE(c->stepping());
}

TEST_F(InterpolationTest, StandstillRecordsOnceOnlyAtZeroSpeed) {
    auto* c = MovedOwner(3);
    ASSERT_EQ(c->playerInterpolationData.size(), 3u);
    // Speed above zero on an unchanged position counts neither as a move nor as a standstill, so
    // nothing is recorded until the speed is 0.
    c->SetVelocity(0.2f);
    Frames(2);  // unchanged position but moving speed: nothing
    EXPECT_EQ(c->playerInterpolationData.size(), 3u);
    c->SetVelocity(0);
    Frames(3);  // one standstill snapshot, then none
    EXPECT_EQ(c->playerInterpolationData.size(), 4u);
    c->transform().SetPosition({9, 0, 0});
    Frames(1);
    EXPECT_EQ(c->playerInterpolationData.size(), 5u);
}

TEST_F(InterpolationTest, QueueRequestPutsBackOnlyWhenFarWithFullQueue) {
    struct Case {
        int frames;
        float away;
        bool putBack;
        float expectX;  // where a put-back lands
    } cases[] = {
        {25, 3.5f, true, 5},   // to the last dropped snapshot
        {20, 3.5f, true, 1},   // none dropped: to the oldest queued one
        {19, 3.5f, false, 0},  // queue not full
        {25, 2.9f, false, 0},  // close enough
    };
    for (const auto& k : cases) {
        sender.sent.clear();
        auto* c = MovedOwner(k.frames);
        const size_t queued = c->playerInterpolationData.size();
        const Vector3 before = c->transform().position();
        // The position passed in is offset from the owner's own by away. After 25 frames the owner
        // is at 25 and the report at 28.5; a gap of 3.5 puts it back to x = 5, while 2.9 leaves
        // it. With 20 frames nothing was pushed out, so the oldest entry, tick 1, is used.
        c->ConfirmPositionAndSendQueue(before + Vector3{k.away, 0, 0}, 0);
        SCOPED_TRACE(k.frames);
        EXPECT_EQ(c->transform().position(), (k.putBack ? Vector3{k.expectX, 0, 0} : before));
        ASSERT_EQ(sender.sent.size(), 1u);
        EXPECT_EQ(sender.sent[0].response.data().size(), queued);
        EXPECT_EQ(sender.sent[0].ownerId, 4242);
        EXPECT_EQ(sender.sent[0].response.playerID, "owner-player");
        EXPECT_EQ(sender.sent[0].response.gameobjectID, c->GetComponent<TestStreamView>()->objectID);
        EXPECT_TRUE(c->playerInterpolationData.empty());
        engine::Destroy(&c->gameObject());
        Frames(1);
    }
}

TEST_F(InterpolationTest, RequestsSoonerThanTheSendRateAreIgnored) {
    auto* c = Make(true, {1, 0, 0});
    c->GetComponent<TestStreamView>()->Spawn();
    Frames(3);  // 0.05 s after the spawn
    c->ConfirmPositionAndSendQueue({}, 0);
    EXPECT_TRUE(sender.sent.empty());
    Frames(3);  // 0.1 s
    c->ConfirmPositionAndSendQueue({}, 0);
    EXPECT_EQ(sender.sent.size(), 1u);
    // The waiting time counts from the last answered request, so another 0.05 s is too soon.
    Frames(3);  // 0.05 s after the answered one
    c->ConfirmPositionAndSendQueue({}, 0);
    EXPECT_EQ(sender.sent.size(), 1u);
    c->gameObject().SetActive(false);
    // Ten frames are longer than the send interval, so this refusal is due to the inactive object.
    Frames(10);
    c->ConfirmPositionAndSendQueue({}, 0);
    EXPECT_EQ(sender.sent.size(), 1u);
}

TEST_F(InterpolationTest, ResponseRecordLayout) {
    std::deque<InterpolationData> q{InterpolationData({1, 2, 3}, 4.5f, ModifyTransformState::Vault, 7)};
    InterpolationResponse r(q, "p", Guid{});
    platform::net::MessageWriter w;
    r.Serialize(w);
    // The string "p" as length and one two-byte character, the id as count and 16 bytes, the list
    // as count and one snapshot of 21 bytes: 51 in all.
    EXPECT_EQ(w.length(), 4u + 2 + 4 + 16 + 4 + 21);
    InterpolationRequest req;
    req.lastFramePosition = {1, 1, 1};
    req.lastFrame = 99;
    platform::net::MessageWriter w2;
    req.Serialize(w2);
    platform::net::MessageReader rd(w2.bytes());
    InterpolationRequest back;
    back.Deserialize(rd);
    EXPECT_EQ(back.lastFrame, 99u);
    EXPECT_EQ(rd.remaining(), 0u);
}

TEST_F(InterpolationTest, SnapshotTicksRestartAfterRespawn) {
    auto* c = MovedOwner(4);
    auto* v = c->GetComponent<TestStreamView>();
    v->Dispose();
    EXPECT_FALSE(c->recording());
    EXPECT_TRUE(c->playerInterpolationData.empty());
    c->transform().SetPosition({50, 0, 0});
    v->Spawn();
    // No frame has passed: the spawn itself records tick 1, and nothing from before the disposal
    // is left.
    ASSERT_EQ(c->playerInterpolationData.size(), 1u);
    EXPECT_EQ(c->playerInterpolationData.front().currentInterpolationTick, 1u);
}

TEST_F(InterpolationTest, FarRemoteCopyIsNotPulledButKeptMoving) {
    auto* c = Make(false);
    c->GetComponent<TestStreamView>()->Spawn();
    EXPECT_TRUE(c->stepping());
    platform::net::MessageWriter w;
    Vector3Short(Vector3{6, 0, 0}).Serialize(w);  // relayed position
    Vector3Short(Vector3{}).Serialize(w);         // euler
    Vector3Short(Vector3{}).Serialize(w);         // velocity 0
    platform::net::MessageReader r(w.bytes());
    c->ReadFromStream(r);
    Frames(60);
    // Sixty frames are one second. Being pulled to the relayed position would bring x close to 6;
    // a copy that stood still because of the zero velocity would stay at 0.
    const float x = c->transform().position().x;
    EXPECT_GT(x, 0.3f);  // about 0.5 m/s
    EXPECT_LT(x, 1.0f);
}

TEST_F(InterpolationTest, StateChangesRaiseOnlyOnCopies) {
    int raised = 0;
    auto count = [&raised](ModifyTransformState, ModifyTransformState) { ++raised; };
    auto* owner = Make(true);
    owner->transformStateChanged.AddListener(engine::Delegate<ModifyTransformState, ModifyTransformState>(count));
    owner->SetCurrentState(ModifyTransformState::Vault);
    EXPECT_EQ(raised, 0);
    auto* copy = Make(false);
    copy->transformStateChanged.AddListener(engine::Delegate<ModifyTransformState, ModifyTransformState>(count));
    // The repeated Slide is no change and raises nothing, so the copy counts one.
    copy->SetCurrentState(ModifyTransformState::Slide);
    copy->SetCurrentState(ModifyTransformState::Slide);
    EXPECT_EQ(raised, 1);
}
