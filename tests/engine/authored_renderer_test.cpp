// Renderers authored in scene files: the filter's mesh and the renderer's materials load by
// address when the object wakes; a missing or unreadable mesh, material or texture leaves the
// renderer drawing the fallback material (on a cube when the mesh is missing), with one error
// naming the object and the asset, and the rest of the scene loads on.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/assets.hpp"
#include "engine/mesh.hpp"
#include "engine/render/frame_plan.hpp"
#include "engine/render_data.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"
#include "engine/transform.hpp"
#include "support/asset_fixture.hpp"

using namespace engine;

namespace {

// Writes a small asset folder with two good assets and several that fail in different ways; the
// tests add scenes or build objects on top of it.
class AuthoredRenderer : public testing_support::AssetFolderTest {
protected:
    // The base fixture is set up before anything is written. The component types and the scene
    // loader must be registered before a test loads a scene that names them.
    void SetUp() override {
        AssetFolderTest::SetUp();
        RegisterPresentationTypes();
        scene_file::Install();
        Put("manifest.json", R"({"assets": {
            "meshes/Cube": {"file": "meshes/Cube.mesh.json", "type": "mesh"},
            "meshes/Odd": {"file": "meshes/Odd.mesh.json", "type": "mesh"},
            "materials/Red": {"file": "materials/Red.material.json", "type": "material"},
            "materials/Bare": {"file": "materials/Bare.material.json", "type": "material"},
            "materials/Broken": {"file": "materials/Broken.material.json", "type": "material"},
            "textures/Garbage": {"file": "textures/Garbage.png", "type": "texture"}}})");
        Put("meshes/Cube.mesh.json", R"({"primitive": "Cube"})");
        // Readable JSON that names an unknown primitive, so the address resolves and the failure
        // comes only when the mesh is made.
        Put("meshes/Odd.mesh.json", R"({"primitive": "Teapot"})");
        Put("materials/Red.material.json", R"({"shader": "Lit", "colors": {"_Color": [1, 0, 0, 1]}})");
        // The material itself is sound; it fails through its texture, whose file is listed in the
        // manifest but holds no picture.
        Put("materials/Bare.material.json", R"({"shader": "Lit", "textures": {"_MainTex": {"asset": "textures/Garbage"}}})");
        Put("materials/Broken.material.json", "{ not json");
        Put("textures/Garbage.png", "not a picture");
    }
    // Looks at root objects only and returns the first with that name, or null.
    GameObject* Find(const std::string& name) {
        for (GameObject* r : AllRootObjects())
            if (r->GetName() == name) return r;
        return nullptr;
    }
    // Gives the JSON of one object with a mesh filter and a renderer with a single material. The
    // arguments are pasted in unescaped, so they must not contain quotes or backslashes.
    static std::string Object(const std::string& name, const std::string& mesh, const std::string& material) {
        return R"({"name": ")" + name + R"(", "components": [{"type": "MeshFilter", "fields": {"mesh": {"asset": ")" +
               mesh + R"("}}}, {"type": "MeshRenderer", "fields": {"materials": [{"asset": ")" + material + R"("}]}}]})";
    }
};

