// The polygon fragmentor: its triangulation against the 2D boolean library's areas with every
// outline and hole edge kept, the holes' outlines, their merging, the face builds of the custom
// bounds and of a reference cube, and the developer click that raises a hole.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "destruction/fragmentor_geometry.hpp"
#include "destruction/shardex_fragmentor_mesh.hpp"
#include "destruction/test_component_shooting_walls.hpp"
#include "engine/mesh.hpp"
#include "engine/physics.hpp"
#include "engine/render_data.hpp"
#include "engine/transform.hpp"
#include "platform/polygon_boolean.hpp"
#include "support/log_capture.hpp"
#include "wall_fixture.hpp"

namespace destruction_test {
namespace {

using namespace quelmark::destruction;

// Feeds small polygons built in code through the triangulator, the hole generator and the
// fragmentor component, then compares areas, counts and edges with values worked out separately.
// The triangulation tests walk one shared list of shapes, each outline wound counter-clockwise.
// The component tests build a fresh scene on the wall fixture and put holes in two ways: straight
// into the fragmentor's list, which works before it has started, or through the build event, which
// needs one frame run first so that the component is listening.
Polygon2D Square(float x, float y, float side) {
    return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}
// The clockwise form walks the same angles from n down to 1, so only the winding and the starting
// point differ. The wobble moves the rim by up to a tenth: with r 10 the points lie between 9 and
// 11 from the centre, which matters when placing holes inside.
Polygon2D Circle(float cx, float cy, float r, int n, bool clockwise = false) {
    Polygon2D out;
    for (int i = 0; i < n; ++i) {
        const float a = 6.2831853f * float(clockwise ? n - i : i) / float(n);
        // A wobbling rim, so no four points lie on one circle.
        const float rr = r * (1 + 0.1f * std::sin(7.0f * a));
        out.push_back({cx + rr * std::cos(a), cy + rr * std::sin(a)});
    }
    return out;
}
// Orientation gives twice the signed area, hence the halving. The sign is dropped here, so a
// wrongly wound triangle still adds its area and winding has to be checked apart.
double TriangleArea(const Triangle2D& t) {
    return std::fabs(geometry2d::Orientation(t[0], t[1], t[2])) / 2;
}

struct Shape {
    const char* name;
    Polygon2D outline;
    std::vector<Polygon2D> holes;
};

// Holes lie wholly inside their outline and clear of one another, and a new entry should keep to
// that. The L brings a concave corner at (2, 2), and the 24-point hole is the one wound clockwise,
// so both windings of a hole are covered.
std::vector<Shape> Shapes() {
    return {
        {"a square", Square(0, 0, 4), {}},
        {"a square with three holes", Square(0, 0, 10), {Square(1, 1, 2), Square(5, 5, 3), Circle(7, 2, 1, 12)}},
        {"an L with a hole", {{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 6}, {0, 6}}, {Square(0.5f, 0.5f, 1)}},
        {"a 200-point outline with three holes", Circle(0, 0, 10, 200),
         {Circle(-4, 0, 2, 24, true), Circle(4, 1, 1.5f, 20), Square(-1, -6, 2)}},
    };
}

TEST(FragmentorTriangulation, CoversTheOutlineMinusItsHolesAndKeepsEveryEdge) {
    // One triangulator serves all the shapes in turn, so anything left over from an earlier run
    // would show up in the next result.
    ConstrainedDelaunay cdt;
    for (const Shape& s : Shapes()) {
        SCOPED_TRACE(s.name);
        std::vector<Triangle2D> out;
        testing_support::LogCapture log;
        ASSERT_TRUE(cdt.Triangulate(s.outline, s.holes, out));
        EXPECT_EQ(cdt.unrecoveredEdges(), 0);
        EXPECT_EQ(log.Count(engine::LogType::Error), 0);
        double area = 0;
        for (const Triangle2D& t : out) {
            EXPECT_GT(geometry2d::Orientation(t[0], t[1], t[2]), 0) << "counter-clockwise";
            area += TriangleArea(t);
        }
        // The area comes from separate code, so a mistake in the triangulator cannot hide in both
        // numbers. For the L it is 20 - 1 = 19, with a tolerance of 0.019.
        const double expected = platform::CoveredArea(platform::ClipPolygons(
            {s.outline}, s.holes, platform::PolygonOperation::Difference));
        EXPECT_NEAR(area, expected, 1e-3 * expected);
        // Every outline and hole edge is an edge of a triangle.
        const auto key = [](engine::Vector2 a, engine::Vector2 b) {
            // Coordinates are compared exactly, so the triangles must carry the input points
            // unchanged; a corner shifted by rounding would count as a lost edge.
            return std::make_pair(std::make_pair(a.x, a.y), std::make_pair(b.x, b.y));
        };
        std::set<decltype(key({}, {}))> edges;
        for (const Triangle2D& t : out)
            for (int k = 0; k < 3; ++k) {
                // Both directions go in because a clockwise hole runs its edges the opposite way
                // to the outline.
                edges.insert(key(t[size_t(k)], t[size_t((k + 1) % 3)]));
                edges.insert(key(t[size_t((k + 1) % 3)], t[size_t(k)]));
            }
        std::vector<const Polygon2D*> all{&s.outline};
        for (const Polygon2D& h : s.holes) all.push_back(&h);
        for (const Polygon2D* p : all)
            for (size_t i = 0; i < p->size(); ++i)
                EXPECT_TRUE(edges.count(key((*p)[i], (*p)[(i + 1) % p->size()]))) << i;
    }
}

TEST(FragmentorTriangulation, EdgesInsideTheDomainAreDelaunay) {
    // Across every edge that two kept triangles share and no outline or hole holds, neither
    // opposite corner lies inside the other triangle's circumcircle.
    ConstrainedDelaunay cdt;
    for (const Shape& s : Shapes()) {
        SCOPED_TRACE(s.name);
        std::vector<Triangle2D> out;
        ASSERT_TRUE(cdt.Triangulate(s.outline, s.holes, out));
        std::set<std::pair<std::pair<float, float>, std::pair<float, float>>> constraints;
        const auto key = [](engine::Vector2 a, engine::Vector2 b) {
            return std::make_pair(std::make_pair(a.x, a.y), std::make_pair(b.x, b.y));
        };
        std::vector<const Polygon2D*> all{&s.outline};
        for (const Polygon2D& h : s.holes) all.push_back(&h);
        for (const Polygon2D* p : all)
            for (size_t i = 0; i < p->size(); ++i) {
                constraints.insert(key((*p)[i], (*p)[(i + 1) % p->size()]));
                constraints.insert(key((*p)[(i + 1) % p->size()], (*p)[i]));
            }
        // Guards against passing without a single comparison. Even the plain square has one inner
        // edge, its diagonal.
        int checked = 0;
        for (size_t t = 0; t < out.size(); ++t)
            for (size_t u = t + 1; u < out.size(); ++u)
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j) {
                        const engine::Vector2 a = out[t][size_t(i)], b = out[t][size_t((i + 1) % 3)];
                        // Two counter-clockwise triangles run along a shared edge in opposite
                        // directions, so a to b in one must be b to a in the other.
                        if (!(out[u][size_t(j)] == b && out[u][size_t((j + 1) % 3)] == a)) continue;
                        if (constraints.count(key(a, b))) continue;
                        const engine::Vector2 c = out[t][size_t((i + 2) % 3)], d = out[u][size_t((j + 2) % 3)];
                        const double ax = a.x - d.x, ay = a.y - d.y, bx = b.x - d.x, by = b.y - d.y, cx = c.x - d.x,
                                     cy = c.y - d.y;
                        // In-circle determinant with d moved to the origin: positive when d lies
                        // inside the circle through the counter-clockwise a, b, c. Testing one
                        // side is enough, as the condition is the same seen from either triangle.
                        const double det = (ax * ax + ay * ay) * (bx * cy - cx * by) -
                                           (bx * bx + by * by) * (ax * cy - cx * ay) + (cx * cx + cy * cy) * (ax * by - bx * ay);
                        // Four corners on one circle give zero, and either diagonal is then valid.
                        // In the square of side 4, a (0, 0), b (4, 4), c (0, 4) and d (4, 0) give
                        // 256 + 256 - 512 = 0.
                        EXPECT_LE(det, 1e-6) << "edge (" << a.x << ", " << a.y << ") - (" << b.x << ", " << b.y << ")";
                        ++checked;
                    }
        EXPECT_GT(checked, 0);
    }
}

TEST(FragmentorTriangulation, DegenerateOutlinesAndHolesAreLoggedAndSkipped) {
    ConstrainedDelaunay cdt;
    // Starts with one triangle in it, so the emptiness check below proves that a failed call
    // clears the output.
    std::vector<Triangle2D> out{{}};
    testing_support::LogCapture log;
    EXPECT_FALSE(cdt.Triangulate({{0, 0}, {1, 1}}, {}, out));
    EXPECT_TRUE(out.empty());
    // Three points on one line: enough corners, but no area.
    EXPECT_FALSE(cdt.Triangulate({{0, 0}, {1, 1}, {2, 2}}, {}, out));
    EXPECT_EQ(log.Count(engine::LogType::Error), 2);
    log.Clear();
    // A hole of two points costs one error and is left out; the call still succeeds and the full
    // area of 4 is covered.
    ASSERT_TRUE(cdt.Triangulate(Square(0, 0, 2), {{{0.5f, 0.5f}, {1, 1}}}, out));
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    double area = 0;
    for (const Triangle2D& t : out) area += TriangleArea(t);
    EXPECT_NEAR(area, 4, 1e-5);
}

TEST(FragmentorGeometry, HullNormaliserAndNoise) {
    const Polygon2D hull = geometry2d::ConvexHull({{0, 0}, {2, 0}, {1, 0}, {2, 2}, {1, 1}, {0, 2}, {0, 1}});
    EXPECT_EQ(hull.size(), 4u) << "collinear and inner points left out";
    EXPECT_GT(platform::SignedArea(hull), 0);
    Normaliser n;
    const Polygon2D a{{2, 1}, {6, 1}, {6, 3}};
    n.Fit({&a});
    // One scale serves both axes, the larger span, so shapes keep their proportions. The points
    // span 4 in x and 2 in y from (2, 1), so (6, 3) becomes (4/4, 2/4).
    EXPECT_EQ(n.Normalise(engine::Vector2{6, 3}), (engine::Vector2{1, 0.5f}));
    EXPECT_EQ(n.Denormalise(engine::Vector2{0.5f, 0.5f}), (engine::Vector2{4, 3}));
    const PerlinNoise noise(3);
    EXPECT_FLOAT_EQ(noise.Sample(0, 0), 0.5f);
    EXPECT_FLOAT_EQ(noise.Sample(4, 7), 0.5f) << "every lattice point";
    for (int k = 0; k < 14; ++k) {
        // These steps keep x off whole numbers, where the noise would just give its middle value.
        const float x = 0.05f + 0.37f * float(k);
        const float v = noise.Sample(x, x * 0.7f);
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 1);
    }
}

