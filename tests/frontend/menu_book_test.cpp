// The menu book's identities and authoring operations, over hand-made identities and the
// shipped book.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frontend/menu_book.hpp"
#include "support/asset_fixture.hpp"
#include "support/log_capture.hpp"

namespace {

using namespace quelmark::frontend;

// Builds an identity by hand. Turning the override on with the same text as the name makes the
// page show that name with no translation key set, and the caller picks the id so that identities
// in one test stay distinct.
template <class T>
std::shared_ptr<T> Make(const std::string& name, int32_t id) {
    auto p = std::make_shared<T>();
    p->name = name;
    p->addressableHashTableID = id;
    p->overrideDisplayName = true;
    p->newDisplayName = name;
    return p;
}

TEST(PageLayoutTest, EachLayoutShowsItsOverlaysTabsAndBackTarget) {
    // One row per layout, in the order template, header, footer, tab bar, back button. The row
    // initialisers are positional, so a new flag must be added at the same place in every row.
    struct Case {
        PageLayout layout;
        bool templ, header, footer, tabs, back;
    };
    // In these rows the tab bar goes with the footer overlay and the back target with the header
    // overlay: HeaderOnlyPage retargets back but has no tabs, and FooterOnlyPage is the reverse.
    const Case cases[] = {
        {PageLayout::None, false, false, false, false, false},
        {PageLayout::FullPage, false, false, false, false, false},
        {PageLayout::TemplatePage, true, true, true, true, true},
        {PageLayout::HeaderOnlyPage, true, true, false, false, true},
        {PageLayout::FooterOnlyPage, true, false, true, true, false},
        {PageLayout::SequencePage, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        const PageLayoutTraits t = TraitsOf(c.layout);
        // The trace prints the layout's number, since a failed flag comparison alone would not
        // tell which row it came from.
        SCOPED_TRACE(static_cast<int>(c.layout));
        EXPECT_EQ(t.templateOverlay, c.templ);
        EXPECT_EQ(t.headerOverlay, c.header);
        EXPECT_EQ(t.footerOverlay, c.footer);
        EXPECT_EQ(t.tabBar, c.tabs);
        EXPECT_EQ(t.retargetsBackButton, c.back);
    }
}

// Both a translation key and an override are set at first, so the first check shows which one
// takes precedence.
TEST(MenuBookTest, AnOverriddenNameWinsAndKeyZeroGivesAnEmptyName) {
    PageObjectIdentity page;
    page.displayNameTranslationID = 1014;
    page.overrideDisplayName = true;
    page.newDisplayName = "Custom";
    EXPECT_EQ(page.itemDisplayName(), "Custom");
    // newDisplayName still holds "Custom" here, so the empty result shows that the flag decides
    // and not whether the text is filled.
    page.overrideDisplayName = false;
    page.displayNameTranslationID = 0;
    EXPECT_EQ(page.itemDisplayName(), "");
}

// Walks the three cases in turn: no pages gives null, two unflagged pages give the first (a), and
// flagging b gives b although it stands second.
TEST(MenuBookTest, TheContainersDefaultIsItsStartPageElseItsFirstPageAndNoneWithoutPages) {
    auto container = Make<ContainerObject>("C", 1);
    EXPECT_EQ(container->GetDefaultContainerObject(), nullptr);
    auto a = Make<ContainerPageObject>("A", 2);
    auto b = Make<ContainerPageObject>("B", 3);
    container->subPages = {a, b};
    EXPECT_EQ(container->GetDefaultContainerObject(), a);
    b->startPage = true;
    EXPECT_EQ(container->GetDefaultContainerObject(), b);
}

TEST(MenuBookTest, SyncSubPagesGivesEveryContainerPageItsContainerAndLayout) {
    auto container = Make<ContainerObject>("C", 1);
    // Differs from the layout the independent page is expected to keep, so a sync that wrote to
    // every sub page would be noticed.
    container->containerLayout = PageLayout::FooterOnlyPage;
    auto a = Make<ContainerPageObject>("A", 2);
    auto independent = Make<IndependentPageObject>("I", 3);
    container->subPages = {a, independent};
    container->SyncSubPages();
    EXPECT_EQ(a->containerOwnerObject(), container);
    EXPECT_EQ(a->pageLayout(), PageLayout::FooterOnlyPage);
    // The independent page keeps its layout in a field of its own that nothing here assigns, so
    // FullPage is its default and not a synced value.
    EXPECT_EQ(independent->pageLayout, PageLayout::FullPage) << "other kinds are left alone";
}

// GetDefaultPage reports through currentDefaultPage, so each step sets up that field or the list
// and then reads the field back.
TEST(MenuBookTest, TheLastFlaggedEntryBecomesTheDefaultAndNoFlagLeavesItUnchanged) {
    BookContainerScriptableObject book;
    auto first = Make<IndependentPageObject>("First", 1);
    auto second = Make<IndependentPageObject>("Second", 2);
    auto plain = Make<IndependentPageObject>("Plain", 3);
    book.pageList = {first, second};
    // plain is not in pageList, so finding it still there afterwards means that the scan wrote
    // nothing.
    book.currentDefaultPage = plain;
    book.GetDefaultPage();
    EXPECT_EQ(book.currentDefaultPage, plain);
    // With both entries flagged the later one in list order wins: the scan does not stop at First.
    first->startDefault = second->startDefault = true;
    book.GetDefaultPage();
    EXPECT_EQ(book.currentDefaultPage, second);
    // A container counts as flagged unless its layout is None.
    auto container = Make<ContainerObject>("C", 4);
    // second is still flagged, so the container wins by coming after it in the list.
    book.pageList = {second, container};
    book.GetDefaultPage();
    EXPECT_EQ(book.currentDefaultPage, container);
    container->containerLayout = PageLayout::None;
    // Put back to plain so that the result below must come from a new scan and not from the
    // earlier call.
    book.currentDefaultPage = plain;
    book.GetDefaultPage();
    EXPECT_EQ(book.currentDefaultPage, second);
}

// A press does not navigate by itself: it returns a function for the caller to run, and that
// function is empty when the page has no back target.
TEST(MenuBookTest, BackTargetRaisesThePagesEventWithItAndNoneWithoutOne) {
    auto page = Make<ContainerPageObject>("A", 1);
    EXPECT_FALSE(page->OnBackButtonPressed());
    // The page's back link is read through lock() in other tests and so does not keep its target
    // alive; this local pointer does.
    auto target = Make<IndependentPageObject>("Home", 2);
    page->specifyPageToGoBack = target;
    std::vector<quelmark::IdentityPtr> raised;
    auto listener = [&](const quelmark::IdentityPtr& p) { raised.push_back(p); };
    page->openNewPageEvent.AddListener(engine::Delegate<quelmark::IdentityPtr>(listener));
    auto back = page->OnBackButtonPressed();
    ASSERT_TRUE(back);
    back();
    // One press and one call of the returned function raise the event once in total.
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0], target);
}

