#pragma once
// The operator's first-person movement: stances with timed transitions, walking and sprint
// with acceleration and slope handling, the ground test, the camera look, lean, aiming and the
// field of view, and the state vault, mantle and grapple read and write.
//
// Only the copy the local player controls reads input and moves the body; every other copy
// runs the stance transition toward the stance it is told and the ground test. Frame order on
// the owner's client: the movement step first (the component runs early in the frame), then
// the input-driven steps, the stance transition, lean and field of view, the ground test last;
// the camera step after the frame's updates; the look step per frame on phones and on
// UpdateDeltaValueOnMovementController on desktops.
//
// movement_controller.cpp: data, wiring, per-frame step, walking, ground test, reset;
// movement_controller_stance.cpp: stances; movement_controller_look.cpp: look, lean, aim, FOV.

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/event_manager.hpp"
#include "hud/input/input_controls.hpp"
#include "engine/animator.hpp"
#include "engine/camera.hpp"
#include "engine/curve.hpp"
#include "engine/gameobject.hpp"
#include "engine/input.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "engine/physics.hpp"
#include "engine/render_data.hpp"
#include "engine/routine.hpp"
#include "engine/transform.hpp"
#include "net/protocol/stream_contract.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/streams.hpp"

namespace quelmark::player {

class PlayerEntity;
class OperatorController;
class CameraBridge;
class GrappleComponent;
class GrappleProxy;
class GrapplePortal;

// ---------------------------------------------------------------- global player status

enum class PlayerModes : uint32_t { Spectator = 0, Playing = 1, Dead = 2 };
enum class PlayerStates : uint32_t { Default = 0, Vaulting = 1, Grapple = 2, Frozen = 3 };

class PlayerModeChangedEvent : public EventManager<PlayerModeChangedEvent> {};
class PlayerStateChangedEvent : public EventManager<PlayerStateChangedEvent> {};

// The local player's mode, one for the whole client.
class PlayerMode {
public:
    static PlayerModes CurrentPlayerMode;
    // Created on first use.
    static PlayerModeChangedEvent& playerModeChangedEvent();
    // Stores the mode, then raises the event.
    static void SetPlayerMode(PlayerModes mode);
};

// The local player's state, one for the whole client.
class PlayerState {
public:
    static PlayerStates CurrentPlayerState;
    static PlayerStateChangedEvent& playerStateChangedEvent();
    static void SetPlayerState(PlayerStates state);
};

// ---------------------------------------------------------------- the controller's events

class StanceStateEvent : public EventManager<StanceStateEvent, StanceState> {};
class OnModifyTransform : public EventManager<OnModifyTransform, ModifyTransformState> {};
class StandEvent : public EventManager<StandEvent> {};
class CrouchEvent : public EventManager<CrouchEvent> {};
class ProneEvent : public EventManager<ProneEvent> {};
class SlideEvent : public EventManager<SlideEvent> {};
class VaultEvent : public EventManager<VaultEvent> {};
// A contextual prompt shown or hidden (the HUD shows it).
class ShowDynamicPopupEvent : public EventManager<ShowDynamicPopupEvent, bool> {};
// Scope zoom entered or left.
class OnZoomEvent : public EventManager<OnZoomEvent, bool> {};

// What the ground test needs of the mantle component: its space test (a hit in a box of the
// given size around a point against a mask) and whether a mantle is running. The mantle
// component implements it; a controller without one treats the test as finding nothing.
class IMantleSpaceTest {
public:
    virtual ~IMantleSpaceTest() = default;
    virtual bool SpaceTest(engine::Vector3 position, float size, uint32_t layerMask, engine::RaycastHit& hit) = 0;
    virtual bool isMantling() const = 0;
};

class MovementController : public engine::Component, public IInputListener {
public:
    enum class GrappleTransitionGoal : int32_t { In = 0, Out = 1 };
    enum class GrappleTransitionTarget : int32_t { Top = 0, Bottom = 1, Portal = 2 };

