// The match and menu effects: the video-effect handler on the effects manager, the fade-in
// panels, the flip-book, the video swap and the two background helpers.

#include "presentation/effects/match_vfx.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/core_types.hpp"
#include "core/services/frontend_fx_services.hpp"
#include "core/vfx_manager.hpp"
#include "engine/animator.hpp"
#include "engine/assets.hpp"
#include "engine/physics.hpp"
#include "engine/texture.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"
#include "engine/video.hpp"
#include "support/asset_fixture.hpp"
#include "support/engine_fixture.hpp"

namespace {

using namespace quelmark;
using namespace quelmark::presentation;

// Fixture for the video and menu effects. `image` is the shared target that handlers play into,
// and `PlaybackOf(image)` is how the tests ask the manager whether something is running there.
class MatchVfxTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterCoreTypes();
        // `FrontendFx` and `Assets` keep static state, so both are reset before and after each
        // test; fade requests left by one test would otherwise be counted in the next.
        FrontendFx::Reset();
        engine::Assets::ResetForTests();
        // The root is set before the manifest is reloaded, so that the reload works on the test
        // data.
        engine::Assets::SetRoot("tests/data/vfx");
        engine::Assets::ReloadManifest();
        auto* screen = engine::GameObject::Create("Screen");
        image = screen->AddComponent<engine::RawImage>();
        image->rectTransform().SetSizeDelta({64, 32});
    }
    void TearDown() override {
        FrontendFx::Reset();
        engine::Assets::ResetForTests();
        EngineTest::TearDown();
    }
    // Prepares the intro clip under each key on the effects manager.
    void Prepare(const std::vector<std::string>& keys) {
        VideoClips clips;
        for (const auto& key : keys) {
            auto clip = std::make_shared<VFXVideoClip>();
            // Every key gets the same clip, so entries differ only in their key and all last
            // equally long.
            clip->videoClipPath = "video/intro";
            clips[key] = clip;
        }
        // Preloading is a routine on the manager, so frames have to run until its handle stops.
        // The limit keeps a preload that never ends from hanging the test.
        auto h = VFXManager::instance()->StartRoutine(VFXManager::instance()->PreloadVideoPlayers(clips));
        runtime().RunUntil([&] { return !h.running(); }, 600);
    }
    static AnimationClipToPlayProperties Entry(const std::string& main, const std::string& other = {}) {
        AnimationClipToPlayProperties e;
        e.mainClip.animationClipID = main;
        // The follow-up flag is derived from `other`: an id switches it on, and leaving it out
        // gives an entry with a main clip only.
        e.playerOtherClipAfterMainFinished = !other.empty();
        e.otherClip.animationClipID = other;
        return e;
    }
    VFXAnimationHandler* Handler(std::vector<AnimationClipToPlayProperties> entries, bool onAwake) {
        auto* go = engine::GameObject::Create("Handler");
        // The handler is configured while its object is off, because with `startFirstClipOnAwake`
        // the activation at the end may already play the first entry and needs the list and the
        // image by then.
        go->SetActive(false);
        auto* handler = go->AddComponent<VFXAnimationHandler>();
        handler->animationClipsToPlay = std::move(entries);
        handler->startFirstClipOnAwake = onAwake;
        handler->image = image;
        go->SetActive(true);
        return handler;
    }
    engine::RawImage* image = nullptr;
};

