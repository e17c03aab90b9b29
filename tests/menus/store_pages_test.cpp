// The store against a backend that answers from a table: the featured offer's time left, the
// front page's featured and side bundles from the seeded generator, the bundle button's
// "BundleID", the list page, and the preview page (three items shown from the first arrival,
// next and previous wrapping, the dissolve between items, the centring two frames later, an
// animation-only bundle, unknown items skipped, purchased bundles, the case button, buying).

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "backend/item_assets.hpp"
#include "backend/item_model.hpp"
#include "core/frame_delay_manager.hpp"
#include "engine/random.hpp"
#include "gadgets/held_gadgets.hpp"
#include "menus/menu_pages_fixture.hpp"
#include "menus/operator_page.hpp"
#include "menus/store_pages.hpp"
#include "platform/audio_studio.hpp"
#include "player/player_types.hpp"
#include "presentation/effects/dissolve.hpp"
#include "presentation/presentation_types.hpp"

namespace {

using namespace quelmark;
using namespace quelmark::menus;
using menus_test::Add;
using menus_test::Ok;
using menus_test::Refused;

// One minute in 100 ns ticks: 60 s times 10,000,000 ticks.
constexpr int64_t kMinute = 600000000LL;

TEST(FeaturedTimeLeftTest, DaysHoursAndMinutesAsTheOfferEndsAndNothingBelowZero) {
    const std::string head = "<sprite=\"GearIconSprite\" index=0> FEATURED BUNDLE   <size=75%><color=orange>EXPIRES IN ";
    const std::string tail = "</color></size>";
    // The cases cover each format: 1445 minutes gives "1d 0h 5m", keeping the zero hours once
    // there is a day, while 42 minutes drops both larger units. An offer that has ended reads
    // "0m", not a negative time.
    struct Case {
        int64_t minutes;
        const char* text;
    } cases[] = {{24 * 60 + 5, "1d 0h 5m"}, {3 * 60 + 7, "3h 7m"}, {42, "42m"}, {0, "0m"}, {-90, "0m"}};
    const int64_t now = 638000000000000000LL;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes);
        // The extra half minute puts each value between two whole minutes: 42.5 must read as 42m,
        // so the text rounds down.
        EXPECT_EQ(FeaturedTimeLeftText(now + c.minutes * kMinute + kMinute / 2, now), head + c.text + tail);
    }
}

backend::Bundle MakeBundle(const std::string& id, bool featured, bool purchased, const std::string& cover) {
    backend::Bundle b;
    b.id = id;
    b.name = "Bundle " + id;
    b.price = 1200;
    b.isFeatured = featured;
    b.isPurchased = purchased;
    // An empty cover leaves the property out altogether instead of storing an empty value, which
    // is how the tests make a bundle without a cover.
    if (!cover.empty()) b.customBundleProperties["CoverImage"] = cover;
    return b;
}

