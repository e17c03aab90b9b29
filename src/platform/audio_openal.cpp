// The OpenAL Soft output: one source per voice, buffers uploaded once per decoded file and
// shared, the listener at the origin (positions arrive relative to it), distance handled by
// the state machine (rolloff 0), low-pass through the effects extension when present.

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include <al.h>
#include <alc.h>
#include <alext.h>
#include <efx.h>

#include "engine/log.hpp"
#include "platform/audio_output.hpp"

namespace platform {

namespace {

// Carries out voice commands on OpenAL objects it owns: the device, one context, a source per
// voice and one buffer per decoded file. Play only prepares a source; the first Set that is not
// paused starts it, with gain, pitch and position already in place.
class OpenALOutputImpl final : public OpenALOutput {
public:
    ~OpenALOutputImpl() override {
        if (context_) {
            // The deletes below act on the current context, which may belong to another output.
            alcMakeContextCurrent(context_);
            for (auto& v : voices_) {
                alSourceStop(v.source);
                // Sources are detached and deleted before the buffers, because OpenAL refuses to
                // delete a buffer that a source still uses.
                alSourcei(v.source, AL_BUFFER, 0);
                alDeleteSources(1, &v.source);
                if (v.filter && deleteFilters_) deleteFilters_(1, &v.filter);
            }
            for (auto& [pcm, buf] : buffers_) alDeleteBuffers(1, &buf.id);
            // The context is released and destroyed before its device is closed, as a device with
            // a live context cannot be closed.
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context_);
        }
        if (device_) alcCloseDevice(device_);
    }

