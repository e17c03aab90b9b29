// The page container: page changes behind the cover, the overlays, the tab bar, the back
// button, navigation buttons, the page-data cache and the 3D previews.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/pooling.hpp"
#include "engine/animator.hpp"
#include "engine/camera.hpp"
#include "engine/mesh.hpp"
#include "engine/reflect.hpp"
#include "engine/render_data.hpp"
#include "engine/transform.hpp"
#include "frontend/gui_controller_manager.hpp"
#include "frontend/page_container.hpp"
#include "frontend/settings/setting_handler.hpp"
#include "support/asset_fixture.hpp"
#include "support/log_capture.hpp"

namespace {

using namespace quelmark;
using namespace quelmark::frontend;

// A page that writes what happens to it into a shared journal.
std::vector<std::string>& Journal() {
    // A function-local static is shared by every test in the process, so the fixtures clear it in
    // SetUp to keep entries of an earlier test out.
    static std::vector<std::string> journal;
    return journal;
}
class RecordingPage : public PageModule {
public:
    // Expecting "Initialize First" in the journal requires the page object to be linked before
    // this call. An unlinked page would write the bare word with a trailing space instead of
    // failing.
    void Initialize() override { Journal().push_back("Initialize " + (linkedPageObject ? linkedPageObject->name : "")); }
    void Clear() override { Journal().push_back("Clear " + (linkedPageObject ? linkedPageObject->name : "")); }
    const char* typeName() const override { return "RecordingPage"; }
};
}  // namespace

using QmRecordingPage = RecordingPage;
// The class sits in an unnamed namespace, so the alias gives the macro a plain name, which also
// becomes part of the function the fixture calls, QmReflect_QmRecordingPage. The quoted type name
// has to match the "type" written in the test prefabs.
QM_REFLECT(QmRecordingPage) { engine::reflect::Type<RecordingPage>("RecordingPage").Base<PageModule>(); }

namespace {

// The menu's objects, built in code around a container.
struct MenuObjects {
    // These pointers only observe objects created in Build and are null until it has run.
    engine::GameObject* canvas = nullptr;
    engine::Text* header = nullptr;
    engine::Button* back = nullptr;
    engine::GameObject* templ = nullptr;
    engine::GameObject* headerOverlay = nullptr;
    engine::GameObject* footerOverlay = nullptr;
    engine::RectTransform* pageArea = nullptr;
    engine::RectTransform* tabArea = nullptr;
    engine::GameObject* cover = nullptr;
    engine::Camera* camera = nullptr;
    engine::GameObject* previewParent = nullptr;
    engine::GameObject* turntable = nullptr;
    PageContainer* container = nullptr;

    // The rectangle transform is added before parenting, so each child enters the canvas as a UI
    // element. The parent is dereferenced and must not be null.
    static engine::GameObject* Child(const char* name, engine::GameObject* parent) {
        engine::GameObject* go = engine::GameObject::Create(name);
        go->AddComponent<engine::RectTransform>();
        go->transform().SetParent(&parent->transform(), false);
        return go;
    }

    // Creates the scene objects first, then wires them into a container on an inactive host, and
    // activates that host last.
    void Build(std::shared_ptr<BookContainerScriptableObject> book) {
        canvas = engine::GameObject::Create("MenuCanvas");
        canvas->AddComponent<engine::Canvas>();
        header = Child("Header", canvas)->AddComponent<engine::Text>();
        back = Child("Back", canvas)->AddComponent<engine::Button>();
        templ = Child("TemplateOverlay", canvas);
        headerOverlay = Child("HeaderOverlay", canvas);
        footerOverlay = Child("FooterOverlay", canvas);
        pageArea = Child("Pages", canvas)->GetComponent<engine::RectTransform>();
        tabArea = Child("Tabs", canvas)->GetComponent<engine::RectTransform>();
        cover = Child("Cover", canvas);
        cover->AddComponent<engine::Image>()->color = {0, 0, 0, 0};
        // The cover starts transparent and inactive, so an active cover later on is the result of
        // a page change.
        cover->SetActive(false);
        engine::GameObject* cam = engine::GameObject::Create("PreviewCamera");
        camera = cam->AddComponent<engine::Camera>();
        previewParent = engine::GameObject::Create("PreviewParent");
        turntable = engine::GameObject::Create("Turntable");
        turntable->AddComponent<engine::RectTransform>();

        engine::GameObject* host = engine::GameObject::Create("PageContainer");
        // The host stays inactive while the fields below are filled, so the container does not
        // start up with references still unset.
        host->SetActive(false);
        container = host->AddComponent<PageContainer>();
        container->destroyable = true;
        container->menuBook = std::move(book);
        // The identity that the tab buttons are made from; the tab tests read the resulting
        // buttons back through Tabs().
        container->navigationButtonIdentityType = LoadAuthoredIdentity(
            engine::AssetReference{"identities/menu/NavigationButton"}, "PageContainerTest", "tab");
        // Both fades last 0.1 s, from 0 to 1 and from 1 to 0. The frame counts in the tests below
        // are chosen for this length, so a longer curve would need larger counts.
        container->fadeInCurve = engine::AnimationCurve::Linear(0, 0, 0.1f, 1);
        container->fadeOutCurve = engine::AnimationCurve::Linear(0, 1, 0.1f, 0);
        container->fadeUIGameObject = engine::Ref<engine::GameObject>(cover);
        container->headerText = engine::Ref<engine::Text>(header);
        container->backButton = engine::Ref<engine::Button>(back);
        container->templateOverlay = engine::Ref<engine::GameObject>(templ);
        container->headerOnlyOverlay = engine::Ref<engine::GameObject>(headerOverlay);
        container->footerOnlyOverlay = engine::Ref<engine::GameObject>(footerOverlay);
        container->spawnPageTransform = engine::Ref<engine::RectTransform>(pageArea);
        container->spawnNavigationTransform = engine::Ref<engine::RectTransform>(tabArea);
        container->debugCamera = engine::Ref<engine::Camera>(camera);
        container->spawnObjectParent = engine::Ref<engine::GameObject>(previewParent);
        container->spawnObjectRotParent = engine::Ref<engine::GameObject>(turntable);
        // Activation starts the container, which then opens the book's default page without a
        // further call; tests let it settle before they look.
        host->SetActive(true);
    }

