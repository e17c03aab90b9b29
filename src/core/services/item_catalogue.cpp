#include "core/services/item_catalogue.hpp"

#include "engine/services.hpp"

namespace quelmark {


std::shared_ptr<ItemObject> StandInItemCatalogue::GetItemFromIDSync(const std::string& id) {
    for (const auto& item : items)
        if (auto spawnable = std::dynamic_pointer_cast<ItemObject>(item); spawnable && spawnable->itemId() == id)
            return spawnable;
    return nullptr;
}

StandInItemCatalogue& StandInCatalogue() {
    static StandInItemCatalogue standIn;
    return standIn;
}

IItemCatalogue& ItemCatalogue() {
    IItemCatalogue* c = engine::GetService<IItemCatalogue>();
    return c ? *c : StandInCatalogue();
}

}  // namespace quelmark
