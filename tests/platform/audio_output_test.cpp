/*
 * Plays short tones through the studio audio service into an OpenAL loopback device and checks the
 * rendered samples for level, pitch and side. A playing test starts an instance, calls UpdateBy so
 * that the output takes over the change, and then pulls frames with Measure. Two kinds of time run
 * side by side: UpdateBy moves states and fades, while rendering moves the samples. The last tests
 * render nothing and compare states and warnings when the device is absent, lost or does not open.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/assets.hpp"
#include "engine/audio.hpp"
#include "engine/transform.hpp"
#include "platform/audio_components.hpp"
#include "platform/audio_studio.hpp"
#include "support/engine_fixture.hpp"
#include "support/wav_file.hpp"

namespace {

using platform::AudioResult;
using platform::EventInstance;
using platform::OpenALOutput;
using platform::PlaybackState;
using platform::StopMode;
using platform::StudioAudioService;

constexpr int kRate = 48000;
// RMS per side of a centred mono 0.5 sine on the loopback device.
constexpr double kCentred = 0.354 * 0.595;

struct Levels {
    double left = 0, right = 0;
    int crossings = 0;  // rising zero crossings of the left channel, with hysteresis
};

// Uses up the frames it renders: the next call goes on where this one stopped, so a test can throw
// away a short block before it measures. frames must be above 0, since the means divide by the
// number of frames kept.
Levels Measure(OpenALOutput& out, int frames) {
    std::vector<float> buf(size_t(frames) * 2);
    out.Render(buf.data(), frames);
    Levels l;
    bool low = true;
    // Rates are worked out over 0.9 of the time because of this: of 24000 frames 2400 are dropped,
    // and 21600 frames, or 0.45 s, are counted.
    const int skip = frames / 10;  // the mixer's first block
    for (int i = skip; i < frames; ++i) {
        const float a = buf[size_t(i) * 2], b = buf[size_t(i) * 2 + 1];
        l.left += double(a) * a;
        l.right += double(b) * b;
        // A crossing needs a rise above 0.05 after a fall below -0.05, so ripples around zero are
        // not counted twice.
        if (low && a > 0.05f) {
            ++l.crossings;
            low = false;
        } else if (a < -0.05f) {
            low = true;
        }
    }
    l.left = std::sqrt(l.left / (frames - skip));
    l.right = std::sqrt(l.right / (frames - skip));
    return l;
}

// A bank whose clips are written into a private assets root.
class LoopbackTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Read before SetRoot replaces it: TearDown puts it back, and the ogg test file is found
        // relative to it.
        previousRoot_ = engine::Assets::root();
        engine::Assets::SetRoot(dataDir().string());
        // The clip has 44100 samples a second and the device 48000, so a right pitch also shows
        // that the rate is converted.
        testing_support::WriteMonoWav((dataDir() / "tone.wav").string(),
                                      testing_support::SineSamples(440, 1.0, 44100, 0.5), 44100);
        std::filesystem::copy_file(std::filesystem::path(previousRoot_) / "../tests/data/audio/tone440.ogg",
                                   dataDir() / "tone.ogg");
        bank_ = R"({"events": [
            {"path": "event:/Tone", "clips": [{"file": "tone.wav"}], "loop": true},
            {"path": "event:/Ogg", "clips": [{"file": "tone.ogg"}], "loop": true},
            {"path": "event:/Side", "clips": [{"file": "tone.wav"}], "loop": true, "3d": true,
             "minDistance": 1, "maxDistance": 50}]})";
    }
    void TearDown() override {
        engine::Assets::SetRoot(previousRoot_);
        EngineTest::TearDown();
    }
    // Returns null when the loopback device does not open, so callers assert on the result first.
    // The service takes ownership of the output, and Out reaches it again from there.
    std::unique_ptr<StudioAudioService> Studio() {
        auto out = OpenALOutput::OpenLoopback(kRate);
        if (!out) return nullptr;
        auto s = std::make_unique<StudioAudioService>(std::move(out));
        EXPECT_TRUE(s->LoadBankText(bank_, "bank.json"));
        EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages());
        return s;
    }
    // The cast is unchecked. It holds because Studio builds its service on an OpenALOutput; do not
    // pass a service with another output.
    OpenALOutput& Out(StudioAudioService& s) { return static_cast<OpenALOutput&>(s.output()); }

    std::string previousRoot_;
    std::string bank_;
};

TEST_F(LoopbackTest, ToneAtTheExpectedLevelAndSilenceAtBusVolumeZero) {
    auto studio = Studio();
    ASSERT_TRUE(studio) << "the loopback device did not open";
    EXPECT_TRUE(studio->hasDevice());
    EventInstance h = studio->CreateInstance("event:/Tone");
    studio->Start(h);
    // A step of 0 seconds gives the instance its voice without moving its time on.
    studio->UpdateBy(0);
    ASSERT_GE(studio->VoiceOf(h), 0);
    Levels l = Measure(Out(*studio), kRate / 2);
    // A 0.5 sine has an RMS of 0.354; OpenAL Soft's stereo panning gives each side about 0.6
    // of a centred mono voice.
    EXPECT_NEAR(l.left, kCentred, 0.02);
    EXPECT_NEAR(l.right, l.left, 0.01);
    // In the 0.45 s that are counted, 440 Hz gives 198 crossings; 5 Hz of tolerance allows about 2
    // more or fewer.
    EXPECT_NEAR(l.crossings / (0.9 * 0.5), 440.0, 5.0);
    // Half the instance volume is half the level.
    studio->SetVolume(h, 0.5f);
    studio->UpdateBy(0.01f);
    Measure(Out(*studio), 1024);
    EXPECT_NEAR(Measure(Out(*studio), kRate / 4).left / l.left, 0.5, 0.03);

    studio->SetBusVolume("bus:/", 0);
    studio->UpdateBy(0.01f);
    Measure(Out(*studio), 1024);  // the gain change settles
    Levels quiet = Measure(Out(*studio), kRate / 4);
    EXPECT_LT(quiet.left, 1e-4);
    EXPECT_LT(quiet.right, 1e-4);
}

TEST_F(LoopbackTest, OggClipDecodesAndPlays) {
    auto studio = Studio();
    ASSERT_TRUE(studio);
    EXPECT_EQ(studio->GetEventDescription("event:/Ogg").lengthMs, 500);
    EventInstance h = studio->CreateInstance("event:/Ogg");
    studio->Start(h);
    studio->UpdateBy(0);
    Levels l = Measure(Out(*studio), kRate / 4);
    EXPECT_NEAR(l.left, kCentred, 0.03);
    // 0.225 s are counted here, so 440 Hz is 99 crossings.
    EXPECT_NEAR(l.crossings / (0.9 * 0.25), 440.0, 8.0);
}

TEST_F(LoopbackTest, SoundOnTheListenersRightIsLouderOnTheRight) {
    auto studio = Studio();
    ASSERT_TRUE(studio);
    auto* cam = engine::GameObject::Create("Camera");
    cam->AddComponent<platform::StudioListener>();
    cam->transform().SetPosition({5, 0, 5});
    cam->transform().SetRotation(engine::Quaternion::Euler(0, 90, 0));  // looking along +x: its right is -z
    EventInstance h = studio->CreateInstance("event:/Side");
    // 2 m from the listener towards -z; with minDistance 1 the distance gain is 1 / 2 = 0.5.
    studio->Set3DAttributes(h, {5, 0, 3});
    studio->Start(h);
    studio->UpdateBy(0);
    Levels l = Measure(Out(*studio), kRate / 4);
    EXPECT_GT(l.right, 2 * l.left) << l.left << " " << l.right;
    EXPECT_NEAR(studio->FinalGain(h), 0.5f, 1e-4f);  // 2 m away

    // The engine's own sources use the same voices and the same listener.
    studio->Stop(h, StopMode::Immediate);
    auto* box = engine::GameObject::Create("Radio");
    box->transform().SetPosition({5, 0, 7});  // on the left
    auto* src = box->AddComponent<engine::AudioSource>();
    std::string err;
    src->clip = engine::AudioClip::FromData("tone", engine::audio_decode::LoadFile((dataDir() / "tone.wav").string(), err));
    src->spatialBlend = 1;
    src->loop = true;
    src->Play();
    studio->UpdateBy(0);
    // Drops the frames in which the stopped event may still sound on the right and spoil the
    // comparison.
    Measure(Out(*studio), 1024);
    Levels s = Measure(Out(*studio), kRate / 4);
    EXPECT_GT(s.left, 2 * s.right) << s.left << " " << s.right;
    EXPECT_NEAR(studio->SourceGain(*src), 0.5f, 1e-4f);  // min 1 / 2 m
}

// Advances the same script on a studio and returns the states seen.
std::vector<PlaybackState> Script(StudioAudioService& s) {
    std::vector<PlaybackState> seen;
    auto look = [&](EventInstance h) {
        PlaybackState st;
        s.GetPlaybackState(h, st);
        seen.push_back(st);
    };
    EventInstance a = s.CreateInstance("event:/Tone");
    EventInstance b = s.PlayOneShot("event:/Side", {0, 0, 3});
    s.Start(a);
    look(a);
    // The steps add up to 1.2 s, past the end of the one-second tone, so the loop's wrap is
    // covered. Nothing is rendered, which leaves UpdateBy as the one clock for both services.
    for (float dt : {0.0f, 0.3f, 0.5f, 0.4f}) {
        s.UpdateBy(dt);
        look(a);
        look(b);
    }
    s.Stop(a, StopMode::AllowFadeout);
    look(a);
    s.UpdateBy(0.2f);
    look(a);
    return seen;
}

TEST_F(LoopbackTest, TheStateMachineIsTheSameWithOrWithoutADevice) {
    auto withDevice = Studio();
    ASSERT_TRUE(withDevice);
    StudioAudioService none;
    ASSERT_TRUE(none.LoadBankText(bank_, "bank.json"));
    EXPECT_FALSE(none.hasDevice());
    EXPECT_EQ(Script(*withDevice), Script(none));
}

// An output whose device goes away after a number of updates.
class LosingOutput : public platform::NullAudioOutput {
public:
    // True until the second Poll brings the count to 2. Both methods then go on reporting the
    // loss, so the service meets it again on later updates and must still warn once.
    bool hasDevice() const override { return polls < 2; }
    bool Poll() override { return ++polls < 2; }
    int polls = 0;
};

TEST_F(LoopbackTest, ALostDeviceWarnsOnceAndTheGameGoesOn) {
    StudioAudioService s(std::make_unique<LosingOutput>());
    ASSERT_TRUE(s.LoadBankText(bank_, "bank.json"));
    EventInstance h = s.CreateInstance("event:/Tone");
    s.Start(h);
    for (int i = 0; i < 5; ++i) s.UpdateBy(0.1f);
    EXPECT_EQ(log.CountMessage("The audio device was lost; the game goes on without sound"), 1);
    EXPECT_FALSE(s.hasDevice());
    PlaybackState st;
    EXPECT_EQ(s.GetPlaybackState(h, st), AudioResult::Ok);
    EXPECT_EQ(st, PlaybackState::Playing);
}

TEST_F(LoopbackTest, ADeviceThatDoesNotOpenWarnsOnceAndRunsWithoutOutput) {
    EXPECT_EQ(OpenALOutput::Open("no such audio device"), nullptr);
    auto s = StudioAudioService::CreateWithDevice("no such audio device");
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->hasDevice());
    // The count covers the direct Open above as well, so the two calls together may log this once.
    EXPECT_EQ(log.CountMessage("No audio device could be opened; the game runs without sound"), 1);
    ASSERT_TRUE(s->LoadBankText(bank_, "bank.json"));
    EventInstance h = s->CreateInstance("event:/Tone");
    s->Start(h);
    s->UpdateBy(0);
    PlaybackState st;
    s->GetPlaybackState(h, st);
    EXPECT_EQ(st, PlaybackState::Playing);
    EXPECT_GE(s->VoiceOf(h), 0);  // the voice pool is kept without a device too
}

}  // namespace