TEST_F(MatchVfxTest, AHandlerEnabledBeforeThePreparationPlaysItsFirstEntryOnceItIsReady) {
    // The manager exists but has nothing prepared yet, so the handler created next can only wait:
    // it is not playing and its index is still 0.
    VFXManager::instance();
    VFXAnimationHandler* handler = Handler({Entry("intro"), Entry("second")}, true);
    EXPECT_FALSE(handler->isPlaying);
    EXPECT_EQ(handler->cachedIndex, 0);
    Prepare({"intro", "second"});
    EXPECT_TRUE(handler->isPlaying);
    // `cachedIndex` names the entry to play next. Playing entry 0 moves it to 1, and it stays
    // there because the handler does not go through the list by itself.
    EXPECT_EQ(handler->cachedIndex, 1) << "the first entry only";
    EXPECT_EQ(VFXManager::instance()->currentPlaying, "intro");
    EXPECT_TRUE(VFXManager::instance()->PlaybackOf(image).running());
    Frames(200);  // the 2 s clip ends, and no other clip follows it
    EXPECT_FALSE(handler->isPlaying);
    EXPECT_FALSE(VFXManager::instance()->PlaybackOf(image).running());

    // Enabled after the preparation, it plays at once and marks that it did.
    VFXAnimationHandler* late = Handler({Entry("second")}, true);
    // The manager has finished loading, so activation alone starts the clip; no frame is run
    // before these checks.
    EXPECT_TRUE(late->alreadyPlayedBeforeVFXLoaded);
    EXPECT_TRUE(late->isPlaying);
    EXPECT_EQ(late->cachedIndex, 1);
}

TEST_F(MatchVfxTest, TheOtherClipFollowsTheMainOneIntoTheSameImage) {
    Prepare({"intro", "idle"});
    VFXAnimationHandler* handler = Handler({Entry("intro", "idle")}, false);
    handler->MoveToNextVideoClip();
    EXPECT_EQ(VFXManager::instance()->currentPlaying, "intro");
    // 200 frames are about 3.3 s. The main clip ends after 2 s and the follow-up has then played
    // for about 1.3 of its own 2 s, so it must still be running.
    Frames(200);
    EXPECT_EQ(VFXManager::instance()->currentPlaying, "idle");
    EXPECT_TRUE(handler->isPlaying) << "the entry's follow-up flag";
    EXPECT_TRUE(VFXManager::instance()->PlaybackOf(image).running());
    EXPECT_FALSE(VFXManager::instance()->videoPlayers["idle"]->isLooping);
    const std::vector<std::string> ids{"intro", "idle"};
    // The ids come in playing order, and an entry without a follow-up lists its main clip alone.
    EXPECT_EQ(Entry("intro", "idle").GetClipIDs(), ids);
    EXPECT_EQ(Entry("intro").GetClipIDs(), std::vector<std::string>{"intro"});
}

TEST_F(MatchVfxTest, AKeyThatWasNotPreparedPlaysNothingAndNeverFinishes) {
    // Only the follow-up is prepared, so its staying silent shows that it was never triggered, not
    // that it could not play.
    Prepare({"idle"});
    VFXAnimationHandler* handler = Handler({Entry("unprepared", "idle")}, false);
    handler->MoveToNextVideoClip();
    Frames(300);
    // The handler marks itself as playing when asked, but no playback starts, so there is no end
    // that could clear the flag or start the other clip. 300 frames, about 5 s, are well beyond
    // the length of a clip.
    EXPECT_TRUE(handler->isPlaying);
    EXPECT_FALSE(VFXManager::instance()->PlaybackOf(image).running());
    EXPECT_FALSE(VFXManager::instance()->videoPlayers["idle"]->isPlaying()) << "nothing follows it";
}

TEST_F(MatchVfxTest, PlayingPastTheListOrAnUnknownKeyLogsNoMoreVideoData) {
    Prepare({"intro"});
    VFXAnimationHandler* handler = Handler({Entry("intro")}, false);
    handler->MoveToNextVideoClip();
    EXPECT_EQ(log.CountMessage("No more video data in list"), 0);
    // The first call moved the index to 1, which is past the single entry, so this one has nothing
    // to play and logs.
    handler->MoveToNextVideoClip();
    EXPECT_EQ(log.CountMessage("No more video data in list"), 1);
    // An index equal to the list's size, a negative index and a key that no entry has each log
    // once, taking the count from 1 to 4. Index 0 and the key "intro" are valid and leave it
    // there, even though the list was already played through.
    handler->MoveToNextVideoClip(1);
    handler->MoveToNextVideoClip(-1);
    handler->MoveToNextVideoClip(std::string("other"));
    EXPECT_EQ(log.CountMessage("No more video data in list"), 4);
    handler->MoveToNextVideoClip(0);
    handler->MoveToNextVideoClip(std::string("intro"));
    EXPECT_EQ(log.CountMessage("No more video data in list"), 4);
}

