#pragma once
// The audio middleware: the bank, the instance state machine in virtual time and the voice
// pool, over an AudioOutput (OpenAL Soft, or none). The same state machine runs with or
// without a device.
//
// Bank (JSON; clip files relative to the assets root):
//   {"buses":  [{"path": "bus:/Music", "parent": "bus:/", "volume": 1}],      parents listed first
//    "vcas":   [{"path": "vca:/Music", "buses": ["bus:/Music"]}],
//    "events": [{"path": "event:/X", "clips": [{"file": "audio/x.wav", "weight": 1}],
//                "loop": false, "tail": "audio/x_tail.wav", "volume": 1, "pitch": 1,
//                "randomPitch": 0, "3d": true, "minDistance": 1, "maxDistance": 40,
//                "bus": "bus:/SFX", "fadeOut": 0.1, "lengthMs": 500,
//                "parameters": [{"name": "Occlusion", "id": 12, "min": 0, "max": 1, "default": 0,
//                                "volume": [[0, 1], [1, 0.2]], "pitch": [[0, 1]], "cutoff": [[0, 22000]]}]}],
//    "snapshots": [{"path": "snapshot:/Muffle", "buses": {"bus:/SFX": 0.5}, "vcas": {}, "fadeIn": 0.2, "fadeOut": 0.5}]}
// "bus:/" always exists. Curves are [value, factor] points, linear between, held at the ends.
//
// Instance states: Starting until the next audio update; then Playing (a looping event with
// a tail: Sustaining) until a one-shot's clip has played; a key-off ends a loop with a tail
// by playing the tail, and a loop without one at the end of its current pass; Stopping
// during a fade-out (the event's fade or 0.1 s); then Stopped. A released instance is freed
// once stopped.
//
// Gain = event volume × instance volume × parameter curves × bus chain × VCAs × running
// snapshots × fade × distance attenuation (min / distance, with the distance clamped between
// the event's minimum and maximum distance).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/object.hpp"
#include "engine/random.hpp"
#include "engine/transform.hpp"
#include "platform/audio.hpp"
#include "platform/audio_output.hpp"

namespace engine {
class AudioSource;
}

namespace platform {

class StudioAudioService : public IAudioService {
public:
    static constexpr int kMaxParameters = 16;
    static constexpr int kMaxInstances = 4096;
    static constexpr float kDefaultFadeOut = 0.1f;

    // Without an output: no device, the same state machine.
    explicit StudioAudioService(std::unique_ptr<AudioOutput> output = nullptr);
    ~StudioAudioService() override;

    // Opens the OpenAL device (empty: the default one); without one logs a warning and runs
    // the same state machine without output.
    static std::unique_ptr<StudioAudioService> CreateWithDevice(const std::string& deviceName = {});

    // Reads the bank asset (address "audio_bank" by default). Bad entries are logged (file
    // and place) and skipped; false when the bank itself cannot be read.
    bool LoadBank(const std::string& address = "audio_bank");
    bool LoadBankText(const std::string& text, const std::string& fileName);

    bool hasDevice() const { return output_->hasDevice(); }
    AudioOutput& output() { return *output_; }
    void SetRandomSeed(uint32_t seed) { rng_.Seed(seed); }

    // What the last audio update computed for the instance (0 when it has none).
    float FinalGain(EventInstance instance) const;
    float FinalPitch(EventInstance instance) const;
    float FinalCutoff(EventInstance instance) const;
    // The voice of the instance, -1 for none.
    int VoiceOf(EventInstance instance) const;
    int liveInstances() const { return liveCount_; }
    int busyVoices() const;
    // Gain the last update gave an engine audio source's main clip (0 when not playing).
    float SourceGain(const engine::AudioSource& source) const;