    // Physics layers fixed in code.
    static constexpr int kOperatorLayer = 10;
    static constexpr int kObjectLayer = 24;
    // What moves with operators: the first-person arms and held items (7), body models and hit
    // boxes: other operators', dummies' and corpses' (15), the local player's own body model (17)
    // and hit boxes (23), spotted body models (30).
    static constexpr int kPassThroughLayers[] = {7, 15, 17, 23, 30};

    MovementController();
    ~MovementController() override;

    // The layer matrix of the operator's capsule: it passes through kPassThroughLayers.
    static void IgnoreOwnBodyLayers();

    // ---- references and general tuning ----
    engine::Ref<engine::LineRenderer> grappleLineRender;
    // An IMantleSpaceTest component; its space test is the ground test's second probe.
    engine::Ref<engine::Component> mantleComponent;
    uint32_t collidableGrounds = 0;
    engine::Ref<CameraBridge> cameraBridge;
    engine::Vector3 headBobRotationModifier;
    engine::Ref<engine::Transform> unmodifiedLookAtTarget;
    uint32_t buttonPopupLayermask = 0;
    float expedite = 0.3f;
    float stanceStaminaRegen = 0.5f;
    float staminaLoss = 0.25f;
    float speedUp = 0;
    float modifiedSpeed = 0;
    float speedMultiplier = 1;
    float allowedSprintAngle = 50;
    float cameraClipCheckRadius = 0.25f;
    float cameraClipCheckDistance = 0.5f;
    float groundCheckExtension = -1;
    float fallingTimeAllowed = 0;
    float fallDamageApplying = 0;
    float modifyStat = 0;
    float maxDistance = 0.01f;
    float movementAcceleration = 8;
    float movementDeceleration = 12;
    float directionChangeSpeed = 15;
    float currentMovementSpeed = 0;
    engine::Vector3 smoothedDirection;
    bool m_isRunning = false;
    float waitAfterRunning = 0.25f;
    bool isShooting = false;

    // ---- gravity and ground ----
    float fallingSpeed = 1;
    float gravityMultiplier = 4;
    float increasingFall = 0;
    engine::Vector3 motion;
    float gravityLineCastLength = 0.7f;
    float gravitySphereCastLength = 0.6f;
    float gravitySlideFriction = 0.5f;
    float gravitySlideModifier = 0.1f;
    float fallResponseTime = 0.1f;
    float fallResponseTimer = 0;
    bool isSliding = false;

    // ---- per-stance settings ----
    float standCameraHeight = 0;
    float StandHeight = 2;
    float StandSpeed = 3;
    float standTransitionThresh = 0.5f;
    float standRadius = 0.3f;
    float standStepHeight = 0.3f;
    float standLeanPosAmount = 0.15f;
    bool ModifiedStanceHold = false;
    engine::Ref<engine::Transform> parentControllerTransform;
    float crouchCameraHeight = -0.1f;
    float crouchHeight = 1;
    float crouchCoolDownValue = 0.25f;
    float crouchSpeed = 3;
    float crouchTransitionThresh = 0.5f;
    float crouchRadius = 0.3f;
    float crouchStepHeight = 0.3f;
    float crouchLeanPosAmount = 0.15f;
    bool isProning = false;
    bool m_isMoving = false;
    float proneCameraHeight = -0.2f;
    float proneHeight = 0.2f;
    float proneCoolDownValue = 0.25f;
    float proneSpeed = 3;
    float proneTransitionThresh = 0.5f;
    float proneADSWait = 1;
    float proneRadius = 0.2f;
    float proneStepHeight = 0.2f;
    float proneLeanPosAmount = 0.05f;
    float proneRaycastBack = 1;
    uint32_t proneLayermaskCheck = 0;
    float proneCheckDistance = 0.5f;
    float proneGroundCheck = 0.5f;
    float knockedOutHeight = 0.2f;
    float knockedOutCoolDownValue = 0.25f;
    float knockedOutSpeed = 3;
    float knockedOutRadius = 0.2f;
    float knockedOutStepHeight = 0.2f;
    bool _isKnockedOut = false;

