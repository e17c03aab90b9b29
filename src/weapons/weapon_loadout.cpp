// The loadout built in hand: the selection's ids become first-person items (one pool request
// per frame, callbacks in any order), each with its third-person twin; two counters decide when
// both sides are complete. Attachments, cosmetics, aiming values at switch-in, holstering and
// clearing live here too.

#include <exception>
#include <string>

#include "backend/item_database_manager.hpp"
#include "backend/item_model.hpp"
#include "core/pooling.hpp"
#include "core/services/item_catalogue.hpp"
#include "engine/log.hpp"
#include "net/protocol/match_records.hpp"
#include "net/replication/animator_sync.hpp"
#include "net/replication/network_view.hpp"
#include "player/movement_controller.hpp"
#include "player/operator_controller.hpp"
#include "player/operator_state_data.hpp"
#include "player/player_entity.hpp"
#include "weapons/attachment_entity.hpp"
#include "weapons/gadget_kinds.hpp"
#include "weapons/weapon.hpp"
#include "weapons/weapon_controller.hpp"

namespace quelmark::weapons {

namespace {

// Items standing in the first-person hands face away from the arms' root.
const engine::Quaternion kHandRootRotation = engine::Quaternion::Euler(180, 0, 0);

// Yields an empty string for a null identity or one that is not an ItemObjectBase, because
// dynamic_cast gives null in both cases. Callers compare ids without a null check of their own.
std::string EntryId(const IdentityPtr& identity) {
    auto* item = dynamic_cast<const ItemObjectBase*>(identity.get());
    return item ? item->itemId() : std::string();
}

// Shares ownership of the entry, so it outlives the entity it was read from. A null entity, a null
// identity or an identity of another kind gives a null entry, which callers must expect.
std::shared_ptr<ItemObject> EntryOf(const Entity* e) {
    return e ? std::dynamic_pointer_cast<ItemObject>(e->identityType) : nullptr;
}

// The catalogue with attachments and cosmetics, when its manager lives (never makes one).
backend::ItemDatabase* Database() {
    // The hasInstance test comes first because asking for the database is left to the case where a
    // manager already lives. Callers treat null as having no attachments and no cosmetics.
    return backend::ItemDatabaseManager::hasInstance() ? backend::ItemDatabaseManager::GetDatabase() : nullptr;
}

// Moves the item to the parent's world position and then sets its rotation relative to that
// parent, so the parent has to be set first. With a null parent the item is detached and only its
// rotation is written afterwards.
void Place(Entity& item, engine::Transform* parent, const engine::Quaternion& localRotation) {
    engine::Transform& t = item.transform();
    t.SetParent(parent, true);
    if (parent) t.SetPosition(parent->position());
    t.SetLocalRotation(localRotation);
}

// Deinitialises an item being put away (and cancels its reload when asked); a failure is
// logged with its message and clearing goes on.
void DeinitializeLogged(Useable& item, const char* failure, bool cancelReload) {
    // Both calls share one try block, so a Deinitialize that throws also skips CancelReload.
    // Exceptions not derived from std::exception still pass through to the caller.
    try {
        item.Deinitialize();
        if (cancelReload) item.CancelReload();
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string(failure) + "\n" + e.what());
    }
}

// PrimaryOffhand satisfies this test and IsOffhand below: such an item fills the primary slot, and
// its third-person twin is also kept as the off-hand item.
bool IsPrimarySlot(UseableAttribute a) { return a == UseableAttribute::Primary || a == UseableAttribute::PrimaryOffhand; }
bool IsOffhand(UseableAttribute a) { return a == UseableAttribute::Offhand || a == UseableAttribute::PrimaryOffhand; }

// Used for log text. The switch has no default, so a value outside the listed kinds falls out of
// it and reads as "Unknown".
const char* AttachmentTypeName(AttachmentType type) {
    switch (type) {
        case AttachmentType::Scope: return "Scope";
        case AttachmentType::Grip: return "Grip";
        case AttachmentType::Muzzle: return "Muzzle";
        case AttachmentType::Charms: return "Charms";
        case AttachmentType::Skins: return "Skins";
    }
    return "Unknown";
}

}  // namespace

// ---------------------------------------------------------------- mounting

