#include "engine/light.hpp"

#include "engine/reflect.hpp"

namespace engine {

namespace {
struct SceneLighting {
    Color ambient{0.212f, 0.227f, 0.259f, 1.0f};
    Ref<Light> sun;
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
}
