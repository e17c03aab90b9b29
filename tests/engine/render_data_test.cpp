/*
 * Builds small scenes and checks the data that drawing starts from, with no graphics device: draw
 * lists, property lookups, keywords, bounds, line points, detail levels and material files.
 * Renderer supplies a mesh renderer with a chosen number of sub-meshes and materials, and the
 * tests change it through its public calls and read the result back. Keywords, quality settings
 * and the asset root are process-wide, so the fixture resets them after each test. Refused or
 * malformed input is checked twice, by the value that remains and by the message in the captured
 * log.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/assets.hpp"
#include "engine/mesh.hpp"
#include "engine/quality.hpp"
#include "engine/render_data.hpp"
#include "engine/transform.hpp"
#include "support/engine_fixture.hpp"

using namespace engine;

namespace {

class RenderDataTest : public testing_support::EngineTest {
protected:
    // A keyword, detail bias or asset root left behind would change the results of the next test,
    // so these go back to their defaults before the engine fixture closes.
    void TearDown() override {
        Shader::ResetForTests();
        QualitySettings::ResetForTests();
        Assets::ResetForTests();
        EngineTest::TearDown();
    }
    // A mesh renderer showing a mesh of the given number of sub-meshes, with materials m0, m1...
    MeshRenderer* Renderer(int subMeshes, int materials) {
        GameObject* go = GameObject::Create("R");
        auto mesh = std::make_shared<Mesh>();
        EXPECT_TRUE(mesh->SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
        // The sub-meshes all use the same triangle; the rule under test depends on their number,
        // not on their shape. With a count of 0 the mesh has vertices but nothing to draw.
        for (int i = 0; i < subMeshes; ++i) EXPECT_TRUE(mesh->SetTriangles({0, 1, 2}, i));
        go->AddComponent<MeshFilter>()->sharedMesh = mesh;
        auto* r = go->AddComponent<MeshRenderer>();
        // A count of 0 leaves the list empty for tests that assign their own shared material.
        for (int i = 0; i < materials; ++i) {
            auto m = std::make_shared<Material>("Lit");
            m->name = "m" + std::to_string(i);
            r->sharedMaterials.push_back(m);
        }
        return r;
    }
};

// A draw is a pair of sub-mesh and material index. With 2 sub-meshes and 3 materials the last
// sub-mesh is drawn twice, as {1,1} and {1,2}. With 2 sub-meshes and 1 material the second
// sub-mesh has no material and is not drawn, and with no sub-mesh there are no draws at all.
TEST_F(RenderDataTest, DrawRuleRepeatsTheLastSubMeshForExtraMaterials) {
    struct Case {
        int subMeshes, materials;
        std::vector<DrawItem> draws;
    } cases[] = {
        {1, 1, {{0, 0}}},
        {1, 2, {{0, 0}, {0, 1}}},
        {1, 3, {{0, 0}, {0, 1}, {0, 2}}},
        {2, 3, {{0, 0}, {1, 1}, {1, 2}}},
        {2, 1, {{0, 0}}},
        {0, 2, {}},
    };
    for (const Case& c : cases) {
        MeshRenderer* r = Renderer(c.subMeshes, c.materials);
        EXPECT_EQ(r->DrawList(), c.draws) << c.subMeshes << " sub-meshes, " << c.materials << " materials";
    }
}

TEST_F(RenderDataTest, BlockValueWinsOverTheMaterialForThatRendererOnly) {
    MeshRenderer* a = Renderer(1, 0);
    MeshRenderer* b = Renderer(1, 0);
    auto shared = std::make_shared<Material>("Wall");
    shared->SetFloat("_shardRadius", 0.5f);
    shared->SetColor("_BaseColor", Color::white());
    // Both renderers hold the same material object, so a block that wrote into the material would
    // also change what b sees.
    a->SetSharedMaterial(shared);
    b->SetSharedMaterial(shared);

    PropertyBlock block;
    // A renderer without a block hands back an empty one.
    a->GetPropertyBlock(block);
    EXPECT_TRUE(block.isEmpty());
    std::vector<Vector4> points(100);
    points[3] = {1, 2, 3, 0};
    block.SetFloat("_shardRadius", 0.8f);
    block.SetVectorArray("_shardObjectPosition", points);
    a->SetPropertyBlock(block);

    EXPECT_FLOAT_EQ(a->EffectiveFloat("_shardRadius"), 0.8f);
    EXPECT_FLOAT_EQ(b->EffectiveFloat("_shardRadius"), 0.5f);
    // The lookup falls back to the material property by property: the block holds a radius but no
    // colour, so the colour still comes from the material.
    EXPECT_EQ(a->EffectiveColor("_BaseColor"), Color::white());  // not in the block
    ASSERT_NE(a->EffectiveVectorArray("_shardObjectPosition"), nullptr);
    EXPECT_EQ(a->EffectiveVectorArray("_shardObjectPosition")->size(), 100u);
    EXPECT_EQ((*a->EffectiveVectorArray("_shardObjectPosition"))[3], (Vector4{1, 2, 3, 0}));
    EXPECT_EQ(b->EffectiveVectorArray("_shardObjectPosition"), nullptr);
    EXPECT_FLOAT_EQ(shared->GetFloat("_shardRadius"), 0.5f);  // the material is untouched

    // Read back, change, set again: the renderer holds a copy, not the caller's block.
    PropertyBlock again;
    a->GetPropertyBlock(again);
    EXPECT_FLOAT_EQ(again.GetFloat("_shardRadius"), 0.8f);
    // Changes the caller's block after it was set; the renderer must stay at 0.8 until
    // SetPropertyBlock is called again.
    block.SetFloat("_shardRadius", 2.0f);
    EXPECT_FLOAT_EQ(a->EffectiveFloat("_shardRadius"), 0.8f);
    // Setting an empty block removes the override, so the radius returns to the material's 0.5.
    a->SetPropertyBlock(PropertyBlock());
    EXPECT_FALSE(a->HasPropertyBlock());
    EXPECT_FLOAT_EQ(a->EffectiveFloat("_shardRadius"), 0.5f);
}

TEST_F(RenderDataTest, ArrayKeepsTheLengthOfItsFirstAssignment) {
    for (bool onMaterial : {true, false}) {
        Material mat;
        PropertyBlock blk;
        // Materials and blocks share PropertySheet, so one body tests both. The cast gives the two
        // branches a common reference type, so s refers to the object itself and not to a copy.
        PropertySheet& s = onMaterial ? static_cast<PropertySheet&>(mat) : blk;
        s.SetFloatArray("_w", std::vector<float>{1, 2, 3});
        log.Clear();
        s.SetFloatArray("_w", std::vector<float>{4, 5, 6, 7, 8});
        // The same overlong assignment again, to show that the warning is given once and not per
        // call.
        s.SetFloatArray("_w", std::vector<float>{4, 5, 6, 7, 8});
        EXPECT_EQ(*s.GetFloatArray("_w"), (std::vector<float>{4, 5, 6})) << onMaterial;
        EXPECT_EQ(log.Count(LogType::Warning), 1) << "one warning per property";
        s.SetFloatArray("_w", std::vector<float>{9});
        // A shorter array is filled up with zeros; the 5 and 6 stored before do not survive.
        EXPECT_EQ(*s.GetFloatArray("_w"), (std::vector<float>{9, 0, 0})) << onMaterial;
        s.SetVectorArray("_v", std::vector<Vector4>(2, Vector4{1, 1, 1, 1}));
        s.SetVectorArray("_v", std::vector<Vector4>(1, Vector4{2, 2, 2, 2}));
        EXPECT_EQ(*s.GetVectorArray("_v"), (std::vector<Vector4>{{2, 2, 2, 2}, {0, 0, 0, 0}})) << onMaterial;
    }
}

TEST_F(RenderDataTest, MaterialAndGlobalKeywords) {
    Material m;
    m.EnableKeyword("_EMISSION");
    // Enabling twice must leave one entry, because a single DisableKeyword is expected to remove
    // it.
    m.EnableKeyword("_EMISSION");
    EXPECT_EQ(m.keywords.size(), 1u);
    EXPECT_TRUE(m.IsKeywordEnabled("_EMISSION"));
    m.DisableKeyword("_EMISSION");
    EXPECT_FALSE(m.IsKeywordEnabled("_EMISSION"));

    Shader::EnableKeyword("Specular");
    Shader::DisableKeyword("NoSpecular");
    EXPECT_TRUE(Shader::IsKeywordEnabled("Specular"));
    EXPECT_FALSE(Shader::IsKeywordEnabled("NoSpecular"));
    EXPECT_TRUE(m.IsKeywordActive("Specular"));  // global keywords reach every material
    // IsKeywordEnabled looks at the material's own list, while IsKeywordActive also takes in the
    // global keywords.
    EXPECT_FALSE(m.IsKeywordEnabled("Specular"));
    Shader::EnableKeyword("NoSpecular");
    Shader::DisableKeyword("Specular");
    EXPECT_EQ(Shader::globalKeywords(), std::vector<std::string>{"NoSpecular"});

    // -1 is the value before a limit has been set, which relies on the reset after each test.
    EXPECT_EQ(Shader::globalMaximumLOD(), -1);
    Shader::SetGlobalMaximumLOD(300);
    EXPECT_EQ(Shader::globalMaximumLOD(), 300);
}

TEST_F(RenderDataTest, InstanceMaterialsAreCopiedOnFirstRead) {
    MeshRenderer* r = Renderer(2, 2);
    // Keeps the shared material from before the first call to materials(), which swaps in the
    // renderer's own copies.
    auto first = r->sharedMaterials[0];
    const auto& own = r->materials();
    ASSERT_EQ(own.size(), 2u);
    EXPECT_NE(own[0], first);
    EXPECT_EQ(own[0]->name, "m0 (Instance)");
    own[0]->SetFloat("_Dissolve", 1);
    // The float was set on the copy; the shared original has no such property and reads as 0.
    EXPECT_FLOAT_EQ(first->GetFloat("_Dissolve"), 0);
    auto again = r->materials()[0];
    EXPECT_EQ(again, own[0]);  // no second copy
    // Setting the list, as an overlay does, keeps it as the renderer's own.
    std::vector<std::shared_ptr<Material>> list = r->materials();
    list.push_back(std::make_shared<Material>("Overlay"));
    r->SetMaterials(list);
    EXPECT_EQ(r->materials().size(), 3u);
    EXPECT_EQ(r->materials()[2]->shader, "Overlay");
    // Two sub-meshes and three materials: the overlay, material 2, lands on the last sub-mesh.
    EXPECT_EQ(r->DrawList().back(), (DrawItem{1, 2}));
}

TEST_F(RenderDataTest, WorldBoundsFollowTheMeshAndTheTransform) {
    MeshRenderer* r = Renderer(1, 1);
    r->transform().SetPosition({10, 0, 0});
    r->transform().SetLocalScale({2, 2, 2});
    const Bounds b = r->bounds();
    // The triangle spans 0 to 1 in x and y. Scaled by 2 and moved by 10 in x, it spans 10 to 12
    // and 0 to 2, and stays flat in z.
    EXPECT_EQ(b.min(), (Vector3{10, 0, 0}));
    EXPECT_EQ(b.max(), (Vector3{12, 2, 0}));
    EXPECT_EQ(b.center, (Vector3{11, 1, 0}));
    auto* skinned = GameObject::Create("S")->AddComponent<SkinnedMeshRenderer>();
    // With no mesh assigned the bounds have no size, and asking for them is allowed.
    EXPECT_EQ(skinned->bounds().size(), Vector3{});
    skinned->sharedMesh = std::make_shared<Mesh>(std::vector<Vector3>{{-1, 0, 0}, {1, 3, 0}, {0, 0, 1}}, std::vector<int>{0, 1, 2});
    EXPECT_EQ(skinned->bounds().size(), (Vector3{2, 3, 1}));
}

TEST_F(RenderDataTest, LineRendererPointsAndRefusals) {
    auto* line = GameObject::Create("L")->AddComponent<LineRenderer>();
    line->SetPositions({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    EXPECT_EQ(line->positionCount(), 3);
    line->SetPosition(1, {1, 5, 0});
    EXPECT_EQ(line->GetPosition(1), (Vector3{1, 5, 0}));
    // With 3 positions the valid indices are 0 to 2, so index 3 is refused with a message and the
    // list does not grow.
    line->SetPosition(3, {9, 9, 9});
    EXPECT_TRUE(log.ContainsSubstring("outside 3 positions"));
    // Reading outside the list gives the zero vector.
    EXPECT_EQ(line->GetPosition(7), Vector3{});
    // One coordinate that is not a number refuses the whole list: the count stays at 3 instead of
    // becoming 2.
    line->SetPositions({{0, 0, 0}, {std::nanf(""), 0, 0}});
    EXPECT_EQ(line->positionCount(), 3);
    line->SetPositionCount(0);
    EXPECT_EQ(line->positionCount(), 0);
    line->startWidth = 0.07f;
    line->endWidth = 0.0f;
    // The width runs linearly from start to end: halfway between 0.07 and 0 is 0.035.
    EXPECT_FLOAT_EQ(line->WidthAt(0.5f), 0.035f);
}

TEST_F(RenderDataTest, LodSelectionFollowsBiasAndMaximumLevel) {
    auto* group = GameObject::Create("G")->AddComponent<LODGroup>();
    // Each number is the least screen height at which its level still shows, so the list has to
    // fall from the finest level to the coarsest.
    ASSERT_TRUE(group->SetLODs({{0.6f, {}}, {0.3f, {}}, {0.1f, {}}}));
    struct Case {
        float height, bias;
        int maxLevel, level;
    } cases[] = {
        {0.7f, 1, 0, 0}, {0.6f, 1, 0, 0}, {0.5f, 1, 0, 1}, {0.2f, 1, 0, 2}, {0.05f, 1, 0, -1},
        {0.5f, 2, 0, 0},  // the bias scales the height
        {0.2f, 0.5f, 0, 2}, {0.15f, 0.5f, 0, -1}, {0.7f, 1, 1, 1}, {0.7f, 1, 5, 2}, {0.05f, 1, 1, -1},
    };
    for (const Case& c : cases) {
        QualitySettings::SetLodBias(c.bias);
        QualitySettings::SetMaximumLODLevel(c.maxLevel);
        EXPECT_EQ(group->SelectLevel(c.height), c.level) << c.height << " bias " << c.bias << " max " << c.maxLevel;
    }
    // Heights that do not fall are refused and the levels stay.
    EXPECT_FALSE(group->SetLODs({{0.3f, {}}, {0.6f, {}}}));
    EXPECT_EQ(group->lodCount(), 3);
}

TEST_F(RenderDataTest, LodGroupShowsOnlyTheActiveLevel) {
    MeshRenderer* near = Renderer(1, 1);
    MeshRenderer* far = Renderer(1, 1);
    auto* group = GameObject::Create("G")->AddComponent<LODGroup>();
    group->size = 2.0f;
    ASSERT_TRUE(group->SetLODs({{0.5f, {near}}, {0.05f, {far}}}));
    // 2 m seen 1 m away with 90 degrees: the object fills the screen.
    EXPECT_EQ(group->Evaluate({0, 0, -1}, 90.0f), 0);
    EXPECT_FALSE(near->forceRenderingOff);
    EXPECT_TRUE(far->forceRenderingOff);
    EXPECT_EQ(group->Evaluate({0, 0, -10}, 90.0f), 1);  // 0.1 of the screen
    EXPECT_TRUE(near->forceRenderingOff);
    EXPECT_FALSE(far->forceRenderingOff);
    // At 1000 away the height is 0.001, under the last threshold of 0.05, so no level is left and
    // both renderers are off.
    EXPECT_EQ(group->Evaluate({0, 0, -1000}, 90.0f), -1);
    EXPECT_TRUE(far->forceRenderingOff);
}

TEST_F(RenderDataTest, MaterialAssetsByAddressAndMalformedFiles) {
    const auto root = dataDir() / "assets";
    std::filesystem::create_directories(root / "materials");
    // The stream is a temporary, closed at the end of the statement, so the file is complete on
    // disk before an asset is loaded from it.
    auto write = [&](const char* name, const char* text) { std::ofstream(root / "materials" / name) << text; };
    write("wall.material.json", R"({"name": "Wall", "shader": "Quelmark/Shardex", "renderQueue": 2450,
        "keywords": ["_EDGEFADE"], "floats": {"_shardRadius": 0.3}, "colors": {"_BaseColor": [1, 0, 0, 1]},
        "vectors": {"_Tiling": [2, 2, 0, 0]}, "floatArrays": {"_w": [1, 2]}, "vectorArrays": {"_p": [[1, 2, 3, 4]]},
        "textures": {"_BaseMap": {"asset": "img/t"}, "_Mask": null}})");
    // Two pixels wide with only the right one coloured, so a mirrored or cropped decode would be
    // noticed.
    Texture2D pixel(2, 1);
    pixel.SetPixel(1, 0, Color::blue());
    const auto png = pixel.EncodeToPNG();
    std::ofstream(root / "t.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    // Valid JSON with one fault per property, next to the good float _ok that has to survive.
    write("bad.material.json", R"({"shader": 7, "renderQueue": -3, "floats": {"_ok": 1, "_nan": "x"},
        "colors": {"_c": [1, 2]}, "textures": {"_MainTex": {"asset": "nowhere"}}})");
    write("broken.material.json", "{ not json");
    std::ofstream(root / "manifest.json") << R"({"assets": {
        "mat/wall": {"file": "materials/wall.material.json", "type": "material"},
        "mat/bad": {"file": "materials/bad.material.json", "type": "material"},
        "mat/broken": {"file": "materials/broken.material.json", "type": "material"},
        "img/t": {"file": "t.png", "type": "texture"}}})";
    // Set after the manifest and the files it names have been written.
    Assets::SetRoot(root.string());

    auto wall = LoadAsset<Material>("mat/wall");
    wall.WaitForCompletion();
    ASSERT_NE(wall.result(), nullptr);
    const Material& w = *wall.result();
    EXPECT_EQ(w.name, "Wall");
    EXPECT_EQ(w.shader, "Quelmark/Shardex");
    EXPECT_EQ(w.renderQueue, 2450);
    EXPECT_TRUE(w.IsKeywordEnabled("_EDGEFADE"));
    EXPECT_FLOAT_EQ(w.GetFloat("_shardRadius"), 0.3f);
    EXPECT_EQ(w.GetColor("_BaseColor"), Color::red());
    EXPECT_EQ(w.GetVector("_Tiling"), (Vector4{2, 2, 0, 0}));
    EXPECT_EQ(*w.GetFloatArray("_w"), (std::vector<float>{1, 2}));
    EXPECT_EQ(*w.GetVectorArray("_p"), (std::vector<Vector4>{{1, 2, 3, 4}}));
    // GetTexture returns a general texture pointer; the cast also proves that the manifest entry
    // produced a Texture2D.
    auto tex = std::dynamic_pointer_cast<Texture2D>(w.GetTexture("_BaseMap"));
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->width, 2);
    EXPECT_EQ(tex->GetPixel(1, 0), Color::blue());
    // A null in the file is a deliberate empty slot: the property exists and holds no texture. The
    // address that cannot be found, further down, leaves no property behind.
    EXPECT_TRUE(w.HasTexture("_Mask"));
    EXPECT_EQ(w.GetTexture("_Mask"), nullptr);
    // Checked before the faulty files are loaded, since the log is not cleared in between.
    EXPECT_EQ(log.Count(LogType::Error), 0);

    auto bad = LoadAsset<Material>("mat/bad");
    bad.WaitForCompletion();
    ASSERT_NE(bad.result(), nullptr);  // defaults for what is malformed
    EXPECT_EQ(bad.result()->shader, "");
    // The negative queue is dropped in favour of the default, 2000.
    EXPECT_EQ(bad.result()->renderQueue, 2000);
    EXPECT_FLOAT_EQ(bad.result()->GetFloat("_ok"), 1.0f);
    EXPECT_FALSE(bad.result()->HasFloat("_nan"));
    EXPECT_FALSE(bad.result()->HasColor("_c"));
    EXPECT_FALSE(bad.result()->HasTexture("_MainTex"));
    for (const char* place : {"bad.material.json: shader:", "bad.material.json: renderQueue:",
                              "bad.material.json: floats._nan:", "bad.material.json: colors._c:",
                              "bad.material.json: textures._MainTex:"})
        EXPECT_TRUE(log.ContainsSubstring(place)) << place;

    auto broken = LoadAsset<Material>("mat/broken");
    broken.WaitForCompletion();
    // Text that cannot be parsed fails the whole load, unlike a bad property, which costs only
    // that property.
    EXPECT_TRUE(broken.failed());
    EXPECT_TRUE(log.ContainsSubstring("broken.material.json: not a JSON object"));
    for (auto* h : {&wall, &bad, &broken}) h->Release();
}

TEST_F(RenderDataTest, DecalProjectorNeedsAMaterialToShow) {
    auto* d = GameObject::Create("D")->AddComponent<DecalProjector>();
    EXPECT_FALSE(d->isVisible());
    d->material = std::make_shared<Material>("Decal");
    EXPECT_TRUE(d->isVisible());
    // Material and enabled state are both required; the material is still assigned here.
    d->SetEnabled(false);
    EXPECT_FALSE(d->isVisible());
}

}  // namespace
