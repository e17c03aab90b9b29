// The grapple never teleports the operator: every move between ground and wall is a
// transition along authored curves (or, leaving through a portal, along two Bezier halves)
// while the operator turns to face the wall or back and the pitch limits move and relax; on
// the wall the operator can roll upside down and back. Collisions between operators and layer
// 18 are off while a transition runs and back however it ends.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "core/developer_build.hpp"
#include "core/helpers.hpp"
#include "engine/impulse.hpp"
#include "engine/log.hpp"
#include "engine/time.hpp"
#include "player/camera_bridge.hpp"
#include "player/grapple_components.hpp"
#include "player/movement_controller.hpp"
#include "player/player_entity.hpp"

namespace quelmark::player {

namespace {

constexpr int kTransitionPassLayer = 18;
// The stored clamps are offsets from this limit: the pitch may run from -(yMinClamp + 75) to
// yMaxClamp + 75, so both at 0 give -75 to 75.
constexpr float kPitchLimitOffset = 75;

// Wraps an angle into -180 up to but not including 180: 270 gives -90 and 180 gives -180. fmod
// keeps the sign of its input, so -190 stays -190, which as an Euler angle is the same
// orientation.
float Signed(float a) { return std::fmod(a + 180.0f, 360.0f) - 180.0f; }

// The rotation is multiplied on the left, so the axis counts in world space. A pivot at the
// transform's own position turns it in place.
void RotateAround(engine::Transform& t, engine::Vector3 pivot, engine::Vector3 axis, float degrees) {
    const engine::Quaternion q = engine::Quaternion::AngleAxis(degrees, axis);
    t.SetPosition(pivot + q * (t.position() - pivot));
    t.SetRotation(q * t.rotation());
}

// Operators pass through layer 18 while it lives: whichever way the routine holding it ends
// (finished, stopped, its component gone), the layers collide again.
class TransitionPass {
public:
    TransitionPass() { engine::Physics::IgnoreLayerCollision(MovementController::kOperatorLayer, kTransitionPassLayer, true); }
    ~TransitionPass() { engine::Physics::IgnoreLayerCollision(MovementController::kOperatorLayer, kTransitionPassLayer, false); }
    TransitionPass(const TransitionPass&) = delete;
    TransitionPass& operator=(const TransitionPass&) = delete;
};

void CameraImpulse(const MovementController& mc) {
    PlayerEntity* e = mc.playerEntity.get();
    engine::ImpulseSource* source = e ? e->localImpulseSource.get() : nullptr;
    CameraBridge* bridge = mc.cameraBridge.get();
    if (source) source->GenerateImpulseWithVelocity(bridge ? bridge->transform().forward() : engine::Vector3::forward());
}

bool HasKeys(const engine::AnimationCurve& c) { return !c.keys.empty(); }

}  // namespace

// ---------------------------------------------------------------- data

bool MovementController::GetGrappleTransitionCurves(GrappleTransitionGoal goal, GrappleTransitionTarget transitionTarget,
                                                    const engine::AnimationCurve*& forwardCurve,
                                                    const engine::AnimationCurve*& upCurve) const {
    const bool in = goal == GrappleTransitionGoal::In;
    switch (transitionTarget) {
        case GrappleTransitionTarget::Top:
            forwardCurve = in ? &Grapple_Top_In_Forward : &Grapple_Top_Out_Forward;
            upCurve = in ? &Grapple_Top_In_Up : &Grapple_Top_Out_Up;
            return true;
        case GrappleTransitionTarget::Bottom:
            forwardCurve = in ? &Grapple_Bottom_In_Forward : &Grapple_Bottom_Out_Forward;
            upCurve = in ? &Grapple_Bottom_In_Up : &Grapple_Bottom_Out_Up;
            return true;
        case GrappleTransitionTarget::Portal:
            forwardCurve = in ? &Grapple_Portal_In_Forward : &Grapple_Portal_Out_Forward;
            upCurve = in ? &Grapple_Portal_In_Up : &Grapple_Portal_Out_Up;
            return true;
    }
    forwardCurve = nullptr;
    upCurve = nullptr;
    return false;
}

bool MovementController::GrappleDataReady(GrappleTransitionGoal goal, GrappleTransitionTarget transitionTarget) const {
    // Leaving through a portal follows the window path, which reads the control points only.
    if (goal == GrappleTransitionGoal::Out && transitionTarget == GrappleTransitionTarget::Portal)
        return takeOffCurve.size() == 4 && touchdownCurve.size() == 4;
    const engine::AnimationCurve* f = nullptr;
    const engine::AnimationCurve* u = nullptr;
    return GetGrappleTransitionCurves(goal, transitionTarget, f, u) && f && u && HasKeys(*f) && HasKeys(*u);
}

void MovementController::CheckGrappleData() {
    if (grappleDataChecked) return;
    // Set before looking, so the report comes once per controller and data filled in later isn't
    // examined again here. The refusal itself is made by GrappleDataReady for each move.
    grappleDataChecked = true;
    std::string missing;
    const std::pair<const char*, const engine::AnimationCurve*> curves[] = {
        {"Grapple_Top_In_Forward", &Grapple_Top_In_Forward},         {"Grapple_Top_In_Up", &Grapple_Top_In_Up},
        {"Grapple_Top_Out_Forward", &Grapple_Top_Out_Forward},       {"Grapple_Top_Out_Up", &Grapple_Top_Out_Up},
        {"Grapple_Bottom_In_Forward", &Grapple_Bottom_In_Forward},   {"Grapple_Bottom_In_Up", &Grapple_Bottom_In_Up},
        {"Grapple_Bottom_Out_Forward", &Grapple_Bottom_Out_Forward}, {"Grapple_Bottom_Out_Up", &Grapple_Bottom_Out_Up},
        {"GrappleRollCurve", &GrappleRollCurve}};
    for (const auto& [name, curve] : curves)
        if (!HasKeys(*curve)) missing += std::string(missing.empty() ? "" : ", ") + name;
    if (takeOffCurve.size() != 4) missing += std::string(missing.empty() ? "" : ", ") + "takeOffCurve (four points)";
    if (touchdownCurve.size() != 4) missing += std::string(missing.empty() ? "" : ", ") + "touchdownCurve (four points)";
    if (!missing.empty())
        engine::Debug::LogError("Operator \"" + gameObject().GetName() + "\" grapple data missing: " + missing +
                                "; the moves that need it are refused");
}

// ---------------------------------------------------------------- arming

bool MovementController::GrappleTransition(engine::Vector3 start, engine::Vector3 end, GrappleTransitionGoal goal,
                                           GrappleTransitionTarget transitionTarget) {
    // Only arms the move: it stores what the Routine overload reads and doesn't start that
    // routine. A refusal comes before the first write, so a running transition keeps its ends,
    // timer and curves.
    if (_isGrappleTransitioning || !GrappleDataReady(goal, transitionTarget)) return false;
    _grappleTransitionStart = start;
    _grappleTransitionEnd = end;
    _grappleTransitionTimer = 0;
    GetGrappleTransitionCurves(goal, transitionTarget, _grappleForwardTransitionCurve, _grappleUpTransitionCurve);
    if (goal == GrappleTransitionGoal::Out && _isRollInverted) {
        // The operator rolls upright before it leaves.
        _isRollInverted = false;
        _isGrappleRolling = true;
    }
    // While frozen, CheckIfRotate takes no input and FinalCameraMovement skips its smoothing, so
    // yaw and pitch are left to the two orientation handlers below.
    Set_frozen(true);
    _isGrappleTransitioning = true;
    return true;
}

// ---------------------------------------------------------------- the routine

engine::Routine MovementController::GrappleTransition(GrappleTransitionTarget transitionTarget) {
    CameraImpulse(*this);
    const TransitionPass pass;
    bezierComplete = false;
    float duration = GrappleTransitionTime;
    if (transitionTarget == GrappleTransitionTarget::Portal) {
        duration = grappleWindowTakeOffTime + grappleWindowTouchdownTime;
        const engine::Transform& t = transform();
        takeOffPositions.resize(4);
        touchdownPositions.resize(4);
        // Point 0 of the take-off and point 3 of the touchdown are the exact ends of the move; the
        // others are authored in the operator's local space and turned into world space once, so
        // later movement doesn't bend the path. For the halves to meet, takeOffCurve[3] and
        // touchdownCurve[0] have to be the same point.
        for (size_t i = 0; i < 4; ++i) {
            takeOffPositions[i] = i == 0 || i >= takeOffCurve.size() ? _grappleTransitionStart : t.TransformPoint(takeOffCurve[i]);
            touchdownPositions[i] =
                i == 3 || i >= touchdownCurve.size() ? _grappleTransitionEnd : t.TransformPoint(touchdownCurve[i]);
        }
        localTime = 0;
        if (_isGrappleRolling) {
            PlayerEntity* e = playerEntity.get();
            // HandleGrappleRolling turns about this stored point. StartGrappleRoll sets it for its
            // own rolls; this roll was requested by the arming code, so the pivot is taken here.
            if (engine::Transform* cams = e ? e->camerasParent.get() : nullptr) cameraOGPosition = cams->position();
            co_await HandleGrappleRolling();
        }
    }
    apexReached = false;

    for (;;) {
        // Clearing the flag from outside ends the routine here, before the finishing steps: the
        // layers collide again through pass, but unfreezing, resetting the timer and dropping the
        // grapple component are left to whoever cleared it.
        if (!_isGrappleTransitioning) co_return;
        if (_isGrappleRolling) {
            // A roll started on the way: the transition waits for it, then goes on.
            co_await engine::NextFrame{};
            continue;
        }
        const float dt = engine::Time::deltaTime();
        // Time, turn and path must all be done. The extra dt keeps the loop going one step beyond
        // the nominal time: with a duration of 0.5 and steps of 0.25 the timer reads 0.25, 0.5,
        // 0.75 and only then breaks. The window path needs that step for the change between its
        // halves.
        if (_grappleTransitionTimer >= duration + dt && !grappleRotating && bezierComplete) break;
        _grappleTransitionTimer += dt;
        if (transitionTarget == GrappleTransitionTarget::Portal) {
            GrappleTransitionWindow();
        } else {
            bezierComplete = true;
            _grappleTransitionDelta = engine::Mathf::Clamp01(duration > 0 ? _grappleTransitionTimer / duration : 1.0f);
            GrappleTransitionNormal();
        }
        if (isGrappleExiting)
            HandleGrappleExitTransition();
        else if (grappleComponent)
            HandleGrappleEnteringTransition(false);
        else
            grappleRotating = false;
        co_await engine::NextFrame{};
    }

    _grappleTransitionTimer = 0;
    _grappleTransitionDelta = 0;
    _isGrappleTransitioning = false;
    Set_frozen(false);
    // Must come before isGrappleExiting is cleared, since the flag picks the state reported: None
    // after leaving, Grapple after arriving.
    onModifyTransform->Invoke(isGrappleExiting ? ModifyTransformState::None : ModifyTransformState::Grapple);
    grappleComponent.reset();
    isGrappleExiting = false;
    CameraImpulse(*this);
    // The window path moves by Move alone, which can stop short of the goal; this puts the
    // operator on the exact end.
    transform().SetPosition(_grappleTransitionEnd);
}

// Moves across with one curve and up with the other, so the path can climb before it goes over an
// edge: from (0, 0, 0) to (4, 2, 0) with f = 0.5 and u = 1 the point is (2, 2, 0). A null curve
// means linear progress, and clamping keeps an overshooting curve between start and end.
void MovementController::GrappleTransitionNormal() {
    const float d = _grappleTransitionDelta;
    const float f = _grappleForwardTransitionCurve ? engine::Mathf::Clamp01(_grappleForwardTransitionCurve->Evaluate(d)) : d;
    const float u = _grappleUpTransitionCurve ? engine::Mathf::Clamp01(_grappleUpTransitionCurve->Evaluate(d)) : d;
    const engine::Vector3& s = _grappleTransitionStart;
    const engine::Vector3& e = _grappleTransitionEnd;
    const engine::Vector3 p{s.x + (e.x - s.x) * f, s.y + (e.y - s.y) * u, s.z + (e.z - s.z) * f};
    engine::CharacterController* cc = characterController.get();
    if (cc) cc->Move((p - transform().position()) * (engine::Time::deltaTime() * grappleTransitionSpeed));
    transform().SetPosition(p);
#if QM_DEVELOPER_BUILD
    if (cc) {
        // Formatted on the stack: the step runs every frame of a transition.
        const engine::Vector3 v = cc->velocity();
        char line[96];
        const int n = std::snprintf(line, sizeof line, "charactercontroller's VELOCITY: (%.2f, %.2f, %.2f)", v.x, v.y, v.z);
        if (n > 0) engine::Debug::Log(std::string_view(line, std::min<size_t>(static_cast<size_t>(n), sizeof line - 1)));
    }
#endif
}

void MovementController::GrappleTransitionWindow() {
    localTime += engine::Time::deltaTime();
    // The delta here is still the previous call's. With a take-off time of 0.5 and steps of 0.25,
    // calls one and two give 0.5 and 1; call three resets localTime and so starts the touchdown
    // half at 0.
    if (_grappleTransitionDelta >= 1) {
        localTime = 0;
        apexReached = true;
    }
    engine::Vector3 p;
    if (!apexReached) {
        _grappleTransitionDelta =
            engine::Mathf::Clamp01(grappleWindowTakeOffTime > 0 ? localTime / grappleWindowTakeOffTime : 1.0f);
        p = VectorExtensions::GetPositionOnBezierCubed(takeOffPositions, _grappleTransitionDelta);
    } else {
        _grappleTransitionDelta =
            engine::Mathf::Clamp01(grappleWindowTouchdownTime > 0 ? localTime / grappleWindowTouchdownTime : 1.0f);
        p = VectorExtensions::GetPositionOnBezierCubed(touchdownPositions, _grappleTransitionDelta);
        if (_grappleTransitionDelta >= 1) bezierComplete = true;
    }
    // Moves through the controller only and covers a share of the gap, so collisions still count
    // and the operator can trail behind p.
    if (engine::CharacterController* cc = characterController.get())
        cc->Move((p - transform().position()) * (engine::Time::deltaTime() * grappleTransitionSpeed));
}

// ---------------------------------------------------------------- orientation

void MovementController::HandleGrappleEnteringTransition(bool allow) {
    PlayerEntity* pe = playerEntity.get();
    engine::Transform* cams = pe ? pe->camerasParent.get() : nullptr;
    engine::Transform& body = transform();
    if (allow && isGrapplingDownWall) {
        // From above the wall's middle the operator hangs upside down at once.
        if (engine::Transform* master = pe ? pe->masterParent.get() : nullptr)
            RotateAround(*master, cams ? cams->position() : master->position(), body.forward(), 180);
        // Roll, pitch and yaw each take a half turn. Half turns about three perpendicular axes
        // cancel out, so the three changes belong together; leaving one out would swing the view.
        _yCachedRotation -= 180;
        if (cams) {
            cams->SetLocalEulerAngles(engine::Vector3{Signed(_yCachedRotation), 0, 0});
            tempCameraShakeHolder = cams->localEulerAngles();
            if (engine::Transform* arms = pe->armsRotationParent.get()) arms->SetRotation(cams->rotation());
        }
        playerRotationGrapple = GetSignedEulerAngles(body.localEulerAngles() - engine::Vector3{0, 180, 0});
        xCachedRotation = playerRotationGrapple.y;
        body.SetLocalEulerAngles(playerRotationGrapple);
        _isRollInverted = true;
    }
    // Turns the short way round and snaps once the rest is smaller than a step, which avoids
    // swinging around the target. From 350 to a target of 10 the difference is 20, so the yaw
    // grows past 360 and is then set to 10.
    const float delta = engine::Mathf::DeltaAngle(playerRotationGrapple.y, target);
    const float m = grappleRotationSpeed * engine::Time::deltaTime();
    if (-m < delta && delta < m)
        playerRotationGrapple.y = target;
    else
        playerRotationGrapple.y += delta > 0 ? m : -m;
    xCachedRotation = playerRotationGrapple.y;
    body.SetRotation(engine::Quaternion::Euler(playerRotationGrapple));

    // Limits the pitch to between -125 and 0 on the wall. The values are only stored here;
    // DefaultRotation and the exit handler apply them.
    yMaxClamp = -kPitchLimitOffset;
    yMinClamp = 50;
    ForceCamYUpdate();
    ForceCamXUpdate();
    const float yaw = playerRotationGrapple.y;
    // Compares raw degrees, not the short way round. Both strict tests turn false once the snap
    // has made the yaw equal to target, which lets the routine finish.
    grappleRotating = grappleRotationAngleIsHigh ? yaw < target : yaw > target;
}

void MovementController::HandleGrappleExitTransition() {
    PlayerEntity* pe = playerEntity.get();
    engine::Transform* cams = pe ? pe->camerasParent.get() : nullptr;
    engine::Transform& body = transform();
    if (_isRollInverted) {
        if (engine::Transform* master = pe ? pe->masterParent.get() : nullptr) {
            master->SetLocalRotation(engine::Quaternion::identity());
            master->SetLocalPosition(engine::Vector3{});
        }
        _yCachedRotation += 180;
        if (cams) {
            cams->SetLocalEulerAngles(engine::Vector3{Signed(_yCachedRotation), 0, 0});
            tempCameraShakeHolder = cams->localEulerAngles();
            if (engine::Transform* arms = pe->armsRotationParent.get()) arms->SetRotation(cams->rotation());
        }
        body.SetLocalEulerAngles(GetSignedEulerAngles(body.localEulerAngles() + engine::Vector3{0, 180, 0}));
        xCachedRotation = body.localEulerAngles().y;
        // Fits the limit to the pitch just set: from -75 with a pitch of 20 it becomes -55, an
        // upper limit of exactly 20, so the clamp below doesn't make the view jump.
        if (yMaxClamp < _yCachedRotation) yMaxClamp = _yCachedRotation - kPitchLimitOffset;
        if (yMinClamp < _yCachedRotation) yMinClamp = _yCachedRotation - kPitchLimitOffset;
        _isRollInverted = false;
    }
    // Eases both clamps to 0, the range of -75 to 75. From the wall's -75 and 50 at a speed of 50,
    // one second gives -25 and 0, a range of -75 to 50. The pitch is clamped every frame and is
    // carried along by the moving limit.
    const float step = grappleClampReturnSpeed * engine::Time::deltaTime();
    yMaxClamp = engine::Mathf::MoveTowards(yMaxClamp, 0, step);
    yMinClamp = engine::Mathf::MoveTowards(yMinClamp, 0, step);
    _yCachedRotation = std::clamp(_yCachedRotation, -(yMinClamp + kPitchLimitOffset), yMaxClamp + kPitchLimitOffset);
    ForceCamYUpdate();
    ForceCamXUpdate();
}

// ---------------------------------------------------------------- roll

void MovementController::StartGrappleRoll() {
    if (!isGrappling || _isGrappleRolling) return;
    PlayerEntity* e = playerEntity.get();
    if (engine::Transform* cams = e ? e->camerasParent.get() : nullptr) cameraOGPosition = cams->position();
    _isRollInverted = !_isRollInverted;
    _isGrappleRolling = true;
    StartRoutine(HandleGrappleRolling());
}

engine::Routine MovementController::HandleGrappleRolling() {
    // The transition loop waits on _isGrappleRolling, so every way out of the roll has to pass
    // through here; the timer is zeroed for the next roll.
    auto end = [this] {
        _grappleRollTimer = 0;
        _grappleRollProgressDelta = 0;
        _isGrappleRolling = false;
    };
    for (;;) {
        const float dt = engine::Time::deltaTime();
        if (_grappleRollTimer + dt >= GrappleRollTime || !HasKeys(GrappleRollCurve)) {
            end();
            co_return;
        }
        _grappleRollTimer += dt;
        _grappleRollProgressDelta = engine::Mathf::Clamp01(GrappleRollTime > 0 ? _grappleRollTimer / GrappleRollTime : 1.0f);
        PlayerEntity* pe = playerEntity.get();
        engine::Transform* master = pe ? pe->masterParent.get() : nullptr;
        if (!master) {
            end();
            co_return;
        }
        // RotateAround adds to the current rotation, so this is the turn for one frame, not the
        // total: a curve value of 0.1 turns by 18 degrees.
        const float angle = (_isRollInverted ? 180.0f : -180.0f) * GrappleRollCurve.Evaluate(_grappleRollProgressDelta);
        RotateAround(*master, cameraOGPosition, transform().forward(), angle);
        _yCachedRotation = engine::Mathf::MoveTowards(_yCachedRotation, 0, 500 * dt);
        const float z = master->localEulerAngles().z;
        // Coming from 0, the first reading at or beyond 180 ends the roll, and the exact half turn
        // replaces any overshoot. The height gained by turning about the camera is kept; sideways
        // drift isn't.
        if (_isRollInverted && z >= 180) {
            end();
            master->SetLocalEulerAngles(engine::Vector3{0, 0, 180});
            master->SetLocalPosition(engine::Vector3{0, master->localPosition().y, 0});
            co_return;
        }
        // Coming down from 180, a step past zero reads as, say, 355; Signed makes that -5 and the
        // roll ends upright.
        if (!_isRollInverted && Signed(z) <= 0) {
            end();
            master->SetLocalEulerAngles(engine::Vector3{});
            master->SetLocalPosition(engine::Vector3{});
            co_return;
        }
        co_await engine::NextFrame{};
    }
}

}  // namespace quelmark::player
