#include "player/rhino_drone.hpp"

#include <cmath>

#include "core/services/animation_audio_proxy.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "net/replication/modifiers.hpp"

namespace quelmark::player {

void RhinoDrone::OnValidate() {
    DroneController::OnValidate();
    if (!detonationComponent) detonationComponent = GetComponent<DetonationComponent>();
}

void RhinoDrone::Awake() {
    if (!detonationComponent) detonationComponent = GetComponent<DetonationComponent>();
    DroneController::Awake();
}

void RhinoDrone::Dash() {
    if (cachedDashingRoutine.running()) return;
    cachedDashingRoutine = StartRoutine(DashRoutine());
}

engine::Routine RhinoDrone::DashRoutine() {
    isDashing = true;
    float timer = 0;
    while (timer < cooldownForDashing) {
        co_await engine::NextFrame{};
        timer += engine::Time::deltaTime();
        if (!isDashing) continue;
        engine::Transform* nose = offsetForDashTransform.get();
        if (!nose) continue;
        const engine::Vector3 start = nose->position();
        const engine::Vector3 end = start + nose->forward() * offsetForDashLineCast;
        if (!engine::Physics::Linecast(start, end, maskToDetectDashHit)) continue;
        if (DetonationComponent* d = detonationComponent.get())
            d->ExplosionImpact(Modifiers::Shorten(end), radiusForDashDetonation);
        isDashing = false;
    }
    isDashing = false;
    cachedDashingRoutine = engine::RoutineHandle();
}

void RhinoDrone::StopDash() {
    if (cachedDashingRoutine.running()) StopRoutine(cachedDashingRoutine);
    cachedDashingRoutine = engine::RoutineHandle();
    isDashing = false;
}

void RhinoDrone::OnDisable() {
    DroneController::OnDisable();
    StopDash();
}

void RhinoDrone::DisposeObject() {
    DroneController::DisposeObject();
    StopDash();
}

void RhinoDrone::MovementUpdate() {
    const float dt = engine::Time::deltaTime();
    const engine::Vector2 m = moveInput();
    const bool stickIdle = m.sqrMagnitude() < 1e-10f;
    const bool used = isCurrentlyUsedAndMine();
    AnimationEventAudioProxy* audio = audioProxy.get();
    if (!_isGrounded || !used || stickIdle) {
        currentSpeed = std::max(currentSpeed - 0.5f * accelerationSpeed * dt, 0.0f);
        if (audio) audio->StopAudio("Move");
    }
    if (_isGrounded && used && PlayerState::CurrentPlayerState != PlayerStates::Frozen) {
        float acceleration = accelerationSpeed;
        float d = std::fabs(m.y) > std::fabs(m.x) ? m.y : m.x;
        float top = maxSpeed;
        float forwardWeight = m.y;
        if (isDashing) {
            acceleration += dashAcceleration;
            d = 1;
            top = maxSpeedModifierForDashing;
            forwardWeight = 1;
        }
        currentSpeed = engine::Mathf::Clamp(currentSpeed + std::fabs(d * acceleration * dt), 0.0f, top);
        lastFrameDirection = transform().forward() * forwardWeight + (transform().right() * m.x) * leftRightSpeedDecrease;
        ProjectDirectionOnGround();
    }
    if (used && _isGrounded && !stickIdle && audio) audio->AnimEvent("Move", true);
    ApplyDrive();
}

}  // namespace quelmark::player

QM_REFLECT(QmRhinoDrone) {
    using T = quelmark::player::RhinoDrone;
    quelmark::Replicated<T> replicated(engine::reflect::Type<T>("RhinoDrone")
                                           .Base<quelmark::player::DroneController>()
                                           .Field("detonationComponent", &T::detonationComponent)
                                           .Field("offsetForDashTransform", &T::offsetForDashTransform)
                                           .Field("offsetForDashLineCast", &T::offsetForDashLineCast)
                                           .Field("maskToDetectDashHit", &T::maskToDetectDashHit)
                                           .Field("radiusForDashDetonation", &T::radiusForDashDetonation)
                                           .Field("cooldownForDashing", &T::cooldownForDashing)
                                           .Field("dashAcceleration", &T::dashAcceleration)
                                           .Field("maxSpeedModifierForDashing", &T::maxSpeedModifierForDashing)
                                           .Method("Dash", &T::Dash));
    quelmark::player::RegisterNetworkedControllerValues<T, quelmark::player::DroneStateData>(replicated);
    replicated.RemoteMethod("Remove", &T::Remove);
}

namespace quelmark::player {
void RegisterRhinoDroneTypes() { QmReflect_QmRhinoDrone(); }
}  // namespace quelmark::player
