// Fades of objects and of the whole screen, the fade-through, and the connection watchdog.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frontend/scene_loading_manager.hpp"
#include "core/services/frontend_fx_services.hpp"
#include "core/ui_utility.hpp"
#include "engine/render_data.hpp"
#include "engine/time.hpp"
#include "frontend/gui_controller_manager.hpp"
#include "match/ffa_gamemode.hpp"
#include "match/mode_test_support.hpp"
#include "support/recording_gameplay_ui.hpp"

namespace {

using namespace quelmark;
using quelmark::frontend::GUIControllerManager;

// Sets up the fade manager with known curves, a black full-screen overlay and a fading camera, the
// last two switched off. Tests pass null for the curve to use the ones set here.
class FadeTest : public replication_world::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        match::RegisterMatchTypes();
        fades = GUIControllerManager::instance();
        // Both curves last 0.5 s, about 30 frames at the usual 60 per second, which is where the
        // frame counts in the tests come from.
        fades->fadeInCurve = engine::AnimationCurve::Linear(0, 0, 0.5f, 1);
        fades->fadeOutCurve = engine::AnimationCurve::Linear(0, 1, 0.5f, 0);
        overlay = engine::GameObject::Create("Overlay");
        overlay->AddComponent<engine::Canvas>();
        overlay->AddComponent<engine::Image>()->color = {0, 0, 0, 1};
        overlay->SetActive(false);
        fades->defaultFullScreenFadeObject = engine::Ref<engine::GameObject>(overlay);
        engine::GameObject* cam = engine::GameObject::Create("FadeCamera");
        fades->defaultCameraForFading = engine::Ref<engine::Camera>(cam->AddComponent<engine::Camera>());
        cam->SetActive(false);
    }
    void TearDown() override {
        // The hooks are reached through static calls, so they are reset before the world they lead
        // to is torn down.
        FrontendFx::Reset();
        WorldTest::TearDown();
    }
    engine::Image* Widget(const char* name, engine::Color c) {
        auto* go = engine::GameObject::Create(name);
        auto* image = go->AddComponent<engine::Image>();
        image->color = c;
        return image;
    }
    float OverlayAlpha() const { return overlay->GetComponent<engine::Image>()->color.a; }

    GUIControllerManager* fades = nullptr;
    engine::GameObject* overlay = nullptr;
};

