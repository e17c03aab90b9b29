// Recoil of a gun: placeholder bodies until the recoil code is written here.
#include "weapons/weapon.hpp"

namespace quelmark {

void Weapon::Recoil() {}
void Weapon::StopRealRecoilCoroutine() {}
void Weapon::StopRecoilCoroutine() {}
engine::Routine Weapon::WeaponRecoilCooldown() {
    co_await engine::WaitSeconds{recoilRecoverSpeed};
}

}  // namespace quelmark
