// The in-process server's map objects: GenerateMapObjects over a map of 500 destructible
// surfaces and 500 fortification places whose objects are already registered (the second call
// of a match, and the case of scene objects standing at every place), so every entry searches
// the server list for the object at its position and merges its data there. Timed in turns
// within one benchmark against the same loop with the position matching left out (each entry
// merged into its object by index), so `ratio` (the whole pass over the pass without matching)
// does not move with the machine's load. `allocs_per_object` counts the heap allocations of
// one pass per map object; `baseline_allocs_per_object` those of the loop without matching.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "alloc_counter.hpp"
#include "engine/gameobject.hpp"
#include "engine/log.hpp"
#include "engine/runtime.hpp"
#include "match/gamemode_data.hpp"
#include "net/net_types.hpp"
#include "net/protocol/game_server_records.hpp"
#include "net/wire/unity_dark_rift_manager.hpp"
#include "offline_server/offline_gamemode.hpp"
#include "offline_server/offline_requests.hpp"

using namespace quelmark;
using namespace quelmark::offline_server;

namespace {

constexpr int kDestructibles = 500;
constexpr int kFortifications = 500;

class BenchServer : public OfflineGamemode<GamemodeSettings, match::FreeForAllGamemodeData> {
public:
    std::vector<std::string> maps() const override { return {"Bench"}; }
    void SetupMatchStageTimer() override {}
    std::vector<std::string> AddWeaponsToSelectionForPlayer(const MatchPlayerPtr&, const SelectionResult&) override {
        return {};
    }
    MatchPtr CreateMatch() override {
        return std::make_shared<Match>(MatchGameModeType::FreeForAll, MatchType::Featured, GetMap());
    }
};

// The same entries merged into the same objects, the n-th entry into the n-th object.
void MergeWithoutMatching(const match::MapData& map, std::vector<std::shared_ptr<NetworkedObject>>& objects,
                          std::vector<std::shared_ptr<NetworkedObject>>& result) {
    result.clear();
    size_t i = 0;
    for (const DestructibleObject& d : map.destructibleObjects) {
        objects[i]->instantiationData->AddFromOtherHashtable(MapObjectData(d));
        result.push_back(objects[i++]);
    }
    for (const FortificationTransform& f : map.fortificationSpawns) {
        objects[i]->instantiationData->AddFromOtherHashtable(MapObjectData(f));
        result.push_back(objects[i++]);
    }
}

void BM_GenerateMapObjectsOverRegisteredObjects(benchmark::State& state) {
    engine::Debug::SetWriteToStderr(false);
    engine::Runtime::Reset();
    RegisterNetTypes();
    RegisterCoreRecordClasses();
    RegisterGameServerRecordClasses();
    auto* registry = engine::GameObject::Create("registry");
    auto* manager = registry->AddComponent<UnityDarkRiftManager>();
    manager->customSerializeableTypeNames = DarkRiftManager::InitializeForUnity();
    manager->Initialize();
    auto* host = engine::GameObject::Create("server");
    auto* server = host->AddComponent<BenchServer>();
    server->match = std::make_shared<Match>(MatchGameModeType::FreeForAll, MatchType::Featured, "Bench");
    server->random().Seed(1);
    for (int i = 0; i < kDestructibles; ++i) {
        DestructibleObject d;
        d.position = Vector3Short(float(i % 25) * 2.0f, 1.0f, float(i / 25) * 2.0f);
        d.objectID = "wall";
        d.boundScaleX = 2.5f;
        d.totalShards = 64;
        server->mapData.destructibleObjects.push_back(d);
    }
    for (int i = 0; i < kFortifications; ++i) {
        FortificationTransform f;
        f.position = Vector3Short(float(i % 25) * 2.0f + 1.0f, 1.0f, float(i / 25) * 2.0f);
        f.fortificationID = "doorBarricade";
        f.enableOnStartup = (i % 2) == 0;
        server->mapData.fortificationSpawns.push_back(f);
    }
    // The first call registers every object; the measured calls find them again.
    std::vector<std::shared_ptr<NetworkedObject>> objects = server->GenerateMapObjects();
    std::vector<std::shared_ptr<NetworkedObject>> baseline;
    baseline.reserve(objects.size());

    using Clock = std::chrono::steady_clock;
    Clock::duration work{}, raw{};
    long passes = 0, allocs = 0, rawAllocs = 0;
    for (auto _ : state) {
        long before = benchsupport::allocations.load();
        auto t0 = Clock::now();
        auto found = server->GenerateMapObjects();
        auto t1 = Clock::now();
        allocs += benchsupport::allocations.load() - before;
        benchmark::DoNotOptimize(found.data());

        before = benchsupport::allocations.load();
        auto t2 = Clock::now();
        MergeWithoutMatching(server->mapData, objects, baseline);
        auto t3 = Clock::now();
        rawAllocs += benchsupport::allocations.load() - before;
        benchmark::DoNotOptimize(baseline.data());

        work += t1 - t0;
        raw += t3 - t2;
        ++passes;
        if (found.size() != objects.size()) state.SkipWithError("the pass made new objects");
    }
    const double perObject = double(std::max<long>(passes, 1)) * double(objects.size());
    state.counters["objects"] = double(objects.size());
    state.counters["us_per_pass"] = std::chrono::duration<double, std::micro>(work).count() / double(std::max<long>(passes, 1));
    state.counters["baseline_us_per_pass"] =
        std::chrono::duration<double, std::micro>(raw).count() / double(std::max<long>(passes, 1));
    state.counters["ratio"] = double(work.count()) / double(std::max<Clock::rep>(raw.count(), 1));
    state.counters["allocs_per_object"] = double(allocs) / perObject;
    state.counters["baseline_allocs_per_object"] = double(rawAllocs) / perObject;
    DarkRiftManager::Dispose();
    engine::Runtime::Reset();
}

}  // namespace

BENCHMARK(BM_GenerateMapObjectsOverRegisteredObjects)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
