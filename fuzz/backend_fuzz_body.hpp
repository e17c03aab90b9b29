#pragma once
// Feeds one input to the item asset reader: the input is an item asset's text. Bad input must
// only be logged and skipped; an item that reads is written out and read back.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "backend/item_assets.hpp"
#include "backend/item_model.hpp"
#include "engine/json_utility.hpp"
#include "engine/reflect.hpp"

namespace backend_fuzz {

inline void FeedItemAsset(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::shared_ptr<quelmark::ItemObjectBase> item = quelmark::backend::ReadItemAsset(text, "fuzz/item.json");
    if (!item) return;
    const quelmark::ItemObjectBase& read = *item;
    const engine::reflect::TypeInfo* type = engine::reflect::Find(typeid(read));
    if (!type) return;
    const std::string fields = engine::JsonUtility::ToJson(*type, dynamic_cast<const void*>(item.get()));
    (void)quelmark::backend::ReadItemAsset("{\"type\":\"" + type->name() + "\",\"fields\":" + fields + "}",
                                           "fuzz/again.json");
}

}  // namespace backend_fuzz
