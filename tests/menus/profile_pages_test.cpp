// The inventory and profile pages over their authored templates, opened by the page container:
// the inventory rebuilt when a case has been opened (entries back to the pool, items missing
// from the catalogue skipped, the common case's gradient, the empty text exactly while the list
// is empty); the profile page's tabs (the card as the first, a tab without a window leaving the
// open one), its operator showcase placed beside the card, moved by the page's offset and
// cleared with the page, and the card's tap reaching the showcase's animator.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/effects/operator_showcase.hpp"
#include "menus/inventory_page.hpp"
#include "menus/multiplayer_page.hpp"
#include "menus/profile_page.hpp"
#include "menus/profile_window.hpp"
#include "menus/reward_pages_fixture.hpp"
#include "support/log_capture.hpp"

using namespace quelmark;
using namespace quelmark::menus;
using menus_test::Ok;

namespace {

// The suite drives the real pages through the container instead of building them in code. Data
// goes in by HoldItems (what the player holds), CatalogueCase (what the client knows) or a
// scripted reply, and a page shows it when it opens, on CaseOpenedEvent or on a direct
// DisplayInventory.
class ProfilePagesTest : public menus_test::RewardPagesTest {
protected:
    void SetUp() override {
        // The base runs first because the lines after it already use container, manager and api.
        RewardPagesTest::SetUp();
        RegisterPlayPageTypes();
        // OpenPage dereferences this book to load a page identity, so it has to exist before the
        // first page is opened.
        container->menuBook = std::make_shared<frontend::BookContainerScriptableObject>();
        menus_test::FileAuthoredWindow(manager, "ProfileWindowEntity");
        api->replies["GetPlayerLevel"] = Ok(R"({"level":1,"minXP":0,"currentXP":40})");
    }
    // Opens a page of the book through the container, as a navigation button does.
    template <class P>
    P* OpenPage(const char* name) {
        // The wait ends as soon as the container has a current page. The cast then gives null when
        // that page is not a P, so the caller's null check covers both a page that did not open
        // and one of another type.
        frontend::PagePtr page = frontend::LoadPageIdentity(std::string("identities/pages/") + name, *container->menuBook);
        EXPECT_NE(page, nullptr) << name;
        if (!page) return nullptr;
        container->OpenPage(page);
        RunUntil([this] { return container->currentPage.get() != nullptr; }, 120);
        return dynamic_cast<P*>(container->currentPage.get());
    }
    void HoldItems(std::vector<backend::InventoryItemData> items) {
        // Replaces the whole record, so nothing from an earlier step stays behind. It touches only
        // the client's data: an open page keeps its old entries until it is told to rebuild.
        db->playerInventoryData = backend::PlayerInvData{};
        db->playerInventoryData->inventory = std::move(items);
    }
    static backend::InventoryItemData Item(const char* id, int amount = 1) {
        // The id doubles as the name, and the scarcity keeps its default.
        backend::InventoryItemData item;
        item.itemId = id;
        item.itemName = id;
        item.amount = amount;
        return item;
    }
    // A second case in the catalogue with the field case's template under another id.
    std::shared_ptr<backend::InventoryItemObject> CatalogueCase(const char* id, engine::Color imageColor) {
        // The id, name and colour are changed before the object goes into the catalogue, where
        // items are looked up by id. Call it before the page opens, since the entries are built
        // then. On a failed load the catalogue stays as it was.
        auto other = std::dynamic_pointer_cast<backend::InventoryItemObject>(backend::LoadItemAsset("items/CA001"));
        if (!other) return nullptr;
        other->_itemId = id;
        other->name = id;
        other->imageColor = imageColor;
        db->inventoryClientDatabase.push_back(other);
        return other;
    }
    // Reads the text's own active flag, not its parents', and treats a null reference as hidden.
    static bool Shown(const engine::Ref<engine::Text>& t) { return t && t->gameObject().activeSelf(); }
    // The showcase previews the container holds.
    size_t Showcases() const {
        // Counts over the lists of all identities, skipping null entries and spawned objects
        // without a showcase component, so other previews do not disturb the number.
        size_t n = 0;
        for (const auto& [identity, list] : container->cachedSpawnedObjects)
            for (const auto& e : list)
                if (e && e->GetComponent<OperatorShowcaseEntity>()) ++n;
        return n;
    }
};

TEST_F(ProfilePagesTest, AnOpenedCaseAddsItsItemAndHidesTheEmptyTextAndTheLastOneShowsItAgain) {
    // Starts from a known empty inventory. The steps below build on each other: none, one entry,
    // none, the same entry again, then none through the loot box.
    HoldItems({});
    auto* page = OpenPage<InventoryPageModule>("InventoryPage");
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->inventoryEntities.empty());
    EXPECT_TRUE(Shown(page->emptyInvText)) << "an empty inventory shows the text";

