/*
 * Drives a client that delivers messages to a server component in the same process, and checks
 * what each side sees. A send runs the server's MessageReceived before it returns, and the echo
 * goes back into the client from inside that call, so the tests assert right after a send without
 * running a frame. Payloads travel as shared objects, so sender, server log and answer can all
 * hold the same record.
 */
#include <gtest/gtest.h>

#include "net/connection/offline_unity_client.hpp"
#include "support/engine_fixture.hpp"

using namespace quelmark;

namespace {

class EchoServer : public engine::Component, public IServer {
public:
    OfflineUnityClient* client = nullptr;
    std::vector<OfflineMessageReceivedEventsArgs> got;
    // The logged copy is taken before the record is changed, yet it shows the change too, because
    // both refer to one record. Entries in got keep their payloads alive until the list is
    // cleared.
    void MessageReceived(OfflineMessageReceivedEventsArgs& args) override {
        got.push_back(args);
        if (args.Tag == 2) {
            // An empty payload gives null and is skipped; a payload of another type would make
            // GetDataAs throw std::bad_cast, so tag 2 is kept for Vector3Short.
            if (auto v = args.GetDataAs<Vector3Short>()) v->x = 99;  // shared with the sender
        }
        // The answer takes over only the tag and the payload, not customPlayerId.
        OfflineMessageReceivedEventsArgs answer(args.Tag, args.data);
        client->InvokeMessageReceived(answer);
    }
    void Authenticate(const std::string&) override {}
};

class OfflineClientTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto* go = engine::GameObject::Create("offline");
        client = go->AddComponent<OfflineUnityClient>();
        server = go->AddComponent<EchoServer>();
        server->client = client;
        // Without this link a send reaches nobody and only logs an error.
        client->server = server;
    }
    OfflineUnityClient* client = nullptr;
    EchoServer* server = nullptr;
};

}  // namespace

TEST_F(OfflineClientTest, PayloadsArriveAsTheObjectsThemselves) {
    EXPECT_EQ(client->connectionState(), ConnectionState::Connected);
    std::vector<OfflineMessageReceivedEventsArgs> answers;
    client->AddMessageReceived([&](IUnityClient&, OfflineMessageReceivedEventsArgs& a) { answers.push_back(a); });
    enum class Req : uint16_t { Value = 1, Record = 2, Boxed = 3, Writer = 4, TagOnly = 5 };
    client->SendMessage(Req::Value, int32_t{3}, true, 9);
    auto vec = std::make_shared<Vector3Short>(1, 2, 3);
    client->SendMessage(Req::Record, vec, false, 0);
    auto boxed = std::make_shared<NetworkedValue>(int32_t{4});
    client->SendMessage(Req::Boxed, boxed);
    auto writer = std::make_shared<MessageWriter>();
    writer->Write(int32_t{77});
    client->SendMessage(Req::Writer, writer, true, false, 0);
    // Here the bool is a send option, not a payload: the server gets an empty std::any, for which
    // GetDataAs of a record returns null instead of throwing.
    client->SendMessage(Req::TagOnly, true, 0);

    ASSERT_EQ(server->got.size(), 5u);
    EXPECT_EQ(server->got[0].customPlayerId, 9);
    EXPECT_EQ(server->got[0].GetDataAs<int32_t>(), 3);  // the plain value, not wrapped
    EXPECT_EQ(vec->x, 99);                              // the server changed the sender's record
    // Compares shared pointers, so an equal copy would fail.
    EXPECT_EQ(server->got[2].GetDataAs<NetworkedValue>(), boxed);
    EXPECT_THROW(server->got[2].GetDataAs<Vector3Short>(), std::bad_cast);
    EXPECT_EQ(server->got[3].GetAsReader().ReadInt32(), 77);
    EXPECT_THROW(server->got[0].GetAsReader(), std::runtime_error);
    EXPECT_FALSE(server->got[4].GetData().has_value());
    EXPECT_EQ(server->got[4].GetDataAs<Vector3Short>(), nullptr);
    ASSERT_EQ(answers.size(), 5u);
    EXPECT_EQ(answers[2].GetDataAs<NetworkedValue>(), boxed);  // a boxed value arrives as itself
}