    // IAudioService
    EventDescription GetEventDescription(const std::string& path) override;
    AudioResult GetParameterId(const std::string& eventPath, std::string_view name, ParameterId& id) override;
    EventInstance CreateInstance(const std::string& path) override;
    bool IsValid(EventInstance instance) const override;
    AudioResult Start(EventInstance instance) override;
    AudioResult Stop(EventInstance instance, StopMode mode) override;
    AudioResult Release(EventInstance instance) override;
    AudioResult KeyOff(EventInstance instance) override;
    AudioResult GetPlaybackState(EventInstance instance, PlaybackState& state) const override;
    AudioResult SetParameterByID(EventInstance instance, ParameterId id, float value) override;
    AudioResult GetParameterByID(EventInstance instance, ParameterId id, float& value) const override;
    AudioResult SetParameterByName(EventInstance instance, std::string_view name, float value) override;
    AudioResult GetParameterByName(EventInstance instance, std::string_view name, float& value) const override;
    AudioResult Set3DAttributes(EventInstance instance, const engine::Vector3& position) override;
    AudioResult Get3DAttributes(EventInstance instance, engine::Vector3& position) const override;
    AudioResult SetVolume(EventInstance instance, float volume) override;
    AudioResult SetPitch(EventInstance instance, float pitch) override;
    AudioResult AttachInstanceToTransform(EventInstance instance, engine::Transform* transform) override;
    EventInstance PlayOneShot(const std::string& eventPath) override;
    EventInstance PlayOneShot(const std::string& eventPath, const engine::Vector3& position) override;
    EventInstance PlayOneShotAttached(const std::string& eventPath, engine::Transform* transform) override;
    AudioResult SetBusVolume(const std::string& busPath, float volume) override;
    AudioResult GetBusVolume(const std::string& busPath, float& volume) const override;
    AudioResult SetBusPaused(const std::string& busPath, bool paused) override;
    AudioResult GetBusPaused(const std::string& busPath, bool& paused) const override;
    AudioResult StopAllBusEvents(const std::string& busPath, StopMode mode) override;
    AudioResult SetVCAVolume(const std::string& vcaPath, float volume) override;
    AudioResult GetVCAVolume(const std::string& vcaPath, float& volume) const override;
    void Update() override;
    // The update with an explicit step (benchmarks, tests).
    void UpdateBy(float seconds);

protected:
    struct Call;
    // When set, every facade call is appended here (the recording test double).
    std::vector<Call>* record_ = nullptr;
    void Record(const char* op, std::string path = {}, EventInstance instance = {}, ParameterId id = 0,
                float value = 0, engine::Vector3 position = {});

private:
    struct Curve {
        std::vector<std::pair<float, float>> points;
        float Evaluate(float x, float none) const;
    };
    struct Parameter {
        ParameterId id = 0;
        std::string name;
        float min = 0, max = 1, def = 0;
        Curve volume, pitch, cutoff;
    };
    struct Clip {
        std::string file;
        float weight = 1;
        std::shared_ptr<const engine::PcmData> pcm;
    };
    struct Description {
        std::string path;
        bool snapshot = false;
        std::vector<Clip> clips;
        Clip tail;
        bool hasTail = false;
        bool loop = false;
        float volume = 1, pitch = 1, randomPitch = 0;
        bool is3D = false;
        float minDistance = 1, maxDistance = 20;
        int bus = 0;
        float fadeOut = kDefaultFadeOut;
        int32_t lengthMs = 0;
        std::vector<Parameter> parameters;
        // snapshots
        std::vector<std::pair<int, float>> busFactors, vcaFactors;
        float fadeIn = 0;
    };
    struct Bus {
        std::string path;
        int parent = -1;
        float base = 1, volume = 1;
        bool paused = false;
        std::vector<int> vcas;
        float snapshot = 1;   // per update
        float gain = 1;       // per update, the whole chain
        bool chainPaused = false;
    };
    struct Vca {
        std::string path;
        std::vector<int> buses;
        float volume = 1;
        float snapshot = 1;
    };
    enum class VoiceOwner : uint8_t { None, Instance, Source };
    struct Voice {
        VoiceOwner owner = VoiceOwner::None;
        uint64_t key = 0;     // instance handle, or source id and serial
        bool oneShot = false;
        bool touched = false;
        float gain = 0;
    };
    struct Instance {
        uint32_t generation = 1;
        bool live = false;
        int desc = -1;
        PlaybackState state = PlaybackState::Stopped;
        bool released = false;
        bool inTail = false;
        bool keyOffAtLoopEnd = false;
        int clip = -1;
        double time = 0;
        float fadeTime = 0, fadeElapsed = 0, fadeFrom = 1, fade = 1;
        float intensity = 0;  // snapshots
        float volume = 1, pitch = 1, randomPitch = 1;
        std::array<float, kMaxParameters> params{};
        engine::Vector3 position;
        engine::Ref<engine::Transform> attached;
        int voice = -1;
        uint32_t voiceStart = 0;  // bumps when the voice must restart (restart, tail)
        uint32_t voicePlayed = 0;
        float gain = 0, finalPitch = 1, cutoff = 22000;
    };

