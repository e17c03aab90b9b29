// Cut-scene pieces: sequencer subtitles once per playhead entry, the map intro's clock and typed
// caption, the flickering light, the secure area's colours and the wall screen's sprite.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/audio/subtitle_events.hpp"
#include "core/services/frontend_fx_services.hpp"
#include "engine/light.hpp"
#include "engine/physics.hpp"
#include "engine/render_data.hpp"
#include "engine/time.hpp"
#include "engine/timeline.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"
#include "presentation/cutscene/cutscene_pieces.hpp"
#include "support/engine_fixture.hpp"

namespace {

using namespace quelmark::presentation;

// Records each subtitle event as a pair of key and duration. The listener is global and bound to
// this fixture, so it has to be removed before the fixture is gone, or a later event would call
// into a dead object.
class SequencerSubtitlesTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The track type must be known before a timeline text that names it is parsed.
        RegisterTimelineSubtitlesTrack();
        quelmark::PlaySubtitleEvent::AddGlobalListener(
            engine::Delegate<int, float>::Bind<&SequencerSubtitlesTest::Shown>(this));
    }
    void TearDown() override {
        // The listener is found by an equal delegate, so this must bind the same method and object
        // as in SetUp.
        quelmark::PlaySubtitleEvent::RemoveGlobalListener(
            engine::Delegate<int, float>::Bind<&SequencerSubtitlesTest::Shown>(this));
        EngineTest::TearDown();
    }
    void Shown(int key, float duration) { shown.emplace_back(key, duration); }
    std::vector<std::pair<int, float>> shown;
};

TEST_F(SequencerSubtitlesTest, AClipRaisesItsSubtitleOncePerEntryAlsoAfterASeekBack) {
    auto asset = engine::TimelineAsset::FromText(R"({"tracks": [{"type": "TimelineSubtitlesTrack", "name": "Lines",
        "clips": [{"start": 0.5, "fields": {"translationID": 12}},
                  {"start": 4, "fields": {"translationID": 13, "clipDuration": 0}}]}]})",
                                                 "lines.timeline.json");
    ASSERT_TRUE(asset);
    // This has to be a reference: OwningClip is compared with the address of the clip inside the
    // asset, which a copy wouldn't share.
    const auto& clips = asset->tracks[0].clips;
    EXPECT_DOUBLE_EQ(clips[0].duration, 3) << "clipDuration 3 by default";
    EXPECT_DOUBLE_EQ(clips[1].duration, engine::kDefaultClipDuration) << "no own length: the default";
    auto* director = engine::GameObject::Create("Director")->AddComponent<engine::TimelineDirector>();
    director->SetPlayableAsset(asset);
    director->Play();
    auto* first = dynamic_cast<TimelineSubtitles*>(clips[0].asset.get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->OwningClip, &clips[0]);
    // The clip starts at 0.5 s and lasts 3 s, so it is active from 0.5 to 3.5.
    Frames(50, 0.02);  // 1 s: inside the first clip
    EXPECT_EQ(shown, (std::vector<std::pair<int, float>>{{12, 3.0f}}));
    ASSERT_TRUE(first->behaviour.lock());
    // The behaviour is held weakly, hence the lock. A repeated play signal inside the clip must
    // not raise the subtitle again.
    first->behaviour.lock()->OnBehaviourPlay();  // a second play signal while inside
    EXPECT_EQ(shown.size(), 1u);
    // 3.9 lies after the first clip's end at 3.5 and before the second's start at 4, so no clip is
    // active there.
    director->SetTime(3.9);  // out of it
    // Each seek is followed by a frame so that the director sees the new time. Without this one,
    // the two seeks would merge and the exit from the clip would go unnoticed.
    Frames(1, 0.02);
    director->SetTime(1.0);  // and back in
    Frames(1, 0.02);
    EXPECT_EQ(shown, (std::vector<std::pair<int, float>>{{12, 3.0f}, {12, 3.0f}}));
    director->SetTime(4.5);
    Frames(1, 0.02);
    // The event carries the authored clipDuration of 0, not the default length that the clip got
    // on the timeline.
    EXPECT_EQ(shown.back(), (std::pair<int, float>{13, 0.0f})) << "shown for the copied duration";
}

// Prepares the intro on an inactive object, so each test decides when it is enabled. Enabling
// reads the caption's text, which therefore must be set before.
class MapIntroTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::GameObject* go = engine::GameObject::Create("Intro");
        go->SetActive(false);
        caption = engine::GameObject::Create("Caption")->AddComponent<engine::Text>();
        caption->text = "SUBWAY";
        intro = go->AddComponent<MapIntroText>();
        intro->mapNameAndTimer = caption;
        intro->timeOfDay = "09:30";
    }
    engine::Text* caption = nullptr;
    MapIntroText* intro = nullptr;
};

