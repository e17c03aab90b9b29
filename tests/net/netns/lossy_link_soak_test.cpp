// The client through a lossy, late, duplicating and reordering link to the scripted lobby and
// game server on another host, for about two and a half minutes of wall time, with a short
// stretch where everything is dropped and a 10-second cut of the game server with resets.

#include <dirent.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/gameobject.hpp"
#include "net/netns/netns_skip.hpp"
#include "net/session/network_listeners.hpp"
#include "net/support/game_server_fixture.hpp"
#include "net/support/netns_link.hpp"

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#define QM_HEAP_BYTES() __sanitizer_get_current_allocated_bytes()
#else
#define QM_HEAP_BYTES() mallinfo2().uordblks
#endif

namespace {

using namespace quelmark;
using testing_support::LinkShape;
using testing_support::NetnsLink;
using testing_support::TestServer;
using Clock = std::chrono::steady_clock;

std::unique_ptr<NetnsLink>& Link() {
    static std::unique_ptr<NetnsLink> link;
    return link;
}

int ThreadCount() {
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (dirent* e = ::readdir(d))
            if (e->d_name[0] != '.') ++n;
        ::closedir(d);
    }
    return n;
}

// Segments TCP sent again in the calling thread's network namespace.
long TcpRetransmitted() {
    std::ifstream in("/proc/thread-self/net/snmp");
    std::string header, values;
    while (std::getline(in, header) && std::getline(in, values)) {
        if (header.rfind("Tcp:", 0) != 0) continue;
        std::istringstream names(header), numbers(values);
        std::string name, number;
        while (names >> name && numbers >> number)
            if (name == "RetransSegs") return std::stol(number);
    }
    return -1;
}

// Constructed before the fixture's servers: they open their sockets on the server's host.
struct OnServerHost {
    OnServerHost() {
        if (Link()) Link()->EnterServer();
    }
};

// The match chat both ways carries the sequence logs: each side numbers what it sends.
class SequenceChat : public ChatBase {
public:
    std::vector<std::string>* received = nullptr;
    void ReceivedMatchMessage(const ChatMessage& m) override {
        if (received) received->push_back(m.content);
    }
};

class LossyLinkSoak : public OnServerHost, public testing_support::GameServerTest {
protected:
    static void SetUpTestSuite() {
        if (!NetnsLink::Unavailable().empty()) return;
        // Every thread of this process must follow the test thread into the client's host.
        if (ThreadCount() != 1) {
            setupFailure() = "the test process runs other threads already";
            return;
        }
        LinkShape shape;
        shape.delayMs = 80;
        shape.jitterMs = 40;
        shape.lossPercent = 5;
        shape.duplicatePercent = 1;
        shape.reorder = true;
        try {
            Link() = std::make_unique<NetnsLink>("soak", shape);
        } catch (const std::exception& e) {
            setupFailure() = e.what();
            return;
        }
        TestServer::SetAddressForNewServers(NetnsLink::serverAddress());
        // The scripted match's table holds text values: their type must be known when the
        // servers are made.
        DarkRiftManager::InitializeDefaultTypes();
    }
    static void TearDownTestSuite() {
        TestServer::SetAddressForNewServers("127.0.0.1");
        Link().reset();
    }
    static std::string& setupFailure() {
        static std::string s;
        return s;
    }

    void SetUp() override {
        if (Link()) Link()->EnterClient();
        GameServerTest::SetUp();
    }
    void TearDown() override {
        // What the client logged, to read a failure by.
        if (HasFailure())
            for (const auto& line : log.messages()) std::printf("log: %s\n", line.c_str());
        GameServerTest::TearDown();
    }

    // One frame with the engine clock following the wall clock.
    void Step() {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        auto now = Clock::now();
        double dt = std::chrono::duration<double>(now - last_).count();
        last_ = now;
        runtime().RunFrames(1, std::min(dt, 0.25));
        gs.Pump();
    }
    // Frames until pred holds or seconds of wall time pass.
    bool WallUntil(const std::function<bool()>& pred, double seconds) {
        auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        while (Clock::now() < end) {
            Step();
            if (pred()) return true;
        }
        return pred();
    }
    double Since(Clock::time_point t) const { return std::chrono::duration<double>(Clock::now() - t).count(); }

