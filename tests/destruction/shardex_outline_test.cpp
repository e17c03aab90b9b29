// The damage outline's ring of 100 points and its upload, the custom mesh's edge shards and
// outline feed after a rebuild, the clustering of a large rim, and the manager's nuggets.

#include <gtest/gtest.h>

#include <cmath>

#include "core/developer_build.hpp"
#include "core/helpers.hpp"
#include "destruction/shardex_manager.hpp"
#include "destruction/shardex_shader_outline.hpp"
#include "engine/render_data.hpp"
#include "engine/services.hpp"
#include "wall_fixture.hpp"

using namespace quelmark;
using namespace quelmark::destruction;
using destruction_test::WallTest;
using engine::Vector3;
using engine::Vector4;

namespace {

// Gives the tests a bare outline on a renderer, or a wall with an outline attached, and reads back
// what was uploaded. Assertions on Uploaded see the renderer's property block, while those on the
// outline's own getters see its array, and the two can differ until an upload runs.
class OutlineTest : public WallTest {
protected:
    ShardexShaderOutline* Outline() {
        auto* go = engine::GameObject::Create("Outlined");
        // The upload goes into this renderer's property block, which is also where the helpers
        // below read it.
        go->AddComponent<engine::MeshRenderer>();
        return go->AddComponent<ShardexShaderOutline>();
    }
    static float Uploaded(ShardexShaderOutline& o, const char* name) {
        engine::PropertyBlock block;
        o.GetComponent<engine::Renderer>()->GetPropertyBlock(block);
        return block.GetFloat(name);
    }
    static const std::vector<Vector4>* UploadedPoints(ShardexShaderOutline& o) {
        // Static because the returned pointer leads into the block; a local block would leave it
        // dangling. The next call refills the same block, so a pointer from an earlier call must
        // not be kept across it.
        static engine::PropertyBlock block;
        o.GetComponent<engine::Renderer>()->GetPropertyBlock(block);
        return block.GetVectorArray(ShardexShaderOutline::kShardObjectPosition);
    }
    // x starts at 1 so that no test point is the origin, which AddShard ignores while slots are
    // empty.
    static Vector3 P(int i) { return {float(i) + 1, 0.5f, 0}; }
    // An outlined wall of w × h points per face.
    ShardexCustomMesh* OutlinedWall(int w, int h, float bx = 3, float by = 3) {
        ShardexCustomMesh* wall = Built(w, h, bx, by);
        // The outline is attached after the wall was built, so it stays without points until a
        // later rebuild feeds it.
        wall->gameObject().AddComponent<ShardexShaderOutline>();
        return wall;
    }
};

}  // namespace

TEST_F(OutlineTest, TheBlockCarriesCountRadiusPositionsAndTheEdgeFade) {
    ShardexShaderOutline* o = Outline();
    o->ReplaceAllShards({P(0), P(1), P(2)}, 0.5f);
    EXPECT_FLOAT_EQ(Uploaded(*o, "_shardsDamagedCount"), 3);
    EXPECT_FLOAT_EQ(Uploaded(*o, "_shardRadius"), 0.8f) << "radius + 0.3";
    EXPECT_FLOAT_EQ(Uploaded(*o, "_EdgeFade"), 0.1f);
    const auto* points = UploadedPoints(*o);
    ASSERT_TRUE(points);
    ASSERT_EQ(points->size(), 100u);
    EXPECT_EQ((*points)[1], (Vector4{2, 0.5f, 0, 0}));
    // The array is uploaded at its full length of 100. Slots past the count are zero, and the
    // shader is told by the count where to stop.
    EXPECT_EQ((*points)[3], (Vector4{}));

    // The older material takes no edge fade: the block keeps what it had.
    ShardexShaderOutline* older = Outline();
    older->ShaderType = WallDamageShaderType::ShaderGraph;
    // A fade of 0.5 would show in the block if this type uploaded it. Reading 0.1 below proves it
    // was left out, while the count still goes up.
    older->_edgeFade = 0.5f;
    older->ReplaceAllShards({P(0)}, 0.1f);
    EXPECT_FLOAT_EQ(Uploaded(*older, "_EdgeFade"), 0.1f);
    EXPECT_FLOAT_EQ(Uploaded(*older, "_shardsDamagedCount"), 1);

    // An empty replacement uploads 0 and keeps the last radius.
    o->ReplaceAllShards({}, 2);
    // Had the radius been taken from the empty call, it would read 2 + 0.3 = 2.3.
    EXPECT_FLOAT_EQ(Uploaded(*o, "_shardsDamagedCount"), 0);
    EXPECT_FLOAT_EQ(o->shardFinalRadius(), 0.8f);
}

