// Frame overhead of the engine kernel with 10,000 idle components: ones that override
// Update with an empty body, and ones that override no frame hook at all (they cost a phase
// only when they have its hook).

#include <benchmark/benchmark.h>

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

}  // namespace

BENCHMARK(BM_FrameWithIdleComponents)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWithComponentsWithoutHooks)->Arg(10000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
