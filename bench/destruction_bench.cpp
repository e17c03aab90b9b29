// Destructible walls: the end-of-frame rebuild of a two-faced custom mesh (regenerate the
// cells, winding check, sliver cull, rim walls, upload to the mesh) at 10², 25², 50² and 100²
// points per face with 0, 10 and 50 % of the shards broken, timed in turns with a plain copy of
// the same vertex and index arrays; the Bullet mesh-collider rebuild of the wall's mesh beside
// building the same shape from prepared arrays; the anchored island pass against the shard
// count beside one plain pass over the same flags.

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "alloc_counter.hpp"
#include "destruction/shardex_custom_mesh.hpp"
#include "engine/gameobject.hpp"
#include "engine/physics.hpp"
#include "engine/random.hpp"
#include "engine/render_data.hpp"
#include "engine/runtime.hpp"

using namespace engine;
using quelmark::destruction::ShardexCustomMesh;
using Clock = std::chrono::steady_clock;

namespace {

// A wall of points × points per face, pct % of its front shards broken (sisters and islands
// follow), rebuilt once so every list has its room.
ShardexCustomMesh* MakeWall(int points, int pct, bool withCollider) {
    Runtime::Reset();
    Random::InitState(61);
    auto* go = GameObject::Create("BenchWall");
    go->AddComponent<MeshFilter>();
    if (withCollider) go->AddComponent<MeshCollider>();
    auto* wall = go->AddComponent<ShardexCustomMesh>();
    wall->internalScaleX = wall->internalScaleY = points;
    wall->boundScaleX = wall->boundScaleY = 4;
    wall->GenerateShardPoints();
    wall->GetNeighbors();
    wall->GenericMethods();
    Random random(7);
    const int face = points * points;
    for (int k = 0; k < face * pct / 100; ++k)
        wall->cachedShards[random.Index(size_t(face))].isDestroyed = true;
    wall->SyncSisterDestruction();
    wall->RemoveFloatingIslands(false);
    wall->RebuildTopology();
    wall->RebuildTopology();
    return wall;
}

void BM_RebuildTopologyOverCopy(benchmark::State& state) {
    ShardexCustomMesh* wall = MakeWall(int(state.range(0)), int(state.range(1)), false);
    // The baseline: the same arrays the rebuild ends with, copied as plain lists.
    const std::vector<Vector3> verts = wall->meshRef->vertices();
    const std::vector<Vector2> uv = wall->meshRef->uv();
    const std::vector<Vector3> nrm = wall->meshRef->normals();
    const std::vector<Vector4> tan = wall->meshRef->tangents();
    const std::vector<int> tris = wall->meshRef->triangles();
    std::vector<Vector3> cv, cn;
    std::vector<Vector2> cu;
    std::vector<Vector4> ct;
    std::vector<int> ci;
    cv.reserve(verts.size()), cn.reserve(nrm.size()), cu.reserve(uv.size()), ct.reserve(tan.size()),
        ci.reserve(tris.size());
    Clock::duration ours{}, theirs{};
    const long before = benchsupport::allocations.load();
    while (state.KeepRunning()) {
        const auto t0 = Clock::now();
        wall->RebuildTopology();
        const auto t1 = Clock::now();
        cv.assign(verts.begin(), verts.end());
        cu.assign(uv.begin(), uv.end());
        cn.assign(nrm.begin(), nrm.end());
        ct.assign(tan.begin(), tan.end());
        ci.assign(tris.begin(), tris.end());
        benchmark::DoNotOptimize(ci.data());
        ours += t1 - t0;
        theirs += Clock::now() - t1;
    }
    const double n = double(state.iterations() ? state.iterations() : 1);
    // The copy's own lists never grow inside the loop, so every allocation is the rebuild's.
    state.counters["alloc_per_rebuild"] = double(benchsupport::allocations.load() - before) / n;
    state.counters["ratio"] = double(ours.count()) / double(std::max<Clock::rep>(theirs.count(), 1));
    state.counters["triangles"] = double(tris.size()) / 3;
    state.counters["vertices"] = double(verts.size());
}

// The wall's collider takes the rebuilt mesh (the engine builds Bullet's tree of it at once),
// beside the same tree built straight from arrays prepared once.
void BM_MeshColliderOverPreparedArray(benchmark::State& state) {
    ShardexCustomMesh* wall = MakeWall(int(state.range(0)), 10, true);
    MeshCollider* collider = wall->meshCollider();
    std::shared_ptr<const Mesh> mesh = wall->meshRef;
    std::vector<float> verts;
    for (const Vector3& v : mesh->vertices()) verts.insert(verts.end(), {v.x, v.y, v.z});
    std::vector<int> tris = mesh->triangles();
    Clock::duration ours{}, theirs{};
    const long before = benchsupport::allocations.load();
    long bareAllocs = 0;
    while (state.KeepRunning()) {
        const auto t0 = Clock::now();
        collider->SetSharedMesh(mesh);
        const auto t1 = Clock::now();
        const long a0 = benchsupport::allocations.load();
        {
            btTriangleIndexVertexArray data(int(tris.size() / 3), tris.data(), int(3 * sizeof(int)),
                                            int(verts.size() / 3), verts.data(), int(3 * sizeof(float)));
            btBvhTriangleMeshShape shape(&data, true);
            benchmark::DoNotOptimize(&shape);
        }
        bareAllocs += benchsupport::allocations.load() - a0;
        ours += t1 - t0;
        theirs += Clock::now() - t1;
    }
    const double n = double(state.iterations() ? state.iterations() : 1);
    state.counters["alloc_per_collider"] = double(benchsupport::allocations.load() - before - bareAllocs) / n;
    state.counters["alloc_per_bare_shape"] = double(bareAllocs) / n;
    state.counters["ratio"] = double(ours.count()) / double(std::max<Clock::rep>(theirs.count(), 1));
    state.counters["triangles"] = double(tris.size()) / 3;
}

// The anchored fill and removal over N shards with 10 % broken, beside one plain pass that
// reads every flag.
void BM_IslandPassOverFlagScan(benchmark::State& state) {
    ShardexCustomMesh* wall = MakeWall(int(state.range(0)), 10, false);
    Clock::duration ours{}, theirs{};
    long standing = 0;
    const long before = benchsupport::allocations.load();
    while (state.KeepRunning()) {
        const auto t0 = Clock::now();
        wall->RemoveFloatingIslands(false);
        const auto t1 = Clock::now();
        for (const auto& s : wall->cachedShards) standing += s.isDestroyed ? 0 : 1;
        benchmark::DoNotOptimize(standing);
        ours += t1 - t0;
        theirs += Clock::now() - t1;
    }
    const double n = double(state.iterations() ? state.iterations() : 1);
    state.counters["alloc_per_pass"] = double(benchsupport::allocations.load() - before) / n;
    state.counters["ratio"] = double(ours.count()) / double(std::max<Clock::rep>(theirs.count(), 1));
    state.counters["shards"] = double(wall->cachedShards.size());
}

}  // namespace

BENCHMARK(BM_RebuildTopologyOverCopy)
    ->ArgsProduct({{10, 25, 50, 100}, {0, 10, 50}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeshColliderOverPreparedArray)
    ->Arg(10)
    ->Arg(25)
    ->Arg(50)
    ->Arg(100)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IslandPassOverFlagScan)->Arg(10)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
