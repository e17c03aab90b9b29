// The seeded bomb-defuse round on "Subway" with its gadgets and destruction, headless in the
// real client (tests/app/breach_round.hpp drives it as the acceptance test does): a returning
// guest at the menu, the match, the reinforcement built in the preparation stage, a frag on the
// west wall, shots that cut a square loose, a blast that brings the reinforcement down, the
// plant and the defusal that end the round. The baseline row `WithoutGadgets` plays the same
// round without the gadgets' actions (the selection, the plant and the defusal alone) in the
// same run.
//
// Figures: `sim_over_wall` (simulated seconds of the round per wall second), `alloc_per_frame`
// (heap allocations per frame stepped in the game stage), and, on the gadget row,
// `ratio_to_without_gadgets` (its wall time per frame over the baseline's).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "alloc_counter.hpp"
#include "app/breach_round.hpp"
#include "app/breach_round_client.hpp"
#include "engine/application.hpp"
#include "engine/log.hpp"
#include "engine/scene_file.hpp"
#include "platform/audio_studio.hpp"
#include "program_types.hpp"

namespace {

double gWithoutWallPerFrame = 0;

struct Figures {
    double simulated = 0, wall = 0, frames = 0, gameFrames = 0, allocs = 0;
};

std::filesystem::path DataFolder() {
    return std::filesystem::temp_directory_path() / ("quelmark-breach-bench-" + std::to_string(::getpid()));
}

// One round; the first start of the run signs in on a new data folder, later ones start on it
// again (straight to the menu). False when the round did not play through.
bool PlayOnce(bool gadgets, Figures& out, std::string& why) {
    static bool started = false;
    const std::filesystem::path data = DataFolder();
    std::error_code ec;
    if (!started) {
        std::filesystem::remove_all(data, ec);
        std::filesystem::create_directories(data, ec);
    }
    breach_round::Client client;
    client.StartOn(data.string(), QM_BENCH_ASSETS_DIR);
    bool ok = started ? client.BackToTheMenu() : client.ToTheMenu();
    started = true;
    if (!ok) why = "the client did not reach the menu";
    if (ok) {
        long frames = 0, gameFrames = 0, gameAllocs = 0;
        // Each frame stepped in the game stage counts its allocations.
        breach_round::Driver driver(
            [&] {
                const bool inGame = breach_round::Driver::State() == quelmark::MatchState::GamePhase;
                const long before = benchsupport::allocations.load(std::memory_order_relaxed);
                client.Frame();
                ++frames;
                if (inGame) {
                    gameAllocs += benchsupport::allocations.load(std::memory_order_relaxed) - before;
                    ++gameFrames;
                }
            },
            gadgets);
        breach_round::Report report;
        const auto start = std::chrono::steady_clock::now();
        ok = driver.Play(report, why);
        out.wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        out.frames += double(frames);
        out.simulated += double(frames) * breach_round::kFrame;
        out.gameFrames += double(gameFrames);
        out.allocs += double(gameAllocs);
    }
    client.tokens.clear();
    engine::Runtime::Reset();
    engine::Assets::ResetForTests();
    return ok;
}

void Publish(benchmark::State& state, const Figures& f) {
    state.counters["sim_over_wall"] = f.wall > 0 ? f.simulated / f.wall : 0;
    state.counters["alloc_per_frame"] = f.gameFrames > 0 ? f.allocs / f.gameFrames : 0;
    state.counters["frames"] = f.frames;
}

void BM_BreachRoundWithoutGadgets(benchmark::State& state) {
    engine::Debug::SetWriteToStderr(std::getenv("QM_BENCH_LOG") != nullptr);
    Figures f;
    std::string why;
    while (state.KeepRunning())
        if (!PlayOnce(false, f, why)) {
            state.SkipWithError(why.c_str());
            return;
        }
    gWithoutWallPerFrame = f.frames > 0 ? f.wall / f.frames : 0;
    Publish(state, f);
}

void BM_BreachRound(benchmark::State& state) {
    engine::Debug::SetWriteToStderr(std::getenv("QM_BENCH_LOG") != nullptr);
    Figures f;
    std::string why;
    while (state.KeepRunning())
        if (!PlayOnce(true, f, why)) {
            state.SkipWithError(why.c_str());
            return;
        }
    Publish(state, f);
    std::error_code ec;
    std::filesystem::remove_all(DataFolder(), ec);
    const double perFrame = f.frames > 0 ? f.wall / f.frames : 0;
    state.counters["ratio_to_without_gadgets"] = gWithoutWallPerFrame > 0 ? perFrame / gWithoutWallPerFrame : 0;
}

}  // namespace

// The baseline first: the gadget row's ratio reads its figure.
BENCHMARK(BM_BreachRoundWithoutGadgets)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_BreachRound)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
