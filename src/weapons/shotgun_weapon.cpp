/*
 * Fires one thick slug per shot as a sphere cast and loads its tube shell by shell. Reload marks
 * the gun as reloading and starts the animation; each SingleRoundLoad call then moves one shell
 * and asks for the next until the tube is full or the reserve is empty. Reloaded and CancelReload
 * both end the reload through EndShellReload, which starts a short lock during which Fire does
 * nothing. emptyReload, set when the reload starts, later picks the closing animation and the
 * length of that lock.
 */
#include "weapons/shotgun_weapon.hpp"

#include <algorithm>

#include "backend/item_model.hpp"
#include "engine/impulse.hpp"
#include "engine/reflect.hpp"
#include "net/replication/network_view.hpp"
#include "player/camera_bridge.hpp"
#include "player/movement_controller.hpp"
#include "player/player_entity.hpp"
#include "weapons/projectile_simulation.hpp"

namespace quelmark {

namespace {

// The layer of the arms animator whose states show the inspection.
constexpr int kInspectLayer = 0;

bool ArmsInspecting(player::PlayerEntity& owner) {
    engine::Animator* arms = owner.GetAnimator(AnimatorType::ARMS_ANIMATOR);
    if (!arms || arms->layerCount() <= kInspectLayer) return false;
    // The next state is tested too, so a blend into the inspection already counts.
    return arms->GetCurrentAnimatorStateInfo(kInspectLayer).IsName("Inspect") ||
           arms->GetNextAnimatorStateInfo(kInspectLayer).IsName("Inspect");
}

bool IsLocalPlayersGun(const player::PlayerEntity& owner) {
    const NetworkView* view = owner.view.get();
    return view && view->isMine() && !owner.isAI;
}

}  // namespace

ShotgunWeapon::ShotgunWeapon() = default;
ShotgunWeapon::~ShotgunWeapon() = default;

void ShotgunWeapon::OnDisable() {
    Weapon::OnDisable();
    // The lock routine does not outlive the disabled component, so its last line would never clear
    // the flag and Fire would stay blocked after the gun is enabled again.
    reloadCancelDelayCoroutine = engine::RoutineHandle();
    isInReloadCancelDelay = false;
}

void ShotgunWeapon::Deinitialize() {
    Weapon::Deinitialize();
    // A shell-by-shell reload ends when the gun is put away, as a magazine reload does: the
    // shells loaded so far stay in the tube.
    SetReloading(false);
    isReloading = false;
    if (reloadCancelDelayCoroutine.running()) StopRoutine(reloadCancelDelayCoroutine);
    reloadCancelDelayCoroutine = engine::RoutineHandle();
    isInReloadCancelDelay = false;
}

void ShotgunWeapon::Fire() {
    player::PlayerEntity* owner = playerEntity.get();
    if (!owner || isMeleeing || inFireCoolDown || isInReloadCancelDelay) return;
    // A call during a reload never fires: at most it cancels, and the lock started by that turns
    // away further calls until it runs out.
    if (isReloading || reloading()) {
        // An empty tube keeps loading; with a shell in, the shot cancels the reload.
        if (currentAmmoInClip() >= 1) CancelReload();
        return;
    }
    if (StopForEmptyGun()) return;
    if (const player::MovementController* mover = owner->movementController.get(); mover && mover->SprintCooldown())
        return;

    // One body goes through ShotEffects, AimShot and Execute, and Execute copies it, so the ring
    // may hand it out again while this shot is in flight.
    weapons::ProjectileBody& body = weaponProjectileBodies->Next();
    ShotEffects(body);
    // The slug's spread grows by the plain step (no prone exception, no spread factor).
    if (const auto entry = weaponObject()) {
        const float step = isPrepared ? entry->bulletSpreadADS : entry->bulletSpread;
        // The offset is kept between 0 and 1: at 0.95 a step of 0.1 gives 1.
        owner->bulletSpreadOffset = std::clamp(owner->bulletSpreadOffset + step, 0.0f, 1.0f);
    }
    AimShot(body);
    if (weapons::SimulationHandler* sim = weapons::SimulationHandler::Current())
        sim->Execute(owner->view.get(), body, owner->isAI, true, slugSize);
    FinishShot();
}

void ShotgunWeapon::Reload() {
    // A second call during a reload ends it as completed, raising shellReloadDone and not
    // cancelReloading.
    if (reloading()) {
        Reloaded();
        return;
    }
    player::PlayerEntity* owner = playerEntity.get();
    if (!owner) return;
    const float c = currentAmmoInClip();
    const float a = currentAmmo();
    const float m = maxAmmoInClip();
    player::MovementController* mover = owner->movementController.get();
    if (c != m && a > 0 && a != c) {
        emptyReload = c <= 0;
        SetReloading(true);
        if (mover) mover->CanceledAds(InputEventData{});
        // A trigger still set from an earlier action could otherwise push the animator out of the
        // new reload.
        for (const char* trigger : {"Shoot", "SingleReloadFinished", "InsertRound", "ReloadCancel"})
            owner->ResetAnimatorTrigger(trigger);
        owner->SetTriggerAnimator("SingleRoundReload", false, true, false, false);
        initiateChambering.Invoke();
        return;
    }
    // Reached when no reload can start, for example with a full tube; the gun is then inspected,
    // unless the player is aiming or the inspection is already showing.
    if (mover && mover->adsControl()) return;
    if (ArmsInspecting(*owner)) return;
    owner->SetTriggerAnimator("Inspect", false, true, false, false);
}

void ShotgunWeapon::SingleRoundLoad() {
    // A call that arrives after the reload has ended must not move another shell.
    if (!reloading()) return;
    SetCurrentAmmoInClip(currentAmmoInClip() + 1);
    SetCurrentAmmo(currentAmmo() - 1);
    // Tested after the move. With 6 of 8 in the tube and 10 in reserve, the first call leaves 7
    // and 9 and asks for another shell; the second leaves 8 and 8 and finishes.
    if (currentAmmo() > 0 && currentAmmoInClip() < maxAmmoInClip()) {
        if (player::PlayerEntity* owner = playerEntity.get()) {
            // The camera kick is for the local player's own gun; without a camera bridge it points
            // along the world's forward axis.
            if (engine::ImpulseSource* source = impulseSource.get(); source && IsLocalPlayersGun(*owner)) {
                player::MovementController* mover = owner->movementController.get();
                player::CameraBridge* bridge = mover ? mover->cameraBridge.get() : nullptr;
                source->GenerateImpulseWithVelocity(bridge ? bridge->transform().forward() : engine::Vector3::forward());
            }
            owner->SetTriggerAnimator("InsertRound", false, true, false, false);
        }
        singleRoundReload.Invoke();
        return;
    }
    Reloaded();
}

void ShotgunWeapon::Prepare() {
    if (reloading()) return;
    Weapon::Prepare();
}

void ShotgunWeapon::EndShellReload() {
    if (player::PlayerEntity* owner = playerEntity.get()) {
        // An InsertRound trigger still pending would compete with the closing animation.
        owner->ResetAnimatorTrigger("InsertRound");
        owner->SetTriggerAnimator(emptyReload ? "SingleReloadFinished" : "ReloadCancel", false, true, false, false);
    }
    // Both ends of a reload pass here, so a completed reload is followed by the lock as well.
    RestartLock();
}

void ShotgunWeapon::Reloaded() {
    EndShellReload();
    SetReloading(false);
    shellReloadDone.Invoke();
}

void ShotgunWeapon::CancelReload() {
    EndShellReload();
    isReloading = false;
    SetReloading(false);
    cancelReloading.Invoke();
}

void ShotgunWeapon::RestartLock() {
    // An older lock left running would clear isInReloadCancelDelay when it ended and cut the new
    // lock short.
    if (reloadCancelDelayCoroutine.running()) StopRoutine(reloadCancelDelayCoroutine);
    reloadCancelDelayCoroutine = StartRoutine(ReloadCancelDelay());
}

engine::Routine ShotgunWeapon::ReloadCancelDelay() {
    isInReloadCancelDelay = true;
    // A reload that began with an empty tube waits reloadCancelDelay, any other quickCancelDelay,
    // whether it was completed or cancelled.
    co_await engine::WaitSeconds{emptyReload ? reloadCancelDelay : quickCancelDelay};
    isInReloadCancelDelay = false;
}

}  // namespace quelmark

QM_REFLECT(QmShotgunWeapon) {
    using T = quelmark::ShotgunWeapon;
    engine::reflect::Type<T>("ShotgunWeapon")
        .Base<quelmark::Weapon>()
        .Field("pelletBatch", &T::pelletBatch)
        .Field("slugSize", &T::slugSize)
        .Field("reloadCancelDelay", &T::reloadCancelDelay)
        .Field("quickCancelDelay", &T::quickCancelDelay)
        .Field("shellReloadDone", &T::shellReloadDone);
}
QM_REFLECT_DECLARE(QmShotgunWeapon);

namespace quelmark {
void RegisterShotgunTypes() { QmReflect_QmShotgunWeapon(); }
}  // namespace quelmark
