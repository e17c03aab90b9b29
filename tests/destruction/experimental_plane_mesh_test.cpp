// The experimental plane mesh: its three-vertex layout, the background normals, texture
// coordinates and tangents applied as a single-threaded pass computes them, runs of one kind
// cancelling each other and not the other kind, the spatial index's neighbours, islands removed
// with sisters connected, and a grid past the 16-bit limit refused.
#include <gtest/gtest.h>

#include <stop_token>

#include "destruction/experimental_plane_mesh.hpp"
#include "engine/mesh.hpp"
#include "engine/render_data.hpp"
#include "support/log_capture.hpp"
#include "wall_fixture.hpp"

namespace destruction_test {
namespace {

using quelmark::destruction::ExperimentalPlaneMesh;

// Builds experimental planes of chosen sizes and follows their work from shards to uploaded mesh.
// Make only sets an object up, while Built also initialises it and waits for the result.
// Initialising lays the shards at once on the calling thread; normals, texture coordinates and
// tangents come from background jobs and reach the mesh in an upload. CompleteWork, or a frame for
// the coroutine versions, has to come before an upload is checked. The upload count shows which
// runs were applied and which were cancelled.
class ExperimentalTest : public WallTest {
protected:
    ExperimentalPlaneMesh* Make(int x, int y, float bx = 2, float by = 1) {
        auto* go = engine::GameObject::Create("Experimental");
        go->AddComponent<engine::MeshFilter>();
        go->AddComponent<engine::MeshCollider>();
        auto* m = go->AddComponent<ExperimentalPlaneMesh>();
        m->internalScaleX = x;
        m->internalScaleY = y;
        m->boundScaleX = bx;
        m->boundScaleY = by;
        return m;
    }
    ExperimentalPlaneMesh* Built(int x, int y) {
        ExperimentalPlaneMesh* m = Make(x, y);
        m->InitializeMesh();
        m->CompleteWork();
        return m;
    }
};

TEST_F(ExperimentalTest, TwoByTwoGivesEightShardsAndTwentyFourVerticesUploadedOnce) {
    ExperimentalPlaneMesh* m = Make(2, 2);
    m->InitializeMesh();
    EXPECT_EQ(m->cachedShards.size(), 8u) << "laid on the main thread at once";
    // Nothing is uploaded yet: the shards exist, but the background results have not been applied.
    EXPECT_EQ(m->uploadCount(), 0);
    m->CompleteWork();
    EXPECT_EQ(m->uploadCount(), 1);
    ASSERT_TRUE(m->meshRef);
    // Two faces of 2 × 2 give 8 shards, and three vertices for each make 24.
    EXPECT_EQ(m->meshRef->vertexCount(), 24);
    EXPECT_EQ(m->meshRef->indexFormat(), engine::IndexFormat::UInt16);
    EXPECT_EQ(m->GetComponent<engine::MeshFilter>()->sharedMesh, m->meshRef);
    EXPECT_FALSE(m->triangles.empty());
    EXPECT_EQ(m->meshRef->triangles(), m->triangles);
    // The shards' own points take the first 8 places and each shard then has two edge points, so
    // shard 3 has its x edge at 8 + 2 × 3 = 14.
    EXPECT_EQ(m->cachedShards[3].xEdgeIndex, 8 + 6);
    EXPECT_EQ(m->cachedShards[3].yxEdgeIndex, 0) << "no inner point";
    EXPECT_TRUE(m->cachedBaseShards().empty());
    // Edge offsets between a tenth and a half of a step.
    for (const auto& s : m->cachedShards) {
        // The step along x is 2 here, so the offset lies between 0.2 and 1. The small margin
        // allows for float rounding.
        const float dx = s.xEdgePosition.x - s.shardLocalPosition.x;
        EXPECT_GE(dx, 0.1f * 2 - 1e-6f);
        EXPECT_LE(dx, 0.5f * 2 + 1e-6f);
    }
}

TEST_F(ExperimentalTest, InstantiationDataSetsTheSizesAndBuildsNothing) {
    ExperimentalPlaneMesh* m = Make(2, 2);
    // The four values are the bounds 3 and 2, then the grid 9 by 7. They are stored, but neither
    // shards nor background work follow from them.
    m->ObjectInstantiated(*Sizes(3, 2, 9, 7));
    EXPECT_FLOAT_EQ(m->boundScaleX, 3);
    EXPECT_EQ(m->internalScaleY, 7);
    EXPECT_TRUE(m->cachedShards.empty());
    EXPECT_EQ(m->pendingWork(), 0u);
    testing_support::LogCapture log;
    auto bad = std::make_shared<quelmark::NetworkHashtable>();
    bad->Add("boundScaleX", 1.0f).Add("boundScaleY", 1.0f).Add("internalScaleX", 4.0f).Add("internalScaleY", int32_t(4));
    m->ObjectInstantiated(*bad);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1) << "a float where an integer belongs";
    // The 4 given as a float is not converted: the grid keeps the 9 from the earlier, valid data.
    EXPECT_EQ(m->internalScaleX, 9);
}

TEST_F(ExperimentalTest, TheBackgroundResultsEqualASingleThreadedComputation) {
    ExperimentalPlaneMesh* m = Built(7, 5);
    // These are copies, because the direct calls below overwrite the same members.
    const auto normals = m->normals, vertices = m->vertexs;
    const auto uvs = m->uvs;
    const auto tangents = m->tangents;
    ASSERT_EQ(normals.size(), vertices.size());
    m->GenerateNormals();
    m->GenerateUV();
    EXPECT_EQ(m->normals, normals);
    EXPECT_EQ(m->uvs, uvs);
    EXPECT_EQ(m->tangents, tangents);
    EXPECT_EQ(m->meshRef->normals(), normals);
    EXPECT_EQ(tangents[0], (engine::Vector4{1, 0, 0, -1}));
    // Summed, not normalised: an inner front point sits in several triangles.
    EXPECT_GT(m->normals[8].magnitude(), 1.5f);
    // Back-face vertices take the offset twice.
    const int S = int(m->cachedShards.size());
    // The vertical offset is 2 and the scale is 5. The first front shard gets the offset once, and
    // the last shard, on the back, gets 2 + 2 = 4.
    EXPECT_FLOAT_EQ(uvs[0].y, vertices[0].y / 5 + 2);
    EXPECT_FLOAT_EQ(uvs[size_t(S - 1)].y, vertices[size_t(S - 1)].y / 5 + 4);
    // A scale of zero must not be divided by: the coordinate then equals the vertex's own x.
    m->uvScale = 0;
    m->GenerateUV();
    EXPECT_FLOAT_EQ(m->uvs[0].x, vertices[0].x);
}

TEST_F(ExperimentalTest, OfTwoRefreshesInAFrameOnlyTheSecondUploads) {
    ExperimentalPlaneMesh* m = Built(6, 6);
    // Counts are compared with this baseline, since Built has already uploaded. No frame passes
    // between the paired calls, so the second one meets the first still pending.
    const int before = m->uploadCount();
    m->cachedShards[14].isDestroyed = true;
    m->RefreshMesh();
    m->RefreshMesh();
    m->CompleteWork();
    EXPECT_EQ(m->uploadCount(), before + 1);
    // An initialise and a refresh do not cancel each other.
    m->InitializeMesh();
    m->RefreshMesh();
    m->CompleteWork();
    // Both runs count here, one more initialise and one more refresh: from before + 1 to before +
    // 3.
    EXPECT_EQ(m->uploadCount(), before + 3);
    // Of two initialises only the second applies its results.
    m->InitializeMesh();
    m->InitializeMesh();
    m->CompleteWork();
    EXPECT_EQ(m->uploadCount(), before + 4);
}

TEST_F(ExperimentalTest, ACancelledJobReturnsNothingAndAnUnbuiltSurfaceRefreshesNothing) {
    const std::vector<engine::Vector3> v{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    std::stop_source source;
    // The stop is requested before either job starts, so both must notice it themselves and return
    // an empty result. A default token can never be stopped, which makes it the normal case below.
    source.request_stop();
    EXPECT_FALSE(ExperimentalPlaneMesh::NormalsJob(v, {0, 1, 2}, source.get_token()));
    EXPECT_FALSE(ExperimentalPlaneMesh::TextureJob(v, 1, 5, {0, 2}, source.get_token()));
    EXPECT_TRUE(ExperimentalPlaneMesh::NormalsJob(v, {0, 1, 2}, std::stop_token{}));
    EXPECT_FALSE(ExperimentalPlaneMesh::TextureJob(v, 0, 5, {0, 2}, std::stop_token{})) << "no shards";

    // Only set up, never initialised: the refresh finds no shards to work on, so no mesh is made
    // either.
    ExperimentalPlaneMesh* m = Make(4, 4);
    m->RefreshMesh();
    m->CompleteWork();
    EXPECT_EQ(m->uploadCount(), 0);
    EXPECT_FALSE(m->meshRef);
}

TEST_F(ExperimentalTest, TheSpatialIndexKeepsNeighboursOnTheirFace) {
    ExperimentalPlaneMesh* m = Built(4, 3);
    EXPECT_EQ(m->spatialIndex().size(), 24u);
    const auto& s = m->cachedShards;
    // Rows are 4 wide, so shard 5 is row 1, column 1: left is 5 - 1, up is 5 + 4 and down is 5 -
    // 4.
    EXPECT_EQ(s[5].neighborShardsLeft, 4);
    EXPECT_EQ(s[5].neighborShardsUp, 9);
    EXPECT_EQ(s[5].neighborShardsDown, 1);
    // Plain subtraction would give 3, the end of the row below. The field stays 0, which is also
    // the index of a real shard, so a 0 alone does not tell a missing neighbour from shard 0.
    EXPECT_EQ(s[4].neighborShardsLeft, 0) << "left as it was: no step across the row";
    // Each face has 12 shards, so 12 is the first on the back, and 12 - 4 = 8 would lie on the
    // front.
    EXPECT_EQ(s[12].neighborShardsDown, 0) << "nor onto the other face";
    EXPECT_EQ(s[13].neighborShardsLeft, 12);
}

TEST_F(ExperimentalTest, AnEnclosedShardWithAStandingSisterSurvivesARefresh) {
    ExperimentalPlaneMesh* m = Built(5, 5);
    // The centre of a 5 × 5 face is 2 × 5 + 2 = 12. Breaking the ring round it cuts it off from
    // the rest of its own face.
    for (int i : Ring(5, 1, 3)) m->cachedShards[size_t(i)].isDestroyed = true;
    m->RefreshMesh();
    m->CompleteWork();
    EXPECT_FALSE(m->cachedShards[12].isDestroyed) << "joined through its sister on the back";
    // Its sister's ring broken too, the centre falls with its sister.
    for (int i : Ring(5, 1, 3)) m->cachedShards[size_t(i) + 25].isDestroyed = true;
    m->RefreshMesh();
    m->CompleteWork();
    EXPECT_TRUE(m->cachedShards[12].isDestroyed);
    EXPECT_TRUE(m->cachedShards[37].isDestroyed);
}

TEST_F(ExperimentalTest, AGridPastTheVertexLimitIsLoggedAndNotBuilt) {
    testing_support::LogCapture log;
    // 150 × 150 × 2 faces × 3 vertices is 135000, more than 16-bit indices can address. The grid
    // of 100 × 100 below needs 60000 and still fits.
    ExperimentalPlaneMesh* m = Make(150, 150);
    m->InitializeMesh();
    m->CompleteWork();
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    EXPECT_EQ(m->uploadCount(), 0);
    EXPECT_TRUE(m->vertexs.empty());
    ExperimentalPlaneMesh* largest = Built(100, 100);
    EXPECT_EQ(largest->meshRef->vertexCount(), 60000);
}

TEST_F(ExperimentalTest, TheFrameStepBuildLaysAndUploadsAtTheEndOfTheFrame) {
    ExperimentalPlaneMesh* m = Make(3, 3);
    Frames(1);
    m->GenerateThisWallCoroutine();
    // The coroutine only schedules the build; shards appear after the next frame.
    EXPECT_TRUE(m->cachedShards.empty());
    Frames(1);
    EXPECT_EQ(m->cachedShards.size(), 18u);
    EXPECT_EQ(m->uploadCount(), 1);
    // CompleteWork is never called here, so the frame alone must have finished all the work.
    EXPECT_EQ(m->pendingWork(), 0u);
    m->RefreshMeshCoroutine();
    // Unlike the build, the refresh acts at once: it empties the vertices in the call and fills
    // and uploads them within the next frame.
    EXPECT_TRUE(m->vertexs.empty());
    Frames(1);
    EXPECT_EQ(m->uploadCount(), 2);
}

}  // namespace
}  // namespace destruction_test
