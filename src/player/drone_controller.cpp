/*
 * Drives a small player-controlled drone: its owner moves it, turns it and flies its jumps, while
 * other clients ease its camera towards a streamed pitch. On the owner's side each frame runs the
 * drive step first and the ground check after it, so driving works with the ground state and
 * normal found one frame earlier. Jumps and throws bypass that drive: a list of world points is
 * flown by a coroutine, and isJumping keeps the drive step out until the flight ends. Selecting,
 * listening to inputs and spawning each start listeners or routines that their counterparts must
 * end, which is why flags and routine handles are kept. Pooled drones are used again, so spawn and
 * despawn reset the state the previous life left behind.
 */
#include "player/drone_controller.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <limits>

#include <fmt/format.h>

#include "core/dynamic_settings.hpp"
#include "core/entity.hpp"
#include "core/save_data.hpp"
#include "core/audio/animation_event_audio_proxy.hpp"
#include "engine/camera.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "net/replication/modifiers.hpp"
#include "net/replication/rpc.hpp"
#include "net/session/stormvale_network.hpp"
#include "net/wire/networked_value.hpp"
#include "player/controller_lookup.hpp"
#include "player/health_component.hpp"
#include "player/operator_controller.hpp"
#include "player/saved_setting.hpp"
#include "player/scene_camera_controller.hpp"

