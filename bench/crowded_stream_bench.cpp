// A crowded match stream: the client's game-server connection receives a full match's traffic
// from the scripted server over loopback TCP (64 networked objects streaming at 20 ticks a
// second, 10 remote calls and 10 synchronised values a tick) for a fixed number of ticks, and
// the network manager routes every message to the replication code (a counting stand-in
// here, so the figure is the client's connection, framing, main-thread hand-off and routing).
// Reported: messages per second of the client's CPU (the process's CPU less the sending
// thread's), heap allocations per tick, the ratio of the client's CPU per message to that of
// the same bytes decoded straight by the wire reader in the same run, and the headroom: how
// many times the match's traffic the client keeps up with on one core (goal: at least 10).

#include <benchmark/benchmark.h>

#include "alloc_counter.hpp"

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "engine/runtime.hpp"
#include "engine/services.hpp"
#include "loopback_network.hpp"
#include "net/connection/unity_client.hpp"
#include "net/session/game_server_replication.hpp"
#include "net/support/test_server.hpp"
#include "platform/net/message.hpp"

using namespace quelmark;

namespace {

constexpr int kObjects = 64;
constexpr int kCallsPerTick = 10;
constexpr int kValuesPerTick = 10;
constexpr int kTicksPerSecond = 20;
constexpr int kMessagesPerTick = kObjects + kCallsPerTick + kValuesPerTick;

struct CountingReplication : DroppingReplicationHandler {
    std::atomic<long> messages{0};
    void OnSyncCustomValues(GameMessagePayload&) override { ++messages; }
    void OnRPC(GameMessagePayload&) override { ++messages; }
    void OnReceivedSyncValue(GameMessagePayload&) override { ++messages; }
};

double CpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void Append(std::vector<uint8_t>& out, uint16_t tag, const MessageWriter& payload) {
    platform::net::Message m = platform::net::Message::Create(tag, payload);
    auto n = static_cast<uint32_t>(m.encodedSize());
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(n >> (8 * i)));
    m.EncodeTo(out);
}

// One tick of the match's traffic, framed as the server sends it.
std::vector<uint8_t> TickBytes() {
    std::vector<uint8_t> out;
    for (int i = 0; i < kObjects; ++i) {
        MessageWriter w;  // object id, owner, a transform and an animator section
        for (int b = 0; b < 16; ++b) w.Write(static_cast<uint8_t>(i + b));
        w.Write(std::string("player-") + std::to_string(i % 10));
        for (int f = 0; f < 7; ++f) w.Write(float(f));
        w.Write(uint8_t{0});
        w.Write(int16_t{4});
        for (int f = 0; f < 4; ++f) w.Write(0.25f * float(f));
        Append(out, static_cast<uint16_t>(GameServerResponseTags::SyncCustomValues), w);
    }
    for (int i = 0; i < kCallsPerTick; ++i) {
        MessageWriter w;  // object id, method, one argument
        for (int b = 0; b < 16; ++b) w.Write(static_cast<uint8_t>(b));
        w.Write(std::string("PlayShot"));
        w.Write(int32_t{i});
        Append(out, static_cast<uint16_t>(GameServerResponseTags::RPC), w);
    }
    for (int i = 0; i < kValuesPerTick; ++i) {
        MessageWriter w;  // object id, value index, the value
        for (int b = 0; b < 16; ++b) w.Write(static_cast<uint8_t>(b));
        w.Write(int16_t{1});
        w.Write(float(i));
        Append(out, static_cast<uint16_t>(GameServerResponseTags::ReceivedSyncValue), w);
    }
    return out;
}

// The same bytes through the wire reader alone: frames split and decoded, the object id read.
long DecodeStraight(const std::vector<uint8_t>& bytes) {
    long n = 0;
    size_t at = 0;
    while (at + 4 <= bytes.size()) {
        uint32_t len = (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8) |
                       bytes[at + 3];
        platform::net::Message m = platform::net::Message::Decode(bytes.data() + at + 4, len);
        MessageReader r = m.GetReader();
        benchmark::DoNotOptimize(r.ReadByte());
        at += 4 + len;
        ++n;
    }
    return n;
}

void BM_CrowdedStream(benchmark::State& state) {
    const int ticks = int(state.range(0));
    engine::Runtime::Reset();
    benchsupport::LoopbackNetwork loop = benchsupport::StartLoopbackNetwork();
    CountingReplication replication;
    engine::ServiceToken replicationService = engine::RegisterService<IReplicationHandler>(&replication);
    testing_support::TestServer server;
    server.keepReceived = false;
    auto* client = loop.net->InitializeMatchClient<UnityClient>();
    client->InitClient();
    client->ConnectInBackground(loop.net->GenerateProfile(), server.host(), server.tcpPort(), server.udpPort(), true,
                                nullptr);
    for (int i = 0; i < 3000 && client->connectionState() != ConnectionState::Connected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        engine::Runtime::Get().RunFrames(1, 1.0 / 60.0);
    }
    if (client->connectionState() != ConnectionState::Connected) {
        state.SkipWithError("the client did not connect to the scripted server");
        replicationService.Release();
        return;
    }
    const std::vector<uint8_t> tick = TickBytes();
    const long perRun = long(ticks) * kMessagesPerTick;

    double clientCpu = 0, decodeCpu = 0;
    long allocs = 0, received = 0, runs = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(_);
        // The wire reader alone on the same bytes (this thread's CPU).
        double d0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        long decoded = 0;
        for (int t = 0; t < ticks; ++t) decoded += DecodeStraight(tick);
        decodeCpu += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - d0;
        benchmark::DoNotOptimize(decoded);

        // The client: the server's thread sends as fast as the connection takes it.
        replication.messages = 0;
        std::atomic<double> senderCpu{0};
        double p0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        long a0 = benchsupport::allocations.load();
        std::thread sender([&] {
            double s0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            for (int t = 0; t < ticks; ++t) server.SendRawTcp(tick);
            senderCpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - s0;
        });
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(300);
        while (replication.messages < perRun && std::chrono::steady_clock::now() < end)
            engine::Runtime::Get().RunFrames(1, 1.0 / 60.0);
        sender.join();
        allocs += benchsupport::allocations.load() - a0;
        clientCpu += CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - p0 - senderCpu;
        received += replication.messages;
        ++runs;
        state.SetIterationTime(CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - p0 - senderCpu);
    }
    const double perSecond = clientCpu > 0 ? double(received) / clientCpu : 0;
    const double decodePerSecond = decodeCpu > 0 ? double(perRun * runs) / decodeCpu : 0;
    state.counters["received_per_cpu_s"] = perSecond;
    state.counters["lost"] = double(perRun * runs - received);
    state.counters["alloc_per_tick"] = double(allocs) / double(ticks * (runs ? runs : 1));
    state.counters["ratio_client_vs_wire_reader"] = perSecond > 0 ? decodePerSecond / perSecond : 0;
    state.counters["headroom_x_match_traffic"] = perSecond / double(kMessagesPerTick * kTicksPerSecond);
    client->Disconnect();
    replicationService.Release();
    engine::Runtime::Reset();
}
BENCHMARK(BM_CrowdedStream)->Arg(400)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