engine::Routine WeaponController::BeginPlayAsync(std::shared_ptr<SelectionResult> result) {
    // Turns the selected ids into pool requests, whose answers arrive in PrepareItem. Without a
    // result or a weapon list the routine ends with no finishing call, whereas an empty list
    // counts as a complete loadout and finishes at once.
    SetCurrentThirdPersonWeapon(nullptr);
    if (!result || !result->selectedWeapons) {
        beginPlayCoroutine = engine::RoutineHandle();
        co_return;
    }
    // The routine walks its own copy: the selection may be replaced while it waits.
    const std::vector<std::string> ids = *result->selectedWeapons;
    // With no ids nothing would ever be counted, so the counters could not trigger FinishedSetup.
    // It is called directly here.
    if (ids.empty()) {
        FinishedSetup(false);
        beginPlayCoroutine = engine::RoutineHandle();
        co_return;
    }
    // The counters and the total must be set before the first request or skipped id, since each
    // count is compared with numberOfItems. With three ids of which one is empty, the empty one
    // brings both counters to 1, and the two mounted items with their twins bring each to 3, which
    // completes both sides.
    itemIterator = 0;
    thirdPersonIterator = 0;
    numberOfItems = static_cast<int32_t>(ids.size());
    // Stamps the requests with the loadout they belong to. ClearWeapons raises loadoutGeneration_,
    // so a request made at generation 4 finds 5 when it answers late and is dropped.
    const uint64_t generation = loadoutGeneration_;
    for (const std::string& id : ids) {
        // An id that can produce no item is still part of numberOfItems, so it has to be counted
        // on both sides or setup would wait for it for good.
        if (id.empty()) {
            CountItemHandled();
            continue;
        }
        std::shared_ptr<ItemObject> entry = ItemCatalogue().GetItemFromIDSync(id);
        if (!entry) {
            engine::Debug::LogError("No Item was found for id: " + id + ", skipping...");
            CountItemHandled();
            continue;
        }
        // The callback holds a Ref instead of a raw this, because the controller may be destroyed
        // before the pool answers.
        engine::Ref<WeaponController> self(this);
        PoolingManager::GetFromPoolAsync(
            [self, generation](Entity* instance) {
                // A stale answer is dropped without being counted: the counters may by then belong
                // to a newer loadout, and an extra count would complete that one too early.
                WeaponController* wc = self.get();
                if (wc && wc->loadoutGeneration_ == generation) wc->PrepareItem(instance, false);
            },
            entry, false, false, std::nullopt, true, nullptr);
        // Spreads the requests over frames. The controller can change during each wait, which is
        // why the ids and the generation are held in locals.
        co_await engine::NextFrame{};
    }
    // Each way out of the routine resets the handle, so a finished routine does not look like one
    // still under way. Reaching this point means that the requests were made, not that the items
    // are mounted.
    beginPlayCoroutine = engine::RoutineHandle();
}

// Counts one first-person item as dealt with, mounted or not. The test is >=, so a count past the
// total runs FinishedSetup again: after a loadout of 3, a picked-up item raises the counter to 4
// and the finishing steps repeat for it.
void WeaponController::CountFirstPersonHandled() {
    ++itemIterator;
    if (itemIterator >= numberOfItems) FinishedSetup(false);
}

// The third-person twin of the count above, with the same >= rule. FinalizeTPWeapon does this
// counting itself because it has to finish its work between the increment and the test.
void WeaponController::CountThirdPersonHandled() {
    ++thirdPersonIterator;
    if (thirdPersonIterator >= numberOfItems) FinishedTPSetup();
}

// For an entry that will yield neither an item nor a twin. Counting one side alone would leave the
// other short of numberOfItems.
void WeaponController::CountItemHandled() {
    CountFirstPersonHandled();
    CountThirdPersonHandled();
}

