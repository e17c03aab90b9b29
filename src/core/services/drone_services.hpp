#pragma once
// What the drones need of their neighbours until those land: the drone's named controls, the
// thrown-object hook the drone gadget calls for an object without a rigid body and the marker
// interfaces of the drones.

#include <string>
#include <vector>

#include "core/services/controller_interfaces.hpp"
#include "core/services/input_controls.hpp"
#include "engine/math.hpp"

namespace quelmark {

// An object thrown without a rigid body: the drone gadget hands it the points of its aim line
// and its throw strength (x 0.3) and the object flies them itself.
class INonRigidbodyThrowable {
public:
    virtual ~INonRigidbodyThrowable() = default;
    virtual void DoThrow(std::vector<engine::Vector3> positions, float throwSpeed) = 0;
};

// Marks the drones among the controllables.
class IDroneController : public virtual IController {
public:
    ~IDroneController() override = default;
};

// Marks the drones that are gadgets of their own (the dashing drone).
class IGadgetDrone {
public:
    virtual ~IGadgetDrone() = default;
};

// The drone's named controls.
class DroneInputsComponent : public InputControlComponent {
public:
    DroneInputsComponent();

    InputControlButton droneZoom{"DroneZoom", engine::KeyCode::Mouse1};
    InputControlButton droneJump{"DroneJump", engine::KeyCode::Space};
    InputControlButton droneScan{"Scan", engine::KeyCode::U};
    InputControlButton switchDroneToOperator{"SwitchDroneToOperator", engine::KeyCode::Alpha5};
    InputControlButton leftArrow{"DroneLeftArrow", engine::KeyCode::LeftArrow};
    InputControlButton rightArrow{"DroneRightArrow", engine::KeyCode::RightArrow};
    InputControlAxis3D droneMove{"DroneMove", engine::KeyCode::W, engine::KeyCode::S, engine::KeyCode::A,
                                 engine::KeyCode::D};

    const char* typeName() const override { return "DroneInputsComponent"; }
};

// Declares the types above to the type registry (called by RegisterCoreTypes).
void RegisterDroneServiceTypes();

}  // namespace quelmark
