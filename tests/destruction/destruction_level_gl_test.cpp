// The destruction test level drawn through the window renderer offscreen (SDL's offscreen
// driver): the wall shows against the background, and a hole broken into it shows the
// background through it. The frames are written to the test's temporary folder for looking at.

#include <gtest/gtest.h>

#include "support/render_fixture.hpp"

#include <cmath>
#include <fstream>

#include "engine/application.hpp"
#include "engine/camera.hpp"
#include "engine/light.hpp"
#include "engine/post_process.hpp"
#include "engine/quality.hpp"
#include "engine/render/render_device.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"
#include "engine/texture.hpp"
#include "destruction/mesh_destruction_hitable.hpp"
#include "destruction/shardex_manager.hpp"
#include "destruction/shardex_shader_outline.hpp"
#include "player/hit_sphere.hpp"
#include "wall_fixture.hpp"

using namespace quelmark;
using namespace quelmark::destruction;

namespace {

// Screen and render device both get this size, so a pixel computed by the camera is the same pixel
// in the captured frame.
constexpr int kWidth = 160, kHeight = 120;

// Loads the level into an offscreen renderer with plain settings, so that tests can compare single
// pixels with known colours. Each test must assign the camera before it calls At, and must build
// the wall and run a frame before it draws.
class DestructionLevelGL : public destruction_test::WallTest {
protected:
    void SetUp() override {
        WallTest::SetUp();
        // The assets, quality, shader and render settings are shared static state. They are reset
        // here and again in TearDown, so no test inherits another's values.
        engine::Assets::ResetForTests();
        const char* root = std::getenv("QM_ASSETS_DIR");
        engine::Assets::SetRoot(root ? root : "assets");
        engine::QualitySettings::ResetForTests();
        engine::Shader::ResetForTests();
        engine::RenderSettings::ResetForTests();
        engine::Screen::SetResolution(kWidth, kHeight, false);
        engine::RenderDeviceOptions o;
        o.width = kWidth;
        o.height = kHeight;
        o.visible = false;
        std::string why;
        device = engine::RenderDevice::Create(o, &why);
        // A machine without a usable GL device skips the test and gives the reason. TearDown still
        // runs then, and resetting the empty device pointer does nothing.
        if (!device) QM_SKIP_WITHOUT_GL(why);
        // Full scale, one sample, and no HDR, shadows or post-processing keep blending and colour
        // changes out of the pixels, which the narrow 0.02 background tolerance depends on.
        engine::RenderPipeline::SetRenderScale(1.0f);
        engine::RenderPipeline::SetMsaaSampleCount(1);
        engine::RenderPipeline::SetSupportsHDR(false);
        engine::RenderPipeline::SetMainLightShadows(engine::ShadowMode::None);
        engine::RenderPipeline::SetPostProcessing(false);
        engine::RenderSettings::SetAmbientLight({0.3f, 0.3f, 0.3f, 1});
        engine::scene_file::Install();
        engine::SceneManager::LoadScene("DestructionTestLevel", engine::LoadSceneMode::Additive);
        Frames(1);
    }
    void TearDown() override {
        // The renderer goes first, while the assets and shaders it drew with are still in place.
        device.reset();
        engine::Assets::ResetForTests();
        engine::QualitySettings::ResetForTests();
        engine::Shader::ResetForTests();
        engine::RenderSettings::ResetForTests();
        WallTest::TearDown();
    }
    std::shared_ptr<engine::Texture2D> Draw(const std::string& name) {
        auto shot = std::make_shared<engine::Texture2D>();
        // The capture applies to the next frame, so it has to be requested before RenderFrame.
        // Assertions read the returned texture; the PNG is only for viewing.
        device->CaptureNextFrame(shot);
        device->RenderFrame();
        const auto png = shot->EncodeToPNG();
        std::ofstream(::testing::TempDir() + name + ".png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        return shot;
    }
    // Projects a world point and truncates to the pixel containing it, so the point must lie
    // inside the camera's view.
    engine::Color At(const engine::Texture2D& t, engine::Vector3 world) const {
        const engine::Vector3 s = camera->WorldToScreenPoint(world);
        return t.GetPixel(int(s.x), int(s.y));
    }
    // Sums the three channel differences and ignores alpha. A shift of 0.1 in each channel gives
    // 0.3, which passes the 0.2 limit for "wall".
    static float Difference(const engine::Color& a, const engine::Color& b) {
        return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
    }

    std::unique_ptr<engine::RenderDevice> device;
    engine::Camera* camera = nullptr;
};

}  // namespace

TEST_F(DestructionLevelGL, TheWallShowsAndAHoleShowsTheBackgroundThroughIt) {
    camera = engine::FindObjectOfType<engine::Camera>();
    ASSERT_TRUE(camera);
    ShardexCustomMesh* wall = engine::FindObjectOfType<ShardexCustomMesh>();
    ASSERT_TRUE(wall);
    EXPECT_EQ(wall->gameObject().layer(), 16);
    EXPECT_EQ(wall->gameObject().tag(), "Breakable");
    ASSERT_FALSE(wall->GetComponent<engine::MeshRenderer>()->sharedMaterials.empty());
    ASSERT_TRUE(wall->rimMaterial);
    wall->InitializeMesh();
    Frames(1);
    ASSERT_TRUE(wall->built());
    const engine::Color background = camera->backgroundColor;

    // The centre shard of the front face (16 × 12 points) and a point beside the hole.
    const int centre = 6 * 16 + 8;
    // Shards are numbered row by row: 6 × 16 + 8 = 104 is row 6, column 8, and 2 × 16 + 3 = 35 is
    // row 2, column 3, outside the block broken below. Both positions are copied before the break,
    // so the two frames are sampled at the same points.
    const engine::Vector3 hole = wall->cachedShards[size_t(centre)].worldPosition();
    const engine::Vector3 beside = wall->cachedShards[size_t(2 * 16 + 3)].worldPosition();
    auto whole = Draw("destruction_level_whole");
    EXPECT_GT(Difference(At(*whole, hole), background), 0.2f);
    EXPECT_GT(Difference(At(*whole, beside), background), 0.2f);
    EXPECT_LT(Difference(At(*whole, {0, 3.6f, 0}), background), 0.02f) << "above the wall";

    // Marks a 3 × 3 block around the centre, indexes 87 to 121, on the front face only. The flags
    // are set directly, without a hit, so RefreshMesh and a frame must follow before the hole can
    // be drawn.
    for (int y = 5; y <= 7; ++y)
        for (int x = 7; x <= 9; ++x) wall->cachedShards[size_t(y) * 16 + size_t(x)].isDestroyed = true;
    wall->RefreshMesh();
    Frames(1);
    auto broken = Draw("destruction_level_hole");
    EXPECT_LT(Difference(At(*broken, hole), background), 0.02f);
    EXPECT_GT(Difference(At(*broken, beside), background), 0.2f);
}

// Follows one hit through its effects: damage breaks a shard and its partner on the back face, the
// indexer records both, and the next frame brings the outline values and the debris, which the
// drawn ring then confirms.
TEST_F(DestructionLevelGL, AShotThroughTheHitSphereBreaksTheWallAndWritesItsOutline) {
    camera = engine::FindObjectOfType<engine::Camera>();
    ShardexCustomMesh* wall = engine::FindObjectOfType<ShardexCustomMesh>();
    ASSERT_TRUE(wall);
    auto* hitable = wall->GetComponent<MeshDestructionHitable>();
    ASSERT_TRUE(hitable);
    EXPECT_FLOAT_EQ(hitable->batchHandleAmount, 15);
    EXPECT_EQ(hitable->debrisMaterial, DebrisMaterial::DRYWALL);
    auto* outline = wall->GetComponent<ShardexShaderOutline>();
    ASSERT_TRUE(outline);
    ASSERT_EQ(wall->GetComponent<engine::MeshRenderer>()->sharedMaterial()->shader, "DamageOutline");
    auto* manager = engine::FindObjectOfType<ShardexManager>(true);
    ASSERT_TRUE(manager);
    ASSERT_EQ(manager->nuggetPool().count(DebrisMaterial::DRYWALL), 1u);
    EXPECT_EQ(manager->nuggetPool().at(DebrisMaterial::DRYWALL).size(), 100u);
    wall->InitializeMesh();
    Frames(1);
    ASSERT_TRUE(wall->built());
    // Sized from the shard list, so it can only be made once the wall is built: 2 × 16 × 12 = 384
    // entries. It must exist before the shots, whose breaks are read back from it.
    wall->shardIndexer = std::make_shared<WallSharedIndexer>(int32_t(wall->cachedShards.size()));

    // A shot at the centre shard, through the hit sphere as the game mode evaluates returned hits.
    const int centre = 6 * 16 + 8;
    const engine::Vector3 at = wall->cachedShards[size_t(centre)].worldPosition();
    auto* sphereObject = engine::GameObject::Create("HitSphere");
    auto* sphere = sphereObject->AddComponent<player::HitSphere>();
    // A bit mask, not a layer number: bit 16 selects the wall's layer 16.
    sphere->hitLayer = 1u << 16;
    sphere->radius = 0.2f;
    for (int i = 0; i < 3; ++i) {
        // Activated on every pass, so a shot doesn't depend on the state the previous Evaluate
        // left. The transform sync then lets physics see the moved sphere before it is evaluated.
        sphereObject->SetActive(true);
        sphere->SetPosition(at + engine::Vector3{0, 0, 0.05f});
        engine::Physics::SyncTransforms();
        ImpactMaterial material{};
        sphere->Evaluate(40, {0, 0, 1}, material, TypeOfHit::Shot, false);
    }
    EXPECT_TRUE(wall->cachedShards[size_t(centre)].isDestroyed) << "three shots of 40";
    // Exactly one pair: 104 in front and 104 + 192 = 296 behind it. A neighbour broken by the same
    // shots would add indexes here.
    EXPECT_EQ(wall->shardIndexer->GetIndexes(), (std::vector<int32_t>{centre, centre + 16 * 12}));
    Frames(1);
    // The outline block: the broken pair are edge shards of the rebuilt wall.
    engine::PropertyBlock block;
    wall->GetComponent<engine::MeshRenderer>()->GetPropertyBlock(block);
    EXPECT_FLOAT_EQ(block.GetFloat("_shardsDamagedCount"), 2);
    // One column gap, one row gap and a margin of 0.3: about 0.267 + 0.273 + 0.3 = 0.839.
    EXPECT_NEAR(block.GetFloat("_shardRadius"), 4.0f / 15 + 3.0f / 11 + 0.3f, 1e-5f);
    const auto* points = block.GetVectorArray("_shardObjectPosition");
    ASSERT_TRUE(points);
    // The array has 100 entries although only two shards are damaged; the separate count says how
    // many matter.
    ASSERT_EQ(points->size(), 100u);
    EXPECT_EQ((engine::Vector3{(*points)[0].x, (*points)[0].y, (*points)[0].z}), at);
    EXPECT_EQ(manager->activeNuggets().size(), 1u) << "two edge shards: one nugget";
    // The "DamageOutline" program draws an orange ring at the radius around the damage points.
    auto shot = Draw("destruction_level_outline");
    const float radius = block.GetFloat("_shardRadius");
    // Sampled about 0.84 to the right of the hit, on the ring itself; strong red with little blue
    // tells orange from the wall. The second sample, at about 0.42, lies past the neighbouring
    // column, where the wall is intact.
    const engine::Color ring = At(*shot, at + engine::Vector3{radius, 0, 0});
    EXPECT_GT(ring.r, 0.7f);
    EXPECT_LT(ring.b, 0.35f);
    const engine::Color inside = At(*shot, at + engine::Vector3{radius / 2, 0, 0});
    EXPECT_GT(inside.b, 0.45f) << "the wall's own colour between the hole and the ring";
}
