/*
 * Drives a destructible wall from spawn to full destruction and checks the state it leaves in its
 * shard records, vertex and triangle arrays, mesh and collider. A wall is laid from settings or
 * spawn data, shards are marked destroyed, a refresh is asked for and frames are stepped, because
 * the rebuild waits for the end of the frame. Shard, sister and vertex indexes tie the arrays
 * together, so many expectations are index arithmetic. Later tests feed bad or mismatched spawn
 * data and synchronised lists, expecting either one logged error and no wall, or the bad entry
 * passed over.
 */
#include "destruction/shardex_custom_mesh.hpp"

#include <gtest/gtest.h>

#include <optional>

#include <cmath>
#include <functional>

#include "wall_fixture.hpp"

using namespace quelmark;
using namespace quelmark::destruction;
using destruction_test::WallTest;

namespace {

// A surface kind that takes no part in networked damage.
class PlainSurface : public ShardexObject {
public:
    // Both overrides do nothing, so what a test sees on this surface comes from the base class
    // alone.
    void InitializeMesh() override {}
    void RefreshMesh() override {}
};

}  // namespace

// Indexes run along x, then y, then face: y · width + x, plus width · height on the back. In a 2
// by 2 wall the back starts at 4, so shard 1 has sister 1 + 4 = 5, and shard 5 has 5 − 4 = 1.
TEST_F(WallTest, ShardsFollowTheIndexOrderWithSistersOnTheOtherFace) {
    ShardexCustomMesh* wall = Built(2, 2);
    ASSERT_EQ(wall->cachedShards.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        const ShardType& s = wall->cachedShards[size_t(i)];
        EXPECT_EQ(s.positionIndex, i);
        EXPECT_EQ(s.zSide, i < 4 ? 0 : 1);
        EXPECT_EQ(s.sisterIndex, i < 4 ? i + 4 : i - 4);
        EXPECT_FLOAT_EQ(s.health, 100);
    }
    EXPECT_EQ(wall->cachedShards[1].sisterIndex, 5);
    EXPECT_FLOAT_EQ(wall->cachedShards[1].shardLocalPosition.x, 1);  // x 1, y 0
    EXPECT_FLOAT_EQ(wall->cachedShards[1].shardLocalPosition.y, -0.5f);

    // Without a back face the count is 3 · 2 = 6, and -1 stands for no sister, so a sister index
    // has to be tested before it is used to reach a record.
    ShardexCustomMesh* single = Built(3, 2, 2, 1, false);
    ASSERT_EQ(single->cachedShards.size(), 6u);
    for (const ShardType& s : single->cachedShards) EXPECT_EQ(s.sisterIndex, -1);
}

