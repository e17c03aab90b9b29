/*
 * Runs a wall camera through its whole life: spawn, claim, turning and zooming, destruction and
 * return to the pool. The angles xRotation and zRotation are the shared state: look input or the
 * network stream writes them, and two rotation methods apply them to the pivot and the camera,
 * with lastFrameX and lastFrameZ holding the previous values. Claiming starts one per-frame
 * routine, which zooms for a user or follows the streamed angles for a spectator. Awake has to
 * come before spawning, since it creates the events that spawning and destruction invoke.
 * Destruction may arrive by spawn data or by a synchronised change, and destructionHandled_ lets
 * it run once per life.
 */
#include "player/security_camera_controller.hpp"
#include "player/drone_controller.hpp"

#include <cmath>

#include <fmt/format.h>

#include "core/dynamic_settings.hpp"
#include "core/save_data.hpp"
#include "core/audio/animation_event_audio_proxy.hpp"
#include "engine/camera.hpp"
#include "engine/log.hpp"
#include "engine/math.hpp"
#include "engine/reflect.hpp"
#include "player/networked_controller_fields.hpp"
#include "engine/render_data.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "net/replication/sync_values.hpp"
#include "net/wire/records.hpp"
#include "player/operator_controller.hpp"
#include "player/saved_setting.hpp"
#include "player/scene_camera_controller.hpp"

