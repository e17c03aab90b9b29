// The destructible parent's shared settings, bulk operations, closest-children search, validation
// and test hits, and the destruction manager's operations over parents.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "destruction/destructible_parent.hpp"
#include "destruction/mesh_destruction_hitable.hpp"
#include "destruction/shardex_manager.hpp"
#include "hit_fixture.hpp"
#include "support/log_capture.hpp"

namespace destruction_test {
namespace {

using quelmark::MeshUseCaseEnum;
using quelmark::destruction::DestructibleParent;
using quelmark::destruction::ShardexManager;

// Test bed that builds parents and child walls by hand. A new parent's lists stay empty until
// DiscoverChildren, OnValidate, FindClosestChildren or the manager fills them, so each test
// decides when the link between parent and children is made. Parents given children through Child
// sit at the origin, which makes a child's local and world positions equal.
class ParentTest : public HitTest {
protected:
    DestructibleParent* MakeParent(engine::Vector3 at = {}) {
        auto* go = engine::GameObject::Create("Parent");
        go->transform().SetPosition(at);
        return go->AddComponent<DestructibleParent>();
    }
    // A child wall (unbuilt) under the parent, with its hit receiver.
    ShardexCustomMesh* Child(DestructibleParent& parent, engine::Vector3 at, bool withHitable = true) {
        ShardexCustomMesh* wall = MakeWall("Child", at);
        wall->transform().SetParent(&parent.transform(), true);
        // Added as the wall is made, ahead of any discovery, so that filling the parent's lists
        // finds the receiver together with the mesh.
        if (withHitable) wall->gameObject().AddComponent<MeshDestructionHitable>();
        return wall;
    }
    // Uses the setters rather than the fields, so children already on the parent's list receive
    // each changed value too.
    static void SetSizes(DestructibleParent& p, float bx, float by, int w, int h) {
        p.SetBoundScaleX(bx);
        p.SetBoundScaleY(by);
        p.SetBoundScaleZ(0.05f);
        p.SetInternalScaleX(w);
        p.SetInternalScaleY(h);
    }
};

// A setter compares the new value with the parent's own stored one, never with the child's, so a
// child that has drifted away is left alone until the parent's value really changes.
TEST_F(ParentTest, SharedSettingWritesOnlyAChangedValueIntoChildren) {
    DestructibleParent* parent = MakeParent();
    ShardexCustomMesh* child = Child(*parent, {});
    parent->DiscoverChildren(true);
    ASSERT_EQ(parent->GetDestructibles().size(), 1u);
    // Direct field writes bypass the setter and leave parent and child disagreeing, 4 against 7.
    // The equal set that follows would turn the 7 into 4 if it copied.
    parent->m_boundScaleX = 4;
    child->boundScaleX = 7;
    parent->SetBoundScaleX(4);  // equal: only stored
    EXPECT_EQ(child->boundScaleX, 7);
    parent->SetBoundScaleX(6);
    EXPECT_EQ(child->boundScaleX, 6);
    EXPECT_EQ(parent->boundScaleX(), 6);

    // The 9s match neither offset set below, so they reveal any copy. A step of 0.000001 from (0,
    // 0) is under the tolerance and leaves them; (0.5, 0.25) is over it and replaces both parts.
    child->uvOffset = {9, 9};
    parent->SetUvOffset({0.000001f, 0});  // within 1e-5 of (0, 0)
    EXPECT_EQ(child->uvOffset.x, 9);
    parent->SetUvOffset({0.5f, 0.25f});
    EXPECT_EQ(child->uvOffset.x, 0.5f);
    EXPECT_EQ(child->uvOffset.y, 0.25f);

    parent->SetMeshUseCase(MeshUseCaseEnum::Floor);
    EXPECT_EQ(child->meshUseCase, MeshUseCaseEnum::Floor);
    parent->SetGenerateBackFace(false);
    EXPECT_FALSE(child->generateBackFace);
    parent->SetUvScale(9);
    EXPECT_EQ(child->uvScale, 9);
}

// One zero bound blocks the whole copy for a child, not just that dimension: neither the width of
// 3 nor the cell count of 9 arrives, and the children keep their starting 1 and 2.
TEST_F(ParentTest, ApplyWithZeroBoundSkipsEveryChildWithOneLineEach) {
    DestructibleParent* parent = MakeParent();
    std::vector<ShardexCustomMesh*> children = {Child(*parent, {0, 0, 0}), Child(*parent, {5, 0, 0})};
    parent->DiscoverChildren(true);
    // Set as fields because the width setter would push 3 into the children at once and hide
    // whether the bulk copy skipped them.
    parent->m_boundScaleX = 3;  // height stays 0
    parent->m_internalScaleX = 9;
    testing_support::LogCapture log;
    parent->ApplyParentPropertiesToChildren();
    EXPECT_EQ(log.CountMessage("Skipping wall generation via parent"), 2);
    for (auto* c : children) {
        EXPECT_EQ(c->boundScaleX, 1);
        EXPECT_EQ(c->internalScaleX, 2);
    }

    parent->m_boundScaleY = 2;
    parent->m_uvOffset = {0.5f, 0.5f};
    parent->m_meshUseCase = MeshUseCaseEnum::Wall;
    // Drops the two skip lines logged above, so the count of 0 speaks for the second run alone.
    log.Clear();
    parent->ApplyParentPropertiesToChildren();
    EXPECT_EQ(log.CountMessage("Skipping wall generation via parent"), 0);
    // The width and cell count refused earlier arrive now without being set again: the parent had
    // kept them, and only the missing height held them back.
    for (auto* c : children) {
        EXPECT_EQ(c->boundScaleX, 3);
        EXPECT_EQ(c->boundScaleY, 2);
        EXPECT_EQ(c->internalScaleX, 9);
        EXPECT_EQ(c->uvOffset.x, 0.5f);
        EXPECT_EQ(c->meshUseCase, MeshUseCaseEnum::Wall);
    }
}

TEST_F(ParentTest, ManagerGeneratesRefreshesAndClearsEveryChildThroughItsParent) {
    DestructibleParent* parent = MakeParent();
    std::vector<ShardexCustomMesh*> children = {Child(*parent, {0, 0, 0}), Child(*parent, {5, 0, 0}),
                                                Child(*parent, {10, 0, 0})};
    // The sizes are given to the parent alone; generation through the manager has to carry them to
    // the three walls.
    SetSizes(*parent, 2, 1, 4, 3);
    auto* manager = engine::GameObject::Create("ShardexManager")->AddComponent<ShardexManager>();
    manager->DiscoverParents();
    ASSERT_EQ(manager->parentObjects.size(), 1u);
    manager->GenerateAll();  // parents preferred
    Frames(1);
    for (auto* c : children) {
        ASSERT_TRUE(c->built());
        // A front and a back face of 4 × 3 shards each make 24.
        EXPECT_EQ(c->cachedShards.size(), 2u * 4 * 3);
    }
    // One wall's count serves as the baseline for all three, which works because they have been
    // through the same steps. At least one more rebuild is required, not exactly one.
    const int before = children[1]->rebuildCount();
    manager->RefreshAllViaParents();
    Frames(1);
    for (auto* c : children) EXPECT_GE(c->rebuildCount(), before + 1);
    manager->ClearAllCacheViaParents();
    // Checked without running a frame: the caches must be empty as soon as the call returns.
    for (auto* c : children) EXPECT_TRUE(c->cachedShards.empty());
}

TEST_F(ParentTest, GenerateAllWithoutParentModeGeneratesRegisteredSurfaces) {
    ShardexCustomMesh* wall = MakeWall();
    auto* manager = engine::GameObject::Create("ShardexManager")->AddComponent<ShardexManager>();
    manager->preferParentsMode = false;
    // With parent mode off, GenerateAll works from the registered surfaces, so this wall, which
    // has no parent, must be registered first.
    manager->GetShardexs();
    manager->GenerateAll();
    Frames(1);
    EXPECT_TRUE(wall->built());
}

// DiscoverParents is deliberately not called first. The parent list is empty, and the call reports
// that with one line instead of searching by itself.
TEST_F(ParentTest, DiscoverParentsChildrenWithoutParentsLogsAnError) {
    auto* manager = engine::GameObject::Create("ShardexManager")->AddComponent<ShardexManager>();
    testing_support::LogCapture log;
    manager->DiscoverParentsChildren();
    EXPECT_EQ(log.CountMessage("Parents not populated yet"), 1);
}

TEST_F(ParentTest, FindClosestChildrenWithNoMeshLeavesTheListsAsTheyWere) {
    DestructibleParent* parent = MakeParent();
    parent->FindClosestChildren();
    EXPECT_TRUE(parent->GetDestructibles().empty());
    EXPECT_TRUE(parent->GetMeshDestructionHitables().empty());
}

// The lone mesh is adopted though it is no child of the parent in the hierarchy. Its missing
// receiver leaves the hitable list empty here, whereas the search over several meshes stores a
// null entry.
TEST_F(ParentTest, FindClosestChildrenWithOneMeshListsIt) {
    DestructibleParent* parent = MakeParent();
    ShardexCustomMesh* only = MakeWall("Only", {3, 0, 0});
    parent->FindClosestChildren();
    ASSERT_EQ(parent->GetDestructibles().size(), 1u);
    EXPECT_EQ(parent->GetDestructibles()[0].get(), only);
    EXPECT_EQ(only->parent.get(), parent);
    EXPECT_TRUE(parent->GetMeshDestructionHitables().empty());
}

// Distances from the parent are 9, 1 and 3, so the search takes 1 and then 3. Being a descendant
// gives no preference: the child discovered earlier drops off the list and ends with no parent
// reference.
TEST_F(ParentTest, FindClosestChildrenOfThreeMeshesPicksTheTwoNearestAnywhereInTheScene) {
    DestructibleParent* parent = MakeParent();
    ShardexCustomMesh* own = Child(*parent, {9, 0, 0});  // a descendant, but the farthest
    parent->DiscoverChildren(true);
    ShardexCustomMesh* nearest = MakeWall("Near", {1, 0, 0});
    ShardexCustomMesh* second = MakeWall("Second", {0, 3, 0});
    auto* nearHit = nearest->gameObject().AddComponent<MeshDestructionHitable>();
    testing_support::LogCapture log;
    parent->FindClosestChildren();
    ASSERT_EQ(parent->GetDestructibles().size(), 2u);
    EXPECT_EQ(parent->GetDestructibles()[0].get(), nearest);
    EXPECT_EQ(parent->GetDestructibles()[1].get(), second);
    EXPECT_EQ(second->parent.get(), parent);
    EXPECT_FALSE(own->parent);
    ASSERT_EQ(parent->GetMeshDestructionHitables().size(), 2u);
    EXPECT_EQ(parent->GetMeshDestructionHitables()[0].get(), nearHit);
    // The null holds the second mesh's place, so both lists share the same indexes. Code walking
    // the hitables must expect null entries.
    EXPECT_FALSE(parent->GetMeshDestructionHitables()[1]);
    EXPECT_EQ(log.CountMessage("(DestructibleParent - FindClosestChildren) Second closest mesh missing "
                               "MeshDestructionHitable component"),
              1);
    EXPECT_EQ(log.CountSubstring("Closest mesh missing"), 0);
}

TEST_F(ParentTest, ValidationGivesAZeroThicknessItsDefaultInParentAndChildren) {
    DestructibleParent* parent = MakeParent();
    std::vector<ShardexCustomMesh*> children = {Child(*parent, {}), Child(*parent, {4, 0, 0})};
    for (auto* c : children) c->boundScaleZ = 0;
    // With the widths equal, the copy that a differing width sets off stays out of play, so the
    // children's 0.05 can only come from the thickness repair.
    parent->m_boundScaleX = 1;  // equal to the children's: no copy of the rest
    parent->DiscoverChildren(true);
    parent->OnValidate();
    EXPECT_FLOAT_EQ(parent->boundScaleZ(), 0.05f);
    for (auto* c : children) EXPECT_FLOAT_EQ(c->boundScaleZ, 0.05f);
}

// No discovery runs beforehand, so validation must fill both lists itself. The child's width of 1
// differs from the parent's 3, which also brings the thickness of 0.1 across.
TEST_F(ParentTest, ValidationFillsEmptyListsAndAlignsChildrenOfAnotherWidth) {
    DestructibleParent* parent = MakeParent();
    ShardexCustomMesh* child = Child(*parent, {});
    parent->m_boundScaleX = 3;
    parent->m_boundScaleZ = 0.1f;
    parent->OnValidate();
    ASSERT_EQ(parent->GetDestructibles().size(), 1u);
    EXPECT_EQ(parent->GetMeshDestructionHitables().size(), 1u);
    EXPECT_EQ(child->boundScaleX, 3);
    EXPECT_FLOAT_EQ(child->boundScaleZ, 0.1f);
}

TEST_F(ParentTest, IslandAndRimFlagsAndFlipReachEveryChild) {
    DestructibleParent* parent = MakeParent();
    std::vector<ShardexCustomMesh*> children = {Child(*parent, {}), Child(*parent, {4, 0, 0})};
    parent->DiscoverChildren(true);
    // The arguments stand for detachIslands, bridgeFacesForIslands and addRimWalls, in that order;
    // the differing last value would expose a mix-up with it.
    parent->Editor_ApplyIslandAndRimSettingsToChildren(true, true, false);
    parent->FlipWalls180();
    for (auto* c : children) {
        EXPECT_TRUE(c->detachIslands);
        EXPECT_TRUE(c->bridgeFacesForIslands);
        EXPECT_FALSE(c->addRimWalls);
        EXPECT_NEAR(c->transform().forward().z, -1, 1e-5);
    }
}

// From the origin both receivers are 2 away and the earlier list entry wins. From x = 1.5 the
// distances are 3.5 and 0.5, so the second wins. An empty list gives null.
TEST_F(ParentTest, ClosestHitableKeepsTheFirstOnATie) {
    DestructibleParent* parent = MakeParent();
    Child(*parent, {-2, 0, 0});
    Child(*parent, {2, 0, 0});
    parent->DiscoverChildren(true);
    auto* from = &engine::GameObject::Create("From")->transform();
    EXPECT_EQ(parent->GetClosestHitable(from), parent->GetMeshDestructionHitables()[0].get());
    from->SetPosition({1.5f, 0, 0});
    EXPECT_EQ(parent->GetClosestHitable(from), parent->GetMeshDestructionHitables()[1].get());
    parent->destructionHitables.clear();
    EXPECT_EQ(parent->GetClosestHitable(from), nullptr);
}

TEST_F(ParentTest, TestHitsBreakShardsOfTheWallAheadOfTheParent) {
    MeshDestructionHitable* hitable = Hitable(10, 10);
    DestructibleParent* parent = MakeParent({0, 0, -2});
    // This wall is never made a child of the parent, so its receiver goes onto the list by hand.
    // The ray starts one unit behind the parent, at -3 for a parent at -2.
    parent->destructionHitables.emplace_back(hitable);
    EXPECT_EQ(parent->GetEditorRay().first.z, -3);
    parent->Editor_TestHitSingle();
    const size_t single = Destroyed(WallOf(*hitable)).size();
    EXPECT_GE(single, 1u);
    parent->Editor_TestHitMultiShard();
    // The destroyed count is cumulative, so exceeding the first result shows that the second test
    // hit broke further shards.
    EXPECT_GT(Destroyed(WallOf(*hitable)).size(), single);
}

}  // namespace
}  // namespace destruction_test
