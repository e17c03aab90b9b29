// The "Subway" map through the scene loader: its grid builds over frames after the load, and a
// restricted search from the attackers' road spawn to the east room's bomb site walks linked
// cells around a block of influence written by a visibility score.

#include <gtest/gtest.h>

#include <string>

#include "ai/ai_types.hpp"
#include "core/core_types.hpp"
#include "core/packaged_level.hpp"
#include "engine/physics_layers.hpp"
#include "engine/scene_file.hpp"
#include "match/match_types.hpp"
#include "match/spawn_point_logic.hpp"
#include "support/asset_fixture.hpp"
#include "support/least_scene_loader.hpp"

namespace {

using namespace quelmark;
using ai::Cell;
using ai::ProceduralInfluenceGrid;
using engine::Vector3;

class SubwayInfluence : public testing_support::AuthoredAssetsTest {};

template <class T>
Vector3 PointNamed(const std::string& name) {
    for (T* p : engine::FindObjectsOfType<T>(true))
        if (p->gameObject().GetName() == name) return p->transform().position();
    ADD_FAILURE() << "no spawn point " << name;
    return Vector3::zero();
}

TEST_F(SubwayInfluence, TheLoadedMapBuildsItsGridAndASearchWalksAroundHighInfluence) {
    RegisterCoreTypes();
    match::RegisterMatchTypes();
    ai::RegisterAITypes();
    engine::scene_file::Install();
    PackagedLevel level;
    level.name = "Subway";
    level.mapName = "Subway";
    level.scenesPack.emplace_back("Subway");
    testing_support::LeastSceneLoader* loader = testing_support::LeastSceneLoader::instance();
    ASSERT_NE(loader, nullptr);
    loader->Load(&level);

    ProceduralInfluenceGrid* grid = nullptr;
    int frames = 0;
    for (; frames < 600 && !(grid && grid->gridIsGenerated); ++frames) {
        Frames(1);
        if (!grid) grid = engine::FindObjectOfType<ProceduralInfluenceGrid>();
    }
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(grid->gridIsGenerated);
    EXPECT_EQ(log.CountMessage("Generating Influence Grid"), 1);
    EXPECT_EQ(log.CountMessage("Influence Grid Generated"), 1);
    // At most ten of about 80 slices a frame, sampled and then linked.
    EXPECT_GE(frames, 2 * (grid->gridSizeX / grid->genBatchSize));
    EXPECT_GT(grid->cellCount(), 3000u);

    const Vector3 spawn = PointNamed<match::CQBAttackerSpawnPointLogic>("AttackerSpawnRoad");
    const Vector3 site = PointNamed<match::CQBDefenderSpawnPointLogic>("DefenderSpawnEastRoom");
    const uint32_t blocking = engine::PhysicsLayers::MaskOf(engine::PhysicsLayers::StaticWorld) |
                              engine::PhysicsLayers::MaskOf(engine::PhysicsLayers::Barricade);
    // A threat on the straight line between the road and the building's south door.
    grid->AssignValuesToCellsByVisibility({0, 0.1f, -20}, 3, blocking, 350, 0.5f);
    ASSERT_GT(grid->debugVisibleCells.size(), 20u);

    std::vector<Cell*> path;
    ASSERT_TRUE(grid->FindPathIntersect(spawn, site, 20, path));
    ASSERT_GT(path.size(), 10u);
    const Cell* previous = grid->FindCellByPosition(spawn);
    for (const Cell* c : path) {
        bool linked = false;
        for (const Cell* n : previous->neighbors) linked = linked || n == c;
        EXPECT_TRUE(linked) << c->position.x << " " << c->position.z;
        EXPECT_EQ(c->modifierValue, 0) << c->position.x << " " << c->position.z;
        previous = c;
    }
    EXPECT_EQ(path.back(), grid->FindCellByPosition(site));
    // Into the building through a door or a window.
    bool inside = false;
    for (const Cell* c : path) inside = inside || (c->position.z > -5 && c->position.z < 5 && c->position.x < 13);
    EXPECT_TRUE(inside);
}

}  // namespace