// Adds to the menu fixture the item types, three test weapons and builders for the store's pages,
// whose bundles each test then puts in bundleServerList.
class StorePagesTest : public menus_test::MenuPagesTest {
protected:
    void SetUp() override {
        MenuPagesTest::SetUp();
        player::RegisterPlayerTypes();
        gadgets::RegisterHeldGadgetTypes();
        backend::RegisterItemModel();
        presentation::RegisterPresentationTypes();
        frontend::RegisterPageContainerTypes();
        RegisterStoreTypes();
        platform::UseRecordingAudio();
        FrameDelayManager::instance();
        for (const char* address : {"items/TestRifle", "items/TestPistol", "items/TestShotgun"}) {
            // The cast gives null both when the asset can't be loaded and when it isn't a weapon,
            // so the assertion covers both.
            auto w = std::dynamic_pointer_cast<backend::WeaponObject>(backend::LoadItemAsset(address));
            ASSERT_NE(w, nullptr) << address;
            // Both lists share one object. The loading order matters to the animation test, which
            // takes entry 0 as the rifle.
            db->weaponClientDatabase.push_back(w);
            db->globalClientDatabase.push_back(w);
        }
    }
    template <class T>
    T* Page(const char* name) {
        engine::GameObject* go = menus_test::Widget(name, &container->spawnPageTransform->transform());
        // The object is off while the component is added and turned on afterwards. The page's own
        // fields are still unset when it is returned, so a test fills them in before calling
        // Initialize.
        go->SetActive(false);
        T* page = go->AddComponent<T>();
        go->SetActive(true);
        return page;
    }
    StoreNavigationButton* BundleButton(const char* name) {
        engine::GameObject* go = menus_test::Widget(name, &pageCanvas->transform());
        auto* b = go->AddComponent<StoreNavigationButton>();
        b->bundlePriceText = Add<engine::Text>("Price", &go->transform());
        b->bundleNameText = Add<engine::Text>("Name", &go->transform());
        return b;
    }
    StorePreviewWindow* Preview() { return menus_test::BuildStorePreview(&container->spawnPageTransform->transform()); }
    // Waits for the container to stop spawning, then runs three more frames, because an arrived
    // item is placed and centred only two frames later.
    void Settle() {
        RunUntil([] { return !frontend::PageContainer::IsSpawningObject(); });
        Frames(3);
    }
    // The content order sets the browsing order: rifle 0, pistol 1, shotgun 2. The bundle has no
    // cover and no case, and MakeBundle's price of 1200.
    backend::Bundle ThreeWeapons(const std::string& id) {
        backend::Bundle b = MakeBundle(id, false, false, "");
        for (const char* w : {"TestRifle", "TestPistol", "TestShotgun"}) {
            backend::BundleContent c;
            c.itemID = w;
            c.type = backend::TypeOfCosmetic::Weapon;
            b.content.push_back(c);
        }
        return b;
    }
    StorePreviewWindow* OpenPreview(const std::string& id) {
        // The page learns which bundle to show from this cached id, so it has to be stored before
        // Initialize.
        frontend::PageContainer::RegisterCachedData(StoreNavigationButton::kBundleKey, id);
        StorePreviewWindow* p = Preview();
        p->Initialize();
        // A single Settle can end between two items, when no spawn is under way. Twenty passes run
        // at least 60 frames, which leaves room for a whole bundle to arrive.
        for (int i = 0; i < 20; ++i) Settle();
        return p;
    }
    // Reads the id from the item on show, so the tests compare content and not just an index;
    // "(none)" keeps a failed check readable when nothing is shown.
    static std::string Shown(const StorePreviewWindow* p) {
        return p->currentItem ? std::dynamic_pointer_cast<ItemObjectBase>(p->currentItem->identityType)->itemId() : "(none)";
    }
};

TEST_F(StorePagesTest, TheFrontPageShowsTheNoticeTheFeaturedBundleSideBundlesDrawnWithoutItAndTheTimeLeft) {
    // Each bundle but A and B misses one condition for the first side buttons: F is featured, P is
    // purchased and N has no cover.
    db->bundleServerList = {MakeBundle("F", true, false, "c"), MakeBundle("A", false, false, "a"),
                            MakeBundle("B", false, false, "b"), MakeBundle("P", false, true, "p"),
                            MakeBundle("N", false, false, "")};
    // The backend answers with the end time in ticks, as text. The spare half minute also absorbs
    // the time the test takes, so the text doesn't slip to 3h 6m.
    api->replies["GetFeaturedTimeLeft"] = Ok(std::to_string(UtcNowTicks() + (3 * 60 + 7) * kMinute + kMinute / 2));
    auto* page = Page<StoreShowcasePageModule>("StoreShowcase");
    page->timeLeftText = Add<engine::Text>("TimeLeft", &page->transform());
    for (const char* n : {"Featured0", "Featured1"}) page->featuredStoreButtons.emplace_back(BundleButton(n));
    for (const char* n : {"Side0", "Side1", "Side2", "Side3"}) page->sideStoreButtons.emplace_back(BundleButton(n));
    // The side bundles are drawn during Initialize, so the seed has to be set before it.
    engine::Random::InitState(7);
    page->Initialize();
    Frames(10);
    auto* notice = dynamic_cast<SimpleModalWindow*>(manager->activeWindow());
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->titleText->text, StoreShowcasePageModule::kNoticeTitle);
    EXPECT_EQ(notice->descriptionText->text, StoreShowcasePageModule::kNoticeText) << "no donation line by default";
    EXPECT_EQ(page->featuredStoreButtons[0]->bundleID, "F");
    EXPECT_EQ(page->featuredStoreButtons[1]->bundleID, "") << "one featured bundle for two buttons";
    // A set, because the order of A and B depends on the draw. Its two members also show that the
    // same candidate isn't drawn twice for these buttons.
    std::set<std::string> firstTwo{page->sideStoreButtons[0]->bundleID, page->sideStoreButtons[1]->bundleID};
    EXPECT_EQ(firstTwo, (std::set<std::string>{"A", "B"})) << "the candidates: not featured, not purchased, with a cover";
    // Two candidates can't fill four buttons, so the last two may show a bundle that is featured,
    // purchased, without a cover or already on show; only being filled is checked.
    for (size_t i = 2; i < 4; ++i) EXPECT_FALSE(page->sideStoreButtons[i]->bundleID.empty()) << "drawn from the whole list";
    EXPECT_EQ(page->sideStoreButtons[0]->bundlePriceText->text, "<sprite=\"StormGoldSprite\" index=0> 1200");
    EXPECT_EQ(page->timeLeftText->text,
              "<sprite=\"GearIconSprite\" index=0> FEATURED BUNDLE   <size=75%><color=orange>EXPIRES IN 3h 7m</color></size>");

    // The same seed draws the same side bundles.
    std::vector<std::string> drawn;
    for (auto& b : page->sideStoreButtons) drawn.push_back(b->bundleID);
    // Without setting the seed again, the generator would carry on from where the first draw left
    // it, and the bundles could differ.
    engine::Random::InitState(7);
    page->Initialize();
    for (size_t i = 0; i < drawn.size(); ++i) EXPECT_EQ(page->sideStoreButtons[i]->bundleID, drawn[i]);
}

