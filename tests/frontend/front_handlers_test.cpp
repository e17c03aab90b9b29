// The intro and title-screen hand-overs, the menu music, the error panels and the frame-rate
// readout.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/audio.hpp"
#include "engine/input.hpp"
#include "frontend/front_handlers.hpp"
#include "support/engine_fixture.hpp"

namespace {

using namespace quelmark;
using namespace quelmark::frontend;

// Collects each scene-loading request in requests, so tests can check both which package was asked
// for and how often.
class HandlerTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        level = std::make_shared<PackagedLevel>();
        StartLoadingScenesEvent::AddGlobalListener(onRequest);
    }
    void TearDown() override {
        // The listener is global while the delegate captures this, so it has to be removed before
        // the fixture is destroyed.
        StartLoadingScenesEvent::RemoveGlobalListener(onRequest);
        EngineTest::TearDown();
    }
    std::shared_ptr<PackagedLevel> level;
    std::vector<PackagedLevel*> requests;
    // Kept as a member so that the same delegate can be passed to both the add and the remove
    // call.
    engine::Delegate<PackagedLevel*> onRequest{[this](PackagedLevel* const& p) { requests.push_back(p); }};
};

TEST_F(HandlerTest, IntroHandsOverWhenTheWholeSecondsReachTheWaitAndOnlyOnce) {
    auto* intro = engine::GameObject::Create("Intro")->AddComponent<IntroHandler>();
    intro->levels = level;
    intro->maxWaitTime = 3;
    engine::InputInjector::KeyPress(engine::KeyCode::Space);
    // 11 x 0.25 = 2.75, which still counts as two whole seconds and is short of the wait of 3.
    Frames(11, 0.25);  // 2.75 s; a key does not shorten it
    EXPECT_TRUE(requests.empty());
    Frames(1, 0.25);  // 3.0 s
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], level.get());
    // A further 2.5 s past the limit must not raise the request again.
    Frames(10, 0.25);
    EXPECT_EQ(requests.size(), 1u);
}

TEST_F(HandlerTest, TransitionHandsOverOnAKeyAndLogsThePlatform) {
    auto* t = engine::GameObject::Create("Title")->AddComponent<SceneTransitionHandler>();
    t->scenes = level;
    // Far longer than the frames run before the first key press, so the first request can only
    // come from the key.
    t->timerMax = 100;
    // The platform line is already in the log before any frame has run.
    EXPECT_TRUE(log.ContainsSubstring("Current Platform: "));
    Frames(3);
    EXPECT_TRUE(requests.empty());
    engine::InputInjector::KeyPress(engine::KeyCode::Space);
    Frames(2);
    EXPECT_EQ(requests.size(), 1u);
    engine::InputInjector::KeyPress(engine::KeyCode::Space);
    Frames(200);
    EXPECT_EQ(requests.size(), 1u) << "once, also when the time runs out later";
}

TEST_F(HandlerTest, TransitionRaisesOnceWhenTimeAndKeyComeInOneFrame) {
    auto* t = engine::GameObject::Create("Title")->AddComponent<SceneTransitionHandler>();
    t->scenes = level;
    t->timerMax = 0.5f;
    // Leaves the timer at 0.4 of 0.5 s. The next frame brings it to 0.6 and also sees the key, so
    // both triggers fire together and must yield a single request.
    Frames(1, 0.4);
    engine::InputInjector::KeyPress(engine::KeyCode::Space);
    Frames(1, 0.2);
    EXPECT_EQ(requests.size(), 1u);
}

TEST_F(HandlerTest, MusicPlaysARandomTrackWheneverTheSourceStops) {
    auto pcm = std::make_shared<engine::PcmData>();
    pcm->channels = 1;
    pcm->frequency = 8000;
    // 8000 samples at 8000 Hz make one second of silence, long enough not to run out within the
    // frames below.
    pcm->samples.assign(8000, int16_t{0});
    std::vector<std::shared_ptr<engine::AudioClip>> tracks = {engine::AudioClip::FromData("a", pcm),
                                                              engine::AudioClip::FromData("b", pcm)};
    engine::GameObject* go = engine::GameObject::Create("Music");
    auto* source = go->AddComponent<engine::AudioSource>();
    // Keeps the source silent by itself, so any playback comes from the handler.
    source->playOnAwake = false;
    auto* music = go->AddComponent<MusicHandler>();
    music->lobbyMusic = tracks;
    Frames(1);
    EXPECT_TRUE(music->isMusicPlaying);
    EXPECT_TRUE(music->isInLobby);
    EXPECT_EQ(log.CountMessage("Play another random song"), 1);
    // The choice is random, so either track is accepted.
    EXPECT_TRUE(source->clip == tracks[0] || source->clip == tracks[1]);
    EXPECT_FLOAT_EQ(music->GetVolume(), source->volume);
    // Stands in for a track reaching its end; the handler should pick again on the next frame.
    source->Stop();
    Frames(1);
    EXPECT_EQ(log.CountMessage("Play another random song"), 2);
}

