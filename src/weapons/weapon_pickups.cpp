// Pickups, drop, detonators, utilities and defusing: taking back the operator's own placed
// gadgets, picking up items and attachments, dropping the objective carrier, the left-hand
// detonator that sets off placed charges, timed utilities and the defuse control.

#include "core/services/gadget_interfaces.hpp"
#include "core/services/pickup_services.hpp"
#include "engine/log.hpp"
#include "core/services/detonation_services.hpp"
#include "net/replication/network_view.hpp"
#include "net/session/stormvale_network.hpp"
#include "platform/audio.hpp"
#include "player/camera_bridge.hpp"
#include "player/movement_controller.hpp"
#include "player/player_entity.hpp"
#include "weapons/gadget_kinds.hpp"
#include "weapons/weapon_controller.hpp"

namespace quelmark::weapons {

using player::MovementController;
using player::PlayerEntity;

namespace {

// These codes go to SendPlayerSound, while the paths given to PlayOnce play a sound directly.
// Pickup uses both together for a success.
constexpr int32_t kSelectSoundCode = 5;
constexpr int32_t kDetonatorSoundCode = 3;

void PlayOnce(const char* path) { platform::Audio().PlayOneShot(path, engine::Vector3{}); }

// Removes a placed object from the match: through the network manager when there is one,
// else here.
void Despawn(engine::GameObject& object) {
    // Two tests, because an instance may be reported and still come back null. In either case the
    // object is destroyed locally.
    if (StormvaleNetwork::hasInstance())
        if (StormvaleNetwork* net = StormvaleNetwork::instance()) {
            net->Destroy(&object);
            return;
        }
    engine::Destroy(&object);
}

}  // namespace

// ---------------------------------------------------------------- pickup and drop

void WeaponController::Pickup() {
    // Counts calls, including those refused just below.
    ++pickupCalls;
    PlayerEntity* e = playerEntity();
    MovementController* mc = e ? e->movementController.get() : nullptr;
    if (!isCurrentlyUsedAndMine() || (mc && (mc->isKnockedOut() || mc->_isGrappling())) || isFortifying || startDebug)
        return;
    // The ray starts from the best viewpoint available: the camera bridge, then the head camera,
    // then this object's own transform, so pivot is not null when it is used.
    engine::Transform* pivot = mc && mc->cameraBridge ? &mc->cameraBridge->transform() : nullptr;
    if (!pivot && e) pivot = e->headCamera.get();
    if (!pivot) pivot = &transform();
    engine::RaycastHit hit;
    // The reach is checkDistance and the layer mask limits what can be hit. A miss ends with the
    // deny sound.
    if (!engine::Physics::Raycast(pivot->position(), pivot->forward(), hit, checkDistance,
                                  static_cast<uint32_t>(interactableLayer)) ||
        !hit.collider) {
        PlayOnce(kDenySound);
        return;
    }
    // One of this operator's own placed gadgets: the gadget that placed it takes it back.
    if (auto* grabbable = hit.collider->GetComponentInParent<Grabbable>()) {
        // The gadget is found by identity and not by instance, so the first held gadget of the
        // same kind takes the object back. If none matches, the method returns without a sound.
        Gadget* taker = nullptr;
        for (const engine::Ref<Useable>& u : allUseables) {
            auto* gadget = dynamic_cast<Gadget*>(u.get());
            if (gadget && gadget->identityType && IdentityEquals(gadget->identityType, grabbable->WepGadgetId())) {
                taker = gadget;
                break;
            }
        }
        if (!taker) return;
        grabbable->Remove(*taker, 0);
        // An objective item that does not allow a primary forces a change once it is taken back:
        // with the primary in hand the operator is moved to the secondary. With anything else in
        // hand nothing switches and no sound is played.
        auto* objective = dynamic_cast<IObjectiveUtility*>(taker);
        if (objective && !objective->allowPrimary() && currentUseable && currentUseable == primaryUseable) {
            SwitchUseable(secondaryUseable.get(), false, false);
            SendPlayerSound(kSelectSoundCode);
            PlayOnce(kSelectSound);
        }
        return;
    }
    // Stays false unless the object is one of the two accepted kinds and its PickUp agrees. The
    // type names are qualified because, inside this class, PickupAttachment alone would name the
    // controller's own method.
    bool started = false;
    if (auto* interactable = hit.collider->GetComponent<BasicInteractable>())
        if (dynamic_cast<quelmark::PickupItem*>(interactable) || dynamic_cast<quelmark::PickupAttachment*>(interactable))
            started = interactable->PickUp(*this);
    if (started) {
        PlayOnce(kSelectSound);
        SendPlayerSound(kSelectSoundCode);
    } else {
        PlayOnce(kDenySound);
    }
}

// Drops the first objective item found and no other. Unlike Pickup, being knocked out does not
// block it.
void WeaponController::DropInput() {
    PlayerEntity* e = playerEntity();
    MovementController* mc = e ? e->movementController.get() : nullptr;
    if (!isCurrentlyUsedAndMine() || (mc && mc->_isGrappling()) || isFortifying || startDebug) return;
    for (const engine::Ref<Useable>& u : allUseables)
        if (auto* objective = dynamic_cast<IObjectiveUtility*>(u.get())) {
            // Forgotten before the drop, so IsDefusing already answers false while Drop runs.
            empdefuserUseableCache = nullptr;
            objective->Drop();
            return;
        }
}

// ---------------------------------------------------------------- detonator

void WeaponController::UseGadget() {
    // Starts the animation and nothing more; the charges go off in LeftHandDetonate. The trigger
    // is held back during fortifying, defusing or a knock-down.
    ++useGadgetCalls;
    PlayerEntity* e = playerEntity();
    MovementController* mc = e ? e->movementController.get() : nullptr;
    if (!e || !isCurrentlyUsedAndMine() || isFortifying || IsDefusing() || (mc && mc->isKnockedOut())) return;
    e->SetTriggerAnimator("UseDetonator", false, true, false, false);
}

// Switches the renderer alone. ClearWeapons and ClearFPWeapons hide it too, so a detonator left
// showing does not outlast the loadout.
void WeaponController::ShowDetonator() {
    ++showDetonatorCalls;
    if (engine::SkinnedMeshRenderer* r = leftHandDetonator.get()) r->SetEnabled(true);
}

void WeaponController::HideDetonator() {
    ++hideDetonatorCalls;
    if (engine::SkinnedMeshRenderer* r = leftHandDetonator.get()) r->SetEnabled(false);
}

// Sets off what was placed and then forgets it. The lists are emptied after the walk, as
// DetonatePlaceable reads them.
void WeaponController::LeftHandDetonate() {
    ++leftHandDetonateCalls;
    DetonatePlaceable(true);
    placedUseableGadgets.clear();
    placedUseableAbilityGadgets.clear();
}

// With true, charges detonate and placed objects that have no IDetonation are despawned; with
// false everything active is despawned. Ownership is taken from the network view, or from the
// controller's own state when there is no view.
void WeaponController::DetonatePlaceable(bool detonate) {
    NetworkView* v = view();
    if (!(v ? v->isMine() : isCurrentlyUsedAndMine())) return;
    // A detonation or a despawn may change the lists (a charge forgets itself): the braced list
    // walks copies of them.
    for (const std::vector<engine::Ref<Placeable>>& list : {placedUseableGadgets, placedUseableAbilityGadgets})
        for (const engine::Ref<Placeable>& ref : list) {
            // Objects destroyed meanwhile are gone from the reference; inactive ones wait.
            Placeable* placed = ref.get();
            if (!placed || !placed->gameObject().activeInHierarchy()) continue;
            IDetonation* charge = detonate ? placed->GetComponent<IDetonation>() : nullptr;
            if (charge) {
                charge->Detonate();
                // Sent once per charge, so three charges send it three times.
                SendPlayerSound(kDetonatorSoundCode);
            } else {
                Despawn(placed->gameObject());
            }
        }
}

// ---------------------------------------------------------------- utilities and defusing

void WeaponController::StartUsingUtility(Useable* /*item*/) {
    // Runs as a one-time listener of useableSwitched: it unsubscribes first, so later switches do
    // not start a utility again. The argument is ignored in favour of currentUseable.
    if (utilityListener_) {
        useableSwitched.RemoveListener(engine::Delegate<Useable*>::Bind<&WeaponController::StartUsingUtility>(this));
        utilityListener_ = false;
    }
    auto* utility = dynamic_cast<UtilityUseable*>(currentUseable.get());
    if (!utility) return;
    // One hand-off per use, however often the utility is drawn.
    const auto completed = engine::Delegate<>::Bind<&WeaponController::CompletedUsingUtility>(this);
    utility->useCompletedEvent().RemoveListener(completed);
    // Subscribed before UseUtility, so a completion raised during that call is not missed.
    utility->useCompletedEvent().AddListener(completed);
    utility->UseUtility();
}

// Unsubscribes while the utility is still the current item, since the switch that follows may
// change currentUseable.
void WeaponController::CompletedUsingUtility() {
    if (auto* utility = dynamic_cast<UtilityUseable*>(currentUseable.get()))
        utility->useCompletedEvent().RemoveListener(engine::Delegate<>::Bind<&WeaponController::CompletedUsingUtility>(this));
    SwitchUseable(nullptr, false, false);
}

void WeaponController::RequestDefusingBomb() {
    // Counts requests and leaves the choice of item to the template, which is told the type to
    // look for.
    ++defuseRequests;
    SwitchToUtilityGadget<EmpUtilities>();
}

// All three must hold: a cached defuser that still exists, one that reports defusing, and an
// object active in the scene. UseGadget relies on this to refuse the detonator.
bool WeaponController::IsDefusing() const {
    const EmpUtilities* d = empdefuserUseableCache.get();
    return d && d->isDefusing() && d->gameObject().activeInHierarchy();
}

}  // namespace quelmark::weapons
