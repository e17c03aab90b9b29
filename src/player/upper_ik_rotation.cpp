/*
 * Drives an operator body's upper-body IK, turning and footsteps. Two paths run per frame: Update
 * moves the lean target and picks the rig weight, while the animator's IK callback runs IKPass for
 * footsteps, solver targets, gun lowering, turning and the aim weight. Both do nothing until owner
 * is set. Reloads, weapon switches and pings come in through small methods that change the aim
 * weight or flags on the hand component. The aim goes off at once but fades in through a routine,
 * and a single handle tracks that fade.
 */
#include "player/upper_ik_rotation.hpp"

#include <array>
#include <cmath>
#include <span>
#include <string>

#include "core/services/audio_services.hpp"
#include "core/services/hit_services.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "player/ik_aim_handler.hpp"
#include "player/left_hand_attach_ik.hpp"
#include "player/movement_controller.hpp"
#include "player/operator_controller.hpp"
#include "player/player_entity.hpp"
#include "player/player_model_entity.hpp"
#include "weapons/weapon_controller.hpp"

namespace quelmark::player {

namespace {
const std::string kRotating = "Rotating";
const std::string kTurnFloat = "TurnFloat";

// Clamped so that a long frame lands on the target instead of passing it: rate 10 gives 0.16 at
// 0.016 s, and 1 rather than 2 at 0.2 s.
float Factor(float rate, float dt) { return engine::Mathf::Clamp01(rate * dt); }

// The yaw of `from` turned toward `toYaw` the shortest way, pitch and roll kept.
void TurnYawToward(engine::Transform& t, float toYaw, float factor) {
    engine::Vector3 e = t.eulerAngles();
    // LerpAngle crosses the 0/360 seam: from 350 to 10 at factor 0.5 it gives 360, where a plain
    // lerp would give 180 and face the body backwards.
    e.y = engine::Mathf::LerpAngle(e.y, toYaw, factor);
    t.SetEulerAngles(e);
}
}  // namespace

engine::AimSolver* UpperIKRotation::aimIK() {
    // The lookup is repeated while nothing is found, and the result can be null, so callers have
    // to check it.
    if (!_aimIK) _aimIK = GetComponent<engine::AimSolver>();
    return _aimIK.get();
}

engine::Transform& UpperIKRotation::bodyTransform() {
    PlayerModelEntity* model = entity.get();
    return model ? model->transform() : transform();
}

engine::Transform& UpperIKRotation::root() {
    engine::Transform* p = parent.get();
    return p ? *p : bodyTransform();
}

bool UpperIKRotation::AnimatorBool(int32_t hash) const {
    // A controller without the parameter reads as false here and as 0 in AnimatorFloat, so a body
    // with a reduced animator counts as still, upright and not running.
    engine::Animator* a = myAnimator.get();
    return a && a->HasParameter(hash) && a->GetBool(hash);
}

float UpperIKRotation::AnimatorFloat(int32_t hash) const {
    engine::Animator* a = myAnimator.get();
    return a && a->HasParameter(hash) ? a->GetFloat(hash) : 0.0f;
}

// ---------------------------------------------------------------- life

void UpperIKRotation::Awake() {
    // References that are already set are kept; only empty ones are looked up. The aim weight has
    // to be read while the solver still holds its authored value: read after TurnOffAimIK it would
    // be 0, and TurnOnAimIK would then never see anything to fade in.
    if (!myAnimator) myAnimator = GetComponent<engine::Animator>();
    if (!bipedIK) bipedIK = GetComponent<engine::FullBodySolver>();
    if (!lookIK) lookIK = GetComponent<engine::LookAtSolver>();
    if (!aimHandler) aimHandler = GetComponent<IKAimHandler>();
    if (!upperBodyRig)
        if (engine::Transform* p = parent.get()) upperBodyRig = p->gameObject().GetComponentInChildren<engine::AnimationRig>(true);
    // The aim fades in up to the weight the solver was authored with.
    if (engine::AimSolver* aim = aimIK()) aimIKInitialWeight = aim->weight;
}

void UpperIKRotation::OnEnable() {
    // Zero stands for "not computed yet", so enabling the component again does not hash the names
    // a second time.
    if (isMovingHash == 0) isMovingHash = engine::Animator::StringToHash("IsMoving");
    if (isRunningHash == 0) isRunningHash = engine::Animator::StringToHash("IsRunning");
    if (isCrouchingHash == 0) isCrouchingHash = engine::Animator::StringToHash("IsCrouching");
    if (isKnockedDown == 0) isKnockedDown = engine::Animator::StringToHash("IsKnockedDown");
    if (moveForwardHash == 0) moveForwardHash = engine::Animator::StringToHash("Forward");
    if (!hideGadget) hideGadget = std::make_unique<HideGadget>();
    if (IKAimHandler* hand = aimHandler.get()) hand->SetEnabled(true);
}

void UpperIKRotation::OnDisable() {
    // The aim weight stays wherever the stopped fade left it, and a later TurnOnAimIK carries on
    // from there.
    StopAllRoutines();
    turnOnArmWeightsCoroutine = engine::RoutineHandle();
    turnOnAimWeightCoroutine = engine::RoutineHandle();
}

// ---------------------------------------------------------------- operations

void UpperIKRotation::TurnOnAimIK() {
    // A running fade is stopped first so that two never raise the weight together. The new one
    // starts from the current weight, so no progress is lost.
    if (turnOnAimWeightCoroutine.running()) StopRoutine(turnOnAimWeightCoroutine);
    turnOnAimWeightCoroutine = engine::RoutineHandle();
    // An aim already at its authored weight has nothing to fade in: the fade would end in its
    // first step (it is asked every frame while the operator does not run).
    const engine::AimSolver* aim = aimIK();
    // This also covers a body without an aim solver.
    if (!aim || aim->weight >= aimIKInitialWeight) return;
    // On an inactive or disabled component no fade is started and the weight stays as it is until
    // a later call.
    if (gameObject().activeInHierarchy() && enabled()) turnOnAimWeightCoroutine = StartRoutine(AimOn());
}

void UpperIKRotation::TurnOffAimIK() {
    // The fade has to stop before the weight is zeroed, or its next step would raise the weight
    // again.
    if (turnOnAimWeightCoroutine.running()) StopRoutine(turnOnAimWeightCoroutine);
    turnOnAimWeightCoroutine = engine::RoutineHandle();
    if (engine::AimSolver* aim = aimIK()) aim->weight = 0;
}

engine::Routine UpperIKRotation::AimOn() {
    for (;;) {
        // Fetched anew on each step, because the solver may be gone after the wait; the routine
        // then simply ends.
        engine::AimSolver* aim = aimIK();
        if (!aim || aim->weight >= aimIKInitialWeight) co_return;
        // The step scales with frame time: at speed 2 and 0.02 s frames the weight gains 0.04 a
        // frame, so going from 0 to 1 takes about 25 frames.
        aim->weight = engine::Mathf::MoveTowards(aim->weight, 1, ikOnSpeed * engine::Time::deltaTime());
        co_await engine::NextFrame{};
    }
}

void UpperIKRotation::SwitchInIK() {
    if (disableIkAimSolving)
        TurnOffAimIK();
    else
        TurnOnAimIK();
}

void UpperIKRotation::SwitchOutIK() { TurnOffAimIK(); }

void UpperIKRotation::StartReload() {
    TurnOffAimIK();
    // Stays false until EndReload sets it back, so the two calls belong together.
    if (IKAimHandler* hand = aimHandler.get()) hand->allowHardSet = false;
}

void UpperIKRotation::EndReload() {
    TurnOnAimIK();
    if (IKAimHandler* hand = aimHandler.get()) hand->allowHardSet = true;
}

void UpperIKRotation::PingStart() {
    // The left hand's IK stays off until PingEnd clears the flag.
    if (IKAimHandler* hand = aimHandler.get()) hand->turnOffLeftHandIK = true;
}

void UpperIKRotation::PingEnd() {
    if (IKAimHandler* hand = aimHandler.get()) hand->turnOffLeftHandIK = false;
}

void UpperIKRotation::SwitchOut() {
    PlayerEntity* e = owner.get();
    // Forwards the event to the owner's current weapon controller; without an owner or a weapon it
    // is dropped.
    if (weapons::WeaponController* wc = e ? e->weaponController.get() : nullptr) wc->OnWeaponSwitchOutEvent();
}

void UpperIKRotation::Hide() {
    // The event object is created in OnEnable, so a call before the first enable does nothing.
    if (HideGadget* ev = hideGadget.get()) ev->Invoke();
}

void UpperIKRotation::TEstEnable() {
    // Each call flips the rig, so two calls in a row leave it as it was.
    if (engine::RigBuilder* rig = testRig.get()) rig->SetEnabled(!rig->enabled());
}

void UpperIKRotation::SetLeftHandWeaponTransform(engine::Transform* grip) {
    // Passing null clears the grip.
    if (IKAimHandler* hand = aimHandler.get()) hand->leftHandWepTransform = grip;
}

// ---------------------------------------------------------------- the frame

void UpperIKRotation::Update() {
    if (owner) UpdateLeanAndRig(engine::Time::deltaTime());
}

void UpperIKRotation::UpdateLeanAndRig(float dt) {
    PlayerEntity* e = owner.get();
    if (!e) return;
    OperatorController* op = e->operatorNetwork.get();
    const float leanSelector = op ? op->leanSelector : 0.0f;
    // A selector of 0 puts the target at the centre, and the sign of the selector decides the
    // side.
    const float targetX = kLeanOffset * leanSelector;
    if (engine::Transform* lean = leanTarget.get()) {
        const engine::Vector3 local = lean->localPosition();
        // Within 0.01 the lean counts as arrived. Lerp only closes a share of the gap each frame,
        // so waiting for exact equality could keep the rig weight from ever dropping.
        if (std::abs(local.x - targetX) <= 0.01f) {
            allowWeightZero = true;
        } else {
            // While the lean is under way the rig keeps its weight. A target of 0 satisfies both
            // side tests below, so a lean returns to the centre from either side: at x = 0.3 the
            // second test holds, at -0.3 the first. With target 0.2 and x = 0.4 neither holds and
            // nothing moves.
            allowWeightZero = false;
            // Only toward the target's side: a lean eased back to a smaller one on the same side stays.
            if ((targetX >= 0 && local.x < targetX) || (targetX <= 0 && local.x > targetX))
                lean->SetLocalPosition(engine::Vector3::Lerp(local, {targetX, local.y, 0}, Factor(tiltSpeed, dt)));
        }
    }

    // Without a movement controller the lean has already been moved, but the rig weight keeps its
    // last value.
    MovementController* movement = e->movementController.get();
    if (!movement) return;
    // Both conditions are needed: the selector is 0 as soon as the lean is released, while the
    // body is still tilted. Dropping the weight then would snap it upright instead of easing it
    // back.
    const bool resting = leanSelector == 0 && allowWeightZero;
    // The two lean container corrections below apply only to other players' bodies and take their
    // state from the replicated movement.
    const bool remote = !e->isMine();
    ICharacterControllerNetwork* replication = e->movementReplication();
    float weight = 0;
    switch (movement->stanceState()) {
        case StanceState::Stand:
            weight = resting ? 0.0f : 1.0f;
            if (remote && replication && replication->currentState() == ModifyTransformState::GrappleTransition)
                if (engine::Transform* lc = movement->LeanContainer.get()) lc->SetLocalEulerAngles(zeroVector);
            break;
        case StanceState::Crouch: weight = resting ? 0.0f : 1.0f; break;
        // Half weight while leaning on a rope, against full weight when standing or crouching. A
        // remote body's container is also eased toward the replicated yaw, with pitch and roll
        // going to 0.
        case StanceState::Grapple:
            weight = resting ? 0.0f : 0.5f;
            if (remote && replication)
                if (engine::Transform* lc = movement->LeanContainer.get())
                    lc->SetEulerAngles(engine::Vector3::Lerp(lc->eulerAngles(), {0, replication->newRot().y, 0},
                                                             Factor(e->cameraLerpSpeed, dt)));
            break;
        // Prone ends here as well, so the rig has no effect in that stance.
        default: weight = 0; break;
    }
    if (engine::AnimationRig* rig = upperBodyRig.get()) rig->weight = weight;
}

// ---------------------------------------------------------------- the IK pass

void UpperIKRotation::OnAnimatorIK(int /*layerIndex*/) { IKPass(engine::Time::deltaTime()); }

void UpperIKRotation::IKPass(float dt) {
    PlayerEntity* e = owner.get();
    engine::AimSolver* aim = aimIK();
    // The lean in Update does not depend on useIK or on the aim solver, but everything in this
    // pass does, footsteps included.
    if (!useIK || !e || !aim) return;
    MovementController* movement = e->movementController.get();
    // A body without a movement controller is treated as standing.
    const StanceState stance = movement ? movement->stanceState() : StanceState::Stand;

    // 1. other players' footsteps
    OperatorController* op = e->operatorNetwork.get();
    const bool grapplingOutOfDefault =
        PlayerState::CurrentPlayerState != PlayerStates::Default && movement && movement->_isGrappling();
    if (!e->isMine() && op && op->isCurrentlyUsed() && stance == StanceState::Stand && !grapplingOutOfDefault)
        Footsteps();

    // 2. solver targets (cleared at death, restored here)
    if (!aim->target) {
        // Only an empty aim target triggers the repair, and the look-at target is set along with
        // it. Clearing the look-at target alone is therefore not undone here.
        aim->target = e->armAimTarget;
        if (engine::LookAtSolver* look = lookIK.get()) look->target = e->aimTarget;
    }

    // 3. the gun lowered in front of walls
    GunDown(dt);

    // 4. knocked down: no turning, no aim switching
    if (AnimatorBool(isKnockedDown)) {
        // Returning here leaves the aim weight and any started turn as they were. The gun has
        // already been handled above, so it still lowers in front of walls while the player is
        // down.
        wasKnockedDown = true;
        return;
    }
    wasKnockedDown = false;

    // 5. and 6. turning
    TurnInPlace(dt);

    // 7. no aim while running
    if (!disableIkAimSolving) {
        // Checked on every pass, which is why TurnOnAimIK returns early at full weight. A missing
        // "Forward" parameter reads as 0 here.
        if (AnimatorFloat(moveForwardHash) >= kRunningForward)
            TurnOffAimIK();
        else
            TurnOnAimIK();
    }
}

void UpperIKRotation::GunDown(float dt) {
    PlayerEntity* e = owner.get();
    engine::Transform* armTarget = e ? e->armAimTarget.get() : nullptr;
    engine::Transform* aimParent = e ? e->aimTargetParent.get() : nullptr;
    if (!armTarget || !aimParent) return;
    engine::Transform& body = bodyTransform();
    // The line starts one unit up from the body's origin and ends at the aim parent, shifted
    // against its forward axis by armDownDistCheckMult. At 0.5 that is half a unit behind it.
    const engine::Vector3 from = body.position() + body.up();
    const engine::Vector3 to = aimParent->position() - aimParent->forward() * armDownDistCheckMult;
    const float t = Factor(armDownSpeed, dt);
    const engine::Vector3 local = armTarget->localPosition();
    if (engine::Physics::Linecast(from, to, gunDownLayers)) {
        // Only prone and standing move the arm target while the line is blocked; in other stances,
        // such as crouching, it stays where it is. Prone shifts it sideways: a multiplier of 2
        // gives a local goal of (-1, 0, 0).
        MovementController* movement = e->movementController.get();
        const StanceState stance = movement ? movement->stanceState() : StanceState::Stand;
        if (stance == StanceState::Prone)
            armTarget->SetLocalPosition(engine::Vector3::Lerp(local, {-0.5f * armDownMultiplier, 0, 0}, t));
        else if (stance == StanceState::Stand)
            armTarget->SetLocalPosition(engine::Vector3::Lerp(local, -aimParent->up() * armDownMultiplier, t));
    } else {
        // With the line clear, the target eases back to the aim parent's local position, which
        // brings the gun up again.
        armTarget->SetLocalPosition(engine::Vector3::Lerp(local, aimParent->localPosition(), t));
    }
}

void UpperIKRotation::TurnInPlace(float dt) {
    PlayerEntity* e = owner.get();
    engine::Transform& r = root();
    engine::Transform* head = e->headCamera.get();
    // On the move the body simply follows, with no turn caps. An AI follows its head's yaw alone,
    // other operators the full rotation of their entity. Clearing rotating means that a turn has
    // to pass a cap again once the body stands still.
    if (AnimatorBool(isMovingHash)) {
        const float factor = dt * kMovingTurnRate;
        if (e->isAI) {
            if (head) TurnYawToward(r, head->eulerAngles().y, factor);
        } else {
            r.SetRotation(engine::Quaternion::Slerp(r.rotation(), e->transform().rotation(), factor));
        }
        rotating = false;
        return;
    }
    float twist = 0;
    // Measures how far the aim target is off the body's forward on the ground plane, positive to
    // the left. Height is removed so that looking up or down does not count as turning. If either
    // vector is almost zero the angle has no meaning, and twist stays 0 as if the body faced the
    // target.
    if (engine::Transform* target = e->aimTarget.get()) {
        engine::Vector3 toTarget = target->position() - r.position();
        toTarget.y = 0;
        const engine::Vector3 forward = r.forward();
        if (toTarget.sqrMagnitude() >= 1e-15f && forward.sqrMagnitude() >= 1e-15f)
            twist = engine::Vector3::SignedAngle(toTarget, forward, engine::Vector3::up());
    }
    // Starting and stopping use different limits, so the body does not flicker between the two.
    // Take caps of 60 and -60 and a done angle of 5: a twist of 70 starts a turn, 30 keeps it
    // going and 4 ends it, while 30 at rest starts nothing. The right cap has to be negative for
    // this to work.
    if (twist > leftTurnCap || twist < rightTurnCap) {
        rotating = true;
        e->SetBoolAnimator(kRotating, true, false, true, false);
    }
    // Also reached while no turn is running, so a body facing its target sets the animator values
    // again on each pass.
    if (-kTurnDoneAngle < twist && twist < kTurnDoneAngle) {
        rotating = false;
        e->SetBoolAnimator(kRotating, false, false, true, false);
        e->UpdateBlendValueOnTP(kTurnFloat, 0, 0);
    }
    if (!rotating) return;
    if (twist == 0) engine::Debug::LogError("Angle is 0");
    const float factor = lerpSpeed * dt;
    // The blend value gets the twist measured before this step's rotation. An AI sets it without
    // dampening.
    if (e->isAI) {
        if (head) TurnYawToward(r, head->eulerAngles().y, factor);
        e->UpdateBlendValueOnTP(kTurnFloat, twist, 0);
    } else {
        r.SetRotation(engine::Quaternion::Slerp(r.rotation(), e->transform().rotation(), factor));
        e->UpdateBlendValueOnTP(kTurnFloat, twist, turnDampening);
    }
}

// ---------------------------------------------------------------- footsteps

void UpperIKRotation::Footsteps() {
    PlayerEntity* e = owner.get();
    const float rootHeight = root().position().y;
    // A step is noticed while a foot is off the ground: with the root at height 2 and a threshold
    // of 0.2, the foot must be above 2.2. A foot that is not assigned never counts as lifted.
    // Several passes see the same raised foot, and the cooldown in PlayFootstep keeps that to one
    // sound.
    const bool rightLifted = rightFoot && rightFoot->position().y - rootHeight > rightFootSoundThreshold;
    const bool leftLifted = leftFoot && leftFoot->position().y - rootHeight > leftFootSoundThreshold;
    if (!rightLifted && !leftLifted) return;
    engine::GameObject* center = e->centerMass.get();
    if (!center) return;
    float height = 0;
    // Operators with a character controller use its height, others that of their navigation agent.
    // With neither, the height stays 0 and no ground is searched.
    if (engine::CharacterController* capsule = playerCharController.get())
        height = capsule->height();
    else if (engine::NavMeshAgent* agent = playerAIController.get())
        height = agent->height;
    if (height <= 0) return;
    const engine::Vector3 from = center->transform().position();
    engine::RaycastHit hit;
    // The cast goes down from the centre of mass by a share of the height, so a body too far above
    // the ground makes no sound. Triggers are ignored because they are not a surface to step on.
    if (!engine::Physics::Linecast(from, from + engine::Vector3::down() * (kFootstepCastShare * height), hit,
                                   collidableGrounds, engine::QueryTriggerInteraction::Ignore))
        return;
    PlayFootstep(hit);
}

void UpperIKRotation::PlayFootstep(const engine::RaycastHit& hit) {
    if (footstepsReference.eventPath.empty() || !hit.collider) return;
    const float now = engine::Time::time();
    // With a cooldown of 0.3 and the last step at 10.0, the next can play only after 10.3.
    if (!(now > footstepTimer + footstepCooldown)) return;
    // Set before the checks below, so an attempt that ends without a sound uses up the cooldown as
    // well.
    footstepTimer = now;
    const auto& names = footstepsReference.parameters;
    // Parameters are matched by position: index 0 is the surface, 1 occlusion, 2 volume and 3 the
    // room. Fewer than four would read past the end of the list. The error is logged once per
    // component, not at each step.
    if (names.size() < 4) {
        if (!parameterWarned_)
            engine::Debug::LogErrorf("Footstep event '{}' has {} parameters, 4 expected (surface, occlusion, volume, room)",
                                     footstepsReference.eventPath, names.size());
        parameterWarned_ = true;
        return;
    }
    engine::Transform& body = bodyTransform();
    const engine::Vector3 at = body.position();
    const float occlusion = AudioManager::ComputeOcclusion(at, false);
    const auto room = static_cast<float>(AudioManager::GetSpatialEnvironmentRoom(at));
    // Reads owner without a check; IKPass has already made sure of it on the way here.
    const float volume = owner->IsRunning ? runVolume : walkVolume;
    // The surface value of 0 is a placeholder that the tagged branches below replace.
    std::array<AudioParameter, 4> params{{{names[0], 0}, {names[1], occlusion}, {names[2], volume}, {names[3], room}}};
    engine::GameObject& ground = hit.collider->gameObject();
    // Untagged ground has no known surface, so the first parameter is left out of the call instead
    // of being sent as 0.
    if (ground.CompareTag("Untagged")) {
        FmodExtensions::PlayOneShot(footstepsReference, at, std::span<const AudioParameter>(params).subspan(1));
    } else if (ground.CompareTag("Breakable")) {
        // Breakable ground takes its material from its own component, since the tag does not name
        // one. Without that component the step is silent.
        DestructibleHitable* surface = ground.GetComponent<DestructibleHitable>();
        if (!surface) return;
        params[0].value = static_cast<float>(surface->material);
        FmodExtensions::PlayOneShot(footstepsReference, at + body.forward(), params);
    } else {
        // Any other tag is itself looked up as a material name, so a new ground tag needs a name
        // that GetMaterialFromName knows.
        params[0].value = static_cast<float>(AudioManager::GetMaterialFromName(ground.tag()));
        FmodExtensions::PlayOneShot(footstepsReference, at, params);
    }
}

}  // namespace quelmark::player

