// The developer scene of the level tools, loaded headless: the parent's three walls generated,
// refreshed and cleared through the manager, the scene's other surfaces built by the manager's
// registry, and a click on the fragmentor's board raising a hole that its rebuild cuts out.
#include <gtest/gtest.h>

#include <cmath>

#include "core/developer_build.hpp"
#include "destruction/destructible_parent.hpp"
#include "destruction/experimental_plane_mesh.hpp"
#include "destruction/shardex_fragmentor_mesh.hpp"
#include "destruction/shardex_manager.hpp"
#include "destruction/shardex_mesh_object.hpp"
#include "destruction/shardex_plane_mesh.hpp"
#include "destruction/test_component_shooting_walls.hpp"
#include "engine/assets.hpp"
#include "engine/camera.hpp"
#include "engine/input.hpp"
#include "engine/mesh.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"
#include "support/log_capture.hpp"
#include "wall_fixture.hpp"

namespace destruction_test {
namespace {

using namespace quelmark::destruction;

// Loads a level whole and drives its parts through the objects found in it by name. The fixture
// loads the scene before each test and keeps the number of errors the load logged. The first test
// works through the parents: they are discovered, then filled with their children, then generated,
// refreshed and cleared. The second turns that mode off, so the manager gathers the surfaces into
// its own registry before it generates. The third goes from the pointer to a shot, then from the
// stored hole to a rebuilt mesh whose area is measured.
class ToolsLevel : public WallTest {
protected:
    // The asset root and the scene file support must be in place before the scene loads. Errors
    // are counted into a field because the log capture ends with this method, before the test body
    // runs.
    void SetUp() override {
        WallTest::SetUp();
        engine::Assets::ResetForTests();
        const char* root = std::getenv("QM_ASSETS_DIR");
        engine::Assets::SetRoot(root ? root : "assets");
        engine::scene_file::Install();
        testing_support::LogCapture log;
        engine::SceneManager::LoadScene("DestructionToolsLevel", engine::LoadSceneMode::Additive);
        Frames(1);
        loadErrors = log.Count(engine::LogType::Error);
    }
    void TearDown() override {
        engine::Assets::ResetForTests();
        WallTest::TearDown();
    }
    // Gives the first component of type T whose object has exactly this name, or null when there
    // is none. The same name can serve for different types: "ShardexManager" is also where the
    // shooting component is looked up.
    template <class T>
    static T* Find(const char* object) {
        for (T* c : engine::FindObjectsOfType<T>(true))
            if (c->gameObject().GetName() == object) return c;
        return nullptr;
    }
    int loadErrors = 0;
};

TEST_F(ToolsLevel, TheParentsWallsAreGeneratedRefreshedAndClearedThroughTheManager) {
    EXPECT_EQ(loadErrors, 0);
    ShardexManager* manager = Find<ShardexManager>("ShardexManager");
    DestructibleParent* parent = Find<DestructibleParent>("WallGroup");
    ASSERT_TRUE(manager && parent);
    // The order matters: children are filled in for the parents already discovered, and generation
    // then walks those children.
    manager->DiscoverParents();
    ASSERT_EQ(manager->parentObjects.size(), 1u);
    manager->PopulateChildrenForParents();
    ASSERT_EQ(parent->destructibles.size(), 3u) << "the plane mesh is no child of the parent";
    manager->GenerateAll();
    Frames(1);
    for (const char* name : {"WallA", "WallB", "WallC"}) {
        auto* wall = Find<ShardexCustomMesh>(name);
        ASSERT_TRUE(wall) << name;
        // Two faces of 8 × 8 shards make 128 for each wall.
        EXPECT_EQ(wall->cachedShards.size(), size_t(2 * 8 * 8)) << name;
        EXPECT_TRUE(wall->built()) << name;
    }
    EXPECT_TRUE(Find<ShardexPlaneMesh>("PlaneMesh")->cachedShards.empty()) << "the parents' path only";
    auto* a = Find<ShardexCustomMesh>("WallA");
    // The flag is set on the cached shard directly, with no hit. The refresh has to carry it into
    // the wall's destroyed set, which is checked only for not being empty.
    a->cachedShards[20].isDestroyed = true;
    manager->RefreshAllViaParents();
    Frames(1);
    EXPECT_FALSE(a->destroyedShardSet().empty());
    manager->ClearAllCacheViaParents();
    EXPECT_TRUE(a->cachedShards.empty());
}

TEST_F(ToolsLevel, TheRegistryBuildsThePlaneAndExperimentalMeshesAndTheMeshObjects) {
    ShardexManager* manager = Find<ShardexManager>("ShardexManager");
    // With this left on, GenerateAll would take the parents' path of the test above, which leaves
    // the plane mesh unbuilt.
    manager->preferParentsMode = false;
    manager->GetShardexs();
    // Seven in all: three walls, one plane mesh, one experimental plane and two mesh objects.
    EXPECT_EQ(manager->meshObjects.size(), 3u + 1 + 1 + 2);
    testing_support::LogCapture log;
    manager->GenerateAll();
    Frames(1);
    auto* plane = Find<ShardexPlaneMesh>("PlaneMesh");
    EXPECT_EQ(plane->cachedShards.size(), 132u);
    EXPECT_TRUE(log.Contains("[MeshGen] Generated 132 shards"));
    auto* experimental = Find<ExperimentalPlaneMesh>("ExperimentalPlane");
    // Part of this surface's work runs in the background, so it is brought to its end before the
    // upload is counted.
    experimental->CompleteWork();
    EXPECT_EQ(experimental->uploadCount(), 1);
    for (const char* name : {"MeshCube", "PlaneCube"}) {
        auto* o = Find<ShardexMeshObject>(name);
        ASSERT_TRUE(o) << name;
        EXPECT_EQ(o->facesInMesh.size(), 6u) << name;
        // The shards of the faces are made before the planes are generated from them. Only the
        // first of the six faces is then checked for triangles.
        o->CreateShardsInFaces();
        o->GeneratePlaneN();
        EXPECT_FALSE(o->facesInMesh[0].triangles.empty()) << name;
    }
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

TEST_F(ToolsLevel, AClickOnTheBoardRaisesAHoleThatTheFragmentorsRebuildCutsOut) {
    auto* fragmentor = Find<ShardexFragmentorMesh>("Fragmentor");
    auto* camera = Find<engine::Camera>("Camera");
    ASSERT_TRUE(fragmentor && camera);
    // The board's point is turned into a screen position, so the shot has to find its way back to
    // x 0.3 and y 0.8. That checks the camera's projection both ways.
    const engine::Vector3 at = camera->WorldToScreenPoint({0.3f, 0.8f, -3});
#if QM_DEVELOPER_BUILD
    engine::InputInjector::MouseMove({at.x, at.y});
    engine::InputInjector::MouseButtonDown(0);
    Frames(1);
    EXPECT_TRUE(fragmentor->fragmentList.empty()) << "the release shoots";
    engine::InputInjector::MouseButtonUp(0);
    Frames(1);
#else
    // Other builds read no click: the shot is taken straight away.
    Find<TestComponentShootingWalls>("ShardexManager")->Shoot({at.x, at.y});
#endif
    ASSERT_EQ(fragmentor->fragmentList.size(), 1u);
    const FragmentBlock& hole = fragmentor->fragmentList[0];
    EXPECT_NEAR(hole.vectorCenterPoints[0].x, 0.3f, 0.01f);  // the pointer stands on whole pixels
    EXPECT_NEAR(hole.vectorCenterPoints[0].y, 0.8f, 0.01f);
    // A full turn is about 6.283, so angles 0, 0.2 and on to 6.2 fit in it: 31 steps after the
    // first point, 32 points.
    EXPECT_EQ(hole.vectorWorldPoints.size(), 32u) << "a step of 0.2 round the circle";
    fragmentor->RefreshMeshButton();
    ASSERT_TRUE(fragmentor->generatedMesh);
    double area = 0;
    // The mesh's area is the sum of half the cross product's length for each triangle. Lengths
    // have no sign, so overlapping triangles add to the sum instead of cancelling out, and a wrong
    // cut shows up.
    const auto& v = fragmentor->generatedMesh->vertices();
    const auto& t = fragmentor->generatedMesh->triangles();
    for (size_t i = 0; i + 2 < t.size(); i += 3)
        area += engine::Vector3::Cross(v[size_t(t[i + 1])] - v[size_t(t[i])], v[size_t(t[i + 2])] - v[size_t(t[i])])
                    .magnitude() / 2;
    // The sign of the area depends on which way round the points run, so only its size is used.
    const double holeArea = std::fabs(platform::SignedArea(
        ShardexFragmentorMesh::ConvertToMyVector2(hole.vectorWorldPoints, AxisType::axisZ)));
    // Guards the next check: with a hole of almost no area, an uncut board of 16 would pass it
    // too.
    EXPECT_GT(holeArea, 0.1);
    EXPECT_NEAR(area, 16 - holeArea, 1e-3);
}

}  // namespace
}  // namespace destruction_test
