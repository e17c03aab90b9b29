#pragma once
// A gun: the fields the loadout and the skins read (recoil modifiers with their authored
// baselines, spread factor, silencer flag, third-person offsets, aiming camera, catalogue
// entry), the pool refill when it becomes poolable, and its skins (weapon_skins.cpp).

#include <memory>
#include <string>
#include <vector>

#include "core/pool_keys.hpp"
#include "engine/camera.hpp"
#include "engine/curve.hpp"
#include "engine/impulse.hpp"
#include "engine/render_data.hpp"
#include "weapons/useable.hpp"

namespace quelmark {

namespace backend {
class WeaponObject;
class CosmeticObject;
}

class Weapon : public Useable {
public:
    Weapon();
    ~Weapon() override;

    engine::Ref<engine::Transform> leftHandAttach;
    // The smoke effect entity (taken from the pool when enabled), or none.
    engine::Ref<Entity> gunSmokeEntity;
    // The muzzle point.
    engine::Ref<engine::Transform> tracerExitPosition;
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

    bool isGun() const override { return true; }
    engine::Transform* GunMuzzle() const override { return tracerExitPosition.get(); }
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
    // Animation event of round-by-round reloads: the owner's "InsertRound" trigger, synchronised.
    void PlaySingleLoadAnim();
    // Putting the gun away during a magazine reload ends it: the clip stays empty, the
    // total unchanged, so the next fire request reloads.
    void EndReloadOnPutAway();

    // TEMPORARY until the fire code lands (declared there): true during the fire interval.
    bool inFireCoolDown = false;

private:
    mutable bool weaponObjectLooked_ = false;
    mutable std::shared_ptr<backend::WeaponObject> weaponObject_;
    // Skin requests are answered later; a newer request or the gun's end makes older answers stale.
    int skinRequest_ = 0;
    // Recoil: the bad curve-time rate has been reported.
    bool recoilTimeModifierWarned_ = false;
    // Reload: the running reload is a magazine reload.
    bool magazineReload_ = false;
};

}  // namespace quelmark
