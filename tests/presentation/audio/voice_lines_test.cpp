// Voice-line keys and manifests, and the voice-line manager's channels, queues and timing.

#include <gtest/gtest.h>

#include <stdexcept>
#include <unordered_set>

#include "core/audio/voice_lines.hpp"
#include "core/services/controller_services.hpp"
#include "presentation/audio/voice_line_manager.hpp"
#include "presentation/audio_world.hpp"

namespace {

using namespace quelmark;
using presentation::VoiceLineManager;

TEST(VoiceLineKeys, EqualityAndHash) {
    // The number in a key is the enum's own value, so OneMinuteRemaining has to stay 11 for
    // hand-written keys to keep matching it.
    EXPECT_EQ(VoiceLineID::FromMatch(MatchVoiceLine::OneMinuteRemaining), VoiceLineID("Match", 11, "OneMinuteRemaining"));
    EXPECT_NE(VoiceLineID::FromMatch(MatchVoiceLine::OneMinuteRemaining), VoiceLineID::FromCommand(CommandVoiceLine::Thanks));
    EXPECT_NE(VoiceLineID("Match", 11, "A"), VoiceLineID("Match", 11, "B")) << "names differ";
    // Equality compares the names but the hash leaves them out, so "A" and "B" under Match 11
    // share a bucket and are told apart by equality. That keeps the rule of hashed containers,
    // that equal keys have equal hashes.
    EXPECT_EQ(VoiceLineIDHash{}(VoiceLineID("Match", 11, "A")), VoiceLineIDHash{}(VoiceLineID("Match", 11, "B")));
    // A value without an enumerator still gets a usable key: its Name is the decimal text, here
    // "42".
    EXPECT_EQ(VoiceLineID::FromObjective(static_cast<ObjectiveVoiceLine>(42)).Name, "42");
    EXPECT_EQ(VoiceLineID::FromOperatorStatus(OperatorStatusVoiceLine::Death).Name, "Death");
}

TEST(VoiceLineKeys, Sources) {
    // For the Player type the name has no say in equality, while for operators the code decides,
    // as the next line shows.
    EXPECT_EQ(VoiceSourceID("anything", VoiceSourceType::Player), VoiceSourceID::Player);
    EXPECT_NE(VoiceSourceID::ForOperator("OP10"), VoiceSourceID::ForOperator("OP11"));
    EXPECT_EQ(VoiceSourceID::ForOperator("OP10"), VoiceSourceID("OP10", VoiceSourceType::Operator));
    EXPECT_NE(VoiceSourceID::Generic, VoiceSourceID::Player);
    // The block is written out by hand because the message text is checked as well as the
    // exception type. FAIL ends the test if nothing is thrown.
    try {
        VoiceSourceID::ForOperator("");
        FAIL() << "an empty code is refused";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), "Operator code cannot be null or empty (operatorCode)");
    }
}

TEST(VoiceLineKeys, AManifestGivesOnlyItsCategories) {
    VoiceLineManifest m;
    // Every list below is filled but a single category flag is set, so the dictionary must hold
    // the two Match lines and leave out the other three.
    m.Categories = VoiceLineCategory::Match;
    m.ObjectiveVoiceLines = {{"BombPlanted", "event:/VOs/o"}};
    // A manifest key may be an enumerator's name or its number as text: "12" is found further down
    // under ThirtySecondsRemaining.
    m.MatchVoiceLines = {{"NeutralRoundStart", "event:/VOs/m"}, {"12", "event:/VOs/t"}};
    m.OperatorStatusVoiceLines = {{"OnIt", "event:/VOs/s"}};
    m.CommandVoiceLines = {{"Thanks", "event:/VOs/c"}};
    EXPECT_TRUE(m.HasCategory(VoiceLineCategory::Match));
    EXPECT_FALSE(m.HasCategory(VoiceLineCategory::Command));
    const VoiceLineDictionary d = m.GetVoiceLineDictionary();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d.at(VoiceLineID::FromMatch(MatchVoiceLine::NeutralRoundStart)), "event:/VOs/m");
    EXPECT_EQ(d.at(VoiceLineID::FromMatch(MatchVoiceLine::ThirtySecondsRemaining)), "event:/VOs/t");
    // The flags are read when the dictionary is asked for, so changing them on a filled manifest
    // is enough: 1 + 2 + 1 + 1 lines make 5.
    m.Categories = VoiceLineCategory::All;
    EXPECT_EQ(m.GetVoiceLineDictionary().size(), 5u);
}

