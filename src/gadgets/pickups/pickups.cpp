/*
 * Runs the timed hand-over between world objects and a player's item holder. Item and attachment
 * pickups check the receiver, play the grab animation and hand over after a wait; the take-back
 * handle works the same way in the other direction, returning a charge and removing the deployed
 * object. The ammunition box uses its indicator's active flag as its state, and a cooldown routine
 * turns it back on. Routines and pool callbacks keep references and test them again when they
 * resume, as the objects may be gone by then.
 */
#include "gadgets/pickups/pickups.hpp"

#include <algorithm>

#include "backend/item_model.hpp"
#include "core/pooling.hpp"
#include "core/services/gadget_interfaces.hpp"
#include "core/services/gadget_services.hpp"
#include "engine/log.hpp"
#include "player/player_entity.hpp"
#include "core/services/weapon_services.hpp"
#include "weapons/gadget_kinds.hpp"
#include "weapons/weapon.hpp"
#include "weapons/weapon_controller.hpp"

namespace quelmark::gadgets {

namespace {
// Null when the receiver is some other kind of component; callers treat that as a receiver without
// a weapon holder.
weapons::WeaponController* AsController(IPickupReceiver& receiver) {
    return dynamic_cast<weapons::WeaponController*>(&receiver);
}
void GrabAnimation(weapons::WeaponController* holder) {
    player::PlayerEntity* e = holder ? holder->playerEntity() : nullptr;
    if (e) e->SetTriggerAnimator("Grab", false, true, false, false);
}
}  // namespace

// ---------------------------------------------------------------- item and attachment pickups

template <class Face>
void PickupOf<Face>::StartGrab(engine::Component& receiver) {
    GrabAnimation(dynamic_cast<weapons::WeaponController*>(&receiver));
    // Set before the routine starts, so a second PickUp during the wait is refused.
    isPickingUp = true;
    this->StartRoutine(PickUpDelay(engine::Ref<engine::Component>(&receiver)));
}

template <class Face>
engine::Routine PickupOf<Face>::PickUpDelay(engine::Ref<engine::Component> controller) {
    engine::Ref<PickupOf> self(this);
    co_await engine::WaitSeconds{grabAnimLength};
    PickupOf* pickup = self.get();
    if (!pickup) co_return;
    // A receiver lost during the wait gets nothing, but the event below is still raised and a
    // one-use pickup still deactivates.
    if (auto* receiver = dynamic_cast<IPickupReceiver*>(controller.get())) pickup->Give(*receiver);
    pickup->InteractTrigger();
    pickup->isPickingUp = false;
    // Stays last: OnDisable stops this component's routines, this one among them, so the flag and
    // the event must be dealt with before.
    if (pickup->interactOnce) pickup->gameObject().SetActive(false);
}

template class PickupOf<quelmark::PickupItem>;
template class PickupOf<quelmark::PickupAttachment>;

bool PickupItem::PickUp(IPickupReceiver& controller) {
    auto* receiver = dynamic_cast<engine::Component*>(&controller);
    if (isPickingUp || !Item || !receiver) return false;
    // Ownership is judged by the addressable hash, so another instance of the same item counts as
    // owned. Receivers that are not weapon controllers skip this search and go straight to the
    // grab.
    if (weapons::WeaponController* holder = AsController(controller))
        for (const engine::Ref<Useable>& ref : holder->allUseables) {
            Useable* owned = ref.get();
            if (!owned || !owned->identityType || owned->identityType->addressableHashTableID != Item->addressableHashTableID)
                continue;
            if (holder->currentUseable.get() != owned) holder->SwitchUseable(owned, false, false);
            // The event is raised even though the result is false: the touch counted as a use, but
            // nothing was taken and the pickup stays active.
            InteractTrigger();
            return false;
        }
    StartGrab(*receiver);
    return true;
}

void PickupItem::Give(IPickupReceiver& receiver) { receiver.PickUpItem(Item, attachmentObjects, overrideAmmo); }

bool PickupAttachment::PickUp(IPickupReceiver& controller) {
    weapons::WeaponController* holder = AsController(controller);
    if (isPickingUp || !holder) return false;
    auto* gun = dynamic_cast<Weapon*>(holder->currentUseable.get());
    if (!gun || !gun->identityType) return false;
    const std::string& address = gun->identityType->address();
    // One fitting attachment is enough. With two attachments of which only the second has an
    // offset entry for this gun's address, the pickup goes ahead; null entries are passed over.
    const bool fits = std::any_of(attachments.begin(), attachments.end(), [&](const auto& attachment) {
        return attachment && attachment->attachmentOffset.count(address) > 0;
    });
    if (!fits) return false;
    // The recoil values go back to their baselines at once, before the grab wait, not when the
    // attachments arrive.
    gun->yRecoilModifier = gun->yRecoilModifierConst();
    gun->adsYRecoilModifier = gun->adsYRecoilModifierConst();
    gun->xRecoilModifier = gun->xRecoilModifierConst();
    gun->adsXRecoilModifier = gun->adsXRecoilModifierConst();
    gun->recoilDeviationModifier = gun->recoilDeviationModifierConst();
    gun->zRecoilTimeSpeed = gun->zTimeModifierConst();
    gun->zRecoilSpeed = gun->zSpeedModifierConst();
    StartGrab(*holder);
    return true;
}

void PickupAttachment::Give(IPickupReceiver& receiver) { receiver.PickupAttachment(attachments); }

// ---------------------------------------------------------------- ammunition box

void AmmoPickup::Awake() {
    if (!view) view = engine::Ref<NetworkView>(GetComponent<NetworkView>());
    links_.JoinDisposal(*this, this);
    // The name must match the one OnTriggerEnter sends.
    links_.AttachCalls(*this, {"DisableAmmoBox"});
}

void AmmoPickup::OnDisable() {
    // This also ends a running cooldown, so a box disabled while hidden does not show itself by
    // timer; ObjectInstantiated shows it on the next spawn.
    StopAllRoutines();
    cooldown_ = {};
}

bool AmmoPickup::available() const {
    const engine::GameObject* indicator = ammoIndicatorObject.get();
    // A box without an indicator has no state to read and counts as unavailable, so it gives
    // nothing.
    return indicator && indicator->activeSelf();
}

void AmmoPickup::OnTriggerEnter(engine::Collider* other) {
    auto* player = other ? other->GetComponentInParent<player::PlayerEntity>() : nullptr;
    if (!player || !available()) return;
    const NetworkView* playerView = player->view.get();
    const bool own = playerView && playerView->isMine();
    const bool maintainedBot = player->isAI && playerView && playerView->isLocalClientMaintaining();
    if (own || maintainedBot)
        if (weapons::WeaponController* holder = player->weaponController.get())
            for (const engine::Ref<Useable>& ref : holder->allUseables)
                if (Useable* item = ref.get()) item->SetCurrentAmmo(item->currentAmmo() + item->maxAmmoInTotal());
    if (!view) links_.AttachCalls(*this, {"DisableAmmoBox"});
    if (NetworkView* v = view ? view.get() : nullptr) v->RPC("DisableAmmoBox", RPCTypes::ToAll, {}, 0);
    else DisableAmmoBox();
}

void AmmoPickup::DisableAmmoBox() {
    if (engine::GameObject* indicator = ammoIndicatorObject.get()) indicator->SetActive(false);
    // One cooldown per box: a later hide restarts it, so an earlier one never re-shows a box
    // taken again meanwhile.
    if (cooldown_) StopRoutine(cooldown_);
    cooldown_ = StartRoutine(Cooldown());
}

engine::Routine AmmoPickup::Cooldown() {
    engine::Ref<AmmoPickup> self(this);
    co_await engine::WaitSeconds{cooldown};
    AmmoPickup* box = self.get();
    if (!box) co_return;
    // Cleared before the box shows again, so the next DisableAmmoBox finds no finished routine to
    // stop.
    box->cooldown_ = {};
    if (engine::GameObject* indicator = box->ammoIndicatorObject.get()) indicator->SetActive(true);
}

void AmmoPickup::ObjectInstantiated(const NetworkHashtable& /*instantiationData*/) {
    if (engine::GameObject* indicator = ammoIndicatorObject.get()) indicator->SetActive(true);
}

void AmmoPickup::DisposeObject() { gameObject().SetActive(false); }

// ---------------------------------------------------------------- take-back handle

void Grabbable::OnValidate() {
    // Fills only empty fields, so authored links win. The grabbable is cast to a component because
    // the reference type holds components, not interfaces.
    if (!owner) owner = engine::Ref<Entity>(GetComponentInParent<Entity>(true));
    if (!ownerIGrabbable)
        if (auto* grabbable = GetComponentInParent<IGrabbable>(true))
            ownerIGrabbable = engine::Ref<engine::Component>(dynamic_cast<engine::Component*>(grabbable));
    if (!view) view = engine::Ref<NetworkView>(GetComponentInParent<NetworkView>(true));
}

void Grabbable::DeInitialize() {
    StopAllRoutines();
    // An empty handle is what lets Remove accept a new grab.
    grabCoroutine = {};
}

IdentityPtr Grabbable::WepGadgetId() const {
    auto* grabbable = dynamic_cast<IGrabbable*>(ownerIGrabbable.get());
    return grabbable ? IdentityPtr(grabbable->WepGadgetId()) : nullptr;
}

bool Grabbable::Remove(IGrabTaker& gadget, int32_t playerIDHash) {
    auto* item = dynamic_cast<Useable*>(&gadget);
    // The handle doubles as a lock: while it is set, further takers are refused.
    if (!item || grabCoroutine) return false;
    const NetworkView* v = view.get();
    // Passes when any of three holds: owners are ignored, there is no view, or this client owns
    // the view. Another client's gadget with ignoreOwner off is refused.
    if (!(ignoreOwner || !v || v->isMine())) return false;
    grabCoroutine = StartRoutine(Grab(engine::Ref<engine::Component>(item), playerIDHash));
    return true;
}

engine::Routine Grabbable::Grab(engine::Ref<engine::Component> gadget, int32_t playerIDHash) {
    engine::Ref<Grabbable> self(this);
    if (auto* item = dynamic_cast<Useable*>(gadget.get()))
        if (player::PlayerEntity* e = item->playerEntity.get()) e->SetTriggerAnimator("Grab", false, true, false, false);
    co_await engine::WaitSeconds{removeLength};
    Grabbable* grab = self.get();
    auto* item = dynamic_cast<Useable*>(gadget.get());
    if (!grab || !item) co_return;
    if (grab->trackPlaceable) {
        player::PlayerEntity* e = item->playerEntity.get();
        if (weapons::WeaponController* holder = e ? e->weaponController.get() : nullptr) {
            // Operator abilities are tracked apart from ordinary gadgets, so the taking item's
            // kind picks the list to clean.
            auto& list = dynamic_cast<IOperatorAbility*>(item) ? holder->placedUseableAbilityGadgets : holder->placedUseableGadgets;
            const Entity* placed = grab->owner.get();
            // Drops entries whose object is gone along with the one being taken back.
            std::erase_if(list, [&](const engine::Ref<Placeable>& p) { return !p || p.get() == placed; });
        }
    }
    // The charge is returned on the taker's client before the removal goes out. Both counts rise
    // by one, so an item at 0 total and 0 in the clip can be used again.
    item->SetCurrentAmmo(item->currentAmmo() + 1);
    item->SetCurrentAmmoInClip(item->currentAmmoInClip() + 1);
    if (NetworkView* v = grab->view.get()) {
        v->RPC("Remove", RPCTypes::ToAll, {}, playerIDHash);
    } else if (auto* own = dynamic_cast<IGrabbable*>(grab->ownerIGrabbable.get())) {
        own->Remove();
    } else {
        // No owner to remove: the handle's object itself goes.
        engine::Destroy(&grab->gameObject());
    }
}

// ---------------------------------------------------------------- item model spawner

void ItemObjectSpawner::Awake() {
    // An identity that is already set is kept, and the asset is loaded only when none is.
    if (!Item) Item = LoadAuthoredIdentity(ItemAsset, "ItemObjectSpawner", "item");
}

void ItemObjectSpawner::SpawnItem() {
    engine::Ref<ItemObjectSpawner> self(this);
    if (isTPWeapon) {
        // The third-person pool call takes a catalogue item, so any other identity, or none, is
        // logged and nothing is spawned.
        auto item = std::dynamic_pointer_cast<ItemObject>(Item);
        if (!item) {
            engine::Debug::LogErrorf("(ItemObjectSpawner) {}: the item is no catalogue item", gameObject().GetName());
            return;
        }
        PoolingManager::GetTPPrefabFromPoolAsync(
            [self](Entity* entity) {
                ItemObjectSpawner* spawner = self.get();
                if (!spawner || !entity) return;
                entity->transform().SetPositionAndRotation(spawner->transform().position(), spawner->transform().rotation());
                // Kept so that ToggleSpawnedObject can show or hide the model later.
                spawner->spawnedEntity = engine::Ref<Entity>(entity);
            },
            item, true, false, true, nullptr);
        return;
    }
    PoolingManager::GetFromPoolAsync(
        [self](Entity* entity) {
            ItemObjectSpawner* spawner = self.get();
            if (!spawner || !entity) return;
            engine::Transform& t = entity->transform();
            t.SetPositionAndRotation(spawner->transform().position(), spawner->transform().rotation());
            // Multiplying on the right turns the model about its own axes after it took the
            // spawner's rotation: (0, 90, 0) is a quarter turn about its own up axis. The squared
            // limit skips offsets shorter than 0.00001 degrees.
            if (spawner->rotationOffset.sqrMagnitude() >= 1e-10f)
                t.SetRotation(t.rotation() * engine::Quaternion::Euler(spawner->rotationOffset));
            if (auto* attachment = dynamic_cast<AttachmentEntity*>(entity)) attachment->IsThirdPerson();
        },
        Item, true, false, std::nullopt, true, nullptr);
}

void ItemObjectSpawner::ToggleSpawnedObject(bool value) {
    if (Entity* e = spawnedEntity.get()) e->gameObject().SetActive(value);
}

}  // namespace quelmark::gadgets
