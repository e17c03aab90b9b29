#pragma once
// What the item holder asks of gadget items by kind: the objective carrier, the operator's
// ability, the drone, items that can leave the hand (detached) and passive gadgets shown on
// the body. Items implement them beside their `Useable` base.

namespace quelmark {

// An item that carries the round's objective (the defuser).
class IObjectiveUtility {
public:
    virtual ~IObjectiveUtility() = default;
    // The carrier holds its objective now.
    virtual bool hasObjective() const = 0;
    // The primary gun may be drawn while the objective is carried.
    virtual bool allowPrimary() const = 0;
    virtual void Drop() = 0;
};

// The operator's own ability item.
class IOperatorAbility {
public:
    virtual ~IOperatorAbility() = default;
};

// An item that deploys a drone.
class IDroneUtility {
public:
    virtual ~IDroneUtility() = default;
};

// An item whose model can leave the hand (thrown or placed).
class IGadgetDetachable {
public:
    virtual ~IGadgetDetachable() = default;
    virtual bool IsDetached() const = 0;
};

// A gadget shown holstered on the body while another item is in hand.
class IPassiveGadget {
public:
    virtual ~IPassiveGadget() = default;
};

}  // namespace quelmark
