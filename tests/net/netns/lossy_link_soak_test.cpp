// The client through a lossy, late, duplicating and reordering link to the scripted lobby and
// game server on another host, for about two and a half minutes of wall time: nine remote
// players stream their snapshots to it at 20 ticks a second, it streams its own player and
// both sides send numbered reliable messages. On the way: a stretch where everything is
// dropped without a reset, a short cut of the game server with resets that the silent
// reconnection rides out, and a 10-second one that it does not.

#include <dirent.h>
#include <malloc.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/entity.hpp"
#include "engine/curve.hpp"
#include "engine/gameobject.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "net/net_types.hpp"
#include "net/netns/netns_skip.hpp"
#include "net/panels/reconnect_panels.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/networked_objects.hpp"
#include "net/replication/replication_registry.hpp"
#include "net/replication/rpc.hpp"
#include "net/replication/transform_sync.hpp"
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

// A remote method that notes the number it was called with.
class Marker : public engine::Component {
public:
    std::vector<int32_t>* heard = nullptr;
    void Mark(int32_t n) {
        if (heard) heard->push_back(n);
    }
};

}  // namespace

QM_REFLECT(LossyLinkSoakMarker) {
    quelmark::Replicated<Marker>(engine::reflect::Type<Marker>("LossyLinkSoakMarker")).RemoteMethod("Mark", &Marker::Mark);
}

namespace {

// What the client wrote into its own player's stream: a number per stream, and whether the
// link may have taken it (still in flight when a cut with resets began, written before the
// client noticed the cut, or held by a connection that then gave up).
struct WrittenStream {
    int32_t value;
    bool mayBeLost;
    double at;  // seconds into the soak
};

// The local player's stream section: the next number.
class SequencePartner : public engine::Component, public ISynchronizeView {
public:
    int32_t* next = nullptr;
    std::vector<WrittenStream>* written = nullptr;
    const bool* uncertain = nullptr;
    std::function<double()> now;
    void WriteToStream(MessageWriter& w) override {
        const int32_t value = ++*next;
        w.Write(value);
        written->push_back({value, *uncertain, now()});
    }
    void ReadFromStream(MessageReader& r) override { r.ReadInt32(); }
};

// A remote player's character copy that watches how it takes the relayed snapshots: a
// snapshot older than the newest one waiting, received while the copy walks toward that one
// (everything waiting lies ahead of what it has reached), points backwards and must be dropped.
// The copy tells back from ahead by direction alone, which on a circle holds while the snapshot
// lies less than half a turn from the copy; a copy that fell farther behind (a relay that paused
// for seconds, a cut) is not held to it.
class WatchedCharacter : public CharacterControllerNetwork {
public:
    uint32_t halfTurnTicks = 0;  // snapshots recorded over half a turn of the circle
    long sections = 0;
    long lateOrTwice = 0;    // snapshots no newer than one received before
    long staleChecked = 0;   // older than the newest waiting while the copy walked toward it
    long staleQueued = 0;    // of those, queued all the same
    long capped = 0;         // queue overflows (the copy put at the newest snapshot)
    uint32_t newestReceived = 0;
    uint32_t newestTaken = 0;

