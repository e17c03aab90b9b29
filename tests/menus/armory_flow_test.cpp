// The armory's pages one after another against a backend that answers from a table, as a player
// goes through them: the operator page buys an operator (the refresh shows it selected with its
// buy group hidden), hands it to the loadout editor, which equips an attachment (the refresh shows
// it equipped on the preview and in the stats), then the store previews and buys a bundle (the
// page then reads "Purchased").

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backend/item_assets.hpp"
#include "backend/item_model.hpp"
#include "core/frame_delay_manager.hpp"
#include "core/save_load_manager.hpp"
#include "core/services/weapon_services.hpp"
#include "gadgets/held_gadgets.hpp"
#include "menus/menu_pages_fixture.hpp"
#include "platform/audio_studio.hpp"
#include "player/player_types.hpp"
#include "presentation/presentation_types.hpp"

namespace {

using namespace quelmark;
using namespace quelmark::menus;
using menus_test::Ok;

// Fixture for one long walk through the armory. The client databases hold two operators, a rifle,
// a pistol, a grip and one bundle, and the backend's answers describe what the player owns. A
// purchase or an equip changes those answers through SetPlayer, and the pages learn of it when
// they refresh.
class ArmoryFlowTest : public menus_test::MenuPagesTest {
protected:
    // The base set-up runs first, since the databases, the backend table and the container used
    // below come from it. Types are registered before the items are loaded, because a loaded asset
    // can only be built from types already known.
    void SetUp() override {
        MenuPagesTest::SetUp();
        player::RegisterPlayerTypes();
        gadgets::RegisterHeldGadgetTypes();
        backend::RegisterItemModel();
        presentation::RegisterPresentationTypes();
        RegisterItemDisplayTypes();
        RegisterStatDisplayTypes();
        RegisterOperatorPageTypes();
        RegisterLoadoutEditorTypes();
        RegisterStoreTypes();
        platform::UseRecordingAudio();
        // The returned managers are not kept. The calls make sure both exist before a page asks
        // for them.
        SaveLoadManager::instance();
        FrameDelayManager::instance();
        // OP10 is owned from the start and OP11 is the one to buy. The names are built from the
        // ids, so the test can expect "Name OP11".
        for (const char* id : {"OP10", "OP11"}) {
            auto op = std::make_shared<backend::OperatorObject>();
            op->SetItemId(id);
            op->SetItemName(std::string("Name ") + id);
            op->name = id;
            op->showcaseID.Set(LoadAuthoredIdentity(engine::AssetReference{std::string("identities/operators/Showcase_") + id},
                                                    "ArmoryFlowTest", "showcase"));
            db->operatorClientDatabase.push_back(op);
        }
        rifle = std::dynamic_pointer_cast<backend::WeaponObject>(backend::LoadItemAsset("items/TestRifle"));
        auto pistol = std::dynamic_pointer_cast<backend::WeaponObject>(backend::LoadItemAsset("items/TestPistol"));
        auto grip = std::dynamic_pointer_cast<backend::Grip>(backend::LoadItemAsset("items/TestGrip"));
        // A cast gives null when an asset is missing or of another type, so all three are checked
        // before they are changed.
        ASSERT_TRUE(rifle && pistol && grip);
        pistol->itemType = ItemType::Secondary;
        // The rifle holds 20 rounds by default and the grip adds 10. These numbers return at the
        // end of the loadout part as "30" with "+10".
        Stat magazine;
        magazine.statType = StatType::MagazineSize;
        magazine.statname = "Magazine";
        magazine.statDefaultValue = magazine.statValue = 20;
        magazine.statMaxValue = 100;
        rifle->statData = {magazine};
        // An entry with default offsets is enough to give the rifle a place for a grip.
        rifle->attachmentPositionOffsets[AttachmentType::Grip] = {};
        // Copied from the rifle's stat so that both share the stat type, which is what lets the
        // bonus be matched to the magazine size.
        Stat more = magazine;
        more.statValue = 10;
        grip->m_stats = {more};
        db->weaponClientDatabase = {rifle, pistol};
        db->globalClientDatabase = {rifle, pistol};
        db->attachmentClientDatabase = {grip};
        backend::Bundle bundle;
        bundle.id = "B1";
        bundle.name = "Starter Guns";
        bundle.price = 900;
        // The contents name the weapons by id only, so both ids must be present in the databases
        // filled above.
        for (const char* w : {"TestRifle", "TestPistol"}) {
            backend::BundleContent c;
            c.itemID = w;
            bundle.content.push_back(c);
        }
        db->bundleServerList = {bundle};

        // The answers must be in place before LoadPlayerData asks for them. The player starts
        // without OP11 and without the grip equipped.
        SetPlayer(false, false);
        api->replies["GetPlayerAttachmentsInfo"] = Ok(R"([{"attachmentID":"TestGrip","typeOfAttachment":1}])");
        LoadPlayerData();
    }
    // OP11 bought or not; the grip equipped on OP11's rifle or not.
    void SetPlayer(bool op11Owned, bool gripEquipped) {
        // Each call replaces the whole answer, so the next request sees the new state and nothing
        // of the old one. Only the unlocked flag of OP11 changes; its two prices stay.
        api->replies["GetPlayerInventory"] = Ok(std::string(R"({"operators":[
            {"operatorID":"OP10","inProduction":true,"isUnlocked":true,"operatorType":1},
            {"operatorID":"OP11","inProduction":true,"isUnlocked":)") + (op11Owned ? "true" : "false") +
                                                R"(,"operatorType":1,"creditPrice":2500,"goldPrice":250}],
            "inventory":[],"tickets":[]})");
        // The grip is listed under OP11 alone. Without it the list for OP11 is empty, not absent.
        api->replies["GetPlayerWeaponInfo"] = Ok(std::string(R"([
            {"weaponID":"TestRifle","assignableOperators":["OP10","OP11"],"assignableAttachments":["TestGrip"],
             "assignedAttachments":{"OP11":[)") + (gripEquipped ? "\"TestGrip\"" : "") + R"(]}},
            {"weaponID":"TestPistol","typeOfWeapon":1,"assignableOperators":["OP10","OP11"]}])");
    }
    // Waits until no page object is being spawned, then runs three more frames so that the new
    // objects can take part in a few updates.
    void Settle() {
        RunUntil([] { return !frontend::PageContainer::IsSpawningObject(); });
        Frames(3);
    }
    // The container's own page area, so pages built by hand stand where opened ones would.
    engine::Transform* Area() const { return &container->spawnPageTransform->transform(); }
    std::shared_ptr<backend::WeaponObject> rifle;
};

TEST_F(ArmoryFlowTest, BuyAnOperatorEquipItsRifleWithAGripThenBuyABundle) {
    // The operator page: buy OP11 with the premium currency.
    OperatorPageModule* operators = menus_test::BuildOperatorPage(Area());
    operators->Initialize();
    Settle();
    // The list is searched by item id, so the test does not depend on the order in which the page
    // shows its operators.
    for (const auto& [id, d] : operators->cachedOperatorDisplayList)
        if (d->operatorObject->itemId() == "OP11") d->operatorButton->Press();
    Settle();
    ASSERT_EQ(operators->operatorNameText->text, "Name OP11");
    ASSERT_TRUE(operators->purchaseOperatorParent->activeSelf());
    api->replies["PurchaseOperator"] = Ok("{}");
    // The purchase itself changes the inventory answer, so the refresh that follows finds OP11
    // unlocked. Without this handler the refresh would still report it as locked.
    api->handlers["PurchaseOperator"] = [this](const menus_test::TableBackend::Call&) { SetPlayer(true, false); };
    operators->buyOperatorStormGoldButton->Press();
    // The buy button only opens a confirmation; the request is sent after Confirm.
    ASSERT_NE(Confirmation(), nullptr);
    Confirmation()->Confirm();
    Frames(60);
    Settle();
    ASSERT_EQ(api->CallsOf("PurchaseOperator").size(), 1u);
    // The currency code follows from the button pressed: "SG" for the premium price.
    EXPECT_EQ(api->CallsOf("PurchaseOperator")[0].parameter, R"({"operatorId":"OP11","currencyCode":"SG"})");
    EXPECT_EQ(operators->operatorNameText->text, "Name OP11") << "the bought operator is selected after the refresh";
    EXPECT_FALSE(operators->purchaseOperatorParent->activeSelf()) << "its buy group is hidden";

    // To the loadout editor with that operator.
    operators->EditOperator();
    // EditOperator has to come before this, while the page still knows its selected operator. The
    // page is then cleared and destroyed at once, so that it is gone before the editor is built in
    // the same area.
    operators->Clear();
    engine::DestroyImmediate(&operators->gameObject());
    LoadoutEditorHandler* editor = menus_test::BuildLoadoutEditor(Area());
    editor->Initialize();
    Settle();
    EXPECT_EQ(editor->operatorName->text, "Name OP11");
    editor->weaponEditButton->Press();
    Settle();
    ASSERT_NE(editor->currentItemDisplay.get(), nullptr);
    EXPECT_EQ(editor->currentAttachmentObject->itemId(), "TestGrip");
    api->replies["SaveAttachment"] = Ok("{}");
    // OP11 stays owned and the grip becomes equipped, so the next refresh reports both steps of
    // the walk.
    api->handlers["SaveAttachment"] = [this](const menus_test::TableBackend::Call&) { SetPlayer(true, true); };
    editor->equipAttachmentButton->Press();
    Frames(30);
    Settle();
    ASSERT_EQ(api->CallsOf("SaveAttachment").size(), 1u);
    EXPECT_EQ(api->CallsOf("SaveAttachment")[0].parameter,
              R"({"operatorID":"OP11","weaponID":"TestRifle","attachmentID":"TestGrip"})");
    // Checked again because the refresh may have rebuilt the list of displays since the first
    // check.
    ASSERT_NE(editor->currentItemDisplay.get(), nullptr);
    EXPECT_TRUE(editor->currentItemDisplay->equiped->activeSelf()) << "the refresh shows the grip equipped";
    // Leaves the attachment list for the view with the weapon preview and the stats.
    editor->backUpButton->Press();
    Settle();
    // The preview is found by the rifle's identity, which is why the fixture keeps the rifle.
    auto* preview = frontend::PageContainer::GetUISpawnedObject<HeldItem>(rifle->SelfIdentity());
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(preview->weaponAttachments.at(AttachmentType::Grip).attachment);
    EXPECT_EQ(preview->weaponAttachments.at(AttachmentType::Grip).attachment->identityType->name, "TestGrip")
        << "on the preview";
    ASSERT_EQ(editor->spawnedStatDisplayList.size(), 1u);
    // 20 from the rifle and 10 from the grip make 30, with the bonus shown in green.
    EXPECT_EQ(editor->spawnedStatDisplayList[0].second->statValueText->text, "30 <color=#00FF00>+10</color>")
        << "and in the stats";
    editor->Clear();
    engine::DestroyImmediate(&editor->gameObject());

    // The store: preview the bundle and buy it.
    frontend::PageContainer::RegisterCachedData(StoreNavigationButton::kBundleKey, std::string("B1"));
    // The page takes the bundle id from the cached data registered just before, so that step has
    // to come first.
    StorePreviewWindow* store = menus_test::BuildStorePreview(Area());
    store->Initialize();
    // Settle returns as soon as no spawn is running, which can also be the case between two items.
    // Several rounds carry it past such pauses, and spawnDone then confirms that the preview is
    // complete.
    for (int i = 0; i < 10; ++i) Settle();
    ASSERT_TRUE(store->spawnDone);
    api->replies["PurchaseBundle"] = Ok("{}");
    store->purchaseBundleButton->Press();
    ASSERT_NE(Confirmation(), nullptr);
    Confirmation()->Confirm();
    Frames(30);
    ASSERT_EQ(api->CallsOf("PurchaseBundle").size(), 1u);
    // The parameter is a bare JSON string, so the quotes are part of the expected text, unlike the
    // objects sent by the two earlier requests.
    EXPECT_EQ(api->CallsOf("PurchaseBundle")[0].parameter, "\"B1\"");
    EXPECT_EQ(store->purchaseText->text, "Purchased");
    // No handler changes the inventory for this purchase, so the text and the locked button do not
    // rely on a new inventory answer.
    EXPECT_FALSE(store->purchaseBundleButton->interactable());
    // Covers the whole walk: no step may have left an error window behind.
    EXPECT_TRUE(ErrorWindows().empty()) << ::testing::PrintToString(ErrorWindows());
    store->Clear();
}

}  // namespace