TEST_F(WallTest, TheTwoByTwoWallHasItsBaseGeometryAndARimOnEveryBorderEdge) {
    ShardexCustomMesh* wall = Instantiate(Sizes(2, 1, 2, 2));
    // Spawn data alone does not lay the shards, so a frame must pass before a record can be read.
    EXPECT_TRUE(wall->cachedShards.empty()) << "laid at the end of the frame";
    EXPECT_TRUE(wall->cachedBaseShards().empty());
    Frames(1);
    ASSERT_EQ(wall->cachedShards.size(), 8u);
    EXPECT_FLOAT_EQ(wall->boundScaleZ, 0.05f);
    EXPECT_TRUE(wall->detachIslands);
    // Eight shards with four vertices apiece give 32. These come first in the mesh, and the rim's
    // own vertices follow them.
    ASSERT_EQ(wall->vertexs.size(), 32u);
    for (const ShardType& s : wall->cachedShards) {
        EXPECT_FLOAT_EQ(std::fabs(s.shardLocalPosition.x), 1);
        EXPECT_FLOAT_EQ(std::fabs(s.shardLocalPosition.y), 0.5f);
        // The faces lie half of boundScaleZ to either side of the middle: 0.05 / 2 = 0.025, with
        // the front on plus z.
        EXPECT_FLOAT_EQ(s.shardLocalPosition.z, s.zSide == 0 ? 0.025f : -0.025f);
        EXPECT_TRUE(s.isCorner);
    }
    for (size_t i = 0; i < wall->vertexs.size(); ++i) {
        // Texture coordinates are the local position with 2 added to y, so a vertex at y -0.5 gets
        // 1.5.
        EXPECT_FLOAT_EQ(wall->uvs[i].x, wall->vertexs[i].x);
        EXPECT_FLOAT_EQ(wall->uvs[i].y, wall->vertexs[i].y + 2);
    }
    ASSERT_TRUE(wall->meshRef);
    EXPECT_EQ(wall->meshRef->name, "DestructibleCustom_2x2");
    EXPECT_EQ(wall->meshRef->indexFormat(), engine::IndexFormat::UInt32);
    EXPECT_EQ(wall->GetComponent<engine::MeshFilter>()->sharedMesh, wall->meshRef);
    // Two face triangles per face and a rim quad (two triangles) on each of the 4 border edges.
    EXPECT_EQ(wall->meshRef->vertexCount(), 32 + 4 * 4);
    // Two faces of two triangles make 4 and four rim quads make 8, so 12 triangles or 36 indexes.
    // A rim quad brings four vertices of its own instead of sharing those of the faces, hence 32 +
    // 16 = 48 above.
    EXPECT_EQ(wall->meshRef->triangles().size(), size_t(3 * (4 + 4 * 2)));
    int faceTriangles = 0;
    // A first index below 32 marks a face triangle, since rim quads use the vertices appended
    // after the shards' own.
    for (size_t t = 0; t < wall->triangles.size(); t += 3) faceTriangles += wall->triangles[t] < 32 ? 1 : 0;
    EXPECT_EQ(faceTriangles, 4);
    EXPECT_TRUE(wall->meshCollider()->enabled());
    EXPECT_EQ(wall->meshCollider()->sharedMesh(), wall->meshRef);
}

TEST_F(WallTest, EveryShardGoneLeavesNoTrianglesAndADisabledCollider) {
    // Both wall kinds are run because a rim exists on the two-faced one alone, and neither may
    // leave a triangle behind.
    for (const bool backFace : {true, false}) {
        ShardexCustomMesh* wall = Built(3, 3, 2, 2, backFace);
        std::vector<int> all;
        for (int i = 0; i < int(wall->cachedShards.size()); ++i) all.push_back(i);
        Break(*wall, all);
        wall->RefreshMesh();
        Frames(1);
        EXPECT_TRUE(wall->triangles.empty());
        EXPECT_EQ(wall->meshRef->triangles().size(), 0u) << backFace;
        // The shard vertices stay even when nothing uses them. The count matches them exactly
        // because, with no standing shard, there is no open edge to add a rim to.
        EXPECT_EQ(wall->meshRef->vertexCount(), int(wall->vertexs.size()));
        EXPECT_FALSE(wall->meshCollider()->enabled());
        EXPECT_EQ(wall->meshCollider()->sharedMesh(), nullptr);
    }
}

TEST_F(WallTest, EdgePointsLieWithinTheirDrawsAndTheInnerPointInsideItsBox) {
    ShardexCustomMesh* wall = Built(8, 6, 7, 5);
    // Bounds of 7 by 5 over 8 by 6 shards leave 7 / (8 − 1) = 1 and 5 / (6 − 1) = 1 between
    // neighbours, so cx and cy are the cell size and the limits below are fractions of a cell.
    const float cx = 1, cy = 1;
    for (const ShardType& s : wall->cachedShards) {
        const float dx = s.xEdgePosition.x - s.shardLocalPosition.x,
                    dy = s.yEdgePosition.y - s.shardLocalPosition.y;
        // The x edge point lies 0.105 to 0.5 of a cell from its shard, so it does not pass the
        // midpoint towards the next one. The 1e-5 leaves room for float rounding.
        EXPECT_GE(dx, 0.105f * cx - 1e-5f);
        EXPECT_LE(dx, 0.5f * cx + 1e-5f);
        EXPECT_GE(dy, 0.1f * cy - 1e-5f);
        EXPECT_LE(dy, 0.5f * cy + 1e-5f);
        // An edge point moves along its own axis and keeps the other coordinate of its shard.
        EXPECT_FLOAT_EQ(s.xEdgePosition.y, s.shardLocalPosition.y);
        EXPECT_FLOAT_EQ(s.yEdgePosition.x, s.shardLocalPosition.x);
        EXPECT_FLOAT_EQ(s.yxEdgePosition.z, s.shardLocalPosition.z);
        EXPECT_GE(s.yxEdgePosition.x, s.shardLocalPosition.x);
        EXPECT_GE(s.yxEdgePosition.y, s.shardLocalPosition.y);
    }
}

