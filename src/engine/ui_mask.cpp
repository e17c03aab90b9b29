/*
 * Answers which parts of the interface masks hide. MaskState reads one object's components;
 * UiClipRect and MaskedAt walk from an object up through its parents, applying that test to each
 * ancestor and stopping at a canvas that escapes. The first yields a screen rectangle, the second
 * tests one point. Nothing is cached, so a changed mask or parent counts at the next call.
 */
#include "engine/ui_mask.hpp"

#include <algorithm>
#include <limits>

#include "engine/reflect.hpp"
#include "engine/transform.hpp"
#include "engine/ui_detail.hpp"

namespace engine {

void MaskState(const GameObject& go, bool& clipsChildren, bool& hidesGraphics) {
    clipsChildren = hidesGraphics = false;
    for (auto& c : go.components()) {
        if (auto* m = ui_detail::FastCast<Mask>(c.get()); m && m->MaskEnabled()) {
            clipsChildren = true;
            hidesGraphics = hidesGraphics || !m->showMaskGraphic;
        } else if (auto* r = ui_detail::FastCast<RectMask>(c.get()); r && r->MaskEnabled()) {
            clipsChildren = true;
        }
    }
}

bool ClipsChildren(const GameObject& go) {
    bool clips = false, hides = false;
    MaskState(go, clips, hides);
    return clips;
}

bool EscapesMasks(const GameObject& go) {
    if (!go.ParentObject()) return false;
    const Canvas* c = ui_detail::FastGet<Canvas>(go);
    return c && c->enabled() && c->overrideSorting;
}

bool GraphicIsDrawn(const Graphic& graphic) {
    const Mask* m = graphic.GetComponent<Mask>();
    return !(m && m->MaskEnabled() && !m->showMaskGraphic);
}

Rect ScreenBounds(const RectTransform& rt, const Camera* camera) {
    Vector3 c[4];
    rt.GetWorldCorners(c);
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Inverted infinite bounds let the first corner replace both ends. All four corners are needed
    // because a rotated rectangle can have any of them outermost.
    Vector2 lo{inf, inf}, hi{-inf, -inf};
    for (const Vector3& w : c) {
        const Vector2 s = RectTransformUtility::WorldToScreenPoint(camera, w);
        lo = {std::min(lo.x, s.x), std::min(lo.y, s.y)};
        hi = {std::max(hi.x, s.x), std::max(hi.y, s.y)};
    }
    return Rect::MinMaxRect(lo.x, lo.y, hi.x, hi.y);
}

Rect Intersect(Rect a, Rect b) {
    const float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
    const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    // Clamping keeps the size from going negative: x spans 0..10 and 20..30 give x0 = 20, x1 = 10,
    // hence zero width at 20.
    return Rect::MinMaxRect(x0, y0, std::max(x0, x1), std::max(y0, y1));
}

bool UiClipRect(const Graphic& graphic, Rect& out) {
    const Canvas* canvas = graphic.canvas();
    const Camera* camera = canvas ? canvas->eventCamera() : nullptr;
    bool any = false;
    for (const GameObject* o = &graphic.gameObject(); o; o = o->ParentObject()) {
        // The starting object is skipped, since a mask clips what lies below it, not its own
        // graphic.
        if (o != &graphic.gameObject() && ClipsChildren(*o)) {
            if (const auto* rt = o->GetComponent<RectTransform>()) {
                const Rect r = ScreenBounds(*rt, camera);
                // The first mask assigns rather than intersects, so whatever the caller left in
                // out is not read.
                out = any ? Intersect(out, r) : r;
                any = true;
            }
        }
        // Tested after clipping, so a mask on the escaping canvas itself still applies to its
        // descendants.
        if (EscapesMasks(*o)) break;
    }
    return any;
}

bool MaskedAt(const GameObject& go, Vector2 p, const Camera* camera) {
    for (const GameObject* o = &go; o; o = o->ParentObject()) {
        if (o != &go && ClipsChildren(*o)) {
            const auto* rt = o->GetComponent<RectTransform>();
            // Tests the actual rectangle, not its screen bounds, so a rotated mask can hide a
            // point that UiClipRect's rectangle includes.
            if (rt && !RectTransformUtility::RectangleContainsScreenPoint(*rt, p, camera)) return true;
        }
        if (EscapesMasks(*o)) break;
    }
    return false;
}

}  // namespace engine

using QmMask = engine::Mask;
QM_REFLECT(QmMask) {
    engine::reflect::Type<engine::Mask>("Mask").Base<engine::Component>().Field(
        "showMaskGraphic", &engine::Mask::showMaskGraphic);
}
using QmRectMask = engine::RectMask;
QM_REFLECT(QmRectMask) {
    engine::reflect::Type<engine::RectMask>("RectMask").Base<engine::Component>();
}
