/*
 * Runs a gun's life cycle, aiming hooks, melee swing and the resets that let one gun be put away,
 * pooled and taken out again. Awake loads the effect identities from which OnEnable takes a smoke
 * entity; Initialize readies the gun for its owner, and Deinitialize, DisableHook and OnDestroy
 * wind it down. Aiming and melee pass between the gun and the owner's WeaponController, which
 * calls in and is called back for the swing. Routine handles and the flags beside them are shared
 * state: a routine stopped early cannot clear its own flag, so the code stopping it must.
 */
#include "weapons/weapon.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "backend/item_model.hpp"
#include "engine/log.hpp"
#include "net/replication/network_view.hpp"
#include "player/networked_controller.hpp"
#include "player/player_entity.hpp"
#include "weapons/projectile_simulation.hpp"
#include "weapons/weapon_controller.hpp"

namespace quelmark {

namespace {
// A match is running: its client game mode serves the controllable rules.
bool InMatch() { return engine::FindService<player::IControllableGameMode>() != nullptr; }

}  // namespace

Weapon::Weapon() : weaponProjectileBodies(std::make_unique<weapons::ProjectileBodyRing>()) {}
// Defined here because the header only forward-declares ProjectileBodyRing, and destroying the
// unique_ptr needs the complete type.
Weapon::~Weapon() = default;

weapons::ProjectileBody& Weapon::weaponProjectileBody() { return weaponProjectileBodies->current(); }

std::shared_ptr<backend::WeaponObject> Weapon::weaponObject() const {
    // A failed lookup is not remembered, so an identity assigned later is still found on the next
    // call. A successful one is kept, even if identityType changes afterwards.
    if (!weaponObjectLooked_) {
        weaponObject_ = std::dynamic_pointer_cast<backend::WeaponObject>(identityType);
        weaponObjectLooked_ = weaponObject_ != nullptr;
    }
    return weaponObject_;
}

void Weapon::RestoreModifierBaselines() {
    yRecoilModifier = _yRecoilModifierConst;
    xRecoilModifier = _xRecoilModifierConst;
    adsYRecoilModifier = _adsYRecoilModifierConst;
    adsXRecoilModifier = _adsXRecoilModifierConst;
    recoilDeviationModifier = _recoilDeviationModifierConst;
    zRecoilTimeSpeed = _zTimeModifierConst;
    zRecoilSpeed = _zSpeedModifierConst;
    m_bulletSpreadModifier = _bulletSpreadModifierBase;
    // A silencer lives as long as its mounting.
    isSilent = false;
}

void Weapon::CheckAuthoredValues(const std::function<void(const std::string&)>& report) {
    struct Checked {
        const char* field;
        float* value;
        float fallback;
    };
    const Checked checked[] = {{"projectileSpeed", &projectileSpeed, kDefaultProjectileSpeed},
                               {"coolDownRate", &coolDownRate, kDefaultCoolDownRate}};
    for (const Checked& c : checked) {
        // The finite test is needed beside the comparison because infinity is above 0; NaN and
        // negative values fail too. A coolDownRate of -1 is reported with the text "0.5 is used"
        // and then becomes 0.5.
        if (std::isfinite(*c.value) && *c.value > 0) continue;
        char fallback[32];
        std::snprintf(fallback, sizeof fallback, "%g", static_cast<double>(c.fallback));
        report(std::string(c.field) + " must be a finite number above 0; " + fallback + " is used");
        *c.value = c.fallback;
    }
}

void Weapon::SetAllowPooling(bool value) {
    // The refill comes before the base class stores the flag, so a gun marked as poolable already
    // has full ammunition. Writing false leaves ammunition and reload flags untouched.
    if (value) {
        SetCurrentAmmoInClip(maxAmmoInClip());
        SetCurrentAmmo(maxAmmoInTotal());
        isReloading = false;
        reloading_ = false;
    }
    Useable::SetAllowPooling(value);
}

void Weapon::SetCurrentAmmo(float value) {
    Useable::SetCurrentAmmo(value);
    player::PlayerEntity* owner = playerEntity.get();
    NetworkView* view = owner ? owner->view.get() : nullptr;
    if (view && view->isMine()) changedWeaponAmmoStats.Invoke(this);
}

// ---------------------------------------------------------------- life cycle

void Weapon::Awake() {
    Useable::Awake();
    const std::pair<IdentityPtr*, const engine::AssetReference*> identities[] = {
        {&projectileTracerID, &projectileTracerIDAsset},
        {&muzzleFlashID, &muzzleFlashIDAsset},
        {&muzzleDustID, &muzzleDustIDAsset},
        {&smokeTrailID, &smokeTrailIDAsset}};
    // An identity that is already set wins over its asset address. An empty address leaves the
    // identity as it is, and OnEnable takes a null smoke identity to mean a gun without smoke.
    for (const auto& [identity, ref] : identities)
        if (!*identity && !ref->empty()) *identity = LoadAuthoredIdentity(*ref, "Weapon", "muzzle effects");
}

void Weapon::Start() {
    if (meshRenderers.empty()) InitializeRenderers();
}

void Weapon::OnEnable() {
    Useable::OnEnable();
    if (UseableAudioHandler* audio = audioLoopHandler.get()) audio->StopAudio();
    if (!smokeTrailID) return;
    // The entity from an earlier enable is reused, so switching the gun off and on does not draw a
    // second one from the pool.
    if (!gunSmokeEntity) gunSmokeEntity = PoolingManager::GetFromPool<Entity>(smokeTrailID);
    if (Entity* smoke = gunSmokeEntity.get()) {
        // Owned by this gun until its clearing: the pool hands it to no other gun.
        smoke->SetAllowPooling(false);
        if (engine::Transform* muzzle = tracerExitPosition.get()) smoke->transform().SetParent(muzzle, true);
    }
}

void Weapon::OnDisable() { DisableHook(); }

void Weapon::ManualOnDisable() { DisableHook(); }

void Weapon::DisableHook() {
    StopAllRoutines();
    // A bot's interval and melee cooldown run on its item holder.
    StopOwnedRoutine(FireCooldown);
    StopOwnedRoutine(meleeTimeDown);
    if (player::PlayerEntity* owner = playerEntity.get()) {
        // The recovery routine that would return the impulses to 0 has just been stopped, so they
        // are cleared by hand.
        owner->impulseY = 0;
        owner->impulseX = 0;
    }
    FireCooldown = {};
    RecoilRecoveryCooldown = {};
    zRecoilCoroutine = {};
    clientFireAudioCooldown = {};
    // These flags block firing until the interval routine clears them. With that routine stopped,
    // a flag left true would keep the gun from firing after it is enabled again.
    inFireCoolDownLateUpdate = false;
    inFireCoolDown = false;
    recoilIterator = 0;
    isMeleeing = false;
    meleeTimeDown = {};
    if (UseableAudioHandler* audio = audioLoopHandler.get()) audio->StopAudio();
}

// Narrower than DisableHook: it ends the interval, the melee cooldown and a magazine reload, but
// leaves recoil, the owner's impulses and the looping sound as they are.
void Weapon::EndHolderRoutines() {
    StopOwnedRoutine(FireCooldown);
    StopOwnedRoutine(meleeTimeDown);
    FireCooldown = {};
    meleeTimeDown = {};
    inFireCoolDownLateUpdate = false;
    inFireCoolDown = false;
    isMeleeing = false;
    EndReloadOnPutAway();
}

void Weapon::OnDestroy() {
    ClearAttachmentsAndCosmetics();
    StopAllRoutines();
    // A bot's interval and melee cooldown run on its item holder, which outlives the gun.
    StopOwnedRoutine(FireCooldown);
    StopOwnedRoutine(meleeTimeDown);
    FireCooldown = {};
    meleeTimeDown = {};
    clientFireAudioCooldown = {};
    if (UseableAudioHandler* audio = audioLoopHandler.get()) audio->StopAudio();
}

void Weapon::ClearAttachmentsAndCosmetics() {
    Useable::ClearAttachmentsAndCosmetics();
    ChangeToDefaultSkin();
}

void Weapon::Initialize() {
    Useable::Initialize();
    isMeleeing = false;
    if (engine::ImpulseSource* source = impulseSource.get()) source->noiseProfile = unpreparedNoise;
    if (std::shared_ptr<backend::WeaponObject> entry = weaponObject())
        baseRecoilDeviation = entry->generalRecoilDeviation;
    player::PlayerEntity* owner = playerEntity.get();
    if (!aiNetworkView && owner)
        if (auto* botView = dynamic_cast<AINetworkView*>(owner->view.get())) aiNetworkView = botView;

    // Clears parameters left from an earlier use so the animator starts from neutral values. A
    // trigger holds no value to write, so it is reset instead.
    if (engine::Animator* animator = wepAnimator.get()) {
        for (const engine::AnimatorControllerParameter& p : animator->parameters()) {
            switch (p.type) {
                case engine::AnimatorControllerParameterType::Float: animator->SetFloat(p.nameHash, 0); break;
                case engine::AnimatorControllerParameterType::Int: animator->SetInteger(p.nameHash, 0); break;
                case engine::AnimatorControllerParameterType::Bool: animator->SetBool(p.nameHash, false); break;
                case engine::AnimatorControllerParameterType::Trigger: animator->ResetTrigger(p.nameHash); break;
            }
        }
    } else {
        engine::Debug::LogError("There was no Weapon animator assigned on the weapon: " + gameObject().GetName());
    }

    NetworkView* view = owner ? owner->view.get() : nullptr;
    if (!view || !view->isMine()) return;
    if ((!isPrepared || disableADS) && InMatch()) CrosshairLogic::ShowCrosshair();
    if (isPrepared) {
        // The item comes back aimed.
        if (InMatch()) CrosshairLogic::HideCrosshair();
        if (player::MovementController* movement = owner->movementController.get()) movement->ToggleADS(true);
        // isPrepared is already true at this point, and WeaponController::Prepare normally returns
        // for a prepared item. Passing true skips that test, so the arm sway weight and this gun's
        // Prepare hook still run.
        if (weapons::WeaponController* holder = owner->weaponController.get()) holder->Prepare(true);
        onZoomEvent.Invoke(true);
    }
}

void Weapon::Deinitialize() {
    Useable::Deinitialize();
    isMeleeing = false;
    player::PlayerEntity* owner = playerEntity.get();
    if (player::MovementController* movement = owner ? owner->movementController.get() : nullptr)
        movement->CanceledAds(InputEventData{});
    // Cleared after the aim is cancelled, because WeaponController::Unprepare ignores an item
    // whose flag is already down.
    isPrepared = false;
    if (UseableAudioHandler* audio = audioLoopHandler.get()) audio->StopAudio();
    StopOwnedRoutine(meleeTimeDown);
    meleeTimeDown = {};
    inFireCoolDownLateUpdate = false;
    inFireCoolDown = false;
    // Its handle stays until the disable hook clears it.
    StopOwnedRoutine(RecoilRecoveryCooldown);
    EndReloadOnPutAway();
}

// ---------------------------------------------------------------- aiming

void Weapon::Prepare() {
    player::PlayerEntity* owner = playerEntity.get();
    if (disableADS || !owner) return;
    owner->SetBoolAnimator("Aiming", true, false, true, true);
    if (engine::ImpulseSource* source = impulseSource.get()) source->noiseProfile = preparedNoise;
    if (!owner->isAI && InMatch()) CrosshairLogic::HideCrosshair();
    // A mounted scope replaces the kick speed while aiming, and Unprepare puts the baseline back.
    // With a baseline of 1 and a scope value of 0.6, the gun uses 0.6 aimed and 1 from the hip. An
    // empty mount, or one without a Scope entry, changes nothing.
    auto point = weaponAttachments.find(AttachmentType::Scope);
    if (point != weaponAttachments.end())
        if (AttachmentEntity* mounted = point->second.attachment.get())
            if (auto* scope = dynamic_cast<const backend::Scope*>(mounted->identityType.get()))
                zRecoilSpeed = scope->ZRecoilStrength;
    Useable::Prepare();
}

void Weapon::Unprepare() {
    player::PlayerEntity* owner = playerEntity.get();
    if (!owner) {
        engine::Debug::LogError("Somehow, Unprepare is being called while a weapon is not assigned to a player");
        return;
    }
    owner->SetBoolAnimator("Aiming", false, false, true, true);
    if (engine::ImpulseSource* source = impulseSource.get()) source->noiseProfile = unpreparedNoise;
    if (!owner->isAI && InMatch()) CrosshairLogic::ShowCrosshair();
    zRecoilSpeed = zSpeedModifierConst();
    Useable::Unprepare();
}

// ---------------------------------------------------------------- release and melee

void Weapon::OnRelease() {
    Useable::OnRelease();
    globalRecoilTime = 0;
}

void Weapon::Melee() {
    if (isMeleeing || meleeTimeDown.running()) return;
    if (reloading_) {
        // The swing interrupts a magazine reload: the magazine stays as it was, so the gun can
        // fire (or reload) again instead of waiting for a reload end that never comes.
        if (magazineReload_) {
            // currentReloadLoss is the clip count from the moment the reload began. A reload
            // started with 12 rounds left puts 12 back, and the total needs no correction because
            // a magazine reload does not draw on it. A round-by-round reload skips this, so shells
            // already loaded stay in.
            SetCurrentAmmoInClip(currentReloadLoss);
            reloading_ = false;
            magazineReload_ = false;
        }
        CancelReload();
    }
    if (engine::Component* host = RoutineHost()) meleeTimeDown = host->StartRoutine(MeleeCooldown(meleeCooldown));
    isMeleeing = true;
    player::PlayerEntity* owner = playerEntity.get();
    if (weapons::WeaponController* holder = owner ? owner->weaponController.get() : nullptr) holder->MeleeAction();
    Useable::Melee();
}

engine::Routine Weapon::MeleeCooldown(float seconds) {
    co_await engine::WaitSeconds{seconds};
    isMeleeing = false;
    meleeTimeDown = {};
}

// ---------------------------------------------------------------- bound to animation events

engine::Transform* Weapon::OwnerHeadCamera() const {
    const player::PlayerEntity* owner = playerEntity.get();
    return owner ? owner->headCamera.get() : nullptr;
}

engine::Transform* Weapon::OwnerTransform() const {
    player::PlayerEntity* owner = playerEntity.get();
    return owner ? &owner->transform() : nullptr;
}

void Weapon::ReleaseInvoke() {
    if (UseableAudioHandler* audio = audioLoopHandler.get()) audio->StopAudio();
}

void Weapon::ChangeObjects(bool enable) {
    for (const engine::Ref<engine::GameObject>& part : partsToChange) {
        engine::GameObject* object = part.get();
        if (!object) {
            auto entry = weaponObject();
            engine::Debug::LogWarning("Weapon parts to change haven't been setup properly for " +
                                      (entry ? entry->itemName() : std::string("...")) + "!\nPlease set it up.");
            // The first missing part ends the loop: with three parts and the second missing, the
            // first has been switched and the third keeps its state.
            return;
        }
        object->SetActive(enable);
    }
}

// inMin and inMax must differ, since their difference is the divisor. Either range may run
// backwards: min and max order the bounds for std::clamp, which requires the low one first.
// Map(12, 10, 0, 0, 1, true) clamps x to 10 and gives 0, while x = 4 gives 0.6.
float Weapon::Map(float x, float inMin, float inMax, float outMin, float outMax, bool clamp) {
    if (clamp) x = std::clamp(x, std::min(inMin, inMax), std::max(inMin, inMax));
    return (outMax - outMin) * (x - inMin) / (inMax - inMin) + outMin;
}

}  // namespace quelmark
