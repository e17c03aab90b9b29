// The armory's pages have real content in the shipped offline game: the authored catalogue and
// the device's own backend give two operators per side with their showcases and menu placements,
// the AR-04 with two attachments in each slot and two skins, a trial ticket and two bundles (a
// featured one with its cover picture, one with a case).

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "backend/item_database.hpp"
#include "backend/item_database_manager.hpp"
#include "backend/network_api_manager.hpp"
#include "backend/offline_network_api.hpp"
#include "core/core_types.hpp"
#include "core/pooling.hpp"
#include "engine/texture.hpp"
#include "menus/item_displays.hpp"
#include "menus/loadout_editor.hpp"
#include "menus/stats_display.hpp"
#include "gadgets/held_gadgets.hpp"
#include "player/player_types.hpp"
#include "menus/menu_pages_fixture.hpp"

namespace {

using namespace quelmark;

class ShippedArmoryDataTest : public menus_test::MenuPagesTest {
protected:
    // The authored catalogue joined with the device's own backend, as at sign-in.
    void LoadShippedCatalogue() {
        RegisterCoreTypes();
        engine::RegisterTextureAssets();
        db = backend::ItemDatabase::Load(backend::ItemDatabase::kAddress);
        ASSERT_TRUE(db) << ::testing::PrintToString(log.messages(engine::LogType::Error));
        backend::ItemDatabaseManager::instance()->SetDatabase(db);
        bool ready = false;
        backend::NetworkAPIManager::instance()->Initialize<backend::OfflineNetworkAPI>([&ready] { ready = true; });
        RunUntilInRealTime([&ready] { return ready; });
        ASSERT_TRUE(ready);
        LoadPlayerData();
        bool bundles = false;  // loaded at sign-in, beside the player's data
        backend::ItemDatabaseManager::InititalizeBundleData([&bundles] { bundles = true; });
        RunUntilInRealTime([&bundles] { return bundles; });
        ASSERT_TRUE(bundles);
    }
};

TEST_F(ShippedArmoryDataTest, TheShippedCatalogueFillsTheOperatorEditorAndStorePages) {
    LoadShippedCatalogue();
    if (HasFatalFailure()) return;

    // Two operators on each side, each with its showcase model and its "Default" placement.
    std::map<int, std::vector<std::string>> sides;
    for (const char* id : {"OP10", "OP11", "OP20", "OP21"}) {
        SCOPED_TRACE(id);
        std::shared_ptr<backend::OperatorObject> op = db->GetOperatorFromID(id);
        ASSERT_TRUE(op);
        ASSERT_TRUE(op->operatorServerData);
        sides[static_cast<int>(op->operatorServerData->operatorType)].push_back(id);
        IdentityPtr showcase = op->showcaseID.get();
        ASSERT_TRUE(showcase);
        EXPECT_NE(showcase->addressableHashTableID, 0);
        EXPECT_NE(op->GetUISpawnerOffset("Default"), nullptr);
    }
    EXPECT_EQ(sides, (std::map<int, std::vector<std::string>>{{1, {"OP10", "OP11"}}, {2, {"OP20", "OP21"}}}));

    // The AR-04: two attachments in each slot and two skins, and its own placement.
    std::shared_ptr<backend::WeaponObject> rifle = db->GetWeaponByID("AR04");
    ASSERT_TRUE(rifle);
    EXPECT_NE(rifle->GetUISpawnerOffset("Default"), nullptr);
    std::map<AttachmentType, int> perSlot;
    for (const auto& [attachment, info] : rifle->weaponsAssignedAttachmentDataCache)
        if (attachment && attachment->IsAssignableForWeapon(*rifle)) ++perSlot[attachment->typeOfAttachment()];
    EXPECT_EQ(perSlot, (std::map<AttachmentType, int>{{AttachmentType::Scope, 2},
                                                      {AttachmentType::Grip, 2},
                                                      {AttachmentType::Muzzle, 2},
                                                      {AttachmentType::Skins, 2}}));

    // One trial ticket.
    ASSERT_TRUE(db->playerInventoryData);
    ASSERT_EQ(db->playerInventoryData->tickets.size(), 1u);
    EXPECT_EQ(db->playerInventoryData->tickets[0].availableOperators, (std::vector<std::string>{"OP11", "OP21"}));

    // Two bundles: a featured one whose cover picture loads, and one with a case.
    ASSERT_EQ(db->bundleServerList.size(), 2u);
    const backend::Bundle* featured = nullptr;
    const backend::Bundle* withCase = nullptr;
    for (const backend::Bundle& b : db->bundleServerList) {
        if (b.isFeatured) featured = &b;
        if (!b.bundleCaseInfo.caseId.empty()) withCase = &b;
        EXPECT_FALSE(b.content.empty()) << b.id;
        EXPECT_GT(b.price, 0) << b.id;
    }
    ASSERT_TRUE(featured);
    ASSERT_FALSE(featured->GetCoverImageID().empty());
    std::shared_ptr<SpriteIdentity> cover = db->GetSpriteFomIDSync(featured->GetCoverImageID());
    ASSERT_TRUE(cover) << ::testing::PrintToString(log.messages(engine::LogType::Error));
    std::shared_ptr<engine::Sprite> picture = PoolingManager::GetAssetFromPool<engine::Sprite>(cover);
    ASSERT_TRUE(picture);
    ASSERT_TRUE(picture->sourceTexture);
    EXPECT_EQ(picture->sourceTexture->width, 256);
    ASSERT_TRUE(withCase);
    EXPECT_NE(withCase, featured);
    EXPECT_GT(withCase->bundleCaseInfo.price, 0);
}

// Every item the loadout editor can put on its turntable (an operator's weapons of the kinds it
// lists: primary, secondary, gadget, gear, melee) has its "default" menu placement, so choosing
// one logs no missing placement.
TEST_F(ShippedArmoryDataTest, EveryItemTheLoadoutEditorCanPreviewHasADefaultPlacement) {
    LoadShippedCatalogue();
    if (HasFatalFailure()) return;
    const std::set<ItemType> listed{ItemType::Primary, ItemType::Secondary, ItemType::Gadget, ItemType::Gear,
                                    ItemType::Melee};
    std::set<std::string> previewable;
    for (const auto& op : db->operatorClientDatabase) {
        if (!op) continue;
        for (const auto& [weapon, info] : op->operatorsAssignedWeaponsDataCache) {
            if (!weapon || !listed.contains(weapon->itemType)) continue;
            previewable.insert(weapon->itemId());
            EXPECT_NE(weapon->GetUISpawnerOffset("Default"), nullptr) << weapon->itemId() << " of " << op->itemId();
        }
    }
    for (const char* id : {"AR00", "AR04", "AR07", "PS00", "PS03", "ME01"}) EXPECT_TRUE(previewable.contains(id)) << id;
    EXPECT_GE(previewable.size(), 10u);
    for (const std::string& line : log.messages(engine::LogType::Error))
        EXPECT_EQ(line.find("UISpawnerOffsetScriptableObject not found"), std::string::npos) << line;
}

// The loadout editor's attachment tiles of the shipped AR-04 carry their pictures: a sight,
// foregrip or muzzle device its own `attachmentIcon`, a skin the picture the pool holds for its
// icon identity (`iconObject`), which is its generated icon.
TEST_F(ShippedArmoryDataTest, EveryAttachmentTileOfTheShippedRifleShowsItsOwnPicture) {
    LoadShippedCatalogue();
    if (HasFatalFailure()) return;
    player::RegisterPlayerTypes();
    gadgets::RegisterHeldGadgetTypes();
    menus::RegisterItemDisplayTypes();
    menus::RegisterStatDisplayTypes();
    menus::RegisterLoadoutEditorTypes();
    std::string carrier;
    for (const auto& op : db->operatorClientDatabase) {
        if (!op || !carrier.empty()) continue;
        for (const auto& [weapon, info] : op->operatorsAssignedWeaponsDataCache)
            if (weapon && weapon->itemId() == "AR04") carrier = op->itemId();
    }
    ASSERT_FALSE(carrier.empty()) << "no operator carries the AR-04";

    menus::LoadoutEditorHandler* editor = menus_test::BuildLoadoutEditor(&container->spawnPageTransform->transform());
    menus::OperatorEditorData data;
    data.operatorID = carrier;
    frontend::PageContainer::RegisterCachedData(menus::LoadoutEditorHandler::kEditorDataKey, data);
    editor->Initialize();
    RunUntil([] { return !frontend::PageContainer::IsSpawningObject(); });
    menus::ItemDisplay* rifle = nullptr;
    for (auto& [type, category] : editor->spawnedItemCategoryList)
        for (auto& entry : category.spawnedItems)
            if (entry && entry->GetItemObject() && entry->GetItemObject()->itemId() == "AR04") rifle = entry.get();
    ASSERT_NE(rifle, nullptr);
    editor->DisplayItem(rifle);
    RunUntil([] { return !frontend::PageContainer::IsSpawningObject(); });
    editor->SwitchToAttachmentState();
    RunUntil([] { return !frontend::PageContainer::IsSpawningObject(); });

    // The texture each tile should draw: the item's generated icon.
    auto iconTexture = [](const std::string& id) {
        auto sprite = engine::LoadAssetNow<engine::Sprite>("textures/items/" + id + "_icon_sprite");
        return sprite && sprite->sourceTexture ? sprite->sourceTexture->name : std::string();
    };
    std::set<std::string> shown;
    for (auto& [type, category] : editor->spawnedAttachmentCategoryList)
        for (auto& entry : category.spawnedItems) {
            menus::ItemDisplay* tile = entry.get();
            ASSERT_TRUE(tile && tile->itemImage && tile->GetAttachmentObject());
            const std::string id = tile->GetAttachmentObject()->itemId();
            SCOPED_TRACE(id);
            shown.insert(id);
            const std::shared_ptr<engine::Sprite>& sprite = tile->itemImage->sprite;
            ASSERT_NE(sprite, nullptr) << "the tile draws white";
            ASSERT_TRUE(sprite->sourceTexture);
            ASSERT_FALSE(iconTexture(id).empty());
            EXPECT_EQ(sprite->sourceTexture->name, iconTexture(id)) << "another item's picture";
        }
    EXPECT_EQ(shown, (std::set<std::string>{"SC001", "SC002", "GR001", "GR002", "MZ001", "MZ002", "SK000", "SK001"}));
    for (const std::string& line : log.messages(engine::LogType::Error))
        EXPECT_EQ(line.find("Identity type provided was null"), std::string::npos) << line;
}

}  // namespace
