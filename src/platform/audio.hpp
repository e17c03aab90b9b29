#pragma once
// The audio middleware facade: events by path ("event:/…") played as instances with
// parameters and 3D positions, buses ("bus:/…"), VCAs ("vca:/…") and snapshots
// ("snapshot:/…"), all described by the bank (asset "audio_bank", see audio_studio.hpp).
//
// Instances are handles carrying a generation: once an instance has been released and has
// ended, its handle is invalid and every call on it does nothing and returns an error result.
// Unknown paths log one warning per path and give an invalid handle or an error result.
// The audio update (Update) runs at the end of every frame.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.hpp"

namespace engine {
class Transform;
}

namespace platform {

enum class AudioResult : int32_t { Ok = 0, InvalidHandle = 1, NotFound = 2, InvalidParameter = 3 };
enum class StopMode : int32_t { AllowFadeout = 0, Immediate = 1 };
enum class PlaybackState : int32_t { Playing = 0, Sustaining = 1, Stopped = 2, Starting = 3, Stopping = 4 };

// A parameter's id: StableHash32 of its name unless the bank gives one.
using ParameterId = uint32_t;

// Handle of one event or snapshot instance (0 is never valid).
struct EventInstance {
    uint64_t handle = 0;
    // True while the installed service still holds the instance.
    bool isValid() const;
    friend bool operator==(const EventInstance&, const EventInstance&) = default;
};

struct EventDescription {
    bool exists = false;
    int32_t lengthMs = 0;
    bool is3D = false;
    bool isOneShot = false;
    bool isSnapshot = false;
};

class IAudioService {
public:
    virtual ~IAudioService() = default;

    // ---- descriptions
    virtual EventDescription GetEventDescription(const std::string& path) = 0;
    virtual AudioResult GetParameterId(const std::string& eventPath, std::string_view name, ParameterId& id) = 0;

    // ---- instances
    virtual EventInstance CreateInstance(const std::string& path) = 0;
    virtual bool IsValid(EventInstance instance) const = 0;
    virtual AudioResult Start(EventInstance instance) = 0;
    virtual AudioResult Stop(EventInstance instance, StopMode mode) = 0;
    // Frees the instance once it has ended (at once when it is not playing).
    virtual AudioResult Release(EventInstance instance) = 0;
    virtual AudioResult KeyOff(EventInstance instance) = 0;
    virtual AudioResult GetPlaybackState(EventInstance instance, PlaybackState& state) const = 0;
    virtual AudioResult SetParameterByID(EventInstance instance, ParameterId id, float value) = 0;
    virtual AudioResult GetParameterByID(EventInstance instance, ParameterId id, float& value) const = 0;
    virtual AudioResult SetParameterByName(EventInstance instance, std::string_view name, float value) = 0;
    virtual AudioResult GetParameterByName(EventInstance instance, std::string_view name, float& value) const = 0;
    virtual AudioResult Set3DAttributes(EventInstance instance, const engine::Vector3& position) = 0;
    virtual AudioResult Get3DAttributes(EventInstance instance, engine::Vector3& position) const = 0;
    virtual AudioResult SetVolume(EventInstance instance, float volume) = 0;
    virtual AudioResult SetPitch(EventInstance instance, float pitch) = 0;
    // The instance follows the transform's position every audio update (no velocity); a
    // destroyed transform leaves it at its last position. nullptr detaches.
    virtual AudioResult AttachInstanceToTransform(EventInstance instance, engine::Transform* transform) = 0;

    // ---- fire and forget: create, (attach / position), start, release
    virtual EventInstance PlayOneShot(const std::string& eventPath) = 0;
    virtual EventInstance PlayOneShot(const std::string& eventPath, const engine::Vector3& position) = 0;
    virtual EventInstance PlayOneShotAttached(const std::string& eventPath, engine::Transform* transform) = 0;

    // ---- buses and VCAs (volumes 0..1 over the base volume; negative counts as 0)
    virtual AudioResult SetBusVolume(const std::string& busPath, float volume) = 0;
    virtual AudioResult GetBusVolume(const std::string& busPath, float& volume) const = 0;
    virtual AudioResult SetBusPaused(const std::string& busPath, bool paused) = 0;
    virtual AudioResult GetBusPaused(const std::string& busPath, bool& paused) const = 0;
    // Stops every instance routed to the bus or a bus below it.
    virtual AudioResult StopAllBusEvents(const std::string& busPath, StopMode mode) = 0;
    virtual AudioResult SetVCAVolume(const std::string& vcaPath, float volume) = 0;
    virtual AudioResult GetVCAVolume(const std::string& vcaPath, float& volume) const = 0;

    // ---- the audio update: advances every instance by the frame's unscaled time.
    virtual void Update() = 0;
};

// The installed service (a RecordingAudioService until another is set).
IAudioService& Audio();
// Installs the service and hooks its update onto the current runtime.
void SetAudio(std::unique_ptr<IAudioService> service);
// Drops the installed service (and its device) without touching the runtime; call after the
// runtime has shut down.
void ShutdownAudio();
// Hooks the installed service's Update onto the current runtime's end of frame (idempotent;
// SetAudio and the audio components' Awake call it, so a fresh runtime gets it too).
void EnsureAudioUpdateHook();

}  // namespace platform
