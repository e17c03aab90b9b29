/*
 * Adds a timed dash to the drone controller. Dash starts a routine that raises isDashing and
 * probes ahead of the nose each frame, while MovementUpdate reads that flag to choose acceleration
 * and top speed. The routine's handle doubles as the cooldown, because it stays running after a
 * hit has already lowered the flag. Disabling or disposing the drone clears both together.
 */
#include "player/rhino_drone.hpp"

#include <cmath>
#include <limits>

#include "engine/reflect.hpp"
#include "engine/time.hpp"

namespace quelmark::player {

void RhinoDrone::OnValidate() {
    DroneController::OnValidate();
    FindDetonation();
}

// The explosive is looked up before the base wakes, so it is already set for whatever the base's
// Awake triggers.
void RhinoDrone::Awake() {
    FindDetonation();
    DroneController::Awake();
}

// detonation() is also null when the assigned component does not implement IDetonation, so such a
// component is replaced by one found on the object.
void RhinoDrone::FindDetonation() {
    if (detonation()) return;
    if (auto* found = GetComponent<IDetonation>()) detonationComponent = engine::Ref<engine::Component>(dynamic_cast<engine::Component*>(found));
}

void RhinoDrone::Dash() {
    if (cachedDashingRoutine.running()) return;
    cachedDashingRoutine = StartRoutine(DashRoutine());
}

// With a cooldown of 2 and a hit after 0.5 seconds, the push ends at 0.5 but the loop counts on to
// 2.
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
        // The explosion is centred on the probe's end, not on the point of contact. Without a
        // detonation component the dash still ends here.
        if (IDetonation* d = detonation()) d->EvaluateExplosion(end, radiusForDashDetonation);
        isDashing = false;
    }
    isDashing = false;
    cachedDashingRoutine = engine::RoutineHandle();
}

// Stopping the routine skips its last lines, so the handle and the flag are reset here instead.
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
    // No cap while the speed decays: a dash that ends in the air keeps its speed until the
    // drone is grounded again.
    DriveStep(std::numeric_limits<float>::infinity(), accelerationSpeed + (isDashing ? dashAcceleration : 0),
              isDashing ? maxSpeedModifierForDashing : maxSpeed, isDashing);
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
    quelmark::player::RegisterDroneValues<T>(replicated);
}

namespace quelmark::player {
void RegisterRhinoDroneTypes() { QmReflect_QmRhinoDrone(); }
}  // namespace quelmark::player
