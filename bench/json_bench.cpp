// JsonManager against nlohmann-json on the same record, and a save-store write of a
// 200-key file. A 2 MB backend catalogue read by JsonManager against nlohmann-json's parse of
// the same text; and, after the benchmarks, the longest main-thread frame while the offline
// backend parses that catalogue on its worker, against the worker's parse time.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <algorithm>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "alloc_counter.hpp"
#include "backend/event_records.hpp"
#include "backend/offline_network_api.hpp"
#include "backend/playfab_records.hpp"
#include "core/json_manager.hpp"
#include "core/save_load_manager.hpp"
#include "engine/application.hpp"
#include "engine/reflect_json.hpp"
#include "engine/runtime.hpp"

namespace bench {

// The underlying type is fixed and the values run from 0 without gaps, which lets Make cast i % 3
// straight to a Rarity.
enum class Rarity : int32_t { Common = 0, Rare = 1, Epic = 2 };

// Make fills this by position, so the order of the members matters: a reordering has to be
// followed there. The reflection and the nlohmann macro go by name.
struct Entry {
    std::string id;
    std::string label;
    int32_t count = 0;
    float weight = 0;
    Rarity rarity = Rarity::Common;
};

// One array of records and one string-keyed map, so a single value exercises both kinds of
// container.
struct Inventory {
    std::vector<Entry> entries;
    std::map<std::string, int32_t> totals;
};

// These stand in the types' own namespace because nlohmann-json finds its conversions by
// argument-dependent lookup. A number that is not in the enum's table reads as the first pair,
// Common, and a key absent from the text keeps the default member value.
NLOHMANN_JSON_SERIALIZE_ENUM(Rarity, {{Rarity::Common, 0}, {Rarity::Rare, 1}, {Rarity::Epic, 2}})
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Entry, id, label, count, weight, rarity)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Inventory, entries, totals)

Inventory Make() {
    Inventory inv;
    // Entry 5, for example, is item_5 with count 15, weight 1.25 and rarity 5 % 3 = 2, Epic. The
    // quotes inside the label force escaping on write and unescaping on read. Multiples of 0.25
    // are exact in binary, so the weights have short decimal forms.
    for (int i = 0; i < 200; ++i) {
        inv.entries.push_back({"item_" + std::to_string(i), "Label \"" + std::to_string(i) + "\"", i * 3,
                               float(i) * 0.25f, Rarity(i % 3)});
        // Only 20 different keys, so later entries overwrite earlier ones: k0 ends at 180 and k19
        // at 199.
        inv.totals["k" + std::to_string(i % 20)] = i;
    }
    return inv;
}

// A catalogue export of at least 2 MB: weapons with prices, tags and custom data text.
std::string Catalog2MB() {
    std::string text = R"({"CatalogVersion":"IGI","Catalog":[)";
    // The size is tested before each item, so the loop stops with the first item that brings the
    // text to 2 << 20 = 2,097,152 bytes or more. The number of items follows from their length and
    // isn't fixed.
    for (int i = 0; text.size() < (2u << 20); ++i) {
        if (i) text += ',';
        const std::string id = "W" + std::to_string(i);
        // CustomData is a string that itself holds JSON. The raw literal keeps its backslashes, so
        // the inner quotes arrive escaped and the reader has to unescape them.
        text += R"({"ItemId":")" + id + R"(","ItemClass":"Weapon","CatalogVersion":"IGI","DisplayName":"Weapon )" + id +
                R"(","Description":"A weapon of the benchmark catalogue, described at some length.",)"
                R"("VirtualCurrencyPrices":{"SC":1500,"SG":150},"IsStackable":false,"Tags":["Primary","Rare"],)"
                R"("CustomData":"{\"attachmentIDs\":[\"SC01\",\"GR01\",\"MZ01\"],\"defaultAttachments\":[\"SC01\"],\"isInProduction\":true}",)"
                R"("Bundle":{"BundledItems":[]}})";
    }
    // Closes the Catalog array and the outer object; the text isn't valid JSON before this.
    return text + "]}";
}

}  // namespace bench