// Mounts one pool answer: rejects unusable ones, links the item to this controller, sorts it by
// kind and counts it. Each call must count once per side. The early exits use CountItemHandled;
// the full path counts the first-person side here and leaves the other side to the twin's request.
void WeaponController::PrepareItem(Entity* item, bool equipImmediate) {
    if (!item) {
        CountItemHandled();
        return;
    }
    // Keeps the item out of the pool while it is held. The rejections below must undo this, and
    // ClearFPWeapons undoes it for mounted items.
    item->SetAllowPooling(false);
    std::shared_ptr<ItemObject> entry = EntryOf(item);
    const std::string id = EntryId(item->identityType);
    // The search has to run before the item enters allUseables, or it would find itself and be
    // rejected as its own duplicate.
    for (const engine::Ref<Useable>& held : allUseables) {
        if (!held || EntryId(held->identityType) != id) continue;
        engine::Debug::LogError("Found duplicate useable entry for " + id +
                                ", skipping this weapon since it already exists!");
        // The second instance goes back to its pool instead of staying out of it for good.
        item->SetAllowPooling(true);
        CountItemHandled();
        return;
    }
    auto* useable = dynamic_cast<Useable*>(item);
    if (!useable) {
        // Nothing can hold it: it goes back to its pool as well.
        item->SetAllowPooling(true);
        CountItemHandled();
        return;
    }
    player::PlayerEntity* owner = playerEntity();
    // The entry is passed by value, so the local copy stays usable for the rotation and the
    // attachments below. This call also takes over the third-person count for this item.
    SpawnThirdPersonWeaponsOnFPWeapons(useable, entry);
    useable->playerEntity = owner;
    allUseables.emplace_back(useable);
    if (keyedUseables.contains(id))
        engine::Debug::LogError("Tried adding " + id +
                                " twice to the third person items on the Weapon Controller, overriding the first entry");
    // Maps the id to the first-person item, not to the twin. The twin is reached through the
    // item's linkedWeapon, which is how ClearTPWeapons and HandleOffHandThirdPersonUseable find
    // it.
    keyedUseables[id] = useable;
    // Paired with the Detach in ClearFPWeapons; an item added to the view here has to leave it
    // there before the next life.
    if (NetworkView* v = view()) v->Attach(*useable);
    if (owner && owner->isMine()) {
        // Input belongs to the local player's items alone. The binders are collected once and kept
        // on the item, so a pooled item that comes back with a filled list skips the search and is
        // just initialised again.
        if (useable->inputBinders.empty())
            for (InputBinder* binder : useable->GetComponents<InputBinder>()) useable->inputBinders.emplace_back(binder);
        for (const engine::Ref<InputBinder>& binder : useable->inputBinders)
            if (InputBinder* b = binder.get()) b->Initialize();
    }
    // Recorded apart from the kind tests below, so an objective item also lands in the list of its
    // own kind.
    if (dynamic_cast<IObjectiveUtility*>(useable)) objectiveUseable = useable;

    // A missing entry gives a zero vector and therefore no extra rotation.
    const engine::Quaternion prefabRotation =
        engine::Quaternion::Euler(entry ? entry->itemPrefabRotation : engine::Vector3{});
    auto* gun = dynamic_cast<Weapon*>(useable);
    const UseableAttribute slot = useable->useableAttribute;
    // The order of these tests decides the list. An ability is tested first, so one that is also a
    // Weapon goes to abilities and not to weapons, yet still gets its attachments and skin through
    // HandleWeaponConnections.
    if (dynamic_cast<IOperatorAbility*>(useable)) {
        abilities.emplace_back(useable);
        engine::Transform* parent =
            slot == UseableAttribute::Offhand ? leftHandAttach.get() : GetWepAttach(useable);
        Place(*useable, parent, prefabRotation);
        // Slots are plainly assigned, so when two items claim the same slot the one mounted last
        // holds it. Pool answers come in any order, so the order of the ids does not settle which
        // that is.
        if (IsPrimarySlot(slot)) primaryUseable = useable;
        else if (slot == UseableAttribute::Secondary) secondaryUseable = useable;
        if (gun) HandleWeaponConnections(gun, entry);
    } else if (gun) {
        weapons.emplace_back(gun);
        Place(*gun, GetWepAttach(gun), prefabRotation);
        // The knife slot is filled from this branch alone; an ability marked as Knife leaves
        // primaryKnife unchanged.
        if (IsPrimarySlot(slot)) primaryUseable = gun;
        else if (slot == UseableAttribute::Secondary) secondaryUseable = gun;
        else if (slot == UseableAttribute::Knife) primaryKnife = gun;
        HandleWeaponConnections(gun, entry);
    } else if (auto* throwable = dynamic_cast<ThrowableGadget*>(useable);
               throwable && entry && entry->itemType == ItemType::Gear) {
        // Needs both the throwable type and a Gear entry. A throwable without an entry, or with
        // another item type, goes on to the tests below.
        assaultGrenades.emplace_back(throwable);
        Place(*throwable, rootPosition.get(), kHandRootRotation);
    } else if (auto* fortification = dynamic_cast<FortificationUseable*>(useable)) {
        fortifications.emplace_back(fortification);
        Place(*fortification, rootPosition.get(), kHandRootRotation);
    } else if (auto* utility = dynamic_cast<UtilityUseable*>(useable)) {
        utilities.emplace_back(utility);
        Place(*utility, rootPosition.get(), kHandRootRotation);
    } else if (auto* gadget = dynamic_cast<Gadget*>(useable)) {
        gadgets.emplace_back(gadget);
        Place(*gadget, rootPosition.get(), kHandRootRotation);
    }
    // An additional list, not another kind: a drone gadget sorted into gadgets above is entered
    // here as well.
    if (dynamic_cast<IDroneUtility*>(useable))
        if (auto* gadget = dynamic_cast<Gadget*>(useable)) droneGadgets.emplace_back(gadget);

    // Counted after the slots and lists are filled, because the last count calls FinishedSetup at
    // once and the listeners of weaponsMounted may read them.
    CountFirstPersonHandled();

    // Loadout items stop here and wait for a later switch. Picked-up items go on to receive what
    // the pick-up carried and are then drawn.
    if (!equipImmediate) return;
    // These parts go on after the selection's own, which HandleWeaponConnections has already
    // mounted; where both use the same slot, the picked-up part replaces the earlier one.
    if (pickingUpAttachments) {
        if (gun) ConnectAttachments(gun, pickUpAttachments);
        pickingUpAttachments = false;
        pickUpAttachments.clear();
    }
    // The maximum is raised before the current amount is set, so the amount does not exceed it. An
    // override of 45 on an item with a maximum of 30 makes the maximum 45 and then the ammo 45;
    // with a maximum of 90 only the ammo changes.
    if (pickupUseableAmmoOverride > 0) {
        const auto ammo = static_cast<float>(pickupUseableAmmoOverride);
        if (useable->maxAmmoInTotal() < ammo) useable->SetMaxAmmoInTotal(ammo);
        useable->SetCurrentAmmo(ammo);
        pickupUseableAmmoOverride = 0;
    }
    // Drawn last, so that the attachments and ammo are already in place when the switch looks at
    // the item.
    SwitchUseable(useable, false, false);
}

void WeaponController::SpawnThirdPersonWeaponsOnFPWeapons(Useable* item, std::shared_ptr<ItemObject> entry) {
    InitThirdPersonWeapon(std::move(entry), item);
}

// Requests the third-person twin. The result is counted once in every case: here when there is no
// entry or no model, otherwise in FinalizeTPWeapon, unless the loadout was cleared in between.
void WeaponController::InitThirdPersonWeapon(std::shared_ptr<ItemObject> entry, Useable* item) {
    if (!entry || !entry->HasThirdPersonModel()) {
        CountThirdPersonHandled();
        return;
    }
    engine::Ref<WeaponController> self(this);
    // The first-person item can be gone when the twin arrives. The reference then yields null, and
    // FinalizeTPWeapon still sets up and counts the twin.
    engine::Ref<Useable> firstPerson(item);
    const uint64_t generation = loadoutGeneration_;
    PoolingManager::GetTPPrefabFromPoolAsync(
        [self, firstPerson, generation](Entity* twin) {
            WeaponController* wc = self.get();
            if (!wc || wc->loadoutGeneration_ != generation) return;
            wc->FinalizeTPWeapon(twin, firstPerson.get());
        },
        entry, false, false, true, nullptr);
}

