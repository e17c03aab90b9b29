#pragma once
// Masks: what lies below a mask is seen, and takes pointers, only inside it. `Mask` clips its
// children to its graphic (the graphic's rectangle; the graphic itself is drawn only with
// showMaskGraphic), `RectMask` to its own rectangle. Masks nest: a child is clipped by every
// mask above it. The event system skips a target at a point a mask hides; the renderer asks
// GraphicIsDrawn and UiClipRect.

#include "engine/math.hpp"
#include "engine/ui.hpp"

namespace engine {

class Mask : public Component {
public:
    bool showMaskGraphic = true;
    // The graphic on the same object (nullptr: the mask clips nothing).
    Graphic* graphic() const { return GetComponent<Graphic>(); }
    // Enabled, active, and with a graphic.
    bool MaskEnabled() const { return isActiveAndEnabled() && graphic() != nullptr; }
    void Awake() override { EnsureRectTransform(gameObject()); }
    const char* typeName() const override { return "Mask"; }
};

class RectMask : public Component {
public:
    bool MaskEnabled() const { return isActiveAndEnabled(); }
    void Awake() override { EnsureRectTransform(gameObject()); }
    const char* typeName() const override { return "RectMask"; }
};

// True when the object clips what lies below it (an enabled Mask or RectMask on it).
bool ClipsChildren(const GameObject& go);
// Both facts of one object at once: it clips its children; its own graphics are not drawn.
void MaskState(const GameObject& go, bool& clipsChildren, bool& hidesGraphics);
// A nested canvas that overrides sorting: drawn above the masks of the canvas around it, so
// they do not clip it.
bool EscapesMasks(const GameObject& go);
// The screen bounds of a rectangle seen through the camera (nullptr: overlay).
Rect ScreenBounds(const RectTransform& rt, const Camera* camera);
// The overlap of two rectangles (empty, at the first's corner, when they do not meet).
Rect Intersect(Rect a, Rect b);
// False for the graphic of a Mask that hides it; true otherwise.
bool GraphicIsDrawn(const Graphic& graphic);
// The screen rectangle the masks above the graphic leave visible (their rectangles' screen
// bounds, intersected); false when no mask is above it. An empty rectangle hides everything.
bool UiClipRect(const Graphic& graphic, Rect& screenRect);
// True when a mask above the object hides the screen point (seen through camera; nullptr: overlay).
bool MaskedAt(const GameObject& go, Vector2 screenPoint, const Camera* camera);

}  // namespace engine
