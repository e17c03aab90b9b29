// The phone HUD's layout work: a category rebuild of the shipped profile's operator controls
// over its frames (BM_HudCategoryRebuild) and the save of a 44-item layout (BM_SaveLocalHUD),
// each beside a plain write of the same bytes timed in the same run ("ratio": the work / the
// plain write) with the heap allocations of one run ("allocs_per_rebuild", "allocs_per_save").

#include <benchmark/benchmark.h>

#include "measure_loop.hpp"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/platform_handler.hpp"
#include "engine/application.hpp"
#include "engine/assets.hpp"
#include "engine/log.hpp"
#include "engine/runtime.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"
#include "hud/touch/hud_layout.hpp"
#include "hud/touch/mobile_hud.hpp"
#include "hud/touch/input_binder.hpp"

namespace {

namespace touch = quelmark::touch;

// A data folder of this run.
std::string benchmark_tmp() {
    // The process id in the name keeps two runs at the same time out of each other's files. Both
    // benchmarks of one process get the same folder, and create_directories accepts one that is
    // already there, so this can be called again just to get the path.
    const auto dir = std::filesystem::temp_directory_path() / ("quelmark-hud-layout-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir.string();
}

// Binary mode keeps the bytes as they are on disk, which matters because the plain write must
// repeat them exactly. A file that can't be opened gives an empty string, not an error.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Truncation makes each call a full rewrite. The stream is flushed and closed by its destructor,
// so that cost falls inside the caller's timing.
void PlainWrite(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::shared_ptr<touch::CustomHUDProfileScriptableObject> ShippedProfile() {
    // The control types are registered before FromText reads the profile. The text itself comes
    // from a direct file read under the same root, not through engine::Assets.
    engine::Assets::SetRoot(QM_BENCH_ASSETS_DIR);
    quelmark::touch::RegisterTouchControlTypes();
    return touch::CustomHUDProfileScriptableObject::FromText(ReadAll(std::string(QM_BENCH_ASSETS_DIR) + "/hud/HUDProfile.json"),
                                                             "hud/HUDProfile");
}

void BM_HudCategoryRebuild(benchmark::State& state) {
    engine::Runtime::Reset();
    engine::Debug::SetWriteToStderr(false);
    engine::Application::SetPersistentDataPath(benchmark_tmp());
    engine::Screen::SetResolution(1560, 720, false);
    quelmark::PlatformHandler::SetPlatformType(quelmark::PlatformType::Mobile);
    auto* canvas = engine::GameObject::Create("Canvas")->AddComponent<engine::Canvas>();
    auto* go = engine::GameObject::Create("MobileHUD");
    go->transform().SetParent(&canvas->transform(), false);
    auto* hud = go->AddComponent<touch::MobileHUDHandle>();
    hud->loadedHUDProfile = ShippedProfile();
    hud->mobileHUDList = engine::Ref<engine::Transform>(&go->transform());
    // UpdateHUDCategory only starts the build; frames are then stepped until building() turns
    // false. One iteration is thus a whole rebuild however many frames it takes, and 1/60 is
    // simulated time, not a wait.
    auto rebuild = [&] {
        hud->UpdateHUDCategory(quelmark::StreamObjectType::Operator, quelmark::PlayerSide::Attacker,
                               touch::ButtonMode::Play, nullptr);
        while (hud->building()) engine::Runtime::Get().RunFrames(1, 1.0 / 60.0);
    };
    // An untimed first build, so the measured ones replace controls that already exist.
    rebuild();
    // The save is made only to get its bytes: they are read back from the profile path and become
    // the baseline's payload.
    hud->loadedHUDProfile->SaveLocalHUD();
    const std::string path = touch::CustomHUDProfileScriptableObject::GetProfilePath();
    const std::string bytes = ReadAll(path);
    // A separate file, so the baseline doesn't overwrite the saved profile.
    const std::string plainPath = path + ".plain";
    const benchsupport::LoopFigures run = benchsupport::RunPaired(state, rebuild, [&] { PlainWrite(plainPath, bytes); });
    state.counters["ratio"] = run.ratio();
    state.counters["allocs_per_rebuild"] = run.allocationsPerIteration();
    state.counters["controls"] = double(hud->cachedHUDButtons.size());
    // Undoes the Mobile setting made above, so that it doesn't carry over to whatever runs next in
    // this process.
    quelmark::PlatformHandler::SetPlatformType(quelmark::PlatformType::PC);
    engine::Runtime::Reset();
}

void BM_SaveLocalHUD(benchmark::State& state) {
    engine::Runtime::Reset();
    engine::Debug::SetWriteToStderr(false);
    engine::Application::SetPersistentDataPath(benchmark_tmp());
    auto profile = ShippedProfile();
    // Pads the shipped list to 44 items; a longer list would stay as it is, and the "items"
    // counter shows the real number. The current size numbers each new name: a list of 40 would
    // gain Extra40 to Extra43.
    while (profile->defaultProfile.itemLists.size() < 44) {
        auto extra = std::make_shared<touch::CustomHUDItem>();
        extra->inputName = extra->SAVE_KEY = "Extra" + std::to_string(profile->defaultProfile.itemLists.size());
        profile->defaultProfile.itemLists.push_back(extra);
    }
    profile->SaveLocalHUD();
    const std::string path = touch::CustomHUDProfileScriptableObject::GetProfilePath();
    const std::string bytes = ReadAll(path);
    const std::string plainPath = path + ".plain";
    int round = 0;
    const benchsupport::LoopFigures run = benchsupport::RunPaired(
        state,
        [&] {
            // Steps through 0.0, 0.1 up to 0.9 and round again (round 12 gives 0.2), so each save
            // differs from the one before it. The baseline keeps writing the bytes of the first
            // save.
            profile->defaultProfile.itemLists[0]->positionValueX = float(round++ % 10) / 10.0f;
            profile->SaveLocalHUD();
        },
        [&] { PlainWrite(plainPath, bytes); });
    state.counters["ratio"] = run.ratio();
    state.counters["allocs_per_save"] = run.allocationsPerIteration();
    state.counters["items"] = double(profile->defaultProfile.itemLists.size());
    engine::Runtime::Reset();
    // Removed after the runtime reset, once the profile path and the plain file are no longer
    // needed.
    std::filesystem::remove_all(benchmark_tmp());
}

}  // namespace

BENCHMARK(BM_HudCategoryRebuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveLocalHUD)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
