#pragma once
// What the operator's item holder picks up: world interactables (a dropped item with its
// attachments and ammunition, a set of attachments) and objects the operator's own gadgets
// placed, which it takes back for a charge. Each grab waits for the grab animation before the
// holder or the gadget gets what it takes.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/identity_type.hpp"
#include "engine/gameobject.hpp"

namespace quelmark {

class ItemObject;
namespace backend {
class AttachmentObject;
}

// The holder side of a pick-up: the item to mount (then drawn) with its attachments and
// ammunition, or attachments for the held gun.
class IPickupReceiver {
public:
    virtual ~IPickupReceiver() = default;
    virtual void PickUpItem(std::shared_ptr<ItemObject> item,
                            const std::vector<std::shared_ptr<backend::AttachmentObject>>& attachments,
                            int32_t ammoOverride) = 0;
    virtual void PickupAttachment(const std::vector<std::shared_ptr<backend::AttachmentObject>>& attachments) = 0;
};

// A gadget that takes one of its placed objects back: one charge more.
class IGrabTaker {
public:
    virtual ~IGrabTaker() = default;
    virtual void TakeBackCharge() = 0;
    // The player whose gadget this is (0: unknown).
    virtual int32_t takerPlayerIDHash() const = 0;
};

// Something in the world the operator can use by looking at it (gadgets/pickups/pickups.hpp
// holds the real kinds). A plain interactable hands nothing over.
class BasicInteractable : public engine::Component {
public:
    // True when the pick-up starts. The receiver is the operator's item holder (a component).
    virtual bool PickUp(IPickupReceiver& /*receiver*/) { return false; }
    virtual bool pickingUp() const { return false; }
    const char* typeName() const override { return "BasicInteractable"; }
};

// A dropped item: picking it up mounts the item with its attachments and ammunition.
class PickupItem : public BasicInteractable {};

// Attachments lying in the world: picking them up fits them to the held gun.
class PickupAttachment : public BasicInteractable {};

// The take-back handle of an object a gadget placed.
class Grabbable : public engine::Component {
public:
    // The catalogue entry of the gadget that placed the object (none when unknown).
    virtual IdentityPtr WepGadgetId() const = 0;
    // Starts the grab by the holder of the gadget when none runs and this client may take
    // the object; after the grab the gadget gets one charge back and the object is removed.
    virtual bool Remove(IGrabTaker& gadget, int32_t playerIDHash) = 0;
    virtual bool grabInProgress() const = 0;
};

// What programs without the gadget types build where a template names the grab handle
// ("GrabbableBase"): nothing can be taken through it.
class GrabbableFace final : public Grabbable {
public:
    IdentityPtr WepGadgetId() const override { return nullptr; }
    bool Remove(IGrabTaker& /*gadget*/, int32_t /*playerIDHash*/) override { return false; }
    bool grabInProgress() const override { return false; }
    const char* typeName() const override { return "GrabbableBase"; }
};

}  // namespace quelmark