TEST_F(HandlerTest, MusicWithoutTracksLogsOnceAndPlaysNothing) {
    engine::GameObject* go = engine::GameObject::Create("Music");
    go->AddComponent<engine::AudioSource>();
    auto* music = go->AddComponent<MusicHandler>();
    // Several frames pass with an empty list, so a message repeated per frame would be counted
    // more than once.
    Frames(3);
    EXPECT_FALSE(music->isMusicPlaying);
    EXPECT_EQ(log.CountMessage("(MusicHandler) No menu tracks to play"), 1);
}

TEST_F(HandlerTest, ErrorPanelsShowTheirOwnText) {
    auto* m = ErrorManager::instance();
    m->errorRetryDisplay = engine::Ref<engine::GameObject>(engine::GameObject::Create("Retry"));
    m->errorCloseDisplay = engine::Ref<engine::GameObject>(engine::GameObject::Create("Close"));
    m->errorRetryText = engine::Ref<engine::Text>(m->errorRetryDisplay->AddComponent<engine::Text>());
    m->errorCloseText = engine::Ref<engine::Text>(m->errorCloseDisplay->AddComponent<engine::Text>());
    // Both panels start hidden, so an active panel afterwards was shown by SetString.
    m->errorRetryDisplay->SetActive(false);
    m->errorCloseDisplay->SetActive(false);
    // The flag picks the panel: false fills and shows the retry one, true the close one. The other
    // panel's text must stay untouched.
    ErrorManager::SetString("retry me", false);
    EXPECT_TRUE(m->errorRetryDisplay->activeSelf());
    EXPECT_EQ(m->errorRetryText->text, "retry me");
    EXPECT_FALSE(m->errorCloseDisplay->activeSelf());
    EXPECT_EQ(m->errorCloseText->text, "");
    ErrorManager::SetString("bye", true);
    EXPECT_EQ(m->errorCloseText->text, "bye");
}

TEST_F(HandlerTest, ReadoutColoursAndTheFrameRateOfEveryFrame) {
    // 30 itself still counts as green, while 29.9 is already red.
    EXPECT_EQ(DebugInfoManager::ColourFor(30).g, 1.0f);
    EXPECT_EQ(DebugInfoManager::ColourFor(30).r, 0.0f);
    EXPECT_EQ(DebugInfoManager::ColourFor(29.9f).r, 1.0f);
    EXPECT_EQ(DebugInfoManager::ColourFor(29.9f).g, 0.0f);
    // The lowest band has its own colour, with green at 235/255 and blue at 4/255.
    EXPECT_FLOAT_EQ(DebugInfoManager::ColourFor(10).g, 0.92156863f);
    EXPECT_FLOAT_EQ(DebugInfoManager::ColourFor(10).b, 0.015686275f);
    auto* m = DebugInfoManager::instance();
    m->debugGameObject = engine::Ref<engine::GameObject>(engine::GameObject::Create("Panel"));
    m->averageFPSText = engine::Ref<engine::Text>(m->debugGameObject->AddComponent<engine::Text>());
    Frames(2, 1.0 / 60.0);
    EXPECT_EQ(engine::Application::targetFrameRate(), 60);
    EXPECT_NEAR(m->averageFPS, 60.0f, 0.01f);
    EXPECT_EQ(m->averageFPSText->color.g, 1.0f);
    // 1 / 0.05 = 20 straight after frames at 60, so despite its name averageFPS follows the latest
    // frame and isn't smoothed.
    Frames(1, 0.05);
    EXPECT_NEAR(m->averageFPS, 20.0f, 0.01f);
    EXPECT_EQ(m->averageFPSText->color.r, 1.0f);
    EXPECT_EQ(m->averageFPSText->color.g, 0.0f);
    Frames(1, 0.2);
    EXPECT_NEAR(m->averageFPS, 5.0f, 0.01f);
    EXPECT_EQ(m->averageFPSText->text, "FPS: 5");
    m->SetDebugGameObject(false);
    // This frame would measure 20, but the value stays at 5 because the panel is hidden.
    Frames(1, 0.05);
    EXPECT_NEAR(m->averageFPS, 5.0f, 0.01f) << "nothing measured while hidden";
}

}  // namespace
