// The pooling manager: GetFromPool over 10, 100 and 1,000 pooled entities of one identity,
// the look-up of a pool key among 500, and the frames needed to pre-pool 100 entities.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/pooling.hpp"
#include "engine/assets.hpp"
#include "engine/gameobject.hpp"
#include "engine/log.hpp"
#include "engine/runtime.hpp"

using quelmark::Entity;
using quelmark::IdentityPtr;
using quelmark::IdentityType;
using quelmark::PoolingManager;

namespace {

IdentityPtr MakeIdentity(const std::string& address) {
    auto id = std::make_shared<IdentityType>();
    id->name = address;
    id->addressablePath = address;
    id->OnValidate();
    return id;
}

// A clean engine, pool and asset store; log entries stay off the terminal.
void Fresh() {
    engine::Debug::SetWriteToStderr(false);
    PoolingManager::ResetForTests();
    engine::Assets::ResetForTests();
    engine::Runtime::Reset();
}

// n entities of one identity, all in use but the last: each get walks the whole list.
void BM_GetFromPool(benchmark::State& state) {
    Fresh();
    const int n = int(state.range(0));
    auto id = MakeIdentity("bench/crate");
    std::vector<Entity*> entities;
    for (int i = 0; i < n; ++i) {
        auto* e = engine::GameObject::Create("Crate")->AddComponent<Entity>();
        e->identityType = id;
        e->SetAllowPooling(true);
        PoolingManager::AddToPool(id, e, nullptr, false);
        entities.push_back(e);
    }
    Entity* last = entities.back();
    last->gameObject().SetActive(false);
    for (auto _ : state) {
        Entity* got = PoolingManager::GetFromPool(id, true, false, std::nullopt, false, nullptr);
        if (got != last) {
            state.SkipWithError("the pool handed out the wrong entity");
            break;
        }
        got->gameObject().SetActive(false);
        benchmark::DoNotOptimize(got);
    }
    state.SetLabel(std::to_string(n) + " entities");
    Fresh();
}

// The key of one identity among 500 pooled identities.
void BM_FindPoolKeyAmong500(benchmark::State& state) {
    Fresh();
    constexpr int kKeys = 500;
    std::vector<IdentityPtr> ids;
    for (int i = 0; i < kKeys; ++i) {
        ids.push_back(MakeIdentity("bench/item_" + std::to_string(i)));
        PoolingManager::AddToPool(ids.back(), engine::GameObject::Create("Item")->AddComponent<Entity>(), nullptr,
                                  false);
    }
    size_t i = 0;
    for (auto _ : state) {
        auto key = PoolingManager::FindPoolKey(*ids[i]);
        benchmark::DoNotOptimize(key);
        i = (i + 7) % kKeys;
    }
    Fresh();
}

// Frames from the pre-pool request to its completion action for 100 entities of one
// identity, starting with nothing loaded.
void BM_FramesToPrePool100(benchmark::State& state) {
    const std::filesystem::path root = QM_BENCH_POOLING_DATA_DIR;
    if (!std::filesystem::exists(root / "manifest.json")) {
        state.SkipWithError("no pooling test data at " QM_BENCH_POOLING_DATA_DIR);
        return;
    }
    double frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Fresh();
        engine::Assets::SetRoot(root.string());
        engine::Assets::ReloadManifest();
        auto id = MakeIdentity("pool/crate");
        quelmark::IdentityCounts counts;
        counts[id] = 100;
        bool done = false;
        int ran = 0;
        state.ResumeTiming();
        PoolingManager::CreatePoolAsyncFromDictionary(counts, [&] { done = true; }, true);
        while (!done && ran < 10000) {
            engine::Runtime::Get().Step(1.0 / 60.0);
            ++ran;
        }
        state.PauseTiming();
        if (!done || PoolingManager::EntitiesOf(*id) == nullptr) {
            state.SkipWithError("the pre-pool did not finish");
            break;
        }
        frames += ran;
        state.ResumeTiming();
    }
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
    Fresh();
}

}  // namespace

BENCHMARK(BM_GetFromPool)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_FindPoolKeyAmong500);
BENCHMARK(BM_FramesToPrePool100)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