TEST_F(OutlineTest, TheRingWrapsAfterAHundredPointsAndDrawsThemAll) {
    ShardexShaderOutline* o = Outline();
    for (int i = 0; i < 100; ++i) o->AddShard({P(i).x, P(i).y, 0, 0}, 0.2f);
    // The count doubles as the next slot to write, so the hundredth point brings it back to 0.
    // Only cycledOnce tells this full ring from an empty one, and GetActiveShardCount takes that
    // into account.
    EXPECT_EQ(o->ShardsDamagedCount(), 0);
    EXPECT_TRUE(o->cycledOnce);
    EXPECT_EQ(o->GetActiveShardCount(), 100);
    o->ExecuteShader();
    EXPECT_FLOAT_EQ(Uploaded(*o, "_shardsDamagedCount"), 100) << "every slot is drawn";
    o->AddShard({-5, 0, 0, 0}, 0.2f);
    EXPECT_EQ(o->ShardPositions()[0], (Vector4{-5, 0, 0, 0})) << "the 101st overwrites slot 0";
    EXPECT_EQ(o->ShardsDamagedCount(), 1);

    // Duplicates within 1e-5 (w included) are ignored, and so is the origin while a slot is empty.
    ShardexShaderOutline* d = Outline();
    d->AddShard({1, 1, 1, 0}, 0.1f);
    d->AddShard({1, 1, 1.000001f, 0}, 0.1f);
    // An empty slot holds four zeros, which is just what the origin would store.
    d->AddShard({0, 0, 0, 0}, 0.1f);
    EXPECT_EQ(d->ShardsDamagedCount(), 1);
    // The same position with another w counts as a new point, since w takes part in the
    // comparison.
    d->AddShard({1, 1, 1, 1}, 0.1f);
    EXPECT_EQ(d->ShardsDamagedCount(), 2);
}

TEST_F(OutlineTest, ClusteredCentroidsFillAHundredSlotsWithoutWrappingAndTheNextPointWraps) {
    ShardexShaderOutline* o = Outline();
    std::vector<Vector4> centroids;
    // On the way in, w is the cluster's radius. Entry 7 has the largest, 2, and the list is 20
    // entries longer than the array.
    for (int i = 0; i < 120; ++i) centroids.push_back({float(i) + 1, 0, 0, i == 7 ? 2.0f : 0.5f});
    o->ClearShards();
    o->AddClusteredCentroids(centroids);
    // Unlike AddShard, the clustered path stops at the end of the array: the last 20 centroids are
    // dropped, and the count stays at 100 instead of wrapping to 0.
    EXPECT_EQ(o->ShardsDamagedCount(), 100);
    EXPECT_FALSE(o->cycledOnce);
    // In the array w is no longer the radius 0.5 but the mark 1 for a cluster; points added one by
    // one carry 0.
    EXPECT_EQ(o->ShardPositions()[99], (Vector4{100, 0, 0, 1}));
    EXPECT_FLOAT_EQ(o->shardFinalRadius(), 2.3f) << "the largest radius + 0.3";
    // The count of 100 points one past the last slot, so AddShard has to wrap before it writes. It
    // lands in slot 0, sets cycledOnce and leaves the count at 1.
    o->AddShard({-1, -1, -1, 0}, 0.1f);  // within the array
    EXPECT_EQ(o->ShardPositions()[0], (Vector4{-1, -1, -1, 0}));
    EXPECT_TRUE(o->cycledOnce);
    EXPECT_EQ(o->ShardsDamagedCount(), 1);
}

