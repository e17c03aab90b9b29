// A gun's shot: the checks, the muzzle effects, the spread, the body handed to the projectile
// simulation, the rounds spent, the fire interval and the shot's sound.

#include <algorithm>

#include "backend/item_model.hpp"
#include "core/entity.hpp"
#include "core/frame_delay_manager.hpp"
#include "core/pooling.hpp"
#include "core/services/hud_services.hpp"
#include "engine/particles.hpp"
#include "engine/random.hpp"
#include "player/movement_controller.hpp"
#include "player/player_entity.hpp"
#include "weapons/gun_smoke_entity.hpp"
#include "weapons/projectile_simulation.hpp"
#include "weapons/weapon.hpp"
#include "weapons/weapon_controller.hpp"

namespace quelmark {

namespace {
// A bot's shot plays its effects on the linked gun this many frame passes later.
constexpr int32_t kBotEffectsFrameDelay = 2;
// The spread offset is this share of the spread state on each axis.
constexpr float kSpreadOffsetScale = 0.1f;
// The sphere radius handed over with a line-cast shot.
constexpr float kLineShotSphereRadius = 0.1f;
}  // namespace

// Order matters here. The checks come first, so a refused shot takes no body from the pool.
// ShotEffects and AimShot then fill the body between them, and only after that may Execute read
// it. StopForEmptyGun does more than test: it can pulse the HUD or start a reload, and it runs
// before the sprint check, so an empty clip reloads even while sprinting blocks the shot.
void Weapon::Fire() {
    player::PlayerEntity* owner = playerEntity.get();
    if (!owner || isReloading || reloading_ || isMeleeing || inFireCoolDown) return;
    if (StopForEmptyGun()) return;
    if (player::MovementController* movement = owner->movementController.get())
        if (movement->SprintCooldown()) return;

    weapons::ProjectileBody& body = weaponProjectileBodies->Next();
    ShotEffects(body);

    // The spread step: aimed unless prone and still moving into it.
    std::shared_ptr<backend::WeaponObject> entry = weaponObject();
    const float hip = entry ? entry->bulletSpread : 0.0f;
    const float aimed = entry ? entry->bulletSpreadADS : 0.0f;
    float step = hip;
    if (isPrepared) {
        player::MovementController* movement = owner->movementController.get();
        const bool proneTransition =
            movement && movement->stanceState() == StanceState::Prone && movement->stanceTransitioning;
        step = proneTransition ? hip : aimed;
    }
    owner->bulletSpreadOffset += step;
    // The modifier scales the whole running sum, not just the new step. With an offset of 0.2, a
    // step of 0.1 and a modifier of 0.5 the result is 0.15. The clamp keeps it within 0 to 1,
    // which AimShot relies on for its random range. The value lives on the player entity, not on
    // the gun.
    owner->bulletSpreadOffset = std::clamp(owner->bulletSpreadOffset * m_bulletSpreadModifier, 0.0f, 1.0f);

    AimShot(body);
    // Without a simulation nothing flies, but the round is still spent and the interval still
    // starts.
    if (weapons::SimulationHandler* simulation = weapons::SimulationHandler::Current())
        simulation->Execute(owner->view.get(), body, owner->isAI, false, kLineShotSphereRadius);
    FinishShot();
}

// Returns true when the shot must not go on. A bot skips the first test because FinishShot lowers
// only its clip, so its reserve says nothing about being out; an empty clip always sends it to
// Reload.
bool Weapon::StopForEmptyGun() {
    player::PlayerEntity* owner = playerEntity.get();
    const bool bot = owner && owner->isAI;
    if (!bot && currentAmmoInClip() <= 0 && currentAmmo() <= 0) {
        GameplayUIManager::PulseIndicator(HudSymbolIndicatorType::NoAmmo);
        // The indicator pulses on each try, but the release runs once per dry spell. The flag
        // falls again as soon as a later call finds rounds.
        if (!isOutOfAmmo) {
            OnRelease();
            isOutOfAmmo = true;
        }
        return true;
    }
    isOutOfAmmo = false;
    if (currentAmmoInClip() <= 0) {
        Reload();
        OnRelease();
        return true;
    }
    return false;
}

// Besides playing effects, this fills the body's muzzle position, penetration, speed and ids. That
// has to stay above the early return for bots, or their projectiles would go out with those fields
// unset.
void Weapon::ShotEffects(weapons::ProjectileBody& body) {
    player::PlayerEntity* owner = playerEntity.get();
    if (owner) owner->SetTriggerAnimator("Shoot", false, true, false, false);

    engine::Transform* muzzle = tracerExitPosition.get();
    const engine::Vector3 muzzlePosition = muzzle ? muzzle->position() : transform().position();
    const engine::Quaternion muzzleRotation = muzzle ? muzzle->rotation() : transform().rotation();
    body.currentProjectilePosition = muzzlePosition;
    body.maxPenetrationSteps = maxPenetrationSteps;
    body.projectileSpeed = projectileSpeed;
    const auto* item = dynamic_cast<const ItemObjectBase*>(identityType.get());
    if (item) body.weaponID = item->itemId();
    else body.weaponID.clear();
    body.projectileTracerID = projectileTracerID;

    if (muzzleFlashID) {
        if (Entity* flash = PoolingManager::GetFromPool<Entity>(muzzleFlashID, muzzle)) {
            flash->transform().SetPositionAndRotation(muzzlePosition, muzzleRotation);
            if (muzzle) flash->transform().SetParent(muzzle, true);
        }
    }
    // Bots get the flash but neither dust nor smoke.
    if (owner && owner->isAI) return;
    if (muzzleDustID) {
        const int r = engine::Random::Global().Range(0, 10);
        // A draw below the chance makes dust: with a chance of 3, draws 0, 1 and 2 pass, and with
        // 0 none does. The draw uses the same global generator as the spread in AimShot, so it
        // shifts the numbers drawn there.
        if (chanceToCreateDust > static_cast<float>(r))
            if (Entity* dust = PoolingManager::GetFromPool<Entity>(muzzleDustID))
                dust->transform().SetPositionAndRotation(muzzlePosition, muzzleRotation);
    }
    if (smokeTrailID) {
        if (Entity* smoke = gunSmokeEntity.get()) {
            smoke->transform().SetPositionAndRotation(muzzlePosition, muzzleRotation);
            if (auto* gathered = dynamic_cast<weapons::GunSmokeEntity*>(smoke)) gathered->PlayParticle();
            else if (auto* particles = smoke->GetComponentInChildren<engine::ParticleSystem>()) particles->Play();
        }
    }
}

void Weapon::AimShot(weapons::ProjectileBody& body) {
    player::PlayerEntity* owner = playerEntity.get();
    float a = 0, b = 0;
    if (owner && (RecoilRecoveryCooldown.running() || !isPrepared)) {
        const float s = owner->bulletSpreadOffset;
        engine::Random& random = engine::Random::Global();
        a = random.Range(-s, s) * kSpreadOffsetScale;
        b = random.Range(-s, s) * kSpreadOffsetScale;
    }
    engine::Transform* eye = nullptr;
    // A bot aims with its head, which its tasks turn toward the target; a player with the
    // camera under the operator.
    if (owner && owner->isAI) eye = owner->headCamera.get();
    // The camera is also the fallback for a bot without a head transform; the gun's own transform
    // comes last.
    if (engine::Camera* camera = eye ? nullptr : playerCamera.get()) eye = &camera->transform();
    if (!eye) eye = &transform();
    body.projectileStart = eye->position();
    if (owner && owner->isAI) body.projectileStart = body.projectileStart + eye->forward() * aiBulletStartOffset;
    // This is a direction, not a point, and it is not normalised here. The offset is turned by the
    // eye's rotation, so it spreads relative to the view rather than to world axes.
    body.projectileFrom = eye->forward() + eye->rotation() * engine::Vector3{a, b, a};
}

// Both counters drop together for a player, for example clip 30 and total 120 to 29 and 119.
// Listeners of fireUseable are called last and so see the lowered counts.
void Weapon::FinishShot() {
    player::PlayerEntity* owner = playerEntity.get();
    const bool bot = owner && owner->isAI;
    Recoil();
    SetCurrentAmmoInClip(currentAmmoInClip() - 1);
    if (!bot) SetCurrentAmmo(currentAmmo() - 1);

    RestartFireInterval();
    if (bot) {
        // The callback holds the linked gun's reference rather than this weapon, and looks it up
        // again when it runs, since the gun may be gone by then.
        engine::Ref<Weapon> linked = linkedWeapon;
        FrameDelayManager::DelayMethod(
            [linked] {
                if (Weapon* gun = linked.get()) gun->DelayedFireEffects();
            },
            kBotEffectsFrameDelay);
    } else {
        DelayedFireEffects();
    }
    fireUseable.Invoke(this);
}

void Weapon::RestartFireInterval() {
    // Fire can pass again between the end of the wait and the end of that frame. An old routine
    // left running would then clear the late flag and the handle that belong to the new shot.
    StopOwnedRoutine(FireCooldown);
    if (engine::Component* host = RoutineHost()) FireCooldown = host->StartRoutine(WeaponCooldown());
}

// coolDownRate is a wait in seconds, so 0.1 allows at most ten shots a second. The late flag
// outlasts the first one until the end of the frame, so code running later in that frame can still
// see the interval.
engine::Routine Weapon::WeaponCooldown() {
    player::PlayerEntity* owner = playerEntity.get();
    inFireCoolDown = true;
    inFireCoolDownLateUpdate = true;
    // Each shot restarts recovery, so steady fire keeps the handle running and AimShot keeps
    // applying spread.
    StopOwnedRoutine(RecoilRecoveryCooldown);
    if (owner && !owner->isAI) RecoilRecoveryCooldown = StartRoutine(WeaponRecoilCooldown());
    co_await engine::WaitSeconds{coolDownRate};
    inFireCoolDown = false;
    co_await engine::WaitEndOfFrame{};
    inFireCoolDownLateUpdate = false;
    FireCooldown = engine::RoutineHandle{};
}

// The event goes out even when the gun is inactive; only the sound needs an active object.
void Weapon::DelayedFireEffects() {
    delayWeaponFireSound.Invoke();
    if (!gameObject().activeInHierarchy()) return;
    UseableAudioHandler* audio = audioLoopHandler.get();
    if (!audio) return;
    audio->PlayAudio(isSilent ? silencedFireReference : fireReference, isATPWeapon, !audioLoops, true);
}

// A bot's interval runs on its weapon controller, a player's on the gun itself, so FireCooldown
// may belong to another component.
engine::Component* Weapon::RoutineHost() {
    player::PlayerEntity* owner = playerEntity.get();
    if (owner && owner->isAI) return owner->weaponController.get();
    return this;
}

void Weapon::StopOwnedRoutine(engine::RoutineHandle& handle) {
    // Routines are stopped by id, whichever component runs them.
    if (handle.running()) StopRoutine(handle);
}

}  // namespace quelmark