    void ReadFromStream(MessageReader& reader) override {
        const size_t before = clientMovePositions.size();
        const uint32_t newestWaiting = before ? clientMovePositions.back().currentInterpolationTick : 0;
        const bool walkingAhead = before > 0 && newestWaiting > newestTaken && Ascending();
        const engine::Vector3 at = transform().position();
        CharacterControllerNetwork::ReadFromStream(reader);
        ++sections;
        for (const auto& s : interpolationDatas) {
            if (s.currentInterpolationTick <= newestReceived) ++lateOrTwice;
            newestReceived = std::max(newestReceived, s.currentInterpolationTick);
            if (walkingAhead && s.currentInterpolationTick < newestWaiting && WithinDirectionReach(s)) ++staleChecked;
        }
        // Only an overflowing queue moves the copy while a section is read.
        if (engine::Vector3::Distance(at, transform().position()) > 0) {
            ++capped;
            return;
        }
        if (!walkingAhead) return;
        for (size_t i = before; i < clientMovePositions.size(); ++i)
            if (clientMovePositions[i].currentInterpolationTick < newestWaiting &&
                WithinDirectionReach(clientMovePositions[i]))
                ++staleQueued;
    }
    bool InterpolateToPosition() override {
        const size_t before = clientMovePositions.size();
        const uint32_t front = before ? clientMovePositions.front().currentInterpolationTick : 0;
        const bool moved = CharacterControllerNetwork::InterpolateToPosition();
        if (clientMovePositions.size() < before) newestTaken = std::max(newestTaken, front);
        return moved;
    }

private:
    // The copy walks toward the snapshot it took last; well inside half a turn of it, with room
    // for the step it has not yet made.
    bool WithinDirectionReach(const InterpolationData& s) const {
        const int64_t apart = int64_t(s.currentInterpolationTick) - int64_t(newestTaken);
        return std::abs(apart) * 5 < int64_t(halfTurnTicks) * 4;
    }
    bool Ascending() const {
        for (size_t i = 1; i < clientMovePositions.size(); ++i)
            if (clientMovePositions[i].currentInterpolationTick < clientMovePositions[i - 1].currentInterpolationTick)
                return false;
        return true;
    }
};

// Counts physics steps (the copies step once per physics step).
class FixedStepCounter : public engine::Component {
public:
    int steps = 0;
    void FixedUpdate() override { ++steps; }
};

// A remote player running round a circle; its owner records a snapshot 40 times a second
// and the game server relays what was recorded since its last stream, 20 times a second.
struct RemotePlayer {
    static constexpr double kSnapshotsPerSecond = 40;
    std::string id;
    Guid guid;
    engine::Vector3 centre;
    float radius = 10, speed = 4, phase = 0;
    uint32_t sentTick = 0;
    engine::GameObject* object = nullptr;
    WatchedCharacter* copy = nullptr;
    engine::Vector3 last;
    bool haveLast = false;

    engine::Vector3 At(double t) const {
        const double angle = phase + speed * t / radius;
        return centre + engine::Vector3{radius * float(std::cos(angle)), 0.0f, radius * float(std::sin(angle))};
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
        RegisterNetTypes();
        RegisterReplicationRecordClasses();
        bridge_ = std::make_unique<NetworkReplication>(*net);
        bridge_->Install();
        stepCounter_ = engine::GameObject::Create("physics steps")->AddComponent<FixedStepCounter>();
        written_.reserve(kLogRoom);
        for (int i = 0; i < kRemotePlayers; ++i) {
            RemotePlayer r;
            r.id = "remote-" + std::to_string(i + 1);
            r.guid = Guid::NewGuid();
            const int column = i % 3, row = i / 3;
            r.centre = engine::Vector3{30.0f * float(column), 0.0f, 30.0f * float(row)};
            r.radius = 8.0f + float(i);
            r.speed = 3.0f + 0.25f * float(i);  // 3 to 5 m/s
            r.phase = 0.7f * float(i);
            remotes_.push_back(r);
        }
    }
    void TearDown() override {
        // What the client logged, to read a failure by.
        if (HasFailure())
            for (const auto& line : log.messages()) std::printf("log: %s\n", line.c_str());
        DestroyViews();
        bridge_->Uninstall();
        GameServerTest::TearDown();
    }

    // One frame with the engine clock following the wall clock; the game server relays the
    // remote players' snapshots, and the copies' steps are checked.
    void Step() {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        auto now = Clock::now();
        double dt = std::chrono::duration<double>(now - last_).count();
        last_ = now;
        runtime().RunFrames(1, std::min(dt, 0.25));
        gs.Pump();
        StreamRemotePlayers();
        WatchRemotePlayers();
    }

