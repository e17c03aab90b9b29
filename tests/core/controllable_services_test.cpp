/*
 * Drives the screen fades, the timed actions and the HUD buttons with simulated frames and checks
 * what they recorded. Completion is reported through callbacks that the tests count, so one that
 * runs early, twice or not at all shows in the number. The HUD tests raise events from separate
 * event objects that hold no reference to the HUD, which reacts while it is enabled.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/services/controller_interfaces.hpp"
#include "core/services/frontend_fx_services.hpp"
#include "core/services/hud_services.hpp"
#include "engine/camera.hpp"
#include "engine/curve.hpp"
#include "engine/gameobject.hpp"
#include "support/engine_fixture.hpp"
#include "support/recording_gameplay_ui.hpp"
#include "support/recording_screen_fades.hpp"

using namespace quelmark;

namespace {

class ControllableServicesTest : public testing_support::EngineTest {};

TEST_F(ControllableServicesTest, AFadeToBlackCompletesAfterItsCurveOrAtOnceWhenAlreadyBlack) {
    struct Case {
        float speed;
        int framesBefore;  // frames at 1/60 s still fading
    };
    // The curve lasts 0.5 s, which is 30 frames at speed 1 and 15 at speed 2. The counts 28 and 13
    // stop two frames short of the end, and the four further frames pass it by two, which leaves
    // some room for rounding.
    for (const Case& c : {Case{1, 28}, Case{2, 13}}) {
        SCOPED_TRACE(c.speed);
        testing_support::RecordingScreenFades* fades = testing_support::RecordingScreenFades::instance();
        auto* cam = engine::GameObject::Create("cam")->AddComponent<engine::Camera>();
        int done = 0;
        fades->FadeIn(cam, [&] { ++done; }, engine::AnimationCurve::Linear(0, 0, 0.5f, 1), c.speed);
        // The black screen counts as shown from the call on, long before alpha reaches 1.
        EXPECT_TRUE(fades->blackScreenShown());
        Frames(c.framesBefore);
        EXPECT_EQ(done, 0);
        // The linear curve is at about 28/30 or 13/15 here, so alpha is well above a half but the
        // callback is still due.
        EXPECT_GT(fades->alpha(), 0.5f);
        Frames(4);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(fades->alpha(), 1.0f);
        EXPECT_EQ(fades->screenFades().back().cameraReference.get(), cam);

        fades->FadeIn(cam, [&] { ++done; }, engine::AnimationCurve::Linear(0, 0, 0.5f, 1), c.speed);
        // No frame runs between the call and this check: on a black screen the callback runs
        // inside FadeIn itself.
        EXPECT_EQ(done, 2);
        EXPECT_TRUE(fades->screenFades().back().immediate);
        // The next case needs a screen that is not black, or its first fade would complete at
        // once. The frame after Destroy lets the destruction take effect before instance() is
        // asked again.
        engine::Destroy(&fades->gameObject());
        Frames(1);
    }
}

TEST_F(ControllableServicesTest, AFadeBackUncoversTheScreenAfterItsCurve) {
    testing_support::RecordingScreenFades* fades = testing_support::RecordingScreenFades::instance();
    int done = 0;
    // Nothing black: at once.
    fades->FadeOut(nullptr, [&] { ++done; }, engine::AnimationCurve::Linear(0, 1, 0.5f, 0), false, 1);
    EXPECT_EQ(done, 1);
    fades->FadeIn(nullptr, nullptr, engine::AnimationCurve(), 1);
    // The missing camera is reported but does not stop the fade: the screen turns black, which
    // gives the next FadeOut something to uncover.
    EXPECT_EQ(log.CountMessage("Tried calling in fade in using a camera reference that did not exist."), 1);
    EXPECT_TRUE(fades->blackScreenShown());
    fades->FadeOut(nullptr, [&] { ++done; }, engine::AnimationCurve::Linear(0, 1, 0.5f, 0), false, 1);
    Frames(28);
    // Still the 1 from the first FadeOut: 28 frames are short of the 30 that the curve needs, and
    // the four below go past them.
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(fades->blackScreenShown());
    Frames(4);
    EXPECT_EQ(done, 2);
    EXPECT_FALSE(fades->blackScreenShown());
    EXPECT_EQ(fades->alpha(), 0.0f);
}

TEST_F(ControllableServicesTest, AFadeToBlackDuringAFadeBackStopsItAndStaysBlack) {
    testing_support::RecordingScreenFades* fades = testing_support::RecordingScreenFades::instance();
    fades->FadeIn(nullptr, nullptr, engine::AnimationCurve(), 1);
    int back = 0, black = 0;
    fades->FadeOut(nullptr, [&] { ++back; }, engine::AnimationCurve::Linear(0, 1, 0.5f, 0), false, 1);
    Frames(10);
    fades->FadeIn(nullptr, [&] { ++black; }, engine::AnimationCurve::Linear(0, 0, 0.5f, 1), 1);
    // During a fade back the screen still counts as black, so this fade completes inside the call.
    EXPECT_EQ(black, 1);
    Frames(60);
    // The 60 frames are twice the length of the fade back. Its callback is dropped when it is
    // stopped, so a caller can't count on hearing from a fade that another one may interrupt.
    EXPECT_EQ(back, 0);
    EXPECT_TRUE(fades->blackScreenShown());
    EXPECT_EQ(fades->alpha(), 1.0f);
}

TEST_F(ControllableServicesTest, ATimedActionCallsBackAfterItsDurationUnlessStopped) {
    TimedActionHandler* bars = TimedActionHandler::instance();
    int done = 0;
    bars->StartTimedEvent("CircleProgressBar", 1, [&] { ++done; });
    EXPECT_TRUE(bars->IsRunning("CircleProgressBar"));
    Frames(50);
    // The same name replaces the running event and starts its time anew. The first event was due
    // at frame 60, so 0 at frame 90 shows that its callback was dropped. The second is due 60
    // frames after the restart, at frame 110, and adding 10 instead of 1 tells which callback ran.
    bars->StartTimedEvent("CircleProgressBar", 1, [&] { done += 10; });  // restarted
    EXPECT_EQ(bars->runningEvents().size(), 1u);
    Frames(40);
    EXPECT_EQ(done, 0);
    Frames(30);
    EXPECT_EQ(done, 10);
    EXPECT_FALSE(bars->IsRunning("CircleProgressBar"));

    bars->StartTimedEvent("HorizontalProgressBar", 1, [&] { ++done; });
    Frames(10);
    bars->StopTimedEvent("HorizontalProgressBar");
    EXPECT_TRUE(bars->runningEvents().empty());
    Frames(120);
    EXPECT_EQ(done, 10);
    // Both starts of the circle bar count, plus the one of the horizontal bar.
    EXPECT_EQ(bars->starts().size(), 3u);
    // A restart is no stop; the stop of a name that is not running is still asked for.
    bars->StopTimedEvent("CircleProgressBar");
    EXPECT_EQ(bars->stops(), (std::vector<std::string>{"HorizontalProgressBar", "CircleProgressBar"}));
}

TEST_F(ControllableServicesTest, TheHudRecordsButtonEventsWhileEnabled) {
    auto* hud = engine::GameObject::Create("hud")->AddComponent<RecordingGameplayUIManager>();
    EnableButtonEvent show;
    HideButtonEvent hide;
    // There are three states: no value until an event names the button, then true or false.
    EXPECT_FALSE(hud->buttonVisible("SwitchToDrone").has_value());
    show.Invoke("SwitchToDrone");
    EXPECT_EQ(hud->buttonVisible("SwitchToDrone"), true);
    hide.Invoke("SwitchToDrone");
    EXPECT_EQ(hud->buttonVisible("SwitchToDrone"), false);
    hud->SetEnabled(false);
    show.Invoke("SwitchToDrone");
    // The event raised while the HUD is disabled is lost: the button keeps its last state and the
    // list of changes doesn't grow.
    EXPECT_EQ(hud->buttonVisible("SwitchToDrone"), false);
    EXPECT_EQ(hud->buttonChanges().size(), 2u);
}

TEST_F(ControllableServicesTest, TheHudRecordsTheButtonOfAControllableKindWhileEnabled) {
    auto* hud = engine::GameObject::Create("hud")->AddComponent<RecordingGameplayUIManager>();
    const auto cctv = static_cast<StreamObjectType>(5);
    const auto drone = static_cast<StreamObjectType>(4);
    UpdateButton button;
    EXPECT_FALSE(hud->kindButtonVisible(cctv).has_value());
    button.Invoke(cctv, false);
    button.Invoke(drone, true);
    EXPECT_EQ(hud->kindButtonVisible(cctv), false);
    EXPECT_EQ(hud->kindButtonVisible(drone), true);
    hud->SetEnabled(false);
    button.Invoke(cctv, true);
    EXPECT_EQ(hud->kindButtonVisible(cctv), false);
    // The size is asserted first because the checks below index the list, which keeps the order of
    // the events.
    ASSERT_EQ(hud->kindButtonChanges().size(), 2u);
    EXPECT_EQ(hud->kindButtonChanges()[0].kind, cctv);
    EXPECT_FALSE(hud->kindButtonChanges()[0].visible);
}

}  // namespace
