// The menu's steady frame in the real client: a returning guest started offline as the
// executable starts it (tests/app/breach_round_client.hpp), at the main menu with its welcome
// page shown, the menu music playing and no preview spawning, stepped in virtual frames of
// 0.05 s once the sign-in's windows and the page's calls have settled. The baseline is the same
// runtime emptied (no scene, no object), stepped as many frames right after, in the same run.
//
// Figures: `menu_frame_us` and `empty_frame_us` (wall microseconds per frame),
// `ratio_to_empty_frame` (the menu's over the empty runtime's), `alloc_per_frame` (heap
// allocations per steady menu frame), `music_playing` (the share of measured frames in which the
// menu playlist's track plays, on OpenAL's null device), `frames`.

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
#include "backend/login_driver.hpp"
#include "frontend/page_container.hpp"
#include "platform/audio_studio.hpp"
#include "presentation/audio/audio_manager.hpp"

using namespace quelmark;

namespace {

constexpr int kSettleFrames = 200;
constexpr int kMeasuredFrames = 400;

// The menu playlist's track plays (the audio manager's music instance).
bool MusicPlaying() {
    if (!presentation::AudioManager::hasInstance()) return false;
    platform::PlaybackState playing = platform::PlaybackState::Stopped;
    return platform::Audio().GetPlaybackState(presentation::AudioManager::instance()->currentMusicPlaying, playing) ==
               platform::AudioResult::Ok &&
           (playing == platform::PlaybackState::Playing || playing == platform::PlaybackState::Sustaining);
}

bool WelcomePageShown() {
    if (!frontend::PageContainer::hasInstance()) return false;
    frontend::PageModule* page = frontend::PageContainer::instance()->currentPage.get();
    return page && page->linkedPageObject && page->linkedPageObject->name == "WelcomePage" &&
           !frontend::PageContainer::IsSpawningObject();
}

void BM_MenuSteadyFrame(benchmark::State& state) {
    engine::Debug::SetWriteToStderr(std::getenv("QM_BENCH_LOG") != nullptr);
    double menuWall = 0, emptyWall = 0, frames = 0, allocs = 0, musicShare = 0;
    while (state.KeepRunning()) {
        const std::filesystem::path data =
            std::filesystem::temp_directory_path() / ("quelmark-menu-frame-bench-" + std::to_string(::getpid()));
        std::error_code ec;
        std::filesystem::remove_all(data, ec);
        std::filesystem::create_directories(data, ec);
        breach_round::Client client;
        client.StartOn(data.string(), QM_BENCH_ASSETS_DIR);
        // The bank on OpenAL's null device, as the program plays it.
        ::setenv("ALSOFT_DRIVERS", "null", 0);
        auto audio = platform::StudioAudioService::CreateWithDevice();
        audio->LoadBank();
        platform::SetAudio(std::move(audio));
        if (!client.ToTheMenu() || !client.RunUntil(WelcomePageShown, 600)) {
            state.SkipWithError("the client did not reach the welcome page");
            break;
        }
        // The start's last runtime reset dropped the audio update hook that the program keeps.
        platform::EnsureAudioUpdateHook();
        // The stand-in player only signs in; the menu's frame is the program's alone.
        for (backend::LoginAutoPlayer* p : engine::FindObjectsOfType<backend::LoginAutoPlayer>()) engine::Destroy(p);
        for (int i = 0; i < kSettleFrames; ++i) client.Frame();
        long menuAllocs = 0;
        int musicFrames = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kMeasuredFrames; ++i) {
            const long before = benchsupport::allocations.load(std::memory_order_relaxed);
            client.Frame();
            menuAllocs += benchsupport::allocations.load(std::memory_order_relaxed) - before;
            musicFrames += MusicPlaying() ? 1 : 0;
        }
        menuWall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        allocs += double(menuAllocs);
        musicShare += musicFrames;
        frames += kMeasuredFrames;
        client.tokens.clear();
        engine::Runtime::Reset();
        engine::Assets::ResetForTests();
        platform::ShutdownAudio();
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
    state.counters["music_playing"] = frames > 0 ? musicShare / frames : 0;
    state.counters["frames"] = frames;
}
BENCHMARK(BM_MenuSteadyFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
