/*
 * Exercises the influence grid from its lattice arithmetic through the build to lookups and
 * scoring. The fixture bakes a small world; CreateGrid then samples the mesh in slices over
 * several frames and links neighbouring cells afterwards, and lookups by position answer once
 * gridIsGenerated is set. The Cell objects are shared state: scoring calls write modifierValue
 * into the same cells that CellAt and the radius lookup return, so the tests read results straight
 * from them. Tests that loop over several worlds reset the runtime for each one, so no earlier
 * grid or wall stays in the scene.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ai/ai_types.hpp"
#include "ai/navigation/cell.hpp"
#include "ai/grid_world.hpp"
#include "engine/log.hpp"

namespace {

using namespace ai_test;
using quelmark::ai::RoundHalfToEven;

// ---------------------------------------------------------------- lattice and rounding

TEST(InfluenceRounding, HalvesGoToTheEvenNeighbour) {
    // An exact half goes to the even side, so 2.5 gives 2 while 3.5 gives 4; other values go to
    // the nearest integer. The -0.5 case accepts either zero, because -0.0 == 0 in floating point.
    const struct {
        double in, out;
    } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {2.4, 2}, {2.6, 3}, {0.5, 0}, {1.5, 2}, {-0.5, -0}, {7, 7}};
    for (const auto& c : cases) EXPECT_EQ(RoundHalfToEven(c.in), c.out) << c.in;
    Cell cell;
    cell.position = {2.5f, -2.5f, 3.5f};
    EXPECT_EQ(cell.RoundPosition(), (Vector3{2, -2, 4}));
}

class LatticeTest : public GridTest {};

TEST_F(LatticeTest, BoundsGiveTheSizesAndAPlaceIndexDecodesBack) {
    // No navigation mesh: the lattice is laid, no place holds a cell.
    auto* g = engine::GameObject::Create("grid")->AddComponent<ProceduralInfluenceGrid>();
    // The bounds span 40.9 x 7.5 x 20, and a partly covered place counts as a whole one, giving 41
    // x 8 x 20. The third vertex lies inside the bounds and must not change them.
    g->vertices = {{-10.2f, 0, 5}, {30.7f, 7.5f, 25}, {0, 3, 10}};
    g->GenerateInfluenceGrid();
    Frames(20);
    ASSERT_TRUE(g->gridIsGenerated);
    EXPECT_EQ(g->gridSizeX, 41);
    EXPECT_EQ(g->gridSizeY, 8);
    EXPECT_EQ(g->gridSizeZ, 20);
    EXPECT_EQ(g->cellCount(), 0u);

    Cell origin, place;
    origin.gridIndex = 0;
    place.gridIndex = 3 + g->gridSizeX * (2 + 1 * g->gridSizeY);
    EXPECT_EQ(place.gridIndex, 413);
    // 14 x min(3, 1) + 10 x (|3 - 1| + 2): the place decodes back to (3, 2, 1).
    EXPECT_EQ(g->GetDistance(origin, place), 54);

    int x = 0, y = 0, z = 0;
    // Each axis takes the offset from the lower bound and rounds it down: -7.0 + 10.2 = 3.2 gives
    // 3, and 6.2 - 5 = 1.2 gives 1.
    g->GetXYZ(Vector3{-7.0f, 2.5f, 6.2f}, x, y, z);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 2);
    EXPECT_EQ(z, 1);
    // No clamping.
    g->GetXYZ(Vector3{-20, -1, 100}, x, y, z);
    // Rounding goes down, not towards zero: -20 + 10.2 = -9.8 gives -10, where an int cast would
    // give -9. A caller that indexes with the result has to check the range first.
    EXPECT_EQ(x, -10);
    EXPECT_EQ(y, -1);
    EXPECT_EQ(z, 95);
    const Vector3 centre = g->GetXYZ(3, 2, 1);
    EXPECT_NEAR(centre.x, -6.7f, 1e-4f);
    EXPECT_NEAR(centre.y, 2.5f, 1e-4f);
    EXPECT_NEAR(centre.z, 6.5f, 1e-4f);
    EXPECT_EQ(g->GetXYZ(Vector3{-6.9f, 2.1f, 6.9f}), centre);
}

TEST_F(LatticeTest, BadMapsLogOneErrorAndLeaveTheGridNotGenerated) {
    const struct {
        const char* name;
        bool mesh;
        // At 0.005 the mesh of about 15 x 1.5 x 15 m would need some 3000 x 300 x 3000 places, 2.7
        // billion, more than a 32-bit int can number.
        float cellSize;
        const char* part;
    } cases[] = {
        {"no mesh", false, 1.0f, "has no triangles"},
        {"zero cell", true, 0.0f, "is not a positive number"},
        {"negative cell", true, -1.0f, "is not a positive number"},
        {"NaN cell", true, std::numeric_limits<float>::quiet_NaN(), "is not a positive number"},
        {"infinite cell", true, std::numeric_limits<float>::infinity(), "is not a positive number"},
        {"too many places", true, 0.005f, "places; no grid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Runtime::Reset();
        log.Clear();
        if (c.mesh) FloorAndPlatform();
        ProceduralInfluenceGrid* g = MakeGrid();
        g->cellSize = c.cellSize;
        if (!c.mesh) engine::Destroy(engine::FindObjectOfType<engine::NavMeshSurface>());
        Frames(1);
        // These builds must not set gridIsGenerated, so the low limit ends the wait after 5 frames
        // instead of the default 200.
        Build(g, 5);
        EXPECT_FALSE(g->gridIsGenerated);
        EXPECT_EQ(log.Count(engine::LogType::Error), 1);
        EXPECT_EQ(log.CountSubstring("'InfluenceGrid'"), 1);
        EXPECT_EQ(log.CountSubstring(c.part), 1);
        EXPECT_EQ(log.CountMessage("Influence Grid Generated"), 0);
        EXPECT_EQ(g->cellCount(), 0u);
    }
}

// ---------------------------------------------------------------- the build

TEST_F(GridTest, TheBuildSpansFramesWithAtMostABatchOfSlicesEachAndLinksOnce) {
    FloorAndPlatform();
    ProceduralInfluenceGrid* g = MakeGrid(3);
    g->CreateGrid();
    EXPECT_EQ(log.CountMessage("Generating Influence Grid"), 1);
    ASSERT_EQ(g->gridSizeX, 15);
    ASSERT_EQ(g->gridSizeY, 2);
    ASSERT_EQ(g->gridSizeZ, 15);
    int frames = 0, sampled = g->sampledSlices(), linked = g->linkedSlices();
    // CreateGrid runs the first batch itself, before a frame passes, so 3 of the 15 slices are
    // sampled on return. That leaves 4 batches of sampling and 5 of linking, the 9 frames expected
    // below.
    EXPECT_EQ(sampled, 3);
    EXPECT_EQ(linked, 0);
    while (!g->gridIsGenerated && frames < 50) {
        Frames(1);
        ++frames;
        EXPECT_LE(g->sampledSlices() - sampled, 3);
        EXPECT_LE(g->linkedSlices() - linked, 3);
        // Linking may not begin until the last slice is sampled, or a cell would miss neighbours
        // that do not exist yet.
        if (g->linkedSlices() > 0) {
            EXPECT_EQ(g->sampledSlices(), 15);
        }
        sampled = g->sampledSlices();
        linked = g->linkedSlices();
        EXPECT_EQ(log.CountMessage("Influence Grid Generated"), g->gridIsGenerated ? 1 : 0);
    }
    ASSERT_TRUE(g->gridIsGenerated);
    // Five batches of sampling, then five of linking.
    EXPECT_GE(frames, 9);
    EXPECT_EQ(g->linkedSlices(), 15);

    // Floor cells on layer 0, the platform's on layer 1, each at its mesh point.
    const Cell* floorCell = g->CellAt(2, 0, 2);
    ASSERT_NE(floorCell, nullptr);
    EXPECT_NEAR(floorCell->position.y, 0, 0.15f);
    EXPECT_EQ(floorCell->gridIndex, 2 + 15 * (0 + 2 * 2));
    EXPECT_EQ(floorCell->modifierValue, 0);
    const Cell* platformCell = g->CellAt(12, 1, 12);
    ASSERT_NE(platformCell, nullptr);
    EXPECT_NEAR(platformCell->position.y, 1.5f, 0.15f);
    EXPECT_EQ(g->CellAt(2, 1, 2), nullptr);
    // An open floor cell reaches its 8 neighbours on its own layer, in direction order.
    ASSERT_EQ(floorCell->neighbors.size(), 8u);
    EXPECT_EQ(floorCell->neighbors.front(), g->CellAt(1, 0, 1));
    EXPECT_EQ(floorCell->neighbors.back(), g->CellAt(3, 0, 3));

    // A second start re-reads the triangulation and builds nothing.
    const size_t cells = g->cellCount();
    // Emptying the vertices first makes the second read visible: they come back filled, while the
    // cell count and both message counts stay as they were.
    g->vertices.clear();
    g->CreateGrid();
    Frames(3);
    EXPECT_FALSE(g->vertices.empty());
    EXPECT_EQ(g->cellCount(), cells);
    EXPECT_EQ(log.CountMessage("Generating Influence Grid"), 1);
    EXPECT_EQ(log.CountMessage("Influence Grid Generated"), 1);
}

TEST_F(GridTest, AWallOnTheBlockingMaskBreaksALinkBothWays) {
    const struct {
        const char* name;
        // Layer 5 is outside kBlocking, so that wall stands in the same place but must not cut
        // links.
        int wallLayer;
        bool linked;
    } cases[] = {
        {"static world wall", engine::PhysicsLayers::StaticWorld, false},
        {"barricade", engine::PhysicsLayers::Barricade, false},
        {"wall on another layer", 5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Runtime::Reset();
        FloorAndPlatform();
        WallAcross(c.wallLayer);
        ProceduralInfluenceGrid* g = MakeGrid();
        Build(g);
        ASSERT_TRUE(g->gridIsGenerated);
        // Places 6 and 7 centre on x -0.75 and 0.25, on either side of the wall.
        const Cell* west = g->CellAt(6, 0, 3);
        const Cell* east = g->CellAt(7, 0, 3);
        ASSERT_NE(west, nullptr);
        ASSERT_NE(east, nullptr);
        // Each cell keeps its own neighbour list, so a link is two entries and a wall has to
        // prevent both. The diagonal to (7, 0, 4) crosses the wall too.
        EXPECT_EQ(Linked(west, east), c.linked);
        EXPECT_EQ(Linked(east, west), c.linked);
        EXPECT_EQ(Linked(west, g->CellAt(7, 0, 4)), c.linked);
        EXPECT_EQ(Linked(g->CellAt(7, 0, 4), west), c.linked);
        EXPECT_TRUE(Linked(west, g->CellAt(5, 0, 3)));
        EXPECT_TRUE(Linked(east, g->CellAt(8, 0, 3)));
    }
}

TEST_F(GridTest, CellsOnDifferentHeightsAreNotLinkedThroughTheSideBetweenThem) {
    ProceduralInfluenceGrid* g = BuiltWorld();
    ASSERT_TRUE(g->gridIsGenerated);
    ASSERT_NE(g->CellAt(12, 1, 12), nullptr);
    int platformCells = 0;
    for (int x = 0; x < g->gridSizeX; ++x)
        for (int z = 0; z < g->gridSizeZ; ++z) {
            if (const Cell* up = g->CellAt(x, 1, z)) {
                ++platformCells;
                // A height of 1.0 separates the floor near 0 from the platform near 1.5.
                for (const Cell* n : up->neighbors) EXPECT_GT(n->position.y, 1.0f);
            }
            if (const Cell* down = g->CellAt(x, 0, z)) {
                for (const Cell* n : down->neighbors) EXPECT_LT(n->position.y, 1.0f);
            }
        }
    EXPECT_GE(platformCells, 4);
    EXPECT_TRUE(Linked(g->CellAt(12, 1, 12), g->CellAt(13, 1, 13)));
}

// ---------------------------------------------------------------- lookups

TEST_F(GridTest, FindCellByPositionClampsThenScansTheSmallestBoxHoldingACell) {
    FloorAndPlatform();
    ProceduralInfluenceGrid* g = MakeGrid();
    g->CreateGrid();
    log.Clear();
    // CreateGrid has already sampled its first batch, yet lookups answer null until the whole
    // build, links included, is finished.
    EXPECT_EQ(g->FindCellByPosition({0, 0, 0}), nullptr);
    EXPECT_EQ(log.CountMessage("Grid is not generated yet."), 1);
    g->SetCellModifier({0, 0, 0}, 5);
    EXPECT_EQ(log.CountMessage("No cell found at this position."), 1);
    for (int i = 0; i < 50 && !g->gridIsGenerated; ++i) Frames(1);
    ASSERT_TRUE(g->gridIsGenerated);

    const struct {
        const char* name;
        Vector3 at;
        int x, y, z;
    } cases[] = {
        {"inside its place", FloorPoint(*g, 4, 9), 4, 0, 9},
        {"below and beside: the corner place", {-100, -100, -100}, 0, 0, 0},
        {"beside on x", {100, 0.2f, -6.8f}, 14, 0, 0},
        // Clamped to (7, 1, 7), empty: the first of the box 6..8 in x, y, z order.
        {"high above the middle", {0, 100, 0}, 6, 0, 6},
        {"on the platform", {5.2f, 1.5f, 5.2f}, 12, 1, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(g->FindCellByPosition(c.at), g->CellAt(c.x, c.y, c.z));
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Clamping cannot repair NaN, and converting NaN or infinity to an integer is undefined in
    // C++, so such positions have to be refused before a place is computed.
    EXPECT_EQ(g->FindCellByPosition({nan, 0, 0}), nullptr);
    EXPECT_EQ(g->FindCellByPosition({0, std::numeric_limits<float>::infinity(), 0}), nullptr);

    g->SetCellModifier(FloorPoint(*g, 4, 9), 33);
    EXPECT_EQ(g->CellAt(4, 0, 9)->modifierValue, 33);
}

TEST_F(GridTest, GetCellsByRadiusScansTheClampedBoxInOrder) {
    ProceduralInfluenceGrid* g = BuiltWorld();
    ASSERT_TRUE(g->gridIsGenerated);
    const struct {
        const char* name;
        Vector3 at;
        int radius;
        // Unlike FindCellByPosition, this lookup neither pulls an outside centre onto the lattice
        // nor widens an empty box. The box is just cut at the edges: radius 1 about the corner
        // place leaves 2 x 2 = 4 cells, and a negative radius leaves none.
        size_t count;
    } cases[] = {
        {"radius 0", FloorPoint(*g, 3, 3), 0, 1},
        {"radius 0 on an empty place", g->GetXYZ(3, 1, 3), 0, 0},
        {"radius 1 on the floor", FloorPoint(*g, 3, 3), 1, 9},
        {"radius 1 at the corner", FloorPoint(*g, 0, 0), 1, 4},
        {"wholly outside", {100, 0, 100}, 2, 0},
        {"negative radius", FloorPoint(*g, 3, 3), -1, 0},
        {"not finite", {std::numeric_limits<float>::quiet_NaN(), 0, 0}, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(g->GetCellsByRadius(c.at, c.radius).size(), c.count);
    }
    const std::vector<Cell*> box = g->GetCellsByRadius(FloorPoint(*g, 3, 3), 1);
    ASSERT_EQ(box.size(), 9u);
    // x varies slowest and z fastest, so with one layer filled, entry 3 is the first cell of the
    // second x column. influence_search_test.cpp picks cells out of such boxes by their position
    // in the list and depends on this order.
    EXPECT_EQ(box[0], g->CellAt(2, 0, 2));
    EXPECT_EQ(box[1], g->CellAt(2, 0, 3));
    EXPECT_EQ(box[3], g->CellAt(3, 0, 2));
    EXPECT_EQ(box[8], g->CellAt(4, 0, 4));
}

// ---------------------------------------------------------------- influence

TEST_F(GridTest, DistanceInfluenceIsRoundedAndLiftedByTheHeightWeight) {
    ProceduralInfluenceGrid* g = BuiltWorld();
    ASSERT_TRUE(g->gridIsGenerated);
    Cell* floorCell = g->CellAt(3, 0, 3);
    Cell* platformCell = g->CellAt(12, 1, 12);
    ASSERT_NE(floorCell, nullptr);
    ASSERT_NE(platformCell, nullptr);
    const Vector3 beside = floorCell->position + Vector3{0, 0, 0.5f};
    const struct {
        const char* name;
        Cell* cell;
        Vector3 at;
        // The score is max / (distance + 1), multiplied by 1 + height difference x yWeight, then
        // rounded half to even. At distance 0.5 that is 350 / 1.5 = 233.3, and on the same height
        // the weight has no effect. For the cell one unit up it is 200 / 2 = 100, times 1 + 999,
        // which makes 100000.
        int max, yWeight, value;
    } cases[] = {
        {"5 at distance 1: 2.5 to even", floorCell, floorCell->position + Vector3{1, 0, 0}, 5, 0, 2},
        {"7 at distance 1: 3.5 to even", floorCell, floorCell->position + Vector3{1, 0, 0}, 7, 0, 4},
        {"at the point", floorCell, floorCell->position, 350, 0, 350},
        {"at 0.5 with a weight on the same height", floorCell, beside, 350, 999, 233},
        {"one unit up, score 100, weight 999", platformCell, platformCell->position - Vector3{0, 1, 0}, 200, 999,
         100000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g->AssignValuesToCellsInRadius(c.at, 1, c.max, c.yWeight);
        EXPECT_EQ(c.cell->modifierValue, c.value);
    }
    // Cells outside the cube keep their values.
    g->SetCellModifier(FloorPoint(*g, 6, 3), 77);
    g->AssignValuesToCellsInRadius(floorCell->position, 2, 350, 0);
    EXPECT_EQ(g->CellAt(6, 0, 3)->modifierValue, 77);
    EXPECT_EQ(g->CellAt(5, 0, 3)->modifierValue, 117);  // 350 / 3
}

TEST_F(GridTest, AVisibilityWriteScoresOnlySeenCellsAndTheRestKeepTheirValues) {
    FloorAndPlatform();
    WallAcross(engine::PhysicsLayers::StaticWorld);
    ProceduralInfluenceGrid* g = MakeGrid();
    Build(g);
    ASSERT_TRUE(g->gridIsGenerated);
    Cell* near = g->CellAt(5, 0, 3);
    Cell* far = g->CellAt(7, 0, 3);
    ASSERT_NE(near, nullptr);
    ASSERT_NE(far, nullptr);
    // 42 marks a cell that is inside the radius but behind the wall: an unseen cell must be
    // skipped, not reset to 0.
    far->modifierValue = 42;
    g->AssignValuesToCellsByVisibility(near->position, 2, kBlocking, 350, 0.5f);
    EXPECT_EQ(near->modifierValue, 350);
    EXPECT_EQ(g->CellAt(4, 0, 3)->modifierValue, 175);
    EXPECT_EQ(far->modifierValue, 42);
    const Cell* byTheWall = g->CellAt(6, 0, 3);
    EXPECT_EQ(byTheWall->modifierValue,
              quelmark::ai::RoundedInfluence(350.0 / (engine::Vector3::Distance(near->position, byTheWall->position) + 1)));
    for (const Vector3& seen : g->debugVisibleCells) EXPECT_LT(seen.x, -0.25f);
    EXPECT_EQ(g->debugVisibleCells.size(), 20u);  // places 3..6 (x) by 1..5 (z), west of the wall
    EXPECT_FALSE(ProceduralInfluenceGrid::IsCellVisible(near->position, far->position, kBlocking, 0.5f));
    // With mask 0 nothing can block the view, so the same two cells see each other in spite of the
    // wall.
    EXPECT_TRUE(ProceduralInfluenceGrid::IsCellVisible(near->position, far->position, 0, 0.5f));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(ProceduralInfluenceGrid::IsCellVisible({nan, 0, 0}, far->position, 0, 0.5f));
    // A position that is not finite still clears the visible list left by the call before, while
    // the scores already written stay.
    g->AssignValuesToCellsByVisibility({nan, 0, 0}, 2, kBlocking, 350, 0.5f);
    EXPECT_TRUE(g->debugVisibleCells.empty());
    EXPECT_EQ(near->modifierValue, 350);
}

TEST_F(GridTest, DebugTextsAreDestroyed) {
    auto* g = engine::GameObject::Create("grid")->AddComponent<ProceduralInfluenceGrid>();
    // The Ref reads null once its object is destroyed, so the check after the frame proves that
    // the label itself went, not just its list entry.
    engine::Ref<engine::GameObject> label(engine::GameObject::Create("label"));
    g->debugTextMeshList.push_back(label);
    g->DestroyDebugText();
    Frames(1);
    EXPECT_TRUE(g->debugTextMeshList.empty());
    EXPECT_EQ(label.get(), nullptr);
}

}  // namespace

namespace {

using namespace ai_test;

TEST_F(GridTest, AMapsSettingsAttachTheGridWhichTakesThem) {
    quelmark::ai::RegisterAITypes();
    auto* go = engine::GameObject::Create("InfluenceGrid");
    // The object stays inactive while the settings are filled in, because the grid is attached and
    // takes its values when the object is activated.
    go->SetActive(false);
    auto* settings = go->AddComponent<quelmark::MapInfluenceGrid>();
    settings->cellSize = 2;
    settings->genBatchSize = 4;
    settings->gridOffset = {0, -0.5f, 0};
    settings->defaultBlockingLayermask = kBlocking;
    go->SetActive(true);
    auto* g = go->GetComponent<ProceduralInfluenceGrid>();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->cellSize, 2);
    EXPECT_EQ(g->genBatchSize, 4);
    EXPECT_EQ(g->gridOffset, (Vector3{0, -0.5f, 0}));
    EXPECT_EQ(g->defaultBlockingLayermask, kBlocking);
    // It is the loaded map's grid the scene loaders start.
    FloorAndPlatform();
    nav_test::Surface();
    quelmark::StartLoadedMapInfluenceGrid();
    EXPECT_EQ(log.CountMessage("Generating Influence Grid"), 1);
    EXPECT_EQ(go->GetComponents<ProceduralInfluenceGrid>().size(), 1u);
    // With the map's object gone there is no grid to start, so the second call must do nothing and
    // the message count stays at 1.
    engine::Destroy(go);
    Frames(1);
    quelmark::StartLoadedMapInfluenceGrid();
    EXPECT_EQ(log.CountMessage("Generating Influence Grid"), 1);
}

}  // namespace
