#pragma once
// The gadget kinds the item holder sorts and switches to, in their least form: a gadget's
// completion event, throwables, timed utilities with the defuser, the build item, the grapple
// gadget and objects placed by gadgets. The gadgets subsystem fills in their behaviour.

#include <memory>
#include <string>

#include "core/services/audio_services.hpp"
#include "core/services/gadget_interfaces.hpp"
#include "core/services/gadget_services.hpp"
#include "core/services/held_gadget_events.hpp"
#include "core/services/hud_services.hpp"
#include "core/services/pickup_services.hpp"
#include "engine/physics.hpp"
#include "engine/routine.hpp"
#include "weapons/useable.hpp"

namespace quelmark {

// The base of every held item that is not a gun: its per-instance events (made with the gadget
// and kept across pooling, so listeners stay), the ammunition count for the HUD button bound
// to it, the holder's arms animator, the refill when it goes back to the pool and a
// cancellation hook.
class Gadget : public Useable, public IGrabTaker {
public:
    UseCompleted useCompleted;
    ScreenEffectsEvent screenEffectsEvent;
    OnRemove onRemove;
    // Raised with the new (clamped) total, only when the holder is the local player's.
    engine::SerializableEvent<float> onAmmoChanged;
    // The use sound (the placement gadgets play it).
    GlobalFmodEvent useReference;
    // Whether a running use may still be cancelled; subclasses set and test it.
    bool allowCancellation = true;
    // The holder's first-person arms animator, taken at Initialize.
    engine::Ref<engine::Animator> armsAnimator;

    // True refills both counts (through the notifying setters) and clears reloading first.
    void SetAllowPooling(bool value) override;
    void SetCurrentAmmo(float value) override;
    void Initialize() override;
    // "Aiming" off on the holder, then the useable's unprepare event.
    void Unprepare() override;
    // Tells a control bound to the gadget the current total at once.
    virtual void OnBindingButtonSetup();
    // Nothing in the base; a use that runs over time stops when allowCancellation holds.
    virtual void Cancel() {}

    // Ends the use: raises useCompleted.
    void CompleteUse();
    // A placed object taken back: one charge more (clamped to the item's capacity).
    void TakeBackCharge() override { SetCurrentAmmo(currentAmmo() + 1); }
    // The player of the operator holding this gadget (0 without one).
    int32_t takerPlayerIDHash() const override;
    const char* typeName() const override { return "Gadget"; }
};

// A gadget that is thrown (grenades, the drone).
class ThrowableGadget : public Gadget {
public:
    float throwStrength = 10;
    const char* typeName() const override { return "ThrowableGadget"; }
};

// A gadget with a timed use, started by UseUtility.
class UtilityUseable : public Gadget {
public:
    // Seconds a use lasts; 0: the use ends when told (CompleteUse).
    float useTime = 0;
    bool isUsing = false;
    // Starts the timed use.
    virtual void UseUtility();
    // Stops a running use without completing it.
    virtual void CancelUtility();
    void OnDisable() override;
    const char* typeName() const override { return "UtilityUseable"; }

protected:
    engine::RoutineHandle useRoutine_;
};

// The defuser: the round's objective carrier. Using it asks the bomb mode to start planting
// or disabling; letting go of the control stops it.
class EmpUtilities : public UtilityUseable, public IObjectiveUtility {
public:
    bool m_isDefusing = false;
    bool objectiveHeld = true;
    bool primaryAllowed = false;

    bool hasObjective() const override { return objectiveHeld; }
    bool allowPrimary() const override { return primaryAllowed; }
    void Drop() override { objectiveHeld = false; }

    // Starts defusing: the bomb mode's RequestDefusingBomb.
    void UseUtility() override;
    // The control was let go: the bomb mode's CancelDefusingBomb when defusing.
    void OnRelease() override;
    void CancelUtility() override;
    // The bomb mode tells the carrier that the defuser is down / disabled: the events are
    // raised and the use completes.
    void BombPlanted();
    void BombDefused();
    const char* typeName() const override { return "EmpUtilities"; }
};

// The build item: reinforces or tears down fortification zones.
class FortificationUseable : public Gadget {
public:
    Fortifications fortification = Fortifications::WINDOWBARRICADE;
    // Seconds a build takes.
    float buildTime = 1;
    bool cancellable = true;
    bool isBuilding = false;
    // The zone being worked on, or none.
    engine::Ref<engine::Component> buildingZone;

    // Starts building or tearing down the hit zone over the build time; useCompleted when done.
    virtual void InteractFortification(const engine::RaycastHit& hit);
    // When cancellable: stops the build and tells the holder (CompletedBuilding).
    virtual void CancelBuilding();
    const char* typeName() const override { return "FortificationUseable"; }

private:
    engine::RoutineHandle buildRoutine_;
};

// The grapple gadget.
class GrappleGadget : public Gadget {
public:
    float yLerpToLow = 10;
    float yLerpToHigh = 10;
    float turnSpeed = 90;
    // Pitches the operator's camera towards the grapple target, fires "GrappleDeploy" and the
    // gadget, unfreezes the operator a second later and completes the use.
    engine::Routine MoveCamera(engine::Component* grappleComponent);
    const char* typeName() const override { return "GrappleGadget"; }
};

// An object placed by a gadget, as the item holder lists it (the gadgets' Placeable derives
// from it).
class Placeable : public Entity {
public:
    // The identity of the gadget that placed it.
    IdentityPtr WepGadgetId;
    const char* typeName() const override { return "PlaceableBase"; }
};

}  // namespace quelmark
