#pragma once
// Virtual cameras and the brain that drives a camera from them.
//
// A VirtualCamera is a candidate view: its pose is its object's transform, its lens the
// lens settings. A CameraBrain on a camera's object runs after every other late update (or
// in each fixed step), picks the live virtual camera (active and enabled) with the highest
// priority, the most recently activated one on a tie, and writes its pose and lens to the
// camera; when the live one changes it blends from the pose and lens it last wrote over its
// default blend. Without a live virtual camera the camera keeps its own settings. Camera
// shake (impulse.hpp) is added to the camera pose after the brains have run.

#include <cstdint>

#include "engine/camera.hpp"
#include "engine/gameobject.hpp"
#include "engine/math.hpp"

namespace engine {

class VirtualCamera : public Component {
public:
    int priority = 10;
    LensSettings lens;

    // Active and enabled: a candidate for the brains.
    bool isLive() const { return isActiveAndEnabled(); }
    // Increases every time a virtual camera is enabled; the latest wins a priority tie.
    uint64_t activationOrder() const { return activation_; }
    // The lens in range; warns once per virtual camera when it is not.
    LensSettings UsableLens();

    void OnEnable() override;
    void OnDisable() override;
    const char* typeName() const override { return "VirtualCamera"; }

private:
    uint64_t activation_ = 0;
    bool lensWarned_ = false;
};

enum class BlendStyle : int32_t { Cut = 0, EaseInOut = 1 };

struct BlendDefinition {
    BlendStyle style = BlendStyle::EaseInOut;
    float time = 2.0f;  // seconds
};

enum class BrainUpdateMethod : int32_t { LateUpdate = 0, FixedUpdate = 1 };

class CameraBrain : public Component {
public:
    BlendDefinition defaultBlend;
    BrainUpdateMethod updateMethod = BrainUpdateMethod::LateUpdate;

    // The live virtual camera the brain follows (the blend's target), or nullptr.
    VirtualCamera* ActiveVirtualCamera() const { return active_.get(); }
    bool IsBlending() const { return blending_; }
    // The camera this brain drives (on the same object), or nullptr.
    Camera* outputCamera() const { return GetComponent<Camera>(); }

    // One brain step of dt seconds (the camera rig calls it; tests may too).
    void ManualUpdate(float dt);

    void OnEnable() override;
    void OnDisable() override;
    const char* typeName() const override { return "CameraBrain"; }

private:
    struct State {
        Vector3 position;
        Quaternion rotation;
        LensSettings lens;
    };
    VirtualCamera* PickLive() const;
    void Write(Camera& cam, const State& s);

    Ref<VirtualCamera> active_;
    bool blending_ = false;
    float blendElapsed_ = 0.0f;
    float blendDuration_ = 0.0f;
    State from_{};
    State last_{};
    bool hasWritten_ = false;
};

}  // namespace engine
