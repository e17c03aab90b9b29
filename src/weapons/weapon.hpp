#pragma once
// A gun: fire, spread, fire interval and ammunition (weapon.cpp: life cycle, aiming and the
// hooks; weapon_fire.cpp: the shot, the interval and the shot sound), recoil
// (weapon_recoil.cpp), reload (weapon_reload.cpp) and skins (weapon_skins.cpp). The fields
// the loadout reads (recoil modifiers with their authored baselines, spread factor, silencer
// flag, third-person offsets, aiming camera, catalogue entry) are here too.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/identity_type.hpp"
#include "core/pool_keys.hpp"
#include "core/services/held_item_fx_services.hpp"
#include "engine/assets.hpp"
#include "engine/camera.hpp"
#include "engine/curve.hpp"
#include "engine/impulse.hpp"
#include "engine/render_data.hpp"
#include "engine/routine.hpp"
#include "player/movement_controller.hpp"
#include "weapons/useable.hpp"

namespace quelmark {

namespace backend {
class WeaponObject;
class CosmeticObject;
}
class AINetworkView;
class AnimationEventAudioProxy;
namespace weapons {
struct ProjectileBody;
class ProjectileBodyRing;
}  // namespace weapons

class Weapon : public Useable {
public:
    Weapon();
    ~Weapon() override;

    // ---- fire ----
    static constexpr float kDefaultProjectileSpeed = 50;
    static constexpr float kDefaultCoolDownRate = 0.5f;
    // Distance a projectile travels per simulation step (authored; 0 or less, or not finite,
    // is logged and the default kept).
    float projectileSpeed = kDefaultProjectileSpeed;
    // Penetrable surfaces a shot may pass.
    int32_t maxPenetrationSteps = 0;
    // The fire interval in seconds (authored like projectileSpeed).
    float coolDownRate = kDefaultCoolDownRate;
    float coolDownMax = 15;    // authored; not read
    float fireCoolDownTime = 0;  // authored; not read
    // Copied into the projectile body with every shot.
    IdentityPtr projectileTracerID;
    // Pool identities of the muzzle flash (every shot), the optional muzzle dust and smoke.
    IdentityPtr muzzleFlashID;
    IdentityPtr muzzleDustID;
    // Dust is spawned when this exceeds a random whole number 0..9.
    float chanceToCreateDust = 3;
    IdentityPtr smokeTrailID;
    // In item data the four identities above are named by address, loaded on Awake.
    engine::AssetReference projectileTracerIDAsset, muzzleFlashIDAsset, muzzleDustIDAsset, smokeTrailIDAsset;
    // A bot's shot starts this far ahead of its camera.
    float aiBulletStartOffset = 0.5f;
    // Authored; no behaviour plays it.
    std::string noAmmoReference;
    // The fire sound loops while firing (false: one sound per shot).
    bool audioLoops = true;
    // Player of the fire sound.
    engine::Ref<UseableAudioHandler> audioLoopHandler;
    // Parts toggled by ChangeObjects (kept for old item data).
    std::vector<engine::Ref<engine::GameObject>> partsToChange;
    float preparedSprayMoveMax = 0.35f;    // authored; not read
    float unpreparedSprayMoveMax = 0.35f;  // authored; not read
    bool attachmentsSet = false;           // not read
    float coolDownTimer = 0;               // not read
    // The bodies this gun fills, one per shot round a small ring, so a shot in flight keeps
    // its own start point; made by the constructor. weaponProjectileBody() is the last one.
    std::unique_ptr<weapons::ProjectileBodyRing> weaponProjectileBodies;
    weapons::ProjectileBody& weaponProjectileBody();
    // The running fire-interval routine (on the gun; a bot's on its item holder).
    engine::RoutineHandle FireCooldown;
    // The melee cooldown routine; clientFireAudioCooldown is only ever cleared.
    engine::RoutineHandle meleeTimeDown;
    engine::RoutineHandle clientFireAudioCooldown;
    // A bot's magazine reload while its first-person gun is hidden (on the bot's item holder).
    engine::RoutineHandle hiddenReload;
    // True from a shot until the end of the frame in which the fire interval ends.
    bool inFireCoolDownLateUpdate = false;
    // True from a shot until the fire interval ends.
    bool inFireCoolDown = false;
    // The owner's view when it is a bot's (set on Initialize).
    engine::Ref<AINetworkView> aiNetworkView;
    // The empty state has been announced once.
    bool isOutOfAmmo = false;
    bool clientFiredLastTick = false;  // not set
    player::OnZoomEvent onZoomEvent;

