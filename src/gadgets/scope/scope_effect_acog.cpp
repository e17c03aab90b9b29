#include "gadgets/scope/scope_effect_acog.hpp"

#include "engine/log.hpp"
#include "engine/time.hpp"

namespace quelmark::gadgets {

void ScopeEffectAcog::Limited(engine::Camera& camera, float interval, float dt) {
    if (camera.enabled()) camera.SetEnabled(false);
    fpsTime = interval;
    if (fpsTimer < fpsTime) fpsTimer += dt;
    // Sums of equal frame times fall an ulp short of their multiple: a millionth of the
    // interval counts as reached, so a steady frame rate renders on exactly every n-th frame.
    if (fpsTimer >= fpsTime * (1.0f - 1e-5f)) {
        camera.Render();
        fpsTimer = 0;
    }
}

void ScopeEffectAcog::Update() {
    if (!allowScopeEffect) return;
    engine::Camera* camera = scopeCamera.get();
    if (!camera) return;
    const float dt = engine::Time::deltaTime();
    if (dt <= 0) return;
    switch (cameraFPS.limit) {
        case ScopeRenderLimit::None:
            if (!camera->enabled()) camera->SetEnabled(true);
            break;
        case ScopeRenderLimit::Half:
            Limited(*camera, dt / 0.5f, dt);
            break;
        case ScopeRenderLimit::Quarter:
            Limited(*camera, dt / 0.25f, dt);
            break;
        case ScopeRenderLimit::Fixed:
            if (cameraFPS.fixedFPS > 0) {
                Limited(*camera, 1.0f / cameraFPS.fixedFPS, dt);
            } else {
                if (cameraFPS.fixedFPS != reportedFPS_) {
                    reportedFPS_ = cameraFPS.fixedFPS;
                    engine::Debug::LogErrorf("(ScopeEffectAcog) {}: fixed render rate {} is not above 0; rendering at half rate",
                                             gameObject().GetName(), cameraFPS.fixedFPS);
                }
                Limited(*camera, dt / 0.5f, dt);
            }
            break;
    }
}

}  // namespace quelmark::gadgets
