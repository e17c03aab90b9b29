// The screen overlays: the lingering flash and its exponential fade, and the fade trigger with
// its instant and impulse forms.

#include <gtest/gtest.h>

#include <algorithm>

#include "core/effects/screen_fx.hpp"
#include "core/services/hud_services.hpp"
#include "engine/gameobject.hpp"
#include "engine/ui.hpp"
#include "support/engine_fixture.hpp"
#include "support/recording_gameplay_ui.hpp"

namespace {

using namespace quelmark;

// Steps screen overlays through simulated frames and checks the alpha of the image each one
// drives. A test takes a transparent image from the fixture, puts an effect component on the same
// object, hands it that image, triggers it and advances time with Frames(count, seconds). The
// image's alpha is the shared result: the effect writes it and the test reads it between frames.
// The last test raises a global event instead, so that the HUD does the triggering.
class ScreenFXTest : public testing_support::EngineTest {
protected:
    engine::Image* Overlay() {
        engine::GameObject* go = engine::GameObject::Create("Overlay");
        auto* image = go->AddComponent<engine::Image>();
        image->SetAlpha(0);
        return image;
    }
};

TEST_F(ScreenFXTest, AFlashLingersThenFadesToZeroExponentially) {
    engine::Image* image = Overlay();
    auto* fx = image->gameObject().AddComponent<ScreenFX>();
    fx->image = image;
    fx->maxOpacity = 0.8f;
    fx->lingerTime = 1;
    fx->fadeOutTimeMultiplier = 5;
    fx->TriggerFX();
    EXPECT_FLOAT_EQ(image->alpha(), 0.8f);
    // Nine frames end at 0.9 s, inside the one-second linger; the three after them end at 1.2 s,
    // when the fade is under way but not finished.
    Frames(9, 0.1);
    EXPECT_FLOAT_EQ(image->alpha(), 0.8f) << "lingering";
    Frames(3, 0.1);
    // Each frame takes half of what remains (5 x 0.1).
    EXPECT_LT(image->alpha(), 0.8f);
    EXPECT_GT(image->alpha(), 0.0f);
    // Halving each frame, the approach reaches the exact target once the float runs out.
    Frames(200, 0.1);
    EXPECT_EQ(image->alpha(), 0.0f) << "ends on the exact target";
}

TEST_F(ScreenFXTest, TriggeringAgainDuringTheLingerRestartsFromFullOpacity) {
    engine::Image* image = Overlay();
    auto* fx = image->gameObject().AddComponent<ScreenFX>();
    fx->image = image;
    fx->lingerTime = 1;
    fx->fadeOutTimeMultiplier = 5;
    fx->TriggerFX();
    Frames(8, 0.1);
    fx->TriggerFX();
    Frames(8, 0.1);  // 1.6 s after the first, 0.8 s after the second
    // maxOpacity was left at its default here, so full opacity is 1. Had the second trigger not
    // restarted the linger, the fade would have begun 1 s after the first and the alpha would
    // already be below 1.
    EXPECT_FLOAT_EQ(image->alpha(), 1.0f);
    Frames(5, 0.1);
    EXPECT_LT(image->alpha(), 1.0f);
}

TEST_F(ScreenFXTest, ImpulsesRiseAndFallBackToZero) {
    struct Case {
        bool instant;
    };
    for (const Case c : {Case{true}, Case{false}}) {
        SCOPED_TRACE(c.instant);
        engine::Image* image = Overlay();
        auto* fx = image->gameObject().AddComponent<ScreenFXTrigger>();
        fx->image = image;
        fx->maxOpacity = 0.6f;
        fx->fadeInTime = 5;
        fx->fadeOutTime = 5;
        fx->impulseFading = true;
        fx->fadeInInstant = c.instant;
        fx->TriggerGeneric(true);
        if (c.instant) {
            EXPECT_FLOAT_EQ(image->alpha(), 0.6f);
        }
        // The instant form stands at its peak before the first frame, so the maximum has to start
        // from the alpha right after the trigger.
        float peak = image->alpha();
        for (int i = 0; i < 400; ++i) {
            Frames(1, 0.1);
            peak = std::max(peak, image->alpha());
        }
        EXPECT_FLOAT_EQ(peak, 0.6f);
        EXPECT_EQ(image->alpha(), 0.0f);
        EXPECT_FALSE(fx->impulseReady);
    }
}

TEST_F(ScreenFXTest, AGenericTriggerFadesInAndOutAndDisablingFreezesTheAlpha) {
    engine::Image* image = Overlay();
    auto* fx = image->gameObject().AddComponent<ScreenFXTrigger>();
    fx->image = image;
    fx->fadeInTime = 5;
    fx->fadeOutTime = 5;
    fx->TriggerGeneric(true);
    Frames(60, 0.1);
    EXPECT_EQ(image->alpha(), 1.0f) << "no impulse: it stays in";
    fx->TriggerGeneric(false);
    Frames(2, 0.1);
    const float mid = image->alpha();
    EXPECT_LT(mid, 1.0f);
    // Disabling stops the fade where it stands. The later comparison is exact, so even one small
    // step in the next ten frames would show.
    fx->SetEnabled(false);
    Frames(10, 0.1);
    EXPECT_EQ(image->alpha(), mid);
}

}  // namespace

