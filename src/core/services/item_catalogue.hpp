#pragma once
// What the pools, the replication and the match requests need of the item catalogue: the
// catalogue lookups (the item types are in core/item_object.hpp). The backend's item database
// is the registered service while its manager lives.

#include <cstdint>
#include <map>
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
};

// An in-memory list of items: the catalogue while none is registered (empty unless a test
// fills it).
class StandInItemCatalogue : public IItemCatalogue {
public:
    std::vector<ItemPtr> items;
    const std::vector<ItemPtr>& GetAllGameItemsSync() override { return items; }
    std::shared_ptr<ItemObject> GetItemFromIDSync(const std::string& id) override;
};

// The catalogue in use: the registered IItemCatalogue service, else the process-wide in-memory one.
IItemCatalogue& ItemCatalogue();
StandInItemCatalogue& StandInCatalogue();

}  // namespace quelmark
