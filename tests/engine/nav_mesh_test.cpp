/*
 * Checks how the navigation mesh is built from a scene and what its queries answer: triangulation,
 * nearest points, paths, links, carving, areas, partial rebuilds and the messages for bad input.
 * The tests set up a scene with the nav_test helpers and then query through NavMesh. Settings
 * written after Surface() still count as long as no query or frame has come in between.
 * BuildNavMesh and RebuildArea act at once, while changes to links and obstacles are given a frame
 * before the next query. CalculatePath also returns true for a partial path, so the status is what
 * tells whether the goal was reached.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/render_data.hpp"

#include "nav_helpers.hpp"

using namespace nav_test;
using engine::NavMesh;
using engine::NavMeshHit;
using engine::NavMeshPath;
using engine::NavMeshPathStatus;

// Adds nothing to the engine fixture, which supplies the log, the runtime and Frames; it only
// groups the tests under one name.
class NavMeshTest : public testing_support::EngineTest {};

TEST_F(NavMeshTest, TriangulationOfASmallFloorCoversItLessTheAgentRadius) {
    Floor("floor", 0, 0, 10, 10);
    Surface();
    auto tri = NavMesh::CalculateTriangulation();
    ASSERT_FALSE(tri.vertices.empty());
    // Three indices make a triangle and there is one area entry for each triangle. The loop below
    // reads indices in threes and relies on the first of these.
    ASSERT_EQ(tri.indices.size() % 3, 0u);
    ASSERT_EQ(tri.areas.size(), tri.indices.size() / 3);
    // The bounds start inside out, so the first vertex replaces both of them.
    Vector3 mn{1e9f, 1e9f, 1e9f}, mx{-1e9f, -1e9f, -1e9f};
    for (Vector3 v : tri.vertices) {
        mn = Vector3::Min(mn, v);
        mx = Vector3::Max(mx, v);
    }
    // The floor reaches 5 m from its centre and the agent radius takes off 0.5 m. The tolerance of
    // 0.3 m is a little more than one 0.25 m cell.
    EXPECT_NEAR(mn.x, -4.5f, 0.3f);
    EXPECT_NEAR(mx.x, 4.5f, 0.3f);
    EXPECT_NEAR(mn.z, -4.5f, 0.3f);
    EXPECT_NEAR(mx.z, 4.5f, 0.3f);
    EXPECT_NEAR(mn.y, 0.0f, 0.15f);
    EXPECT_NEAR(mx.y, 0.0f, 0.15f);
    float area = 0;
    for (size_t i = 0; i < tri.indices.size(); i += 3) {
        Vector3 a = tri.vertices[size_t(tri.indices[i])], b = tri.vertices[size_t(tri.indices[i + 1])],
                c = tri.vertices[size_t(tri.indices[i + 2])];
        // Half the length of the cross product of two edges is the triangle's area.
        area += 0.5f * Vector3::Cross(b - a, c - a).magnitude();
    }
    // 9 x 9 m are walkable. The sum would also show holes or overlapping triangles, which the
    // bounds above can't reveal.
    EXPECT_NEAR(area, 81.0f, 6.0f);
    for (int a : tri.areas) EXPECT_EQ(a, 0);
}

TEST_F(NavMeshTest, SamplePositionFindsTheNearestPointOnlyWithinTheDistance) {
    Floor("floor", 0, 0, 10, 10);
    Surface();
    // The point beside the floor is 1.5 m from the eroded edge, 6 - 4.5, so a reach of 2 finds the
    // mesh and a reach of 1 does not.
    struct Case {
        Vector3 p;
        float maxDistance;
        bool found;
    } cases[] = {
        {{1, 1, 1}, 2, true},      // above the floor
        {{1, 3, 1}, 2, false},     // too high
        {{6, 0, 0}, 2, true},      // beside the eroded edge at 4.5
        {{6, 0, 0}, 1, false},
        {{60, 0, 60}, 1, false},  // nothing near: the search must not report polygon 0 as a hit
    };
    for (const auto& c : cases) {
        // A new hit for each case keeps a result from the case before from passing as this one's.
        NavMeshHit hit;
        EXPECT_EQ(NavMesh::SamplePosition(c.p, c.maxDistance, NavMesh::AllAreas, hit), c.found)
            << c.p.x << "," << c.p.y << "," << c.p.z;
        EXPECT_EQ(hit.hit, c.found);
        if (c.found) {
            EXPECT_LE(hit.distance, c.maxDistance);
            EXPECT_NEAR(hit.position.y, 0.0f, 0.15f);
            // The mask has the bit of the area that was hit: area 0 gives 1 << 0 = 1.
            EXPECT_EQ(hit.mask, 1u);
        }
    }
    NavMeshHit hit;
    ASSERT_TRUE(NavMesh::SamplePosition({1, 1, 1}, 2, NavMesh::AllAreas, hit));
    EXPECT_NEAR(hit.position.x, 1.0f, 0.01f);
    EXPECT_NEAR(hit.position.z, 1.0f, 0.01f);
    EXPECT_NEAR(hit.distance, 1.0f, 0.15f);
    // Areas outside the mask are not found.
    EXPECT_FALSE(NavMesh::SamplePosition({1, 1, 1}, 2, 1u << 2, hit));
    // A point that isn't a number is refused with a log message instead of going into the search.
    EXPECT_FALSE(NavMesh::SamplePosition({NAN, 0, 0}, 2, NavMesh::AllAreas, hit));
    EXPECT_TRUE(log.ContainsSubstring("not finite"));
}

TEST_F(NavMeshTest, PathGoesAroundABox) {
    Floor("floor", 0, 0, 20, 20);
    Solid("box", {0, 1, 0}, {2, 2, 2});
    Surface();
    NavMeshPath path;
    // The line runs 0.2 m off the middle of the box, so one side is clearly shorter and the choice
    // doesn't hang on a tie.
    ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0.2f}, {5, 0, 0.2f}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathComplete);
    const auto& c = path.corners();
    // A start, a goal and at least one bend between them; a straight path of two corners would
    // lead through the box.
    ASSERT_GE(c.size(), 3u);
    EXPECT_NEAR(c.front().x, -5, 0.01f);
    EXPECT_NEAR(c.back().x, 5, 0.01f);
    // Round the box grown by the agent radius: every corner keeps clear of it.
    for (size_t i = 1; i + 1 < c.size(); ++i) {
        // The box grown by the agent radius reaches 1.5 m along x and z. The larger of the two
        // distances tells whether a corner lies outside that square, with 0.1 m to spare.
        EXPECT_GE(std::max(std::abs(c[i].x), std::abs(c[i].z)), 1.4f);
        EXPECT_LE(std::abs(c[i].z), 2.0f);
    }
    // Round the nearer side it is two legs of sqrt(3.5² + 1.3²) = 3.73 m plus 3 m, about 10.5 m.
    EXPECT_GT(path.length(), 10.3f);
    EXPECT_LT(path.length(), 11.5f);
    Vector3 buf[2];
    // The path has at least three corners and the buffer holds two: the call fills what fits and
    // returns the number written.
    EXPECT_EQ(path.GetCornersNonAlloc(buf), 2);
    EXPECT_EQ(buf[0], c[0]);
}

TEST_F(NavMeshTest, GapIsPartialWithoutALinkAndCompleteWithOne) {
    Gap();
    auto* surface = Surface();
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({-6, 0, 0}, {6, 0, 0}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathPartial);
    EXPECT_NEAR(path.corners().back().x, -2.5f, 0.3f);  // the nearest reachable point

    auto* link = Link("jump", {-2.6f, 0, 0}, {2.6f, 0, 0});
    link->area = 2;
    // The mesh was already built for the query above and no frame runs here, so the new link needs
    // an explicit build.
    surface->BuildNavMesh();
    ASSERT_TRUE(NavMesh::CalculatePath({-6, 0, 0}, {6, 0, 0}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathComplete);
    EXPECT_NEAR(path.corners().back().x, 6, 0.01f);
    // Without the jump area the link is not taken.
    ASSERT_TRUE(NavMesh::CalculatePath({-6, 0, 0}, {6, 0, 0}, NavMesh::AllAreas & ~(1u << 2), path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathPartial);
    // A deactivated link counts from the next frame.
    link->activated = false;
    // The link is still in the scene and its area is allowed again, so only the cleared flag can
    // make the path partial.
    Frames(1);
    ASSERT_TRUE(NavMesh::CalculatePath({-6, 0, 0}, {6, 0, 0}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathPartial);
}

TEST_F(NavMeshTest, CarvingObstacleClosesAndOpensAWay) {
    WallWithOpening();
    Surface();
    NavMeshPath path;
    // A first query with the way open proves that the later partial path comes from the obstacle.
    // The 4 m opening leaves 3 m after the agent radius is taken off both sides.
    ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, {5, 0, 0}, NavMesh::AllAreas, path));
    ASSERT_EQ(path.status(), NavMeshPathStatus::PathComplete);

    auto* go = engine::GameObject::Create("door");
    go->transform().SetPosition({0, 1, 0});
    auto* ob = go->AddComponent<engine::NavMeshObstacle>();
    // Exactly the size of the opening, so carving leaves no gap beside it.
    ob->size = {1, 2, 4};
    ob->carving = true;
    Frames(1);  // rebuilt at the end of the frame
    ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, {5, 0, 0}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathPartial);

    go->SetActive(false);
    Frames(1);
    ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, {5, 0, 0}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathComplete);

    // Moving an enabled obstacle into the opening closes it again.
    go->transform().SetPosition({0, 1, 30});
    // At z = 30 the obstacle is far off the 16 m floor. It is active and carving there, yet the
    // opening must stay free.
    go->SetActive(true);
    Frames(1);
    ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, {5, 0, 0}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathComplete);
    // Only the position changes here, with no switch off and on, so the move itself has to bring
    // about the carving.
    go->transform().SetPosition({0, 1, 0});
    Frames(1);
    ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, {5, 0, 0}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathPartial);
}

TEST_F(NavMeshTest, RebuildAreaAfterRemovingAWallOpensTheShorterPath) {
    Floor("floor", 0, 0, 16, 16);
    auto* wall = Solid("wall", {0, 1, -1}, {1, 2, 14});  // z -8..6, open beyond
    auto* surface = Surface();
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, {5, 0, 0}, NavMesh::AllAreas, path));
    ASSERT_EQ(path.status(), NavMeshPathStatus::PathComplete);
    const float around = path.length();
    // Past the wall's open end near z = 6.5 the path takes two legs of 7.63 m and 2 m across,
    // about 17.3 m.
    EXPECT_GT(around, 15.0f);

    engine::Bounds b = wall->bounds();
    // The wall has to be inactive before the rebuild, and its bounds are read while it still
    // stands. The next query follows without a frame, so RebuildArea must have finished by then.
    wall->gameObject().SetActive(false);
    surface->RebuildArea(b);
    ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, {5, 0, 0}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathComplete);
    EXPECT_NEAR(path.length(), 10.0f, 0.1f);
}

TEST_F(NavMeshTest, TwoBuildsGiveTheSameCorners) {
    Floor("floor", 0, 0, 20, 20);
    Solid("box1", {0, 1, 0}, {2, 2, 2});
    Solid("box2", {4, 1, 3}, {1, 2, 3});
    auto* surface = Surface();
    NavMeshPath a, b;
    ASSERT_TRUE(NavMesh::CalculatePath({-7, 0, 1}, {8, 0, 4}, NavMesh::AllAreas, a));
    // The first build came with the query above; this one repeats it from the unchanged scene.
    surface->BuildNavMesh();
    ASSERT_TRUE(NavMesh::CalculatePath({-7, 0, 1}, {8, 0, 4}, NavMesh::AllAreas, b));
    // The loop indexes both lists by the length of the first, so unequal sizes must end the test
    // here.
    ASSERT_EQ(a.corners().size(), b.corners().size());
    // The corners are compared exactly, not within a tolerance: the same scene has to give the
    // same path down to the last bit.
    for (size_t i = 0; i < a.corners().size(); ++i) EXPECT_EQ(a.corners()[i], b.corners()[i]);
}

TEST_F(NavMeshTest, ModifierVolumeAreasAndCosts) {
    Floor("floor", 0, 0, 20, 8);
    auto* vol = engine::GameObject::Create("mud")->AddComponent<engine::NavMeshModifierVolume>();
    // The volume covers x -2..2 over the full 8 m width of the floor, so no path from one end to
    // the other can go round it.
    vol->size = {4, 4, 8};
    vol->area = 2;  // Jump, cost 2
    auto* wall = engine::GameObject::Create("blocked")->AddComponent<engine::NavMeshModifierVolume>();
    wall->gameObject().transform().SetPosition({-7, 0, 0});
    wall->size = {2, 4, 8};
    wall->area = 1;  // Not Walkable
    Surface();
    EXPECT_EQ(NavMesh::GetAreaFromName("Jump"), 2);
    EXPECT_EQ(NavMesh::GetAreaFromName("Not Walkable"), 1);
    EXPECT_FLOAT_EQ(NavMesh::GetAreaCost(2), 2.0f);
    NavMeshHit hit;
    ASSERT_TRUE(NavMesh::SamplePosition({0, 0, 0}, 1, NavMesh::AllAreas, hit));
    EXPECT_EQ(hit.mask, 1u << 2);
    // The search reaches x -7.5..-6.5, which lies wholly inside the blocked stretch at -8..-6; a
    // larger reach could find the floor beside it.
    EXPECT_FALSE(NavMesh::SamplePosition({-7, 0, 0}, 0.5f, NavMesh::AllAreas, hit));
    NavMeshPath path;
    // Leaving out area 2 cuts the floor in two at the strip, so the way from -4 to 4 ends before
    // it.
    ASSERT_TRUE(NavMesh::CalculatePath({-4, 0, 0}, {4, 0, 0}, NavMesh::AllAreas & ~(1u << 2), path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathPartial);
}

TEST_F(NavMeshTest, AreaTableFromData) {
    // An area's number is its place in the list: Water is the fourth entry and gets 3. The
    // nameless entry is skipped with a message but doesn't make the whole table fail.
    EXPECT_TRUE(NavMesh::LoadAreaTable(R"({"areas":[{"name":"Walkable","cost":1},{"name":"Not Walkable"},
        {"name":"Jump","cost":2},{"name":"Water","cost":5},{"cost":3}]})", "areas.json"));
    EXPECT_EQ(NavMesh::GetAreaFromName("Water"), 3);
    EXPECT_FLOAT_EQ(NavMesh::GetAreaCost(3), 5.0f);
    EXPECT_EQ(log.CountMessage("areas.json: navigation area 4 has no name; skipped"), 1);
    // The text is valid JSON but not an object with areas. It is refused as a whole, and the table
    // loaded before stays in force.
    EXPECT_FALSE(NavMesh::LoadAreaTable("[1,2]", "bad.json"));
    EXPECT_EQ(NavMesh::GetAreaFromName("Water"), 3);
}

TEST_F(NavMeshTest, QueriesWithoutAMeshFailWithOneWarning) {
    NavMeshPath path;
    NavMeshHit hit;
    EXPECT_FALSE(NavMesh::CalculatePath({0, 0, 0}, {1, 0, 0}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathInvalid);
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, 1, NavMesh::AllAreas, hit));
    // Two failed queries share one warning, so repeated calls without a mesh don't fill the log.
    EXPECT_EQ(log.Count(engine::LogType::Warning), 1);
    EXPECT_TRUE(log.ContainsSubstring("No navigation mesh in scene"));
}

TEST_F(NavMeshTest, BadGeometryIsSkippedWithOneErrorNamingTheObject) {
    Floor("floor", 0, 0, 10, 10);
    auto* go = engine::GameObject::Create("broken");
    auto* mc = go->AddComponent<engine::MeshCollider>();
    // The index list names the triangle 0, 1, 2 twice. Its points lie on one line and enclose no
    // area, which gives the count of 2 in the message; the triangle 3, 4, 5 is sound.
    mc->SetSharedMesh(std::make_shared<engine::Mesh>(
        std::vector<Vector3>{{0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {0, 1, 1}, {3, 1, 0}, {0, 1, 3}},
        std::vector<int>{0, 1, 2, 0, 1, 2, 3, 4, 5}));  // two collinear triangles, one good
    Surface();
    NavMeshHit hit;
    // The floor is still found, so bad triangles cost only themselves and not the build.
    EXPECT_TRUE(NavMesh::SamplePosition({0, 0, 0}, 1, NavMesh::AllAreas, hit));
    EXPECT_EQ(log.CountMessage("Navigation build: 2 non-finite or degenerate triangles of 'broken' were skipped"), 1);
}

TEST_F(NavMeshTest, OversizedMapIsRefusedWithItsSize) {
    Floor("huge", 0, 0, 400, 400);
    auto* s = Surface(16);  // 4 m tiles: 100 x 100 tiles is within the limit ...
    s->cellSize = 0.1f;     // ... 1.6 m tiles are not
    NavMeshHit hit;
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, 1, NavMesh::AllAreas, hit));
    // 400 m divided by tiles of 16 x 0.1 = 1.6 m makes 250 tiles a side. The cell size was changed
    // after Surface() and still counts, since nothing had been built yet.
    EXPECT_TRUE(log.ContainsSubstring("the map of 400 x 400 m needs 250 x 250 tiles"));
    EXPECT_FALSE(s->built());
}

TEST_F(NavMeshTest, SettingsOutOfRangeAreClampedWithOneWarning) {
    Floor("floor", 0, 0, 10, 10);
    auto* s = Surface();
    // Both values make no sense as they stand: a negative radius and a slope beyond the vertical.
    // They are brought into range and the build goes ahead.
    s->agentRadius = -1;
    s->agentSlope = 200;
    EXPECT_TRUE(s->built());
    // One message lists both settings and the name the helper gives the surface's object.
    EXPECT_EQ(log.CountMessage("Navigation surface 'NavSurface': settings out of range were clamped (agentRadius, "
                               "agentSlope)"),
              1);
}

TEST_F(NavMeshTest, LinkFarFromTheMeshIsSkippedWithAWarning) {
    Gap();
    // The upper end hangs 10 m above the far floor, too far to be joined to the mesh. Only the
    // link is dropped; the two floors are built as usual, so the path below exists but is partial.
    Link("ladder", {-2.6f, 0, 0}, {2.6f, 10, 0});
    Surface();
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({-6, 0, 0}, {6, 0, 0}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathPartial);
    EXPECT_EQ(log.CountMessage("Navigation link 'ladder': its end is not near the mesh; the link is skipped"), 1);
}

TEST_F(NavMeshTest, UnloadingTheSurfaceRemovesItsTiles) {
    Floor("floor", 0, 0, 10, 10);
    auto* s = Surface(16);
    // Tiles are 4 m here and the floor is 10 m, so it can't fit into one. That makes sure the
    // removal below has several tiles to clear.
    EXPECT_GT(s->tileCount(), 1);
    engine::Destroy(&s->gameObject());
    // The destroyed surface gets a frame to go before the mesh is looked at.
    Frames(1);
    EXPECT_TRUE(NavMesh::CalculateTriangulation().vertices.empty());
}

TEST_F(NavMeshTest, SurfaceBuildsWhenItsSceneLoadsAndGoesWithIt) {
    engine::SceneManager::RegisterSceneBuilder("NavLevel", [](engine::Scene&) {
        Floor("floor", 0, 0, 10, 10);
        Surface();
        return true;
    });
    engine::NavMeshTriangulation seen;
    auto op = engine::SceneManager::LoadSceneAsync("NavLevel");
    // The triangulation is taken inside the callback, not after the wait, to show that the mesh is
    // ready by the time the load reports completion. The callback writes to a local by reference,
    // so that local has to outlive the operation's run.
    op->OnCompleted([&](engine::AsyncOperation&) { seen = NavMesh::CalculateTriangulation(); });
    ASSERT_TRUE(runtime().RunUntil([&] { return op->isDone(); }, 10));
    EXPECT_FALSE(seen.vertices.empty());
    engine::SceneManager::RegisterSceneBuilder("Empty", [](engine::Scene&) { return true; });
    engine::SceneManager::LoadScene("Empty");
    // Loading another scene takes the first one's surface away, and its mesh has to go with it.
    Frames(2);
    EXPECT_TRUE(NavMesh::CalculateTriangulation().vertices.empty());
}

TEST_F(NavMeshTest, RoundCollidersAreSolidToo) {
    Floor("floor", 0, 0, 20, 20);
    auto* ball = engine::GameObject::Create("ball");
    ball->transform().SetPosition({0, 0.5f, 0});
    // The centre is 0.5 m above the floor, so the ball cuts floor level in a circle of sqrt(1.5² -
    // 0.5²) = 1.41 m radius.
    ball->AddComponent<engine::SphereCollider>()->SetRadius(1.5f);
    auto* pillar = engine::GameObject::Create("pillar");
    pillar->transform().SetPosition({5, 1, 3});
    auto* cap = pillar->AddComponent<engine::CapsuleCollider>();
    cap->SetRadius(1);
    cap->SetHeight(4);
    Surface();
    NavMeshHit hit;
    // The small reach of 0.3 m keeps the search from getting out of the solid area to the mesh
    // around it.
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, 0.3f, NavMesh::AllAreas, hit));
    EXPECT_FALSE(NavMesh::SamplePosition({5, 0, 3}, 0.3f, NavMesh::AllAreas, hit));
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, {5, 0, 0}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathComplete);
    for (size_t i = 1; i < path.corners().size(); ++i) {
        // No leg of the path passes through the ball grown by the agent radius.
        Vector3 a = path.corners()[i - 1], b = path.corners()[i], d = b - a;
        // Finds the point of the leg nearest to the ball's centre at the origin, seen from above.
        // For a straight leg from x = -5 to 5, t is 50 / 100 = 0.5 and the nearest point is the
        // origin, so such a path would fail. The clamp keeps the point on the leg, and the 1e-6
        // prevents a division by zero when two corners share the same x and z.
        float t = std::clamp(-Vector3::Dot(Vector3{a.x, 0, a.z}, Vector3{d.x, 0, d.z}) / std::max(1e-6f, d.x * d.x + d.z * d.z), 0.0f, 1.0f);
        Vector3 closest = a + d * t;
        // The ball's 1.41 m at floor level plus the agent radius of 0.5 m make 1.91 m; 1.7 leaves
        // nearly one cell for rounding.
        EXPECT_GE(std::hypot(closest.x, closest.z), 1.7f);
    }
}

TEST_F(NavMeshTest, ChildMeshesMode) {
    Floor("elsewhere", 30, 0, 10, 10);  // a collider, not a mesh below the surface
    auto* s = Surface();
    // Only render meshes below the surface's own object count now. The floor made above fails on
    // both grounds: it isn't a child and has only a collider.
    s->collectObjects = engine::NavMeshCollectObjects::Children;
    s->useGeometry = engine::NavMeshCollectGeometry::RenderMeshes;
    auto* child = engine::GameObject::Create("ground");
    child->transform().SetParent(&s->transform());
    // The corners are ordered so that the triangles face up: for 0, 2, 1 the edges (10, 0, 10) and
    // (10, 0, 0) have the cross product (0, 100, 0).
    child->AddComponent<engine::MeshFilter>()->sharedMesh = std::make_shared<engine::Mesh>(
        std::vector<Vector3>{{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}}, std::vector<int>{0, 2, 1, 0, 3, 2});
    NavMeshHit hit;
    EXPECT_TRUE(NavMesh::SamplePosition({0, 0, 0}, 0.5f, NavMesh::AllAreas, hit));
    EXPECT_FALSE(NavMesh::SamplePosition({30, 0, 0}, 0.5f, NavMesh::AllAreas, hit));
}

TEST_F(NavMeshTest, CapsuleObstacleCarvesToo) {
    WallWithOpening();
    Surface();
    auto* go = engine::GameObject::Create("post");
    go->transform().SetPosition({0, 1, 0});
    auto* ob = go->AddComponent<engine::NavMeshObstacle>();
    ob->shape = engine::NavMeshObstacleShape::Capsule;
    // The opening runs from z -2 to 2, so a radius of 1.5 m leaves 0.5 m on either side. An agent
    // of 0.5 m radius needs a metre, and the way is closed without being filled.
    ob->radius = 1.5f;
    ob->carving = true;
    Frames(1);
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, {5, 0, 0}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathPartial);
    // The obstacle stays active in its place; only the carving ends, and after a frame the opening
    // is back.
    ob->carving = false;
    Frames(1);
    ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, {5, 0, 0}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathComplete);
}

TEST_F(NavMeshTest, LinkCostModifierSteersTheChoiceOfLink) {
    Gap();
    auto* dear = Link("dear", {-2.6f, 0, 0}, {2.6f, 0, 0});
    // The direct link would be the shorter way, as going by z = 3 adds about 2.3 m of walking. The
    // modifier has to outweigh that for the other link to win.
    dear->costModifier = 100;
    Link("cheap", {-2.6f, 0, 3}, {2.6f, 0, 3});
    Surface();
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({-6, 0, 0}, {6, 0, 0}, NavMesh::AllAreas, path));
    ASSERT_EQ(path.status(), NavMeshPathStatus::PathComplete);
    float maxZ = 0;
    for (Vector3 c : path.corners()) maxZ = std::max(maxZ, c.z);
    // Start, goal and the dear link all lie at z = 0, so a corner at z = 3 can only come from the
    // cheap one.
    EXPECT_NEAR(maxZ, 3.0f, 0.1f);
}

TEST_F(NavMeshTest, AreaTableHoldsSixteenAreas) {
    std::string text = R"({"areas":[)";
    // Builds the names A0 to A16, one more than the table holds. The comma goes before each entry
    // but the first, so the list has none left over.
    for (int i = 0; i < 17; ++i) text += std::string(i ? "," : "") + R"({"name":"A)" + std::to_string(i) + R"("})";
    text += "]}";
    EXPECT_TRUE(NavMesh::LoadAreaTable(text, "many.json"));
    EXPECT_EQ(NavMesh::GetAreaFromName("A15"), 15);
    // An unknown name gives -1. The load itself still succeeds, with the first 16 areas kept.
    EXPECT_EQ(NavMesh::GetAreaFromName("A16"), -1);
    EXPECT_EQ(log.CountMessage("many.json: more than 16 navigation areas; the rest are skipped"), 1);
}

TEST_F(NavMeshTest, MovedLinkIsRebuiltWhereItNowStands) {
    Gap();
    auto* link = Link("plank", {-2.6f, 0, 0}, {2.6f, 0, 0});
    Surface();
    // The link's points are relative to its transform, so the move shifts both ends to z = 3 while
    // startPoint and endPoint keep their values.
    link->transform().SetPosition({0, 0, 3});
    Frames(1);
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({-6, 0, 0}, {6, 0, 0}, NavMesh::AllAreas, path));
    ASSERT_EQ(path.status(), NavMeshPathStatus::PathComplete);
    float maxZ = 0;
    for (Vector3 c : path.corners()) maxZ = std::max(maxZ, c.z);
    EXPECT_NEAR(maxZ, 3.0f, 0.1f);
    // Switching off the link's object has to take the connection out of the mesh as well, leaving
    // the gap uncrossed.
    link->gameObject().SetActive(false);
    Frames(1);
    ASSERT_TRUE(NavMesh::CalculatePath({-6, 0, 0}, {6, 0, 0}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathPartial);
}
