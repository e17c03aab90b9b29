// The settings: the start-up pass over 40 settings on the real save store beside 40 plain
// stores of the same records (the ratio, and the pass's allocations), and one category's screen
// of 30 rows built (frames and time) beside making the 30 row templates alone.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "alloc_counter.hpp"
#include "core/save_data.hpp"
#include "core/save_load_manager.hpp"
#include "engine/application.hpp"
#include "engine/gameobject.hpp"
#include "engine/log.hpp"
#include "engine/runtime.hpp"
#include "engine/transform.hpp"
#include "engine/ui_controls.hpp"
#include "frontend/settings/setting_handler.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using quelmark::frontend::SettingData;
// Wall time since t0 in seconds, read from the steady clock so that a change of system time during
// a run cannot bend the figures.
double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// A category of n slider rows (input sensitivities) under keys K0..Kn-1.
std::string Rows(int n) {
    std::string rows;
    // The comma goes in front of a row and is left out for i = 0, so n = 2 gives two rows with one
    // comma between them and n = 0 gives an empty but valid list.
    for (int i = 0; i < n; ++i)
        rows += std::string(i ? "," : "") + R"({"class":"InputSensitivitySetting","settingTypeEnum":3,"SAVE_KEY":"K)" +
                std::to_string(i) + R"(","defaultSliderValue":5})";
    return R"({"settingsListed":[{"nameTranslation":701,"settingsSubCategoryList":[)" + rows + "]}]}";
}

// Scratch save folder for one benchmark. Both benchmarks declare it first, so it is destroyed
// last, after the parsed settings. The process id in the name keeps two runs at the same time out
// of each other's files. The path is the same for both benchmarks of one run, and the second
// starts empty because the first removed the folder.
struct DataFolder {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("quelmark-settings-bench-" + std::to_string(::getpid()));
    DataFolder() {
        std::filesystem::create_directories(dir);
        engine::Application::SetPersistentDataPath(dir.string());
        engine::Debug::SetWriteToStderr(false);
        quelmark::RegisterSaveAndSettingsTypes();
    }
    ~DataFolder() {
        // The reset comes before the removal, so that anything it still writes to the folder is
        // removed too.
        engine::Runtime::Reset();
        std::filesystem::remove_all(dir);
    }
};

void BM_StartUpPassOverFortySettings(benchmark::State& state) {
    DataFolder folder;
    // The store exists and has run one frame before the first save, which keeps its start-up work
    // out of the timed loop.
    engine::GameObject::Create("Store")->AddComponent<quelmark::SaveLoadManager>();
    engine::Runtime::Get().RunFrames(1, 1.0 / 60.0);
    auto data = SettingData::FromJson(Rows(40), "bench");
    data->TriggerSaveAll();  // every record present from here on
    std::vector<std::string> keys;
    // Built ahead so that the plain side does not pay for making strings. The names K0 to K39
    // match the SAVE_KEY values from Rows(40), so both sides address the same records.
    for (int i = 0; i < 40; ++i) keys.push_back(std::string("K").append(std::to_string(i)));
    double pass = 0, plain = 0;
    long allocs = 0;
    while (state.KeepRunning()) {
        const long before = benchsupport::allocations.load(std::memory_order_relaxed);
        auto t0 = Clock::now();
        data->TriggerSaveAll();
        pass += Seconds(t0);
        // Read before the plain stores run, so their allocations are not charged to the pass.
        allocs += benchsupport::allocations.load(std::memory_order_relaxed) - before;
        t0 = Clock::now();
        // The 5 equals defaultSliderValue in Rows.
        for (const std::string& key : keys) quelmark::SaveLoadManager::SaveStatic(key, quelmark::InputSaveData{5});
        plain += Seconds(t0);
    }
    // A total in seconds turned into microseconds per pass: 0.002 s over 100 iterations gives 20.
    // The test avoids a division by zero when no iteration ran.
    state.counters["pass_us"] = state.iterations() ? pass * 1e6 / double(state.iterations()) : 0;
    state.counters["ratio_to_plain_saves"] = plain > 0 ? pass / plain : 0;
    state.counters["allocs_per_pass"] = state.iterations() ? double(allocs) / double(state.iterations()) : 0;
}

void BM_CategoryScreenOfThirtyRows(benchmark::State& state) {
    DataFolder folder;
    engine::GameObject::Create("Store")->AddComponent<quelmark::SaveLoadManager>();
    engine::Runtime::Get().RunFrames(1, 1.0 / 60.0);
    auto data = SettingData::FromJson(Rows(30), "bench");
    quelmark::frontend::UseDefaultTemplates(*data);
    auto* canvas = engine::GameObject::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
    auto* content = engine::GameObject::Create("Content");
    content->transform().SetParent(&canvas->transform(), false);
    double screen = 0, templates = 0;
    long frames = 0;
    while (state.KeepRunning()) {
        auto* go = engine::GameObject::Create("Settings");
        // Inactive while the handler is added and given its fields, so the build starts with
        // settingsData in place and at the timed SetActive(true) below.
        go->SetActive(false);
        go->transform().SetParent(&canvas->transform(), false);
        auto* h = go->AddComponent<quelmark::frontend::SettingHandler>();
        h->destroyable = true;
        h->settingsData = data.get();
        auto t0 = Clock::now();
        go->SetActive(true);
        // The build can spread over several frames, so frames are run until the handler clears its
        // flag. The time therefore holds whole engine frames, not just the making of rows.
        while (h->spawning) {
            engine::Runtime::Get().RunFrames(1, 1.0 / 60.0);
            ++frames;
        }
        screen += Seconds(t0);
        // Destroyed at once and between the two timings, so the next round does not carry this
        // screen along.
        engine::DestroyImmediate(go);
        t0 = Clock::now();
        const auto& slider = data->settingTemplateType[int(quelmark::frontend::SettingTypeEnum::Slider)];
        // The same count as the rows in Rows(30), made under a plain object on the same canvas,
        // without the handler.
        for (int i = 0; i < 30; ++i) slider(&content->transform());
        templates += Seconds(t0);
        // Always takes child 0, which ends only because DestroyImmediate detaches the child at
        // once. A deferred destroy would leave the count unchanged and loop forever.
        while (content->transform().childCount())
            engine::DestroyImmediate(&content->transform().GetChild(0)->gameObject());
    }
    // 1 stands in for zero iterations, so the divisions below stay defined.
    const double n = state.iterations() ? double(state.iterations()) : 1;
    state.counters["frames_per_build"] = double(frames) / n;
    state.counters["build_us"] = screen * 1e6 / n;
    state.counters["ratio_to_templates"] = templates > 0 ? screen / templates : 0;
}

}  // namespace

BENCHMARK(BM_StartUpPassOverFortySettings);
BENCHMARK(BM_CategoryScreenOfThirtyRows)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
