// Stances: the stance change with its refusals, the timed transition of the body's shape, the
// stance stamina, crouch and prone input, the prone ground tests and the per-stance limits.

#include <fmt/format.h>

#include "core/services/hud_services.hpp"
#include "engine/log.hpp"
#include "engine/time.hpp"
#include "platform/audio.hpp"
#include "player/camera_bridge.hpp"
#include "player/controllers.hpp"
#include "player/movement_controller.hpp"
#include "player/player_entity.hpp"
#include "weapons/weapon_controller.hpp"

namespace quelmark::player {

namespace {

const char* StanceName(StanceState s) {
    switch (s) {
        case StanceState::Stand: return "Stand";
        case StanceState::Crouch: return "Crouch";
        case StanceState::Prone: return "Prone";
        case StanceState::KnockedOut: return "KnockedOut";
        case StanceState::Grapple: return "Grapple";
    }
    return "Unknown";
}

void ColourButton(InputControl& control, bool active) {
    FixedOnScreenButton* button = nullptr;
    if (control.TryGetButtonRef(button)) button->ChangeButtonColor(active);
}

// An empty path plays nothing; the knocked-out and grapple changes rely on this by passing an
// empty sound.
void PlayOneShot(const std::string& path) {
    if (!path.empty()) platform::Audio().PlayOneShot(path, engine::Vector3{});
}

// One stance's row of shape values.
struct StanceShape {
    // ShapeOf fills these by position, so a reordered field would silently take another's value.
    // The length comes from the stance's Speed member but acts as a duration: a larger value makes
    // the transition slower.
    float height, length, threshold, radius, step, camera, lean;
};

}  // namespace

// KnockedOut has its own height, length, radius and step but borrows the threshold, camera height
// and lean of Prone.
static StanceShape ShapeOf(const MovementController& m, StanceState s) {
    switch (s) {
        case StanceState::Crouch:
            return {m.crouchHeight, m.crouchSpeed, m.crouchTransitionThresh, m.crouchRadius, m.crouchStepHeight,
                    m.crouchCameraHeight, m.crouchLeanPosAmount};
        case StanceState::Prone:
            return {m.proneHeight, m.proneSpeed, m.proneTransitionThresh, m.proneRadius, m.proneStepHeight,
                    m.proneCameraHeight, m.proneLeanPosAmount};
        case StanceState::KnockedOut:
            return {m.knockedOutHeight, m.knockedOutSpeed, m.proneTransitionThresh, m.knockedOutRadius,
                    m.knockedOutStepHeight, m.proneCameraHeight, m.proneLeanPosAmount};
        case StanceState::Grapple:
            return {m.StandHeight, m.StandSpeed, m.standStepHeight, m.standRadius, m.standStepHeight,
                    m.standCameraHeight, m.standLeanPosAmount};
        case StanceState::Stand:
        default:
            return {m.StandHeight, m.StandSpeed, m.standTransitionThresh, m.standRadius, m.standStepHeight,
                    m.standCameraHeight, m.standLeanPosAmount};
    }
}

// The capsule of the stance to rise to, standing where the operator stands, would meet level
// geometry. Probed from the capsule (the feet), not the camera, so neither the current pose's
// camera height nor the look pitch decides.
bool MovementController::HeadroomBlocked(StanceState target) const {
    const StanceShape shape = ShapeOf(*this, target);
    // Slightly narrower than the body, so a wall the operator merely brushes against does not
    // count as a low ceiling.
    const float radius = shape.radius * 0.95f;
    const engine::Vector3 feet = transform().position();
    constexpr float kGroundClearance = 0.05f;  // keeps the floor under the feet out of the probe
    const engine::Vector3 bottom = feet + engine::Vector3{0, radius + kGroundClearance, 0};
    // Both points are sphere centres, so the radius is taken off the height. With height 1.8 and
    // shape radius 0.4, the probe radius is 0.38, the centres lie at 0.43 and 1.42, and the
    // capsule spans 0.05 to 1.8 above the feet. The max keeps the top centre from dropping below
    // the bottom one when the shape is short and wide.
    const engine::Vector3 top = feet + engine::Vector3{0, std::max(shape.height - radius, radius + kGroundClearance), 0};
    using Q = engine::QueryTriggerInteraction;
    return engine::Physics::CheckCapsule(bottom, top, radius, collidableGrounds, Q::Ignore);
}

// A refused change returns early and leaves m_stanceState as it was, so callers detect a refusal
// by reading the stance afterwards. Bots skip the refusals, events and transition flags and go
// straight to storing the stance.
void MovementController::SetStanceState(StanceState v) {
    if (v == m_stanceState) return;
    PlayerEntity* e = playerEntity.get();
    const bool bot = e && e->isAI;
    if (!bot) {
        // Runs before the refusals, so even a refused change restarts the timer of a transition in
        // progress.
        _stanceTimer = 0;
        // Whoever revives the player has to clear _isKnockedOut before asking for another stance,
        // otherwise the request ends here.
        if (_isKnockedOut && v != StanceState::KnockedOut) {
            engine::Debug::LogError(
                fmt::format("Trying to change stance to {} while player is still knocked out!", StanceName(v)));
            return;
        }
        const bool owner = isOwner();
        OperatorInputsComponent* in = inputs();
        // The owner's side of a change: the stance event, the button colours and the sound.
        auto announce = [&](bool crouchActive, bool proneActive, const std::string& sound) {
            stanceStateEvent->Invoke(v);
            if (in) {
                ColourButton(in->crouch, crouchActive);
                ColourButton(in->prone, proneActive);
            }
            PlayOneShot(sound);
        };
        switch (v) {
            case StanceState::Stand:
                if (owner) {
                    // Headroom is tested only when rising from crouch or prone. Leaving KnockedOut
                    // or Grapple for Stand goes through without the probe.
                    if ((m_stanceState == StanceState::Crouch || m_stanceState == StanceState::Prone) &&
                        HeadroomBlocked(StanceState::Stand)) {
                        GameplayUIManager::PulseIndicator(HudSymbolIndicatorType::CannotStand);
                        // The stance is kept, so its button is put back to pressed to match it.
                        if (in && m_stanceState == StanceState::Prone) in->prone.SetPressedSilently(true);
                        if (in && m_stanceState == StanceState::Crouch) in->crouch.SetPressedSilently(true);
                        return;
                    }
                    announce(false, false, standReference);
                }
                stanceTransitioning = true;
                onModifyTransform->Invoke(ModifyTransformState::StandTransition);
                standEvent->Invoke();
                break;
            case StanceState::Crouch:
                if (owner) {
                    // Only the way up from prone can hit a ceiling; going from standing to
                    // crouching needs no probe.
                    if (m_stanceState == StanceState::Prone && HeadroomBlocked(StanceState::Crouch)) {
                        GameplayUIManager::PulseIndicator(HudSymbolIndicatorType::CannotCrouch);
                        if (in) in->prone.SetPressedSilently(true);
                        // PerformCrouch has already set this request. Left set, it would make
                        // StanceHoldHandling retry the blocked crouch every frame in hold mode.
                        isCrouched = false;
                        if (in) in->crouch.SetPressedSilently(false);
                        return;
                    }
                    // Crouch and prone exclude each other, so each one resets the other's button
                    // here and clears the other's flag below.
                    if (in) in->prone.ResetInput(false);
                    announce(true, false, crouchReference);
                }
                stanceTransitioning = true;
                onModifyTransform->Invoke(ModifyTransformState::CrouchTransition);
                isProning = false;
                crouchEvent->Invoke();
                break;
            case StanceState::Prone:
                if (owner) {
                    if (in) in->crouch.ResetInput(false);
                    announce(false, true, proneReference);
                }
                stanceTransitioning = true;
                onModifyTransform->Invoke(ModifyTransformState::ProneTransition);
                isCrouched = false;
                proneEvent->Invoke();
                isProning = true;
                break;
            case StanceState::KnockedOut:
            case StanceState::Grapple:
                if (owner) {
                    if (in) {
                        in->crouch.ResetInput(false);
                        in->prone.ResetInput(false);
                    }
                    announce(false, false, std::string());
                }
                // Grapple does not start a timed blend. For the owner, StanceTick then leaves the
                // body's shape alone unless an earlier transition is still running.
                if (v == StanceState::KnockedOut) stanceTransitioning = true;
                isCrouched = false;
                break;
        }
    }
    // Sent before the stance is stored, so a handler that reads m_stanceState sees the previous
    // stance and must use the argument for the new one.
    EmitStanceChangeLocal(v);
    m_stanceState = v;
}

void MovementController::EmitStanceChangeLocal(StanceState stance) {
    if (!isOwner()) return;
    if (PlayerEntity* e = playerEntity.get()) e->StanceStateChangedEvent(stance);
}

// Sets the whole shape in one step, with no timer; StanceTick reaches the same targets gradually.
void MovementController::ApplyStanceShape(float height, float step, float radius, float cameraHeight, float leanAmount) {
    engine::CharacterController* cc = characterController.get();
    if (cc) {
        const float grow = height - cc->height();
        cc->SetHeight(height);
        cc->SetStepOffset(step);
        cc->SetRadius(radius);
        engine::Vector3 c = cc->center();
        // Moving the centre by half the growth keeps the capsule's bottom in place. Shrinking from
        // 1.8 to 1.0 with the centre at 0.9 gives 0.5, and the bottom stays at 0.
        c.y += grow / 2;
        cc->SetCenter(c);
        if (PlayerEntity* e = playerEntity.get(); e && e->centerMass) e->centerMass->transform().SetLocalPosition(c);
    }
    if (engine::Transform* marker = markerTransform.get())
        marker->SetLocalPosition(engine::Vector3{0, height + yOffsetPosForMarker, 0});
    LeanPosAmount = leanAmount;
    if (engine::Transform* lean = LeanContainer.get()) {
        engine::Vector3 p = lean->localPosition();
        lean->SetLocalPosition(engine::Vector3{p.x, cameraHeight, p.z});
    }
}

void MovementController::StanceTick() {
    const StanceShape s = ShapeOf(*this, m_stanceState);
    const float dt = engine::Time::deltaTime();
    // Non-owners blend on every tick whatever the flag says, so their cycle starts again after
    // each finish and the body keeps following the current stance's shape.
    if (stanceTransitioning || !isOwner()) {
        // Stamina scales the elapsed time: a length of 0.4 ends at a timer of 0.375 with stamina
        // 1, but at 0.775 with stamina 0.5. With non-negative stamina, a length of 0 always ends
        // here, so the division below never sees it.
        if (s.length <= (_stanceTimer + 0.025f) * m_currentStamina) {
            onModifyTransform->Invoke(ModifyTransformState::None);
            stanceTransitioning = false;
            stanceTransThresh = false;
            _stanceTimer = 0;
        } else {
            const float p = _stanceTimer * m_currentStamina / s.length;
            // The fraction is applied to what is left, not to the starting value, so the blend
            // compounds. Fractions of 0.1 and then 0.2 leave 0.9 and then 0.72 of the original
            // difference.
            const float h = engine::Mathf::Clamp01(p);
            if (engine::CharacterController* cc = characterController.get()) {
                // The old height is kept because the centre shift below needs the growth of this
                // tick alone.
                const float oldHeight = cc->height();
                cc->SetHeight(oldHeight + (s.height - oldHeight) * h);
                cc->SetStepOffset(cc->stepOffset() + (s.step - cc->stepOffset()) * h);
                cc->SetRadius(cc->radius() + (s.radius - cc->radius()) * h);
                engine::Vector3 c = cc->center();
                c.y += (cc->height() - oldHeight) / 2;
                cc->SetCenter(c);
                if (PlayerEntity* e = playerEntity.get(); e && e->centerMass)
                    e->centerMass->transform().SetLocalPosition(c);
            }
            if (engine::Transform* marker = markerTransform.get()) {
                const engine::Vector3 goal{0, s.height + yOffsetPosForMarker, 0};
                marker->SetLocalPosition(engine::Vector3::Lerp(marker->localPosition(), goal, h));
            }
            LeanPosAmount += (s.lean - LeanPosAmount) * h;
            if (engine::Transform* lean = LeanContainer.get()) {
                engine::Vector3 lp = lean->localPosition();
                lp.y += (s.camera - lp.y) * h;
                lean->SetLocalPosition(lp);
            }
            // True during the early part of a transition. It holds back regeneration below and
            // makes PerformCrouch and PerformProne charge staminaLoss for a change made that soon.
            stanceTransThresh = p < s.threshold;
            _stanceTimer += dt;
        }
    }
    if (!stanceTransThresh) SetCurrentStamina(m_currentStamina + dt * stanceStaminaRegen);
}

// Leaves stanceTransitioning and the timer alone, so a transition already started still runs out
// in StanceTick, blending towards values that are already reached.
void MovementController::InstantStanceTransition() {
    const StanceShape s = ShapeOf(*this, m_stanceState == StanceState::Grapple ? StanceState::Stand : m_stanceState);
    ApplyStanceShape(s.height, s.step, s.radius, s.camera, s.lean);
    onModifyTransform->Invoke(ModifyTransformState::None);
}

void MovementController::PerformCrouch(bool force) {
    if (frozen) return;
    isCrouched = true;
    if (force && m_stanceState != StanceState::Crouch) {
        SetStanceState(StanceState::Crouch);
        InstantStanceTransition();
    }
    if (m_stanceState == StanceState::Crouch) {
        // In toggle mode a second press stands up again, but not while running. In hold mode
        // repeated calls end here without effect, which lets StanceHoldHandling call this every
        // frame.
        if (!m_isRunning && ModifiedStanceHold) {
            SetStanceState(StanceState::Stand);
            // Toggle mode: the request ends with the stand (a refused stand keeps it).
            if (m_stanceState == StanceState::Stand) isCrouched = false;
        }
        return;
    }
    SetStanceState(StanceState::Crouch);
    // SetStanceState does not touch stanceTransThresh, so it still describes the transition this
    // crouch interrupted. A crouch from a settled stance is free.
    if (stanceTransThresh) SetCurrentStamina(m_currentStamina - staminaLoss);
}

void MovementController::CancelCrouch() {
    if (frozen || ModifiedStanceHold || m_stanceState != StanceState::Crouch) return;
    SetStanceState(StanceState::Stand);
    isCrouched = false;
}

// Called each frame while the button is held, but acts only on the first: the counter goes from 0
// to 1 and blocks later frames until StanceHoldHandling resets it on release. Frozen frames count
// too, so a press begun while frozen has no effect until it is repeated.
void MovementController::PerformProne(bool ignoreSize) {
    if (!frozen && _proneHoldTicks == 0) {
        SetIsRunning(false);
        if (m_stanceState == StanceState::Prone) {
            SetStanceState(StanceState::Stand);
        } else if (!ignoreSize && onTopOfObject && !IsPronePossible()) {
            _proneHoldTicks += 1;
            GameplayUIManager::PulseIndicator(HudSymbolIndicatorType::CannotProne);
            if (OperatorInputsComponent* in = inputs()) {
                in->prone.canceled.Invoke(InputEventData{});
                in->prone.SetPressedSilently(false);
            }
        } else {
            if (stanceTransThresh) SetCurrentStamina(m_currentStamina - staminaLoss);
            // Done before the stance change so the animator has its BackProne value when the prone
            // events go out.
            CheckBackProne();
            SetStanceState(StanceState::Prone);
            weapons::WeaponController* wc = playerEntity ? playerEntity->weaponController.get() : nullptr;
            // Going prone while aiming lowers the weapon first; the flag and the zeroed timer
            // record that aiming was interrupted. A non-null wc implies a valid playerEntity.
            if (wc && wc->UseableIsPrepared()) {
                adsProneWaiting = true;
                proneADSTimer = 0;
                wc->Unprepare();
                playerEntity->SetBoolAnimator("Aiming", false, false, true, true);
            }
        }
    }
    _proneHoldTicks += 1;
}

void MovementController::CheckBackProne() {
    PlayerEntity* e = playerEntity.get();
    if (!e) return;
    // Casts backwards from the centre of mass if there is one, otherwise from the entity's own
    // position.
    const engine::Vector3 from = e->centerMass ? e->centerMass->transform().position() : transform().position();
    const bool hit = engine::Physics::Raycast(from, -transform().forward(), proneRaycastBack, proneLayermaskCheck,
                                              engine::QueryTriggerInteraction::Ignore);
    e->SetBoolAnimator("BackProne", hit, false, true, false);
}

bool MovementController::IsPronePossible() {
    engine::Transform& t = transform();
    // Both rays start one unit above the position, so proneGroundCheck must exceed 1 to reach
    // below the feet: 1.2 accepts ground up to 0.2 lower. Ground missing at either end, as at a
    // ledge, rules prone out.
    const engine::Vector3 up = t.position() + t.up();
    const engine::Vector3 down = -t.up();
    using Q = engine::QueryTriggerInteraction;
    const bool front =
        engine::Physics::Raycast(up + t.forward() * proneCheckDistance, down, proneGroundCheck, proneLayermaskCheck, Q::Ignore);
    const bool back =
        engine::Physics::Raycast(up - t.forward() * proneCheckDistance, down, proneGroundCheck, proneLayermaskCheck, Q::Ignore);
    return front && back;
}

void MovementController::CrouchInput(const InputEventData& /*data*/) {
    if (isGrappling) {
        StartGrappleRoll();
        if (OperatorInputsComponent* in = inputs()) in->crouch.ResetInput(false);
        CancelCrouch();
    }
    // The flag is read again after the roll has been started, so the same press goes on to crouch
    // only if isGrappling is no longer set.
    if (!_isSliding && !isGrappling && !_isKnockedOut) PerformCrouch(false);
}

void MovementController::CancelCrouchInput(const InputEventData& /*data*/) {
    if (!_isSliding && !isGrappling && !_isKnockedOut) CancelCrouch();
}

void MovementController::CancelProneInput(const InputEventData& /*data*/) {
    // Releasing the button ends prone only in hold mode; in toggle mode the release is ignored.
    if (frozen || ModifiedStanceHold || m_stanceState != StanceState::Prone) return;
    SetStanceState(StanceState::Stand);
    isProning = false;
}

void MovementController::StanceHoldHandling() {
    OperatorInputsComponent* in = inputs();
    // In toggle mode crouch changes only on presses (the listener); held or requested, the
    // per-frame call would flip it every frame.
    if (!ModifiedStanceHold) {
        if ((in && in->crouch.isPressed()) || isCrouched)
            PerformCrouch(false);
        else if (!onTopOfObject)
            CancelCrouch();
    }
    if (in && in->prone.isPressed())
        PerformProne(false);
    else
        _proneHoldTicks = 0;
}

void MovementController::ApplyStanceLimits() {
    PlayerEntity* e = playerEntity.get();
    weapons::WeaponController* wc = e ? e->weaponController.get() : nullptr;
    switch (m_stanceState) {
        case StanceState::Stand:
            if (!(isGrappleExiting && _isGrappleTransitioning)) {
                // The clamps move a fixed amount per call, independent of frame time. Coming from
                // prone at -40, yMaxClamp needs 40 calls to return to 0 and yMinClamp needs 80.
                yMaxClamp = engine::Mathf::MoveTowards(yMaxClamp, 0, 1);
                yMinClamp = engine::Mathf::MoveTowards(yMinClamp, 0, 0.5f);
            }
            // Standing gives a modifier only when sprinting is possible; reloading, a disabled
            // sprint or a missing entity sets it to 0.
            modifyStat = (SprintAllowed() && !disableSprint && !(wc && wc->IsReloading()) && e)
                             ? e->statReader.sprintStat->currentAmount()
                             : 0.0f;
            break;
        case StanceState::Crouch:
            yMaxClamp = 0;
            if (e) modifyStat = e->statReader.crouchStat->currentAmount();
            break;
        case StanceState::Prone:
            if (e) modifyStat = e->statReader.proneStat->currentAmount();
            // Fires the lean trigger once per change of selector rather than on every call.
            if (static_cast<float>(_leanSelector) != prevStanceLeanSelector) {
                if (e)
                    e->SetTriggerAnimator(_leanSelector < 0 ? "LeanLeft" : (_leanSelector == 0 ? "LeanExit" : "LeanRight"),
                                          false, true, false, false);
                prevStanceLeanSelector = static_cast<float>(_leanSelector);
            }
            // Both limits sink together by 0.5 per call down to -40, so the range between them is
            // closed while prone.
            yMinClamp = std::max(yMinClamp - 0.5f, -40.0f);
            yMaxClamp = yMinClamp;
            break;
        case StanceState::KnockedOut:
            yMaxClamp = 0;
            if (e) modifyStat = e->statReader.knockedOutStat->currentAmount();
            break;
        case StanceState::Grapple: break;
    }
}

}  // namespace quelmark::player
