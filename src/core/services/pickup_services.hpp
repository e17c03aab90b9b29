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
#include "engine/routine.hpp"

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

// Something in the world the operator can use by looking at it.
class BasicInteractable : public engine::Component {
public:
    // Seconds the grab animation takes before the holder gets the object.
    float grabTime = 0.5f;
    // True when the pick-up starts. The receiver must be a component (it is held by reference
    // while the grab runs).
    virtual bool PickUp(IPickupReceiver& receiver) = 0;
    bool pickingUp() const { return grabRoutine_.running(); }
    const char* typeName() const override { return "BasicInteractable"; }

protected:
    // Hands the object over (Give) after grabTime while the receiver lives, then destroys
    // this object. False while a grab runs or when the receiver is not a component.
    bool StartGrab(IPickupReceiver& receiver);
    virtual void Give(IPickupReceiver& receiver) = 0;
    engine::RoutineHandle grabRoutine_;
};

// A dropped item: picking it up mounts the item with its attachments and ammunition.
class PickupItem : public BasicInteractable {
public:
    std::shared_ptr<ItemObject> item;
    std::vector<std::shared_ptr<backend::AttachmentObject>> attachments;
    // Above 0: the rounds the item comes with.
    int32_t ammoOverride = 0;
    bool PickUp(IPickupReceiver& receiver) override;
    const char* typeName() const override { return "PickupItem"; }

protected:
    void Give(IPickupReceiver& receiver) override;
};

// Attachments lying in the world: picking them up fits them to the held gun.
class PickupAttachment : public BasicInteractable {
public:
    std::vector<std::shared_ptr<backend::AttachmentObject>> attachments;
    bool PickUp(IPickupReceiver& receiver) override;
    const char* typeName() const override { return "PickupAttachment"; }

protected:
    void Give(IPickupReceiver& receiver) override;
};

// The take-back side of an object a gadget placed.
class Grabbable : public engine::Component {
public:
    // The catalogue entry of the gadget that placed the object.
    IdentityPtr WepGadgetId;
    // The player who placed it (0: anyone may take it).
    int32_t ownerPlayerIDHash = 0;
    float grabTime = 0.5f;
    // The object's own removal (its IGrabbable); none: the object is destroyed here.
    engine::Ref<engine::Component> ownerIGrabbable;

    // Starts the grab when none runs and the caller may take it: the asking player
    // (playerIDHash, or the gadget's own player when it is 0) must be the one who placed it.
    // After grabTime the gadget gets one charge back and the object is removed.
    bool Remove(IGrabTaker& gadget, int32_t playerIDHash);
    bool grabInProgress() const { return grabRoutine_.running(); }
    const char* typeName() const override { return "Grabbable"; }

private:
    engine::RoutineHandle grabRoutine_;
};

// Reflection of the pick-ups and the take-back, so map and prefab data can place them.
void RegisterPickupServiceTypes();

}  // namespace quelmark