    // A case won: the loot box refreshes the inventory, then tells the page.
    api->replies["GetPlayerInventory"] = Ok(R"({"inventory":[{"itemName":"Field Case","itemId":"CA001","amount":1,"scarcity":3}]})");
    HoldItems({Item("CA001")});
    CaseOpenedEvent opened;
    opened.Invoke();
    // No frame is run between the event and this check: the page rebuilds its list inside Invoke.
    // That is why the held items are changed before the event is raised.
    ASSERT_EQ(page->inventoryEntities.size(), 1u);
    // This raw pointer is read again after the entry has left the page's list. That works only
    // because the pool keeps the object, hidden, instead of destroying it.
    InventoryEntity* entry = page->inventoryEntities[0].get();
    ASSERT_NE(dynamic_cast<CaseInventoryEntity*>(entry), nullptr) << "the case's own template";
    EXPECT_EQ(entry->amountText->text, "1");
    EXPECT_EQ(entry->transform().parent(), &page->content->transform());
    EXPECT_FALSE(Shown(page->emptyInvText)) << "the list has an entry: the text is hidden again";

    // The last case opened: its entry goes back to the pool and the text returns.
    HoldItems({});
    opened.Invoke();
    EXPECT_TRUE(page->inventoryEntities.empty());
    EXPECT_FALSE(entry->gameObject().activeSelf());
    EXPECT_TRUE(Shown(page->emptyInvText));

    // Held again: the pool hands the hidden entry out again.
    HoldItems({Item("CA001", 3)});
    opened.Invoke();
    ASSERT_EQ(page->inventoryEntities.size(), 1u);
    // The same address shows reuse. The amount below, 3 where the entry last showed 1, shows that
    // a reused entry is filled anew.
    EXPECT_EQ(page->inventoryEntities[0].get(), entry);
    EXPECT_TRUE(entry->gameObject().activeSelf());
    EXPECT_EQ(entry->amountText->text, "3");

    // The last case opened in the loot box: the window refreshes the inventory, then raises the
    // event; the page shows the empty text again.
    api->replies["GetPlayerInventory"] = Ok(R"({"inventory":[]})");
    api->replies["OpenCase"] = Ok(R"({"itemId":"SK001","supportedItems":["TestRifle"]})");
    // The window gets its case before Show. Case() says two are left and the held data says three,
    // but the scripted reply with no items is what empties the page.
    auto* loot = frontend::WindowManager::SetupWindow<LootBoxWindow>(false, false);
    ASSERT_NE(loot, nullptr);
    loot->SetInventoryItemReference(Case());
    loot->Show(false);
    RunUntil([page] { return page->inventoryEntities.empty(); }, 600);
    // RunUntil also returns when its limit is reached, so the condition is asserted again here.
    EXPECT_TRUE(page->inventoryEntities.empty());
    EXPECT_TRUE(Shown(page->emptyInvText));
    EXPECT_EQ(api->CallsOf("OpenCase").size(), 1u);
}

TEST_F(ProfilePagesTest, ItemsMissingFromTheCatalogueAreSkippedAndAListOfOnlyThoseShowsTheEmptyText) {
    // Constructed before the page opens, because the messages are written while the page builds
    // its entries.
    testing_support::LogCapture log;
    HoldItems({Item("CA999"), Item("TK404")});
    auto* page = OpenPage<InventoryPageModule>("InventoryPage");
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->inventoryEntities.empty());
    EXPECT_TRUE(Shown(page->emptyInvText));
    EXPECT_TRUE(log.Contains("Attempted to retrieve a nonexistent inventory Item: CA999"));
    EXPECT_TRUE(log.Contains("Attempted to retrieve a nonexistent inventory Item: TK404"));

    // The unknown item stands first on purpose: skipping it must not end the loop, so CA001 still
    // gets its entry.
    HoldItems({Item("CA999"), Item("CA001", 2)});
    // Called directly, without the event, to show that the rebuild does not depend on a case
    // having been opened.
    page->DisplayInventory();
    ASSERT_EQ(page->inventoryEntities.size(), 1u);
    EXPECT_EQ(page->inventoryEntities[0]->inventoryItem.itemId, "CA001");
    EXPECT_FALSE(Shown(page->emptyInvText));

    // The page gone, an opened case reaches no page.
    engine::DestroyImmediate(&page->gameObject());
    // There is nothing to expect afterwards. The step passes when Invoke returns without calling
    // into the destroyed page, so the page's subscription must end with the page.
    CaseOpenedEvent opened;
    opened.Invoke();
}