// Links, places and hides a twin that has arrived. Both arguments may be null: a null twin is
// merely counted, and a null item leaves the twin without a partner.
void WeaponController::FinalizeTPWeapon(Entity* twin, Useable* item) {
    auto* twinItem = dynamic_cast<Useable*>(twin);
    auto* twinGun = dynamic_cast<Weapon*>(twin);
    auto* itemGun = dynamic_cast<Weapon*>(item);
    if (twinGun && itemGun) twinGun->linkedWeapon = itemGun;
    // Incremented directly instead of through CountThirdPersonHandled, whose test would run
    // FinishedTPSetup before this last twin is parented, linked and hidden. The test stands at the
    // end of the method.
    ++thirdPersonIterator;
    if (twinItem) {
        twinItem->SetAllowPooling(false);
        if (twinGun && IsOffhand(twinItem->useableAttribute)) offHandThirdPersonItem = twinGun;
        // The other half of the link set above. Clearing and hiding start from the first-person
        // item and follow this pointer to the twin.
        if (item) item->linkedWeapon = twinGun;
        engine::Transform& t = twinItem->transform();
        t.SetParent(GetTPAttach(twinItem), true);
        // The hand offsets are fields of Weapon. HandleTPPrimaryAttach writes the same pair again
        // when a holstered twin returns to the hand, so both places have to agree.
        if (twinGun) {
            t.SetLocalPosition(twinGun->tpPositionOffset);
            t.SetLocalEulerAngles(twinGun->tpRotationOffset);
        }
        twinItem->playerEntity = playerEntity();
        // A twin starts hidden, so a full loadout does not show all its models in the hands at
        // once.
        twinItem->gameObject().SetActive(false);
        if (twinGun) {
            // Attachments are looked up under the first-person item's entry so that both models
            // carry the same parts. The twin's own entry serves when that item is gone.
            SetupAttachments(twinGun, EntryOf(item ? static_cast<Entity*>(item) : twinGun));
            ConnectCosmetics(twinGun);
        }
        if (NetworkView* v = view()) v->Attach(*twinItem);
    }
    if (thirdPersonIterator >= numberOfItems) FinishedTPSetup();
}

// Completes the first-person side. It can run more than once in a life, since items counted beyond
// the total call it again, so whatever is added here has to bear repetition.
void WeaponController::FinishedSetup(bool /*equipImmediate*/) {
    player::PlayerEntity* owner = playerEntity();
    if (owner && owner->isMine()) {
        // The operator's state is initialised before weaponsMounted is raised, so listeners find
        // it already filled from this controller.
        if (player::OperatorController* op = owner->operatorNetwork.get()) {
            op->SwitchThirdPersonWeaponLayer(currentThirdPersonWeapon(), false);
            if (op->StateData_) op->StateData_->Initialize(*this);
        }
        weaponsMounted.Invoke(this);
        owner->BackUpControllerSwitch();
    }
    // Done for remote players as well as the local one. ClearFPWeapons removes the same animator
    // when the loadout goes.
    if (owner)
        if (AnimationNetwork* animation = owner->animationNetwork.get())
            animation->AddAnimator(AnimatorType::ARMS_ANIMATOR, owner->GetAnimator(AnimatorType::ARMS_ANIMATOR));
    // Set last and for any owner, even a null one, so the flag does not appear before the steps
    // above are through.
    SetWeaponsInitialized(true);
}

// Completes the third-person side for players seen from outside. The local player and a spectated
// operator return early and get no trigger from here.
void WeaponController::FinishedTPSetup() {
    player::PlayerEntity* owner = playerEntity();
    if (!owner || owner->isMine()) return;
    const player::OperatorController* op = owner->operatorNetwork.get();
    if (op && op->isSpectatingThisObject) return;
    // Stops a routine still waiting for the twins, as they are now complete, and forgets its
    // handle before the animator is triggered.
    if (initTPWeaponRoutine.running()) StopRoutine(initTPWeaponRoutine);
    initTPWeaponRoutine = engine::RoutineHandle();
    owner->SetTriggerAnimator("OutSwitch", false, true, false, false);
}

// ---------------------------------------------------------------- attachments and skin

void WeaponController::HandleWeaponConnections(Weapon* weapon, std::shared_ptr<ItemObject> entry) {
    // Shared by loadout guns, ability guns and the test loadout. Twins do not come through here:
    // FinalizeTPWeapon calls the two setup steps itself and leaves playerCamera alone.
    if (!weapon) return;
    weapon->playerCamera = GetComponentInChildren<engine::Camera>(true);
    weapon->playerEntity = playerEntity();
    SetupAttachments(weapon, std::move(entry));
    ConnectCosmetics(weapon);
}

// Looks up the selection's attachments for this entry and mounts them. With no database or no
// entry the list stays empty, which is handled like a gun without attachments.
void WeaponController::SetupAttachments(Weapon* weapon, std::shared_ptr<ItemObject> entry) {
    if (!weapon) return;
    std::vector<std::shared_ptr<backend::AttachmentObject>> list;
    if (backend::ItemDatabase* db = Database(); db && entry)
        list = db->GetOperatorWeaponAttachmentsSync(*entry, currentSelection().get());
    // A gun without attachments has its aimed vertical recoil modifier lowered by a fixed amount:
    // 1.0 becomes 0.75. This is a subtraction, whereas attachments multiply;
    // RestoreModifierBaselines takes back both when the gun is cleared.
    if (list.empty()) weapon->adsYRecoilModifier -= 0.25f;
    ConnectAttachments(weapon, list);
}

