/*
 * Feeds hand-built WAV bytes and a recorded Ogg tone to the decoder, then drives sources and a
 * mixer through the engine fixture. The decoding tests need no fixture: they check the samples, or
 * the reason left in the error string. The playback tests use silent clips of a chosen length and
 * move time on by whole frames of 1/60 s, so each expectation is a frame count set against a clip
 * length. The last test joins both halves by loading a mixer and clips through the asset manifest.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/assets.hpp"
#include "engine/audio.hpp"
#include "support/engine_fixture.hpp"

namespace {

using engine::AudioClip;
using engine::AudioSource;
using engine::PcmData;
namespace decode = engine::audio_decode;

// Takes ints so that values above 0x7f can be written in a braced list without a narrowing error;
// push_back keeps the zero bytes, which a C string would cut at.
std::string Bytes(std::initializer_list<int> b) {
    std::string s;
    for (int v : b) s.push_back(char(v));
    return s;
}

// "RIFF" <size> "WAVE" "fmt " 16 <tag> <channels> <rate> <byte rate> <block> <bits>
std::string Header(int tag, int channels, int rate, int block, int bits) {
    // Writes the low n bytes of v, lowest first: 8000 is 0x1f40, so le(8000, 4) gives 40 1f 00 00.
    auto le = [](uint32_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s.push_back(char((v >> (8 * i)) & 0xff));
        return s;
    };
    // The RIFF size is left at 0 and the golden cases still decode, so decoding must not depend on
    // it. The block size is a separate argument, which lets a case contradict the channels and
    // bits.
    return "RIFF" + le(0, 4) + "WAVE" + "fmt " + le(16, 4) + le(uint32_t(tag), 2) + le(uint32_t(channels), 2) +
           le(uint32_t(rate), 4) + le(uint32_t(rate * block), 4) + le(uint32_t(block), 2) + le(uint32_t(bits), 2);
}

// The input bytes with the layout and the interleaved 16-bit samples that they must decode to.
struct WavCase {
    const char* name;
    std::string bytes;
    int channels, rate;
    std::vector<int16_t> samples;
};

TEST(AudioDecode, WavGoldenBytes) {
    // Each sample is worked out by hand. 8-bit data is unsigned around 0x80, so 0xff gives (255 -
    // 128) * 256 = 32512. The 24-bit value 0x400012 loses its low byte and leaves 0x4000 = 16384.
    // Float 0.5 gives 16383.5, rounded to 16384, and -1 gives -32767. The three-byte LIST chunk
    // takes a fourth padding byte, without which the search for the data chunk would start one
    // byte off.
    const std::vector<WavCase> cases = {
        {"16-bit mono", Header(1, 1, 8000, 2, 16) + "data" + Bytes({4, 0, 0, 0, 0x01, 0x00, 0xff, 0x7f}), 1, 8000, {1, 32767}},
        {"8-bit stereo", Header(1, 2, 11025, 2, 8) + "data" + Bytes({2, 0, 0, 0, 0x80, 0xff}), 2, 11025, {0, 32512}},
        {"24-bit mono keeps the top 16 bits", Header(1, 1, 48000, 3, 24) + "data" + Bytes({3, 0, 0, 0, 0x12, 0x00, 0x40}),
         1, 48000, {16384}},
        {"32-bit float mono", Header(3, 1, 44100, 4, 32) + "data" + Bytes({8, 0, 0, 0, 0, 0, 0, 0x3f, 0, 0, 0x80, 0xbf}),
         1, 44100, {16384, -32767}},
        {"odd chunk before data is padded", Header(1, 1, 8000, 2, 16) + "LIST" + Bytes({3, 0, 0, 0, 'a', 'b', 'c', 0}) +
                                                "data" + Bytes({2, 0, 0, 0, 0x00, 0x80}),
         1, 8000, {-32768}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string err;
        auto pcm = decode::Decode(c.bytes, err);
        ASSERT_TRUE(pcm) << err;
        EXPECT_EQ(pcm->channels, c.channels);
        EXPECT_EQ(pcm->frequency, c.rate);
        EXPECT_EQ(pcm->samples, c.samples);
    }
}

TEST(AudioDecode, BadWavHeadersAreRefusedWithTheReason) {
    struct Bad {
        std::string bytes;
        const char* reason;
    };
    // Each entry breaks one rule: a chunk longer than the input, three channels, format tag 2, a
    // block of 4 bytes where 16-bit mono needs 2, chunks out of order, no data, a cut-off header
    // and a foreign format.
    const std::vector<Bad> cases = {
        {Header(1, 1, 8000, 2, 16) + "data" + Bytes({100, 0, 0, 0, 1, 2, 3, 4}), "the 'data' chunk claims 100 bytes but 4 remain"},
        {Header(1, 3, 8000, 6, 16) + "data" + Bytes({0, 0, 0, 0}), "unsupported layout: 3 channels"},
        {Header(2, 1, 8000, 2, 16) + "data" + Bytes({0, 0, 0, 0}), "unsupported sample format 2"},
        {Header(1, 1, 8000, 4, 16) + "data" + Bytes({0, 0, 0, 0}), "unsupported layout"},
        {"RIFF" + Bytes({4, 0, 0, 0}) + "WAVE" + "data" + Bytes({0, 0, 0, 0}), "the data chunk comes before the format chunk"},
        {Header(1, 1, 8000, 2, 16), "no data chunk"},
        {"RIFF", "not a WAVE file"},
        {"ID3 something", "not a supported format"},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_FALSE(decode::Decode(c.bytes, err));
        // Matches a part of the message, so wording around the reason can change without breaking
        // the case.
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    }
}

// Built from the current asset root, so it must be called before a test points the root elsewhere.
std::string OggPath() { return engine::Assets::root() + "/../tests/data/audio/tone440.ogg"; }

TEST(AudioDecode, OggVorbisDecodesAndTruncatedStreamsAreRefused) {
    std::string err;
    auto pcm = decode::LoadFile(OggPath(), err);
    ASSERT_TRUE(pcm) << err;
    EXPECT_EQ(pcm->channels, 1);
    EXPECT_EQ(pcm->frequency, 22050);
    EXPECT_NEAR(pcm->length(), 0.5, 0.01);
    int crossings = 0;
    // Counts upward zero crossings, one per cycle. Half a second of 440 Hz has about 220, and
    // dividing by the length gives the pitch back.
    for (size_t i = 1; i < pcm->samples.size(); ++i) crossings += pcm->samples[i - 1] < 0 && pcm->samples[i] >= 0;
    EXPECT_NEAR(crossings / pcm->length(), 440.0, 4.0);
    // Shared while held.
    EXPECT_EQ(decode::LoadFile(OggPath(), err), pcm);

    std::ifstream in(OggPath(), std::ios::binary);
    // The extra parentheses around the first iterator stop the line from being parsed as a
    // function declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Sixty bytes keep the start of the stream, so the error must name Ogg Vorbis and not call the
    // format unknown.
    EXPECT_FALSE(decode::Decode(bytes.substr(0, 60), err));
    EXPECT_NE(err.find("Ogg Vorbis"), std::string::npos) << err;
}

TEST(AudioDecode, FilesOverTheLimitAndMissingFilesGiveOneReason) {
    const auto big = std::filesystem::temp_directory_path() / "quelmark-audio-big.wav";
    {
        // The inner scope closes the stream, so its bytes are on disk before the file is resized.
        std::ofstream o(big, std::ios::binary);
        o << "RIFF";
    }
    std::filesystem::resize_file(big, decode::kMaxFileBytes + 1);  // sparse: nothing is written
    std::string err;
    EXPECT_FALSE(decode::LoadFile(big.string(), err));
    EXPECT_NE(err.find("over the limit"), std::string::npos) << err;
    std::filesystem::remove(big);
    EXPECT_FALSE(decode::LoadFile("/nonexistent/clip.wav", err));
    EXPECT_NE(err.find("/nonexistent/clip.wav: cannot read the file"), std::string::npos) << err;
}

// Makes a silent mono clip at 48000 Hz; only its length matters to the tests, and 0.25 s gives
// 12000 samples.
std::shared_ptr<AudioClip> Clip(double seconds) {
    auto pcm = std::make_shared<PcmData>();
    pcm->channels = 1;
    pcm->frequency = 48000;
    pcm->samples.assign(size_t(seconds * 48000), 0);
    return AudioClip::FromData("clip", pcm);
}

class AudioSourceTest : public testing_support::EngineTest {};

TEST_F(AudioSourceTest, ClipDescribesItsData) {
    auto c = Clip(0.25);
    EXPECT_FLOAT_EQ(c->length, 0.25f);
    EXPECT_EQ(c->channels, 1);
    EXPECT_EQ(c->frequency, 48000);
    EXPECT_EQ(c->samples, 12000);
}

TEST_F(AudioSourceTest, PlaysUntilTheClipHasPlayedLoopsAndPauses) {
    auto* go = engine::GameObject::Create("Speaker");
    auto* s = go->AddComponent<AudioSource>();
    s->Play();
    EXPECT_FALSE(s->isPlaying());  // no clip
    s->clip = Clip(0.5);
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    Frames(28);  // 0.467 s
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 28.0 / 60, 1e-4);
    // 31 frames are 0.517 s, past the end of the 0.5 s clip; the position then returns to zero.
    Frames(3);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->time(), 0.0f);

    s->loop = true;
    s->Play();
    Frames(45);  // 0.75 s: wrapped once
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.25, 1e-3);
    // A paused source still counts as playing, but its position must hold for the whole second.
    s->Pause();
    Frames(60);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.25, 1e-3);
    s->UnPause();
    s->loop = false;
    // Resumes at 0.25 s; 16 frames add 0.267 s, which passes the end now that looping is off.
    Frames(16);
    EXPECT_FALSE(s->isPlaying());

    s->pitch = 2;  // twice as fast
    s->Play();
    // At double pitch 16 frames cover 0.533 s of the clip.
    Frames(16);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, OneShotsOverlapAndTheOldestGivesWay) {
    auto* s = engine::GameObject::Create("Speaker")->AddComponent<AudioSource>();
    s->PlayOneShot(Clip(0.1), 0.5f);
    EXPECT_TRUE(s->isPlaying());
    // One-shots run on voices of their own and leave the main voice idle, yet isPlaying counts
    // them.
    EXPECT_FALSE(s->mainVoice().active);
    Frames(7);
    EXPECT_FALSE(s->isPlaying());
    // Starts one clip more than there are voices, a frame apart so that their ages differ. The
    // lengths are 1 s, 2 s and so on, which lets the check below recognise the first clip by its
    // length.
    for (int i = 0; i < AudioSource::kMaxOneShots + 1; ++i) {
        s->PlayOneShot(Clip(1.0 + i));
        Frames(1);
    }
    int active = 0;
    for (const auto& v : s->oneShotVoices()) active += v.active;
    EXPECT_EQ(active, AudioSource::kMaxOneShots);
    for (const auto& v : s->oneShotVoices()) EXPECT_GT(v.clip->length, 1.5f);  // the first gave way
    // A null clip and a NaN volume must be survivable; Stop then has to end the one-shots too.
    s->PlayOneShot(nullptr);
    s->PlayOneShot(Clip(1), std::nanf(""));
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, PlayOnAwakeWhenEnabledAndStopWhenDisabled) {
    auto* go = engine::GameObject::Create("Speaker");
    // Inactive while the component is added, so that the clip is in place when activation triggers
    // the automatic start.
    go->SetActive(false);
    auto* s = go->AddComponent<AudioSource>();
    s->clip = Clip(2);
    go->SetActive(true);
    EXPECT_TRUE(s->isPlaying());
    go->SetActive(false);
    EXPECT_FALSE(s->isPlaying());
    s->playOnAwake = false;
    go->SetActive(true);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, MixerExposedParametersInDecibels) {
    auto mixer = std::make_shared<engine::AudioMixer>();
    // The last value of a group is its parent's index, -1 for a root; an exposed parameter names
    // its group by index as well.
    mixer->groups = {{"Master", mixer.get(), -1}, {"Music", mixer.get(), 0}};
    mixer->exposed = {{"MasterVolume", 0, 0}, {"MusicVolume", 1, 0}};
    auto music = mixer->FindGroup("Music");
    ASSERT_TRUE(music);
    EXPECT_EQ(mixer->FindGroup("Nope"), nullptr);
    EXPECT_FLOAT_EQ(mixer->GroupGain(*music), 1.0f);
    EXPECT_TRUE(mixer->SetFloat("MusicVolume", -6.0206f));
    float db = 0;
    EXPECT_TRUE(mixer->GetFloat("MusicVolume", db));
    EXPECT_FLOAT_EQ(db, -6.0206f);
    // -6.0206 dB is a factor of 10^(-6.0206 / 20) = 0.5.
    EXPECT_NEAR(mixer->GroupGain(*music), 0.5f, 1e-4f);
    EXPECT_TRUE(mixer->SetFloat("MasterVolume", -6.0206f));
    EXPECT_NEAR(mixer->GroupGain(*music), 0.25f, 1e-4f);  // the chain
    EXPECT_TRUE(mixer->SetFloat("MusicVolume", -200));       // clamped to -80: silence
    EXPECT_TRUE(mixer->GetFloat("MusicVolume", db));
    EXPECT_EQ(db, -80.0f);
    // The floor of -80 dB must give exactly zero, not the 0.0001 that the formula would yield.
    EXPECT_EQ(mixer->GroupGain(*music), 0.0f);
    EXPECT_FALSE(mixer->SetFloat("MusicVolume", std::nanf("")));
    EXPECT_FALSE(mixer->SetFloat("Nope", 0));
    EXPECT_FALSE(mixer->GetFloat("Nope", db));
    EXPECT_NEAR(engine::DecibelsToGain(20), 10.0f, 1e-4f);
}

TEST_F(AudioSourceTest, MixerAndClipAssetsLoadByAddress) {
    const auto root = dataDir() / "assets";
    std::filesystem::create_directories(root);
    std::ofstream(root / "manifest.json") << R"({"assets": {
        "mix": {"file": "mix.json", "type": "mixer"},
        "tone": {"file": "tone.ogg", "type": "audio"},
        "junk": {"file": "junk.wav", "type": "audio"}}})";
    std::ofstream(root / "mix.json") << R"({"groups": [{"name": "Master"}, {"name": "Sfx", "parent": "Master"},
        {"name": "Orphan", "parent": "Nope"}, {"nope": 1}],
        "exposed": [{"name": "SfxVolume", "group": "Sfx", "value": -80}, {"name": "Bad", "group": "Nope"}]})";
    std::ofstream(root / "junk.wav") << "not audio";
    // Copied before SetRoot, because OggPath follows the root.
    std::filesystem::copy_file(OggPath(), root / "tone.ogg");
    const std::string previous = engine::Assets::root();
    engine::Assets::SetRoot(root.string());
    engine::AudioMixer::RegisterLoader();
    AudioClip::RegisterLoader();

    auto mixer = engine::LoadAsset<engine::AudioMixer>("mix");
    mixer.WaitForCompletion();
    ASSERT_TRUE(mixer.result());
    EXPECT_EQ(mixer.result()->groups.size(), 2u);
    EXPECT_EQ(mixer.result()->exposed.size(), 1u);
    // One error each for the group with an unknown parent, the group without a name and the
    // parameter of an unknown group. Those entries are dropped and the rest of the mixer loads.
    EXPECT_EQ(log.Count(engine::LogType::Error), 3);
    EXPECT_EQ(mixer.result()->GroupGain(*mixer.result()->FindGroup("Sfx")), 0.0f);

    auto clip = engine::LoadAsset<AudioClip>("tone");
    clip.WaitForCompletion();
    ASSERT_TRUE(clip.result());
    EXPECT_NEAR(clip.result()->length, 0.5f, 0.01f);
    EXPECT_EQ(clip.result()->frequency, 22050);
    auto junk = engine::LoadAsset<AudioClip>("junk");
    junk.WaitForCompletion();
    EXPECT_TRUE(junk.failed());
    EXPECT_NE(junk.error().find("not a supported format"), std::string::npos) << junk.error();
    mixer.Release();
    clip.Release();
    junk.Release();
    // Later tests find the tone file through the root, so the old one is put back.
    engine::Assets::SetRoot(previous);
}

}  // namespace