class FragmentorTest : public WallTest {
protected:
    ShardexFragmentorMesh* MakeFragmentor(engine::Vector3 at = {}) {
        auto* go = engine::GameObject::Create("Fragmentor");
        go->transform().SetPosition(at);
        go->AddComponent<engine::MeshFilter>();
        go->AddComponent<engine::MeshCollider>();
        return go->AddComponent<ShardexFragmentorMesh>();
    }
    // The size passed in is twice the reach: without intensity the noise stays at 0.5, so a hole
    // of 3 has its rim 1.5 from the centre.
    static FragmentBlock Hole(engine::Vector3 at, float radius) {
        return FragmentGeneratorWorker::GetFragmentBlock(at, {0, 0, 1}, FragmentConstructor(0, 0.3f, radius));
    }
    // Sums half the cross product of two sides per triangle, whatever the winding. Overlapping
    // triangles count twice, so an overlap shows as too large an area.
    static double MeshArea(const engine::Mesh& mesh) {
        double area = 0;
        const auto& v = mesh.vertices();
        const auto& t = mesh.triangles();
        for (size_t i = 0; i + 2 < t.size(); i += 3)
            area += engine::Vector3::Cross(v[size_t(t[i + 1])] - v[size_t(t[i])], v[size_t(t[i + 2])] - v[size_t(t[i])])
                        .magnitude() / 2;
        return area;
    }
};

