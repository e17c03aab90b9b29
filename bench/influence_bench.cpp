// The bots' influence grid on synthetic two-floor maps (a ground floor with rows of walls and
// an upper floor over half of it): the grid build beside the engine's nearest-point queries for
// the same lattice places, one visibility write of radius 10 (9,261 places) beside as many
// plain line casts, and the restricted search of radius 10 beside Detour's own path query
// between the same points. The searches and writes are timed in turns with their baselines
// inside one benchmark ("ratio", lower is faster); allocations are counted per operation.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "ai/navigation/procedural_influence_grid.hpp"
#include "alloc_counter.hpp"
#include "engine/gameobject.hpp"
#include "engine/nav_mesh.hpp"
#include "engine/physics.hpp"
#include "engine/runtime.hpp"
#include "engine/transform.hpp"

using namespace engine;
using quelmark::ai::Cell;
using quelmark::ai::ProceduralInfluenceGrid;

namespace {

using Clock = std::chrono::steady_clock;

long Allocs() { return benchsupport::allocations.load(std::memory_order_relaxed); }
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void Solid(Vector3 centre, Vector3 size) {
    auto* go = GameObject::Create("solid");
    go->transform().SetPosition(centre);
    go->AddComponent<BoxCollider>()->SetSize(size);
}

struct World {
    Ref<ProceduralInfluenceGrid> grid;
    std::vector<std::pair<Vector3, Vector3>> pairs;
};

// A size x size m ground floor with walls every 10 m (openings between them) and an upper
// floor over the half with x > size / 2, its mesh half a metre below `height` (a mesh exactly a
// whole number of cells above the lowest lies on the lattice's upper bound and gets no cells).
void BuildMap(int size, float height) {
    Runtime::Reset();
    const float s = float(size);
    Solid({s / 2, -0.5f, s / 2}, {s, 1, s});
    for (int x = 10; x < size; x += 10)
        for (int z = 5; z < size; z += 10) Solid({float(x), 1.5f, float(z)}, {0.3f, 3, 6});
    Solid({s * 0.75f, height - 0.85f, s / 2}, {s / 2, 0.5f, s});
    auto* surface = GameObject::Create("nav")->AddComponent<NavMeshSurface>();
    surface->cellSize = 0.25f;
    surface->cellHeight = 0.1f;
    surface->tileSize = 64;
    surface->BuildNavMesh();
}

ProceduralInfluenceGrid* NewGrid() {
    auto* g = GameObject::Create("InfluenceGrid")->AddComponent<ProceduralInfluenceGrid>();
    g->gridOffset = {0, -0.25f, 0};
    g->defaultBlockingLayermask = 1u;
    return g;
}

// Builds the grid to its end; returns the longest frame of the link pass in seconds.
double BuildGrid(ProceduralInfluenceGrid* g) {
    g->CreateGrid();
    double peakLink = 0;
    while (!g->gridIsGenerated) {
        const bool linking = g->sampledSlices() == g->gridSizeX;
        const auto t0 = Clock::now();
        Runtime::Get().Step(1.0 / 60);
        if (linking) peakLink = std::max(peakLink, Seconds(Clock::now() - t0));
        if (g->gridSizeX == 0) break;
    }
    return peakLink;
}

// The 50 m map with its grid built (again after a build benchmark reset the runtime).
World& TheSmallWorld() {
    static World w;
    if (w.grid) return w;
    BuildMap(50, 10);
    w.grid = NewGrid();
    BuildGrid(w.grid.get());
    w.pairs.clear();
    // Ground-floor pairs about 16 m apart across a row of walls.
    for (int z = 3; z < 44; z += 4) w.pairs.push_back({{3, 0, float(z)}, {18, 0, float(z + 4)}});
    return w;
}

void BM_InfluenceGridBuild(benchmark::State& state) {
    const int size = int(state.range(0));
    const float height = float(state.range(1));
    BuildMap(size, height);
    double build = 0, queries = 0, peakLink = 0;
    long allocs = 0;
    int64_t places = 0;
    size_t cells = 0;
    while (state.KeepRunning()) {
        ProceduralInfluenceGrid* g = NewGrid();
        const long before = Allocs();
        const auto t0 = Clock::now();
        peakLink = std::max(peakLink, BuildGrid(g));
        build += Seconds(Clock::now() - t0);
        allocs += Allocs() - before;
        cells = g->cellCount();
        // The same places asked of the navigation mesh alone.
        places = int64_t(g->gridSizeX) * g->gridSizeY * g->gridSizeZ;
        const float half = g->cellSize * 0.5f;
        NavMeshHit hit;
        int found = 0;
        const auto t1 = Clock::now();
        for (int x = 0; x < g->gridSizeX; ++x)
            for (int z = 0; z < g->gridSizeZ; ++z)
                for (int y = 0; y < g->gridSizeY; ++y)
                    found += NavMesh::SamplePosition(g->GetXYZ(x, y, z) + g->gridOffset, half, NavMesh::AllAreas, hit);
        queries += Seconds(Clock::now() - t1);
        benchmark::DoNotOptimize(found);
        Destroy(&g->gameObject());
        Runtime::Get().Step(1.0 / 60);
    }
    state.counters["ratio"] = queries > 0 ? build / queries : 0;
    state.counters["peak_link_frame_us"] = peakLink * 1e6;
    state.counters["places"] = double(places);
    state.counters["cells"] = double(cells);
    state.counters["allocs_per_build"] = double(allocs) / double(state.iterations());
}

void BM_VisibilityWrite(benchmark::State& state) {
    World& w = TheSmallWorld();
    ProceduralInfluenceGrid& g = *w.grid.get();
    const Vector3 centre{25, 0.1f, 25};
    const Vector3 lift{0, 0.5f, 0};
    g.AssignValuesToCellsByVisibility(centre, 10, 1u, 350, 0.5f);  // the scratch lists grow once
    double write = 0, casts = 0;
    long allocs = 0;
    int blocked = 0;
    while (state.KeepRunning()) {
        const long before = Allocs();
        const auto t0 = Clock::now();
        g.AssignValuesToCellsByVisibility(centre, 10, 1u, 350, 0.5f);
        write += Seconds(Clock::now() - t0);
        allocs += Allocs() - before;
        const auto t1 = Clock::now();
        for (int dx = -10; dx <= 10; ++dx)
            for (int dy = -10; dy <= 10; ++dy)
                for (int dz = -10; dz <= 10; ++dz)
                    blocked += Physics::Linecast(centre + lift, centre + Vector3{float(dx), float(dy), float(dz)} + lift, 1u,
                                                 QueryTriggerInteraction::Ignore);
        casts += Seconds(Clock::now() - t1);
    }
    benchmark::DoNotOptimize(blocked);
    state.counters["ratio"] = casts > 0 ? write / casts : 0;
    state.counters["allocs_per_write"] = double(allocs) / double(state.iterations());
    state.counters["visible_cells"] = double(g.debugVisibleCells.size());
}

void BM_FindPathIntersect(benchmark::State& state) {
    World& w = TheSmallWorld();
    ProceduralInfluenceGrid& g = *w.grid.get();
    std::vector<Cell*> path;
    NavMeshPath navPath;
    for (const auto& p : w.pairs) g.FindPathIntersect(p.first, p.second, 10, path);  // scratch grows once
    double search = 0, detour = 0;
    long allocs = 0;
    size_t i = 0, found = 0;
    while (state.KeepRunning()) {
        const auto& p = w.pairs[i++ % w.pairs.size()];
        const long before = Allocs();
        const auto t0 = Clock::now();
        found += g.FindPathIntersect(p.first, p.second, 10, path);
        search += Seconds(Clock::now() - t0);
        allocs += Allocs() - before;
        const auto t1 = Clock::now();
        NavMesh::CalculatePath(p.first, p.second, NavMesh::AllAreas, navPath);
        detour += Seconds(Clock::now() - t1);
    }
    benchmark::DoNotOptimize(found);
    state.counters["ratio"] = detour > 0 ? search / detour : 0;
    state.counters["allocs_per_search"] = double(allocs) / double(state.iterations());
    state.counters["paths_found"] = double(found) / double(state.iterations());
}

}  // namespace

BENCHMARK(BM_InfluenceGridBuild)->Args({50, 10})->Args({100, 15})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_VisibilityWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindPathIntersect)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
