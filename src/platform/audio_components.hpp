#pragma once
// Scene components of the audio middleware: the listener (the one enabled last is the
// listener), the event emitter (plays an event on its object) and the room (an axis-aligned
// box around its object whose entered notification fires once each time the listener moves
// from outside to inside).

#include <string>
#include <vector>

#include "engine/event.hpp"
#include "engine/gameobject.hpp"
#include "platform/audio.hpp"

namespace platform {

class StudioListener : public engine::Component {
public:
    const char* typeName() const override { return "StudioListener"; }
    // The listener the middleware hears through: the enabled one enabled last, or nullptr.
    static StudioListener* Active();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
};

enum class EmitterGameEvent : int32_t { None = 0, ObjectStart = 1, ObjectDestroy = 2, ObjectEnable = 3, ObjectDisable = 4 };

struct EmitterParameter {
    std::string name;
    float value = 0;
};

class StudioEventEmitter : public engine::Component {
public:
    const char* typeName() const override { return "StudioEventEmitter"; }
    std::string eventPath;
    EmitterGameEvent playEvent = EmitterGameEvent::None;  // ObjectStart or ObjectEnable
    EmitterGameEvent stopEvent = EmitterGameEvent::None;  // ObjectDisable or ObjectDestroy
    bool allowFadeout = true;
    std::vector<EmitterParameter> parameters;

    // Creates (once) and starts the instance: parameters, position, attached to this object.
    void Play();
    // Stops the instance (with fade-out when allowed) and releases it.
    void Stop();
    bool IsPlaying() const;
    void SetParameter(const std::string& name, float value);
    void SetParameter(ParameterId id, float value);
    EventInstance instance() const { return instance_; }

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    EventInstance instance_;
    bool started_ = false;
};

class ResonanceAudioRoom : public engine::Component {
public:
    const char* typeName() const override { return "ResonanceAudioRoom"; }
    std::string roomName;
    engine::Vector3 size{1, 1, 1};  // box centred on the object's position, bounds inclusive
    engine::SerializableEvent<> entered;

    // True when the point lies in the box.
    bool Contains(const engine::Vector3& point) const;
    bool listenerInside() const { return inside_; }

    void Awake() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    bool inside_ = false;
};

}  // namespace platform
