/*
 * Turns a camera's transform, lens and viewport rectangle into matrices, coordinate conversions
 * and picking rays, and registers the camera types for reflection. Each projection first passes
 * the lens through UsableLens, which works on a corrected copy, while Awake and Render write the
 * corrections back into the camera. Sizes flow from targetSize through pixelRect to aspect, so a
 * viewport or target change shows up in the next call without any cached state. Render draws
 * nothing itself: it raises a request that TakeRenderRequest hands over once.
 */
#include "engine/camera.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>

#include <fmt/format.h>

#include "engine/application.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/render_data.hpp"
#include "engine/transform.hpp"

namespace engine {

namespace {
// The upper limit keeps half the field of view at 89.5 degrees or less, short of 90, where the
// tangent used by the projections has no finite value.
constexpr float kMinFov = 1e-5f, kMaxFov = 179.0f;
constexpr float kMinNear = 0.01f, kMinDepthRange = 0.01f;
constexpr float kMinOrthoSize = 1e-3f;
// |w| below this counts as "on the camera plane"; the point is projected as if it lay this
// far in front, so it lands far outside the view on the side it lies on, never at infinity.
constexpr float kPlaneEpsilon = 1e-6f;

// Atomic, so cameras constructed on different threads still get distinct numbers. The first camera
// gets 1.
std::atomic<uint64_t> g_cameraCreation{0};

bool Finite(float f) { return std::isfinite(f); }
float FiniteOr(float f, float fallback) { return Finite(f) ? f : fallback; }
}  // namespace

// Corrects the lens in place and returns a list of the changes, empty when nothing was wrong.
// Non-finite values are replaced first, because a NaN would pass every range comparison below.
std::string LensSettings::Sanitize() {
    std::string what;
    auto note = [&](const char* field, float from, float to) {
        if (!what.empty()) what += ", ";
        what += fmt::format("{} {} -> {}", field, from, to);
    };
    const LensSettings defaults;
    auto fix = [&](float& v, const char* name, float fallback) {
        if (!Finite(v)) note(name, v, fallback), v = fallback;
    };
    fix(fieldOfView, "fieldOfView", defaults.fieldOfView);
    fix(nearClipPlane, "nearClipPlane", defaults.nearClipPlane);
    fix(farClipPlane, "farClipPlane", defaults.farClipPlane);
    fix(orthographicSize, "orthographicSize", defaults.orthographicSize);
    if (fieldOfView < kMinFov || fieldOfView > kMaxFov) {
        float to = Mathf::Clamp(fieldOfView, kMinFov, kMaxFov);
        note("fieldOfView", fieldOfView, to);
        fieldOfView = to;
    }
    if (nearClipPlane < kMinNear) note("nearClipPlane", nearClipPlane, kMinNear), nearClipPlane = kMinNear;
    // Must follow the near plane's correction, since the minimum is measured from it: near -1 and
    // far 0 become near 0.01 and far 0.02.
    if (farClipPlane < nearClipPlane + kMinDepthRange) {
        float to = nearClipPlane + kMinDepthRange;
        note("farClipPlane", farClipPlane, to);
        farClipPlane = to;
    }
    if (orthographicSize < kMinOrthoSize)
        note("orthographicSize", orthographicSize, kMinOrthoSize), orthographicSize = kMinOrthoSize;
    return what;
}

// The braces fill the fields by position, so the order here must match the declaration order in
// LensSettings.
LensSettings LensSettings::Lerp(const LensSettings& a, const LensSettings& b, float t) {
    return {Mathf::Lerp(a.fieldOfView, b.fieldOfView, t), Mathf::Lerp(a.nearClipPlane, b.nearClipPlane, t),
            Mathf::Lerp(a.farClipPlane, b.farClipPlane, t), Mathf::Lerp(a.orthographicSize, b.orthographicSize, t)};
}

// ---------------------------------------------------------------- camera

Camera::Camera() : creation_(++g_cameraCreation) {}

// Writes the corrected lens back and sets lensWarned_, so UsableLens does not repeat the warning.
void Camera::Awake() {
    LensSettings l = lens();
    std::string what = l.Sanitize();
    if (!what.empty()) {
        Debug::LogWarningf("Camera '{}': lens out of range, clamped ({})", GetName(), what);
        lensWarned_ = true;
        SetLens(l);
    }
}

void Camera::SetLens(const LensSettings& l) {
    fieldOfView = l.fieldOfView;
    nearClipPlane = l.nearClipPlane;
    farClipPlane = l.farClipPlane;
    orthographicSize = l.orthographicSize;
}

// Leaves the camera's own fields alone, so a bad value set from code stays visible there until
// Render clamps it. Projections may call this many times per frame, hence the warning is given
// only while lensWarned_ is unset.
LensSettings Camera::UsableLens() const {
    LensSettings l = lens();
    std::string what = l.Sanitize();
    if (!what.empty() && !lensWarned_) {
        lensWarned_ = true;
        Debug::LogWarningf("Camera '{}': lens out of range, clamped ({})", GetName(), what);
    }
    return l;
}

// Among enabled cameras tagged MainCamera the earliest created wins, whatever order the search
// returns them in. Gives nullptr when there is none.
Camera* Camera::main() {
    Camera* best = nullptr;
    for (Camera* c : FindObjectsOfType<Camera>())
        if (c->enabled() && c->gameObject().CompareTag("MainCamera") && (!best || c->creation_ < best->creation_))
            best = c;
    return best;
}

// Sorted by ascending depth. The creation number settles ties, as std::sort alone does not keep
// equal elements in order.
std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    for (Camera* c : FindObjectsOfType<Camera>())
        if (c->enabled()) out.push_back(c);
    std::sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) {
        if (a->depth != b->depth) return a->depth < b->depth;
        return a->creation_ < b->creation_;
    });
    return out;
}

