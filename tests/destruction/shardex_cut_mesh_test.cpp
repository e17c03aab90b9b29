// The cut mesh of reinforced walls: cells, sisters, the rebuilt mesh, texture coordinates, the
// destroyed list and the explosion that unbuilds the wall's zone.

#include <gtest/gtest.h>

#include <algorithm>

#include "support/test_fortification_zone.hpp"
#include "core/services/gadget_services.hpp"
#include "destruction/shardex_cut_mesh.hpp"
#include "hit_fixture.hpp"
#include "support/log_capture.hpp"

namespace destruction_test {
namespace {

using quelmark::destruction::ShardexCutMesh;
using quelmark::destruction::WindowDoorShard;

// A zone that records the states shown.
using RecordingZone = testing_support::TestFortificationZone;

// Builds cut walls inside the call, with no frame to wait for, on top of the hit fixture's
// explosion and debris set-up.
class CutMeshTest : public HitTest {
protected:
    // The parent is linked first and the filter and collider are added before ObjectInstantiated,
    // which builds the mesh at once and so must find them in place.
    ShardexCutMesh* Cut(int x, int y, float bx = 2, float by = 1, engine::GameObject* parent = nullptr) {
        auto* go = engine::GameObject::Create("CutMesh");
        if (parent) go->transform().SetParent(&parent->transform(), false);
        go->AddComponent<engine::MeshFilter>();
        go->AddComponent<engine::MeshCollider>();
        auto* cut = go->AddComponent<ShardexCutMesh>();
        cut->ObjectInstantiated(*Sizes(bx, by, x, y));
        return cut;
    }
    static int Triangles(const ShardexCutMesh& c) { return int(c.triangleCache.size() / 3); }
};

// Cells lie between points: 3 by 3 points on two faces are 18 records, but 2 · 2 · 2 = 8 cells. At
// 5 vertices and 8 triangles a cell that gives 40 and 64, or 192 indexes.
TEST_F(CutMeshTest, ThreeByThreeHasEightCellsFortyVerticesAndSixtyFourTriangles) {
    ShardexCutMesh* c = Cut(3, 3);
    EXPECT_EQ(c->cachedShards.size(), 18u);
    ASSERT_EQ(c->cachedRectShard.size(), 8u);
    EXPECT_EQ(c->vertexCache.size(), 40u);
    EXPECT_EQ(Triangles(*c), 64);
    ASSERT_TRUE(c->newMesh);
    EXPECT_EQ(c->newMesh->vertexCount(), 40);
    EXPECT_EQ(c->newMesh->triangles().size(), 192u);
    EXPECT_EQ(c->newMesh->normals().size(), 40u);
    // Corners right, upper right, upper, self; front cells row by row, then back cells.
    EXPECT_EQ(c->cachedRectShard[0].shardIndexLinks, (std::vector<int>{1, 4, 3, 0}));
    // Links are point indexes, not cell indexes. Cell 3 starts at point 4 (x 1, y 1), so its
    // corners are 5, 8, 7 and 4; cell 4 is the first at the back and starts at point 9.
    EXPECT_EQ(c->cachedRectShard[3].shardIndexLinks, (std::vector<int>{5, 8, 7, 4}));
    EXPECT_EQ(c->cachedRectShard[4].shardIndexLinks, (std::vector<int>{10, 13, 12, 9}));
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(c->cachedRectShard[size_t(i)].sisterIndex, i < 4 ? i + 4 : i - 4);
        EXPECT_EQ(c->cachedRectShard[size_t(i)].positionIndex, i);
    }
    const WindowDoorShard& first = c->cachedRectShard[0];
    // With bounds 2 by 1 the first cell spans x -1 to 0 and y -0.5 to 0, so its centre is (-0.5,
    // -0.25).
    EXPECT_FLOAT_EQ(first.vectorCenterLocalPosition.x, -0.5f);
    EXPECT_FLOAT_EQ(first.vectorCenterLocalPosition.y, -0.25f);
    EXPECT_FLOAT_EQ(first.vectorCenterLocalPosition.z, 0.05f);
    // Damage code is handed the 8 cells here, not the 18 points.
    EXPECT_EQ(c->cachedBaseShards().size(), 8u);
    for (const engine::Vector4& t : c->tangentCache) EXPECT_EQ(t, (engine::Vector4{1, 0, 0, -1}));
}

TEST_F(CutMeshTest, AOnePointRowGivesAnEmptyMeshAndOutOfRangeSizesLeaveItEmptyWithAnError) {
    struct Case {
        int x, y;
        float bx;
        int errors;
    };
    // A single row of points is an accepted size that merely has no cells, so it logs nothing.
    // Counts of 0 and 101 and bounds of 60 and 0.001 are refused with an error, yet they too leave
    // a mesh object with no triangles.
    for (const Case k : {Case{1, 4, 2, 0}, Case{4, 1, 2, 0}, Case{101, 4, 2, 1}, Case{0, 4, 2, 1},
                         Case{4, 4, 60, 1}, Case{4, 4, 0.001f, 1}}) {
        // A capture made inside the loop starts empty, so the count belongs to this case alone.
        testing_support::LogCapture log;
        ShardexCutMesh* c = Cut(k.x, k.y, k.bx);
        EXPECT_TRUE(c->cachedRectShard.empty()) << k.x << "x" << k.y;
        ASSERT_TRUE(c->newMesh);
        EXPECT_EQ(c->newMesh->triangles().size(), 0u);
        EXPECT_EQ(log.Count(engine::LogType::Error), k.errors) << k.x << "x" << k.y << " " << k.bx;
    }
}

TEST_F(CutMeshTest, AMissingSizeKeyBuildsNothing) {
    testing_support::LogCapture log;
    auto* go = engine::GameObject::Create("CutMesh");
    auto* c = go->AddComponent<ShardexCutMesh>();
    auto table = std::make_shared<quelmark::NetworkHashtable>();
    table->Add("boundScaleX", 2.0f).Add("boundScaleY", 1.0f).Add("internalScaleX", int32_t(3));
    c->ObjectInstantiated(*table);
    EXPECT_TRUE(c->cachedShards.empty());
    // A missing key stops the work earlier than a size out of range does: not even an empty mesh
    // is made.
    EXPECT_FALSE(c->newMesh);
    EXPECT_TRUE(log.ContainsSubstring("\"internalScaleY\" is missing"));
}

TEST_F(CutMeshTest, AFrontCellAloneRemovesItsFaceAndHalfItsSides) {
    ShardexCutMesh* c = Cut(3, 3);
    // The list is applied as it stands, without adding sisters, so a front cell can be broken
    // while its back one stands. One cell accounts for 8 triangles: 64 − 8 = 56, then 48 once cell
    // 4 goes too.
    c->ApplyReceivedIndexes({0});
    EXPECT_TRUE(c->cachedRectShard[0].isDestroyed);
    EXPECT_FLOAT_EQ(c->cachedRectShard[0].health, 0);
    EXPECT_FALSE(c->cachedRectShard[4].isDestroyed) << "the back sister keeps its face";
    EXPECT_EQ(Triangles(*c), 56);
    c->ApplyReceivedIndexes({4, 99});
    EXPECT_EQ(Triangles(*c), 48) << "an index past the cells is ignored";
}

TEST_F(CutMeshTest, TextureCoordinatesOfFrontAndBackVerticesAtTheSamePlace) {
    ShardexCutMesh* c = Cut(3, 3, 2, 1);
    const size_t N = c->vertexCache.size();
    int front = 0, back = 0;
    for (size_t i = 0; i < N; ++i) {
        const engine::Vector3 v = c->vertexCache[i];
        // Exact comparison works because the wall's lower right corner, 1 and -0.5, has no
        // rounding in a float.
        if (v.x != 1.0f || v.y != -0.5f) continue;
        // The expected pair fits a scale of 0.2 with 2 added to y: 1 · 0.2 = 0.2 and -0.5 · 0.2 +
        // 2 = 1.9. It is the same on both faces, so the back is not mirrored.
        EXPECT_NEAR(c->uvs[i].x, 0.2f, 1e-6f);
        EXPECT_NEAR(c->uvs[i].y, 1.9f, 1e-6f);
        // The first half of the vertex list belongs to the front face and the second half to the
        // back.
        ++(i < N / 2 ? front : back);
    }
    EXPECT_GT(front, 0);
    EXPECT_GT(back, 0);
}

TEST_F(CutMeshTest, AZeroTextureScaleIsTakenAsOneWithOneWarning) {
    testing_support::LogCapture log;
    auto* go = engine::GameObject::Create("CutMesh");
    auto* c = go->AddComponent<ShardexCutMesh>();
    // The scale is set before the build so that the first mesh already meets the zero. The extra
    // refresh shows that the warning is not repeated with each rebuild.
    c->uvScale = 0;
    c->ObjectInstantiated(*Sizes(2, 1, 3, 3));
    c->RefreshMesh();
    EXPECT_EQ(log.Count(engine::LogType::Warning), 1);
    for (size_t i = 0; i < c->vertexCache.size() / 2; ++i)
        EXPECT_FLOAT_EQ(c->uvs[i].x, c->vertexCache[i].x);
}

TEST_F(CutMeshTest, CrossingListsKeepBothCellsBrokenAndTheEmptyListRestoresAll) {
    ShardexCutMesh* c = Cut(3, 3);
    auto local = std::make_shared<quelmark::WallSharedIndexer>(8);
    // Cells 1 and 5 are sisters (1 + 4), as are 0 and 4 in the other list, so each list opens one
    // hole through both faces.
    local->SetIndexes({1, 5});
    c->ApplyReceivedIndexes(local->GetIndexes());
    // Another client's list, sent before it saw cells 1 and 5 break.
    auto received = std::make_shared<quelmark::WallSharedIndexer>(8);
    received->SetIndexes({0, 4});
    // Broken cells add up instead of following the latest list, so two clients that break cells at
    // the same time do not undo each other. Four cells are gone: 64 − 4 · 8 = 32.
    c->WallIndexerUpdated(local, received);
    for (int i : {0, 1, 4, 5}) EXPECT_TRUE(c->cachedRectShard[size_t(i)].isDestroyed) << i;
    EXPECT_EQ(Triangles(*c), 32);
    // A list without cell 1 does not bring it back either.
    c->ApplyReceivedIndexes({0});
    EXPECT_TRUE(c->cachedRectShard[1].isDestroyed);
    // An empty list is the one case that heals: it is taken as a reset and brings all cells back,
    // including those broken by earlier lists.
    c->WallIndexerUpdated(received, std::make_shared<quelmark::WallSharedIndexer>(8));
    for (const WindowDoorShard& cell : c->cachedRectShard) EXPECT_FALSE(cell.isDestroyed);
    EXPECT_EQ(Triangles(*c), 64);
}

TEST_F(CutMeshTest, ASpawnListBreaksItsCellsAndDisablingClearsTheCount) {
    auto* go = engine::GameObject::Create("CutMesh");
    auto* c = go->AddComponent<ShardexCutMesh>();
    // The list is in place before the build, so its cells are broken during ObjectInstantiated and
    // need no change event.
    c->shardIndexer = std::make_shared<quelmark::WallSharedIndexer>(8);
    c->shardIndexer->SetIndexes({2, 6});
    c->ObjectInstantiated(*Sizes(2, 1, 3, 3));
    EXPECT_TRUE(c->cachedRectShard[2].isDestroyed);
    EXPECT_TRUE(c->cachedRectShard[6].isDestroyed);
    EXPECT_EQ(Triangles(*c), 48);
    // The count is set by hand, so the zero after disabling can come from the disabling alone.
    c->totalDestroyedShards = 5;
    c->SetEnabled(false);
    EXPECT_EQ(c->totalDestroyedShards, 0);
    EXPECT_EQ(c->GetTypesToAttach(), (std::vector<std::string>{"OfflineShardex"}));
}

TEST_F(CutMeshTest, ABlastPastAThirdOfTheCellsUnbuildsTheZoneWithDebrisAndPublishesNothing) {
    auto* zoneObject = engine::GameObject::Create("WallZone");
    auto* zone = zoneObject->AddComponent<RecordingZone>();
    // 4 by 4 points give 2 · 3 · 3 = 18 cells, a third of which is 6, so the seventh broken cell
    // passes the limit.
    ShardexCutMesh* c = Cut(4, 4, 2, 2, zoneObject);
    c->shardIndexer = std::make_shared<quelmark::WallSharedIndexer>(18);
    auto* h = c->gameObject().AddComponent<MeshDestructionHitable>();
    ASSERT_EQ(c->cachedBaseShards().size(), 18u);
    int regenerated = 0;
    h->meshRegenedEvent.AddListener(engine::Delegate<>([&] { ++regenerated; }));
    const uint64_t meshChanges = c->newMesh->changeCount();
    h->OnThrowableImpactLocal("frag", {0, 0, 0.5f}, 0, 0, nullptr);
    // The blast may run over several frames. Checking that none is still running comes first,
    // since the checks for things that did not happen would mean little while it was under way.
    Frames(3);
    EXPECT_EQ(h->runningExplosions(), 0);
    EXPECT_GT(c->totalDestroyedShards, 6);
    ASSERT_EQ(zone->shown.size(), 1u);
    EXPECT_EQ(zone->shown[0], (std::pair<bool, bool>{false, true}));
    EXPECT_EQ(regenerated, 0);
    EXPECT_TRUE(debris->bursts.empty());
    EXPECT_TRUE(c->shardIndexer->GetIndexes().empty());
    // An unchanged count means that nothing was written to the mesh; with the zone taken down,
    // rebuilding it would be wasted work.
    EXPECT_EQ(c->newMesh->changeCount(), meshChanges) << "no rebuild";
}

TEST_F(CutMeshTest, ABlastBelowTheThresholdRebuildsAndPublishes) {
    auto* zoneObject = engine::GameObject::Create("WallZone");
    auto* zone = zoneObject->AddComponent<RecordingZone>();
    ShardexCutMesh* c = Cut(10, 4, 9, 3, zoneObject);  // 54 cells
    c->shardIndexer = std::make_shared<quelmark::WallSharedIndexer>(54);
    auto* h = c->gameObject().AddComponent<MeshDestructionHitable>();
    // Bounds 9 by 3 over 10 by 4 points make cells of 1 by 1, and the curve falls from 1000 to 0
    // at 0.5. That keeps the damage small enough to stay within a third of 54, which is 18.
    frag->destructableDamageCurve = engine::AnimationCurve::Linear(0, 1000, 0.5f, 0);
    h->OnThrowableImpactLocal("frag", c->cachedRectShard[0].vectorCenterPosition, 0, 0, nullptr);
    Frames(6);
    ASSERT_GT(c->totalDestroyedShards, 0);
    ASSERT_LE(c->totalDestroyedShards, 18);
    EXPECT_TRUE(zone->shown.empty());
    EXPECT_FALSE(c->shardIndexer->GetIndexes().empty());
    // An intact wall has 54 · 8 = 432 triangles, so fewer shows that the mesh was rebuilt without
    // the broken cells.
    EXPECT_LT(Triangles(*c), 54 * 8);
}

TEST_F(CutMeshTest, AShotBreaksTheNearestCellWithItsSisterAndPublishesBoth) {
    ShardexCutMesh* c = Cut(3, 3);
    c->shardIndexer = std::make_shared<quelmark::WallSharedIndexer>(8);
    auto* h = c->gameObject().AddComponent<MeshDestructionHitable>();
    // One hit on cell 3 must also take cell 3 + 4 = 7 and publish both. No frame is stepped, so
    // the list and the 64 − 16 = 48 triangles have to be ready when the call returns.
    h->OnHitImpact(200, c->cachedRectShard[3].vectorCenterPosition, {0, 0, 1}, 1, false);
    EXPECT_TRUE(c->cachedRectShard[3].isDestroyed);
    EXPECT_TRUE(c->cachedRectShard[7].isDestroyed);
    EXPECT_EQ(c->shardIndexer->GetIndexes(), (std::vector<int32_t>{3, 7}));
    EXPECT_EQ(Triangles(*c), 48) << "rebuilt within the call";
}

TEST_F(CutMeshTest, TheCellFormOfTheHealthCheckBreaksBothCells) {
    WindowDoorShard a, b;
    // The first cell's health alone is changed between the calls, so it decides for both: at 1
    // neither breaks, at 0 both do.
    a.health = 1;
    EXPECT_FALSE(MeshDestructionHitable::CheckFragmentHealth(a, b));
    a.health = 0;
    EXPECT_TRUE(MeshDestructionHitable::CheckFragmentHealth(a, b));
    EXPECT_TRUE(a.isDestroyed && b.isDestroyed);
}

// A reinforced wall's spawn data whose "totalShards" is not 2·(X−1)·(Y−1) builds nothing, with
// one error; the matching count builds it.
TEST_F(CutMeshTest, ASpawnShardCountThatDiffersFromTheCellsIsOneErrorAndNoMesh) {
    // 4 by 4 points give 2 · 3 · 3 = 18 cells. The refused 32 is 2 · 4 · 4, the number of points,
    // which would be the right total for a wall counted by shards.
    for (const auto& [total, builds] : {std::pair{int32_t(18), true}, std::pair{int32_t(32), false}}) {
        testing_support::LogCapture log;
        auto* go = engine::GameObject::Create("CutMesh");
        auto* c = go->AddComponent<ShardexCutMesh>();
        auto table = std::make_shared<quelmark::NetworkHashtable>();
        table->Add("boundScaleX", 2.0f).Add("boundScaleY", 2.5f).Add("internalScaleX", int32_t(4)).Add("internalScaleY", int32_t(4));
        table->Add("totalShards", total);
        c->ObjectInstantiated(*table);
        EXPECT_EQ(!c->cachedRectShard.empty(), builds) << total;
        EXPECT_EQ(log.Count(engine::LogType::Error), builds ? 0 : 1) << total;
        if (!builds) {
            EXPECT_TRUE(log.ContainsSubstring("\"totalShards\" is 32, its sizes give 18"));
        }
    }
}

}  // namespace
}  // namespace destruction_test
