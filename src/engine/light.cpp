/*
 * Keeps one process-wide set of lighting values behind RenderSettings' static functions and
 * registers the light components' fields for reflection. An enabled EnvironmentLighting copies its
 * values into that set, and disabling it puts defaults back. The copy happens on enabling, so
 * later changes to the component's fields do not reach the settings by themselves.
 */
#include "engine/light.hpp"

#include "engine/reflect.hpp"

namespace engine {

namespace {
struct SceneLighting {
    // These initial values are also what ResetForTests and OnDisable go back to.
    Color ambient{0.212f, 0.227f, 0.259f, 1.0f};
    Ref<Light> sun;
    bool hasSky = false;
    RenderSettings::Sky sky;
};
SceneLighting& L() {
    static SceneLighting s;
    return s;
}
}  // namespace

Color RenderSettings::ambientLight() { return L().ambient; }
void RenderSettings::SetAmbientLight(const Color& c) { L().ambient = c; }
Light* RenderSettings::sun() { return L().sun.get(); }
void RenderSettings::SetSun(Light* light) { L().sun = Ref<Light>(light); }
void RenderSettings::ResetForTests() { L() = SceneLighting(); }
bool RenderSettings::skyGradient() { return L().hasSky; }
RenderSettings::Sky RenderSettings::sky() { return L().sky; }
void RenderSettings::SetSkyGradient(const Sky& sky) {
    L().sky = sky;
    L().hasSky = true;
}
// Only the flag drops; sky() still returns the last colours, so check skyGradient() first.
void RenderSettings::ClearSkyGradient() { L().hasSky = false; }

void EnvironmentLighting::OnEnable() {
    RenderSettings::SetAmbientLight(ambientLight);
    RenderSettings::SetSkyGradient({skyTop, skyHorizon, skyGround});
    // Without a sun of its own, the component leaves the current one in place.
    if (Light* l = sun.get()) RenderSettings::SetSun(l);
}

void EnvironmentLighting::OnDisable() {
    // A fresh instance supplies the start colour; what was set before OnEnable is not remembered.
    const SceneLighting start;
    RenderSettings::SetAmbientLight(start.ambient);
    RenderSettings::ClearSkyGradient();
    // Clears the sun only if it is still this component's, so one set by other code since then
    // survives.
    if (sun.get() && RenderSettings::sun() == sun.get()) RenderSettings::SetSun(nullptr);
}

}  // namespace engine

using QmLight = engine::Light;
QM_REFLECT(QmLight) {
    using engine::Light;
    engine::reflect::Type<Light>("Light")
        .Base<engine::Component>()
        .Field("type", &Light::type)
        .Field("color", &Light::color)
        .Field("intensity", &Light::intensity)
        .Field("range", &Light::range)
        .Field("spotAngle", &Light::spotAngle)
        .Field("shadows", &Light::shadows)
        .Field("cullingMask", &Light::cullingMask);
    engine::reflect::Type<engine::EnvironmentLighting>("EnvironmentLighting")
        .Base<engine::Component>()
        .Field("ambientLight", &engine::EnvironmentLighting::ambientLight)
        .Field("skyTop", &engine::EnvironmentLighting::skyTop)
        .Field("skyHorizon", &engine::EnvironmentLighting::skyHorizon)
        .Field("skyGround", &engine::EnvironmentLighting::skyGround)
        .Field("sun", &engine::EnvironmentLighting::sun);
}
