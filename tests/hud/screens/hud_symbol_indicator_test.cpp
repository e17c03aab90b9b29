// The HUD symbol indicator in virtual time: the pulse's alpha |sin(t / length * speed * pi)|
// on the icon and its cross (colour kept), back to 0 at the end, a request dropped while a
// pulse runs, a kind without a symbol ignored, and the HUD manager's PulseIndicator reaching it.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/gameobject.hpp"
#include "engine/ui.hpp"
#include "hud/screens/hud_symbol_indicator.hpp"
#include "support/engine_fixture.hpp"
#include "support/recording_gameplay_ui.hpp"

namespace quelmark::hud {
namespace {

class HudSymbolIndicatorTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto* go = engine::GameObject::Create("symbols");
        indicator = go->AddComponent<HudSymbolIndicatorEntity>();
        for (HudSymbolIndicatorType type : {HudSymbolIndicatorType::NoAmmo, HudSymbolIndicatorType::CannotVault}) {
            HudImageIndicator symbol;
            symbol.icon = engine::Ref<engine::Image>(engine::GameObject::Create("icon")->AddComponent<engine::Image>());
            symbol.icon->color = {1, 0.5f, 0.25f, 0};
            if (type == HudSymbolIndicatorType::NoAmmo)
                symbol.xImage = engine::Ref<engine::Image>(engine::GameObject::Create("x")->AddComponent<engine::Image>());
            indicator->hudImageIndicators[type] = symbol;
        }
    }
    engine::Image* Icon(HudSymbolIndicatorType type) { return indicator->hudImageIndicators[type].icon.get(); }
    HudSymbolIndicatorEntity* indicator = nullptr;
};

TEST_F(HudSymbolIndicatorTest, APulseFadesTheSymbolInAndOutOnceOverItsLength) {
    struct Case {
        float length;
        float speed;
    };
    for (const Case c : {Case{1, 1}, Case{0.5f, 2}}) {
        indicator->pulseLength = c.length;
        indicator->pulseSpeed = c.speed;
        Frames(1);  // a frame's time has passed: the pulse's first step takes it
        indicator->ActivateIndicator(HudSymbolIndicatorType::NoAmmo);
        ASSERT_TRUE(indicator->pulsing());
        engine::Image* icon = Icon(HudSymbolIndicatorType::NoAmmo);
        float t = 1.0f / 60.0f;
        EXPECT_NEAR(icon->color.a, std::fabs(std::sin(t / c.length * c.speed * std::numbers::pi_v<float>)), 1e-3f);
        int frames = 1;
        float peak = 0;
        while (indicator->pulsing() && frames < 200) {
            Frames(1);
            ++frames;
            peak = std::max(peak, icon->color.a);
        }
        // The steps while t < length, then the frame that ends it.
        EXPECT_NEAR(frames, std::lround(c.length * 60), 2);
        EXPECT_GT(peak, 0.9f);
        EXPECT_FLOAT_EQ(icon->color.a, 0);
        EXPECT_FLOAT_EQ(indicator->hudImageIndicators[HudSymbolIndicatorType::NoAmmo].xImage->color.a, 0);
        EXPECT_FLOAT_EQ(icon->color.r, 1);  // the colour is kept
        EXPECT_FLOAT_EQ(icon->color.g, 0.5f);
    }
}

TEST_F(HudSymbolIndicatorTest, ARequestWhileAPulseRunsIsDroppedAndAKindWithoutASymbolIgnored) {
    indicator->ActivateIndicator(HudSymbolIndicatorType::NoAmmo);
    Frames(10);
    indicator->ActivateIndicator(HudSymbolIndicatorType::CannotVault);
    indicator->ActivateIndicator(HudSymbolIndicatorType::NoAmmo);
    Frames(70);
    EXPECT_FALSE(indicator->pulsing());
    EXPECT_FLOAT_EQ(Icon(HudSymbolIndicatorType::CannotVault)->color.a, 0);
    indicator->ActivateIndicator(HudSymbolIndicatorType::CannotProne);  // no symbol
    EXPECT_FALSE(indicator->pulsing());
    indicator->ActivateIndicator(HudSymbolIndicatorType::CannotVault);
    Frames(20);
    EXPECT_GT(Icon(HudSymbolIndicatorType::CannotVault)->color.a, 0.5f);
    EXPECT_FLOAT_EQ(Icon(HudSymbolIndicatorType::NoAmmo)->color.a, 0);
}

TEST_F(HudSymbolIndicatorTest, TheHudManagersPulseReachesTheSceneIndicator) {
    GameplayUIManager::PulseIndicator(HudSymbolIndicatorType::NoAmmo);  // no manager: nothing
    EXPECT_FALSE(indicator->pulsing());
    auto* hud = engine::GameObject::Create("hud")->AddComponent<RecordingGameplayUIManager>();
    GameplayUIManager::PulseIndicator(HudSymbolIndicatorType::NoAmmo);  // no indicator: nothing
    EXPECT_FALSE(indicator->pulsing());
    hud->hudSymbolIndicatorEntity = engine::Ref<HudSymbolIndicator>(indicator);
    GameplayUIManager::PulseIndicator(HudSymbolIndicatorType::NoAmmo);
    EXPECT_TRUE(indicator->pulsing());
}

}  // namespace
}  // namespace quelmark::hud
