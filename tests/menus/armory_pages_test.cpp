// The armory's authored pages from the shipped menu book: each opens in the page container with
// its module and widgets wired, the operator page listing the operators of its side.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "frontend/menu_book.hpp"
#include "menus/item_displays.hpp"
#include "menus/menu_pages_fixture.hpp"
#include "menus/stats_display.hpp"
#include "platform/audio_studio.hpp"
#include "presentation/presentation_types.hpp"

namespace {

using namespace quelmark;
using namespace quelmark::menus;
using menus_test::Ok;

// Fixture that opens pages from the real menu book, where the flow test builds them by hand. It
// shows that the authored widgets are bound to the module's fields.
class ArmoryPagesTest : public menus_test::MenuPagesTest {
protected:
    // Page and display types are registered before the book is loaded, since its pages refer to
    // them. The container is then given the book, which the fixture also keeps so that Open can
    // search it.
    void SetUp() override {
        MenuPagesTest::SetUp();
        presentation::RegisterPresentationTypes();
        RegisterItemDisplayTypes();
        RegisterStatDisplayTypes();
        RegisterOperatorPageTypes();
        RegisterLoadoutEditorTypes();
        RegisterStoreTypes();
        platform::UseRecordingAudio();
        book = frontend::LoadMenuBook("menu/MenuBook");
        ASSERT_NE(book, nullptr);
        container->menuBook = book;
    }
    // Finds a page by name in the book, opens it and returns its module. It gives null when the
    // name is unknown, when the area does not end up with exactly one child, or when that child
    // has no T. Opening another page replaces the current one, so a pointer from an earlier call
    // should not be used afterwards.
    template <class T>
    T* Open(const std::string& name) {
        frontend::PagePtr page;
        for (const auto& p : book->ownedIdentities)
            if (p->name == name) page = p;
        EXPECT_NE(page, nullptr) << name;
        if (!page) return nullptr;
        container->OpenPage(page);
        // One child means that the page is there. When a page was already open the count may be 1
        // at once, so the ten frames that follow also give the change of pages time to finish.
        RunUntil([this] { return container->spawnPageTransform->transform().childCount() == 1; });
        Frames(10);
        engine::Transform& area = container->spawnPageTransform->transform();
        if (area.childCount() != 1) return nullptr;
        return area.GetChild(0)->gameObject().GetComponent<T>();
    }
    std::shared_ptr<frontend::BookContainerScriptableObject> book;
};

TEST_F(ArmoryPagesTest, TheOperatorPageOpensWiredAndListsItsSide) {
    auto op = std::make_shared<backend::OperatorObject>();
    op->SetItemId("OP10");
    op->SetItemName("Vantage");
    op->name = "OP10";
    // The page needs the operator both here and in the inventory answer below: this entry supplies
    // the name, the answer supplies the player's state.
    db->operatorClientDatabase = {op};
    // The answer does not say that OP10 is unlocked, so the page treats it as still to be bought
    // and shows the buy group.
    api->replies["GetPlayerInventory"] =
        Ok(R"({"operators":[{"operatorID":"OP10","inProduction":true,"operatorType":1}],"inventory":[],"tickets":[]})");
    LoadPlayerData();
    auto* page = Open<OperatorPageModule>("OperatorPage");
    ASSERT_NE(page, nullptr);
    // Each reference is turned into a bool, true when it points at something, so one loop checks
    // fields of different types.
    for (bool wired : {bool(page->operatorNameText), bool(page->purchaseOperatorParent), bool(page->buyOperatorStormGoldButton),
                       bool(page->redeemOperatorByTicketText), bool(page->timeOperatorLastsText), bool(page->editOperatorButton),
                       bool(page->operatorDisplayFrameParent), bool(page->switchOperatorSideButton), bool(page->switchSideText)})
        EXPECT_TRUE(wired);
    ASSERT_NE(page->operatorDisplayIdentityType, nullptr);
    EXPECT_EQ(page->cachedOperatorDisplayList.size(), 1u);
    // Nothing was pressed, so the page has selected its only operator by itself.
    EXPECT_EQ(page->operatorNameText->text, "Vantage");
    EXPECT_TRUE(page->purchaseOperatorParent->activeSelf());
}

TEST_F(ArmoryPagesTest, TheLoadoutEditorAndStorePagesOpenWired) {
    // Started before the editor opens, because the message about the missing operator is written
    // while it opens.
    testing_support::LogCapture log;
    auto* editor = Open<LoadoutEditorHandler>("LoadoutEditorPage");
    ASSERT_NE(editor, nullptr);
    // The widgets have to be wired even when there is no operator to show.
    for (bool wired : {bool(editor->itemName), bool(editor->itemListParent), bool(editor->statsListParent),
                       bool(editor->bonusStatsListParent), bool(editor->equipAttachmentButton), bool(editor->inspectToggle),
                       bool(editor->leftGradient), bool(editor->skinButtonLock)})
        EXPECT_TRUE(wired);
    EXPECT_NE(editor->itemDisplayIdentityType, nullptr);
    EXPECT_NE(editor->categoryDisplayIdentityType, nullptr);
    EXPECT_TRUE(log.ContainsSubstring("(LoadoutEditorHandler) No operator to edit")) << "opened without an operator";

    // The store pages open one after another in the same container, each taking the place of the
    // one before. Every module is checked before the next page opens.
    auto* list = Open<StoreGenericPageModule>("StoreListPage");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->storeItemContainer);
    EXPECT_NE(list->storeItemID, nullptr);
    auto* preview = Open<StorePreviewWindow>("BundlePreviewPage");
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->bundleName);
    EXPECT_TRUE(preview->purchaseText);
    EXPECT_TRUE(preview->purchaseBundleButton);
    EXPECT_TRUE(preview->purchaseBundleCaseButton);
    EXPECT_TRUE(preview->itemPreviewContent);
    EXPECT_TRUE(preview->dragObject);
    // These two are identities of objects the page spawns later, so they are compared with null
    // and not checked as scene references.
    EXPECT_NE(preview->selectItemID, nullptr);
    EXPECT_NE(preview->testIdentityType, nullptr);
    auto* front = Open<StoreShowcasePageModule>("StorePage");
    ASSERT_NE(front, nullptr);
    EXPECT_TRUE(front->timeLeftText);
}

}  // namespace