// Starting from {c, outer}, the walk appends a, goes into inner and appends b then inner, skips c
// because it is already listed, and ends by appending outer a second time.
TEST(MenuBookTest, HasSubContainerWalksDepthFirstSkipsListedPagesAndAppendsTheContainerAgain) {
    BookContainerScriptableObject book;
    auto outer = Make<ContainerObject>("Outer", 1);
    auto inner = Make<ContainerObject>("Inner", 2);
    auto a = Make<ContainerPageObject>("A", 3);
    auto b = Make<ContainerPageObject>("B", 4);
    auto c = Make<ContainerPageObject>("C", 5);
    inner->subPages = {b};
    outer->subPages = {a, inner, c};
    // c is listed beforehand to exercise the skip for pages, and outer to show that the same skip
    // does not apply to the container being walked.
    book.allBookPagesList = {c, outer};
    book.HasSubContainer(outer);
    const std::vector<PagePtr> expected{c, outer, a, b, inner, outer};
    EXPECT_EQ(book.allBookPagesList, expected);
}

TEST(MenuBookTest, TheLibraryListsLeafPagesAndTopLevelContainersAndWarnsOfUnnamedPages) {
    testing_support::LogCapture log;
    auto book = std::make_shared<BookContainerScriptableObject>();
    auto container = Make<ContainerObject>("C", 1);
    auto inner = Make<ContainerObject>("Inner", 2);
    auto a = Make<ContainerPageObject>("A", 3);
    auto unnamed = Make<ContainerPageObject>("Unnamed", 4);
    // The override stays on with an empty text, so the display name is empty while the name
    // "Unnamed" remains for the warning to quote.
    unnamed->newDisplayName.clear();
    auto home = Make<IndependentPageObject>("Home", 5);
    inner->subPages = {unnamed};
    container->subPages = {a, inner};
    book->pageList = {home, container};
    LibraryContainerScriptableObject library;
    // A container is planted in the page cache; it is gone after the update, so the cache is
    // rebuilt and not added to.
    library.menuQuickAccessCache = {container};
    library.allBookPagesList = {book};
    library.UniversalMenuListUpdater();
    // Nested pages are flattened in walk order: home, then a, then the page inside inner. The
    // nested container itself appears in neither cache.
    EXPECT_EQ(library.menuQuickAccessCache, (std::vector<PagePtr>{home, a, unnamed}));
    EXPECT_EQ(library.containerQuickAccessCache, (std::vector<PagePtr>{container}));
    EXPECT_TRUE(log.Contains("Make sure to add a name to Unnamed"));
    // Without a book list the update still empties the cache, so no pages from the earlier run
    // linger.
    library.hasBookList = false;
    library.UniversalMenuListUpdater();
    EXPECT_TRUE(library.menuQuickAccessCache.empty());
}