TEST_F(MatchVfxTest, DisablingRewindsTheListAndStopsThePlaybackAndResumingPlaysTheNext) {
    Prepare({"intro"});
    VFXAnimationHandler* handler = Handler({Entry("intro")}, true);
    EXPECT_EQ(handler->cachedIndex, 1);
    handler->gameObject().SetActive(false);
    // Disabling sets the index back to 0, so the next activation starts from the first entry again
    // instead of finding the list used up.
    EXPECT_EQ(handler->cachedIndex, 0);
    EXPECT_FALSE(VFXManager::instance()->PlaybackOf(image).running());
    EXPECT_FALSE(VFXManager::instance()->videoPlayers["intro"]->isPlaying());

    handler->gameObject().SetActive(true);
    // Lets the clip that activation restarted run to its end. The index is then 1 again, past the
    // only entry.
    Frames(200);
    ASSERT_FALSE(handler->isPlaying);
    // Pausing alone logs nothing. Resuming asks for the next entry, and since none is left, the
    // request ends in the "No more video data" message.
    runtime().SendApplicationPause(true);
    EXPECT_FALSE(log.Contains("Playing VFX since the game was paused"));
    runtime().SendApplicationPause(false);
    EXPECT_TRUE(log.Contains("Playing VFX since the game was paused"));
    EXPECT_EQ(log.CountMessage("No more video data in list"), 1) << "its one entry was played already";
}

TEST_F(MatchVfxTest, AFoundMatchFadesItsObjectsInAfterTheDelayAndDoOutHidesThem) {
    auto* root = engine::GameObject::Create("MatchFound");
    root->SetActive(false);
    auto* found = root->AddComponent<MatchFoundVFX>();
    auto* title = engine::GameObject::Create("Title");
    title->transform().SetParent(&root->transform());
    auto* titleImage = title->AddComponent<engine::Image>();
    auto* caption = engine::GameObject::Create("Caption");
    caption->transform().SetParent(&title->transform());
    auto* captionText = caption->AddComponent<engine::Text>();
    auto* animated = engine::GameObject::Create("Animated");
    animated->transform().SetParent(&root->transform());
    animated->AddComponent<engine::Animator>();
    // The list is the root followed by its descendants at any depth: the title, and the caption
    // below it. The object with the animator is left out, which gives 3.
    found->FetchAllChildObjects();
    ASSERT_EQ(found->listToFade.size(), 3u) << "itself and the descendants without an animator";
    EXPECT_EQ(found->listToFade[0].get(), root);

    root->SetActive(true);
    Frames(50);  // 0.83 s
    EXPECT_TRUE(FrontendFx::fadeRequests().empty());
    // The 50 frames before end at 0.83 s and these end at 1.03 s, which puts the start of the
    // fades between the two. The requests follow the list's order, so the third one is the
    // caption's.
    Frames(12);
    ASSERT_EQ(FrontendFx::fadeRequests().size(), 3u);
    EXPECT_TRUE(FrontendFx::fadeRequests()[1].fadeIn);
    EXPECT_EQ(FrontendFx::fadeRequests()[2].object.get(), caption);

    // Acts at once, without a frame: the image and the text below the root drop to alpha 0 and the
    // root is switched off.
    found->Testimng();
    EXPECT_FLOAT_EQ(titleImage->alpha(), 0);
    EXPECT_FLOAT_EQ(captionText->alpha(), 0);
    EXPECT_FALSE(root->activeSelf());
}

