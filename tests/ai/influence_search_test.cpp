/*
 * Tests what runs on top of the influence grid: the heap that orders cells, the lattice distance,
 * the two path searches, the random picks and the distance sorts, plus the overlay lines of a path
 * in developer builds. These work on shared Cell objects: searches and sorts leave costs in the
 * cells, and influence set by a test steers the calls after it. The searches report a missing
 * route as an empty optional and a route within one cell as an empty path, so callers have to tell
 * the two apart.
 */
#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "ai/grid_world.hpp"
#include "ai/navigation/heap_sort.hpp"
#include "core/developer_build.hpp"
#include "core/helpers.hpp"
#include "engine/log.hpp"
#include "engine/random.hpp"

namespace {

using namespace ai_test;
using quelmark::ai::HeapSort;

Cell Costed(int g, int h, int modifier = 0) {
    Cell c;
    c.gCost = g;
    c.hCost = h;
    c.modifierValue = modifier;
    return c;
}

// ---------------------------------------------------------------- the heap

TEST(HeapSortTest, CellsComeOutByFCostThenHCost) {
    // The gCost and hCost of d make just 25, less than c's 29, so c coming out first shows that
    // the modifier counts in the order too.
    Cell a = Costed(20, 10), b = Costed(10, 20), c = Costed(19, 10), d = Costed(5, 20, 10), e = Costed(0, 40);
    HeapSort<Cell> heap(5);
    for (Cell* cell : {&b, &a, &e, &d, &c}) heap.Add(cell);
    EXPECT_EQ(heap.Count(), 5);
    EXPECT_EQ(heap.RemoveFirst(), &c);  // fCost 29
    EXPECT_EQ(heap.RemoveFirst(), &a);  // 30 / hCost 10
    const Cell* next = heap.RemoveFirst();
    EXPECT_TRUE(next == &b || next == &d);  // 30 / 20, both
    heap.RemoveFirst();
    EXPECT_EQ(heap.RemoveFirst(), &e);
    EXPECT_EQ(heap.Count(), 0);
}

TEST(HeapSortTest, UpdateItemRaisesACellWhoseCostFell) {
    Cell a = Costed(10, 0), b = Costed(20, 0), c = Costed(30, 0);
    HeapSort<Cell> heap(3);
    for (Cell* cell : {&a, &b, &c}) heap.Add(cell);
    // The heap holds pointers, so the new cost applies at once while the cell keeps its old slot;
    // without UpdateItem the order would be broken and a would still come out first.
    c.gCost = 1;
    heap.UpdateItem(&c);
    EXPECT_EQ(heap.RemoveFirst(), &c);
    EXPECT_EQ(heap.RemoveFirst(), &a);
}

TEST(HeapSortTest, ContainsAnswersFromTheCellsOwnSlot) {
    Cell a = Costed(1, 0), b = Costed(2, 0), c = Costed(3, 0);
    // The slot number lives in the cell, so a cell can be tracked by one heap at a time; adding it
    // to a second heap overwrites the slot the first one relies on.
    HeapSort<Cell> first(3), second(3);
    first.Add(&a);
    first.Add(&b);
    second.Add(&c);
    EXPECT_TRUE(first.Contains(&a));
    EXPECT_TRUE(first.Contains(&b));
    // c's slot 0 is left from the other heap: this heap holds a there.
    EXPECT_FALSE(first.Contains(&c));
    EXPECT_TRUE(second.Contains(&c));
    first.RemoveFirst();
    EXPECT_FALSE(first.Contains(&a));  // its slot is past the count now
    testing_support::LogCapture log;
    c.HeapIndex = -1;
    EXPECT_FALSE(second.Contains(&c));
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
}

// ---------------------------------------------------------------- distance

class SearchTest : public GridTest {};

TEST_F(SearchTest, TheLatticeDistanceCounts14PerDiagonalAnd10PerStepOrLayer) {
    auto* g = engine::GameObject::Create("grid")->AddComponent<ProceduralInfluenceGrid>();
    g->vertices = {{-10.2f, 0, 5}, {30.7f, 7.5f, 25}};
    g->GenerateInfluenceGrid();
    ASSERT_EQ(g->gridSizeX, 41);
    const auto at = [&](int x, int y, int z) {
        Cell c;
        c.gridIndex = x + g->gridSizeX * (y + z * g->gridSizeY);
        return c;
    };
    const struct {
        // The distance is 14 x min(dx, dz) + 10 x (|dx - dz| + dy), so the far corner costs 266 +
        // 280 = 546. A layer change does not merge into a diagonal: (1, 1, 0) costs 20, not 14.
        int x, y, z, distance;
    } cases[] = {{3, 2, 1, 54}, {1, 0, 0, 10}, {0, 1, 0, 10}, {0, 0, 1, 10}, {1, 0, 1, 14},
                 {1, 1, 0, 20}, {1, 1, 1, 24}, {0, 0, 0, 0},  {40, 7, 19, 14 * 19 + 10 * (21 + 7)}};
    const Cell origin = at(0, 0, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.z);
        EXPECT_EQ(g->GetDistance(origin, at(c.x, c.y, c.z)), c.distance);
        EXPECT_EQ(g->GetDistance(at(c.x, c.y, c.z), origin), c.distance);
    }
}

