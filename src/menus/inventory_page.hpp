#pragma once
// The inventory page: one pooled entry per item the player holds, made from the item's own
// template (a case, a ticket), in inventory order. Items missing from the catalogue are
// skipped. The list is built again whenever a case has been opened; the empty text shows
// exactly while the list is empty.

#include <vector>

#include "engine/ui.hpp"
#include "frontend/page_container.hpp"
#include "menus/loot_box.hpp"

namespace quelmark::menus {

class InventoryPageModule : public frontend::PageModule {
public:
    static constexpr const char* kCommonCaseId = "case_common";
    const char* typeName() const override { return "InventoryPageModule"; }

    engine::Ref<engine::RectTransform> content;
    engine::Ref<engine::Text> emptyInvText;
    std::vector<engine::Ref<InventoryEntity>> inventoryEntities;

    void Initialize() override;
    void OnDestroy() override;
    // Hides the entries shown (they go back to the pool) and lists the inventory again.
    void DisplayInventory();

private:
    bool listening_ = false;
};

void RegisterInventoryPageTypes();

}  // namespace quelmark::menus