// Mounts each entry on the point of its type and folds its factors into the gun. An entry that
// cannot be mounted is skipped and changes no modifier, because the factors are applied after the
// checks.
void WeaponController::ConnectAttachments(Weapon* weapon,
                                          const std::vector<std::shared_ptr<backend::AttachmentObject>>& list) {
    if (!weapon) return;
    for (const std::shared_ptr<backend::AttachmentObject>& entry : list) {
        if (!entry) continue;
        auto point = weapon->weaponAttachments.find(entry->AttachmentType);
        if (point == weapon->weaponAttachments.end() || !point->second.attachmentPosition) {
            engine::Debug::LogErrorf("The attchment type {} is not properly setup on {}!\nThis attachment will be skipped!",
                                     AttachmentTypeName(entry->AttachmentType), weapon->gameObject().GetName());
            continue;
        }
        AttachmentPoint& slot = point->second;
        // The old part leaves its point before the new one is requested. If the pool then has
        // nothing to give, the point stays empty.
        if (AttachmentEntity* old = slot.attachment.get()) {
            old->SetAllowPooling(true);
            old->gameObject().SetActive(false);
            slot.attachment = nullptr;
        }
        IdentityPtr identity = entry->SelfIdentity();
        AttachmentEntity* instance =
            identity ? PoolingManager::GetFromPool<AttachmentEntity>(identity, true, true, true, nullptr) : nullptr;
        if (!instance) {
            engine::Debug::LogWarning("ATTACHMENT IS NULL: " + entry->GetName());
            continue;
        }
        // Kept out of the pool while it sits on the gun, as with the items themselves.
        instance->SetAllowPooling(false);
        slot.attachment = instance;
        engine::Transform* at = slot.attachmentPosition.get();
        // Takes the world pose of the attachment point. For the gun in hand, AttachmentOffsets
        // later rewrites the local position, including any offset a scope asks for.
        instance->transform().SetParent(at, true);
        instance->transform().SetPositionAndRotation(at->position(), at->rotation());

        // The factors multiply what the gun already has, so several parts combine: 1.0 with parts
        // of 0.9 and 0.8 ends at 0.72. The order of the parts therefore does not matter, but
        // applying a list twice does.
        weapon->yRecoilModifier *= entry->yRecoilModifier;
        weapon->adsYRecoilModifier *= entry->adsYRecoilModifier;
        weapon->xRecoilModifier *= entry->xRecoilModifier;
        weapon->adsXRecoilModifier *= entry->adsXRecoilModifier;
        weapon->m_bulletSpreadModifier *= entry->bulletSpreadModifier;
        weapon->recoilDeviationModifier *= entry->recoilDeviationModifier;
        weapon->zRecoilSpeed *= entry->zSpeedModifierADS;
        weapon->zRecoilTimeSpeed *= entry->zTimeModifierADS;

        // Written by muzzles alone; other parts leave isSilent as it was. A muzzle that is not
        // silent sets it to false.
        if (auto muzzle = std::dynamic_pointer_cast<backend::Muzzle>(entry)) weapon->isSilent = muzzle->silent;
        // The scope is switched on for the first-person gun and off for a twin, told apart by
        // isATPWeapon.
        if (auto* acog = dynamic_cast<AcogAttachmentEntity*>(instance)) acog->ToggleScope(!weapon->isATPWeapon);
        if (weapon->isATPWeapon) instance->IsThirdPerson();
    }
}

// Applies the first of the selection's cosmetics for this gun that the database knows, or else the
// default skin. A gun without a weapon object gets neither and is merely logged.
void WeaponController::ConnectCosmetics(Weapon* weapon) {
    if (!weapon) return;
    if (!weapon->weaponObject()) {
        const std::string path = weapon->identityType ? weapon->identityType->address() : weapon->gameObject().GetName();
        engine::Debug::LogWarning(path + " doesn't have a weapon object assigned!");
        return;
    }
    const std::string id = EntryId(weapon->identityType);
    const std::vector<std::string>* cosmetics = nullptr;
    if (std::shared_ptr<SelectionResult> selection = currentSelection())
        for (const auto& [weaponId, list] : selection->selectedCosmetics)
            if (weaponId == id) {
                cosmetics = &list;
                break;
            }
    // The database is asked for only when the selection lists a cosmetic for this gun. A null here
    // leads straight to the default skin.
    backend::ItemDatabase* db = cosmetics && !cosmetics->empty() ? Database() : nullptr;
    if (db) {
        backend::ItemDatabaseManager::GetCosmeticObjectsSync();
        // Ids that do not resolve are passed over: with three ids of which the first is unknown,
        // the second is applied and the third is not looked at.
        for (const std::string& cosmeticId : *cosmetics)
            if (std::shared_ptr<backend::CosmeticObject> cosmetic = db->GetCosmeticFromIDSync(cosmeticId)) {
                weapon->SetCosmetic(cosmetic);
                return;
            }
    }
    // Reached when there is no selection, no list for this gun, no database or no id that
    // resolves. Setting the default explicitly also replaces a skin that a pooled gun might still
    // wear.
    weapon->ChangeToDefaultSkin();
}

// Fits the parts to the gun in hand, if it is one, and then switches to that same item again so
// that switch-in work sees the new parts. With empty hands nothing happens.
void WeaponController::PickupAttachment(const std::vector<std::shared_ptr<backend::AttachmentObject>>& list) {
    Useable* current = currentUseable.get();
    if (auto* gun = dynamic_cast<Weapon*>(current)) ConnectAttachments(gun, list);
    if (current) SwitchUseable(current, false, false);
}

