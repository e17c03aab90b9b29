// One physics step with 20 character copies and 50 rigid-body copies interpolating toward
// received snapshots; reports the allocations per step (goal: 0).

#include <benchmark/benchmark.h>

#include "alloc_counter.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/gameobject.hpp"
#include "engine/runtime.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "net/replication/transform_sync.hpp"


using namespace quelmark;

namespace {

// The view the copies see on their object. It answers that the object is not the local player's,
// so the sync components follow received data. The ids are the same for all objects, which does no
// harm here as no messages are routed by them.
class BenchView : public engine::Component, public INetworkStreamView {
public:
    std::string id = "p";
    bool isMine() const override { return false; }
    const std::string& currentPlayerID() const override { return id; }
    Guid currentObjectID() const override { return {}; }
    int32_t currentPlayerIDHash() const override { return 1; }
    float sendRate() const override { return 0.0625f; }
    float currentPlayerPing() const override { return 60; }
};

// The first argument is the number of characters, the second the number of bodies. Both may be 0,
// which leaves the loop measuring the bare engine step.
void BM_PhysicsStepWithCopies(benchmark::State& state) {
    engine::Runtime::Reset();
    const int nChars = int(state.range(0)), nBodies = int(state.range(1));
    std::vector<CharacterControllerNetwork*> chars;
    std::vector<RigidbodyNetwork*> bodies;
    for (int i = 0; i < nChars; ++i) {
        auto* go = engine::GameObject::Create("character");
        go->AddComponent<BenchView>();
        auto* c = go->AddComponent<CharacterControllerNetwork>();
        // A straight line from 0 at 0 to 1 at 20, so an input of 10 gives 0.5.
        c->velocityAdjustmentCurveClientPositions = engine::AnimationCurve::Linear(0, 0, 20, 1);
        c->ObjectInstantiated({});
        chars.push_back(c);
    }
    for (int i = 0; i < nBodies; ++i) {
        auto* go = engine::GameObject::Create("body");
        go->AddComponent<BenchView>();
        auto* b = go->AddComponent<RigidbodyNetwork>();
        b->ObjectInstantiated({});
        b->newPos = {4, 0, 0};  // within reach: no minimum-speed restarts
        b->SetVelocity(3);
        bodies.push_back(b);
    }
    // Tops up a character's queue once it holds two positions or fewer, so that it does not run
    // dry and stop moving. Ten points are added ahead of where it stands now: from x = 2 they run
    // from 2.1 to 3.0.
    auto refill = [&] {
        for (auto* c : chars) {
            if (c->clientMovePositions.size() > 2) continue;
            const engine::Vector3 p = c->transform().position();
            for (int k = 1; k <= 10; ++k)
                c->clientMovePositions.emplace_back(p + engine::Vector3{0.1f * k, 0, 0}, 3.0f,
                                                    ModifyTransformState::None, k);
        }
    };
    auto& rt = engine::Runtime::Get();
    const double step = engine::Time::fixedDeltaTime();
    refill();
    // One step outside the count, so that first-time allocations are not reported as a steady
    // cost.
    rt.Step(step);  // warm up
    long allocs = 0;
    int64_t steps = 0;
    for (auto _ : state) {
        // Refilling can allocate, so it runs with the timer paused and before the counter is read.
        // Moving it below that read would spoil the goal of 0.
        state.PauseTiming();
        refill();
        state.ResumeTiming();
        const long before = benchsupport::allocations.load();
        rt.Step(step);
        allocs += benchsupport::allocations.load() - before;
        ++steps;
    }
    state.counters["allocs_per_step"] = steps ? double(allocs) / double(steps) : 0;
    state.SetLabel("one frame of one physics step");
}
// Both kinds together, each kind alone, then an empty scene whose time can be subtracted from the
// others.
BENCHMARK(BM_PhysicsStepWithCopies)->Args({20, 50})->Args({20, 0})->Args({0, 50})->Args({0, 0})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
