#pragma once
// A gun: the fields the loadout and the skins read (recoil modifiers with their authored
// baselines, spread factor, silencer flag, third-person offsets, aiming camera, catalogue
// entry), the pool refill when it becomes poolable, and its skins (weapon_skins.cpp).

#include <memory>
#include <string>
#include <vector>

#include "core/pool_keys.hpp"
#include "engine/camera.hpp"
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
    // Called when a timed reload completes (the reload code fills it in).
    virtual void Reloaded() {}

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

private:
    mutable bool weaponObjectLooked_ = false;
    mutable std::shared_ptr<backend::WeaponObject> weaponObject_;
    // Skin requests are answered later; a newer request or the gun's end makes older answers stale.
    int skinRequest_ = 0;
};

}  // namespace quelmark
