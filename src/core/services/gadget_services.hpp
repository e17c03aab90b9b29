#pragma once
// What the match records and the in-process server need of gadgets and fortifications until
// that subsystem lands: the kinds of reinforceable spots and the fortification zone that names
// its kind.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/event_manager.hpp"
#include "core/services/offline_attach.hpp"
#include "engine/gameobject.hpp"

namespace quelmark {

class ItemObject;

enum class Fortifications : int32_t { WINDOWBARRICADE = 0, WALLBARRICADE = 1, DOORBARRICADE = 2, HATCHBARRICADE = 3 };

// A fortification zone: the network code files its view among the fortification objects.
class IFortificationZone {
public:
    virtual ~IFortificationZone() = default;
    // Shows the built (true) or unbuilt state on this client; handleDebris throws the
    // barricade's debris (a broken barricade, not one its builder took down).
    virtual void UpdateConstructionState(bool value, bool handleDebris) = 0;
};

// A reinforceable spot; offline it carries the fortification's authority and its health.
class FortificationZone : public engine::Component, public IFortificationZone, public IAttachOfflineComponent {
public:
    Fortifications fortification = Fortifications::WINDOWBARRICADE;
    // Built up now; a build on a constructed zone tears it down.
    bool constructed = false;
    // A bot is working on it: players and other bots leave it alone.
    bool inAiUse = false;

    void UpdateConstructionState(bool value, bool /*handleDebris*/) override { constructed = value; }
    std::vector<std::string> GetTypesToAttach() override {
        return {"OfflineFortification", "OfflineFortificationHitable"};
    }
    const char* typeName() const override { return "FortificationZone"; }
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

// Declares the stand-ins above to the type registry.
void RegisterGadgetServiceTypes();

}  // namespace quelmark