using BenchEntry = bench::Entry;
// The field names here must stay equal to the member names in the nlohmann macro above, or the two
// libraries would no longer handle the same record.
QM_REFLECT(BenchEntry) {
    using E = bench::Entry;
    engine::reflect::Type<E>("BenchEntry")
        .Field("id", &E::id)
        .Field("label", &E::label)
        .Field("count", &E::count)
        .Field("weight", &E::weight)
        .Field("rarity", &E::rarity);
}
using BenchInventory = bench::Inventory;
// The element and map types used by these two fields are registered separately, in Setup.
QM_REFLECT(BenchInventory) {
    engine::reflect::Type<bench::Inventory>("BenchInventory")
        .Field("entries", &bench::Inventory::entries)
        .Field("totals", &bench::Inventory::totals);
}

namespace {

// Every benchmark that puts these records through JsonManager calls this itself, since a filter
// may run any one of them alone. It therefore runs several times in a full run.
void Setup() {
    quelmark::JsonManager::RegisterValueTypes<bench::Rarity, bench::Entry, std::vector<bench::Entry>,
                                              std::map<std::string, int32_t>>();
}

void BM_JsonManagerWrite(benchmark::State& st) {
    Setup();
    auto inv = bench::Make();
    for (auto _ : st) benchmark::DoNotOptimize(quelmark::JsonManager::Serialize(inv));
}
// The timing covers both halves of the work: building the json value from the record and turning
// it into compact text.
void BM_NlohmannWrite(benchmark::State& st) {
    auto inv = bench::Make();
    for (auto _ : st) benchmark::DoNotOptimize(nlohmann::json(inv).dump());
}
// The text is JsonManager's own output, made before the loop, so only the reading is timed.
void BM_JsonManagerRead(benchmark::State& st) {
    Setup();
    const std::string text = quelmark::JsonManager::Serialize(bench::Make());
    for (auto _ : st) benchmark::DoNotOptimize(quelmark::JsonManager::Deserialize<bench::Inventory>(text));
}
// The parse builds a generic json value first and get then converts it to the record; both count,
// because JsonManager also ends with a filled Inventory.
void BM_NlohmannRead(benchmark::State& st) {
    const std::string text = nlohmann::json(bench::Make()).dump();
    for (auto _ : st) benchmark::DoNotOptimize(nlohmann::json::parse(text).get<bench::Inventory>());
}

// JsonManager and nlohmann-json in turns on the same record: the ratio counter (JsonManager's
// time over nlohmann-json's, lower is faster) is not moved by a change of load between rows.
template <class Ours, class Theirs>
void InTurns(benchmark::State& st, Ours&& ours, Theirs&& theirs) {
    using Clock = std::chrono::steady_clock;
    // Each iteration runs both once and adds to the two sums. The row's own time is therefore the
    // pair together; only the ratio compares them.
    Clock::duration a{}, b{};
    for (auto _ : st) {
        const auto t0 = Clock::now();
        ours();
        const auto t1 = Clock::now();
        theirs();
        a += t1 - t0;
        b += Clock::now() - t1;
    }
    // Both counts are in the same clock ticks, so they divide directly: 300 against 600 gives 0.5,
    // JsonManager taking half the time. The floor of 1 prevents a division by zero.
    st.counters["ratio"] = double(a.count()) / double(std::max<Clock::rep>(b.count(), 1));
}
void BM_WriteOverNlohmann(benchmark::State& st) {
    Setup();
    const auto inv = bench::Make();
    InTurns(
        st, [&] { benchmark::DoNotOptimize(quelmark::JsonManager::Serialize(inv)); },
        [&] { benchmark::DoNotOptimize(nlohmann::json(inv).dump()); });
}
// Each library reads the text it wrote itself, so differences in how they format numbers or order
// keys are part of the ratio.
void BM_ReadOverNlohmann(benchmark::State& st) {
    Setup();
    const std::string ours = quelmark::JsonManager::Serialize(bench::Make());
    const std::string theirs = nlohmann::json(bench::Make()).dump();
    InTurns(
        st, [&] { benchmark::DoNotOptimize(quelmark::JsonManager::Deserialize<bench::Inventory>(ours)); },
        [&] { benchmark::DoNotOptimize(nlohmann::json::parse(theirs).get<bench::Inventory>()); });
}

void BM_JsonManagerReadCatalog2MB(benchmark::State& st) {
    quelmark::backend::RegisterPlayFabRecords();
    const std::string text = bench::Catalog2MB();
    long allocs = 0;
    for (auto _ : st) {
        // Only the allocations of the read are counted. The row time also includes freeing the
        // catalogue, which goes out of scope at the end of each iteration.
        const long before = benchsupport::allocations.load();
        auto c = quelmark::JsonManager::Deserialize<quelmark::backend::CatalogExport>(text);
        allocs += benchsupport::allocations.load() - before;
        benchmark::DoNotOptimize(c);
    }
    // The sum over the whole run is passed in, and kAvgIterations divides it by the number of
    // iterations.
    st.counters["allocs/read"] = benchmark::Counter(double(allocs), benchmark::Counter::kAvgIterations);
    // Total bytes over all iterations, from which the library reports throughput; the parse row
    // below does the same, so the two compare by bytes per second.
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(text.size()));
}
// This stops at the generic json value and fills no records, so it does less than the JsonManager
// read it stands beside.
void BM_NlohmannParseCatalog2MB(benchmark::State& st) {
    const std::string text = bench::Catalog2MB();
    for (auto _ : st) benchmark::DoNotOptimize(nlohmann::json::parse(text));
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(text.size()));
}