TEST_F(OutlineTest, RemovingCompactsAndIsolatedPointsAreCleared) {
    ShardexShaderOutline* o = Outline();
    o->ReplaceAllShards({P(0)}, 0.1f);
    EXPECT_TRUE(o->RemoveShard(P(0), 0.01f));
    EXPECT_EQ(o->GetDamagePointCount(), 0);
    // A successful removal uploads by itself; no ExecuteShader call is needed here.
    EXPECT_FLOAT_EQ(Uploaded(*o, "_shardsDamagedCount"), 0);
    EXPECT_FALSE(o->RemoveShard(P(0), 0.01f));

    // Three points stand within 0.2 of each other and (5, 5, 5) has no other point within 0.5.
    // Dropping it moves the last point up one slot, and the order of the rest is kept.
    o->ReplaceAllShards({{0, 1, 0}, {0.1f, 1, 0}, {5, 5, 5}, {0.2f, 1, 0}}, 0.1f);
    o->ClearIsolatedShards(0.5f);
    EXPECT_EQ(o->GetDamagePointsWorld(), (std::vector<Vector3>{{0, 1, 0}, {0.1f, 1, 0}, {0.2f, 1, 0}}));
    float largest = 0;
    EXPECT_EQ(ShardexShaderOutline::GenerateCentroid({{0, 0, 0}, {2, 0, 0}}, largest), (Vector3{1, 0, 0}));
    // The out value is the greatest distance from the centroid: both points lie 1 away from (1, 0,
    // 0).
    EXPECT_FLOAT_EQ(largest, 1);
    ShardexShaderOutline::GenerateCentroid({}, largest);
    // Without points the search for the largest distance never leaves its start value, the lowest
    // float. A caller must check for an empty list before using the result as a radius.
    EXPECT_EQ(largest, -3.4028235e38f);
}

TEST_F(OutlineTest, TheSelectedDrawingShowsThePointsAndJoinsTheBoundaryPointsInPairs) {
    std::vector<std::pair<Vector3, float>> spheres;
    std::vector<std::pair<Vector3, Vector3>> lines;
    // The sinks write into the two vectors by reference. The tokens are declared after the vectors
    // and so are destroyed before them.
    engine::ServiceToken sphereSink = engine::RegisterService<GizmosUtils::SphereSinkService>(
        [&](Vector3 centre, float radius) { spheres.emplace_back(centre, radius); });
    engine::ServiceToken lineSink =
        engine::RegisterService<GizmosUtils::LineSinkService>([&](Vector3 a, Vector3 b) { lines.emplace_back(a, b); });
    ShardexShaderOutline* o = Outline();
    // The offset tells the two kinds of points apart: damage points are stored in world space and
    // stay where they are, boundary points are local and move by 2 along z.
    o->transform().SetPosition({0, 0, 2});
    o->ReplaceAllShards({P(0), P(1)}, 0.1f);
    o->UpdateBoundaryEdgePoints({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {5, 5, 5}});
    o->DrawGizmos();
    EXPECT_TRUE(spheres.empty() && lines.empty()) << "both drawings are off until switched on";

    o->ShowGizmos = true;
    o->DrawGizmos();
    // The spheres use the final radius, 0.1 + 0.3.
    EXPECT_EQ(spheres, (std::vector<std::pair<Vector3, float>>{{P(0), 0.4f}, {P(1), 0.4f}}));
    spheres.clear();
    o->ShowGizmos = false;
    o->ShowEdgeOutline = true;
    o->DrawGizmos();
    EXPECT_EQ(lines, (std::vector<std::pair<Vector3, Vector3>>{{{0, 0, 2}, {1, 0, 2}}, {{0, 1, 2}, {1, 1, 2}}}))
        << "in world space; the last point has no partner";
    // Each joined end gets a small sphere. Two pairs make four, and the fifth point, having no
    // partner, gets none.
    ASSERT_EQ(spheres.size(), 4u);
    EXPECT_EQ(spheres[3], (std::pair<Vector3, float>{{1, 1, 2}, 0.02f}));
}

