#pragma once
// Engine audio: decoded sample data shared per file, AudioClip assets, AudioSource components
// that play clips in time, AudioMixer assets (groups and exposed volumes in decibels) and the
// low-pass and reverb filter components. The engine keeps time and state only; the platform's
// audio output plays the sources on its voices.
//
// A clip asset is a WAV or Ogg Vorbis file (manifest type "audio"). A mixer asset (type
// "mixer") is a JSON object:
//     {"groups": [{"name": "Master"}, {"name": "Music", "parent": "Master"}],
//      "exposed": [{"name": "MusicVolume", "group": "Music", "value": 0}]}

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets.hpp"
#include "engine/gameobject.hpp"

namespace engine {

// Interleaved 16-bit samples of one decoded file (one or two channels).
struct PcmData {
    int channels = 0;
    int frequency = 0;
    std::vector<int16_t> samples;
    size_t frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
    double length() const { return frequency > 0 ? double(frames()) / frequency : 0.0; }
};

namespace audio_decode {
// Files above this size are refused before they are read.
constexpr size_t kMaxFileBytes = size_t(64) << 20;
// Decodes WAV (PCM 8/16/24/32-bit, float 32/64-bit) or Ogg Vorbis. On failure: nullptr and
// the reason in error.
std::shared_ptr<const PcmData> Decode(std::string_view bytes, std::string& error);
// The decoded data of a file, read once: later calls with the same path share it while any
// holder keeps it. On failure: nullptr and the reason (naming the file) in error.
std::shared_ptr<const PcmData> LoadFile(const std::string& path, std::string& error);
// As LoadFile with the file's bytes already read.
std::shared_ptr<const PcmData> Share(const std::string& path, std::string_view bytes, std::string& error);
}  // namespace audio_decode

class AudioClip {
public:
    std::string name;
    std::string originalPath;
    float length = 0;
    int channels = 0;
    int frequency = 0;
    int samples = 0;  // frames per channel
    std::shared_ptr<const PcmData> data;

    static std::shared_ptr<AudioClip> FromData(std::string name, std::shared_ptr<const PcmData> data);
    // Registers the asset loader for clips (idempotent).
    static void RegisterLoader();
};

class AudioMixer;

class AudioMixerGroup {
public:
    std::string name;
    AudioMixer* audioMixer = nullptr;
    int parent = -1;  // index of the parent group in the mixer, -1 for the root
};

class AudioMixer : public std::enable_shared_from_this<AudioMixer> {
public:
    struct Exposed {
        std::string name;
        int group = -1;  // the group whose volume it is
        float value = 0;  // decibels
    };
    std::string name;
    std::vector<AudioMixerGroup> groups;
    std::vector<Exposed> exposed;

    // Sets an exposed parameter (decibels, clamped to -80..20); false for an unknown name or
    // a value that is not finite.
    bool SetFloat(std::string_view parameter, float decibels);
    bool GetFloat(std::string_view parameter, float& decibels) const;
    // The group by name, sharing the mixer's lifetime; nullptr when unknown.
    std::shared_ptr<AudioMixerGroup> FindGroup(std::string_view group);
    // Linear gain of the group: its exposed volumes and those of its parents (-80 dB is silence).
    float GroupGain(const AudioMixerGroup& group) const;

    static void RegisterLoader();
};

// Linear gain of a level in decibels; -80 dB and below is silence.
float DecibelsToGain(float decibels);

class AudioSource : public Component {
public:
    // One sound of the source: the main clip or a one-shot.
    struct Voice {
        std::shared_ptr<AudioClip> clip;
        float scale = 1;
        double time = 0;
        uint32_t serial = 0;  // new for each start, so outputs see a restart
        bool active = false;
        mutable int outputVoice = -1;  // the output's voice, kept by the output
    };
    static constexpr int kMaxOneShots = 8;

    AudioSource();
    ~AudioSource() override;
    const char* typeName() const override { return "AudioSource"; }

    AssetReference clipAsset;  // loaded when the source wakes without a clip
    std::shared_ptr<AudioClip> clip;
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool playOnAwake = true;
    bool mute = false;
    float spatialBlend = 0;  // 0 plays in 2D, 1 fully in 3D
    float minDistance = 1;
    float maxDistance = 500;
    std::shared_ptr<AudioMixerGroup> outputAudioMixerGroup;

    void Play();
    void Stop();
    void Pause();
    void UnPause();
    // Plays the clip once over whatever plays, at volume × scale; the oldest one-shot gives
    // way when kMaxOneShots already play.
    void PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale = 1);
    // True while the clip or any one-shot plays (also while paused).
    bool isPlaying() const;
    bool isPaused() const { return paused_; }
    float time() const { return float(main_.time); }
    void SetTime(float seconds);

    const Voice& mainVoice() const { return main_; }
    const std::array<Voice, kMaxOneShots>& oneShotVoices() const { return oneShots_; }
    // Every source alive, in creation order.
    static const std::vector<AudioSource*>& All();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    Voice main_;
    std::array<Voice, kMaxOneShots> oneShots_;
    bool paused_ = false;
    uint32_t nextSerial_ = 1;
    AssetHandle<AudioClip> clipHandle_;
};

class AudioLowPassFilter : public Component {
public:
    const char* typeName() const override { return "AudioLowPassFilter"; }
    float cutoffFrequency = 5000;
    float lowpassResonanceQ = 1;
};

// Reverb settings of a source (data only).
class AudioReverbFilter : public Component {
public:
    const char* typeName() const override { return "AudioReverbFilter"; }
    int32_t reverbPreset = 0;
    float dryLevel = 0;
    float room = 0;
    float roomHF = 0;
    float decayTime = 1;
    float reverbLevel = 0;
};

}  // namespace engine