// Copies the view settings only. Creation order, warning flags, render count and a pending request
// remain this camera's own, and the transform is not touched.
void Camera::CopyFrom(const Camera& o) {
    if (&o == this) return;
    fieldOfView = o.fieldOfView;
    nearClipPlane = o.nearClipPlane;
    farClipPlane = o.farClipPlane;
    orthographic = o.orthographic;
    orthographicSize = o.orthographicSize;
    rect = o.rect;
    depth = o.depth;
    cullingMask = o.cullingMask;
    clearFlags = o.clearFlags;
    backgroundColor = o.backgroundColor;
    targetTexture = o.targetTexture;
    renderPostProcessing = o.renderPostProcessing;
}

void Camera::Render() {
    if (!hasPixels()) {
        if (!emptyWarned_)
            Debug::LogWarningf("Camera '{}' has no pixels to render into (empty viewport or target); render skipped",
                               GetName());
        emptyWarned_ = true;
        return;
    }
    // Rearms the warning, so it appears once for each stretch of skipped renders.
    emptyWarned_ = false;
    SetLens(UsableLens());  // a lens set out of range from code is clamped in place
    // The counter rises with each accepted call, but the request is a flag: two calls before the
    // next TakeRenderRequest count as 2 and are handed over as one.
    ++renderCount_;
    renderRequested_ = true;
}

bool Camera::TakeRenderRequest() {
    const bool r = renderRequested_;
    renderRequested_ = false;
    return r;
}

// A target texture that is not created yet counts as 0 by 0, which makes hasPixels false and
// Render skip.
Vector2 Camera::targetSize() const {
    if (targetTexture) {
        if (!targetTexture->IsCreated()) return {0, 0};
        return {float(std::max(targetTexture->width, 0)), float(std::max(targetTexture->height, 0))};
    }
    return {float(std::max(Screen::width(), 0)), float(std::max(Screen::height(), 0))};
}

// Clamps the edges rather than the size, so a part outside the target is cut off, not shifted in:
// x -0.25 with width 1 on a 1000 pixel target covers 0 to 750. The right and top edges never fall
// below the left and bottom ones, so no size is negative.
Rect Camera::pixelRect() const {
    const Vector2 size = targetSize();
    const float x0 = Mathf::Clamp01(FiniteOr(rect.x, 0.0f));
    const float y0 = Mathf::Clamp01(FiniteOr(rect.y, 0.0f));
    const float x1 = Mathf::Clamp(FiniteOr(rect.x + rect.width, 1.0f), x0, 1.0f);
    const float y1 = Mathf::Clamp(FiniteOr(rect.y + rect.height, 1.0f), y0, 1.0f);
    return {x0 * size.x, y0 * size.y, (x1 - x0) * size.x, (y1 - y0) * size.y};
}

