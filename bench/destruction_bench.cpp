// Destructible walls: one shot's hit (nearest search, break, publication and the deferred
// rebuild) at 25² and 100² points per face beside the nearest-shard pass alone; one frame of an
// explosion routine at 16 and 1001 shards a step beside as many plain line casts; the outline's
// clustering of 91, 1,000 and 5,000 edge points beside one pass for their mean; the end-of-frame rebuild of a two-faced custom mesh (regenerate the
// cells, winding check, sliver cull, rim walls, upload to the mesh) at 10², 25², 50² and 100²
// points per face with 0, 10 and 50 % of the shards broken, timed in turns with a plain copy of
// the same vertex and index arrays; the Bullet mesh-collider rebuild of the wall's mesh beside
// building the same shape from prepared arrays; the anchored island pass against the shard
// count beside one plain pass over the same flags; the cut mesh's rebuild (vertices, hashed
// position dedup, triangles, texture coordinates, upload with normals) at 4², 10² and 30² cells
// per face beside copying the same arrays; the fragmentor's constrained Delaunay triangulation of
// a 200-point outline with 3 holes beside triangulating the outline alone.

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <span>
#include <utility>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "alloc_counter.hpp"
#include "backend/item_model.hpp"
#include "core/services/debris_services.hpp"
#include "core/services/item_catalogue.hpp"
#include "destruction/mesh_destruction_hitable.hpp"
#include "destruction/shardex_custom_mesh.hpp"
#include "destruction/shardex_cut_mesh.hpp"
#include "destruction/fragmentor_geometry.hpp"
#include "engine/services.hpp"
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

// The baseline of a rebuild: the vertex, texture-coordinate, normal, tangent and index arrays
// it ends with, copied as plain lists into lists that already have their room.
struct ArrayCopy {
    std::vector<Vector3> verts, nrm, cv, cn;
    std::vector<Vector2> uv, cu;
    std::vector<Vector4> tan, ct;
    std::vector<int> tris, ci;
    ArrayCopy(std::vector<Vector3> v, std::vector<Vector2> u, std::vector<Vector3> n, std::vector<Vector4> t,
              std::vector<int> i)
        : verts(std::move(v)), nrm(std::move(n)), uv(std::move(u)), tan(std::move(t)), tris(std::move(i)) {
        cv.reserve(verts.size()), cn.reserve(nrm.size()), cu.reserve(uv.size()), ct.reserve(tan.size()),
            ci.reserve(tris.size());
    }
    void Run() {
        cv.assign(verts.begin(), verts.end());
        cu.assign(uv.begin(), uv.end());
        cn.assign(nrm.begin(), nrm.end());
        ct.assign(tan.begin(), tan.end());
        ci.assign(tris.begin(), tris.end());
        benchmark::DoNotOptimize(ci.data());
    }
};

// The rebuild timed in turns with the copy of the arrays it ends with. The copy's own lists
// never grow inside the loop, so every allocation counted is the rebuild's.
template <class Rebuild>
void RebuildOverCopy(benchmark::State& state, ArrayCopy& copy, Rebuild&& rebuild) {
    Clock::duration ours{}, theirs{};
    const long before = benchsupport::allocations.load();
    while (state.KeepRunning()) {
        const auto t0 = Clock::now();
        rebuild();
        const auto t1 = Clock::now();
        copy.Run();
        ours += t1 - t0;
        theirs += Clock::now() - t1;
    }
    const double n = double(state.iterations() ? state.iterations() : 1);
    state.counters["alloc_per_rebuild"] = double(benchsupport::allocations.load() - before) / n;
    state.counters["ratio"] = double(ours.count()) / double(std::max<Clock::rep>(theirs.count(), 1));
    state.counters["triangles"] = double(copy.tris.size()) / 3;
}

