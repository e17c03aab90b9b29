/*
 * Drives the studio audio service without a device and checks its states, gains, parameters and
 * warnings. The fixture loads a small bank into a fresh service, and the tests create instances,
 * call operations on them and step time by hand with UpdateBy, so results do not depend on a
 * clock. Start and Stop show in the state at once, while gains and voices are read after an
 * update; a step of 0 applies changes without moving time on. Three tests use a service of their
 * own: for a malformed bank, for the shipped bank and for the recording double behind the global
 * facade.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/hash.hpp"
#include "platform/audio_studio.hpp"
#include "support/engine_fixture.hpp"

namespace {

using platform::AudioResult;
using platform::EventInstance;
using platform::PlaybackState;
using platform::StopMode;
using platform::StudioAudioService;

// Lengths are declared where no clip is given; the tail and the click are real placeholder clips.
constexpr const char* kBank = R"({
  "buses": [{"path": "bus:/SFX", "volume": 0.5}, {"path": "bus:/SFX/Guns", "parent": "bus:/SFX"},
            {"path": "bus:/Music"}],
  "vcas": [{"path": "vca:/Guns", "buses": ["bus:/SFX/Guns"]}],
  "events": [
    {"path": "event:/OneShot", "lengthMs": 500},
    {"path": "event:/Loop", "loop": true, "lengthMs": 1000},
    {"path": "event:/SlowFade", "loop": true, "lengthMs": 1000, "fadeOut": 0.5},
    {"path": "event:/LoopTail", "loop": true, "lengthMs": 1000, "tail": "audio/clips/loop_tail.wav"},
    {"path": "event:/Click", "clips": [{"file": "audio/clips/select.wav"}], "bus": "bus:/SFX"},
    {"path": "event:/Gun", "lengthMs": 2000, "bus": "bus:/SFX/Guns", "3d": true, "minDistance": 1, "maxDistance": 10,
     "parameters": [{"name": "Occlusion", "id": 77, "min": 0, "max": 2, "default": 0, "volume": [[0, 1], [2, 0.5]],
                     "cutoff": [[0, 22000], [2, 2000]]},
                    {"name": "RoomSize", "min": 0, "max": 4, "default": 4, "pitch": [[0, 1], [4, 2]]}]}
  ],
  "snapshots": [{"path": "snapshot:/Quiet", "buses": {"bus:/SFX": 0.5}, "vcas": {"vca:/Guns": 0.5},
                 "fadeIn": 0.2, "fadeOut": 0.2}]
})";

// The service is default constructed and so has no output device. GoogleTest builds a new fixture
// for each test, so instances and volumes do not carry over.
class StudioTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(audio.LoadBankText(kBank, "test-bank.json"));
        ASSERT_EQ(log.Count(engine::LogType::Error), 0);
    }
    // A dead handle reads as Stopped too, so tests that must tell the two apart also ask IsValid.
    PlaybackState State(EventInstance h) {
        PlaybackState s;
        audio.GetPlaybackState(h, s);
        return s;
    }
    StudioAudioService audio;
};

// The playing test of the playback helpers: stopped is not playing; stopping counts only
// when the caller does not ask to leave it out.
bool IsPlaying(StudioAudioService& audio, EventInstance h, bool checkStopping) {
    PlaybackState s;
    audio.GetPlaybackState(h, s);
    if (s == PlaybackState::Stopped) return false;
    // With checkStopping true a fading instance counts as not playing, with false as still
    // playing. Starting and Sustaining fall through to true.
    if (s == PlaybackState::Stopping) return !checkStopping;
    return true;
}

// One operation, with the state and the handle's validity expected right after it. op has to be
// one of the listed words, since the runner compares strings and makes no call for another word.
struct Step {
    const char* op;  // "start", "keyoff", "fade", "now", "release" or "update"
    float seconds;   // for "update"
    PlaybackState expect;
    // False where the instance has been freed; expect is then Stopped, which is what a dead handle
    // reports.
    bool valid = true;
};
struct MachineCase {
    const char* name;
    const char* path;
    std::vector<Step> steps;
};

// Fades in the table: SlowFade declares 0.5 s, so it is Stopping at 0.3 s and Stopped at 0.6 s.
// Loop declares none and gets 0.1 s, checked at 0.05 s and 0.11 s. A fade asked for while Starting
// is skipped and the instance is Stopped at once.
TEST_F(StudioTest, StateMachineTable) {
    using S = PlaybackState;
    // The update lengths land on either side of an end. The 500 ms one-shot plays at 0.3 s and is
    // over at 0.6 s. The 1 s loop is halfway through its second round when key-off comes at 1.5 s;
    // it still plays at 1.8 s and has stopped by 2.1 s. A restart at 0.4 s sets the one-shot's
    // time back to 0, so another 0.4 s does not end it.
    const std::vector<MachineCase> cases = {
        {"one-shot ends when its length has played", "event:/OneShot",
         {{"start", 0, S::Starting}, {"update", 0, S::Playing}, {"update", 0.3f, S::Playing}, {"update", 0.3f, S::Stopped}}},
        {"loop without tail: key-off stops at the loop's end", "event:/Loop",
         {{"start", 0, S::Starting}, {"update", 0, S::Playing}, {"update", 1.5f, S::Playing}, {"keyoff", 0, S::Playing},
          {"update", 0.3f, S::Playing}, {"update", 0.3f, S::Stopped}}},
        {"loop with tail sustains; key-off plays the tail", "event:/LoopTail",
         {{"start", 0, S::Starting}, {"update", 0, S::Sustaining}, {"update", 2.5f, S::Sustaining},
          {"keyoff", 0, S::Playing}, {"update", 0.2f, S::Playing}, {"update", 0.15f, S::Stopped}}},
        {"fade-out stop: the event's fade", "event:/SlowFade",
         {{"start", 0, S::Starting}, {"update", 0, S::Playing}, {"fade", 0, S::Stopping}, {"update", 0.3f, S::Stopping},
          {"update", 0.3f, S::Stopped}}},
        {"fade-out stop: 0.1 s by default", "event:/Loop",
         {{"start", 0, S::Starting}, {"update", 0, S::Playing}, {"fade", 0, S::Stopping}, {"update", 0.05f, S::Stopping},
          {"update", 0.06f, S::Stopped}}},
        {"immediate stop", "event:/Loop", {{"start", 0, S::Starting}, {"update", 0, S::Playing}, {"now", 0, S::Stopped}}},
        {"a stop while starting ends at once", "event:/Loop", {{"start", 0, S::Starting}, {"fade", 0, S::Stopped}}},
        {"release while playing frees it once ended", "event:/OneShot",
         {{"start", 0, S::Starting}, {"update", 0, S::Playing}, {"release", 0, S::Playing},
          {"update", 0.4f, S::Playing}, {"update", 0.2f, S::Stopped, false}}},
        {"release of a stopped instance frees it at once", "event:/OneShot", {{"release", 0, S::Stopped, false}}},
        {"start restarts a playing one-shot", "event:/OneShot",
         {{"start", 0, S::Starting}, {"update", 0, S::Playing}, {"update", 0.4f, S::Playing}, {"start", 0, S::Starting},
          {"update", 0, S::Playing}, {"update", 0.4f, S::Playing}, {"update", 0.2f, S::Stopped}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EventInstance h = audio.CreateInstance(c.path);
        ASSERT_TRUE(audio.IsValid(h));
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            SCOPED_TRACE(i);
            const std::string op = s.op;
            AudioResult r = AudioResult::Ok;
            if (op == "start") r = audio.Start(h);
            if (op == "keyoff") r = audio.KeyOff(h);
            if (op == "fade") r = audio.Stop(h, StopMode::AllowFadeout);
            if (op == "now") r = audio.Stop(h, StopMode::Immediate);
            if (op == "release") r = audio.Release(h);
            if (op == "update") audio.UpdateBy(s.seconds);
            EXPECT_EQ(r, AudioResult::Ok);
            EXPECT_EQ(State(h), s.expect);
            EXPECT_EQ(audio.IsValid(h), s.valid);
        }
        // Cleans up after scripts that leave the instance alive; where it is already freed, both
        // calls are refused, so their results are not checked. Stop comes first because Release
        // frees a stopped instance at once but lets a playing one run on.
        audio.Stop(h, StopMode::Immediate);
        audio.Release(h);
    }
    EXPECT_EQ(audio.liveInstances(), 0);
}

TEST_F(StudioTest, IsPlayingOnAStoppingInstance) {
    EventInstance h = audio.CreateInstance("event:/SlowFade");
    audio.Start(h);
    audio.UpdateBy(0);
    audio.Stop(h, StopMode::AllowFadeout);
    // 0.1 s of the 0.5 s fade leaves 1 - 0.1 / 0.5 = 0.8 of the gain.
    audio.UpdateBy(0.1f);
    ASSERT_EQ(State(h), PlaybackState::Stopping);
    EXPECT_TRUE(IsPlaying(audio, h, false));
    EXPECT_FALSE(IsPlaying(audio, h, true));
    // The fade lowers the gain on its way out.
    EXPECT_NEAR(audio.FinalGain(h), 0.8f, 1e-4f);
}

TEST_F(StudioTest, ReleasedAndEndedHandlesAreDeadAndNeverReachTheNewInstance) {
    // No one has to release a one-shot: its handle dies when the sound ends, here after 120 ms.
    EventInstance old = audio.PlayOneShot("event:/Click");
    audio.UpdateBy(0);
    ASSERT_GE(audio.VoiceOf(old), 0);
    audio.UpdateBy(0.2f);  // the click has played
    EXPECT_FALSE(audio.IsValid(old));
    EXPECT_EQ(audio.busyVoices(), 0);

    // The handle has to differ although the slot is the same, or the old handle would control the
    // gun.
    EventInstance fresh = audio.CreateInstance("event:/Gun");  // takes the freed slot
    ASSERT_TRUE(audio.IsValid(fresh));
    EXPECT_NE(fresh, old);
    // Starts as Playing so that the check below proves the state is written even when the handle
    // is refused.
    PlaybackState s = PlaybackState::Playing;
    float v = -1;
    EXPECT_EQ(audio.GetPlaybackState(old, s), AudioResult::InvalidHandle);
    EXPECT_EQ(s, PlaybackState::Stopped);
    EXPECT_EQ(audio.Start(old), AudioResult::InvalidHandle);
    EXPECT_EQ(audio.Stop(old, StopMode::Immediate), AudioResult::InvalidHandle);
    EXPECT_EQ(audio.Release(old), AudioResult::InvalidHandle);
    EXPECT_EQ(audio.KeyOff(old), AudioResult::InvalidHandle);
    EXPECT_EQ(audio.SetParameterByID(old, 77, 2), AudioResult::InvalidHandle);
    EXPECT_EQ(audio.GetParameterByID(old, 77, v), AudioResult::InvalidHandle);
    EXPECT_EQ(audio.Set3DAttributes(old, {1, 2, 3}), AudioResult::InvalidHandle);
    EXPECT_EQ(audio.SetVolume(old, 0.5f), AudioResult::InvalidHandle);
    // The refused calls must not have touched the slot's new user: had Start or the value 2 for
    // parameter 77 come through, it would not be Stopped with the default 0.
    EXPECT_EQ(State(fresh), PlaybackState::Stopped);
    ASSERT_EQ(audio.GetParameterByID(fresh, 77, v), AudioResult::Ok);
    EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(audio.VoiceOf(old), -1);
}

TEST_F(StudioTest, ParametersByIdAndByName) {
    EventInstance h = audio.CreateInstance("event:/Gun");
    platform::ParameterId occlusion = 0, room = 0;
    ASSERT_EQ(audio.GetParameterId("event:/Gun", "Occlusion", occlusion), AudioResult::Ok);
    ASSERT_EQ(audio.GetParameterId("event:/Gun", "RoomSize", room), AudioResult::Ok);
    EXPECT_EQ(occlusion, 77u);                               // given by the bank
    EXPECT_EQ(room, engine::StableHash32("RoomSize"));      // the name's stable hash
    // Passes room as the out value again, which is why its hash is checked before this failing
    // lookup.
    EXPECT_EQ(audio.GetParameterId("event:/Gun", "Nope", room), AudioResult::NotFound);

    float v = -1;
    EXPECT_EQ(audio.GetParameterByName(h, "RoomSize", v), AudioResult::Ok);
    EXPECT_EQ(v, 4.0f);  // the default
    EXPECT_EQ(audio.SetParameterByID(h, 77, 1.0f), AudioResult::Ok);
    EXPECT_EQ(audio.GetParameterByName(h, "Occlusion", v), AudioResult::Ok);
    EXPECT_EQ(v, 1.0f);
    EXPECT_EQ(audio.SetParameterByName(h, "Occlusion", 9.0f), AudioResult::Ok);  // clamped to the range
    EXPECT_EQ(audio.GetParameterByID(h, 77, v), AudioResult::Ok);
    EXPECT_EQ(v, 2.0f);
    // Non-finite values are refused and leave the 2 in place, unlike 9, which was accepted and cut
    // to the maximum.
    EXPECT_EQ(audio.SetParameterByID(h, 77, std::numeric_limits<float>::quiet_NaN()), AudioResult::InvalidParameter);
    EXPECT_EQ(audio.SetParameterByID(h, 77, std::numeric_limits<float>::infinity()), AudioResult::InvalidParameter);
    EXPECT_EQ(audio.GetParameterByID(h, 77, v), AudioResult::Ok);
    EXPECT_EQ(v, 2.0f);
    EXPECT_EQ(audio.SetParameterByID(h, 12345, 1.0f), AudioResult::NotFound);
    EXPECT_EQ(audio.SetParameterByName(h, "RoomSize", 2.0f), AudioResult::Ok);

    // Curves: occlusion 2 halves the volume and closes the low-pass; room 2 gives pitch 1.5.
    audio.Set3DAttributes(h, {0, 0, 1});
    // At 1 m, the event's minimum distance, nothing is lost to distance. Room 2 is halfway between
    // the curve points (0, 1) and (4, 2), which gives 1.5; occlusion 2 sits on the last point of
    // both its curves.
    audio.Start(h);
    audio.UpdateBy(0);
    EXPECT_NEAR(audio.FinalGain(h), 0.5f * 0.5f, 1e-5f);  // bus:/SFX is at 0.5
    EXPECT_NEAR(audio.FinalCutoff(h), 2000.0f, 1e-2f);
    EXPECT_NEAR(audio.FinalPitch(h), 1.5f, 1e-5f);
}

TEST_F(StudioTest, GainThroughBusVcaSnapshotAndDistance) {
    // The gain is a product along the bus chain: bus:/SFX/Guns at 1, its parent bus:/SFX at 0.5
    // and the master at 1 give 0.5. Halving the master makes it 0.25, and halving the VCA that
    // holds the gun's bus makes it 0.125.
    EventInstance h = audio.CreateInstance("event:/Gun");
    audio.Set3DAttributes(h, {0, 0, 1});
    audio.Start(h);
    audio.UpdateBy(0);
    EXPECT_NEAR(audio.FinalGain(h), 0.5f, 1e-5f);
    EXPECT_EQ(audio.SetBusVolume("bus:/", 0.5f), AudioResult::Ok);
    audio.UpdateBy(0);
    EXPECT_NEAR(audio.FinalGain(h), 0.25f, 1e-5f);
    EXPECT_EQ(audio.SetVCAVolume("vca:/Guns", 0.5f), AudioResult::Ok);
    audio.UpdateBy(0);
    EXPECT_NEAR(audio.FinalGain(h), 0.125f, 1e-5f);

    // Non-finite volumes are ignored, negative ones count as 0.
    EXPECT_EQ(audio.SetBusVolume("bus:/SFX/Guns", std::numeric_limits<float>::quiet_NaN()), AudioResult::InvalidParameter);
    float v = -1;
    EXPECT_EQ(audio.GetBusVolume("bus:/SFX/Guns", v), AudioResult::Ok);
    EXPECT_EQ(v, 1.0f);
    EXPECT_EQ(audio.SetVCAVolume("vca:/Guns", -3.0f), AudioResult::Ok);
    EXPECT_EQ(audio.GetVCAVolume("vca:/Guns", v), AudioResult::Ok);
    EXPECT_EQ(v, 0.0f);
    audio.UpdateBy(0);
    EXPECT_EQ(audio.FinalGain(h), 0.0f);
    audio.SetVCAVolume("vca:/Guns", 1.0f);
    audio.SetBusVolume("bus:/", 1.0f);

    // Snapshot: fades in over 0.2 s to SFX × 0.5 and Guns VCA × 0.5, fades out again.
    EventInstance snap = audio.CreateInstance("snapshot:/Quiet");
    EXPECT_TRUE(audio.GetEventDescription("snapshot:/Quiet").isSnapshot);
    audio.Start(snap);
    // The snapshot is Playing already, but its fade-in stands at 0, so the gain has not moved.
    audio.UpdateBy(0);
    EXPECT_EQ(State(snap), PlaybackState::Playing);
    EXPECT_NEAR(audio.FinalGain(h), 0.5f, 1e-5f);
    // Halfway through the fade both factors are at 0.75, halfway from 1 to 0.5, and they multiply:
    // 0.5 × 0.75 × 0.75 = 0.28125. At full strength it is 0.5 × 0.5 × 0.5 = 0.125.
    audio.UpdateBy(0.1f);
    EXPECT_NEAR(audio.FinalGain(h), 0.5f * 0.75f * 0.75f, 1e-5f);
    audio.UpdateBy(0.1f);
    EXPECT_NEAR(audio.FinalGain(h), 0.5f * 0.25f, 1e-5f);
    // The fade-out runs the same way back, so 0.1 s gives 0.28125 again, and after 0.2 s the
    // snapshot has no effect left.
    audio.Stop(snap, StopMode::AllowFadeout);
    EXPECT_EQ(State(snap), PlaybackState::Stopping);
    audio.UpdateBy(0.1f);
    EXPECT_NEAR(audio.FinalGain(h), 0.5f * 0.75f * 0.75f, 1e-5f);
    audio.UpdateBy(0.1f);
    EXPECT_EQ(State(snap), PlaybackState::Stopped);
    EXPECT_NEAR(audio.FinalGain(h), 0.5f, 1e-5f);

    // Distance: min / distance, clamped between 1 and 10 (no listener: the origin).
    struct D {
        float z, gain;
    };
    // The bus factor of 0.5 stays in these numbers: 0.5 m counts as 1 m and gives 0.5, 4 m gives
    // 0.5 / 4 = 0.125, and 40 m counts as 10 m and gives 0.05. The gun has run 0.4 s of its 2 s by
    // now; steps added above must keep it from ending before this loop.
    for (D d : {D{0.5f, 0.5f}, D{4, 0.125f}, D{10, 0.05f}, D{40, 0.05f}}) {
        audio.Set3DAttributes(h, {0, 0, d.z});
        audio.UpdateBy(0);
        EXPECT_NEAR(audio.FinalGain(h), d.gain, 1e-5f) << d.z;
    }
}

TEST_F(StudioTest, PausedBusHoldsTimeAndStopAllStopsTheBusTree) {
    EventInstance gun = audio.CreateInstance("event:/Gun");
    EventInstance loop = audio.CreateInstance("event:/Loop");
    audio.Start(gun);
    audio.Start(loop);
    audio.UpdateBy(0);
    // Set on the parent while the gun plays on bus:/SFX/Guns, so this also shows that a pause
    // reaches child buses.
    EXPECT_EQ(audio.SetBusPaused("bus:/SFX", true), AudioResult::Ok);
    audio.UpdateBy(5);  // paused: the 2 s gun does not end
    EXPECT_EQ(State(gun), PlaybackState::Playing);
    audio.SetBusPaused("bus:/SFX", false);
    audio.UpdateBy(2.1f);
    EXPECT_EQ(State(gun), PlaybackState::Stopped);

    audio.Start(gun);
    audio.UpdateBy(0);
    EXPECT_EQ(audio.StopAllBusEvents("bus:/SFX", StopMode::Immediate), AudioResult::Ok);
    EXPECT_EQ(State(gun), PlaybackState::Stopped);  // under bus:/SFX/Guns
    EXPECT_EQ(State(loop), PlaybackState::Playing);  // on the master bus
}

TEST_F(StudioTest, KeyOffRepeatedAndOnOneShotsChangesNothing) {
    EventInstance tail = audio.CreateInstance("event:/LoopTail");
    audio.Start(tail);
    audio.UpdateBy(0);
    audio.KeyOff(tail);
    audio.UpdateBy(0.2f);
    audio.KeyOff(tail);  // the tail is not restarted
    // Together 0.35 s, enough for the tail. Had the second key-off restarted it, just 0.15 s would
    // have played, and the state table has the tail still playing at 0.2 s.
    audio.UpdateBy(0.15f);
    EXPECT_EQ(State(tail), PlaybackState::Stopped);
    EventInstance one = audio.CreateInstance("event:/OneShot");
    audio.Start(one);
    audio.UpdateBy(0);
    EXPECT_EQ(audio.KeyOff(one), AudioResult::Ok);
    EXPECT_EQ(State(one), PlaybackState::Playing);
}

TEST_F(StudioTest, UnknownPathsWarnOncePerPathAndGiveInvalidHandles) {
    // Three calls name event:/Nope and two name bus:/Nope, so the counts of 1 below show that a
    // path is remembered after its first warning.
    EventInstance h = audio.CreateInstance("event:/Nope");
    EXPECT_FALSE(audio.IsValid(h));
    EXPECT_FALSE(audio.PlayOneShot("event:/Nope", {1, 2, 3}).isValid());
    EXPECT_EQ(audio.Start(h), AudioResult::InvalidHandle);
    EXPECT_FALSE(audio.GetEventDescription("event:/Nope").exists);
    EXPECT_EQ(audio.SetBusVolume("bus:/Nope", 1), AudioResult::NotFound);
    EXPECT_EQ(audio.SetVCAVolume("vca:/Nope", 1), AudioResult::NotFound);
    audio.SetBusVolume("bus:/Nope", 1);
    EXPECT_EQ(log.CountMessage("Unknown audio path 'event:/Nope'"), 1);
    EXPECT_EQ(log.CountMessage("Unknown audio path 'bus:/Nope'"), 1);
    EXPECT_EQ(log.CountMessage("Unknown audio path 'vca:/Nope'"), 1);
    EXPECT_FALSE(audio.PlayOneShot("").isValid());  // an empty path plays nothing, silently
    // One for each unknown path; the call on the invalid handle and the empty path add none.
    EXPECT_EQ(log.Count(engine::LogType::Warning), 3);
}

TEST_F(StudioTest, DescriptionsGiveLengthsAndKinds) {
    auto click = audio.GetEventDescription("event:/Click");
    EXPECT_TRUE(click.exists);
    EXPECT_EQ(click.lengthMs, 120);  // from the clip
    EXPECT_TRUE(click.isOneShot);
    EXPECT_FALSE(click.is3D);
    auto gun = audio.GetEventDescription("event:/Gun");
    EXPECT_EQ(gun.lengthMs, 2000);
    EXPECT_TRUE(gun.is3D);
    EXPECT_FALSE(audio.GetEventDescription("event:/Loop").isOneShot);
}

TEST_F(StudioTest, QuietestOneShotGivesWayWhenEveryVoiceIsBusy) {
    std::vector<EventInstance> clicks;
    // Volumes rise from 0.5 in steps of 0.01, which makes clicks[0] the one to give way. The
    // instances are created by hand because PlayOneShot would start them before a volume could be
    // set.
    for (int i = 0; i < platform::AudioOutput::kVoices; ++i) {
        EventInstance h = audio.CreateInstance("event:/Click");
        audio.SetVolume(h, 0.5f + 0.01f * float(i));
        audio.Start(h);
        clicks.push_back(h);
    }
    audio.UpdateBy(0);
    ASSERT_EQ(audio.busyVoices(), platform::AudioOutput::kVoices);
    EventInstance loud = audio.PlayOneShot("event:/Click");
    audio.UpdateBy(0);
    EXPECT_GE(audio.VoiceOf(loud), 0);
    EXPECT_EQ(audio.VoiceOf(clicks[0]), -1);  // the quietest
    EXPECT_GE(audio.VoiceOf(clicks[1]), 0);
    // The one that lost its voice goes on in time and does not take one back from the others.
    audio.UpdateBy(0.05f);
    // The click is at 0.05 s of its 120 ms, so it is still Playing: an instance keeps its own time
    // and needs no voice for it.
    EXPECT_EQ(audio.VoiceOf(clicks[0]), -1);
    EXPECT_EQ(State(clicks[0]), PlaybackState::Playing);
}

TEST_F(StudioTest, MalformedBankEntriesAreSkippedOneErrorEach) {
    StudioAudioService bad;
    // True despite the errors: a bad entry is dropped on its own and the rest of the bank is used.
    ASSERT_TRUE(bad.LoadBankText(R"({
      "buses": [{"path": "bus:/A", "parent": "bus:/Later"}, {"path": "bus:/Later"}, {"path": 4}, {"path": "bus:/Later"}],
      "vcas": [{"path": "vca:/V", "buses": ["bus:/Missing"]}, {"path": "vca:/Ok", "buses": ["bus:/Later"]}],
      "events": [
        {"path": "event:/Good", "lengthMs": 250},
        {"path": "event:/BadVolume", "volume": "loud"},
        {"path": "event:/BadBus", "bus": "bus:/Missing"},
        {"path": "event:/BadCurve", "parameters": [{"name": "P", "volume": [[0]]}]},
        {"path": "event:/Escapes", "clips": [{"file": "../../etc/passwd"}], "lengthMs": 300},
        {"path": "event:/Missing", "clips": [{"file": "audio/clips/not_there.wav"}], "lengthMs": 300},
        {"path": "event:/Good", "lengthMs": 1},
        "not an object",
        {"path": "noprefix"}
      ],
      "snapshots": [{"path": "snapshot:/S", "buses": {"bus:/Missing": 0.5}}]
    })", "bad-bank.json"));
    // Bad entries: bus A, bus 4, the second bus Later, vca V, three bad events, the duplicate,
    // the text, the prefix, the snapshot; and one error per unreadable clip.
    EXPECT_EQ(log.Count(engine::LogType::Error), 11 + 2) << testing::PrintToString(log.messages());
    // A parent has to come before its child, so bus:/A fails although bus:/Later is the next
    // entry.
    EXPECT_TRUE(log.ContainsSubstring("bad-bank.json: buses[0] ('bus:/A'): the parent 'bus:/Later' is not listed before it"));
    EXPECT_TRUE(log.ContainsSubstring("bad-bank.json: events[1] ('event:/BadVolume'): 'volume' must be a finite number"));
    EXPECT_TRUE(log.ContainsSubstring("bad-bank.json: clip '../../etc/passwd'"));
    // The first entry with a path wins; the duplicate with a length of 1 is refused.
    EXPECT_EQ(bad.GetEventDescription("event:/Good").lengthMs, 250);
    float v;
    EXPECT_EQ(bad.GetVCAVolume("vca:/Ok", v), AudioResult::Ok);

    // A missing clip keeps the declared length and plays nothing.
    EventInstance h = bad.CreateInstance("event:/Missing");
    EXPECT_EQ(bad.GetEventDescription("event:/Missing").lengthMs, 300);
    bad.Start(h);
    bad.UpdateBy(0);
    // No voice is taken, yet the instance runs through its declared 300 ms and ends by 0.31 s, so
    // code that waits for the end still gets there.
    EXPECT_EQ(bad.VoiceOf(h), -1);
    bad.UpdateBy(0.31f);
    PlaybackState s;
    bad.GetPlaybackState(h, s);
    EXPECT_EQ(s, PlaybackState::Stopped);

    // Text that cannot be parsed fails the whole load, unlike a bad entry in a readable bank.
    EXPECT_FALSE(bad.LoadBankText("{ nope", "broken.json"));
    EXPECT_TRUE(log.ContainsSubstring("broken.json: the audio bank is not a JSON object"));
}

TEST_F(StudioTest, TheShippedBankLoadsCleanAndHoldsThePathsTheCodeNames) {
    StudioAudioService shipped;
    // The paths below are written out by hand, so an event renamed or dropped in the bank fails
    // here; at run time an unknown path gives no more than a warning and silence.
    ASSERT_TRUE(shipped.LoadBank());
    EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages());
    for (const char* e : {"event:/GenericSelect", "event:/GenericDeny", "event:/ImpactSounds/HitElectronic",
                          "event:/UIFX/NewObjective", "event:/UIFX/UIWeaponLoadout/SetAttachment",
                          "event:/UIFX/UIWeaponLoadout/Equip", "event:/VOs/AIVOs/DeathInterrupt",
                          // the shipped guns' reloads, the head sounds of other players, the
                          // round-end stings and the tutorial's last line
                          "event:/Weapons/AR00/Reload", "event:/Weapons/AR04/Reload", "event:/Weapons/C4/DetonatorClick",
                          "event:/Weapons/FragGrenade/GrenadeThrow", "event:/Weapons/FragGrenade/PinPull",
                          "event:/Weapons/Super90/Super90ShellIn", "event:/PlayerSounds/MeleeEvent", "event:/CQB/RoundWin",
                          "event:/CQB/RoundLose", "event:/VOs/TutorialVOs/Line13 Version 1m"}) {
        auto d = shipped.GetEventDescription(e);
        EXPECT_TRUE(d.exists) << e;
        EXPECT_GT(d.lengthMs, 0) << e;
    }
    float v;
    for (const char* b : {"bus:/", "bus:/Music"}) EXPECT_EQ(shipped.GetBusVolume(b, v), AudioResult::Ok) << b;
    for (const char* c : {"vca:/GamePhaseAudio", "vca:/WeaponGunshots", "vca:/HitMarkers", "vca:/Music"})
        EXPECT_EQ(shipped.GetVCAVolume(c, v), AudioResult::Ok) << c;
}

TEST_F(StudioTest, RecordingDoubleRecordsEveryFacadeCallAndRunsTheSameMachine) {
    // Puts the double behind platform::Audio(), so it comes before the facade is fetched. rec and
    // a then reach the same service: a makes the calls, rec loads the bank and reads the records.
    platform::RecordingAudioService& rec = platform::UseRecordingAudio();
    ASSERT_TRUE(rec.LoadBankText(kBank, "test-bank.json"));
    platform::IAudioService& a = platform::Audio();
    EventInstance h = a.CreateInstance("event:/Gun");
    a.SetParameterByID(h, 77, 1);
    a.Set3DAttributes(h, {1, 2, 3});
    a.Start(h);
    a.PlayOneShot("event:/Click", {4, 5, 6});
    a.SetVCAVolume("vca:/Guns", 0.5f);
    Frames(1);  // the audio update runs at the end of the frame
    PlaybackState s;
    a.GetPlaybackState(h, s);
    EXPECT_EQ(s, PlaybackState::Playing);
    std::vector<std::string> ops;
    for (const auto& c : rec.calls()) ops.push_back(c.op);
    // The order counts. Loading the bank and reading the playback state leave no entry, and
    // PlayOneShot is one entry, not a create and a start.
    EXPECT_EQ(ops, (std::vector<std::string>{"CreateInstance", "SetParameterByID", "Set3DAttributes", "Start",
                                             "PlayOneShot", "SetVCAVolume"}));
    ASSERT_EQ(rec.oneShots().size(), 1u);
    EXPECT_EQ(rec.oneShots()[0].eventPath, "event:/Click");
    EXPECT_EQ(rec.oneShots()[0].position, (engine::Vector3{4, 5, 6}));
    EXPECT_EQ(rec.callsOf("SetParameterByID")[0].id, 77u);
    EXPECT_EQ(rec.callsOf("SetVCAVolume")[0].path, "vca:/Guns");
}

}  // namespace
