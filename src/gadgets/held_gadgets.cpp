#include "gadgets/held_gadgets.hpp"

#include <cmath>

#include "engine/log.hpp"
#include "engine/physics.hpp"
#include "engine/reflect.hpp"
#include "engine/services.hpp"
#include "engine/time.hpp"
#include "gadgets/throwables/throwable_gadgets.hpp"
#include "player/grapple_components.hpp"
#include "player/movement_controller.hpp"
#include "player/player_entity.hpp"
#include "weapons/weapon_controller.hpp"

namespace quelmark::gadgets {

namespace {
IBombDefuseObjective* BombMode() {
    const auto* found = engine::FindService<IBombDefuseObjective>();
    return found ? *found : nullptr;
}
}  // namespace

template <class Face>
void GadgetOf<Face>::CompleteUse() {
    useCompleted.Invoke();
}

template <class Face>
void GadgetOf<Face>::SetAllowPooling(bool value) {
    if (value) {
        this->SetCurrentAmmoInClip(this->maxAmmoInClip());
        SetCurrentAmmo(this->maxAmmoInTotal());
        this->isReloading = false;
    }
    Useable::SetAllowPooling(value);
}

template <class Face>
void GadgetOf<Face>::SetCurrentAmmo(float value) {
    Useable::SetCurrentAmmo(value);
    const player::PlayerEntity* e = this->playerEntity.get();
    const NetworkView* v = e ? e->view.get() : nullptr;
    if (v && v->isMine()) onAmmoChanged.Invoke(this->currentAmmo());
}

template <class Face>
void GadgetOf<Face>::Initialize() {
    Useable::Initialize();
    player::PlayerEntity* e = this->playerEntity.get();
    if (!e) return;
    auto it = e->playerAnimators.find(AnimatorType::ARMS_ANIMATOR);
    if (it != e->playerAnimators.end() && it->second) armsAnimator = it->second;
}

template <class Face>
void GadgetOf<Face>::Unprepare() {
    if (player::PlayerEntity* e = this->playerEntity.get()) e->SetBoolAnimator("Aiming", false, false, true, true);
    Useable::Unprepare();
}

template <class Face>
void GadgetOf<Face>::OnBindingButtonSetup() {
    onAmmoChanged.Invoke(this->currentAmmo());
}

// ---------------------------------------------------------------- timed utilities

template <class Face>
void UtilityUseableOf<Face>::UseUtility() {
    if (isUsing) return;
    isUsing = true;
    if (useTime <= 0) return;
    engine::Ref<UtilityUseableOf> self(this);
    useRoutine_ = this->StartRoutine([](engine::Ref<UtilityUseableOf> item, float seconds) -> engine::Routine {
        co_await engine::WaitSeconds{seconds};
        if (UtilityUseableOf* u = item.get()) {
            u->isUsing = false;
            u->useRoutine_ = {};
            u->CompleteUse();
        }
    }(self, useTime));
}

template <class Face>
void UtilityUseableOf<Face>::CancelUtility() {
    if (useRoutine_) this->StopRoutine(useRoutine_);
    useRoutine_ = {};
    isUsing = false;
}

template <class Face>
void UtilityUseableOf<Face>::OnDisable() {
    CancelUtility();
    Useable::OnDisable();
}

void EmpUtilities::UseUtility() {
    if (m_isDefusing) return;
    m_isDefusing = true;
    UtilityUseableOf::UseUtility();
    if (IBombDefuseObjective* mode = BombMode()) mode->RequestDefusingBomb();
}

void EmpUtilities::OnRelease() {
    Useable::OnRelease();
    CancelUtility();
}

void EmpUtilities::CancelUtility() {
    const bool wasDefusing = m_isDefusing;
    m_isDefusing = false;
    UtilityUseableOf::CancelUtility();
    if (wasDefusing)
        if (IBombDefuseObjective* mode = BombMode()) mode->CancelDefusingBomb();
}

void EmpUtilities::BombPlanted() {
    m_isDefusing = false;
    UtilityUseableOf::CancelUtility();
    OnEmpBombPlantedEvent().Invoke();
    CompleteUse();
}

void EmpUtilities::BombDefused() {
    m_isDefusing = false;
    UtilityUseableOf::CancelUtility();
    OnEmpBombDefusedEvent().Invoke();
    CompleteUse();
}

// ---------------------------------------------------------------- build item

template <class Face>
int32_t GadgetOf<Face>::takerPlayerIDHash() const {
    const player::PlayerEntity* e = this->playerEntity.get();
    const NetworkView* v = e ? e->view.get() : nullptr;
    return v ? v->currentPlayerIDHash() : 0;
}

void FortificationUseable::InteractFortification(const engine::RaycastHit& hit) {
    if (isBuilding) return;
    isBuilding = true;
    // The zone the ray reached (on the collider or a parent); the collider when it has none.
    FortificationZone* zone = hit.collider ? hit.collider->GetComponentInParent<FortificationZone>() : nullptr;
    buildingZone = zone ? engine::Ref<engine::Component>(zone) : engine::Ref<engine::Component>(hit.collider);
    engine::Ref<FortificationUseable> self(this);
    buildRoutine_ = StartRoutine([](engine::Ref<FortificationUseable> item, float seconds) -> engine::Routine {
        co_await engine::WaitSeconds{seconds};
        if (FortificationUseable* f = item.get()) {
            // Built up, or torn down when it stood; a bot's claim ends with the work.
            if (auto* worked = dynamic_cast<FortificationZone*>(f->buildingZone.get())) {
                worked->constructed = !worked->constructed;
                worked->inAiUse = false;
            }
            f->isBuilding = false;
            f->buildRoutine_ = {};
            f->buildingZone.reset();
            f->CompleteUse();
        }
    }(self, buildTime));
}

void FortificationUseable::CancelBuilding() {
    if (!cancellable || !isBuilding) return;
    if (buildRoutine_) StopRoutine(buildRoutine_);
    buildRoutine_ = {};
    isBuilding = false;
    buildingZone.reset();
    if (player::PlayerEntity* owner = playerEntity.get())
        if (weapons::WeaponController* holder = owner->weaponController.get()) holder->CompletedBuilding();
}

// ---------------------------------------------------------------- grapple

engine::Routine GrappleGadget::MoveCamera(engine::Component* grappleComponent) {
    engine::Ref<GrappleGadget> self(this);
    engine::Ref<engine::Component> target(grappleComponent);
    float aim = yLerpToLow;
    {
        player::PlayerEntity* owner = playerEntity.get();
        engine::Component* component = target.get();
        engine::Transform* cameraParent = owner ? owner->camerasParent.get() : nullptr;
        if (component && cameraParent) {
            // The middle of the climbable area, wherever its bounds sit (often on a child).
            float middle = component->transform().position().y;
            auto* grapple = dynamic_cast<player::GrappleComponent*>(component);
            engine::BoxCollider* bounds = grapple ? grapple->GetGrappleBounds() : nullptr;
            if (bounds) middle = bounds->bounds().center.y;
            else if (auto* collider = component->GetComponent<engine::Collider>()) middle = collider->bounds().center.y;
            if (cameraParent->position().y > middle) aim = -yLerpToHigh;
        }
    }
    for (;;) {
        GrappleGadget* gadget = self.get();
        player::PlayerEntity* owner = gadget ? gadget->playerEntity.get() : nullptr;
        player::MovementController* movement = owner ? owner->movementController.get() : nullptr;
        if (!movement) co_return;
        const float pitch = movement->yCachedRotation();
        const float step = gadget->turnSpeed * engine::Time::deltaTime();
        const float next = std::fabs(aim - pitch) <= step ? aim : pitch + (aim > pitch ? step : -step);
        movement->SetYCachedRotation(next);
        movement->UpdateCameraY(false);
        if (next == aim) break;
        co_await engine::NextFrame{};
    }
    if (GrappleGadget* gadget = self.get()) {
        if (player::PlayerEntity* owner = gadget->playerEntity.get())
            owner->SetTriggerAnimator("GrappleDeploy", false, true, false, false);
        gadget->Fire();
    }
    co_await engine::WaitSeconds{1};
    GrappleGadget* gadget = self.get();
    if (!gadget) co_return;
    if (player::PlayerEntity* owner = gadget->playerEntity.get())
        if (player::MovementController* movement = owner->movementController.get()) movement->Set_frozen(false);
    gadget->CompleteUse();
}

}  // namespace quelmark::gadgets

