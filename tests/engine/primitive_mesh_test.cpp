// Simple solids as "mesh" assets, and renderers and mesh filters that name their materials
// and meshes in scene data: loaded when they wake, one error naming the object and the asset
// for each that cannot be loaded.

#include <gtest/gtest.h>

#include <string>

#include "engine/assets.hpp"
#include "engine/gameobject.hpp"
#include "engine/log.hpp"
#include "engine/mesh.hpp"
#include "engine/primitive_mesh.hpp"
#include "engine/render_data.hpp"
#include "support/asset_fixture.hpp"
#include "support/log_capture.hpp"

namespace {

using namespace engine;

// Gives each test a folder with a valid capsule mesh, a mesh that asks for an unknown shape and a
// red material. The address materials/Missing is left out of the manifest so that one load fails
// for lack of an entry.
class PrimitiveMeshTest : public testing_support::AssetFolderTest {
protected:
    void SetUp() override {
        AssetFolderTest::SetUp();
        RegisterRenderAssetLoaders();
        Put("manifest.json", R"({ "assets": {
            "meshes/Capsule": {"file": "Capsule.mesh.json", "type": "mesh"},
            "meshes/Bad": {"file": "Bad.mesh.json", "type": "mesh"},
            "materials/Red": {"file": "Red.material.json", "type": "material"} } })");
        Put("Capsule.mesh.json", R"({"primitive": "Capsule"})");
        Put("Bad.mesh.json", R"({"primitive": "Teapot"})");
        Put("Red.material.json", R"({"name": "Red", "shader": "Lit", "colors": {"_BaseColor": [1, 0, 0, 1]}})");
        // The manifest has to be read again after the files are written, or the addresses above
        // would be unknown.
        Assets::ReloadManifest();
    }
    testing_support::LogCapture log;
};

// Capsule and cylinder are 2 tall and 1 wide; cube and sphere measure 1 each way. Normals and
// texture coordinates must match the vertices one to one, and normals must have unit length.
TEST_F(PrimitiveMeshTest, EveryShapeHasItsSizeNormalsAndTextureCoordinates) {
    struct Case {
        PrimitiveType type;
        Vector3 size;
    };
    for (const Case& c : {Case{PrimitiveType::Cube, {1, 1, 1}}, Case{PrimitiveType::Sphere, {1, 1, 1}},
                          Case{PrimitiveType::Capsule, {1, 2, 1}}, Case{PrimitiveType::Cylinder, {1, 2, 1}}}) {
        auto m = MakePrimitiveMesh(c.type);
        ASSERT_NE(m, nullptr);
        EXPECT_GT(m->triangleCount(), 0u);
        EXPECT_EQ(m->normals().size(), m->vertices().size());
        EXPECT_EQ(m->uv().size(), m->vertices().size());
        const Vector3 size = m->bounds().size();
        EXPECT_NEAR(size.x, c.size.x, 1e-3f) << m->name;
        EXPECT_NEAR(size.y, c.size.y, 1e-3f) << m->name;
        // The tolerance is wider on z, 0.02 against 0.001, since a round shape made of flat
        // segments need not have a vertex at its widest point on that axis.
        EXPECT_NEAR(size.z, c.size.z, 2e-2f) << m->name;
        for (const Vector3& n : m->normals()) EXPECT_NEAR(n.magnitude(), 1.0f, 1e-3f);
    }
    // An unknown name gives an empty optional rather than some default shape.
    EXPECT_FALSE(PrimitiveTypeFromName("Teapot").has_value());
}

TEST_F(PrimitiveMeshTest, AuthoredMeshAndMaterialsLoadWhenTheObjectsWake) {
    GameObject* go = GameObject::Create("Crate");
    auto* filter = go->AddComponent<MeshFilter>();
    filter->meshAsset.address = "meshes/Capsule";
    // Called by hand because the address is set after the component was added.
    filter->Awake();
    ASSERT_NE(filter->sharedMesh, nullptr);
    EXPECT_EQ(filter->sharedMesh->name, "Capsule");
    auto* r = go->AddComponent<MeshRenderer>();
    // The renderer's Awake is not called in this test, so material() itself has to load what is
    // named here.
    r->materialAssets = {AssetReference{"materials/Red"}};
    // A component that reads the materials before the renderer wakes gets the authored ones.
    ASSERT_NE(r->material(), nullptr);
    EXPECT_EQ(r->material()->GetColor("_BaseColor").r, 1.0f);
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

TEST_F(PrimitiveMeshTest, AMissingOrBadAssetLogsOneErrorNamingTheObjectAndTheAsset) {
    GameObject* go = GameObject::Create("Wall");
    auto* filter = go->AddComponent<MeshFilter>();
    filter->meshAsset.address = "meshes/Bad";
    filter->Awake();
    EXPECT_EQ(filter->sharedMesh, nullptr);
    // Exactly one message is expected, carrying both the object's name and the address.
    EXPECT_EQ(log.CountSubstring("Wall: mesh 'meshes/Bad' could not be loaded"), 1);
    auto* r = go->AddComponent<MeshRenderer>();
    r->materialAssets = {AssetReference{"materials/Missing"}, AssetReference{"materials/Red"}};
    r->Awake();
    ASSERT_EQ(r->sharedMaterials.size(), 2u);
    // A failed material leaves a null in its slot instead of being dropped, so Red keeps index 1
    // and later materials stay matched to their places.
    EXPECT_EQ(r->sharedMaterials[0], nullptr);
    EXPECT_NE(r->sharedMaterials[1], nullptr);
    EXPECT_EQ(log.CountSubstring("Wall: material 'materials/Missing' could not be loaded"), 1);
}

}  // namespace