TEST_F(OutlineTest, TheTestTextureMarksEverySlot) {
    ShardexShaderOutline* o = Outline();
    // The texture is set on the renderer's material, so there has to be one before the call.
    o->GetComponent<engine::Renderer>()->SetSharedMaterial(std::make_shared<engine::Material>("DamageOutline"));
    o->AddCentroidResult({1, 2, 0}, {8, 6}, 0.5f);
    const auto& t = o->renderedTexture();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width, 8);
    // Point filtering, clamping and no mip levels keep each texel readable as its own slot,
    // without blending into its neighbours or across the border.
    EXPECT_EQ(t->filterMode, engine::FilterMode::Point);
    EXPECT_EQ(t->wrapMode, engine::TextureWrapMode::Clamp);
    EXPECT_FALSE(t->mipChain());
    EXPECT_EQ(t->GetPixel(5, 5), (engine::Color{1, 0, 0, 1}));
    EXPECT_EQ(o->GetComponent<engine::Renderer>()->material()->GetTexture("testTexture"), t);
}

TEST_F(OutlineTest, ClusteringKeepsNinetyAsTheyAreAndMergesMore) {
    std::vector<Vector3> line;
    // One point more than the limit of 90, evenly 0.5 apart, so that exactly one merge is needed.
    for (int i = 0; i < 91; ++i) line.push_back({float(i) * 0.5f, 0, 0});
    // n ≤ 2 · 90: the bucket is the base radius (0.25): one bucket per point, then one merge.
    const auto clusters = ShardexCustomMesh::ClusterEdgeShardsIntoCentroids(line, 90, 0.25f);
    ASSERT_EQ(clusters.size(), 90u);
    // All neighbours are equally close, and the first pair wins the tie: 0 and 0.5 merge at 0.25.
    EXPECT_FLOAT_EQ(clusters[0].x, 0.25f) << "the first closest pair merged";
    // The merged radius is the 0.25 from the new centre to either point plus the base radius of
    // 0.25, so it still covers both points.
    EXPECT_FLOAT_EQ(clusters[0].w, 0.25f + 0.25f);
    EXPECT_FLOAT_EQ(clusters[1].x, 1.0f);
    EXPECT_FLOAT_EQ(clusters[1].w, 0.25f);
    EXPECT_TRUE(ShardexCustomMesh::ClusterEdgeShardsIntoCentroids({}, 90, 1).empty());
    std::vector<Vector3> many;
    // 1000 points, far above 2 · 90. Their exact grouping isn't checked, only the limit and the
    // cover.
    for (int row = 0; row < 20; ++row)
        for (int column = 0; column < 50; ++column) many.push_back({float(column) * 0.1f, float(row) * 0.1f, 0});
    const auto fewer = ShardexCustomMesh::ClusterEdgeShardsIntoCentroids(many, 90, 0.1f);
    EXPECT_LE(fewer.size(), 90u);
    for (const Vector3& p : many) {
        bool covered = false;
        // A point is covered when it lies within the radius w of some centroid. One left outside
        // them all would lose its outline, so merging may enlarge clusters but not drop points.
        // The 1e-4 allows for rounding.
        for (const Vector4& c : fewer)
            if ((p - Vector3{c.x, c.y, c.z}).magnitude() <= c.w + 1e-4f) covered = true;
        EXPECT_TRUE(covered);
    }
}