TEST_F(FragmentorTest, AHoleOutlineStepsRoundByItsResolution) {
    // Angles step from 0 while below a full turn: 0.1 rad gives 0 to 6.2, which is 63 points, and
    // 0.5 rad gives 0 to 6.0, which is 13.
    EXPECT_EQ(FragmentGeneratorWorker::GenerateFragment_Radius(FragmentConstructor(1, 0.1f, 1)).size(), 63u);
    // Without intensity the noise is read at one place: a circle of one radius.
    const auto circle = FragmentGeneratorWorker::GenerateFragment_Radius(FragmentConstructor(0, 0.5f, 2));
    ASSERT_EQ(circle.size(), 13u);
    for (const engine::Vector3& p : circle) EXPECT_NEAR(p.magnitude(), 1.0f, 1e-5f);
    // The first point is at 6.0 rad, the next at 5.5, with heights of about -0.28 and -0.71.
    EXPECT_GT(circle[0].y, circle[1].y) << "reversed: clockwise from the last angle";
    testing_support::LogCapture log;
    // A step of zero would never get round the circle. The seven points match a step of 1 rad, 0
    // to 6, and the replacement is logged as an error.
    EXPECT_EQ(FragmentGeneratorWorker::GenerateFragment_Radius(FragmentConstructor(1, 0, 1)).size(), 7u);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    EXPECT_TRUE(FragmentGeneratorWorker::GenerateFragment_Rect(FragmentConstructor(1, 1, 1)).empty());

    const FragmentBlock block =
        FragmentGeneratorWorker::GetFragmentBlock({1, 2, 3}, {1, 0, 0}, FragmentConstructor(0, 0.5f, 2));
    ASSERT_EQ(block.vectorCenterPoints.size(), 1u);
    EXPECT_EQ(block.fragmentSpawnAxis, (engine::Vector3{1, 0, 0}));
    ASSERT_EQ(block.vectorWorldPoints.size(), block.vectorLocalPoints.size());
    // Turns local z onto the surface normal, so the flat outline lies in the plane of the surface
    // around the hit.
    const engine::Quaternion look = engine::Quaternion::LookRotation({1, 0, 0});
    const engine::Vector3 hit{1, 2, 3};
    EXPECT_EQ(block.vectorWorldPoints[4], hit + look * block.vectorLocalPoints[4]);
    EXPECT_NEAR(block.vectorWorldPoints[4].x, 1, 1e-5f) << "the outline stands across the normal";
}