namespace quelmark::player {

namespace {

// Vectors no longer than this have no usable direction; dividing by such a length would blow up
// rounding noise.
constexpr float kSmallestLength = 1e-5f;

// Unit vector of v, or the zero vector when v is too short. Callers can pass a zero segment or an
// idle direction without getting NaN back.
engine::Vector3 DirectionOf(engine::Vector3 v) {
    return v.magnitude() > kSmallestLength ? v / v.magnitude() : engine::Vector3{};
}

// Brings an angle into -180 to 180 so that a pitch just above the horizon reads as a small
// negative number: 350 becomes -10, -200 becomes 160 and 725 becomes 5.
float FoldAngle(float degrees) {
    float a = std::fmod(degrees, 360.0f);
    if (a > 180) a -= 360;
    if (a < -180) a += 360;
    return a;
}

// Reads one static state for the local player, not a state of the drone or of its owner.
bool LocalPlayerFrozen() { return PlayerState::CurrentPlayerState == PlayerStates::Frozen; }

}  // namespace

// ---------------------------------------------------------------- life

void DroneController::Awake() {
    NetworkedController::Awake();
    // References already set are kept; the missing ones are looked up on the same object. They may
    // still be null afterwards, so later code tests them at each use.
    if (!characterController) characterController = GetComponent<engine::CharacterController>();
    if (!characterControllerNetwork) characterControllerNetwork = GetComponent<CharacterControllerNetwork>();
    if (!healthComponent) healthComponent = GetComponent<DroneHealthComponent>();
    if (!bodyCollider) bodyCollider = GetComponent<engine::CapsuleCollider>();
    // A capsule is two half spheres with a cylinder between them, so its height must be at least
    // twice its radius: radius 0.2 needs 0.4 or more. A NaN fails the comparison as well and lands
    // in the error branch.
    if (bodyRadius > 0 && bodyHeight >= 2 * bodyRadius) {
        if (engine::CapsuleCollider* body = bodyCollider.get()) {
            body->SetRadius(bodyRadius);
            body->SetHeight(bodyHeight);
            // The controller does the colliding; the body is what probes and hits find.
            body->SetIsTrigger(true);
        }
        if (engine::CharacterController* cc = characterController.get()) {
            cc->SetRadius(bodyRadius);
            cc->SetHeight(bodyHeight);
            cc->SetStepOffset(bodyStepOffset);
        }
    } else {
        engine::Debug::LogError(fmt::format("Drone '{0}': body radius {1} and height {2} are unusable; the colliders keep their sizes",
                                            gameObject().GetName(), bodyRadius, bodyHeight));
    }
    if (framesToWaitBeforeDirCheck < 1) {
        engine::Debug::LogError(fmt::format("Drone '{0}': framesToWaitBeforeDirCheck {1} is below 1; using 1",
                                            gameObject().GetName(), framesToWaitBeforeDirCheck));
        framesToWaitBeforeDirCheck = 1;
    }
    // CheckIsGrounded uses this as the cap on falling speed and negates it. A cap of 0 would hold
    // a falling drone in the air, and a cap of -3 would come out as an upward speed of 3.
    if (!std::isfinite(maxSpeedGravity) || maxSpeedGravity <= 0) {
        engine::Debug::LogError(fmt::format("Drone '{0}': maxSpeedGravity {1} is not a positive number; using {2}",
                                            gameObject().GetName(), maxSpeedGravity, kFallbackMaxSpeedGravity));
        maxSpeedGravity = kFallbackMaxSpeedGravity;
    }
    // The callback captures this without owning it, so OnDestroy has to clear it before the drone
    // is gone.
    if (engine::CharacterController* cc = characterController.get())
        cc->onColliderHit = [this](const engine::ControllerColliderHit& hit) { OnControllerColliderHit(hit); };
    if (NetworkView* v = netView())
        if (auto entry = DRPC::For(*this, "Remove")) v->rpcs.Attach(*v, {entry});
}

// Both global events hold delegates bound to this object. The flags tell which ones are still
// registered, so each is removed once whether or not the drone was deselected or stopped listening
// first.
void DroneController::OnDestroy() {
    NetworkedController::OnDestroy();
    if (loadListening_) GlobalTriggerLoadEvent::RemoveGlobalListener(engine::Delegate<>::Bind<&DroneController::LoadFromSave>(this));
    loadListening_ = false;
    if (inputListening_)
        UpdateDeltaValueOnMovementController::RemoveGlobalListener(
            engine::Delegate<>::Bind<&DroneController::SyncWithInput>(this));
    inputListening_ = false;
    if (engine::CharacterController* cc = characterController.get()) cc->onColliderHit = nullptr;
}

// The owner can always select the drone; others can when its owner is on their side. A drone
// without a view or a known owner is selectable by nobody else.
bool DroneController::isSelectable() const {
    if (viewIsMine()) return true;
    NetworkView* v = netView();
    const MatchPlayerPtr owner = v ? v->currentPlayer() : nullptr;
    return owner && Modifiers::IsSameTeam(owner->side);
}

// Raises the transform's position by half the controller's height, for example by 0.15 for a
// height of 0.3. Without a controller the plain position is returned.
engine::Vector3 DroneController::fixedPosition() const {
    const engine::CharacterController* cc = characterController.get();
    return transform().position() + engine::Vector3{0, cc ? cc->height() / 2 : 0, 0};
}

Guid DroneController::objectID() const {
    NetworkView* v = netView();
    return v ? v->objectID : Guid();
}

// The drone answers an explosion as one target under its own object id. It has no separate
// colliders to report, so the caller's list comes back empty, including anything it held before.
ExplosiveHitableResult DroneController::GetHitables(engine::Vector3 hitPosition, engine::Vector3 /*positionOfThrowable*/,
                                                    float /*radius*/, std::vector<NetworkedCollider*>& hitables) {
    hitables.clear();
    return ExplosiveHitableResult(objectID(), hitPosition);
}

// Attached as a remote call in Awake. Pooling is allowed before the object is switched off.
void DroneController::Remove() {
    if (Entity* e = entity.get()) e->SetAllowPooling(true);
    gameObject().SetActive(false);
}

// Without an input component this reads as an idle stick, which DriveStep turns into slowing down.
engine::Vector2 DroneController::moveInput() const {
    DroneInputsComponent* in = input.get();
    return in ? in->droneMove.ReadAxis() : engine::Vector2{0, 0};
}

// The throw state lives in the network component, not here. When that component is missing, the
// drone never counts as thrown and SetTransformState does nothing.
bool DroneController::IsThrowing() const {
    CharacterControllerNetwork* n = characterControllerNetwork.get();
    return n && n->currentState() == ModifyTransformState::Throw;
}

void DroneController::SetTransformState(ModifyTransformState state) {
    if (CharacterControllerNetwork* n = characterControllerNetwork.get()) n->UpdateTransformState(state);
}

// ---------------------------------------------------------------- spawn and despawn

void DroneController::ObjectInstantiated(const NetworkHashtable& instantiationData) {
    NetworkedController::ObjectInstantiated(instantiationData);
    // A drone taken from the pool again comes with the cameras its last despawn switched off.
    if (engine::Camera* cam = activeCamera()) {
        cam->SetEnabled(true);
        cam->transform().SetLocalRotation(engine::Quaternion::identity());
    }
    if (engine::Camera* overlay = overlayCamera.get()) overlay->SetEnabled(true);
    // Must agree with the camera rotation reset above: SetRotation adds to this number and writes
    // the sum to the camera, so an old value would make the view jump at the first mouse movement.
    xRotation = 0;
    isJumping = false;
    if (viewIsMine()) {
        onDroneInitialize->Invoke();
        // The check loops forever, so one left over from before must be stopped, or two of them
        // would sample the stick and reset the speed.
        if (accelerationCheck.running()) StopRoutine(accelerationCheck);
        accelerationCheck = StartRoutine(ReapplyAccelerationForDirection());
    } else {
        ChangeLayer(defaultLayer);
    }
}

void DroneController::DisposeObject() {
    // The handles are emptied as well as stopped, so a later running() test cannot refer to a
    // routine of this life.
    for (engine::RoutineHandle* h : {&throwRoutine, &jumpRoutine, &accelerationCheck}) {
        if (h->running()) StopRoutine(*h);
        *h = engine::RoutineHandle();
    }
    isJumping = false;
    DeInitializeController();
    IReplicationNetwork* net = ReplicationNetwork();
    // Decided after DeInitializeController, which raises onDroneDisabled while the drone still
    // counts as used. The view is moved elsewhere only during a match, and only when the local
    // player is driving or watching this drone.
    if (net && net->currentMatch() && (isCurrentlyUsedAndMine() || isSpectatingThisObject)) {
        NetworkView* v = netView();
        const MatchPlayerPtr owner = v ? v->currentPlayer() : nullptr;
        // The owner's operator is the first choice; the scene camera takes over when there is no
        // owner or no operator, so the player is not left looking through a disabled camera.
        OperatorController* op = owner ? GetController<OperatorController>(*owner, false, true) : nullptr;
        if (op) ControllerHandler::TrySwitchController(op, true, false);
        else ControllerHandler::TrySwitchController<SceneCameraController>(true, false);
    }
    // Whether or not an operator was left, the despawn completes: the drone leaves the
    // registry and may return to its pool.
    NetworkedController::DisposeObject();
    gameObject().SetActive(false);
}

void DroneController::DeInitializeController() {
    // Matches the name JumpCooldownRoutine starts its progress bar with; change both together.
    if (TimedActionHandler::hasInstance()) TimedActionHandler::instance()->StopTimedEvent("HorizontalProgressBar");
    if (engine::Camera* cam = activeCamera()) {
        cam->transform().SetRotation(engine::Quaternion::identity());
        cam->SetEnabled(false);
    }
    if (engine::Component* listener = audioListener()) listener->SetEnabled(false);
    if (engine::Camera* overlay = overlayCamera.get()) overlay->SetEnabled(false);
    // Normally the end of JumpCooldownRoutine clears this. That routine is stopped just below and
    // will not get there, so without this line a drone could stay unable to jump.
    inJumpCooldown = false;
    for (engine::RoutineHandle* h : {&throwRoutine, &jumpCooldownRoutine}) {
        if (h->running()) StopRoutine(*h);
        *h = engine::RoutineHandle();
    }
    // Also ends the jump flight and the direction check, so their handles are emptied right after.
    StopAllRoutines();
    jumpRoutine = engine::RoutineHandle();
    accelerationCheck = engine::RoutineHandle();
    ChangeLayer(defaultLayer);
    if (isCurrentlyUsedAndMine()) onDroneDisabled->Invoke();
}

void DroneController::ChangeLayer(int layer) {
    // Entries whose object is gone are skipped, so the list may hold empty references.
    for (const engine::Ref<engine::GameObject>& part : objectsToChangeLayerOn)
        if (engine::GameObject* go = part.get()) go->SetLayer(layer);
}

// ---------------------------------------------------------------- select and deselect

engine::Routine DroneController::Select(bool ignoreFade) { return DroneSelect(ignoreFade); }
engine::Routine DroneController::Deselect(bool ignoreFade) { return DroneDeselect(ignoreFade); }

// The layer changes one frame before sound, settings and the base selection follow. The load
// listener is added once, however often the drone is selected, and DroneDeselect takes it away
// again.
engine::Routine DroneController::DroneSelect(bool ignoreFade) {
    ChangeLayer(initLayer);
    co_await engine::NextFrame{};
    AudioManager::StopAmbience();
    camSnapshot.PlayAudio();
    // Read once here for the current value; the listener added next repeats the read whenever a
    // load is triggered while the drone stays selected.
    LoadFromSave();
    if (!loadListening_) {
        GlobalTriggerLoadEvent::AddGlobalListener(engine::Delegate<>::Bind<&DroneController::LoadFromSave>(this));
        loadListening_ = true;
    }
    co_await NetworkBaseSelect(ignoreFade);
}

// Waits for the base deselection to finish before the snapshot stops and the default layer
// returns, so the drone keeps its selected look and sound until then.
engine::Routine DroneController::DroneDeselect(bool ignoreFade) {
    co_await NetworkedController::Deselect(ignoreFade);
    if (loadListening_)
        GlobalTriggerLoadEvent::RemoveGlobalListener(engine::Delegate<>::Bind<&DroneController::LoadFromSave>(this));
    loadListening_ = false;
    camSnapshot.StopAudio();
    ChangeLayer(defaultLayer);
}

void DroneController::LoadFromSave() {
    // A missing saved value gives a sensitivity of 5, the factor SetRotation applies to both mouse
    // axes.
    mouseSensitivity = ReadSavedSetting("DRONESENSITIVITY", "inputValue", &InputSaveData::inputValue).value_or(5.0f);
}

// Offers the switch buttons only when there is another drone to go to. The count covers all
// registered friendly drones, this one included when it is registered, so it must be above 1.
void DroneController::ValidateSwitchButtons() {
    size_t friendly = 0;
    for (IDroneController* drone : ControllerHandler::GetControllers<IDroneController>()) {
        if (!drone) continue;
        // A cross-cast between interfaces: a drone that is not networked gives null and can then
        // count only through isMine().
        auto* networked = dynamic_cast<INetworkedController*>(static_cast<IController*>(drone));
        NetworkView* v = networked ? networked->view() : nullptr;
        const MatchPlayerPtr owner = v ? v->currentPlayer() : nullptr;
        if (drone->isMine() || (owner && Modifiers::IsSameTeam(owner->side))) ++friendly;
    }
    for (const std::string& name : switchButtonKeys) {
        if (friendly > 1) {
            if (enableButtonEvent) enableButtonEvent->Invoke(name);
        } else if (hideButtonEvent) {
            hideButtonEvent->Invoke(name);
        }
    }
}

// ---------------------------------------------------------------- inputs and switching

void DroneController::ListenToInputs(DroneInputsComponent* in) {
    // Every subscription made here has its mirror in UnlistenFromInputs with the same bound
    // method; an action added to one must be added to the other. The drone also follows the global
    // look event, even when no input component is passed.
    NetworkedController::ListenToInputs(in);
    if (in) {
        in->rightArrow.performed += engine::Delegate<>::Bind<&DroneController::SwitchToDroneRightArrow>(this);
        in->leftArrow.performed += engine::Delegate<>::Bind<&DroneController::SwitchToDroneLeftArrow>(this);
        in->droneJump.performed += engine::Delegate<>::Bind<&DroneController::Jump>(this);
        in->switchDroneToOperator.performed += engine::Delegate<>::Bind<&DroneController::SwitchToOperator>(this);
    }
    // Guards against a second registration, which would apply each mouse movement twice.
    if (!inputListening_) {
        UpdateDeltaValueOnMovementController::AddGlobalListener(
            engine::Delegate<>::Bind<&DroneController::SyncWithInput>(this));
        inputListening_ = true;
    }
}

void DroneController::UnlistenFromInputs(DroneInputsComponent* in) {
    // The global listener is removed outside the null check, so looking around ends even when the
    // input component is already gone.
    NetworkedController::UnlistenFromInputs(in);
    if (in) {
        in->rightArrow.performed -= engine::Delegate<>::Bind<&DroneController::SwitchToDroneRightArrow>(this);
        in->leftArrow.performed -= engine::Delegate<>::Bind<&DroneController::SwitchToDroneLeftArrow>(this);
        in->droneJump.performed -= engine::Delegate<>::Bind<&DroneController::Jump>(this);
        in->switchDroneToOperator.performed -= engine::Delegate<>::Bind<&DroneController::SwitchToOperator>(this);
    }
    if (inputListening_)
        UpdateDeltaValueOnMovementController::RemoveGlobalListener(
            engine::Delegate<>::Bind<&DroneController::SyncWithInput>(this));
    inputListening_ = false;
}

void DroneController::SwitchToOperator() { ControllerHandler::TrySwitchController<OperatorController>(false, false); }
void DroneController::SwitchToSecurityCamera() { ControllerHandler::TrySwitchController<ICamController>(false, false); }
// The search starts from this drone; the right arrow searches up and the left arrow down.
void DroneController::SwitchToDroneRightArrow() {
    ControllerHandler::TrySwitchController<DroneController>(this, ControllerFindAlgorithm::up, false, false);
}
void DroneController::SwitchToDroneLeftArrow() {
    ControllerHandler::TrySwitchController<DroneController>(this, ControllerFindAlgorithm::down, false, false);
}

void DroneController::MouseFreeRoam(InputEventData /*data*/) {
    // The flag holds what this press will do, not the present state. With it false the cursor is
    // freed and the flag turns true, so the next press locks the cursor again.
    cursorState = toggleMouse ? engine::CursorLockMode::Locked : engine::CursorLockMode::None;
    engine::Cursor::SetLockState(cursorState);
    toggleMouse = !toggleMouse;
}

// ---------------------------------------------------------------- look and zoom

void DroneController::SyncWithInput() {
    // The look event is global, so each listening drone gets it; this test lets just the one in
    // use by its owner turn, and not while the player is frozen.
    if (!isCurrentlyUsedAndMine() || LocalPlayerFrozen() || !GlobalInputManager::hasInstance()) return;
    const engine::Vector2 delta = GlobalInputManager::instance()->lookAroundDelta();
    SetRotation(delta.x, delta.y);
}

// Pitch goes to the camera and yaw to the whole body, so driving forward follows the view's
// heading without following its tilt. With sensitivity 5, mouseZ 2 and a frame of 0.02 s, the
// pitch changes by -0.2 degrees before it is clamped.
void DroneController::SetRotation(float mouseX, float mouseZ) {
    const float dt = engine::Time::deltaTime();
    xRotation = engine::Mathf::Clamp(xRotation - mouseSensitivity * mouseZ * dt, minCameraAngle, maxCameraAngle);
    if (engine::Camera* cam = activeCamera())
        cam->transform().SetLocalRotation(engine::Quaternion::Euler(xRotation, 0, 0));
    transform().Rotate(engine::Vector3{0, mouseSensitivity * mouseX * dt, 0}, true);
}

// Moves the field of view by one step per call and keeps it within 40 to 90. Update calls this
// each frame, so going from 90 to 40 in steps of -5 takes ten frames whatever their length. The
// zoom sound plays until the target is reached; the overlay camera is kept at the same angle so
// both pictures line up.
void DroneController::ChangeZoom(float targetFOV, float increaseFovBy) {
    engine::Camera* cam = activeCamera();
    if (!cam) return;
    const float fov = engine::Mathf::Clamp(cam->fieldOfView + increaseFovBy, 40.0f, 90.0f);
    cam->fieldOfView = fov;
    if (engine::Camera* overlay = overlayCamera.get()) overlay->fieldOfView = fov;
    AnimationEventAudioProxy* audio = audioProxy.get();
    if (!audio) return;
    if (engine::Mathf::Approximately(fov, targetFOV)) audio->StopAudio("Zoom");
    else audio->AnimEvent("Zoom", true);
}

// Used on clients that do not own the drone: the camera closes a part of the remaining gap to the
// last streamed pitch each frame, which smooths out the steps between stream ticks. Yaw stays 0
// because the body carries it.
void DroneController::HandleCamRotation() {
    engine::Camera* cam = activeCamera();
    if (!cam) return;
    engine::Transform& t = cam->transform();
    const engine::Quaternion target =
        engine::Quaternion::Euler(FoldAngle(lastCameraRotationX), 0, FoldAngle(t.localEulerAngles().z));
    t.SetLocalRotation(engine::Quaternion::Lerp(t.localRotation(), target, cameraRotationSpeed * engine::Time::deltaTime()));
}

// ---------------------------------------------------------------- frames

void DroneController::Update() {
    if (!viewIsMine()) {
        HandleCamRotation();
        return;
    }
    // A thrown drone is moved by its flight routine alone. The ground check still runs, since
    // touching ground is one of the things that ends the throw state.
    if (!IsThrowing()) MovementUpdate();
    CheckIsGrounded();
    AnimationEventAudioProxy* audio = audioProxy.get();
    // A drone its owner is not using has already moved and been ground-checked above, so it still
    // falls and rolls to a stop; from here on it just loses sound and zoom.
    if (!isCurrentlyUsedAndMine() || LocalPlayerFrozen()) {
        if (audio) audio->StopAllAudio();
        return;
    }
    if (audio) audio->AnimEvent("IdleAmbient", true);
    DroneInputsComponent* in = input.get();
    if (in && in->droneZoom.isPressed()) ChangeZoom(40, -5);
    else ChangeZoom(90, 5);
}

// Upper limit for the speed while slowing down. The curve is not sampled over time: the value of
// its first key serves, or maxSpeed when it has no keys.
float DroneController::DecayCap() const {
    return jumpSpeedCurve.length() > 0 ? jumpSpeedCurve.keys[0].value : maxSpeed;
}

// Tilts the drive direction along the slope, so the drone does not push into a rise or leave a
// descent. It also normalises the result: a diagonal stick is no faster than a straight one, and a
// half-tilted stick affects the acceleration, not the length of the direction. Without a ground
// hit the direction stays as it was.
void DroneController::ProjectDirectionOnGround() {
    if (!groundHitHasCollider) return;
    if (groundHitNormal.sqrMagnitude() >= std::numeric_limits<float>::min())
        lastFrameDirection = engine::Vector3::ProjectOnPlane(lastFrameDirection, groundHitNormal);
    lastFrameDirection = DirectionOf(lastFrameDirection);
}

void DroneController::ApplyDrive() {
    engine::CharacterController* cc = characterController.get();
    if (!cc) return;
    const float dt = engine::Time::deltaTime();
    // Drive and fall go into a single Move, so collisions are resolved for the combined step. The
    // fall speed is added after scaling and does not depend on the drive speed.
    cc->Move((lastFrameDirection * currentSpeed + engine::Vector3{0, currentGravitySpeed, 0}) * dt);
}

// Slowing and accelerating are separate tests, and both can apply in one frame, as with an idle
// stick on the ground. In the air or while unused lastFrameDirection is not renewed, so the drone
// coasts along its last heading. With ahead set, the drone drives forward at full stick whatever
// the y axis says, while sideways input still steers.
void DroneController::DriveStep(float decayCap, float acceleration, float top, bool ahead) {
    const float dt = engine::Time::deltaTime();
    const engine::Vector2 m = moveInput();
    const bool stickIdle = m.sqrMagnitude() < 1e-10f;
    const bool used = isCurrentlyUsedAndMine();
    AnimationEventAudioProxy* audio = audioProxy.get();
    if (!_isGrounded || !used || stickIdle) {
        // Slows at half the acceleration rate and never below 0; a speed above decayCap drops to
        // the cap at once.
        currentSpeed = engine::Mathf::Clamp(currentSpeed - 0.5f * accelerationSpeed * dt, 0.0f, decayCap);
        if (audio) audio->StopAudio("Move");
    }
    if (_isGrounded && used && !LocalPlayerFrozen()) {
        // The stronger axis sets the acceleration: for x 0.3 and y -0.8 it is -0.8. The absolute
        // value below keeps the speed positive when reversing, because the direction vector
        // already carries the sign.
        const float d = ahead ? 1.0f : (std::fabs(m.y) > std::fabs(m.x) ? m.y : m.x);
        currentSpeed = engine::Mathf::Clamp(currentSpeed + std::fabs(dt * acceleration * d), 0.0f, top);
        lastFrameDirection = transform().forward() * (ahead ? 1.0f : m.y) + (transform().right() * m.x) * leftRightSpeedDecrease;
        ProjectDirectionOnGround();
    }
    if (used && _isGrounded && !stickIdle && audio) audio->AnimEvent("Move", true);
    ApplyDrive();
}

void DroneController::MovementUpdate() {
    // During a jump the flight routine moves the controller; driving it here too would pull the
    // drone off its path.
    if (isJumping) return;
    DriveStep(DecayCap(), accelerationSpeed, maxSpeed, false);
}

// Two probes with different jobs: the ray straight down supplies the slope normal for
// ProjectDirectionOnGround, while the overlap sphere decides whether the drone is grounded. They
// can disagree at an edge, where the sphere touches ground and the ray passes it.
void DroneController::CheckIsGrounded() {
    const engine::Vector3 p = transform().position();
    engine::RaycastHit hit;
    groundHitHasCollider = engine::Physics::Raycast(p, engine::Vector3{0, -1, 0}, hit, gravityRaycastLength, groundLayer,
                                                    engine::QueryTriggerInteraction::Ignore);
    groundHitNormal = groundHitHasCollider ? hit.normal : engine::Vector3{};
    std::array<engine::Collider*, 2> overlaps{};
    const engine::CapsuleCollider* body = bodyCollider.get();
    const float radius = (body ? body->radius() : 0) + groundCheckRadiusOffset;
    const int found = engine::Physics::OverlapSphere(p + groundCheckOffset, radius, overlaps, groundLayer,
                                                     engine::QueryTriggerInteraction::Ignore);
    int count = 0;
    for (int i = 0; i < found; ++i) {
        engine::Collider* c = overlaps[static_cast<size_t>(i)];
        // The drone's own parts can lie on the ground layer and must not count as ground under it.
        if (c && !c->transform().IsChildOf(&transform())) ++count;
    }
    if (count > 0) {
        // The camera shakes on landing only after the time set when the ground was lost has
        // passed, so small bumps stay quiet.
        if (!_isGrounded && engine::Time::time() > fallResponseTimer)
            if (engine::ImpulseSource* shake = localImpulseSource.get()) shake->GenerateImpulseWithForce(0.75f);
        _isGrounded = true;
        // A small steady downward speed keeps the drone pressed to the ground, and the next fall
        // starts from it instead of from a speed built up earlier.
        currentGravitySpeed = -0.25f;
        if (IsThrowing()) SetTransformState(ModifyTransformState::None);
        return;
    }
    if (_isGrounded) fallResponseTimer = engine::Time::time() + fallResponseTime;
    _isGrounded = false;
    // Works on the size of the fall speed and puts the sign back at the end. From -0.25, with an
    // acceleration of 10 and a frame of 0.02 s, the size becomes 0.45 and the stored speed -0.45,
    // until maxSpeedGravity caps it.
    const float g = std::fabs(currentGravitySpeed) + accelerationSpeedGravity * engine::Time::deltaTime();
    currentGravitySpeed = g < 0.25f ? -0.25f : -std::min(g, maxSpeedGravity);
}

// Compares the stick with its position some frames earlier and drops the speed to 0 after a sharp
// turn, so the drone must accelerate again. Runs for the drone's whole life on the owner's side,
// idling while it is not in use.
engine::Routine DroneController::ReapplyAccelerationForDirection() {
    for (;;) {
        while (!isCurrentlyUsedAndMine()) co_await engine::NextFrame{};
        const engine::Vector2 sample = moveInput();
        // Always at least one frame, whatever was set after Awake.
        const int wait = std::max(1, framesToWaitBeforeDirCheck);
        // This wait is the one point where the loop gives up control while the drone is in use;
        // without it the coroutine would spin inside a single frame.
        for (int frames = 0; frames < wait; ++frames) co_await engine::NextFrame{};
        const engine::Vector2 now = moveInput();
        float angle = 0;
        // An angle needs two real directions. If either sample is near zero it stays 0, so letting
        // go of the stick or starting from rest does not count as a turn.
        if (sample.sqrMagnitude() * now.sqrMagnitude() >= 1e-15f) angle = engine::Vector2::Angle(sample, now);
        if (angle >= angleToReApplyAcceleration) {
            engine::Debug::Log(fmt::format("Reapplying acceleration due to Angle change of {0}", angle));
            currentSpeed = 0;
        }
    }
}

// ---------------------------------------------------------------- jump and throw

void DroneController::Jump() {
    if (!viewIsMine() || isJumping || inJumpCooldown) return;
    engine::CharacterController* cc = characterController.get();
    // Being off the ground does not forbid a jump by itself; it takes a speed above the limit too,
    // so a slow drone that just lost contact can still jump.
    if (!_isGrounded && cc && cc->velocity().magnitude() > kJumpAirborneSpeedLimit) return;
    onModifyTransformEvent->Invoke(ModifyTransformState::DroneJump);
    isJumping = true;
    inJumpCooldown = true;
    _isGrounded = false;
    // Must come before DoJump starts, because that routine takes its points from the list filled
    // here.
    JumpCalculations();
    if (jumpRoutine.running()) StopRoutine(jumpRoutine);
    jumpRoutine = StartRoutine(DoJump(jumpSpeed, {}, false));
    if (jumpCooldownRoutine.running()) StopRoutine(jumpCooldownRoutine);
    jumpCooldownRoutine = StartRoutine(JumpCooldownRoutine());
    if (AnimationEventAudioProxy* audio = audioProxy.get()) audio->AnimEvent("Jump");
}

// Plans the jump as a list of world points. For lengthX 0.4, lengthY 0.3, burstVelocity 0.3 and
// burstDecay 0.1, the first point is 0.4 ahead and 0.3 up, and each step is 0.5 long. The heights
// then run 0.3, 0.6, 0.8, 0.9, 0.9, 0.8, an arc that rises, levels off and falls. The plan ends on
// a floor, at a bounce with no room, or after the set number of iterations.
void DroneController::JumpCalculations() {
    const engine::Vector3 F = transform().forward();
    const engine::Vector3 U{0, 1, 0};
    const engine::Vector3 P = transform().position();
    const engine::CapsuleCollider* body = bodyCollider.get();
    const float bodyRadius = body ? body->radius() : 0;
    // The path is probed with a radius reduced by extraGroundLineLength, whereas the room at a
    // bounce point is tested with the full body radius.
    const float r = bodyRadius - extraGroundLineLength;
    const auto q = engine::QueryTriggerInteraction::Ignore;
    cachedWorldPositions.clear();
    const engine::Vector3 burst = F * lengthX + U * lengthY;
    _previousPoint = burst;
    engine::RaycastHit hit;
    // With the very first stretch blocked the list stays empty, and DoJump then finishes without
    // moving the drone. The cooldown started by Jump still applies.
    if (engine::Physics::SphereCast(P, r, DirectionOf(burst), hit, burst.magnitude(), groundLayer, q)) return;
    _power = burstVelocity;
    engine::Vector3 step = F * (F * lengthX - U * lengthY).magnitude();
    bool world = false;
    for (int i = 0; i < iterations; ++i) {
        if (i == 0) cachedWorldPositions.push_back(P + burst);
        // _previousPoint is an offset from the start position P until the first bounce and a world
        // position afterwards; world tells which. Adding P after a bounce would count the start
        // position twice.
        const engine::Vector3 prev = world ? _previousPoint : P + _previousPoint;
        const engine::Vector3 candidate = _previousPoint + step + engine::Vector3{0, _power, 0};
        const engine::Vector3 next = world ? candidate : P + candidate;
        const engine::Vector3 seg = next - prev;
        const engine::Vector3 dir = DirectionOf(seg);
        bool blocked = engine::Physics::SphereCast(prev, r, dir, hit, seg.magnitude(), groundLayer, q);
        // A second probe along the centre line; the segment is accepted only when both find
        // nothing.
        if (!blocked) blocked = engine::Physics::Linecast(prev, next, hit, groundLayer, q);
        if (!blocked) {
            cachedWorldPositions.push_back(next);
            _previousPoint = candidate;
        } else if (engine::Vector3::Dot(hit.normal, U) >= floorThreshold) {
            // The dot product with up is 1 for level ground and 0 for a wall, so a threshold of
            // 0.7 would take slopes up to about 45 degrees as floor. The landing point is lifted
            // off the surface by wallJumpOffset and ends the plan.
            _cachedPointHit = hit.point + hit.normal * wallJumpOffset;
            cachedWorldPositions.push_back(_cachedPointHit);
            break;
        } else {
            // Mirrors the segment at the surface. A segment of (3, 1, 0) meeting a wall with
            // normal (-1, 0, 0) has a dot product of -3 and becomes (-3, 1, 0), so the drone turns
            // back while still rising; the result is then normalised.
            const engine::Vector3 refl = DirectionOf(seg - hit.normal * (2 * engine::Vector3::Dot(seg, hit.normal)));
            _cachedPointHit = hit.point + refl * lengthX;
            // The bounce point must have room for the whole body. If not, the plan stops with the
            // points stored so far and the blocked one is left out.
            if (engine::Physics::CheckSphere(_cachedPointHit, bodyRadius, groundLayer, q)) {
                engine::Debug::LogError("Can't reflect, breaking out of loop to prevent player from clipping out of the map");
                break;
            }
            cachedWorldPositions.push_back(_cachedPointHit);
            // Later steps follow the mirrored direction and have length lengthX, no longer the
            // length computed at the start.
            step = refl * lengthX;
            _previousPoint = _cachedPointHit;
            world = true;
        }
        // The upward share shrinks with each step, bounces included, and turns negative in the
        // end, which bends the path down.
        _power -= burstDecay;
    }
    _cachedPointHit = engine::Vector3{};
}

engine::Routine DroneController::DoJump(float speed, std::vector<engine::Vector3> positions, bool /*isThrown*/) {
    // Flies a copy, so planning another jump cannot change a flight under way. An empty list means
    // the points planned by JumpCalculations.
    std::deque<engine::Vector3> points(positions.empty() ? cachedWorldPositions.begin() : positions.begin(),
                                       positions.empty() ? cachedWorldPositions.end() : positions.end());
    _jumpTemp = speed;
    // Speed falls by 0.25 per step until it is below lowestJumpSpeed, then climbs by 0.25 per step
    // for the rest of the flight. From 6 with a lowest speed of 4 it reaches 3.75 on the ninth
    // step and 4 on the tenth. The switch is not reset between points.
    bool slowing = true;
    while (!points.empty()) {
        const engine::Vector3 target = points.front();
        points.pop_front();
        // Within 0.1 a point counts as reached; an exact match might never come once collisions
        // deflect the drone.
        while (engine::Vector3::Distance(transform().position(), target) >= 0.1f) {
            if (slowing) {
                _jumpTemp -= 0.25f;
                if (_jumpTemp < lowestJumpSpeed) slowing = false;
            } else {
                _jumpTemp += 0.25f;
            }
            engine::CharacterController* cc = characterController.get();
            if (!cc) {
                // Nothing to fly: the flight ends here, as a landing would.
                points.clear();
                break;
            }
            const engine::Vector3 from = transform().position();
            const engine::Vector3 to = engine::Vector3::MoveTowards(from, target, _jumpTemp * engine::Time::deltaTime());
            // A hit on the side gives up this point but not the flight: the next point is tried,
            // so the drone does not keep pushing against a wall.
            if ((cc->Move(to - from) & engine::CollisionFlagsSides) != 0) break;
            co_await engine::WaitFixedStep{};
        }
    }
    if (!landSound.eventPath.empty()) FmodExtensions::PlayOneShot(landSound, transform().position());
    // Hands movement back to MovementUpdate. Jumps and throws share this ending, so the throw
    // state is cleared here too.
    isJumping = false;
    SetTransformState(ModifyTransformState::None);
}

// Jump starts this together with the flight, so the cooldown counts from take-off, not from
// landing. The progress bar runs for the same time but does not end the cooldown; the wait does.
engine::Routine DroneController::JumpCooldownRoutine() {
    if (TimedActionHandler* timed = TimedActionHandler::instance())
        timed->StartTimedEvent("HorizontalProgressBar", jumpCooldownTime, nullptr);
    co_await engine::WaitSeconds{jumpCooldownTime};
    inJumpCooldown = false;
}

// Flies a given path with the same routine as a jump, without its last point. The Throw state
// makes Update skip the drive step, and isJumping lets OnControllerColliderHit react to the first
// contact.
void DroneController::DoThrow(std::vector<engine::Vector3> positions, float throwSpeed) {
    if (!positions.empty()) positions.pop_back();
    SetTransformState(ModifyTransformState::Throw);
    isJumping = true;
    if (throwRoutine.running()) StopRoutine(throwRoutine);
    throwRoutine = StartRoutine(DoJump(throwSpeed, std::move(positions), false));
}

void DroneController::OnControllerColliderHit(const engine::ControllerColliderHit& /*hit*/) {
    // Contacts while simply driving are ignored; this concerns the owner's drone in flight.
    if (!isJumping || !viewIsMine()) return;
    if (IsThrowing()) {
        SetTransformState(ModifyTransformState::None);
        // The rest of the throw path must not be flown after an impact, so its routine is stopped
        // and will not reach its own ending; the state it would have reset is reset here.
        if (throwRoutine.running()) StopRoutine(throwRoutine);
        throwRoutine = engine::RoutineHandle();
    }
    isJumping = false;
    // Without this the drone would coast on along its heading from before the flight, since
    // DriveStep keeps the old direction while airborne.
    lastFrameDirection = engine::Vector3{};
}

// ---------------------------------------------------------------- stream and watchers

void DroneController::WriteToStream(MessageWriter& writer) {
    engine::Camera* cam = activeCamera();
    // A value is written even without a camera, because ReadFromStream expects exactly one
    // four-byte float from each tick.
    writer.Write(cam ? cam->transform().localEulerAngles().x : 0.0f);
}

void DroneController::ReadFromStream(MessageReader& reader) {
    if (reader.remaining() < 4) throw WireError(fmt::format("drone stream: {0} bytes left of 4", reader.remaining()));
    const float pitch = reader.ReadSingle();
    // The value has been consumed by now, so the reader stays in step while the last good pitch is
    // kept. A NaN stored here would reach the camera rotation through HandleCamRotation.
    if (!std::isfinite(pitch)) {
        engine::Debug::LogWarning("Ignored a drone stream tick: the camera pitch is not finite");
        return;
    }
    lastCameraRotationX = pitch;
}

// Spectating needs no preparation on a drone, so the routine completes at once.
engine::Routine DroneController::OnPlayerSpectateInitialize() { co_return; }
void DroneController::OnPlayerSpectateDeInitalize() {}

}  // namespace quelmark::player