TEST_F(OutlineTest, ARebuildFeedsTheEdgeShardsToTheOutline) {
    ShardexCustomMesh* wall = OutlinedWall(8, 8);
    auto* outline = wall->GetComponent<ShardexShaderOutline>();
    EXPECT_TRUE(wall->edgeShardIndices().empty());
    EXPECT_EQ(outline->GetDamagePointCount(), 0);
    EXPECT_TRUE(outline->GetBoundaryEdgePoints().empty());

    // Shards 27 and 28 are columns 3 and 4 of row 3 on the front. Only these are broken here; the
    // rebuild adds their sisters on the back, 64 further on.
    Break(*wall, {27, 28});
    wall->RefreshMesh();
    // RefreshMesh only requests the rebuild, which runs within the next frame.
    Frames(1);
    EXPECT_EQ(wall->destroyedShardSet(), (std::vector<int>{27, 28, 91, 92}));
    // Every broken shard still has an intact neighbour, so the edge list equals the destroyed set.
    EXPECT_EQ(wall->edgeShardIndices(), (std::vector<int>{27, 28, 91, 92}));
    EXPECT_EQ(outline->GetDamagePointCount(), 4);
    // Eight points over a bound of 3 leave seven gaps of 3/7. One gap each way plus 0.3 gives
    // about 1.157.
    EXPECT_FLOAT_EQ(outline->shardFinalRadius(), 3.0f / 7 + 3.0f / 7 + 0.3f) << "a cell's width and height";
    EXPECT_EQ(outline->GetDamagePointsWorld()[0], wall->cachedShards[27].shardWorldPosition);
    EXPECT_EQ(outline->GetBoundaryEdgePoints().size(), 4u);
}

TEST_F(OutlineTest, NinetyEdgeShardsGoPointWiseAndNinetyOneAreClustered) {
    // A 50 × 4 wall with two rows gone: 2 × 50 edge shards on the front, as many behind.
    struct Case {
        int width;
        bool clustered;
    };
    for (const Case c : {Case{45, false}, Case{46, true}}) {  // 90 and 92 edge shards (both faces)
        ShardexCustomMesh* wall = OutlinedWall(c.width, 3, 10, 2);
        std::vector<int> row;
        // For a width of 45 these are the shards 45 to 89.
        for (int x = 0; x < c.width; ++x) row.push_back(c.width + x);  // the middle row, front
        Break(*wall, row);
        wall->RefreshMesh();
        Frames(1);
        auto* outline = wall->GetComponent<ShardexShaderOutline>();
        // The rows above and below stay whole, so each broken shard borders on an intact one and
        // the entire row counts as edge, on both faces.
        EXPECT_EQ(wall->edgeShardIndices().size(), size_t(2 * c.width));
        if (!c.clustered) {
            EXPECT_EQ(outline->GetDamagePointCount(), 90);
            EXPECT_EQ(outline->ShardPositions()[0].w, 0);
        } else {
            // Clustering may end below its limit, so only the upper bound is certain.
            EXPECT_LE(outline->GetDamagePointCount(), 90);
            EXPECT_EQ(outline->ShardPositions()[0].w, 1) << "clusters";
        }
        // The boundary points bypass the clustering: 92 edge shards still give 92 of them.
        EXPECT_EQ(outline->GetBoundaryEdgePoints().size(), size_t(2 * c.width));
    }
}

// ---------------------------------------------------------------- nuggets

namespace {

// Adds a manager whose drywall pool is ready. The pool is shared by all walls, so the tests count
// nuggets by owner.
class NuggetTest : public OutlineTest {
protected:
    void SetUp() override {
        OutlineTest::SetUp();
        auto* templateObject = engine::GameObject::Create("Nugget");
        templateObject->SetActive(false);
        auto* go = engine::GameObject::Create("ShardexManager");
        // The manager is kept inactive until its template is set. Activating it builds the pool,
        // and a pool built earlier would find no drywall template.
        go->SetActive(false);
        manager = go->AddComponent<ShardexManager>();
        manager->nuggetPrefabs[DebrisMaterial::DRYWALL] = templateObject;
        go->SetActive(true);
    }
    // Counts one wall's share, as activeNuggets holds those of every owner together.
    int Active(ShardexObject* owner) const {
        int n = 0;
        for (const auto& d : manager->activeNuggets())
            if (d.owner.get() == owner) ++n;
        return n;
    }
    ShardexManager* manager = nullptr;
};

}  // namespace