    // The lobby connection, tried again when the lossy link breaks a handshake.
    bool ConnectLobby() {
        auto* client = net->InitializeLobbyClient<UnityClient>();
        client->InitClient();
        for (int attempt = 0; attempt < 5; ++attempt) {
            bool done = false;
            client->ConnectInBackground(net->GenerateProfile(), lobby.server.host(), lobby.tcpPort(), lobby.udpPort(), true,
                                        [&](const std::string&) { done = true; });
            WallUntil([&] { return done; }, 30);
            if (client->connectionState() == ConnectionState::Connected) break;
        }
        if (client->connectionState() != ConnectionState::Connected) return false;
        lobby.Authenticate();
        return WallUntil([&] { return net->authenticated; }, 30);
    }
    bool FindMatch() {
        if (!lobby.Send(gs.FoundMatchMessage())) return false;
        return WallUntil([&] { return net->currentMatch() != nullptr; }, 90);
    }

    // Both sides number their reliable messages; each keeps what it sent and what arrived.
    void SendServer() {
        ChatMessage m;
        m.chatType = ChatType::MatchChat;
        m.senderId = "acc-2";
        m.content = "s" + std::to_string(serverSent.size());
        if (gs.Send(GameServerResponseTags::ReceivedMatchChatMessage, m)) serverSent.push_back(m.content);
    }
    void SendClient() {
        std::string content = "c" + std::to_string(clientSeq++);
        net->SendChatMessage(content, ChatType::MatchChat, "");
        clientSent.push_back(content);
    }
    // The server keeps only the chat's sequence (in room reserved up front), not every message
    // it received, so that the heap measures the client.
    void KeepServerLog() {
        serverReceived_.reserve(kLogRoom);
        serverSent.reserve(kLogRoom);
        clientReceived.reserve(kLogRoom);
        clientSent.reserve(kLogRoom);
        gs.transport().keepReceived = false;
        gs.transport().replies[static_cast<uint16_t>(GameServerClientRequestTags::SendMatchChatMessage)] =
            [this](const platform::net::Message& message) {
                ChatMessage m;
                auto reader = message.GetReader();
                m.Deserialize(reader);
                std::lock_guard lock(serverLogMutex_);
                serverReceived_.push_back(m.content);
                return std::vector<platform::net::Message>{};
            };
    }
    std::vector<std::string> ServerReceived() {
        std::lock_guard lock(serverLogMutex_);
        return serverReceived_;
    }
    // Traffic both ways for seconds: the server at 20 messages a second, the client at 10.
    void Traffic(double seconds, const std::function<void(double)>& each = {}) {
        auto start = Clock::now();
        double nextServer = 0, nextClient = 0;
        while (Since(start) < seconds) {
            double t = Since(start);
            if (t >= nextServer) {
                SendServer();
                nextServer += 0.05;
            }
            if (t >= nextClient) {
                SendClient();
                nextClient += 0.1;
            }
            if (each) each(t);
            Step();
        }
    }
    // Waits (bounded) until both sides have what the other sent so far.
    bool Delivered() {
        return WallUntil(
            [&] {
                std::lock_guard lock(serverLogMutex_);
                return clientReceived.size() >= serverSent.size() && serverReceived_.size() >= clientSent.size();
            },
            60);
    }

    static constexpr size_t kLogRoom = 16384;
    std::mutex serverLogMutex_;
    std::vector<std::string> serverReceived_;
    Clock::time_point last_ = Clock::now();
    std::vector<std::string> serverSent, clientReceived, clientSent;
    int clientSeq = 0;
};

