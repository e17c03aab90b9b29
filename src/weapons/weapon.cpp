#include "weapons/weapon.hpp"

#include "backend/item_model.hpp"
#include "net/replication/network_view.hpp"
#include "player/player_entity.hpp"

namespace quelmark {

Weapon::Weapon() = default;
Weapon::~Weapon() = default;

std::shared_ptr<backend::WeaponObject> Weapon::weaponObject() const {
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
}

void Weapon::SetAllowPooling(bool value) {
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

void Weapon::Start() {
    if (meshRenderers.empty()) InitializeRenderers();
}

void Weapon::ClearAttachmentsAndCosmetics() {
    Useable::ClearAttachmentsAndCosmetics();
    ChangeToDefaultSkin();
}

}  // namespace quelmark