TEST_F(FragmentorTest, AHoleCrossingTwoStoredHolesAbsorbsBoth) {
    ShardexFragmentorMesh* f = MakeFragmentor();
    f->InsertFragments(Hole({-1, 0, 0}, 3));
    // The centres are 2 apart and the two reaches add up to 3, so the rims cross.
    f->InsertFragments(Hole({1, 0, 0}, 3));
    ASSERT_EQ(f->fragmentList.size(), 1u) << "the second crossed the first";
    f->InsertFragments(Hole({5, 5, 0}, 1));
    f->InsertFragments(Hole({-5, 5, 0}, 1));
    ASSERT_EQ(f->fragmentList.size(), 3u) << "apart: stored beside";
    testing_support::LogCapture quiet;
    // The reach is 5.1, and the small holes' centres lie √26, about 5.099, away, so the rim runs
    // through both. It also cuts the merged pair around the origin.
    f->InsertFragments(Hole({0, 4, 0}, 10.2f));
    ASSERT_EQ(f->fragmentList.size(), 1u);
    // Merging keeps the centres of everything absorbed: two from the first merge, one from each
    // small hole and the new one, which comes first.
    EXPECT_EQ(f->fragmentList[0].vectorCenterPoints.size(), 5u);
    EXPECT_EQ(f->fragmentList[0].vectorCenterPoints[0], (engine::Vector3{0, 4, 0}));
}

TEST_F(FragmentorTest, TheCustomBoundsFaceIsBuiltWithItsHolesAlongTheAxisItFaces) {
    ShardexFragmentorMesh* f = MakeFragmentor();
    // Chosen before the bounds are reset, so that the default corners are laid out in the plane
    // across z.
    f->axisSideGenerating = AxisType::axisZ;
    f->ResetVectorBounds();
    ASSERT_EQ(f->customDynamicBound.size(), 4u);
    EXPECT_EQ(f->customDynamicBound[0], (engine::Vector3{-2, 2, 0}));
    Frames(1);  // started: listening for holes
    // A local instance still reaches the component, so listeners belong to the event type and not
    // to one object.
    RequestWallBuildEvent event;
    event.Invoke(Hole({0.5f, 0, 0}, 1));
    ASSERT_EQ(f->fragmentList.size(), 1u);
    f->RefreshMeshButton();
    ASSERT_TRUE(f->generatedMesh);
    EXPECT_EQ(f->completed, 1);
    EXPECT_EQ(f->GetComponent<engine::MeshFilter>()->sharedMesh, f->generatedMesh);
    // The stored outline is clockwise and its signed area negative, hence the absolute value. With
    // 21 points at a reach of 0.5 it is about 0.774, leaving some 15.23 of the 4 × 4 face.
    const double hole = std::fabs(platform::SignedArea(
        ShardexFragmentorMesh::ConvertToMyVector2(f->fragmentList[0].vectorWorldPoints, AxisType::axisZ)));
    EXPECT_NEAR(MeshArea(*f->generatedMesh), 16 - hole, 1e-3);
    for (const engine::Vector3& v : f->generatedMesh->vertices()) EXPECT_FLOAT_EQ(v.z, f->distanceBetween);
    ASSERT_EQ(f->generatedMesh->uv().size(), f->generatedMesh->vertices().size());
    EXPECT_EQ(f->generatedMesh->tangents()[0], (engine::Vector4{1, 0, 0, -1}));
    for (const engine::Vector3& n : f->generatedMesh->normals()) EXPECT_NEAR(std::fabs(n.z), 1, 1e-4f);

    f->Clear();
    EXPECT_TRUE(f->fragmentList.empty());
    // Called by hand so that the component still exists and its list can be read after the next
    // event.
    f->OnDestroy();
    event.Invoke(Hole({0, 0, 0}, 1));
    EXPECT_TRUE(f->fragmentList.empty()) << "no longer listening";
}