    // Returns the open page, or null unless the page area has exactly one child. Two overlapping
    // pages therefore read as no page, as does the moment between two pages.
    PageModule* Page() const {
        if (pageArea->transform().childCount() != 1) return nullptr;
        return pageArea->transform().GetChild(0)->gameObject().GetComponent<PageModule>();
    }
    // Describes each tab by its label, with a star added when its selection marker is active, for
    // example "PLAY" and "ARMORY*". Children without a navigation button are left out.
    std::vector<std::string> Tabs() const {
        std::vector<std::string> out;
        for (engine::Transform* t : tabArea->transform().children())
            if (auto* b = t->gameObject().GetComponent<NavigateButton>())
                out.push_back(b->navigationButtonText->text + (b->selectedImage->gameObject().activeSelf() ? "*" : ""));
        return out;
    }
};

class PageContainerTest : public testing_support::AuthoredAssetsTest {
protected:
    void SetUp() override {
        AuthoredAssetsTest::SetUp();
        // The pool outlives a single test, so it is emptied before the test as well as after it;
        // objects filed by another fixture cannot be handed out here.
        PoolingManager::ResetForTests();
        RegisterPageContainerTypes();
        RegisterFadeManagerTypes();
        GUIControllerManager::instance();
        Journal().clear();
    }
    void TearDown() override {
        // The pool is reset before the base fixture is torn down, so pooled objects go while the
        // assets are still set up.
        PoolingManager::ResetForTests();
        AuthoredAssetsTest::TearDown();
    }
    // The text is compared with identity names, not asset paths. A failed ASSERT here leaves this
    // helper and not the calling test, which goes on with the page unchanged.
    void Open(const char* address) {
        auto page = FindPage(address);
        ASSERT_NE(page, nullptr) << address;
        menu.container->SearchMenuPage(page);
    }
    // Searches every identity the book owns and not just pageList, so pages inside a container,
    // such as ArmoryPage, are found too. Returns the first match, or null.
    PagePtr FindPage(const std::string& name) const {
        for (const PagePtr& p : book->ownedIdentities)
            if (p->name == name) return p;
        return nullptr;
    }
    // Long enough for the cover, the page load and the uncover delay.
    void Settle() { Frames(60); }

