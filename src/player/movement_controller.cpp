/*
 * Runs an operator's frame and holds the client-wide player mode and state. Update first lets
 * MovementUpdate move the capsule with the direction and ground hit left by the previous frame;
 * for the operator in control here it then reads the input, sets the flags and steps stance, vault
 * and lean, and GroundCheck refreshes the hit for the next frame. Other copies run the movement,
 * the stance step and the ground test. checkGround() is the shared gate: a mantle closes it to
 * take over the capsule and has to open it again. ResetController brings all of this back to a
 * standing rest.
 */
#include "player/movement_controller.hpp"

#include <cmath>
#include <limits>

#include "core/dynamic_settings.hpp"
#include "core/platform_handler.hpp"
#include "engine/cross_cast.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "player/camera_bridge.hpp"
#include "player/controllers.hpp"
#include "player/grapple_components.hpp"
#include "player/player_entity.hpp"
#include "player/player_model_entity.hpp"
#include "weapons/weapon_controller.hpp"

namespace quelmark::player {

// ---------------------------------------------------------------- global player status

PlayerModes PlayerMode::CurrentPlayerMode = PlayerModes::Spectator;
PlayerStates PlayerState::CurrentPlayerState = PlayerStates::Default;

// Built on the first call, so code that runs during static initialisation elsewhere can already
// use the event.
PlayerModeChangedEvent& PlayerMode::playerModeChangedEvent() {
    static PlayerModeChangedEvent e;
    return e;
}
void PlayerMode::SetPlayerMode(PlayerModes mode) {
    // Stored before the event is raised, so listeners that read CurrentPlayerMode see the new
    // value. Setting the same mode again raises the event again.
    CurrentPlayerMode = mode;
    playerModeChangedEvent().Invoke();
}
PlayerStateChangedEvent& PlayerState::playerStateChangedEvent() {
    static PlayerStateChangedEvent e;
    return e;
}
void PlayerState::SetPlayerState(PlayerStates state) {
    // Same order as for the mode: PlayerStateChanged takes no argument and reads this value, so it
    // has to be in place before the event is raised.
    CurrentPlayerState = state;
    playerStateChangedEvent().Invoke();
}

// ---------------------------------------------------------------- helpers

namespace {

// The relative term can't exceed the length itself, so the limit that decides is the tiny constant
// of about 9.4e-38. In effect only a zero vector passes, and a slight stick push of 0.01 still
// counts as movement.
bool NearZero(engine::Vector3 v) {
    const float len = v.magnitude();
    return len < std::max(1e-6f * len, 8 * std::numeric_limits<float>::min());
}

weapons::WeaponController* ItemHolder(const PlayerEntity* e) { return e ? e->weaponController.get() : nullptr; }

}  // namespace

MovementController::MovementController()
    // A new controller vaults along a straight line with a half-metre arc until data says otherwise.
    : vaultTransitionCurve(engine::AnimationCurve::Linear(0, 0, 1, 1)),
      vaultYIncreaseCurve(std::vector<engine::Keyframe>{{0, 0, 2, 2}, {0.5f, 0.5f, 0, 0}, {1, 0, -2, -2}}) {}
MovementController::~MovementController() = default;

OperatorInputsComponent* MovementController::inputs() const {
    PlayerEntity* e = playerEntity.get();
    if (OperatorInputsComponent* in = e ? e->input.get() : nullptr) return in;
    // Before the entity is linked (the input component may mount first): the object's own.
    return GetComponent<OperatorInputsComponent>();
}

bool MovementController::InControlHere() const {
    OperatorController* oc = operatorNetwork.get();
    // Falls back to the entity's link for the time before this component has its own. With neither
    // link the operator counts as not in control.
    if (!oc && playerEntity) oc = playerEntity->operatorNetwork.get();
    return oc && oc->isCurrentlyUsedAndMine();
}

// Ownership is not the same as control: the owner's operator stays owned while a drone or camera
// is in view, but InControlHere is then false. Without a network view the answer is no.
bool MovementController::isOwner() const {
    NetworkView* v = view.get();
    return v && v->isMine();
}

// ---------------------------------------------------------------- properties

void MovementController::SetIsRunning(bool value) {
    // The wait starts on the change from running to not running, so setting false again doesn't
    // extend it. With waitAfterRunning at 0.3, a run that ends at 20.0 s keeps SprintCooldown true
    // until 20.3 s.
    if (m_isRunning && !value) runTimer = engine::Time::time() + waitAfterRunning;
    m_isRunning = value;
}

void MovementController::Set_frozen(bool value) {
    frozen = value;
    engine::Component* bob = playerEntity ? playerEntity->headBob.get() : nullptr;
    if (value) {
        if (bob) bob->SetEnabled(false);
        return;
    }
    // Drops the input from before the freeze; otherwise the first movement step after it would
    // walk on in the old direction.
    direction = engine::Vector3{};
    // Head bob comes back for the owner's human operator alone, although the freeze above switches
    // it off on any copy.
    if (bob && playerEntity && !playerEntity->isAI && isOwner()) bob->SetEnabled(true);
}

void MovementController::SetCurrentStamina(float value) {
    // An unchanged value leaves early. Otherwise 1.4 is stored as 1 and 0 or less as 0.1, while a
    // small positive value such as 0.05 is kept as it is.
    if (value == m_currentStamina) return;
    // A stamina of 0 would stop every later transition and its own regeneration.
    if (value > 1)
        m_currentStamina = 1;
    else if (value <= 0)
        m_currentStamina = 0.1f;
    else
        m_currentStamina = value;
}

engine::Vector2 MovementController::moveInput() const {
    OperatorInputsComponent* in = inputs();
    return in ? in->move.ReadAxis() : engine::Vector2{0, 0};
}

bool MovementController::SprintCooldown() const { return m_isRunning || engine::Time::time() < runTimer; }

// ---------------------------------------------------------------- input wiring

void MovementController::SubscribeToInputs(InputControlComponent* input) {
    // Subscribing again replaces the earlier listeners: one per control.
    UnSubscribeFromInputs(input);
    OperatorInputsComponent* in = inputs();
    if (!in) return;
    using L = InputControlButtonEvent::Listener;
    // Each listener added here needs its counterpart in UnSubscribeFromInputs, bound to the same
    // method and object. One left out would stay on the control and be added a second time by the
    // next subscription.
    in->grapple.canceled += L::Bind<&MovementController::CanceledGrapple>(this);
    UpdateDeltaValueOnMovementController::AddGlobalListener(syncedInputListener_);
    in->ads.performed += L::Bind<&MovementController::PerformedAds>(this);
    in->ads.canceled += L::Bind<&MovementController::CanceledAds>(this);
    in->crouch.performed += L::Bind<&MovementController::CrouchInput>(this);
    in->crouch.canceled += L::Bind<&MovementController::CancelCrouchInput>(this);
    in->prone.canceled += L::Bind<&MovementController::CancelProneInput>(this);
    in->vault.performed += L::Bind<&MovementController::PerformVault>(this);
    in->grapple.performed += L::Bind<&MovementController::GrappleInput>(this);
    subscribed_ = true;
}

void MovementController::UnSubscribeFromInputs(InputControlComponent* /*input*/) {
    // Comes before the early return, so the global listener is removed even when the input
    // component is gone or no control was subscribed.
    UpdateDeltaValueOnMovementController::RemoveGlobalListener(syncedInputListener_);
    OperatorInputsComponent* in = inputs();
    if (!in || !subscribed_) return;
    using L = InputControlButtonEvent::Listener;
    in->grapple.canceled -= L::Bind<&MovementController::CanceledGrapple>(this);
    in->ads.performed -= L::Bind<&MovementController::PerformedAds>(this);
    in->ads.canceled -= L::Bind<&MovementController::CanceledAds>(this);
    in->crouch.performed -= L::Bind<&MovementController::CrouchInput>(this);
    in->crouch.canceled -= L::Bind<&MovementController::CancelCrouchInput>(this);
    in->prone.canceled -= L::Bind<&MovementController::CancelProneInput>(this);
    in->vault.performed -= L::Bind<&MovementController::PerformVault>(this);
    in->grapple.performed -= L::Bind<&MovementController::GrappleInput>(this);
    subscribed_ = false;
}


void MovementController::SyncedInputUpdate() {
    // On PC the rotation follows the synced input event; on mobile Update calls CheckIfRotate
    // instead, so each platform turns from one place.
    if (PlatformHandler::platformType() == PlatformType::PC) CheckIfRotate();
}

// Answers a client-wide event, so remote copies hear it too and follow it both ways. The owner's
// operator is the one that can be held frozen below.
void MovementController::PlayerStateChanged() {
    const bool frozenState = PlayerState::CurrentPlayerState == PlayerStates::Frozen;
    // Selecting a drone or a camera sets the player state back to default: the owner's own
    // operator, frozen by its deselect, stays frozen until it is the view again.
    if (!frozenState && frozen && isOwner() && !InControlHere()) return;
    Set_frozen(frozenState);
}

void MovementController::SwitchState() {
    // Any state other than Default goes back to Default, so this leaves Frozen as well as Grapple.
    PlayerState::SetPlayerState(PlayerState::CurrentPlayerState == PlayerStates::Default ? PlayerStates::Grapple
                                                                                          : PlayerStates::Default);
    engine::Debug::LogError(std::to_string(static_cast<uint32_t>(PlayerState::CurrentPlayerState)));
}

// ---------------------------------------------------------------- life

void MovementController::Awake() {
    view = GetComponent<NetworkView>();
    if (!stanceStateEvent) stanceStateEvent = std::make_unique<StanceStateEvent>();
    // The delegates are kept as members because adding and removing a global listener have to be
    // given the same one.
    syncedInputListener_ = engine::Delegate<>::Bind<&MovementController::SyncedInputUpdate>(this);
    playerStateListener_ = engine::Delegate<>::Bind<&MovementController::PlayerStateChanged>(this);
    loadListener_ = engine::Delegate<>::Bind<&MovementController::LoadSavedData>(this);
    // The capsule starts in the standing shape (its own defaults are not an operator's).
    if (!characterController) characterController = GetComponent<engine::CharacterController>();
    if (engine::CharacterController* cc = characterController.get()) {
        cc->SetHeight(StandHeight);
        cc->SetRadius(standRadius);
        cc->SetStepOffset(standStepHeight);
        // Half the height puts the capsule's bottom at the transform, which is the operator's
        // feet. A StandHeight of 2 gives a centre at 1, the value ResetController sets.
        cc->SetCenter(engine::Vector3{0, StandHeight / 2, 0});
    }
    ValidateVaultData();
    IgnoreOwnBodyLayers();
}

void MovementController::IgnoreOwnBodyLayers() {
    // The capsule passes through the held items and every body model and hit box (other
    // operators', dummies', corpses', its own, the spotted ones): they move with operators and
    // would push it around (a held item's collider inside the capsule pushed a frozen operator
    // away at a steady pace, since the item came along each frame).
    for (int layer : kPassThroughLayers) engine::Physics::IgnoreLayerCollision(kOperatorLayer, layer, true);
}

void MovementController::Start() {
    LeanHold = true;
    PlayerStateChangedEvent::AddGlobalListener(playerStateListener_);
    GlobalTriggerLoadEvent::AddGlobalListener(loadListener_);
    // An operator authored to grapple reports missing grapple data once.
    if (GrappleCheckLayerMask != 0) CheckGrappleData();
    started_ = true;
}

void MovementController::OnDestroy() {
    // These listeners point at this object, so all of them have to leave the global events before
    // it goes. The input listener is removed here as well, in case no UnSubscribeFromInputs came
    // first.
    PlayerStateChangedEvent::RemoveGlobalListener(playerStateListener_);
    GlobalTriggerLoadEvent::RemoveGlobalListener(loadListener_);
    UpdateDeltaValueOnMovementController::RemoveGlobalListener(syncedInputListener_);
}

void MovementController::OnEnable() {
    if (!playerEntity) {
        playerEntity = GetComponent<PlayerEntity>();
        if (PlayerEntity* e = playerEntity.get())
            if (engine::Transform* arms = e->armsRotationParent.get()) cachedArmsPosition_ = arms->localPosition();
    }
    if (PlayerEntity* e = playerEntity.get()) {
        if (!thirdPersonAnimator) thirdPersonAnimator = e->GetAnimator(AnimatorType::BODY_ANIMATOR);
        if (!operatorNetwork) operatorNetwork = e->operatorNetwork;
    }
    if (PlatformHandler::platformType() == PlatformType::PC) engine::Cursor::SetLockState(cursorState);
    if (!characterController) characterController = GetComponent<engine::CharacterController>();
    // Also clears the direction and, for the owner's human operator, turns the head bob on, so an
    // operator enabled again doesn't keep a freeze or input from before.
    Set_frozen(false);
    _leanHoldLock = true;
    isCrouched = false;
    aimSpeedBase = aimSpeed;
    // Takes the yaw the body already has, so the target rotations start from its present facing
    // and it doesn't snap round when enabled.
    xCachedRotation = transform().localEulerAngles().y;
    targetCameraRotation = engine::Quaternion::Euler(_yCachedRotation, 0, 0);
    targetCharacterRotation = engine::Quaternion::Euler(0, xCachedRotation, 0);
    LoadSavedData();
}

void MovementController::OnDisable() {
    StopAllRoutines();
    // False asks for the full reset, grapple state included, so a disabled operator doesn't come
    // back still hanging on a wall.
    ResetController(false);
}

// ---------------------------------------------------------------- knock-out and reset

void MovementController::HandleKnockOutState(bool knockedOut) {
    _isKnockedOut = knockedOut;
    // Flag and stance change before the model is looked up, so a copy that has no entity or model
    // linked yet still goes down and gets up.
    SetStanceState(knockedOut ? StanceState::KnockedOut : StanceState::Stand);
    PlayerEntity* e = playerEntity.get();
    PlayerModelEntity* model = e ? e->playerModelEntity.get() : nullptr;
    if (!e || !model) return;
    // Uses the rig's reload calls for the fall: StartReload on going down and EndReload on getting
    // up. MovementFlags repeats the StartReload on each frame it finds the knocked-out stance, so
    // the release here has to come with the change of stance.
    if (UpperIKRotation* ik = model->ikHandler.get()) {
        if (knockedOut)
            ik->StartReload();
        else
            ik->EndReload();
    }
    e->SetBoolAnimator("IsKnockedDown", knockedOut, false, true, false);
}

void MovementController::ResetController(bool switchController) {
    // The cursor belongs to this client, so resetting somebody else's copy must not release it.
    if (isOwner()) engine::Cursor::SetLockState(engine::CursorLockMode::None);
    SetIsKnockedOut(false);
    _isKnockedOut = false;
    onModifyTransform->Invoke(ModifyTransformState::None);
    SetStanceState(StanceState::Stand);
    // The reset stands the operator up even without headroom (the capsule below is the
    // standing one; a refused stand would leave the stance and the shape apart).
    if (m_stanceState != StanceState::Stand) {
        EmitStanceChangeLocal(StanceState::Stand);
        m_stanceState = StanceState::Stand;
    }
    engine::CharacterController* cc = characterController.get();
    if (cc) cc->SetHeight(StandHeight);
    // With switchController true the grapple state and the master's pose are kept, so the operator
    // stays on the wall while control moves elsewhere. Stance, vault, slide, speed and camera are
    // reset either way.
    if (!switchController) {
        isGrappling = false;
        isGrappleExiting = false;
        _grappleInputHoldTimer = 0;
        _grappleTransitionTimer = 0;
        _grappleRollTimer = 0;
        _grappleRollProgressDelta = 0;
        _grappleProxy = nullptr;
        _isGrappleTransitioning = false;
        _isGrappleRolling = false;
        _isRollInverted = false;
        grappleGunCoroutine = engine::RoutineHandle();
        // A reset mid-roll or upside down on a wall stands the operator upright again.
        if (PlayerEntity* pe = playerEntity.get())
            if (engine::Transform* master = pe->masterParent.get()) {
                master->SetLocalRotation(engine::Quaternion::identity());
                master->SetLocalPosition(engine::Vector3{});
            }
    }
    if (engine::Transform* p = parentControllerTransform.get()) {
        engine::Vector3 e = p->localEulerAngles();
        // Clears the roll alone; pitch and yaw of the parent stay as they are.
        p->SetLocalEulerAngles(engine::Vector3{e.x, e.y, 0});
    }
    grappleRollRotation.z = 0;
    if (cc) {
        engine::Vector3 c = cc->center();
        cc->SetCenter(engine::Vector3{c.x, 1, c.z});
    }
    isVaulting = false;
    _vaultOnCooldown = false;
    _vaultTransitionTimer = 0;
    _vaultCooldownTimer = 0;
    _slideTransitionTimer = 0;
    _slideCooldownTimer = 0;
    _isSliding = false;
    _slideOnCooldown = false;
    direction = engine::Vector3{};
    freezeCamera = false;
    testCameraBool = false;
    // Speed, smoothed direction and raw direction are cleared together. DefaultMovement slows down
    // along the smoothed direction, so a leftover speed and direction would make the operator
    // glide after the reset.
    currentMovementSpeed = 0;
    smoothedDirection = engine::Vector3{};
    if (PlayerEntity* pe = playerEntity.get())
        if (engine::Transform* arms = pe->armsRotationParent.get()) arms->SetLocalPosition(cachedArmsPosition_);
    _stanceTimer = 0;
    stanceTransitioning = false;
    SetGrounded(false);
    onTopOfObject = false;
    speedUp = 0;
    increasingFall = 0;
    modifyStat = 0;
    // Opens the gate again in case the reset interrupts a movement that had closed it, such as a
    // mantle. Left closed, both walking and the ground test would stay off.
    SetCheckGround(true);
    SetGrounded(true);
    grappleRotating = false;
    SetAllowedCollisions();
    if (engine::LineRenderer* line = grappleLineRender.get()) line->SetEnabled(false);
    // Keeps the body's present yaw but levels the pitch, so the operator faces the same way and
    // looks straight ahead.
    xCachedRotation = transform().eulerAngles().y;
    _yCachedRotation = 0;
    targetCameraRotation = engine::Quaternion::identity();
    targetCharacterRotation = engine::Quaternion::Euler(0, xCachedRotation, 0);
    if (cc) {
        cc->SetStepOffset(standStepHeight);
        cc->SetRadius(standRadius);
    }
    if (engine::Transform* lean = LeanContainer.get()) {
        engine::Vector3 p = lean->localPosition();
        // Puts the container back at standing height. GroundCheck takes the length of its line
        // from this height, so a leftover prone value would also shorten the ground test.
        lean->SetLocalPosition(engine::Vector3{p.x, standCameraHeight, p.z});
    }
    StopAllRoutines();
}

void MovementController::SetAllowedCollisions() {
    // Collision is set per pair of layers, so this holds for all operators and not just this one.
    // It undoes an ignore, so a layer in collidableGrounds that is also in kPassThroughLayers
    // would collide again after the first reset.
    for (int layer = 0; layer < 32; ++layer)
        if (collidableGrounds & (1u << layer)) engine::Physics::IgnoreLayerCollision(kOperatorLayer, layer, false);
}

// ---------------------------------------------------------------- maths

float MovementController::Map(float x, float in_min, float in_max, float out_min, float out_max, bool clamp) {
    // Expects in_min not to exceed in_max. Without the clamp an x outside the input range is
    // extrapolated.
    if (clamp) x = std::max(in_min, std::min(x, in_max));
    // Equal input bounds (an authored length of 0) give the lower output bound.
    if (in_max == in_min) return out_min;
    // Map(0.5, 0, 2, 10, 20) gives 10 * 0.5 / 2 + 10 = 12.5. An x of 3 gives 25 unclamped and 20
    // clamped.
    return (out_max - out_min) * (x - in_min) / (in_max - in_min) + out_min;
}

engine::Vector3 MovementController::GetSignedEulerAngles(engine::Vector3 a) {
    // Turns 0 to 360 into -180 to 180: 270 becomes fmod(450, 360) - 180 = -90, and 180 becomes
    // -180. fmod keeps the sign of its input, so an angle below -180 is not wrapped.
    auto s = [](float v) { return std::fmod(v + 180.0f, 360.0f) - 180.0f; };
    return {s(a.x), s(a.y), s(a.z)};
}

// ---------------------------------------------------------------- the per-frame step

void MovementController::MovementUpdate() {
    // Chooses who moves the capsule this frame. Grappling without a roll uses the grapple movement
    // and free ground uses walking. During a roll, a grapple transition or exit, or with the
    // ground gate closed, neither runs and the position is left to that other movement.
    weapons::WeaponController* wc = ItemHolder(playerEntity.get());
    if (PlayerState::CurrentPlayerState != PlayerStates::Default && wc && wc->isFortifying) return;
    if (isGrappling && !_isGrappleRolling) {
        GrappleMovement(direction);
        return;
    }
    if (!isGrappling && !_isGrappleTransitioning && !isGrappleExiting && checkGround()) DefaultMovement(direction);
}

void MovementController::Update() {
    MovementUpdate();
    if (!InControlHere()) {
        // Remote copies and copies not in use run the transition and the ground test.
        StanceTick();
        // Without this test a copy would keep an old ground hit, and DefaultMovement, which runs
        // on copies as well, takes its slope and edge slide from that hit.
        if (!isGrappling && !(isGrappleExiting && isVaulting) && checkGround()) GroundCheck();
        return;
    }
    if (PlatformHandler::platformType() == PlatformType::Mobile) CheckIfRotate();
    if (engine::Input::GetKeyDown(engine::KeyCode::L)) LeanHold = !LeanHold;
    if (engine::Input::GetKeyDown(engine::KeyCode::K)) ModifiedStanceHold = !ModifiedStanceHold;
    // Outside Playing the frame ends here, before input and the ground test; the movement step
    // above has already run.
    if (PlayerMode::CurrentPlayerMode != PlayerModes::Playing) return;

    PlayerEntity* e = playerEntity.get();
    weapons::WeaponController* wc = ItemHolder(e);
    OperatorInputsComponent* in = inputs();
    GlobalInputManager* gim = GlobalInputManager::hasInstance() ? GlobalInputManager::instance() : nullptr;
    const bool keepSprinting = gim && gim->keepSprinting;
    const bool reloading = wc && wc->IsReloading();

    if (PlayerState::CurrentPlayerState == PlayerStates::Default) {
        if (in && e) in->ads.ToggleInput(e->ToggleADSCheck());
        if (!frozen) {
            CameraClipping();
            const bool shootHeld = in && in->shoot.isPressed();
            if (shootHeld && wc) wc->Fire();
            isShooting = shootHeld;
            const engine::Vector2 mv = moveInput();
            // keepSprinting replaces the forward axis with a full push, so the operator runs on
            // with no stick input, while the sideways axis still steers.
            direction = engine::Vector3{mv.x, 0, keepSprinting ? 1.0f : mv.y};
            {
                engine::Transform& t = transform();
                const engine::Vector3 world = t.forward() * direction.z + t.right() * direction.x;
                engine::Vector3 facing = t.forward();
                if (e && e->centerMass) facing = e->centerMass->transform().forward();
                const float lengths = facing.magnitude() * world.magnitude();
                // Angle between facing and movement, which SprintAllowed compares with
                // allowedSprintAngle: straight ahead is 0, an even diagonal 45, a pure strafe 90
                // and backwards 180. With a limit of 50, diagonals may sprint and strafes may not.
                // Without input it is 0, and MovementFlags rules out running by the empty
                // direction.
                sprintAngle_ = lengths < 1e-15f ? 0.0f : engine::Vector3::Angle(facing, world);
            }
            // Polled each frame while not aiming, so a button held through a reload starts the aim
            // once the reload is over, with no new press needed.
            if (!_adsControl && !disableADS) SetAdsControl(in && in->ads.isPressed() && !reloading);
            if (!(in && in->vault.isPressed())) {
                if (!_adsControl) {
                    if (wc) wc->Unprepare();
                } else if (adsProneWaiting) {
                    // While adsProneWaiting is set, the weapon is prepared after proneADSWait
                    // seconds of aiming. At 0.5 s and 0.1 s frames that is about five frames,
                    // after which the branch below prepares it each frame.
                    proneADSTimer += engine::Time::deltaTime();
                    if (proneADSTimer >= proneADSWait) {
                        if (wc) wc->Prepare(false);
                        proneADSTimer = 0;
                        adsProneWaiting = false;
                    }
                } else if (wc) {
                    wc->Prepare(false);
                }
                ApplyStanceLimits();
            }
            // Has to come after the direction, sprint angle, shooting and aim state above, since
            // it reads all of them to decide between standing, walking and running.
            MovementFlags();
        }
        if (!_isSliding && !isGrappling && !_isKnockedOut) StanceHoldHandling();
        StanceTick();
        if (isGrappling)
            GrappleHold();
        else if (!_isKnockedOut)
            VaultStep();
        LeanUpdate();
        if (isFortifyTransitioning) UpdateFortifyPosition();
        FieldOfViewUpdate();
    }
    // Outside the Default-state block, so the cable keeps following the operator in other player
    // states too. A grappling operator hangs on its line and skips the ground test.
    if (isGrappling) {
        GrappleCableUpdate();
        return;
    }
    if ((isGrappleExiting && isVaulting) || !checkGround()) return;
    GroundCheck();
}

// The camera is placed after the Update pass, so it follows the position and lean reached this
// frame and not those of the frame before.
void MovementController::LateUpdate() { FinalCameraMovement(); }

void MovementController::CameraClipping() {
    // During a stance change the camera is already on its way to another height; testing it then
    // could ask for a further change before the first has ended.
    if (stanceTransitioning) return;
    engine::CharacterController* cc = characterController.get();
    engine::Transform* cam = nullptr;
    if (CameraBridge* b = cameraBridge.get()) cam = &b->transform();
    if (!cam || !cc) return;
    const float r = cc->radius() * cameraClipCheckRadius;
    const engine::Vector3 p = cam->position();
    using Q = engine::QueryTriggerInteraction;
    if (!engine::Physics::CheckSphere(p, r, collidableGrounds, Q::Ignore)) return;
    // The first test found the camera inside something. If the point half a metre lower is blocked
    // too, crouching would not free it and the operator goes prone; otherwise a crouch is enough.
    if (engine::Physics::CheckSphere(p - engine::Vector3{0, 0.5f, 0}, r, collidableGrounds, Q::Ignore))
        PerformProne(true);
    else
        PerformCrouch(false);
}

bool MovementController::SprintAllowed() const {
    OperatorInputsComponent* in = inputs();
    GlobalInputManager* gim = GlobalInputManager::hasInstance() ? GlobalInputManager::instance() : nullptr;
    const bool wants = (in && in->run.isPressed()) || (gim && gim->keepSprinting);
    // Looks at permission, not at movement: MovementFlags has already turned away an empty
    // direction and adds the knock-out, disableSprint and weapon limits. The sprint angle is the
    // one Update computed earlier in the same frame.
    return wants && !isShooting && !isGrappling && !IsLeaning() && !_adsControl && !_slideOnCooldown &&
           m_stanceState == StanceState::Stand && sprintAngle_ < allowedSprintAngle;
}

void MovementController::MovementFlags() {
    PlayerEntity* e = playerEntity.get();
    if (!e) return;
    weapons::WeaponController* wc = ItemHolder(e);
    auto clearArmsMoving = [e] {
        engine::Animator* arms = e->GetAnimator(AnimatorType::ARMS_ANIMATOR);
        // Writes on the change alone: the parameter must exist on the arms animator and still be
        // on, so lying still doesn't send the same value each frame.
        if (arms && e->HasParameter(arms, engine::Animator::StringToHash("IsMoving")) && arms->GetBool("IsMoving"))
            e->SetBoolAnimator("IsMoving", false, false, true, false);
    };
    if (m_stanceState == StanceState::KnockedOut) {
        if (PlayerModelEntity* model = e->playerModelEntity.get())
            if (UpperIKRotation* ik = model->ikHandler.get()) ik->StartReload();
        e->SetBoolAnimator("IsKnockedDown", true, false, true, false);
        isProning = false;
        clearArmsMoving();
        return;
    }
    if (m_stanceState == StanceState::Prone) {
        CheckBackProne();
        clearArmsMoving();
        return;
    }
    if (NearZero(direction) || (wc && wc->MovementDisabled())) {
        SetIsMoving(false);
        // Goes through the setter so that stopping from a run starts the waitAfterRunning
        // cooldown.
        SetIsRunning(false);
        e->SetBoolAnimator("IsMoving", false, false, true, false);
        e->SetBoolAnimator("IsRunning", false, false, true, false);
        return;
    }
    isProning = false;
    SetIsMoving(true);
    e->SetBoolAnimator("IsMoving", true, false, true, false);
    const bool run = SprintAllowed() && !_isKnockedOut && !disableSprint && !(wc && wc->RunningDisabled());
    SetIsRunning(run);
    e->SetBoolAnimator("IsRunning", run, false, true, false);
}

// ---------------------------------------------------------------- walking

void MovementController::DefaultMovement(engine::Vector3 dir) {
    // Turns a direction into this frame's displacement. The speed and the smoothed direction build
    // up or fade over several frames; the displacement then gets its fall and, at an object's
    // edge, a push outwards before the controller is moved.
    PlayerEntity* e = playerEntity.get();
    weapons::WeaponController* wc = ItemHolder(e);
    if (wc && wc->MovementDisabled()) return;
    const float dt = engine::Time::deltaTime();
    // Standing takes its speed from the operator's movement stat and the other stances from
    // modifyStat. While running, modifyStat is the bonus on top instead.
    const float base = (m_stanceState == StanceState::Stand && e) ? e->statReader.movementStat->currentAmount()
                                                                   : modifyStat;
    const float item = wc ? wc->MovementModifier() : 1.0f;
    const float lean = IsLeaning() ? leanSpeedModifier : 1.0f;
    const float sprint = m_isRunning ? modifyStat : 0.0f;
    if (dir.magnitude() > 0 && !frozen && InControlHere()) {
        // Item and lean slow the base but not the sprint bonus. A base of 4 with an item factor of
        // 0.9, no lean, a bonus of 2 and a multiplier of 1 gives 4 * 0.9 + 2 = 5.6.
        const float targetSpeed = (base * item * lean + sprint) * speedMultiplier;
        // Closes a share of the gap each frame, so the speed nears the target ever more slowly.
        // With an acceleration of 10 and 0.02 s frames the share is 0.2: towards 5.6 the speed
        // goes 0, 1.12, 2.016. The clamp stops a long frame from overshooting.
        currentMovementSpeed += (targetSpeed - currentMovementSpeed) * engine::Mathf::Clamp01(movementAcceleration * dt);
        engine::Transform& t = transform();
        engine::Vector3 wish = t.forward() * dir.z + t.right() * dir.x;
        // Tilts the wish along the ground so that walking follows a slope. Normalising it
        // afterwards keeps diagonal input from being 1.41 times as fast as straight input.
        if (_groundedHit.collider) wish = engine::Vector3::ProjectOnPlane(wish, _groundedHit.normal).normalized();
        smoothedDirection =
            engine::Vector3::Lerp(smoothedDirection, wish, engine::Mathf::Clamp01(directionChangeSpeed * dt));
    } else {
        // Also taken by frozen operators and by copies not in control here, which come to rest
        // this way. The old direction is kept until the speed falls to 0.1, so the operator glides
        // out along it instead of stopping dead.
        currentMovementSpeed = engine::Mathf::MoveTowards(currentMovementSpeed, 0, movementDeceleration * dt);
        if (currentMovementSpeed <= 0.1f) {
            currentMovementSpeed = 0;
            smoothedDirection = engine::Vector3{};
        }
    }
    speedUp = currentMovementSpeed;
    modifiedSpeed = currentMovementSpeed;
    motion = smoothedDirection * currentMovementSpeed * dt;
    // Replaces the vertical part from the slope with a constant fall speed that doesn't build up:
    // with a multiplier of 9 and a 0.02 s frame the capsule is pushed down 0.18 m. On the ground
    // this keeps it pressed to the floor.
    motion.y = -gravityMultiplier * dt;
    increasingFall = 1;
    const auto mantling = [&] {
        const auto* mantle = engine::CrossCast<const IMantleSpaceTest>(mantleComponent.get());
        return mantle && mantle->isMantling();
    };
    // The thin line missed but the wider probe found an object: the capsule hangs on an edge with
    // its middle over air. The push grows with the tilt of the surface. A flat top adds nothing; a
    // normal of (0.6, 0.8, 0) with friction 0.3 adds 0.2 * 0.6 * 0.7 = 0.084 along x. A running
    // mantle is left alone, since it crosses such edges itself.
    if (gravityLinecastFailed && onTopOfObject && _groundedHit.collider && !mantling()) {
        const engine::Vector3 n = _groundedHit.normal;
        motion.x += (1 - n.y) * n.x * (1 - gravitySlideFriction);
        motion.z += (1 - n.y) * n.z * (1 - gravitySlideFriction);
        motion = engine::Vector3::ProjectOnPlane(motion, n).normalized() * gravitySlideModifier;
        isSliding = true;
    } else {
        isSliding = false;
    }
    if (e) {
        e->directionZ = dir.z;
        e->directionX = dir.x;
    }
    // A copy whose character controller is switched off (a body taken back from the pool and
    // not selected yet) keeps its place until the controller is on again.
    if (engine::CharacterController* cc = characterController.get(); cc && cc->inWorld()) cc->Move(motion);
}

// ---------------------------------------------------------------- ground test

void MovementController::GroundCheck() {
    // Looks for ground in two steps, a thin line from the centre of mass and then the mantle
    // component's wider sphere, and leaves the result in _groundedHit for the next movement step.
    PlayerEntity* e = playerEntity.get();
    const engine::Vector3 from = (e && e->centerMass) ? e->centerMass->transform().position() : transform().position();
    const float leanHeight = LeanContainer ? LeanContainer->localPosition().y : 0.0f;
    // Scales with the lean container's height, so a lower stance gets a shorter line. A container
    // at 1.6 and a factor of 1.2 give 1.92 m; without a container the length is 0 and the second
    // probe has to find the ground.
    const float length = leanHeight * gravityLineCastLength;
    using Q = engine::QueryTriggerInteraction;
    engine::RaycastHit hit;
    bool found = engine::Physics::Linecast(from, from + engine::Vector3{0, -length, 0}, hit, collidableGrounds, Q::Ignore);
    if (found) {
        _groundedHit = hit;
        gravityLinecastFailed = false;
    } else {
        _groundedHit = engine::RaycastHit{};
        // Stays true even if the second probe finds ground. That combination tells DefaultMovement
        // that the operator stands on an edge.
        gravityLinecastFailed = true;
        groundRay = engine::Ray{transform().position() + engine::Vector3{0, 1, 0}, engine::Vector3::down()};
        // The mantle component's space test is the second probe; without one it finds nothing.
        if (auto* mantle = engine::CrossCast<IMantleSpaceTest>(mantleComponent.get())) {
            engine::RaycastHit second;
            found = mantle->SpaceTest(from, gravitySphereCastLength, collidableGrounds, second);
            _groundedHit = second;
        }
        if (!found) {
            if (_grounded && onTopOfObject) {
                // Stepping off an object notes the time from which a landing counts as hard. With
                // fallResponseTime at 0.3, leaving at 5.0 s and landing at 5.2 s does nothing,
                // while landing at 5.4 s shakes the camera.
                fallingFromObject = true;
                fallResponseTimer = engine::Time::time() + fallResponseTime;
            }
            SetGrounded(false);
            return;
        }
    }
    // Has to come before SetGrounded below: _grounded still holds the previous result here, which
    // is how the landing frame is recognised.
    if (!_grounded && fallingFromObject && engine::Time::time() > fallResponseTimer)
        if (engine::ImpulseSource* shake = e ? e->localImpulseSource.get() : nullptr)
            shake->GenerateImpulseWithForce(m_isRunning ? 1.0f : 0.25f);
    engine::Transform* hitT = _groundedHit.transform();
    // A hit on the operator's own colliders is not ground; otherwise it would count as standing on
    // itself.
    SetGrounded(!(hitT && hitT->IsChildOf(&transform())));
    if (_grounded) {
        engine::GameObject* go = _groundedHit.gameObject();
        // Updated on grounded frames, so in the air it keeps what the operator last stood on. The
        // test for falling off an object above depends on that.
        onTopOfObject = go && go->layer() == kObjectLayer;
    }
}

void MovementController::OnDrawGizmosSelected() {}

}  // namespace quelmark::player

