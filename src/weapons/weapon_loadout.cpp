// Link-time placeholders of the loadout built in hand; the loadout's own file replaces this one.

#include "weapons/weapon.hpp"
#include "weapons/weapon_controller.hpp"

namespace quelmark::weapons {

engine::Routine WeaponController::BeginPlayAsync(std::shared_ptr<SelectionResult> /*result*/) { co_return; }
void WeaponController::BeginPlayDebug() {}
void WeaponController::PrepareItem(Entity* /*item*/, bool /*equipImmediate*/) {}
void WeaponController::SpawnThirdPersonWeaponsOnFPWeapons(Useable* /*item*/, std::shared_ptr<ItemObject> /*entry*/) {}
void WeaponController::InitThirdPersonWeapon(std::shared_ptr<ItemObject> /*entry*/, Useable* /*item*/) {}
void WeaponController::FinalizeTPWeapon(Entity* /*twin*/, Useable* /*item*/) {}
void WeaponController::FinishedSetup(bool /*equipImmediate*/) { _weaponsInitialized = true; }
void WeaponController::FinishedTPSetup() {}
void WeaponController::HandleWeaponConnections(Weapon* /*weapon*/, std::shared_ptr<ItemObject> /*entry*/) {}
void WeaponController::SetupAttachments(Weapon* /*weapon*/, std::shared_ptr<ItemObject> /*entry*/) {}
void WeaponController::ConnectAttachments(Weapon* /*weapon*/,
                                          const std::vector<std::shared_ptr<backend::AttachmentObject>>& /*list*/) {}
void WeaponController::ConnectCosmetics(Weapon* /*weapon*/) {}
void WeaponController::PickupAttachment(const std::vector<std::shared_ptr<backend::AttachmentObject>>& /*list*/) {}
void WeaponController::AttachmentOffsets() {}
engine::Transform* WeaponController::GetWepAttach(Useable* /*item*/) { return rootPosition.get(); }
engine::Transform* WeaponController::GetTPAttach(Useable* /*item*/) { return rootPosition.get(); }
void WeaponController::HandleTPPrimaryAttach(Weapon* /*twin*/, bool /*attach*/) {}
void WeaponController::HandleOffHandThirdPersonUseable() {}
void WeaponController::ClearWeapons() {}
void WeaponController::ClearFPWeapons() {}
void WeaponController::ClearTPWeapons() {}
void WeaponController::PickUpItem(std::shared_ptr<ItemObject> /*entry*/,
                                  const std::vector<std::shared_ptr<backend::AttachmentObject>>& /*attachments*/,
                                  int32_t /*ammo*/) {}

}  // namespace quelmark::weapons
