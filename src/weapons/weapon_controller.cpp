#include "weapons/weapon_controller.hpp"

#include "engine/reflect.hpp"
#include "player/player_entity.hpp"

QM_REFLECT(QmWeaponController) {
    using T = quelmark::weapons::WeaponController;
    engine::reflect::Type<T>("WeaponController")
        .Base<engine::Component>()
        .Field("playerEntity", &T::playerEntity)
        .Field("rootPosition", &T::rootPosition)
        .Field("leftHandAttach", &T::leftHandAttach)
        .Field("armsCamera", &T::armsCamera);
}
QM_REFLECT(QmTPWeapon) {
    using T = quelmark::weapons::TPWeapon;
    engine::reflect::Type<T>("TPWeapon")
        .Base<quelmark::Entity>()
        .Field("switchInSound", &T::switchInSound)
        .Field("genericReloadSound", &T::genericReloadSound);
}

QM_REFLECT_DECLARE(QmWeaponController);
QM_REFLECT_DECLARE(QmTPWeapon);

namespace quelmark::weapons {
void RegisterWeaponTypes() {
    QmReflect_QmWeaponController();
    QmReflect_QmTPWeapon();
}
}  // namespace quelmark::weapons
