/*
 * Drives a bot's held items from direct task calls, with who runs the bot deciding what happens.
 * FinishedSetup records the loadout and asks for the first item, Fire shoots and starts a
 * countdown, and Update counts frames until it calls Release. SwitchCooldown is the routine behind
 * a change of item: it puts the old item away, waits, takes up the new one and waits again.
 * MaintainedHere gates the tasks, while WatchedHere gates what a spectator would see. AIPickup
 * returns the defuser to the matching gadget.
 */
#include "weapons/ai_weapon_controller.hpp"

#include "backend/item_model.hpp"
#include "core/services/gadget_interfaces.hpp"
#include "core/services/gadget_services.hpp"
#include "core/services/pickup_services.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "net/replication/network_view.hpp"
#include "player/movement_controller.hpp"
#include "player/operator_controller.hpp"
#include "player/operator_state_data.hpp"
#include "player/player_entity.hpp"
#include "weapons/gadget_kinds.hpp"
#include "weapons/reloadable.hpp"
#include "weapons/weapon.hpp"

namespace quelmark::weapons {

using player::MovementController;
using player::PlayerEntity;

namespace {

// Accepts null because the switch passes an item that may have been destroyed while it waited.
void SetActive(Useable* u, bool active) {
    if (u) u->gameObject().SetActive(active);
}

}  // namespace

// ---------------------------------------------------------------- who runs the bot

bool AIWeaponController::MaintainedHere() const {
    // Without a view the answer is false, so a bot that is not wired up is run by nobody here.
    const AINetworkView* v = aiView.get();
    return v && v->isLocalClientMaintaining();
}

bool AIWeaponController::isCurrentlyUsedAndMine() {
    PlayerEntity* e = playerEntity();
    const player::OperatorController* op = e ? e->operatorNetwork.get() : nullptr;
    return op && op->isCurrentlyUsed() && MaintainedHere();
}

// A missing entity or movement controller counts as not knocked out, so callers that need a
// working entity must test for it themselves.
bool AIWeaponController::KnockedOut() {
    PlayerEntity* e = playerEntity();
    const MovementController* mc = e ? e->movementController.get() : nullptr;
    return mc && mc->isKnockedOut();
}

void AIWeaponController::OnValidate() {
    WeaponController::OnValidate();
    // Only unset references are filled in; an authored one is kept.
    if (!aiView) aiView = GetComponent<AINetworkView>();
    if (!aiEntity)
        if (AIEntity* bot = GetComponent<AIEntity>()) aiEntity = &bot->entityComponent();
}

void AIWeaponController::OnDisable() {
    // Goes through the whole loadout and not just the held item, because a put-away item can still
    // have a routine running on this holder.
    for (const engine::Ref<Useable>& ref : allUseables) {
        Useable* u = ref.get();
        if (!u) continue;
        // Cancelled while its routine still runs here, so the item is not left reloading.
        if (Reloadable* timed = u->GetComponent<Reloadable>(); timed && timed->reloadOnHolder_) timed->CancelReload();
        if (auto* gun = dynamic_cast<Weapon*>(u)) gun->EndHolderRoutines();
    }
    WeaponController::OnDisable();
    // A switch cut short can be asked again.
    canBeCancelled = false;
}

void AIWeaponController::OnAgentOwnerChanged() { SetEnabled(MaintainedHere() || WatchedHere()); }

// ---------------------------------------------------------------- fire and the trigger

void AIWeaponController::Fire() {
    // A refused shot returns before the trigger state is touched, so the countdown of an earlier
    // shot goes on undisturbed.
    if (IsSwitching() || !MaintainedHere() || isFortifying || IsDefusing() || KnockedOut() || IsReloading()) return;
    if (Useable* u = currentUseable.get()) {
        u->Fire();
        updateAmmo.Invoke(u);
        firedThisFrame = true;
        // Each shot restarts the countdown, so steady fire holds the trigger down and it is let go
        // once, after the last shot.
        _audioFrameIterator = 0;
        return;
    }
    // With nothing in hand the call asks for a draw instead of a shot: SwitchCooldown takes a null
    // target to mean the primary. Before FinishedSetup has set the flag, nothing happens.
    if (weaponsInitialized()) SwitchUseable(nullptr, false, false);
}

void AIWeaponController::Update() {
    // No keys: a bot's items follow its tasks only.
    if (!firedThisFrame) {
        _audioFrameIterator = 0;
        return;
    }
    // With audioFireFrames at 3, the updates after a shot compare 0, 1 and 2 and pass, and the
    // fourth compares 3 and releases. A fraction acts like the next whole number: 2.5 also
    // releases at 3.
    if (static_cast<float>(_audioFrameIterator) >= audioFireFrames) {
        firedThisFrame = false;
        Release();
    }
    ++_audioFrameIterator;
}

void AIWeaponController::Release() {
    Useable* held = currentUseable.get();
    // An empty hand or an item without a twin makes this a no-op.
    if (Useable* twin = held ? held->linkedWeapon.get() : nullptr) twin->OnRelease();
}

void AIWeaponController::OnDeath() {
    WeaponController::OnDeath();
    aiAudioLoopCoroutine = engine::RoutineHandle();
    // Lets go at once instead of waiting for the countdown in Update.
    Release();
}

// ---------------------------------------------------------------- mounting and switching

void AIWeaponController::FinishedSetup(bool /*equipImmediate*/) {
    if (!MaintainedHere()) return;
    PlayerEntity* e = playerEntity();
    if (player::OperatorController* op = e ? e->operatorNetwork.get() : nullptr)
        if (op->StateData_) op->StateData_->Initialize(*this);
    // Set after the state data has taken in this controller and before the first draw is asked
    // for.
    SetWeaponsInitialized(true);
    SwitchUseable(nullptr, false, false);
}

bool AIWeaponController::CanSwitchToGadget(Useable* next) { return GadgetUsable(next); }

void AIWeaponController::SwitchToGadget() {
    if (MaintainedHere() && !KnockedOut()) SwitchToFirstGadget();
}

// Item pointers are held as Refs across each co_await and read again afterwards, since an item can
// be destroyed while the routine sleeps. WatchedHere is asked afresh at each step, so a spectator
// may join or leave in the middle of a switch.
engine::Routine AIWeaponController::SwitchCooldown(float cooldown, engine::Ref<Useable> nextRef, bool skipSwapAnim) {
    // Identifies this run of the switch. Every exit below hands it to EndSwitch, and a new early
    // return must do the same.
    const uint64_t serial = TakeSwitchSerial();
    // 1.
    co_await engine::NextFrame{};
    Useable* next = nextRef.get();
    // 2. the main item to come back to and the switch-out time (no objective veto)
    Useable* held = currentUseable.get();
    PlanSwitchOut(next, cooldown);
    // 3. an empty gadget is refused without a word
    if (next && !skipSwapAnim && dynamic_cast<Gadget*>(next) && !dynamic_cast<UtilityUseable*>(next) &&
        next->currentAmmo() <= 0) {
        // Nothing has been put away yet, so the bot keeps its present item. A grenade at 0 is
        // refused, while the defuser at 0 goes through because it is a UtilityUseable;
        // skipSwapAnim also bypasses the test.
        EndSwitch(serial);
        co_return;
    }
    // 4. switch out, remembering whether the held item was aimed
    canBeCancelled = true;
    PlayerEntity* e = playerEntity();
    bool wasPrepared = false;
    engine::Ref<Useable> old(held);
    if (held) {
        // Read before Deinitialize, so the aim carried over is the one from before the item was
        // put away.
        wasPrepared = held->isPrepared;
        held->Deinitialize();
        if (WatchedHere()) {
            held->switchingOut.Invoke();
            if (!skipSwapAnim && e) e->SetTriggerAnimator("OutSwitch", false, true, false, false);
        }
    }
    // 5.
    if (!next) next = primaryUseable.get();
    // Raised before the wait, while currentUseable is still the old item. Either argument can be
    // null: nothing was held, or there is no primary to fall back on.
    useableSwitchedWithPrevious.Invoke(held, next);
    if (WatchedHere())
        if (Useable* off = offHandUseable.get()) off->Deinitialize();
    engine::Ref<Useable> target(next);
    // 6.
    if (cooldown > 0) co_await engine::WaitSeconds{cooldown};
    next = target.get();
    // 7.
    if (WatchedHere()) SetActive(old.get(), false);
    // If the target vanished during the wait this becomes null, and the switch ends below with
    // empty hands.
    currentUseable = next;
    if (!next) {
        canBeCancelled = false;
        EndSwitch(serial);
        co_return;
    }
    // 8. the off hand; an item moved there keeps the aim
    if (Useable* movedOff = PlaceOffHand(next, WatchedHere())) movedOff->isPrepared = wasPrepared;
    // 9.
    Useable* now = currentUseable.get();
    // Works on what PlaceOffHand left in the hand, which is why currentUseable was read back
    // instead of reusing next.
    if (WatchedHere()) SetActive(now, true);
    if (now) now->isPrepared = wasPrepared;
    if (WatchedHere())
        if (Useable* off = offHandUseable.get()) off->Initialize();
    // 10.
    e = playerEntity();
    if (e && now) {
        e->SwitchAnimatorOverride(AnimatorType::WEAPON_ANIMATOR, now->wepAnimator.get());
        e->SwitchAnimatorOverride(AnimatorType::ARMS_ANIMATOR, now->armOverrideController);
        e->SwitchAnimatorOverride(AnimatorType::BODY_ANIMATOR, now->bodyOverrideController);
    }
    if (now) now->Initialize();
    AttachmentOffsets();
    if (e && WatchedHere() && !skipSwapAnim) e->SetTriggerAnimator("InSwitch", true, true, false, false);
    // The cancellable stretch runs from putting the old item away to here; the draw time that
    // follows lies outside it.
    canBeCancelled = false;
    // 11.
    engine::Ref<Useable> landed(now);
    if (now && now->SwitchToTime > 0) co_await engine::WaitSeconds{now->SwitchToTime};
    now = landed.get();
    if (!now) {
        EndSwitch(serial);
        co_return;
    }
    // 12.-13.
    TakeUpHeldItem(*now);
    // Listeners hear of the new item only after its SwitchToTime has passed, and not at all if it
    // was destroyed meanwhile.
    useableSwitched.Invoke(now);
    if (!WatchedHere()) WeaponSwitchOut();
    // 14.
    EndSwitch(serial);
}

// ---------------------------------------------------------------- the pick-up task

void AIWeaponController::AIPickup(Entity* objective) {
    PlayerEntity* e = playerEntity();
    const MovementController* mc = e ? e->movementController.get() : nullptr;
    if (!isCurrentlyUsedAndMine() || KnockedOut() || (mc && mc->_isGrappling()) || isFortifying || startDebug) return;
    // Only the defuser carries a gadget item of its own.
    auto* defuser = dynamic_cast<IGrabbable*>(objective);
    // A null objective ends here too, before it is dereferenced below.
    if (!defuser) return;
    // Kept here: an objective may hand out a fresh entry on each call.
    const std::shared_ptr<ItemObject> wanted = defuser->WepGadgetId();
    Useable* item = nullptr;
    for (const engine::Ref<Useable>& ref : allUseables) {
        Useable* u = ref.get();
        // Items whose identity is not an ItemObjectBase yield null here and cannot match.
        const auto* entry = u ? dynamic_cast<const ItemObjectBase*>(u->identityType.get()) : nullptr;
        if (wanted && entry && entry->itemId() == wanted->itemId()) item = u;  // the last match wins
    }
    if (!item) {
        engine::Debug::Log(kNoDefuserGadget);
        return;
    }
    Grabbable* grab = objective->GetComponent<Grabbable>();
    auto* taker = dynamic_cast<IGrabTaker*>(item);
    if (!grab || !taker) return;
    const AINetworkView* v = aiView.get();
    grab->Remove(*taker, v ? v->currentPlayerIDHash() : 0);
    auto* carrier = dynamic_cast<IObjectiveUtility*>(item);
    // When the carrier rules out the primary and the primary is in hand, the bot changes to its
    // secondary. Testing currentUseable first keeps an empty hand from passing as the primary when
    // none is set.
    if (carrier && !carrier->allowPrimary() && currentUseable && currentUseable == primaryUseable)
        SwitchUseable(secondaryUseable.get(), false, false);
}

}  // namespace quelmark::weapons

using QmAIWeaponController = quelmark::weapons::AIWeaponController;
// The macro pastes its argument into a function name, which a qualified name would not survive,
// hence the alias above.
QM_REFLECT(QmAIWeaponController) {
    using T = quelmark::weapons::AIWeaponController;
    engine::reflect::Type<T>("AIWeaponController")
        .Base<quelmark::weapons::WeaponController>()
        .Field("aiView", &T::aiView)
        .Field("aiEntity", &T::aiEntity)
        .Field("audioFireFrames", &T::audioFireFrames);
}

namespace quelmark::weapons {
void RegisterAIWeaponControllerType() { QmReflect_QmAIWeaponController(); }
}  // namespace quelmark::weapons
