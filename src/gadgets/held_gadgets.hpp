#pragma once
// The held gadget kinds: a gadget's per-instance events (made with the gadget and kept across
// pooling, so listeners stay), the ammunition count for the HUD button bound to it, the
// holder's arms animator, the refill when it goes back to the pool and a cancellation hook;
// throwables (the build item is in gadgets/fortification/, the utilities, the defuser and the grapple gadget are in
// gadgets/utilities/utility_gadgets.hpp). Each kind implements its face of
// weapons/gadget_kinds.hpp, which the item holder calls; the base behaviour is shared through
// GadgetOf, one per face.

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

// The build item is in gadgets/fortification/fortification_useable.hpp.

extern template class GadgetOf<quelmark::Gadget>;
extern template class GadgetOf<quelmark::ThrowableGadget>;
extern template class GadgetOf<quelmark::UtilityUseable>;
extern template class GadgetOf<quelmark::EmpUtilities>;
extern template class GadgetOf<quelmark::FortificationUseable>;
extern template class GadgetOf<quelmark::GrappleGadget>;

// Declares the held gadget kinds, the throwables among them, to the type registry
// (RegisterGadgetTypes calls it).
void RegisterHeldGadgetTypes();

}  // namespace quelmark::gadgets
