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
    // The sky drawn behind cameras that clear to the skybox: a gradient from the ground colour
    // below the horizon through the horizon colour to the top colour. Without one (the start)
    // those cameras clear to their background colour.
    struct Sky {
        Color top;
        Color horizon;
        Color ground;
    };
    static bool skyGradient();
    static Sky sky();
    static void SetSkyGradient(const Sky& sky);
    static void ClearSkyGradient();
    // The directional light that stands for the sun; nothing unless set.
    static Light* sun();
    static void SetSun(Light* light);
    // Back to the start values (tests).
    static void ResetForTests();
};

// A scene's lighting environment: while enabled, the ambient colour, the sky gradient and the
// sun (its main directional light, when set) are the render settings; disabling it puts the
// start values back.
class EnvironmentLighting : public Component {
public:
    Color ambientLight{0.212f, 0.227f, 0.259f, 1.0f};
    Color skyTop{0.25f, 0.45f, 0.8f, 1.0f};
    Color skyHorizon{0.75f, 0.82f, 0.9f, 1.0f};
    Color skyGround{0.3f, 0.28f, 0.25f, 1.0f};
    Ref<Light> sun;

    void OnEnable() override;
    void OnDisable() override;
    const char* typeName() const override { return "EnvironmentLighting"; }
};

}  // namespace engine