TEST_F(StorePagesTest, ABundleButtonShowsPurchasedAndStoresItsBundleWhenTapped) {
    db->bundleServerList = {MakeBundle("A", false, true, "a")};
    StoreNavigationButton* b = BundleButton("Bundle");
    b->GetBundleData("A");
    EXPECT_EQ(b->bundlePriceText->text, "Purchased");
    EXPECT_EQ(b->bundleNameText->text, "Bundle A");
    auto page = std::make_shared<frontend::IndependentPageObject>();
    page->name = "BundlePreviewPage";
    b->pageObjectLink = page;
    std::vector<std::string> opened;
    // The button passes its data in two ways: the bundle id through the container's cache and the
    // page through this global event. The test listens to the event instead of opening a real
    // page.
    auto listener = engine::Delegate<IdentityPtr>([&opened](const IdentityPtr& p) { opened.push_back(p ? p->name : ""); });
    match::OpenNewPageEvent::AddGlobalListener(listener);
    b->TriggerActionButton();
    // The listener refers to the local vector, and the event is global, so leaving it registered
    // would let a later event write to a vector that no longer exists.
    match::OpenNewPageEvent::RemoveGlobalListener(listener);
    EXPECT_EQ(frontend::PageContainer::GetRegisteredCachedData(StoreNavigationButton::kBundleKey).value_or(""), "A");
    EXPECT_EQ(opened, (std::vector<std::string>{"BundlePreviewPage"}));
}

TEST_F(StorePagesTest, TheListPageMakesOneButtonPerBundleAndReturnsThemToThePool) {
    db->bundleServerList = {MakeBundle("A", false, false, "a"), MakeBundle("B", false, true, "")};
    auto* page = Page<StoreGenericPageModule>("StoreList");
    page->storeItemContainer = Add<engine::RectTransform>("Container", &page->transform());
    page->storeItemID = LoadAuthoredIdentity(engine::AssetReference{"identities/menu/StoreBundleButton"}, "StoreTest", "button");
    page->Initialize();
    std::vector<std::string> shown;
    // Children that are inactive or have no bundle button are passed over, so leftovers in the
    // container don't count as shown.
    for (engine::Transform* t : page->storeItemContainer->transform().children())
        if (auto* b = t->gameObject().GetComponent<StoreNavigationButton>(); b && t->gameObject().activeSelf())
            shown.push_back(b->bundleID + ":" + b->bundlePriceText->text);
    EXPECT_EQ(shown, (std::vector<std::string>{"A:<sprite=\"StormGoldSprite\" index=0> 1200", "B:Purchased"}));
    page->Clear();
    Frames(2);
    size_t active = 0;
    // Counts active children, not all of them, since a pooled button may stay under the container
    // once it is hidden.
    for (engine::Transform* t : page->storeItemContainer->transform().children()) active += t->gameObject().activeSelf();
    EXPECT_EQ(active, 0u);
}