class ShippedBookTest : public testing_support::AuthoredAssetsTest {
protected:
    void SetUp() override {
        AuthoredAssetsTest::SetUp();
        // The identity types are registered after the asset fixture is ready and before a test
        // body loads the book.
        RegisterMenuBookTypes();
    }
};

TEST_F(ShippedBookTest, TheBookOpensTheWelcomePageAndItsContainerKnowsItsTwoPages) {
    auto book = LoadMenuBook("menu/MenuBook");
    ASSERT_NE(book, nullptr);
    ASSERT_NE(book->currentDefaultPage, nullptr);
    EXPECT_EQ(book->currentDefaultPage->name, "WelcomePage");
    // The play container, the settings container, the welcome page, the armory's pages (operators,
    // loadout, store, bundle list, bundle preview), the play section's own pages, the social page,
    // then the limited events, the mailbox, the profile page and the inventory.
    ASSERT_EQ(book->pageList.size(), 16u);
    // The size check above guards these lookups: 15 is the last valid index, and a shorter list
    // ends the test before reaching them.
    EXPECT_EQ(book->pageList[2]->name, "WelcomePage");
    EXPECT_EQ(book->pageList[8]->name, "MultiplayerPage");
    EXPECT_EQ(book->pageList[9]->name, "SearchMatchPage");
    EXPECT_EQ(book->pageList[10]->name, "CustomLobbyPage");
    EXPECT_EQ(book->pageList[11]->name, "SocialPage");
    EXPECT_EQ(book->pageList[12]->name, "EventsPage");
    EXPECT_EQ(book->pageList[13]->name, "MailboxPage");
    EXPECT_EQ(book->pageList[14]->name, "ProfilePage");
    EXPECT_EQ(book->pageList[15]->name, "InventoryPage");
    auto container = std::dynamic_pointer_cast<ContainerObject>(book->pageList[0]);
    ASSERT_NE(container, nullptr);
    ASSERT_EQ(container->subPages.size(), 2u);
    auto play = std::dynamic_pointer_cast<ContainerPageObject>(container->subPages[0]);
    auto armory = std::dynamic_pointer_cast<ContainerPageObject>(container->subPages[1]);
    ASSERT_TRUE(play && armory);
    EXPECT_EQ(container->GetDefaultContainerObject(), play);
    EXPECT_EQ(armory->containerOwnerObject(), container);
    EXPECT_EQ(armory->pageLayout(), PageLayout::TemplatePage);
    // Pointers are compared, not names: the back link must lead to the very object that the
    // container lists as its first sub page.
    EXPECT_EQ(armory->specifyPageToGoBack.lock(), play) << "one identity object per address";
    EXPECT_NE(play->addressableHashTableID, 0);
    // The settings container with its one page, the settings screen.
    auto settings = std::dynamic_pointer_cast<ContainerObject>(book->pageList[1]);
    ASSERT_NE(settings, nullptr);
    ASSERT_EQ(settings->subPages.size(), 1u);
    EXPECT_EQ(settings->subPages[0]->name, "SettingsPage");
    // The 16 entries of pageList, plus the play container's two pages and the settings container's
    // one, make 19.
    EXPECT_EQ(book->allBookPagesList.size(), 19u);
    auto editor = std::dynamic_pointer_cast<ContainerPageObject>(book->pageList[4]);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->name, "LoadoutEditorPage");
    EXPECT_EQ(editor->specifyPageToGoBack.lock(), book->pageList[3]) << "the editor goes back to the operator page";
}