namespace quelmark::gadgets {

template class GadgetOf<quelmark::Gadget>;
template class GadgetOf<quelmark::ThrowableGadget>;
template class GadgetOf<quelmark::UtilityUseable>;
template class GadgetOf<quelmark::EmpUtilities>;
template class GadgetOf<quelmark::FortificationUseable>;
template class GadgetOf<quelmark::GrappleGadget>;
template class UtilityUseableOf<quelmark::UtilityUseable>;
template class UtilityUseableOf<quelmark::EmpUtilities>;

namespace {
// A held gadget kind on the useable base, with the gadget's authored event.
template <class T>
engine::reflect::Type<T> GadgetType(const char* name) {
    engine::reflect::Type<T> type(name);
    type.template Base<Useable>().Field("useCompleted", &T::useCompleted);
    return type;
}
}  // namespace

void RegisterHeldGadgetTypes() {
    GadgetType<Gadget>("Gadget");
    RegisterThrowableTypes();
    GadgetType<UtilityUseable>("UtilityUseable").Field("useTime", &UtilityUseable::useTime);
    GadgetType<EmpUtilities>("EmpUtilities")
        .Field("useTime", &EmpUtilities::useTime)
        .Field("primaryAllowed", &EmpUtilities::primaryAllowed)
        .Method("BombPlanted", &EmpUtilities::BombPlanted)
        .Method("BombDefused", &EmpUtilities::BombDefused);
    GadgetType<FortificationUseable>("FortificationUseable")
        .Field("fortification", &FortificationUseable::fortification)
        .Field("buildTime", &FortificationUseable::buildTime)
        .Field("cancellable", &FortificationUseable::cancellable);
    GadgetType<GrappleGadget>("GrappleGadget")
        .Field("yLerpToLow", &GrappleGadget::yLerpToLow)
        .Field("yLerpToHigh", &GrappleGadget::yLerpToHigh)
        .Field("turnSpeed", &GrappleGadget::turnSpeed);
}

}  // namespace quelmark::gadgets
