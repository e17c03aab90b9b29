#pragma once
// The audio middleware facade: one-shot events by event path at a world position, and bus
// volumes by bus path. The installed implementation is a recording null one (no sound yet);
// tests read what was asked of it.

#include <memory>
#include <string>
#include <vector>

#include "engine/math.hpp"

namespace platform {

class IAudioService {
public:
    virtual ~IAudioService() = default;
    // Plays the event once at the world position. An empty path plays nothing.
    virtual void PlayOneShot(const std::string& eventPath, const engine::Vector3& position) = 0;
    // Volume 0..1 of the bus ("bus:/" is the master bus); values outside are clamped.
    virtual void SetBusVolume(const std::string& busPath, float volume) = 0;
    // The last volume set for the bus, 1 when none was set.
    virtual float GetBusVolume(const std::string& busPath) const = 0;
};

// Records every request and plays nothing.
class RecordingAudioService : public IAudioService {
public:
    struct OneShot {
        std::string eventPath;
        engine::Vector3 position;
    };
    struct BusVolume {
        std::string busPath;
        float volume;
    };

    void PlayOneShot(const std::string& eventPath, const engine::Vector3& position) override;
    void SetBusVolume(const std::string& busPath, float volume) override;
    float GetBusVolume(const std::string& busPath) const override;

    const std::vector<OneShot>& oneShots() const { return oneShots_; }
    const std::vector<BusVolume>& busVolumes() const { return busVolumes_; }
    void Clear();

private:
    std::vector<OneShot> oneShots_;
    std::vector<BusVolume> busVolumes_;
};

// The installed service (a RecordingAudioService until another is set).
IAudioService& Audio();
void SetAudio(std::unique_ptr<IAudioService> service);
// Installs a fresh recording service and returns it (tests).
RecordingAudioService& UseRecordingAudio();

}  // namespace platform
