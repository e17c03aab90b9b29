// A network view with the real stream partners, driven by the network manager's message
// handling and sending through the sender the manager installs.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/animator.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "net/replication/animator_sync.hpp"
#include "net/replication/interpolation.hpp"
#include "net/replication/transform_sync.hpp"
#include "net/support/replication_world.hpp"

using namespace quelmark;
using platform::net::MessageReader;
using platform::net::MessageWriter;

namespace {

// Speed starts at 2.5 here while the owner later sets 4.0, so a copy that reads 4.0 must have
// taken it from the stream. The single looping state has no transitions that could change anything
// meanwhile.
const char* kController = R"({
  "parameters": [ {"name": "Speed", "type": "Float", "default": 2.5}, {"name": "Weapon", "type": "Int"} ],
  "layers": [ { "name": "Base Layer", "defaultState": "Idle",
                "states": [ { "name": "Idle", "clip": {"name": "idle", "length": 1.0, "loop": true} } ] } ] })";

// The in-process connection, also noting how each request was to be delivered.
class DeliveryRecordingClient : public OfflineUnityClient {
public:
    struct Sent {
        uint16_t tag;
        bool reliable;
        int owner;
        std::vector<uint8_t> bytes;  // of a written payload
    };
    std::vector<Sent> sent;
    // The bytes are copied before the payload is moved on to the base class, because the move
    // leaves the local variant without its writer. Payloads of another kind, or a null writer, are
    // recorded with empty bytes.
    void SendPayload(uint16_t tag, OutgoingPayload payload, bool isReliable, bool cache, int playerID) override {
        Sent s{tag, isReliable, playerID, {}};
        if (auto* w = std::get_if<std::shared_ptr<MessageWriter>>(&payload); w && *w) s.bytes = (*w)->bytes();
        sent.push_back(std::move(s));
        OfflineUnityClient::SendPayload(tag, std::move(payload), isReliable, cache, playerID);
    }
    // The result points into the sent vector. A further send may reallocate that vector, so use
    // the pointers, or copy what they refer to, before more frames run or more messages arrive.
    std::vector<const Sent*> With(GameServerClientRequestTags tag) const {
        std::vector<const Sent*> out;
        for (auto& s : sent)
            if (s.tag == static_cast<uint16_t>(tag)) out.push_back(&s);
        return out;
    }
};

// Neither moves the object nor puts bytes in a stream, so the recorded positions are the ones a
// test sets on the transform.
class StillInterpolation : public NetworkedInterpolation {
public:
    bool InterpolateToPosition() override { return false; }
    void ReadFromStream(MessageReader&) override {}
    void WriteToStream(MessageWriter&) override {}
};

class StreamViewIntegrationTest : public replication_world::WorldTest {
protected:
    // The base set-up has to come first, since it provides the manager and the server used here.
    // The recording client is then joined to that same server, so requests are both noted and
    // handled.
    void SetUp() override {
        WorldTest::SetUp();
        recording = net->CreateMatchClient<DeliveryRecordingClient>();
        recording->server = server;
    }
    // Seconds of virtual time in frames of 1/128 s (the default tick is exactly 8 frames).
    void Seconds(double s) { Frames(static_cast<int>(std::lround(s * 128)), 1.0 / 128.0); }
    engine::Animator* NewAnimator(const char* name) {
        auto* a = engine::GameObject::Create(name)->AddComponent<engine::Animator>();
        a->SetController(engine::AnimatorController::FromText(kController, name));
        return a;
    }
    // An operator-like object: view, then the transform and animator partners in that order.
    NetworkView* Operator(const char* name, const MatchPlayerPtr& owner, const Guid& id, engine::Animator* body) {
        // Owner and copy are both built by this helper, so they list their partners in the same
        // order. Stream sections are read back in list order, and a different order on one side
        // would hand a partner the wrong bytes.
        NetworkView* view = MakeObject(name, false);
        auto* go = &view->gameObject();
        auto* transform = go->AddComponent<TransformNetwork>();
        auto* animation = go->AddComponent<AnimationNetwork>();
        view->toSynchronizeViews = {transform, animation};
        view->toDisposeableObjects = {transform};
        Frames(1);  // Start
        animation->AddAnimator(AnimatorType::BODY_ANIMATOR, body);
        // Owner and id are given after the partners are listed and the animator is registered, so
        // the view is fully assembled before a test enables it.
        view->SetPlayerValues(owner, id, std::make_shared<NetworkHashtable>(), nullptr);
        return view;
    }
    // Feeds the manager a message as if it had come from the recording client. The bytes are
    // written one at a time, so no length prefix gets in front of them and the handler reads just
    // what was sent.
    void Receive(GameServerResponseTags tag, const std::vector<uint8_t>& bytes) {
        MessageWriter w;
        for (uint8_t b : bytes) w.Write(b);
        MessageReceivedEventArgs args{platform::net::Message::Create(TagOf(tag), w)};
        net->OnGameServerMessageReceived(*recording, args);
    }
    DeliveryRecordingClient* recording = nullptr;
};

}  // namespace

