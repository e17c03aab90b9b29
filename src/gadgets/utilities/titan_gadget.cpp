/*
 * Runs a strike as a cycle of flags. Fire starts the hold, ReadyToThrowEvent unlocks the release
 * and OnRelease plays it; a release that comes too early is remembered and carried out at the
 * ready event. OnContact then places the damage box, sets off the explosion and blocks Fire until
 * Reloaded clears isReloading.
 */
#include "gadgets/utilities/titan_gadget.hpp"

#include "core/core_events.hpp"
#include "net/wire/records.hpp"
#include "player/movement_controller.hpp"
#include "player/operator_controller.hpp"
#include "player/player_entity.hpp"

namespace quelmark::gadgets {

// Deinitialize and OnDestroy both turn listening off, so removal can run with nothing left to
// remove. It uses newly bound delegates and so relies on them matching by object and method.
void TitanGadget::Listen(bool on) {
    const auto ready = engine::Delegate<>::Bind<&TitanGadget::ReadyToThrowEvent>(this);
    const auto contact = engine::Delegate<>::Bind<&TitanGadget::OnContact>(this);
    if (on) {
        ReadyToThrow::AddGlobalListener(ready);
        MiscTrigger::AddGlobalListener(contact);
    } else {
        ReadyToThrow::RemoveGlobalListener(ready);
        MiscTrigger::RemoveGlobalListener(contact);
    }
}

void TitanGadget::Initialize() {
    Gadget::Initialize();
    Listen(true);
    player::PlayerEntity* e = playerEntity.get();
    if (DetonationComponent* d = detonationComponent.get(); d && e) d->_view = e->view;
    if (engine::BoxCollider* box = damageCollider.get(); box && e) box->transform().SetParent(&e->transform(), true);
}

void TitanGadget::Deinitialize() {
    Gadget::Deinitialize();
    Listen(false);
}

void TitanGadget::OnDestroy() {
    Listen(false);
    Gadget::OnDestroy();
}

void TitanGadget::Fire() {
    if (currentAmmo() <= 0 || isReloading) return;
    Useable::Fire();
    isHolding = true;
}

void TitanGadget::Update() {
    if (!isHolding) return;
    if (player::PlayerEntity* e = playerEntity.get()) e->SetBoolAnimator("Aiming", true, false, true, true);
}

void TitanGadget::ReadyToThrowEvent() {
    player::PlayerEntity* e = playerEntity.get();
    player::OperatorController* op = e ? e->operatorNetwork.get() : nullptr;
    // The event is global and can be raised for another holder, so this check comes before any
    // flag changes.
    if (!op || !op->isCurrentlyUsedAndMine()) return;
    isReadyToThrow = true;
    // After an early release the flag is already true; with isReadyToThrow now set, this second
    // OnRelease gets past its early return.
    if (hasReleasedBeforeReadyState || !isHolding) OnRelease();
    else hasReleasedBeforeReadyState = false;
}

void TitanGadget::OnRelease() {
    if (!isReadyToThrow) {
        hasReleasedBeforeReadyState = true;
        return;
    }
    player::PlayerEntity* e = playerEntity.get();
    if (e) e->SetTriggerAnimator("Release", false, true, false, false);
    if (player::MovementController* m = e ? e->movementController.get() : nullptr) m->ToggleADS(false);
    Useable::OnRelease();
}

void TitanGadget::OnContact() {
    player::PlayerEntity* e = playerEntity.get();
    engine::BoxCollider* box = damageCollider.get();
    engine::Transform* head = e ? e->headCamera.get() : nullptr;
    if (box && head) {
        engine::Transform& t = box->transform();
        // With the head at (0, 2, 0), forward (0, 0, 1) and an offset of 3, the box lands at (0,
        // 2, 3). This must precede the explosion, which reads the box's position.
        t.SetPosition(head->position() + head->forward() * damageColliderOffset);
        const engine::Vector3 angles = t.eulerAngles();
        t.SetEulerAngles({angles.x, angles.y, 0});
        box->gameObject().SetActive(true);
    }
    if (DetonationComponent* d = detonationComponent.get())
        d->ExplosionImpact(Vector3Short(box ? box->transform().position() : transform().position()), 0);
    isHolding = false;
    if (e) e->SetBoolAnimator("Aiming", false, false, true, true);
    isReloading = true;
    isReadyToThrow = false;
    hasReleasedBeforeReadyState = false;
}

void TitanGadget::Reloaded() {
    isReloading = false;
    if (player::PlayerEntity* e = playerEntity.get()) e->SetTriggerAnimator("IdleReturn", false, true, false, false);
}

}  // namespace quelmark::gadgets
