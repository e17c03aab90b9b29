/*
 * Gives held items their base behaviour, which guns, the knife and gadgets build on by overriding
 * the virtual methods. Initialize pushes the item's settings into its owner's movement controller
 * and arm IK, so playerEntity must be set before it runs; Deinitialize cancels aiming and ends in
 * Unprepare. In between, each action method raises its event and leaves the state change to
 * overrides or listeners. Prepareable works beside the item as a separate component and shares its
 * isPrepared flag.
 */
#include "weapons/useable.hpp"

#include <algorithm>

#include "backend/item_model.hpp"
#include "core/pooling.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "platform/audio.hpp"
#include "player/controllers.hpp"
#include "player/movement_controller.hpp"
#include "player/player_entity.hpp"
#include "player/player_model_entity.hpp"
#include "weapons/weapon.hpp"

namespace quelmark {

namespace {
template <class E, class... A>
void Raise(E& event, const A&... args) {
    event.Invoke(args...);
}
}  // namespace

// Each allowance adds to standing, which passes under every value. Grappling is tested apart from
// the stance, so both must be allowed: crouching while grappling passes only under ALL, while
// prone and grappling also passes under PRONEGRAPPLE.
bool StanceAllows(StanceAllowance allowance, StanceState stance, bool grappling) {
    const bool prone = stance == StanceState::Prone;
    const bool crouched = stance == StanceState::Crouch;
    switch (allowance) {
        case StanceAllowance::ALL: return true;
        case StanceAllowance::NONE: return !prone && !grappling && !crouched;
        case StanceAllowance::PRONE: return !grappling && !crouched;
        case StanceAllowance::GRAPPLE: return !prone && !crouched;
        case StanceAllowance::CROUCH: return !grappling && !prone;
        case StanceAllowance::PRONEGRAPPLE: return !crouched;
    }
    // Reached only by a value outside the enum, which is treated like ALL.
    return true;
}

Useable::Useable() = default;
Useable::~Useable() = default;

// The new capacity is stored first because the count is clamped against it. Any change refills the
// clip: going from 30 to 20 or from 20 to 30 leaves it full, whatever was loaded before.
void Useable::SetMaxAmmoInClip(float value) {
    if (value == _maxAmmoInClip) return;
    _maxAmmoInClip = value;
    SetCurrentAmmoInClip(value);
}

void Useable::SetMaxAmmoInTotal(float value) {
    if (value == _maxAmmoInTotal) return;
    _maxAmmoInTotal = value;
    SetCurrentAmmo(value);
}

void Useable::SetCurrentAmmoInClip(float value) {
    // The inner max keeps the upper bound from dropping below 0, since std::clamp is undefined
    // when its bounds are reversed. With a capacity of 8, writing 9 stores 8 and writing -1 stores
    // 0.
    _currentAmmoInClip = std::clamp(value, 0.0f, std::max(0.0f, _maxAmmoInClip));
}

void Useable::SetCurrentAmmo(float value) { _currentAmmo = std::clamp(value, 0.0f, std::max(0.0f, _maxAmmoInTotal)); }

void Useable::Attached(NetworkHashtable* /*instData*/) {}


void Useable::Initialize() {
    player::PlayerEntity* owner = playerEntity.get();
    player::MovementController* movement = owner ? owner->movementController.get() : nullptr;
    if (!movement) {
        engine::Debug::LogError("Player entity missing on " + gameObject().GetName() + "'s initialize");
        return;
    }
    movement->disableADS = disableADS;
    if (player::PlayerModelEntity* model = owner->playerModelEntity.get())
        if (player::UpperIKRotation* ik = model->ikHandler.get()) {
            if (disableLeftHandAttachIK)
                ik->TurnOnAimIK();
            else
                ik->TurnOffAimIK();
        }
}

void Useable::ClearAttachmentsAndCosmetics() {
    for (auto& [type, point] : weaponAttachments) {
        if (AttachmentEntity* attachment = point.attachment.get()) PoolingManager::DestroyPooledObject(attachment);
        point.attachment.reset();
    }
}

void Useable::Deinitialize() {
    player::PlayerEntity* owner = playerEntity.get();
    if (player::MovementController* movement = owner ? owner->movementController.get() : nullptr)
        movement->CanceledAds(InputEventData{});
    // Cleared before Unprepare, so overrides and listeners already see the item as not prepared.
    // This happens without an owner too.
    isPrepared = false;
    Unprepare();
}

void Useable::SetCharm(engine::Transform* charm) {
    if (charm) charm->SetParent(charmSocket.get(), true);
}

void Useable::SetAnimation(const std::shared_ptr<backend::WepAnimObject>& animObject) {
    if (!animObject) return;
    const char* clipName = nullptr;
    if (animObject->animType == backend::AnimType::Inspect) clipName = "ADeagleInspect";
    else if (animObject->animType == backend::AnimType::Reload) clipName = "ADeagleReload";
    if (!clipName) return;
    const auto clips = PoolingManager::GetAnimObjectFromPool<engine::AnimationClip>(animObject);
    // Clip 0 is for the arms and clip 1 for the item. Checking for both before either write keeps
    // a short set from changing one side only.
    if (clips.size() < 2) return;
    if (armOverrideController) armOverrideController->Set(clipName, clips[0]);
    if (engine::Animator* animator = wepAnimator.get())
        if (auto over = animator->overrideController()) over->Set(clipName, clips[1]);
}

void Useable::Fire() { Raise(fireUseable, this); }

void Useable::Reload() {
    if (player::PlayerEntity* owner = playerEntity.get())
        if (player::MovementController* movement = owner->movementController.get()) movement->SetAdsControl(false);
    Raise(reloadUseable);
}

void Useable::SingleRoundLoad() { Raise(singleRoundReload); }
void Useable::InitiateChambering() { Raise(initiateChambering); }
void Useable::Prepare() { Raise(prepareUseable); }
void Useable::Unprepare() { Raise(unprepareUseable); }
void Useable::CancelReload() { Raise(cancelReloading); }
void Useable::Melee() { Raise(meleeEvent); }
void Useable::OnRelease() { Raise(onRelease); }
void Useable::OnAbilityRelease() { Raise(onAbilityRelease); }
void Useable::OnAuxillaryAction() { Raise(auxillaryAction); }

void Useable::SwitchingIn() {
    if (!switchInReference.empty()) platform::Audio().PlayOneShot(switchInReference, transform().position());
}

bool Useable::StanceAllowsUse() const {
    player::PlayerEntity* owner = playerEntity.get();
    player::MovementController* movement = owner ? owner->movementController.get() : nullptr;
    if (!movement) return true;
    return StanceAllows(stanceAllowance, movement->stanceState(), movement->_isGrappling());
}

void Prepareable::OnEnable() {
    if (!useable) useable = GetComponent<Useable>();
}

void Prepareable::Prepared() {
    // The flag is set before the event, so listeners can rely on it.
    if (Useable* item = useable.get()) item->isPrepared = true;
    Raise(preparedUseable);
}

// Raises this component's own event only; Useable::Unprepare is not called, so the item's
// unprepareUseable stays silent.
void Prepareable::Unprepare() {
    if (Useable* item = useable.get()) item->isPrepared = false;
    Raise(unprepareUseable);
}

}  // namespace quelmark