TEST_F(MapIntroTest, TheClockPadsItsSecondsAndTheCaptionIsTypedOut) {
    struct Case {
        int seconds;
        // The seconds are padded to two digits but don't carry over into minutes, so 60 gives
        // 14:00:60 and not 14:01:00.
        const char* text;
    } cases[] = {{9, "OASIS\n14:00:09"}, {10, "OASIS\n14:00:10"}, {60, "OASIS\n14:00:60"}};
    engine::GameObject* unused = engine::GameObject::Create("Plain");
    unused->SetActive(false);  // the authored defaults, not yet enabled
    const MapIntroText* plain = unused->AddComponent<MapIntroText>();
    for (const Case& c : cases) EXPECT_EQ(plain->ClockText(c.seconds), c.text) << c.seconds;
    // The count runs over the stored characters, and "A\\nB" has four: A, backslash, n, B. A
    // backslash and n turn into a line break once both are inside the count. A count past the end
    // gives the whole text.
    EXPECT_EQ(MapIntroText::Typed("A\\nB", 2), "A\\") << "half a break stays as typed";
    EXPECT_EQ(MapIntroText::Typed("A\\nB", 3), "A\n") << "the two characters are one break";
    EXPECT_EQ(MapIntroText::Typed("A\\nB", 4), "A\nB");
    EXPECT_EQ(MapIntroText::Typed("AB", 9), "AB");

    intro->gameObject().SetActive(true);
    EXPECT_EQ(intro->startingText, "SUBWAY");
    EXPECT_EQ(intro->mapName, "SUBWAY");
    // The text was copied to startingText before the caption was emptied; the other way round the
    // name would be lost.
    EXPECT_EQ(caption->text, "") << "emptied on enable";
    Frames(10, 0.02);
    EXPECT_EQ(caption->text.substr(0, 3), "SUB") << "typing the authored caption";
    Frames(50, 0.02);  // past one second: the clock line
    // With the 10 frames from before, 110 frames of 0.02 s make 2.2 s, so the clock shows two
    // whole seconds after 09:30.
    Frames(50, 0.02);
    EXPECT_EQ(intro->mapNameText, "SUBWAY\n09:30:02");
    EXPECT_EQ(caption->text, "SUBWAY\n09:30:02") << "the typing follows the clock";
    intro->gameObject().SetActive(false);
    intro->gameObject().SetActive(true);
    // The second enable starts from startingText. Reading the caption again would take the clock
    // line along as part of the name.
    EXPECT_EQ(intro->mapNameText, "SUBWAY") << "restarted from the authored text";
}

class LightTimerTest : public testing_support::EngineTest {};

TEST_F(LightTimerTest, EqualRangesFlickerAtAFixedPeriod) {
    engine::GameObject* go = engine::GameObject::Create("Lamp");
    auto* lamp = go->AddComponent<engine::Light>();
    auto* timer = go->AddComponent<LightTimer>();
    timer->light = lamp;
    // Equal bounds take the chance out of the random interval. 0.105 is no whole multiple of a
    // step such as 0.02, so rounding can't tip the step count.
    timer->minRange = timer->maxRange = 0.105f;
    // RandomHit is the interval now being waited for, so it is set by hand to make the first
    // toggle follow the same period as the later ones.
    timer->RandomHit = 0.105f;
    const float step = engine::Time::fixedDeltaTime();
    ASSERT_GT(step, 0);
    std::vector<bool> states;
    for (int i = 0; i < 4; ++i) {
        const bool before = lamp->enabled();
        int steps = 0;
        // The limit of 100 steps keeps a lamp that never toggles from hanging the test.
        while (lamp->enabled() == before && steps < 100) {
            timer->FixedUpdate();
            ++steps;
        }
        states.push_back(lamp->enabled());
        // With a step of 0.02, for example, 0.105 / 0.02 = 5.25 gives 6 steps. The count is the
        // same for each toggle, so the time past the interval isn't carried into the next one.
        EXPECT_EQ(steps, static_cast<int>(std::ceil(0.105f / step))) << "toggle " << i;
        EXPECT_FLOAT_EQ(timer->RandomHit, 0.105f);
    }
    EXPECT_EQ(states, (std::vector<bool>{false, true, false, true}));
}

class SceneTriggersTest : public testing_support::EngineTest {};

TEST_F(SceneTriggersTest, TheSecureAreaTakesItsColoursFromPlayersOnItsLayer) {
    engine::GameObject* area = engine::GameObject::Create("Area");
    engine::GameObject* screen = engine::GameObject::Create("Screen");
    // The screen and its renderer are in place before the trigger is added, because the trigger
    // has already found its renderer right after AddComponent.
    screen->transform().SetParent(&area->transform());
    auto* renderer = screen->AddComponent<engine::MeshRenderer>();
    renderer->SetSharedMaterial(std::make_shared<engine::Material>());
    auto* trigger = area->AddComponent<TriggerSecureAreaColorChange>();
    EXPECT_EQ(trigger->rend.get(), renderer) << "the first renderer below";
    trigger->playerLayer = 10;
    trigger->enterColor = engine::Color{0, 1, 0, 1};
    trigger->exitColor = engine::Color{1, 0, 0, 1};
    engine::GameObject* body = engine::GameObject::Create("Body");
    auto* box = body->AddComponent<engine::BoxCollider>();
    // The body is still on its first layer, so the trigger must ignore it. The layer is looked up
    // at each event, which is why moving the same body to layer 10 is enough below.
    trigger->OnTriggerEnter(box);
    EXPECT_NE(renderer->material()->color(), trigger->enterColor) << "not on the player layer";
    body->SetLayer(10);
    trigger->OnTriggerEnter(box);
    EXPECT_EQ(renderer->material()->color(), trigger->enterColor);
    EXPECT_NE(renderer->sharedMaterial(), nullptr);
    trigger->OnTriggerExit(box);
    EXPECT_EQ(renderer->material()->color(), trigger->exitColor);
}

TEST_F(SceneTriggersTest, TheWallScreenDeactivatesItsObject) {
    engine::GameObject* go = engine::GameObject::Create("WallScreen");
    // The sprite renderer comes before the controller, which looks for it on its own object.
    auto* sprite = go->AddComponent<engine::SpriteRenderer>();
    auto* controller = go->AddComponent<WallScreenSpriteController>();
    EXPECT_EQ(controller->spriteRenderer.get(), sprite);
    controller->DisableGameobject();
    EXPECT_FALSE(go->activeSelf());
}

}  // namespace