// Asks the pool for a single item and equips it when it arrives. What comes with it waits in
// members, because PrepareItem reads them only once the pool answers.
void WeaponController::PickUpItem(std::shared_ptr<ItemObject> entry,
                                  const std::vector<std::shared_ptr<backend::AttachmentObject>>& attachments,
                                  int32_t ammo) {
    // The flag is raised just for a pick-up that carries attachments. While it is up, further
    // pick-ups are ignored, so they cannot overwrite the waiting list.
    if (pickingUpAttachments || !entry) return;
    if (!attachments.empty()) {
        pickingUpAttachments = true;
        pickUpAttachments = attachments;
    }
    // Zero or a negative amount means no override, and the item keeps its own ammo.
    if (ammo > 0) pickupUseableAmmoOverride = ammo;
    engine::Ref<WeaponController> self(this);
    const uint64_t generation = loadoutGeneration_;
    PoolingManager::GetFromPoolAsync(
        [self, generation](Entity* instance) {
            WeaponController* wc = self.get();
            // An answer after the loadout was cleared belongs to nothing: the clearing ended the
            // pick-up, and a newer one's state is left alone.
            if (!wc || wc->loadoutGeneration_ != generation) return;
            // The true makes PrepareItem hand over the attachments and ammo and draw the item,
            // unless it leaves early because the item was rejected.
            wc->PrepareItem(instance, true);
            // Whatever the pool answered (nothing, a duplicate, an item nothing can hold), this
            // pick-up is over: what it carried must not block or leak into the next one.
            wc->pickingUpAttachments = false;
            wc->pickUpAttachments.clear();
            wc->pickupUseableAmmoOverride = 0;
        },
        entry, false, false, std::nullopt, true, nullptr);
}

// ---------------------------------------------------------------- aiming values

void WeaponController::AttachmentOffsets() {
    // Rebuilds the aiming values for the item in hand from its entry and mounted parts. Without a
    // movement controller there is nowhere to put them, so nothing is touched.
    player::PlayerEntity* owner = playerEntity();
    player::MovementController* mc = owner ? owner->movementController.get() : nullptr;
    if (!mc) return;
    // Starting again from zero matters because the loop adds to the sensitivity modifiers; without
    // the reset each further call would add the same offsets once more.
    mc->mainAdsFOV = 0;
    mc->gunAdsFOV = 0;
    mc->XmouseAdsModifier = 0;
    mc->YmouseAdsModifier = 0;
    mc->aimSpeed = mc->aimSpeedBase;
    Useable* current = currentUseable.get();
    auto* gun = dynamic_cast<Weapon*>(current);
    std::shared_ptr<backend::WeaponObject> entry = gun ? gun->weaponObject() : nullptr;
    // Items without attachment points or without a weapon entry get the neutral animation values
    // and keep aimSpeedBase. The tests on owner are over by now, as mc is reached through it.
    if (!current || current->weaponAttachments.empty() || !entry) {
        owner->UpdateBlendValueOnFP("AdsSpeedMult", 1, 0);
        owner->SetFPLayerWeightAnimator(6, 1);
        return;
    }
    // Running sums that begin at the gun's base values. With a base view speed of 10 and parts of
    // +1 and -2, aimSpeed is set to 11 and then 9. With no part mounted it stays at aimSpeedBase,
    // since the loop is what writes it.
    float animSpeed = entry->baseAnimAdsSpeed;
    float viewSpeed = entry->baseFovAdsSpeed;
    engine::Transform* arms = owner->armSprayContainer.get();
    // Returns the arms to the gun's own offset, the starting point to which a scope's armsOffset
    // is added below. Without this the offset would pile up from call to call.
    if (arms) arms->SetLocalPosition(entry->defaultSpawnOffset);
    // Tells whether the gun has a place for a scope, not whether one is mounted.
    const bool hasScopePoint = current->weaponAttachments.contains(AttachmentType::Scope);
    bool anyAttachment = false;
    for (auto& [type, point] : current->weaponAttachments) {
        AttachmentEntity* attachment = point.attachment.get();
        auto attachmentEntry =
            attachment ? std::dynamic_pointer_cast<backend::AttachmentObject>(attachment->identityType) : nullptr;
        if (!attachmentEntry) continue;
        anyAttachment = true;
        auto scope = std::dynamic_pointer_cast<backend::Scope>(attachmentEntry);
        // A gun with no scope point takes fixed view values as soon as any part is mounted. With a
        // scope point, the values come from the scope; if that point is empty, other parts leave
        // both at the zero set above.
        if (!hasScopePoint) {
            mc->mainAdsFOV = 20;
            mc->gunAdsFOV = 35;
            owner->SetFPLayerWeightAnimator(6, 0.5f);
        } else if (scope) {
            mc->mainAdsFOV = scope->mainCameraFov;
            mc->gunAdsFOV = scope->armCameraFov;
            owner->SetFPLayerWeightAnimator(6, scope->adsFireAnimWeight);
            ToggleScopeEffect(false);
        }
        viewSpeed += attachmentEntry->adsSpeedOffset;
        mc->aimSpeed = viewSpeed;
        // Cleared before any scope offset is added, so repeated calls end at the same place: an
        // offset of 0.02 gives 0.02 each time and not 0.04 on the second call.
        attachment->transform().SetLocalPosition(engine::Vector3{});
        mc->XmouseAdsModifier += attachmentEntry->inputSensitivityOffset;
        mc->YmouseAdsModifier += attachmentEntry->inputSensitivityOffset;
        animSpeed += attachmentEntry->animAdsSpeedOffset;
        if (scope && !scope->attachmentOffset.empty()) {
            // Offsets are stored per gun address. A gun the scope does not list borrows the first
            // entry of the map, which the enclosing test guarantees to exist.
            auto offsets = scope->attachmentOffset.find(entry->address());
            if (offsets == scope->attachmentOffset.end()) offsets = scope->attachmentOffset.begin();
            attachment->transform().SetLocalPosition(attachment->transform().localPosition() +
                                                     offsets->second.attachmentOffset);
            if (arms) arms->SetLocalPosition(arms->localPosition() + offsets->second.armsOffset);
        }
    }
    // Points may exist with nothing mounted on them, in which case the loop has written no layer
    // weight and the neutral one is set here.
    if (!anyAttachment) owner->SetFPLayerWeightAnimator(6, 1);
    // Written once after the loop, when the base speed and the offsets of all mounted parts are
    // summed.
    owner->UpdateBlendValueOnFP("AdsSpeedMult", animSpeed, 0);
}

