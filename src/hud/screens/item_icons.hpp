#pragma once
// Catalogue lookups the HUD's cards and panels draw with.

#include <memory>
#include <string>

#include "backend/item_model.hpp"
#include "engine/ui.hpp"

namespace quelmark::hud {

// The catalogue operator with that item id, or none.
std::shared_ptr<backend::OperatorObject> FindOperator(const std::string& itemId);
// The catalogue weapon with that item id, or none.
std::shared_ptr<backend::WeaponObject> FindWeapon(const std::string& itemId);
// The item's icon as a sprite; none without an icon or when its address is unknown.
std::shared_ptr<engine::Sprite> ItemIconSprite(const ItemObjectBase& item);
// The sprite at the address, or none for an empty reference.
std::shared_ptr<engine::Sprite> LoadSprite(const engine::AssetReference& sprite);

}  // namespace quelmark::hud