    // ---- slide (nothing starts it) ----
    float slideInSpeed = 2;
    engine::AnimationCurve slideTransitionCurve;
    float slideCooldown = 1.5f;
    float slideCheckDistance = 5;
    float slideDenyDistance = 4;
    float slideCheckBackOffset = 1;
    float slideLowerCheckOffset = 0.35f;
    engine::AnimationCurve slideYCurve;
    uint32_t slideLayerMask = 0;

    // ---- vault ----
    float vaultInSpeed = 2;
    engine::AnimationCurve vaultTransitionCurve;
    float vaultCooldown = 1;
    float vaultCheckDistance = 5;
    float eligibleVaultDistanceThreshold = 3;
    uint32_t vaultLayerMask = 0;
    uint32_t vaultBlockerMask = 0;
    float vaultYArcThreshold = 0.5f;
    float vaultYIncreaseAmount = 1;
    float vaultCheckBackOffset = 1;
    engine::AnimationCurve vaultYIncreaseCurve;
    engine::Vector3 vaultHeightCheckOffset;

    // ---- lean ----
    float LeanLerpSpeed = 2;
    float LeanCameraLerpSpeed = 6;
    float LeanContainerRotAmount = 15;
    float LeanCameraRotAmount = 5;
    float LeanPosAmount = 1;
    bool LeanHold = true;
    engine::Ref<engine::Transform> LeanContainer;
    engine::Ref<engine::Transform> LeanCamera;
    float leanSpeedModifier = 0.75f;

    // ---- grapple ----
    float GrappleSmoothSpeed = 1.5f;
    float grappleTransitionSpeed = 2;
    float GrappleMoveSpeed = 2.5f;
    uint32_t GrappleCheckLayerMask = 0;
    uint32_t GrapplePortalCheckLayerMask = 0;
    float GrappleCheckDistance = 3;
    float GrappleTransitionTime = 2;
    float GrappleRollTime = 2.5f;
    engine::AnimationCurve GrappleRollCurve;
    float GrappleInputHoldTime = 2;
    float GrappleMaxYOffset = 1;
    float TopDegrappleCheckYOffset = 3;
    float TopDegrappleCheckDistance = 2;
    uint32_t DegrappleCheckLayerMask = 0;
    float grappleRotationSpeed = 200;
    float grappleClampReturnSpeed = 5;

    // ---- fortify ----
    float fortifyTransitionTime = 0.3f;
    bool isFortifyTransitioning = false;
    engine::Ref<engine::Transform> fortifyCameraLookTransform;
    engine::AnimationCurve fortifyTransitionCurve;

    // ---- grapple transition curves ----
    engine::AnimationCurve Grapple_Top_In_Forward, Grapple_Top_In_Up, Grapple_Top_Out_Forward, Grapple_Top_Out_Up;
    engine::AnimationCurve Grapple_Bottom_In_Forward, Grapple_Bottom_In_Up, Grapple_Bottom_Out_Forward,
        Grapple_Bottom_Out_Up;
    engine::AnimationCurve Grapple_Portal_In_Forward, Grapple_Portal_In_Up, Grapple_Portal_Out_Forward,
        Grapple_Portal_Out_Up;

    // ---- audio and events ----
    // One-shot event paths; empty: none.
    std::string crouchReference, standReference, proneReference, vaultReference, degrappleReference;
    std::string movementAudioEvent;
    uint64_t movementAudioInstance = 0;
    std::unique_ptr<StandEvent> standEvent = std::make_unique<StandEvent>();
    std::unique_ptr<CrouchEvent> crouchEvent = std::make_unique<CrouchEvent>();
    std::unique_ptr<ProneEvent> proneEvent = std::make_unique<ProneEvent>();
    std::unique_ptr<SlideEvent> slideEvent = std::make_unique<SlideEvent>();
    std::unique_ptr<VaultEvent> vaultEvent = std::make_unique<VaultEvent>();
    std::unique_ptr<OnModifyTransform> onModifyTransform = std::make_unique<OnModifyTransform>();
    std::unique_ptr<ShowDynamicPopupEvent> showDynamicPopup = std::make_unique<ShowDynamicPopupEvent>();
    std::unique_ptr<StanceStateEvent> stanceStateEvent = std::make_unique<StanceStateEvent>();
    std::unique_ptr<OnZoomEvent> uiADSEvent = std::make_unique<OnZoomEvent>();