TEST_F(ProfilePagesTest, TheCommonCaseTakesTheCommonGradientAndEveryOtherIdTheLegendaryOne) {
    const engine::Color commonTint{0.5f, 0.6f, 0.7f, 1};
    // Added before the page opens, otherwise the item would be skipped as missing from the
    // catalogue and only one entry would be built.
    ASSERT_NE(CatalogueCase("case_common", commonTint), nullptr);
    HoldItems({Item("case_common"), Item("CA001")});
    auto* page = OpenPage<InventoryPageModule>("InventoryPage");
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->inventoryEntities.size(), 2u);
    struct Expect {
        const char* id;
        bool common;
        engine::Color tint;
    };
    for (const Expect& e : {Expect{"case_common", true, commonTint}, Expect{"CA001", false, caseItem->imageColor}}) {
        InventoryEntity* entry = nullptr;
        // The entry is found by its id, so the test does not depend on the order in which the page
        // lists its items.
        for (const auto& ref : page->inventoryEntities)
            if (ref->inventoryItem.itemId == e.id) entry = ref.get();
        ASSERT_NE(entry, nullptr) << e.id;
        ASSERT_NE(entry->gradient.get(), nullptr) << e.id;
        const GradientColors& want = e.common ? entry->commonGradient : entry->legendaryGradient;
        const GradientColors& other = e.common ? entry->legendaryGradient : entry->commonGradient;
        // Guards the checks below: with two equal gradients they would pass whichever one the
        // entry had taken.
        ASSERT_NE(want.color1, other.color1) << "the template's two gradients differ";
        EXPECT_EQ(entry->gradient->color1, want.color1) << e.id;
        EXPECT_EQ(entry->gradient->color2, want.color2) << e.id;
        EXPECT_EQ(entry->itemPreview->color, e.tint) << e.id << ": the preview takes the item's colour";
    }
}

