// Ten bots ticking a 20-node tree of stock composites (sequences, a selector, an inverter, a
// repeater, a wait) and leaf tasks for one frame, beside the same number of virtual calls on
// the leaf tasks in a plain loop, timed in turns in one benchmark ("ratio", lower is faster);
// allocations are counted per frame (none expected once the trees have run once).

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "ai/bt/behavior_tree.hpp"
#include "ai/bt/stock_tasks.hpp"
#include "ai/bt/system_variables.hpp"
#include "ai/bt/tree_asset.hpp"
#include "alloc_counter.hpp"

using namespace quelmark::ai::bt;

namespace {

using Clock = std::chrono::steady_clock;

long Allocs() { return benchsupport::allocations.load(std::memory_order_relaxed); }
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A leaf that writes a shared value and succeeds.
class Step : public Action {
public:
    SharedInt counter;
    TaskStatus OnUpdate() override {
        counter.SetValue(counter.Value() + 1);
        return TaskStatus::Success;
    }
};

// A test that fails every other call.
class Alternate : public Conditional {
public:
    TaskStatus OnUpdate() override { return (flip_ = !flip_) ? TaskStatus::Success : TaskStatus::Failure; }

private:
    bool flip_ = false;
};

constexpr const char* kTree = R"({
  "root": "root",
  "variables": [{"name": "count", "type": "Int", "default": 0}],
  "nodes": [
    {"id": "root", "type": "Sequence", "children": ["s1", "s2", "pick", "rep", "wait"]},
    {"id": "s1", "type": "Sequence", "children": ["a1", "a2", "a3"]},
    {"id": "a1", "type": "Step", "bind": {"counter": "count"}},
    {"id": "a2", "type": "Step", "bind": {"counter": "count"}},
    {"id": "a3", "type": "Step"},
    {"id": "s2", "type": "Sequence", "abort": "Self", "children": ["c1", "b1", "b2"]},
    {"id": "c1", "type": "Alternate"},
    {"id": "b1", "type": "Step", "bind": {"counter": "count"}},
    {"id": "b2", "type": "Step"},
    {"id": "pick", "type": "Selector", "children": ["c2", "inv", "d1"]},
    {"id": "c2", "type": "Alternate"},
    {"id": "inv", "type": "Inverter", "children": ["c3"]},
    {"id": "c3", "type": "Alternate"},
    {"id": "d1", "type": "Step"},
    {"id": "rep", "type": "Repeater", "fields": {"count": 1}, "children": ["e1"]},
    {"id": "e1", "type": "Step", "bind": {"counter": "count"}},
    {"id": "wait", "type": "Selector", "children": ["w", "f1", "tail"]},
    {"id": "w", "type": "Wait", "fields": {"waitTime": 0}},
    {"id": "f1", "type": "Step"},
    {"id": "tail", "type": "Step"}
  ]
})";

void BM_BotTreeTick(benchmark::State& state) {
    TaskFactory factory;
    RegisterStockTasks(factory);
    factory.Register<Step>("Step").Field("counter", &Step::counter);
    factory.Register<Alternate>("Alternate");
    const std::string text = kTree;
    std::vector<std::unique_ptr<Tree>> bots;
    for (int i = 0; i < 10; ++i) bots.push_back(LoadTree(text, "bench.tree.json", factory));
    if (!bots.front()) {
        state.SkipWithError("the bench tree did not load");
        return;
    }
    std::vector<Task*> leaves;
    for (const auto& b : bots)
        for (const auto& t : b->tasks()) leaves.push_back(t.get());
    double now = 0;
    for (int i = 0; i < 4; ++i, now += 1.0 / 60)
        for (auto& b : bots) b->Tick(now);  // watch lists reach their size
    double tree = 0, plain = 0;
    long allocs = 0;
    int sink = 0;
    while (state.KeepRunning()) {
        const long before = Allocs();
        const auto t0 = Clock::now();
        for (auto& b : bots) b->Tick(now);
        tree += Seconds(Clock::now() - t0);
        allocs += Allocs() - before;
        now += 1.0 / 60;
        const auto t1 = Clock::now();
        for (Task* t : leaves) sink += static_cast<int>(t->OnUpdate());
        plain += Seconds(Clock::now() - t1);
    }
    benchmark::DoNotOptimize(sink);
    state.counters["ratio"] = plain > 0 ? tree / plain : 0;
    state.counters["allocs_per_frame"] = double(allocs) / double(state.iterations());
    state.counters["nodes_per_tree"] = double(bots.front()->tasks().size());
}

}  // namespace

BENCHMARK(BM_BotTreeTick);

BENCHMARK_MAIN();