    // ---- grapple, vault, fortify and slide run-time state ----
    engine::Vector3 _grappleLocation;
    engine::Ref<GrappleProxy> _grappleProxy;
    bool isGrappling = false;
    bool isGrappleExiting = false;
    float _grappleXProg = 0, _grappleYProg = 0, _grappleStartXProg = 0, _grappleInputHoldTimer = 0;
    bool _isGrappleTransitioning = false;
    engine::Vector3 _grappleTransitionStart, _grappleTransitionEnd;
    float _grappleTransitionTimer = 0, _grappleTransitionDelta = 0;
    const engine::AnimationCurve* _grappleForwardTransitionCurve = nullptr;
    const engine::AnimationCurve* _grappleUpTransitionCurve = nullptr;
    bool _isGrappleRolling = false;
    engine::Vector3 cameraOGPosition;
    float _grappleRollTimer = 0, _grappleRollProgressDelta = 0;
    bool _isRollInverted = false;
    float _vaultTransitionTimer = 0, _vaultCooldownTimer = 0;
    bool isVaulting = false, _vaultOnCooldown = false;
    engine::Vector3 _vaultTransitionStartPoint, _vaultTransitionEndPoint;
    // The height the feet must reach over the obstacle (its top plus the capsule's radius);
    // none when the vault lands on the obstacle.
    float _vaultClearHeight = -std::numeric_limits<float>::infinity();
    float fortifyTransitionTimer = 0;
    engine::Vector3 fortifyTransitionStartPoint, fortifyTransitionEndPoint;
    float _slideTransitionTimer = 0, _slideCooldownTimer = 0;
    bool _isSliding = false, _slideOnCooldown = false;
    engine::Vector3 _slideTransitionStartPoint, _slideTransitionEndPoint;

    // ---- lean and stance state ----
    float _prevFrameLeanControl = 0;
    int32_t _leanSelector = 0;
    int32_t _leanHoldSelector = 0;
    bool _leanHoldLock = false;
    float _leanAngleProgress = 0, _leadPositionProgress = 0, _leanCameraAngleProgress = 0,
          _leadCameraPositionProgress = 0;
    float prevStanceLeanSelector = 0;
    StanceState m_stanceState = StanceState::Stand;
    bool stanceTransitioning = false;
    bool stanceTransThresh = false;
    float _stanceTimer = 0;
    int32_t _crouchHoldTicks = 0;
    int32_t _proneHoldTicks = 0;
    engine::RoutineHandle grappleGunCoroutine;
    bool frozen = false;

    // ---- movement input and camera ----
    engine::Vector3 direction;
    float fixMotionWhenStrafing = 0.75f;
    engine::Ref<engine::CharacterController> characterController;
    float XmouseSensitivity = 5, YmouseSensitivity = 5;
    float lookAroundSensitivity = 5, adsLookAroundSensitivity = 5;
    float aimSpeed = 5, aimSpeedBase = 5;
    float valueFOV = 90;
    float showADSSightPerc = 0.25f, hideADSSightPerc = 0.25f;
    bool m_toggleADSSight = false;
    engine::CursorLockMode cursorState = engine::CursorLockMode::Locked;
    float _yCachedRotation = 0, impulsedYCache = 0, xCachedRotation = 0;
    bool disableSprint = false;
    bool freezeCamera = false;
    bool _adsControl = false;
    bool disableADS = false;
    bool isCrouched = false;
    bool adsLean = false, adsLeanCancel = false;
    engine::Quaternion characterTargetRot = engine::Quaternion::identity();
    engine::Quaternion cameraTargetRot = engine::Quaternion::identity();
    engine::Quaternion targetCameraRotation = engine::Quaternion::identity();
    engine::Quaternion targetCharacterRotation = engine::Quaternion::identity();
    float rotationSmoothSpeed = 15, cameraRotationSmoothSpeed = 15;
    float cameraLerpSharpnessMult = 0;
    float XmouseAdsModifier = 0, YmouseAdsModifier = 0;
    engine::Ref<engine::Animator> thirdPersonAnimator;
    engine::Ref<engine::Transform> markerTransform;
    float yOffsetPosForMarker = 0.3f;
    engine::Ref<PlayerEntity> playerEntity;
    engine::Ref<OperatorController> operatorNetwork;
    float mainAdsFOV = 2, gunAdsFOV = 2;
    bool _grounded = false;
    engine::RaycastHit _groundedHit;
    bool _checkGround = true;
    bool gravityLinecastFailed = false;
    engine::Ref<NetworkView> view;
    engine::Vector3 tempCameraShakeHolder;