    // Has to be loaded before Open or FindPage is used, as both read it without a null check.
    std::shared_ptr<BookContainerScriptableObject> book;
    MenuObjects menu;
};

TEST_F(PageContainerTest, TheStartPageOpensWithoutCoverThenAContainerPageBuildsTabsAndHeader) {
    book = LoadMenuBook("menu/MenuBook");
    ASSERT_NE(book, nullptr);
    menu.Build(book);
    Settle();
    ASSERT_NE(menu.Page(), nullptr);
    // No page was requested: the container took the book's default page by itself.
    EXPECT_EQ(menu.Page()->linkedPageObject->name, "WelcomePage");
    EXPECT_EQ(menu.container->currentPage.get(), menu.Page());
    EXPECT_EQ(menu.header->text, "WELCOME");
    // The welcome page shows the template and header overlays only.
    EXPECT_TRUE(menu.templ->activeSelf());
    EXPECT_TRUE(menu.headerOverlay->activeSelf());
    EXPECT_FALSE(menu.footerOverlay->activeSelf());

    Open("ArmoryPage");
    Settle();
    ASSERT_NE(menu.Page(), nullptr);
    EXPECT_EQ(menu.Page()->linkedPageObject->name, "ArmoryPage");
    // The tabs come from the page's container, one for each of its two pages, with the open one
    // marked.
    EXPECT_EQ(menu.Tabs(), (std::vector<std::string>{"PLAY", "ARMORY*"}));
    EXPECT_EQ(menu.header->text, "ARMORY");
    EXPECT_TRUE(menu.templ->activeSelf());
    EXPECT_TRUE(menu.headerOverlay->activeSelf());
    EXPECT_TRUE(menu.footerOverlay->activeSelf());
    // Compared with a small tolerance, since a fade may end close to zero and not exactly on it.
    EXPECT_FALSE(menu.cover->GetComponent<engine::Image>()->color.a > 0.01f) << "the cover is lifted";
}

TEST_F(PageContainerTest, TheBackButtonFollowsTheFirstPageWithABackTargetUntilItsTargetIsOpen) {
    book = LoadMenuBook("menu/MenuBook");
    menu.Build(book);
    Settle();
    // Before any back target, back returns to the default page.
    Open("PlayPage");
    Settle();
    // No opened page has supplied a back target yet, so the press falls back to the default page.
    menu.back->Press();
    Settle();
    EXPECT_EQ(menu.Page()->linkedPageObject->name, "WelcomePage");
    // The armory page leads back to the play page; there (no back target of its own) back leads
    // on to the default page instead of to the play page again.
    Open("ArmoryPage");
    Settle();
    // The armory page has stored the play page as its target, and this press leads there.
    menu.back->Press();
    Settle();
    EXPECT_EQ(menu.Page()->linkedPageObject->name, "PlayPage");
    EXPECT_EQ(menu.Tabs(), (std::vector<std::string>{"PLAY*", "ARMORY"}));
    // The stored target is still the play page, which is now the open page. Following it would
    // reopen the same page, so the default page is used.
    menu.back->Press();
    Settle();
    EXPECT_EQ(menu.Page()->linkedPageObject->name, "WelcomePage") << "back from the play page does not loop";
    // Another page without a back target keeps the armory's target until replaced.
    Open("ArmoryPage");
    Settle();
    // The settings page supplies no target of its own, and the stored play page is not the open
    // page this time, so the press follows it.
    Open("SettingsPage");
    Settle();
    menu.back->Press();
    Settle();
    EXPECT_EQ(menu.Page()->linkedPageObject->name, "PlayPage") << "the back target stays until replaced";
}

TEST_F(PageContainerTest, AContainerIdentityOpensItsStartPage) {
    book = LoadMenuBook("menu/MenuBook");
    menu.Build(book);
    Settle();
    // The container itself is requested; its default page is opened in its place, with the same
    // tabs as when PlayPage is asked for directly.
    Open("PlayContainer");
    Settle();
    ASSERT_NE(menu.Page(), nullptr);
    EXPECT_EQ(menu.Page()->linkedPageObject->name, "PlayPage");
    EXPECT_EQ(menu.Tabs(), (std::vector<std::string>{"PLAY*", "ARMORY"}));
}

// A header-only page that belongs to no container (the store's pages, reached by buttons)
// names the header itself; a header-only page inside a container keeps the header its
// container's tab gave.
TEST_F(PageContainerTest, AHeaderOnlyPageOfNoContainerNamesTheHeaderAndOneInAContainerKeepsIt) {
    book = LoadMenuBook("menu/MenuBook");
    menu.Build(book);
    Settle();
    ASSERT_EQ(menu.header->text, "WELCOME");
    // (The store's page templates hold components of the menu pages, which this test does
    // not load: the header is set as the page is opened, before its template arrives.)
    Open("BundlePreviewPage");
    Settle();
    EXPECT_EQ(menu.header->text, "BUNDLE");
    EXPECT_TRUE(menu.headerOverlay->activeSelf());
    // A header-only layout has no tab bar, so tabs of an earlier page must not remain.
    EXPECT_TRUE(menu.Tabs().empty());
    // Leaves "ARMORY" in the header, the text that the last part of the test expects to find
    // unchanged.
    Open("ArmoryPage");
    Settle();
    EXPECT_EQ(menu.header->text, "ARMORY");
    // The same kind of page placed in the play container: the armory's title stays.
    auto list = std::dynamic_pointer_cast<ContainerPageObject>(FindPage("StoreListPage"));
    auto play = std::dynamic_pointer_cast<ContainerObject>(FindPage("PlayContainer"));
    ASSERT_TRUE(list && play);
    // Only the page's owner link is set; the container's list of sub pages stays as it was. That
    // is enough for the page to count as inside a container.
    list->SetContainerOwnerObject(play);
    Open("StoreListPage");
    Settle();
    EXPECT_EQ(menu.header->text, "ARMORY");
    // Takes the owner link off again, so the page is back to belonging to no container.
    list->SetContainerOwnerObject({});
}

TEST_F(PageContainerTest, TheSettingsContainerOpensTheSettingsScreen) {
    // Registered before the page is opened, because the settings page's template holds components
    // of these types.
    RegisterSettingsTypes();
    book = LoadMenuBook("menu/MenuBook");
    menu.Build(book);
    Settle();
    Open("SettingsContainer");
    Settle();
    ASSERT_NE(menu.Page(), nullptr);
    EXPECT_EQ(menu.Page()->linkedPageObject->name, "SettingsPage");
    EXPECT_EQ(menu.Tabs(), (std::vector<std::string>{"SETTINGS*"}));
    // Looked up through the children as well, so the test does not depend on the screen sitting on
    // the page's root object.
    auto* screen = menu.Page()->GetComponentInChildren<SettingHandler>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->cachedCategoryObjects.size(), 4u);
    EXPECT_FALSE(screen->cachedTypeObjects.empty());
    Open("WelcomePage");
    Settle();
    // Leaving the page destroys the screen and must also release its single-instance registration,
    // or a later settings page would find a stale one.
    EXPECT_FALSE(SettingHandler::hasInstance()) << "the screen goes with its page";
    // This fixture's own set up and tear down do not touch the shared setting data, so the test
    // resets it for the tests that follow.
    ResetSharedSettingDataForTests();
}

