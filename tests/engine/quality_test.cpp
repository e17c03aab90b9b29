/*
 * Checks that each quality level owns its pipeline settings and that RenderPipeline reads and
 * writes those of the current level. Tests switch levels, change values through the pipeline, and
 * look at the stored levels through GetLevelSettings. Others load levels from JSON assets, where a
 * value that cannot be used is logged and the level keeps its default. The settings are static, so
 * the fixture resets them after each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/assets.hpp"
#include "engine/quality.hpp"
#include "support/engine_fixture.hpp"

using namespace engine;

namespace {

class QualityTest : public testing_support::EngineTest {
protected:
    // Static state would leak into the next test, so it is reset here, before the base fixture
    // shuts down.
    void TearDown() override {
        QualitySettings::ResetForTests();
        Assets::ResetForTests();
        EngineTest::TearDown();
    }
};

TEST_F(QualityTest, EachLevelHasItsOwnPipelineSettings) {
    QualitySettings::SetQualityLevel(1);
    RenderPipeline::SetRenderScale(0.9f);
    RenderPipeline::SetMsaaSampleCount(8);
    RenderPipeline::SetSupportsHDR(false);
    QualitySettings::SetQualityLevel(3);
    // These are level 3's own defaults; the 0.9 and 8 samples set above stayed with level 1.
    EXPECT_FLOAT_EQ(RenderPipeline::renderScale(), 0.7f);
    EXPECT_EQ(RenderPipeline::msaaSampleCount(), 1);
    EXPECT_FALSE(RenderPipeline::postProcessing());
    RenderPipeline::SetRenderScale(0.5f);
    QualitySettings::SetQualityLevel(1);
    EXPECT_FLOAT_EQ(RenderPipeline::renderScale(), 0.9f);
    EXPECT_EQ(RenderPipeline::msaaSampleCount(), 8);
    EXPECT_FALSE(RenderPipeline::supportsHDR());
    // Level 1 is current here, so this reads the stored level 3 and shows that the 0.5 was written
    // to it.
    EXPECT_FLOAT_EQ(QualitySettings::GetLevelSettings(3)->pipeline.renderScale, 0.5f);
}

TEST_F(QualityTest, MultisampleCountsAndRenderScaleLimits) {
    struct Case {
        // A count is rounded down to 1, 2, 4 or 8: 7 becomes 4, 16 is held at 8, and zero or less
        // becomes 1.
        int asked, kept;
    } cases[] = {{1, 1}, {2, 2}, {3, 2}, {4, 4}, {7, 4}, {8, 8}, {16, 8}, {0, 1}, {-2, 1}};
    for (const Case& c : cases) {
        RenderPipeline::SetMsaaSampleCount(c.asked);
        EXPECT_EQ(RenderPipeline::msaaSampleCount(), c.kept) << c.asked;
    }
    RenderPipeline::SetRenderScale(5);
    EXPECT_FLOAT_EQ(RenderPipeline::renderScale(), 2.0f);
    // NaN must not reach the stored scale, which stays at 2.0 from the step before.
    RenderPipeline::SetRenderScale(std::nanf(""));
    EXPECT_FLOAT_EQ(RenderPipeline::renderScale(), 2.0f);
}

TEST_F(QualityTest, RendererFeaturesByName) {
    EXPECT_FALSE(RenderPipeline::IsRendererFeatureActive("AttackerHighlight"));
    EXPECT_TRUE(RenderPipeline::SetRendererFeatureActive("AttackerHighlight", true));
    EXPECT_TRUE(RenderPipeline::IsRendererFeatureActive("AttackerHighlight"));
    EXPECT_FALSE(RenderPipeline::IsRendererFeatureActive("DefenderHighlight"));
    // An unknown name is answered with false and is not added, as the lookup that follows
    // confirms.
    EXPECT_FALSE(RenderPipeline::SetRendererFeatureActive("NoSuchFeature", true));
    EXPECT_EQ(RenderPipeline::FindRendererFeature("NoSuchFeature"), nullptr);
    // Features belong to the level.
    QualitySettings::SetQualityLevel(2);
    EXPECT_FALSE(RenderPipeline::IsRendererFeatureActive("AttackerHighlight"));
    QualitySettings::SetQualityLevel(1);
    EXPECT_TRUE(RenderPipeline::IsRendererFeatureActive("AttackerHighlight"));
}

TEST_F(QualityTest, LevelAssetsAreReadAndMalformedValuesKeepDefaults) {
    const auto root = dataDir() / "assets";
    std::filesystem::create_directories(root / "quality");
    // The first feature gives no isActive and counts as active. The second has no name, so it is
    // dropped and logged with its index.
    std::ofstream(root / "quality" / "High.json") << R"({"lodBias": 2, "maximumLODLevel": 1,
        "pipeline": {"renderScale": 1.5, "msaaSampleCount": 8, "supportsHDR": false, "mainLightShadows": 1,
                     "rendererFeatures": [{"name": "AttackerHighlight"}, {"isActive": true}]}})";
    // Four values here cannot be used: text for a number, 3 samples, a scale of 9 and shadow mode
    // 5. The valid postProcessing beside them must still be applied.
    std::ofstream(root / "quality" / "Medium.json") << R"({"lodBias": "far", "pipeline": {"msaaSampleCount": 3,
        "renderScale": 9, "mainLightShadows": 5, "postProcessing": false}})";
    std::ofstream(root / "quality" / "Low.json") << "[1, 2";
    std::ofstream(root / "manifest.json") << R"({"assets": {"quality/High": "quality/High.json",
        "quality/Medium": "quality/Medium.json", "quality/Low": "quality/Low.json"}})";
    // The root is set once the files exist, and the levels are loaded after that, since they are
    // found through the manifest.
    Assets::SetRoot(root.string());
    QualitySettings::LoadLevelAssets();

    const auto* high = QualitySettings::GetLevelSettings(1);
    EXPECT_FLOAT_EQ(high->lodBias, 2);
    EXPECT_EQ(high->maximumLODLevel, 1);
    EXPECT_FLOAT_EQ(high->pipeline.renderScale, 1.5f);
    EXPECT_EQ(high->pipeline.msaaSampleCount, 8);
    EXPECT_FALSE(high->pipeline.supportsHDR);
    EXPECT_EQ(high->pipeline.mainLightShadows, ShadowMode::Hard);
    ASSERT_EQ(high->pipeline.rendererFeatures.size(), 1u);
    EXPECT_TRUE(high->pipeline.rendererFeatures[0].isActive);
    EXPECT_TRUE(log.ContainsSubstring("High.json: pipeline.rendererFeatures[1]:"));

    const auto* medium = QualitySettings::GetLevelSettings(2);
    EXPECT_FLOAT_EQ(medium->lodBias, 0.7f);
    EXPECT_EQ(medium->pipeline.msaaSampleCount, 2);
    // A file value out of range falls back to the level's default of 0.85; the setter would have
    // limited 9 to 2.0 instead.
    EXPECT_FLOAT_EQ(medium->pipeline.renderScale, 0.85f);
    EXPECT_EQ(medium->pipeline.mainLightShadows, ShadowMode::Hard);
    EXPECT_FALSE(medium->pipeline.postProcessing);
    for (const char* place : {"Medium.json: lodBias:", "Medium.json: pipeline.msaaSampleCount:",
                              "Medium.json: pipeline.renderScale:", "Medium.json: pipeline.mainLightShadows:"})
        EXPECT_TRUE(log.ContainsSubstring(place)) << place;
    EXPECT_TRUE(log.ContainsSubstring("Low.json: not a JSON object"));
    // A file that cannot be parsed leaves the whole level at its defaults.
    EXPECT_FLOAT_EQ(QualitySettings::GetLevelSettings(3)->pipeline.renderScale, 0.7f);
    // Custom has no asset and keeps its settings silently.
    EXPECT_EQ(QualitySettings::GetLevelSettings(0)->pipeline.msaaSampleCount, 2);
}

TEST_F(QualityTest, ShippedLevelsAreReadable) {
    Assets::SetRoot("assets");  // tests run from the source folder
    QualitySettings::LoadLevelAssets();
    EXPECT_EQ(log.Count(LogType::Error), 0);
    for (int level = 0; level < 4; ++level) {
        // Feature lookup works on the current level, so each level is made current in turn.
        QualitySettings::SetQualityLevel(level);
        EXPECT_NE(RenderPipeline::FindRendererFeature("AttackerHighlight"), nullptr) << level;
        EXPECT_NE(RenderPipeline::FindRendererFeature("DefenderHighlight"), nullptr) << level;
    }
    QualitySettings::SetQualityLevel(1);
    const float high = RenderPipeline::renderScale();
    QualitySettings::SetQualityLevel(3);
    // Low must render at a smaller scale than High and without main light shadows; exact values
    // are left open so the assets can be tuned.
    EXPECT_LT(RenderPipeline::renderScale(), high);
    EXPECT_EQ(RenderPipeline::mainLightShadows(), ShadowMode::None);
}

}  // namespace
