#pragma once
// World objects a player takes: item pickups (an item with attachments and ammunition),
// attachment pickups (attachments that fit the gun in hand), ammunition boxes that refill a
// player walking into them, the grab handle that takes a deployed gadget back for a charge,
// and a spawner that places an item's model. The operator's item holder casts the interaction
// ray and calls PickUp and Remove (weapons/weapon_pickups.cpp); a pickup waits for the grab
// animation before the holder gets what it takes.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/entity.hpp"
#include "core/event_manager.hpp"
#include "core/identity_type.hpp"
#include "core/services/disposable_component.hpp"
#include "core/services/pickup_services.hpp"
#include "engine/gameobject.hpp"
#include "engine/routine.hpp"
#include "gadgets/view_links.hpp"
#include "net/replication/network_view.hpp"

namespace quelmark {
class ItemObject;
namespace backend {
class AttachmentObject;
}
}  // namespace quelmark

namespace quelmark::gadgets {

// Raised when an interactable is used.
class BasicInteractEvent : public EventManager<BasicInteractEvent> {};

// The interactable base on the face Face (one of core/services/pickup_services.hpp).
template <class Face>
class InteractableOf : public Face {
public:
    // The object deactivates after its first use.
    bool interactOnce = true;
    BasicInteractEvent interactEvent;
    void InteractTrigger() { interactEvent.Invoke(); }
};

class BasicInteractable : public InteractableOf<quelmark::BasicInteractable> {
public:
    const char* typeName() const override { return "BasicInteractable"; }
};

// A pickup that hands over after the grab animation, on the face Face.
template <class Face>
class PickupOf : public InteractableOf<Face> {
public:
    bool isPickingUp = false;
    float grabAnimLength = 0.25f;

    void OnEnable() override { isPickingUp = false; }
    void OnDisable() override { this->StopAllRoutines(); }
    bool pickingUp() const override { return isPickingUp; }

protected:
    // The grab animation on the holder's player, then, grabAnimLength later and while the
    // receiver lives, Give; the event is raised and a one-use pickup deactivates.
    void StartGrab(engine::Component& receiver);
    virtual void Give(IPickupReceiver& receiver) = 0;

private:
    engine::Routine PickUpDelay(engine::Ref<engine::Component> controller);
};

class PickupItem : public PickupOf<quelmark::PickupItem> {
public:
    std::shared_ptr<ItemObject> Item;
    std::vector<std::shared_ptr<backend::AttachmentObject>> attachmentObjects;
    // Above 0: the rounds the granted item comes with.
    int32_t overrideAmmo = 0;

    // False while a pickup runs, without an item, or when the holder already owns the item
    // (it switches to it and the pickup stays); true when the grab started.
    bool PickUp(IPickupReceiver& controller) override;
    const char* typeName() const override { return "PickupItem"; }

protected:
    void Give(IPickupReceiver& receiver) override;
};

class PickupAttachment : public PickupOf<quelmark::PickupAttachment> {
public:
    std::vector<std::shared_ptr<backend::AttachmentObject>> attachments;

    // False while a pickup runs or when no attachment has offsets for the gun in hand; else
    // the gun's recoil returns to its baselines and the grab starts.
    bool PickUp(IPickupReceiver& controller) override;
    const char* typeName() const override { return "PickupAttachment"; }

protected:
    void Give(IPickupReceiver& receiver) override;
};

// The ammunition box of a networked object: a player entering its trigger while it is shown
// hides it on every client ("DisableAmmoBox" to all) and, for this client's own player or a
// bot it maintains, refills every item to its total. A box shows again cooldown seconds after
// the last hide: one cooldown per box, restarted by each call.
class AmmoPickup : public engine::Component, public IDisposableComponent {
public:
    engine::Ref<engine::GameObject> ammoIndicatorObject;
    float cooldown = 5;
    engine::Ref<NetworkView> view;

    void Awake() override;
    void OnDestroy() override { links_.Leave(); }
    void OnDisable() override;
    void OnTriggerEnter(engine::Collider* other) override;
    // A remote call any client may send.
    void DisableAmmoBox();
    void ObjectInstantiated(const NetworkHashtable& instantiationData) override;
    void DisposeObject() override;
    bool available() const;
    const char* typeName() const override { return "AmmoPickup"; }

private:
    engine::Routine Cooldown();
    engine::RoutineHandle cooldown_;
    ViewLinks links_;
};

// The take-back handle of a deployed gadget.
class Grabbable : public quelmark::Grabbable {
public:
    float removeLength = 0.5f;
    // The owner is listed among the holder's placed gadgets and leaves that list.
    bool trackPlaceable = false;
    engine::Ref<Entity> owner;
    // The owner's IGrabbable.
    engine::Ref<engine::Component> ownerIGrabbable;
    // Any client may take it, not only the owner's.
    bool ignoreOwner = false;
    engine::Ref<NetworkView> view;
    engine::RoutineHandle grabCoroutine;

    // Fills owner, ownerIGrabbable and view from the object when empty.
    void OnValidate();
    void Awake() override { OnValidate(); }
    void OnDisable() override { DeInitialize(); }
    void DeInitialize();

    IdentityPtr WepGadgetId() const override;
    bool Remove(IGrabTaker& gadget, int32_t playerIDHash) override;
    bool grabInProgress() const override { return static_cast<bool>(grabCoroutine); }
    const char* typeName() const override { return "Grabbable"; }

private:
    engine::Routine Grab(engine::Ref<engine::Component> gadget, int32_t playerIDHash);
};

// Places an item's model (or its third-person model) from the pool at the spawner's pose.
class ItemObjectSpawner : public engine::Component {
public:
    // Authored by address (ItemAsset), loaded when the spawner is created.
    IdentityPtr Item;
    engine::AssetReference ItemAsset;
    bool spawnOnEnable = false;
    bool isTPWeapon = false;
    engine::Ref<Entity> spawnedEntity;
    // Euler degrees about the entity's own axes (the model path only).
    engine::Vector3 rotationOffset{};

    void Awake() override;
    void OnEnable() override {
        if (spawnOnEnable) SpawnItem();
    }
    void SpawnItem();
    void ToggleSpawnedObject(bool value);
    const char* typeName() const override { return "ItemObjectSpawner"; }
};

}  // namespace quelmark::gadgets
