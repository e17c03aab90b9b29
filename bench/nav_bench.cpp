// Navigation on a generated 100 x 100 m map (a floor and a grid of boxes, fixed seed): path
// queries beside a plain A* over a 1 m occupancy grid of the same map, one tile rebuild
// beside the full build, and one frame of 20 walking agents. Each side by side in the same run,
// so the ratios come from the same machine; heap allocations are counted per operation (the
// frame's count includes the physics world's transform sync, which the moving agents trigger).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "alloc_counter.hpp"
#include "engine/gameobject.hpp"
#include "engine/nav_agent.hpp"
#include "engine/nav_mesh.hpp"
#include "engine/physics.hpp"
#include "engine/runtime.hpp"
#include "engine/transform.hpp"

using namespace engine;

namespace {

constexpr int kGrid = 100;  // metres, one cell per metre

// Built once and shared by the benchmarks below, so whatever one of them changes, such as the
// agents or a rebuilt surface, is what the next one finds.
struct Map {
    std::vector<Bounds> boxes;
    std::vector<uint8_t> blocked;  // kGrid x kGrid, the boxes grown by the agent radius
    std::vector<std::pair<Vector3, Vector3>> pairs;
    NavMeshSurface* surface = nullptr;
    std::vector<NavMeshAgent*> agents;
};

uint32_t g_seed = 20240611;
// The product wraps modulo 2^32. The upper 24 bits divided by 2^24 fit a float exactly, so the
// result lies in [0, 1) and never rounds up to 1.
float Rnd() {
    g_seed = g_seed * 1664525u + 1013904223u;
    return float(g_seed >> 8) / float(1u << 24);
}

bool Blocked(const Map& m, float x, float z) {
    int cx = int(std::floor(x)), cz = int(std::floor(z));
    return cx < 0 || cz < 0 || cx >= kGrid || cz >= kGrid || m.blocked[size_t(cx + cz * kGrid)];
}

Map BuildMap() {
    Runtime::Reset();
    Map m;
    auto* floor = GameObject::Create("floor");
    // Centred at -0.5 with a height of 1, the floor has its top at y = 0, where the boxes stand
    // and the path endpoints lie.
    floor->transform().SetPosition({50, -0.5f, 50});
    floor->AddComponent<BoxCollider>()->SetSize({100, 1, 100});
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j) {
            // Braces evaluate their items left to right, which fixes the order of the draws;
            // adding or moving one changes everything generated after it. Sides are 1 to 5 m and
            // centres shift by at most 1.5 m, so the first box stays within 1 to 9 m of its 10 m
            // square and neighbours keep a gap of about 2 m or more.
            Vector3 size{1 + Rnd() * 4, 2, 1 + Rnd() * 4};
            Vector3 c{5 + i * 10.0f + (Rnd() - 0.5f) * 3, 1, 5 + j * 10.0f + (Rnd() - 0.5f) * 3};
            auto* go = GameObject::Create("box");
            go->transform().SetPosition(c);
            go->AddComponent<BoxCollider>()->SetSize(size);
            m.boxes.push_back(Bounds(c, size));
        }
    m.blocked.assign(size_t(kGrid * kGrid), 0);
    for (int z = 0; z < kGrid; ++z)
        for (int x = 0; x < kGrid; ++x) {
            // Growing the cell by 0.5 m on each side equals growing the boxes. Cell x = 6 tests
            // 5.5 to 7.5, so a box beginning at x = 7.3 blocks it, while cell 5 (4.5 to 6.5) stays
            // free of that box.
            Bounds cell({x + 0.5f, 1, z + 0.5f}, {1 + 2 * 0.5f, 1, 1 + 2 * 0.5f});
            for (const Bounds& b : m.boxes)
                if (cell.Intersects(b)) m.blocked[size_t(x + z * kGrid)] = 1;
        }
    // Draws until 64 pairs have both ends in free cells. Ends lie between 2 and 98 m, so the grid
    // search can turn them into cell indices without a range check.
    while (m.pairs.size() < 64) {
        Vector3 a{2 + Rnd() * 96, 0, 2 + Rnd() * 96}, b{2 + Rnd() * 96, 0, 2 + Rnd() * 96};
        if (!Blocked(m, a.x, a.z) && !Blocked(m, b.x, b.z)) m.pairs.push_back({a, b});
    }
    m.surface = GameObject::Create("nav")->AddComponent<NavMeshSurface>();
    m.surface->cellSize = 0.2f;
    m.surface->cellHeight = 0.1f;
    // 64 cells of 0.2 m make tiles of 12.8 m; BM_OneTileRebuild repeats these numbers and has to
    // change with them.
    m.surface->tileSize = 64;
    m.surface->BuildNavMesh();
    return m;
}

// The first caller pays for the build, before its measuring loop starts.
Map& TheMap() {
    static Map m = BuildMap();
    return m;
}