void BM_SaveStoreWrite200Keys(benchmark::State& st) {
    quelmark::RegisterSaveAndSettingsTypes();
    auto dir = std::filesystem::temp_directory_path() / ("quelmark-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The data path is set before the store is created, so the store works in this run's folder
    // from the start.
    engine::Application::SetPersistentDataPath(dir.string());
    engine::Debug::SetWriteToStderr(false);
    auto* store = engine::GameObject::Create("Store")->AddComponent<quelmark::SaveLoadManager>();
    // Fills the store before timing, so the measured saves replace existing keys and don't grow
    // the set.
    for (int i = 0; i < 200; ++i) store->Save("KEY" + std::to_string(i), quelmark::IntSaveData{i});
    int n = 0;
    // The key number wraps at 200: save 200 goes to KEY0 again, and the store stays at 200 keys
    // however many iterations run.
    for (auto _ : st) store->Save("KEY" + std::to_string(n++ % 200), quelmark::IntSaveData{n});
    // The runtime is reset before the folder is deleted, so the store isn't left running over
    // files that are gone.
    engine::Runtime::Reset();
    std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_JsonManagerWrite);
BENCHMARK(BM_NlohmannWrite);
BENCHMARK(BM_JsonManagerRead);
BENCHMARK(BM_NlohmannRead);
BENCHMARK(BM_WriteOverNlohmann);
BENCHMARK(BM_ReadOverNlohmann);
BENCHMARK(BM_SaveStoreWrite200Keys);
// The 2 MB rows are shown in milliseconds; the ones above keep the library's default unit,
// nanoseconds.
BENCHMARK(BM_JsonManagerReadCatalog2MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannParseCatalog2MB)->Unit(benchmark::kMillisecond);

namespace {
// Mean seconds per call over a fixed number of calls.
template <class F>
double Time(F&& f, int calls = 200) {
    // The clock is read once around the whole loop, so its own cost is spread over all the calls:
    // 0.1 s for 200 calls gives 0.0005.
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / calls;
}
}  // namespace

// The offline backend loads a 2 MB catalogue (and an empty one) while frames run at 60 Hz;
// prints the longest main-thread frame during the load beside the parse's own time on one
// thread, and the frame's allocations.
void LongestFrameDuringCatalogueParse() {
    namespace fs = std::filesystem;
    using clock = std::chrono::steady_clock;
    const fs::path dir = fs::temp_directory_path() / ("quelmark-catalogue-bench-" + std::to_string(::getpid()));
    // Creates the outer folder too. Asset files go in the outer one and the application's own data
    // in "data", so the two don't mix.
    fs::create_directories(dir / "data");
    const std::string text = bench::Catalog2MB();
    // Each of these streams is a temporary that closes at the end of its statement, so the files
    // are complete before the backend looks for them.
    std::ofstream(dir / "IGI.json") << text;
    std::ofstream(dir / "IGC.json") << R"({"CatalogVersion":"IGC","Catalog":[]})";
    // The keys are built from the backend's own address constants, so the manifest follows if
    // those change. Each entry points an address at one of the two files just written.
    std::ofstream(dir / "manifest.json") << std::string(R"({"assets":{")") +
                                                quelmark::backend::OfflineNetworkAPI::kIGIAddress +
                                                R"(":{"file":"IGI.json","type":"text"},")" +
                                                quelmark::backend::OfflineNetworkAPI::kIGCAddress +
                                                R"(":{"file":"IGC.json","type":"text"}}})";
    engine::Assets::SetRoot(dir.string());
    engine::Application::SetPersistentDataPath((dir / "data").string());
    engine::Debug::SetWriteToStderr(false);

    // The record types have to be known before the direct parse below as well as before the
    // backend's own load.
    quelmark::backend::RegisterBackendRecords();
    // The reference figure: one parse on this thread before the backend starts. The result is a
    // temporary, so the time for freeing it is included.
    const auto p0 = clock::now();
    benchmark::DoNotOptimize(quelmark::JsonManager::Deserialize<quelmark::backend::CatalogExport>(text));
    const double parse = std::chrono::duration<double>(clock::now() - p0).count();

    auto& rt = engine::Runtime::Get();
    auto* api = engine::GameObject::Create("backend")->AddComponent<quelmark::backend::OfflineNetworkAPI>();
    bool done = false;
    // The callback holds done by reference, and the frame loop below watches it to learn that the
    // load has finished.
    api->StartRoutine(api->Initialize([&done] { done = true; }));
    double longest = 0;
    double loadFrame = 0;
    long frames = 0, allocs = 0;
    // The frame limit ends the loop if the callback never comes; the figures are then printed for
    // the frames that did run.
    while (!done && frames < 100000) {
        const long a0 = benchsupport::allocations.load();
        // The time covers the step alone, not the sleep at the end of the loop.
        const auto t0 = clock::now();
        rt.Step(1.0 / 60.0);
        const double took = std::chrono::duration<double>(clock::now() - t0).count();
        // Frame 0 completes the asset load (the file is read on the main thread); the parse
        // runs on the worker from then on.
        if (frames == 0) loadFrame = took;
        else longest = std::max(longest, took);
        allocs += benchsupport::allocations.load() - a0;
        ++frames;
        // Leaves the worker real time between steps. The step is told 1/60 s has passed, but the
        // loop really turns about once a millisecond or slower, so many frames fall within one
        // parse.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Seconds are multiplied by 1e3 for milliseconds. One is taken off the frame count because
    // frame 0 is reported separately as the load frame. A longest frame of 0.5 ms against a parse
    // of 50 ms would print 0.0100.
    std::printf("catalogue of %zu bytes (%zu items): parse on one thread %.1f ms; load frame %.3f ms; longest "
                "main-thread frame during the worker parse %.3f ms over %ld frames (longest frame / parse time %.4f), "
                "allocs/frame %.1f (the worker's included)\n",
                text.size(), api->catalogItems.size(), parse * 1e3, loadFrame * 1e3, longest * 1e3, frames - 1,
                longest / parse, frames ? double(allocs) / double(frames) : 0.0);
    // The backend goes first, then the asset root that points into this folder, and the folder
    // itself last.
    engine::Runtime::Reset();
    engine::Assets::ResetForTests();
    fs::remove_all(dir);
}