TEST_F(LossyLinkSoak, ReliableMessagesArriveOnceAndInOrderThroughLossDropsAndACutAndMemoryStaysFlat) {
    QM_NETNS_OR_SKIP();
    ASSERT_TRUE(Link()) << setupFailure();
    EXPECT_EQ(gs.transport().host(), NetnsLink::serverAddress());
    auto* chatObject = engine::GameObject::Create("sequence chat");
    auto* chat = chatObject->AddComponent<SequenceChat>();
    chat->received = &clientReceived;
    KeepServerLog();
    AddPlayer("me");
    AddPlayer("acc-2");
    gs.match.matchState = MatchState::GamePhase;
    last_ = Clock::now();
    ASSERT_TRUE(ConnectLobby());
    ASSERT_TRUE(FindMatch());
    ASSERT_TRUE(Link()->shaping());

    // A minute of loss, delay, duplication and reordering, with three seconds in which
    // everything is dropped without a reset: TCP carries on, nothing is lost or doubled.
    Traffic(60, [&](double t) {
        if (t >= 30 && t < 33 && !Link()->cut()) Link()->Cut(false);
        if (t >= 33 && Link()->cut()) Link()->Restore();
    });
    ASSERT_TRUE(Delivered());
    EXPECT_EQ(clientReceived, serverSent);
    EXPECT_EQ(ServerReceived(), clientSent);
    EXPECT_FALSE(log.ContainsSubstring("Silent reconnect trial"));
    const size_t heapAfterAMinute = QM_HEAP_BYTES();

    // Ten seconds in which the game server's host answers the client with resets: the silent
    // reconnection runs its five tries and gives up, the match ends here, and the lobby finds
    // it again. What the client sends meanwhile is held, not sent.
    IUnityClient* before = net->localMatchClient();
    ASSERT_NE(before, nullptr);
    Link()->Cut(true, {gs.tcpPort(), gs.udpPort()});
    auto cutStart = Clock::now();
    bool heldWhileReconnecting = false;
    bool sentHeld = false;
    double nextStream = 0;
    while (Since(cutStart) < 10) {
        // The server streams on meanwhile, so it meets the resets too and takes the next
        // connection (none of this can reach the client: its connection is gone).
        if (Since(cutStart) >= nextStream) {
            ChatMessage m;
            m.chatType = ChatType::MatchChat;
            m.content = "during the cut";
            gs.Send(GameServerResponseTags::ReceivedMatchChatMessage, m);
            nextStream += 0.5;
        }
        IUnityClient* c = net->localMatchClient();
        if (!sentHeld && c && c->isInSilentReconnect()) {
            // Sent while reconnecting: held by the connection.
            net->SendChatMessage("held", ChatType::MatchChat, "");
            heldWhileReconnecting = true;
            sentHeld = true;
        }
        Step();
    }
    Link()->Restore();
    EXPECT_TRUE(heldWhileReconnecting);
    EXPECT_TRUE(log.ContainsSubstring("Silent reconnect trial happening due to"));
    // Five refused tries a second and a half apart end inside the cut; should a slow machine
    // stretch the last try past it, that try connects, and the held message is sent then.
    ASSERT_TRUE(WallUntil(
        [&] {
            return log.ContainsSubstring("Silent reconnect failed after 5 attempts") ||
                   log.ContainsSubstring("Silent reconnect succeeded!");
        },
        30));
    if (log.ContainsSubstring("Silent reconnect succeeded!")) {
        EXPECT_TRUE(log.Contains("Sending 1 messages since they weren't send while you silently reconnected!"));
        clientSent.push_back("held");
        EXPECT_NE(net->currentMatch(), nullptr);
    } else {
        // The match ends here, the lobby is told, and it finds the match again.
        EXPECT_TRUE(WallUntil([&] { return net->currentMatch() == nullptr; }, 30));
        EXPECT_TRUE(WallUntil([&] { return !lobby.Sent(ClientLobbyRequestTags::LeaveMatch).empty(); }, 30));
        ASSERT_TRUE(FindMatch());
        EXPECT_NE(net->localMatchClient(), nullptr);
    }
    size_t serverBefore = serverSent.size(), clientBefore = clientSent.size();

    // The match goes on over the lossy link.
    Traffic(75);
    ASSERT_TRUE(Delivered());
    EXPECT_GT(serverSent.size(), serverBefore);
    EXPECT_GT(clientSent.size(), clientBefore);
    EXPECT_EQ(clientReceived, serverSent);
    // Exactly what the client sent (a message held by a connection that gave up went down
    // with it).
    EXPECT_EQ(ServerReceived(), clientSent);
    EXPECT_TRUE(Link()->shaping());
    // The link did lose packets: the client's TCP sent segments again.
    EXPECT_GT(TcpRetransmitted(), 0);

    // Nothing grows per message (a tenth of slack for caches that settle).
    const size_t heapAtEnd = QM_HEAP_BYTES();
    std::printf("heap in use after a minute %zu, at the end %zu; %zu and %zu reliable messages\n", heapAfterAMinute,
                heapAtEnd, serverSent.size(), clientSent.size());
    EXPECT_LE(heapAtEnd, heapAfterAMinute + heapAfterAMinute / 10) << heapAfterAMinute << " -> " << heapAtEnd;
    for (const auto& line : log.messages(engine::LogType::Error)) ADD_FAILURE() << "error line: " << line;
    engine::DestroyImmediate(chatObject);
}

}  // namespace
