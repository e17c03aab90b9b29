// The plane mesh: hits find nothing on it, its bounds clamp, its grid steps (refreshed whenever
// the grid is laid), its "[MeshGen]" lines, the destroyed set with sisters and edge shards, the
// refresh one frame later and the manager's painting.
#include <gtest/gtest.h>

#include <cmath>

#include "core/developer_build.hpp"
#include "destruction/shardex_manager.hpp"
#include "destruction/shardex_plane_mesh.hpp"
#include "destruction/shardex_shader_outline.hpp"
#include "engine/camera.hpp"
#include "engine/input.hpp"
#include "support/log_capture.hpp"
#include "wall_fixture.hpp"

namespace destruction_test {
namespace {

using quelmark::destruction::ShardexManager;
using quelmark::destruction::ShardexPlaneMesh;
using quelmark::destruction::ShardexShaderOutline;

// Sets up a plane with its own Built, which hides the one inherited from WallTest.
class PlaneTest : public WallTest {
protected:
    ShardexPlaneMesh* MakePlane(int w, int h, float bx, float by, bool backFace = true) {
        auto* go = engine::GameObject::Create("Plane");
        go->AddComponent<engine::MeshFilter>();
        go->AddComponent<engine::MeshRenderer>();
        go->AddComponent<engine::MeshCollider>();
        go->AddComponent<ShardexShaderOutline>();
        auto* plane = go->AddComponent<ShardexPlaneMesh>();
        // The sizes are set after AddComponent but before any frame has run, so the plane's start
        // already sees them.
        plane->internalScaleX = w;
        plane->internalScaleY = h;
        plane->boundScaleX = bx;
        plane->boundScaleY = by;
        plane->generateBackFace = backFace;
        return plane;
    }
    // Started (its bound caches taken), generated and built one frame later.
    ShardexPlaneMesh* Built(int w, int h, float bx, float by, bool backFace = true) {
        ShardexPlaneMesh* plane = MakePlane(w, h, bx, by, backFace);
        // Two separate frames: the first lets the plane start, the second lets the generation
        // begun by InitializeMesh finish. Without the second, cachedShards would still be empty.
        Frames(1);
        plane->InitializeMesh();
        Frames(1);
        return plane;
    }
};

TEST_F(PlaneTest, HitsFindNoShardAndNothingIsAskedOfTheNetwork) {
    ShardexPlaneMesh* plane = Built(6, 4, 2, 1);
    // 6 × 4 shards on each of two faces.
    ASSERT_EQ(plane->cachedShards.size(), 48u);
    EXPECT_TRUE(plane->cachedBaseShards().empty());
    // The list starts with one entry to show that FillBaseShards empties it and doesn't merely add
    // nothing.
    std::vector<quelmark::Shard*> out{nullptr};
    plane->FillBaseShards(out);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(plane->GetTypesToAttach().empty());
    // Indexes from the network are dropped: no shard is marked and no rebuild is requested.
    plane->ApplyReceivedIndexes({0, 1, 2});
    EXPECT_FALSE(plane->cachedShards[0].isDestroyed);
    EXPECT_FALSE(plane->rebuildPending());
}

TEST_F(PlaneTest, InstantiationDataSetsTheSizesAndBuildsNothing) {
    ShardexPlaneMesh* plane = MakePlane(4, 4, 1, 1);
    plane->boundScaleZ = 0;
    Frames(1);
    plane->ObjectInstantiated(*Sizes(0.5f, 0.4f, 11, 6));
    EXPECT_FLOAT_EQ(plane->boundScaleX, 0.5f);
    EXPECT_FLOAT_EQ(plane->boundScaleY, 0.4f);
    EXPECT_EQ(plane->internalScaleX, 11);
    EXPECT_EQ(plane->boundScaleZ, 0) << "a zero thickness stays";
    EXPECT_FALSE(plane->detachIslands);
    // The data only stores the sizes; a grid needs a separate InitializeMesh.
    EXPECT_FALSE(plane->generating());
    testing_support::LogCapture log;
    plane->ObjectInstantiated(*Sizes(0.001f, 1, 4, 4));
    EXPECT_EQ(log.Count(engine::LogType::Error), 1) << "a bound below the plane's range";
    // The refused data changes nothing: the width from the valid call above is kept.
    EXPECT_FLOAT_EQ(plane->boundScaleX, 0.5f);
}

TEST_F(PlaneTest, EveryVertexStaysInsideTheInsetBounds) {
    struct Case {
        float bx, by, epsilon, limitX, limitY;
    };
    // The inset grows with the larger bound but has a floor: a bound of 2 gives 0.00002, while 0.5
    // stays at 0.00001. Each limit is half the bound less the inset, such as 1 - 0.00002 = 0.99998
    // and 0.2 - 0.00001 = 0.19999.
    for (const Case c : {Case{2, 1, 0.00002f, 0.99998f, 0.49998f}, Case{0.5f, 0.4f, 0.00001f, 0.24999f, 0.19999f}}) {
        SCOPED_TRACE(testing::Message() << c.bx << " x " << c.by);
        ShardexPlaneMesh* plane = Built(11, 6, c.bx, c.by);
        EXPECT_FLOAT_EQ(plane->GetScaleAwareEpsilon(), c.epsilon);
        const engine::Vector3 far = plane->ClampVertexToExternalBounds({5, -5, 0.3f});
        EXPECT_FLOAT_EQ(far.x, c.limitX);
        EXPECT_FLOAT_EQ(far.y, -c.limitY);
        // Depth is left alone; only x and y are clamped.
        EXPECT_FLOAT_EQ(far.z, 0.3f);
        // Each shard contributes four vertices, and all of them have to stay inside, the edge
        // points included.
        ASSERT_EQ(plane->vertexs.size(), 4 * plane->cachedShards.size());
        for (const engine::Vector3& v : plane->vertexs) {
            EXPECT_LE(std::fabs(v.x), c.limitX + 1e-7f);
            EXPECT_LE(std::fabs(v.y), c.limitY + 1e-7f);
        }
        // The corners sit on the inset bounds; the last column reaches the far border.
        EXPECT_FLOAT_EQ(plane->cachedShards[0].shardLocalPosition.x, -c.limitX);
        EXPECT_FLOAT_EQ(plane->cachedShards[0].shardLocalPosition.y, -c.limitY);
        // With 11 columns, shard 10 ends the first row, and 11 * 6 - 1 = 65 is the last shard of
        // the front face.
        EXPECT_FLOAT_EQ(plane->cachedShards[10].shardLocalPosition.x, c.limitX);
        EXPECT_FLOAT_EQ(plane->cachedShards[65].shardLocalPosition.y, c.limitY);
    }
}

TEST_F(PlaneTest, AnElevenBySixGridStepsAFifthAndItsEdgePointsStayWithinTheirRange) {
    ShardexPlaneMesh* plane = Built(11, 6, 2, 1);
    // The step is the bound over the gaps between points: 2 / 10 across and 1 / 5 up.
    EXPECT_FLOAT_EQ(plane->xBoundRangeCache(), 0.2f);
    EXPECT_FLOAT_EQ(plane->yBoundRangeCache(), 0.2f);
    // The two outer columns are left out because the inset shifts them off the even steps.
    for (int x = 1; x < 10; ++x)
        EXPECT_NEAR(plane->cachedShards[size_t(x)].shardLocalPosition.x, -1 + 0.2f * float(x), 1e-5f);
    for (const ShardType& s : plane->cachedShards) {
        // The limit of 0.79 leaves the columns at -1 to 0.6 to be checked; those at 0.8 and 1 are
        // passed over.
        if (s.shardLocalPosition.x > 0.79f) continue;  // the last column is clamped at the border
        const float dx = s.xEdgePosition.x - s.shardLocalPosition.x;
        EXPECT_GE(dx, 0.021f - 1e-6f);
        // An edge point goes no further than half a step, 0.2 / 2, so it doesn't pass the midpoint
        // to the next shard.
        EXPECT_LE(dx, 0.1f + 1e-6f);
    }
}

TEST_F(PlaneTest, AGridLaidAfterTheScalesChangedStepsByTheNewScales) {
    ShardexPlaneMesh* plane = Built(11, 6, 2, 1);
    plane->internalScaleX = 21;  // as instantiation data or a designer would change it
    plane->InitializeMesh();
    Frames(1);
    // 2 / (21 - 1). A step kept from the first grid would still be 0.2 and would run the columns
    // far past the border, where the clamp would pile them up.
    EXPECT_FLOAT_EQ(plane->xBoundRangeCache(), 0.1f);
    ASSERT_EQ(plane->cachedShards.size(), size_t(2 * 21 * 6));
    for (int x = 1; x < 20; ++x)
        EXPECT_NEAR(plane->cachedShards[size_t(x)].shardLocalPosition.x, -1 + 0.1f * float(x), 1e-5f) << x;

    // Generated before it ever started: the grid still spreads over the whole surface.
    ShardexPlaneMesh* early = MakePlane(11, 6, 2, 1);
    // No frame has run for this plane yet, so its steps can't come from its start and have to be
    // worked out when the grid is laid.
    early->InitializeMesh();
    Frames(1);
    ASSERT_EQ(early->cachedShards.size(), 132u);
    // Column 5 of 11 is the middle one, and row 3 lies at -0.5 + 3 * 0.2 = 0.1. With a step of 0
    // both would stick to the border.
    EXPECT_NEAR(early->cachedShards[5].shardLocalPosition.x, 0, 1e-5f);
    EXPECT_NEAR(early->cachedShards[size_t(3 * 11)].shardLocalPosition.y, 0.1f, 1e-5f);
}

TEST_F(PlaneTest, GenerationLogsItsStartShardsAndCountsOneFrameLater) {
    testing_support::LogCapture log;
    ShardexPlaneMesh* plane = MakePlane(10, 8, 2, 1);
    plane->boundScaleZ = 0.05f;
    Frames(1);
    plane->InitializeMesh();
    // The start line is logged within the call itself, before a single shard exists.
    EXPECT_TRUE(log.Contains("[MeshGen] GenerateThisWall started - Scale: 10x8, Bounds: 2x1x0.05"));
    EXPECT_EQ(log.CountSubstring("[MeshGen] Generated"), 0);
    EXPECT_TRUE(plane->cachedShards.empty());
    Frames(1);
    // 10 × 8 × 2 faces make 160 shards, and four vertices for each make the 640 below.
    EXPECT_TRUE(log.Contains("[MeshGen] Generated 160 shards"));
    EXPECT_TRUE(log.Contains("[MeshGen] GenerateThisWall completed - Verts: 640, Tris: " +
                             std::to_string(plane->triangles.size())));
    ASSERT_TRUE(plane->meshRef);
    EXPECT_EQ(plane->meshRef->name, "DestructiblePlane_10x8");
    // 16-bit indices reach 65,536 vertices at most. At four per shard that is used up by 16,384
    // shards, for example 128 × 64 on two faces.
    EXPECT_EQ(plane->meshRef->indexFormat(), engine::IndexFormat::UInt32);
    EXPECT_EQ(plane->GetComponent<engine::MeshFilter>()->sharedMesh, plane->meshRef);
    // The first build's threshold follows the short edges: the base epsilon.
    EXPECT_FLOAT_EQ(plane->GetTriangleAreaEpsilon(), ShardexPlaneMesh::BASE_EPSILON);
}

TEST_F(PlaneTest, AnInactivePlaneStartsNoGeneration) {
    ShardexPlaneMesh* plane = MakePlane(4, 4, 1, 1);
    Frames(1);
    // Switched off after its start, so it is the inactive object and not a missing start that
    // stops the generation.
    plane->gameObject().SetActive(false);
    testing_support::LogCapture log;
    plane->InitializeMesh();
    Frames(1);
    // Not even the start line appears: the call ends before it logs.
    EXPECT_EQ(log.CountSubstring("[MeshGen]"), 0);
    EXPECT_TRUE(plane->cachedShards.empty());
}

TEST_F(PlaneTest, TheNeighbourLookupTakesTheEightCellsAroundWithinTheFace) {
    ShardexPlaneMesh* plane = Built(5, 4, 2, 1);
    EXPECT_EQ(plane->GetNeighbors(0), (std::vector<int>{1, 5, 6}));
    EXPECT_EQ(plane->GetNeighbors(6), (std::vector<int>{0, 1, 2, 5, 7, 10, 11, 12}));
    // Shard 4 ends the first row of five. Shard 5 follows it in the array but lies at the far side
    // of the next row, so it is no neighbour.
    EXPECT_EQ(plane->GetNeighbors(4), (std::vector<int>{3, 8, 9}));
    // The faces are kept apart too: 15 to 19 come just before 20 in the array but belong to the
    // front's last row.
    EXPECT_EQ(plane->GetNeighbors(20), (std::vector<int>{21, 25, 26})) << "the back face's first shard";
    EXPECT_TRUE(plane->GetNeighbors(-1).empty());
    // Two faces of 20 make 40 the first index past the end; it gives an empty list, as a negative
    // one does.
    EXPECT_TRUE(plane->GetNeighbors(40).empty());
}

TEST_F(PlaneTest, ARefreshForgetsTheOutputAndRebuildsWithTheSisterAndEdgeShardsOneFrameLater) {
    ShardexPlaneMesh* plane = Built(6, 5, 2, 1);
    // Column 2 of row 2, which is 14, and its sister one face of 6 × 5 = 30 shards further on, at
    // 44.
    const int front = 2 * 6 + 2, sister = front + 30;
    EXPECT_FALSE(plane->IsShardDestroyed(front));
    // Only the front shard is marked. The sister has to come from the rebuild, and
    // IsShardDestroyed is asked again only after it.
    plane->cachedShards[size_t(front)].isDestroyed = true;
    const int rebuilds = plane->rebuildCount();
    plane->RefreshMesh();
    EXPECT_TRUE(plane->vertexs.empty()) << "the output arrays are forgotten at once";
    EXPECT_TRUE(plane->triangles.empty());
    // The refresh clears the output but has not rebuilt anything yet; between the two calls a
    // reader finds empty arrays.
    EXPECT_EQ(plane->rebuildCount(), rebuilds);
    Frames(1);
    EXPECT_EQ(plane->rebuildCount(), rebuilds + 1);
    EXPECT_TRUE(plane->IsShardDestroyed(front));
    EXPECT_TRUE(plane->IsShardDestroyed(sister));
    EXPECT_FALSE(plane->IsShardDestroyed(front + 1));
    EXPECT_EQ(plane->destroyedShardSet(), (std::vector<int>{front, sister}));
    // A single hole borders on intact shards all round, so both broken shards are edge shards.
    EXPECT_EQ(plane->edgeShardIndices(), (std::vector<int>{front, sister}));
    EXPECT_FALSE(plane->triangles.empty());
    EXPECT_TRUE(plane->vertexs.empty()) << "without showAllLists the output stays empty";
    // The rebuilt vertices live here in any case, so code that needs them after a refresh can't
    // rely on vertexs.
    EXPECT_FALSE(plane->workingVertices().empty());
    // With the vertex array gone the sliver threshold falls back to the bounds.
    EXPECT_FLOAT_EQ(plane->GetTriangleAreaEpsilon(), 0.000004f);

    plane->showAllLists = true;
    plane->RefreshMesh();
    Frames(1);
    // With showAllLists the rebuild fills the public array again, with as many vertices as the
    // working one.
    EXPECT_EQ(plane->vertexs.size(), plane->workingVertices().size());
}

TEST_F(PlaneTest, OneFacedSistersLiePastTheArrayAndAreIgnored) {
    testing_support::LogCapture log;
    ShardexPlaneMesh* plane = Built(4, 4, 1, 1, false);
    ASSERT_EQ(plane->cachedShards.size(), 16u);
    // The sister index is given out even with one face. 0 + 16 equals the array's size, so the
    // rebuild must check the range before it follows the index.
    EXPECT_EQ(plane->cachedShards[0].sisterIndex, 16);
    plane->cachedShards[0].isDestroyed = true;
    plane->RefreshMesh();
    Frames(1);
    EXPECT_EQ(plane->destroyedShardSet(), (std::vector<int>{0}));
    EXPECT_EQ(log.CountSubstring("[MeshGen] Rim Append"), 0) << "no back face, no rim";
}

TEST_F(PlaneTest, ARimIsAppendedAndLoggedWhenAHoleOpens) {
    ShardexPlaneMesh* plane = Built(6, 6, 2, 2);
    // Capturing starts after the first build, so only the lines of the rebuild are counted.
    testing_support::LogCapture log;
    for (int i : Ring(6, 2, 3)) plane->cachedShards[size_t(i)].isDestroyed = true;
    plane->RefreshMesh();
    Frames(1);
    EXPECT_EQ(log.CountSubstring("[MeshGen] Rim Append: "), 1);
    // The number logged is the size of the finished index list, which is filled even though
    // vertexs stays empty.
    EXPECT_TRUE(log.ContainsSubstring("Triangles: " + std::to_string(plane->triangles.size())));
}

#if QM_DEVELOPER_BUILD
TEST_F(PlaneTest, ThePaintingToolBreaksThePlaneShardsUnderThePointerAndRefreshesIt) {
    auto* managerObject = engine::GameObject::Create("ShardexManager");
    auto* manager = managerObject->AddComponent<ShardexManager>();
    auto* cameraObject = engine::GameObject::Create("Camera");
    // Placed in front of the plane at z = -3, so that its shards can be projected to the screen
    // for the pointer.
    cameraObject->transform().SetPosition({0, 0, -3});
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    manager->debugCamera = camera;
    ShardexPlaneMesh* plane = Built(9, 9, 2, 2);
    manager->GetShardexs();
    ASSERT_EQ(manager->meshObjects.size(), 1u);
    // Shard 40 is column 4 of row 4, the centre of a 9 × 9 face. Its world position is turned into
    // the screen point where the pointer has to be.
    const engine::Vector3 centre = camera->WorldToScreenPoint(plane->cachedShards[40].shardWorldPosition);
    engine::InputInjector::MouseMove({centre.x, centre.y});
    // The injected movement is taken in by a frame, so one has to pass before the tool reads the
    // pointer.
    Frames(1);
    manager->fixedDistance = 40;
    manager->TestRemoveWalls(true);
    EXPECT_TRUE(plane->cachedShards[40].isDestroyed);
    // The corner shard lies outside the tool's reach, so the stroke is local and doesn't break the
    // whole plane.
    EXPECT_FALSE(plane->cachedShards[0].isDestroyed);
    // Painting marks the shards and requests the refresh. The destroyed set, the sisters and the
    // edge list follow with the frame below.
    EXPECT_TRUE(plane->rebuildPending());
    Frames(1);
    EXPECT_TRUE(plane->IsShardDestroyed(40));
    // The sister on the back face, 9 × 9 = 81 shards further on.
    EXPECT_TRUE(plane->IsShardDestroyed(40 + 81));
    EXPECT_FALSE(plane->edgeShardIndices().empty());
}
#endif

}  // namespace
}  // namespace destruction_test