TEST_F(NuggetTest, OnePerFiveEdgeShardsAtLeastOneAndReleasedWithTheRim) {
    ASSERT_EQ(manager->nuggetPool().at(DebrisMaterial::DRYWALL).size(), 100u);
    ShardexCustomMesh* wall = OutlinedWall(8, 8);
    wall->debrisMaterial = DebrisMaterial::DRYWALL;
    struct Case {
        int edges;
        int nuggets;
    };
    // Whole division by five with a floor of one: 4 / 5 = 0 is raised to 1, and 12 / 5 = 2. The
    // second request replaces the first for this wall, hence 2 and not 3.
    for (const Case c : {Case{4, 1}, Case{12, 2}}) {
        std::vector<int> edges;
        for (int i = 0; i < c.edges; ++i) edges.push_back(i);
        ShardexManager::SpawnNuggets(DebrisMaterial::DRYWALL, edges, wall->cachedShards, wall);
        EXPECT_EQ(Active(wall), c.nuggets) << c.edges;
    }
    const auto& placed = manager->activeNuggets()[0];
    EXPECT_EQ(placed.nugget->transform().position(), wall->cachedShards[size_t(placed.shardIndex)].shardWorldPosition);
    EXPECT_FLOAT_EQ(placed.nugget->transform().localScale().x, 0.2f);
    EXPECT_TRUE(placed.nugget->activeSelf());
    // The same list again moves nothing.
    const engine::GameObject* first = placed.nugget.get();
    ShardexManager::SpawnNuggets(DebrisMaterial::DRYWALL, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, wall->cachedShards, wall);
    EXPECT_EQ(manager->activeNuggets()[0].nugget.get(), first);
    // A rebuild without edge shards releases them; so does disposing the surface.
    wall->RebuildTopology();
    EXPECT_EQ(Active(wall), 0);
    ShardexManager::SpawnNuggets(DebrisMaterial::DRYWALL, {1, 2, 3}, wall->cachedShards, wall);
    EXPECT_EQ(Active(wall), 1);
    wall->DisposeObject();
    EXPECT_EQ(Active(wall), 0);
    // Back in the pool means switched off but still alive.
    EXPECT_FALSE(first->activeSelf());
}

TEST_F(NuggetTest, ThePoolCapsEveryWallOfAMaterialAtAHundred) {
    // The front face alone has 900 shards, so the indices 0 to 599 used below all exist.
    ShardexCustomMesh* a = OutlinedWall(30, 30, 10, 10);
    ShardexCustomMesh* b = OutlinedWall(4, 4);
    std::vector<int> edges;
    for (int i = 0; i < 600; ++i) edges.push_back(i);
    ShardexManager::SpawnNuggets(DebrisMaterial::DRYWALL, edges, a->cachedShards, a);
    // 600 / 5 would be 120, but the pool ends at 100. The surplus is skipped, not created.
    EXPECT_EQ(Active(a), 100);
    ShardexManager::SpawnNuggets(DebrisMaterial::DRYWALL, {0, 1}, b->cachedShards, b);
    // Not even the minimum of one is granted while another wall holds the entire pool.
    EXPECT_EQ(Active(b), 0);
    ShardexManager::ReleaseNuggets(a);
    ShardexManager::SpawnNuggets(DebrisMaterial::DRYWALL, {0, 1}, b->cachedShards, b);
    EXPECT_EQ(Active(b), 1);
    // No template for the material: nothing.
    ShardexManager::SpawnNuggets(DebrisMaterial::METAL, {0, 1}, b->cachedShards, b);
    // The request for the other material also leaves the drywall nugget in place.
    EXPECT_EQ(Active(b), 1);
}