TEST_F(StreamViewIntegrationTest, OwnerStreamsOnRealTimeTicksAndTheCopyReadsEachSectionInOrder) {
    // Owner and copy use the same id, which is how the relayed stream finds its way to the copy.
    const Guid id = Guid::NewGuid();
    engine::Animator* ownerBody = NewAnimator("owner-body");
    ownerBody->SetFloat("Speed", 4.0f);
    ownerBody->SetInteger("Weapon", 3);
    NetworkView* owner = Operator("owner", match->players[0], id, ownerBody);
    owner->transform().SetPosition({1, 2, 3});
    owner->EnableView();
    ASSERT_TRUE(owner->streaming());

    // Real time: a stopped game clock does not stop the stream.
    engine::Time::SetTimeScale(0);
    // Seven frames are one short of the eight-frame tick, so nothing may have been sent yet.
    Seconds(7.0 / 128);
    EXPECT_TRUE(recording->With(GameServerClientRequestTags::SyncCustomValues).empty()) << "first send one tick after start";
    Seconds(1.0 / 128 + 1.0);
    engine::Time::SetTimeScale(1);
    auto streams = recording->With(GameServerClientRequestTags::SyncCustomValues);
    // 7 + 1 + 128 frames make 136, and 136 / 8 gives 17 sends.
    ASSERT_EQ(streams.size(), 17u);
    EXPECT_TRUE(streams.back()->reliable);
    // A copy, because the pointers in streams may dangle once the owner sends again below.
    const std::vector<uint8_t> lastStream = streams.back()->bytes;

    // Inactive: nothing more goes out.
    owner->activeState = ActiveState::Inactive;
    // Half a second is 64 frames, which would be eight more sends if the inactive state were
    // ignored.
    Seconds(0.5);
    EXPECT_EQ(recording->With(GameServerClientRequestTags::SyncCustomValues).size(), 17u);
    // A changed send interval is the one the stream keeps.
    owner->activeState = ActiveState::Active;
    // The new interval of 0.25 s is 32 frames, so the 128 frames of one second give the four extra
    // sends expected below. The routine is started again after the rate is set.
    owner->SetSendRate(0.25f);
    owner->StartSyncRoutine();
    Seconds(1.0);
    EXPECT_EQ(recording->With(GameServerClientRequestTags::SyncCustomValues).size(), 17u + 4u);
    owner->DisableSyncRoutine();

    // The relayed stream reaches the copy through the manager's handling.
    engine::Animator* copyBody = NewAnimator("copy-body");
    NetworkView* copy = Operator("copy", match->players[1], id, copyBody);
    copy->EnableView();
    // Filing the copy as streamable lets the manager look it up by id when the stream arrives.
    net->objects().File(*copy, ViewUse::Streamable);
    // Cleared so that the check after the message sees nothing logged during set-up.
    log.Clear();
    Receive(GameServerResponseTags::SyncCustomValues, lastStream);
    EXPECT_FALSE(log.ContainsSubstring("Failed to read stream properly"));
    EXPECT_EQ(copy->GetComponent<TransformNetwork>()->newPos, (engine::Vector3{1, 2, 3}));
    EXPECT_FLOAT_EQ(copyBody->GetFloat("Speed"), 4.0f);
    EXPECT_EQ(copyBody->GetInteger("Weapon"), 3);

    // A stream cut inside the animator section: the view reports it.
    std::vector<uint8_t> cut = lastStream;
    // The animator section is written last, so two bytes off the end leave the transform section
    // whole and cut the animator's.
    cut.resize(cut.size() - 2);
    Receive(GameServerResponseTags::SyncCustomValues, cut);
    EXPECT_TRUE(log.ContainsSubstring("Failed to read stream properly for NetworkView"));
}

