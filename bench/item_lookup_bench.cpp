// Item lookups by id: GetItemFromIDSync over a 300-item catalogue, ten lookups per frame
// (spread over the list), beside a plain linear search over the same ids in the same run; the
// ratio is printed at the end. "allocs_per_frame" counts heap allocations of one frame of
// lookups (all hits, so no warning text is built).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "alloc_counter.hpp"
#include "backend/item_database.hpp"
#include "engine/log.hpp"

using namespace quelmark;
using namespace quelmark::backend;

namespace {

constexpr int kItems = 300;
constexpr int kLookupsPerFrame = 10;

struct Catalogue {
    std::shared_ptr<ItemDatabase> db = std::make_shared<ItemDatabase>();
    std::vector<std::string> ids;       // every item id, list order
    std::vector<std::string> frameIds;  // the ten ids asked for in a frame

    Catalogue() {
        for (int i = 0; i < kItems; ++i) {
            std::shared_ptr<ItemObjectBase> item;
            if (i % 3 == 0)
                item = std::make_shared<WeaponObject>();
            else if (i % 3 == 1)
                item = std::make_shared<OperatorObject>();
            else
                item = std::make_shared<SkinObject>();
            item->SetItemId("ITEM" + std::to_string(1000 + i));
            ids.push_back(item->itemId());
            db->globalClientDatabase.push_back(item);
        }
        // Spawnable items spread over the whole list (the last one near the end).
        for (int k = 0; k < kLookupsPerFrame; ++k) frameIds.push_back(ids[size_t((k * 31 + 3) * 3 % kItems)]);
    }
};

// The plain search: the first spawnable item with the id.
std::shared_ptr<ItemObject> LinearSearch(const std::vector<std::shared_ptr<ItemObjectBase>>& items,
                                         const std::string& id) {
    for (const auto& item : items)
        if (item && item->itemId() == id) return std::dynamic_pointer_cast<ItemObject>(item);
    return nullptr;
}

int CatalogueFrame(Catalogue& c) {
    int found = 0;
    for (const std::string& id : c.frameIds) found += c.db->GetItemFromIDSync(id) != nullptr;
    return found;
}
int LinearFrame(Catalogue& c) {
    int found = 0;
    for (const std::string& id : c.frameIds) found += LinearSearch(c.db->globalClientDatabase, id) != nullptr;
    return found;
}

void BM_GetItemFromIDSync(benchmark::State& state) {
    engine::Debug::SetWriteToStderr(false);
    Catalogue c;
    if (CatalogueFrame(c) != kLookupsPerFrame) {
        state.SkipWithError("a lookup missed");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(CatalogueFrame(c));
    const long before = benchsupport::allocations.load();
    benchmark::DoNotOptimize(CatalogueFrame(c));
    state.counters["allocs_per_frame"] = double(benchsupport::allocations.load() - before);
}

void BM_PlainLinearSearch(benchmark::State& state) {
    Catalogue c;
    for (auto _ : state) benchmark::DoNotOptimize(LinearFrame(c));
    const long before = benchsupport::allocations.load();
    benchmark::DoNotOptimize(LinearFrame(c));
    state.counters["allocs_per_frame"] = double(benchsupport::allocations.load() - before);
}

template <class F>
double SecondsPerFrame(Catalogue& c, F frame, int frames = 20000) {
    int sink = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) sink += frame(c);
    benchmark::DoNotOptimize(sink);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / frames;
}

}  // namespace

BENCHMARK(BM_GetItemFromIDSync)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLinearSearch)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    engine::Debug::SetWriteToStderr(false);
    Catalogue c;
    const double plain = SecondsPerFrame(c, LinearFrame), catalogue = SecondsPerFrame(c, CatalogueFrame);
    std::printf("%d items, %d lookups per frame: catalogue / plain linear search time ratio: %.2f\n", kItems,
                kLookupsPerFrame, catalogue / plain);
    const long before = benchsupport::allocations.load();
    CatalogueFrame(c);
    std::printf("allocations in a frame of catalogue lookups: %ld\n",
                benchsupport::allocations.load() - before);
    return 0;
}