TEST_F(MatchVfxTest, TheMatchEndPanelShowsForItsTimeInRealSeconds) {
    auto* go = engine::GameObject::Create("MatchEnd");
    go->SetActive(false);
    auto* status = go->AddComponent<MatchStatusVFX>();
    auto* text = engine::GameObject::Create("Victory");
    status->matchEndScreenSetting.objectsToFadeIn.emplace_back(text);
    // The times below are counted from this delay: 27 frames are 0.45 s, too early, and 33 are
    // 0.55 s, just past it.
    status->matchEndScreenSetting.maxDelay = 0.5f;
    EXPECT_FLOAT_EQ(status->matchEndScreenSetting.maxLastingOfText, 3.5f);
    engine::Time::SetTimeScale(0);  // the round's end may stop the clock: the panel goes on
    go->SetActive(true);
    Frames(27);
    EXPECT_TRUE(FrontendFx::fadeRequests().empty());
    Frames(6);
    ASSERT_EQ(FrontendFx::fadeRequests().size(), 1u);
    EXPECT_TRUE(text->activeSelf());
    // Shown at about 0.5 s for 3.5 s, the text goes at about 4 s. This step ends at frame 238, or
    // 3.97 s, and the next at frame 248, or 4.13 s.
    Frames(205);  // 3.42 s later
    EXPECT_TRUE(text->activeSelf());
    Frames(10);
    EXPECT_FALSE(text->activeSelf());

    // The text is switched on again by hand, so that its going off below is the work of disabling
    // the panel and not a leftover of the timed run.
    text->SetActive(true);
    status->Testing();
    go->SetActive(false);
    EXPECT_FALSE(text->activeSelf()) << "disabling switches them off";
    // The time scale is global, so it is set back to 1 for whatever runs next.
    engine::Time::SetTimeScale(1);
}

TEST_F(MatchVfxTest, TheFlipBookShowsEachSpriteInTurnAndEndsOnTheLast) {
    auto* go = engine::GameObject::Create("Timer");
    auto* timer = go->AddComponent<MatchTimerVFX>();
    timer->currentImage = go->AddComponent<engine::Image>();
    for (int i = 0; i < 3; ++i) timer->listOfSprites.push_back(std::make_shared<engine::Sprite>());
    const auto& sprites = timer->listOfSprites;
    timer->PlayImages();
    // The first sprite is set by the call itself, before any frame.
    EXPECT_EQ(timer->currentImage->sprite, sprites[0]);
    // 1/64 s frames: exact sums. Each 0.1 s wait ends in the 7th frame after it began.
    const double dt = 1.0 / 64.0;
    struct Step {
        int frames;
        size_t sprite;
    };
    // The frame counts add up to 13, 14, 20, 21 and 81. The second sprite appears at frame 14,
    // after two 7-frame waits, and the third at frame 21, after one more. The last step shows that
    // the book stays on the last sprite instead of starting over.
    for (const Step s : {Step{13, 0}, Step{1, 1}, Step{6, 1}, Step{1, 2}, Step{60, 2}}) {
        Frames(s.frames, dt);
        EXPECT_EQ(timer->currentImage->sprite, sprites[s.sprite]) << s.frames;
    }
    timer->PlayImages();
    EXPECT_EQ(timer->currentImage->sprite, sprites[0]) << "from the first sprite again";
    // Stops at frame 14, just as the second sprite appears. The 30 frames after it are far more
    // than the 7 that would bring the third.
    Frames(14, dt);
    timer->StopImages();
    Frames(30, dt);
    EXPECT_EQ(timer->currentImage->sprite, sprites[1]) << "stopped on the second sprite";
}