TEST_F(ProfilePagesTest, TheProfileTabShowsTheCardBesideTheShowcaseAndOtherTabsSwitchWithoutLeakingIt) {
    // Follows one showcase through the page's life: awaited, taken and placed, kept while tabs
    // change, and removed when another page opens.
    auto* page = OpenPage<ProfilePageModule>("ProfilePage");
    ASSERT_NE(page, nullptr);
    auto* card = dynamic_cast<ProfileWindowEntity*>(page->currentWindow.get());
    ASSERT_NE(card, nullptr) << "the profile tab opens the card";
    EXPECT_TRUE(card->gameObject().activeInHierarchy());
    EXPECT_EQ(card->transform().parent(), &page->windowParent->transform());
    EXPECT_EQ(manager->activeWindow(), nullptr) << "the card lives in the page, not in the popups' slot";
    // Compares addresses: currentTab points at the entry inside WindowTypes and is no copy of it.
    EXPECT_EQ(page->currentTab, &page->WindowTypes.at(ProfileWindowType::Profile));
    // The card is there at once, but the showcase spawns some frames later. Until then the page
    // waits, and this flag is what lets it take the next spawned entity.
    EXPECT_TRUE(page->waitingForShowcase());

    RunUntil([page] { return page->operatorShowcaseEntity.get() != nullptr; }, 300);
    OperatorShowcaseEntity* showcase = page->operatorShowcaseEntity.get();
    ASSERT_NE(showcase, nullptr) << "the card's default operator stands beside it";
    ASSERT_NE(showcase->GetComponent<Entity>(), nullptr);
    EXPECT_EQ(showcase->GetComponent<Entity>()->identityType->name, "Showcase_rookie_attacker");
    EXPECT_FALSE(page->waitingForShowcase()) << "only the first spawned entity is handled";
    EXPECT_EQ(Showcases(), 1u);
    // World x is compared with the offset alone, which holds because the spawn point itself adds
    // nothing to x.
    EXPECT_NEAR(showcase->transform().position().x, page->showcaseOperatorOffset.x, 0.01f)
        << "moved right of the card, onto the defenders' plinth, by the page's offset";
    // Keeps the check above meaningful: with an offset of zero a showcase that was not moved would
    // pass it too.
    EXPECT_GT(page->showcaseOperatorOffset.x, 1.0f);

    // Another preview spawned later is not taken, nor moved.
    const engine::Vector3 before = showcase->transform().localPosition();
    IdentityPtr other = LoadAuthoredIdentity(engine::AssetReference{"identities/operators/Showcase_OP20"}, "test", "showcase");
    // Spawned through the container and not through the page, at a time when the page has stopped
    // waiting.
    frontend::PageContainer::CreateUISpawnerOffset(other, nullptr, nullptr, true);
    RunUntil([this] { return Showcases() == 2; }, 300);
    // Both halves matter: the page must not swap its reference to the newer preview, and the
    // offset must not be added to the first one a second time.
    EXPECT_EQ(page->operatorShowcaseEntity.get(), showcase);
    EXPECT_EQ(showcase->transform().localPosition(), before);
    // Removes the second preview, so the counts further down are again about the page's own
    // showcase alone.
    frontend::PageContainer::ClearUISpawnerOffset(other);

    // Tabs without a window leave the card open and its tab selected; the profile tab again
    // replaces the card (the old one destroyed) and spawns no second showcase.
    for (auto tab : {&ProfilePageModule::History, &ProfilePageModule::Achievements, &ProfilePageModule::LevelProgress}) {
        (page->*tab)();
        // The same pointer means the card was neither closed nor opened again by the tab.
        EXPECT_EQ(page->currentWindow.get(), card);
        EXPECT_EQ(page->currentTab, &page->WindowTypes.at(ProfileWindowType::Profile));
    }
    // From here on card is stale, since this call replaces the window. Only currentWindow may be
    // read.
    page->Profile();
    Frames(2);
    EXPECT_NE(page->currentWindow.get(), nullptr);
    EXPECT_EQ(Showcases(), 1u);
    EXPECT_EQ(page->operatorShowcaseEntity.get(), showcase);

    // Another page: the profile page's showcase goes with it.
    ASSERT_NE(OpenPage<InventoryPageModule>("InventoryPage"), nullptr);
    Frames(2);
    EXPECT_EQ(Showcases(), 0u);
    // Stricter than the count above, which would also be 0 if an empty list were left under the
    // identity.
    EXPECT_TRUE(container->cachedSpawnedObjects.empty());
}

TEST_F(ProfilePagesTest, TheCardsTapSetsBoopOnTheShowcasesAnimatorOnceSpawnedAndNothingBefore) {
    // Capturing starts before the page opens, so messages from the animator's setup count in the
    // checks at the end as well.
    testing_support::LogCapture log;
    auto* page = OpenPage<ProfilePageModule>("ProfilePage");
    ASSERT_NE(page, nullptr);
    auto* card = dynamic_cast<ProfileWindowEntity*>(page->currentWindow.get());
    ASSERT_NE(card, nullptr);
    // The early tap proves something only while there is no showcase, so the test stops here if
    // one has already spawned.
    ASSERT_EQ(page->operatorShowcaseEntity.get(), nullptr) << "the showcase spawns later";
    card->Boop();  // before the showcase: nothing
    // The page's own end of the tap is run too, with its showcase reference still null.
    page->TapOperator();

    RunUntil([page] { return page->operatorShowcaseEntity.get() != nullptr; }, 300);
    OperatorShowcaseEntity* showcase = page->operatorShowcaseEntity.get();
    ASSERT_NE(showcase, nullptr);
    EXPECT_TRUE(std::find(showcase->triggers().begin(), showcase->triggers().end(), "Boop") == showcase->triggers().end())
        << "a tap before the showcase spawned is not kept for it";
    ASSERT_NE(showcase->animator.get(), nullptr) << "the showcase has its animator";

    // The card's operator area is the tap: its button runs Boop.
    engine::Button* area = nullptr;
    // Inactive children are searched as well, and the button is picked by its object's name in the
    // template.
    for (engine::Button* b : card->GetComponentsInChildren<engine::Button>(true))
        if (b->gameObject().GetName() == "OperatorArea") area = b;
    ASSERT_NE(area, nullptr);
    // Pressing the button instead of calling Boop also tests the template's link from the button
    // to the card.
    area->Press();
    ASSERT_FALSE(showcase->triggers().empty());
    EXPECT_EQ(showcase->triggers().back(), "Boop");
    engine::Animator* animator = showcase->animator.get();
    RunUntil([animator] { return animator->GetCurrentAnimatorStateInfo(0).IsName("Boop"); }, 30);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Boop")) << "the animator plays its Boop state";
    // The Boop state has to be seen first. Waiting for Idle straight after the press could succeed
    // at once, before the animator had left it.
    RunUntil([animator] { return animator->GetCurrentAnimatorStateInfo(0).IsName("Idle"); }, 120);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Idle")) << "and goes back to its idle state";
    EXPECT_FALSE(log.ContainsSubstring("does not exist")) << "the animator knows the trigger";
    EXPECT_FALSE(log.ContainsSubstring("could not be found"));
}

