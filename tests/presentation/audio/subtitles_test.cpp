// A tutorial dialogue's subtitle reaches the HUD's two-slot subtitle queue with its word key
// and duration.

#include <gtest/gtest.h>

#include "support/recording_gameplay_ui.hpp"
#include "support/word_lookup.hpp"
#include "core/audio/dialogue.hpp"
#include "core/services/frontend_fx_services.hpp"
#include "core/services/hud_services.hpp"
#include "presentation/audio_world.hpp"

namespace {

// Plays dialogues and reads the subtitles that reach a recording HUD, while the audio recorder
// counts the emitter's event. The word lookup is replaced for each test, so the shown text follows
// from the key: 9101 gives "word 9101". No test hands the HUD to a dialogue, so SetUp creates it
// before PlayDialogue can run.
class SubtitleTest : public presentation_test::AudioWorld {
protected:
    void SetUp() override {
        AudioWorld::SetUp();
        testing_support::SetWords([](int32_t key) { return "word " + std::to_string(key); });
        hud = engine::GameObject::Create("HUD")->AddComponent<quelmark::RecordingGameplayUIManager>();
    }
    void TearDown() override {
        // The lookup is state outside the fixture, so without this reset later tests would still
        // get these words.
        testing_support::SetWords(nullptr);
        AudioWorld::TearDown();
    }
    quelmark::SimpleDialogueWithSubtitle* Dialogue(int key, float seconds) {
        engine::GameObject* go = engine::GameObject::Create("Dialogue");
        go->AddComponent<platform::StudioEventEmitter>()->eventPath = "event:/OneShot";
        auto* d = go->AddComponent<quelmark::SimpleDialogueWithSubtitle>();
        d->dialogue.translationID = key;
        d->dialogue.duration = seconds;
        return d;
    }
    quelmark::RecordingGameplayUIManager* hud = nullptr;
};

TEST_F(SubtitleTest, ADialoguesSubtitleIsShownForItsDuration) {
    quelmark::SimpleDialogueWithSubtitle* d = Dialogue(9101, 1.0f);
    d->PlayDialogue();
    EXPECT_EQ(StartCount("event:/OneShot"), 1u) << "the emitter speaks the line";
    ASSERT_EQ(hud->activeSubtitles().size(), 1u);
    EXPECT_EQ(hud->activeSubtitles()[0].translationID, 9101);
    EXPECT_FLOAT_EQ(hud->activeSubtitles()[0].duration, 1.0f);
    EXPECT_EQ(hud->activeSubtitles()[0].text, "word 9101");
    // 66 frames are 1.1 s, just past the duration of 1 s.
    Frames(66);
    EXPECT_TRUE(hud->activeSubtitles().empty());
}

// No frames run here, so the 5 s durations cannot expire. The list goes from 1, 2 to 2, 3 by
// replacement alone, then to 2 by the stop, which takes out the stopped dialogue's own key and
// leaves the other.
TEST_F(SubtitleTest, AThirdSubtitleReplacesTheOldestAndAStopFadesItsKey) {
    Dialogue(1, 5)->PlayDialogue();
    Dialogue(2, 5)->PlayDialogue();
    quelmark::SimpleDialogueWithSubtitle* third = Dialogue(3, 5);
    third->PlayDialogue();
    ASSERT_EQ(hud->activeSubtitles().size(), 2u);
    EXPECT_EQ(hud->activeSubtitles()[0].translationID, 2);
    EXPECT_EQ(hud->activeSubtitles()[1].translationID, 3);
    third->StopDialogue();
    ASSERT_EQ(hud->activeSubtitles().size(), 1u);
    EXPECT_EQ(hud->activeSubtitles()[0].translationID, 2);
}

}  // namespace