// The body's IK components: the driver (with its animation-event targets), the hand component
// and the left-hand attach pair.
QM_REFLECT(QmUpperIKRotation) {
    namespace r = engine::reflect;
    using quelmark::player::IKAimHandler;
    using quelmark::player::LeftHandAttachIK;
    using T = quelmark::player::UpperIKRotation;
    // Fields and methods are bound by these strings. The methods are the animation events'
    // targets, so a renamed string no longer matches the events that use the old name.
    r::Type<T>("UpperIKRotation")
        .Base<engine::Component>()
        .Field("myAnimator", &T::myAnimator)
        .Field("entity", &T::entity)
        .Field("_aimIK", &T::_aimIK)
        .Field("bipedIK", &T::bipedIK)
        .Field("upperBodyRig", &T::upperBodyRig)
        .Field("lookIK", &T::lookIK)
        .Field("aimHandler", &T::aimHandler)
        .Field("leanTarget", &T::leanTarget)
        .Field("lerpSpeed", &T::lerpSpeed)
        .Field("parent", &T::parent)
        .Field("tiltSpeed", &T::tiltSpeed)
        .Field("gunDownLayers", &T::gunDownLayers)
        .Field("armDownSpeed", &T::armDownSpeed)
        .Field("armDownMultiplier", &T::armDownMultiplier)
        .Field("armDownDistCheckMult", &T::armDownDistCheckMult)
        .Field("ikOnSpeed", &T::ikOnSpeed)
        .Field("turnDampening", &T::turnDampening)
        .Field("leftTurnCap", &T::leftTurnCap)
        .Field("rightTurnCap", &T::rightTurnCap)
        .Field("rightFoot", &T::rightFoot)
        .Field("leftFoot", &T::leftFoot)
        .Field("collidableGrounds", &T::collidableGrounds)
        .Field("footstepsReference", &T::footstepsReference)
        .Field("rightFootSoundThreshold", &T::rightFootSoundThreshold)
        .Field("leftFootSoundThreshold", &T::leftFootSoundThreshold)
        .Field("footstepCooldown", &T::footstepCooldown)
        .Field("runVolume", &T::runVolume)
        .Field("walkVolume", &T::walkVolume)
        .Field("rotating", &T::rotating)
        .Field("useIK", &T::useIK)
        .Field("disableIkAimSolving", &T::disableIkAimSolving)
        .Field("playerCharController", &T::playerCharController)
        .Field("playerAIController", &T::playerAIController)
        .Field("aimIKInitialWeight", &T::aimIKInitialWeight)
        .Field("testRig", &T::testRig)
        .Method("SwitchInIK", &T::SwitchInIK)
        .Method("SwitchOutIK", &T::SwitchOutIK)
        .Method("PingStart", &T::PingStart)
        .Method("PingEnd", &T::PingEnd)
        .Method("SwitchIn", &T::SwitchIn)
        .Method("SwitchOut", &T::SwitchOut)
        .Method("SetArmAimIKWeightOff", &T::SetArmAimIKWeightOff)
        .Method("SetArmAimIKWeightOn", &T::SetArmAimIKWeightOn)
        .Method("Hide", &T::Hide)
        .Method("TEstEnable", &T::TEstEnable);
    // SetArmAimIKWeightOff and SetArmAimIKWeightOn are registered here and on the driver above
    // under the same names, each bound to its own class's method.
    r::Type<IKAimHandler>("IKAimHandler")
        .Base<engine::Component>()
        .Field("_calculateIK", &IKAimHandler::_calculateIK)
        .Field("allowHardSet", &IKAimHandler::allowHardSet)
        .Field("turnOffLeftHandIK", &IKAimHandler::turnOffLeftHandIK)
        .Field("aim", &IKAimHandler::aim)
        .Field("fullIK", &IKAimHandler::fullIK)
        .Field("look", &IKAimHandler::look)
        .Field("leftHandOffset", &IKAimHandler::leftHandOffset)
        .Field("leftHandWepTransform", &IKAimHandler::leftHandWepTransform)
        .Method("SetArmAimIKWeightOff", &IKAimHandler::SetArmAimIKWeightOff)
        .Method("SetArmAimIKWeightOn", &IKAimHandler::SetArmAimIKWeightOn);
    r::Type<LeftHandAttachIK>("LeftHandAttachIK")
        .Base<engine::Component>()
        .Field("attachTransform", &LeftHandAttachIK::attachTransform)
        .Field("ikConstraint", &LeftHandAttachIK::ikConstraint);
}