// ---------------------------------------------------------------- searches

TEST_F(SearchTest, StartAndGoalInOneCellGiveAnEmptyPath) {
    ProceduralInfluenceGrid* g = BuiltWorld();
    ASSERT_TRUE(g->gridIsGenerated);
    const Vector3 p = FloorPoint(*g, 3, 3);
    auto full = g->FindPath(p, p + Vector3{0.2f, 0, 0.2f});
    ASSERT_TRUE(full.has_value());
    EXPECT_TRUE(full->empty());
    auto restricted = g->FindPathIntersect(p, p, 2);
    ASSERT_TRUE(restricted.has_value());
    EXPECT_TRUE(restricted->empty());
}

TEST_F(SearchTest, AnOpenFloorPathIsLinkedCellByCellToTheGoal) {
    ProceduralInfluenceGrid* g = BuiltWorld();
    ASSERT_TRUE(g->gridIsGenerated);
    const Cell* start = g->CellAt(1, 0, 1);
    const Cell* goal = g->CellAt(6, 0, 3);
    // -1 is this test's own mark for the full search, while 3 is a real radius for the restricted
    // one; both must find an equally cheap route.
    for (int radius : {-1, 3}) {
        SCOPED_TRACE(radius);
        auto path = radius < 0 ? g->FindPath(start->position, goal->position)
                               : g->FindPathIntersect(start->position, goal->position, radius);
        ASSERT_TRUE(path.has_value());
        // Two diagonals and three straight steps.
        ASSERT_EQ(path->size(), 5u);
        EXPECT_EQ(path->back(), goal);
        const Cell* previous = start;
        for (const Cell* c : *path) {
            EXPECT_TRUE(Linked(previous, c));
            previous = c;
        }
        // The goal keeps the cost of the whole route, 58, which equals the lattice distance for 5
        // places by 2, so no cheaper route exists.
        EXPECT_EQ(path->back()->gCost, 14 * 2 + 10 * 3);
    }
}

TEST_F(SearchTest, ARouteBendsAroundACellOfHighInfluence) {
    ProceduralInfluenceGrid* g = BuiltWorld();
    ASSERT_TRUE(g->gridIsGenerated);
    Cell* start = g->CellAt(3, 0, 3);
    Cell* goal = g->CellAt(5, 0, 3);
    Cell* middle = g->CellAt(4, 0, 3);
    auto straight = g->FindPath(start->position, goal->position);
    ASSERT_TRUE(straight.has_value());
    EXPECT_EQ(*straight, (std::vector<Cell*>{middle, goal}));
    // Through the middle the total becomes 10 + 10 + 100 = 120, while two diagonals past it cost
    // 14 + 14 = 28. They can pass on either side at equal cost, so the test does not name the cell
    // taken.
    middle->modifierValue = 100;
    for (int radius : {-1, 2}) {
        SCOPED_TRACE(radius);
        auto bent = radius < 0 ? g->FindPath(start->position, goal->position)
                               : g->FindPathIntersect(start->position, goal->position, radius);
        ASSERT_TRUE(bent.has_value());
        ASSERT_EQ(bent->size(), 2u);
        EXPECT_NE((*bent)[0], middle);
        EXPECT_EQ((*bent)[1], goal);
    }
}

