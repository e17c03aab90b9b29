// Global event dispatch against a plain loop over std::function, with a count of heap
// allocations made during dispatch (must stay 0).

#include <benchmark/benchmark.h>

#include "alloc_counter.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <new>
#include <vector>

#include "core/event_manager.hpp"

namespace {

// Listeners are added and removed through static calls on the type, not on an object, so
// destroying the local event does not drop them. Each benchmark has to take out what it put in.
class BenchEvent : public quelmark::EventManager<BenchEvent, int> {};

struct Sink {
    long total = 0;
    void OnValue(int v) { total += v; }
};

void BM_EventDispatch(benchmark::State& state) {
    const int n = int(state.range(0));
    // Sized once and never resized, because every delegate keeps the address of its element.
    std::vector<Sink> sinks(static_cast<size_t>(n));
    for (auto& s : sinks) BenchEvent::AddGlobalListener(engine::Delegate<int>::Bind<&Sink::OnValue>(&s));
    BenchEvent ev;
    long allocs = 0;
    for (auto _ : state) {
        // The counter is read just around the dispatch, so allocations made by registering or
        // removing listeners stay out of the sum.
        long before = benchsupport::allocations.load(std::memory_order_relaxed);
        ev.Invoke(1);
        allocs += benchsupport::allocations.load(std::memory_order_relaxed) - before;
    }
    // Removal rebuilds the delegate from the same method and address. It must come before the
    // sinks go out of scope, or a later dispatch would call into freed memory.
    for (auto& s : sinks) BenchEvent::RemoveGlobalListener(engine::Delegate<int>::Bind<&Sink::OnValue>(&s));
    benchmark::DoNotOptimize(sinks.data());
    state.counters["dispatch_allocs"] = double(allocs);
    // An inverted rate is elapsed time divided by the count: 1,000 iterations over 64 listeners in
    // 128 µs give 2e-9 seconds, printed with an n suffix.
    state.counters["ns_per_listener"] =
        benchmark::Counter(double(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PlainFunctionLoop(benchmark::State& state) {
    const int n = int(state.range(0));
    std::vector<Sink> sinks(static_cast<size_t>(n));
    std::vector<std::function<void(int)>> fns;
    for (auto& s : sinks) fns.emplace_back([&s](int v) { s.OnValue(v); });
    for (auto _ : state) {
        for (auto& f : fns) f(1);
        // Makes the compiler treat the totals as read here, so it cannot merge the additions of
        // successive iterations.
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(sinks.data());
    state.counters["ns_per_listener"] =
        benchmark::Counter(double(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Dispatch and the plain loop timed in turns within one benchmark, so that a change of the
// machine's load between two rows does not move the ratio: dispatch time over loop time.
void BM_DispatchOverPlainLoop(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const int n = int(state.range(0));
    std::vector<Sink> sinks(static_cast<size_t>(n));
    for (auto& s : sinks) BenchEvent::AddGlobalListener(engine::Delegate<int>::Bind<&Sink::OnValue>(&s));
    std::vector<std::function<void(int)>> fns;
    for (auto& s : sinks) fns.emplace_back([&s](int v) { s.OnValue(v); });
    BenchEvent ev;
    // Repeating each side 256 times between clock reads keeps the cost of reading the clock small,
    // even with a single listener.
    constexpr int kRounds = 256;
    Clock::duration dispatch{}, loop{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int r = 0; r < kRounds; ++r) {
            ev.Invoke(1);
            benchmark::ClobberMemory();
        }
        const auto t1 = Clock::now();
        for (int r = 0; r < kRounds; ++r) {
            for (auto& f : fns) f(1);
            benchmark::ClobberMemory();
        }
        dispatch += t1 - t0;
        // t1 ends the dispatch span and starts the loop's, so the two spans touch without
        // overlapping.
        loop += Clock::now() - t1;
    }
    for (auto& s : sinks) BenchEvent::RemoveGlobalListener(engine::Delegate<int>::Bind<&Sink::OnValue>(&s));
    benchmark::DoNotOptimize(sinks.data());
    state.counters["ratio"] = double(dispatch.count()) / double(std::max<Clock::rep>(loop.count(), 1));
}

}  // namespace

BENCHMARK(BM_EventDispatch)->Arg(1)->Arg(8)->Arg(64);
BENCHMARK(BM_PlainFunctionLoop)->Arg(1)->Arg(8)->Arg(64);
BENCHMARK(BM_DispatchOverPlainLoop)->Arg(1)->Arg(8)->Arg(64);

BENCHMARK_MAIN();
