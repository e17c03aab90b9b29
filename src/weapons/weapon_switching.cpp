// Switching items: the request and its guards, the timed switch routine, the objective veto,
// the off-hand rules, the item buttons with their toggle-back, and the third-person mirroring
// on the copies of other players.

#include <algorithm>

#include "backend/item_model.hpp"
#include "core/audio/animation_event_audio_proxy.hpp"
#include "core/services/fortify_services.hpp"
#include "core/services/localization_services.hpp"
#include "core/services/hud_services.hpp"
#include "engine/log.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/replication_records.hpp"
#include "net/session/stormvale_network.hpp"
#include "core/services/gadget_interfaces.hpp"
#include "core/services/gadget_services.hpp"
#include "player/controller_handler.hpp"
#include "player/controllers.hpp"
#include "player/drone_controller.hpp"
#include "player/movement_controller.hpp"
#include "player/operator_controller.hpp"
#include "player/operator_state_data.hpp"
#include "player/player_entity.hpp"
#include "player/player_model_entity.hpp"
#include "weapons/gadget_kinds.hpp"
#include "weapons/weapon.hpp"
#include "weapons/weapon_controller.hpp"

namespace quelmark::weapons {

using player::MovementController;
using player::PlayerEntity;

namespace {

// Gives an empty string for a null item or one without an item identity, so callers can use the
// result as a lookup key without checking first.
std::string ItemId(const Useable* item) {
    const auto* entry = item ? dynamic_cast<const ItemObjectBase*>(item->identityType.get()) : nullptr;
    return entry ? entry->itemId() : std::string();
}

bool IsGadgetOrKnife(const Useable* u) {
    return u && (dynamic_cast<const Gadget*>(u) || u->useableAttribute == UseableAttribute::Knife);
}

void SetActive(Useable* u, bool active) {
    if (u) u->gameObject().SetActive(active);
}

}  // namespace

// ---------------------------------------------------------------- requests

bool WeaponController::SwitchesRunHere() { return isCurrentlyUsedAndMine(); }

// True when this client is spectating the player. SwitchAllowed accepts this as well as
// SwitchesRunHere, so the full switch routine also plays for a spectator.
bool WeaponController::WatchedHere() {
    PlayerEntity* e = playerEntity();
    player::OperatorController* op = e ? e->operatorNetwork.get() : nullptr;
    return op && op->isSpectatedHere();
}

// Checks the guards, cancels a switch that can still be cancelled, then starts the routine. With
// empty hands the requested item is replaced by the first Primary in weapons, or by weapons[0] if
// there is none, and no switch-out time applies.
void WeaponController::SwitchUseable(Useable* next, bool skipSwapAnim, bool /*fastSwitch*/) {
    if (!SwitchAllowed(next, true)) return;
    CancelSwitch(false);
    float time = 0;
    if (!currentUseable && !weapons.empty()) {
        Useable* first = nullptr;
        for (const engine::Ref<Weapon>& w : weapons) {
            const auto* entry = w ? dynamic_cast<const backend::WeaponObject*>(w->identityType.get()) : nullptr;
            if (entry && entry->itemType == ItemType::Primary) {
                first = w.get();
                break;
            }
        }
        next = first ? first : weapons[0].get();
    } else {
        // This time counts only while nothing is held. Otherwise PlanSwitchOut replaces it inside
        // the routine.
        time = next ? next->SwitchFromTime : 0.0f;
    }
    StartSwitch(time, next, skipSwapAnim);
    switchingUseable.Invoke();
}

// Starts the routine and records it in switchRuns_. More than one run can be alive, because
// CancelSwitch leaves a run in its switch-in phase alone.
void WeaponController::StartSwitch(float cooldown, Useable* next, bool skipSwapAnim) {
    std::erase_if(switchRuns_, [](const SwitchRun& r) { return !r.handle.running(); });
    engine::RoutineHandle h = StartRoutine(SwitchCooldown(cooldown, engine::Ref<Useable>(next), skipSwapAnim));
    _switchCooldown = h;
    // switchSerial_ is read after StartRoutine and must be the serial that the routine took on its
    // first line, before its first wait. EndSwitch finds the run by that number.
    if (h.running()) switchRuns_.push_back({switchSerial_, h});
}

void WeaponController::EndSwitch(uint64_t serial) {
    // A routine forgets the handle only while it is still its own; a routine that still runs
    // (one left in its switch-in phase by a newer request) then holds it, so IsSwitching()
    // stays true until the last one ends.
    auto own = std::find_if(switchRuns_.begin(), switchRuns_.end(), [&](const SwitchRun& r) { return r.serial == serial; });
    // Say run 1 is switching in when run 2 starts, so the handle belongs to run 2. If run 1 ends
    // first, its id differs and the handle stays. If run 2 ends first, it is removed and the
    // handle passes back to run 1. A run with no record counts as the holder only when no runs are
    // listed or the handle has stopped.
    const bool holdsHandle = own == switchRuns_.end() ? (switchRuns_.empty() || !_switchCooldown.running())
                                                      : own->handle.id() == _switchCooldown.id();
    if (own != switchRuns_.end()) switchRuns_.erase(own);
    std::erase_if(switchRuns_, [](const SwitchRun& r) { return !r.handle.running(); });
    if (!holdsHandle) return;
    _switchCooldown = switchRuns_.empty() ? engine::RoutineHandle() : switchRuns_.back().handle;
}

// Works only in the switch-out phase, which is when the routine keeps canBeCancelled true. Before
// that point and after the new item is in hand the call does nothing, and the running routine goes
// on beside any new one.
void WeaponController::CancelSwitch(bool /*fastSwitch*/) {
    if (!InControl() || !canBeCancelled || !_switchCooldown.running()) return;
    StopRoutine(_switchCooldown);
    // The record must go before the handle is cleared, because the match is made on the handle's
    // id. A stopped routine doesn't reach its own EndSwitch call.
    std::erase_if(switchRuns_, [&](const SwitchRun& r) { return r.handle.id() == _switchCooldown.id(); });
    _switchCooldown = engine::RoutineHandle();
    // The switch was heading to a build item: that build will not start.
    if (buildingListener_) EndFortifyWithoutBuild();
}

// Refuses only a Gadget that has no ammo and is not a UtilityUseable. Null passes, since it stands
// for a return to the main item, and an empty gun passes too.
bool WeaponController::GadgetUsable(const Useable* next) {
    return !next || next->currentAmmo() > 0 || !dynamic_cast<const Gadget*>(next) ||
           dynamic_cast<const UtilityUseable*>(next);
}

bool WeaponController::CanSwitchToGadget(Useable* next) {
    if (GadgetUsable(next)) return true;
    ShowNoAmmo(next);
    return false;
}

// The item must not be null, because its name is read. CanSwitchToGadget meets this since
// GadgetUsable accepts null, and the routine tests next first. The built-in text is used when the
// localized lookup gives nothing, and lastNotice is set even when no UI exists.
void WeaponController::ShowNoAmmo(Useable* item) {
    std::string words = Localization::QuickFetch(kNoAmmoKey);
    if (words.empty()) words = kNoAmmoText;
    lastNotice = words + " " + item->entityName;
    if (GameplayUIManager* ui = engine::FindObjectOfType<GameplayUIManager>())
        ui->OnShowCustomInfo(lastNotice, nullptr, 0, -1);
}

// Applies while an objective is carried that doesn't allow the primary. A request for the primary
// is turned into one for the secondary, or refused with false if the secondary is already in hand.
// All other requests pass with replacement equal to next.
bool WeaponController::CheckUseableForObjective(Useable* next, Useable*& replacement) {
    replacement = next;
    auto* objective = dynamic_cast<IObjectiveUtility*>(objectiveUseable.get());
    if (!objective || !objective->hasObjective() || objective->allowPrimary()) return true;
    if (!next || next != primaryUseable.get()) return true;
    if (currentUseable && currentUseable == secondaryUseable) return false;
    replacement = secondaryUseable.get();
    return true;
}

// ---------------------------------------------------------------- the switch routine

void WeaponController::PlanSwitchOut(Useable*& next, float& cooldown) {
    // With nothing held there is no item to return to, so next and the caller's cooldown stay as
    // they are.
    Useable* held = currentUseable.get();
    if (!held) return;
    Useable* off = offHandUseable.get();
    if (off && off->useableAttribute == UseableAttribute::PrimaryOffhand)
        previousMainUseable = off;
    else if (held->useableAttribute == UseableAttribute::Primary || held->useableAttribute == UseableAttribute::Secondary)
        previousMainUseable = held;
    // A null request means "back to the main item": the remembered one, else the primary, else the
    // secondary. The wait is then the target's SwitchFromTime, while for a named target it is that
    // of the held item. With 0.3 on the held item and 0.5 on a named target, the routine waits
    // 0.3.
    if (!next) {
        next = previousMainUseable ? previousMainUseable.get()
                                   : (primaryUseable ? primaryUseable.get() : secondaryUseable.get());
        cooldown = next ? next->SwitchFromTime : 0.0f;
    } else {
        cooldown = held->SwitchFromTime;
    }
}

// Expects currentUseable to hold next already, and may move it to the secondary, which is the
// main-hand item whenever the off hand is in use. Items that are neither Offhand nor
// PrimaryOffhand simply empty the off hand.
Useable* WeaponController::PlaceOffHand(Useable* next, bool showObjects) {
    PlayerEntity* e = playerEntity();
    auto toOffHand = [&](Useable* item) {
        offHandUseable = item;
        if (showObjects) SetActive(item, true);
        item->SetEnabled(true);
        if (e) e->SwitchAnimatorOverride(AnimatorType::LEFTHAND_ANIMATOR, item->wepAnimator.get());
        currentUseable = secondaryUseable;
        return item;
    };
    if (next->useableAttribute == UseableAttribute::PrimaryOffhand) {
        // A PrimaryOffhand request while the off hand is filled works as a toggle: the off-hand
        // item is hidden and the secondary stays in hand alone.
        if (Useable* off = offHandUseable.get()) {
            SetActive(off, false);
            offHandUseable = nullptr;
            currentUseable = secondaryUseable;
            return nullptr;
        }
        return toOffHand(next);
    }
    if (next->useableAttribute == UseableAttribute::Offhand) return toOffHand(next);
    if (Useable* off = offHandUseable.get()) {
        SetActive(off, false);
        offHandUseable = nullptr;
    }
    return nullptr;
}

// Fits the upper-body IK and the third-person model to the item now in hand. The IK limits are set
// before the twin is looked up, so they apply even when the item has no third-person model and the
// method stops early.
void WeaponController::TakeUpHeldItem(Useable& now) {
    PlayerEntity* e = playerEntity();
    player::UpperIKRotation* ik = nullptr;
    if (e && e->playerModelEntity) ik = e->playerModelEntity->ikHandler.get();
    if (ik) {
        ik->disableIkAimSolving = now.disableAimIK;
        if (engine::AimSolver* aim = ik->aimIK()) aim->clampWeight = now.armIkWeightClamp;
        ik->armDownMultiplier = now.armIkDownMultiplier;
    }
    Weapon* twin = nullptr;
    auto keyed = keyedUseables.find(ItemId(&now));
    if (keyed != keyedUseables.end() && keyed->second) twin = dynamic_cast<Weapon*>(keyed->second->linkedWeapon.get());
    if (!twin) {
        engine::Debug::LogError("weapon does not have a third person model in weapon controller");
        return;
    }
    SetCurrentThirdPersonWeapon(twin);
    if (e) e->SwitchAnimatorOverride(AnimatorType::TPWEAPON_ANIMATOR, twin->wepAnimator.get());
    // The left hand is tied only to a twin that belongs to this player, so that the IK doesn't
    // follow a model owned by someone else.
    if (ik && twin->playerEntity.get() == e) ik->SetLeftHandWeaponTransform(twin->leftHandAttach.get());
}

// Runs one switch from the veto to the finished swap. Each exit passes through EndSwitch with this
// run's serial. Objects can be destroyed during the waits, so items are kept in Refs and the
// player entity is fetched again after the timed ones.
engine::Routine WeaponController::SwitchCooldown(float cooldown, engine::Ref<Useable> nextRef, bool skipSwapAnim) {
    const uint64_t serial = TakeSwitchSerial();
    co_await engine::NextFrame{};
    PlayerEntity* e = playerEntity();
    Useable* next = nextRef.get();
    // 2. the objective carrier's veto
    Useable* replacement = nullptr;
    // The check runs a frame after the request and before anything is changed, so a refused switch
    // leaves the held item untouched.
    if (!CheckUseableForObjective(next, replacement)) {
        EndSwitch(serial);
        co_return;
    }
    next = replacement;
    // Stored before PlanSwitchOut resolves a null request, so nextUseable stays null while the
    // routine heads back to the main item. The button handlers compare against this value.
    nextUseable = next;
    // 4.-5. the main item to come back to and the switch-out time
    Useable* held = currentUseable.get();
    PlanSwitchOut(next, cooldown);
    engine::Ref<Useable> target(next);
    // 6. an empty item is announced, the switch goes on
    if (next && next->currentAmmo() <= 0 && !skipSwapAnim) ShowNoAmmo(next);
    // 7.-9. switch out
    canBeCancelled = true;
    MovementController* mc = e ? e->movementController.get() : nullptr;
    // Aiming is dropped before the held item is deinitialized, so the switch doesn't begin in the
    // aimed state.
    if (mc) mc->SetAdsControl(false);
    if (Useable* off = offHandUseable.get()) off->SwitchingOutMethod();
    engine::Ref<Useable> old(held);
    // The held item is shut down here but stays visible until the wait is over, which leaves time
    // for the "OutSwitch" animation. A cancel during that wait therefore finds the old item still
    // current.
    if (held) {
        held->SwitchingOutMethod();
        held->Deinitialize();
        held->switchingOut.Invoke();
        if (!skipSwapAnim && e) e->SetTriggerAnimator("OutSwitch", false, true, false, false);
    }
    useableSwitchedWithPrevious.Invoke(held, next);
    if (Useable* off = offHandUseable.get()) off->Deinitialize();
    // 10.
    if (cooldown > 0) co_await engine::WaitSeconds{cooldown};
    // The wait may have outlived the player, the controller or the target, so the raw pointers
    // taken before it are not used again.
    e = playerEntity();
    mc = e ? e->movementController.get() : nullptr;
    next = target.get();
    // 11.
    if (Useable* was = old.get()) {
        SetActive(was, false);
        // When either side of the swap is a gadget or a knife, the aim input itself is reset too,
        // so a held or toggled aim doesn't carry over to the next item.
        if (IsGadgetOrKnife(next) || IsGadgetOrKnife(was)) {
            if (e && e->input) e->input->ads.ResetInput(true);
            if (mc) mc->SetAdsControl(false);
        }
    }
    // 12.
    currentUseable = next;
    // Reached when no main item was found or the target was destroyed during the wait. The hands
    // stay empty, and the cancel flag is cleared because the switch-in code that normally clears
    // it is skipped.
    if (!next) {
        canBeCancelled = false;
        EndSwitch(serial);
        co_return;
    }
    if (e) {
        e->SwitchAnimatorOverride(AnimatorType::WEAPON_ANIMATOR, next->wepAnimator.get());
        e->SwitchAnimatorOverride(AnimatorType::ARMS_ANIMATOR, next->armOverrideController);
        e->SwitchAnimatorOverride(AnimatorType::BODY_ANIMATOR, next->bodyOverrideController);
        if (!skipSwapAnim) e->SetTriggerAnimator("InSwitch", true, true, false, false);
    }
    // 13. the off hand
    allowADSFov = next->allowADSFov;
    allowCameraAdjustment = next->allowCameraAdjustment;
    // This can change currentUseable, so the item to switch in is read again afterwards. For an
    // Offhand item, next sits in the off hand and the secondary is what gets initialized as the
    // current item.
    PlaceOffHand(next, true);
    // 14. switch in
    Useable* now = currentUseable.get();
    SetActive(now, true);
    if (Useable* off = offHandUseable.get()) {
        off->Initialize();
        off->SwitchingIn();
    }
    if (now) {
        now->Initialize();
        now->SwitchingIn();
    }
    AttachmentOffsets();
    // From here the new item is in hand and a cancel no longer works. A later request starts its
    // own run, while this one still finishes its wait and its events.
    canBeCancelled = false;
    // 15. the prompts the item hides
    if (now) {
        PopupController* popups = e ? e->popupController.get() : nullptr;
        if (!popups) popups = GetComponent<PopupController>();
        if (popups) {
            popups->UpdateDisabledPopups(now->disabledPopups);
            if (now->forcePopupUpdate) popups->ForcePopupUpdate();
        }
    }
    // 16.
    engine::Ref<Useable> landed(now);
    // The item counts as switched only after its own SwitchToTime. If it is destroyed in the
    // meantime, the run ends without useableSwitched, so listeners are not handed a dead item.
    if (now && now->SwitchToTime > 0) co_await engine::WaitSeconds{now->SwitchToTime};
    e = playerEntity();
    now = landed.get();
    if (!now) {
        EndSwitch(serial);
        co_return;
    }
    // 17.-18. upper-body IK and the third-person twin
    TakeUpHeldItem(*now);
    // 19.
    useableSwitched.Invoke(now);
    now->SwitchedIn();
    if (MovementController* m = e ? e->movementController.get() : nullptr) m->ResetFOV();
    // 20. on the owner's client
    NetworkView* v = view();
    // Without a network view, ownership is decided by isCurrentlyUsedAndMine. This keeps a
    // spectating client from sending the sound or setting the tracer exit for a player it only
    // watches.
    if (v ? v->isMine() : isCurrentlyUsedAndMine()) {
        if (auto* gun = dynamic_cast<Weapon*>(now)) SetWeaponTracerExitPos(gun->tracerExitPosition.get());
        SendPlayerSound(1);
    }
    // 21.
    EndSwitch(serial);
}

// ---------------------------------------------------------------- buttons

void WeaponController::ToggleBack(Useable* next) {
    CancelSwitch(false);
    nextUseable = next;
    if (PlayerEntity* e = playerEntity()) {
        e->ResetAnimatorTrigger("OutSwitch");
        e->SetTriggerAnimator("InSwitch", true, true, false, false);
    }
}

// Swaps primary and secondary. From any other item it returns to the last main item. Pressed
// during a switch to another item it turns back instead, and with empty hands it starts a switch
// only if none is running.
void WeaponController::SwitchToUseableFromInput() {
    if (!InControl()) return;
    Useable* held = currentUseable.get();
    if (!held) {
        if (!IsSwitching()) SwitchUseable(nullptr, false, true);
        return;
    }
    if (IsSwitching()) {
        // Null means the running switch is already a return to the main item, so the press is
        // ignored and the run finishes.
        if (!nextUseable) return;
        if (nextUseable != currentUseable) ToggleBack(nullptr);
        return;
    }
    switch (held->useableAttribute) {
        case UseableAttribute::Primary:
        case UseableAttribute::PrimaryOffhand: SwitchUseable(secondaryUseable.get(), false, true); break;
        case UseableAttribute::Secondary: SwitchUseable(primaryUseable.get(), false, true); break;
        default: SwitchUseable(previousMainUseable.get(), false, true); break;
    }
}

namespace {
// A placed object of this gadget still exists (by the gadget's asset hash id).
bool PlacedWithHash(const std::vector<engine::Ref<Placeable>>& placed, const Useable* item) {
    // An item without an identity matches nothing, so callers go on to a normal switch instead of
    // using a placed object.
    if (!item || !item->identityType) return false;
    const int32_t hash = item->identityType->addressableHashTableID;
    for (const engine::Ref<Placeable>& p : placed) {
        const Placeable* obj = p.get();
        const IdentityPtr id = obj ? obj->PlacingGadgetId() : nullptr;
        if (id && id->addressableHashTableID == hash) return true;
    }
    return false;
}

// Looks for a drone among the objects attached to the local match player. It must be active in the
// hierarchy and owned by this client, so a disabled drone doesn't count.
bool LocalPlayerHasDrone() {
    MatchPlayerPtr local = StormvaleNetwork::localMatchPlayer();
    if (!local) return false;
    for (const NetworkedObjectPtr& o : local->attachedObjects) {
        auto* v = o ? dynamic_cast<NetworkView*>(o->associatedView.get()) : nullptr;
        if (v && v->gameObject().activeInHierarchy() && v->isMine() && v->objectType == StreamObjectType::Drone) return true;
    }
    return false;
}
}  // namespace

void WeaponController::SwitchToGadget() {
    if (InControl()) SwitchToFirstGadget();
}

// Takes the first gadget in the list that is not a drone; drones have their own path in
// SwitchToDroneGadget. If that gadget already has an object placed, the press uses the object
// instead of taking the gadget in hand.
void WeaponController::SwitchToFirstGadget() {
    Gadget* gadget = nullptr;
    for (const engine::Ref<Gadget>& g : gadgets)
        if (g && !dynamic_cast<IDroneUtility*>(g.get())) {
            gadget = g.get();
            break;
        }
    if (!gadget) {
        engine::Debug::Log("Tried to switch to a gadget, but there were no gadgets available");
        return;
    }
    if (currentUseable == gadget) {
        // The gadget is still current while its switch-out runs, so pressing its button again in
        // that phase cancels the departure. If no switch is running, the press does nothing.
        if (IsSwitching() && nextUseable != currentUseable) ToggleBack(gadget);
        return;
    }
    if (PlacedWithHash(placedUseableGadgets, gadget)) UseGadget();
    else SwitchGadget(gadget);
}

// Shared guard of SwitchUseable and SwitchToItem. It refuses while fortifying, defusing or knocked
// out, and on clients that neither control nor spectate the player. The ammo test comes last
// because it shows a notice, which should appear only when nothing else blocks the switch.
bool WeaponController::SwitchAllowed(Useable* next, bool stanceCheck) {
    PlayerEntity* e = playerEntity();
    if (!e) return false;
    if (!SwitchesRunHere() && !WatchedHere()) return false;
    MovementController* mc = e->movementController.get();
    if (isFortifying || IsDefusing() || (mc && mc->isKnockedOut())) return false;
    if (stanceCheck && next && !PlayerStanceCheck(next)) return false;
    return CanSwitchToGadget(next);
}

void WeaponController::SwitchGadget(Gadget* gadget) { SwitchToItem(gadget, true); }

// Like SwitchUseable, but with an optional stance check. With empty hands it takes weapons[0]
// directly, without looking for a Primary, or passes null if there are no weapons.
void WeaponController::SwitchToItem(Useable* item, bool stanceCheck) {
    if (!SwitchAllowed(item, stanceCheck)) return;
    CancelSwitch(false);
    if (!currentUseable) StartSwitch(0, weapons.empty() ? nullptr : weapons[0].get(), false);
    else StartSwitch(item ? item->SwitchFromTime : 0.0f, item, false);
    switchingUseable.Invoke();
}

// Uses the first ability only. The order of the tests matters: turning back comes first, then
// using a placed object, then the check for an ability already in hand, which would otherwise
// block the second step.
void WeaponController::SwitchToAbility() {
    if (!InControl() || abilities.empty()) return;
    Useable* ability = abilities[0].get();
    if (!ability) return;
    // A placed charge is detonated even while the ability is held.
    if (currentUseable == ability && IsSwitching() && nextUseable != currentUseable) {
        ToggleBack(ability);
        return;
    }
    if (PlacedWithHash(placedUseableAbilityGadgets, ability)) {
        UseGadget();
        return;
    }
    if (currentUseable == ability) return;
    // An Offhand ability is kept in offHandUseable while currentUseable is the secondary, so the
    // test above misses it. A press then fires it rather than switching to it again.
    if (offHandUseable == ability) {
        ability->Fire();
        return;
    }
    if (auto* gadget = dynamic_cast<Gadget*>(ability)) SwitchGadget(gadget);
    else SwitchUseable(ability, false, false);
}

void WeaponController::SwitchToKnife() {
    if (!InControl()) return;
    // During a switch to another item, the press only turns back to the held one. A further press
    // is needed to take the knife.
    if (IsSwitching() && nextUseable != currentUseable) {
        ToggleBack(nullptr);
        return;
    }
    if (currentUseable != primaryKnife) SwitchUseable(primaryKnife.get(), false, false);
}

// Handles the first entry of assaultGrenades in the same order as the ability button: turn back,
// use a placed object, then switch. The switch goes through SwitchToAssaultGrenade, which skips
// the stance check.
void WeaponController::SwitchToGrenades() {
    if (!InControl() || assaultGrenades.empty()) return;
    Gadget* throwable = assaultGrenades[0].get();
    if (!throwable) return;
    // A placed charge is detonated even while the throwable is held.
    if (currentUseable == throwable && IsSwitching() && nextUseable != currentUseable) {
        ToggleBack(throwable);
        return;
    }
    if (PlacedWithHash(placedUseableGadgets, throwable)) UseGadget();
    else if (currentUseable != throwable) SwitchToAssaultGrenade(throwable);
}

void WeaponController::SwitchToAssaultGrenade(Useable* item) { SwitchToItem(item, false); }

void WeaponController::SwitchToDroneGadget() {
    if (!InControl()) return;
    if (IsSwitching() && nextUseable != currentUseable) {
        ToggleBack(nullptr);
        return;
    }
    // The list may hold an entry whose object is gone, so the first Ref is tested as well as the
    // size.
    if (droneGadgets.empty() || !droneGadgets[0]) {
        engine::Debug::Log("You can't switch to drones since you got no drone gadgets attached");
        return;
    }
    if (currentUseable != droneGadgets[0]) SwitchToAssaultGrenade(droneGadgets[0].get());
}

// With an active drone of its own, the player moves to the drone controller. Otherwise the drone
// gadget is taken in hand so that one can be deployed.
void WeaponController::SwitchToDrone(InputEventData /*data*/) {
    if (LocalPlayerHasDrone()) {
        player::ControllerHandler::TrySwitchController<player::DroneController>(false, false);
        return;
    }
    SwitchToDroneGadget();
}

// Returns the first living utility accepted by the predicate, in list order, or null.
// SwitchToUtility accepts that null and only logs it.
UtilityUseable* WeaponController::FirstUtility(bool (*matches)(UtilityUseable*)) {
    for (const engine::Ref<UtilityUseable>& u : utilities)
        if (UtilityUseable* item = u.get(); item && matches(item)) return item;
    return nullptr;
}

void WeaponController::SwitchToUtility(UtilityUseable* utility) {
    if (!utility) {
        engine::Debug::Log("Utility Gadget called but the player does not have any to choose from");
        return;
    }
    if (IsSwitching()) CancelSwitch(false);
    // The first EmpUtilities item is remembered and kept as long as the cached reference is valid.
    // Later calls don't replace it.
    if (!empdefuserUseableCache)
        if (auto* defuser = dynamic_cast<EmpUtilities*>(utility)) empdefuserUseableCache = defuser;
    SwitchUseable(utility, false, false);
    // The flag keeps StartUsingUtility from being bound twice, which would run it twice per
    // switch. Adding the listener after the request is early enough, because the routine waits at
    // least one frame before it invokes useableSwitched.
    if (!utilityListener_) {
        useableSwitched.AddListener(engine::Delegate<Useable*>::Bind<&WeaponController::StartUsingUtility>(this));
        utilityListener_ = true;
    }
}

// ---------------------------------------------------------------- third-person mirroring

void WeaponController::OnWeaponSwitchOutEvent() {
    ++switchOutEventCalls;
    PlayerEntity* e = playerEntity();
    if (!e || SwitchesRunHere() || WatchedHere() || keyedUseables.empty()) return;
    NetworkView* v = view();
    if (v && v->isMine()) return;
    WeaponSwitchOut();
}

// Reads the weapon ids from the replicated state and shows the matching third-person model. An
// unknown id leaves the shown model in place, but "InSwitch" still plays so the copy doesn't stay
// in its lowered pose.
void WeaponController::WeaponSwitchOut() {
    PlayerEntity* e = playerEntity();
    player::OperatorController* op = e ? e->operatorNetwork.get() : nullptr;
    std::shared_ptr<player::OperatorStateData> data = op ? op->StateData() : nullptr;
    const std::string id = data ? data->currentWeaponID : std::string();
    const std::string offId = data ? data->currentOffHandWeaponID : std::string();
    auto keyed = keyedUseables.find(id);
    if (keyed == keyedUseables.end() || !keyed->second) {
        if (e) e->SetTriggerAnimator("InSwitch", false, true, false, false);
        engine::Debug::LogError("Third person model tried switching to a weapon ID: " + id + " they don't have");
        return;
    }
    if (Weapon* shown = currentThirdPersonWeapon()) {
        // The same id means the model is already out, so only the animation is restarted.
        // Resetting the trigger first clears one that is still pending.
        if (currentThirdPersonID == id) {
            if (e) {
                e->ResetAnimatorTrigger("InSwitch");
                e->SetTriggerAnimator("InSwitch", false, true, false, false);
            }
            return;
        }
        shown->gameObject().SetActive(false);
    }
    currentThirdPersonID = id;
    auto* twin = dynamic_cast<Weapon*>(keyed->second->linkedWeapon.get());
    SetCurrentThirdPersonWeapon(twin);
    if (!twin) {
        engine::Debug::LogError("The switch-out of " + id + " came before its third person model was set up");
        return;
    }
    const bool objective = dynamic_cast<IObjectiveUtility*>(twin) != nullptr;
    // An objective item is shown directly and skips HandlePassiveGadgetsOnSwitch, so the
    // attachment of the other models stays as it was. For other items that method decides what is
    // visible.
    if (objective) twin->gameObject().SetActive(true);
    if (!twin->aiNetworkView) twin->aiNetworkView = e ? dynamic_cast<AINetworkView*>(e->view.get()) : nullptr;
    thidPersonAudioProxy = twin->audioProxy;
    SetWeaponTracerExitPos(twin->tracerExitPosition.get());
    if (!objective) HandlePassiveGadgetsOnSwitch(id, offId);
    if (e) {
        e->SwitchAnimatorOverride(AnimatorType::BODY_ANIMATOR, twin->bodyOverrideController);
        e->SwitchAnimatorOverride(AnimatorType::TPWEAPON_ANIMATOR, twin->wepAnimator.get());
        if (twin->playerEntity.get() == e && e->playerModelEntity)
            if (player::UpperIKRotation* ik = e->playerModelEntity->ikHandler.get())
                ik->SetLeftHandWeaponTransform(twin->leftHandAttach.get());
        e->SetTriggerAnimator("InSwitch", false, true, false, false);
    }
    // Layer 1 is switched fully on or off by the twin's overrideUpperBody, so the weight left by
    // the previous weapon can't remain.
    if (engine::Animator* body = thirdPersonAnimator.get()) body->SetLayerWeight(1, twin->overrideUpperBody ? 1.0f : 0.0f);
}

// Goes through all keyed items and decides for each twin whether it is shown and whether it is
// attached to the body. Items whose third-person model is missing are skipped. The first matching
// kind wins: primary, detachable, passive, then the rest.
void WeaponController::HandlePassiveGadgetsOnSwitch(const std::string& weaponID, const std::string& offHandID) {
    NetworkView* v = view();
    const bool owner = v && v->isMine();
    for (auto& [key, ref] : keyedUseables) {
        Useable* fp = ref.get();
        auto* twin = fp ? dynamic_cast<Weapon*>(fp->linkedWeapon.get()) : nullptr;
        if (!twin) continue;
        const std::string id = ItemId(twin);
        const bool inHand = id == weaponID || id == offHandID;
        const auto* entry = dynamic_cast<const ItemObject*>(fp->identityType.get());
        if (entry && entry->itemType == ItemType::Primary) {
            const bool held = id == weaponID;
            if (held) twin->gameObject().SetActive(true);
            // A primary is not hidden when it leaves the hands but attached instead, so it stays
            // visible on the player. With weaponID "A", twin "A" is activated and detached from
            // the body, and a primary "B" is attached.
            HandleTPPrimaryAttach(twin, !held);
            continue;
        }
        // The owner reads the detached state from its first-person item, other clients from the
        // twin.
        auto* detachable = dynamic_cast<IGadgetDetachable*>(owner ? static_cast<Useable*>(fp) : twin);
        if (dynamic_cast<IGadgetDetachable*>(twin) || detachable) {
            // A detached gadget is no longer on the body, and one in hand must not be seen there
            // as well, so both cases hide this model. Otherwise it is shown attached to the
            // player.
            if ((detachable && detachable->IsDetached()) || inHand) {
                twin->gameObject().SetActive(false);
                HandleTPPrimaryAttach(twin, false);
            } else {
                twin->gameObject().SetActive(true);
                HandleTPPrimaryAttach(twin, true);
            }
            continue;
        }
        if (dynamic_cast<IPassiveGadget*>(twin)) {
            // A passive gadget is worn while it is not in hand, so its visibility is the reverse
            // of that of an ordinary item.
            if (!inHand) {
                twin->gameObject().SetActive(true);
                HandleTPPrimaryAttach(twin, true);
            } else {
                twin->gameObject().SetActive(false);
                HandleTPPrimaryAttach(twin, false);
            }
            continue;
        }
        // Items of no special kind are visible only while they are in the main or off hand.
        twin->gameObject().SetActive(inHand);
    }
}

}  // namespace quelmark::weapons