    // ---- remaining state ----
    engine::Ref<GrappleComponent> grappleComponent;
    engine::Ref<GrappleProxy> grappleProxy;
    bool grappleRotating = false, grappleRotationAngleIsHigh = false, isGrapplingDownWall = false;
    float target = 0;
    int32_t aimInHash = 0, aimOutHash = 0, aimIdleHash = 0;
    float yMaxClamp = 0, yMinClamp = 0;
    float proneADSTimer = 0;
    bool adsProneWaiting = false;
    float _newFov = 0, cachedCameraBridgeFov = 0;
    float runTimer = 0;
    engine::Vector3 masterRotatePos;
    bool tempHack = true;
    engine::Vector3 playerRotationGrapple, grappleMoveAxis;
    GrappleTransitionTarget grappleTarget = GrappleTransitionTarget::Top;
    // Control points of the portal exit path in the operator's local space (four each).
    std::vector<engine::Vector3> takeOffCurve, touchdownCurve;
    float grappleWindowTakeOffTime = 2, grappleWindowTouchdownTime = 1.5f;
    bool apexReached = false;
    std::vector<engine::Vector3> takeOffPositions, touchdownPositions;
    bool bezierComplete = false;
    float localTime = 0;
    float m_currentStamina = 1;
    bool onTopOfObject = false, fallingFromObject = false;
    engine::Ray groundRay;
    engine::Quaternion lastFrameArmCameraRot = engine::Quaternion::identity();
    engine::Vector3 lastFrameArmCameraPos;
    bool testCameraBool = false;
    engine::Vector3 testCameraPosition;
    engine::Vector3 grappleRollRotation;
    engine::Ray vaultKneeRay;
    bool skipUpdate = false;
    float lastframeY = 0, lastframeX = 0;
    engine::Vector2 currentCachedRotations;
    float yIterator = 0, xIterator = 0;
    bool xmoving = false;

    // ---- properties ----
    bool isRunning() const { return m_isRunning; }
    // A change from running to not running starts the sprint cooldown.
    void SetIsRunning(bool value);
    bool isMoving() const { return m_isMoving; }
    void SetIsMoving(bool value) { m_isMoving = value; }
    virtual bool isKnockedOut() const { return _isKnockedOut; }
    virtual void SetIsKnockedOut(bool value) { HandleKnockOutState(value); }
    // The knocked-out state as authored event bindings set it (the health's knocked-out and
    // revived events).
    void EnterKnockedOut() { SetIsKnockedOut(true); }
    void LeaveKnockedOut() { SetIsKnockedOut(false); }
    bool _isGrappling() const { return isGrappling; }
    void Set_isGrappling(bool value) { isGrappling = value; }
    StanceState stanceState() const { return m_stanceState; }
    // The stance change (refusals, owner-only parts, events).
    void SetStanceState(StanceState value);
    bool _frozen() const { return frozen; }
    void Set_frozen(bool value);
    bool toggleADSSight() const { return m_toggleADSSight; }
    void SetToggleADSSight(bool value);
    bool adsControl() const { return _adsControl; }
    void SetAdsControl(bool value);
    float yCachedRotation() const { return _yCachedRotation; }
    void SetYCachedRotation(float value) { _yCachedRotation = value; }
    bool grounded() const { return _grounded; }
    void SetGrounded(bool value) {
        if (_grounded != value) _grounded = value;
    }
    bool checkGround() const { return _checkGround; }
    void SetCheckGround(bool value) {
        _checkGround = value;
        SetGrounded(true);
    }
    engine::Vector3 cachedArmsPositionBeforeFortifying() const { return cachedArmsPosition_; }
    void SetCachedArmsPositionBeforeFortifying(engine::Vector3 v) { cachedArmsPosition_ = v; }
    // The move control's 2D value (zero without input).
    engine::Vector2 moveInput() const;
    float currentStamina() const { return m_currentStamina; }
    // Through the stamina rule: equal changes nothing, above 1 is 1, 0 or below is 0.1.
    void SetCurrentStamina(float value);