TEST_F(WallTest, NeighboursStayWithinTheirFaceAndRow) {
    ShardexCustomMesh* wall = Built(3, 3);
    // Shard 3 shows why the row has to be checked: 3 − 1 = 2 is a valid index, but it is the end
    // of the row below, so the left neighbour must be -1.
    const ShardType& rowStart = wall->cachedShards[3];  // x 0, y 1
    EXPECT_EQ(rowStart.neighborShardsLeft, -1);
    EXPECT_EQ(rowStart.neighborShardsRight, 4);
    EXPECT_EQ(rowStart.neighborShardsDown, 0);
    EXPECT_EQ(rowStart.neighborShardsUp, 6);
    EXPECT_EQ(wall->cachedShards[2].neighborShardsRight, -1);  // end of the first row
    EXPECT_EQ(wall->cachedShards[8].neighborShardsUp, -1);     // top of the front face
    // Here 9 − 3 = 6 is a valid index too, but it belongs to the front face, so the step down must
    // stop at the face and not merely at index 0.
    EXPECT_EQ(wall->cachedShards[9].neighborShardsDown, -1);   // bottom of the back face
    // The lists give left, right, up, down in that order and leave out missing neighbours. Shard
    // 13 is 9 + 4, the middle of the back face, so it has all four.
    EXPECT_EQ(wall->shardNeighbors()[3], (std::vector<int>{4, 6, 0}));
    EXPECT_EQ(wall->shardNeighbors()[13], (std::vector<int>{12, 14, 16, 10}));
}

TEST_F(WallTest, CachedBaseShardsAreFreshListsOfTheSameRecords) {
    ShardexCustomMesh* wall = Built(2, 2);
    auto first = wall->cachedBaseShards();
    auto second = wall->cachedBaseShards();
    ASSERT_EQ(first.size(), 8u);
    EXPECT_NE(&first, &second);
    // The entries point into cachedShards, so a write through them changes the wall itself. Such
    // pointers are good for as long as that vector is not reallocated.
    EXPECT_EQ(first[1], &wall->cachedShards[1]);
    first[1]->health = 40;
    EXPECT_FLOAT_EQ(wall->cachedShards[1].health, 40);

    // A surface that overrides nothing shows the base defaults: no shards to damage, not set
    // inactive after the round, and reusable while active.
    auto* plain = engine::GameObject::Create("Plain")->AddComponent<PlainSurface>();
    EXPECT_TRUE(plain->cachedBaseShards().empty());
    EXPECT_FALSE(plain->setObjectInactiveAfterRoundEnds());
    EXPECT_TRUE(plain->reuseEvenWhenActive());
    EXPECT_EQ(wall->GetTypesToAttach(), (std::vector<std::string>{"OfflineWallDestruction"}));
    EXPECT_EQ(wall->debrisMaterial, DebrisMaterial::DRYWALL);
}

TEST_F(WallTest, TheViewIsTheObjectsOwnOrTheNearestParents) {
    auto* parent = engine::GameObject::Create("Parent");
    auto* parentView = parent->AddComponent<NetworkView>();
    auto* child = engine::GameObject::Create("Child");
    // The child carries no NetworkView, so its view has to come from the parent. The link is made
    // before the surface is told of its spawn, so that the parent can be found.
    child->transform().SetParent(&parent->transform());
    auto* surface = child->AddComponent<PlainSurface>();
    surface->ObjectInstantiated(NetworkHashtable{});
    EXPECT_EQ(surface->view.get(), parentView);
    auto* lone = engine::GameObject::Create("Lone")->AddComponent<PlainSurface>();
    lone->ObjectInstantiated(NetworkHashtable{});
    EXPECT_FALSE(lone->view);
    // The change hook has to cope with two null lists on a surface without a view, and still log.
    lone->WallIndexerUpdated(nullptr, nullptr);
    EXPECT_TRUE(log.Contains("Updated wall shards"));
}