    engine::Ref<engine::Transform> leftHandAttach;
    // The smoke effect entity (taken from the pool when enabled), or none.
    engine::Ref<Entity> gunSmokeEntity;
    // The muzzle point.
    engine::Ref<engine::Transform> tracerExitPosition;
    // The third-person animation sounds (the holder plays them through it while this twin is shown).
    engine::Ref<AnimationEventAudioProxy> audioProxy;
    engine::Vector3 tpPositionOffset{};
    engine::Vector3 tpRotationOffset{};
    bool overrideUpperBody = false;

    // Live recoil modifiers; each has an authored baseline (the ...Const properties).
    float zRecoilSpeed = 1;
    float zRecoilTimeSpeed = 1;
    bool allowZRecoil = false;
    float yRecoilModifier = 1;
    float xRecoilModifier = 1;
    float adsYRecoilModifier = 1;
    float adsXRecoilModifier = 1;
    float recoilDeviationModifier = 1;
    float baseRecoilDeviation = 1;
    // Factor on the spread (attachments multiply it); its baseline is bulletSpreadModifierBase.
    float m_bulletSpreadModifier = 1;

    // The aiming camera, set by the item holder to the camera under it.
    engine::Ref<engine::Camera> playerCamera;
    // A full or shell reload is in progress.
    bool reloading_ = false;
    bool isSilent = false;
    // Sound event paths (empty: none): fire, silenced fire, reload, inspect.
    std::string fireReference;
    std::string silencedFireReference;
    std::string genericReloadReference;
    bool reloadIsSpatial = false;
    std::string genericInspectReference;

    // Skin renderers of the gun and the materials each had at start.
    std::vector<engine::Ref<engine::SkinnedMeshRenderer>> meshRenderers;
    DefaultMaterialList defaultMaterials;

    ChangedWeaponAmmoStatsEvent changedWeaponAmmoStats;
    DelayWeaponFireSound delayWeaponFireSound;

    // ---- authored baselines: reading returns the constant; writing sets it and its live value ----
    float zSpeedModifierConst() const { return _zSpeedModifierConst; }
    void SetZSpeedModifierConst(float v) { _zSpeedModifierConst = zRecoilSpeed = v; }
    float zTimeModifierConst() const { return _zTimeModifierConst; }
    void SetZTimeModifierConst(float v) { _zTimeModifierConst = zRecoilTimeSpeed = v; }
    float yRecoilModifierConst() const { return _yRecoilModifierConst; }
    void SetYRecoilModifierConst(float v) { _yRecoilModifierConst = yRecoilModifier = v; }
    float xRecoilModifierConst() const { return _xRecoilModifierConst; }
    void SetXRecoilModifierConst(float v) { _xRecoilModifierConst = xRecoilModifier = v; }
    float adsYRecoilModifierConst() const { return _adsYRecoilModifierConst; }
    void SetAdsYRecoilModifierConst(float v) { _adsYRecoilModifierConst = adsYRecoilModifier = v; }
    float adsXRecoilModifierConst() const { return _adsXRecoilModifierConst; }
    void SetAdsXRecoilModifierConst(float v) { _adsXRecoilModifierConst = adsXRecoilModifier = v; }
    float recoilDeviationModifierConst() const { return _recoilDeviationModifierConst; }
    void SetRecoilDeviationModifierConst(float v) { _recoilDeviationModifierConst = recoilDeviationModifier = v; }
    // The authored spread factor (the gun's value as loaded); the item holder restores it on clearing.
    float bulletSpreadModifierBase() const { return _bulletSpreadModifierBase; }
    void SetBulletSpreadModifierBase(float v) { _bulletSpreadModifierBase = m_bulletSpreadModifier = v; }
    // Every live recoil modifier and the spread factor back to their baselines.
    void RestoreModifierBaselines();

