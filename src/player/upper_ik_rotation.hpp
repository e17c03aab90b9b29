#pragma once
// The upper-body IK driver of a third-person body. Every frame it moves the lean target with the
// synchronised lean and weights the upper-body rig by stance; in the body animator's IK pass it
// plays other players' footsteps, hands the solvers their targets, lowers the gun in front of
// walls, turns the legs in place once the upper body has twisted past its caps and switches the
// aim off while running. The solving itself is the hand component's (ik_aim_handler.hpp).
//
// The IK pass is the animator's: the driver sits on the body animator's object and its layers
// marked "ikPass" call it. Its public operations without callers in code are the body
// animations' event targets (SwitchInIK, SwitchOutIK, PingStart, PingEnd, SwitchIn, SwitchOut, Hide).

#include <cstdint>
#include <memory>

#include "core/services/effects_fx_services.hpp"
#include "core/services/held_gadget_events.hpp"
#include "engine/animator.hpp"
#include "engine/gameobject.hpp"
#include "engine/ik.hpp"
#include "engine/math.hpp"
#include "engine/nav_agent.hpp"
#include "engine/object.hpp"
#include "engine/physics.hpp"
#include "engine/routine.hpp"
#include "engine/transform.hpp"

namespace quelmark::player {

class PlayerEntity;
class PlayerModelEntity;
class IKAimHandler;

class UpperIKRotation : public engine::Component, public engine::AnimatorIKReceiver {
public:
    // Body animator "Forward" from which the operator counts as running (no aim).
    static constexpr float kRunningForward = 2.6f;
    // Lean target offset at full lean.
    static constexpr float kLeanOffset = 0.4f;
    // Rate of the body root's turn toward the operator while moving.
    static constexpr float kMovingTurnRate = 6;
    // Twist inside (-kTurnDoneAngle, kTurnDoneAngle) ends turning in place.
    static constexpr float kTurnDoneAngle = 5;
    // Share of the capsule height the footstep cast reaches below the centre of mass.
    static constexpr float kFootstepCastShare = 0.6f;

    engine::Ref<engine::Animator> myAnimator;
    engine::Ref<PlayerEntity> owner;
    engine::Ref<PlayerModelEntity> entity;
    engine::Ref<engine::AimSolver> _aimIK;
    engine::Ref<engine::FullBodySolver> bipedIK;
    engine::Ref<engine::AnimationRig> upperBodyRig;
    engine::Ref<engine::LookAtSolver> lookIK;
    engine::Ref<IKAimHandler> aimHandler;
    engine::Ref<engine::Transform> leanTarget;
    float lerpSpeed = 5;
    engine::Ref<engine::Transform> parent;
    float tiltSpeed = 20;
    uint32_t gunDownLayers = 0;
    float armDownSpeed = 5;
    float armDownMultiplier = 1.5f;
    float armDownDistCheckMult = 0.5f;
    float ikOnSpeed = 2;
    float turnDampening = 5;
    float leftTurnCap = 45;
    float rightTurnCap = -25;
    engine::Ref<engine::Transform> rightFoot, leftFoot;
    uint32_t collidableGrounds = 0;
    // Parameters by index: 0 surface, 1 occlusion, 2 volume, 3 room.
    GlobalFmodEvent footstepsReference;
    float rightFootSoundThreshold = 0.1f, leftFootSoundThreshold = 0.1f;
    float footstepCooldown = 0.25f;
    float runVolume = 1, walkVolume = 0.7f;
    bool rotating = false;
    bool useIK = true;
    // Set by the weapon controller for items that must not aim.
    bool disableIkAimSolving = false;
    engine::Ref<engine::CharacterController> playerCharController;
    engine::Ref<engine::NavMeshAgent> playerAIController;
    float aimIKInitialWeight = 1;
    std::unique_ptr<HideGadget> hideGadget;
    int32_t isMovingHash = 0, isRunningHash = 0, isCrouchingHash = 0, isKnockedDown = 0, moveForwardHash = 0;
    bool wasKnockedDown = false;
    float footstepTimer = 0;
    bool allowWeightZero = false;
    engine::RoutineHandle turnOnArmWeightsCoroutine, turnOnAimWeightCoroutine;
    engine::Ref<engine::RigBuilder> testRig;
    engine::Vector3 zeroVector{}, aiRotation{};

    // The aim solver, fetched from this object on first use.
    engine::AimSolver* aimIK();

    void TurnOnAimIK();
    void TurnOffAimIK();
    void SwitchInIK();
    void SwitchOutIK();
    void StartReload();
    void EndReload();
    void PingStart();
    void PingEnd();
    // The weapon controller's switch-out of a remote copy.
    void SwitchOut();
    void SwitchIn() {}
    void SetArmAimIKWeightOff() {}
    void SetArmAimIKWeightOn() {}
    void Hide();
    // Debugging: flips the test rig.
    void TEstEnable();
    // The held item's left-hand grip, handed to the aim handler.
    void SetLeftHandWeaponTransform(engine::Transform* grip);

    // The frame's lean and rig weight (every copy, once an owner is set).
    void UpdateLeanAndRig(float dt);
    // The IK pass of the body animator.
    void IKPass(float dt);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnAnimatorIK(int layerIndex) override;
    const char* typeName() const override { return "UpperIKRotation"; }

private:
    engine::Routine AimOn();
    void Footsteps();
    void PlayFootstep(const engine::RaycastHit& hit);
    void GunDown(float dt);
    void TurnInPlace(float dt);
    // The body animator's value, false / 0 when it lacks the parameter.
    bool AnimatorBool(int32_t hash) const;
    float AnimatorFloat(int32_t hash) const;
    engine::Transform& bodyTransform();
    engine::Transform& root();

    bool parameterWarned_ = false;
};

}  // namespace quelmark::player