TEST_F(WallTest, AnInactiveWallIsNeitherGeneratedNorRebuilt) {
    ShardexCustomMesh* wall = MakeWall();
    // The object is switched off before both calls, so neither may queue work. The two frames
    // would run any end-of-frame job that had been queued.
    wall->gameObject().SetActive(false);
    wall->InitializeMesh();
    wall->RefreshMesh();
    Frames(2);
    EXPECT_TRUE(wall->cachedShards.empty());
    EXPECT_EQ(wall->rebuildCount(), 0);
}

// ---------------------------------------------------------------- rebuild

TEST_F(WallTest, ThreeRefreshesInOneFrameGiveOneRebuildAndTheHoleOpensAtItsEnd) {
    // Laying the wall counts as the first rebuild, hence 1 before any damage. The refreshes below
    // cut the block x 4 to 6, y 4 to 6 around shard 55 one row at a time.
    ShardexCustomMesh* wall = Built(10, 10, 4, 4);
    ASSERT_EQ(wall->rebuildCount(), 1);
    const engine::Vector3 centre = wall->cachedShards[55].worldPosition();
    EXPECT_TRUE(Blocked(centre));
    for (int row : {4, 5, 6}) {
        Break(*wall, {row * 10 + 4, row * 10 + 5, row * 10 + 6});
        wall->RefreshMesh();
    }
    EXPECT_TRUE(wall->rebuildPending());
    EXPECT_EQ(wall->rebuildCount(), 1);
    EXPECT_TRUE(Blocked(centre)) << "the collider follows at the end of the frame";
    // The sister of 55 is 55 + 100 = 155 and was never broken directly: RefreshMesh marks sisters
    // within the call and leaves mesh and collider for later.
    EXPECT_TRUE(wall->cachedShards[155].isDestroyed) << "sisters follow at once";
    Frames(1);
    EXPECT_EQ(wall->rebuildCount(), 2);
    EXPECT_FALSE(Blocked(centre));
    // Shard 11 (x 1, y 1) is well away from the hole, so a hit there shows that the collider was
    // rebuilt and not just switched off.
    EXPECT_TRUE(Blocked(wall->cachedShards[11].worldPosition()));
}

TEST_F(WallTest, AfterEveryRebuildFrontTrianglesFacePlusZAndBackOnesMinusZ) {
    ShardexCustomMesh* wall = Built(12, 9, 6, 4);
    // The seed is fixed, so the same shards break on each run and a failure can be repeated.
    engine::Random random(7);
    const auto check = [&](int round) {
        const int n = int(wall->vertexs.size());
        const float eps = wall->GetTriangleAreaEpsilon();
        int checked = 0;
        for (size_t t = 0; t + 2 < wall->triangles.size(); t += 3) {
            const int a = wall->triangles[t], b = wall->triangles[t + 1], c = wall->triangles[t + 2];
            if (a >= n || b >= n || c >= n) continue;  // rim
            const auto pa = wall->vertexs[size_t(a)];
            const auto nrm =
                engine::Vector3::Cross(wall->vertexs[size_t(b)] - pa, wall->vertexs[size_t(c)] - pa);
            // A triangle folded to almost no area has a cross product too small to give a reliable
            // direction.
            if (nrm.magnitude() / 2 <= eps) continue;
            // Front vertices have positive z and back ones negative, so the product is above zero
            // exactly when the normal points out of the wall on its own side.
            EXPECT_GT(nrm.z * pa.z, 0) << "round " << round << " triangle at " << t;
            ++checked;
        }
        // Without this the check would also pass if the skips above left no triangle to look at.
        EXPECT_GT(checked, 0);
    };
    check(0);
    for (int round = 1; round <= 6; ++round) {
        // 108 is 12 · 9, the shard count of the front face. The back shards break as sisters in
        // RefreshMesh, and drawing a broken shard again changes nothing.
        for (int k = 0; k < 6; ++k) wall->cachedShards[random.Index(108)].isDestroyed = true;
        wall->RefreshMesh();
        Frames(1);
        check(round);
        wall->RefreshMesh();  // unchanged count: the folded triangles are turned again
        Frames(1);
        check(round);
    }
}