// Plain 8-connected A* over the occupancy grid with a binary heap; storage allocated once.
struct GridAStar {
    std::vector<float> g;
    std::vector<int> parent, heapPos;
    // A cell's g, f and heapPos count only while its stamp equals run, so a new search needs no
    // clearing of the arrays. run is raised before use, so the initial zero stamps match no
    // search.
    std::vector<uint32_t> stamp;
    std::vector<int> heap;
    std::vector<float> f;
    uint32_t run = 0;
    GridAStar() : g(kGrid * kGrid), parent(kGrid * kGrid), heapPos(kGrid * kGrid), stamp(kGrid * kGrid), f(kGrid * kGrid) {
        // A cell is in the heap at most once, so this capacity is never exceeded and no push
        // allocates during a query.
        heap.reserve(kGrid * kGrid);
    }
    // Moves an entry towards the root while its f is smaller than its parent's, keeping heapPos in
    // step with each swap so that a queued cell can be found again.
    void Up(size_t i) {
        while (i > 0) {
            size_t p = (i - 1) / 2;
            if (f[size_t(heap[p])] <= f[size_t(heap[i])]) break;
            std::swap(heap[p], heap[i]);
            heapPos[size_t(heap[p])] = int(p);
            heapPos[size_t(heap[i])] = int(i);
            i = p;
        }
    }
    void Down(size_t i) {
        for (;;) {
            size_t l = 2 * i + 1, r = l + 1, s = i;
            if (l < heap.size() && f[size_t(heap[l])] < f[size_t(heap[s])]) s = l;
            if (r < heap.size() && f[size_t(heap[r])] < f[size_t(heap[s])]) s = r;
            if (s == i) return;
            std::swap(heap[s], heap[i]);
            heapPos[size_t(heap[s])] = int(s);
            heapPos[size_t(heap[i])] = int(i);
            i = s;
        }
    }
    // Length of the grid path, or -1.
    float Find(const Map& m, Vector3 from, Vector3 to) {
        ++run;
        heap.clear();
        const int sx = int(from.x), sz = int(from.z), tx = int(to.x), tz = int(to.z);
        // Cost on an open grid: for dx = 3 and dz = 1 it gives 4 - 0.586 = 3.414, one diagonal and
        // two straight steps. It does not overestimate, which the early return at the goal relies
        // on.
        auto h = [&](int x, int z) {
            float dx = float(std::abs(x - tx)), dz = float(std::abs(z - tz));
            return dx + dz + (1.41421356f - 2) * std::min(dx, dz);
        };
        const int start = sx + sz * kGrid, goal = tx + tz * kGrid;
        stamp[size_t(start)] = run;
        g[size_t(start)] = 0;
        f[size_t(start)] = h(sx, sz);
        parent[size_t(start)] = -1;
        heap.push_back(start);
        heapPos[size_t(start)] = 0;
        while (!heap.empty()) {
            int cur = heap[0];
            // Tested when the goal leaves the heap, not when it is first reached, since a cheaper
            // way in may still be queued until then.
            if (cur == goal) return g[size_t(cur)];
            heap[0] = heap.back();
            heapPos[size_t(heap[0])] = 0;
            heap.pop_back();
            if (!heap.empty()) Down(0);
            // Has to come after the root's position is written: when cur was the last entry,
            // heap[0] is still cur and its position was just set to 0.
            heapPos[size_t(cur)] = -1;
            const int cx = cur % kGrid, cz = cur / kGrid;
            for (int dz = -1; dz <= 1; ++dz)
                for (int dx = -1; dx <= 1; ++dx) {
                    if (!dx && !dz) continue;
                    int nx = cx + dx, nz = cz + dz;
                    if (nx < 0 || nz < 0 || nx >= kGrid || nz >= kGrid || m.blocked[size_t(nx + nz * kGrid)]) continue;
                    // A diagonal step needs both cells beside it free, so the path cannot cut a
                    // box's corner: (5,5) to (6,6) requires (5,6) and (6,5).
                    if (dx && dz && (m.blocked[size_t(cx + nz * kGrid)] || m.blocked[size_t(nx + cz * kGrid)])) continue;
                    int n = nx + nz * kGrid;
                    float ng = g[size_t(cur)] + (dx && dz ? 1.41421356f : 1.0f);
                    bool fresh = stamp[size_t(n)] != run;
                    if (!fresh && ng >= g[size_t(n)]) continue;
                    g[size_t(n)] = ng;
                    f[size_t(n)] = ng + h(nx, nz);
                    parent[size_t(n)] = cur;
                    if (fresh) {
                        stamp[size_t(n)] = run;
                        heap.push_back(n);
                        heapPos[size_t(n)] = int(heap.size() - 1);
                        Up(heap.size() - 1);
                    } else if (heapPos[size_t(n)] >= 0) {
                        // The cell is still queued and its f has only dropped, so it can only move
                        // up.
                        Up(size_t(heapPos[size_t(n)]));
                    } else {
                        // The cell had already been popped. The heuristic is consistent, so only
                        // float rounding can make it cheaper again.
                        heap.push_back(n);
                        heapPos[size_t(n)] = int(heap.size() - 1);
                        Up(heap.size() - 1);
                    }
                }
        }
        return -1;
    }
};