    bool Init(ALCdevice* device, const ALCint* attributes, bool loopback) {
        // Stored before anything can fail: when Init returns false, the caller drops the object
        // and the destructor closes the device.
        device_ = device;
        loopback_ = loopback;
        context_ = alcCreateContext(device_, attributes);
        if (!context_ || !alcMakeContextCurrent(context_)) return false;
        if (alcIsExtensionPresent(device_, "ALC_EXT_EFX")) {
            genFilters_ = reinterpret_cast<LPALGENFILTERS>(alGetProcAddress("alGenFilters"));
            deleteFilters_ = reinterpret_cast<LPALDELETEFILTERS>(alGetProcAddress("alDeleteFilters"));
            filteri_ = reinterpret_cast<LPALFILTERI>(alGetProcAddress("alFilteri"));
            filterf_ = reinterpret_cast<LPALFILTERF>(alGetProcAddress("alFilterf"));
        }
        // The filter functions count only as a set, so later code can test this one flag before
        // calling them.
        lowPass_ = genFilters_ && deleteFilters_ && filteri_ && filterf_;
        disconnectExt_ = alcIsExtensionPresent(device_, "ALC_EXT_disconnect");
        alListener3f(AL_POSITION, 0, 0, 0);
        // Forward is -z and up is +y. The listener never moves; Set receives positions already
        // relative to it.
        const ALfloat orientation[6] = {0, 0, -1, 0, 1, 0};
        alListenerfv(AL_ORIENTATION, orientation);
        for (auto& v : voices_) {
            alGenSources(1, &v.source);
            alSourcei(v.source, AL_SOURCE_RELATIVE, AL_TRUE);
            alSourcef(v.source, AL_ROLLOFF_FACTOR, 0.0f);
            if (lowPass_) {
                genFilters_(1, &v.filter);
                filteri_(v.filter, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
            }
        }
        // OpenAL keeps the first error until it is read, so this one check covers the set-up calls
        // above.
        return alGetError() == AL_NO_ERROR;
    }

    bool hasDevice() const override { return !lost_; }
    bool hasLowPass() const override { return lowPass_; }

    // Loads a voice without making a sound. A null or unusable buffer returns before the source is
    // touched.
    void Play(int voice, const std::shared_ptr<const engine::PcmData>& pcm, bool loop, float offsetSeconds) override {
        if (lost_ || voice < 0 || voice >= kVoices || !pcm) return;
        MakeCurrent();
        const ALuint buffer = BufferFor(pcm);
        if (!buffer) return;
        auto& v = voices_[size_t(voice)];
        // A source must be stopped before its buffer can be changed.
        alSourceStop(v.source);
        alSourcei(v.source, AL_BUFFER, ALint(buffer));
        alSourcei(v.source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        // On a stopped source the offset is kept for the next alSourcePlay, so it has to follow
        // the choice of buffer.
        if (offsetSeconds > 0 && std::isfinite(offsetSeconds)) alSourcef(v.source, AL_SEC_OFFSET, offsetSeconds);
        v.started = false;
        v.paused = true;  // started by the first Set
    }

    void Stop(int voice) override {
        if (voice < 0 || voice >= kVoices) return;
        MakeCurrent();
        auto& v = voices_[size_t(voice)];
        alSourceStop(v.source);
        // Detaching the buffer leaves the source empty, ready for the next Play.
        alSourcei(v.source, AL_BUFFER, 0);
        v.started = false;
    }

    void Set(int voice, const VoiceParams& p) override {
        if (lost_ || voice < 0 || voice >= kVoices) return;
        MakeCurrent();
        auto& v = voices_[size_t(voice)];
        alSourcef(v.source, AL_GAIN, std::clamp(p.gain, 0.0f, 4.0f));
        alSourcef(v.source, AL_PITCH, std::clamp(p.pitch, 0.01f, 4.0f));
        const engine::Vector3 r = p.spatial ? p.relativePosition : engine::Vector3{};
        alSource3f(v.source, AL_POSITION, r.x, r.y, -r.z);  // OpenAL looks down -z
        if (lowPass_) {
            // Turns the cut-off into a high-frequency gain: 22000 Hz or more gives 1, which
            // filters nothing, and 5500 Hz gives 0.25.
            const float hf = std::clamp(p.cutoffHz / 22000.0f, 0.0f, 1.0f);
            filterf_(v.filter, AL_LOWPASS_GAIN, 1.0f);
            filterf_(v.filter, AL_LOWPASS_GAINHF, hf);
            // A source takes a copy of the filter's settings when it is attached, so each change
            // needs attaching again.
            alSourcei(v.source, AL_DIRECT_FILTER, ALint(v.filter));
        }
        // Acts only on changes. A voice that is paused from the outset stays unstarted until it is
        // unpaused, and a one-shot that has run out is not started again, because it still counts
        // as started and not paused.
        if (p.paused && v.started && !v.paused) {
            alSourcePause(v.source);
            v.paused = true;
        } else if (!p.paused && (v.paused || !v.started)) {
            alSourcePlay(v.source);
            v.started = true;
            v.paused = false;
        }
    }

    bool Poll() override {
        if (lost_) return false;
        if (disconnectExt_) {
            ALCint connected = 1;
            alcGetIntegerv(device_, ALC_CONNECTED, 1, &connected);
            // Loss is final for this output: from here on Play, Set and Poll return early.
            if (!connected) lost_ = true;
        }
        MakeCurrent();
        alGetError();  // errors of one voice do not carry over
        return !lost_;
    }

    // Produces the next frames on request. A loopback device has no clock of its own, so its sound
    // moves on only through these calls.
    bool Render(float* out, int frames) override {
        if (!loopback_ || !renderSamples_ || frames <= 0) return false;
        MakeCurrent();
        renderSamples_(device_, out, frames);
        return true;
    }

    LPALCRENDERSAMPLESSOFT renderSamples_ = nullptr;

private:
    struct Voice {
        ALuint source = 0;
        ALuint filter = 0;
        bool started = false;
        bool paused = false;
    };
    struct Buffer {
        std::shared_ptr<const engine::PcmData> pcm;  // kept so the address stays unique
        ALuint id = 0;
    };

    // Several outputs may exist at once (a device and a loopback in tests).
    void MakeCurrent() {
        if (alcGetCurrentContext() != context_) alcMakeContextCurrent(context_);
    }

    // Finds or uploads the buffer for a decoded file, keyed by the address of its data. Uploaded
    // buffers stay until the output is destroyed. Returns 0 for empty data or more than two
    // channels.
    ALuint BufferFor(const std::shared_ptr<const engine::PcmData>& pcm) {
        if (auto it = buffers_.find(pcm.get()); it != buffers_.end()) return it->second.id;
        if (pcm->samples.empty() || pcm->channels < 1 || pcm->channels > 2) return 0;
        Buffer b{pcm, 0};
        alGenBuffers(1, &b.id);
        alBufferData(b.id, pcm->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm->samples.data(),
                     ALsizei(pcm->samples.size() * sizeof(int16_t)), pcm->frequency);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &b.id);
            // A failed upload is not stored, so the next Play of the same file tries again.
            return 0;
        }
        buffers_.emplace(pcm.get(), b);
        return b.id;
    }

    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    bool loopback_ = false;
    bool lowPass_ = false;
    bool disconnectExt_ = false;
    bool lost_ = false;
    LPALGENFILTERS genFilters_ = nullptr;
    LPALDELETEFILTERS deleteFilters_ = nullptr;
    LPALFILTERI filteri_ = nullptr;
    LPALFILTERF filterf_ = nullptr;
    std::array<Voice, kVoices> voices_{};
    std::unordered_map<const engine::PcmData*, Buffer> buffers_;
};

}  // namespace

std::unique_ptr<OpenALOutput> OpenALOutput::Open(const std::string& deviceName) {
    ALCdevice* device = alcOpenDevice(deviceName.empty() ? nullptr : deviceName.c_str());
    if (!device) return nullptr;
    auto out = std::make_unique<OpenALOutputImpl>();
    // If Init fails, out is destroyed here and closes the device with it.
    if (!out->Init(device, nullptr, false)) return nullptr;
    return out;
}

std::unique_ptr<OpenALOutput> OpenALOutput::OpenLoopback(int frequency) {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return nullptr;
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!open || !render) return nullptr;
    ALCdevice* device = open(nullptr);
    if (!device) return nullptr;
    // Stereo float matches what Render writes, and HRTF is turned off so the output is plain
    // stereo panning. The final 0 ends the list.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY, frequency, ALC_HRTF_SOFT, ALC_FALSE, 0};
    auto out = std::make_unique<OpenALOutputImpl>();
    // Set after construction because only loopback outputs have it; Render returns false while it
    // is null.
    out->renderSamples_ = render;
    if (!out->Init(device, attributes, true)) return nullptr;
    return out;
}

}  // namespace platform
