#pragma once
// Sound output under the audio state machine: a fixed pool of voices, each playing one
// decoded buffer with a gain, pitch, low-pass cut-off and a position relative to the
// listener (engine axes: x right, y up, z forward). The state machine decides which voice
// plays what; an output only carries it out. NullAudioOutput has no device and plays nothing.

#include <memory>
#include <string>

#include "engine/audio.hpp"
#include "engine/math.hpp"

namespace platform {

struct VoiceParams {
    float gain = 1;
    float pitch = 1;
    float cutoffHz = 22000;
    engine::Vector3 relativePosition;  // listener space
    bool spatial = false;
    bool paused = false;
};

class AudioOutput {
public:
    static constexpr int kVoices = 64;
    virtual ~AudioOutput() = default;
    // True while a device takes the sound.
    virtual bool hasDevice() const = 0;
    virtual void Play(int voice, const std::shared_ptr<const engine::PcmData>& pcm, bool loop, float offsetSeconds) = 0;
    virtual void Stop(int voice) = 0;
    virtual void Set(int voice, const VoiceParams& params) = 0;
    // After each audio update; false once the device has been lost.
    virtual bool Poll() = 0;
};

class NullAudioOutput : public AudioOutput {
public:
    bool hasDevice() const override { return false; }
    void Play(int, const std::shared_ptr<const engine::PcmData>&, bool, float) override {}
    void Stop(int) override {}
    void Set(int, const VoiceParams&) override {}
    bool Poll() override { return true; }
};

// OpenAL Soft output (implemented in audio_openal.cpp).
class OpenALOutput : public AudioOutput {
public:
    // Opens the named device (empty: the default one); nullptr when none opens.
    static std::unique_ptr<OpenALOutput> Open(const std::string& deviceName = {});
    // A loopback device rendering stereo float samples into memory (tests); nullptr when the
    // extension is missing.
    static std::unique_ptr<OpenALOutput> OpenLoopback(int frequency);
    // Renders frames of interleaved stereo floats (loopback devices only; false otherwise).
    virtual bool Render(float* interleavedStereo, int frames) = 0;
    // Whether the low-pass effect is available on the device.
    virtual bool hasLowPass() const = 0;
};

}  // namespace platform