    // The match's views on the client: the local player streaming its numbers, and a copy of
    // each remote player where the player is now. Made again after a rejoin.
    void SpawnViews() {
        DestroyViews();
        auto playerOf = [&](const std::string& id) {
            for (auto& p : net->currentMatch()->players)
                if (p->playerID == id) return p;
            return MatchPlayerPtr();
        };
        const double t = Since(soakStart_);
        for (auto& r : remotes_) {
            r.object = engine::GameObject::Create(r.id + "'s operator");
            r.object->AddComponent<Entity>();
            auto* view = r.object->AddComponent<NetworkView>();
            r.copy = r.object->AddComponent<WatchedCharacter>();
            // Faster by up to 2 m/s the more snapshots wait.
            r.copy->velocityAdjustmentCurveClientPositions = engine::AnimationCurve::Linear(0, 0, 20, kCatchUp);
            view->toSynchronizeViews = {r.copy};
            view->toDisposeableObjects = {r.copy};
            auto* marker = r.object->AddComponent<Marker>();
            marker->heard = &clientCallsReceived_;
            view->rpcs.entries.push_back(DRPC::For(*marker, "Mark"));
            view->rpcs.ValidateAll(*view);
            r.object->transform().SetPosition(r.At(t));
            // The copy starts where its player is: as if it had reached the snapshot of now.
            r.copy->newestTaken = static_cast<uint32_t>(t * RemotePlayer::kSnapshotsPerSecond);
            r.copy->halfTurnTicks =
                static_cast<uint32_t>(3.14159265 * r.radius / r.speed * RemotePlayer::kSnapshotsPerSecond);
            view->SetPlayerValues(playerOf(r.id), r.guid, std::make_shared<NetworkHashtable>(), nullptr);
            view->EnableView();
            net->PutInNetworkedList(view);
            r.haveLast = false;
        }
        own_ = engine::GameObject::Create("my operator");
        own_->AddComponent<Entity>();
        auto* view = own_->AddComponent<NetworkView>();
        auto* partner = own_->AddComponent<SequencePartner>();
        partner->next = &streamSeq_;
        partner->written = &written_;
        partner->uncertain = &uncertain_;
        partner->now = [this] { return Since(soakStart_); };
        view->toSynchronizeViews = {partner};
        view->rpcs.entries.push_back(DRPC::For(*own_->AddComponent<Marker>(), "Mark"));
        view->rpcs.ValidateAll(*view);
        view->SetPlayerValues(playerOf("me"), Guid::NewGuid(), std::make_shared<NetworkHashtable>(), nullptr);
        view->SetSendRate(0.05f);  // 20 stream ticks a second
        view->EnableView();
        net->PutInNetworkedList(view);
        ownView_ = view;
    }
    void DestroyViews() {
        for (auto& r : remotes_) {
            if (r.copy) Keep(*r.copy);
            if (r.object) engine::DestroyImmediate(r.object);
            r.object = nullptr;
            r.copy = nullptr;
        }
        if (own_) engine::DestroyImmediate(own_);
        own_ = nullptr;
        ownView_ = nullptr;
    }
    // What a copy counted, summed over the copies of all rejoins.
    void Keep(const WatchedCharacter& c) {
        totals_.sections += c.sections;
        totals_.lateOrTwice += c.lateOrTwice;
        totals_.staleChecked += c.staleChecked;
        totals_.staleQueued += c.staleQueued;
        totals_.capped += c.capped;
    }

