#pragma once
// The measuring loop of the benchmarks that compare a step with a baseline in the same run and
// count the step's heap allocations. Like alloc_counter.hpp (which it includes), include it in
// the benchmark's single file.
//
//     const auto run = benchsupport::RunPaired(state, [&] { Step(); }, [&] { Baseline(); });
//     state.counters["ratio"] = run.ratio();
//     state.counters["allocs_per_frame"] = run.allocationsPerIteration();

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>

#include "alloc_counter.hpp"

namespace benchsupport {

// Heap allocations made while f runs.
template <class F>
long CountAllocations(F&& f) {
    const long before = allocations.load(std::memory_order_relaxed);
    f();
    return allocations.load(std::memory_order_relaxed) - before;
}

// What one measuring loop gave: the seconds of the step and of the baseline summed over the
// iterations, and the step's allocations.
struct LoopFigures {
    double stepSeconds = 0;
    double baselineSeconds = 0;
    long allocations = 0;
    int64_t iterations = 0;

    // Step time over baseline time (0 without a baseline).
    double ratio() const { return baselineSeconds > 0 ? stepSeconds / baselineSeconds : 0; }
    // Allocations per iteration, or per item when one iteration does `items` of them.
    double allocationsPerIteration(double items = 1) const {
        return double(allocations) / (double(std::max<int64_t>(1, iterations)) * items);
    }
};

// Each iteration runs the step, timed and with its allocations counted, then the baseline,
// timed with the benchmark's own timer paused (so the benchmark's time is the step's).
template <class Step, class Baseline>
LoopFigures RunPaired(benchmark::State& state, Step&& step, Baseline&& baseline) {
    using Clock = std::chrono::steady_clock;
    LoopFigures figures;
    while (state.KeepRunning()) {
        const long before = allocations.load(std::memory_order_relaxed);
        Clock::time_point t0 = Clock::now();
        step();
        figures.stepSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
        figures.allocations += allocations.load(std::memory_order_relaxed) - before;
        state.PauseTiming();
        t0 = Clock::now();
        baseline();
        figures.baselineSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
        state.ResumeTiming();
    }
    figures.iterations = state.iterations();
    return figures;
}

// Each iteration runs the step with its allocations counted (no baseline).
template <class Step>
LoopFigures RunCounted(benchmark::State& state, Step&& step) {
    LoopFigures figures;
    while (state.KeepRunning()) figures.allocations += CountAllocations(step);
    figures.iterations = state.iterations();
    return figures;
}

// Mean seconds of one call of f over `calls` calls, outside a benchmark loop (for a step and a
// baseline that cannot live at the same time).
template <class F>
double MeanSeconds(F&& f, int calls) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) benchmark::DoNotOptimize(f());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / std::max(1, calls);
}

}  // namespace benchsupport
