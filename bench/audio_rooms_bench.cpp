// One frame of the audio manager's per-source queries: the occlusion of 64 sources (one ray
// each into the reusable 12-hit buffer) and their room lookups against 200 rooms, beside the
// same 64 plain engine ray casts, in the same run; the frame's heap allocations are counted
// (must stay 0 in steady state).

#include <benchmark/benchmark.h>

#include "measure_loop.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <vector>

#include "engine/physics.hpp"
#include "engine/runtime.hpp"
#include "engine/transform.hpp"
#include "platform/audio_components.hpp"
#include "presentation/audio/audio_manager.hpp"

namespace {

// Sets up a grid of walls, a grid of rooms and a listener, then runs the audio manager's queries
// for a fixed set of source points. World owns the scene through the global runtime and offers two
// workloads over the same sources: Frame asks the manager, PlainRays goes straight to the physics
// engine. Both return a sum that callers pass to DoNotOptimize, so the work cannot be dropped as
// unused. No frames are stepped; the scene stays still between queries.
constexpr int kSources = 64;
constexpr int kRooms = 200;

struct World {
    quelmark::presentation::AudioManager* manager = nullptr;
    std::vector<engine::Vector3> sources;
    engine::Vector3 ear{0, 1.5f, 0};

    // The order matters: walls and rooms are created first, then physics is synced, the listener
    // is handed over and the room list is refreshed, so the queries see the finished scene. It
    // resets the global runtime, so only one World may be alive at a time.
    World() {
        engine::Runtime::Reset();
        for (int i = 0; i < 40; ++i) {
            engine::GameObject* wall = engine::GameObject::Create("Wall");
            const int row = i / 8;
            // Eight walls to a row, 6 apart: wall 10 is in column 2 of row 1, at x = -9, z = 9.
            wall->transform().SetPosition({float(i % 8) * 6 - 21, 1.5f, float(row) * 6 + 3});
            wall->AddComponent<engine::BoxCollider>()->SetSize({4, 3, 0.3f});
        }
        for (int i = 0; i < kRooms; ++i) {
            engine::GameObject* room = engine::GameObject::Create("Room");
            room->SetTag("Room");
            const int row = i / 20;
            // Twenty rooms to a row in ten rows, 5 apart, covering x from -50 to 45 and z from 0
            // to 45.
            room->transform().SetPosition({float(i % 20) * 5 - 50, 1.5f, float(row) * 5});
            room->AddComponent<quelmark::presentation::CustomRoomSpatializer>()->size = {4, 3, 4};
        }
        // No runtime step follows that could do this, so the new colliders' placement is synced
        // explicitly.
        engine::Physics::SyncTransforms();
        manager = quelmark::presentation::AudioManager::instance();
        engine::GameObject* listener = engine::GameObject::Create("Listener");
        // The listener stands at the same point PlainRays casts from, which keeps the two
        // workloads comparable.
        listener->transform().SetPosition(ear);
        manager->UpdateAudioListener(listener->AddComponent<platform::StudioListener>());
        manager->UpdateEnvironmentRoomList();
        for (int i = 0; i < kSources; ++i) {
            const int row = i / 16;
            // Sixteen sources to a row at ear height: source 20 is at x = -12, z = 12.
            sources.push_back({float(i % 16) * 3 - 24, 1.5f, float(row) * 8 + 4});
        }
    }
    ~World() { engine::Runtime::Reset(); }
    float Frame() {
        float sum = 0;
        for (const engine::Vector3& s : sources) {
            sum += manager->ComputeOcclusion(s, false);
            sum += static_cast<float>(manager->GetSpatialEnvironmentRoom(s));
        }
        return sum;
    }
    float PlainRays() {
        // The 12-hit buffer lives on the stack and is reused for each ray, so the baseline needs
        // no heap memory for it.
        std::array<engine::RaycastHit, 12> hits{};
        float sum = 0;
        for (const engine::Vector3& s : sources) {
            // The direction is not normalised; the length goes in separately and ends the ray at
            // the source. Source 20 gives (-12, 0, 12), about 17 long.
            const engine::Vector3 d = s - ear;
            sum += float(engine::Physics::RaycastAll(ear, d, hits, d.magnitude()));
        }
        return sum;
    }
};

void BM_OcclusionAndRooms64(benchmark::State& state) {
    World world;
    // One pass outside the counted loop, so first-use allocations do not show up as per-frame
    // ones.
    world.Frame();
    const benchsupport::LoopFigures run = benchsupport::RunCounted(state, [&] { benchmark::DoNotOptimize(world.Frame()); });
    state.counters["alloc_per_frame"] = run.allocationsPerIteration();
}

void BM_PlainRays64(benchmark::State& state) {
    World world;
    while (state.KeepRunning()) benchmark::DoNotOptimize(world.PlainRays());
}

template <class F>
double Seconds(F&& f, int calls) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) benchmark::DoNotOptimize(f());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / calls;
}

}  // namespace

BENCHMARK(BM_OcclusionAndRooms64);
BENCHMARK(BM_PlainRays64);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Query frame time over plain ray-cast time, measured now, on this machine.
    World world;
    // Warms up the queries before timing, as the benchmark above does.
    world.Frame();
    const double frame = Seconds([&] { return world.Frame(); }, 2000);
    const double base = Seconds([&] { return world.PlainRays(); }, 2000);
    // The room lookups are in the numerator only, so the ratio covers more than the cost of
    // occlusion over a bare ray.
    std::printf("ratio occlusion+rooms frame / plain ray casts (%d sources, %d rooms): %.2f\n", kSources, kRooms,
                frame / base);
    return 0;
}
