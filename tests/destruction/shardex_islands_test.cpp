/*
 * Checks what happens to pieces of a wall that lose their hold on the border: they are found as
 * islands, destroyed, and on walls that detach them dropped as physics chunks. The tests cut a
 * closed ring of shards and then either call the search directly or go through RefreshMesh, which
 * treats islands within the call while the wall's own mesh follows at the end of the frame. Chunks
 * are found again by the wall's name, and stepping frames lets them fall, come to rest or expire.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "wall_fixture.hpp"

using namespace quelmark;
using namespace quelmark::destruction;
using destruction_test::WallTest;

namespace {

// Finds live bodies by their exact object name, which is the wall's name followed by "_Chunk". The
// pointers must not be used once enough frames have passed for the chunk to expire.
std::vector<engine::Rigidbody*> Chunks(const std::string& name) {
    std::vector<engine::Rigidbody*> out;
    for (auto* body : engine::FindObjectsOfType<engine::Rigidbody>())
        if (body->gameObject().GetName() == name) out.push_back(body);
    return out;
}

// Front indexes of the square block lo to hi, both ends included, on a face w wide. Inner(10, 3,
// 6) gives 33 to 36, 43 to 46 and so on to 66, 16 in all.
std::vector<int> Inner(int w, int lo, int hi) {
    std::vector<int> out;
    for (int y = lo; y <= hi; ++y)
        for (int x = lo; x <= hi; ++x) out.push_back(y * w + x);
    return out;
}

}  // namespace

TEST_F(WallTest, WallsWhoseStandingShardsReachTheBorderHaveNoIsland) {
    ShardexCustomMesh* wall = Built(8, 8, 4, 4);
    // Breaking column 3 from bottom to top splits the wall in two, but both parts still reach the
    // border, so neither counts as floating.
    std::vector<int> column;
    for (int y = 0; y < 8; ++y) column.push_back(y * 8 + 3);
    Break(*wall, column);
    std::vector<std::vector<int>> islands;
    // The search is called directly here, so the sisters have to be brought in line first;
    // RefreshMesh would otherwise do that.
    wall->SyncSisterDestruction();
    wall->FindFloatingIslands(false, islands);
    EXPECT_TRUE(islands.empty());
    wall->RemoveFloatingIslands(false);
    EXPECT_EQ(Destroyed(*wall).size(), 16u);
}

TEST_F(WallTest, ASingleShardInAHoleDiesWithItsSister) {
    ShardexCustomMesh* wall = Built(10, 10, 4, 4);
    Break(*wall, Ring(10, 4, 6));
    wall->RefreshMesh();  // islands simply die on a wall laid from its settings
    EXPECT_TRUE(wall->cachedShards[55].isDestroyed);
    EXPECT_TRUE(wall->cachedShards[155].isDestroyed);
    // The ring of 8 and the shard inside it make 9, and both faces together 18.
    EXPECT_EQ(Destroyed(*wall).size(), 18u);
    EXPECT_TRUE(Chunks("Wall_Chunk").empty());
}

TEST_F(WallTest, ASafeShardHoldsWhatIsConnectedToIt) {
    ShardexCustomMesh* wall = Built(10, 10, 4, 4);
    wall->detachIslands = true;
    ShardType front, back;
    front.positionIndex = 44;
    back.positionIndex = 144;
    // Anchors are copies matched by positionIndex. 44 and 144 are the same place on the two faces,
    // inside the block that the ring cuts off, so each face has a hold of its own.
    wall->safeShards = {front, back};
    Break(*wall, Ring(10, 2, 7));
    wall->RefreshMesh();
    for (int i : Inner(10, 3, 6)) EXPECT_FALSE(wall->cachedShards[size_t(i)].isDestroyed) << i;
    EXPECT_TRUE(Chunks("Wall_Chunk").empty());
    // An anchor on one face only: the other face's island falls and takes its sisters along.
    wall->safeShards = {front};
    // Now the back island has no anchor. Its fall destroys the front sisters too, even anchor 44
    // itself, and the pair still gives one chunk.
    wall->RefreshMesh();
    for (int i : Inner(10, 3, 6)) EXPECT_TRUE(wall->cachedShards[size_t(i)].isDestroyed) << i;
    EXPECT_EQ(Chunks("Wall_Chunk").size(), 1u);
}

TEST_F(WallTest, BridgedFacesMakeOneIslandOfBothFaces) {
    ShardexCustomMesh* wall = Built(10, 10, 4, 4);
    Break(*wall, Ring(10, 2, 7));
    wall->SyncSisterDestruction();
    std::vector<std::vector<int>> islands;
    wall->FindFloatingIslands(false, islands);
    ASSERT_EQ(islands.size(), 2u);
    EXPECT_EQ(islands[0].size(), 16u);
    // 133 is 100 + 33, the lowest shard of the block on the back face, so the front island is
    // listed first.
    EXPECT_EQ(*std::min_element(islands[1].begin(), islands[1].end()), 133);
    // With true, sisters count as connected, so the two groups of 16 become one of 32. The same
    // list is passed again and holds the new result alone, not three islands.
    wall->FindFloatingIslands(true, islands);
    ASSERT_EQ(islands.size(), 1u);
    EXPECT_EQ(islands[0].size(), 32u);
}

TEST_F(WallTest, NarrowWallsNeverHaveIslands) {
    for (auto [w, h] : {std::pair{2, 6}, std::pair{6, 2}}) {
        ShardexCustomMesh* wall = Built(w, h, 4, 4);
        // On a face two shards wide or high, each shard lies on the border, so no pattern of holes
        // can cut one off. A sister is 12 indexes on, again a multiple of 3, so both faces get the
        // same holes.
        for (int i = 0; i < int(wall->cachedShards.size()); i += 3)
            wall->cachedShards[size_t(i)].isDestroyed = true;
        const auto before = Destroyed(*wall);
        std::vector<std::vector<int>> islands;
        wall->FindFloatingIslands(true, islands);
        EXPECT_TRUE(islands.empty()) << w << "x" << h;
        wall->RemoveFloatingIslands(false);
        wall->VerifyNoIslands();
        EXPECT_EQ(Destroyed(*wall), before) << w << "x" << h;
    }
}

TEST_F(WallTest, ARingCutsOneChunkThatFallsAndIsGoneAfterItsLifetime) {
    ShardexCustomMesh* wall = Built(10, 10, 4, 4);
    wall->detachIslands = true;
    wall->chunkLifetime = 0.5f;
    wall->chunkLayer = 9;
    Break(*wall, Ring(10, 2, 7));
    wall->RefreshMesh();
    auto chunks = Chunks("Wall_Chunk");
    ASSERT_EQ(chunks.size(), 1u) << "the twin island on the back face gives no second chunk";
    engine::GameObject& chunk = chunks[0]->gameObject();
    EXPECT_EQ(chunk.layer(), 9);
    EXPECT_TRUE(chunks[0]->useGravity());
    auto* collider = chunk.GetComponent<engine::MeshCollider>();
    ASSERT_TRUE(collider);
    EXPECT_TRUE(collider->convex());
    ASSERT_TRUE(collider->sharedMesh());
    EXPECT_GT(collider->sharedMesh()->triangleCount(), 0u);
    // The ring has 20 shards and the block inside it 16, so both faces lose 2 · 36 = 72.
    EXPECT_EQ(Destroyed(*wall).size(), 2u * (20 + 16));
    const float startY = chunk.transform().position().y;
    // The chunk is read again after these frames, so they must end within its lifetime of 0.5; the
    // 25 that follow must take it past that.
    Frames(10);
    EXPECT_LT(chunk.transform().position().y, startY - 0.01f);
    Frames(25);
    EXPECT_TRUE(Chunks("Wall_Chunk").empty());
}

TEST_F(WallTest, AnIslandWithoutTrianglesOfTheLastRebuildStillDies) {
    ShardexCustomMesh* wall = Built(10, 10, 4, 4);
    wall->detachIslands = true;
    // The chunk is cut from the triangles of the last rebuild. With none to take there is nothing
    // to drop, but the shards must die all the same.
    wall->triangles = {0, 1, 10};  // the last rebuild's triangles reach none of the island's vertices
    Break(*wall, Ring(10, 4, 6));
    wall->RefreshMesh();
    EXPECT_TRUE(wall->cachedShards[55].isDestroyed);
    EXPECT_TRUE(wall->cachedShards[155].isDestroyed);
    EXPECT_TRUE(Chunks("Wall_Chunk").empty());
}

// The networked wall end to end: built from its instantiation data, broken by index, rebuilt
// once that frame, open to a line cast the next, dropping one chunk; a client joining later
// reaches the same destroyed set and triangle count from the synchronised list.
TEST_F(WallTest, TheNetworkedWallBreaksAndALateJoinerSeesTheSame) {
    ShardexCustomMesh* wall = Instantiate(Sizes(4, 4, 10, 10), "TestWall");
    Frames(1);
    ASSERT_TRUE(wall->built());
    ASSERT_EQ(wall->cachedShards.size(), 200u);
    wall->chunkLifetime = 0.5f;
    const engine::Vector3 ringPoint = wall->cachedShards[52].worldPosition();  // x 2, y 5
    EXPECT_TRUE(Blocked(ringPoint));
    const int rebuilds = wall->rebuildCount();
    const std::vector<int> ring = Ring(10, 2, 7);
    // One refresh follows each broken shard, yet the rebuild count stands still until the frame
    // ends. The last break closes the ring, and the chunk is there before the wall's mesh has
    // changed.
    for (int i : ring) {
        Break(*wall, {i});
        wall->RefreshMesh();
    }
    EXPECT_EQ(wall->rebuildCount(), rebuilds);
    EXPECT_TRUE(Blocked(ringPoint));
    auto chunks = Chunks("TestWall_Chunk");
    ASSERT_EQ(chunks.size(), 1u);
    Frames(1);
    EXPECT_EQ(wall->rebuildCount(), rebuilds + 1);
    EXPECT_FALSE(Blocked(ringPoint));
    const float startY = chunks[0]->gameObject().transform().position().y;
    Frames(10);
    EXPECT_LT(chunks[0]->gameObject().transform().position().y, startY);
    Frames(25);
    EXPECT_TRUE(Chunks("TestWall_Chunk").empty());

    auto late = Sizes(4, 4, 10, 10);
    auto indexer = std::make_shared<WallSharedIndexer>(200);
    // The list names the ring but not the block it cut off, so the joining wall has to work out
    // both the sisters and the dead island itself.
    for (int i : ring) indexer->SetIndex(i);  // front shards only
    late->Add("shardIndexer", indexer);
    ShardexCustomMesh* joined = Instantiate(late, "LateWall", {0, 0, 5});
    Frames(2);
    ASSERT_TRUE(joined->built());
    EXPECT_EQ(Destroyed(*joined), Destroyed(*wall));
    // Counts are compared and not vertices, which is enough to show that the same shards leave the
    // same number of triangles.
    EXPECT_EQ(joined->meshRef->triangles().size(), wall->meshRef->triangles().size());
    EXPECT_TRUE(Chunks("LateWall_Chunk").empty()) << "old islands fell long ago";
}

namespace {

// Turns each mesh vertex into world space, so the result stays exact for a tilted piece. The
// object must have a MeshFilter with a mesh; one without vertices gives 1e9.
float Lowest(const engine::GameObject& go) {
    float low = 1e9f;
    for (const engine::Vector3& v : go.GetComponent<engine::MeshFilter>()->sharedMesh->vertices())
        low = std::min(low, go.transform().TransformPoint(v).y);
    return low;
}

}  // namespace

// A cut-loose piece is a thin hull (one shard deep) far from its own origin; it lands on the
// floor under the wall and stays on it.
TEST_F(WallTest, AChunkCutLooseComesToRestOnTheFloorUnderTheWall) {
    ShardexCustomMesh* wall = Built(16, 12, 4, 3);
    wall->detachIslands = true;
    const float floorTop = Lowest(wall->gameObject());
    auto* floor = engine::GameObject::Create("Floor");
    // The box is 1 high and centred half of that below floorTop, so its upper side meets the
    // wall's lowest point. The height is taken before the break, while the wall is whole.
    floor->transform().SetPosition({0, floorTop - 0.5f, 0});
    floor->transform().SetLocalScale({80, 1, 80});
    floor->AddComponent<engine::BoxCollider>();
    Break(*wall, Ring(16, 1, 4));
    wall->RefreshMesh();
    auto chunks = Chunks("Wall_Chunk");
    ASSERT_EQ(chunks.size(), 1u);
    engine::GameObject& chunk = chunks[0]->gameObject();
    EXPECT_GT(Lowest(chunk), floorTop + 0.1f) << "the piece starts above the floor";
    // It turns about its own middle, not about the wall's origin.
    const engine::Bounds own = chunk.GetComponent<engine::MeshFilter>()->sharedMesh->bounds();
    EXPECT_LT(own.center.magnitude(), 1e-4f);
    const engine::Vector3 startAt = chunk.transform().position();
    // The chunk is read after these 240 frames with chunkLifetime left as it was, so that default
    // has to outlast them.
    Frames(240);
    EXPECT_GT(Lowest(chunk), floorTop - 0.05f) << "the piece fell through the floor";
    EXPECT_LT(Lowest(chunk), floorTop + 0.05f) << "the piece rests on the floor";
    const engine::Vector3 restAt = chunk.transform().position();
    EXPECT_LT(restAt.y - floorTop, 0.2f) << "the origin of a piece lying flat is near the floor";
    EXPECT_GT(restAt.y, floorTop);
    // Height is left out, so this measures sideways drift alone.
    const engine::Vector2 across{restAt.x - startAt.x, restAt.z - startAt.z};
    EXPECT_LT(across.magnitude(), 1.0f)
        << "the piece comes down where it was cut, not swung round a far pivot";
}
