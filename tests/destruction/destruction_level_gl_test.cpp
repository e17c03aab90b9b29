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
#include "wall_fixture.hpp"

using namespace quelmark;
using namespace quelmark::destruction;

namespace {

constexpr int kWidth = 160, kHeight = 120;

class DestructionLevelGL : public destruction_test::WallTest {
protected:
    void SetUp() override {
        WallTest::SetUp();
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
        if (!device) QM_SKIP_WITHOUT_GL(why);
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
        device.reset();
        engine::Assets::ResetForTests();
        engine::QualitySettings::ResetForTests();
        engine::Shader::ResetForTests();
        engine::RenderSettings::ResetForTests();
        WallTest::TearDown();
    }
    std::shared_ptr<engine::Texture2D> Draw(const std::string& name) {
        auto shot = std::make_shared<engine::Texture2D>();
        device->CaptureNextFrame(shot);
        device->RenderFrame();
        const auto png = shot->EncodeToPNG();
        std::ofstream(::testing::TempDir() + name + ".png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        return shot;
    }
    engine::Color At(const engine::Texture2D& t, engine::Vector3 world) const {
        const engine::Vector3 s = camera->WorldToScreenPoint(world);
        return t.GetPixel(int(s.x), int(s.y));
    }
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
    const engine::Vector3 hole = wall->cachedShards[size_t(centre)].worldPosition();
    const engine::Vector3 beside = wall->cachedShards[size_t(2 * 16 + 3)].worldPosition();
    auto whole = Draw("destruction_level_whole");
    EXPECT_GT(Difference(At(*whole, hole), background), 0.2f);
    EXPECT_GT(Difference(At(*whole, beside), background), 0.2f);
    EXPECT_LT(Difference(At(*whole, {0, 3.6f, 0}), background), 0.02f) << "above the wall";

    for (int y = 5; y <= 7; ++y)
        for (int x = 7; x <= 9; ++x) wall->cachedShards[size_t(y) * 16 + size_t(x)].isDestroyed = true;
    wall->RefreshMesh();
    Frames(1);
    auto broken = Draw("destruction_level_hole");
    EXPECT_LT(Difference(At(*broken, hole), background), 0.02f);
    EXPECT_GT(Difference(At(*broken, beside), background), 0.2f);
}
