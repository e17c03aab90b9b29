/*
 * Exercises the network client against a TestServer on the loopback address, with real sockets and
 * network threads. The Handshake tests drive NetClient directly through greeting, authentication
 * datagram, acknowledgement and client id. The ConnectionTest fixture drives UnityClient, whose
 * network side queues work on a dispatcher that the stepped frames empty on the main thread.
 * Received messages and broken connections therefore show up only while frames run, whereas what
 * the server received is waited for with server.WaitFor. The server's script has to be set before
 * the handshake it should shape, which includes those of silent reconnections.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/time.hpp"
#include "net/connection/unity_client.hpp"
#include "net/support/test_server.hpp"
#include "net/wire/records.hpp"
#include "support/engine_fixture.hpp"

using namespace quelmark;
using platform::net::ConnectResult;
using platform::net::Message;
using platform::net::NetClient;
using platform::net::SendMode;
using testing_support::TestServer;
namespace SocketError = platform::net::SocketError;

namespace {

// Cuts both handshake waits to 300 ms, so that the cases with a silent server fail quickly instead
// of holding up the run.
platform::net::ClientSettings QuickSettings() {
    platform::net::ClientSettings s;
    s.greetingTimeoutMs = 300;
    s.clientIdTimeoutMs = 300;
    return s;
}

// Builds the callback that writes the authentication payload. The token is known only once the
// greeting has arrived, so it is filled in at call time; the lambda is mutable because it changes
// its own copy of the profile, and the caller's profile stays as it was.
NetClient::AuthWriter ProfileWriter(PlayerProfile profile) {
    return [profile](int64_t token, MessageWriter& w) mutable {
        profile.token = token;
        profile.Serialize(w);
    };
}

// Gives each test its own server and a UnityClient that is initialised but not yet connected. The
// client belongs to its game object, so the fixture holds a plain pointer, which must not be used
// after a test has destroyed that object and stepped a frame.
class ConnectionTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        DarkRiftManager::InitializeDefaultTypes();
        auto* go = engine::GameObject::Create("connection");
        client = go->AddComponent<UnityClient>();
        // The short timeouts are assigned before InitClient, and tests that change settings later
        // call ResetConnection or InitClient again before they connect.
        client->clientSettings = QuickSettings();
        client->InitClient();
        profile = PlayerProfile("Ana", "acc-1");
        profile.applicationVersion = "1.2";
    }
    // Steps frames (with a short real pause each, the network is real) until pred holds.
    bool Until(const std::function<bool()>& pred, int maxFrames = 600) {
        // The pause sits inside the predicate, so each check costs at least 2 ms of real time and
        // the default 600 frames allow the network a little over a second. The predicate is
        // checked once more than maxFrames when it never holds: a limit of 100 gives 101 checks.
        return runtime().RunUntil(
            [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                return pred();
            },
            maxFrames);
    }
    void TearDown() override {
        // The engine, and the client with it, goes down before the type registry that SetUp filled
        // first.
        EngineTest::TearDown();
        DarkRiftManager::Dispose();
    }
    // The server accepts and stays silent; the client would wait seconds for its greeting.
    void WaitLongForGreetings(TestServer& silent) {
        silent.script.greeting = TestServer::Greeting::Silent;
        // Four seconds is far above the 0.2 s that the callers allow, so a call that waited for
        // the greeting would clearly miss its bound.
        client->clientSettings.greetingTimeoutMs = 4000;
        client->ResetConnection();
    }
    // Blocks until the handshake is over, so a test may read the client's ID or state straight
    // after it without stepping a frame.
    bool ConnectClient() { return client->Connect(profile, "127.0.0.1", server.tcpPort(), server.udpPort(), true); }
    // Counts the messages of both channels, and over all connections the server has had, so a
    // count goes on growing across a reconnect.
    int CountTag(uint16_t tag) { return static_cast<int>(server.receivedWithTag(tag).size()); }

    TestServer server;
    UnityClient* client = nullptr;
    PlayerProfile profile;
};

}  // namespace

// Versions 0 and 1 are accepted and 2 is refused with a text asking for an update. For the
// accepted ones the token is followed on its whole way: from the server's greeting through the
// profile writer into the single authentication datagram, where it is read back together with the
// name.
TEST(Handshake, GreetingVersionsAndTheAuthenticationDatagram) {
    struct Case {
        uint8_t version;
        bool ok;
    };
    for (Case c : {Case{0, true}, Case{1, true}, Case{2, false}}) {
        TestServer server;
        server.script.version = c.version;
        // All eight bytes of the token differ, so a swapped or truncated byte would show in the
        // comparison.
        server.script.token = 0x1122334455667788LL;
        NetClient net(QuickSettings());
        ConnectResult r = net.Connect("127.0.0.1", server.tcpPort(), server.udpPort(), true,
                                      ProfileWriter(PlayerProfile("Ana", "acc-1")));
        EXPECT_EQ(r.ok, c.ok) << int(c.version) << " " << r.message;
        if (!c.ok) {
            EXPECT_NE(r.message.find("update the client"), std::string::npos) << r.message;
            EXPECT_TRUE(server.authDatagrams().empty());  // refused before anything is sent
            EXPECT_EQ(net.connectionState(), platform::net::ConnectionState::Disconnected);
            continue;
        }
        EXPECT_EQ(net.connectionState(), platform::net::ConnectionState::Connected);
        EXPECT_EQ(net.id(), 7);
        auto auth = server.authDatagrams();
        ASSERT_EQ(auth.size(), 1u);
        Message m = Message::Decode(auth[0].data(), auth[0].size());
        EXPECT_EQ(m.tag, 0);
        EXPECT_EQ(m.flags, 0);
        MessageReader reader = m.GetReader();
        PlayerProfile sent;
        sent.Deserialize(reader);
        EXPECT_EQ(sent.token, 0x1122334455667788LL);
        EXPECT_EQ(sent.name, "Ana");
    }
}

// No writer is passed here. The one datagram the server gets must then be the nine bytes of the
// greeting itself, unchanged.
TEST(Handshake, WithoutAuthenticationTheGreetingIsEchoed) {
    TestServer server;
    NetClient net(QuickSettings());
    ASSERT_TRUE(net.Connect("127.0.0.1", server.tcpPort(), server.udpPort(), false).ok);
    auto auth = server.authDatagrams();
    ASSERT_EQ(auth.size(), 1u);
    EXPECT_EQ(auth[0], (std::vector<uint8_t>{1, 1, 2, 3, 4, 5, 6, 7, 8}));
}

// Runs one broken handshake per row and checks what the caller is told. A closed connection and a
// silent one have to be told apart by the error code, ConnectionAborted against TimedOut, because
// the text for a close also speaks of a timeout.
TEST(Handshake, MisbehavingServersFailWithTheirTexts) {
    struct Case {
        const char* what;
        TestServer::Greeting greeting;
        TestServer::Ack ack;
        bool sendId;
        std::string text;  // empty: the socket's time-out
        int error;
    };
    const Case cases[] = {
        {"short greeting", TestServer::Greeting::Short, TestServer::Ack::Normal, true,
         "Malformatted TCP auth token from server.", SocketError::ConnectionAborted},
        {"closed at once", TestServer::Greeting::CloseWithoutSending, TestServer::Ack::Normal, true,
         "Timeout waiting for TCP auth token from server.", SocketError::ConnectionAborted},
        {"silent greeting", TestServer::Greeting::Silent, TestServer::Ack::Normal, true, "", SocketError::TimedOut},
        {"wrong ack", TestServer::Greeting::Normal, TestServer::Ack::Wrong, true,
         "Malformatted UDP acknowledgement from server.", SocketError::ConnectionAborted},
        {"empty ack", TestServer::Greeting::Normal, TestServer::Ack::Empty, true,
         "Timeout waiting for UDP acknowledgment from server.", SocketError::ConnectionAborted},
        {"silent ack", TestServer::Greeting::Normal, TestServer::Ack::Silent, true, "", SocketError::TimedOut},
        {"no client id", TestServer::Greeting::Normal, TestServer::Ack::Normal, false,
         "Timeout waiting for the client id from server.", SocketError::TimedOut},
    };
    for (const auto& c : cases) {
        // A new server and client for each row keep one failed handshake from colouring the next.
        TestServer server;
        server.script.greeting = c.greeting;
        server.script.ack = c.ack;
        server.script.sendClientId = c.sendId;
        NetClient net(QuickSettings());
        ConnectResult r = net.Connect("127.0.0.1", server.tcpPort(), server.udpPort(), true,
                                      ProfileWriter(PlayerProfile("A", "b")));
        EXPECT_FALSE(r.ok) << c.what;
        if (!c.text.empty()) {
            EXPECT_EQ(r.message, c.text) << c.what;
        }
        EXPECT_EQ(r.socketError, c.error) << c.what;
        EXPECT_EQ(net.connectionState(), platform::net::ConnectionState::Disconnected) << c.what;
        // After a failed connect a send must report false rather than pretend that the message is
        // on its way.
        EXPECT_FALSE(net.SendMessage(Message::Create(1), SendMode::Reliable)) << c.what;
    }
    NetClient refused(QuickSettings());
    TestServer* gone = new TestServer();
    uint16_t port = gone->tcpPort();
    // Deleting the server frees a port that was valid a moment ago, so nothing listens there and
    // the system refuses the connection at once.
    delete gone;
    EXPECT_EQ(refused.Connect("127.0.0.1", port, port, true).socketError, SocketError::ConnectionRefused);
}

// Covers the ways to send and what each puts on the wire. The bool picks the channel, true for
// reliable, and the last number is the owner, where 0 leaves the owner out of the message.
TEST_F(ConnectionTest, SendsCarryTagOwnerAndPayloadOnTheirChannels) {
    ASSERT_TRUE(ConnectClient());
    EXPECT_TRUE(log.Contains("Connected to 127.0.0.1 on port " + std::to_string(server.tcpPort()) + "|" +
                             std::to_string(server.udpPort()) + "."));
    EXPECT_EQ(client->ID(), 7);
    enum class Req : uint16_t { A = 10, B = 11, C = 12, D = 13 };
    client->SendMessage(Req::A, int32_t{5}, true, 7);
    client->SendMessage(Req::B, Vector3Short(1, 0, -1), false, 0);
    // Without a value the bool still picks the channel and is not sent: the payload arrives empty.
    client->SendMessage(Req::C, true, 0);
    enum class Odd { X };
    client->SendMessage(Req::D, Odd::X, true, 0);  // unsupported plain value: dropped
    Message five = Message::Create(20);
    five.payload = {0xAB, 0xCD};  // 5 header-and-payload bytes
    client->SendMessage(five, SendMode::Reliable);
    ASSERT_TRUE(server.WaitFor([&] { return CountTag(10) && CountTag(11) && CountTag(12) && CountTag(20); }));
    auto a = server.receivedWithTag(10)[0];
    EXPECT_EQ(a.mode, SendMode::Reliable);
    EXPECT_TRUE(a.message.hasOwner());
    EXPECT_EQ(a.message.ownerId, 7);
    MessageReader r = a.message.GetReader();
    // A plain value travels with its type name in front, so the receiver reads "Int32" and then 5.
    EXPECT_EQ(r.ReadString(), "Int32");
    EXPECT_EQ(r.ReadInt32(), 5);
    auto b = server.receivedWithTag(11)[0];
    EXPECT_EQ(b.mode, SendMode::Unreliable);
    EXPECT_FALSE(b.message.hasOwner());
    // A registered record is written without a type name: three big-endian floats, 3F800000 for 1,
    // zero, and BF800000 for -1, twelve bytes in all.
    EXPECT_EQ(b.message.payload, (std::vector<uint8_t>{0x3F, 0x80, 0, 0, 0, 0, 0, 0, 0xBF, 0x80, 0, 0}));
    EXPECT_TRUE(server.receivedWithTag(12)[0].message.payload.empty());
    EXPECT_EQ(server.receivedWithTag(20)[0].message.payload, five.payload);
    // Tag 20 was sent later on the same ordered channel and has already arrived, so tag 13 would
    // be here by now if it had been sent.
    EXPECT_EQ(CountTag(13), 0);
}

// Two faults are mixed into good messages: a listener that throws on tag 50 and a frame too short
// for its header. Both must cost one log line each and leave the connection and the later messages
// intact.
TEST_F(ConnectionTest, ReceivedMessagesReachHandlersOnTheMainThreadOnly) {
    std::vector<uint16_t> tags;
    auto mainThread = std::this_thread::get_id();
    client->AddMessageReceived([&](IUnityClient&, MessageReceivedEventArgs& args) {
        EXPECT_EQ(std::this_thread::get_id(), mainThread);
        if (args.tag() == 50) throw std::runtime_error("listener broke");
        tags.push_back(args.tag());
    });
    ASSERT_TRUE(ConnectClient());
    server.SendReliable(Message::Create(50));
    server.SendReliable(Message::Create(51));
    server.SendUnreliable(Message::Create(52));
    // The length says one byte, but flags and tag alone take three.
    server.SendRawTcp({0, 0, 0, 1, 0x40});  // header cut short: dropped with one error
    server.SendReliable(Message::Create(53));
    ASSERT_TRUE(Until([&] { return tags.size() >= 3; }));
    std::sort(tags.begin(), tags.end());  // the two channels keep no order between them
    EXPECT_EQ(tags, (std::vector<uint16_t>{51, 52, 53}));
    EXPECT_TRUE(log.ContainsSubstring("listener broke"));
    // Tag 53 follows both faults on the reliable channel, so once it has been handed on both lines
    // have been logged. The two log types are added up because only the total matters here.
    EXPECT_EQ(log.Count(engine::LogType::Error) + log.Count(engine::LogType::Exception), 2);
    EXPECT_EQ(client->connectionState(), ConnectionState::Connected);
}

// No frame is stepped between the command and its answer, so the answer cannot depend on the main
// loop. It has to carry back the ping code of the question, 42, because that is what ties the two
// together.
TEST_F(ConnectionTest, HealthCheckIsAnsweredOnUdpWithThePingCode) {
    ASSERT_TRUE(ConnectClient());
    server.SendCommand(platform::net::CommandTags::HealthCheck, {}, 42);
    ASSERT_TRUE(server.WaitFor([&] { return CountTag(3) == 1; }));
    auto answer = server.receivedWithTag(3)[0];
    EXPECT_EQ(answer.mode, SendMode::Unreliable);
    EXPECT_EQ(answer.message.flags, 0x01 | 0x20);
    EXPECT_EQ(answer.message.pingCode, 42);
    EXPECT_TRUE(answer.message.payload.empty());
    EXPECT_GT(client->Client()->lastHealthCheckTicks(), 0);
}

// The interval follows the unscaled frame time, so a time scale of 0 must not stop it. At 60
// frames a second, 115 frames stay just below two seconds, 121 pass them (2.02 s), and 241 pass
// four (4.02 s).
TEST_F(ConnectionTest, KeepAliveEveryTwoSecondsOfRealTimeEvenWhenPaused) {
    engine::Time::SetTimeScale(0);
    ASSERT_TRUE(ConnectClient());
    ASSERT_TRUE(server.WaitFor([&] { return CountTag(0) == 1; }));  // the first at once
    Frames(115);  // 1.92 s
    // Gives a keep-alive sent too early the time to reach the server, so that the count below
    // would catch it.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(CountTag(0), 1);
    Frames(6);
    EXPECT_TRUE(server.WaitFor([&] { return CountTag(0) == 2; }));
    Frames(120);
    EXPECT_TRUE(server.WaitFor([&] { return CountTag(0) == 3; }));
}

// A disconnect asked for by the program itself is final: listeners hear of it once, but no silent
// reconnect follows and no line about a lost server is logged.
TEST_F(ConnectionTest, LocalDisconnectRaisesDisconnectedOnceWithoutReconnecting) {
    int raised = 0;
    // A start value that differs from the expected code, so a listener that never ran is noticed.
    int error = -99;
    client->AddDisconnected([&](IUnityClient&, DisconnectedEventArgs& a) {
        ++raised;
        error = a.error;
    });
    ASSERT_TRUE(ConnectClient());
    EXPECT_TRUE(client->Disconnect());
    // More than three seconds of frames, so that an unwanted reconnect or a second event would
    // have time to appear.
    Frames(200);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(error, SocketError::Disconnecting);
    EXPECT_FALSE(client->isInSilentReconnect());
    EXPECT_EQ(server.connectionCount(), 1);
    EXPECT_FALSE(log.ContainsSubstring("Disconnected from server"));
}

// Follows a reset connection through the whole silent path: the reconnect starts, messages sent
// meanwhile are queued, the new connection is made and the queue is sent. The Disconnected
// listener must stay quiet throughout, yet it has to be registered, since without one no reconnect
// is tried.
TEST_F(ConnectionTest, BrokenConnectionReconnectsSilentlyAndFlushesTheQueueInOrder) {
    int raised = 0, started = 0, succeeded = 0;
    client->AddDisconnected([&](IUnityClient&, DisconnectedEventArgs&) { ++raised; });
    client->silentReconnectStartedEvent.push_back([&] {
        ++started;
        // A failing listener is logged and must not stop the reconnect it was told about.
        throw std::runtime_error("listener failure");
    });
    client->silentReconnectSucceeded.push_back([&] { ++succeeded; });
    ASSERT_TRUE(ConnectClient());
    // The first keep-alive must be in before the drop; otherwise the count of two at the end would
    // not prove that it runs on the new connection.
    ASSERT_TRUE(server.WaitFor([&] { return CountTag(0) == 1; }));
    server.DropConnection();
    ASSERT_TRUE(Until([&] { return client->isInSilentReconnect(); }));
    EXPECT_TRUE(log.Contains("Disconnected from server, error: ConnectionReset"));
    EXPECT_TRUE(log.Contains("Silent reconnect trial happening due to ConnectionReset"));
    EXPECT_TRUE(log.Contains("listener failure"));
    // These ask for the unreliable channel, but queued messages go out reliably after the
    // reconnect, which is what keeps 100, 101 and 102 in order.
    for (uint16_t tag : {100, 101, 102}) client->SendMessage(tag, int32_t{tag}, false, 0);
    EXPECT_EQ(client->cachedMessageCount(), 3u);
    ASSERT_TRUE(Until([&] { return !client->isInSilentReconnect(); }));
    EXPECT_EQ(started, 1);
    EXPECT_EQ(succeeded, 1);
    EXPECT_EQ(raised, 0);
    EXPECT_TRUE(log.Contains("Silent reconnect succeeded!"));
    EXPECT_TRUE(log.Contains("Sending 3 messages since they weren't send while you silently reconnected!"));
    ASSERT_TRUE(server.WaitFor([&] { return CountTag(102) == 1; }));
    std::vector<uint16_t> order;
    for (auto& r : server.received())
        if (r.message.tag >= 100) {
            // Tags below 100 are left out because keep-alives with tag 0 are mixed in with the
            // queued messages.
            order.push_back(r.message.tag);
            EXPECT_EQ(r.mode, SendMode::Reliable);
        }
    EXPECT_EQ(order, (std::vector<uint16_t>{100, 101, 102}));
    EXPECT_EQ(server.connectionCount(), 2);
    auto auth = server.authDatagrams();
    ASSERT_EQ(auth.size(), 2u);
    // The second datagram is the one of the reconnect. It has to carry the same profile with
    // isSilentReconnect set, so that the server can tell it from a new login.
    Message m = Message::Decode(auth[1].data(), auth[1].size());
    MessageReader reader = m.GetReader();
    PlayerProfile again;
    again.Deserialize(reader);
    EXPECT_TRUE(again.isSilentReconnect);
    EXPECT_EQ(again.name, "Ana");
    // The keep-alive runs again on the new connection.
    EXPECT_TRUE(server.WaitFor([&] { return CountTag(0) >= 2; }));
}

TEST_F(ConnectionTest, ReconnectRequestStartsASilentReconnect) {
    // The empty listener is needed: a client without any Disconnected listener does not reconnect
    // silently.
    client->AddDisconnected([](IUnityClient&, DisconnectedEventArgs&) {});
    ASSERT_TRUE(ConnectClient());
    server.SendCommand(platform::net::CommandTags::ReconnectRequest);
    ASSERT_TRUE(Until([&] { return client->isInSilentReconnect(); }));
    EXPECT_TRUE(log.Contains("Silent reconnect trial happening due to "));
    ASSERT_TRUE(Until([&] { return !client->isInSilentReconnect(); }));
    EXPECT_EQ(client->connectionState(), ConnectionState::Connected);
}

TEST_F(ConnectionTest, FiveFailedTriesReportTheDisconnectAndDropTheQueue) {
    int raised = 0;
    client->AddDisconnected([&](IUnityClient&, DisconnectedEventArgs& a) {
        ++raised;
        // The reported error is the reset that broke the connection, not the ConnectionAborted
        // with which the failed tries ended.
        EXPECT_EQ(a.error, SocketError::ConnectionReset);
    });
    ASSERT_TRUE(ConnectClient());
    // Set before the drop, so that the very first try already meets a server that closes without a
    // greeting.
    server.script.greeting = TestServer::Greeting::CloseWithoutSending;
    server.DropConnection();
    ASSERT_TRUE(Until([&] { return client->isInSilentReconnect(); }));
    client->SendMessage(uint16_t{100}, int32_t{1}, true, 0);
    // Five tries take longer than one reconnect, hence the higher frame limit.
    ASSERT_TRUE(Until([&] { return raised > 0; }, 2000));
    EXPECT_EQ(raised, 1);
    // The line for a sixth time is logged, but the client gives up there without connecting: the
    // server counts six connections, the first one and five tries.
    EXPECT_TRUE(log.Contains("Trying to reconnect for the 6 time"));
    EXPECT_FALSE(log.Contains("Trying to reconnect for the 7 time"));
    EXPECT_TRUE(log.Contains("Silent reconnect failed after 5 attempts"));
    EXPECT_EQ(client->cachedMessageCount(), 0u);  // never sent on a later connection
    EXPECT_EQ(server.connectionCount(), 6);
}

// With nobody listening for the disconnect the client only logs the loss. The ten further frames
// would give a reconnect the chance to start.
TEST_F(ConnectionTest, WithoutDisconnectListenersABrokenConnectionIsNotReconnected) {
    ASSERT_TRUE(ConnectClient());
    server.DropConnection();
    ASSERT_TRUE(Until([&] { return log.Contains("Disconnected from server, error: ConnectionReset"); }));
    Frames(10);
    EXPECT_FALSE(client->isInSilentReconnect());
    EXPECT_EQ(server.connectionCount(), 1);
}

TEST_F(ConnectionTest, OversizedFrameClosesTheConnectionAsAProtocolError) {
    int raised = 0;
    client->AddDisconnected([&](IUnityClient&, DisconnectedEventArgs&) { ++raised; });
    ASSERT_TRUE(ConnectClient());
    server.script.greeting = TestServer::Greeting::CloseWithoutSending;  // and no way back
    // Only the four length bytes are sent. 0x00100001 is 1048577, one above the limit, and it has
    // to be refused from the length alone, without waiting for a body.
    server.SendRawTcp({0x00, 0x10, 0x00, 0x01});  // 1 MiB + 1
    ASSERT_TRUE(Until([&] { return client->isInSilentReconnect(); }));
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    EXPECT_TRUE(log.ContainsSubstring("frame length 1048577 exceeds the limit"));
}

// Checks the bound exactly by stepping no frame while ten messages come in. The client is closed
// and initialised again because the capacity has to be set before InitClient.
TEST_F(ConnectionTest, OverflowingTheDispatcherClosesTheConnectionAsAProtocolErrorWithOneLine) {
    client->Close();
    client->dispatcherCapacity = 4;
    client->InitClient();
    std::vector<uint16_t> tags;
    client->AddMessageReceived([&](IUnityClient&, MessageReceivedEventArgs& args) { tags.push_back(args.tag()); });
    int raised = 0;
    client->AddDisconnected([&](IUnityClient&, DisconnectedEventArgs&) { ++raised; });
    ASSERT_TRUE(ConnectClient());
    server.script.greeting = TestServer::Greeting::CloseWithoutSending;  // and no way back
    for (uint16_t tag = 60; tag < 70; ++tag) server.SendReliable(Message::Create(tag));
    // No frame runs meanwhile: four messages, the error line and the disconnection wait.
    auto* dispatcher = client->Dispatcher();
    // Six is four messages plus the error line and the disconnection: the bound applies to
    // messages, and the two closing entries still get in, or the main thread would never learn why
    // the connection ended.
    ASSERT_TRUE(server.WaitFor([&] { return dispatcher->Count() == 6; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(dispatcher->Count(), 6u);  // nothing after the refusal is queued
    ASSERT_TRUE(Until([&] { return client->isInSilentReconnect(); }));
    // Messages queued before the overflow are still handed on, in order, and the refused ones from
    // 64 on are gone for good.
    EXPECT_EQ(tags, (std::vector<uint16_t>{60, 61, 62, 63}));
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    EXPECT_TRUE(log.ContainsSubstring("Protocol error: 4 received messages wait for the main thread"));
    EXPECT_TRUE(log.Contains("Disconnected from server, error: ConnectionAborted"));
    EXPECT_EQ(raised, 0);  // a broken connection: reconnected silently first
}

// A server that floods past the dispatcher's bound is cut off with one error line; the frames
// go on, the silent reconnection connects again, and what comes next arrives once.
TEST_F(ConnectionTest, AFloodingServerIsCutOffWithOneLineAndTheClientConnectsAgain) {
    client->Close();
    client->dispatcherCapacity = 4;
    client->InitClient();
    std::vector<uint16_t> tags;
    client->AddMessageReceived([&](IUnityClient&, MessageReceivedEventArgs& args) { tags.push_back(args.tag()); });
    int raised = 0;
    client->AddDisconnected([&](IUnityClient&, DisconnectedEventArgs&) { ++raised; });
    ASSERT_TRUE(ConnectClient());
    for (uint16_t tag = 60; tag < 90; ++tag) server.SendReliable(Message::Create(tag));
    ASSERT_TRUE(Until([&] { return client->isInSilentReconnect(); }));
    ASSERT_TRUE(Until([&] { return !client->isInSilentReconnect(); }));
    ASSERT_EQ(client->connectionState(), ConnectionState::Connected);
    EXPECT_EQ(raised, 0);
    // The original connection and one reconnect, as the server greets normally here.
    EXPECT_EQ(server.connectionCount(), 2);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    EXPECT_TRUE(log.ContainsSubstring("Protocol error: 4 received messages wait for the main thread"));
    ASSERT_TRUE(server.SendReliable(Message::Create(uint16_t{99})));
    // Tag 99 goes out on the new connection, after the flood, so its arrival as the last tag shows
    // that the new connection delivers.
    ASSERT_TRUE(Until([&] { return !tags.empty() && tags.back() == 99; }));
    Frames(10);
    EXPECT_EQ(std::count(tags.begin(), tags.end(), uint16_t{99}), 1);
    // At least four from the flood and tag 99. The size is not fixed, since a frame may empty the
    // dispatcher while messages still come in and let more of them through.
    ASSERT_GE(tags.size(), 5u);
    EXPECT_EQ(std::vector<uint16_t>(tags.begin(), tags.begin() + 4), (std::vector<uint16_t>{60, 61, 62, 63}));
}

// The result arrives through a callback that is run from the dispatcher, so frames have to be
// stepped for it. A success and a failed greeting both report this way, and the success also
// starts the keep-alive.
TEST_F(ConnectionTest, BackgroundConnectReportsThroughTheDispatcher) {
    std::vector<std::string> results;
    client->ConnectInBackground(profile, "127.0.0.1", server.tcpPort(), server.udpPort(), false,
                                [&](const std::string& failure) { results.push_back(failure); });
    ASSERT_TRUE(Until([&] { return !results.empty(); }));
    EXPECT_EQ(results, std::vector<std::string>{""});
    EXPECT_TRUE(server.WaitFor([&] { return CountTag(0) == 1; }));  // keep-alive started

    UnityClient* other = engine::GameObject::Create("other")->AddComponent<UnityClient>();
    other->clientSettings = QuickSettings();
    other->InitClient();
    TestServer bad;
    bad.script.greeting = TestServer::Greeting::Short;
    other->ConnectInBackground(profile, "127.0.0.1", bad.tcpPort(), bad.udpPort(), false,
                               [&](const std::string& failure) { results.push_back(failure); });
    ASSERT_TRUE(Until([&] { return results.size() == 2; }));
    EXPECT_EQ(results[1], "Malformatted TCP auth token from server.");
    EXPECT_TRUE(log.ContainsSubstring("Connection failed to 127.0.0.1 on port"));
}

// ---- closing and never waiting on the network ----

namespace {
// Waits (really) until every network thread of the earlier steps has ended.
bool NetworkThreadsEnded(int timeoutMs = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (platform::net::LiveNetworkThreads() != 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Reads the count once more, so threads that ended just at the deadline still count as ended.
    return platform::net::LiveNetworkThreads() == 0;
}

// Measures wall time on the calling thread, which shows whether a call waited on the network.
template <class F>
double SecondsTaken(F&& f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
}  // namespace

// The way the server ends the connection decides what follows. An orderly close is reported to the
// listeners as Success and ends there; a reset starts a silent reconnect instead.
TEST_F(ConnectionTest, AnOrderlyCloseIsReportedAsSuccessAndAResetAsAResetWithAReconnect) {
    std::vector<int> errors;
    client->AddDisconnected([&](IUnityClient&, DisconnectedEventArgs& a) { errors.push_back(a.error); });
    ASSERT_TRUE(ConnectClient());
    server.CloseConnection();
    ASSERT_TRUE(Until([&] { return !errors.empty(); }));
    EXPECT_EQ(errors, std::vector<int>{SocketError::Success});
    EXPECT_TRUE(log.Contains("Disconnected from server, error: Success"));
    Frames(20);
    EXPECT_FALSE(client->isInSilentReconnect());
    EXPECT_EQ(server.connectionCount(), 1);  // no reconnection was tried

    ASSERT_TRUE(ConnectClient());
    server.DropConnection();
    ASSERT_TRUE(Until([&] { return client->isInSilentReconnect(); }));
    EXPECT_TRUE(log.Contains("Disconnected from server, error: ConnectionReset"));
}

TEST_F(ConnectionTest, ReplacingOrDestroyingTheClientDuringAConnectToASilentServerDoesNotWait) {
    TestServer silent;
    WaitLongForGreetings(silent);
    std::vector<std::string> results;
    auto connect = [&] {
        client->ConnectInBackground(profile, "127.0.0.1", silent.tcpPort(), silent.udpPort(), false,
                                    [&](const std::string& failure) { results.push_back(failure); });
    };
    connect();
    // Waits until the server has accepted, so that the attempt is really stuck waiting for its
    // greeting when it is cancelled.
    ASSERT_TRUE(silent.WaitFor([&] { return silent.connectionCount() == 1; }));
    EXPECT_LT(SecondsTaken([&] { client->ResetConnection(); }), 0.2);
    EXPECT_EQ(results, std::vector<std::string>{"Connection attempt cancelled."});  // the caller hears of it at once

    connect();
    ASSERT_TRUE(silent.WaitFor([&] { return silent.connectionCount() == 2; }));
    engine::Destroy(&client->gameObject());
    // Destroy takes effect in the next frame, so the frame is what has to be timed.
    EXPECT_LT(SecondsTaken([&] { Frames(1); }), 0.2);  // the greeting would take seconds
    EXPECT_TRUE(NetworkThreadsEnded());
    Frames(2);
    EXPECT_EQ(results.size(), 1u);  // a destroyed client calls nobody back
}

// Starting a second attempt replaces the first. The first caller is told of the cancellation
// before the second result comes in, so each callback runs exactly once and in that order.
TEST_F(ConnectionTest, ASecondBackgroundConnectCancelsTheFirstWithoutWaiting) {
    TestServer silent;
    WaitLongForGreetings(silent);
    std::vector<std::string> results;
    client->ConnectInBackground(profile, "127.0.0.1", silent.tcpPort(), silent.udpPort(), false,
                                [&](const std::string& failure) { results.push_back("first: " + failure); });
    ASSERT_TRUE(silent.WaitFor([&] { return silent.connectionCount() == 1; }));
    double took = SecondsTaken([&] {
        client->ConnectInBackground(profile, "127.0.0.1", server.tcpPort(), server.udpPort(), false,
                                    [&](const std::string& failure) { results.push_back("second: " + failure); });
    });
    EXPECT_LT(took, 0.2);
    ASSERT_TRUE(Until([&] { return results.size() == 2; }));
    EXPECT_EQ(results, (std::vector<std::string>{"first: Connection attempt cancelled.", "second: "}));
    EXPECT_EQ(client->connectionState(), ConnectionState::Connected);
}

// Disconnect has to hand the closing over to the network threads. The caller sees Disconnected at
// once, while those threads keep trying to write for at most closeTimeoutMs.
TEST_F(ConnectionTest, DisconnectFromAPeerThatNeverReadsReturnsAtOnceAndClosesInBoundedTime) {
    server.script.readAfterHandshake = false;
    client->clientSettings.closeTimeoutMs = 300;
    client->ResetConnection();
    ASSERT_TRUE(ConnectClient());
    // Far more than the socket buffers hold.
    Message big = Message::Create(100);
    big.payload.assign(512 * 1024, 0xAB);
    // 64 messages of 512 KiB are 32 MiB. Sending succeeds although the peer reads nothing, because
    // a send only queues the message.
    for (int i = 0; i < 64; ++i) ASSERT_TRUE(client->SendMessage(big, SendMode::Reliable));
    EXPECT_LT(SecondsTaken([&] { EXPECT_TRUE(client->Disconnect()); }), 0.1);
    EXPECT_EQ(client->connectionState(), ConnectionState::Disconnected);
    EXPECT_FALSE(client->SendMessage(big, SendMode::Reliable));  // nothing new after the close
    EXPECT_TRUE(server.connected());
    EXPECT_TRUE(NetworkThreadsEnded(3000));  // the close gave up after its time limit
    engine::Destroy(&client->gameObject());
    EXPECT_LT(SecondsTaken([&] { Frames(1); }), 0.1);
}

TEST_F(ConnectionTest, DisconnectWritesWhatWasSentBeforeItThenCloses) {
    ASSERT_TRUE(ConnectClient());
    client->SendMessage(uint16_t{22}, true, 0);
    EXPECT_TRUE(client->Disconnect());
    // The queued message comes before the end of the stream, so once the server sees the close it
    // can be counted without another wait.
    ASSERT_TRUE(server.WaitFor([&] { return !server.connected(); }));
    EXPECT_EQ(CountTag(22), 1);
}

// A server's message cut short at every byte and then closed: nothing of it is handed on, the
// loss is reported, and the next connection works; the whole message arrives once.
TEST_F(ConnectionTest, AMessageCutAtEveryByteIsNeverHandedOnAndTheClientConnectsAgain) {
    int received = 0, disconnects = 0;
    client->AddMessageReceived([&](IUnityClient&, MessageReceivedEventArgs&) { ++received; });
    client->AddDisconnected([&](IUnityClient&, DisconnectedEventArgs&) { ++disconnects; });
    // The frame as the server writes it: length, flags, tag, payload.
    const std::vector<uint8_t> frame = {0, 0, 0, 8, 0x00, 0x00, 0x05, 'h', 'e', 'l', 'l', 'o'};
    for (size_t cut = 1; cut < frame.size(); ++cut) {
        SCOPED_TRACE(cut);
        ASSERT_TRUE(ConnectClient());
        ASSERT_TRUE(server.SendRawTcp(std::vector<uint8_t>(frame.begin(), frame.begin() + static_cast<long>(cut))));
        server.CloseConnection();
        // Each round must add exactly one disconnection. The orderly close brings that about, as
        // it raises the event without a silent reconnect and leaves the client free for the next
        // ConnectClient.
        ASSERT_TRUE(Until([&] { return disconnects == static_cast<int>(cut); }));
        EXPECT_EQ(received, 0);
    }
    ASSERT_TRUE(ConnectClient());
    ASSERT_TRUE(server.SendRawTcp(frame));
    ASSERT_TRUE(Until([&] { return received == 1; }));
    Frames(10);
    EXPECT_EQ(received, 1);
}

// A server that stalls in the middle of a message: the client keeps running its frames and
// its connection, and the message arrives once when the rest comes.
TEST_F(ConnectionTest, AServerStallingMidMessageLeavesTheClientResponsive) {
    int received = 0;
    client->AddMessageReceived([&](IUnityClient&, MessageReceivedEventArgs&) { ++received; });
    ASSERT_TRUE(ConnectClient());
    const std::vector<uint8_t> frame = {0, 0, 0, 8, 0x00, 0x00, 0x05, 'h', 'e', 'l', 'l', 'o'};
    // Six bytes stop after the first half of the tag, so the client has to keep a partial header
    // until the rest arrives.
    ASSERT_TRUE(server.SendRawTcp(std::vector<uint8_t>(frame.begin(), frame.begin() + 6)));
    int frames = 0;
    // The comma expression counts the checks while waiting for a message that must not come yet.
    EXPECT_FALSE(Until([&] { return ++frames, received > 0; }, 100));
    EXPECT_EQ(frames, 101);  // every frame ran
    EXPECT_EQ(client->connectionState(), ConnectionState::Connected);
    ASSERT_TRUE(server.SendRawTcp(std::vector<uint8_t>(frame.begin() + 6, frame.end())));
    ASSERT_TRUE(Until([&] { return received == 1; }));
    Frames(10);
    EXPECT_EQ(received, 1);
}