// Preloads one bank for each kind of source on top of the recording studio. Requests go through
// the static calls of quelmark::VoiceLineManager, while the tests read the queues from the
// presentation instance. The unqualified name means the presentation class here, so the static
// calls need their namespace spelled out.
class VoiceManagerTest : public presentation_test::AudioWorld {
protected:
    void SetUp() override {
        // The base comes first, so the recording studio and its bank are in place before the
        // manager is fetched and the lines are preloaded.
        AudioWorld::SetUp();
        manager = VoiceLineManager::instance();
        // These paths must exist in kBank, whose event lengths set the frame counts used below.
        quelmark::VoiceLineManager::PreloadGenericVoiceLines({{A, "event:/VOs/Generic/A"},
                                                              {B, "event:/VOs/Generic/B"},
                                                              {C, "event:/VOs/Generic/C"}});
        quelmark::VoiceLineManager::PreloadPlayerVoiceLines({{Move, "event:/VOs/Player/MoveHere"},
                                                             {Danger, "event:/VOs/Player/Danger"}});
        quelmark::VoiceLineManager::PreloadOperatorVoiceLines({{OnIt, "event:/VOs/Op/OnIt"}}, "OP10");
    }
    const VoiceLineID A = VoiceLineID::FromMatch(MatchVoiceLine::NeutralRoundStart);
    const VoiceLineID B = VoiceLineID::FromMatch(MatchVoiceLine::OneMinuteRemaining);
    const VoiceLineID C = VoiceLineID::FromMatch(MatchVoiceLine::Victorious);
    const VoiceLineID Move = VoiceLineID::FromCommand(CommandVoiceLine::MoveHere);
    const VoiceLineID Danger = VoiceLineID::FromCommand(CommandVoiceLine::Danger);
    const VoiceLineID OnIt = VoiceLineID::FromOperatorStatus(OperatorStatusVoiceLine::OnIt);
    VoiceLineManager* manager = nullptr;
};

TEST_F(VoiceManagerTest, QueuedGenericLinesPlayInOrder) {
    quelmark::VoiceLineManager::PlayVoiceLine(A, false, "");
    quelmark::VoiceLineManager::PlayVoiceLine(B, true, "");
    quelmark::VoiceLineManager::PlayVoiceLine(C, true, "");
    EXPECT_EQ(StartCount("event:/VOs/Generic/A"), 1u);
    // A found its channel free and went straight to playing, so just B and C wait.
    EXPECT_EQ(manager->genericQueue.size(), 2u);
    // A frame is 1/60 s by default, so 66 frames are 1.1 s: enough for one line of 1000 ms to end
    // and the next to start, too few for two.
    Frames(66);  // A's second ends, its watch reports a frame later
    EXPECT_EQ(StartCount("event:/VOs/Generic/B"), 1u);
    EXPECT_EQ(StartCount("event:/VOs/Generic/C"), 0u);
    Frames(66);
    EXPECT_EQ(StartCount("event:/VOs/Generic/C"), 1u);
    EXPECT_EQ(manager->AudioBank.size(), 3u);
}

TEST_F(VoiceManagerTest, AnUnqueuedLineCutsIn) {
    quelmark::VoiceLineManager::PlayVoiceLine(A, false, "");
    // At 0.1 s A is far from its end, so the one Stop recorded below must come from B cutting in.
    Frames(6);
    quelmark::VoiceLineManager::PlayVoiceLine(B, false, "");
    EXPECT_EQ(StartCount("event:/VOs/Generic/B"), 1u);
    ASSERT_EQ(audio->callsOf("Stop").size(), 1u);
    EXPECT_EQ(audio->callsOf("Stop")[0].value, 1) << "immediately";
}

TEST_F(VoiceManagerTest, AnOperatorLineWaitsForThePlayersLineAndTheGap) {
    quelmark::VoiceLineManager::PlayPlayerTrack(Move, true, "OP10");
    // The line isn't marked as queued, yet it still has to wait, since the player's line goes
    // first.
    quelmark::VoiceLineManager::PlayVoiceLine(OnIt, false, "OP10");
    EXPECT_EQ(StartCount("event:/VOs/Player/MoveHere"), 1u);
    // The player's line ends at frame 90 and the gap takes 60 more, so the operator may start
    // around frame 150: not yet at 120, but by 160.
    Frames(60 * 2);  // the player's 1.5 s line has ended, the gap is running
    EXPECT_EQ(StartCount("event:/VOs/Op/OnIt"), 0u);
    Frames(40);  // 2.67 s: 1 s after the player's line ended
    EXPECT_EQ(StartCount("event:/VOs/Op/OnIt"), 1u);
}

