#pragma once
// The held gadget kinds: a gadget's per-instance events (made with the gadget and kept across
// pooling, so listeners stay), the ammunition count for the HUD button bound to it, the
// holder's arms animator, the refill when it goes back to the pool and a cancellation hook;
// throwables, timed utilities with the defuser, the build item and the grapple gadget. Each
// kind implements its face of weapons/gadget_kinds.hpp, which the item holder calls; the base
// behaviour is shared through GadgetOf and UtilityUseableOf, one per face.

#include <memory>

#include "core/services/audio_services.hpp"
#include "core/services/gadget_interfaces.hpp"
#include "core/services/gadget_services.hpp"
#include "core/services/held_gadget_events.hpp"
#include "core/services/hud_services.hpp"
#include "engine/physics.hpp"
#include "engine/routine.hpp"
#include "weapons/gadget_kinds.hpp"

namespace quelmark::gadgets {

// The gadget base on the face Face (a kind of weapons/gadget_kinds.hpp).
template <class Face>
class GadgetOf : public Face {
public:
    UseCompleted useCompleted;
    ScreenEffectsEvent screenEffectsEvent;
    quelmark::OnRemove onRemove;
    // Raised with the new (clamped) total, only when the holder is the local player's.
    engine::SerializableEvent<float> onAmmoChanged;
    // The use sound (the placement gadgets play it).
    GlobalFmodEvent useReference;
    // Whether a running use may still be cancelled; subclasses set and test it.
    bool allowCancellation = true;
    // The holder's first-person arms animator, taken at Initialize.
    engine::Ref<engine::Animator> armsAnimator;

    UseCompleted& useCompletedEvent() override { return useCompleted; }
    // True refills both counts (through the notifying setters) and clears reloading first.
    void SetAllowPooling(bool value) override;
    void SetCurrentAmmo(float value) override;
    void Initialize() override;
    // "Aiming" off on the holder, then the useable's unprepare event.
    void Unprepare() override;
    void OnBindingButtonSetup() override;
    // Nothing in the base; a use that runs over time stops when allowCancellation holds.
    void Cancel() override {}

    // Ends the use: raises useCompleted.
    void CompleteUse();
    // A placed object taken back: one charge more (clamped to the item's capacity).
    void TakeBackCharge() override { SetCurrentAmmo(this->currentAmmo() + 1); }
    // The player of the operator holding this gadget (0 without one).
    int32_t takerPlayerIDHash() const override;
};

class Gadget : public GadgetOf<quelmark::Gadget> {
public:
    const char* typeName() const override { return "Gadget"; }
};

// The throwables (ThrowableGadget and its family) are in gadgets/throwables/.

// A gadget with a timed use, started by UseUtility.
template <class Face>
class UtilityUseableOf : public GadgetOf<Face> {
public:
    // Seconds a use lasts; 0: the use ends when told (CompleteUse).
    float useTime = 0;
    bool isUsing = false;
    // Starts the timed use.
    void UseUtility() override;
    // Stops a running use without completing it.
    void CancelUtility() override;
    void OnDisable() override;

protected:
    engine::RoutineHandle useRoutine_;
};

class UtilityUseable : public UtilityUseableOf<quelmark::UtilityUseable> {
public:
    const char* typeName() const override { return "UtilityUseable"; }
};

// The defuser: the round's objective carrier. Using it asks the bomb mode to start planting
// or disabling; letting go of the control stops it.
class EmpUtilities : public UtilityUseableOf<quelmark::EmpUtilities> {
public:
    bool m_isDefusing = false;
    bool objectiveHeld = true;
    bool primaryAllowed = false;

    bool isDefusing() const override { return m_isDefusing; }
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
class FortificationUseable : public GadgetOf<quelmark::FortificationUseable> {
public:
    Fortifications fortification = Fortifications::WINDOWBARRICADE;
    // Seconds a build takes.
    float buildTime = 1;
    bool cancellable = true;
    bool isBuilding = false;
    // The zone being worked on, or none.
    engine::Ref<engine::Component> buildingZone;

    Fortifications fortificationKind() const override { return fortification; }
    // Starts building or tearing down the hit zone over the build time; useCompleted when done.
    void InteractFortification(const engine::RaycastHit& hit) override;
    // When cancellable: stops the build and tells the holder (CompletedBuilding).
    void CancelBuilding() override;
    const char* typeName() const override { return "FortificationUseable"; }

private:
    engine::RoutineHandle buildRoutine_;
};

// The grapple gadget.
class GrappleGadget : public GadgetOf<quelmark::GrappleGadget> {
public:
    float yLerpToLow = 10;
    float yLerpToHigh = 10;
    float turnSpeed = 90;
    // Pitches the operator's camera towards the grapple target, fires "GrappleDeploy" and the
    // gadget, unfreezes the operator a second later and completes the use.
    engine::Routine MoveCamera(engine::Component* grappleComponent) override;
    const char* typeName() const override { return "GrappleGadget"; }
};

extern template class GadgetOf<quelmark::Gadget>;
extern template class GadgetOf<quelmark::ThrowableGadget>;
extern template class GadgetOf<quelmark::UtilityUseable>;
extern template class GadgetOf<quelmark::EmpUtilities>;
extern template class GadgetOf<quelmark::FortificationUseable>;
extern template class GadgetOf<quelmark::GrappleGadget>;
extern template class UtilityUseableOf<quelmark::UtilityUseable>;
extern template class UtilityUseableOf<quelmark::EmpUtilities>;

// Declares the held gadget kinds, the throwables among them, to the type registry
// (RegisterGadgetTypes calls it).
void RegisterHeldGadgetTypes();

}  // namespace quelmark::gadgets
