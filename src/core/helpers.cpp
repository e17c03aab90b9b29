/*
 * Implements the shared helpers and two scene components. The math, flag and lookup helpers work
 * from their arguments or the loaded scenes, and the XML calls turn a failure into one logged
 * error and false. The shape calls reduce to single lines sent to a sink service. The mesh
 * component merges child meshes in Start. The advertising pair depends on order: the tracker
 * subscribes in Awake, and the placement sends its one report from Start, judged by a process-wide
 * flag.
 */
#include "core/helpers.hpp"

#include <cmath>

#include "engine/mesh.hpp"
#include "engine/services.hpp"
#include "engine/transform.hpp"

namespace quelmark {

using engine::Vector2;
using engine::Vector3;

// ---------------------------------------------------------------- math

bool MathfExtension::FastApproximately(float a, float b, float threshold) { return std::fabs(a - b) <= threshold; }

// Each axis is tested on its own, so the accepted region is a cube: with threshold 1, a difference
// of (1, 1, 1) passes although its length is about 1.73.
bool MathfExtension::VectorFastApproximately(Vector3 a, Vector3 b, float threshold) {
    return std::fabs(a.x - b.x) <= threshold && std::fabs(a.y - b.y) <= threshold && std::fabs(a.z - b.z) <= threshold;
}

// Linear remap: 5 from 0..10 into 100..200 gives 100 * 5 / 10 + 100 = 150. Without clamp, 15
// carries on past the end to 250; with it, the result stops at 200.
float MathfExtension::Map(float x, float inMin, float inMax, float outMin, float outMax, bool clamp) {
    if (clamp) x = engine::Mathf::Clamp(x, inMin, inMax);
    return (outMax - outMin) * (x - inMin) / (inMax - inMin) + outMin;
}

// Writes each line as a * x + b * y = c and solves the pair by determinants. For (0,0)-(2,2) and
// (0,2)-(2,0): a1 = 2, b1 = -2, c1 = 0 and a2 = -2, b2 = -2, c2 = -4, so d = -8 and the result is
// (-8 / -8, -8 / -8) = (1, 1).
Vector2 MathfExtension::CalculateInterceptPoint(Vector3 A1, Vector3 A2, Vector3 B1, Vector3 B2) {
    float a1 = A2.y - A1.y, b1 = A1.x - A2.x, c1 = a1 * A1.x + b1 * A1.y;
    float a2 = B2.y - B1.y, b2 = B1.x - B2.x, c2 = a2 * B1.x + b2 * B1.y;
    float d = a1 * b2 - a2 * b1;
    if (d == 0) {
        engine::Debug::Log("Delta is 0");
        return {0, 0};
    }
    return {(b2 * c1 - b1 * c2) / d, (a1 * c2 - a2 * c1) / d};
}

// Does not check that the point lies on the segment: for (0,0)-(5,5) the point (0, 5) passes too.
// The ends may come in either order.
bool MathfExtension::IsInsideLine(Vector3 a1, Vector3 a2, double x, double y) {
    double x1 = a1.x, x2 = a2.x, y1 = a1.y, y2 = a2.y;
    return x >= std::min(x1, x2) && x <= std::max(x1, x2) && y >= std::min(y1, y2) && y <= std::max(y1, y2);
}

Vector3 VectorExtensions::GetSignedEulerAngles(Vector3 a) {
    // 270 becomes fmod(450, 360) - 180 = -90, and 180 becomes -180. fmod keeps the sign of its
    // dividend, so an input below -180 is not wrapped: -200 stays -200.
    auto f = [](float c) { return std::fmod(c + 180.0f, 360.0f) - 180.0f; };
    return {f(a.x), f(a.y), f(a.z)};
}

float VectorExtensions::AngleOfAxis(Vector3 v, Vector3 f, Vector3 a, bool clockwise) {
    // p is the part of f at right angles to the axis and is the same for both directions; c is at
    // right angles to both, and its sign flips with clockwise, which flips the angle. The axis
    // must have unit length, since p carries one more factor of that length than c. With f =
    // (0,0,1), a = (0,1,0) and v = (1,0,0), clockwise gives -90.
    Vector3 c = clockwise ? Vector3::Cross(f, a) : Vector3::Cross(a, f);
    Vector3 p = clockwise ? Vector3::Cross(a, c) : Vector3::Cross(c, a);
    return std::atan2(Vector3::Dot(v, c), Vector3::Dot(v, p)) * 57.29578f;
}

Vector3 VectorExtensions::GetPositionOnBezierCubed(const std::vector<Vector3>& positions, float t) {
    if (positions.size() != 4) engine::Debug::LogError("Bezier Cubed can only function with exactly 4 positions");
    // After the logged error, too few positions give the last one, or the origin when there are
    // none; more than four carry on with the first four. At t = 0.5 the weights below are 0.125,
    // 0.375, 0.375 and 0.125.
    if (positions.size() < 4) return positions.empty() ? Vector3::zero() : positions.back();
    float s = 1 - t;
    return positions[0] * (s * s * s) + positions[1] * (3 * s * s * t) + positions[2] * (3 * s * t * t) +
           positions[3] * (t * t * t);
}

Vector3 VectorExtensions::RotatePointAroundPivot(Vector3 point, Vector3 pivot, Vector3 angles) {
    return pivot + engine::Quaternion::Euler(angles) * (point - pivot);
}

bool EnumExtensions::HasFlag(PoolingType a, PoolingType b) { return (int32_t(a) & int32_t(b)) != 0; }
bool EnumExtensions::HasFlag(PopupType a, PopupType b) { return (int32_t(a) & int32_t(b)) != 0; }
bool EnumExtensions::HasFlag(VoiceLineCategory a, VoiceLineCategory b) { return (int32_t(a) & int32_t(b)) != 0; }

std::vector<engine::GameObject*> EditorExtensions::RootObjects() {
    std::vector<engine::GameObject*> out;
    for (int i = 0; i < engine::SceneManager::sceneCount(); ++i) {
        engine::Scene* s = engine::SceneManager::GetSceneAt(i);
        if (!s || !s->isLoaded()) continue;
        for (engine::GameObject* go : s->GetRootGameObjects()) out.push_back(go);
    }
    return out;
}

// ---------------------------------------------------------------- XML files

bool XmlSerializer::Serialize(const engine::reflect::TypeInfo* type, const void* item, const std::string& path) {
    // Tested before the type is dereferenced for the writer: the template overload passes on its
    // registry lookup as it is.
    if (!type) {
        engine::Debug::LogError("XmlSerializer: the item written to " + path + " is not of a registered type");
        return false;
    }
    std::string error;
    if (engine::xml::WriteFile(*type, item, path, error)) return true;
    engine::Debug::LogError("XmlSerializer: " + error);
    return false;
}

bool XmlSerializer::Deserialize(const engine::reflect::TypeInfo* type, void* item, const std::string& path) {
    if (!type) {
        engine::Debug::LogError("XmlSerializer: the type read from " + path + " is not registered");
        return false;
    }
    std::string error;
    // The template overload reads into a local value and drops it on false, so its callers do not
    // see a partly read item.
    if (engine::xml::ReadFile(path, *type, item, error)) return true;
    engine::Debug::LogError("XmlSerializer: " + error);
    return false;
}

// ---------------------------------------------------------------- gizmos

namespace {
void Line(Vector3 a, Vector3 b) {
    // The sink is looked up for each line and not kept between calls.
    if (const auto* lines = engine::FindService<GizmosUtils::LineSinkService>()) (*lines)(a, b);
}
// Caps only the upper end; zero and negative counts pass through, so the callers test for them.
int Steps(int steps) { return std::min(steps, GizmosUtils::kMaxSteps); }

void Circle(Vector3 c, float r, int steps, bool xz) {
    steps = Steps(steps);
    if (steps <= 0) return;
    const float twoPi = 2 * engine::Mathf::PI;
    const float step = twoPi / float(steps);
    auto at = [&](float a) {
        return xz ? c + Vector3{r * std::cos(a), 0, r * std::sin(a)} : c + Vector3{r * std::cos(a), r * std::sin(a), 0};
    };
    Vector3 first = at(0), prev = first;
    int k = 1;
    // Four steps draw lines to 90, 180 and 270 degrees here, and the line after the loop closes
    // the circle. The angle is computed from k rather than summed, so rounding errors do not build
    // up, and k < steps bounds the line count whatever the rounding.
    for (float a = step; a < twoPi - 1e-6f && k < steps; a = step * float(++k)) {
        Vector3 p = at(a);
        Line(prev, p);
        prev = p;
    }
    Line(prev, first);
}

// u counts full turns in the x-z plane: 0 lies on +x and 0.25 on +z.
Vector3 ArcPoint(Vector3 c, float r, float u) {
    const float a = 2 * engine::Mathf::PI * u;
    return c + Vector3{r * std::cos(a), 0, r * std::sin(a)};
}
}  // namespace

// The points are not shifted by radius * pi / 360 as an earlier drawing did: the circle is centred.
void GizmosUtils::DrawCircle(Vector3 c, float r, int steps) { Circle(c, r, steps, true); }
void GizmosUtils::DrawCircle2D(Vector3 c, float r, int steps) { Circle(c, r, steps, false); }

void GizmosUtils::DrawArc(Vector3 c, float r, float start, float end, int steps) {
    steps = Steps(steps);
    if (steps < 0) return;
    // Turns degrees into turns measured from +z towards +x: 0 gives u = 0.25, which is +z, and 90
    // gives u = 0, which is +x.
    float u0 = 0.25f - start / 360.0f, u1 = 0.25f - end / 360.0f;
    if (steps == 0) return;
    Vector3 prev = ArcPoint(c, r, u0);
    for (int k = 1; k <= steps; ++k) {
        Vector3 p = ArcPoint(c, r, u0 + float(k) * (u1 - u0) / float(steps));
        Line(prev, p);
        prev = p;
    }
}

void GizmosUtils::DrawSegment(Vector3 c, float r, float start, float end, int steps) {
    DrawArc(c, r, start, end, steps);
    // Zero steps leave out the arc but still draw the two radii; a negative count draws nothing.
    if (steps < 0) return;
    Line(c, ArcPoint(c, r, 0.25f - start / 360.0f));
    Line(c, ArcPoint(c, r, 0.25f - end / 360.0f));
}

void GizmosUtils::DrawPoints(const std::vector<Vector3>& points) {
    // front and back need at least one point. A single point gives one line of zero length.
    if (points.empty()) return;
    for (size_t i = 0; i + 1 < points.size(); ++i) Line(points[i], points[i + 1]);
    Line(points.back(), points.front());
}

void GizmosUtils::DrawLocator(Vector3 c, float size) {
    float h = size * 0.5f;
    Line(c - Vector3{h, 0, 0}, c + Vector3{h, 0, 0});
    Line(c - Vector3{0, h, 0}, c + Vector3{0, h, 0});
    Line(c - Vector3{0, 0, h}, c + Vector3{0, 0, h});
}

void GizmosUtils::DrawWireCapsule(Vector3 start, Vector3 end, float radius) {
    if (const auto* spheres = engine::FindService<SphereSinkService>()) {
        (*spheres)(start, radius);
        (*spheres)(end, radius);
    }
    // The side lines use fixed directions and do not turn with the capsule, so they lie along the
    // sides of an upright one.
    for (Vector3 d : {Vector3::forward(), Vector3::back(), Vector3::left(), Vector3::right()})
        Line(start + d * radius, end + d * radius);
}

// ---------------------------------------------------------------- mesh combination

void MeshCombineManager::Start() {
    for (auto& group : toCombineParents) {
        // All filters of the group are collected before any object is switched off, because the
        // search passes over inactive objects and would miss children of one already off.
        std::vector<engine::MeshFilter*> filters;
        for (auto& parent : group.parents)
            if (parent)
                for (auto* f : parent->gameObject().GetComponentsInChildren<engine::MeshFilter>(false)) filters.push_back(f);
        std::vector<Vector3> vertices;
        std::vector<int> triangles;
        for (engine::MeshFilter* f : filters) {
            if (f->sharedMesh && f->sharedMesh->Valid()) {
                const engine::Matrix4x4 m = f->transform().localToWorldMatrix();
                // Taken before this mesh's vertices are added, so its indices can be shifted past
                // the earlier ones: after a first mesh of 4 vertices, index 2 of the second
                // becomes 6. Only positions and triangles are carried over.
                const int base = int(vertices.size());
                for (const Vector3& v : f->sharedMesh->vertices()) vertices.push_back(m.MultiplyPoint3x4(v));
                for (int i : f->sharedMesh->triangles()) triangles.push_back(base + i);
            }
            // Switched off even when the filter had no valid mesh to contribute.
            f->gameObject().SetActive(false);
        }
        engine::Transform* first = group.parents.empty() ? nullptr : group.parents.front().get();
        if (!first) continue;
        auto* filter = first->gameObject().AddComponent<engine::MeshFilter>();
        // The combined vertices are in world space; the owner's own pose is taken out again.
        const engine::Matrix4x4 toLocal = first->worldToLocalMatrix();
        for (Vector3& v : vertices) v = toLocal.MultiplyPoint3x4(v);
        filter->sharedMesh = std::make_shared<engine::Mesh>(std::move(vertices), std::move(triangles));
        auto* renderer = first->gameObject().AddComponent<engine::MeshRenderer>();
        renderer->SetSharedMaterial(group.material);
    }
    // Turns the manager's own object back on in case it held one of the filters switched off
    // above.
    gameObject().SetActive(true);
}

// ---------------------------------------------------------------- advertising

namespace {
bool& SdkAvailable() {
    static bool available = false;
    return available;
}
}  // namespace

void AdvertyPlacement::SetSdkAvailable(bool available) { SdkAvailable() = available; }
bool AdvertyPlacement::sdkAvailable() { return SdkAvailable(); }

void AdvertyPlacement::ReportActivated() {
    if (reported_) return;
    // Set before the listeners run, so a listener that reports again returns at once. The failure
    // report shares the flag, so a placement sends one of the two, not both.
    reported_ = true;
    onActivated.InvokeGuarded();
}

void AdvertyPlacement::ReportFailedToRegister() {
    if (reported_) return;
    reported_ = true;
    onFailedToRegister.InvokeGuarded();
}

// The report is not repeated, so a listener has to be added before this runs to hear it.
void AdvertyPlacement::Start() {
    if (SdkAvailable())
        ReportActivated();
    else
        ReportFailedToRegister();
}

void TrackAdvertyAd::OnValidate() {
    if (!adPlacement) adPlacement = GetComponent<AdvertyPlacement>();
    if (!meshRenderer) meshRenderer = GetComponent<engine::MeshRenderer>();
}

void TrackAdvertyAd::Awake() {
    // Fills references still empty at run time, before they are used below.
    OnValidate();
    // Hidden until the placement reports that it is active.
    if (meshRenderer) meshRenderer->SetEnabled(false);
    if (adPlacement) {
        adPlacement->onActivated.AddListener(engine::Delegate<>::Bind<&TrackAdvertyAd::OnActivated>(this));
        adPlacement->onFailedToRegister.AddListener(engine::Delegate<>::Bind<&TrackAdvertyAd::OnFailed>(this));
        // Remembers the placement that was subscribed to, so OnDestroy detaches from that one even
        // if adPlacement has been changed since.
        subscribed_ = adPlacement;
    }
}

void TrackAdvertyAd::OnDestroy() {
    if (!subscribed_) return;
    // Bind builds a new delegate here; removal works by comparing it equal to the one added in
    // Awake.
    subscribed_->onActivated.RemoveListener(engine::Delegate<>::Bind<&TrackAdvertyAd::OnActivated>(this));
    subscribed_->onFailedToRegister.RemoveListener(engine::Delegate<>::Bind<&TrackAdvertyAd::OnFailed>(this));
    subscribed_.reset();
}

void TrackAdvertyAd::OnActivated() {
    engine::Debug::Log("Adverty ad is active");
    if (meshRenderer) meshRenderer->SetEnabled(true);
}

void TrackAdvertyAd::OnFailed() {
    engine::Debug::Log("Adverty ad failed to load");
    // Switches off the whole object, not just the renderer that Awake disabled.
    gameObject().SetActive(false);
}

}  // namespace quelmark

