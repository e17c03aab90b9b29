/*
 * Implements authoring aids and test components: previews of curves, rays and bounce paths, a free
 * camera, and switches for sound and shaders. Preview code goes through Line and Sphere, which
 * store each shape in the component's own list and also pass it to a gizmo sink if one is
 * registered. Most components stand alone and act when a method is called. A few also work per
 * frame: the camera reads input, the bounce test redraws the path its last trace stored, and
 * rotTemp turns its object. The registrations at the end list authored fields and leave out
 * results and running state.
 */
#include "presentation/devtools/authoring_components.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/audio/fmod_extensions.hpp"
#include "core/helpers.hpp"
#include "engine/animator.hpp"
#include "engine/application.hpp"
#include "engine/camera.hpp"
#include "engine/gameobject.hpp"
#include "engine/log.hpp"
#include "engine/physics.hpp"
#include "engine/random.hpp"
#include "engine/reflect.hpp"
#include "engine/render_data.hpp"
#include "engine/services.hpp"
#include "engine/time.hpp"
#include "engine/timeline.hpp"
#include "engine/transform.hpp"
#include "net/replication/network_view.hpp"

namespace quelmark::presentation {

using engine::Vector3;

namespace {

// The shape is recorded before the sink is looked up, so it can be read even with no sink
// registered. The sink gets no colour; that survives only in the recorded entry.
void Line(std::vector<PreviewLine>& out, Vector3 from, Vector3 to, engine::Color color) {
    out.push_back({from, to, color});
    if (const auto* lines = engine::FindService<GizmosUtils::LineSinkService>()) (*lines)(from, to);
}

void Sphere(std::vector<PreviewSphere>& out, Vector3 centre, float radius, engine::Color color) {
    out.push_back({centre, radius, color});
    if (const auto* spheres = engine::FindService<GizmosUtils::SphereSinkService>()) (*spheres)(centre, radius);
}

}  // namespace

void WebScript::InputWebsite(const std::string& website) { engine::Application::OpenURL(website); }

// ---- BezierCurveTest

void BezierCurveTest::DrawPreview() {
    // All four lists are emptied first, so a call that finds the wrong number of points leaves no
    // old curve behind.
    worldPositions.clear();
    localPositions.clear();
    spheres.clear();
    handles.clear();
    for (const auto& t : positionTransforms) {
        // Unset entries are left out and the rest close up: five entries with one unset still give
        // four points and a curve.
        if (!t) continue;
        worldPositions.push_back(t->position());
        localPositions.push_back(t->localPosition());
    }
    // The collected positions stay readable even when their number allows no curve.
    if (worldPositions.size() != 4) return;
    // 21 steps of 0.05 from 0 to 1, counted in whole steps so that 1 is reached exactly.
    for (int i = 0; i <= 20; ++i)
        Sphere(spheres, VectorExtensions::GetPositionOnBezierCubed(worldPositions, static_cast<float>(i) * 0.05f),
               0.25f, engine::Color::white());
    Line(handles, worldPositions[0], worldPositions[1], engine::Color::white());
    Line(handles, worldPositions[2], worldPositions[3], engine::Color::white());
}

// ---- SceneLikeCamera

void SceneLikeCamera::FocusOn(engine::GameObject& target) {
    engine::Transform& t = transform();
    // A box without size stands in for a target that has neither renderer nor collider; the
    // distance then falls back to minFocusDistance.
    engine::Bounds bounds(target.transform().position(), Vector3::zero());
    if (auto* renderer = target.GetComponent<engine::Renderer>())
        bounds = renderer->bounds();
    else if (auto* collider = target.GetComponent<engine::Collider>())
        bounds = collider->bounds();
    const Vector3 size = bounds.size();
    // Height is left out: a size of 12 x 30 x 8 gives a distance of 12, and a 1 x 1 x 1 box gives
    // 5 with the default minimum.
    const float distance = std::max({size.x, size.z, minFocusDistance});
    // Has to be saved before the camera moves. There is one slot, so a second focus overwrites the
    // first and Undo goes back one step only.
    undoPosition_ = t.position();
    undoRotation_ = t.rotation();
    hasUndo_ = true;
    const Vector3 goal = target.transform().position();
    // Backing off along the current view puts the goal straight ahead, so LookAt keeps the viewing
    // direction. The goal is the target's own position; the bounds set only the distance.
    t.SetPosition(goal - t.forward() * distance);
    t.LookAt(goal);
}

void SceneLikeCamera::Undo() {
    // A second Undo without a new focus does nothing, so it cannot throw the camera back to an old
    // place after it has been moved.
    if (!hasUndo_) return;
    transform().SetPosition(undoPosition_);
    transform().SetRotation(undoRotation_);
    hasUndo_ = false;
}

void SceneLikeCamera::Update() {
    using engine::Input;
    engine::Transform& t = transform();
    // Directions add up, so opposite keys cancel and two neighbouring ones give a longer step,
    // about 1.41 times. moveSpeed is a distance per frame, since no frame time enters the step.
    Vector3 move = Vector3::zero();
    if (Input::GetKey(forwardKey)) move = move + t.forward();
    if (Input::GetKey(backKey)) move = move - t.forward();
    if (Input::GetKey(rightKey)) move = move + t.right();
    if (Input::GetKey(leftKey)) move = move - t.right();
    // Has to come after the keys are summed, as it removes the height from the whole movement.
    // Looking steeply down, the forward step gets shorter for that reason.
    if (Input::GetKey(flatMoveKey)) move.y = 0;
    t.SetPosition(t.position() + move * moveSpeed);

    // Both axes are subtracted, so the camera moves against the mouse and the scene seems to be
    // dragged along with it.
    if (Input::GetKey(anchoredMoveKey))
        t.SetPosition(t.position() - t.right() * Input::GetAxis("Mouse X") - t.up() * Input::GetAxis("Mouse Y"));
    if (Input::GetKey(anchoredRotateKey)) {
        // Pitch turns about the camera's own right axis and yaw about the world's up axis, which
        // keeps the horizon level. In the product below the old rotation applies first, then
        // pitch, then yaw.
        const engine::Quaternion pitch =
            engine::Quaternion::AngleAxis(-Input::GetAxis("Mouse Y") * rotationSpeed, t.right());
        const engine::Quaternion yaw = engine::Quaternion::AngleAxis(Input::GetAxis("Mouse X") * rotationSpeed, Vector3::up());
        t.SetRotation(yaw * pitch * t.rotation());
    }
    const float scroll = Input::GetAxis("Mouse ScrollWheel");
    if (scroll != 0) t.SetPosition(t.position() + t.forward() * (scroll * zoomSpeed));

    // Moving, panning, turning and zooming above work whatever doFocus says.
    if (!doFocus) return;
    // The first key is held and the second must go down in this very frame, so one press undoes
    // once.
    if (Input::GetKey(firstUndoKey) && Input::GetKeyDown(secondUndoKey)) Undo();
    if (!Input::GetMouseButtonDown(0)) return;
    // Unscaled time keeps the double click working when game time is slowed or paused.
    const float now = engine::Time::unscaledTime();
    // With the default 0.15, clicks at 10.00 and 10.10 make a double click, and clicks at 10.00
    // and 10.30 do not. lastClick_ starts at -1000 so that the very first click cannot count as
    // the second of a pair.
    const bool doubleClick = now - lastClick_ <= doubleClickTime;
    // Stored for every click, single or double, so a quick third click pairs with the second and
    // focuses again.
    lastClick_ = now;
    if (!doubleClick) return;
    // The camera is looked up on this same object; without one, a double click does nothing.
    engine::Camera* camera = GetComponent<engine::Camera>();
    if (!camera) return;
    const engine::Vector2 pointer = Input::mousePosition();
    const engine::Ray ray = camera->ScreenPointToRay({pointer.x, pointer.y, 0});
    engine::RaycastHit hit;
    if (engine::Physics::Raycast(ray.origin, ray.direction, hit, focusLimit) && hit.gameObject())
        FocusOn(*hit.gameObject());
}

// ---- TestScript

void TestScript::OnEnable() {
    if (engine::TimelineDirector* d = director.get()) d->Play();
}

int32_t TestScript::GetDirection() {
    // Whole numbers select the integer range, whose upper end is left out, so -180 and 180, the
    // same heading, are not both drawn.
    const int32_t yaw = engine::Random::Global().Range(-180, 180);
    rays.clear();
    const Vector3 origin = transform().position();
    for (const float side : {-angleCheckOffset, angleCheckOffset}) {
        // The angle is about the world's up axis and ignores the object's own rotation. A yaw of
        // 30 with an offset of 5 gives lines at 25 and 35 degrees; they are only recorded, and
        // nothing is cast.
        const Vector3 direction =
            engine::Quaternion::Euler({0, static_cast<float>(yaw) + side, 0}) * Vector3::forward();
        Line(rays, origin, origin + direction * raycastDistance, engine::Color::white());
    }
    return yaw;
}

// ---- sounds

void FmodLoopTest::PlayLoop() {
    // Stops the earlier loop first; otherwise its handle would be overwritten and this component
    // could no longer stop it.
    StopPlaying();
    instance_ = FmodExtensions::PlayLoopingAudio(loopEvent, transform().position(), &transform());
}

void FmodLoopTest::StopPlaying() {
    // Handle 0 stands for no instance. Since it is reset below, OnDestroy after a manual stop does
    // nothing.
    if (instance_.handle == 0) return;
    FmodExtensions::StopLoopingAudioSafe(instance_, platform::StopMode::AllowFadeout);
    instance_ = {};
}

void FmodOneShotTest::PlayOneShotPlease() {
    const ParameterPair parameter{oneShotEvent.ParameterIdAt(0), testParameterInput};
    // The span points at the local parameter, so it is valid only until this method returns. No
    // transform is passed, in contrast to PlayLoop.
    FmodExtensions::PlayOneShot(oneShotEvent, transform().position(), nullptr, std::span<const ParameterPair>(&parameter, 1));
}

size_t TestAddressableAnimationClip::TestButton() {
    engine::Animator* a = animator.get();
    // A missing animator or controller gives 0, the same as a controller without clips.
    if (!a || !a->runtimeAnimatorController()) return 0;
    size_t walked = 0;
    for (const engine::AnimationClip* clip : a->runtimeAnimatorController()->animationClips())
        if (clip) ++walked;
    return walked;
}

void TestBankModifying::ChangeBankVolume() { platform::Audio().SetBusVolume(path, bankVolume); }

// ---- TestDroneBounce

void TestDroneBounce::TestDroneBounceFunction() {
    // Cleared before the line check, so a blocked start leaves an empty path and Update draws
    // nothing.
    path.clear();
    const engine::Transform& t = transform();
    const Vector3 origin = t.position();
    const Vector3 start = origin + t.forward() * lengthX + Vector3::up() * lengthY;
    if (engine::Physics::Linecast(origin, start, groundLayer)) return;
    path.push_back(start);
    Vector3 point = start;
    Vector3 direction = t.forward();
    float push = burstVelocity;
    // The push drops on every pass, wall hits included: 0.4, 0.25, 0.1, then -0.05, so with the
    // defaults the path rises for three steps and falls from the fourth. Each pass adds at most
    // one point, which limits the path to iterations + 1.
    for (int32_t i = 0; i < iterations; ++i, push -= burstDecay) {
        const Vector3 step = direction * lengthX + Vector3::up() * push;
        const float length = step.magnitude();
        // A step without length has no direction, and the division below would be by zero.
        if (length <= 0) break;
        engine::RaycastHit hit;
        if (!engine::Physics::SphereCast(point, sphereRadius, step / length, hit, length, groundLayer)) {
            point = point + step;
            path.push_back(point);
            continue;
        }
        // The dot product is the cosine of the slope: with 0.7, ground up to about 45 degrees is
        // floor. A 30 degree slope gives 0.87 and ends the path, while an upright wall gives 0 and
        // bounces.
        if (Vector3::Dot(hit.normal, Vector3::up()) >= floorThreshold) {
            path.push_back(hit.point + hit.normal * wallJumpOffset);
            return;
        }
        // A wall: bounce off it and go on from where the sphere touched it.
        direction = Vector3::Reflect(direction, hit.normal);
        point = point + (step / length) * hit.distance;
        path.push_back(point);
    }
}

void TestDroneBounce::Update() {
    lines.clear();
    // Starts at 1 because each line joins a point to the one before it; a path with fewer than two
    // points gives no lines.
    for (size_t i = 1; i < path.size(); ++i) Line(lines, path[i - 1], path[i], engine::Color::red());
}

// ---- shaders, gizmos, ray gun, turner

void TestShaderSettings::SetShaderLOD(int32_t lod) { engine::Shader::SetGlobalMaximumLOD(lod); }

void TestShaderSettings::SetShaderKeyword(const std::string& keyword, const std::string& disableKeyword) {
    // Enabling comes first, so a keyword given in both arguments ends up disabled.
    engine::Shader::EnableKeyword(keyword);
    engine::Shader::DisableKeyword(disableKeyword);
}

PreviewSphere PositionGizmo::Preview() const {
    // Sphere writes to a list, so a temporary one takes the entry; it adds exactly one, so front()
    // always has something to return. Each call also reaches the sink.
    std::vector<PreviewSphere> out;
    Sphere(out, transform().position(), sphereRadius, engine::Color::white());
    return out.front();
}

void TestRaygun::Start() { view = GetComponentInParent<NetworkView>(); }

void TestRaygun::Fire() {
    engine::Random& random = engine::Random::Global();
    const Vector3 spread{random.Range(-fireSpread, fireSpread), random.Range(-fireSpread, fireSpread),
                         random.Range(-fireSpread, fireSpread)};
    // The sum is not normalised, so with a spread the direction is no longer exactly of length 1,
    // and the drawn line varies a little in length.
    const Vector3 direction = transform().forward() + spread;
    const Vector3 origin = transform().position();
    engine::RaycastHit hit;
    // Only whether something was hit is kept; the hit details end with this call.
    lastHit = engine::Physics::Raycast(origin, direction, hit, maxDistance, hitTargets);
    std::vector<PreviewLine> drawn;
    // The drawn length is fixed by the factor 50 and follows neither maxDistance nor the point
    // that was hit.
    Line(drawn, origin, origin + direction * 50.0f, engine::Color::magenta());
    lastRay = drawn.front();
    lastRayUntil = engine::Time::time() + 0.2f;
}

void rotTemp::Update() {
    const std::array<Vector3, 3> axes{Vector3::right(), Vector3::up(), Vector3::forward()};
    // The clamp keeps the index inside the array: an axis of -3 turns about x and 7 about z. The
    // unit vector is read as angles in degrees, which gives the single degree.
    transform().Rotate(axes[static_cast<size_t>(std::clamp(axis, 0, 2))]);
}

}  // namespace quelmark::presentation