TEST_F(SearchTest, AnUnreachableGoalGivesNoneWithAMessageOnlyFromTheFullSearch) {
    ProceduralInfluenceGrid* g = BuiltWorld();
    ASSERT_TRUE(g->gridIsGenerated);
    const Vector3 floor = FloorPoint(*g, 8, 8);
    const Cell* island = g->CellAt(12, 1, 12);
    ASSERT_NE(island, nullptr);
    log.Clear();
    EXPECT_FALSE(g->FindPath(floor, island->position).has_value());
    EXPECT_EQ(log.CountMessage("No Path Found"), 1);
    log.Clear();
    // Radius 4 about place 8 reaches place 12, so the platform cell is within range; what stops
    // the search is that no link leads up to it.
    EXPECT_FALSE(g->FindPathIntersect(floor, island->position, 4).has_value());
    EXPECT_EQ(log.lines().size(), 0u);
    EXPECT_FALSE(ProceduralInfluenceGrid::AreCellsConnected(g->FindCellByPosition(floor), g->CellAt(12, 1, 12)));
    EXPECT_TRUE(g->GetCellsInRadiusIntersect(floor, island->position, 1).empty());
    // The cubes about places 8 and 2 do not overlap (7 to 9 and 1 to 3), yet cells come back: here
    // links join the two ends, which they do not in the line before.
    EXPECT_FALSE(g->GetCellsInRadiusIntersect(floor, FloorPoint(*g, 2, 2), 1).empty());
}

TEST_F(SearchTest, SearchesWithoutCellsOrRegionLogAndGiveNone) {
    FloorAndPlatform();
    ProceduralInfluenceGrid* g = MakeGrid();
    g->CreateGrid();
    log.Clear();
    EXPECT_FALSE(g->FindPath({0, 0, 0}, {1, 0, 1}).has_value());
    // Both ends are looked up before the nulls are tested, which gives two messages from the
    // lookups and one from the search.
    EXPECT_EQ(log.CountMessage("Grid is not generated yet."), 2);
    EXPECT_EQ(log.CountMessage("Start or Target cell is null"), 1);
    for (int i = 0; i < 50 && !g->gridIsGenerated; ++i) Frames(1);
    ASSERT_TRUE(g->gridIsGenerated);
    log.Clear();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(g->FindPathIntersect({nan, 0, 0}, {1, 0, 1}, 3).has_value());
    EXPECT_EQ(log.CountMessage("Start or Target cell is null"), 1);
    // Both ends clamp onto cells, but their cubes lie outside the lattice.
    log.Clear();
    // Both points clamp to the same corner cell, yet the answer is none rather than an empty path,
    // because the region is checked before start and goal are compared.
    EXPECT_FALSE(g->FindPathIntersect({-100, 0, -100}, {-90, 0, -100}, 3).has_value());
    EXPECT_EQ(log.CountMessage("No shared cells found"), 1);
}

// ---------------------------------------------------------------- picks and sorts