TEST_F(WallTest, SliversAreCulledAtTheAreaEpsilonAndKeptJustAbove) {
    ShardexCustomMesh* wall = Built(2, 2);
    const float eps = wall->GetTriangleAreaEpsilon();
    EXPECT_FLOAT_EQ(eps, 2.0f * 1.0f * ShardexCustomMesh::AREA_EPSILON_SCALE_FACTOR);
    // With a base of 1, the heights give areas of 2 · eps / 2 = eps and 2.02 · eps / 2 = 1.01 ·
    // eps. The first goes because the limit itself counts as a sliver; the extra 1% keeps the
    // second clear of rounding.
    wall->vertexs = {{0, 0, 0}, {1, 0, 0}, {0, 2 * eps, 0}, {0, 0, 0}, {1, 0, 0}, {0, 2.02f * eps, 0}};
    // Index 9 lies past the six vertices, so the third triangle has to be dropped as well.
    wall->triangles = {0, 1, 2, 3, 4, 5, 0, 1, 9};
    wall->CullSliverTriangles();
    EXPECT_EQ(wall->triangles, (std::vector<int>{3, 4, 5}));
}

TEST_F(WallTest, SanitisingKeepsWholeTrianglesOfDistinctIndexesInRange) {
    // Read in threes with five vertices: 0 1 2 stays, 1 1 2 repeats an index, 0 5 2 reaches past
    // 4, -1 1 2 is negative, 2 3 0 stays, and the lone 4 is no whole triangle.
    std::vector<int> list{0, 1, 2, 1, 1, 2, 0, 5, 2, -1, 1, 2, 2, 3, 0, 4};
    ShardexCustomMesh::SanitizeTrianglesInPlace(list, 5);
    EXPECT_EQ(list, (std::vector<int>{0, 1, 2, 2, 3, 0}));
}

TEST_F(WallTest, TangentsOfDegenerateTexturesFallBackAlongTheirNormal) {
    struct Row {
        const char* what;
        engine::Vector3 normal;
        std::vector<engine::Vector2> uv;
        bool flip;
        engine::Vector4 expected;
    };
    // In the first four rows the texture area is zero, as in the line case where 1 · 2 − 2 · 1 =
    // 0, so no direction can be solved from it and the normal decides. The last two rows have a
    // proper mapping, where u runs along x.
    const std::vector<Row> rows = {
        {"one texture point", {0, 0, 1}, {{0, 0}, {0, 0}, {0, 0}}, false, {-1, 0, 0, 1}},
        {"texture points in a line", {0, 0, 1}, {{0, 0}, {1, 1}, {2, 2}}, false, {-1, 0, 0, 1}},
        {"upward normal", {0, 1, 0}, {{0, 0}, {0, 0}, {0, 0}}, false, {1, 0, 0, 1}},
        {"no normal", {0, 0, 0}, {{0, 0}, {0, 0}, {0, 0}}, false, {1, 0, 0, 1}},
        {"texture along the face", {0, 0, 1}, {{0, 0}, {1, 0}, {0, 1}}, false, {1, 0, 0, -1}},
        {"back face flipped", {0, 0, 1}, {{0, 0}, {1, 0}, {0, 1}}, true, {1, 0, 0, 1}},
    };
    ShardexCustomMesh* wall = Built(2, 2);
    for (const Row& r : rows) {
        // The sign of z tells the faces apart. With the same mapping the front triangle gets w -1
        // under ConsistentPositive, and the back one gets 1 under FlipBackFaceW.
        const float z = r.flip ? -0.5f : 0.5f;
        wall->vertexs = {{0, 0, z}, {1, 0, z}, {0, 1, z}};
        wall->uvs = r.uv;
        wall->normals = {r.normal, r.normal, r.normal};
        wall->triangles = {0, 1, 2};
        wall->uvTangentHandedness = r.flip ? ShardexCustomMesh::TangentHandednessMode::FlipBackFaceW
                                           : ShardexCustomMesh::TangentHandednessMode::ConsistentPositive;
        wall->GenerateTangents();
        ASSERT_EQ(wall->tangents.size(), 3u) << r.what;
        for (const auto& t : wall->tangents) {
            EXPECT_NEAR(t.x, r.expected.x, 1e-5) << r.what;
            EXPECT_NEAR(t.y, r.expected.y, 1e-5) << r.what;
            EXPECT_NEAR(t.z, r.expected.z, 1e-5) << r.what;
            EXPECT_EQ(t.w, r.expected.w) << r.what;
        }
    }
}