TEST_F(StorePagesTest, ABundleOfThreeShowsTheFirstArrivalThenNextAndPreviousWrapWithADissolve) {
    db->bundleServerList = {ThreeWeapons("W3")};
    StorePreviewWindow* p = OpenPreview("W3");
    ASSERT_TRUE(p->spawnDone);
    ASSERT_EQ(p->spawnedEntities.size(), 3u);
    EXPECT_EQ(Shown(p), "TestRifle") << "the first arrival is shown once the third has arrived";
    EXPECT_EQ(p->currentItemName->text, "Test rifle");
    EXPECT_EQ(p->bundleName->text, "Bundle W3");
    EXPECT_EQ(p->purchaseText->text, "1200 SG");
    EXPECT_FALSE(p->purchaseBundleCaseButton->gameObject().activeSelf()) << "no case information, no case button";
    EXPECT_EQ(p->storeItemPreviewEntities.size(), 3u);

    // A dissolve on the next item: it dissolves in.
    Entity* second = p->spawnedEntities[1].get();
    engine::GameObject* mesh = engine::GameObject::Create("Mesh");
    mesh->transform().SetParent(&second->transform(), false);
    mesh->AddComponent<engine::SkinnedMeshRenderer>();
    // The component is added after the item has spawned, so the page has to look for it when it
    // switches items, not remember it from the arrival.
    auto* dissolve = second->gameObject().AddComponent<presentation::GenericDissolveUtility>();
    dissolve->originalSkelMesh = engine::Ref<engine::Renderer>(mesh->GetComponent<engine::SkinnedMeshRenderer>());
    p->NextItem();
    EXPECT_EQ(Shown(p), "TestPistol");
    // The effect runs on a duplicate while the original mesh is hidden, as the next check shows.
    EXPECT_TRUE(dissolve->duplicateMesh) << "the incoming item dissolves in";
    EXPECT_FALSE(mesh->activeSelf());
    EXPECT_EQ(p->currentItemName->text, "Test rifle") << "the arrows leave the name";
    // The index goes from 1 to 0 and then wraps to 2; the next step forward wraps from 2 back to
    // 0.
    p->PreviousItem();
    p->PreviousItem();
    EXPECT_EQ(Shown(p), "TestShotgun") << "previous from the first wraps to the last";
    p->NextItem();
    EXPECT_EQ(Shown(p), "TestRifle");
    // Picking an item by index, unlike the arrows, also updates the name and marks the thumbnail
    // as selected.
    p->HandleItemPreview(2);
    EXPECT_EQ(Shown(p), "TestShotgun");
    EXPECT_EQ(p->currentItemName->text, "Test shotgun");
    EXPECT_TRUE(p->storeItemPreviewEntities[2]->selected->activeSelf());
    EXPECT_TRUE(p->dragObject->activeSelf());
    p->Clear();
}

