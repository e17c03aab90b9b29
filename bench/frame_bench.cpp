// Frame overhead of the engine kernel with 10,000 idle components: ones that override
// Update with an empty body, and ones that override no frame hook at all (they cost a phase
// only when they have its hook). And the frames of 100 components that each start a short
// routine every frame (a shot's effects, a recoil spray), beside the same frames with the
// routines' work done by a plain call, with heap allocations per frame.

#include <benchmark/benchmark.h>

#include "alloc_counter.hpp"

#include "engine/gameobject.hpp"
#include "engine/runtime.hpp"

namespace {

struct Idle : engine::Component {
    void Update() override {}
};

struct Bare : engine::Component {};

template <class C>
void BM_Frame(benchmark::State& state) {
    engine::Runtime::Reset();
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i) engine::GameObject::Create("idle")->AddComponent<C>();
    auto& rt = engine::Runtime::Get();
    rt.Step(1.0 / 60.0);  // first frame runs every Start
    for (auto _ : state) rt.Step(1.0 / 60.0);
    state.counters["ns_per_component"] = benchmark::Counter(double(state.iterations()) * n,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    engine::Runtime::Reset();
}

void BM_FrameWithIdleComponents(benchmark::State& state) { BM_Frame<Idle>(state); }
void BM_FrameWithComponentsWithoutHooks(benchmark::State& state) { BM_Frame<Bare>(state); }

// Starts a one-frame routine in each Update (the routine of the frame before has ended), or
// does the same work in a plain call.
template <bool kRoutine>
struct Starter : engine::Component {
    int steps = 0;
    engine::Routine Short() {
        ++steps;
        co_await engine::NextFrame{};
        ++steps;
    }
    void Update() override {
        if constexpr (kRoutine) {
            StartRoutine(Short());
        } else {
            ++steps;
            benchmark::DoNotOptimize(steps);
            ++steps;
        }
    }
};

template <bool kRoutine>
void BM_FrameStarting(benchmark::State& state) {
    engine::Runtime::Reset();
    for (int i = 0; i < 100; ++i) engine::GameObject::Create("starter")->AddComponent<Starter<kRoutine>>();
    auto& rt = engine::Runtime::Get();
    for (int i = 0; i < 3; ++i) rt.Step(1.0 / 60.0);  // Start, then the pools fill
    const long before = benchsupport::allocations.load();
    for (auto _ : state) rt.Step(1.0 / 60.0);
    state.counters["allocs_per_frame"] =
        double(benchsupport::allocations.load() - before) / double(state.iterations() ? state.iterations() : 1);
    engine::Runtime::Reset();
}
void BM_FrameStartingRoutines(benchmark::State& state) { BM_FrameStarting<true>(state); }
void BM_FrameStartingPlainCalls(benchmark::State& state) { BM_FrameStarting<false>(state); }

}  // namespace

BENCHMARK(BM_FrameStartingRoutines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameStartingPlainCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWithIdleComponents)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWithComponentsWithoutHooks)->Arg(10000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