// ---------------------------------------------------------------- instantiation data

TEST_F(WallTest, BadInstantiationDataLeavesTheWallUnbuiltWithOneError) {
    struct Row {
        const char* key;
        std::function<void(NetworkHashtable&)> spoil;
    };
    // The spoilt tables cover a missing key, an int where a float belongs and the reverse, a shard
    // count of 1 and of a million, a bound of 0.5, and NaN, which passes naive range tests because
    // its comparisons are false.
    const std::vector<Row> rows = {
        {"boundScaleX", [](NetworkHashtable& t) { t.RemoveKey("boundScaleX"); }},
        {"boundScaleX", [](NetworkHashtable& t) { t.UpdateKeyValue("boundScaleX", int32_t{2}); }},
        {"internalScaleY", [](NetworkHashtable& t) { t.UpdateKeyValue("internalScaleY", 3.0f); }},
        {"internalScaleX", [](NetworkHashtable& t) { t.UpdateKeyValue("internalScaleX", int32_t{1}); }},
        {"internalScaleY", [](NetworkHashtable& t) { t.UpdateKeyValue("internalScaleY", int32_t{1000000}); }},
        {"boundScaleY", [](NetworkHashtable& t) { t.UpdateKeyValue("boundScaleY", 0.5f); }},
        {"boundScaleX", [](NetworkHashtable& t) { t.UpdateKeyValue("boundScaleX", std::nanf("")); }},
    };
    int n = 0;
    for (const Row& r : rows) {
        auto table = Sizes(2, 1, 2, 2);
        r.spoil(*table);
        log.Clear();
        // Each row gets its own wall name, so the error can be tied to this wall and not to an
        // earlier one.
        const std::string name = "Wall" + std::to_string(n++);
        ShardexCustomMesh* wall = Instantiate(table, name);
        Frames(1);
        EXPECT_TRUE(wall->cachedShards.empty()) << name;
        EXPECT_FALSE(wall->built()) << name;
        EXPECT_EQ(log.Count(engine::LogType::Error), 1) << name;
        const auto errors = log.messages(engine::LogType::Error);
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors[0].find(name), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(std::string("\"") + r.key + "\""), std::string::npos) << errors[0];
    }
}

TEST_F(WallTest, SynchronisedIndexesPastTheWallAreSkippedWithAWarning) {
    auto table = Sizes(2, 1, 2, 2);
    // The list has room for 40 indexes while the wall has 8 shards, so 35 is valid in the list but
    // not in the wall. Index 3 still breaks, and takes its sister 3 + 4 = 7 along.
    auto indexer = std::make_shared<WallSharedIndexer>(40);
    indexer->SetIndex(3);
    indexer->SetIndex(35);
    table->Add("shardIndexer", indexer);
    ShardexCustomMesh* wall = Instantiate(table);
    Frames(2);
    ASSERT_EQ(wall->cachedShards.size(), 8u);
    EXPECT_EQ(Destroyed(*wall), (std::vector<int>{3, 7}));
    EXPECT_FLOAT_EQ(wall->cachedShards[3].health, 0);
    EXPECT_TRUE(log.Contains("Shard index 35 is bigger than length of shards 8"));

    auto shortTable = Sizes(2, 1, 2, 2);
    // A list backed by no bytes at all is shorter than the wall needs; it must break nothing.
    auto shortList = std::make_shared<WallSharedIndexer>(std::make_shared<std::vector<uint8_t>>(), nullptr,
                                                         "shardIndexer");
    shortTable->Add("shardIndexer", shortList);
    ShardexCustomMesh* other = Instantiate(shortTable, "Short");
    Frames(2);
    EXPECT_TRUE(Destroyed(*other).empty());
}

namespace {

// Another component of the wall's object told of the spawn data.
class SpawnRecorder : public engine::Component, public IDisposableComponent {
public:
    int told = 0;
    void ObjectInstantiated(const NetworkHashtable&) override { ++told; }
    void DisposeObject() override {}
};

}  // namespace

