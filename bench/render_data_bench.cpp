// Render data on the main thread: 20 particle systems of 500 live particles stepped one frame,
// beside a plain loop integrating as many points; and RecalculateNormals on an 80,000-vertex
// mesh (a 100 x 100 two-faced destructible surface's size), beside one plain pass over its
// triangles; and the damage outline's property-block upload beside a plain copy. Each benchmark times its baseline in the same run and reports the ratio, and
// counts the heap allocations of the measured work (must stay 0).

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "alloc_counter.hpp"
#include "engine/gameobject.hpp"
#include "engine/log.hpp"
#include "engine/mesh.hpp"
#include "engine/particles.hpp"
#include "engine/render_data.hpp"
#include "engine/runtime.hpp"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

constexpr int kSystems = 20;
constexpr int kParticles = 500;
constexpr float kDt = 1.0f / 60.0f;

void BM_ParticleSystemsFrame(benchmark::State& state) {
    engine::Debug::SetWriteToStderr(false);
    engine::Runtime::Reset();
    std::vector<engine::ParticleSystem*> systems;
    for (int i = 0; i < kSystems; ++i) {
        auto* ps = engine::GameObject::Create("Smoke")->AddComponent<engine::ParticleSystem>();
        ps->randomSeed = uint32_t(i);
        ps->main.maxParticles = kParticles;
        ps->main.startLifetime = 1.0f;
        ps->main.startSpeed = engine::MinMaxFloat(1, 3);
        ps->main.gravityModifier = 0.2f;
        ps->main.simulationSpace = engine::ParticleSystemSimulationSpace::World;
        ps->emission.rateOverTime = 600;  // more than the maximum: the system stays full
        ps->colorOverLifetime.enabled = true;
        ps->sizeOverLifetime.enabled = true;
        ps->Simulate(1.5f);
        systems.push_back(ps);
    }
    // The baseline: as many points, integrated with the same gravity and ageing.
    struct Point {
        engine::Vector3 p, v;
        float life;
    };
    std::vector<Point> points(kSystems * kParticles, Point{{}, {0, 2, 0}, 1.0f});
    const engine::Vector3 g{0, -9.81f * 0.2f, 0};
    double systemsTime = 0, plainTime = 0;
    long allocs = 0;
    int live = 0;
    for (auto _ : state) {
        const long before = benchsupport::allocations.load(std::memory_order_relaxed);
        auto t0 = Clock::now();
        for (engine::ParticleSystem* ps : systems) ps->Simulate(kDt);
        systemsTime += Seconds(t0);
        allocs += benchsupport::allocations.load(std::memory_order_relaxed) - before;
        t0 = Clock::now();
        for (Point& pt : points) {
            pt.life -= kDt;
            if (pt.life <= 0) pt.life += 1.0f;
            pt.v += g * kDt;
            pt.p += pt.v * kDt;
        }
        plainTime += Seconds(t0);
        benchmark::DoNotOptimize(points.data());
        live = 0;
        for (engine::ParticleSystem* ps : systems) live += ps->particleCount();
    }
    state.counters["ratio_to_plain_loop"] = plainTime > 0 ? systemsTime / plainTime : 0;
    state.counters["allocs"] = double(allocs);
    state.counters["live_particles"] = live;
    engine::Runtime::Reset();
}

void BM_RecalculateNormals80k(benchmark::State& state) {
    // 200 x 400 grid points in the XY plane, two triangles per cell.
    constexpr int W = 200, H = 400;
    std::vector<engine::Vector3> v;
    v.reserve(W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) v.push_back({float(x) * 0.01f, float(y) * 0.01f, float((x * y) % 7) * 0.001f});
    std::vector<int> t;
    for (int y = 0; y + 1 < H; ++y)
        for (int x = 0; x + 1 < W; ++x) {
            const int i = y * W + x;
            t.insert(t.end(), {i, i + 1, i + W + 1, i, i + W + 1, i + W});
        }
    engine::Mesh mesh;
    mesh.SetIndexFormat(engine::IndexFormat::UInt32);
    mesh.SetVertices(v);
    mesh.SetTriangles(t);
    mesh.RecalculateNormals();  // the normal list exists from here on
    std::vector<engine::Vector3> acc(v.size());
    double meshTime = 0, plainTime = 0;
    long allocs = 0;
    for (auto _ : state) {
        const long before = benchsupport::allocations.load(std::memory_order_relaxed);
        auto t0 = Clock::now();
        mesh.RecalculateNormals();
        meshTime += Seconds(t0);
        allocs += benchsupport::allocations.load(std::memory_order_relaxed) - before;
        t0 = Clock::now();
        for (size_t k = 0; k + 2 < t.size(); k += 3) {
            const engine::Vector3& a = v[size_t(t[k])];
            const engine::Vector3 f = engine::Vector3::Cross(v[size_t(t[k + 1])] - a, v[size_t(t[k + 2])] - a);
            acc[size_t(t[k])] += f;
        }
        plainTime += Seconds(t0);
        benchmark::DoNotOptimize(acc.data());
        benchmark::DoNotOptimize(mesh.normals().data());
    }
    state.counters["ratio_to_plain_pass"] = plainTime > 0 ? meshTime / plainTime : 0;
    state.counters["allocs"] = double(allocs);
    state.counters["vertices"] = double(mesh.vertexCount());
}

// The damage outline's upload after a break: read the renderer's block, write the count, the
// radius and 100 four-vectors, set it back; beside copying the 100 vectors alone.
void BM_OutlineBlockUpload(benchmark::State& state) {
    engine::Runtime::Reset();
    auto* r = engine::GameObject::Create("Wall")->AddComponent<engine::MeshRenderer>();
    std::vector<engine::Vector4> slots(100, engine::Vector4{1, 2, 3, 0});
    std::vector<engine::Vector4> copy(100);
    engine::PropertyBlock block;
    double blockTime = 0, plainTime = 0;
    long allocs = -1;
    for (auto _ : state) {
        const long before = benchsupport::allocations.load(std::memory_order_relaxed);
        auto t0 = Clock::now();
        r->GetPropertyBlock(block);
        block.SetFloat("_shardsDamagedCount", 42);
        block.SetFloat("_shardRadius", 0.35f);
        block.SetVectorArray("_shardObjectPosition", slots);
        block.SetFloat("_EdgeFade", 0.1f);
        r->SetPropertyBlock(block);
        blockTime += Seconds(t0);
        // The first upload creates the entries; every later one reuses them.
        const long made = benchsupport::allocations.load(std::memory_order_relaxed) - before;
        allocs = allocs < 0 ? 0 : allocs + made;
        t0 = Clock::now();
        std::copy(slots.begin(), slots.end(), copy.begin());
        plainTime += Seconds(t0);
        benchmark::DoNotOptimize(copy.data());
    }
    state.counters["ratio_to_plain_copy"] = plainTime > 0 ? blockTime / plainTime : 0;
    state.counters["allocs"] = double(allocs);
    engine::Runtime::Reset();
}

}  // namespace

BENCHMARK(BM_ParticleSystemsFrame);
BENCHMARK(BM_OutlineBlockUpload);
BENCHMARK(BM_RecalculateNormals80k)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
