/*
 * Recolours the vertices of a graphic's mesh after it has been built: one effect multiplies in a
 * two-colour blend, the other mixes in a moving highlight. While enabled, an effect sits in the
 * modifier list of its graphic, whose geometry() hashes modifierKey() and calls ModifyMesh() when
 * it has to rebuild. An effect value that ModifyMesh() reads therefore has to be in the key too,
 * or a change to it stays unseen. Both effects place a vertex with AlongDirection().
 */
#include "engine/ui_effects.hpp"

#include <algorithm>
#include <cmath>

#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "engine/ui_detail.hpp"

namespace engine {

using ui_detail::KeyHash;

void BaseMeshEffect::OnEnable() {
    if (Graphic* g = graphic()) {
        g->AddMeshModifier(this);
        attached_ = g;
    }
}

void BaseMeshEffect::OnDisable() {
    // Uses the graphic stored by OnEnable, not a fresh lookup, so the pointer leaves the same list
    // it was put in.
    if (Graphic* g = attached_.get()) g->RemoveMeshModifier(this);
    attached_.reset();
}

namespace {
// The position of a point along the direction across the rectangle, 0 at the start, 1 at the
// end. The angle is taken in the rectangle's unit square, so 45 degrees runs corner to corner.
float AlongDirection(Vector2 p, const Rect& r, float angleDegrees) {
    const float a = std::isfinite(angleDegrees) ? angleDegrees * Mathf::Deg2Rad : 0.0f;
    const Vector2 d{std::cos(a), std::sin(a)};
    if (std::fabs(r.width) <= 1e-6f || std::fabs(r.height) <= 1e-6f) return 0.5f;
    const Vector2 u{(p.x - r.x) / r.width - 0.5f, (p.y - r.y) / r.height - 0.5f};
    // Half the unit square's extent along d, which scales the outermost corners to -1 and 1. At 45
    // degrees it is about 0.707, and the top-right corner (0.5, 0.5) projects to 0.707, giving (1
    // + 1) / 2 = 1.
    const float half = (std::fabs(d.x) + std::fabs(d.y)) * 0.5f;
    return ((u.x * d.x + u.y * d.y) / half + 1.0f) * 0.5f;
}

Color32 Multiply(Color32 v, Color c) {
    return ToColor32({v.r / 255.0f * c.r, v.g / 255.0f * c.g, v.b / 255.0f * c.b, v.a / 255.0f * c.a});
}
}  // namespace

float UIGradient::BlendAt(Vector2 point, const Rect& rect, float angleDegrees) {
    return Mathf::Clamp01(AlongDirection(point, rect, angleDegrees));
}

void UIGradient::ModifyMesh(VertexHelper& vh, const Rect& rect) {
    if (!isActiveAndEnabled()) return;
    for (UIVertex& v : vh.vertices()) {
        const float t = BlendAt({v.position.x, v.position.y}, rect, angle);
        v.color = Multiply(v.color, Color::Lerp(color1, color2, t));
    }
}

uint64_t UIGradient::modifierKey() const {
    KeyHash k;
    k.Add(isActiveAndEnabled()).Add(color1.r).Add(color1.g).Add(color1.b).Add(color1.a);
    k.Add(color2.r).Add(color2.g).Add(color2.b).Add(color2.a).Add(angle);
    return k.h;
}

void ShineEffect::SetShineOn(bool on) {
    if (on == on_) return;
    on_ = on;
    location_ = -std::max(bandWidth, 0.0f) * 0.5f;
    waited_ = 0;
}

void ShineEffect::Update() {
    if (!on_) return;
    const float dt = ignoreTimeScale ? Time::unscaledDeltaTime() : Time::deltaTime();
    const float half = std::max(bandWidth, 0.0f) * 0.5f;
    // The centre travels the rectangle plus half a band at each end. With bandWidth 0.25 it goes
    // from -0.125 to 1.125, a span of 1.25.
    const float span = 1.0f + 2.0f * half;
    if (location_ >= 1.0f + half) {
        waited_ += dt;
        if (waited_ < delay) return;
        waited_ = 0;
        location_ = -half;
        return;
    }
    // A duration of zero or less jumps straight to the end, where the delay then runs.
    location_ = duration > 0 ? std::min(location_ + dt / duration * span, 1.0f + half) : 1.0f + half;
}

void ShineEffect::ModifyMesh(VertexHelper& vh, const Rect& rect) {
    if (!on_ || !isActiveAndEnabled()) return;
    const float half = std::max(bandWidth, 1e-4f) * 0.5f;
    for (UIVertex& v : vh.vertices()) {
        const float t = AlongDirection({v.position.x, v.position.y}, rect, angle);
        // The strength is 1 at the band's centre and falls linearly to 0 at half a band away. The
        // floor on half above keeps this division finite for a zero width.
        const float k = Mathf::Clamp01(1.0f - std::fabs(t - location_) / half) * Mathf::Clamp01(shineColor.a);
        if (k <= 0) continue;
        const Color base = ToColor(v.color);
        v.color = ToColor32({base.r + (shineColor.r - base.r) * k, base.g + (shineColor.g - base.g) * k,
                             base.b + (shineColor.b - base.b) * k, base.a});
    }
}

uint64_t ShineEffect::modifierKey() const {
    KeyHash k;
    k.Add(on_ && isActiveAndEnabled()).Add(location_).Add(angle).Add(bandWidth);
    k.Add(shineColor.r).Add(shineColor.g).Add(shineColor.b).Add(shineColor.a);
    return k.h;
}

}  // namespace engine

using QmUIGradient = engine::UIGradient;
QM_REFLECT(QmUIGradient) {
    using T = engine::UIGradient;
    engine::reflect::Type<T>("UIGradient")
        .Base<engine::Component>()
        .Field("color1", &T::color1)
        .Field("color2", &T::color2)
        .Field("angle", &T::angle);
}
using QmShineEffect = engine::ShineEffect;
QM_REFLECT(QmShineEffect) {
    using T = engine::ShineEffect;
    engine::reflect::Type<T>("ShineEffect")
        .Base<engine::Component>()
        .Field("shineColor", &T::shineColor)
        .Field("bandWidth", &T::bandWidth)
        .Field("angle", &T::angle)
        .Field("duration", &T::duration)
        .Field("delay", &T::delay)
        .Field("ignoreTimeScale", &T::ignoreTimeScale);
}
