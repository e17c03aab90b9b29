#pragma once
// What the drones need of their neighbours until those land: the thrown-object hook the drone
// gadget calls for an object without a rigid body and the marker interfaces of the drones.

#include <string>
#include <vector>

#include "core/services/controller_interfaces.hpp"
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

}  // namespace quelmark