// Registers the settings, curves and links by name, each string next to the member it stands for,
// and the two knock-out methods so that they can be reached by name as well. Run state such as
// m_stanceState, runTimer and _groundedHit is left out.
QM_REFLECT(QmMovementController) {
    using T = quelmark::player::MovementController;
    engine::reflect::Type<T>("MovementController")
        .Base<engine::Component>()
        .Field("grappleLineRender", &T::grappleLineRender)
        .Field("mantleComponent", &T::mantleComponent)
        .Field("collidableGrounds", &T::collidableGrounds)
        .Field("cameraBridge", &T::cameraBridge)
        .Field("unmodifiedLookAtTarget", &T::unmodifiedLookAtTarget)
        .Field("buttonPopupLayermask", &T::buttonPopupLayermask)
        .Field("expedite", &T::expedite)
        .Field("stanceStaminaRegen", &T::stanceStaminaRegen)
        .Field("staminaLoss", &T::staminaLoss)
        .Field("allowedSprintAngle", &T::allowedSprintAngle)
        .Field("cameraClipCheckRadius", &T::cameraClipCheckRadius)
        .Field("cameraClipCheckDistance", &T::cameraClipCheckDistance)
        .Field("groundCheckExtension", &T::groundCheckExtension)
        .Field("fallingTimeAllowed", &T::fallingTimeAllowed)
        .Field("fallDamageApplying", &T::fallDamageApplying)
        .Field("maxDistance", &T::maxDistance)
        .Field("movementAcceleration", &T::movementAcceleration)
        .Field("movementDeceleration", &T::movementDeceleration)
        .Field("directionChangeSpeed", &T::directionChangeSpeed)
        .Field("waitAfterRunning", &T::waitAfterRunning)
        .Field("fallingSpeed", &T::fallingSpeed)
        .Field("gravityMultiplier", &T::gravityMultiplier)
        .Field("gravityLineCastLength", &T::gravityLineCastLength)
        .Field("gravitySphereCastLength", &T::gravitySphereCastLength)
        .Field("gravitySlideFriction", &T::gravitySlideFriction)
        .Field("gravitySlideModifier", &T::gravitySlideModifier)
        .Field("fallResponseTime", &T::fallResponseTime)
        .Field("standCameraHeight", &T::standCameraHeight)
        .Field("StandHeight", &T::StandHeight)
        .Field("StandSpeed", &T::StandSpeed)
        .Field("standTransitionThresh", &T::standTransitionThresh)
        .Field("standRadius", &T::standRadius)
        .Field("standStepHeight", &T::standStepHeight)
        .Field("standLeanPosAmount", &T::standLeanPosAmount)
        .Field("ModifiedStanceHold", &T::ModifiedStanceHold)
        .Field("parentControllerTransform", &T::parentControllerTransform)
        .Field("crouchCameraHeight", &T::crouchCameraHeight)
        .Field("crouchHeight", &T::crouchHeight)
        .Field("crouchCoolDownValue", &T::crouchCoolDownValue)
        .Field("crouchSpeed", &T::crouchSpeed)
        .Field("crouchTransitionThresh", &T::crouchTransitionThresh)
        .Field("crouchRadius", &T::crouchRadius)
        .Field("crouchStepHeight", &T::crouchStepHeight)
        .Field("crouchLeanPosAmount", &T::crouchLeanPosAmount)
        .Field("proneCameraHeight", &T::proneCameraHeight)
        .Field("proneHeight", &T::proneHeight)
        .Field("proneCoolDownValue", &T::proneCoolDownValue)
        .Field("proneSpeed", &T::proneSpeed)
        .Field("proneTransitionThresh", &T::proneTransitionThresh)
        .Field("proneADSWait", &T::proneADSWait)
        .Field("proneRadius", &T::proneRadius)
        .Field("proneStepHeight", &T::proneStepHeight)
        .Field("proneLeanPosAmount", &T::proneLeanPosAmount)
        .Field("proneRaycastBack", &T::proneRaycastBack)
        .Field("proneLayermaskCheck", &T::proneLayermaskCheck)
        .Field("proneCheckDistance", &T::proneCheckDistance)
        .Field("proneGroundCheck", &T::proneGroundCheck)
        .Field("knockedOutHeight", &T::knockedOutHeight)
        .Field("knockedOutCoolDownValue", &T::knockedOutCoolDownValue)
        .Field("knockedOutSpeed", &T::knockedOutSpeed)
        .Field("knockedOutRadius", &T::knockedOutRadius)
        .Field("knockedOutStepHeight", &T::knockedOutStepHeight)
        .Field("slideInSpeed", &T::slideInSpeed)
        .Field("slideCooldown", &T::slideCooldown)
        .Field("slideCheckDistance", &T::slideCheckDistance)
        .Field("slideDenyDistance", &T::slideDenyDistance)
        .Field("slideCheckBackOffset", &T::slideCheckBackOffset)
        .Field("slideLowerCheckOffset", &T::slideLowerCheckOffset)
        .Field("slideLayerMask", &T::slideLayerMask)
        .Field("vaultInSpeed", &T::vaultInSpeed)
        .Field("vaultCooldown", &T::vaultCooldown)
        .Field("vaultCheckDistance", &T::vaultCheckDistance)
        .Field("eligibleVaultDistanceThreshold", &T::eligibleVaultDistanceThreshold)
        .Field("vaultLayerMask", &T::vaultLayerMask)
        .Field("vaultBlockerMask", &T::vaultBlockerMask)
        .Field("vaultYArcThreshold", &T::vaultYArcThreshold)
        .Field("vaultYIncreaseAmount", &T::vaultYIncreaseAmount)
        .Field("vaultCheckBackOffset", &T::vaultCheckBackOffset)
        .Field("vaultHeightCheckOffset", &T::vaultHeightCheckOffset)
        .Field("LeanLerpSpeed", &T::LeanLerpSpeed)
        .Field("LeanCameraLerpSpeed", &T::LeanCameraLerpSpeed)
        .Field("LeanContainerRotAmount", &T::LeanContainerRotAmount)
        .Field("LeanCameraRotAmount", &T::LeanCameraRotAmount)
        .Field("LeanPosAmount", &T::LeanPosAmount)
        .Field("LeanHold", &T::LeanHold)
        .Field("LeanContainer", &T::LeanContainer)
        .Field("LeanCamera", &T::LeanCamera)
        .Field("leanSpeedModifier", &T::leanSpeedModifier)
        .Field("GrappleSmoothSpeed", &T::GrappleSmoothSpeed)
        .Field("grappleTransitionSpeed", &T::grappleTransitionSpeed)
        .Field("GrappleMoveSpeed", &T::GrappleMoveSpeed)
        .Field("GrappleCheckLayerMask", &T::GrappleCheckLayerMask)
        .Field("GrapplePortalCheckLayerMask", &T::GrapplePortalCheckLayerMask)
        .Field("GrappleCheckDistance", &T::GrappleCheckDistance)
        .Field("GrappleTransitionTime", &T::GrappleTransitionTime)
        .Field("GrappleRollTime", &T::GrappleRollTime)
        .Field("GrappleInputHoldTime", &T::GrappleInputHoldTime)
        .Field("GrappleMaxYOffset", &T::GrappleMaxYOffset)
        .Field("TopDegrappleCheckYOffset", &T::TopDegrappleCheckYOffset)
        .Field("TopDegrappleCheckDistance", &T::TopDegrappleCheckDistance)
        .Field("DegrappleCheckLayerMask", &T::DegrappleCheckLayerMask)
        .Field("grappleRotationSpeed", &T::grappleRotationSpeed)
        .Field("grappleClampReturnSpeed", &T::grappleClampReturnSpeed)
        .Field("fortifyTransitionTime", &T::fortifyTransitionTime)
        .Field("crouchReference", &T::crouchReference)
        .Field("standReference", &T::standReference)
        .Field("proneReference", &T::proneReference)
        .Field("vaultReference", &T::vaultReference)
        .Field("degrappleReference", &T::degrappleReference)
        .Field("movementAudioEvent", &T::movementAudioEvent)
        .Field("fixMotionWhenStrafing", &T::fixMotionWhenStrafing)
        .Field("showADSSightPerc", &T::showADSSightPerc)
        .Field("hideADSSightPerc", &T::hideADSSightPerc)
        .Field("rotationSmoothSpeed", &T::rotationSmoothSpeed)
        .Field("cameraRotationSmoothSpeed", &T::cameraRotationSmoothSpeed)
        .Field("markerTransform", &T::markerTransform)
        .Field("yOffsetPosForMarker", &T::yOffsetPosForMarker)
        .Field("operatorNetwork", &T::operatorNetwork)
        .Field("characterController", &T::characterController)
        .Field("cursorState", &T::cursorState)
        .Field("slideTransitionCurve", &T::slideTransitionCurve)
        .Field("slideYCurve", &T::slideYCurve)
        .Field("vaultTransitionCurve", &T::vaultTransitionCurve)
        .Field("vaultYIncreaseCurve", &T::vaultYIncreaseCurve)
        .Field("GrappleRollCurve", &T::GrappleRollCurve)
        .Field("fortifyTransitionCurve", &T::fortifyTransitionCurve)
        .Field("Grapple_Top_In_Forward", &T::Grapple_Top_In_Forward)
        .Field("Grapple_Top_In_Up", &T::Grapple_Top_In_Up)
        .Field("Grapple_Top_Out_Forward", &T::Grapple_Top_Out_Forward)
        .Field("Grapple_Top_Out_Up", &T::Grapple_Top_Out_Up)
        .Field("Grapple_Bottom_In_Forward", &T::Grapple_Bottom_In_Forward)
        .Field("Grapple_Bottom_In_Up", &T::Grapple_Bottom_In_Up)
        .Field("Grapple_Bottom_Out_Forward", &T::Grapple_Bottom_Out_Forward)
        .Field("Grapple_Bottom_Out_Up", &T::Grapple_Bottom_Out_Up)
        .Field("Grapple_Portal_In_Forward", &T::Grapple_Portal_In_Forward)
        .Field("Grapple_Portal_In_Up", &T::Grapple_Portal_In_Up)
        .Field("Grapple_Portal_Out_Forward", &T::Grapple_Portal_Out_Forward)
        .Field("Grapple_Portal_Out_Up", &T::Grapple_Portal_Out_Up)
        .Field("takeOffCurve", &T::takeOffCurve)
        .Field("touchdownCurve", &T::touchdownCurve)
        .Field("grappleWindowTakeOffTime", &T::grappleWindowTakeOffTime)
        .Field("grappleWindowTouchdownTime", &T::grappleWindowTouchdownTime)
        .Method("EnterKnockedOut", &T::EnterKnockedOut)
        .Method("LeaveKnockedOut", &T::LeaveKnockedOut);
}
