// The fragment data asset, the cut object, the vector conversion jobs and the wall decal holder.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "destruction/add_wall_decal.hpp"
#include "destruction/conversion_jobs.hpp"
#include "destruction/fragment_data.hpp"
#include "engine/time.hpp"
#include "wall_fixture.hpp"

namespace destruction_test {
namespace {

using namespace quelmark::destruction;
using engine::Vector2;
using engine::Vector3;

// Checks small destruction parts one at a time. The fragment asset needs no scene: a corner lookup
// gives the index of the first match in the chosen cell, or -1, and a replaced corner is found at
// its old index. The other tests create objects under the wall fixture. Conversions write into
// shared vectors, and a job given to a holder is completed before its output is read. The decal
// routine advances with the frames, so its test steps them by hand.
TEST(FragmentData, FindsTheFirstEqualCornerAndReplacesACorner) {
    FragmentScriptableObject asset;
    VertexBaseData cell;
    EXPECT_TRUE(cell.vectorPoints.empty());
    EXPECT_TRUE(cell.neighborPoints.empty());
    cell.vectorPoints = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 0, 0}};
    asset.fractionDataList = {VertexBaseData{}, cell};
    EXPECT_EQ(asset.GetVertexVectorPointNumber(1, {1, 0, 0}), 1);
    EXPECT_EQ(asset.GetVertexVectorPointNumber(1, {1, 0.0001f, 0}), -1);
    EXPECT_EQ(asset.GetVertexVectorPointNumber(0, {0, 0, 0}), -1);
    asset.UpdateVertexVectorPoint(1, 2, {2, 2, 0});
    EXPECT_EQ(asset.fractionDataList[1].vectorPoints[2].x, 2);
    EXPECT_EQ(asset.GetVertexVectorPointNumber(1, {2, 2, 0}), 2);
}

class ToolsTest : public WallTest {};

TEST_F(ToolsTest, CutObjectBuildsNothing) {
    auto* go = engine::GameObject::Create("Cut");
    auto* cut = go->AddComponent<ShardexCutObject>();
    cut->InitializeMesh();
    cut->RefreshMesh();
    // A frame passes so that anything put off by the two calls would show as well.
    Frames(1);
    EXPECT_TRUE(cut->cachedBaseShards().empty());
}

TEST_F(ToolsTest, ConversionJobsWriteXYWithZeroDepth) {
    auto in = std::make_shared<std::vector<Vector2>>(std::vector<Vector2>{{1, 2}, {-3, 4.5f}, {0, 0}});
    // Filled with nines so that an element or a depth the job failed to write stands out from a
    // written zero.
    auto out = std::make_shared<std::vector<Vector3>>(3, Vector3{9, 9, 9});
    auto* holder = engine::GameObject::Create("Jobs")->AddComponent<DestructionObject>();
    JobHandle handle = holder->HandleJob(ConvertVector2ToVector3Job{in, out});
    // The output may be read only after this, since the job need not have run when its handle is
    // returned.
    handle.Complete();
    ASSERT_TRUE(handle.IsCompleted());
    const std::vector<Vector3> expected = {{1, 2, 0}, {-3, 4.5f, 0}, {0, 0, 0}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ((*out)[i].x, expected[i].x);
        EXPECT_EQ((*out)[i].y, expected[i].y);
        EXPECT_EQ((*out)[i].z, 0);
    }

    auto parallelOut = std::make_shared<std::vector<Vector3>>(3, Vector3{9, 9, 9});
    ConvertVector2ToVector3JobParallel parallel{in, parallelOut};
    // Called directly for one index, without a handle, to show that each call touches its own
    // element alone.
    parallel.Execute(1);
    EXPECT_EQ((*parallelOut)[1].x, -3);
    EXPECT_EQ((*parallelOut)[1].z, 0);
    EXPECT_EQ((*parallelOut)[0].x, 9);  // only the one element
    parallel.Execute(7);                // past the arrays: nothing
    EXPECT_EQ(static_cast<int>(DestructionType::Pattern), 1);
}

TEST_F(ToolsTest, DecalRoutineHidesTheShardAndEndsAfterTheUnscaledWait) {
    auto* holder = engine::GameObject::Create("Decals")->AddComponent<AddWallDecal>();
    EXPECT_TRUE(holder->decalCache.empty());
    auto* shard = engine::GameObject::Create("Shard");
    engine::Time::SetTimeScale(0);  // the wait counts real time
    // The routine runs up to its first wait inside this call, which is why the shard is hidden
    // before any frame has passed.
    engine::RoutineHandle run = holder->StartRoutine(holder->AddWallDecals(shard));
    EXPECT_FALSE(shard->activeSelf());
    EXPECT_TRUE(run.running());
    Frames(1, 0.005);
    EXPECT_TRUE(run.running());
    // With steps of 0.005 the routine still waits after the first and has ended after the third,
    // though scaled time stands still throughout.
    Frames(2, 0.005);
    EXPECT_FALSE(run.running());
    // The time scale is global and would reach later tests. The checks above are EXPECTs, so this
    // line runs even when one of them fails.
    engine::Time::SetTimeScale(1);
}

}  // namespace
}  // namespace destruction_test