    // The game server relays each remote player's new snapshots, unreliably, 20 times a second,
    // to a client in the match (none while its connection is being made: a datagram there
    // would break the handshake).
    void StreamRemotePlayers() {
        const double t = Since(soakStart_);
        if (t < nextRelay_) return;
        nextRelay_ = t + 0.05;
        IUnityClient* client = net->localMatchClient();
        const bool inMatch = client && client->connectionState() == ConnectionState::Connected &&
                             !client->isInSilentReconnect() && net->currentMatch() != nullptr;
        const auto newest = static_cast<uint32_t>(t * RemotePlayer::kSnapshotsPerSecond);
        if (!inMatch) {
            for (auto& r : remotes_) r.sentTick = newest;
            relaying_ = false;
            return;
        }
        if (!relaying_) resumed_ = Clock::now();
        relaying_ = true;
        for (auto& r : remotes_) {
            if (newest <= r.sentTick) continue;
            const uint32_t first = std::max(r.sentTick + 1, newest > 3 ? newest - 3 : 1u);
            MessageWriter w;
            r.guid.WriteBytes(w);
            w.Write(r.id);
            w.Write(static_cast<int32_t>(newest - first + 1));
            for (uint32_t k = first; k <= newest; ++k)
                InterpolationData(r.At(k / RemotePlayer::kSnapshotsPerSecond), r.speed, ModifyTransformState::None, k)
                    .Serialize(w);
            WriteVector3(w, engine::Vector3{0.0f, 90.0f, 0.0f});
            w.Write(1.8f);
            // Unknown to the server: whether the datagram arrives.
            gs.transport().SendUnreliable(
                platform::net::Message::Create(static_cast<uint16_t>(GameServerResponseTags::SyncCustomValues), w));
            r.sentTick = newest;
        }
    }
    // Across the lossy stretches (not in a cut, nor in the seconds after one or after the relay
    // resumes, when the copies are put onto their players again), a copy moves no farther per physics step than its
    // speed allows: the fastest player's speed plus the most the catch-up adds, twice in the
    // step that takes the last waiting snapshot (one move toward it, one more with none left).
    void WatchRemotePlayers() {
        const int steps = stepCounter_->steps;
        stepCounter_->steps = 0;
        const bool lossy = !Link()->cut() && Since(lastCutEnd_) > 3 && relaying_ && Since(resumed_) > 3 && !uncertain_;
        const float allowed = float(steps) * engine::Time::fixedDeltaTime() * 2 * (kFastest + kCatchUp) + 1e-3f;
        for (auto& r : remotes_) {
            if (!r.copy) continue;
            const engine::Vector3 at = r.copy->transform().position();
            if (r.haveLast && lossy) {
                const float moved = engine::Vector3::Distance(at, r.last);
                ++watchedFrames_;
                if (moved > allowed) {
                    ++jumps_;
                    worstJump_ = std::max(worstJump_, moved - allowed);
                }
            }
            r.last = at;
            r.haveLast = true;
        }
    }
    // A cut with resets. The client's streams that had not reached the server when it began
    // were in flight and may go down with the connection too.
    void CutGameServer() {
        Link()->Cut(true, {gs.tcpPort(), gs.udpPort()});
        uncertain_ = true;
        const std::vector<int32_t> got = StreamsReceived();
        const int32_t arrived = got.empty() ? 0 : got.back();
        for (auto& w : written_)
            if (w.value > arrived) w.mayBeLost = true;
    }
    void RestoreLink() {
        Link()->Restore();
        lastCutEnd_ = Clock::now();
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
    // A message of the server sent into a cut (not in the sequence: the client never hears it).
    void SendUnheard() {
        ChatMessage m;
        m.chatType = ChatType::MatchChat;
        m.content = "during the cut";
        gs.Send(GameServerResponseTags::ReceivedMatchChatMessage, m);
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
        serverCallsReceived_.reserve(kLogRoom);
        serverCallsSent_.reserve(kLogRoom);
        clientCallsReceived_.reserve(kLogRoom);
        clientCallsSent_.reserve(kLogRoom);
        gs.transport().replies[static_cast<uint16_t>(GameServerClientRequestTags::RPC)] =
            [this](const platform::net::Message& message) {
                RPCEvent call;
                auto reader = message.GetReader();
                call.Deserialize(reader);
                int32_t n = -1;
                if (!call.itemValues.empty() && call.itemValues[0]) call.itemValues[0]->TryGetValue(n);
                std::lock_guard lock(serverLogMutex_);
                serverCallsReceived_.push_back(n);
                return std::vector<platform::net::Message>{};
            };
        streamsReceived_.reserve(kLogRoom);
        gs.transport().replies[static_cast<uint16_t>(GameServerClientRequestTags::SyncCustomValues)] =
            [this](const platform::net::Message& message) {
                auto reader = message.GetReader();
                Guid::ReadBytes(reader);
                std::string owner;
                reader.ReadString(owner);
                const int32_t value = reader.ReadInt32();
                std::lock_guard lock(serverLogMutex_);
                streamsReceived_.push_back(value);
                return std::vector<platform::net::Message>{};
            };
    }
    std::vector<int32_t> StreamsReceived() {
        std::lock_guard lock(serverLogMutex_);
        return streamsReceived_;
    }
    std::vector<int32_t> ServerCallsReceived() {
        std::lock_guard lock(serverLogMutex_);
        return serverCallsReceived_;
    }
    // Remote calls both ways: the server calls a remote player's method on the client's copy,
    // the client its own player's (run here at once and sent on).
    void CallServer() {
        RemotePlayer& r = remotes_[serverCallsSent_.size() % remotes_.size()];
        const auto n = static_cast<int32_t>(serverCallsSent_.size());
        RPCEvent call;
        call.playerID = r.id;
        call.gameobjectID = r.guid;
        call.methodName = "Mark";
        call.InjectParameter(n);
        if (gs.Send(GameServerResponseTags::RPC, call)) serverCallsSent_.push_back(n);
    }
    void CallClient() {
        const auto n = static_cast<int32_t>(clientCallsSent_.size());
        if (ownView_ && ownView_->RPC("Mark", RPCTypes::ToAll, {n})) clientCallsSent_.push_back(n);
    }
    std::vector<std::string> ServerReceived() {
        std::lock_guard lock(serverLogMutex_);
        return serverReceived_;
    }
    // Traffic both ways for seconds: the server at 20 messages a second, the client at 10.
    void Traffic(double seconds, const std::function<void(double)>& each = {}) {
        auto start = Clock::now();
        double nextServer = 0, nextClient = 0, nextCalls = 0;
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
            if (t >= nextCalls) {
                CallServer();
                CallClient();
                nextCalls += 0.2;
            }
            if (each) each(t);
            Step();
        }
    }
    // Waits (bounded) until both sides have what the other sent so far.
    // The remote calls each side made arrived once each, in order.
    void ExpectCallsOnceInOrder() {
        EXPECT_EQ(clientCallsReceived_, serverCallsSent_);
        EXPECT_EQ(ServerCallsReceived(), clientCallsSent_);
    }
    void ExpectNoErrorLines() {
        for (const auto& line : log.messages(engine::LogType::Error)) ADD_FAILURE() << "error line: " << line;
    }
    // The count the client logged when it sent what it held during a silent reconnection.
    long HeldCountSent() {
        for (const auto& line : log.messages()) {
            if (line.find(" messages since they weren't send while you silently reconnected!") == std::string::npos)
                continue;
            if (line.rfind("Sending ", 0) == 0) return std::atol(line.c_str() + 8);
        }
        return -1;
    }
    // Waits (bounded) until both sides have what the other sent so far, the client's stream
    // up to the last number the link could not have taken.
    bool Delivered() {
        int32_t lastStream = 0;
        for (const auto& w : written_)
            if (!w.mayBeLost) lastStream = w.value;
        return WallUntil(
            [&] {
                std::lock_guard lock(serverLogMutex_);
                return clientReceived.size() >= serverSent.size() && serverReceived_.size() >= clientSent.size() &&
                       clientCallsReceived_.size() >= serverCallsSent_.size() &&
                       serverCallsReceived_.size() >= clientCallsSent_.size() &&
                       (lastStream == 0 || (!streamsReceived_.empty() && streamsReceived_.back() >= lastStream));
            },
            60);
    }
    // The client's stream reached the server once each and in order, and every number the
    // link could not have taken is there.
    void ExpectStreamsOnceInOrder() {
        const std::vector<int32_t> got = StreamsReceived();
        ASSERT_FALSE(got.empty());
        for (size_t i = 1; i < got.size(); ++i)
            ASSERT_LT(got[i - 1], got[i]) << "stream numbers out of order or twice at " << i;
        size_t at = 0;
        long missing = 0;
        for (const auto& w : written_) {
            while (at < got.size() && got[at] < w.value) ++at;
            const bool arrived = at < got.size() && got[at] == w.value;
            if (!arrived && !w.mayBeLost && w.value <= got.back()) {
                if (++missing <= 10) std::printf("stream %d missing (written at %.3f s)\n", w.value, w.at);
            }
        }
        EXPECT_EQ(missing, 0) << "stream numbers the link could not have taken are missing";
    }