TEST_F(FragmentorTest, AReferenceCubeGivesSixFacesAndTheMeshAfterTheLast) {
    ShardexFragmentorMesh* f = MakeFragmentor();
    f->boundTypes = BoundHullTypes::meshDynamicBounds;
    f->referenceMesh = engine::Mesh::Primitive("Cube");
    // Four vertices for each of the six sides: corners are not shared between faces.
    ASSERT_EQ(f->referenceMesh->vertexCount(), 24);
    f->FixPreviewPosition();
    ASSERT_EQ(f->meshFaceBounds.size(), 6u);
    EXPECT_EQ(f->maxTocomplet, 6);
    EXPECT_EQ(f->completed, 6);
    ASSERT_TRUE(f->generatedMesh);
    int axes[3] = {0, 0, 0};
    for (const ::MeshFace& face : f->meshFaceBounds) {
        // The axis value is used as an index, so the enum's values must stay within 0 to 2.
        ++axes[int(face.faceAxis)];
        EXPECT_EQ(face.myVectorList.size(), 4u);
        EXPECT_FLOAT_EQ(face.distanceFromCenter, 0.5f);
        EXPECT_FLOAT_EQ(face.faceDirection.magnitude(), 0.5f);
    }
    EXPECT_EQ(axes[0], 2);
    EXPECT_EQ(axes[1], 2);
    EXPECT_EQ(axes[2], 2);
    EXPECT_EQ(f->generatedMesh->triangles().size(), size_t(6 * 2 * 3));
    EXPECT_NEAR(MeshArea(*f->generatedMesh), 6, 1e-4);

    // A lone flat triangle yields no face bounds, so nothing is queued and no mesh is made.
    f->referenceMesh = std::make_shared<engine::Mesh>(std::vector<engine::Vector3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                                                      std::vector<int>{0, 1, 2});
    // Dropped first; otherwise the cube's mesh could still be there and hide whether this run
    // built one.
    f->generatedMesh.reset();
    f->FixPreviewPosition();
    EXPECT_TRUE(f->meshFaceBounds.empty());
    EXPECT_EQ(f->maxTocomplet, 0);
    EXPECT_FALSE(f->generatedMesh);
}

TEST_F(FragmentorTest, TheDeveloperClickRaisesAHoleAtTheHit) {
    auto* wall = engine::GameObject::Create("Wall");
    wall->transform().SetPosition({0, 0, 5});
    wall->AddComponent<engine::BoxCollider>()->SetSize({4, 4, 0.2f});
    auto* cameraObject = engine::GameObject::Create("Camera");
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    auto* shooter = cameraObject->AddComponent<TestComponentShootingWalls>();
    shooter->debugCamera = camera;
    shooter->radiousDebug = 0.5f;
    ShardexFragmentorMesh* f = MakeFragmentor();
    Frames(1);  // the fragmentor listens from its start
    // Projecting the wall's centre gives a click position that holds for whatever screen size the
    // camera has.
    const engine::Vector3 centre = camera->WorldToScreenPoint({0, 0, 5});
    EXPECT_TRUE(shooter->Shoot({centre.x, centre.y}));
    ASSERT_EQ(f->fragmentList.size(), 1u) << "one hole: raised once, taken by the fragmentor";
    // The wall is 0.2 thick around z 5, so the ray meets its near side at 4.9, where the normal
    // points back at the camera.
    EXPECT_NEAR(f->fragmentList[0].vectorCenterPoints[0].z, 4.9f, 1e-4f);
    EXPECT_NEAR(shooter->rayHit.normal.z, -1, 1e-4f);
    EXPECT_FALSE(shooter->Shoot({1, 1})) << "a corner of the screen misses the wall";
}

}  // namespace
}  // namespace destruction_test
