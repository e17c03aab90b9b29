// JsonManager against nlohmann-json on the same record, and a save-store write of a
// 200-key file.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/json_manager.hpp"
#include "core/save_load_manager.hpp"
#include "engine/application.hpp"
#include "engine/reflect_json.hpp"
#include "engine/runtime.hpp"

namespace bench {

enum class Rarity : int32_t { Common = 0, Rare = 1, Epic = 2 };

struct Entry {
    std::string id;
    std::string label;
    int32_t count = 0;
    float weight = 0;
    Rarity rarity = Rarity::Common;
};

struct Inventory {
    std::vector<Entry> entries;
    std::map<std::string, int32_t> totals;
};

NLOHMANN_JSON_SERIALIZE_ENUM(Rarity, {{Rarity::Common, 0}, {Rarity::Rare, 1}, {Rarity::Epic, 2}})
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Entry, id, label, count, weight, rarity)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Inventory, entries, totals)

Inventory Make() {
    Inventory inv;
    for (int i = 0; i < 200; ++i) {
        inv.entries.push_back({"item_" + std::to_string(i), "Label \"" + std::to_string(i) + "\"", i * 3,
                               float(i) * 0.25f, Rarity(i % 3)});
        inv.totals["k" + std::to_string(i % 20)] = i;
    }
    return inv;
}

}  // namespace bench

using BenchEntry = bench::Entry;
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
QM_REFLECT(BenchInventory) {
    engine::reflect::Type<bench::Inventory>("BenchInventory")
        .Field("entries", &bench::Inventory::entries)
        .Field("totals", &bench::Inventory::totals);
}

namespace {

void Setup() {
    quelmark::JsonManager::RegisterValueTypes<bench::Rarity, bench::Entry, std::vector<bench::Entry>,
                                              std::map<std::string, int32_t>>();
}

void BM_JsonManagerWrite(benchmark::State& st) {
    Setup();
    auto inv = bench::Make();
    for (auto _ : st) benchmark::DoNotOptimize(quelmark::JsonManager::Serialize(inv));
}
void BM_NlohmannWrite(benchmark::State& st) {
    auto inv = bench::Make();
    for (auto _ : st) benchmark::DoNotOptimize(nlohmann::json(inv).dump());
}
void BM_JsonManagerRead(benchmark::State& st) {
    Setup();
    const std::string text = quelmark::JsonManager::Serialize(bench::Make());
    for (auto _ : st) benchmark::DoNotOptimize(quelmark::JsonManager::Deserialize<bench::Inventory>(text));
}
void BM_NlohmannRead(benchmark::State& st) {
    const std::string text = nlohmann::json(bench::Make()).dump();
    for (auto _ : st) benchmark::DoNotOptimize(nlohmann::json::parse(text).get<bench::Inventory>());
}

void BM_SaveStoreWrite200Keys(benchmark::State& st) {
    quelmark::RegisterSaveAndSettingsTypes();
    auto dir = std::filesystem::temp_directory_path() / ("quelmark-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    engine::Application::SetPersistentDataPath(dir.string());
    engine::Debug::SetWriteToStderr(false);
    auto* store = engine::GameObject::Create("Store")->AddComponent<quelmark::SaveLoadManager>();
    for (int i = 0; i < 200; ++i) store->Save("KEY" + std::to_string(i), quelmark::IntSaveData{i});
    int n = 0;
    for (auto _ : st) store->Save("KEY" + std::to_string(n++ % 200), quelmark::IntSaveData{n});
    engine::Runtime::Reset();
    std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_JsonManagerWrite);
BENCHMARK(BM_NlohmannWrite);
BENCHMARK(BM_JsonManagerRead);
BENCHMARK(BM_NlohmannRead);
BENCHMARK(BM_SaveStoreWrite200Keys);

namespace {
// Mean seconds per call over a fixed number of calls.
template <class F>
double Time(F&& f, int calls = 200) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / calls;
}
}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // JsonManager time over nlohmann-json time on the same data, in the same run.
    Setup();
    const auto inv = bench::Make();
    const std::string ours = quelmark::JsonManager::Serialize(inv);
    const std::string theirs = nlohmann::json(inv).dump();
    const double w = Time([&] { benchmark::DoNotOptimize(quelmark::JsonManager::Serialize(inv)); }) /
                     Time([&] { benchmark::DoNotOptimize(nlohmann::json(inv).dump()); });
    const double r = Time([&] { benchmark::DoNotOptimize(quelmark::JsonManager::Deserialize<bench::Inventory>(ours)); }) /
                     Time([&] { benchmark::DoNotOptimize(nlohmann::json::parse(theirs).get<bench::Inventory>()); });
    std::printf("JsonManager / nlohmann-json time ratio: write %.2f, read %.2f\n", w, r);
    return 0;
}