    static constexpr size_t kLogRoom = 16384;
    static constexpr int kRemotePlayers = 9;
    static constexpr float kFastest = 5;   // m/s, the fastest remote player
    static constexpr float kCatchUp = 2;   // m/s added with 20 snapshots waiting
    std::mutex serverLogMutex_;
    std::vector<std::string> serverReceived_;
    std::vector<int32_t> streamsReceived_;  // the numbers of the client's stream, as they arrived
    std::vector<int32_t> serverCallsReceived_, serverCallsSent_, clientCallsReceived_, clientCallsSent_;
    NetworkView* ownView_ = nullptr;
    std::unique_ptr<NetworkReplication> bridge_;
    FixedStepCounter* stepCounter_ = nullptr;
    std::vector<RemotePlayer> remotes_;
    engine::GameObject* own_ = nullptr;
    int32_t streamSeq_ = 0;
    std::vector<WrittenStream> written_;
    bool uncertain_ = false;  // between a cut with resets and the client noticing it
    Clock::time_point soakStart_ = Clock::now();
    Clock::time_point lastCutEnd_ = Clock::now() - std::chrono::hours(1);
    double nextRelay_ = 0;
    bool relaying_ = false;  // the server relays the remote players to a client in the match
    Clock::time_point resumed_ = Clock::now();
    long watchedFrames_ = 0, jumps_ = 0;
    float worstJump_ = 0;
    struct {
        long sections = 0, lateOrTwice = 0, staleChecked = 0, staleQueued = 0, capped = 0;
    } totals_;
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
    for (const auto& r : remotes_) AddPlayer(r.id);
    gs.match.matchState = MatchState::GamePhase;
    last_ = Clock::now();
    ASSERT_TRUE(ConnectLobby());
    ASSERT_TRUE(FindMatch());
    ASSERT_TRUE(Link()->shaping());
    SpawnViews();

