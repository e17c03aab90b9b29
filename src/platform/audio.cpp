/*
 * Holds the one installed audio service in a function-local static and hooks its Update onto the
 * runtime's end of frame, once per runtime. Replacing the service destroys the old one.
 */
#include "platform/audio.hpp"

#include "engine/runtime.hpp"
#include "platform/audio_studio.hpp"

namespace platform {

namespace {
std::unique_ptr<IAudioService>& Installed() {
    static std::unique_ptr<IAudioService> s = std::make_unique<RecordingAudioService>();
    return s;
}
// The runtime's service slot that marks the hook as registered in that runtime.
constexpr char kHookKey = 0;
}  // namespace

bool EventInstance::isValid() const { return handle != 0 && Audio().IsValid(*this); }

IAudioService& Audio() { return *Installed(); }

void EnsureAudioUpdateHook() {
    auto& rt = engine::Runtime::Get();
    if (rt.services.count(&kHookKey)) return;
    // The hook asks Audio() anew each frame, so a service installed later is updated without a
    // second hook.
    const int id = rt.AddEndOfFrameHook([] { Audio().Update(); });
    rt.services[&kHookKey] = std::make_shared<int>(id);
}

void SetAudio(std::unique_ptr<IAudioService> service) {
    Installed() = service ? std::move(service) : std::make_unique<RecordingAudioService>();
    EnsureAudioUpdateHook();
}

void ShutdownAudio() { Installed() = std::make_unique<RecordingAudioService>(); }

// The reference holds only until the next SetAudio or ShutdownAudio destroys the service.
RecordingAudioService& UseRecordingAudio() {
    auto s = std::make_unique<RecordingAudioService>();
    auto& ref = *s;
    SetAudio(std::move(s));
    return ref;
}

}  // namespace platform