    // ---- input listener ----
    void SubscribeToInputs(InputControlComponent* input) override;
    void UnSubscribeFromInputs(InputControlComponent* input) override;

    // ---- virtual operations ----
    virtual void EmitStanceChangeLocal(StanceState stance);
    virtual void HandleKnockOutState(bool knockedOut);
    virtual void ResetController(bool switchController);
    virtual void StanceTick();
    virtual void DefaultMovement(engine::Vector3 dir);

    // ---- movement ----
    void SetAllowedCollisions();
    bool IsGrounded() const { return grounded(); }
    engine::RaycastHit GetGroundedRayHit() const { return _groundedHit; }
    bool SprintCooldown() const;
    void MovementUpdate();
    void PlayerStateChanged();
    void SwitchState();
    static float Map(float x, float in_min, float in_max, float out_min, float out_max, bool clamp);
    static engine::Vector3 GetSignedEulerAngles(engine::Vector3 angles);
    engine::Vector2 GetRawProgress() const { return {_grappleXProg, _grappleYProg}; }
    void SyncedInputUpdate();
    // The ground test (last in the owner's frame, every copy).
    void GroundCheck();
    // Sprint allowed this frame (the last sprint angle and the controls).
    bool SprintAllowed() const;
    float sprintAngle() const { return sprintAngle_; }

    // ---- stances ----
    void PerformCrouch(bool force);
    void CancelCrouch();
    void PerformProne(bool ignoreSize);
    void CheckBackProne();
    bool IsPronePossible();
    void InstantStanceTransition();
    bool IsLeaning() const { return _leanSelector != 0; }
    void CrouchInput(const InputEventData& data);
    void CancelCrouchInput(const InputEventData& data);
    void CancelProneInput(const InputEventData& data);
    // The headroom test above the camera object.
    bool HeadroomBlocked(StanceState target) const;
    // Per-stance speed and pitch limits, chosen each frame while the vault control is not held.
    void ApplyStanceLimits();
    // Crouch and prone hold handling of the per-frame step.
    void StanceHoldHandling();

    // ---- look, lean, aim, field of view (movement_controller_look.cpp) ----
    void LoadSavedData();
    void CheckIfRotate();
    void DefaultRotation(engine::Vector2 delta);
    void FinalCameraMovement();
    void UpdateCameraX();
    void UpdateCameraY(bool handleAngledInput);
    void ForceCamXUpdate();
    void ForceCamYUpdate();
    void SetStartToRecoil() { impulsedYCache = _yCachedRotation; }
    void PerformedAds(const InputEventData& data);
    void CanceledAds(const InputEventData& data);
    void IsPressingADS(const InputEventData& data);
    void ToggleADS(bool forceADS);
    void ResetFOV();
    void CancelLean(bool hardReset);
    // The lean step of the per-frame step.
    void LeanUpdate();
    // The field-of-view step of the per-frame step.
    void FieldOfViewUpdate();
    bool FortifyTransition(engine::Transform* zone);
    void UpdateFortifyPosition();
    void FortificationCameraOverride(engine::Transform* lookAtTransform);

    // ---- listeners wired here, built by the traversal code ----
    void CanceledGrapple(const InputEventData& data);
    void PerformVault(const InputEventData& data);
    void GrappleInput(const InputEventData& data);

