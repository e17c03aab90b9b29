#include "core/services/item_catalogue.hpp"

namespace quelmark {

namespace {
IItemCatalogue* g_catalogue = nullptr;
}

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

IItemCatalogue& ItemCatalogue() { return g_catalogue ? *g_catalogue : StandInCatalogue(); }

void SetItemCatalogue(IItemCatalogue* catalogue) { g_catalogue = catalogue; }

}  // namespace quelmark