namespace quelmark::player {

namespace {

using engine::Delegate;

// The local match player's side; None without one.
PlayerSide LocalSide() {
    // Both a missing network and a missing local player give None, which isSelectable treats as
    // permission rather than refusal.
    IReplicationNetwork* net = ReplicationNetwork();
    MatchPlayerPtr local = net ? net->localMatchPlayer() : nullptr;
    return local ? local->side : PlayerSide::None;
}

}  // namespace

// ---------------------------------------------------------------- parts

void SecurityCameraController::Awake() {
    ClaimableNetworkedController::Awake();
    // Only empty references are filled, so components assigned in the data keep priority.
    if (!cachedEntity) cachedEntity = GetComponent<Entity>();
    if (!audioProxy) audioProxy = GetComponent<AnimationEventAudioProxy>();
    // CCTVDestroyed and ObjectInstantiated invoke these two events without a null check, so they
    // must exist from here on.
    if (!cctvDestroyed) cctvDestroyed = std::make_shared<quelmark::CCTVDestroyed>();
    if (!hideButton) hideButton = std::make_shared<UpdateButton>();
    controllerSelected.AddListener(Delegate<>::Bind<&SecurityCameraController::OnSwitch>(this));
    controllerUnselected.AddListener(Delegate<>::Bind<&SecurityCameraController::OnSwitchOff>(this));
    // Without a network view the value is simply not attached, and the camera works with its local
    // flag alone.
    if (NetworkView* v = netView())
        if (auto entry = SyncValueAttribute::For(v, *this, "isDestroyed")) v->syncValueInfos.Attach(*v, {entry});
}

// Both events are global and hold a delegate bound to this object, so they have to let go of it
// before it is gone.
void SecurityCameraController::OnDestroy() {
    ClaimableNetworkedController::OnDestroy();
    RemoveLookListener();
    RemoveLoadListener();
}

// A destroyed camera is refused first, then one whose claimer has no side. After that the local
// side decides: a defender or a client without a side may select it, an attacker may not.
bool SecurityCameraController::isSelectable() const {
    if (isDestroyed) return false;
    MatchPlayerPtr claimer;
    if (TryGetClaimer(claimer) && claimer && claimer->side == PlayerSide::None) return false;
    const PlayerSide side = LocalSide();
    return side == PlayerSide::None || side == PlayerSide::Defender;
}

// ---------------------------------------------------------------- spawn and despawn

void SecurityCameraController::ObjectInstantiated(const NetworkHashtable& instantiationData) {
    // Opens a new life for the camera: with the flag still set from an earlier one, the
    // CCTVDestroyed call below would return at once.
    destructionHandled_ = false;
    // A pooled camera comes back from its despawn marked destroyed: spawn data that does not
    // say so makes it intact again.
    std::any said;
    if (!instantiationData.TryGetValue("isDestroyed", said)) isDestroyed = false;
    ClaimableNetworkedController::ObjectInstantiated(instantiationData);
    // Angles are read signed (a pivot authored at -20 degrees is not taken for 340 and snapped to
    // the limit on the first turn), the sideways one negated as the turn step writes it.
    if (engine::Transform* pivot = cameraParent.get()) {
        // A pivot stored at 340 degrees is read as -20 and kept as zRotation 20; HandleRotation
        // later writes -20 again, so the camera does not move. Setting the last-frame value as
        // well keeps the first sound check from seeing a turn.
        zRotation = lastFrameZ = -engine::Mathf::DeltaAngle(0, pivot->localEulerAngles().z);
    }
    // The tilt is not negated, because HandleRotation writes xRotation as it is: 350 degrees
    // becomes -10 here and stays -10.
    if (engine::Camera* cam = activeCamera()) {
        xRotation = lastFrameX = engine::Mathf::DeltaAngle(0, cam->transform().localEulerAngles().x);
    }
    // Destroyed before this client joined: shown destroyed.
    if (isDestroyed) {
        // The flag is already true at this point, so CCTVDestroyed skips the network write and
        // only brings the local state in line.
        CCTVDestroyed();
        return;
    }
    // An intact camera arriving after destroyed ones (a joiner's spawn order): the button is
    // decided from every camera known now, so it comes back on.
    const auto destroyedOnes = ControllerHandler::GetControllers<SecurityCameraController>(
        [this](SecurityCameraController& c) { return &c != this && c.isDestroyed; });
    if (!destroyedOnes.empty()) hideButton->Invoke(StreamObjectType::CCTV, true);
}

// The flag is set directly instead of through CCTVDestroyed, so returning to the pool raises no
// destroyed event and switches nobody's view. While pooled, the camera fails isSelectable and does
// not count as intact when another one is destroyed.
void SecurityCameraController::DisposeObject() {
    ClaimableNetworkedController::DisposeObject();
    if (engine::GameObject* model = cameraObject.get()) model->SetActive(true);
    isDestroyed = true;
    destructionHandled_ = false;
    RemoveLookListener();
    StopUpdateRoutine();
    gameObject().SetActive(false);
}

// ---------------------------------------------------------------- claim and release

void SecurityCameraController::PreClaim() {
    ClaimableNetworkedController::PreClaim();
    // Only the client whose player uses the camera listens to look input; the routine below starts
    // wherever this runs.
    if (isCurrentlyUsedAndMine()) AddLookListener();
    // A routine left from an earlier claim is ended first. Two running together would step the
    // zoom twice in a frame.
    StopUpdateRoutine();
    updateRoutine = StartRoutine(SecurityCameraUpdate());
}

void SecurityCameraController::PreUnclaim() {
    // The camera's own listener and routine end before the base gives up the claim, the reverse of
    // the order in PreClaim.
    RemoveLookListener();
    StopUpdateRoutine();
    ClaimableNetworkedController::PreUnclaim();
}

void SecurityCameraController::StopUpdateRoutine() {
    if (updateRoutine.running()) StopRoutine(updateRoutine);
    updateRoutine = engine::RoutineHandle();
}

// Adding and removing build the delegate from the same method and object, which is how the removal
// finds its entry. A change to one Bind has to be made in the other too.
void SecurityCameraController::AddLookListener() {
    UpdateDeltaValueOnMovementController::AddGlobalListener(Delegate<>::Bind<&SecurityCameraController::SyncWithInput>(this));
}

void SecurityCameraController::RemoveLookListener() {
    UpdateDeltaValueOnMovementController::RemoveGlobalListener(
        Delegate<>::Bind<&SecurityCameraController::SyncWithInput>(this));
}

void SecurityCameraController::AddLoadListener() {
    GlobalTriggerLoadEvent::AddGlobalListener(Delegate<>::Bind<&SecurityCameraController::LoadFromSave>(this));
}

void SecurityCameraController::RemoveLoadListener() {
    GlobalTriggerLoadEvent::RemoveGlobalListener(Delegate<>::Bind<&SecurityCameraController::LoadFromSave>(this));
}

// The left arrow steps down through the cameras and the right arrow up. Each binding here has its
// counterpart in UnlistenFromInputs; one left out there would keep calling this camera after it is
// released.
void SecurityCameraController::ListenToInputs(CCTVInputsComponent* in) {
    ClaimableNetworkedController::ListenToInputs(in);
    if (!in) return;
    using L = InputControlButtonEvent::PlainListener;
    in->switchCCTVToOperator.performed += L::Bind<&SecurityCameraController::SwitchToOperator>(this);
    in->leftArrow.performed += L::Bind<&SecurityCameraController::SwitchToSecurityCamDown>(this);
    in->rightArrow.performed += L::Bind<&SecurityCameraController::SwitchToSecurityCamUp>(this);
}

void SecurityCameraController::UnlistenFromInputs(CCTVInputsComponent* in) {
    ClaimableNetworkedController::UnlistenFromInputs(in);
    if (!in) return;
    using L = InputControlButtonEvent::PlainListener;
    in->switchCCTVToOperator.performed -= L::Bind<&SecurityCameraController::SwitchToOperator>(this);
    in->leftArrow.performed -= L::Bind<&SecurityCameraController::SwitchToSecurityCamDown>(this);
    in->rightArrow.performed -= L::Bind<&SecurityCameraController::SwitchToSecurityCamUp>(this);
}

// ---------------------------------------------------------------- per frame

engine::Routine SecurityCameraController::SecurityCameraUpdate() {
    // The first step falls one frame after the routine starts. Turning by the local user does not
    // pass through this loop; it comes from the look event through SyncWithInput.
    co_await engine::NextFrame{};
    while (true) {
        if (spectatingObject()) HandleRotationOverNetwork();
        else StepZoom();
        co_await engine::NextFrame{};
    }
}

// Each call moves the field of view one kZoomStep towards the end chosen by the button, and the
// clamp keeps the last step from overshooting it. The narrowest view is the zoomed one, so zooming
// in subtracts.
void SecurityCameraController::StepZoom() {
    engine::Camera* cam = activeCamera();
    if (!cam) return;
    // Missing input counts as a released button, so the view widens back to kMaxFieldOfView.
    const CCTVInputsComponent* in = input.get();
    const bool zooming = in && in->CCTVZoom.isPressed();
    const float target = zooming ? kMinFieldOfView : kMaxFieldOfView;
    const float step = zooming ? -kZoomStep : kZoomStep;
    cam->fieldOfView = engine::Mathf::Clamp(cam->fieldOfView + step, kMinFieldOfView, kMaxFieldOfView);
    AnimationEventAudioProxy* audio = audioProxy.get();
    if (!audio) return;
    // The zoom sound is requested while the view is still on its way and stopped once it reaches
    // the target, even if the button stays held.
    if (engine::Mathf::Approximately(cam->fieldOfView, target)) audio->StopAudio("Zoom");
    else audio->AnimEvent("Zoom", true);
}

// ---------------------------------------------------------------- look

void SecurityCameraController::SyncWithInput() {
    GlobalInputManager* inputs = GlobalInputManager::hasInstance() ? GlobalInputManager::instance() : nullptr;
    if (!inputs) return;
    const engine::Vector2 look = inputs->lookAroundDelta();
    SetRotation(look.x, look.y);
}

// Horizontal look turns zRotation and vertical look tilts xRotation, both subtracted. With
// sensitivity 10, a frame of 0.02 seconds and mouseZ 3 the change is 0.6, so an xRotation of 5
// becomes 4.4 if the limits allow it. Clamping the stored angle, not just the transform, means
// that pushing against a limit builds up nothing to be undone on the way back.
void SecurityCameraController::SetRotation(float mouseX, float mouseZ) {
    const float dt = engine::Time::deltaTime();
    xRotation = engine::Mathf::Clamp(xRotation - mouseSensitivity * mouseZ * dt, minClampX, maxClampX);
    zRotation = engine::Mathf::Clamp(zRotation - mouseSensitivity * mouseX * dt, minClampZ, maxClampZ);
    HandleRotation();
}

void SecurityCameraController::HandleRotation() {
    if (engine::Transform* pivot = cameraParent.get()) pivot->SetLocalRotation(engine::Quaternion::Euler(0, 0, -zRotation));
    if (engine::Camera* cam = activeCamera()) cam->transform().SetLocalRotation(engine::Quaternion::Euler(xRotation, 0, 0));
    // The sound check compares against the last-frame angles, so it must come before they are
    // overwritten; afterwards no turn would ever be noticed.
    PlayMoveSound();
    lastFrameX = xRotation;
    lastFrameZ = zRotation;
}

void SecurityCameraController::HandleRotationOverNetwork() {
    const float t = mouseSensitivity * engine::Time::deltaTime();
    // Folding brings an angle into the signed half-turn range: a zRotation of 190 is negated to
    // -190 and becomes 170, the same direction.
    const auto folded = [](float degrees) { return engine::Mathf::DeltaAngle(0, degrees); };
    if (engine::Transform* pivot = cameraParent.get())
        pivot->SetLocalRotation(engine::Quaternion::Lerp(engine::Quaternion::Euler(0, 0, -lastFrameZ),
                                                         engine::Quaternion::Euler(0, 0, folded(-zRotation)), t));
    if (engine::Camera* cam = activeCamera())
        cam->transform().SetLocalRotation(engine::Quaternion::Lerp(engine::Quaternion::Euler(lastFrameX, 0, 0),
                                                                   engine::Quaternion::Euler(folded(xRotation), 0, 0), t));
    PlayMoveSound();
    lastFrameX = xRotation;
    lastFrameZ = zRotation;
}

// Silent on clients that neither use nor spectate the camera. For the others any change of either
// angle since the last frame plays the sound, and a frame without change stops it.
void SecurityCameraController::PlayMoveSound() {
    if (!isClaimedAndCurrentlyUsed() && !spectatingObject()) return;
    AnimationEventAudioProxy* audio = audioProxy.get();
    if (!audio) return;
    const bool turned = !engine::Mathf::Approximately(xRotation, lastFrameX) ||
                        !engine::Mathf::Approximately(zRotation, lastFrameZ);
    if (turned) audio->AnimEvent("Move", true);
    else audio->StopAudio("Move");
}

// ---------------------------------------------------------------- stream

void SecurityCameraController::WriteToStream(MessageWriter& writer) {
    // The two angles go out in the order in which ReadFromStream takes them, tilt first. Changing
    // the order or adding a value also means changing the reader and kSecurityCameraStreamBytes.
    writer.Write(xRotation);
    writer.Write(zRotation);
}

void SecurityCameraController::ReadFromStream(MessageReader& reader) {
    // The length is checked before anything is read, so a short message throws and leaves both
    // angles as they were.
    if (reader.remaining() < kSecurityCameraStreamBytes)
        throw WireError(fmt::format("security camera stream: {0} bytes left of {1}", reader.remaining(),
                                    kSecurityCameraStreamBytes));
    const float x = reader.ReadSingle();
    const float z = reader.ReadSingle();
    // Both values have been read by now, so a dropped tick still leaves the reader past its data
    // for whatever follows. Accepting one valid angle without the other would mix two ticks, so
    // neither is stored.
    if (!std::isfinite(x) || !std::isfinite(z)) {
        engine::Debug::LogWarning("Ignored a security camera stream tick on " + gameObject().GetName() +
                                  ": an angle is not finite");
        return;
    }
    xRotation = x;
    zRotation = z;
}

// ---------------------------------------------------------------- select and deselect

engine::Routine SecurityCameraController::Select(bool ignoreFade) { return CameraSelect(ignoreFade); }
engine::Routine SecurityCameraController::Deselect(bool ignoreFade) { return CameraDeselect(ignoreFade); }

// The sensitivity is read before the selection begins, and the load listener reads it again
// whenever the settings are reloaded while the camera is selected.
engine::Routine SecurityCameraController::CameraSelect(bool ignoreFade) {
    AudioManager::StopAmbience();
    LoadFromSave();
    AddLoadListener();
    co_await ClaimableSelect(ignoreFade);
}

engine::Routine SecurityCameraController::CameraDeselect(bool ignoreFade) {
    // The listener and the snapshot sound stay until the base has finished deselecting, as the
    // await returns only then.
    co_await ClaimableNetworkedController::Deselect(ignoreFade);
    RemoveLoadListener();
    camSnapshot.StopAudio();
}

engine::Routine SecurityCameraController::OnPlayerSpectateInitialize() { co_return; }

// The saved value, or kDefaultSensitivity when none can be read, replaces the field each time, so
// a sensitivity set in the data lasts only until the first selection.
void SecurityCameraController::LoadFromSave() {
    mouseSensitivity =
        ReadSavedSetting("CCTVSENSITIVITY", "inputValue", &InputSaveData::inputValue).value_or(kDefaultSensitivity);
}

void SecurityCameraController::ToggleComponents(bool enable) {
    ClaimableNetworkedController::ToggleComponents(enable);
    if (!cameraObject) {
        engine::Debug::LogError("The camera object of " + gameObject().GetName() +
                                " is empty; searching the camera's children for one");
        if (auto* renderer = GetComponentInChildren<engine::Renderer>(true)) cameraObject = &renderer->gameObject();
    }
    // The model is shown exactly when the camera's components are off, so the housing is hidden
    // while someone looks through it.
    if (engine::GameObject* model = cameraObject.get()) model->SetActive(!enable);
}

// ---------------------------------------------------------------- explosions and pool

engine::Vector3 SecurityCameraController::fixedPosition() const { return transform().position(); }

Guid SecurityCameraController::objectID() const {
    NetworkView* v = netView();
    return v ? v->objectID : Guid();
}

ExplosiveHitableResult SecurityCameraController::GetHitables(engine::Vector3 /*hitPosition*/,
                                                             engine::Vector3 /*positionOfThrowable*/, float /*radius*/,
                                                             std::vector<NetworkedCollider*>& hitables) {
    // The caller's list is emptied, so entries left from an earlier query are not taken for hits
    // on this camera.
    hitables.clear();
    return ExplosiveHitableResult();
}

void SecurityCameraController::SetIsUsed(bool value) {
    // The event fires only on the change from used to unused, and before the flag is stored, so a
    // listener still finds m_isUsed true. Setting false twice raises it once.
    if (m_isUsed != value && !value && unregisterController) unregisterController->Invoke(this);
    m_isUsed = value;
}

// ---------------------------------------------------------------- destruction

void SecurityCameraController::SecurityCamStateChanged(bool /*oldValue*/, bool newValue) {
    engine::Debug::Log(fmt::format("Security Cam state changed: {0}", newValue));
    // A change back to false needs no work here; a camera becomes intact again through
    // ObjectInstantiated.
    if (newValue) CCTVDestroyed();
}

void SecurityCameraController::CCTVDestroyed() {
    // Writing "isDestroyed" below runs the change hook again where the view accepts the write.
    if (destructionHandled_) return;
    // Set before the network write, because that write can re-enter this method through the change
    // hook.
    destructionHandled_ = true;
    if (engine::GameObject* model = cameraObject.get()) model->SetActive(true);
    if (!isDestroyed)
        if (NetworkView* v = netView()) v->SyncValue("isDestroyed", true);
    // Where the view refuses the write, or the server's value is on its way through the change
    // hook (which stores it only afterwards), the flag is still false here: the steps below
    // must see this camera destroyed on every client.
    isDestroyed = true;
    // A listener of the event may destroy this camera. The reference turns empty in that case, and
    // the method stops before touching its members again.
    engine::Ref<SecurityCameraController> self(this);
    cctvDestroyed->Invoke(this);
    if (!self) return;
    const auto intact = ControllerHandler::GetControllers<SecurityCameraController>(
        [](SecurityCameraController& c) { return !c.isDestroyed; });
    // This camera is already marked destroyed and so is not in the list. If two remain and one
    // breaks, the button stays; when the second breaks, the list is empty and the button is
    // hidden.
    if (intact.empty()) hideButton->Invoke(StreamObjectType::CCTV, false);
    // Only the client looking through the camera has to move on. It tries another selectable
    // camera first, then an operator, and the scene camera last.
    if (!isClaimedAndCurrentlyUsed()) return;
    // The target is chosen here and asked for once, so the registry owns the one switch routine.
    const auto others = ControllerHandler::GetControllers<SecurityCameraController>(
        [this](SecurityCameraController& c) { return &c != this && c.isSelectable(); });
    if (!others.empty()) {
        ControllerHandler::TrySwitchController<SecurityCameraController>(this, ControllerFindAlgorithm::up, true, false);
        return;
    }
    if (ControllerHandler::TryFindController<OperatorController>(nullptr, true, true, false)) return;
    ControllerHandler::TrySwitchController<SceneCameraController>(true, false);
}

// ---------------------------------------------------------------- bound operations

void SecurityCameraController::SwitchToOperator() { ControllerHandler::TrySwitchController<OperatorController>(false, false); }

void SecurityCameraController::SwitchToDrone() {
    ControllerHandler::TrySwitchController<DroneController>(false, false);
}

void SecurityCameraController::SwitchToSecurityCamUp() {
    // The arrow keys search all ICamController types, a wider set than the security cameras that
    // CCTVDestroyed searches.
    ControllerHandler::TrySwitchController<ICamController>(this, ControllerFindAlgorithm::up, false, false);
}

void SecurityCameraController::SwitchToSecurityCamDown() {
    ControllerHandler::TrySwitchController<ICamController>(this, ControllerFindAlgorithm::down, false, false);
}

// Awake binds this to controllerSelected and OnSwitchOff to controllerUnselected, so the idle
// sound and the snapshot follow the selection, not the claim.
void SecurityCameraController::OnSwitch() {
    if (AnimationEventAudioProxy* audio = audioProxy.get()) audio->AnimEvent("IdleAmbient", true);
    camSnapshot.PlayAudio();
}

void SecurityCameraController::OnSwitchOff() {
    // Stops every sound of the proxy, which also ends a zoom or move sound that was still playing
    // when the view changed.
    if (AnimationEventAudioProxy* audio = audioProxy.get()) audio->StopAllAudio();
    camSnapshot.StopAudio();
}

}  // namespace quelmark::player