    // Forty seconds of loss, delay, duplication and reordering, with three seconds in which
    // everything is dropped without a reset: TCP carries on, nothing is lost or doubled.
    Traffic(40, [&](double t) {
        if (t >= 20 && t < 23 && !Link()->cut()) Link()->Cut(false);
        if (t >= 23 && Link()->cut()) RestoreLink();
    });
    ASSERT_TRUE(Delivered());
    EXPECT_EQ(clientReceived, serverSent);
    EXPECT_EQ(ServerReceived(), clientSent);
    ExpectCallsOnceInOrder();
    EXPECT_FALSE(log.ContainsSubstring("Silent reconnect trial"));

    // Two seconds in which the game server's host answers the client with resets. What was
    // in flight when the resets began may go down with the connection, so neither side sends
    // its numbered messages until the client has noticed; then the client's go on and are
    // held while the silent reconnection runs. Its third try comes after the cut: it connects,
    // and the held messages are sent once, in order.
    const size_t heldBefore = clientSent.size();
    CutGameServer();
    auto shortCut = Clock::now();
    const double shortCutAt = Since(soakStart_);
    ASSERT_TRUE(WallUntil([&] { return net->localMatchClient() && net->localMatchClient()->isInSilentReconnect(); }, 10));
    uncertain_ = false;  // what the client sends from now on is held
    const double noticedAt = Since(soakStart_);
    auto reconnecting = [&] { return net->localMatchClient() && net->localMatchClient()->isInSilentReconnect(); };
    double nextHeld = 0, nextUnheard = 0;
    while (Since(shortCut) < 2.5 || reconnecting()) {
        if (Since(shortCut) >= 2 && Link()->cut()) RestoreLink();
        // Until the cut ends the server goes on sending too, so it meets the resets and takes
        // the next connection (none of this reaches the client).
        if (Link()->cut() && Since(shortCut) >= nextUnheard) {
            SendUnheard();
            nextUnheard = Since(shortCut) + 0.25;
        }
        if (reconnecting() && Since(shortCut) >= nextHeld) {
            SendClient();
            nextHeld = Since(shortCut) + 0.2;
        }
        Step();
        ASSERT_LT(Since(shortCut), 30) << "the silent reconnection did not end";
    }
    std::printf("short cut at %.3f s, noticed at %.3f s, silent reconnection over at %.3f s\n", shortCutAt, noticedAt,
                Since(soakStart_));
    const size_t held = clientSent.size() - heldBefore;
    EXPECT_GT(held, 0u);
    ASSERT_TRUE(log.ContainsSubstring("Silent reconnect succeeded!"));
    EXPECT_FALSE(log.ContainsSubstring("Silent reconnect failed after 5 attempts"));
    // The held chat messages and the client's own streams of the meantime.
    EXPECT_GE(HeldCountSent(), static_cast<long>(held));
    ASSERT_TRUE(WallUntil([&] { return gs.transport().connected() && net->currentMatch() != nullptr; }, 30));
    ASSERT_TRUE(Delivered());
    EXPECT_EQ(ServerReceived(), clientSent) << "the held messages arrive once each, in order";
    ExpectCallsOnceInOrder();
    EXPECT_EQ(clientReceived, serverSent);