TEST_F(PageContainerTest, TwoChangesInOneFrameLeaveOnlyTheSecondPage) {
    book = LoadMenuBook("menu/MenuBook");
    menu.Build(book);
    Settle();
    // Taken after the start page has settled, so that opening it does not count towards the
    // difference below.
    const uint64_t before = menu.container->pageChangeNumber();
    Open("ArmoryPage");
    Open("PlayPage");
    Settle();
    // Both requests are numbered, including the one whose page is not kept. The first can thus be
    // recognised as outdated once a newer number exists.
    EXPECT_EQ(menu.container->pageChangeNumber(), before + 2);
    // Counted directly, because Page() answers null both for no page and for two.
    ASSERT_EQ(menu.pageArea->transform().childCount(), 1u) << "pages never overlap";
    EXPECT_EQ(menu.Page()->linkedPageObject->name, "PlayPage");
    EXPECT_FALSE(menu.cover->GetComponent<engine::Image>()->color.a > 0.01f);
}

TEST_F(PageContainerTest, AStaleSpawnIsDiscardedAndANewerRequestIsNotUncoveredByTheOlderOne) {
    book = LoadMenuBook("menu/MenuBook");
    menu.Build(book);
    Settle();
    Open("ArmoryPage");
    // The cover takes 0.1 s; the armory page opens, then the play page is asked within the
    // armory's 0.4 s wait, and the welcome page right after the play page opened.
    Frames(12);
    // The page may be null if the timing is off; the conditional turns that into a failed
    // comparison instead of a crash.
    EXPECT_EQ(menu.Page() ? menu.Page()->linkedPageObject->name : "", "ArmoryPage");
    Open("PlayPage");
    // One frame separates the two requests, so the second reaches the container while the first is
    // already being worked on, unlike two requests in the same frame.
    Frames(1);
    Open("WelcomePage");
    // Long enough for the waits of both older changes to run out, so a late page or an early
    // uncover caused by them would show below.
    Settle();
    ASSERT_EQ(menu.pageArea->transform().childCount(), 1u);
    EXPECT_EQ(menu.Page()->linkedPageObject->name, "WelcomePage");
    EXPECT_FALSE(menu.cover->GetComponent<engine::Image>()->color.a > 0.01f);
}

TEST_F(PageContainerTest, ThePageDataCacheSurvivesPageChangesAndALaterStoreReplacesIt) {
    book = LoadMenuBook("menu/MenuBook");
    menu.Build(book);
    Settle();
    // Stored through a static call while the welcome page is open and read after the change: the
    // data belongs to the container and not to a page.
    PageContainer::RegisterCachedData("BundleID", "bundle-1");
    Open("ArmoryPage");
    Settle();
    EXPECT_EQ(PageContainer::GetRegisteredCachedData("BundleID"), std::optional<std::string>("bundle-1"));
    PageContainer::RegisterCachedData("BundleID", "bundle-2");
    EXPECT_EQ(PageContainer::GetRegisteredCachedData("BundleID"), std::optional<std::string>("bundle-2"));
    PageContainer::RemoveCachedData("BundleID");
    // A removed key reads as absent, which differs from a key stored with an empty text.
    EXPECT_EQ(PageContainer::GetRegisteredCachedData("BundleID"), std::nullopt);
}

TEST_F(PageContainerTest, CachedRecordsRoundTripAndTextThatIsNoRecordReadsAsAbsentLoggedOnce) {
    book = LoadMenuBook("menu/MenuBook");
    menu.Build(book);
    UISpawnerOffsetScriptableObject stored;
    // Chosen to differ from the record's default of 125, so reading 7 shows that the stored value
    // came back and not a fresh record.
    stored.zPosition = 7;
    PageContainer::RegisterCachedData("LoadoutEditorData", stored);
    EXPECT_EQ(PageContainer::GetRegisteredCachedData<UISpawnerOffsetScriptableObject>("LoadoutEditorData").zPosition, 7);
    testing_support::LogCapture log;
    PageContainer::RegisterCachedData("GAMEMODE", std::string("not json"));
    // Text that cannot be read as the record yields a default record, recognisable by its 125. A
    // caller therefore gets usable values and no failure.
    EXPECT_EQ(PageContainer::GetRegisteredCachedData<UISpawnerOffsetScriptableObject>("GAMEMODE").zPosition, 125);
    EXPECT_EQ(PageContainer::GetRegisteredCachedData<UISpawnerOffsetScriptableObject>("GAMEMODE").zPosition, 125);
    // The key was read twice above, yet one line is logged; without that limit a page reading its
    // data repeatedly would flood the log.
    EXPECT_EQ(log.CountSubstring("The page data 'GAMEMODE' is not the expected record"), 1);
}

TEST_F(PageContainerTest, ANavigateButtonOpensItsPageAndOneWithAWindowIdentityOpensOnlyTheWindow) {
    book = LoadMenuBook("menu/MenuBook");
    menu.Build(book);
    Settle();
    // The button stands outside the menu's canvas and still reaches the container, so it needs no
    // link to it.
    engine::GameObject* go = engine::GameObject::Create("Nav");
    auto* button = go->AddComponent<NavigateButton>();
    button->pageObjectLink = FindPage("ArmoryPage");
    testing_support::LogCapture log;
    button->TriggerActionButton();
    Settle();
    EXPECT_EQ(menu.Page()->linkedPageObject->name, "ArmoryPage");
    // The test never assigned an ID, so the button filled it in by itself.
    EXPECT_FALSE(button->buttonID.empty());
    // With a window identity the page link is passed over (no window manager here: nothing opens).
    button->windowIdentityType = std::make_shared<IdentityType>();
    button->pageObjectLink = FindPage("PlayPage");
    button->TriggerActionButton();
    // Time is given for a page change that should not happen; checking at once would pass even if
    // one had been started.
    Settle();
    EXPECT_EQ(menu.Page()->linkedPageObject->name, "ArmoryPage");
    // With neither a window nor a page to open, the press logs a message and changes nothing.
    button->windowIdentityType = nullptr;
    button->pageObjectLink = nullptr;
    button->TriggerActionButton();
    EXPECT_TRUE(log.Contains("Page object link is null!"));
    // The link is valid again, so the inactive flag alone must hold the page change back.
    button->currentlyActive = false;
    button->pageObjectLink = FindPage("PlayPage");
    button->TriggerActionButton();
    Settle();
    EXPECT_EQ(menu.Page()->linkedPageObject->name, "ArmoryPage") << "an inactive button does nothing";
}