// Makes fields and methods reachable by name, so each string is part of the contract with whatever
// looks it up; renaming a member in code need not change its string. Awake checks bodyRadius,
// bodyHeight, framesToWaitBeforeDirCheck and maxSpeedGravity before they are used.
QM_REFLECT(QmDroneController) {
    using T = quelmark::player::DroneController;
    quelmark::Replicated<T> replicated(engine::reflect::Type<T>("DroneController")
                                           .Base<quelmark::player::ControllerBase>()
                                           .Field("localImpulseSource", &T::localImpulseSource)
                                           .Field("characterController", &T::characterController)
                                           .Field("bodyCollider", &T::bodyCollider)
                                           .Field("bodyRadius", &T::bodyRadius)
                                           .Field("bodyHeight", &T::bodyHeight)
                                           .Field("bodyStepOffset", &T::bodyStepOffset)
                                           .Field("groundLayer", &T::groundLayer)
                                           .Field("extraGroundLineLength", &T::extraGroundLineLength)
                                           .Field("groundCheckRadiusOffset", &T::groundCheckRadiusOffset)
                                           .Field("groundCheckOffset", &T::groundCheckOffset)
                                           .Field("maxSpeed", &T::maxSpeed)
                                           .Field("accelerationSpeed", &T::accelerationSpeed)
                                           .Field("gravityRaycastLength", &T::gravityRaycastLength)
                                           .Field("maxSpeedGravity", &T::maxSpeedGravity)
                                           .Field("accelerationSpeedGravity", &T::accelerationSpeedGravity)
                                           .Field("leftRightSpeedDecrease", &T::leftRightSpeedDecrease)
                                           .Field("framesToWaitBeforeDirCheck", &T::framesToWaitBeforeDirCheck)
                                           .Field("angleToReApplyAcceleration", &T::angleToReApplyAcceleration)
                                           .Field("audioProxy", &T::audioProxy)
                                           .Field("overlayCamera", &T::overlayCamera)
                                           .Field("maxCameraAngle", &T::maxCameraAngle)
                                           .Field("minCameraAngle", &T::minCameraAngle)
                                           .Field("fallResponseTime", &T::fallResponseTime)
                                           .Field("jumpSpeedCurve", &T::jumpSpeedCurve)
                                           .Field("jumpCooldownTime", &T::jumpCooldownTime)
                                           .Field("wallJumpOffset", &T::wallJumpOffset)
                                           .Field("floorThreshold", &T::floorThreshold)
                                           .Field("defaultLayer", &T::defaultLayer)
                                           .Field("initLayer", &T::initLayer)
                                           .Field("objectsToChangeLayerOn", &T::objectsToChangeLayerOn)
                                           .Field("cameraRotationSpeed", &T::cameraRotationSpeed)
                                           .Field("characterControllerNetwork", &T::characterControllerNetwork)
                                           .Field("healthComponent", &T::healthComponent)
                                           .Field("iterations", &T::iterations)
                                           .Field("lengthX", &T::lengthX)
                                           .Field("lengthY", &T::lengthY)
                                           .Field("burstVelocity", &T::burstVelocity)
                                           .Field("burstDecay", &T::burstDecay)
                                           .Field("jumpSpeed", &T::jumpSpeed)
                                           .Field("lowestJumpSpeed", &T::lowestJumpSpeed)
                                           .Field("landSound", &T::landSound)
                                           .Field("camSnapshot", &T::camSnapshot)
                                           .Field("isObstacleForExplosives", &T::isObstacleForExplosives)
                                           .Field("scanRadius", &T::scanRadius)
                                           .Field("scanLayerMask", &T::scanLayerMask)
                                           .Field("blockerMask", &T::blockerMask)
                                           .Field("scanTimer", &T::scanTimer)
                                           .Method("Jump", &T::Jump)
                                           .Method("SwitchToOperator", &T::SwitchToOperator)
                                           .Method("SwitchToSecurityCamera", &T::SwitchToSecurityCamera)
                                           .Method("MouseFreeRoam", &T::MouseFreeRoam));
    quelmark::player::RegisterDroneValues<T>(replicated);
}

namespace quelmark::player {
void RegisterDroneControllerTypes() {
    (void)engine::reflect::Type<DroneStateData>("DroneStateData");
    // The static initialiser runs on the first call only, so the record type enters the catalogue
    // once even if this function is called again; the comma expression just gives the static a
    // value.
    static const bool once = (RecordClassCatalog::Add<DroneStateData>("Quelmark.Player.DroneStateData"), true);
    (void)once;
    QmReflect_QmDroneController();
}
}  // namespace quelmark::player