TEST_F(StorePagesTest, ThePreviewIsCentredOnTheTurntableTwoFramesAfterItArrives) {
    backend::Bundle one = MakeBundle("W1", false, false, "");
    backend::BundleContent c;
    c.itemID = "TestRifle";
    one.content.push_back(c);
    db->bundleServerList = {one};
    frontend::PageContainer::RegisterCachedData(StoreNavigationButton::kBundleKey, std::string("W1"));
    StorePreviewWindow* p = Preview();
    p->Initialize();
    // Stops at the arrival itself, before the two-frame wait is over, so that the turntable can
    // still be moved first.
    RunUntil([p] { return !p->spawnedEntities.empty(); });
    ASSERT_EQ(p->spawnedEntities.size(), 1u);
    Entity* item = p->spawnedEntities[0].get();
    // Puts the turntable well away from the model, so a match below can only come from the page
    // moving it, not from where it started.
    turntable->transform().SetPosition({50, 50, 50});
    Frames(3);
    engine::Animator* animator = item->GetComponentInChildren<engine::Animator>(true);
    ASSERT_NE(animator, nullptr);
    auto* renderer = animator->GetComponentInChildren<engine::Renderer>(true);
    ASSERT_NE(renderer, nullptr);
    // The centre comes from the renderer's bounds, not the item's position, because a model's
    // origin need not be in its middle.
    const engine::Vector3 centre = renderer->bounds().center;
    const engine::Vector3 table = turntable->transform().position();
    EXPECT_NEAR(table.x, centre.x, 1e-3) << "the turntable moved to the model's centre";
    EXPECT_NEAR(table.y, centre.y, 1e-3);
    EXPECT_NEAR(table.z, centre.z, 1e-3);
    // The parent is set as well as the position, so that turning the table turns the item around
    // its own centre.
    EXPECT_EQ(item->transform().parent(), &turntable->transform()) << "under the turntable two frames later";
    p->Clear();
}

TEST_F(StorePagesTest, UnknownItemsAreSkippedAndAnUnknownBundleGoesBackToTheStore) {
    backend::Bundle b = ThreeWeapons("W2");
    // The unknown id is the middle one, so the shotgun after it must still load. The page also has
    // to count the skipped item as dealt with, or spawnDone would never be set with only two
    // arrivals.
    b.content[1].itemID = "NoSuchGun";
    db->bundleServerList = {b};
    testing_support::LogCapture log;
    StorePreviewWindow* p = OpenPreview("W2");
    EXPECT_TRUE(log.Contains("No item found for id in Itemdatabase: NoSuchGun"));
    EXPECT_EQ(p->spawnedEntities.size(), 2u);
    EXPECT_TRUE(p->spawnDone);
    p->Clear();

    int backs = 0;
    engine::Button* back = Add<engine::Button>("BackButton", &pageCanvas->transform()).get();
    back->onClick.AddListener(engine::Delegate<>([&backs] { ++backs; }));
    // The page leaves by pressing the container's back button, so a counting listener on a
    // stand-alone button is enough to see it.
    container->backButton = engine::Ref<engine::Button>(back);
    // No bundle has this id. Exactly one press is expected even though OpenPreview goes on running
    // frames, so the page must not ask to go back again.
    StorePreviewWindow* missing = OpenPreview("Gone");
    EXPECT_EQ(backs, 1);
    EXPECT_FALSE(missing->currentBundle.has_value());
}

TEST_F(StorePagesTest, BuyingABundleSendsItsIdAndThePageThenReadsPurchased) {
    backend::Bundle b = ThreeWeapons("W3");
    // Case information is what makes the case button appear; the bundle without it in the browsing
    // test hides the button.
    b.bundleCaseInfo.caseId = "CASE1";
    b.bundleCaseInfo.caseName = "Rifle Case";
    b.bundleCaseInfo.price = 300;
    db->bundleServerList = {b};
    StorePreviewWindow* p = OpenPreview("W3");
    EXPECT_TRUE(p->purchaseBundleCaseButton->gameObject().activeSelf());
    EXPECT_EQ(p->purchaseCaseText->text, "Purchase Rifle Case");
    api->replies["PurchaseBundle"] = Ok("{}");
    p->purchaseBundleButton->Press();
    // Pressing the button only opens the question; the purchase is sent from Confirm.
    ASSERT_NE(Confirmation(), nullptr);
    EXPECT_EQ(Confirmation()->description->text,
              "Are you sure you want to purchase Bundle W3 for<br><sprite=\"StormGoldSprite\" index=0> 1200 SG");
    Confirmation()->Confirm();
    Frames(30);
    ASSERT_EQ(api->CallsOf("PurchaseBundle").size(), 1u);
    // The parameter is a JSON string, so the id arrives with its quotes.
    EXPECT_EQ(api->CallsOf("PurchaseBundle")[0].parameter, "\"W3\"");
    EXPECT_EQ(popups->calls().front(), "ShowWaitingWindow Purchasing bundle...");
    // The page changes in place after the purchase, without being opened again.
    EXPECT_EQ(p->purchaseText->text, "Purchased");
    EXPECT_FALSE(p->purchaseBundleButton->interactable());

    // The case is bought through another call than the bundle, with its own reply. That reply is a
    // refusal here, so this half covers the failure path after a bundle purchase that worked.
    api->replies["PurchaseItem"] = Refused("No gold");
    testing_support::LogCapture log;
    p->purchaseBundleCaseButton->Press();
    ASSERT_NE(Confirmation(), nullptr);
    EXPECT_EQ(Confirmation()->description->text,
              "Are you sure you want to purchase a Rifle Case for<br><sprite=\"StormGoldSprite\" index=0> 300 SG");
    Confirmation()->Confirm();
    Frames(60 * 4);
    // Unlike the bundle, which sends only its id, the case sends an object with the item id and
    // the currency.
    EXPECT_EQ(api->CallsOf("PurchaseItem")[0].parameter, R"({"itemId":"CASE1","currencyCode":"SG"})");
    EXPECT_TRUE(log.Contains("Failed to purchase a case"));
    p->Clear();
}