// No menu is built here: labels and selection work on the button's own references without a page
// container.
TEST_F(PageContainerTest, ButtonLabelsAreUpperCasedUnlessCustomAndSelectionColoursTheLabel) {
    engine::GameObject* go = engine::GameObject::Create("Nav");
    auto* button = go->AddComponent<NavigateButton>();
    auto* label = MenuObjects::Child("Label", go)->AddComponent<engine::Text>();
    auto* marker = MenuObjects::Child("Marker", go)->AddComponent<engine::Image>();
    // A button made in code has no prefab to fill its references, so the label and marker are
    // wired by hand.
    button->navigationButtonText = engine::Ref<engine::Text>(label);
    button->selectedImage = engine::Ref<engine::Image>(marker);
    button->ChangeDisplayName("armory");
    EXPECT_EQ(label->text, "ARMORY");
    // An empty name is ignored and does not blank the label.
    button->ChangeDisplayName("");
    EXPECT_EQ(label->text, "ARMORY");
    button->isCustomButton = true;
    // For a custom button the call changes nothing, so the label still shows the text set before
    // the flag.
    button->ChangeDisplayName("other");
    EXPECT_EQ(label->text, "ARMORY");
    // Selection affects two things together: the marker object is switched on or off, and the
    // label takes the matching state colour.
    button->OverrideSelectStatus(true);
    EXPECT_TRUE(marker->gameObject().activeSelf());
    EXPECT_EQ(label->color, button->selectedStateColor);
    button->OverrideSelectStatus(false);
    EXPECT_FALSE(marker->gameObject().activeSelf());
    EXPECT_EQ(label->color, button->unselectedStateColor);
}

TEST(PageModuleTest, CustomButtonsIncludeInactiveOnesAndRemoveAllChildObjectsDestroysAtOnce) {
    engine::GameObject* pageObject = engine::GameObject::Create("Page");
    auto* page = pageObject->AddComponent<PageModule>();
    engine::GameObject* a = engine::GameObject::Create("A");
    a->transform().SetParent(&pageObject->transform(), false);
    a->AddComponent<NavigateButton>();
    engine::GameObject* b = engine::GameObject::Create("B");
    b->transform().SetParent(&pageObject->transform(), false);
    b->AddComponent<NavigateButton>();
    // Deactivated before the collection, so finding two buttons below shows that inactive ones are
    // included.
    b->SetActive(false);
    page->PopulateCustomButtons();
    ASSERT_EQ(page->customButtons.size(), 2u);
    // Copied out before the list is emptied. The reference turns false once its object is
    // destroyed, which makes the destruction visible.
    engine::Ref<NavigateButton> first = page->customButtons[0];
    PageModule::RemoveAllChildObjects(page->customButtons);
    EXPECT_TRUE(page->customButtons.empty());
    EXPECT_FALSE(first);
    // Checked without running a frame: the children must already be gone, so that a page can
    // refill the same parent straight away.
    EXPECT_EQ(pageObject->transform().childCount(), 0u);
    // This test has no fixture to clean the scene, so it removes its own root object.
    engine::DestroyImmediate(pageObject);
}

TEST(SimpleIconHandlerTest, SelectionSetsAlphasKeepingColourAndColoursTheOthers) {
    engine::GameObject* a = engine::GameObject::Create("A");
    engine::GameObject* b = engine::GameObject::Create("B");
    auto* fading = a->AddComponent<engine::Image>();
    auto* tinted = b->AddComponent<engine::Image>();
    // The starting alpha of 0.5 matches neither the default nor the selected alpha, so both calls
    // must visibly change it.
    fading->color = {0.2f, 0.3f, 0.4f, 0.5f};
    SimpleIconHandler h;
    // The two lists are treated differently: images here keep their red, green and blue and change
    // alpha, while those in colorChange take the whole colour.
    h.alphaChange.emplace_back(fading);
    h.colorChange.emplace_back(tinted);
    h.selectedColor = {1, 0, 0, 1};
    h.defaultColor = {0, 0, 1, 1};
    EXPECT_FLOAT_EQ(h.defaultAlpha, 0.01f);
    EXPECT_FLOAT_EQ(h.selectedAlpha, 1.0f);
    h.SetSelected(true);
    EXPECT_EQ(fading->color, (engine::Color{0.2f, 0.3f, 0.4f, 1}));
    EXPECT_EQ(tinted->color, h.selectedColor);
    h.SetSelected(false);
    // The alpha drops to 0.01, not to the original 0.5: deselecting applies the default and does
    // not restore an earlier value.
    EXPECT_EQ(fading->color, (engine::Color{0.2f, 0.3f, 0.4f, 0.01f}));
    EXPECT_EQ(tinted->color, h.defaultColor);
    engine::DestroyImmediate(a);
    engine::DestroyImmediate(b);
}

