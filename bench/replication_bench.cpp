// Replication costs: one stream tick of 64 views with transform- and animator-sized
// sections, encoded and decoded (ns per tick, heap allocations per steady-state tick), and
// the fan-out of one message to 200 message listeners (ns per message, allocations), and
// the object directory's lookup of a view by Guid among 256 views beside a walk of a list of
// handles, as the views were searched before (ns per lookup, allocations).

#include <benchmark/benchmark.h>

#include "alloc_counter.hpp"
#include "engine/services.hpp"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "engine/application.hpp"
#include "engine/gameobject.hpp"
#include "engine/runtime.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/object_directory.hpp"
#include "net/session/network_listeners.hpp"
#include "net/session/stormvale_network.hpp"



using namespace quelmark;

namespace {

// The size of a transform section: position, rotation, a state byte.
class TransformSection : public engine::Component, public ISynchronizeView {
public:
    // Three position floats, then an identity rotation (0, 0, 0, 1). With the state byte a section
    // holds 7 x 4 + 1 = 29 bytes of values.
    float v[7] = {1, 2, 3, 0, 0, 0, 1};
    uint8_t state = 0;
    void WriteToStream(MessageWriter& w) override {
        for (float f : v) w.Write(f);
        w.Write(state);
    }
    // Neither side writes a length or a tag, so the reads must mirror WriteToStream in order and
    // type, or the section after this one starts at the wrong byte.
    void ReadFromStream(MessageReader& r) override {
        for (float& f : v) f = r.ReadSingle();
        state = r.ReadByte();
    }
};

// The size of an animator section: a count and four parameters.
class AnimatorSection : public engine::Component, public ISynchronizeView {
public:
    float params[4] = {0.5f, 1, 0, 0.25f};
    void WriteToStream(MessageWriter& w) override {
        // The explicit int16_t picks the two-byte write that ReadInt16 expects; a plain 4 would be
        // an int.
        w.Write(int16_t{4});
        for (float f : params) w.Write(f);
    }
    void ReadFromStream(MessageReader& r) override {
        int16_t n = r.ReadInt16();
        // The second bound keeps a count above 4 from writing past params; a zero or negative
        // count leaves the parameters as they are.
        for (int16_t i = 0; i < n && i < 4; ++i) params[i] = r.ReadSingle();
    }
};

// Keeps the last stream of each send, as the connection would take it.
struct KeepingSender : IObjectStreamSender {
    // Shared ownership keeps the encoded bytes alive after the send, which lets the decode
    // benchmark read them again on each tick.
    std::vector<std::shared_ptr<MessageWriter>> sent;
    bool SendObjectStream(std::shared_ptr<MessageWriter> writer, bool, bool, int32_t) override {
        sent.push_back(std::move(writer));
        return true;
    }
};

// Player ids repeat every eight views (view 9 gets "player-1"), while each view gets an object id
// of its own. All ids are eight characters long, so the views' streams don't differ in size
// through them.
std::vector<NetworkView*> MakeViews(int n) {
    std::vector<NetworkView*> views;
    for (int i = 0; i < n; ++i) {
        auto* go = engine::GameObject::Create("view");
        auto* view = go->AddComponent<NetworkView>();
        view->toSynchronizeViews.push_back(go->AddComponent<TransformSection>());
        view->toSynchronizeViews.push_back(go->AddComponent<AnimatorSection>());
        view->playerID = "player-" + std::to_string(i % 8);
        view->objectID = Guid::NewGuid();
        views.push_back(view);
    }
    return views;
}

void BM_StreamTickEncode(benchmark::State& state) {
    engine::Runtime::Reset();
    auto views = MakeViews(int(state.range(0)));
    KeepingSender sender;
    // Clearing the vector keeps this capacity, so with one stream per view the sender's own
    // push_back adds nothing to the allocation count.
    sender.sent.reserve(views.size());
    engine::ServiceToken senderService = engine::RegisterService<IObjectStreamSender>(&sender);
    long allocs = 0;
    int64_t ticks = 0;
    for (auto _ : state) {
        sender.sent.clear();
        // The count starts after the clear, so it covers the encoding alone, although the clear is
        // part of the measured time.
        long before = benchsupport::allocations.load();
        for (NetworkView* v : views) v->SynchronizeObjectStream();
        allocs += benchsupport::allocations.load() - before;
        ++ticks;
    }
    // The service was registered with the address of a local object, so it is released while that
    // object still exists.
    senderService.Release();
    state.counters["allocs_per_tick"] = double(allocs) / double(ticks ? ticks : 1);
    // The first stream stands for all, since every view carries the same two sections.
    state.counters["bytes_per_view"] = double(sender.sent.empty() ? 0 : sender.sent[0]->bytes().size());
}
BENCHMARK(BM_StreamTickEncode)->Arg(64)->Unit(benchmark::kMicrosecond);

// One tick is encoded once, outside the measured loop, and the same bytes are then decoded on each
// iteration.
void BM_StreamTickDecode(benchmark::State& state) {
    engine::Runtime::Reset();
    auto views = MakeViews(int(state.range(0)));
    KeepingSender sender;
    {
        engine::ServiceToken senderService = engine::RegisterService<IObjectStreamSender>(&sender);
        for (NetworkView* v : views) v->SynchronizeObjectStream();
    }
    long allocs = 0;
    int64_t ticks = 0;
    std::string player;
    // Room for the player id is made before any counting starts.
    player.reserve(32);
    for (auto _ : state) {
        long before = benchsupport::allocations.load();
        for (size_t i = 0; i < views.size(); ++i) {
            // Streams and views are matched by index alone, which relies on each view having sent
            // exactly one stream, in list order.
            const auto& bytes = sender.sent[i]->bytes();
            MessageReader r(bytes.data(), bytes.size());
            // The object id and player id lead the stream and must be consumed first, so that the
            // reader stands at the sections when the view takes over.
            Guid id = Guid::ReadBytes(r);
            r.ReadString(player);
            benchmark::DoNotOptimize(id);
            views[i]->OnSyncCustomValues(r);
        }
        allocs += benchsupport::allocations.load() - before;
        ++ticks;
    }
    state.counters["allocs_per_tick"] = double(allocs) / double(ticks ? ticks : 1);
}
BENCHMARK(BM_StreamTickDecode)->Arg(64)->Unit(benchmark::kMicrosecond);

class CountingListener : public IGameplayMessageListener {
public:
    long calls = 0;
    void OnDefuserPlanted() override { ++calls; }
};

void BM_MessageFanOut(benchmark::State& state) {
    engine::Runtime::Reset();
    engine::Application::SetPlaying(true);
    auto* go = engine::GameObject::Create("network");
    auto* net = go->AddComponent<StormvaleNetwork>();
    std::vector<std::unique_ptr<CountingListener>> listeners;
    for (int i = 0; i < state.range(0); ++i) {
        listeners.push_back(std::make_unique<CountingListener>());
        // The network is given raw pointers. Growing the vector moves the unique_ptrs but not the
        // listeners, so the registered addresses stay valid.
        StormvaleNetwork::AddNetworkListener(listeners.back().get());
    }
    // Built once, so that wrapping the lambda is neither timed nor counted.
    const std::function<void(IGameplayMessageListener&)> call = [](IGameplayMessageListener& l) { l.OnDefuserPlanted(); };
    long allocs = 0;
    int64_t messages = 0;
    for (auto _ : state) {
        long before = benchsupport::allocations.load();
        net->ExecuteOnNetworkMessageListeners<IGameplayMessageListener>(call);
        allocs += benchsupport::allocations.load() - before;
        ++messages;
    }
    // Listeners are taken off before the vector that owns them is destroyed at the end of the
    // function.
    for (auto& l : listeners) StormvaleNetwork::RemoveNetworkListener(l.get());
    engine::Runtime::Reset();  // the manager goes while everything it uses still lives
    state.counters["allocs_per_message"] = double(allocs) / double(messages ? messages : 1);
    // A check on the fan-out: when each message reaches the first listener once, this equals the
    // number of messages sent.
    state.counters["calls"] = double(listeners.empty() ? 0 : listeners[0]->calls);
}
BENCHMARK(BM_MessageFanOut)->Arg(200)->Unit(benchmark::kMicrosecond);

// One lookup per view, in a shuffled order; `directory` false walks the list instead.
void DirectoryLookup(benchmark::State& state, bool directory) {
    engine::Runtime::Reset();
    auto views = MakeViews(int(state.range(0)));
    ObjectDirectory objects;
    std::vector<engine::Ref<NetworkView>> list;
    std::vector<Guid> ids;
    for (NetworkView* v : views) {
        objects.File(*v, ViewUse::Streamable);
        list.emplace_back(v);
        ids.push_back(v->objectID);
    }
    for (size_t i = ids.size(); i > 1; --i) std::swap(ids[i - 1], ids[(i * 7919) % i]);
    long allocs = 0;
    int64_t lookups = 0;
    for (auto _ : state) {
        long before = benchsupport::allocations.load();
        for (const Guid& id : ids) {
            NetworkView* found = nullptr;
            if (directory) {
                found = objects.streamable().Find(id, true);
            } else {
                // The baseline's cost grows with the position of the match. If all 256 views are
                // found, one pass visits 1 + 2 + ... + 256 = 32,896 handles, about 128 per lookup,
                // whatever the order of the ids.
                for (const engine::Ref<NetworkView>& ref : list)
                    if (NetworkView* v = ref.get(); v && v->objectID == id && v->activeState == ActiveState::Active) {
                        found = v;
                        break;
                    }
            }
            // Keeps the compiler from dropping a search whose result is otherwise unused.
            benchmark::DoNotOptimize(found);
        }
        allocs += benchsupport::allocations.load() - before;
        // An iteration is a whole pass over the ids, so the benchmark's own time is per pass and
        // the counters divide it further.
        lookups += int64_t(ids.size());
    }
    state.counters["allocs_per_lookup"] = double(allocs) / double(lookups ? lookups : 1);
    // The rate is lookups per second, and inverting it gives seconds per lookup: 2,560 lookups in
    // 128 microseconds yield 5e-8, which is 50 ns.
    state.counters["ns_per_lookup"] = benchmark::Counter(double(lookups), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    engine::Runtime::Reset();
}
void BM_DirectoryLookup(benchmark::State& state) { DirectoryLookup(state, true); }
void BM_DirectoryLookupListBaseline(benchmark::State& state) { DirectoryLookup(state, false); }
// Both variants run with the same number of views, so their results can be compared directly.
BENCHMARK(BM_DirectoryLookup)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectoryLookupListBaseline)->Arg(256)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
