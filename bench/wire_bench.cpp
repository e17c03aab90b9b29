// Encoding and decoding of an object-sized record with a 10-entry table, against a plain
// memcpy of the same bytes; heap allocations per message are reported as a counter. Then the
// round trip of one message over 127.0.0.1 on each channel, against the scripted test server
// (which answers on the channel a message arrived on).
#include <benchmark/benchmark.h>

#include "alloc_counter.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "net/session/tag_router.hpp"
#include "net/support/test_server.hpp"
#include "net/wire/networked_value.hpp"
#include "net/wire/records.hpp"
#include "platform/net/client.hpp"

namespace {


// The shape of a networked-object message: owner, Guid, item id, position, rotation, table.
class ObjectRecord : public quelmark::ISerializable {
public:
    int32_t ownerId = 3;
    quelmark::Guid guid = quelmark::Guid::NewGuid();
    std::string objectID = "weapon_rifle_01";
    quelmark::Vector3Short position{1, 2, 3}, rotation{0, 90, 0};
    quelmark::NetworkHashtable table;

    const char* TypeName() const override { return "ObjectRecord"; }
    // The fields go out in a fixed order with nothing written here to mark which is which, so
    // Deserialize must read the same types in the same order; swapping two on one side would
    // misread the data.
    void Serialize(quelmark::MessageWriter& w) const override {
        w.Write(ownerId);
        guid.WriteBytes(w);
        w.Write(objectID);
        position.Serialize(w);
        rotation.Serialize(w);
        table.Serialize(w);
    }
    // Overwrites the members in place, which lets BM_Decode read into one record again and again.
    void Deserialize(quelmark::MessageReader& r) override {
        ownerId = r.ReadInt32();
        guid = quelmark::Guid::ReadBytes(r);
        objectID = r.ReadString();
        position.Deserialize(r);
        rotation.Deserialize(r);
        table.Deserialize(r);
    }
};

ObjectRecord MakeRecord() {
    // A static local's initialiser runs once per process, on the first call, so the registration
    // is not repeated although several benchmarks call MakeRecord.
    static bool init = [] {
        quelmark::RegisterCoreRecordClasses();
        quelmark::DarkRiftManager::Initialize();
        return true;
    }();
    (void)init;
    ObjectRecord r;
    for (int i = 0; i < 10; ++i) {
        std::string key = "key" + std::to_string(i);
        // The remainder picks the value's type: 0, 3, 6 and 9 become integers, 1, 4 and 7 floats
        // (0.5, 2 and 3.5), and 2, 5 and 8 vectors.
        if (i % 3 == 0) r.table.Add(key, int32_t{i});
        else if (i % 3 == 1) r.table.Add(key, float(i) * 0.5f);
        else r.table.Add(key, quelmark::Vector3Short(1, 2, 3));
    }
    return r;
}

void BM_Encode(benchmark::State& state) {
    ObjectRecord rec = MakeRecord();
    quelmark::MessageWriter writer(512);  // pooled: reused for every message
    long before = benchsupport::allocations;
    for (auto _ : state) {
        // Without this the messages would pile up in the writer, and length() after the loop would
        // no longer be the size of one message.
        writer.Clear();
        rec.Serialize(writer);
        benchmark::DoNotOptimize(writer.data());
    }
    state.counters["allocs/msg"] = benchmark::Counter(double(benchsupport::allocations - before) / double(state.iterations()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(writer.length()));
}
BENCHMARK(BM_Encode);

void BM_Decode(benchmark::State& state) {
    ObjectRecord rec = MakeRecord();
    quelmark::MessageWriter writer;
    rec.Serialize(writer);
    ObjectRecord out;  // pooled: read into the same record every time
    // Read after the setup but before the first pass, so whatever `out` allocates while it is
    // first filled is counted and spread over the run: 20 allocations over 100,000 messages would
    // show as 0.0002.
    long before = benchsupport::allocations;
    for (auto _ : state) {
        quelmark::MessageReader r(writer.data(), writer.length());
        out.Deserialize(r);
        benchmark::DoNotOptimize(out.ownerId);
    }
    state.counters["allocs/msg"] = benchmark::Counter(double(benchsupport::allocations - before) / double(state.iterations()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(writer.length()));
}
BENCHMARK(BM_Decode);

void BM_MemcpyBaseline(benchmark::State& state) {
    ObjectRecord rec = MakeRecord();
    quelmark::MessageWriter writer;
    rec.Serialize(writer);
    std::vector<uint8_t> dst(writer.length());
    for (auto _ : state) {
        std::memcpy(dst.data(), writer.data(), writer.length());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(writer.length()));
}
BENCHMARK(BM_MemcpyBaseline);

// Routing a decoded message to its tag's handler, against calling the handler directly.
struct RouteContext {
    long applied = 0;
};
struct RoutedMessage {
    int value = 1;
};
using BenchRouter = quelmark::TagRouter<RouteContext, RoutedMessage, 54>;
// Serves as the handler for the routed tags and as the target of the direct call, so the two
// benchmarks differ in the routing alone. With a value of 1 per message, `applied` equals the
// number of calls.
void Apply(RouteContext& c, RoutedMessage& m) { c.applied += m.value; }

void BM_RouteMessage(benchmark::State& state) {
    BenchRouter router;
    // Fills tags 1 to 53 and leaves 0 without a handler; the dispatch loop keeps to the same range
    // by going from 53 back to 1.
    for (uint16_t tag = 1; tag < 54; ++tag) router.Subscribe(tag, Apply);
    RouteContext context;
    RoutedMessage message;
    uint16_t tag = 1;
    long before = benchsupport::allocations;
    for (auto _ : state) {
        router.Dispatch(tag, context, message);
        tag = tag == 53 ? 1 : tag + 1;
        benchmark::DoNotOptimize(context.applied);
    }
    state.counters["allocs/msg"] = benchmark::Counter(double(benchsupport::allocations - before) / double(state.iterations()));
}
BENCHMARK(BM_RouteMessage);

void BM_DirectCallBaseline(benchmark::State& state) {
    RouteContext context;
    RoutedMessage message;
    // The volatile pointer has to be loaded again for each call, so the compiler cannot inline
    // Apply and shrink the baseline to a bare addition.
    void (*volatile apply)(RouteContext&, RoutedMessage&) = Apply;
    for (auto _ : state) {
        apply(context, message);
        benchmark::DoNotOptimize(context.applied);
    }
}
BENCHMARK(BM_DirectCallBaseline);

// Round trip over loopback: send one object-sized message, wait for the echo.
void RoundTrip(benchmark::State& state, platform::net::SendMode mode) {
    using platform::net::Message;
    testing_support::TestServer server;
    server.keepReceived = false;
    constexpr uint16_t kEcho = 500;
    server.replies[kEcho] = [](const Message& m) { return std::vector<Message>{m}; };

    // These locals are declared before the client and so destroyed after it, because the message
    // handler holds references to them.
    std::mutex mutex;
    std::condition_variable arrived;
    long echoes = 0;
    platform::net::NetClient client;
    platform::net::ClientHandlers handlers;
    handlers.messageReceived = [&](Message&& m, platform::net::SendMode) {
        if (m.tag != kEcho) return true;
        std::lock_guard lock(mutex);
        ++echoes;
        arrived.notify_one();
        return true;
    };
    // The handlers are in place before Connect, so a message that arrives right after the
    // connection opens already finds them.
    client.SetHandlers(std::move(handlers));
    auto result = client.Connect("127.0.0.1", server.tcpPort(), server.udpPort(), /*noDelay=*/true);
    if (!result.ok) {
        state.SkipWithError(("connect failed: " + result.message).c_str());
        return;
    }
    ObjectRecord rec = MakeRecord();
    quelmark::MessageWriter writer;
    rec.Serialize(writer);
    // Built once and sent in every iteration, so the timing covers sending and waiting but not
    // serialising.
    Message message = Message::Create(kEcho, writer);

    long expected = 0, lost = 0;
    for (auto _ : state) {
        client.SendMessage(message, mode);
        ++expected;
        // The echo may arrive before this lock is taken. The wait tests the count first and then
        // returns at once, so an early notification does no harm.
        std::unique_lock lock(mutex);
        // Loopback datagrams are not expected to drop; a lost one is counted, not waited for.
        if (!arrived.wait_for(lock, std::chrono::milliseconds(200), [&] { return echoes >= expected; })) {
            ++lost;
            // Brings the target back to what has arrived. If echo 5 does not come, `echoes` is 4
            // and `expected` returns to 4, so the next send waits for 5 again; otherwise one lost
            // datagram would make the following waits time out too. The lock is still held here,
            // so reading `echoes` is sound.
            expected = echoes;
        }
    }
    state.counters["lost"] = double(lost);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(message.encodedSize()) * 2);
    // Taken off before the disconnect, since the handler refers to locals of this function.
    client.ClearHandlers();
    client.Disconnect();
}

void BM_RoundTripTcp(benchmark::State& state) { RoundTrip(state, platform::net::SendMode::Reliable); }
// The sending thread sleeps while it waits for the echo, and CPU time would leave that wait out,
// so wall-clock time is what measures a round trip.
BENCHMARK(BM_RoundTripTcp)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5);

void BM_RoundTripUdp(benchmark::State& state) { RoundTrip(state, platform::net::SendMode::Unreliable); }
BENCHMARK(BM_RoundTripUdp)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5);

}  // namespace


BENCHMARK_MAIN();
