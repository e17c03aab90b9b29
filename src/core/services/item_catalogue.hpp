#pragma once
// What the pools, the replication and the match requests need of the item catalogue: the
// catalogue lookups (the item types are in core/item_object.hpp). The backend's item database
// is the registered service while its manager lives.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/item_object.hpp"
#include "engine/assets.hpp"
#include "engine/render_data.hpp"

namespace quelmark {

using ItemPtr = std::shared_ptr<ItemObjectBase>;

class IItemCatalogue {
public:
    virtual ~IItemCatalogue() = default;
    // Every game item, as held by the catalogue.
    virtual const std::vector<ItemPtr>& GetAllGameItemsSync() = 0;
    // The first spawnable item whose id equals the given one, or nothing.
    virtual std::shared_ptr<ItemObject> GetItemFromIDSync(const std::string& id) = 0;
    // The first-person arms of the operator with that id, or nothing.
    virtual std::shared_ptr<ItemObject> GetOperatorFPArms(const std::string& /*operatorID*/) { return nullptr; }
};

// The catalogue in use: the registered IItemCatalogue service, else an empty one (no items,
// no arms) that nothing can fill.
IItemCatalogue& ItemCatalogue();

}  // namespace quelmark