TEST_F(VoiceManagerTest, ASecondPendingOperatorLineIsDropped) {
    // OP11 gets the same event path as OP10, so one StartCount covers both operators together.
    quelmark::VoiceLineManager::PreloadOperatorVoiceLines({{OnIt, "event:/VOs/Op/OnIt"}}, "OP11");
    quelmark::VoiceLineManager::PlayVoiceLine(OnIt, false, "OP10");
    // No frame has run since OP10's request, so that line is still pending when this one arrives
    // and is dropped.
    quelmark::VoiceLineManager::PlayVoiceLine(OnIt, false, "OP11");
    Frames(90);
    EXPECT_EQ(StartCount("event:/VOs/Op/OnIt"), 1u);
}

TEST_F(VoiceManagerTest, TheSamePingWhilePlayingIsIgnoredAnotherQueued) {
    quelmark::VoiceLineManager::PlayPlayerTrack(Move, true, "OP10");
    Frames(6);
    // A repeat of the line being played is refused with a log message, whereas a different line is
    // put in the queue.
    quelmark::VoiceLineManager::PlayPlayerTrack(Move, true, "OP10");
    EXPECT_EQ(log.CountMessage("Returning because same audio is already playing"), 1);
    quelmark::VoiceLineManager::PlayPlayerTrack(Danger, true, "OP10");
    EXPECT_EQ(manager->playerQueue.size(), 1u);
    // With the 6 frames before, 2.1 s have passed, so the 1.5 s of MoveHere are over and Danger
    // has left the queue.
    Frames(60 * 2);
    EXPECT_EQ(StartCount("event:/VOs/Player/Danger"), 1u);
}

TEST_F(VoiceManagerTest, DeathInterruptsTheOperatorsLine) {
    quelmark::VoiceLineManager::PlayVoiceLine(OnIt, false, "OP10");
    // The line must have started before it can be interrupted, and 62 frames, a little over a
    // second, get it there.
    Frames(62);
    ASSERT_EQ(StartCount("event:/VOs/Op/OnIt"), 1u);
    quelmark::VoiceLineManager::InterruptVoiceLine("OP10");
    Frames(2);
    // The death sound is a one-shot, so it is looked up in oneShots(), not with StartCount, which
    // follows created instances.
    ASSERT_EQ(audio->oneShots().size(), 1u);
    EXPECT_EQ(audio->oneShots()[0].eventPath, "event:/VOs/AIVOs/DeathInterrupt");
    EXPECT_EQ(log.CountMessage("Interrupted voice line for operator OP10"), 1);
    // A code without a bank is answered with a log message and doesn't throw.
    quelmark::VoiceLineManager::InterruptVoiceLine("OP99");
    Frames(2);
    EXPECT_EQ(log.CountMessage("Operator OP99 not found in audio bank. Cannot interrupt voice line."), 1);
}

TEST_F(VoiceManagerTest, ClearAudioBankEmptiesEveryQueue) {
    // Both channels get one line playing and one waiting, so the stop and the clear each have a
    // queue to act on.
    quelmark::VoiceLineManager::PlayVoiceLine(A, false, "");
    quelmark::VoiceLineManager::PlayVoiceLine(B, true, "");
    quelmark::VoiceLineManager::PlayPlayerTrack(Move, true, "OP10");
    quelmark::VoiceLineManager::PlayPlayerTrack(Danger, true, "OP10");
    manager->StopAudio();
    EXPECT_TRUE(manager->genericQueue.empty());
    EXPECT_EQ(manager->playerQueue.size(), 1u) << "a stop keeps the player's queue";
    quelmark::VoiceLineManager::ClearAudioBank();
    EXPECT_TRUE(manager->playerQueue.empty());
    // The clear drops the preloaded lines along with the queues, so they have to be preloaded
    // again before they can play.
    EXPECT_TRUE(manager->AudioBank.empty());
    EXPECT_TRUE(manager->currentlyPlaying.empty());
}

TEST_F(VoiceManagerTest, UnknownLinesWarn) {
    // YouFailed is a valid enumerator that SetUp didn't preload. Being known to the enum isn't
    // enough: the line must be in its source's bank.
    quelmark::VoiceLineManager::PlayVoiceLine(VoiceLineID::FromMatch(MatchVoiceLine::YouFailed), false, "");
    EXPECT_EQ(log.CountMessage("Voice line YouFailed not found in Generic Voice Lines's voice line bank"), 1);
}

}  // namespace