TEST_F(NuggetTest, AMissingTemplateIsLoggedForEveryNuggetItShouldHaveMade) {
    manager->nuggetPoolSize = 3;
    // An entry that is present but null differs from a material without any entry: each of its
    // three pool places is tried and logged, while drywall, whose template is set, adds no error.
    manager->nuggetPrefabs[DebrisMaterial::WOOD] = nullptr;
    // Drops whatever the set-up logged, so the count below belongs to this call alone.
    log.Clear();
    manager->InitializeNuggetPool();
    EXPECT_EQ(log.Count(engine::LogType::Error), 3);
    EXPECT_TRUE(log.Contains("(ShardexManager - InitializeNuggetPool) Nugget prefab is null"));
}

TEST_F(OutlineTest, ADeferredUploadRunsOnceAfterTheFramesUpdates) {
    ShardexShaderOutline* o = Outline();
    o->AddShard({1, 2, 3, 0}, 0.1f);
    EXPECT_FLOAT_EQ(Uploaded(*o, "_shardsDamagedCount"), 0) << "no upload of its own";
    // This only schedules the upload; the block must not be read before a frame has passed.
    o->ExecuteShaderDeferred();
    Frames(1);
    EXPECT_FLOAT_EQ(Uploaded(*o, "_shardsDamagedCount"), 1);
    // The helpers of the surfaces and tools.
    ShardexManager::AddShardToShader(o, {4, 5, 6}, 0.2f);
    // AddShardToShader uploads at once: the count is read without running a frame.
    EXPECT_FLOAT_EQ(Uploaded(*o, "_shardsDamagedCount"), 2);
    // A null list is accepted and adds nothing, so the next call's two points take the count from
    // 2 to 4.
    ShardexManager::AddShardsToShader(o, nullptr, 0.2f);
    const std::vector<Vector3> more{{7, 8, 9}, {1, 1, 1}};
    ShardexManager::AddShardsToShader(o, &more, 0.2f);
    EXPECT_FLOAT_EQ(Uploaded(*o, "_shardsDamagedCount"), 4);
    ShardexManager::ResetShaderOutline(o);
    EXPECT_FLOAT_EQ(Uploaded(*o, "_shardsDamagedCount"), 0);
    // A reset also clears the radius, which an empty ReplaceAllShards would keep.
    EXPECT_FLOAT_EQ(Uploaded(*o, "_shardRadius"), 0);
    ShardexManager::ResetShaderOutline(nullptr);
}

TEST_F(NuggetTest, TheRegistryFindsTheSurfacesAndTheRequestSetsOneShardOfEach) {
    ShardexCustomMesh* a = OutlinedWall(4, 4);
    ShardexCustomMesh* b = OutlinedWall(4, 4);
    manager->GetShardexs();
    ASSERT_EQ(manager->meshObjects.size(), 2u);
    // The order in which the surfaces are found isn't fixed, so b may be in either place.
    EXPECT_TRUE(manager->meshObjects[0].get() == b || manager->meshObjects[1].get() == b);
    manager->GetShardexsONLYCUSTOM();
    // Still two: the second search replaces the list and doesn't append to it.
    ASSERT_EQ(manager->meshObjects.size(), 2u);
#if QM_DEVELOPER_BUILD
    // One index serves for every surface, so it has to exist on each; a 4 × 4 face has the shards
    // 0 to 15.
    manager->debugShardInt = 5;
    manager->TestRemoveWallsRequest(true);
    EXPECT_TRUE(a->cachedShards[5].isDestroyed);
    EXPECT_TRUE(b->cachedShards[5].isDestroyed);
    EXPECT_TRUE(a->rebuildPending());
#endif
    manager->SetAll();
    // SetAll only starts the generation, and the new shards are there after the frame below.
    EXPECT_TRUE(a->generating()) << "laid again at the end of the frame";
    Frames(1);
    // The grid was laid anew, so the damage is gone. Without the developer block above, shard 5
    // was not broken in the first place and the check holds as well.
    EXPECT_FALSE(a->cachedShards[5].isDestroyed);
}
