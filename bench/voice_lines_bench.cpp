// One frame of the voice-line manager with its three kinds of channel busy (the announcer with a
// queue behind it, the player's own line with a queue, an operator's line) beside an empty frame
// of the runtime and the audio middleware, in the same run; the frame's heap allocations are
// counted (must stay 0 in steady state).

#include <benchmark/benchmark.h>

#include "measure_loop.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "core/audio/voice_lines.hpp"
#include "core/services/controller_services.hpp"
#include "engine/runtime.hpp"
#include "platform/audio.hpp"
#include "platform/audio_studio.hpp"
#include "presentation/audio/voice_line_manager.hpp"

namespace {

using quelmark::CommandVoiceLine;
using quelmark::MatchVoiceLine;
using quelmark::OperatorStatusVoiceLine;
using quelmark::VoiceLineID;

// Lines long enough to play through every measured frame.
constexpr const char* kBank = R"({
  "buses": [{"path": "bus:/"}, {"path": "bus:/VO", "parent": "bus:/"}],
  "events": [
    {"path": "event:/VOs/A", "lengthMs": 3600000, "bus": "bus:/VO"},
    {"path": "event:/VOs/B", "lengthMs": 3600000, "bus": "bus:/VO"},
    {"path": "event:/VOs/Move", "lengthMs": 3600000, "bus": "bus:/VO"},
    {"path": "event:/VOs/Danger", "lengthMs": 3600000, "bus": "bus:/VO"},
    {"path": "event:/VOs/OnIt", "lengthMs": 3600000, "bus": "bus:/VO", "3d": true}
  ]
})";
constexpr float kDt = 1.0f / 60.0f;

platform::StudioAudioService* Studio() {
    engine::Runtime::Reset();
    auto audio = std::make_unique<platform::StudioAudioService>();
    platform::StudioAudioService* raw = audio.get();
    raw->LoadBankText(kBank, "voice-bench-bank.json");
    platform::SetAudio(std::move(audio));
    return raw;
}

// A fresh runtime over the studio; one frame is the runtime's frame and the audio update.
struct Empty {
    platform::StudioAudioService* audio = Studio();
    ~Empty() {
        engine::Runtime::Reset();
        platform::ShutdownAudio();
    }
    int Frame() {
        engine::Runtime::Get().RunFrames(1, kDt);
        audio->UpdateBy(kDt);
        return audio->busyVoices();
    }
};

struct Busy : Empty {
    Busy() {
        quelmark::presentation::VoiceLineManager::instance();
        const VoiceLineID a = VoiceLineID::FromMatch(MatchVoiceLine::NeutralRoundStart);
        const VoiceLineID b = VoiceLineID::FromMatch(MatchVoiceLine::OneMinuteRemaining);
        const VoiceLineID move = VoiceLineID::FromCommand(CommandVoiceLine::MoveHere);
        const VoiceLineID danger = VoiceLineID::FromCommand(CommandVoiceLine::Danger);
        const VoiceLineID onIt = VoiceLineID::FromOperatorStatus(OperatorStatusVoiceLine::OnIt);
        quelmark::VoiceLineManager::PreloadGenericVoiceLines({{a, "event:/VOs/A"}, {b, "event:/VOs/B"}});
        quelmark::VoiceLineManager::PreloadPlayerVoiceLines({{move, "event:/VOs/Move"}, {danger, "event:/VOs/Danger"}});
        quelmark::VoiceLineManager::PreloadOperatorVoiceLines({{onIt, "event:/VOs/OnIt"}}, "OP10");
        quelmark::VoiceLineManager::PlayVoiceLine(a, false, "");
        for (int i = 0; i < 4; ++i) quelmark::VoiceLineManager::PlayVoiceLine(b, true, "");
        quelmark::VoiceLineManager::PlayPlayerTrack(move, false, "OP10");
        for (int i = 0; i < 4; ++i) quelmark::VoiceLineManager::PlayPlayerTrack(danger, true, "OP10");
        quelmark::VoiceLineManager::PlayVoiceLine(onIt, false, "OP10");
        for (int i = 0; i < 4; ++i) Frame();
    }
};

void BM_VoiceLinesThreeChannels(benchmark::State& state) {
    Busy world;
    const benchsupport::LoopFigures run = benchsupport::RunCounted(state, [&] { benchmark::DoNotOptimize(world.Frame()); });
    state.counters["alloc_per_frame"] = run.allocationsPerIteration();
}

void BM_EmptyMiddlewareFrame(benchmark::State& state) {
    Empty world;
    while (state.KeepRunning()) benchmark::DoNotOptimize(world.Frame());
}

template <class F>
double Seconds(F&& f, int calls) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) benchmark::DoNotOptimize(f());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / calls;
}

}  // namespace

BENCHMARK(BM_VoiceLinesThreeChannels);
BENCHMARK(BM_EmptyMiddlewareFrame);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The busy frame's time over the empty frame's, measured now, on this machine.
    double frame = 0, base = 0;
    {
        Busy world;
        frame = Seconds([&] { return world.Frame(); }, 3000);
    }
    {
        Empty world;
        base = Seconds([&] { return world.Frame(); }, 3000);
    }
    std::printf("ratio voice-line frame (three channels queued) / empty middleware frame: %.2f\n", frame / base);
    return 0;
}