void BM_RebuildTopologyOverCopy(benchmark::State& state) {
    ShardexCustomMesh* wall = MakeWall(int(state.range(0)), int(state.range(1)), false);
    const Mesh& mesh = *wall->meshRef;
    ArrayCopy copy(mesh.vertices(), mesh.uv(), mesh.normals(), mesh.tangents(), mesh.triangles());
    RebuildOverCopy(state, copy, [wall] { wall->RebuildTopology(); });
    state.counters["vertices"] = double(copy.verts.size());
}

// One rebuild of a cut mesh of cells × cells per face (a tenth of its front cells broken),
// timed in turns with plain copies of the arrays it ends with (its normals as many as its
// vertices).
void BM_CutMeshRebuild(benchmark::State& state) {
    Runtime::Reset();
    auto* go = GameObject::Create("BenchCutMesh");
    go->AddComponent<MeshFilter>();
    auto* cut = go->AddComponent<quelmark::destruction::ShardexCutMesh>();
    cut->internalScaleX = cut->internalScaleY = int(state.range(0)) + 1;
    cut->boundScaleX = cut->boundScaleY = 3;
    cut->InitializeMesh();
    for (size_t c = 0; c < cut->cachedRectShard.size() / 2; c += 10) cut->cachedRectShard[c].isDestroyed = true;
    cut->TryTriangle();
    ArrayCopy copy(cut->vertexCache, cut->uvs, cut->vertexCache, cut->tangentCache, cut->triangleCache);
    RebuildOverCopy(state, copy, [cut] { cut->TryTriangle(); });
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

// Debris bursts that go nowhere (the bench measures the hit, not the effects).
class NoDebris : public quelmark::IDebrisSpawner {
public:
    void SpawnParticles(quelmark::DebrisMaterial, const std::vector<Vector3>&, Vector3, Transform*, bool, bool) override {}
};

// A catalogue of one explosive whose blast reaches every shard of the bench walls.
class OneExplosive : public quelmark::IItemCatalogue {
public:
    OneExplosive() {
        frag->SetItemId("frag");
        frag->damageCurve = AnimationCurve::Linear(0, 1, 50, 0);
        frag->destructableDamageCurve = AnimationCurve::Constant(0, 100, 1);
        frag->maxDamage = 1;
        frag->destructableDamageMult = 0.5f;
        items.push_back(frag);
    }
    const std::vector<quelmark::ItemPtr>& GetAllGameItemsSync() override { return items; }
    std::shared_ptr<quelmark::ItemObject> GetItemFromIDSync(const std::string& id) override {
        return id == "frag" ? frag : nullptr;
    }
    std::shared_ptr<quelmark::ItemObject> GetOperatorFPArms(const std::string&) override { return nullptr; }
    std::shared_ptr<quelmark::backend::ExplosiveObject> frag = std::make_shared<quelmark::backend::ExplosiveObject>();
    std::vector<quelmark::ItemPtr> items;
};

using quelmark::destruction::MeshDestructionHitable;

MeshDestructionHitable* HitableWall(int points) {
    ShardexCustomMesh* wall = MakeWall(points, 0, true);
    wall->shardIndexer = std::make_shared<quelmark::WallSharedIndexer>(int32_t(wall->cachedShards.size()));
    return wall->gameObject().AddComponent<MeshDestructionHitable>();
}

void BM_ShotHitOverNearestPass(benchmark::State& state) {
    MeshDestructionHitable* hitable = HitableWall(int(state.range(0)));
    NoDebris debris;
    engine::ServiceToken token = RegisterService<quelmark::IDebrisSpawner>(static_cast<quelmark::IDebrisSpawner*>(&debris));
    auto* wall = static_cast<ShardexCustomMesh*>(hitable->meshShardexObject.get());
    const int face = int(state.range(0) * state.range(0));
    std::vector<quelmark::Shard*> shards;
    wall->FillBaseShards(shards);
    Clock::duration ours{}, theirs{};
    long hitAllocs = 0, nearest = 0;
    int k = 0;
    // One warm-up hit so every list has its room.
    hitable->OnHitImpact(1000, wall->cachedShards[0].shardWorldPosition, {0, 0, 1}, 0, false);
    Runtime::Get().RunFrames(1, 1.0 / 60);
    while (state.KeepRunning()) {
        // Stand the last pair up again (outside the timing) and aim at the next shard.
        for (auto& s : wall->cachedShards)
            if (s.isDestroyed) s.isDestroyed = false, s.health = 100;
        k = (k + 37) % face;
        const Vector3 at = wall->cachedShards[size_t(k)].shardWorldPosition;
        const long a0 = benchsupport::allocations.load();
        const auto t0 = Clock::now();
        hitable->OnHitImpact(1000, at, {0, 0, 1}, 0, false);
        Runtime::Get().RunFrames(1, 1.0 / 60);
        const auto t1 = Clock::now();
        hitAllocs += benchsupport::allocations.load() - a0;
        float best = 1e30f;
        for (size_t i = 0; i < shards.size(); ++i) {
            if (shards[i]->isDestroyed) continue;
            const float d = (at - shards[i]->worldPosition()).sqrMagnitude();
            if (d < best) best = d, nearest = long(i);
        }
        benchmark::DoNotOptimize(nearest);
        ours += t1 - t0;
        theirs += Clock::now() - t1;
    }
    const double n = double(state.iterations() ? state.iterations() : 1);
    state.counters["alloc_per_hit"] = double(hitAllocs) / n;
    state.counters["ratio"] = double(ours.count()) / double(std::max<Clock::rep>(theirs.count(), 1));
    state.counters["shards"] = double(shards.size());
}

void BM_ExplosionBatchOverLineCasts(benchmark::State& state) {
    MeshDestructionHitable* hitable = HitableWall(100);  // 20,000 shards: many steps per blast
    NoDebris debris;
    engine::ServiceToken token = RegisterService<quelmark::IDebrisSpawner>(static_cast<quelmark::IDebrisSpawner*>(&debris));
    OneExplosive catalogue;
    engine::ServiceToken items = RegisterService<quelmark::IItemCatalogue>(static_cast<quelmark::IItemCatalogue*>(&catalogue));
    hitable->batchHandleAmount = float(state.range(0) - 1);
    auto* wall = static_cast<ShardexCustomMesh*>(hitable->meshShardexObject.get());
    for (auto& s : wall->cachedShards) s.health = 1e30f;  // nothing breaks: every step is a plain batch
    const Vector3 blast{0, 0, 1};
    std::array<RaycastHit, 1> buffer{};
    Clock::duration ours{}, theirs{};
    long stepAllocs = 0;
    size_t next = 0;
    while (state.KeepRunning()) {
        if (hitable->runningExplosions() == 0) {
            state.PauseTiming();
            hitable->OnThrowableImpactLocal("frag", blast, 1u << 8, 0, nullptr);
            state.ResumeTiming();
        }
        const long a0 = benchsupport::allocations.load();
        const auto t0 = Clock::now();
        Runtime::Get().RunFrames(1, 1.0 / 60);
        const auto t1 = Clock::now();
        stepAllocs += benchsupport::allocations.load() - a0;
        int blocked = 0;
        for (int i = 0; i < int(state.range(0)); ++i, next = (next + 1) % wall->cachedShards.size()) {
            const Vector3 p = wall->cachedShards[next].shardWorldPosition;
            const float d = (p - blast).magnitude();
            blocked += Physics::RaycastAll(blast, (p - blast) * (1.0f / d), std::span(buffer), d, 1u << 8,
                                           QueryTriggerInteraction::Ignore);
        }
        benchmark::DoNotOptimize(blocked);
        ours += t1 - t0;
        theirs += Clock::now() - t1;
    }
    const double n = double(state.iterations() ? state.iterations() : 1);
    state.counters["alloc_per_step"] = double(stepAllocs) / n;
    state.counters["ratio"] = double(ours.count()) / double(std::max<Clock::rep>(theirs.count(), 1));
}

void BM_ClusterEdgeShardsOverMean(benchmark::State& state) {
    Random random(5);
    std::vector<Vector3> points;
    for (int i = 0; i < int(state.range(0)); ++i) points.push_back({random.Range(-2.0f, 2.0f), random.Range(-1.5f, 1.5f), 0});
    Clock::duration ours{}, theirs{};
    const long before = benchsupport::allocations.load();
    size_t clusters = 0;
    while (state.KeepRunning()) {
        const auto t0 = Clock::now();
        clusters = ShardexCustomMesh::ClusterEdgeShardsIntoCentroids(points, 90, 0.5f).size();
        const auto t1 = Clock::now();
        Vector3 sum{};
        for (const Vector3& p : points) sum = sum + p;
        benchmark::DoNotOptimize(sum);
        ours += t1 - t0;
        theirs += Clock::now() - t1;
    }
    const double n = double(state.iterations() ? state.iterations() : 1);
    // The mean's pass allocates nothing: every allocation is the clustering's.
    state.counters["alloc_per_call"] = double(benchsupport::allocations.load() - before) / n;
    state.counters["ratio"] = double(ours.count()) / double(std::max<Clock::rep>(theirs.count(), 1));
    state.counters["clusters"] = double(clusters);
}

// A wobbling ring of n points about (cx, cy).
quelmark::destruction::Polygon2D Ring(float cx, float cy, float r, int n, bool clockwise) {
    quelmark::destruction::Polygon2D out;
    for (int i = 0; i < n; ++i) {
        const float a = 6.2831853f * float(clockwise ? n - i : i) / float(n);
        const float rr = r * (1 + 0.1f * std::sin(7.0f * a));
        out.push_back({cx + rr * std::cos(a), cy + rr * std::sin(a)});
    }
    return out;
}

void BM_FragmentorTriangulation(benchmark::State& state) {
    using quelmark::destruction::ConstrainedDelaunay;
    const auto outline = Ring(0, 0, 10, 200, false);
    const std::vector<quelmark::destruction::Polygon2D> holes{Ring(-4, 0, 2, 24, true), Ring(4, 1, 1.5f, 20, true),
                                                                Ring(0, -6, 1, 12, true)};
    ConstrainedDelaunay withHoles, alone;
    std::vector<quelmark::destruction::Triangle2D> a, b;
    withHoles.Triangulate(outline, holes, a);  // both have their room from here on
    alone.Triangulate(outline, {}, b);
    Clock::duration ours{}, theirs{};
    long ourAllocs = 0;
    while (state.KeepRunning()) {
        const long before = benchsupport::allocations.load();
        const auto t0 = Clock::now();
        withHoles.Triangulate(outline, holes, a);
        const auto t1 = Clock::now();
        ourAllocs += benchsupport::allocations.load() - before;
        alone.Triangulate(outline, {}, b);
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
        ours += t1 - t0;
        theirs += Clock::now() - t1;
    }
    const double n = double(state.iterations() ? state.iterations() : 1);
    state.counters["alloc_per_triangulation"] = double(ourAllocs) / n;
    state.counters["ratio"] = double(ours.count()) / double(std::max<Clock::rep>(theirs.count(), 1));
    state.counters["triangles"] = double(a.size());
}

}  // namespace

BENCHMARK(BM_FragmentorTriangulation)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShotHitOverNearestPass)->Arg(25)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExplosionBatchOverLineCasts)->Arg(16)->Arg(1001)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClusterEdgeShardsOverMean)->Arg(91)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RebuildTopologyOverCopy)
    ->ArgsProduct({{10, 25, 50, 100}, {0, 10, 50}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeshColliderOverPreparedArray)
    ->Arg(10)
    ->Arg(25)
    ->Arg(50)
    ->Arg(100)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CutMeshRebuild)->Arg(4)->Arg(10)->Arg(30)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IslandPassOverFlagScan)->Arg(10)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
