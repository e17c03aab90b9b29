#pragma once
// The picture inside a magnifying scope, rendered by a second camera whose render rate is
// limited to save frame time on phones: every frame (none), at half or a quarter of the present
// frame rate, or at a fixed rate. A limited camera stays disabled and is asked for a render
// (Render()) when the accumulated time reaches the interval. Nothing runs until the effect is
// allowed; disabling the component disallows it.

#include <cstdint>

#include "engine/camera.hpp"
#include "engine/gameobject.hpp"

namespace quelmark::gadgets {

enum class ScopeRenderLimit : int32_t { None = 0, Half = 1, Quarter = 2, Fixed = 3 };

// The render-rate setting of a scope model.
struct ScopeCameraFPS {
    ScopeRenderLimit limit = ScopeRenderLimit::None;
    // Frames per second of the fixed kind; 0 or below is logged and the half rate used.
    float fixedFPS = 30;
};

class ScopeEffectAcog : public engine::Component {
public:
    engine::Ref<engine::Camera> scopeCamera;
    ScopeCameraFPS cameraFPS;
    bool allowScopeEffect = false;
    float fpsTimer = 0;
    float fpsTime = 0;

    // Bound to the scope's aim events.
    void ToggleScopeEffect(bool toggle) { allowScopeEffect = toggle; }
    void OnDisable() override { allowScopeEffect = false; }
    void Update() override;
    const char* typeName() const override { return "ScopeEffectAcog"; }

private:
    void Limited(engine::Camera& camera, float interval, float dt);
    // The bad fixed rate last reported (so a steady bad value is logged once).
    float reportedFPS_ = 1;
};

}  // namespace quelmark::gadgets
