// The menu's steady frame in the real client: a returning guest started offline as the
// executable starts it (tests/app/breach_round_client.hpp), at the main menu with its welcome
// page shown, the menu music playing and no preview spawning, stepped in virtual frames of
// 0.05 s once the sign-in's windows and the page's calls have settled. The baseline is the same
// runtime emptied (no scene, no object), stepped as many frames right after, in the same run.
//
// Figures: `menu_frame_us` and `empty_frame_us` (wall microseconds per frame),
// `ratio_to_empty_frame` (the menu's over the empty runtime's), `alloc_per_frame` (heap
// allocations per steady menu frame), `music_playing` (1 when the menu's music plays through
// the measured frames), `frames`.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "alloc_counter.hpp"
#include "app/breach_round_client.hpp"
#include "engine/audio.hpp"
#include "engine/log.hpp"
#include "frontend/front_handlers.hpp"
#include "frontend/page_container.hpp"

using namespace quelmark;

namespace {

constexpr int kSettleFrames = 200;
constexpr int kMeasuredFrames = 400;

bool MusicPlaying() {
    for (frontend::MusicHandler* m : engine::FindObjectsOfType<frontend::MusicHandler>())
        if (m && m->isMusicPlaying && m->audioSource && m->audioSource->isPlaying()) return true;
    return false;
}

bool WelcomePageShown() {
    if (!frontend::PageContainer::hasInstance()) return false;
    frontend::PageModule* page = frontend::PageContainer::instance()->currentPage.get();
    return page && page->linkedPageObject && page->linkedPageObject->name == "WelcomePage" &&
           !frontend::PageContainer::IsSpawningObject();
}

void BM_MenuSteadyFrame(benchmark::State& state) {
    engine::Debug::SetWriteToStderr(std::getenv("QM_BENCH_LOG") != nullptr);
    double menuWall = 0, emptyWall = 0, frames = 0, allocs = 0, musicFrames = 0;
    while (state.KeepRunning()) {
        const std::filesystem::path data =
            std::filesystem::temp_directory_path() / ("quelmark-menu-frame-bench-" + std::to_string(::getpid()));
        std::error_code ec;
        std::filesystem::remove_all(data, ec);
        std::filesystem::create_directories(data, ec);
        breach_round::Client client;
        client.StartOn(data.string(), QM_BENCH_ASSETS_DIR);
        if (!client.ToTheMenu() || !client.RunUntil(WelcomePageShown, 600)) {
            state.SkipWithError("the client did not reach the welcome page");
            break;
        }
        for (int i = 0; i < kSettleFrames; ++i) client.Frame();
        long menuAllocs = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kMeasuredFrames; ++i) {
            const long before = benchsupport::allocations.load(std::memory_order_relaxed);
            client.Frame();
            menuAllocs += benchsupport::allocations.load(std::memory_order_relaxed) - before;
        }
        menuWall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        musicFrames += MusicPlaying() ? kMeasuredFrames : 0;
        allocs += double(menuAllocs);
        frames += kMeasuredFrames;
        client.tokens.clear();
        engine::Runtime::Reset();
        engine::Assets::ResetForTests();
        std::filesystem::remove_all(data, ec);
        // The baseline: the emptied runtime, as many frames.
        const auto emptyStart = std::chrono::steady_clock::now();
        engine::Runtime::Get().RunFrames(kMeasuredFrames, breach_round::kFrame);
        emptyWall += std::chrono::duration<double>(std::chrono::steady_clock::now() - emptyStart).count();
    }
    const double menuUs = frames > 0 ? menuWall / frames * 1e6 : 0;
    const double emptyUs = frames > 0 ? emptyWall / frames * 1e6 : 0;
    state.counters["menu_frame_us"] = menuUs;
    state.counters["empty_frame_us"] = emptyUs;
    state.counters["ratio_to_empty_frame"] = emptyUs > 0 ? menuUs / emptyUs : 0;
    state.counters["alloc_per_frame"] = frames > 0 ? allocs / frames : 0;
    state.counters["music_playing"] = frames > 0 ? musicFrames / frames : 0;
    state.counters["frames"] = frames;
}
BENCHMARK(BM_MenuSteadyFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
