// The vault: the request, the probes that pick a landing point beyond or on top of the
// obstacle, the path test, and the timed movement along the authored curves with its cooldown.

#include <cmath>
#include <limits>
#include <span>

#include "core/services/hud_services.hpp"
#include "engine/log.hpp"
#include "engine/time.hpp"
#include "platform/audio_studio.hpp"
#include "player/camera_bridge.hpp"
#include "player/mantle_component.hpp"
#include "player/movement_controller.hpp"
#include "player/player_entity.hpp"
#include "player/vault_component.hpp"
#include "weapons/weapon_controller.hpp"

namespace quelmark::player {

namespace {

using Q = engine::QueryTriggerInteraction;

// Obstacles on this layer get their landing point from the hit normal, and VaultStep does not
// raise the arc to clear their top.
constexpr int kPenetrableLayer = 16;
constexpr const char* kDenySound = "event:/GenericDeny";

void PlayOnce(const std::string& path) {
    if (!path.empty()) platform::Audio().PlayOneShot(path, engine::Vector3{});
}

// The refusal the HUD shows for a stance that cannot vault.
void StanceRefusal(const char* text, int languageKey) {
    // The text needs a live HUD manager, while the indicator pulse is sent either way.
    if (GameplayUIManager* ui = GameplayUIManager::Find()) ui->OnShowCustomInfo(text, nullptr, 0, languageKey);
    GameplayUIManager::PulseIndicator(HudSymbolIndicatorType::CannotVault);
}

}  // namespace

void MovementController::ValidateVaultData() {
    // CheckVault reads this flag and refuses, so VaultStep does not evaluate an empty curve. With
    // both curves empty the log names only the transition.
    vaultDataMissing_ = vaultTransitionCurve.keys.empty() || vaultYIncreaseCurve.keys.empty();
    if (vaultDataMissing_)
        engine::Debug::LogErrorf("Movement controller on '{}': the vault {} curve is missing; vaults are refused",
                                 gameObject().GetName(), vaultTransitionCurve.keys.empty() ? "transition" : "arc");
}

void MovementController::PerformVault(const InputEventData& /*data*/) {
    // CheckVault both tests and starts the vault, so it has to stay last in this condition: a
    // grappling or knocked-out player must not reach it.
    if (isGrappling || isKnockedOut() || !CheckVault()) {
        PlayOnce(kDenySound);
        return;
    }
    PlayerEntity* e = playerEntity.get();
    // The vault is already running here, so a missing entity costs only the animation and the
    // weapon handling.
    if (!e) return;
    e->SetFPLayerWeightAnimator(4, 1);
    e->SetTriggerAnimator("IsVaulting", false, true, false, false);
    if (weapons::WeaponController* wc = e->weaponController.get()) wc->Unprepare();
    e->SetBoolAnimator("Aiming", false, false, true, true);
}

// Finds an obstacle, picks a landing point and, if nothing objects, starts the movement that
// VaultStep carries on. The frozen state, timer, cooldown and end points change only after the
// last refusal, so a false result leaves them as they were.
bool MovementController::CheckVault() {
    CameraBridge* bridge = cameraBridge.get();
    // The cooldown flag is set when a vault starts and stays set until the cooldown has run out,
    // so it covers the movement as well.
    if (_vaultOnCooldown || !bridge || isVaulting || vaultDataMissing_) return false;
    if (m_stanceState == StanceState::Prone) {
        StanceRefusal("Cannot vault while proning", 159);
        return false;
    }
    if (m_stanceState == StanceState::Crouch) {
        StanceRefusal("Cannot vault while crouching", 158);
        return false;
    }
    engine::CharacterController* cc = characterController.get();
    if (!cc) return false;
    PlayerEntity* e = playerEntity.get();
    engine::Transform* mass = (e && e->centerMass) ? &e->centerMass->transform() : nullptr;
    const float massHeight = mass ? mass->localPosition().y : 0.0f;

    const engine::Transform& ccT = cc->transform();
    // The offset is added in the controller's local space, so it turns with the player.
    const engine::Vector3 probe = ccT.TransformPoint(cc->center() + vaultHeightCheckOffset);
    const engine::Vector3 f = transform().forward();
    const engine::Vector3 back = probe - f * vaultCheckBackOffset;
    const float r = cc->radius();
    const engine::Transform& cam = bridge->transform();
    const engine::Vector3 camPos = cam.position();

    engine::RaycastHit hit;
    bool fromKnee = false;
    // The view ray picks what the player looks at. If it misses, a sphere of radius 0.5 is swept
    // from the centre of mass along the body's forward, which finds obstacles lower than the view.
    if (!engine::Physics::Raycast(camPos, cam.forward(), hit, vaultCheckDistance, vaultLayerMask)) {
        vaultKneeRay = engine::Ray{mass ? mass->position() : transform().position(), f};
        if (!engine::Physics::SphereCast(vaultKneeRay.origin, 0.5f, vaultKneeRay.direction, hit, vaultCheckDistance,
                                         vaultLayerMask))
            return false;
        fromKnee = true;
    }
    engine::GameObject* obstacle = hit.gameObject();
    if (!obstacle) return false;

    engine::Vector3 landing;
    if (obstacle->layer() == kObjectLayer) {
        auto* mantle = dynamic_cast<MantleComponent*>(mantleComponent.get());
        // The mantle gets the direction of whichever probe found the obstacle.
        const engine::Vector3 top = mantle ? mantle->RetrieveMantleEndPosition(fromKnee ? f : cam.forward())
                                           : engine::Vector3{};
        // A vector of practically zero length means there is no place to stand on top.
        if (top.sqrMagnitude() < 1e-10f) {
            GameplayUIManager::PulseIndicator(HudSymbolIndicatorType::CannotVault);
            return false;
        }
        // Landing points are raised to mass height here and lowered by half the capsule height
        // when stored. With a top at 1.0, a mass height of 0.9 and a capsule of 1.8, the stored
        // end is 1.0 again.
        landing = top + engine::Vector3{0, massHeight, 0};
        onTopOfObject = true;
    } else {
        // Taking the height of the back point makes the distance below purely horizontal, so a
        // high or low hit is not penalised.
        const engine::Vector3 reach{hit.point.x, back.y, hit.point.z};
        if ((reach - back).magnitude() > eligibleVaultDistanceThreshold) return false;
        float radius = 0.1f;
        engine::RaycastHit down;
        // A vault component takes precedence over the layer rules and also sets the radius of the
        // path test.
        if (const VaultComponent* vc = obstacle->GetComponent<VaultComponent>()) {
            landing = vc->RetrievePosition(transform().position());
            radius = vc->blockerCheckSize;
        } else if (obstacle->layer() == kPenetrableLayer) {
            // Steps through the obstacle against its surface normal. A capsule radius of 0.3 gives
            // 0.9 units, and ground is then sought up to 3 units below.
            const engine::Vector3 behind = hit.point - hit.normal * (2 * r + 0.3f);
            const bool ground =
                engine::Physics::Raycast(behind, engine::Vector3::down(), down, 3, vaultBlockerMask, Q::Ignore);
            landing = (ground ? down.point : behind) + engine::Vector3{0, massHeight, 0};
        } else {
            const engine::Vector3 ahead = camPos + f * (2 * r + 0.1f);
            // Starts at camera height beyond the obstacle. If no ground lies within 3 units, the
            // landing is derived from the hit point instead.
            if (engine::Physics::Raycast(ahead, engine::Vector3::down(), down, 3, vaultBlockerMask, Q::Ignore))
                landing = down.point + engine::Vector3{0, massHeight, 0};
            else
                landing = reach + f * (2 * r + 0.1f) - vaultHeightCheckOffset;
        }
        // A capsule from the camera to just above the landing must be free of blockers. Only the
        // count is used; the array is scratch space.
        const int blocked = engine::Physics::OverlapCapsule(camPos, landing + engine::Vector3{0, 0.3f, 0}, radius,
                                                            std::span<engine::Collider*>(vaultColliderAlloc),
                                                            vaultBlockerMask, Q::Ignore);
        if (blocked > 0) {
            GameplayUIManager::PulseIndicator(HudSymbolIndicatorType::CannotVault);
            return false;
        }
    }

    _vaultTransitionStartPoint = transform().position();
    _vaultTransitionEndPoint = landing - engine::Vector3{0, cc->height() * 0.5f, 0};
    // Over an obstacle the arc lifts the feet above its top by the capsule's radius.
    _vaultClearHeight = -std::numeric_limits<float>::infinity();
    if (!onTopOfObject && obstacle->layer() != kPenetrableLayer)
        if (engine::Collider* wall = hit.collider) _vaultClearHeight = wall->bounds().max().y + r;
    _vaultTransitionTimer = 0;
    Set_frozen(true);
    isVaulting = true;
    _vaultOnCooldown = true;
    PlayOnce(vaultReference);
    vaultEvent->Invoke();
    _leanHoldLock = false;
    _leanSelector = 0;
    onModifyTransform->Invoke(ModifyTransformState::Vault);
    return true;
}

void MovementController::VaultStep() {
    const float dt = engine::Time::deltaTime();
    if (isVaulting) {
        // Looks one frame ahead: with a duration of 1 and frames of 0.25, positions are set at 0,
        // 0.25 and 0.5, and the fourth call ends the vault. It also returns before the division
        // below when the duration is zero.
        if (_vaultTransitionTimer + dt >= vaultInSpeed) {
            _vaultOnCooldown = true;
            Set_frozen(false);
            isVaulting = false;
            onModifyTransform->Invoke(ModifyTransformState::None);
            return;
        }
        const float t = engine::Mathf::Clamp(_vaultTransitionTimer, 0.0f, vaultInSpeed) / vaultInSpeed;
        const float c = vaultTransitionCurve.Evaluate(t);
        float a = vaultYIncreaseCurve.Evaluate(t);
        const engine::Vector3 start = _vaultTransitionStartPoint;
        const engine::Vector3 end = _vaultTransitionEndPoint;
        float amount = 1;
        if (end.y >= start.y + vaultYArcThreshold && m_stanceState == StanceState::Stand) amount = vaultYIncreaseAmount;
        // The authored arc (its peak at the middle) is scaled up when it would not lift the
        // feet over the obstacle's top by the capsule's radius.
        const float peak = vaultYIncreaseCurve.Evaluate(0.5f) * 0.5f * amount;
        const float needed = _vaultClearHeight - end.y;
        // With an end height of 0, a clear height of 1.2 and a peak of 0.5, the amount grows 2.4
        // times and the middle lift becomes 1.2. The lower bound on the peak avoids dividing by
        // almost zero.
        if (std::isfinite(needed) && peak > 1e-4f && needed > peak) amount *= needed / peak;
        a *= amount;
        const float cc = engine::Mathf::Clamp01(c);
        // The height is measured from the end point, not blended from the start, so the goal is at
        // landing height from the first frame.
        const engine::Vector3 goal{start.x + (end.x - start.x) * cc, end.y + a * engine::Mathf::Clamp01(t),
                                   start.z + (end.z - start.z) * cc};
        engine::Transform& tr = transform();
        const engine::Vector3 now = tr.position();
        // Standing players close only part of the gap while the curve is low, which keeps that
        // height from being a jump: at 0.1 they cover 30 percent, from one third on all of it.
        tr.SetPosition(m_stanceState == StanceState::Stand ? now + (goal - now) * engine::Mathf::Clamp01(3 * c) : goal);
        _vaultTransitionTimer += dt;
        return;
    }
    // Reached only when no vault is moving, so the cooldown counts from the end of the movement.
    if (!_vaultOnCooldown) return;
    if (_vaultCooldownTimer >= vaultCooldown) {
        _vaultCooldownTimer = 0;
        _vaultOnCooldown = false;
    } else {
        _vaultCooldownTimer += dt;
    }
}

}  // namespace quelmark::player