TEST_F(SearchTest, TheLowestPickDrawsEvenlyAmongTiesAndRepeatsWithTheSameSeed) {
    ProceduralInfluenceGrid* g = BuiltWorld();
    ASSERT_TRUE(g->gridIsGenerated);
    const Vector3 centre = FloorPoint(*g, 3, 3);
    std::vector<Cell*> cube = g->GetCellsByRadius(centre, 1);
    ASSERT_EQ(cube.size(), 9u);
    for (Cell* c : cube) c->modifierValue = 9;
    const int values[] = {5, 3, 7, 3};
    for (int i = 0; i < 4; ++i) cube[size_t(i)]->modifierValue = values[i];
    const Vector3 tieA = cube[1]->position, tieB = cube[3]->position;

    engine::Random::InitState(42);
    std::vector<Vector3> firstRun;
    for (int i = 0; i < 20; ++i) firstRun.push_back(g->GetRandomCellWithLowestValueInRadius(centre, 1));
    // Seeding again restarts the random sequence, so the second run must repeat the first, draw
    // for draw.
    engine::Random::InitState(42);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(g->GetRandomCellWithLowestValueInRadius(centre, 1), firstRun[size_t(i)]);
    int a = 0, b = 0;
    for (int i = 0; i < 400; ++i) {
        const Vector3 p = g->GetRandomCellWithLowestValueInRadius(centre, 1);
        ASSERT_TRUE(p == tieA || p == tieB);
        (p == tieA ? a : b)++;
    }
    // 400 even draws give each side about 200 with a standard deviation of 10, so the bound of 140
    // is six deviations away and would still catch a strongly uneven pick.
    EXPECT_GT(a, 140);
    EXPECT_GT(b, 140);
    // The highest value, 9, is held by the five cells after the four set ones.
    const Vector3 high = g->GetRandomCellWithHighestValueInRadius(centre, 1);
    bool amongHigh = false;
    for (size_t i = 4; i < cube.size(); ++i) amongHigh = amongHigh || high == cube[i]->position;
    EXPECT_TRUE(amongHigh);
    for (Cell* c : cube) c->modifierValue = 1;
    cube[6]->modifierValue = 8;
    EXPECT_EQ(g->GetRandomCellWithHighestValueInRadius(centre, 1), cube[6]->position);
}

TEST_F(SearchTest, PicksWithoutAQualifyingCellGiveTheZeroVector) {
    ProceduralInfluenceGrid* g = BuiltWorld();
    ASSERT_TRUE(g->gridIsGenerated);
    const Vector3 centre = FloorPoint(*g, 3, 3);
    EXPECT_EQ(g->GetRandomCellWithLowestValueInRadius({100, 100, 100}, 2), Vector3::zero());
    EXPECT_EQ(g->GetRandomCellWithHighestValueInRadius({100, 100, 100}, 2), Vector3::zero());
    EXPECT_EQ(g->GetRandomCellWithLowestValueInRadius({std::numeric_limits<float>::quiet_NaN(), 0, 0}, 2),
              Vector3::zero());
    // The pick for the highest value does not accept a cell at -5, while the pick for the lowest
    // does. Place (3, 3) is well away from the origin, so its cells cannot be taken for the zero
    // vector.
    for (Cell* c : g->GetCellsByRadius(centre, 1)) c->modifierValue = -5;
    EXPECT_EQ(g->GetRandomCellWithHighestValueInRadius(centre, 1), Vector3::zero());
    EXPECT_NE(g->GetRandomCellWithLowestValueInRadius(centre, 1), Vector3::zero());
}

TEST_F(SearchTest, SortCellsByDistanceSkipsTheTargetsSideAndOrdersByDistanceAndInfluence) {
    ProceduralInfluenceGrid* g = BuiltWorld();
    ASSERT_TRUE(g->gridIsGenerated);
    const Vector3 position = FloorPoint(*g, 5, 5);
    const std::vector<Cell*> cells = g->GetCellsByRadius(position, 2);
    ASSERT_EQ(cells.size(), 25u);

    // With the target at the position itself there is no side to skip, so the whole 5 x 5 block
    // stays and the centre, at distance 0, comes first.
    auto all = g->SortCellsByDistance(position, position, cells, 1, 20);
    EXPECT_EQ(all.Count(), 25);
    EXPECT_EQ(all.RemoveFirst(), g->CellAt(5, 0, 5));

    // The target on +x: the cells beyond x = position.x are on its side.
    g->CellAt(3, 0, 5)->modifierValue = 0;
    g->CellAt(4, 0, 5)->modifierValue = 50;
    auto away = g->SortCellsByDistance(position, position + Vector3{10, 0, 0}, cells, 1, 20);
    // Places 6 and 7 on x are dropped, 2 x 5 = 10 cells; the column level with the position stays,
    // leaving 3 x 5 = 15.
    EXPECT_EQ(away.Count(), 15);
    Cell* top = away.RemoveFirst();
    EXPECT_EQ(top, g->CellAt(5, 0, 5));
    EXPECT_EQ(top->gCost, 0);
    // At 1 across z: 20; at 1 toward -x: 20 + 2 x 50 = 120; a diagonal at 1.41: 28.
    Cell* second = away.RemoveFirst();
    EXPECT_EQ(second->gCost, 20);
    EXPECT_NE(second, g->CellAt(4, 0, 5));
    // gCost is the distance times the last argument, 20, rounded: 1.414 x 20 = 28.3 gives 28. The
    // sort writes its scores into the cells, so they can be read there until another sort or
    // search overwrites them.
    EXPECT_EQ(g->CellAt(4, 0, 4)->gCost, 28);
    EXPECT_EQ(g->CellAt(4, 0, 5)->gCost, 20);
    EXPECT_EQ(g->CellAt(4, 0, 5)->hCost, 50);
    EXPECT_LE(g->CellAt(3, 0, 5)->position.x, position.x);
}

