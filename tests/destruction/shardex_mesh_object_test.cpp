// The mesh and plane objects: a copied cube's six four-vertex faces, the shard grids laid over the
// selected faces, each face's vertex and triangle lists, and broken step orders logged.
#include <gtest/gtest.h>

#include <cmath>

#include "destruction/shardex_mesh_object.hpp"
#include "engine/mesh.hpp"
#include "engine/render_data.hpp"
#include "engine/transform.hpp"
#include "support/log_capture.hpp"
#include "wall_fixture.hpp"

namespace destruction_test {
namespace {

using quelmark::destruction::MeshFace;
using quelmark::destruction::ShardexMeshObject;
using quelmark::destruction::ShardexPlaneObject;

// Builds objects that are set up but not yet run. Each test calls the steps itself, in the order
// InitializeMesh, CreateShardsInFaces, GeneratePlaneN, because each step works on what the one
// before it left behind.
class MeshObjectTest : public WallTest {
protected:
    template <class T = ShardexMeshObject>
    T* Make(int faces, int x, int y, bool all = true) {
        // The mesh filter is added because InitializeMesh puts the copied mesh on it.
        auto* go = engine::GameObject::Create("MeshObject");
        go->AddComponent<engine::MeshFilter>();
        auto* o = go->AddComponent<T>();
        o->originalMesh = engine::Mesh::Primitive("Cube");
        o->facesToCycle = faces;
        o->internalScaleX = x;
        o->internalScaleY = y;
        o->enableAllFaces = all;
        return o;
    }
};

TEST_F(MeshObjectTest, ACubeGivesSixUnitFacesAndACopyShownInsteadOfTheOriginal) {
    ShardexMeshObject* o = Make(6, 3, 3);
    o->InitializeMesh();
    ASSERT_TRUE(o->clonedMesh);
    EXPECT_EQ(o->clonedMesh->name, "CubeClonedMesh");
    EXPECT_EQ(o->GetComponent<engine::MeshFilter>()->sharedMesh, o->clonedMesh);
    EXPECT_EQ(o->clonedMesh->vertices(), o->originalMesh->vertices());
    EXPECT_EQ(o->clonedMesh->triangles(), o->originalMesh->triangles());
    // Six faces of four vertices each.
    EXPECT_EQ(o->vertexClone.size(), 24u);
    ASSERT_EQ(o->facesInMesh.size(), 6u);
    for (size_t k = 0; k < 6; ++k) {
        const MeshFace& face = o->facesInMesh[k];
        EXPECT_FLOAT_EQ(face.faceDistance, 1);
        // The gradient is the face's index over the face count, so it runs from 0 to 5/6 and
        // doesn't reach 1.
        EXPECT_NEAR(face.gradientValue, float(k) / 6, 1e-6f);
        ASSERT_EQ(face.vertexBase.size(), 4u);
        // Faces take their vertices in runs of four: face 2 owns vertices 8 to 11, so its last one
        // is 4 * 2 + 3 = 11.
        EXPECT_EQ(face.vertexBase[3].vertexIndex, int(4 * k + 3));
        EXPECT_TRUE(face.selectedFace);
    }
    o->RefreshMesh();
    EXPECT_TRUE(o->cachedBaseShards().empty()) << "no hit finds a shard";
}

TEST_F(MeshObjectTest, GridsAreLaidOverEverySelectedFaceNumberedOnFromTheCopiedVertices) {
    ShardexMeshObject* o = Make(6, 4, 3);
    // The scale is set before the grid is laid. It widens the x bound to 2, so four columns stand
    // 2/3 apart at -1, -1/3, 1/3 and 1.
    o->transform().SetLocalScale({2, 1, 1});
    o->InitializeMesh();
    // Deselected only after InitializeMesh, which creates the faces and sets their selection from
    // enableAllFaces.
    o->facesInMesh[1].selectedFace = false;
    o->CreateShardsInFaces();
    const MeshFace& first = o->facesInMesh[0];
    ASSERT_EQ(first.cachedShards.size(), 12u);
    EXPECT_TRUE(o->facesInMesh[1].cachedShards.empty());
    // Numbering starts behind the 24 copied vertices. Face 0 takes 24 to 35, the deselected face 1
    // uses up no numbers, and face 2 goes on at 36.
    EXPECT_EQ(first.cachedShards[0].positionIndex, 24);
    EXPECT_EQ(o->facesInMesh[2].cachedShards[0].positionIndex, 24 + 12) << "the next selected face";
    // A regular grid from -bound/2 to +bound/2 at half the face distance.
    for (int x = 0; x < 4; ++x) EXPECT_NEAR(first.cachedShards[size_t(x)].shardLocalPosition.x, -1 + x * 2.0f / 3, 1e-5f);
    EXPECT_FLOAT_EQ(first.cachedShards[11].shardLocalPosition.y, 0.5f);
    EXPECT_FLOAT_EQ(first.cachedShards[5].shardLocalPosition.z, 0.5f);
    // With four columns, shard 0 is the grid's corner, shard 4 starts the second row on the
    // border, and shard 5 is the first one inside.
    EXPECT_TRUE(first.cachedShards[0].isCorner);
    EXPECT_TRUE(first.cachedShards[4].isEdge);
    EXPECT_FALSE(first.cachedShards[5].isEdge);
    for (const auto& s : first.cachedShards) {
        const float dx = s.xEdgePosition.x - s.shardLocalPosition.x;
        // The edge point lies between an eighth and a half of the 2/3 column step beyond its
        // shard, so it is checked as a range and not as one value.
        EXPECT_GE(dx, 2.0f / 3 / 8 - 1e-6f);
        EXPECT_LE(dx, 2.0f / 3 / 2 + 1e-6f);
    }

    o->GeneratePlaneN();
    // Three vertices per shard: the 12 positions come first, then an x and y edge point for each
    // shard in turn. Shard 2's pair therefore sits at 12 + 2 * 2 = 16 and at 17.
    EXPECT_EQ(first.vertexShards.size(), 36u);
    EXPECT_EQ(first.cachedShards[2].xEdgeIndex, 12 + 4);
    EXPECT_EQ(first.cachedShards[2].yEdgeIndex, 12 + 5);
    EXPECT_EQ(first.vertexShards[16], first.cachedShards[2].xEdgePosition);
    // Six blocks of whole shards, two triangles each.
    EXPECT_EQ(first.triangles.size(), size_t(6 * 2 * 3));
    EXPECT_TRUE(o->facesInMesh[1].triangles.empty());
}

TEST_F(MeshObjectTest, ThePlaneObjectLaysItsOwnBoundsAndSwapsTheBlocksLastCorners) {
    auto* plane = Make<ShardexPlaneObject>(6, 2, 2);
    // The plane lays its grid from this scale and not from its transform. Width and height are
    // halved around the centre, 3 giving 1.5 and 2 giving 1, while the depth of 0.25 is used
    // whole.
    plane->meshBoundScale = {3, 2, 0.25f};
    auto* mesh = Make<ShardexMeshObject>(6, 2, 2);
    for (ShardexMeshObject* o : {static_cast<ShardexMeshObject*>(plane), mesh}) {
        o->InitializeMesh();
        o->CreateShardsInFaces();
        o->GeneratePlaneN();
    }
    const MeshFace& p = plane->facesInMesh[0];
    ASSERT_EQ(p.cachedShards.size(), 4u);
    // In a 2 × 2 grid no shard lies between two others, so all four are corners.
    for (const auto& s : p.cachedShards) EXPECT_TRUE(s.isCorner);
    EXPECT_FLOAT_EQ(p.cachedShards[3].shardLocalPosition.x, 1.5f);
    EXPECT_FLOAT_EQ(p.cachedShards[3].shardLocalPosition.y, 1);
    EXPECT_FLOAT_EQ(p.cachedShards[3].shardLocalPosition.z, 0.25f);
    const MeshFace& m = mesh->facesInMesh[0];
    EXPECT_FLOAT_EQ(m.cachedShards[3].shardLocalPosition.x, 0.5f) << "the object's own scale";
    // Equal sizes first: the two types build the same number of triangles and differ only in the
    // corner order.
    ASSERT_EQ(p.triangles.size(), m.triangles.size());
    EXPECT_NE(p.triangles, m.triangles) << "C and D swapped";
}

TEST_F(MeshObjectTest, NoFaceNoSelectionAndBrokenStepOrdersBuildNothing) {
    ShardexMeshObject* none = Make(0, 3, 3);
    none->InitializeMesh();
    EXPECT_TRUE(none->facesInMesh.empty());
    // Nothing is asserted on these two calls; they must simply get through an empty face list.
    none->CreateShardsInFaces();
    none->GeneratePlaneN();

    ShardexMeshObject* unselected = Make(6, 3, 3, false);
    unselected->InitializeMesh();
    unselected->CreateShardsInFaces();
    unselected->GeneratePlaneN();
    for (const MeshFace& f : unselected->facesInMesh) {
        EXPECT_TRUE(f.cachedShards.empty());
        EXPECT_TRUE(f.triangles.empty());
    }

    // Capturing starts here, so the two quiet cases above don't enter the error count.
    testing_support::LogCapture log;
    // The cube's 24 vertices make only six faces, so a seventh has no vertices to take and the
    // whole face list stays empty.
    ShardexMeshObject* tooMany = Make(7, 3, 3);
    tooMany->InitializeMesh();
    EXPECT_TRUE(tooMany->facesInMesh.empty());
    ShardexMeshObject* early = Make(6, 3, 3);
    early->CreateShardsInFaces();  // before its mesh is copied
    early->InitializeMesh();
    early->GeneratePlaneN();  // before its grids
    // Three steps are refused: the seven faces, the grid without a copied mesh, and the triangles
    // without a grid. The InitializeMesh between the last two is in order and adds nothing.
    EXPECT_EQ(log.Count(engine::LogType::Error), 3);
}

}  // namespace
}  // namespace destruction_test
