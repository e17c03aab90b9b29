#pragma once
// Effects on the vertex colours of the graphic on the same object: a two-colour gradient at an
// angle, and a shine, a highlight band that sweeps across while it is on.

#include <cstdint>

#include "engine/ui.hpp"

namespace engine {

// The base of the effects: registers with the object's graphic while enabled.
class BaseMeshEffect : public Component, public IMeshModifier {
public:
    Graphic* graphic() const { return GetComponent<Graphic>(); }
    void OnEnable() override;
    void OnDisable() override;

private:
    Ref<Graphic> attached_;
};

// Multiplies the vertex colours by a blend from color1 to color2 along the direction at angle
// (degrees, counter-clockwise; 0 runs from the left edge to the right, 90 from the bottom up,
// 45 from the bottom-left corner to the top-right one: angles are in the rectangle's unit
// square) over the graphic's rectangle.
class UIGradient : public BaseMeshEffect {
public:
    Color color1 = Color::white();
    Color color2 = Color::black();
    float angle = 0;

    // The blend at a point of the rectangle (its local space): 0 at color1's end, 1 at color2's.
    static float BlendAt(Vector2 point, const Rect& rect, float angleDegrees);
    void ModifyMesh(VertexHelper& vh, const Rect& rect) override;
    uint64_t modifierKey() const override;
    const char* typeName() const override { return "UIGradient"; }
};

// A band of shineColor, bandWidth wide (a fraction of the rectangle along the sweep), that
// moves across the rectangle along the direction at angle in duration seconds, then waits
// delay seconds and sweeps again, while on. Off, the colours are left alone.
class ShineEffect : public BaseMeshEffect {
public:
    Color shineColor{1, 1, 1, 0.6f};
    float bandWidth = 0.25f;
    float angle = 0;
    float duration = 1.0f;
    float delay = 0.5f;
    bool ignoreTimeScale = true;

    bool isOn() const { return on_; }
    // Switches the sweep on (from the start) or off.
    void SetShineOn(bool on);
    // Where the band's centre is: -bandWidth / 2 before the sweep, 1 + bandWidth / 2 after it.
    float location() const { return location_; }
    void SetLocation(float l) { location_ = l; }

    void Update() override;
    void ModifyMesh(VertexHelper& vh, const Rect& rect) override;
    uint64_t modifierKey() const override;
    const char* typeName() const override { return "ShineEffect"; }

private:
    bool on_ = false;
    float location_ = 0;
    float waited_ = 0;
};

}  // namespace engine
