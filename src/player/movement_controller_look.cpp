// The operator's look, lean, aiming and field of view: the saved look settings, the look step
// (the input delta turned into a pitch and a yaw, scaled by the fixed step, with the recoil
// impulses and the pitch clamps), the camera step after the frame's updates (smoothing and the
// stillness re-synchronisation), lean, aim-down-sights and its sensitivities, the field of view
// driven by the arms animator's aim states on the camera object's virtual camera, and the
// fortify transition.

#include <algorithm>
#include <cmath>
#include <string>

#include "core/save_data.hpp"
#include "core/save_load_manager.hpp"
#include "hud/input/input_controls.hpp"
#include "engine/animator.hpp"
#include "engine/json_utility.hpp"
#include "engine/log.hpp"
#include "engine/math.hpp"
#include "engine/time.hpp"
#include "player/camera_bridge.hpp"
#include "player/controllers.hpp"
#include "player/movement_controller.hpp"
#include "player/player_entity.hpp"
#include "player/saved_setting.hpp"
#include "weapons/weapon_controller.hpp"

namespace quelmark::player {

namespace {

using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

// Pitch range at rest: ±75 degrees, narrowed or widened by the stance's clamp adjustments.
constexpr float kPitchLimit = 75;
// Yaw range around the grapple's centre while grappling.
constexpr float kGrappleYawLimit = 75;
// Smoothing factor limits from the saved touch smoothing.
constexpr float kSharpnessFloor = 0.01f;
constexpr float kSharpnessCeiling = 2;
// Turns the saved smoothing round: more smoothing gives a smaller factor and slower following. A
// saved 1 gives 1.01, 0 is cut to 2, and 2 or more ends at 0.01.
constexpr float kSharpnessBase = 2.01f;
// The zoom target is this minus the item's reduction (not the player's field of view).
constexpr float kAdsBaseFov = 60;
// Seconds the field of view takes back to the player's while items switch.
constexpr float kSwitchFovTime = 0.3f;

bool Finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Exponential approach: value += (goal - value) × clamp01(rate).
float Approach(float value, float goal, float rate) { return value + (goal - value) * engine::Mathf::Clamp01(rate); }

// Keeps the transform's Euler x and y, drops its roll, rolls it by -angle about forward and
// puts its local x at the offset.
void ApplyLean(engine::Transform& t, float angle, float offset) {
    // Rebuilds the roll from zero each time rather than adding to it, so repeated calls with the
    // same angle give the same pose.
    Vector3 e = t.localEulerAngles();
    t.SetLocalRotation(Quaternion::Euler(e.x, e.y, 0) * Quaternion::AngleAxis(-angle, Vector3::forward()));
    Vector3 p = t.localPosition();
    p.x = offset;
    t.SetLocalPosition(p);
}

// Warns once per stretch of look deltas that are not finite.
bool warnedLookDelta = false;

}  // namespace

// ---------------------------------------------------------------- saved settings

void MovementController::LoadSavedData() {
    lookAroundSensitivity = ReadSavedSetting("INPUTSENSITIVITY", "inputValue", &InputSaveData::inputValue).value_or(5.0f);
    valueFOV = ReadSavedSetting("FOV", "savedData", &FOVSaveData::savedData).value_or(60.0f);
    adsLookAroundSensitivity =
        ReadSavedSetting("AIMDOWNSIGHTSENSITIVITY", "inputValue", &InputSaveData::inputValue).value_or(5.0f);
    if (auto v = ReadSavedSetting("ADSLean", "savedData", &BoolSaveData::savedData)) adsLean = *v;
    if (auto v = ReadSavedSetting("ADSLeanCancel", "savedData", &BoolSaveData::savedData)) adsLeanCancel = *v;
    // Without a saved smoothing the factor itself is 1.
    if (auto s = ReadSavedSetting("TOUCHSMOOTHING", "smoothnessValue", &InputSmoothnessSaveData::smoothnessValue))
        cameraLerpSharpnessMult = std::clamp(kSharpnessBase - *s, kSharpnessFloor, kSharpnessCeiling);
    else
        cameraLerpSharpnessMult = 1;
    XmouseSensitivity = lookAroundSensitivity;
    YmouseSensitivity = lookAroundSensitivity;
}

// ---------------------------------------------------------------- look step

void MovementController::CheckIfRotate() {
    PlayerEntity* pe = playerEntity.get();
    if (testCameraBool && pe) {
        engine::Transform* cams = pe->camerasParent.get();
        engine::Transform* arms = pe->armsCamera.get();
        if (cams && arms) cams->SetPositionAndRotation(arms->position(), arms->rotation());
    }
    if (freezeCamera || _frozen()) return;
    OperatorController* op = operatorNetwork.get();
    // A spectated operator gets past this test, but DefaultRotation checks control again and
    // returns, so no local input turns it.
    if (!InControlHere() && !(op && op->isSpectatedHere())) return;
    weapons::WeaponController* wc = pe ? pe->weaponController.get() : nullptr;
    if (wc && wc->isFortifying) return;
    Vector2 delta{0, 0};
    // Without an input manager the step still runs with a zero delta, so recoil and the pitch
    // limits keep working.
    if (GlobalInputManager::hasInstance()) delta = GlobalInputManager::instance()->lookAroundDelta();
    DefaultRotation(delta);
}

void MovementController::DefaultRotation(Vector2 delta) {
    // skipUpdate is set at the end of this method and cleared by FinalCameraMovement, so however
    // many look steps fall between two camera steps, only the first one counts.
    if (skipUpdate || !InControlHere()) return;
    // A NaN would pass through std::clamp unchanged and stay in the cached angles for every later
    // frame.
    if (!Finite(delta)) {
        if (!warnedLookDelta) engine::Debug::LogWarning("Look delta that is not finite ignored for this frame");
        warnedLookDelta = true;
        return;
    }
    warnedLookDelta = false;
    PlayerEntity* pe = playerEntity.get();
    weapons::WeaponController* wc = pe ? pe->weaponController.get() : nullptr;

    float sx = XmouseSensitivity, sy = YmouseSensitivity;
    // XmouseAdsModifier decides for both axes: at 0 the plain sensitivities are used. The
    // modifiers multiply the current pair, which SetAdsControl has already changed to the aiming
    // value.
    if (adsControl() && XmouseAdsModifier != 0) {
        sx = XmouseAdsModifier * XmouseSensitivity;
        sy = YmouseSensitivity * YmouseAdsModifier;
    }
    float my = delta.y * sy;
    float mx = delta.x * sx;
    if (pe) {
        pe->mouseY = my;
        pe->mouseX = mx;
    }

    // Recoil goes in before the clamp below, so it can't push the pitch beyond its limits. It is
    // added whole, while the input is scaled by the step. The spread shrinks only outside the fire
    // cooldown.
    if (pe && wc && wc->holdsGun()) {
        _yCachedRotation += pe->impulseY;
        xCachedRotation += pe->impulseX;
        if (!wc->gunInFireCooldown())
            pe->bulletSpreadOffset =
                engine::Mathf::MoveTowards(pe->bulletSpreadOffset, 0, wc->gunRecoverSpeed() * engine::Time::deltaTime());
    }

    const float step = engine::Time::fixedDeltaTime();
    // A positive input lowers the pitch: a delta.y of 10 at sensitivity 5 and a step of 0.02
    // subtracts 1 degree. std::clamp needs its lower bound not above its upper one, so yMinClamp +
    // yMaxClamp must not fall below -150; the wall's yMaxClamp of -75 and yMinClamp of 50 keep to
    // that.
    _yCachedRotation = std::clamp(_yCachedRotation - my * step, -(yMinClamp + kPitchLimit), yMaxClamp + kPitchLimit);
    xCachedRotation += step * (_isRollInverted ? -mx : mx);
    // Left out during a transition, where the yaw may still be turning towards target from more
    // than 75 degrees away and the clamp would make it jump.
    if (isGrappling && !_isGrappleTransitioning)
        xCachedRotation = std::clamp(xCachedRotation, target - kGrappleYawLimit, target + kGrappleYawLimit);

    targetCameraRotation = Quaternion::Euler(_yCachedRotation, 0, 0);
    targetCharacterRotation = Quaternion::Euler(0, xCachedRotation, 0);
    skipUpdate = true;
}

// ---------------------------------------------------------------- camera step

void MovementController::FinalCameraMovement() {
    if (freezeCamera) return;
    OperatorController* op = operatorNetwork.get();
    if (!InControlHere() && !(op && op->isSpectatedHere())) return;
    PlayerEntity* pe = playerEntity.get();
    weapons::WeaponController* wc = pe ? pe->weaponController.get() : nullptr;
    engine::Transform* armsRotation = pe ? pe->armsRotationParent.get() : nullptr;
    engine::Transform* arms = pe ? pe->armsParent.get() : nullptr;
    engine::Transform* cams = pe ? pe->camerasParent.get() : nullptr;
    engine::Transform* lean = LeanContainer.get();

    // Skips the smoothing but keeps the arms posed. skipUpdate isn't cleared here, so a look step
    // taken just before the freeze blocks the next one until the first unfrozen camera step.
    if (_frozen() || (wc && wc->isFortifying)) {
        if (armsRotation) {
            if (testCameraBool)
                armsRotation->SetLocalRotation(Quaternion::Slerp(armsRotation->localRotation(), Quaternion::identity(),
                                                                 engine::Time::deltaTime() * 5));
            else if (cams)
                armsRotation->SetLocalRotation(cams->localRotation());
        }
        if (arms && lean) arms->SetLocalEulerAngles(lean->localEulerAngles());
        return;
    }

    UpdateCameraX();
    UpdateCameraY(false);
    if (engine::Transform* look = unmodifiedLookAtTarget.get())
        // The body's rotation's y component read as degrees: the target yaws at most a degree
        // with the body, so the arm sway follows the pitch.
        look->SetLocalRotation(Quaternion::Euler(_yCachedRotation, transform().localRotation().y, 0));
    if (armsRotation)
        if (CameraBridge* cb = cameraBridge.get()) armsRotation->SetRotation(cb->transform().rotation());
    if (arms && lean) arms->SetLocalEulerAngles(lean->localEulerAngles());
    skipUpdate = false;
}

namespace {
bool HeadBobActive(const PlayerEntity* pe) {
    engine::Component* bob = pe ? pe->headBob.get() : nullptr;
    return bob && bob->isActiveAndEnabled();
}
}  // namespace

// Turns the body a share of the way to the target yaw each frame; Slerp limits the share to 1, so
// a long frame lands on the goal instead of passing it. The smoothed rotation is worked out before
// the stillness test, because that test may replace it.
void MovementController::UpdateCameraX() {
    engine::Transform& body = transform();
    Quaternion goal = targetCharacterRotation;
    if (HeadBobActive(playerEntity.get()) && !isGrappling)
        goal = goal * Quaternion::Euler(0, headBobRotationModifier.y, 0);
    characterTargetRot = Quaternion::Slerp(body.localRotation(), goal,
                                           rotationSmoothSpeed * cameraLerpSharpnessMult * engine::Time::deltaTime());

    // After three frames in a row with the same yaw the body's actual rotation becomes the goal,
    // which ends whatever smoothing is left. The yaw is then read back as 0 to 360, so -20 turns
    // into 340.
    if (engine::Mathf::Approximately(xCachedRotation, currentCachedRotations.y)) {
        xIterator += 1;
        // No read-back on the wall: DefaultRotation clamps raw degrees around target, so with a
        // target of 0 a yaw of -20 read back as 340 would be clamped to 75.
        if (isGrappling || _isGrappleTransitioning) xIterator = 0;
        if (xIterator > 2) {
            targetCharacterRotation = body.localRotation();
            characterTargetRot = body.localRotation();
            xCachedRotation = body.localEulerAngles().y;
            xIterator = 0;
        }
    } else {
        xmoving = true;
        xIterator = 0;
    }
    currentCachedRotations.y = xCachedRotation;
    body.SetLocalRotation(characterTargetRot);
    lastframeX = body.localEulerAngles().y;
}

void MovementController::UpdateCameraY(bool /*handleAngledInput*/) {
    PlayerEntity* pe = playerEntity.get();
    engine::Transform* cams = pe ? pe->camerasParent.get() : nullptr;
    if (!cams) return;
    Quaternion goal = targetCameraRotation;
    if (HeadBobActive(pe) && !isGrappling) goal = goal * Quaternion::Euler(headBobRotationModifier.x, 0, 0);
    cameraTargetRot = Quaternion::Slerp(cams->localRotation(), goal,
                                        cameraRotationSmoothSpeed * cameraLerpSharpnessMult * engine::Time::deltaTime());

    // Run twice with the same comparison: the pitch re-synchronises on the first still frame.
    for (int pass = 0; pass < 2; ++pass) {
        // On a still frame the first pass brings the counter to 1 and the second to 2, which
        // triggers the read-back. During a grapple both passes return it to 0.
        if (engine::Mathf::Approximately(_yCachedRotation, currentCachedRotations.x)) {
            yIterator += 1;
            if (isGrappling || _isGrappleTransitioning) yIterator = 0;
            if (yIterator >= 2) {
                targetCameraRotation = cams->localRotation();
                cameraTargetRot = cams->localRotation();
                // Euler angles read back as 0 to 360: a pitch of -10 comes as 350 and without the
                // sign conversion would hit the upper clamp.
                _yCachedRotation = GetSignedEulerAngles(cams->localEulerAngles()).x;
                yIterator = 0;
            }
        } else {
            yIterator = 0;
        }
    }
    currentCachedRotations.x = _yCachedRotation;
    cams->SetLocalRotation(cameraTargetRot);
    if (CameraBridge* cb = cameraBridge.get()) tempCameraShakeHolder = cb->transform().localEulerAngles();
    lastframeY = _yCachedRotation;
}

// Sets the pitch at once: target, smoothed value and comparison value all become the same, so the
// next smoothing step has nothing left to catch up with. No limit is applied here, so a caller
// that needs one has to clamp first.
void MovementController::ForceCamYUpdate() {
    targetCameraRotation = Quaternion::Euler(_yCachedRotation, 0, 0);
    cameraTargetRot = targetCameraRotation;
    currentCachedRotations.x = _yCachedRotation;
    if (PlayerEntity* pe = playerEntity.get())
        if (engine::Transform* cams = pe->camerasParent.get()) cams->SetLocalRotation(cameraTargetRot);
    if (CameraBridge* cb = cameraBridge.get()) tempCameraShakeHolder = cb->transform().localEulerAngles();
    lastframeY = _yCachedRotation;
}

void MovementController::ForceCamXUpdate() {
    targetCharacterRotation = Quaternion::Euler(0, xCachedRotation, 0);
    characterTargetRot = targetCharacterRotation;
    currentCachedRotations.y = xCachedRotation;
    transform().SetLocalRotation(characterTargetRot);
    lastframeX = transform().localEulerAngles().y;
}

// ---------------------------------------------------------------- aiming

void MovementController::SetAdsControl(bool value) {
    _adsControl = value;
    const float s = value ? adsLookAroundSensitivity : lookAroundSensitivity;
    XmouseSensitivity = s;
    YmouseSensitivity = s;
}

void MovementController::SetToggleADSSight(bool value) {
    // FieldOfViewUpdate calls this frame after frame in the same state; the early return lets
    // ToggleScopeEffect run only on a change.
    if (value == m_toggleADSSight) return;
    if (PlayerEntity* pe = playerEntity.get())
        if (weapons::WeaponController* wc = pe->weaponController.get()) wc->ToggleScopeEffect(value);
    m_toggleADSSight = value;
}

namespace {
bool Reloading(const PlayerEntity* pe) {
    const weapons::WeaponController* wc = pe ? pe->weaponController.get() : nullptr;
    return wc && wc->IsReloading();
}
bool PlayingDefault() {
    return PlayerMode::CurrentPlayerMode == PlayerModes::Playing && PlayerState::CurrentPlayerState == PlayerStates::Default;
}
}  // namespace

void MovementController::PerformedAds(const InputEventData& /*data*/) {
    if (!PlayingDefault() || disableADS || _frozen() || Reloading(playerEntity.get())) return;
    SetAdsControl(!adsControl());
}

// No conditions here, unlike the press: a release during a freeze or a reload must still end the
// aim, or it would stay on with nothing held.
void MovementController::CanceledAds(const InputEventData& /*data*/) { SetAdsControl(false); }

void MovementController::IsPressingADS(const InputEventData& /*data*/) {
    if (adsControl() || !PlayingDefault() || _frozen() || Reloading(playerEntity.get())) return;
    SetAdsControl(true);
}

void MovementController::ToggleADS(bool forceADS) {
    if (!PlayingDefault() || _frozen()) return;
    const bool reloading = Reloading(playerEntity.get());
    // With forceADS and no reload the aim is only ever switched on. In the other cases an active
    // aim ends; an inactive one starts, except during a reload, where it stays off.
    if (!forceADS || reloading) {
        if (adsControl()) {
            SetAdsControl(false);
            return;
        }
        if (reloading) return;
    }
    SetAdsControl(true);
}

// ---------------------------------------------------------------- field of view

void MovementController::ResetFOV() {
    CameraBridge* cb = cameraBridge.get();
    engine::VirtualCamera* vcam = cb ? cb->cm_VCam.get() : nullptr;
    if (!vcam) return;
    // One step of aimSpeed per call, not the whole way: from 45 with an aimSpeed of 5, a valueFOV
    // of 60 and a mainAdsFOV of 20 it gives 50, kept within 40 to 60. mainAdsFOV must not be
    // negative, or the bounds of std::clamp would be reversed.
    _newFov = std::clamp(cachedCameraBridgeFov + aimSpeed, valueFOV - mainAdsFOV, valueFOV);
    vcam->lens.fieldOfView = _newFov;
}

void MovementController::FieldOfViewUpdate() {
    PlayerEntity* pe = playerEntity.get();
    weapons::WeaponController* wc = pe ? pe->weaponController.get() : nullptr;
    CameraBridge* cb = cameraBridge.get();
    engine::VirtualCamera* vcam = cb ? cb->cm_VCam.get() : nullptr;
    if (!vcam) return;
    engine::LensSettings& lens = vcam->lens;
    const float dt = engine::Time::deltaTime();

    if (wc && wc->IsSwitching()) {
        cachedCameraBridgeFov = lens.fieldOfView;
        // Covers a share of the remaining gap each frame: at a dt of 0.03 a tenth, so 40 goes to
        // 42 on the way to 60.
        _newFov = engine::Mathf::Lerp(cachedCameraBridgeFov, valueFOV, dt / kSwitchFovTime);
        lens.fieldOfView = _newFov;
    } else if (!wc || wc->allowADSFov) {
        if (aimInHash == 0) {
            aimInHash = engine::Animator::StringToHash("Aim In");
            aimOutHash = engine::Animator::StringToHash("Aim Out");
            aimIdleHash = engine::Animator::StringToHash("Aim Idle");
        }
        // Starts from the value the lens has now, normally last frame's result, so the lerps below
        // compound. With a goal of 40, 60 becomes 50 at a normalized time of 0.5, then 44 at 0.6.
        cachedCameraBridgeFov = lens.fieldOfView;
        _newFov = cachedCameraBridgeFov;
        if (engine::Animator* arms = pe ? pe->GetAnimator(AnimatorType::ARMS_ANIMATOR) : nullptr) {
            const engine::AnimatorStateInfo next = arms->GetNextAnimatorStateInfo(0);
            const engine::AnimatorStateInfo current = arms->GetCurrentAnimatorStateInfo(0);
            // The next state is looked at first, so the view starts widening while the animator is
            // still blending into Aim Out. Tested later, a current Aim In would go on zooming
            // during the blend.
            if (next.shortNameHash == aimOutHash) {
                _newFov = engine::Mathf::Lerp(cachedCameraBridgeFov, valueFOV, next.normalizedTime);
            } else if (current.shortNameHash == aimInHash) {
                _newFov = engine::Mathf::Lerp(cachedCameraBridgeFov, kAdsBaseFov - mainAdsFOV, current.normalizedTime);
                if (current.normalizedTime > showADSSightPerc) SetToggleADSSight(true);
            } else if (current.shortNameHash == aimOutHash) {
                _newFov = engine::Mathf::Lerp(cachedCameraBridgeFov, valueFOV, current.normalizedTime);
                if (current.normalizedTime > hideADSSightPerc) SetToggleADSSight(false);
            } else if (adsControl()) {
                SetToggleADSSight(true);
            } else if (current.shortNameHash != aimIdleHash) {
                // Reached when neither aiming nor in Aim Idle. In Aim Idle without the aim flag
                // nothing changes until Aim Out begins.
                _newFov = std::clamp(cachedCameraBridgeFov + aimSpeed, valueFOV - mainAdsFOV, valueFOV);
                SetToggleADSSight(false);
            }
        }
        lens.fieldOfView = _newFov;
    }
    if (pe && _newFov > 0)
        if (engine::Camera* gun = pe->gunCamera.get()) gun->fieldOfView = _newFov;
}

// ---------------------------------------------------------------- lean

void MovementController::CancelLean(bool hardReset) {
    // A soft cancel only clears the selector, and LeanUpdate then eases the lean back to the
    // middle. A hard reset puts the container upright at once, at the camera height of the current
    // stance.
    if (hardReset && IsLeaning()) {
        if (engine::Transform* lean = LeanContainer.get()) {
            lean->SetLocalRotation(Quaternion::identity());
            Vector3 p = lean->localPosition();
            switch (stanceState()) {
                case StanceState::Crouch: p.y = crouchCameraHeight; break;
                case StanceState::Prone:
                case StanceState::KnockedOut: p.y = proneCameraHeight; break;
                default: p.y = standCameraHeight; break;
            }
            lean->SetLocalPosition(p);
            if (PlayerEntity* pe = playerEntity.get())
                if (engine::Transform* arms = pe->armsParent.get()) {
                    arms->SetLocalEulerAngles(lean->localEulerAngles());
                    arms->SetLocalPosition(lean->localPosition());
                }
        }
        if (OperatorInputsComponent* in = inputs()) in->lean.ResetInput(false);
    }
    _leanHoldLock = false;
    _leanSelector = 0;
}

void MovementController::LeanUpdate() {
    float a = 0;
    if (!_frozen())
        if (OperatorInputsComponent* in = inputs()) a = in->lean.ReadAxis();
    // Reduces the axis to a side: 0.3 counts as 1 and -0.3 as -1. A frozen operator reads 0, so
    // the lean returns to the middle.
    a = engine::Mathf::Approximately(a, 0) ? 0.0f : (a > 0 ? 1.0f : -1.0f);

    auto leanEnd = [this] {
        if (adsLeanCancel && !isVaulting && adsControl()) SetAdsControl(false);
    };
    if (LeanHold) {
        // Acts only on a change of the control. That is why a vault, which clears the selector
        // below, isn't followed by a new lean while the control is still held: it has to be
        // released and given again.
        if (a != _prevFrameLeanControl) {
            // With the lock set, giving the side already leaned to ends the lean; otherwise the
            // selector follows the control, so letting go ends it.
            if (_leanHoldLock && a == float(_leanSelector)) {
                _leanHoldLock = false;
                _leanSelector = 0;
                leanEnd();
            } else {
                _leanSelector = int32_t(a);
                if (a != 0 && adsLean) ToggleADS(true);
                if (a == 0) leanEnd();
            }
        }
        if (IsLeaning() && isVaulting) {
            _leanHoldLock = false;
            _leanSelector = 0;
        }
    } else {
        _leanSelector = int32_t(a);
    }

    const float dt = engine::Time::deltaTime();
    const float sel = float(_leanSelector);
    // Each value covers a share of the rest: with a goal of 20 and a rate of 0.1 it goes 0, 2,
    // 3.8. Container and camera have separate speeds but share the selector.
    _leanAngleProgress = Approach(_leanAngleProgress, LeanContainerRotAmount * sel, dt * LeanLerpSpeed);
    _leadPositionProgress = Approach(_leadPositionProgress, LeanPosAmount * sel, dt * LeanLerpSpeed);
    _leanCameraAngleProgress = Approach(_leanCameraAngleProgress, LeanCameraRotAmount * sel, dt * LeanCameraLerpSpeed);
    _leadCameraPositionProgress = Approach(_leadCameraPositionProgress, LeanPosAmount * sel, dt * LeanCameraLerpSpeed);

    engine::Transform* container = LeanContainer.get();
    engine::Transform* camera = LeanCamera.get();
    if (container && camera) {
        ApplyLean(*container, _leanAngleProgress, _leadPositionProgress);
        ApplyLean(*camera, _leanCameraAngleProgress, _leadCameraPositionProgress);
    }

    _prevFrameLeanControl = a;
    if (OperatorController* op = operatorNetwork.get()) {
        op->leanControl = a;
        op->leanSelector = sel;
    }
}

// ---------------------------------------------------------------- fortify transition

bool MovementController::FortifyTransition(engine::Transform* zone) {
    // Arms the move only. zone is tested for null and not read further; the goal comes from
    // fortifyTransitionEndPoint. The operator is frozen here, and the end of the move in
    // UpdateFortifyPosition doesn't lift that.
    if (isFortifyTransitioning || !zone) return false;
    fortifyTransitionStartPoint = transform().position();
    Set_frozen(true);
    isFortifyTransitioning = true;
    return true;
}

void MovementController::UpdateFortifyPosition() {
    // Tested before the timer advances, so the step that reaches the full time still runs and the
    // move ends a call later. A transition time of zero ends here, before Map is given an empty
    // range.
    if (fortifyTransitionTimer >= fortifyTransitionTime) {
        fortifyTransitionTimer = 0;
        isFortifyTransitioning = false;
        return;
    }
    const float dt = engine::Time::deltaTime();
    fortifyTransitionTimer += dt;
    const float t = Map(fortifyTransitionTimer, 0, fortifyTransitionTime, 0, 1, true);
    const float c = engine::Mathf::Clamp01(fortifyTransitionCurve.Evaluate(t));
    const Vector3 goal = Vector3::Lerp(fortifyTransitionStartPoint, fortifyTransitionEndPoint, c);
    // Takes only a share of the gap to the curve's point: a dt of 0.02 with a GrappleSmoothSpeed
    // of 10 is a fifth, so the operator trails the curve.
    if (engine::CharacterController* mover = characterController.get())
        mover->Move((goal - transform().position()) * (dt * GrappleSmoothSpeed));
    FortificationCameraOverride(fortifyCameraLookTransform.get());
}

void MovementController::FortificationCameraOverride(engine::Transform* lookAtTransform) {
    CameraBridge* cb = cameraBridge.get();
    engine::Camera* cam = cb ? cb->camera() : nullptr;
    PlayerEntity* pe = playerEntity.get();
    engine::Transform* cams = pe ? pe->camerasParent.get() : nullptr;
    if (!cam || !cam->isActiveAndEnabled() || !cams) return;
    // With no target the camera keeps its direction, and the body still takes over its yaw.
    if (lookAtTransform) cams->LookAt(lookAtTransform->position());
    engine::Transform& body = transform();
    Vector3 e = body.eulerAngles();
    body.SetEulerAngles({e.x, cams->eulerAngles().y, e.z});
    if (engine::Transform* armsRotation = pe->armsRotationParent.get())
        armsRotation->SetLocalRotation(cams->localRotation());
    float pitch = cams->eulerAngles().x;
    // Euler pitch runs from 0 to 360, so looking up reads as, say, 350. Values above 100 are
    // stored as 0: 30 stays 30, 350 becomes 0. The cached pair is where the look step carries on
    // later.
    _yCachedRotation = pitch > 100 ? 0 : pitch;
    xCachedRotation = body.eulerAngles().y;
    testCameraPosition = cams->position();
}

}  // namespace quelmark::player
