#pragma once
// Lights as data for the renderer: directional, point and spot lights with colour, intensity,
// range, spot angle, shadows and culling mask, and the scene-wide render settings (ambient
// colour, the sun).

#include <cstdint>

#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "engine/quality.hpp"

namespace engine {

enum class LightType { Spot = 0, Directional = 1, Point = 2 };
// Shadows of one light; the same values as the pipeline's main-light shadow switch.
using LightShadows = ShadowMode;

class Light : public Component {
public:
    LightType type = LightType::Point;
    Color color = Color::white();
    float intensity = 1.0f;
    float range = 10.0f;
    // Full cone angle in degrees, for spot lights.
    float spotAngle = 30.0f;
    LightShadows shadows = LightShadows::None;
    int32_t cullingMask = -1;

    // Whether the light reaches objects on the given layer (0..31).
    bool Affects(int layer) const { return layer >= 0 && layer < 32 && (uint32_t(cullingMask) >> layer) & 1u; }
    const char* typeName() const override { return "Light"; }
};

struct RenderSettings {
    static Color ambientLight();
    static void SetAmbientLight(const Color& c);
    // The directional light that stands for the sun; nothing unless set.
    static Light* sun();
    static void SetSun(Light* light);
    // Back to the start values (tests).
    static void ResetForTests();
};

}  // namespace engine
