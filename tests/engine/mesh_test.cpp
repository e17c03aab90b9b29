/*
 * These tests pin down how an engine mesh derives data from its vertices and triangles and when it
 * refuses input. Most build a small quad through the setters, run a recalculation or a second
 * change, and compare the mesh's accessors with values worked out by hand. The refusal tests first
 * load a valid mesh, then offer bad data and check that the earlier contents are still there.
 * Vertices go in before triangles and the other channels, because indexes and channel sizes are
 * checked against the vertex count.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/mesh.hpp"
#include "support/engine_fixture.hpp"

using namespace engine;

namespace {

class MeshTest : public testing_support::EngineTest {};

// A unit quad in the XY plane: (0,0) (1,0) (1,1) (0,1).
std::vector<Vector3> QuadVertices() { return {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}; }
// Each coordinate equals the x and y of the vertex at the same index, so u grows along +x and v
// along +y.
std::vector<Vector2> QuadUVs() { return {{0, 0}, {1, 0}, {1, 1}, {0, 1}}; }

// Compares by distance, so rounding from normalisation passes. A NaN component makes the
// comparison false, and the check fails.
bool Near(const Vector3& a, const Vector3& b) { return (a - b).magnitude() < 1e-5f; }

TEST_F(MeshTest, NormalsFollowTheWindingOfTheTriangles) {
    // For 0, 1, 2 the edges from vertex 0 are (1,0,0) and (1,1,0), whose cross product is (0,0,1).
    // Swapping the last two indexes flips the sign.
    struct Case {
        const char* name;
        std::vector<int> triangles;
        Vector3 normal;
    } cases[] = {
        {"counter-clockwise seen from +z", {0, 1, 2, 0, 2, 3}, {0, 0, 1}},
        {"clockwise seen from +z", {0, 2, 1, 0, 3, 2}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        Mesh m;
        ASSERT_TRUE(m.SetVertices(QuadVertices()));
        ASSERT_TRUE(m.SetTriangles(c.triangles));
        m.RecalculateNormals();
        ASSERT_EQ(m.normals().size(), 4u) << c.name;
        for (const Vector3& n : m.normals()) EXPECT_TRUE(Near(n, c.normal)) << c.name;
    }
}

TEST_F(MeshTest, NormalsAreWeightedByTriangleArea) {
    // Vertex 0 is shared by a large triangle facing +z and a small one facing +x.
    Mesh m;
    // The edges (4,0,0) and (0,4,0) cross to (0,0,16), and (0,0,-1) and (0,1,0) cross to (1,0,0).
    // Their sum (1,0,16) is dominated by the large triangle; an unweighted average would lean
    // equally to x and z.
    ASSERT_TRUE(m.SetVertices({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {0, 0, -1}, {0, 1, 0}}));
    ASSERT_TRUE(m.SetTriangles({0, 1, 2, 0, 3, 4}));
    m.RecalculateNormals();
    // The components are the triangle areas, half the cross lengths. Normalising removes the
    // common factor, so this is the same direction as (1,0,16).
    const Vector3 expected = Vector3{0.5f, 0, 8}.normalized();  // cross lengths 16 and 1
    EXPECT_TRUE(Near(m.normals()[0], expected)) << m.normals()[0].x << " " << m.normals()[0].z;
}

TEST_F(MeshTest, TangentsFollowTheTextureAndCarryTheHandedness) {
    // With the normal at +z, a tangent of +x gives n x t = +y. The plain quad's v also grows along
    // +y, so w is -1. Mirroring v, or turning the tangent to -x, makes the two oppose and w
    // becomes 1.
    struct Case {
        const char* name;
        std::vector<Vector2> uv;
        Vector3 tangent;
        float w;
    } cases[] = {
        // (n x t) along the v gradient gives -1, as on a plain quad of this left-handed system.
        {"u along +x", QuadUVs(), {1, 0, 0}, -1.0f},
        {"u along +x, v mirrored", {{0, 1}, {1, 1}, {1, 0}, {0, 0}}, {1, 0, 0}, 1.0f},
        {"u along -x", {{1, 0}, {0, 0}, {0, 1}, {1, 1}}, {-1, 0, 0}, 1.0f},
    };
    for (const Case& c : cases) {
        Mesh m;
        ASSERT_TRUE(m.SetVertices(QuadVertices()));
        ASSERT_TRUE(m.SetTriangles({0, 1, 2, 0, 2, 3}));
        ASSERT_TRUE(m.SetUVs(0, c.uv));
        // The handedness is measured against the normal, so the normals are filled in before the
        // tangents.
        m.RecalculateNormals();
        m.RecalculateTangents();
        ASSERT_EQ(m.tangents().size(), 4u) << c.name;
        for (const Vector4& t : m.tangents()) {
            EXPECT_TRUE(Near({t.x, t.y, t.z}, c.tangent)) << c.name;
            // w is a pure sign, so it is compared exactly, unlike the direction.
            EXPECT_EQ(t.w, c.w) << c.name;
        }
    }
}

TEST_F(MeshTest, SubMeshesKeepTheirOwnTriangles) {
    Mesh m;
    ASSERT_TRUE(m.SetVertices(QuadVertices()));
    ASSERT_TRUE(m.SetTriangles({0, 1, 2}, 0));
    // Writing to index 1 grows the mesh to two submeshes without a prior SetSubMeshCount.
    ASSERT_TRUE(m.SetTriangles({0, 2, 3}, 1));
    EXPECT_EQ(m.subMeshCount(), 2);
    EXPECT_EQ(m.GetTriangles(0), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(m.GetTriangles(1), (std::vector<int>{0, 2, 3}));
    // Reading past the last submesh yields an empty list.
    EXPECT_TRUE(m.GetTriangles(2).empty());
    EXPECT_EQ(m.triangleCount(), 2u);
    // Shrinking drops the triangles of the removed submesh, so the total falls from two to one.
    m.SetSubMeshCount(1);
    EXPECT_EQ(m.subMeshCount(), 1);
    EXPECT_EQ(m.triangleCount(), 1u);
}

TEST_F(MeshTest, GeometryIsSetAtOnceOrNotAtAll) {
    Mesh m;
    Mesh::Geometry g;
    g.vertices = QuadVertices();
    g.normals.assign(4, {0, 0, 1});
    g.tangents.assign(4, {1, 0, 0, 1});
    g.uv0 = QuadUVs();
    g.uv1 = QuadUVs();
    g.colors.assign(4, Color::red());
    g.subMeshes = {{0, 1, 2}, {0, 2, 3}};
    ASSERT_TRUE(m.SetGeometry(g));
    EXPECT_TRUE(m.Valid());
    EXPECT_EQ(m.uvChannel(1).size(), 4u);
    EXPECT_EQ(m.colors()[3], Color::red());
    // Taken after the accepted call, so a refused one that still counted as a change would show up
    // below.
    const uint64_t changes = m.changeCount();

    // Each entry breaks one rule in an otherwise valid geometry. The lambdas capture nothing,
    // which lets them convert to a plain function pointer. Index 4 is the first one outside four
    // vertices.
    struct Bad {
        const char* name;
        void (*spoil)(Mesh::Geometry&);
    } bad[] = {
        {"short normals", [](Mesh::Geometry& x) { x.normals.pop_back(); }},
        {"long colours", [](Mesh::Geometry& x) { x.colors.push_back(Color::white()); }},
        {"index past the vertices", [](Mesh::Geometry& x) { x.subMeshes[1] = {0, 2, 4}; }},
        {"partial triangle", [](Mesh::Geometry& x) { x.subMeshes[0] = {0, 1}; }},
        {"non-finite vertex", [](Mesh::Geometry& x) { x.vertices[2].y = std::numeric_limits<float>::quiet_NaN(); }},
    };
    for (const Bad& b : bad) {
        // Positions, normals and colours differ from those already in the mesh, so a partly
        // applied geometry would be noticed in the vertex and normal checks.
        Mesh::Geometry spoiled;
        spoiled.vertices = {{5, 5, 5}, {6, 5, 5}, {6, 6, 5}, {5, 6, 5}};
        spoiled.normals.assign(4, {0, 0, -1});
        spoiled.colors.assign(4, Color::blue());
        spoiled.subMeshes = {{0, 1, 2}, {0, 2, 3}};
        b.spoil(spoiled);
        // Emptied for each case so that the count below covers this refusal alone: exactly one
        // error.
        log.Clear();
        EXPECT_FALSE(m.SetGeometry(spoiled)) << b.name;
        EXPECT_EQ(log.Count(LogType::Error), 1) << b.name;
        // Nothing of the refused geometry is kept.
        EXPECT_EQ(m.vertices(), QuadVertices()) << b.name;
        EXPECT_EQ(m.normals()[0], (Vector3{0, 0, 1})) << b.name;
        EXPECT_EQ(m.subMeshCount(), 2) << b.name;
        EXPECT_EQ(m.changeCount(), changes) << b.name;
    }
}

TEST_F(MeshTest, VertexCountChangeClearsTheOtherChannelsSameCountKeepsThem) {
    Mesh m;
    ASSERT_TRUE(m.SetVertices(QuadVertices()));
    ASSERT_TRUE(m.SetUVs(0, QuadUVs()));
    // The highest index is 2, so the mesh needs at least three vertices while these triangles
    // exist. The two-vertex list below is therefore refused.
    ASSERT_TRUE(m.SetTriangles({0, 1, 2}));
    std::vector<Vector3> moved = QuadVertices();
    for (Vector3& v : moved) v.z = 1;
    ASSERT_TRUE(m.SetVertices(moved));
    EXPECT_EQ(m.uv().size(), 4u);
    // Triangles reaching past a smaller count are refused, not truncated.
    EXPECT_FALSE(m.SetVertices({{0, 0, 0}, {1, 0, 0}}));
    EXPECT_EQ(m.vertexCount(), 4);
    // Clearing first makes room for any count; the channels must then be set again.
    m.Clear();
    ASSERT_TRUE(m.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 2, 0}}));
    EXPECT_TRUE(m.uv().empty());
    EXPECT_FALSE(m.SetUVs(0, QuadUVs()));  // four coordinates for five vertices
}

TEST_F(MeshTest, SixteenBitMeshRefusesTooManyVertices) {
    // One more than the limit. The same list is later shortened to exactly the limit, then
    // lengthened again for the 32-bit mesh.
    std::vector<Vector3> many(Mesh::kMax16BitVertices + 1, Vector3{});
    Mesh m;
    EXPECT_EQ(m.indexFormat(), IndexFormat::UInt16);
    ASSERT_TRUE(m.SetVertices(QuadVertices()));
    ASSERT_TRUE(m.SetTriangles({0, 1, 2}));
    EXPECT_FALSE(m.SetVertices(many));
    EXPECT_TRUE(log.ContainsSubstring("16-bit index limit"));
    EXPECT_EQ(m.vertexCount(), 4);
    EXPECT_EQ(m.triangles(), (std::vector<int>{0, 1, 2}));
    // Exactly the limit fits.
    many.pop_back();
    m.Clear();
    EXPECT_TRUE(m.SetVertices(many));
    // 32-bit meshes take more; going back to 16-bit with them is refused.
    Mesh big;
    // The format is widened while the mesh is empty, before the oversized list arrives.
    ASSERT_TRUE(big.SetIndexFormat(IndexFormat::UInt32));
    many.push_back({});
    EXPECT_TRUE(big.SetVertices(many));
    EXPECT_FALSE(big.SetIndexFormat(IndexFormat::UInt16));
    EXPECT_EQ(big.indexFormat(), IndexFormat::UInt32);
}

TEST_F(MeshTest, BoundsAndChangeCountFollowEveryChange) {
    Mesh m;
    ASSERT_TRUE(m.SetVertices(QuadVertices()));
    EXPECT_EQ(m.bounds().center, (Vector3{0.5f, 0.5f, 0}));
    const uint64_t before = m.changeCount();
    ASSERT_TRUE(m.SetVertices({{-2, 0, 0}, {2, 0, 0}, {0, 3, 1}, {0, 0, -1}}));
    // The corners are taken per component, so they need not be vertices: x comes from the first
    // vertex and z from the last.
    EXPECT_EQ(m.bounds().min(), (Vector3{-2, 0, -1}));
    EXPECT_EQ(m.bounds().max(), (Vector3{2, 3, 1}));
    EXPECT_GT(m.changeCount(), before);
    // Without recalculation the bounds stay until asked.
    ASSERT_TRUE(m.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 9}}, false));
    // The new vertices reach z = 9, but the false argument skipped the update, so the previous
    // maximum of 1 remains.
    EXPECT_EQ(m.bounds().max().z, 1.0f);
    m.RecalculateBounds();
    EXPECT_EQ(m.bounds().max().z, 9.0f);
    m.ClearBlendShapes();
    EXPECT_EQ(m.vertexCount(), 4);
}

}  // namespace

// Refilling from lists the caller keeps: the same checks as the setters, and once the mesh has
// the room a refill of the same size keeps its storage.
TEST_F(MeshTest, CopiesRefillTheMeshInItsOwnStorage) {
    Mesh m;
    const std::vector<Vector3> quad{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const std::vector<int> tris{0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(m.CopyVertices(quad));
    ASSERT_TRUE(m.CopyTriangles(tris));
    ASSERT_TRUE(m.CopyNormals(std::vector<Vector3>(4, Vector3{0, 0, 1})));
    ASSERT_TRUE(m.CopyTangents(std::vector<Vector4>(4, Vector4{1, 0, 0, 1})));
    ASSERT_TRUE(m.CopyUVs(0, std::vector<Vector2>(4)));
    EXPECT_TRUE(m.Valid());
    // Raw addresses are kept because a reallocation during the refill would normally change them,
    // while equal contents would not reveal it.
    const Vector3* storage = m.vertices().data();
    const int* indexes = m.triangles().data();
    ASSERT_TRUE(m.CopyVertices(quad, false));
    // Three indexes replace six, so the list fits in the room it already has.
    ASSERT_TRUE(m.CopyTriangles(std::vector<int>{2, 1, 0}));
    EXPECT_EQ(m.vertices().data(), storage);
    EXPECT_EQ(m.triangles().data(), indexes);
    EXPECT_EQ(m.triangles(), (std::vector<int>{2, 1, 0}));
    EXPECT_FALSE(m.CopyTriangles(std::vector<int>{0, 1, 7})) << "index outside the vertices";
    EXPECT_FALSE(m.CopyNormals(std::vector<Vector3>(3))) << "wrong count";
    // Four coordinates match the vertex count, so it is the channel number 2 that is refused.
    EXPECT_FALSE(m.CopyUVs(2, std::vector<Vector2>(4)));
    EXPECT_FALSE(m.CopyVertices(std::vector<Vector3>{{0, 0, 0}})) << "triangles would reach past it";
    EXPECT_EQ(m.vertexCount(), 4);
}
