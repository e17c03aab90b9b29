// The grapple as the operator lives it: the probes, the grapple input, entering a wall, the
// hold and the movement on it, the automatic dismounts and the exits over the top, at the
// bottom and through a portal. The transitions and the roll are in
// movement_controller_grapple_transition.cpp.

#include <array>
#include <cmath>
#include <span>

#include "core/services/hud_services.hpp"
#include "engine/log.hpp"
#include "engine/time.hpp"
#include "platform/audio.hpp"
#include "player/camera_bridge.hpp"
#include "player/grapple_components.hpp"
#include "player/movement_controller.hpp"
#include "player/operator_controller.hpp"
#include "player/player_entity.hpp"
#include "weapons/gadget_kinds.hpp"
#include "weapons/weapon_controller.hpp"

namespace quelmark::player {

namespace {

// Wraps an angle of -180 or more into [-180, 180): 270 gives fmod(450, 360) - 180 = -90, and 180
// itself gives -180. fmod keeps the sign of its input, so angles below -180 would not be wrapped.
float Signed(float a) { return std::fmod(a + 180.0f, 360.0f) - 180.0f; }

// Falls back to the body's own position when the entity or its centre-of-mass object is missing,
// so callers can use the result unchecked.
engine::Vector3 CenterOfMass(const MovementController& mc) {
    PlayerEntity* e = mc.playerEntity.get();
    engine::GameObject* cm = e ? e->centerMass.get() : nullptr;
    return cm ? cm->transform().position() : mc.transform().position();
}

// The rope off, both its points at the centre of mass.
void RopeOff(MovementController& mc) {
    engine::LineRenderer* line = mc.grappleLineRender.get();
    if (!line) return;
    line->SetEnabled(false);
    const engine::Vector3 at = CenterOfMass(mc);
    // The count is set first so that indices 0 and 1 exist. Two equal points leave a line without
    // length, so the rope enabled by EnterGrappleWall does not show its old course before
    // GrappleCableUpdate writes new points.
    if (line->positionCount() != 2) line->SetPositionCount(2);
    line->SetPosition(0, at);
    line->SetPosition(1, at);
}

// The first grapple found wins, with the gadget list searched before the general one. Empty
// references are skipped, because dynamic_cast of a null pointer gives null.
GrappleGadget* FindGrappleGadget(weapons::WeaponController& wc) {
    for (const engine::Ref<Gadget>& g : wc.gadgets)
        if (auto* grapple = dynamic_cast<GrappleGadget*>(g.get())) return grapple;
    for (const engine::Ref<Useable>& u : wc.allUseables)
        if (auto* grapple = dynamic_cast<GrappleGadget*>(u.get())) return grapple;
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- probes

bool MovementController::CheckForGrappleComponent(GrappleComponent*& found) {
    // Cleared first, so a caller never reads an old pointer after a refusal. True with a null
    // found is possible too: the object hit may be linked to no wall, which GrappleInput catches
    // with its own cast.
    found = nullptr;
    CameraBridge* bridge = cameraBridge.get();
    if (!bridge || isGrappling || _isSliding || isVaulting) return false;
    const engine::Transform& cam = bridge->transform();
    engine::Collider* taken = nullptr;
    engine::RaycastHit hit;
    if (engine::Physics::Raycast(cam.position(), cam.forward(), hit, GrappleCheckDistance, GrappleCheckLayerMask)) {
        taken = hit.collider;
    } else {
        // The one-slot buffer: only the nearest collider of the zone layers is wanted.
        std::array<engine::Collider*, 1> colliderArray{};
        // Tried only when the ray hits nothing: standing within 1 unit of a zone is enough without
        // looking at it. A ray that hits an object without a grapple interface ends in a refusal
        // and does not come here.
        if (engine::Physics::OverlapSphere(CenterOfMass(*this), 1, std::span<engine::Collider*>(colliderArray),
                                           GrappleCheckLayerMask) == 0)
            return false;
        taken = colliderArray[0];
    }
    auto* grapple = taken ? taken->gameObject().GetComponent<IGrappleComponent>() : nullptr;
    if (!grapple) return false;
    found = grapple->GetGrappleComponent();
    return true;
}

bool MovementController::CheckForGrapplePortal(GrapplePortal*& found) {
    found = nullptr;
    CameraBridge* bridge = cameraBridge.get();
    // Grappling is no reason to refuse here, unlike in CheckForGrappleComponent: GrappleInput asks
    // for a portal while the operator hangs on the wall.
    if (!bridge || _isSliding) return false;
    const engine::Transform& cam = bridge->transform();
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(cam.position(), cam.forward(), hit, GrappleCheckDistance, GrapplePortalCheckLayerMask))
        return false;
    found = hit.collider ? hit.collider->gameObject().GetComponent<GrapplePortal>() : nullptr;
    return found != nullptr;
}

// ---------------------------------------------------------------- the grapple input

void MovementController::GrappleInput(const InputEventData& /*data*/) {
    // One input both enters and leaves. On a wall it tries a portal ahead of the camera first and
    // the wall's top or bottom otherwise; off the wall it looks for one to enter.
    if (frozen || !view || isKnockedOut()) return;
    if (isGrappling) {
        GrapplePortal* portal = nullptr;
        bool left = false;
        GrappleTransitionTarget routineTarget = GrappleTransitionTarget::Top;
        if (CheckForGrapplePortal(portal)) {
            left = ExitGrapplePortal(portal);
            routineTarget = GrappleTransitionTarget::Portal;
        } else {
            left = ExitGrappleWall();
        }
        if (!left) return;
        // The exit call above has only armed the transition; this routine plays it. Starting it
        // after a refused exit would run with nothing armed, hence the return before it.
        StartRoutine(GrappleTransition(routineTarget));
        SetStanceState(StanceState::Stand);
        if (PlayerEntity* e = playerEntity.get()) e->SetBoolAnimator("IsGrappling", false, false, true, false);
        return;
    }

    GrappleComponent* component = nullptr;
    if (!CheckForGrappleComponent(component)) return;
    // A zone or portal that no wall owns, a wall without bounds or without the entering
    // path's data: the grapple is refused and nothing changes.
    auto* proxy = dynamic_cast<GrappleProxy*>(component);
    if (!proxy || !proxy->GetGrappleBounds()) return;
    // Above the wall's origin counts as entering from the top. EnterGrappleWall repeats this test,
    // since the operator's position is read again after the gadget switch and the wait.
    const GrappleTransitionTarget entry = transform().position().y > proxy->transform().position().y
                                              ? GrappleTransitionTarget::Top
                                              : GrappleTransitionTarget::Bottom;
    if (!GrappleDataReady(GrappleTransitionGoal::In, entry)) return;
    // This reference is the wall chosen by the input and the source of the dismount thresholds.
    // _grappleProxy is the wall actually held: EnterGrappleWall sets it and the exits clear it.
    grappleProxy = proxy;

    onModifyTransform->Invoke(ModifyTransformState::GrappleTransition);
    // The running check keeps a second input from starting another entry while one is under way.
    if (!grappleGunCoroutine.running()) grappleGunCoroutine = StartRoutine(GrappleAction(engine::Ref<GrappleComponent>(component)));
    SetStanceState(StanceState::Grapple);
    grappleComponent = component;

    const engine::Transform& body = transform();
    // The yaw that faces against the component's own: a component at yaw 90 gives Signed(270) =
    // -90.
    target = Signed(component->transform().eulerAngles().y + 180.0f);
    playerRotationGrapple = GetSignedEulerAngles(body.eulerAngles());
    const float yaw = playerRotationGrapple.y;
    // 180 and -180 are the same heading, so the sign is matched to the current yaw. With yaw 170
    // and target -180 the difference would be 350 degrees; flipped to 180 it is 10.
    if ((yaw < 0 && target == 180.0f) || (yaw > 0 && target == -180.0f)) target = -target;

    PlayerEntity* e = playerEntity.get();
    engine::Transform* cams = e ? e->camerasParent.get() : nullptr;
    const float camY = cams ? cams->position().y : body.position().y;
    // Going down means the camera is more than half the bounds' height above the component's
    // origin. With the origin at 5 and a height of 6, the camera must be above 8. EnterGrappleWall
    // uses the flag to choose the starting height.
    isGrapplingDownWall = camY > component->transform().position().y + proxy->GetGrappleBoundsSize().y / 2;
    if (isGrapplingDownWall) grappleRotating = true;
    // Brings the yaw into [0, 360): fmod leaves -30 as it is, and adding 360 makes it 330.
    float yaw360 = std::fmod(body.eulerAngles().y, 360.0f);
    if (yaw360 < 0) yaw360 += 360.0f;
    grappleRotationAngleIsHigh = yaw360 < target;
}

void MovementController::CanceledGrapple(const InputEventData& /*data*/) {
    if (!TimedActionHandler::hasInstance()) return;
    if (TimedActionHandler* bars = TimedActionHandler::instance()) bars->StopTimedEvent("HorizontalProgressBar");
}

// ---------------------------------------------------------------- entering

engine::Routine MovementController::GrappleAction(engine::Ref<GrappleComponent> component) {
    Set_frozen(true);
    PlayerEntity* e = playerEntity.get();
    weapons::WeaponController* wc = e ? e->weaponController.get() : nullptr;
    GrappleGadget* gadget = wc ? FindGrappleGadget(*wc) : nullptr;
    if (wc && gadget) {
        // The switch runs on the weapon controller, which also gets the handle as its switch
        // cooldown. This routine waits on its own copy of that handle.
        engine::RoutineHandle sw =
            wc->StartRoutine(wc->SwitchCooldown(0.1f, engine::Ref<Useable>(gadget), false));
        wc->SetSwitchCooldown(sw);
        engine::WaitWhile switching{[sw] { return sw.running(); }};
        co_await switching;
    } else {
        // The caller finishes its part of the grapple input before this routine goes on.
        co_await engine::NextFrame{};
    }
    // Pointers taken before a wait may be stale, so the entity and the weapon controller are
    // fetched again.
    e = playerEntity.get();
    wc = e ? e->weaponController.get() : nullptr;
    // Checks what is really in hand rather than trusting the switch: anything but a grapple gadget
    // gives null and ends in giveUp.
    engine::Ref<GrappleGadget> held(wc ? dynamic_cast<GrappleGadget*>(wc->currentUseable.get()) : nullptr);
    // Takes back what GrappleInput and this routine have set. isGrappling and _grappleProxy are
    // left alone because EnterGrappleWall changes them only when it succeeds.
    auto giveUp = [this] {
        // No grapple in hand (or the wall went away): back to standing, nothing to undo.
        Set_frozen(false);
        grappleGunCoroutine = engine::RoutineHandle();
        grappleComponent.reset();
        grappleProxy.reset();
        isGrapplingDownWall = false;
        grappleRotating = false;
        SetStanceState(StanceState::Stand);
        onModifyTransform->Invoke(ModifyTransformState::None);
    };
    if (!held || !component) {
        giveUp();
        co_return;
    }
    held->StartRoutine(held->MoveCamera(component.get()));
    // The camera routine is not awaited; the entry goes on after a fixed second, whatever that
    // routine's progress.
    co_await engine::WaitSeconds{1};

    if (!component || !EnterGrappleWall(component.get())) {
        giveUp();
        co_return;
    }
    // Remembers the sideways position at entry. GrappleCableUpdate hangs the rope from it, so the
    // upper end stays put while the operator moves sideways.
    _grappleStartXProg = _grappleXProg;
    e = playerEntity.get();
    if (e) e->SetBoolAnimator("IsGrappling", true, false, true, false);
    if (weapons::WeaponController* holder = e ? e->weaponController.get() : nullptr) holder->SwitchUseable(nullptr, false, false);
    // The handle is dropped although this routine still has the transition to play, so from here
    // on it no longer marks an entry in progress.
    grappleGunCoroutine = engine::RoutineHandle();
    co_await GrappleTransition(GrappleTransitionTarget::Top);
}

// Every refusal comes before the first change, so a false return leaves the operator as it was. On
// success the entering transition is armed and the caller has to run it.
bool MovementController::EnterGrappleWall(GrappleComponent* wallProxy) {
    auto* proxy = dynamic_cast<GrappleProxy*>(wallProxy);
    if (isGrappling || !proxy || !proxy->GetGrappleBounds()) return false;
    const GrappleTransitionTarget entry = transform().position().y > proxy->transform().position().y
                                              ? GrappleTransitionTarget::Top
                                              : GrappleTransitionTarget::Bottom;
    if (_isGrappleTransitioning || !GrappleDataReady(GrappleTransitionGoal::In, entry)) return false;

    HandleGrappleEnteringTransition(true);
    const engine::Vector3 local = proxy->transform().InverseTransformPoint(transform().position());
    _grappleProxy = proxy;
    _grappleXProg = local.x;
    // Starts below the edge when coming from above and a little up when coming from the ground. On
    // a wall 6 high, local height 3.2 becomes 0.7 going down, and -3 becomes -2 going up.
    _grappleYProg = isGrapplingDownWall ? local.y - 2.5f : local.y + 1.0f;
    grappleMoveAxis = proxy->movementDirection();
    // The wall reference and both coordinates must be set by now: the clamp and GetGrappleLocation
    // read them, and the clamped point is where the transition ends.
    ClampGrappleProg();
    GrappleTransition(transform().position(), GetGrappleLocation(), GrappleTransitionGoal::In, entry);
    isGrappling = true;
    if (engine::LineRenderer* line = grappleLineRender.get()) line->SetEnabled(true);
    return true;
}

// ---------------------------------------------------------------- the wall

void MovementController::ClampGrappleProg() {
    GrappleProxy* proxy = _grappleProxy.get();
    engine::BoxCollider* bounds = proxy ? proxy->GetGrappleBounds() : nullptr;
    if (!bounds) return;
    const engine::Vector3 s = BoxSizeIn(*bounds, proxy->transform());
    _grappleXProg = std::clamp(_grappleXProg, -s.x / 2, s.x / 2);
    // The upper limit stays GrappleMaxYOffset below the box's top: height 6 and offset 1 allow -3
    // to 2. On a box 0.8 high the limit would be -0.6, under the lower one of -0.4; the max raises
    // it, because std::clamp needs ordered limits.
    _grappleYProg = std::clamp(_grappleYProg, -s.y / 2, std::max(-s.y / 2, s.y / 2 - GrappleMaxYOffset));
}

engine::Vector3 MovementController::GetGrappleLocation() const {
    GrappleProxy* proxy = _grappleProxy.get();
    if (!proxy) return engine::Vector3{};
    // Keeps the body off the wall's plane, on the side chosen by the same factor that
    // ExitGrappleWall applies to the wall's forward direction.
    const float away = proxy->grappleWallSeparation * static_cast<float>(proxy->forwardVectorAdjustment());
    return proxy->transform().TransformPoint(engine::Vector3{_grappleXProg, _grappleYProg, away});
}

engine::Vector2 MovementController::GetGrappleProgDelta() const {
    GrappleProxy* proxy = _grappleProxy.get();
    engine::BoxCollider* bounds = proxy ? proxy->GetGrappleBounds() : nullptr;
    // Zero also means the very bottom, so callers must check isGrappling before reading the result
    // as a height.
    if (!isGrappling || !bounds) return engine::Vector2{};
    const engine::Vector3 s = BoxSizeIn(*bounds, proxy->transform());
    // Measured over the whole box, while ClampGrappleProg stops short of its top. With height 6
    // and offset 1 the clamped maximum is (2 + 3) / 6 = 0.83, so a top threshold near 1 could not
    // be met.
    return {Map(_grappleXProg, -s.x / 2, s.x / 2, 0, 1, true), Map(_grappleYProg, -s.y / 2, s.y / 2, 0, 1, true)};
}

void MovementController::GrappleHold() {
    // Rolls, transitions and exits place the body themselves; pulling it toward the wall point at
    // the same time would work against them.
    if (!isGrappling || !_grappleProxy || _isGrappleRolling || _isGrappleTransitioning || isGrappleExiting) return;
    ClampGrappleProg();
    _grappleLocation = GetGrappleLocation();
    // Covers a share of the remaining distance each frame, so the body eases in: at 60 frames per
    // second and a speed of 1.5 the share is 2.5 percent.
    if (engine::CharacterController* cc = characterController.get())
        cc->Move((_grappleLocation - transform().position()) * (engine::Time::deltaTime() * GrappleSmoothSpeed));
}

void MovementController::GrappleCableUpdate() {
    engine::LineRenderer* line = grappleLineRender.get();
    GrappleProxy* proxy = _grappleProxy.get();
    PlayerEntity* e = playerEntity.get();
    engine::Transform* base = e ? e->centerGrappleBase.get() : nullptr;
    if (!line || !proxy) return;
    if (line->positionCount() != 2) line->SetPositionCount(2);
    line->SetPosition(0, base ? base->position() : CenterOfMass(*this));
    line->SetPosition(1, proxy->GetVisualGrapplePointLocation(_grappleStartXProg));
}

void MovementController::GrappleMovement(engine::Vector3 dir) {
    if (frozen || !InControlHere() || !isGrappling || _isGrappleTransitioning || _isGrappleRolling) return;
    // Hanging upside down reverses both axes, and the dismount directions below are reversed to
    // match.
    const float k = _isRollInverted ? -1.0f : 1.0f;
    const float step = GrappleMoveSpeed * engine::Time::fixedDeltaTime();
    // Only the wall coordinates change here; GrappleHold later clamps them and moves the body
    // toward them.
    _grappleXProg -= k * dir.x * grappleMoveAxis.x * step;
    _grappleYProg += k * dir.z * step;

    const float p = GetGrappleProgDelta().y;
    // Input too small to have a direction becomes zero, which counts as neither up nor down, so
    // resting near an edge does not dismount.
    const engine::Vector3 n = dir.magnitude() < 1e-5f ? engine::Vector3{} : dir.normalized();
    GrappleProxy* thresholds = grappleProxy.get();
    if (!thresholds) return;
    const bool down = _isRollInverted ? n.z > 0 : n.z < 0;
    const bool up = _isRollInverted ? n.z < 0 : n.z > 0;
    GrappleTransitionTarget leave = GrappleTransitionTarget::Top;
    // Needs both the direction and the height, so an operator who has just entered at the bottom
    // can climb away. ExitGrappleWall then applies its own thresholds, and both must pass.
    if (down && p <= thresholds->autoBottomDegrappleYProgThresh) {
        engine::Debug::Log("Auto dismount from bottom");
        leave = GrappleTransitionTarget::Bottom;
    } else if (up && p >= thresholds->autoTopDegrappleYProgThresh) {
        engine::Debug::Log("Auto dismount from top");
    } else {
        return;
    }
    // A refused dismount (no landing found) leaves the operator on the wall as it was.
    if (!ExitGrappleWall()) return;
    SetStanceState(StanceState::Stand);
    if (PlayerEntity* e = playerEntity.get()) e->SetBoolAnimator("IsGrappling", false, false, true, false);
    StartRoutine(GrappleTransition(leave));
}

// ---------------------------------------------------------------- leaving

bool MovementController::ExitGrappleWall() {
    GrappleProxy* proxy = _grappleProxy.get();
    GrappleProxy* thresholds = grappleProxy.get();
    if (!isGrappling || !proxy) return false;
    if (!thresholds) thresholds = proxy;
    const float p = GetGrappleProgDelta().y;
    GrappleTransitionTarget leave;
    // Between the two thresholds there is no exit, so the input in the middle of the wall does
    // nothing.
    if (p >= thresholds->TopDegrappleYProgThresh)
        leave = GrappleTransitionTarget::Top;
    else if (p <= thresholds->BottomDegrappleYProgThresh)
        leave = GrappleTransitionTarget::Bottom;
    else
        return false;
    // Not mid-roll: the roll would go on turning the operator after it has been set upright.
    if (_isGrappleTransitioning || _isGrappleRolling || !GrappleDataReady(GrappleTransitionGoal::Out, leave)) return false;

    // The landing is probed before anything changes: a miss leaves the operator held on the wall.
    const engine::Transform& t = proxy->transform();
    const engine::Vector3 f = t.forward() * static_cast<float>(proxy->forwardVectorAdjustment());
    engine::Vector3 from;
    // The top probe starts above the wall's top and beyond it, against f; the bottom one starts at
    // the height of the wall's origin, along f. Both keep the operator's sideways position.
    if (leave == GrappleTransitionTarget::Top) {
        const engine::Vector3 top = t.InverseTransformPoint(proxy->GetTopCenter());
        from = t.TransformPoint(engine::Vector3{_grappleXProg, top.y + TopDegrappleCheckYOffset, top.z}) -
               f * TopDegrappleCheckDistance;
    } else {
        from = t.TransformPoint(engine::Vector3{_grappleXProg, 0, 0}) + f * TopDegrappleCheckDistance;
    }
    engine::RaycastHit hit;
    // The ray has no length limit, so any ground below on the mask will do, however deep. Triggers
    // are ignored because they cannot be stood on.
    if (!engine::Physics::Raycast(from, engine::Vector3::down(), hit, engine::Mathf::Infinity, DegrappleCheckLayerMask,
                                  engine::QueryTriggerInteraction::Ignore))
        return false;

    onModifyTransform->Invoke(ModifyTransformState::GrappleTransition);
    HandleGrappleExitTransition();
    isGrappleExiting = true;
    // Only arms the move, ending 0.1 above the ground found; the caller starts the routine that
    // plays it. The hold on the wall is released below, once the path is set.
    GrappleTransition(transform().position(), hit.point + engine::Vector3{0, 0.1f, 0}, GrappleTransitionGoal::Out, leave);
    ExitGrappleGeneric();
    isGrappling = false;
    _grappleProxy.reset();
    RopeOff(*this);
    return true;
}

// No height threshold applies: a portal can be used from anywhere on the wall, as long as it
// supplies a landing point. As in ExitGrappleWall, all refusals come first and the caller runs the
// armed transition.
bool MovementController::ExitGrapplePortal(GrapplePortal* portal) {
    if (!portal || !isGrappling || !_grappleProxy) return false;
    if (_isGrappleTransitioning || _isGrappleRolling ||
        !GrappleDataReady(GrappleTransitionGoal::Out, GrappleTransitionTarget::Portal))
        return false;
    engine::Vector3 landing;
    if (!portal->GetDegrapplePosition(landing)) return false;
    onModifyTransform->Invoke(ModifyTransformState::GrappleTransition);
    isGrappleExiting = true;
    GrappleTransition(transform().position(), landing, GrappleTransitionGoal::Out, GrappleTransitionTarget::Portal);
    ExitGrappleGeneric();
    isGrappling = false;
    _grappleProxy.reset();
    RopeOff(*this);
    return true;
}

// The part common to both exits: the animation trigger and the sound, which is skipped when no
// event path is set.
void MovementController::ExitGrappleGeneric() {
    if (PlayerEntity* e = playerEntity.get()) e->SetTriggerAnimator("UnGrapple", false, true, false, false);
    if (!degrappleReference.empty()) platform::Audio().PlayOneShot(degrappleReference, transform().position());
}

}  // namespace quelmark::player
