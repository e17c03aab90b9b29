/*
 * Fills a page with pooled entries for the player's inventory and keeps it current. Initialize
 * subscribes to the global case event and lists the items once; the event later calls
 * DisplayInventory, which drops the old entries and builds the whole list again, so
 * inventoryEntities matches the latest listing. OnDestroy must end the subscription, because the
 * event holds a delegate bound to this page.
 */
#include "menus/inventory_page.hpp"

#include "backend/item_database.hpp"
#include "backend/item_database_manager.hpp"
#include "core/pooling.hpp"
#include "engine/reflect.hpp"

namespace quelmark::menus {

void InventoryPageModule::Initialize() {
    PageModule::Initialize();
    // The flag keeps a repeated Initialize from adding a second listener, which would rebuild the
    // list twice for one event.
    if (!listening_) {
        CaseOpenedEvent::AddGlobalListener(engine::Delegate<>::Bind<&InventoryPageModule::DisplayInventory>(this));
        listening_ = true;
    }
    DisplayInventory();
}

void InventoryPageModule::OnDestroy() {
    if (listening_) {
        CaseOpenedEvent::RemoveGlobalListener(engine::Delegate<>::Bind<&InventoryPageModule::DisplayInventory>(this));
        listening_ = false;
    }
    PageModule::OnDestroy();
}

void InventoryPageModule::DisplayInventory() {
    for (const engine::Ref<InventoryEntity>& shown : inventoryEntities)
        if (InventoryEntity* entry = shown.get()) entry->gameObject().SetActive(false);
    inventoryEntities.clear();
    engine::RectTransform* parent = content.get();
    if (backend::ItemDatabase* db = backend::ItemDatabaseManager::GetDatabase()) {
        for (const backend::InventoryItemData& item : db->GetInventoryItems()) {
            std::shared_ptr<backend::IInventoryItem> identity = db->GetInventoryItemFromIDSync(item.itemId);
            // A null identity gives null here too, so an id the database cannot resolve is skipped
            // just like an object of another type.
            auto* catalogued = dynamic_cast<ItemObjectBase*>(identity.get());
            if (!catalogued) continue;
            auto* entry = PoolingManager::GetFromPool<InventoryEntity>(catalogued->SelfIdentity(), true, false, false,
                                                                       parent ? &parent->transform() : nullptr);
            if (!entry) continue;
            entry->Initialize(item, identity);
            inventoryEntities.emplace_back(entry);
            auto* coloured = dynamic_cast<backend::InventoryItemObject*>(identity.get());
            if (!coloured) continue;
            if (!entry->gradient)
                entry->gradient = engine::Ref<engine::UIGradient>(entry->GetComponentInChildren<engine::UIGradient>(true));
            // The choice is by id: case_common takes commonGradient, and every other item that
            // gets this far takes legendaryGradient.
            engine::UIGradient* gradient = entry->gradient.get();
            if (!gradient) continue;
            (item.itemId == kCommonCaseId ? entry->commonGradient : entry->legendaryGradient).ApplyTo(*gradient);
            if (engine::Image* preview = entry->itemPreview.get()) preview->color = coloured->imageColor;
        }
    }
    // This runs without a database too: the list is then empty and the text shows.
    if (engine::Text* text = emptyInvText.get()) text->gameObject().SetActive(inventoryEntities.empty());
}

}  // namespace quelmark::menus

using QmInventoryPageModule = quelmark::menus::InventoryPageModule;
QM_REFLECT(QmInventoryPageModule) {
    using P = quelmark::menus::InventoryPageModule;
    engine::reflect::Type<P>("InventoryPageModule")
        .Base<quelmark::frontend::PageModule>()
        .Field("content", &P::content)
        .Field("emptyInvText", &P::emptyInvText)
        .Method("DisplayInventory", &P::DisplayInventory);
}

namespace quelmark::menus {
void RegisterInventoryPageTypes() { QmReflect_QmInventoryPageModule(); }
}  // namespace quelmark::menus
