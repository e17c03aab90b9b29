#pragma once
// The gadget kinds as the item holder and the operator see them: faces with virtual operations
// only. The holder sorts its items into these kinds, switches to them and calls what is here;
// the kinds themselves (their events, counts, routines and authored values) are the gadgets
// layer's (gadgets/held_gadgets.hpp), whose classes derive from these faces.

#include "core/services/gadget_interfaces.hpp"
#include "core/services/gadget_services.hpp"
#include "core/services/held_gadget_events.hpp"
#include "core/services/pickup_services.hpp"
#include "engine/physics.hpp"
#include "engine/routine.hpp"
#include "weapons/useable.hpp"

namespace quelmark {

// Every held item that is not a gun.
class Gadget : public Useable, public IGrabTaker {
public:
    // Raised when a use ends (a throw, a timed use, a build, a grapple).
    virtual UseCompleted& useCompletedEvent() = 0;
    // Tells a control bound to the gadget the current total at once.
    virtual void OnBindingButtonSetup() = 0;
    // Stops a use that runs over time, when the gadget allows it.
    virtual void Cancel() = 0;
};

// A gadget that is thrown (grenades, the drone).
class ThrowableGadget : public Gadget {};

// A gadget with a timed use.
class UtilityUseable : public Gadget {
public:
    // Starts the use.
    virtual void UseUtility() = 0;
    // Stops a running use without completing it.
    virtual void CancelUtility() = 0;
};

// The defuser: the round's objective carrier.
class EmpUtilities : public UtilityUseable, public IObjectiveUtility {
public:
    // A defusing the holder asked for runs.
    virtual bool isDefusing() const = 0;
};

// The build item: reinforces or tears down fortification zones of its kind.
class FortificationUseable : public Gadget {
public:
    // The kind of zone it works on.
    virtual Fortifications fortificationKind() const = 0;
    // Starts building or tearing down the hit zone; useCompletedEvent when done.
    virtual void InteractFortification(const engine::RaycastHit& hit) = 0;
    // Stops a build that may be cancelled and tells the holder.
    virtual void CancelBuilding() = 0;
};

// The grapple gadget.
class GrappleGadget : public Gadget {
public:
    // Turns the operator's camera towards the grapple target, deploys and completes the use.
    virtual engine::Routine MoveCamera(engine::Component* grappleComponent) = 0;
};

// An object placed by a gadget, as the item holder lists it.
class Placeable : public Entity {
public:
    // The identity of the gadget that placed it (none when unknown).
    virtual IdentityPtr PlacingGadgetId() const = 0;
    const char* typeName() const override { return "PlaceableBase"; }
};

}  // namespace quelmark