    // The rest of the first minute over the lossy link.
    Traffic(std::max(5.0, 60 - Since(soakStart_)));
    ASSERT_TRUE(Delivered());
    EXPECT_EQ(clientReceived, serverSent);
    EXPECT_EQ(ServerReceived(), clientSent);
    ExpectCallsOnceInOrder();
    const size_t heapAfterAMinute = QM_HEAP_BYTES();
    ExpectNoErrorLines();
    log.Clear();

    // Ten seconds in which the game server's host answers the client with resets: the silent
    // reconnection runs its five tries and gives up, the match ends here, and the lobby finds
    // it again. What the client sends meanwhile is held, and goes down with the connection
    // that gave up (the connection's queue is the connection's own).
    IUnityClient* before = net->localMatchClient();
    ASSERT_NE(before, nullptr);
    CutGameServer();
    auto cutStart = Clock::now();
    bool heldWhileReconnecting = false;
    bool sentHeld = false;
    double nextStream = 0;
    while (Since(cutStart) < 10) {
        // The server streams on meanwhile, so it meets the resets too and takes the next
        // connection (none of this can reach the client: its connection is gone).
        if (Since(cutStart) >= nextStream) {
            SendUnheard();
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
    RestoreLink();
    EXPECT_TRUE(heldWhileReconnecting);
    EXPECT_TRUE(log.ContainsSubstring("Silent reconnect trial happening due to"));
    // Five refused tries a second and a half apart end inside the cut; should a slow machine
    // stretch the last try past it, that try connects, and the held message is sent then.
    ASSERT_TRUE(WallUntil(
        [&] {
            return log.ContainsSubstring("Silent reconnect failed after 5 attempts") ||
                   !net->localMatchClient() || !net->localMatchClient()->isInSilentReconnect();
        },
        30));
    if (!log.ContainsSubstring("Silent reconnect failed after 5 attempts")) {
        clientSent.push_back("held");
        EXPECT_NE(net->currentMatch(), nullptr);
    } else {
        // The match ends here, the lobby is told, and it finds the match again.
        EXPECT_TRUE(WallUntil([&] { return net->currentMatch() == nullptr; }, 30));
        EXPECT_TRUE(WallUntil([&] { return !lobby.Sent(ClientLobbyRequestTags::LeaveMatch).empty(); }, 30));
        // The rejoin panel, shown now, hides itself at once: there is no match left to rejoin.
        auto* panel = engine::GameObject::Create("reconnect to match");
        panel->SetActive(false);
        panel->AddComponent<ReconnectToMatchPanel>();
        panel->SetActive(true);
        Step();
        EXPECT_FALSE(panel->activeSelf());
        engine::DestroyImmediate(panel);
        ASSERT_TRUE(FindMatch());
        EXPECT_NE(net->localMatchClient(), nullptr);
        SpawnViews();
    }
    uncertain_ = false;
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
    ExpectCallsOnceInOrder();
    ExpectStreamsOnceInOrder();
    EXPECT_TRUE(Link()->shaping());
    // The link did lose packets: the client's TCP sent segments again.
    EXPECT_GT(TcpRetransmitted(), 0);

    // The remote players' copies: they kept up with their players, moved no faster than their
    // speed allows across the lossy stretches, and of what arrived late or twice dropped every
    // snapshot that pointed back from where they were heading.
    const double now = Since(soakStart_);
    for (const auto& r : remotes_) {
        ASSERT_NE(r.copy, nullptr);
        EXPECT_LT(engine::Vector3::Distance(r.copy->transform().position(), r.At(now)), 3.0f) << r.id << " fell behind";
        EXPECT_GT(r.copy->sections, 100) << r.id;
    }
    DestroyViews();
    std::printf("copies: %ld sections, %ld snapshots late or twice, %ld stale ones checked (%ld queued), %ld "
                "overflows; %ld frames watched, %ld jumps (worst %.3f m past the allowance)\n",
                totals_.sections, totals_.lateOrTwice, totals_.staleChecked, totals_.staleQueued, totals_.capped,
                watchedFrames_, jumps_, double(worstJump_));
    EXPECT_EQ(jumps_, 0) << "worst " << worstJump_ << " m past what the speed allows";
    EXPECT_GT(watchedFrames_, 10000);
    EXPECT_GT(totals_.lateOrTwice, 0) << "the link delivered nothing late or twice";
    EXPECT_GT(totals_.staleChecked, 0);
    EXPECT_EQ(totals_.staleQueued, 0) << "a snapshot pointing backwards was queued";

    // Nothing grows per message (a tenth of slack for caches that settle).
    const size_t heapAtEnd = QM_HEAP_BYTES();
    std::printf("heap in use after a minute %zu, at the end %zu; %zu and %zu chat messages, %zu and %zu remote calls, "
                "%zu streams\n",
                heapAfterAMinute, heapAtEnd, serverSent.size(), clientSent.size(), serverCallsSent_.size(),
                clientCallsSent_.size(), written_.size());
    EXPECT_LE(heapAtEnd, heapAfterAMinute + heapAfterAMinute / 10) << heapAfterAMinute << " -> " << heapAtEnd;
    ExpectNoErrorLines();
    engine::DestroyImmediate(chatObject);
}

}  // namespace