// ---------------------------------------------------------------- order of a change

class PageChangeOrderTest : public testing_support::AssetFolderTest {
protected:
    // Writes a small asset folder of its own with two pages that use RecordingPage, so the journal
    // shows the exact order of a page change.
    void SetUp() override {
        AssetFolderTest::SetUp();
        PoolingManager::ResetForTests();
        RegisterPageContainerTypes();
        RegisterFadeManagerTypes();
        // The recording page exists in this test alone, so its registration is called by hand.
        // Without it the prefabs below would name an unknown type.
        QmReflect_QmRecordingPage();
        GUIControllerManager::instance();
        Journal().clear();
        std::string manifest = "{ \"assets\": {\n";
        for (const char* name : {"First", "Second"}) {
            const std::string n = name;
            // Just the First page is flagged as the start page, so Second opens only when the test
            // asks for it.
            Put("pages/" + n + ".json", "{\"kind\": \"IndependentPageObject\", \"name\": \"" + n +
                                            "\", \"addressablePath\": \"prefabs/" + n + "\", \"startDefault\": " +
                                            (n == "First" ? "true" : "false") + ", \"pageLayout\": 1}");
            // The prefab's page component refers back to the identity whose addressablePath names
            // this prefab, so the two files have to use the same name.
            Put("prefabs/" + n + ".prefab.json",
                "{\"objects\": [{\"id\": 1, \"name\": \"" + n +
                    "\", \"components\": [{\"type\": \"RectTransform\"}, {\"type\": \"RecordingPage\", \"fields\": "
                    "{\"identityType\": {\"asset\": \"pages/" + n + "\"}}}]}]}");
            manifest += "\"pages/" + n + "\": {\"file\": \"pages/" + n + ".json\", \"type\": \"json\"},\n";
            manifest += "\"prefabs/" + n + "\": {\"file\": \"prefabs/" + n + ".prefab.json\", \"type\": \"prefab\"},\n";
        }
        // Each entry written in the loop ends with a comma, so the book comes last, without one,
        // to keep the JSON valid.
        manifest += "\"book\": {\"file\": \"book.json\", \"type\": \"json\"} } }";
        Put("book.json", "{\"pageList\": [{\"asset\": \"pages/First\"}, {\"asset\": \"pages/Second\"}]}");
        // Written once the text is complete, after the loop has added both pages and the book has
        // closed it.
        Put("manifest.json", manifest);
    }
    void TearDown() override {
        PoolingManager::ResetForTests();
        AssetFolderTest::TearDown();
    }
};

TEST_F(PageChangeOrderTest, TheOldPageIsClearedBeforeTheNewOneIsInitialisedUnderTheCover) {
    auto book = LoadMenuBook("book");
    ASSERT_NE(book, nullptr);
    MenuObjects menu;
    menu.Build(book);
    Frames(30);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Initialize First"}));
    // Drops the start page's entry, so the two entries awaited below belong to the requested
    // change.
    Journal().clear();
    menu.container->SearchMenuPage(book->pageList[1]);
    auto* image = menu.cover->GetComponent<engine::Image>();
    int frames = 0;
    // Advances one frame at a time to stop on the first frame with both entries, when the cover
    // can still be judged. The limit of 60 keeps a change that never happens from hanging the
    // test.
    while (Journal().size() < 2 && frames < 60) {
        Frames(1);
        ++frames;
    }
    // Clearing has to come first, as the new page may take over state that the old one gives back.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Clear First", "Initialize Second"}));
    EXPECT_TRUE(menu.cover->activeSelf());
    // Measured in the frame in which Second was initialised, so the player would not see the swap.
    EXPECT_GT(image->color.a, 0.9f) << "the new page is initialised under the cover";
    // The cover stays up for 0.4 s after the change, then fades out.
    Frames(18);
    EXPECT_GT(image->color.a, 0.9f);
    // 48 frames after the change in all, which covers the rest of the wait and the fade.
    Frames(30);
    EXPECT_LT(image->color.a, 0.01f);
}

// ---------------------------------------------------------------- previews

class PreviewTest : public PageContainerTest {
protected:
    // Each preview test starts with the start page already open, so its loading does not mix with
    // the objects a test spawns.
    void SetUp() override {
        PageContainerTest::SetUp();
        book = LoadMenuBook("menu/MenuBook");
        menu.Build(book);
        Settle();
    }
    // An entity of the identity with a cube child offset by (0, 1, 0) (optionally below an animator).
    Entity* Model(const IdentityPtr& identity, bool withMesh = true, bool underAnimator = false) {
        engine::GameObject* root = engine::GameObject::Create("Model");
        auto* e = root->AddComponent<Entity>();
        e->identityType = identity;
        if (withMesh) {
            engine::GameObject* body = engine::GameObject::Create("Body");
            body->transform().SetParent(&root->transform(), false);
            // Moves the mesh away from the root, so centring on the mesh and centring on the root
            // give different results.
            body->transform().SetLocalPosition({0, 1, 0});
            // Any layer other than 0 would do: a preview's renderers are moved to layer 0, and the
            // change has to be noticeable.
            body->SetLayer(5);
            body->AddComponent<engine::MeshFilter>()->sharedMesh = engine::Mesh::Primitive("Cube");
            body->AddComponent<engine::MeshRenderer>();
            if (underAnimator) root->AddComponent<engine::Animator>();
        }
        // Filed with the pool, as a spawned model is (the clears destroy through the pool).
        PoolingManager::AddToPool(identity, e, nullptr, false);
        return e;
    }
    // Makes an identity without an asset. The cache finds entries by the number, so two identities
    // made with the same number stand for the same model.
    static IdentityPtr Id(const char* name, int32_t number) {
        auto id = std::make_shared<IdentityType>();
        id->name = name;
        id->addressableHashTableID = number;
        return id;
    }
};

