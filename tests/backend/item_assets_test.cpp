/*
 * Checks item assets from two sides: the authored ones must load without logged errors and agree
 * with the exported backend catalogues, and small broken ones written by the test must fail in a
 * predictable way. AuthoredItemsTest points the asset root at the real folder, so its results
 * depend on that content, while BadItemAssetsTest writes its own items and manifest into a data
 * folder. Both register the item model in their set-up, call LoadItemAsset and cast the result to
 * a concrete item class. The log counts as part of the result, since a fault has to show there as
 * well as in the returned pointer.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "backend/item_assets.hpp"
#include "backend/item_model.hpp"
#include "backend/playfab_records.hpp"
#include "core/json_manager.hpp"
#include "engine/assets.hpp"
#include "engine/prefab.hpp"
#include "support/asset_fixture.hpp"
#include "test_files.hpp"

namespace {

using namespace quelmark;
using namespace quelmark::backend;

// ---------------------------------------------------------------- the authored items

class AuthoredItemsTest : public testing_support::EngineTest {
protected:
    // The asset root is shared state, so it is reset before this fixture picks its own. The root
    // has to be set before ReloadManifest, or the manifest would not come from the chosen folder.
    void SetUp() override {
        EngineTest::SetUp();
        engine::Assets::ResetForTests();
        // Without QM_ASSETS_DIR the relative path "assets" is used, which depends on the working
        // directory. Only the pointer is tested, so a variable that is set but empty still
        // replaces the default.
        const char* root = std::getenv("QM_ASSETS_DIR");
        engine::Assets::SetRoot(root ? root : "assets");
        engine::Assets::ReloadManifest();
        RegisterItemModel();
    }
    // Undoes the set-up in reverse order, so that the next test does not inherit this root.
    void TearDown() override {
        engine::Assets::ResetForTests();
        EngineTest::TearDown();
    }
    // Every id of a backend catalogue asset, with its item class.
    std::vector<CatalogItem> Catalogue(const std::string& file) {
        // Runs on each call, twice in the catalogue test, so registering the records has to bear
        // repetition.
        RegisterPlayFabRecords();
        // Reads the file directly under the current root, so a catalogue needs no manifest entry
        // to be found here.
        const std::string text = backend_testing::ReadFile(std::filesystem::path(engine::Assets::root()) / file);
        CatalogExport exported = JsonManager::Deserialize<CatalogExport>(text);
        return exported.Catalog;
    }
};

TEST_F(AuthoredItemsTest, EveryItemAssetLoadsWithoutAnError) {
    int loaded = 0;
    // The folder itself is the list, so a new file is covered without a change here. The file's
    // stem serves as address and as expected id: items/AR00.json is loaded as "items/AR00" and
    // must carry the id "AR00".
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(engine::Assets::root()) / "items")) {
        const std::string id = entry.path().stem().string();
        std::shared_ptr<ItemObjectBase> item = LoadItemAsset("items/" + id);
        ASSERT_NE(item, nullptr) << id;
        EXPECT_EQ(item->itemId(), id);
        EXPECT_NE(item->addressableHashTableID, 0) << id;
        // Only an ItemObject has an address to follow; for other items the cast gives null and the
        // prefab check is skipped.
        if (auto* spawnable = dynamic_cast<ItemObject*>(item.get())) {
            EXPECT_NE(engine::LoadAssetNow<engine::Prefab>(spawnable->address()), nullptr) << id;
        }
        ++loaded;
    }
    // A lower bound, so items can be added freely, yet an empty folder cannot pass by never
    // entering the loop.
    EXPECT_GE(loaded, 29);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
    EXPECT_EQ(log.Count(engine::LogType::Warning), 0) << testing::PrintToString(log.messages(engine::LogType::Warning));
}

TEST_F(AuthoredItemsTest, EveryBackendCatalogueIdHasAnItemOfItsKind) {
    std::vector<CatalogItem> items = Catalogue("backend/IGI.json");
    std::vector<CatalogItem> cosmetics = Catalogue("backend/IGC.json");
    // An empty export would leave the loop below with nothing to check, and the test would pass.
    ASSERT_FALSE(items.empty());
    ASSERT_FALSE(cosmetics.empty());
    items.insert(items.end(), cosmetics.begin(), cosmetics.end());
    for (const CatalogItem& entry : items) {
        SCOPED_TRACE(entry.ItemId);
        // Tickets, bundles and cases are the backend's alone: the pages read them from its replies.
        if (entry.ItemClass == "Ticket" || entry.ItemClass == "bundle" || entry.ItemClass == "case") continue;
        std::shared_ptr<ItemObjectBase> item = LoadItemAsset("items/" + entry.ItemId);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->itemId(), entry.ItemId);
        // The class decides first. The id prefix is looked at only for classes without a branch of
        // their own, and an entry that matches neither fails, so a new item class needs a rule
        // here.
        if (entry.ItemClass == "Operator") {
            auto* op = dynamic_cast<OperatorObject*>(item.get());
            ASSERT_NE(op, nullptr);
            ASSERT_NE(op->operatorFPArms.get(), nullptr);
            EXPECT_NE(engine::LoadAssetNow<VoiceLineManifest>(op->voiceLineManifestAddress), nullptr);
        } else if (entry.ItemClass == "Weapon") {
            auto* weapon = dynamic_cast<WeaponObject*>(item.get());
            ASSERT_NE(weapon, nullptr);
            EXPECT_FALSE(weapon->damageCurve.keys.empty());
            EXPECT_FALSE(weapon->meleeCurve.keys.empty());
            // The tables need a row for each listed enum member, so a member added to TypeOfHit or
            // BodyPartTypes fails here until the weapons have a value for it.
            for (const auto& hit : EnumMembers<TypeOfHit>::list) EXPECT_EQ(weapon->hitSphereRadius.count(hit.value), 1u);
            for (const auto& part : EnumMembers<BodyPartTypes>::list) {
                EXPECT_EQ(weapon->weaponBodyPartDamage.count(part.value), 1u) << part.name;
                EXPECT_EQ(weapon->meleeBodyPartDamage.count(part.value), 1u) << part.name;
            }
            // Only the first tag counts: "Secondary" expects type 1, and a tag outside the four
            // named ones expects 4.
            EXPECT_EQ(weapon->serverWeaponType, entry.Tags.empty() ? weapon->serverWeaponType
                                                                   : static_cast<TypeOfWeapon>(
                                                                         entry.Tags[0] == "Primary"     ? 0
                                                                         : entry.Tags[0] == "Secondary" ? 1
                                                                         : entry.Tags[0] == "Gear"      ? 2
                                                                         : entry.Tags[0] == "Gadget"    ? 3
                                                                                                        : 4));
        } else if (entry.ItemClass == "Attachment") {
            auto* attachment = dynamic_cast<AttachmentObject*>(item.get());
            ASSERT_NE(attachment, nullptr);
            ASSERT_FALSE(entry.Tags.empty());
            EXPECT_EQ(attachment->typeOfAttachment(), entry.Tags[0] == "Scope"  ? AttachmentType::Scope
                                                      : entry.Tags[0] == "Grip" ? AttachmentType::Grip
                                                                                : AttachmentType::Muzzle);
        } else if (entry.ItemId.rfind("PR", 0) == 0) {
            // rfind limited to position 0 can match only at the start, so this branch is a prefix
            // test: "PR0001" gets here.
            EXPECT_NE(dynamic_cast<ProfileCosmeticObject*>(item.get()), nullptr);
        } else if (entry.ItemId.rfind("SK", 0) == 0) {
            EXPECT_NE(dynamic_cast<SkinObject*>(item.get()), nullptr);
        } else {
            ADD_FAILURE() << "no rule for " << entry.ItemClass;
        }
    }
    for (const char* id : {"PL01", "PL04"}) {
        // The cast of a null pointer is null again, so the one check below covers a failed load as
        // well as a wrong class.
        auto explosive = std::dynamic_pointer_cast<ExplosiveObject>(LoadItemAsset(std::string("items/") + id));
        ASSERT_NE(explosive, nullptr) << id;
        EXPECT_GE(explosive->damageCurve.length(), 1) << id;
        EXPECT_GT(explosive->maxDamage, 0.0f) << id;
    }
    EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
}

TEST_F(AuthoredItemsTest, AuthoredTablesAndLinksReadAsWritten) {
    // The expected numbers repeat what the asset files hold, so retuning AR00 or OP20 means
    // changing them here too.
    auto rifle = std::dynamic_pointer_cast<WeaponObject>(LoadItemAsset("items/AR00"));
    ASSERT_NE(rifle, nullptr);
    EXPECT_FLOAT_EQ(rifle->weaponBodyPartDamage.at(BodyPartTypes::Breakables), 0.5f);
    EXPECT_FLOAT_EQ(rifle->hitSphereRadius.at(TypeOfHit::Melee), 0.35f);
    // Has to stop the test on a mismatch, since the next line indexes the second key.
    ASSERT_EQ(rifle->damageCurve.length(), 3);
    EXPECT_FLOAT_EQ(rifle->damageCurve.keys[1].outTangent, -0.4f);
    EXPECT_EQ(rifle->attachmentPositionOffsets.count(AttachmentType::Scope), 1u);
    auto op = std::dynamic_pointer_cast<OperatorObject>(LoadItemAsset("items/OP20"));
    ASSERT_NE(op, nullptr);
    EXPECT_FLOAT_EQ(op->tier.GetSpeedValue(), -0.3f);
    EXPECT_FLOAT_EQ(op->tier.GetHealthValue(), 60.0f);
    EXPECT_EQ(op->operatorFPArms.get()->itemId(), "FPArms_defender");
    auto avatar = std::dynamic_pointer_cast<ProfileCosmeticObject>(LoadItemAsset("items/PR0001"));
    ASSERT_NE(avatar, nullptr);
    ASSERT_NE(avatar->plaqueID.get(), nullptr);
    EXPECT_NE(avatar->plaqueID.get()->addressableHashTableID, 0);
}

// ---------------------------------------------------------------- bad item assets

class BadItemAssetsTest : public testing_support::AssetFolderTest {
protected:
    void SetUp() override {
        AssetFolderTest::SetUp();
        RegisterItemModel();
    }
};

TEST_F(BadItemAssetsTest, EachFaultLogsOneErrorNamingTheFileAndSkipsTheItemOrField) {
    // The first seven rows break the item as a whole and give no object; the last three break a
    // single field and the item still loads.
    struct Case {
        const char* what;
        const char* text;  // nullptr: no file
        bool itemLoads;
        const char* errorPart;
    } cases[] = {
        {"missing file", nullptr, false, "not found"},
        {"malformed", R"({"type": "WeaponObject", "fields": {)", false, "bad.json"},
        {"not an object", R"([1, 2])", false, "an item asset is an object"},
        {"no type", R"({"fields": {}})", false, "names no \"type\""},
        {"unknown type", R"({"type": "LaserObject", "fields": {}})", false, "unknown item type 'LaserObject'"},
        {"not an item type", R"({"type": "Stat", "fields": {}})", false, "unknown item type 'Stat'"},
        {"fields not an object", R"({"type": "WeaponObject", "fields": 3})", false, "\"fields\""},
        {"unknown field", R"({"type": "WeaponObject", "fields": {"_itemId": "AR00", "laser": 1, "maxDamage": 5}})",
         true, "laser"},
        {"unknown enum member",
         R"({"type": "WeaponObject", "fields": {"_itemId": "AR00", "maxDamage": 5,
             "weaponBodyPartDamage": {"Body": 2, "Tail": 1}}})",
         true, "unknown BodyPartTypes member 'Tail'"},
        {"wrong value type", R"({"type": "WeaponObject", "fields": {"_itemId": "AR00", "maxDamage": 5,
             "damageCurve": "steep"}})",
         true, "damageCurve"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share the address "items/bad", so the assets are reset each time to keep one
        // row's result from answering for the next.
        engine::Assets::ResetForTests();
        engine::Assets::SetRoot(dataDir().string());
        // Keeps the row without text honest wherever it stands in the table: no file of an earlier
        // row may remain.
        std::filesystem::remove(dataDir() / "items/bad.json");
        if (c.text) Put("items/bad.json", c.text);
        Put("manifest.json", R"({"assets":{"items/bad":{"file":"items/bad.json","type":"item"}}})");
        engine::Assets::ReloadManifest();
        // Cleared after the manifest reload, so that the count below covers the item load alone.
        log.Clear();
        std::shared_ptr<ItemObjectBase> item = LoadItemAsset("items/bad");
        EXPECT_EQ(item != nullptr, c.itemLoads);
        ASSERT_EQ(log.Count(engine::LogType::Error), 1) << testing::PrintToString(log.messages());
        const std::string line = log.messages(engine::LogType::Error)[0];
        EXPECT_NE(line.find("bad.json"), std::string::npos) << line;
        EXPECT_NE(line.find(c.errorPart), std::string::npos) << line;
        if (auto weapon = std::dynamic_pointer_cast<WeaponObject>(item)) {
            // The bad field keeps its default, the others are read.
            EXPECT_EQ(weapon->itemId(), "AR00");
            EXPECT_FLOAT_EQ(weapon->maxDamage, 5.0f);
            // One unknown member costs the whole table: the row with "Tail" also gives "Body" a
            // value, yet the map must stay empty.
            EXPECT_TRUE(weapon->weaponBodyPartDamage.empty());
            EXPECT_TRUE(weapon->damageCurve.keys.empty());
        }
    }
}

TEST_F(BadItemAssetsTest, ALinkToAnItemOfAnotherKindIsReportedAndGivesNothing) {
    Put("items/op.json", R"({"type": "OperatorObject", "fields": {"_itemId": "OP10",
        "operatorFPArms": {"asset": "items/skin"}}})");
    Put("items/skin.json", R"({"type": "SkinObject", "fields": {"_itemId": "SK000"}})");
    Put("manifest.json", R"({"assets":{"items/op":{"file":"items/op.json","type":"item"},
                                        "items/skin":{"file":"items/skin.json","type":"item"}}})");
    engine::Assets::ReloadManifest();
    auto op = std::dynamic_pointer_cast<OperatorObject>(LoadItemAsset("items/op"));
    ASSERT_NE(op, nullptr);
    // The operator itself loads despite its wrong link. Clearing the log here ties the error
    // counted below to following the link.
    log.Clear();
    EXPECT_EQ(op->operatorFPArms.get(), nullptr);
    // Asked a second time on purpose: the count of one shows that a failed link is reported once,
    // not at each access.
    EXPECT_EQ(op->operatorFPArms.get(), nullptr);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
}

}  // namespace