TEST_F(StorePagesTest, APurchasedBundleReadsPurchasedAndANegativePriceCannotBeBought) {
    backend::Bundle bought = ThreeWeapons("B1");
    bought.isPurchased = true;
    backend::Bundle odd = ThreeWeapons("B2");
    // This bundle isn't purchased, so only its price can be what disables the button.
    odd.price = -5;
    db->bundleServerList = {bought, odd};
    StorePreviewWindow* p = OpenPreview("B1");
    EXPECT_EQ(p->purchaseText->text, "Purchased");
    EXPECT_FALSE(p->purchaseBundleButton->interactable());
    p->Clear();
    // Removes the first page at once, so that only one preview hangs under the spawn transform
    // when the second opens.
    engine::DestroyImmediate(&p->gameObject());
    StorePreviewWindow* q = OpenPreview("B2");
    EXPECT_FALSE(q->purchaseBundleButton->interactable());
    q->Clear();
}

TEST_F(StorePagesTest, AnAnimationOnlyBundleCanBeBrowsedItsRigShownWhenItsThumbnailIsTapped) {
    auto anim = std::make_shared<backend::WepAnimObject>();
    anim->SetItemId("AN01");
    anim->SetItemName("Spin reload");
    anim->name = "AN01";
    // An animation has no model of its own: the rig on show is built from these arms and the
    // weapon set below.
    anim->armatureID.Set(backend::LoadItemAsset("items/TestArms"));
    anim->weaponID.Set(db->weaponClientDatabase[0]);
    db->cosmeticClientDatabase = {anim};
    // The fixture lists only weapons, so the animation has to be added to the global list as well
    // as the cosmetic one.
    db->globalClientDatabase.push_back(anim);
    backend::Bundle b = MakeBundle("AN", false, false, "");
    backend::BundleContent c;
    c.itemID = "AN01";
    c.type = backend::TypeOfCosmetic::Anim;
    b.content.push_back(c);
    db->bundleServerList = {b};
    testing_support::LogCapture log;
    StorePreviewWindow* p = OpenPreview("AN");
    // The animation has no clips, which is logged but doesn't stop the spawn: the rig still
    // arrives and the bundle counts as done.
    EXPECT_TRUE(log.ContainsSubstring("Not enough animation clips found for Spin reload"));
    ASSERT_TRUE(p->spawnDone);
    ASSERT_EQ(p->spawnedEntities.size(), 1u);
    // The rig is checked only after its thumbnail is picked, which is the step that brings it into
    // view under the turntable.
    p->HandleItemPreview(0);
    EXPECT_TRUE(p->spawnedEntities[0]->gameObject().activeSelf()) << "the rig is shown";
    EXPECT_EQ(p->spawnedEntities[0]->transform().parent(), &turntable->transform());
    // The rig sits under the turntable at a local scale of 1000 on each axis, so a change to the
    // turntable's own scale would change its size on screen.
    EXPECT_EQ(p->spawnedEntities[0]->transform().localScale(), (engine::Vector3{1000, 1000, 1000}));
    EXPECT_FALSE(p->dragObject->activeSelf()) << "no drag area for an animation";
    EXPECT_EQ(p->currentItemName->text, "Spin reload");
    p->Clear();
}

}  // namespace