TEST_F(FadeTest, FadeInCancelsTheRunningFadeOutWhoseCompletionNeverRuns) {
    engine::Image* image = Widget("Panel", {0.2f, 0.4f, 0.6f, 1});
    engine::Image* child = Widget("Child", {1, 0, 0, 1});
    child->gameObject().transform().SetParent(&image->gameObject().transform(), false);
    bool outDone = false, inDone = false;
    fades->FadeOut(&image->gameObject(), [&] { outDone = true; }, nullptr, 1);
    // Six frames are 0.1 s of 0.5, so the alpha is near 0.8 and the fade-out is clearly still
    // running.
    Frames(6);
    EXPECT_LT(image->color.a, 1.0f);
    EXPECT_GT(image->color.a, 0.0f);
    // Starting the opposite fade on the same object drops the first one together with its
    // callback. The alpha jumps to the new curve's start instead of carrying on from about 0.8.
    fades->FadeIn(&image->gameObject(), [&] { inDone = true; }, nullptr, 1);
    EXPECT_LE(image->color.a, 0.05f) << "reset to the curve's start";
    Frames(60);
    EXPECT_FALSE(outDone);
    EXPECT_TRUE(inDone);
    EXPECT_TRUE(image->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(image->color.a, 1);
    // Red, green and blue as they were when the fade began; every graphic below faded too.
    EXPECT_FLOAT_EQ(image->color.r, 0.2f);
    EXPECT_FLOAT_EQ(image->color.g, 0.4f);
    EXPECT_FLOAT_EQ(image->color.b, 0.6f);
    EXPECT_FLOAT_EQ(child->color.r, 1);
    EXPECT_FLOAT_EQ(child->color.a, 1);
    EXPECT_EQ(fades->runningFades(&image->gameObject()), 0u);
}

TEST_F(FadeTest, FadeOutDeactivatesAndRunsOnRealTime) {
    engine::Image* image = Widget("Panel", {1, 1, 1, 1});
    bool done = false;
    // Stops game time; the fade still has to finish in 40 frames, or 0.67 s of real time.
    engine::Time::SetTimeScale(0);
    fades->FadeOut(&image->gameObject(), [&] { done = true; }, nullptr, 1);
    Frames(40);
    // Restored before the checks so that the scale doesn't stay at zero after the test.
    engine::Time::SetTimeScale(1);
    EXPECT_TRUE(done);
    EXPECT_FALSE(image->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(image->color.a, 0);
}

TEST_F(FadeTest, SharedMaterialFadesWithItsSharers) {
    auto material = std::make_shared<engine::Material>();
    material->SetColor({0.5f, 0.25f, 0.75f, 1});
    auto* a = engine::GameObject::Create("A")->AddComponent<engine::MeshRenderer>();
    auto* b = engine::GameObject::Create("B")->AddComponent<engine::MeshRenderer>();
    // Both renderers hold the same material object, so fading A changes what B shows. B itself
    // stays active because only the object passed to FadeOut is switched off.
    a->sharedMaterials = {material};
    b->sharedMaterials = {material};
    fades->FadeOut(&a->gameObject(), nullptr, nullptr, 1);
    Frames(40);
    EXPECT_FLOAT_EQ(b->sharedMaterial()->color().a, 0);
    EXPECT_FLOAT_EQ(b->sharedMaterial()->color().g, 0.25f);
    EXPECT_TRUE(b->gameObject().activeSelf());
}

TEST_F(FadeTest, AlphaLimiterKeepsThePartsColour) {
    engine::Image* image = Widget("Limited", {0.3f, 0.3f, 0.3f, 1});
    // Without this component the alpha would have dropped to about 0.67 after 10 frames (0.17 of
    // 0.5 s).
    image->gameObject().AddComponent<ResistOverAlpha>();
    fades->FadeOut(&image->gameObject(), nullptr, nullptr, 1);
    Frames(10);
    EXPECT_FLOAT_EQ(image->color.a, 1);
}

TEST_F(FadeTest, NothingToFadeAndKeylessCurvesCompleteAtOnce) {
    auto* empty = engine::GameObject::Create("Empty");
    bool done = false;
    fades->FadeOut(empty, [&] { done = true; }, nullptr, 1);
    // No frame has run, so the callback was made inside the call itself. The object is switched
    // off even though it has no graphic.
    EXPECT_TRUE(done);
    EXPECT_FALSE(empty->activeSelf());
    engine::Image* image = Widget("Panel", {1, 1, 1, 1});
    // A curve without keys gives no duration to wait for, so this fade must also complete inside
    // the call.
    engine::AnimationCurve none;
    done = false;
    fades->FadeOut(&image->gameObject(), [&] { done = true; }, &none, 1);
    EXPECT_TRUE(done);
}

TEST_F(FadeTest, FadeThroughCallsMiddleThenFinalOnce) {
    engine::Image* image = Widget("Cut", {1, 1, 1, 0});
    image->gameObject().SetActive(false);
    int middle = 0, final = 0;
    auto* host = engine::GameObject::Create("Host")->AddComponent<engine::Image>();
    // The routine runs on a separate host because the faded object starts inactive and ends
    // inactive.
    engine::RoutineHandle h = host->StartRoutine(GUIControllerManager::FadeInOutStatic(
        &image->gameObject(), [&] { ++middle; }, [&] { ++final; }, nullptr, nullptr));
    // 20 frames are 0.33 s, still inside the first 0.5 s half. By 40 frames the screen has been
    // covered and the middle callback has run once, and the remaining 60 leave ample time for the
    // second half.
    Frames(20);
    EXPECT_EQ(middle, 0);
    Frames(20);
    EXPECT_EQ(middle, 1);
    Frames(60);
    EXPECT_EQ(final, 1);
    EXPECT_FALSE(h.running());
    EXPECT_FALSE(image->gameObject().activeSelf());
}

TEST_F(FadeTest, LowerLayersReachTheFadesThroughTheHooks) {
    engine::Image* image = Widget("Marker", {1, 1, 1, 1});
    bool done = false;
    FrontendFx::FadeOut(&image->gameObject(), [&] { done = true; }, nullptr, 1);
    EXPECT_FALSE(done) << "a real fade, not the instant stand-in";
    Frames(40);
    EXPECT_TRUE(done);
}

TEST_F(FadeTest, CoveringACoveredScreenAnswersAtOnceWithoutWatchdog) {
    // The overlay is already showing, so there is nothing to fade: the callback comes inside the
    // call and no connection check is started.
    overlay->SetActive(true);
    bool done = false;
    fades->FadeIn([&] { done = true; }, nullptr, 1);
    EXPECT_TRUE(done);
    EXPECT_FALSE(fades->watchdogRunning());
}

TEST_F(FadeTest, CameraFadeCopiesThePoseAndLogsAMissingCamera) {
    auto* cam = engine::GameObject::Create("PlayerCam")->AddComponent<engine::Camera>();
    cam->gameObject().transform().SetPosition({1, 2, 3});
    cam->fieldOfView = 75;
    cam->cullingMask = 5;
    // The fading camera takes over position, field of view and culling mask, so the picture
    // doesn't jump when it replaces the player's camera.
    fades->FadeIn(cam, nullptr, nullptr, 1);
    engine::Camera* fadeCam = fades->defaultCameraForFading.get();
    EXPECT_TRUE(fadeCam->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(fadeCam->fieldOfView, 75);
    EXPECT_EQ(fadeCam->cullingMask, 5u);
    EXPECT_FLOAT_EQ(fadeCam->gameObject().transform().position().y, 2);
    Frames(40);
    fades->FadeOut(nullptr, nullptr, 1);
    Frames(40);
    EXPECT_FALSE(overlay->activeSelf());
    EXPECT_FALSE(fadeCam->gameObject().activeSelf()) << "switched off when the fade-out completes";
    // The cast selects the camera overload; a bare nullptr would fit the GameObject overload
    // equally well and not compile.
    fades->FadeIn(static_cast<engine::Camera*>(nullptr), nullptr, nullptr, 1);
    EXPECT_TRUE(log.Contains("Tried calling in fade in using a camera reference that did not exist."));
    EXPECT_TRUE(overlay->activeSelf()) << "still covers the screen";
}

TEST_F(FadeTest, LevelLoadDuringAFullScreenFadeInLeavesItHalfwayAndTheWatchdogRunning) {
    fades->FadeIn(nullptr, nullptr, 1);
    // 0.2 / 0.5 = 0.4 on the linear curve, in the middle of the range checked below.
    Frames(12);  // 0.2 s of 0.5
    const float partway = OverlayAlpha();
    EXPECT_GT(partway, 0.2f);
    EXPECT_LT(partway, 0.6f);
    LoadingSceneEvent().Invoke();
    // Another 0.5 s would have completed the fade, so an unchanged alpha shows that the event
    // stopped it.
    Frames(30);
    EXPECT_TRUE(overlay->activeSelf());
    EXPECT_FLOAT_EQ(OverlayAlpha(), partway);
    EXPECT_TRUE(fades->watchdogRunning());
}

// Adds what the connection check needs: a recording HUD, a running game mode, a menu package to
// return to, and a listener that collects the loading requests.
class WatchdogTest : public FadeTest {
protected:
    void SetUp() override {
        FadeTest::SetUp();
        hud = engine::GameObject::Create("HUD")->AddComponent<RecordingGameplayUIManager>();
        menu = std::make_shared<PackagedLevel>();
        menu->name = "Menu";
        // The loader, inactive: only its menu package is read.
        auto* loaderObject = engine::GameObject::Create("Loader");
        loaderObject->SetActive(false);
        loaderObject->AddComponent<frontend::SceneLoadingManager>()->menuScene = menu;
        mode = mode_test::MakeModeObject<match::FFAGamemode>(menu, waitingText);
        StartLoadingScenesEvent::AddGlobalListener(onRequest);
    }
    void TearDown() override {
        StartLoadingScenesEvent::RemoveGlobalListener(onRequest);
        FadeTest::TearDown();
    }
    int Notices() const {
        int n = 0;
        // Each comparison adds 0 or 1, which counts the banners carrying the disconnect key.
        for (const auto& b : hud->banners()) n += b.languageKey == GUIControllerManager::kDisconnectedWordKey;
        return n;
    }
    RecordingGameplayUIManager* hud = nullptr;
    match::GameMode* mode = nullptr;
    std::shared_ptr<PackagedLevel> menu;
    engine::Ref<engine::GameObject> waitingText;
    std::vector<PackagedLevel*> requests;
    engine::Delegate<PackagedLevel*> onRequest{[this](PackagedLevel* const& p) { requests.push_back(p); }};
};

TEST_F(WatchdogTest, DroppedMatchConnectionShowsTheNoticeAt10_5sAndReturnsToTheMenu) {
    // The mode made in SetUp has to be the current one, or the checks below would say nothing
    // about a running match.
    ASSERT_EQ(match::GameMode::instance(), mode);
    // Having no local match client is how the test presents a dropped connection.
    net->SetLocalMatchClient(nullptr);
    fades->FadeIn(nullptr, nullptr, 1);
    // 627 / 60 = 10.45 s and six more frames make 10.55 s, so the two checks sit on either side of
    // the 10.5 s mark.
    Frames(627);  // 10.45 s
    EXPECT_EQ(Notices(), 0);
    Frames(6);  // 10.55 s
    // An ASSERT, since back() on an empty list would be undefined.
    ASSERT_EQ(Notices(), 1);
    EXPECT_EQ(hud->banners().back().duration, 2.0f);
    EXPECT_FALSE(fades->watchdogRunning());
    // Leaves time for the notice to run its 2 s and for the return to the menu, which must be
    // requested exactly once.
    Frames(600);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], menu.get());
}

TEST_F(WatchdogTest, LiveLoopbackUncoversTheScreenAt10_5s) {
    fades->FadeIn(nullptr, nullptr, 1);
    // Same timing as the dropped case, but with the connection intact the check fades the overlay
    // out instead of raising a notice.
    Frames(627);
    EXPECT_EQ(OverlayAlpha(), 1.0f);
    Frames(6);
    EXPECT_LT(OverlayAlpha(), 1.0f) << "uncovering";
    Frames(60);
    EXPECT_FALSE(overlay->activeSelf());
    EXPECT_EQ(Notices(), 0);
    EXPECT_TRUE(requests.empty());
}

TEST_F(WatchdogTest, AnyFadeStartStopsThePendingWatchdog) {
    fades->FadeIn(nullptr, nullptr, 1);
    Frames(60);
    engine::Image* image = Widget("Popup", {1, 1, 1, 1});
    // A fade on an unrelated popup is enough to cancel the check. Nothing is left to uncover the
    // screen or report the lost connection, as the expectations below show.
    fades->FadeOut(&image->gameObject(), nullptr, nullptr, 1);
    EXPECT_FALSE(fades->watchdogRunning());
    net->SetLocalMatchClient(nullptr);
    // 15 s, well past the 10.5 s mark.
    Frames(900);
    EXPECT_EQ(Notices(), 0);
    EXPECT_TRUE(overlay->activeSelf()) << "left covered";
}

TEST_F(WatchdogTest, DiagnosticOverlayShowsTheConnectionState) {
    fades->EnableSafetyDisconnectDiagnostics = true;
    fades->FadeIn(nullptr, nullptr, 1);
    // Between the point where the diagnostic text appears and the 10.5 s mark where the check
    // ends.
    Frames(340);  // 5.67 s
    engine::Text* text = fades->safetyDisconnectOverlayText();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->gameObject().GetName(), GUIControllerManager::SafetyDisconnectOverlayObjectName);
    EXPECT_TRUE(text->gameObject().activeSelf());
    EXPECT_EQ(text->text,
              "WE'RE GETTING DISCONNECTED\nLobby:Connected Match:Connected inLobby:True inMatch:True loaded:False\n"
              "MatchState:WaitingForMorePlayersInLobbyPhase Reason:DefaultDisconnect");
    // 640 frames in total are 10.67 s. The check has ended by then, so the text must be both
    // hidden and emptied.
    Frames(300);
    EXPECT_FALSE(text->gameObject().activeSelf());
    EXPECT_EQ(text->text, "");
}

}  // namespace

namespace {

using FadeExtrasTest = FadeTest;

TEST_F(FadeExtrasTest, CinematicSignalCoversTheScreenFromItsCamera) {
    auto* cam = engine::GameObject::Create("Cinematic")->AddComponent<engine::Camera>();
    cam->fieldOfView = 40;
    auto* cut = engine::GameObject::Create("Cut")->AddComponent<frontend::CinematicFadeOut>();
    cut->mainCamera = engine::Ref<engine::Camera>(cam);
    // No frame is run afterwards: the overlay, the copied field of view and the connection check
    // must all be in place when OnFade returns.
    cut->OnFade();
    EXPECT_TRUE(overlay->activeSelf());
    EXPECT_FLOAT_EQ(fades->defaultCameraForFading->fieldOfView, 40);
    EXPECT_TRUE(fades->watchdogRunning());
}

TEST_F(FadeExtrasTest, DisablingTheManagerIsLogged) {
    // The message is expected as soon as the call returns, without a frame in between.
    fades->SetEnabled(false);
    EXPECT_TRUE(log.Contains("Disabled GUI Controller Manager"));
}

}  // namespace