    void Warn(const std::string& path) const;
    int FindDesc(const std::string& path) const;
    int FindBus(const std::string& path) const;
    int FindVca(const std::string& path) const;
    // As Find, with the one warning per unknown path.
    int KnownBus(const std::string& path) const;
    int KnownVca(const std::string& path) const;
    Instance* Get(EventInstance h);
    const Instance* Get(EventInstance h) const;
    EventInstance HandleOf(int index) const;
    void Free(int index);
    void BeginPlaying(Instance& in, const Description& d);
    void Advance(Instance& in, const Description& d, float dt, bool busPaused);
    void Compute(Instance& in, const Description& d, const engine::Vector3& listenerPos);
    // A free voice; when none is free and mayReuse, the quietest one-shot's voice.
    int AcquireVoice(bool mayReuse);
    void DriveSources(const engine::Vector3& listenerPos, const engine::Quaternion& listenerInv);
    bool UnderBus(int bus, int ancestor) const;
    void ParseBank(const std::string& text, const std::string& fileName);

    std::unique_ptr<AudioOutput> output_;
    bool lostWarned_ = false;
    std::vector<Description> descs_;
    std::unordered_map<std::string, int> descByPath_;
    std::vector<Bus> buses_;
    std::unordered_map<std::string, int> busByPath_;
    std::vector<Vca> vcas_;
    std::unordered_map<std::string, int> vcaByPath_;
    std::vector<Instance> instances_;
    std::vector<int> freeList_;
    int liveCount_ = 0;
    std::array<Voice, AudioOutput::kVoices> voices_{};
    mutable std::unordered_set<std::string> warned_;
    engine::Random rng_{engine::Random::Global().NextSeed()};  // variations and random picks
    bool capacityWarned_ = false;

    friend class RecordingAudioService;
};

// One facade call as the recording double saw it.
struct StudioAudioService::Call {
    std::string op;  // the operation's name, e.g. "Start", "SetParameterByID"
    std::string path;
    EventInstance instance;
    ParameterId id = 0;
    float value = 0;
    engine::Vector3 position;
};

// The studio over no output that also records every facade call, in order (bounded).
class RecordingAudioService : public StudioAudioService {
public:
    using Call = StudioAudioService::Call;
    struct OneShot {
        std::string eventPath;
        engine::Vector3 position;
    };
    RecordingAudioService();
    const std::vector<Call>& calls() const { return calls_; }
    // The one-shots asked for, in order (every PlayOneShot form; attached ones at the
    // transform's position when asked).
    std::vector<OneShot> oneShots() const;
    // The calls of one operation.
    std::vector<Call> callsOf(std::string_view op) const;
    void Clear() { calls_.clear(); }

private:
    std::vector<Call> calls_;
};

// Installs a fresh recording service and returns it (tests).
RecordingAudioService& UseRecordingAudio();

}  // namespace platform
