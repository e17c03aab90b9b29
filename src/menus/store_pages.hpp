#pragma once
// The store: the front page (featured bundles, random other bundles beside them, the featured
// offer's time left, and a notice that the store is still being built), the list of every
// bundle, the bundle buttons (remembering the bundle under "BundleID" and opening its preview),
// and the preview page: each item of the bundle in 3D with a row of thumbnails, previous and
// next (wrapping), dissolves between items, and the purchase of the bundle or its case in the
// premium currency ("SG"). The backend decides purchases; the page reloads the player's data
// after one and checks no balance.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backend/inventory_records.hpp"
#include "backend/item_model.hpp"
#include "engine/animator.hpp"
#include "engine/ui.hpp"
#include "frontend/page_container.hpp"
#include "net/wire/records.hpp"

namespace quelmark::menus {

// The featured offer's time left from now to the end (both UTC ticks), inside the "FEATURED
// BUNDLE" line: "1d 0h 5m", "3h 7m", "42m"; an end already past reads "0m".
std::string FeaturedTimeLeftText(int64_t endTicks, int64_t nowTicks);

class StoreNavigationButton : public frontend::NavigateButton {
public:
    static constexpr const char* kBundleKey = "BundleID";
    std::string bundleID;
    engine::Ref<engine::Text> bundlePriceText, bundleNameText;
    engine::Ref<engine::Image> bundleImage;

    // Shows the bundle of that id (name, price or "Purchased", cover image).
    void GetBundleData(const std::string& passBundle);
    // Opens the window when one is named, then (also after a window) stores the bundle under
    // "BundleID" and opens the linked page.
    void TriggerActionButton() override;
    const char* typeName() const override { return "StoreNavigationButton"; }
};

class StoreShowcasePageModule : public frontend::PageModule {
public:
    static constexpr const char* kNoticeTitle = "STORE IS UNDER CONSTRUCTION!!";
    static constexpr const char* kNoticeText =
        "Our store is still under construction! USE AT YOUR OWN RISK!! Please report any problems you have to us "
        "immediately.";
    engine::Ref<engine::Text> timeLeftText;
    std::vector<engine::Ref<StoreNavigationButton>> featuredStoreButtons, sideStoreButtons;
    // The notice's second line (an invitation to a donation page); left out when empty.
    std::string donationLine;

    void Initialize() override;
    void Clear() override {}
    void ApplyRemainingTime(int64_t ticks);
    const char* typeName() const override { return "StoreShowcasePageModule"; }
};

class StoreGenericPageModule : public frontend::PageModule {
public:
    engine::Ref<engine::RectTransform> storeItemContainer;
    IdentityPtr storeItemID;
    engine::AssetReference storeItemIdentityAsset;
    engine::Ref<engine::GameObject> cosmeticFilter, weaponFilter;

    void Awake() override;
    void Initialize() override;
    void Clear() override;
    const char* typeName() const override { return "StoreGenericPageModule"; }
};

class StoreItemPreviewEntity : public Entity {
public:
    int32_t itemIndex = 0;
    engine::Ref<engine::Image> itemImage;
    engine::Ref<engine::Button> itemButton;
    engine::Ref<engine::GameObject> selected, equiped, locked;
    void UponClick();
    void DisableSelected();
    const char* typeName() const override { return "StoreItemPreviewEntity"; }
};

// One catalogue item of a store list (no behaviour).
struct StorePageItem {
    std::shared_ptr<ItemObjectBase> cosmeticItem;
};

// A mark placed in store templates (no behaviour).
class ItemPurchase : public engine::Component {
public:
    const char* typeName() const override { return "ItemPurchase"; }
};

class StorePreviewWindow : public frontend::PageModule {
public:
    static constexpr float kDissolveOutSpeed = 3;
    static constexpr float kDissolveInSpeed = 1;
    engine::Ref<engine::Text> bundleName, currentItemName, purchaseText, purchaseCaseText;
    engine::Ref<engine::Button> purchaseBundleButton, purchaseBundleCaseButton;
    engine::Ref<engine::GameObject> dragObject;
    engine::Ref<engine::RectTransform> bundleItemContent;
    std::shared_ptr<const engine::AnimatorController> animatorController;
    engine::AssetReference animatorControllerAsset;
    engine::Ref<engine::Canvas> backgroundCanvasRender;
    engine::Ref<engine::Image> backgroundImage, blackBackgroundImage;
    IdentityPtr selectItemID;
    engine::AssetReference selectItemIdentityAsset;
    engine::Ref<engine::Transform> itemPreviewContent;
    std::shared_ptr<ItemObject> testIdentityType;
    engine::AssetReference testIdentityAsset;

    // Run time.
    std::optional<backend::Bundle> currentBundle;
    std::vector<IdentityPtr> ids;
    std::vector<engine::Ref<Entity>> spawnedEntities;
    std::vector<backend::BundleContent> bundleContent;
    std::vector<engine::Ref<StoreItemPreviewEntity>> storeItemPreviewEntities;
    int32_t currentItemIndex = 0;
    int32_t currentBundleIndex = 0;
    bool spawnDone = false;
    engine::Ref<Entity> currentItem;
    engine::Vector3 sizeOffsetTemp{1000, 1000, 1000};
    int32_t _currentItemIndex = 0;

    void Awake() override;
    void Initialize() override;
    void Clear() override;
    void SetupConfirmWindow();
    void SetupConfirmWindowForCase();
    void PurchaseBundle();
    void PurchaseCase();
    void HandleItemPreview(int index);
    void NextItem();
    void PreviousItem();
    void EntitySpawned(Entity* entity);
    const char* typeName() const override { return "StorePreviewWindow"; }

private:
    void OnEntitySpawnedInit(Entity* entity, const std::function<void(Entity*)>& callback);
    void ShowFirstItem(Entity* entity);
    void HandleAddingEntityToList(Entity* entity);
    void HandleCosmeticAnims(const std::shared_ptr<backend::WepAnimObject>& anim);
    void ManualCentering(Entity* entity);
    void HandleDissolving();
    void DragObjectRule();
    bool IsLastItem() const;
    // The catalogue item a preview shows: the preview's own identity, or for an operator's
    // showcase (an identity of its own) the bundle's operator wearing that showcase.
    std::shared_ptr<ItemObjectBase> CatalogueItemOf(const Entity* entity) const;
    std::string ItemNameOf(const Entity* entity) const;
    engine::Ref<engine::GameObject> detachedCanvas_;
    std::vector<engine::Ref<engine::GameObject>> rigs_;
};

void RegisterStoreTypes();

}  // namespace quelmark::menus