int Camera::pixelWidth() const { return Mathf::RoundToInt(pixelRect().width); }
int Camera::pixelHeight() const { return Mathf::RoundToInt(pixelRect().height); }

bool Camera::hasPixels() const {
    const Rect r = pixelRect();
    return r.width > 0.0f && r.height > 0.0f;
}

// An empty viewport reports 1, which keeps the divisions in the projection code defined.
float Camera::aspect() const {
    const Rect r = pixelRect();
    return r.width > 0.0f && r.height > 0.0f ? r.width / r.height : 1.0f;
}

// Uses unit scale instead of the transform's, so a scaled object does not distort the view.
Matrix4x4 Camera::cameraToWorldMatrix() const {
    return Matrix4x4::TRS(transform().position(), transform().rotation(), Vector3::one());
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    // Inverse of a rotation and translation: R^T and -R^T p.
    const Quaternion inv = Quaternion::Inverse(transform().rotation());
    Matrix4x4 m = Matrix4x4::Rotate(inv);
    // The negated position is rotated into camera space: an unrotated camera at (0, 0, -10) sees
    // the world origin at (0, 0, 10), with +z pointing forward.
    const Vector3 t = inv * -transform().position();
    m(0, 3) = t.x, m(1, 3) = t.y, m(2, 3) = t.z;
    return m;
}

// Maps the near plane to depth 0 and the far plane to depth 1.
Matrix4x4 Camera::projectionMatrix() const {
    const LensSettings l = UsableLens();
    const float a = aspect(), n = l.nearClipPlane, f = l.farClipPlane;
    Matrix4x4 p;
    if (orthographic) {
        p(0, 0) = 1.0f / (l.orthographicSize * a);
        p(1, 1) = 1.0f / l.orthographicSize;
        p(2, 2) = 1.0f / (f - n);
        p(2, 3) = -n / (f - n);
        p(3, 3) = 1.0f;
    } else {
        const float cot = 1.0f / Mathf::Tan(l.fieldOfView * 0.5f * Mathf::Deg2Rad);
        p(0, 0) = cot / a;
        p(1, 1) = cot;
        // The last row makes w equal to the view depth z. With near 1 and far 101 the two depth
        // terms are 1.01 and -1.01: z = 1 gives 0, and z = 101 gives 101, which the division by w
        // turns into 1.
        p(2, 2) = f / (f - n);
        p(2, 3) = -n * f / (f - n);
        p(3, 2) = 1.0f;
    }
    return p;
}

// Returns 0 to 1 across the view with 0.5 at the centre, and the depth along the view axis in z.
// With a 90 degree lens and aspect 2, camera-space (4, 1, 4) has half extents 8 and 4 and gives
// (0.75, 0.625, 4).
Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    const LensSettings l = UsableLens();
    const Vector3 v = Quaternion::Inverse(transform().rotation()) * (world - transform().position());
    float hx, hy;  // half extents of the view at v.z (perspective) or overall (orthographic)
    if (orthographic) {
        hy = l.orthographicSize;
        hx = hy * aspect();
    } else {
        float w = v.z;
        if (Mathf::Abs(w) < kPlaneEpsilon) w = w < 0.0f ? -kPlaneEpsilon : kPlaneEpsilon;
        hy = Mathf::Tan(l.fieldOfView * 0.5f * Mathf::Deg2Rad) * w;
        hx = hy * aspect();
    }
    Vector3 out{0.5f + 0.5f * v.x / hx, 0.5f + 0.5f * v.y / hy, v.z};
    // Input that overflows or is not finite ends at the view's centre instead of spreading NaN to
    // callers.
    if (!Finite(out.x)) out.x = 0.5f;
    if (!Finite(out.y)) out.y = 0.5f;
    return out;
}

Vector3 Camera::ViewportToScreenPoint(Vector3 vp) const {
    const Rect r = pixelRect();
    return {r.x + vp.x * r.width, r.y + vp.y * r.height, vp.z};
}

