// One audio update with 64 playing instances (20 attached to moving transforms) beside a plain
// loop computing the same gains (bus chain, parameter curve, distance) over flat arrays, in the
// same run; the update's heap allocations are counted (must stay 0).

#include <benchmark/benchmark.h>

#include "measure_loop.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/assets.hpp"
#include "engine/runtime.hpp"
#include "engine/transform.hpp"
#include "platform/audio_studio.hpp"

namespace {

// Times a real audio service and a hand-written gain loop on matching input. Scene loads the bank,
// starts the instances and moves the attached ones each step; Plain holds the same positions and
// occlusion values in vectors and computes the gains directly. Each is stepped with a frame number
// that drives the movement. The two share no state, so the bank's numbers and the constants in
// Plain have to be changed together.
constexpr int kInstances = 64;
constexpr int kAttached = 20;

// Plain::Step repeats these values by hand: the 0.8 bus volume, the distance range 1 to 50, and
// the occlusion curve from 1 at 0 down to 0.3 at 3.
constexpr const char* kBank = R"({
  "buses": [{"path": "bus:/SFX", "volume": 0.8}, {"path": "bus:/SFX/Guns", "parent": "bus:/SFX"}],
  "vcas": [{"path": "vca:/Guns", "buses": ["bus:/SFX/Guns"]}],
  "events": [{"path": "event:/Gun", "loop": true, "clips": [{"file": "audio/clips/music_loop.wav"}], "3d": true, "minDistance": 1,
              "maxDistance": 50, "bus": "bus:/SFX/Guns",
              "parameters": [{"name": "Occlusion", "min": 0, "max": 3, "volume": [[0, 1], [3, 0.3]]}]}]
})";

struct Scene {
    platform::StudioAudioService audio;
    std::vector<platform::EventInstance> instances;
    std::vector<engine::GameObject*> movers;

    // Resets the global runtime, so a second Scene must not be made while one is alive: its mover
    // pointers would be left behind.
    Scene() {
        engine::Runtime::Reset();
        engine::Assets::SetRoot(QM_BENCH_ASSETS_DIR);
        audio.LoadBankText(kBank, "bench-bank.json");
        for (int i = 0; i < kInstances; ++i) {
            auto h = audio.CreateInstance("event:/Gun");
            // Eight instances to a row, the first row at z = 1: instance 27 lands at x = 3, z = 4.
            const int row = i / 8 + 1;
            audio.Set3DAttributes(h, {float(i % 8), 0, float(row)});
            audio.SetParameterByName(h, "Occlusion", float(i % 4) * 0.5f);
            // The first kAttached instances follow a transform, which Step then moves; the others
            // keep the position set above.
            if (i < kAttached) {
                auto* go = engine::GameObject::Create("Mover");
                go->transform().SetPosition({float(i), 1, 2});
                audio.AttachInstanceToTransform(h, &go->transform());
                movers.push_back(go);
            }
            audio.Start(h);
            instances.push_back(h);
        }
        audio.UpdateBy(0);
        audio.UpdateBy(0.016f);
        // With fewer voices than instances the update would have less work than the plain loop.
        // The message is only a warning; the run goes on.
        if (audio.busyVoices() != kInstances) std::fprintf(stderr, "expected every instance on a voice\n");
    }
    // This body runs before the members are destroyed, so the audio service still exists while the
    // runtime is reset.
    ~Scene() { engine::Runtime::Reset(); }
    void Step(int frame) {
        // The offset grows by 0.01 a frame and wraps after 100 frames, so frame 150 shifts each
        // mover by 0.5. The transforms are set first so that the update below works with this
        // frame's positions.
        for (size_t i = 0; i < movers.size(); ++i)
            movers[i]->transform().SetPosition({float(i) + 0.01f * float(frame % 100), 1, 2});
        audio.UpdateBy(0.016f);
    }
};

// The same gains over plain arrays: the floor an update can approach.
struct Plain {
    std::vector<engine::Vector3> positions;
    std::vector<float> occlusion, gains;
    Plain() {
        for (int i = 0; i < kInstances; ++i) {
            const int row = i / 8 + 1;
            positions.push_back({float(i % 8), 0, float(row)});
            occlusion.push_back(float(i % 4) * 0.5f);
        }
        // Sized once here so that Step allocates nothing.
        gains.resize(kInstances);
    }
    void Step(int frame) {
        for (int i = 0; i < kAttached; ++i) positions[size_t(i)] = {float(i) + 0.01f * float(frame % 100), 1, 2};
        const float bus = 1.0f * 0.8f * 1.0f * 1.0f;  // master × SFX × Guns × VCA
        for (int i = 0; i < kInstances; ++i) {
            // Linear interpolation between the curve's two keys. Instance 27 has occlusion 1.5,
            // which gives 1 - 0.7 * 0.5 = 0.65; its distance from the origin is 5, so its gain is
            // 0.8 * 0.65 / 5 = 0.104.
            const float curve = 1.0f + (0.3f - 1.0f) * occlusion[size_t(i)] / 3.0f;
            // The lower bound of 1 keeps the division below from exceeding full gain or dividing
            // by zero.
            const float d = std::clamp(engine::Vector3::Distance(positions[size_t(i)], {}), 1.0f, 50.0f);
            gains[size_t(i)] = bus * curve * (1.0f / d);
        }
        benchmark::DoNotOptimize(gains.data());
    }
};

void BM_AudioUpdate64(benchmark::State& state) {
    Scene scene;
    int frame = 0;
    const benchsupport::LoopFigures run = benchsupport::RunCounted(state, [&] { scene.Step(++frame); });
    state.counters["alloc_per_update"] = run.allocationsPerIteration();
    state.SetItemsProcessed(state.iterations() * kInstances);
}

void BM_PlainGainLoop64(benchmark::State& state) {
    Plain plain;
    int frame = 0;
    while (state.KeepRunning()) plain.Step(++frame);
    state.SetItemsProcessed(state.iterations() * kInstances);
}

template <class F>
double Seconds(F&& f, int calls) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) f(i);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / calls;
}

}  // namespace

BENCHMARK(BM_AudioUpdate64);
BENCHMARK(BM_PlainGainLoop64);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Update time over plain-loop time, measured now, on this machine.
    Scene scene;
    Plain plain;
    const double update = Seconds([&](int i) { scene.Step(i); }, 20000);
    const double base = Seconds([&](int i) { plain.Step(i); }, 20000);
    std::printf("audio update / plain gain loop time ratio (64 instances, %d attached): %.1f\n", kAttached, update / base);
    return 0;
}