TEST_F(SearchTest, TheRadiusHeapsOrderCellsAndTheDistanceFormLeavesInfluenceAlone) {
    ProceduralInfluenceGrid* g = BuiltWorld();
    ASSERT_TRUE(g->gridIsGenerated);
    const Vector3 centre = FloorPoint(*g, 5, 5);
    std::vector<Cell*> cube = g->GetCellsByRadius(centre, 1);
    for (size_t i = 0; i < cube.size(); ++i) cube[i]->modifierValue = 10 + int(i);
    cube[7]->modifierValue = 1;

    HeapSort<Cell> heap = g->GetCellsByRadiusHeap(centre, 1);
    EXPECT_EQ(heap.Count(), 9);
    EXPECT_EQ(heap.Peek(), cube[7]);
    EXPECT_EQ(g->GetCellWithLowestModifierValue(centre, 1), cube[7]);
    EXPECT_EQ(g->GetCellWithLowestModifierValue({100, 0, 100}, 1), nullptr);
    EXPECT_EQ(g->GetCellsByRadiusHeap({100, 0, 100}, 1).Count(), 0);

    std::vector<int> before;
    for (Cell* c : cube) before.push_back(c->modifierValue);
    // Setting the slots to 0 first shows that the keyed form orders entries of its own and leaves
    // HeapIndex alone, so it does not disturb a heap the cells are already in.
    for (Cell* c : cube) c->HeapIndex = 0;
    auto keyed = g->GetCellsByRadiusHeap(centre, cube[0]->position + Vector3{-30, 0, 0}, 1);
    EXPECT_EQ(keyed.heap.Count(), 9);
    for (size_t i = 0; i < cube.size(); ++i) {
        EXPECT_EQ(cube[i]->modifierValue, before[i]);
        EXPECT_EQ(cube[i]->HeapIndex, 0);
    }
    // cube[7] lies 2 places along x and 1 along z from cube[0]: 1 + 32 against cube[0]'s 10 + 30.
    const quelmark::ai::KeyedCell* first = keyed.heap.RemoveFirst();
    EXPECT_EQ(first->cell, cube[7]);
    // The key is the distance alone, the root of 32 x 32 + 1 x 1, 32.02, rounded to 32; influence
    // joins in when entries are compared, 33 against 40.
    EXPECT_EQ(first->key, 32);
}

}  // namespace

#ifdef QM_DEVELOPER_BUILD
namespace {

TEST(DrawPathTest, ALineJoinsEachPairOfConsecutiveCellsOnTheDeveloperOverlay) {
    std::vector<std::pair<engine::Vector3, engine::Vector3>> lines;
    engine::ServiceToken sink = engine::RegisterService<quelmark::GizmosUtils::LineSinkService>(
        [&](engine::Vector3 from, engine::Vector3 to) { lines.emplace_back(from, to); });
    Cell a, b, c;
    a.position = {0, 0, 0};
    b.position = {1, 0, 0};
    c.position = {1, 0, 1};
    const std::vector<Cell*> one{&a}, three{&a, &b, &c};
    // A line needs two cells, so a null path and a path of one cell draw nothing; three cells give
    // two lines, the second starting where the first ended.
    ProceduralInfluenceGrid::DrawPath(nullptr);
    ProceduralInfluenceGrid::DrawPath(&one);
    EXPECT_TRUE(lines.empty());
    ProceduralInfluenceGrid::DrawPath(&three);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].first, b.position);
    EXPECT_EQ(lines[1].second, c.position);
}

}  // namespace
#endif