long Allocs() { return benchsupport::allocations.load(std::memory_order_relaxed); }

void BM_PathQuery(benchmark::State& state) {
    Map& m = TheMap();
    NavMeshPath path;
    size_t i = 0;
    float total = 0;
    // One untimed pass over the pairs lets storage kept between queries grow before allocations
    // are counted.
    for (int k = 0; k < 64; ++k) NavMesh::CalculatePath(m.pairs[size_t(k)].first, m.pairs[size_t(k)].second, NavMesh::AllAreas, path);
    long allocs = 0;
    for (auto _ : state) {
        const auto& p = m.pairs[i++ % m.pairs.size()];
        long before = Allocs();
        NavMesh::CalculatePath(p.first, p.second, NavMesh::AllAreas, path);
        allocs += Allocs() - before;
        total += path.length();
    }
    benchmark::DoNotOptimize(total);
    state.counters["alloc_per_query"] = double(allocs) / double(state.iterations());
    state.SetItemsProcessed(state.iterations());
}

void BM_PathQueryGridAStar(benchmark::State& state) {
    Map& m = TheMap();
    // Static because the library may call this function several times while choosing an iteration
    // count; the arrays are then allocated once, outside the loop.
    static GridAStar astar;
    size_t i = 0;
    float total = 0;
    long allocs = 0;
    for (auto _ : state) {
        const auto& p = m.pairs[i++ % m.pairs.size()];
        long before = Allocs();
        total += astar.Find(m, p.first, p.second);
        allocs += Allocs() - before;
    }
    benchmark::DoNotOptimize(total);
    state.counters["alloc_per_query"] = double(allocs) / double(state.iterations());
    state.SetItemsProcessed(state.iterations());
}

void BM_FullBuild(benchmark::State& state) {
    Map& m = TheMap();
    for (auto _ : state) m.surface->BuildNavMesh();
    state.counters["tiles"] = m.surface->tileCount();
}

void BM_OneTileRebuild(benchmark::State& state) {
    Map& m = TheMap();
    // A point in the middle of a tile (12.8 m tiles from the map's corner), so one tile is touched.
    const float tile = 64 * 0.2f;
    // 12.8 * 3.5 = 44.8, the centre of the tile from 38.4 to 51.2 m on both axes; the 0.2 m box
    // stays far from its edges.
    Bounds b({tile * 3.5f, 1, tile * 3.5f}, {0.2f, 0.2f, 0.2f});
    for (auto _ : state) m.surface->RebuildArea(b);
}

void AddAgents(Map& m) {
    // The agents stay in the shared map, so a repeated call of the benchmark must not add another
    // 20.
    if (!m.agents.empty()) return;
    for (int i = 0; i < 20; ++i) {
        auto* go = GameObject::Create("agent");
        go->transform().SetPosition(m.pairs[size_t(i)].first);
        m.agents.push_back(go->AddComponent<NavMeshAgent>());
    }
    Runtime::Get().Step(1.0 / 60);
}

void BM_FrameWithoutAgents(benchmark::State& state) {
    // Called for its effect: it puts the map into the runtime even when this benchmark runs alone.
    TheMap();
    for (auto _ : state) Runtime::Get().Step(1.0 / 60);
    state.SetItemsProcessed(state.iterations());
}

void BM_FrameWith20WalkingAgents(benchmark::State& state) {
    Map& m = TheMap();
    AddAgents(m);
    size_t next = 0;
    // Sends on each agent that has no path or is within 0.5 m of its goal, and leaves pending
    // requests alone. The shared counter hands out the pairs' ends in turn, so the agents keep
    // walking.
    auto retarget = [&] {
        for (size_t k = 0; k < m.agents.size(); ++k) {
            NavMeshAgent* a = m.agents[k];
            if (!a->pathPending() && (!a->hasPath() || a->remainingDistance() < 0.5f))
                a->SetDestination(m.pairs[(next++) % m.pairs.size()].second);
        }
    };
    // Two simulated seconds of walking before measuring, so the first path requests fall outside
    // the loop.
    for (int k = 0; k < 120; ++k) {
        retarget();
        Runtime::Get().Step(1.0 / 60);
    }
    long allocs = 0;
    for (auto _ : state) {
        retarget();
        // Read after retarget, so the time includes handing out destinations but the allocation
        // count covers the step alone.
        long before = Allocs();
        Runtime::Get().Step(1.0 / 60);
        allocs += Allocs() - before;
    }
    state.counters["alloc_per_frame"] = double(allocs) / double(state.iterations());
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_PathQuery)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PathQueryGridAStar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullBuild)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OneTileRebuild)->Unit(benchmark::kMillisecond);
// Must stay registered before the walking agents: benchmarks run in this order by default, and the
// agents are never removed.
BENCHMARK(BM_FrameWithoutAgents)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWith20WalkingAgents)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