// Both loaders answer a failed load with null and a log line that quotes the requested address, so
// callers have to check the result.
TEST_F(ShippedBookTest, AMissingBookOrPageIsOneErrorNamingTheAsset) {
    testing_support::LogCapture log;
    EXPECT_EQ(LoadMenuBook("menu/NoSuchBook"), nullptr);
    EXPECT_TRUE(log.ContainsSubstring("The menu book 'menu/NoSuchBook' could not be loaded"));
    BookContainerScriptableObject owner;
    EXPECT_EQ(LoadPageIdentity("identities/pages/NoSuchPage", owner), nullptr);
    EXPECT_TRUE(log.ContainsSubstring("The page identity 'identities/pages/NoSuchPage' could not be loaded"));
}

}  // namespace

namespace {

// The loadout editor goes back to the operator page, which goes back to the armory, which goes
// back to the play page: loading the first links the whole chain (a back target loaded while
// the links were being made once read freed memory).
TEST_F(ShippedBookTest, APageWhoseBackTargetHasABackTargetOfItsOwnLinksTheWholeChain) {
    // Links in the chain are read with lock() and keep nothing alive, so the owner is declared
    // first and stays in scope until the last link has been followed.
    BookContainerScriptableObject owner;
    auto editor = std::dynamic_pointer_cast<ContainerPageObject>(LoadPageIdentity("identities/pages/LoadoutEditorPage", owner));
    ASSERT_NE(editor, nullptr);
    // Each link is cast and asserted before the next one is followed, so a break in the chain ends
    // the test at the page where it occurs.
    auto operators = std::dynamic_pointer_cast<ContainerPageObject>(editor->specifyPageToGoBack.lock());
    ASSERT_NE(operators, nullptr);
    EXPECT_EQ(operators->name, "OperatorPage");
    auto armory = std::dynamic_pointer_cast<ContainerPageObject>(operators->specifyPageToGoBack.lock());
    ASSERT_NE(armory, nullptr);
    EXPECT_EQ(armory->name, "ArmoryPage");
    ASSERT_NE(armory->specifyPageToGoBack.lock(), nullptr);
    EXPECT_EQ(armory->specifyPageToGoBack.lock()->name, "PlayPage");
}

}  // namespace