TEST_F(MatchVfxTest, TheIdleVideoTakesOverWhenTheStartVideoEnds) {
    engine::VideoClip::RegisterLoader();
    auto clip = engine::LoadAsset<engine::VideoClip>("video/intro");
    // Loading is asynchronous, so frames run until the handle is done or has failed; the assertion
    // after it tells the two apart.
    runtime().RunUntil([&] { return clip.isDone() || clip.failed(); }, 60);
    ASSERT_TRUE(clip.result());
    auto* go = engine::GameObject::Create("Swapper");
    go->SetActive(false);
    auto* swapper = go->AddComponent<VideoSwapper>();
    auto* startGo = engine::GameObject::Create("Start");
    auto* idleGo = engine::GameObject::Create("Idle");
    idleGo->SetActive(false);
    swapper->StartVideo = startGo->AddComponent<engine::VideoPlayer>();
    swapper->IdleVideo = idleGo->AddComponent<engine::VideoPlayer>();
    // With its own autoplay off, the start video can only be playing below because the swapper
    // started it.
    swapper->StartVideo->playOnAwake = false;
    swapper->StartVideo->SetClip(clip.shared());
    swapper->IdleVideo->SetClip(clip.shared());
    swapper->IdleVideo->isLooping = true;
    go->SetActive(true);
    Frames(3);
    EXPECT_TRUE(swapper->StartVideo->isPlaying());
    EXPECT_FALSE(swapper->isReady);
    // About 3.3 s, longer than the 2 s clip. At its end the swapper turns the start object off and
    // the idle object on and reports `isReady`.
    Frames(200);
    EXPECT_TRUE(swapper->isReady);
    EXPECT_FALSE(startGo->activeSelf());
    EXPECT_TRUE(idleGo->activeSelf());
    EXPECT_TRUE(swapper->IdleVideo->isPlaying());
    clip.Release();
}

TEST_F(MatchVfxTest, TheBackgroundGrowsByTheWidthDifference) {
    struct Case {
        float canvasWidth;
        engine::Vector2 lower, upper;
    };
    // The reference width is 1920. At 2000.9 the difference of 80.9 loses its fraction, and the
    // background grows by 80 at the bottom and the top. At 1800 it is 120 narrower and grows by
    // 120 on the left and the right. At 1920 nothing changes.
    for (const Case c : {Case{1920, {0, 0}, {0, 0}}, Case{2000.9f, {0, -80}, {0, 80}}, Case{1800, {-120, 0}, {120, 0}}}) {
        auto* canvas = engine::GameObject::Create("Canvas");
        auto& canvasRect = *canvas->AddComponent<engine::RectTransform>();
        canvasRect.SetSizeDelta({c.canvasWidth, 1080});
        auto* bg = engine::GameObject::Create("Background");
        bg->SetActive(false);
        auto* adjuster = bg->AddComponent<BackgroundAdjuster>();
        adjuster->selfRectTransform = bg->AddComponent<engine::RectTransform>();
        adjuster->currentCanvas = &canvasRect;
        // The rectangle and the canvas are assigned before activation, and one frame is run before
        // the offsets are read.
        bg->SetActive(true);
        Frames(1);
        EXPECT_EQ(adjuster->selfRectTransform->offsetMin(), c.lower) << c.canvasWidth;
        EXPECT_EQ(adjuster->selfRectTransform->offsetMax(), c.upper) << c.canvasWidth;
    }
}