    // ---- grapple (movement_controller_grapple.cpp, movement_controller_grapple_transition.cpp) ----
    // The probes: a grapple component ahead of the camera or in a zone around the centre of
    // mass; a portal ahead of the camera. A success may hand over no component (unlinked).
    bool CheckForGrappleComponent(GrappleComponent*& found);
    bool CheckForGrapplePortal(GrapplePortal*& found);
    // Entering: the gadget switch, its camera routine, the wall and the entering transition.
    engine::Routine GrappleAction(engine::Ref<GrappleComponent> component);
    bool EnterGrappleWall(GrappleComponent* wallProxy);
    // Leaving over the top, at the bottom or through a portal: the landing is probed first and
    // nothing changes unless it is found.
    bool ExitGrappleWall();
    bool ExitGrapplePortal(GrapplePortal* portal);
    void ExitGrappleGeneric();
    // The wall movement, once per frame (the fixed step times the speed), with the automatic
    // dismounts.
    void GrappleMovement(engine::Vector3 dir);
    void ClampGrappleProg();
    engine::Vector3 GetGrappleLocation() const;
    engine::Vector2 GetGrappleProgDelta() const;
    // The hold on the wall and the rope, from the per-frame step.
    void GrappleHold();
    void GrappleCableUpdate();
    // Arms a transition; refused while one runs or when the path's data is missing.
    bool GrappleTransition(engine::Vector3 start, engine::Vector3 end, GrappleTransitionGoal goal,
                           GrappleTransitionTarget transitionTarget);
    bool GetGrappleTransitionCurves(GrappleTransitionGoal goal, GrappleTransitionTarget transitionTarget,
                                    const engine::AnimationCurve*& forwardCurve,
                                    const engine::AnimationCurve*& upCurve) const;
    // The routine that runs an armed transition to its end.
    engine::Routine GrappleTransition(GrappleTransitionTarget transitionTarget);
    void GrappleTransitionNormal();
    void GrappleTransitionWindow();
    void HandleGrappleEnteringTransition(bool allow);
    void HandleGrappleExitTransition();
    engine::Routine HandleGrappleRolling();
    // The crouch input on the wall: starts a roll when none runs.
    void StartGrappleRoll();
    // Whether the authored data of a transition is there (curves with keys; four control
    // points each for the portal path); CheckGrappleData logs what is missing, once.
    bool GrappleDataReady(GrappleTransitionGoal goal, GrappleTransitionTarget transitionTarget) const;
    void CheckGrappleData();
    bool grappleDataChecked = false;

    // ---- vault (movement_controller_vault.cpp) ----
    // The vault probes, in order; on success the vault starts.
    bool CheckVault();
    // The per-frame vault step (owner, neither grappling nor knocked out): a running vault
    // or its cooldown.
    void VaultStep();
    // Checks the authored vault curves once they are loaded: a missing one is logged and
    // every vault is refused.
    void ValidateVaultData();
    // The blocker test's result buffer (only whether something is found matters).
    std::array<engine::Collider*, 1> vaultColliderAlloc{};
    bool vaultDataMissing_ = false;

    // ---- the operator's parts ----
    OperatorInputsComponent* inputs() const;
    InputControlButton* Control(const char* name) const;
    // The operator controller reports the operator as used by the local player.
    bool InControlHere() const;
    bool isOwner() const;

    // ---- component hooks ----
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;
    void FixedUpdate() override {}
    void LateUpdate() override;
    void OnDrawGizmosSelected();

    // Runs before the other components of a frame: the movement step comes first.
    static constexpr int kExecutionOrder = -1000;
    int executionOrder() const override { return kExecutionOrder; }
    const char* typeName() const override { return "MovementController"; }

private:
    void ApplyStanceShape(float height, float step, float radius, float cameraHeight, float leanAmount);
    void MovementFlags();
    void CameraClipping();

    engine::Vector3 cachedArmsPosition_;
    bool cachedArmsPositionTaken_ = false;
    float sprintAngle_ = 0;
    bool started_ = false;
    bool subscribed_ = false;
    engine::Delegate<> playerStateListener_;
    engine::Delegate<> loadListener_;
    engine::Delegate<> syncedInputListener_;
};

}  // namespace quelmark::player