// The match over (the ended state clears it, the in-process server is gone): the owner's view
// still ticks until its scene goes, and its streams are not sent.
TEST_F(StreamViewIntegrationTest, NoStreamGoesOutOnceTheMatchIsOver) {
    NetworkView* owner = Operator("owner", match->players[0], Guid::NewGuid(), NewAnimator("owner-body"));
    owner->EnableView();
    Seconds(0.5);
    const size_t sent = recording->With(GameServerClientRequestTags::SyncCustomValues).size();
    // Without at least one earlier send, the unchanged count below would prove nothing.
    ASSERT_GT(sent, 0u);
    net->SetCurrentMatch(nullptr);
    recording->server = nullptr;
    log.Clear();
    Seconds(1.0);
    // The routine is still running, so the steady count means that sends are dropped, not that the
    // ticking has stopped. The error count shows they are dropped quietly.
    EXPECT_TRUE(owner->streaming());
    EXPECT_EQ(recording->With(GameServerClientRequestTags::SyncCustomValues).size(), sent);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
    owner->DisableSyncRoutine();
}

TEST_F(StreamViewIntegrationTest, QueueRequestIsAnsweredUnreliablyThroughTheInstalledSender) {
    ASSERT_NE(PositionQueueSender(), nullptr) << "the manager installs the position-queue sender";
    const Guid id = Guid::NewGuid();
    NetworkView* view = MakeObject("runner", false);
    auto* interpolation = view->gameObject().AddComponent<StillInterpolation>();
    view->toDisposeableObjects = {interpolation};
    view->SetPlayerValues(match->players[0], id, std::make_shared<NetworkHashtable>(), nullptr);
    net->objects().File(*view, ViewUse::Streamable);
    view->EnableView();
    // Recording has to be on before the frames below, or their positions would not be queued.
    ASSERT_TRUE(interpolation->recording());
    // Each pass sets x one higher, from 1 to 5, and runs a frame so that the position is recorded.
    for (int i = 0; i < 5; ++i) {
        view->transform().SetPosition({static_cast<float>(i + 1), 0, 0});
        Frames(1, 1.0 / 30.0);
    }
    // The size is taken before the request arrives, since answering empties the queue and the
    // number could no longer be compared.
    const size_t queued = interpolation->playerInterpolationData.size();
    ASSERT_GE(queued, 5u);

    InterpolationRequest request;
    request.playerID = "me";
    request.gameobjectID = id;
    // This is the newest recorded position, yet the answer still holds the whole queue, with this
    // position as its last entry.
    request.lastFramePosition = {5, 0, 0};
    MessageWriter w;
    request.Serialize(w);
    Receive(GameServerResponseTags::RequestPlayerQueue, w.bytes());

    auto answers = recording->With(GameServerClientRequestTags::SendPositionQueue);
    ASSERT_EQ(answers.size(), 1u);
    // Unlike the custom-value streams, which go out reliably, the queue answer is sent unreliably.
    EXPECT_FALSE(answers[0]->reliable);
    EXPECT_EQ(answers[0]->owner, 1);
    MessageReader r(answers[0]->bytes);
    InterpolationResponse response;
    response.Deserialize(r);
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_EQ(response.playerID, "me");
    EXPECT_EQ(response.gameobjectID, id);
    ASSERT_EQ(response.data().size(), queued);
    EXPECT_EQ(response.data().back().position, (engine::Vector3{5, 0, 0}));
    EXPECT_TRUE(interpolation->playerInterpolationData.empty());

    // A request for an object without an interpolation component is dropped.
    request.gameobjectID = Guid::NewGuid();
    // A fresh writer is needed because the first one still holds the earlier request, and
    // serializing into it would append a second one behind it.
    MessageWriter other;
    request.Serialize(other);
    Receive(GameServerResponseTags::RequestPlayerQueue, other.bytes());
    // The count stays at the one earlier answer, so the unknown id produced no send.
    EXPECT_EQ(recording->With(GameServerClientRequestTags::SendPositionQueue).size(), 1u);
}