TEST_F(MatchVfxTest, TheSlideShowShrinksTheSlideAndWrapsAroundAfterTheLast) {
    auto* go = engine::GameObject::Create("Slides");
    go->SetActive(false);
    auto* panning = go->AddComponent<BackgroundPanning>();
    for (int i = 0; i < 3; ++i) {
        auto* slide = engine::GameObject::Create("Slide" + std::to_string(i));
        panning->bgSlides.emplace_back(slide->AddComponent<engine::Image>());
    }
    panning->defaultSize = {100, 50};
    panning->slideLength = 1;
    go->SetActive(true);
    // The starting slide may be 0 or 1, so everything below is worked out from `first` instead of
    // a fixed index.
    const int first = panning->currentSlide;
    EXPECT_TRUE(first == 0 || first == 1) << "the last slide is never the first one shown";
    engine::Image* slide = panning->bgSlides[static_cast<size_t>(first)].get();
    EXPECT_EQ(panning->currentImage.get(), slide);
    ASSERT_EQ(FrontendFx::fadeRequests().size(), 1u);
    EXPECT_EQ(FrontendFx::fadeRequests()[0].object.get(), &slide->gameObject());

    // Each frame lasts one fixed step, so ten frames give ten shrinking steps. Every step takes
    // 0.5 off both sides: 100 x 50 becomes 95 x 45.
    const float step = engine::Time::fixedDeltaTime();
    const int steps = 10;
    for (int i = 0; i < steps; ++i) runtime().RunFrames(1, step);
    EXPECT_NEAR(slide->rectTransform().sizeDelta.x, 100 - 0.5f * steps, 1e-3f);
    EXPECT_NEAR(slide->rectTransform().sizeDelta.y, 50 - 0.5f * steps, 1e-3f);

    // Three swaps come back to the first slide; every handed-over slide is back at its size.
    for (int swaps = 1; swaps <= 3; ++swaps) {
        const int before = panning->currentSlide;
        // Runs until the slide changes, with a cap of 200 steps so that a show that never swaps
        // fails the check below instead of looping forever.
        for (int i = 0; i < 200 && panning->currentSlide == before; ++i) runtime().RunFrames(1, step);
        // With `first` equal to 1 the order is 2, 0, 1: the index wraps after the last slide, and
        // three swaps lead back to the start.
        EXPECT_EQ(panning->currentSlide, (first + swaps) % 3);
        EXPECT_EQ(panning->bgSlides[static_cast<size_t>(before)]->rectTransform().sizeDelta, (engine::Vector2{100, 50}));
    }
    // The current slide is partway through its shrinking, so a size that holds for 20 more steps
    // shows that the shrinking has stopped.
    go->SetActive(false);
    const engine::Vector2 held = panning->currentImage->rectTransform().sizeDelta;
    runtime().RunFrames(20, step);
    EXPECT_EQ(panning->currentImage->rectTransform().sizeDelta, held) << "its routines stop with it";
}

// The shipped test clip (a clip the time-keeping video layer plays without decoding).
class MatchVfxAuthored : public testing_support::AuthoredAssetsTest {};

TEST_F(MatchVfxAuthored, TheShippedTestClipIsPreparedPlayedAndEnds) {
    // This fixture does not share the set-up of the one above, so the manifest and the core types
    // are prepared here.
    engine::Assets::ReloadManifest();
    RegisterCoreTypes();
    auto clip = std::make_shared<VFXVideoClip>();
    clip->videoClipPath = "video/TestClip";
    VFXManager* manager = VFXManager::instance();
    auto h = manager->StartRoutine(manager->PreloadVideoPlayers({{"test", clip}}));
    runtime().RunUntil([&] { return !h.running(); }, 600);
    // The handler starts its clip on activation only if the manager has finished loading, so this
    // has to hold before the handler is built.
    ASSERT_TRUE(manager->finishedLoadingVFX());
    auto* go = engine::GameObject::Create("Handler");
    auto* image = go->AddComponent<engine::RawImage>();
    // Switched off before the handler is added, so that its entry, flag and image are in place
    // when activation starts the clip.
    go->SetActive(false);
    auto* handler = go->AddComponent<VFXAnimationHandler>();
    AnimationClipToPlayProperties entry;
    entry.mainClip.animationClipID = "test";
    handler->animationClipsToPlay = {entry};
    handler->startFirstClipOnAwake = true;
    handler->image = image;
    go->SetActive(true);
    EXPECT_TRUE(handler->isPlaying);
    // One second into the 1.5 s clip it must still be playing, so the stop seen after the next 60
    // frames is the clip's real end and not a playback that never got going.
    Frames(60);
    EXPECT_TRUE(handler->isPlaying);
    Frames(60);  // 2 s: the 1.5 s clip has ended
    EXPECT_FALSE(handler->isPlaying);
    // On failure the logged errors themselves are printed, not just their number.
    EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
}

}  // namespace
