#pragma once
// The dashing drone: for cooldownForDashing seconds it drives straight ahead with a higher
// acceleration and top speed; when the nose probe meets something on the way it sets off one
// explosion at the probe's end through its detonation component (evaluated there at once) and
// the dash stops pushing.
// A new dash starts only once the previous routine has ended, hit or not.

#include "core/services/drone_services.hpp"
#include "core/services/detonation_services.hpp"
#include "player/drone_controller.hpp"

namespace quelmark::player {

class RhinoDrone : public DroneController, public IGadgetDrone {
public:
    // The drone's explosive (a component implementing IDetonation); found on the object when empty.
    engine::Ref<engine::Component> detonationComponent;
    IDetonation* detonation() const { return dynamic_cast<IDetonation*>(detonationComponent.get()); }
    engine::Ref<engine::Transform> offsetForDashTransform;
    float offsetForDashLineCast = 0.2f;
    uint32_t maskToDetectDashHit = 0;
    float radiusForDashDetonation = 0.5f;
    float cooldownForDashing = 2;
    float dashAcceleration = 2;
    float maxSpeedModifierForDashing = 5;
    bool isDashing = false;
    engine::RoutineHandle cachedDashingRoutine;

    // Starts a dash unless one runs.
    void Dash();
    bool dashRunning() const { return cachedDashingRoutine.running(); }

    void OnValidate() override;
    void Awake() override;
    void OnDisable() override;
    void DisposeObject() override;
    void MovementUpdate() override;

    const char* typeName() const override { return "RhinoDrone"; }

private:
    engine::Routine DashRoutine();
    void FindDetonation();
    void StopDash();
};

void RegisterRhinoDroneTypes();

}  // namespace quelmark::player