TEST_F(PreviewTest, APreviewSitsAtTheScreenAnchorPlusDepthAndItsOffsetForEitherCameraKind) {
    // Runs once for perspective and once for orthographic, because the screen point is turned into
    // a world point differently by each.
    for (bool ortho : {false, true}) {
        SCOPED_TRACE(ortho);
        menu.camera->orthographic = ortho;
        // Three different coordinates, so that swapped axes cannot pass unnoticed.
        menu.camera->transform().SetPosition({1, 2, 3});
        UISpawnerOffsetScriptableObject offset;
        offset.objectPositionOffset = {0.5f, 0, 0};
        offset.scaleOffset = {2, 2, 2};
        // Built without a mesh, so no centring moves the model and its position shows the anchor
        // and offset alone.
        Entity* e = Model(Id("Gun", 11), false);
        PageContainer::PassObjectToSpawnerOffset(e, &offset, nullptr);
        const engine::Vector3 centre = menu.camera->ScreenToWorldPoint(
            {menu.camera->pixelWidth() * 0.5f, menu.camera->pixelHeight() * 0.5f, 0});
        const engine::Vector3 p = e->transform().position();
        // With the camera at x 1 the centre is at x 1, and the offset of 0.5 puts the model at
        // 1.5; y has no offset and stays at 2.
        EXPECT_NEAR(p.x, centre.x + 0.5f, 1e-3);
        EXPECT_NEAR(p.y, centre.y, 1e-3);
        // 125 is the offset record's default zPosition, which this test leaves as it is.
        EXPECT_NEAR(p.z, centre.z + 125, 1e-3);
        EXPECT_NEAR(centre.x, 1, 1e-3) << "the screen centre is on the camera's axis";
        EXPECT_NEAR(centre.y, 2, 1e-3);
        EXPECT_EQ(e->transform().localScale(), (engine::Vector3{2, 2, 2}));
        // Each round reuses number 11, so the preview is cleared and a frame run to finish the
        // destruction before the next one is made.
        PageContainer::ClearAllUISpawnerOffsets();
        Frames(1);
    }
}

TEST_F(PreviewTest, TheTurntableMovesToTheMeshCentreTheModelGoesBelowItAndListenersHearOfIt) {
    std::vector<Entity*> heard;
    // The event is heard in addition to the callback passed with the call; both receive the same
    // entity.
    auto listener = [&](Entity* const& e) { heard.push_back(e); };
    menu.container->entitySpawnedInPageContainer->AddListener(engine::Delegate<Entity*>(listener));
    testing_support::LogCapture log;
    Entity* e = Model(Id("Gun", 11));
    Entity* seen = nullptr;
    PageContainer::PassObjectToSpawnerOffset(e, nullptr, [&](Entity* x) { seen = x; });
    // Checked without running a frame: the callback has run by the time the call returns.
    EXPECT_EQ(seen, e);
    EXPECT_EQ(heard, (std::vector<Entity*>{e}));
    EXPECT_EQ(e->transform().parent(), &menu.turntable->transform());
    const engine::Vector3 body = e->transform().GetChild(0)->position();
    const engine::Vector3 table = menu.turntable->transform().position();
    // The cube is centred on its own object, so the turntable must share the body's height and not
    // the root's, which lies one unit lower.
    EXPECT_NEAR(table.y, body.y, 1e-3) << "centred on the cube";
    EXPECT_EQ(e->transform().GetChild(0)->gameObject().layer(), 0) << "renderers on the default layer";
    EXPECT_TRUE(log.ContainsSubstring("rect position"));
    Entity* bare = Model(Id("Bare", 12), false);
    // A model without a mesh is accepted with a null callback; the lack of a centre is logged and
    // nothing fails.
    PageContainer::PassObjectToSpawnerOffset(bare, nullptr, nullptr);
    EXPECT_TRUE(log.Contains("No mesh found in object to center on!"));
}

TEST_F(PreviewTest, TwoPreviewsOfOneIdentityAreBothCachedTheFirstFoundAndBothCleared) {
    auto id = Id("Gun", 11);
    Entity* first = Model(id);
    Entity* second = Model(id);
    PageContainer::PassObjectToSpawnerOffset(first, nullptr, nullptr);
    PageContainer::PassObjectToSpawnerOffset(second, nullptr, nullptr);
    // Previews are kept as a list for each identity, so the second joins the first instead of
    // replacing it.
    ASSERT_EQ(menu.container->cachedSpawnedObjects[id].size(), 2u);
    // A separately made identity with number 11 finds the entry: the lookup goes by number and
    // ignores the name. Of several previews the earliest is returned.
    EXPECT_EQ(PageContainer::GetUISpawnedObject<Entity>(Id("Same number", 11)), first);
    EXPECT_EQ(PageContainer::GetEntityFromSpawnerOffset(id), first);
    testing_support::LogCapture log;
    EXPECT_EQ(PageContainer::GetUISpawnedObject<Entity>(Id("Other", 99)), nullptr);
    EXPECT_TRUE(log.Contains("No object found in UISpawnedObject cached List! "));
    // These references turn false when their entities are destroyed, which the raw pointers could
    // not show.
    engine::Ref<Entity> a(first), b(second);
    PageContainer::ClearUISpawnerOffset(id);
    Frames(1);
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    // The identity's whole entry is removed, not left behind as an empty list.
    EXPECT_TRUE(menu.container->cachedSpawnedObjects.empty());
}