    float bulletSpreadModifier() const { return m_bulletSpreadModifier; }
    void SetBulletSpreadModifier(float v) { m_bulletSpreadModifier = v; }
    bool reloading() const { return reloading_; }
    void SetReloading(bool v) { reloading_ = v; }
    // The catalogue entry: the identity when it is a weapon entry; looked up once.
    std::shared_ptr<backend::WeaponObject> weaponObject() const;

    // Writing true refills the gun and clears both reload flags, then stores the flag.
    void SetAllowPooling(bool value) override;
    // Clamped to 0..maxAmmoInTotal; raises changedWeaponAmmoStats for the local player's gun.
    void SetCurrentAmmo(float value) override;
    void Start() override;
    void ClearAttachmentsAndCosmetics() override;

    // ---- skins ----
    // Caches every skinned renderer under the gun with its shared materials.
    void InitializeRenderers();
    // Applies a cosmetic: skins ("SK000" is the default skin); other types are refused.
    void SetCosmetic(std::shared_ptr<ItemObjectBase> cosmetic) override;
    void ChangeToDefaultSkin() override;
    void ChangeToDefaultSkinForAttachments();
    // Completion of a skin bundle's load: the main material into every slot of every
    // renderer, the attachments' lists by attachment id.
    void ChangeWeaponSkin(std::shared_ptr<AssetBundle<engine::Material>> skin);

    // ---- fire, aiming and life cycle ----
    // One trigger pull (the item holder calls it while the fire control is held).
    void Fire() override;
    // The fire-interval routine: blocks shots for coolDownRate seconds, then to the frame's end.
    engine::Routine WeaponCooldown();
    // The shot's sound through audioLoopHandler.
    void DelayedFireEffects();
    void Prepare() override;
    void Unprepare() override;
    void Initialize() override;
    void Deinitialize() override;
    void Melee() override;
    void OnRelease() override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    // Bound to the gun's animation events: stop the fire sound, run the disable hook,
    // toggle partsToChange.
    void ReleaseInvoke();
    void ManualOnDisable();
    void ChangeObjects(bool enable);
    // Linear range mapping; with clamp, x is first clamped to inMin..inMax.
    static float Map(float x, float inMin, float inMax, float outMin, float outMax, bool clamp);

    // Authored values that would stall or divide the interval or the simulation (0 or less,
    // not finite) are reported once each with their field name and the code default is used.
    void CheckAuthoredValues(const std::function<void(const std::string&)>& report);

    bool isGun() const override { return true; }
    engine::Transform* GunMuzzle() const override { return tracerExitPosition.get(); }
    float FireCoolDown() const override { return coolDownRate; }
    engine::Transform* OwnerHeadCamera() const override;
    engine::Transform* OwnerTransform() const override;
    const char* typeName() const override { return "Weapon"; }

    // Storage of the baselines, read by item data (the loader then sets the live values, as
    // the property writes do); code goes through the properties.
    float _zSpeedModifierConst = 1;
    float _zTimeModifierConst = 1;
    float _yRecoilModifierConst = 1;
    float _xRecoilModifierConst = 1;
    float _adsYRecoilModifierConst = 1;
    float _adsXRecoilModifierConst = 1;
    float _recoilDeviationModifierConst = 1;
    float _bulletSpreadModifierBase = 1;

protected:
    // ---- pieces of a shot, shared with guns that fire differently ----
    // The empty checks: a player's empty gun pulses NoAmmo (one OnRelease per empty episode),
    // an empty clip reloads. True when the shot stops here.
    bool StopForEmptyGun();
    // "Shoot", the body filled at the muzzle from this gun, the muzzle flash, and for a
    // player the dust and smoke.
    void ShotEffects(weapons::ProjectileBody& body);
    // The spread offset, the start at the aiming camera and the direction.
    void AimShot(weapons::ProjectileBody& body);
    // Recoil, the rounds spent, the fire interval, the shot's sound and FireUseable.
    void FinishShot();
    // Stops a running fire interval and starts it again (on the gun; a bot's on its holder).
    void RestartFireInterval();

public:
    // ---- Recoil (weapon_recoil.cpp) ----
    // Length of the recovery window after each shot (seconds).
    float recoilRecoverSpeed = 0.6f;
    // Camera-shake kick of a spray (at most one per impulseCooldown); its noise follows aiming.
    engine::Ref<engine::ImpulseSource> impulseSource;
    float impulseCooldown = 0.15f;
    // Spray patterns over recoil time, aimed and from the hip.
    engine::AnimationCurve preparedSprayXCurve, preparedSprayYCurve;
    engine::AnimationCurve unpreparedSprayXCurve, unpreparedSprayYCurve;
    // Camera noise aimed and from the hip.
    std::shared_ptr<engine::NoiseProfile> preparedNoise, unpreparedNoise;
    // Backward arm offset over kick time, from the hip and aimed.
    engine::AnimationCurve unpreparedZRecoil, preparedZRecoil;
    // Seconds between a shot and its spray; longest pull-back after a spray.
    float recoilDelay = 0;
    float recoilPullbackLength = 0.01f;
    // Shots of the current recovery window.
    int recoilIterator = 0;
    float lastImpulseTime = -999;
    // Position on the spray curves; back to 0 when the fire control is released.
    float globalRecoilTime = 0;
    engine::RoutineHandle realRecoilCoroutine;
    engine::RoutineHandle zRecoilCoroutine;

