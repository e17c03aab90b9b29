/*
 * Gives callers a usable catalogue reference even when no service is registered. The service is
 * looked up on each call, so a reference kept from before registration stays on the empty
 * fallback.
 */
#include "core/services/item_catalogue.hpp"

#include "engine/services.hpp"

namespace quelmark {

namespace {
// The catalogue while none is registered: empty, and read-only.
class EmptyItemCatalogue final : public IItemCatalogue {
public:
    const std::vector<ItemPtr>& GetAllGameItemsSync() override { return items_; }
    std::shared_ptr<ItemObject> GetItemFromIDSync(const std::string&) override { return nullptr; }

private:
    const std::vector<ItemPtr> items_{};
};
}  // namespace

IItemCatalogue& ItemCatalogue() {
    if (IItemCatalogue* c = engine::GetService<IItemCatalogue>()) return *c;
    static EmptyItemCatalogue empty;
    return empty;
}

}  // namespace quelmark
