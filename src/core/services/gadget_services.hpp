#pragma once
// What the match records, the in-process server and the layers below the gadgets need of
// gadgets and fortifications: the kinds of reinforceable spots and the fortification zone's face.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/event_manager.hpp"
#include "engine/gameobject.hpp"

namespace quelmark {

class ItemObject;

enum class Fortifications : int32_t { WINDOWBARRICADE = 0, WALLBARRICADE = 1, DOORBARRICADE = 2, HATCHBARRICADE = 3 };

// A fortification zone (the gadgets layer's zone implements it): the network code files its view
// among the fortification objects, the fortify control and the bots read its kind and state and
// claim it, the in-process server reads its kind and the blast's finishing step unbuilds it.
class IFortificationZone : public engine::Component {
public:
    // The kind of spot it reinforces.
    virtual Fortifications fortificationKind() const = 0;
    // Built up now; a build on a constructed zone tears it down.
    virtual bool isConstructed() const = 0;
    // A bot is working on it: players and other bots leave it alone.
    virtual bool isInAiUse() const = 0;
    virtual void SetInAiUse(bool value) = 0;
    // Shows the built (true) or unbuilt state on this client; handleDebris throws the
    // barricade's debris (a broken barricade, not one its builder took down).
    virtual void UpdateConstructionState(bool value, bool handleDebris) = 0;
};

// The bomb mode as the objective item sees it: the local player starts or stops planting or
// disabling the defuser. The bomb mode offers it as a service while it lives.
class IBombDefuseObjective {
public:
    virtual ~IBombDefuseObjective() = default;
    virtual void RequestDefusingBomb() = 0;
    virtual void CancelDefusingBomb() = 0;
};

// An object a player can pick up; Remove() is called when it is grabbed. WepGadgetId is the
// gadget item the pick-up gives (a weapon item of the catalogue).
class IGrabbable {
public:
    virtual ~IGrabbable() = default;
    virtual std::shared_ptr<ItemObject> WepGadgetId() const = 0;
    virtual void SetWepGadgetId(std::shared_ptr<ItemObject> item) = 0;
    virtual void Remove() = 0;
    virtual bool CanDisplayGrabPopup() = 0;
};

// Raised by the objective item when the local player has deployed the defuser.
class OnEmpBombPlantedEvent : public EventManager<OnEmpBombPlantedEvent> {};
// Raised by the objective item when the local player has disabled the defuser.
class OnEmpBombDefusedEvent : public EventManager<OnEmpBombDefusedEvent> {};

// Declares the faces above to the type registry.
void RegisterGadgetServiceTypes();

}  // namespace quelmark