    // Per player shot: restarts the spray and, aimed with the arm kick allowed, the arm kick.
    void Recoil();
    void StopRealRecoilCoroutine();
    // Ends the recovery window: the burst count and the owner's impulses back to 0.
    void StopRecoilCoroutine();
    // The recovery window, started by each player shot's fire interval.
    engine::Routine WeaponRecoilCooldown();
    // The catalogue's curve-time rate, or 1 (logged once) when it would stall the spray.
    float RecoilTimeModifier();

    // ---- Reload (weapon_reload.cpp) ----
    // Rounds that were in the clip when the last magazine reload began.
    float currentReloadLoss = 0;

    // Magazine reload, round-by-round start, or inspection when there is nothing to load.
    void Reload() override;
    // One round from the total into the clip, then the item's event.
    void SingleRoundLoad() override;
    // Ends a magazine reload: the clip from the total (which is unchanged). Animation event.
    virtual void Reloaded();
    // Seconds from the start of the reload clip to its "Reloaded" event in the gun's animator
    // (kHiddenReloadSeconds without one).
    float ReloadedEventTime() const;
    static constexpr float kHiddenReloadSeconds = 2.0f;
    // Animation event of round-by-round reloads: the owner's "InsertRound" trigger, synchronised.
    void PlaySingleLoadAnim();
    // Putting the gun away during a magazine reload ends it: the clip stays empty, the
    // total unchanged, so the next fire request reloads.
    void EndReloadOnPutAway();
    // A bot's item holder stops the routines it runs for the gun (the fire interval, the melee
    // cooldown): the gun forgets them and may fire again; a magazine reload ends as on put-away.
    void EndHolderRoutines();

private:
    // The disable hook's work (also run by ManualOnDisable).
    void DisableHook();
    // Stops the fire-interval and melee routines wherever they run (a bot's on its holder).
    void StopOwnedRoutine(engine::RoutineHandle& handle);
    // Where a bot's routines run: its item holder; a player's: the gun.
    engine::Component* RoutineHost();
    engine::Routine MeleeCooldown(float seconds);
    // A hidden gun's animator does not run, so no animation event ends a bot's reload: the
    // reload ends after the time its clip takes to reach "Reloaded".
    engine::Routine HiddenReload(float seconds);

    mutable bool weaponObjectLooked_ = false;
    mutable std::shared_ptr<backend::WeaponObject> weaponObject_;
    // Skin requests are answered later; a newer request or the gun's end makes older answers stale.
    int skinRequest_ = 0;
    // Recoil: the bad curve-time rate has been reported.
    bool recoilTimeModifierWarned_ = false;
    // Reload: the running reload is a magazine reload.
    bool magazineReload_ = false;
};

namespace weapons {
// Plays an item sound once, attached to the node; with the room parameter, the event's first
// parameter is the size class of the audio room the node stands in. Nothing for an empty path.
void PlayItemSound(const std::string& path, engine::Transform& attachTo, bool withRoom);
}  // namespace weapons

}  // namespace quelmark