TEST_F(AuthoredRenderer, TheMeshAndMaterialsLoadByAddress) {
    Put("scenes/Good.scene.json", R"({"objects": [)" + Object("Wall", "meshes/Cube", "materials/Red") + "]}");
    SceneManager::LoadScene("Good");
    // One frame passes before the scene's objects are looked up.
    Frames(1);
    GameObject* wall = Find("Wall");
    ASSERT_TRUE(wall);
    auto* r = wall->GetComponent<MeshRenderer>();
    ASSERT_TRUE(r && r->drawnMesh());
    // A cube has four vertices per face so that each face keeps its own normals: 6 * 4 = 24
    // vertices and 6 * 2 = 12 triangles.
    EXPECT_EQ(r->drawnMesh()->vertexCount(), 24);
    EXPECT_EQ(r->drawnMesh()->triangleCount(), 12u);
    ASSERT_EQ(r->sharedMaterials.size(), 1u);
    EXPECT_EQ(r->sharedMaterials[0]->color(), (Color{1, 0, 0, 1}));
    // The fallback is one shared object, so comparing pointers tells it from an authored material.
    EXPECT_NE(r->sharedMaterials[0], Material::Fallback());
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

TEST_F(AuthoredRenderer, AMissingOrUnreadableAssetDrawsTheFallbackWithOneErrorNamingObjectAndAsset) {
    struct Case {
        const char* object;
        const char* mesh;
        const char* material;
        const char* named;  // in the renderer's error
    };
    // The failures happen at different stages: an address absent from the manifest, a mesh file
    // with an unknown shape, a material file that does not parse, and a material whose texture
    // cannot be read.
    const Case cases[] = {
        {"NoMesh", "meshes/Nowhere", "materials/Red", "mesh 'meshes/Nowhere'"},
        {"OddMesh", "meshes/Odd", "materials/Red", "mesh 'meshes/Odd'"},
        {"NoMaterial", "meshes/Cube", "materials/Nowhere", "material 'materials/Nowhere'"},
        {"BrokenMaterial", "meshes/Cube", "materials/Broken", "material 'materials/Broken'"},
        {"BadTexture", "meshes/Cube", "materials/Bare", "texture 'textures/Garbage' of material 'materials/Bare'"},
    };
    std::string objects;
    // Each case ends with a comma and the good object follows last without one, which keeps the
    // array valid JSON.
    for (const Case& c : cases) objects += Object(c.object, c.mesh, c.material) + ",";
    Put("scenes/Bad.scene.json", R"({"objects": [)" + objects + Object("Fine", "meshes/Cube", "materials/Red") + "]}");
    SceneManager::LoadScene("Bad");
    Frames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        GameObject* go = Find(c.object);
        ASSERT_TRUE(go);
        auto* r = go->GetComponent<MeshRenderer>();
        ASSERT_TRUE(r->drawnMesh()) << "a missing mesh draws a cube";
        ASSERT_EQ(r->sharedMaterials.size(), 1u);
        // Holds for the two mesh cases as well: their red material could load, but a missing mesh
        // still switches the renderer to the fallback.
        EXPECT_EQ(r->sharedMaterials[0], Material::Fallback());
        EXPECT_EQ(log.CountSubstring("MeshRenderer on '" + std::string(c.object) + "': the " + c.named +
                                     " cannot be loaded; it draws with the fallback material"),
                  1);
    }
    // The total equals the number of cases, so neither the good object nor a second report adds a
    // message.
    EXPECT_EQ(log.CountSubstring("fallback material"), int(std::size(cases)));
    // The scene loaded on past them.
    GameObject* fine = Find("Fine");
    ASSERT_TRUE(fine);
    EXPECT_EQ(fine->GetComponent<MeshRenderer>()->sharedMaterials[0]->color(), (Color{1, 0, 0, 1}));
}

// Loading of materials belongs to renderers in general, not just to the one for plain meshes; the
// error must carry the actual component type, as the line renderer shows.
TEST_F(AuthoredRenderer, EveryKindOfRendererLoadsItsAuthoredMaterials) {
    Put("scenes/Kinds.scene.json", R"({"objects": [
        {"name": "Skin", "components": [{"type": "SkinnedMeshRenderer", "fields": {"materials": [{"asset": "materials/Red"}]}}]},
        {"name": "Line", "components": [{"type": "LineRenderer", "fields": {"materials": [{"asset": "materials/Nowhere"}]}}]}]})");
    SceneManager::LoadScene("Kinds");
    Frames(1);
    auto* skin = Find("Skin")->GetComponent<SkinnedMeshRenderer>();
    ASSERT_EQ(skin->sharedMaterials.size(), 1u);
    EXPECT_EQ(skin->sharedMaterials[0]->color(), (Color{1, 0, 0, 1}));
    auto* line = Find("Line")->GetComponent<LineRenderer>();
    ASSERT_EQ(line->sharedMaterials.size(), 1u);
    EXPECT_EQ(line->sharedMaterials[0], Material::Fallback());
    EXPECT_EQ(log.CountSubstring("LineRenderer on 'Line': the material 'materials/Nowhere' cannot be loaded"), 1);
}

