/*
 * Scans the item database's synchronous lists for an operator or weapon by id and loads icon
 * sprites at once, giving null when a lookup leads nowhere.
 */
#include "hud/screens/item_icons.hpp"

#include "backend/item_database_manager.hpp"
#include "engine/assets.hpp"

namespace quelmark::hud {

std::shared_ptr<backend::OperatorObject> FindOperator(const std::string& itemId) {
    // Without this test an entry whose own id is empty would match an empty request.
    if (itemId.empty()) return nullptr;
    for (const auto& op : backend::ItemDatabaseManager::GetOperatorObjectsSync())
        if (op && op->itemId() == itemId) return op;
    return nullptr;
}

std::shared_ptr<backend::WeaponObject> FindWeapon(const std::string& itemId) {
    if (itemId.empty()) return nullptr;
    for (const auto& weapon : backend::ItemDatabaseManager::GetWeaponObjectsSync())
        if (weapon && weapon->itemId() == itemId) return weapon;
    return nullptr;
}

std::shared_ptr<engine::Sprite> LoadSprite(const engine::AssetReference& sprite) {
    // PathOf is asked first, so an address without a path does not reach the loader.
    if (sprite.empty() || engine::Assets::PathOf(sprite.address).empty()) return nullptr;
    return engine::LoadAssetNow<engine::Sprite>(sprite.address);
}

std::shared_ptr<engine::Sprite> ItemIconSprite(const ItemObjectBase& item) { return LoadSprite(item.itemIcon()); }

}  // namespace quelmark::hud