TEST_F(WallTest, TheOtherComponentsStillHearOfBadSpawnData) {
    ShardexCustomMesh* wall = MakeWall("Broken");
    auto* recorder = wall->gameObject().AddComponent<SpawnRecorder>();
    view->toDisposeableObjects.push_back(recorder);
    // One shard across is refused, so the wall stays unbuilt. The recorder is registered before
    // parsing and must be told exactly once all the same.
    view->instantiationData = Sizes(2, 1, 1, 2);
    view->ParseInstantiationData();
    Frames(1);
    EXPECT_EQ(recorder->told, 1);
    EXPECT_FALSE(wall->built());
}

TEST_F(WallTest, AReceivedShardListRunsTheChangeHook) {
    ShardexCustomMesh* wall = Instantiate(Sizes(2, 1, 2, 2));
    Frames(1);
    auto arriving = std::make_shared<WallSharedIndexer>(8);
    arriving->SetIndex(2);
    log.Clear();
    // Passing the value in under its key does two things: it replaces the wall's shardIndexer and
    // runs the hook that logs. The log was cleared just before, so the message stems from this
    // change.
    view->syncValueInfos.OnSyncValueChange(*view, "shardIndexer", NetworkedValue(arriving));
    EXPECT_TRUE(log.Contains("Updated wall shards"));
    ASSERT_TRUE(wall->shardIndexer);
    EXPECT_EQ(wall->shardIndexer->GetIndexes(), (std::vector<int32_t>{2}));
}

TEST_F(WallTest, AOneFacedWallGetsNoRimAndFacesPlusZ) {
    ShardexCustomMesh* wall = Built(8, 8, 4, 4, false);
    // These shards form a slanting hole away from the border, so the wall has open edges both
    // inside and outside, and still no rim may appear.
    Break(*wall, {18, 19, 27, 28, 36, 45});
    wall->RefreshMesh();
    Frames(1);
    EXPECT_EQ(wall->meshRef->vertexCount(), int(wall->vertexs.size())) << "no rim vertices";
    const float eps = wall->GetTriangleAreaEpsilon();
    for (size_t t = 0; t + 2 < wall->triangles.size(); t += 3) {
        const auto a = wall->vertexs[size_t(wall->triangles[t])];
        const auto n = engine::Vector3::Cross(wall->vertexs[size_t(wall->triangles[t + 1])] - a,
                                              wall->vertexs[size_t(wall->triangles[t + 2])] - a);
        if (n.magnitude() / 2 > eps) {
            EXPECT_GT(n.z, 0) << t;
        }
    }
}

// Spawn data whose "totalShards" is not 2·W·H builds nothing, with one error; a matching or a
// missing count builds the wall.
TEST_F(WallTest, ASpawnShardCountThatDiffersFromTheSizesIsOneErrorAndNoWall) {
    struct Case {
        const char* name;
        // An empty optional means that the key is not added to the table at all, which is
        // different from a wrong count.
        std::optional<int32_t> total;
        bool built;
    };
    // The sizes give 2 · 4 · 3 = 24. The refused counts are 23 and 12, the latter being what a
    // single face would hold.
    const Case cases[] = {{"matching", 2 * 4 * 3, true}, {"missing", std::nullopt, true}, {"one short", 2 * 4 * 3 - 1, false},
                          {"one face only", 4 * 3, false}};
    for (const Case& c : cases) {
        log.Clear();
        auto table = Sizes(2, 1, 4, 3);
        if (c.total) table->Add("totalShards", *c.total);
        ShardexCustomMesh* wall = Instantiate(table, c.name);
        Frames(2);
        EXPECT_EQ(wall->built(), c.built) << c.name;
        EXPECT_EQ(log.Count(engine::LogType::Error), c.built ? 0 : 1) << c.name;
        if (!c.built) {
            // Reading the optional here needs a value, which both refused cases have.
            EXPECT_TRUE(log.ContainsSubstring(std::string("The destructible surface ") + c.name +
                                              " cannot be built: \"totalShards\" is " + std::to_string(*c.total) +
                                              ", its sizes give 24"))
                << c.name;
        }
    }
}
