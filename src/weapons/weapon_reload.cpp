// Reload of a gun: placeholder bodies until the reload code is written here.
#include "weapons/weapon.hpp"

namespace quelmark {

void Weapon::Reload() { Useable::Reload(); }
void Weapon::SingleRoundLoad() { Useable::SingleRoundLoad(); }
void Weapon::PlaySingleLoadAnim() {}
void Weapon::Reloaded() {}
void Weapon::EndReloadOnPutAway() {}

}  // namespace quelmark