// ---------------------------------------------------------------- third-person display

engine::Transform* WeaponController::GetWepAttach(Useable* item) {
    // Any item not marked for the left hand, and a null one, hangs on the root.
    if (item && item->handAttach == HandAttach::LEFTHAND) return leftHandAttach.get();
    return rootPosition.get();
}

// The third-person counterpart, which has a transform for each hand. The root serves for a null
// item or any other attach value.
engine::Transform* WeaponController::GetTPAttach(Useable* item) {
    if (!item) return rootPosition.get();
    switch (item->handAttach) {
        case HandAttach::LEFTHAND: return thirdPersonLeftWepAttach.get();
        case HandAttach::RIGHTHAND: return thirdPersonRightWepAttach.get();
    }
    return rootPosition.get();
}

// Moves a twin between the hand and the back. Without a back transform, holstering hides the twin
// instead, and drawing does nothing here, so showing it again is left to the caller's side.
void WeaponController::HandleTPPrimaryAttach(Weapon* twin, bool attach) {
    if (!backAttach || !twin) {
        if (attach && twin) twin->gameObject().SetActive(false);
        return;
    }
    engine::Transform& t = twin->transform();
    if (attach) {
        // Disables the component while the object stays active, so the model can still be seen on
        // the back.
        twin->SetEnabled(false);
        t.SetParent(backAttach.get(), true);
        t.SetLocalPosition(twin->tpHolsteredPosOffset);
        t.SetLocalEulerAngles(twin->tpHolsteredRotOffset);
    } else {
        twin->SetEnabled(true);
        t.SetParent(GetTPAttach(twin), true);
        t.SetLocalPosition(twin->tpPositionOffset);
        t.SetLocalEulerAngles(twin->tpRotationOffset);
    }
}

// Brings the twins in line with the current switch. For the local or spectated operator all linked
// twins are hidden, since the first-person view is in use; for others the replicated state decides
// what is shown.
void WeaponController::HandleOffHandThirdPersonUseable() {
    player::PlayerEntity* owner = playerEntity();
    const player::OperatorController* op = owner ? owner->operatorNetwork.get() : nullptr;
    const bool spectated = op && op->isSpectatingThisObject;
    if (!isCurrentlyUsedAndMine() && !spectated) {
        // Without an operator or its state both ids are passed on as empty strings, so no null
        // pointer is followed.
        const player::OperatorStateData* state = op ? op->StateData_.get() : nullptr;
        HandlePassiveGadgetsOnSwitch(state ? state->currentWeaponID : std::string(),
                                     state ? state->currentOffHandWeaponID : std::string());
        return;
    }
    for (const auto& [id, item] : keyedUseables) {
        Weapon* twin = item ? item->linkedWeapon.get() : nullptr;
        if (twin && twin->gameObject().activeSelf()) twin->gameObject().SetActive(false);
    }
}

// ---------------------------------------------------------------- clearing

void WeaponController::ClearWeapons() {
    // Pool answers still on their way belong to this life: they are not mounted.
    ++loadoutGeneration_;
    // A pick-up under way ends with the loadout it was for.
    pickingUpAttachments = false;
    // Cleared together with the flag and the ammo override, so the first pick-up of the next life
    // starts with nothing left over.
    pickUpAttachments.clear();
    pickupUseableAmmoOverride = 0;
    if (engine::SkinnedMeshRenderer* detonator = leftHandDetonator.get()) detonator->SetEnabled(false);
    // The waiting routine belongs to the old twins and must not act once they are gone.
    if (initTPWeaponRoutine.running()) StopRoutine(initTPWeaponRoutine);
    initTPWeaponRoutine = engine::RoutineHandle();
    // The first-person pass must leave keyedUseables and each item's linkedWeapon untouched,
    // because the pass after it finds the twins through them.
    ClearFPWeapons();
    ClearTPWeapons();
}