// A main of its own instead of BENCHMARK_MAIN, because further figures are printed after the
// registered benchmarks are done.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // JsonManager time over nlohmann-json time on the same data, in the same run.
    Setup();
    const auto inv = bench::Make();
    const std::string ours = quelmark::JsonManager::Serialize(inv);
    const std::string theirs = nlohmann::json(inv).dump();
    // Each side is averaged over 200 calls in one block, not in turns as in InTurns, so a change
    // of load between the blocks can move this figure. Below 1 means JsonManager is faster.
    const double w = Time([&] { benchmark::DoNotOptimize(quelmark::JsonManager::Serialize(inv)); }) /
                     Time([&] { benchmark::DoNotOptimize(nlohmann::json(inv).dump()); });
    // Here too each library gets the text it wrote itself.
    const double r = Time([&] { benchmark::DoNotOptimize(quelmark::JsonManager::Deserialize<bench::Inventory>(ours)); }) /
                     Time([&] { benchmark::DoNotOptimize(nlohmann::json::parse(theirs).get<bench::Inventory>()); });
    std::printf("JsonManager / nlohmann-json time ratio: write %.2f, read %.2f\n", w, r);
    // Comes last because it points the asset root and data path at its own folder and resets the
    // runtime when it ends.
    LongestFrameDuringCatalogueParse();
    return 0;
}