using QmWebScript = quelmark::presentation::WebScript;
QM_REFLECT(QmWebScript) { engine::reflect::Type<QmWebScript>("WebScript").Base<engine::Component>(); }
using QmBezierCurveTest = quelmark::presentation::BezierCurveTest;
// Positions, spheres and handles stay out, since DrawPreview rebuilds them from
// positionTransforms.
QM_REFLECT(QmBezierCurveTest) {
    engine::reflect::Type<QmBezierCurveTest>("BezierCurveTest")
        .Base<engine::Component>()
        .Field("positionTransforms", &QmBezierCurveTest::positionTransforms);
}
using QmSceneLikeCamera = quelmark::presentation::SceneLikeCamera;
// The key bindings are not listed, so reflection reaches only the speeds, the limits and doFocus.
QM_REFLECT(QmSceneLikeCamera) {
    using T = QmSceneLikeCamera;
    engine::reflect::Type<T>("SceneLikeCamera")
        .Base<engine::Component>()
        .Field("moveSpeed", &T::moveSpeed)
        .Field("rotationSpeed", &T::rotationSpeed)
        .Field("zoomSpeed", &T::zoomSpeed)
        .Field("doubleClickTime", &T::doubleClickTime)
        .Field("focusLimit", &T::focusLimit)
        .Field("minFocusDistance", &T::minFocusDistance)
        .Field("doFocus", &T::doFocus);
}
using QmTestScript = quelmark::presentation::TestScript;
QM_REFLECT(QmTestScript) {
    using T = QmTestScript;
    engine::reflect::Type<T>("TestScript")
        .Base<engine::Component>()
        .Field("director", &T::director)
        .Field("angleCheckOffset", &T::angleCheckOffset)
        .Field("raycastDistance", &T::raycastDistance)
        .Field("xHeadClamp", &T::xHeadClamp);
}
using QmFmodLoopTest = quelmark::presentation::FmodLoopTest;
QM_REFLECT(QmFmodLoopTest) {
    engine::reflect::Type<QmFmodLoopTest>("FmodLoopTest").Base<engine::Component>().Field("loopEvent", &QmFmodLoopTest::loopEvent);
}
using QmFmodOneShotTest = quelmark::presentation::FmodOneShotTest;
QM_REFLECT(QmFmodOneShotTest) {
    engine::reflect::Type<QmFmodOneShotTest>("FmodOneShotTest")
        .Base<engine::Component>()
        .Field("oneShotEvent", &QmFmodOneShotTest::oneShotEvent)
        .Field("testParameterInput", &QmFmodOneShotTest::testParameterInput);
}
using QmTestAddressableAnimationClip = quelmark::presentation::TestAddressableAnimationClip;
QM_REFLECT(QmTestAddressableAnimationClip) {
    engine::reflect::Type<QmTestAddressableAnimationClip>("TestAddressableAnimationClip")
        .Base<engine::Component>()
        .Field("animator", &QmTestAddressableAnimationClip::animator);
}
using QmTestBankModifying = quelmark::presentation::TestBankModifying;
QM_REFLECT(QmTestBankModifying) {
    engine::reflect::Type<QmTestBankModifying>("TestBankModifying")
        .Base<engine::Component>()
        .Field("path", &QmTestBankModifying::path)
        .Field("bankVolume", &QmTestBankModifying::bankVolume);
}
using QmTestDroneBounce = quelmark::presentation::TestDroneBounce;
// path and lines are results, refilled by the trace and by Update, and so are not registered.
QM_REFLECT(QmTestDroneBounce) {
    using T = QmTestDroneBounce;
    engine::reflect::Type<T>("TestDroneBounce")
        .Base<engine::Component>()
        .Field("lengthX", &T::lengthX)
        .Field("lengthY", &T::lengthY)
        .Field("iterations", &T::iterations)
        .Field("burstVelocity", &T::burstVelocity)
        .Field("burstDecay", &T::burstDecay)
        .Field("sphereRadius", &T::sphereRadius)
        .Field("floorThreshold", &T::floorThreshold)
        .Field("wallJumpOffset", &T::wallJumpOffset)
        .Field("groundLayer", &T::groundLayer)
        .Field("jumpSpeed", &T::jumpSpeed)
        .Field("lowestJumpSpeed", &T::lowestJumpSpeed);
}
using QmTestShaderSettings = quelmark::presentation::TestShaderSettings;
QM_REFLECT(QmTestShaderSettings) { engine::reflect::Type<QmTestShaderSettings>("TestShaderSettings").Base<engine::Component>(); }
using QmPositionGizmo = quelmark::presentation::PositionGizmo;
QM_REFLECT(QmPositionGizmo) {
    engine::reflect::Type<QmPositionGizmo>("PositionGizmo").Base<engine::Component>().Field("sphereRadius", &QmPositionGizmo::sphereRadius);
}
using QmTestRaygun = quelmark::presentation::TestRaygun;
// view is looked up in Start and the last ray and hit are written by Fire; only the three authored
// settings are listed.
QM_REFLECT(QmTestRaygun) {
    engine::reflect::Type<QmTestRaygun>("TestRaygun")
        .Base<engine::Component>()
        .Field("maxDistance", &QmTestRaygun::maxDistance)
        .Field("fireSpread", &QmTestRaygun::fireSpread)
        .Field("hitTargets", &QmTestRaygun::hitTargets);
}
using QmrotTemp = quelmark::presentation::rotTemp;
QM_REFLECT(QmrotTemp) { engine::reflect::Type<QmrotTemp>("rotTemp").Base<engine::Component>().Field("axis", &QmrotTemp::axis); }
using QmPlayerModelIdentityType = quelmark::presentation::PlayerModelIdentityType;
// The base is IdentityType, not Component, unlike the other registrations here.
QM_REFLECT(QmPlayerModelIdentityType) {
    engine::reflect::Type<QmPlayerModelIdentityType>("PlayerModelIdentityType").Base<quelmark::IdentityType>();
}