// Puts the first-person side away: the held item is shut down first, then each item is stripped
// and given back, and the slots and lists are emptied last.
void WeaponController::ClearFPWeapons() {
    if (engine::SkinnedMeshRenderer* detonator = leftHandDetonator.get()) detonator->SetEnabled(false);
    if (Useable* held = currentUseable.get()) {
        // The listener has to be removed while the fortification is still known; after
        // currentUseable is reset there is no way back to it from here.
        if (auto* build = dynamic_cast<FortificationUseable*>(held)) StopListeningForBuildCompletion(*build);
        DeinitializeLogged(*held, "Error trying to deinitialize weapon", true);
        held->gameObject().SetActive(false);
    }
    currentUseable = nullptr;
    nextUseable = nullptr;
    allowADSFov = false;
    allowCameraAdjustment = false;
    StopBuildingOnSwitch();
    isFortifying = false;
    NetworkView* v = view();
    for (const engine::Ref<Useable>& ref : allUseables) {
        Useable* item = ref.get();
        // An item destroyed elsewhere leaves an empty reference. It is logged and passed over so
        // that the rest still go back.
        if (!item) {
            engine::Debug::LogError("Useable destroyed before removed from player?");
            continue;
        }
        item->ClearAttachmentsAndCosmetics();
        if (auto* gun = dynamic_cast<Weapon*>(item)) {
            // Undoes the factors that ConnectAttachments multiplied in. Otherwise a gun returned
            // at 0.72 would start its next life there and be multiplied again.
            gun->RestoreModifierBaselines();
            // The smoke goes back to the pool and the gun forgets it, so no two guns share it.
            if (Entity* smoke = gun->gunSmokeEntity.get()) smoke->SetAllowPooling(true);
            gun->gunSmokeEntity = nullptr;
        }
        // Unparented and without an owner before pooling is allowed, so the item neither follows
        // this player nor refers to them when it is taken again.
        item->transform().SetParent(nullptr, true);
        item->playerEntity = nullptr;
        item->SetAllowPooling(true);
        // The counterpart of Initialize in PrepareItem. The list itself stays on the item and is
        // used again in its next life.
        for (const engine::Ref<InputBinder>& binder : item->inputBinders)
            if (InputBinder* b = binder.get()) b->Dispose();
        if (v) v->Detach(*item);
    }
    // Its reload is not cancelled, unlike that of the held item above.
    if (Useable* off = offHandUseable.get()) {
        DeinitializeLogged(*off, "Error trying to deinitialize off hand weapon", false);
        off->gameObject().SetActive(false);
    }
    offHandUseable = nullptr;
    // The slots point into the pool from here on: a later life must not reach them.
    primaryUseable = nullptr;
    secondaryUseable = nullptr;
    primaryKnife = nullptr;
    objectiveUseable = nullptr;
    previousMainUseable = nullptr;
    allUseables.clear();
    weapons.clear();
    utilities.clear();
    assaultGrenades.clear();
    gadgets.clear();
    fortifications.clear();
    abilities.clear();
    droneGadgets.clear();
    // The animator is removed only if it is registered, since a loadout can be cleared before
    // FinishedSetup has added it.
    if (player::PlayerEntity* owner = playerEntity())
        if (AnimationNetwork* animation = owner->animationNetwork.get();
            animation && animation->animators.count(AnimatorType::ARMS_ANIMATOR))
            animation->RemoveAnimator(AnimatorType::ARMS_ANIMATOR);
}

// Puts the twins away, reaching each one through its first-person item. Items without a twin are
// skipped.
void WeaponController::ClearTPWeapons() {
    NetworkView* v = view();
    for (auto& [id, ref] : keyedUseables) {
        Useable* item = ref.get();
        Weapon* twin = item ? item->linkedWeapon.get() : nullptr;
        if (!twin) continue;
        twin->ClearAttachmentsAndCosmetics();
        twin->RestoreModifierBaselines();
        if (v) v->Detach(*twin);
        twin->transform().SetParent(nullptr, true);
        DeinitializeLogged(*twin, "Error trying to deinitialize tp weapon", false);
        twin->gameObject().SetActive(false);
        twin->playerEntity = nullptr;
        // The link is cut on both sides, here and on the item below. Pooled objects can be handed
        // out separately, and a link left over would tie two unrelated lives together.
        twin->linkedWeapon = nullptr;
        twin->SetAllowPooling(true);
        item->linkedWeapon = nullptr;
    }
    SetCurrentThirdPersonWeapon(nullptr);
    offHandThirdPersonItem = nullptr;
    // Emptied after the walk, as the map is the way to the twins.
    keyedUseables.clear();
}

// ---------------------------------------------------------------- test loadout

void WeaponController::BeginPlayDebug() {
    // Builds a loadout from the identity lists in one go, with no waiting for the pool. It fills
    // the typed lists alone: no twins are requested, no counters move and FinishedSetup is not
    // called.
    player::PlayerEntity* owner = playerEntity();
    // Takes one item and prepares it the way PrepareItem does, always on the root. Null means no
    // identity or no instance, and the casts below turn that into a skipped entry.
    auto take = [&](const std::shared_ptr<ItemObject>& identity) -> Useable* {
        if (!identity) return nullptr;
        auto* item = PoolingManager::GetFromPool<Useable>(identity, rootPosition.get());
        if (!item) return nullptr;
        Place(*item, rootPosition.get(), kHandRootRotation);
        item->SetAllowPooling(false);
        item->playerEntity = owner;
        return item;
    };
    for (const auto& identity : weaponIdentities)
        if (auto* gun = dynamic_cast<Weapon*>(take(identity))) {
            weapons.emplace_back(gun);
            HandleWeaponConnections(gun, identity);
        }
    for (const auto& identity : gadgetIdentities)
        if (auto* gadget = dynamic_cast<Gadget*>(take(identity))) gadgets.emplace_back(gadget);
    for (const auto& identity : assaultGrenadeIdentities)
        if (auto* gadget = dynamic_cast<Gadget*>(take(identity))) assaultGrenades.emplace_back(gadget);
    for (const auto& identity : fortificationIdentities)
        if (auto* build = dynamic_cast<FortificationUseable*>(take(identity))) fortifications.emplace_back(build);
    for (const auto& identity : utilityIdentities)
        if (auto* utility = dynamic_cast<UtilityUseable*>(take(identity))) utilities.emplace_back(utility);
    if (owner && owner->isMine()) SwitchUseable(nullptr, false, false);
    // The same registration as in FinishedSetup, repeated because this path does not go through
    // it.
    if (owner)
        if (AnimationNetwork* animation = owner->animationNetwork.get())
            animation->AddAnimator(AnimatorType::ARMS_ANIMATOR, owner->GetAnimator(AnimatorType::ARMS_ANIMATOR));
}

}  // namespace quelmark::weapons