#include "engine/reflect_json.hpp"

using QmAdvertyPlacement = quelmark::AdvertyPlacement;
QM_REFLECT(QmAdvertyPlacement) {
    engine::reflect::Type<quelmark::AdvertyPlacement>("AdvertyPlacement")
        .Base<engine::Component>()
        .Field("onActivated", &quelmark::AdvertyPlacement::onActivated)
        .Field("onFailedToRegister", &quelmark::AdvertyPlacement::onFailedToRegister);
}
using QmTrackAdvertyAd = quelmark::TrackAdvertyAd;
// subscribed_ is not registered: it is run-time state that Awake sets.
QM_REFLECT(QmTrackAdvertyAd) {
    engine::reflect::Type<quelmark::TrackAdvertyAd>("TrackAdvertyAd")
        .Base<engine::Component>()
        .Field("adPlacement", &quelmark::TrackAdvertyAd::adPlacement)
        .Field("meshRenderer", &quelmark::TrackAdvertyAd::meshRenderer);
}
using QmMeshCombineGroup = quelmark::MeshCombineManager::CombineGroup;
QM_REFLECT(QmMeshCombineGroup) {
    engine::reflect::Type<quelmark::MeshCombineManager::CombineGroup>("MeshCombineManager.CombineGroup")
        .Field("parents", &quelmark::MeshCombineManager::CombineGroup::parents)
        .Ignore("material", &quelmark::MeshCombineManager::CombineGroup::material);
}
using QmMeshCombineManager = quelmark::MeshCombineManager;
QM_REFLECT(QmMeshCombineManager) {
    // The macro forms a function name from its argument; calling it here registers the group type
    // before the type whose list holds it.
    QmReflect_QmMeshCombineGroup();
    engine::reflect::Type<quelmark::MeshCombineManager>("MeshCombineManager")
        .Base<engine::Component>()
        .Field("toCombineParents", &quelmark::MeshCombineManager::toCombineParents);
}