using QmSecurityCameraController = quelmark::player::SecurityCameraController;
QM_REFLECT(QmSecurityCameraController) {
    using T = quelmark::player::SecurityCameraController;
    // The type is kept in a variable because NetworkedControllerFields takes it afterwards to add
    // the fields shared by networked controllers.
    engine::reflect::Type<T> type("SecurityCameraController");
    type.Base<quelmark::player::ControllerBase>()
        .Field("isObstacleForExplosives", &T::isObstacleForExplosives)
        .Field("audioProxy", &T::audioProxy)
        .Field("camSnapshot", &T::camSnapshot)
        .Field("cachedEntity", &T::cachedEntity)
        .Field("cameraParent", &T::cameraParent)
        .Field("cameraObject", &T::cameraObject)
        .Field("mouseSensitivity", &T::mouseSensitivity)
        .Field("addToPoolAfterRound", &T::addToPoolAfterRound)
        .Field("maxClampX", &T::maxClampX)
        .Field("minClampX", &T::minClampX)
        .Field("maxClampZ", &T::maxClampZ)
        .Field("minClampZ", &T::minClampZ)
        .Method("SwitchToOperator", &T::SwitchToOperator)
        .Method("SwitchToDrone", &T::SwitchToDrone)
        .Method("SwitchToSecurityCamUp", &T::SwitchToSecurityCamUp)
        .Method("SwitchToSecurityCamDown", &T::SwitchToSecurityCamDown)
        .Method("OnSwitch", &T::OnSwitch)
        .Method("OnSwitchOff", &T::OnSwitchOff);
    quelmark::Replicated<T> replicated(quelmark::player::NetworkedControllerFields(type));
    quelmark::player::RegisterNetworkedControllerValues<T, quelmark::player::SecurityCamStateData>(replicated);
    // The name "isDestroyed" is also used by the attachment in Awake, the spawn data lookup and
    // the write in CCTVDestroyed; all of them have to change together.
    replicated.Hook("SecurityCamStateChanged", &T::SecurityCamStateChanged)
        .SyncValue("isDestroyed", &T::isDestroyed, "SecurityCamStateChanged");
}

void quelmark::player::RegisterSecurityCameraTypes() {
    (void)engine::reflect::Type<SecurityCamStateData>("SecurityCamStateData");
    // The static makes the record enter the catalogue on the first call only, while the reflection
    // call below runs each time.
    static const bool once =
        (RecordClassCatalog::Add<SecurityCamStateData>("Quelmark.Player.SecurityCamStateData"), true);
    (void)once;
    QmReflect_QmSecurityCameraController();
}