// With no width or height there is nothing to divide by, so that axis reports the centre.
Vector3 Camera::ScreenToViewportPoint(Vector3 s) const {
    const Rect r = pixelRect();
    return {r.width > 0.0f ? (s.x - r.x) / r.width : 0.5f, r.height > 0.0f ? (s.y - r.y) / r.height : 0.5f, s.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }

// Reverses WorldToViewportPoint, taking vp.z as the depth in front of the camera. In perspective
// the extents shrink with depth, so a z of 0 returns the camera position for any x and y.
Vector3 Camera::ViewportToWorldPoint(Vector3 vp) const {
    const LensSettings l = UsableLens();
    float hx, hy;
    if (orthographic) {
        hy = l.orthographicSize;
    } else {
        hy = Mathf::Tan(l.fieldOfView * 0.5f * Mathf::Deg2Rad) * vp.z;
    }
    hx = hy * aspect();
    const Vector3 local{(vp.x * 2.0f - 1.0f) * hx, (vp.y * 2.0f - 1.0f) * hy, vp.z};
    return transform().position() + transform().rotation() * local;
}

Vector3 Camera::ScreenToWorldPoint(Vector3 s) const { return ViewportToWorldPoint(ScreenToViewportPoint(s)); }

// Ignores vp.z and starts the ray on the near plane. A zero direction tells the caller that the
// camera has no pixels.
Ray Camera::ViewportPointToRay(Vector3 vp) const {
    if (!hasPixels()) return {transform().position(), Vector3::zero()};
    const float n = UsableLens().nearClipPlane;
    const Vector3 origin = ViewportToWorldPoint({vp.x, vp.y, n});
    if (orthographic) return {origin, transform().forward()};
    // The near plane is at least 0.01 away after Sanitize, so this difference is never a zero
    // vector.
    return {origin, (origin - transform().position()).normalized()};
}

Ray Camera::ScreenPointToRay(Vector3 s) const { return ViewportPointToRay(ScreenToViewportPoint(s)); }

}  // namespace engine

// ---------------------------------------------------------------- registration

using QmLensSettings = engine::LensSettings;
// The alias gives the macro a plain identifier to build the function name QmReflect_QmLensSettings
// from; a qualified name with :: could not be part of one.
QM_REFLECT(QmLensSettings) {
    using T = engine::LensSettings;
    engine::reflect::Type<T>("LensSettings")
        .Field("fieldOfView", &T::fieldOfView)
        .Field("nearClipPlane", &T::nearClipPlane)
        .Field("farClipPlane", &T::farClipPlane)
        .Field("orthographicSize", &T::orthographicSize);
}
using QmCamera = engine::Camera;
QM_REFLECT(QmCamera) {
    using T = engine::Camera;
    engine::reflect::Type<T>("Camera")
        .Base<engine::Component>()
        .Field("fieldOfView", &T::fieldOfView)
        .Field("nearClipPlane", &T::nearClipPlane)
        .Field("farClipPlane", &T::farClipPlane)
        .Field("orthographic", &T::orthographic)
        .Field("orthographicSize", &T::orthographicSize)
        .Field("rect", &T::rect)
        .Field("depth", &T::depth)
        .Field("cullingMask", &T::cullingMask)
        .Field("clearFlags", &T::clearFlags)
        .Field("backgroundColor", &T::backgroundColor)
        .Field("renderPostProcessing", &T::renderPostProcessing)
        .Method("Render", &T::Render);
}
using QmOcclusionCulling = engine::OcclusionCulling;
QM_REFLECT(QmOcclusionCulling) {
    engine::reflect::Type<engine::OcclusionCulling>("OcclusionCulling").Base<engine::Component>();
}

// Declares the registration functions that RegisterCameraTypes calls below.
QM_REFLECT_DECLARE(QmVirtualCamera);
QM_REFLECT_DECLARE(QmCameraBrain);
QM_REFLECT_DECLARE(QmNoiseProfile);
QM_REFLECT_DECLARE(QmImpulseSource);
QM_REFLECT_DECLARE(QmImpulseListener);
QM_REFLECT_DECLARE(QmPostProcessProfile);
QM_REFLECT_DECLARE(QmPostProcessVolume);

// A new camera type needs its own call here, next to its QM_REFLECT block or declaration.
void engine::RegisterCameraTypes() {
    QmReflect_QmLensSettings();
    QmReflect_QmCamera();
    QmReflect_QmOcclusionCulling();
    QmReflect_QmVirtualCamera();
    QmReflect_QmCameraBrain();
    QmReflect_QmNoiseProfile();
    QmReflect_QmImpulseSource();
    QmReflect_QmImpulseListener();
    QmReflect_QmPostProcessProfile();
    QmReflect_QmPostProcessVolume();
}
