#include "platform/audio.hpp"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// Bounds the recording, so a long headless run does not grow without end.
constexpr size_t kMaxRecorded = 4096;

std::unique_ptr<IAudioService>& Installed() {
    static std::unique_ptr<IAudioService> s = std::make_unique<RecordingAudioService>();
    return s;
}
}  // namespace

void RecordingAudioService::PlayOneShot(const std::string& eventPath, const engine::Vector3& position) {
    if (eventPath.empty()) return;
    if (oneShots_.size() >= kMaxRecorded) oneShots_.erase(oneShots_.begin());
    oneShots_.push_back({eventPath, position});
}

void RecordingAudioService::SetBusVolume(const std::string& busPath, float volume) {
    if (!std::isfinite(volume)) return;
    if (busVolumes_.size() >= kMaxRecorded) busVolumes_.erase(busVolumes_.begin());
    busVolumes_.push_back({busPath, std::clamp(volume, 0.0f, 1.0f)});
}

float RecordingAudioService::GetBusVolume(const std::string& busPath) const {
    for (auto it = busVolumes_.rbegin(); it != busVolumes_.rend(); ++it)
        if (it->busPath == busPath) return it->volume;
    return 1.0f;
}

void RecordingAudioService::Clear() {
    oneShots_.clear();
    busVolumes_.clear();
}

IAudioService& Audio() { return *Installed(); }

void SetAudio(std::unique_ptr<IAudioService> service) {
    Installed() = service ? std::move(service) : std::make_unique<RecordingAudioService>();
}

RecordingAudioService& UseRecordingAudio() {
    auto s = std::make_unique<RecordingAudioService>();
    auto& ref = *s;
    Installed() = std::move(s);
    return ref;
}

}  // namespace platform