TEST_F(OfflineClientTest, ConnectLogsAndDisconnectRaisesOnceAndDestroysTheServer) {
    int disconnects = 0;
    client->AddDisconnected([&](IUnityClient&, OfflineDisconnectEventArgs&) { ++disconnects; });
    // The client already counts as connected, yet each of the two connect calls logs its line,
    // hence the count of 2 below.
    EXPECT_TRUE(client->Connect(PlayerProfile("a", "b"), "x", 1, 2, true));
    bool called = false;
    client->ConnectInBackground(PlayerProfile("a", "b"), "x", 1, 2, true, [&](const std::string&) { called = true; });
    EXPECT_FALSE(called);
    EXPECT_EQ(log.CountMessage("Connected to offline Client"), 2);
    // The Ref turns false once the component is destroyed, whereas the raw server pointer would
    // dangle.
    engine::Ref<EchoServer> ref(server);
    EXPECT_TRUE(client->Disconnect());
    Frames(1);
    EXPECT_EQ(disconnects, 1);
    EXPECT_FALSE(ref);
    client->SendMessage(uint16_t{1}, int32_t{1}, true, 0);  // no server: one error, no crash
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
}

TEST_F(OfflineClientTest, RecordListsArriveWholeAndTheirStorageServesTheNextList) {
    auto first = std::make_shared<Vector3Short>(1, 2, 3);
    auto second = std::make_shared<Vector3Short>(4, 5, 6);
    auto send = [&](std::vector<RecordPtr> records) {
        // Filling the taken list with assign reuses its capacity, and the move carries that
        // storage along with the message.
        std::vector<RecordPtr> list = TakeRecordList();
        list.assign(records.begin(), records.end());
        client->SendPayload(7, OutgoingPayload(std::in_place_type<std::vector<RecordPtr>>, std::move(list)), false, true,
                            3);
    };
    send({first, second});
    ASSERT_EQ(server->got.size(), 1u);
    EXPECT_EQ(server->got[0].Tag, 7);
    EXPECT_EQ(server->got[0].customPlayerId, 3);
    // The pointer form of any_cast yields null on a type mismatch. The result points into got[0],
    // so it must be fetched again after got is cleared.
    const auto* got = std::any_cast<std::vector<RecordPtr>>(&server->got[0].GetData());
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(got->size(), 2u);
    EXPECT_EQ((*got)[0], first);
    EXPECT_EQ((*got)[1], second);
    // The client keeps no record once the server has read them.
    server->got.clear();
    // Only the test's own pointer is left: a list kept for reuse must drop its records, or the
    // count would stay above 1.
    EXPECT_EQ(first.use_count(), 1);
    EXPECT_EQ(second.use_count(), 1);
    // The next message is its own, and the storage of the one before serves the sender after it.
    send({second});
    ASSERT_EQ(server->got.size(), 1u);
    got = std::any_cast<std::vector<RecordPtr>>(&server->got[0].GetData());
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(got->size(), 1u);
    EXPECT_EQ((*got)[0], second);
    std::vector<RecordPtr> spare = TakeRecordList();
    EXPECT_TRUE(spare.empty());
    // The first list held two records; assigning one record to the same storage leaves its
    // capacity at 2 or more, which a list newly made for one record need not have.
    EXPECT_GE(spare.capacity(), 2u);
    GiveBackRecordList(std::move(spare));
}

TEST_F(OfflineClientTest, TheSendWatcherSeesEachMessageBeforeTheServerAndNothingWithoutAServer) {
    std::vector<std::pair<uint16_t, size_t>> seen;  // tag, messages the server had read then
    // Noting the size of got proves the order: 0 for the first message and 1 for the second mean
    // the server had not yet logged the message being watched.
    client->sendWatcher = [&](const OfflineMessageReceivedEventsArgs& a) { seen.push_back({a.Tag, server->got.size()}); };
    enum class Req : uint16_t { Ping = 21, Hit = 10 };
    client->SendMessage(Req::Ping, int32_t{2}, true, 0);
    auto writer = std::make_shared<MessageWriter>();
    writer->Write(int32_t{5});
    client->SendMessage(Req::Hit, writer, false, false, 7);
    EXPECT_EQ(seen, (std::vector<std::pair<uint16_t, size_t>>{{21, 0}, {10, 1}}));
    ASSERT_EQ(server->got.size(), 2u);
    EXPECT_EQ(server->got[1].customPlayerId, 7);
    client->server = nullptr;
    client->SendMessage(Req::Ping, int32_t{2}, true, 0);
    // Still the two earlier entries: with no server the send logs its error and skips the watcher.
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
}