namespace {

TEST_F(ScreenFXTest, TheHudDispatchesEachScreenEffectWhileEnabled) {
    auto* hudGo = engine::GameObject::Create("HUD");
    // Inactive before the component is added, so the HUD does not listen until the test switches
    // it on.
    hudGo->SetActive(false);
    auto* hud = hudGo->AddComponent<RecordingGameplayUIManager>();
    engine::Image* dust = Overlay();
    engine::Image* nearHit = Overlay();
    engine::Image* electric = Overlay();
    engine::Image* healing = Overlay();
    auto* dustFX = dust->gameObject().AddComponent<ScreenFX>();
    auto* nearHitFX = nearHit->gameObject().AddComponent<ScreenFX>();
    auto* electricFX = electric->gameObject().AddComponent<ScreenFXTrigger>();
    auto* healingFX = healing->gameObject().AddComponent<ScreenFXTrigger>();
    dustFX->image = dust;
    nearHitFX->image = nearHit;
    electricFX->image = electric;
    healingFX->image = healing;
    // An instant fade-in lets the single frame after each event be enough to find these two
    // overlays lit.
    electricFX->fadeInInstant = healingFX->fadeInInstant = true;
    hud->dustScreenFX = dustFX;
    hud->nearHitScreenFX = nearHitFX;
    hud->electricScreenFX = electricFX;
    hud->healingScreenFX = healingFX;

    // The effects come from the components' own events; the HUD hears them globally.
    ScreenEffectsEvent source;
    source.Invoke(ScreenEffects::DustEffect, false);
    EXPECT_FLOAT_EQ(dust->alpha(), 0) << "nothing while the HUD is off";
    hudGo->SetActive(true);
    struct Case {
        ScreenEffects effect;
        bool modifier;
    };
    // The modifier does not mean "on" for each effect: dust and healing light up with false, while
    // the electric shock starts with true and ends with false.
    const Case cases[] = {{ScreenEffects::DustEffect, false}, {ScreenEffects::NearHitEffect, true},
                          {ScreenEffects::ElectricEffect, true}, {ScreenEffects::Healing, false}};
    // Same order as the cases, because the check below compares indices: after event i, overlays 0
    // to i must be lit, the earlier ones still included.
    engine::Image* const overlays[] = {dust, nearHit, electric, healing};
    for (size_t i = 0; i < 4; ++i) {
        source.Invoke(cases[i].effect, cases[i].modifier);
        Frames(1);
        // Each effect lights its own overlay and none of those not yet asked for.
        for (size_t j = 0; j < 4; ++j) EXPECT_EQ(overlays[j]->alpha() > 0, j <= i) << i << " " << j;
    }
    // The electric shock's end fades its overlay out; None does nothing.
    source.Invoke(ScreenEffects::ElectricEffect, false);
    source.Invoke(ScreenEffects::None, true);
    Frames(300, 0.1);
    EXPECT_LT(electric->alpha(), 1e-4f);
    EXPECT_GT(healing->alpha(), 0.0f) << "healing stays faded in";
}

}  // namespace
