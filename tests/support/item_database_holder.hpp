#pragma once
// An item database made the game's catalogue for a test: a scene object holding an
// ItemDatabaseManager that serves the given database instead of loading one.

#include <memory>

#include "backend/item_database_manager.hpp"
#include "engine/assets.hpp"
#include "engine/gameobject.hpp"

namespace testing_support {

inline quelmark::backend::ItemDatabaseManager* HoldItemDatabase(std::shared_ptr<quelmark::backend::ItemDatabase> db) {
    auto* holder = engine::GameObject::Create("catalogue");
    holder->SetActive(false);
    auto* manager = holder->AddComponent<quelmark::backend::ItemDatabaseManager>();
    manager->itemDatabaseAsset = engine::AssetReference{};
    manager->itemDatabase = std::move(db);
    holder->SetActive(true);
    return manager;
}

}  // namespace testing_support
