// The post-processing detector over platform and quality level.

#include "core/platform_handler.hpp"
#include "core/post_processing_detector.hpp"
#include "engine/post_process.hpp"
#include "engine/quality.hpp"
#include "support/engine_fixture.hpp"

namespace {

using namespace engine;

// TearDown puts the quality level back and the platform to PC because both are set through static
// calls and would otherwise carry over into the next test.
class PostProcessingDetectorTest : public testing_support::EngineTest {
protected:
    void TearDown() override {
        QualitySettings::ResetForTests();
        quelmark::PlatformHandler::SetPlatformType(quelmark::PlatformType::PC);
        EngineTest::TearDown();
    }
};

TEST_F(PostProcessingDetectorTest, RemovesTheVolumeOnMobileAndAtQualityLevelOneOrLess) {
    using quelmark::PlatformType;
    struct Case {
        PlatformType platform;
        int quality;
        bool removed;
    };
    // The cases sit on both sides of the limits: Mobile at 3 still loses the volume, PC loses it
    // at 1 and keeps it at 2.
    const std::vector<Case> cases = {
        {PlatformType::Mobile, 3, true}, {PlatformType::Mobile, 0, true}, {PlatformType::PC, 0, true},
        {PlatformType::PC, 1, true},     {PlatformType::PC, 2, false},    {PlatformType::Console, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.platform) << " quality " << c.quality);
        quelmark::PlatformHandler::SetPlatformType(c.platform);
        QualitySettings::SetQualityLevel(c.quality);
        auto* go = GameObject::Create("Camera");
        go->AddComponent<PostProcessVolume>();
        go->AddComponent<quelmark::PostProcessingDetector>();
        // The volume is looked up after one frame, which gives the detector its first run on the
        // new object.
        Frames(1);
        EXPECT_EQ(go->GetComponent<PostProcessVolume>() == nullptr, c.removed);
        DestroyImmediate(go);
    }
    // Without a volume on its object it does nothing.
    QualitySettings::SetQualityLevel(0);
    auto* bare = GameObject::Create("Bare");
    bare->AddComponent<quelmark::PostProcessingDetector>();
    // A Ref is held, not a raw pointer, so that alive() can be asked even if the volume has been
    // destroyed.
    Ref<PostProcessVolume> other = GameObject::Create("Other")->AddComponent<PostProcessVolume>();
    Frames(1);
    EXPECT_TRUE(other.alive());
}

}  // namespace