TEST_F(ProfilePagesTest, APageClearedBeforeItsShowcaseSpawnedStopsWaitingForIt) {
    // Covers the gap between opening the page and the spawn, when a request is pending and the
    // page holds no showcase yet.
    auto* page = OpenPage<ProfilePageModule>("ProfilePage");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->waitingForShowcase());
    page->Clear();
    EXPECT_FALSE(page->waitingForShowcase());
    // Gives a pending spawn time to arrive. If Clear left the page waiting, it would take the
    // entity in these frames.
    Frames(30);
    EXPECT_EQ(page->operatorShowcaseEntity.get(), nullptr) << "no entity is taken after the page was cleared";
    // Must do nothing on a cleared page; returning normally is the whole check.
    page->TapOperator();
}

// The table backend that answers the combined player information with a signed-in player.
class InfoBackend : public menus_test::TableBackend {
public:
    int infoRequests = 0;
    // Answers inside the call, without waiting for a frame, and does not use the error callback.
    void GetPlayerCombinedInfo(const backend::GetPlayerCombinedInfoRequest&,
                               backend::SuccessCallback<backend::GetPlayerCombinedInfoResult> success,
                               backend::ErrorCallback) override {
        ++infoRequests;
        backend::GetPlayerCombinedInfoResult r;
        backend::PlayerProfileModel profile;
        profile.PlayerId = "P-ace";
        profile.DisplayName = "Ace";
        r.InfoResultPayload.PlayerProfile = profile;
        r.InfoResultPayload.UserData["ToS20242708"].Value = "true";
        // The callback may be empty, so it is tested before the call.
        if (success) success(r);
    }
};

TEST_F(ProfilePagesTest, FetchPlayerInformationRunsThePlayerInformationSequenceAgain) {
    // Initialize puts a new backend in place of the one SetUp scripted. api is pointed at it, so
    // later replies reach the backend in use.
    auto* info = backend::NetworkAPIManager::instance()->Initialize<InfoBackend>(nullptr);
    api = info;
    // The replies given in SetUp belong to the earlier backend object, so the ones needed here are
    // scripted again before the page opens.
    api->replies = {{"GetPlayerInventory", Ok(R"({"inventory":[]})")}, {"GetPlayerLevel", Ok(R"({"level":1,"minXP":0,"currentXP":4})")}};
    auto* page = OpenPage<ProfilePageModule>("ProfilePage");
    ASSERT_NE(page, nullptr);
    // Only its presence is checked. The sequence itself is started through the Refresh button, as
    // a player would.
    auto* fetch = page->GetComponent<FetchPlayerInfo>();
    ASSERT_NE(fetch, nullptr) << "the page carries the refresh control's component";
    engine::Button* refresh = nullptr;
    for (engine::Button* b : page->GetComponentsInChildren<engine::Button>(true))
        if (b->gameObject().GetName() == "Refresh") refresh = b;
    ASSERT_NE(refresh, nullptr);
    refresh->Press();
    // The request goes out during the press, so it can be counted without running a frame: one
    // press, one request.
    EXPECT_EQ(info->infoRequests, 1);
    // The player's id is set by the sequence, which may need frames after the answer. The profile
    // is dereferenced only once the id has been checked.
    RunUntil([] { return backend::NetworkAPIManager::instance()->playerID == "P-ace"; }, 300);
    EXPECT_EQ(backend::NetworkAPIManager::instance()->playerID, "P-ace");
    EXPECT_EQ(backend::NetworkAPIManager::instance()->playerInfo.InfoResultPayload.PlayerProfile->DisplayName, "Ace");
}

}  // namespace