TEST_F(PreviewTest, AHiddenPreviewIsDestroyedByClearAll) {
    auto id = Id("Gun", 11);
    Entity* e = Model(id);
    PageContainer::PassObjectToSpawnerOffset(e, nullptr, nullptr);
    // Hiding deactivates the object and keeps it in the cache, so it can still be looked up and
    // has to be cleared later.
    PageContainer::DisableUISpawnerOffset(id);
    EXPECT_FALSE(e->gameObject().activeSelf());
    EXPECT_EQ(PageContainer::GetEntityFromSpawnerOffset(id), e) << "hidden previews stay cached";
    engine::Ref<Entity> ref(e);
    // Clearing goes by the cache and not by what is visible, so hidden previews do not stay
    // behind.
    PageContainer::ClearAllUISpawnerOffsets();
    Frames(1);
    EXPECT_FALSE(ref);
}

TEST_F(PreviewTest, WhileQuittingThePreviewAndPageDataCallsFindNoContainerAndTouchNothing) {
    // A page still open when the program quits returns its previews from its disable step (the
    // loadout editor's does, with a weapon and its previewed attachment cached); by then the
    // container is registered but no longer given out.
    auto id = Id("Gun", 11);
    Entity* e = Model(id);
    PageContainer::PassObjectToSpawnerOffset(e, nullptr, nullptr);
    PageContainer::RegisterCachedData("page", "{}");
    PageContainer::SetQuitting(true);
    // The two checks set the state apart from having no container: it is still registered, but
    // instance() returns null, so callers must test the pointer and not hasInstance().
    ASSERT_TRUE(PageContainer::hasInstance());
    ASSERT_EQ(PageContainer::instance(), nullptr);
    // The calls up to the end of the quitting state must cope with a null container: those that
    // change something do nothing, and those that return something give null, false or no value.
    PageContainer::ClearAllUISpawnerOffsets();
    PageContainer::ClearUISpawnerOffset(id);
    PageContainer::DisableUISpawnerOffset(id);
    EXPECT_EQ(PageContainer::GetEntityFromSpawnerOffset(id), nullptr);
    EXPECT_FALSE(PageContainer::IsSpawningObject());
    EXPECT_EQ(PageContainer::GetRegisteredCachedData("page"), std::nullopt);
    PageContainer::RemoveCachedData("page");
    PageContainer::RegisterCachedData("page", "{}");
    EXPECT_TRUE(e->gameObject().activeSelf()) << "the preview goes with its scene, untouched";
    // The flag is static and would stay set for later tests. Lifting it also shows that the
    // preview and the page data were still stored.
    PageContainer::SetQuitting(false);
    EXPECT_EQ(PageContainer::GetEntityFromSpawnerOffset(id), e);
    EXPECT_EQ(PageContainer::GetRegisteredCachedData("page"), std::optional<std::string>("{}"));
    PageContainer::ClearAllUISpawnerOffsets();
    Frames(1);
}

TEST_F(PreviewTest, ASpawnedPreviewClearsTheGuardAndAFailedSpawnClearsItToo) {
    // An authored menu identity stands in for a model; what matters here is that it has a prefab
    // that loads.
    auto id = LoadAuthoredIdentity(engine::AssetReference{"identities/menu/NavigationButton"}, "PreviewTest", "model");
    Entity* got = nullptr;
    PageContainer::CreateUISpawnerOffset(id, nullptr, [&](Entity* e) { got = e; }, true);
    // The spawn finishes over some frames, so the callback's result is read after running a few.
    Frames(5);
    ASSERT_NE(got, nullptr);
    // The guard is up while a spawn is under way; if it stayed up, the container would go on
    // reporting a spawn that has ended.
    EXPECT_FALSE(PageContainer::IsSpawningObject());
    EXPECT_EQ(PageContainer::GetUISpawnedObject<Entity>(id), got);
    testing_support::LogCapture log;
    auto missing = std::make_shared<IdentityType>();
    missing->name = "Missing";
    missing->addressablePath = "prefabs/menu/NoSuchModel";
    // The identity is made in code, so validation is run by hand once its path is set.
    missing->OnValidate();
    PageContainer::CreateUISpawnerOffset(missing, nullptr, nullptr, true);
    // The failure may be found at once or some frames later. Either the guard is still up or the
    // message is already logged; both are accepted.
    EXPECT_TRUE(PageContainer::IsSpawningObject() || log.Contains("Entity Not Found in UI Spawner Offset!"));
    Frames(5);
    // By now the failure has been handled, and it must release the guard just as a successful
    // spawn does.
    EXPECT_FALSE(PageContainer::IsSpawningObject());
    EXPECT_TRUE(log.Contains("Entity Not Found in UI Spawner Offset!"));
}

}  // namespace