TEST_F(AuthoredRenderer, AComponentReadingTheMaterialsBeforeTheRendererWakesGetsTheAuthoredOnes) {
    // No scene is loaded here, so the manifest written in SetUp is read explicitly before any
    // address is used.
    Assets::ReloadManifest();
    GameObject* go = GameObject::Create("Body");
    auto* filter = go->AddComponent<MeshFilter>();
    filter->mesh.address = "meshes/Cube";
    auto* r = go->AddComponent<MeshRenderer>();
    r->materialAssets = {AssetReference{"materials/Red"}};
    // This first read has to load the materials by itself, since Awake is called only further
    // down.
    ASSERT_NE(r->material(), nullptr);
    EXPECT_EQ(r->material()->color(), (Color{1, 0, 0, 1}));
    EXPECT_EQ(r->drawnMesh()->triangleCount(), 12u);
    r->Awake();  // waking later loads nothing again
    // Still one entry: waking must not append the authored materials a second time.
    ASSERT_EQ(r->sharedMaterials.size(), 1u);
    EXPECT_EQ(r->material()->color(), (Color{1, 0, 0, 1}));
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

TEST_F(AuthoredRenderer, AMissingMaterialAmongSeveralMakesEverySlotTheFallbackWithOneError) {
    Assets::ReloadManifest();
    GameObject* go = GameObject::Create("Wall");
    go->AddComponent<MeshFilter>()->mesh.address = "meshes/Cube";
    auto* r = go->AddComponent<MeshRenderer>();
    // The second material could load, yet one missing entry turns both slots into the fallback.
    // The slot count stays at two.
    r->materialAssets = {AssetReference{"materials/Missing"}, AssetReference{"materials/Red"}};
    const auto& read = r->materials();  // first read before waking: the renderer's own copies
    ASSERT_EQ(read.size(), 2u);
    for (const auto& m : read) {
        ASSERT_TRUE(m);
        // The copies are objects of their own, so comparing pointers with the fallback would fail;
        // its magenta colour and its shader identify it instead.
        EXPECT_EQ(m->color(), (Color{1, 0, 1, 1}));
        EXPECT_EQ(m->shader, Material::Fallback()->shader);
    }
    r->Awake();
    EXPECT_EQ(r->sharedMaterials.size(), 2u);
    // Counted after both the early read and the waking, so the two paths together must report the
    // failure once.
    EXPECT_EQ(log.CountSubstring("MeshRenderer on 'Wall': the material 'materials/Missing' cannot be loaded"), 1);
    EXPECT_EQ(log.CountSubstring("fallback material"), 1);
}

TEST_F(AuthoredRenderer, TheFallbackDrawsWithTheErrorProgram) {
    // The fallback's shader has to be known to the program lookup, which must pick the error
    // program without logging a warning.
    EXPECT_EQ(render::ProgramForShader(Material::Fallback()->shader), render::ProgramKind::Error);
    EXPECT_EQ(Material::Fallback()->color(), (Color{1, 0, 1, 1}));
    EXPECT_EQ(log.Count(LogType::Warning), 0);
}

// Checks the built-in shapes without the engine fixture, since they are made from a name alone.
TEST(PrimitiveMesh, EveryNamedPrimitiveIsAValidClosedShapeOfItsSize) {
    struct Case {
        const char* name;
        // Full extents, not half: the cylinder and the capsule are 2 high and 1 wide, and the quad
        // has no depth.
        Vector3 size;
    };
    for (const Case& c : {Case{"Cube", {1, 1, 1}}, Case{"Quad", {1, 1, 0}}, Case{"Cylinder", {1, 2, 1}},
                          Case{"Sphere", {1, 1, 1}}, Case{"Capsule", {1, 2, 1}}}) {
        SCOPED_TRACE(c.name);
        auto m = Mesh::Primitive(c.name);
        ASSERT_TRUE(m);
        EXPECT_TRUE(m->Valid());
        // Normals and texture coordinates run parallel to the vertices and share their indices, so
        // the counts must agree.
        EXPECT_EQ(m->normals().size(), m->vertices().size());
        EXPECT_EQ(m->uv().size(), m->vertices().size());
        for (const Vector3& n : m->normals()) ASSERT_NEAR(n.magnitude(), 1.0f, 1e-3f);
        const Vector3 s = m->bounds().size();
        EXPECT_NEAR(s.x, c.size.x, 1e-3f);
        EXPECT_NEAR(s.y, c.size.y, 1e-3f);
        EXPECT_NEAR(s.z, c.size.z, 1e-3f);
        // Every triangle faces the way its vertices' normals point (outwards).
        const auto& v = m->vertices();
        const auto& t = m->triangles();
        for (size_t i = 0; i + 2 < t.size(); i += 3) {
            // The cross product of two edges from the first corner points to the side set by the
            // winding order; swapping two indices would flip it.
            const Vector3 face = Vector3::Cross(v[size_t(t[i + 1])] - v[size_t(t[i])], v[size_t(t[i + 2])] - v[size_t(t[i])]);
            // A triangle with almost no area has a cross product near zero, whose direction means
            // nothing.
            if (face.sqrMagnitude() < 1e-12f) continue;  // the poles' slivers
            // A positive dot product puts the face within 90 degrees of the normal at its first
            // corner.
            ASSERT_GT(Vector3::Dot(face, m->normals()[size_t(t[i])]), 0.0f) << "triangle " << i / 3;
        }
    }
    // An unknown name gives null, which the mesh file with the unknown primitive relies on above.
    EXPECT_EQ(Mesh::Primitive("Teapot"), nullptr);
}

}  // namespace
