// The welcome page's carousel and news: the nearest card after a drag (halves to even), one
// card staying put, the automatic advance, the news bodies read, the login rewards announced
// 3 s later (none for a reply without rewards), and an image key that would break its header.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/network_api_manager.hpp"
#include "engine/transform.hpp"
#include "menus/welcome_page.hpp"
#include "support/engine_fixture.hpp"

namespace menus_test {

using namespace quelmark;
using namespace quelmark::menus;

// The expected values fit cards at i / (count - 1) and an index of position * (count - 1), rounded
// with ties to the even number. The tie positions are exact in binary, so rounding error cannot
// decide them.
TEST(NewsCarouselTest, TheNearestCardRoundsHalvesToTheEvenCard) {
    // Three cards sit at 0, 0.5 and 1; five at 0, 0.25, 0.5, 0.75 and 1.
    EXPECT_EQ(ClosestNewsIndex(0.75f, 3), 2) << "halfway between 1 and 2";
    // 0.25 * 2 is 0.5, which goes down to 0, while the 1.5 of the line above goes up to 2.
    // Rounding halves up would give 1 here.
    EXPECT_EQ(ClosestNewsIndex(0.25f, 3), 0) << "halfway between 0 and 1";
    EXPECT_EQ(ClosestNewsIndex(0.375f, 5), 2) << "halfway between 1 and 2";
    // 0.625 * 4 is 2.5 and goes down to 2, the same card that 0.375 reaches from below at 1.5.
    // Card 2 therefore wins both of its ties.
    EXPECT_EQ(ClosestNewsIndex(0.625f, 5), 2) << "halfway between 2 and 3";
    EXPECT_EQ(ClosestNewsIndex(0.4f, 4), 1);
    // A drag can overshoot the ends, so positions outside 0 to 1 must still give a valid index:
    // 1.7 gives the last card, -0.2 the first.
    EXPECT_EQ(ClosestNewsIndex(1.7f, 4), 3);
    EXPECT_EQ(ClosestNewsIndex(-0.2f, 4), 0);
    // With one card, count - 1 is zero. Both functions must answer 0 here instead of dividing by
    // it.
    EXPECT_EQ(ClosestNewsIndex(0.8f, 1), 0);
    EXPECT_EQ(NewsPosition(0, 1), 0.0f);
    EXPECT_FLOAT_EQ(NewsPosition(2, 4), 2.0f / 3.0f);
}

TEST(NewsCarouselTest, ANewsBodyIsItsJsonObjectOrOneError) {
    NewsItem item;
    EXPECT_TRUE(ParseNewsItem(R"({"Body":"Season two","ImageUrl":"news/s2.png"})", item));
    EXPECT_EQ(item.Body, "Season two");
    EXPECT_EQ(item.ImageUrl, "news/s2.png");
    // The three inputs fail at different depths: not JSON at all, valid JSON that is not an
    // object, and an object whose Body is a number instead of a string.
    for (const char* bad : {"plain text", "[1,2]", R"({"Body":3})"}) EXPECT_FALSE(ParseNewsItem(bad, item)) << bad;
}

class WelcomePageTest : public testing_support::EngineTest {
protected:
    // Builds a page by hand, without templates or network. Panels are keyed by card index from 0,
    // and Page(0) leaves the page without panels.
    WelcomePageModule* Page(int cards) {
        auto* page = engine::GameObject::Create("Welcome")->AddComponent<WelcomePageModule>();
        for (int i = 0; i < cards; ++i) {
            auto* dot = engine::GameObject::Create("Dot")->AddComponent<DotEntity>();
            // No template wires this dot, so its image is added and linked here. The carousel test
            // reads the selected and unselected alpha through it.
            dot->dotImage = engine::Ref<engine::Image>(dot->gameObject().AddComponent<engine::Image>());
            // The card half of the panel stays an empty reference, so code run by these tests has
            // to cope with a panel that has a dot but no card.
            page->newsPanels[i] = WelcomePageModule::NewsPanel{{}, engine::Ref<DotEntity>(dot)};
        }
        return page;
    }
    // The carousel takes its card count from the linked page, so the link is set before the test
    // runs its first frame.
    NewsScrollRectSnap* Carousel(WelcomePageModule* page) {
        engine::GameObject* go = engine::GameObject::Create("Carousel");
        auto* snap = go->AddComponent<NewsScrollRectSnap>();
        snap->welcomePageModule = engine::Ref<WelcomePageModule>(page);
        return snap;
    }
};

TEST_F(WelcomePageTest, OneCardStaysOnCardZeroAndMoreAdvanceEveryFiveSecondsAndWrap) {
    NewsScrollRectSnap* one = Carousel(Page(1));
    // Half a second past the five-second advance, so a carousel that wrongly moved with one card
    // would show it by now.
    Frames(330);  // 5.5 s
    EXPECT_EQ(one->currentIndex, 0);
    EXPECT_EQ(one->targetPosition, 0.0f);

    WelcomePageModule* page = Page(3);
    NewsScrollRectSnap* three = Carousel(page);
    // 306 frames are 5.1 s: one advance, with a few frames to spare for rounding in the summed
    // frame times. Card 1 of 3 then sits at 1 / 2 = 0.5.
    Frames(306);
    EXPECT_EQ(three->currentIndex, 1);
    EXPECT_FLOAT_EQ(three->targetPosition, 0.5f);
    EXPECT_EQ(page->newsPanels[1].dotEntity->dotImage->color.a, page->newsPanels[1].dotEntity->selectedColor.a);
    EXPECT_EQ(page->newsPanels[0].dotEntity->dotImage->color.a, page->newsPanels[0].dotEntity->unSelectedColor.a);
    // The total is now 906 frames, or 15.1 s. The advances at 5, 10 and 15 s lead through cards 1
    // and 2 and back to 0.
    Frames(600);
    EXPECT_EQ(three->currentIndex, 0) << "after the last card, the first";
    // A drag holds the timer.
    engine::PointerEventData e;
    // The timer had already gathered about 0.1 s since the last advance. The drag is not ended,
    // and after 400 frames (6.7 s) the timer must read 0 and the card must be unchanged.
    three->OnBeginDrag(e);
    Frames(400);
    EXPECT_EQ(three->currentIndex, 0);
    EXPECT_EQ(three->newsTimer, 0.0f);
}

TEST_F(WelcomePageTest, TheLoginRewardsAreAnnouncedThreeSecondsLaterAndNotWithoutRewards) {
    WelcomePageModule* page = Page(0);
    int announced = 0;
    page->onLoginRewardsReceivedEvent.AddListener(
        engine::Delegate<backend::LoginResponse>([&](const backend::LoginResponse&) { ++announced; }));
    // A default reply has an empty reward map. The 240 frames that follow are 4 s, longer than the
    // 3 s delay, so an announcement wrongly scheduled here would be counted before the second
    // login.
    page->OnLoggedIn(backend::LoginResponse{});
    Frames(240);
    EXPECT_EQ(announced, 0);
    backend::LoginResponse reply;
    // One default-made reward under one key is enough to make the reply count as having rewards.
    reply.receivedRewards["daily"] = std::vector<RewardObject>(1);
    page->OnLoggedIn(reply);
    Frames(174);  // 2.9 s
    EXPECT_EQ(announced, 0);
    // 174 + 12 frames are 3.1 s, so the two checks bracket the 3 s mark from 2.9 to 3.1. The count
    // of exactly 1 also rules out a repeated announcement.
    Frames(12);
    EXPECT_EQ(announced, 1);
}

TEST_F(WelcomePageTest, AnImageKeyWithALineBreakIsRefusedBeforeAnyRequest) {
    // The carriage return and line feed would end the header line, and the rest of the key would
    // be read as a header of its own.
    EXPECT_FALSE(backend::NetworkAPIManager::ImageKeyFitsAHeader("news/a.png\r\nX-Evil: 1"));
    // A tab breaks no line but is a control character too, so the rule covers more than line
    // breaks.
    EXPECT_FALSE(backend::NetworkAPIManager::ImageKeyFitsAHeader("news\t"));
    // The bytes C3 A9 are a UTF-8 letter. Where char is signed they are negative, so a plain "less
    // than 0x20" test would wrongly refuse them.
    EXPECT_TRUE(backend::NetworkAPIManager::ImageKeyFitsAHeader("news/\xC3\xA9t\xC3\xA9.png"));
    log.Clear();
    int called = 0;
    // A refused key logs one error and drops the callback altogether; it is not even called with a
    // null sprite. The frames below give a late call time to show up.
    backend::NetworkAPIManager::LoadImageFromAssetServer(backend::ImageCategory::News, "news/a.png\r\nX-Evil: 1",
                                                         [&](std::shared_ptr<engine::Sprite>) { ++called; });
    Frames(5);
    EXPECT_EQ(log.CountSubstring("The image key holds control characters"), 1);
    EXPECT_EQ(called, 0);
}

}  // namespace menus_test

// ---------------------------------------------------------------- cosmetics, the news window, the notice

#include "backend/item_assets.hpp"
#include "backend/item_database.hpp"
#include "backend/item_database_manager.hpp"
#include "menus/windows/common_windows.hpp"
#include "window_fixture.hpp"
#include "core/pooling.hpp"
#include "engine/application.hpp"
#include <cmath>

namespace menus_test {

// Adds a small cosmetics catalogue to the window scene. The test and the database manager share
// one ItemDatabase, so a change made through db is seen by the page.
class WelcomeCosmeticsTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        backend::RegisterItemModel();
        RegisterWelcomePageTypes();
        db = std::make_shared<backend::ItemDatabase>();
        backend::ItemDatabaseManager::instance()->SetDatabase(db);
        // The load order fixes the indexes the tests use: 0 is PR0001, 1 is PR0002, 2 is PR0003.
        // An asset that fails to load or has another type is skipped silently, which is why the
        // first test asserts a size of 3.
        for (const char* id : {"PR0001", "PR0002", "PR0003"})
            if (auto c = std::dynamic_pointer_cast<backend::ProfileCosmeticObject>(backend::LoadItemAsset(std::string("items/") + id)))
                db->profileCosmeticClientDatabase.push_back(c);
    }
    void TearDown() override {
        // The cosmetics cache is static and outlives the test. Left filled, it would keep the page
        // in a later test from asking the backend for cosmetics.
        backend::ItemDatabase::CacheProfileCosmetics({});
        WindowTest::TearDown();
    }
    static backend::CosmeticData Data(const char* id, backend::TypeOfCosmetic type, bool equipped) {
        backend::CosmeticData d;
        d.cosmeticID = id;
        d.typeOfCosmetic = type;
        d.isEquipped = equipped;
        d.isUnlocked = true;
        return d;
    }
    std::shared_ptr<backend::ItemDatabase> db;
};

TEST_F(WelcomeCosmeticsTest, TheDefaultsStandInForNothingEquippedAndALaterEquippedAvatarWins) {
    ASSERT_EQ(db->profileCosmeticClientDatabase.size(), 3u);
    auto* page = engine::GameObject::Create("Welcome")->AddComponent<WelcomePageModule>();
    using T = backend::TypeOfCosmetic;
    // Neither entry may win: PR0002 is owned but not equipped, and XX9999 is equipped but not in
    // the catalogue. The avatar falls back to PR0001, and the banner, absent from the reply, to
    // PR0003.
    page->ParseCosmeticData({Data("PR0002", T::Avatar, false), Data("XX9999", T::Avatar, true)});
    const backend::ProfileCustomization& cache = backend::ItemDatabase::FetchProfileCosmeticsCache();
    ASSERT_TRUE(cache.avatarId && cache.bannerId);
    EXPECT_EQ(cache.avatarId->itemId(), "PR0001") << "no avatar equipped";
    EXPECT_EQ(cache.bannerId->itemId(), "PR0003");
    EXPECT_FALSE(db->profileCosmeticClientDatabase[1]->isLocked) << "an owned cosmetic is unlocked";
    // Being shown as the default does not unlock a cosmetic: PR0001 was not in the reply and stays
    // locked.
    EXPECT_TRUE(db->profileCosmeticClientDatabase[0]->isLocked);

    page->ParseCosmeticData({Data("PR0001", T::Avatar, true), Data("PR0002", T::Avatar, true)});
    EXPECT_EQ(backend::ItemDatabase::FetchProfileCosmeticsCache().avatarId->itemId(), "PR0002") << "the later one";
    // The page keeps its own record beside the static cache, and the two must agree after a parse.
    EXPECT_EQ(page->profileCustomizationCached.avatarId->itemId(), "PR0002");

    // Without the defaults in the catalogue: one error each.
    db->profileCosmeticClientDatabase.clear();
    log.Clear();
    page->ParseCosmeticData({});
    EXPECT_EQ(log.CountSubstring("Default avatar with ID PR0001 not found"), 1);
    EXPECT_EQ(log.CountSubstring("Default banner with ID PR0003 not found"), 1);
}

TEST_F(WelcomeCosmeticsTest, ACardOpensTheCachedNewsWindowWithItsTitleBodyAndPicture) {
    IdentityPtr cardId = LoadAuthoredIdentity(engine::AssetReference{"identities/news/PromoContent"}, "Test", "card");
    auto* card = PoolingManager::GetFromPool<PromoContentEntity>(cardId);
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->Button) << "the card's own button";
    // The card has loaded no picture, so it gets a sprite of its own. The last check compares the
    // pointers, which proves that the window shows this very sprite.
    card->promoImage->sprite = std::make_shared<engine::Sprite>();
    card->newsArticle.title = "Season two";
    card->newsItem.Body = "New maps.";
    card->Button->Press();
    EXPECT_EQ(manager->activeWindow(), nullptr) << "no cached news window: nothing opens";

    // The scene's table holds just the six common windows, so the news window's template has to be
    // filed before it can be set up.
    manager->windows[NewsPromoWindowEntity::kWindowName] =
        LoadAuthoredIdentity(engine::AssetReference{"identities/news/NewsPromoWindowEntity"}, "Test", "news window");
    // The first argument puts the window into the cache, where the card's button looks for it. It
    // is closed again so that the second press alone accounts for the active window.
    auto* window = frontend::WindowManager::SetupWindow<NewsPromoWindowEntity>(true, false);
    ASSERT_NE(window, nullptr);
    window->Close(false);
    card->Button->Press();
    EXPECT_EQ(manager->activeWindow(), window);
    EXPECT_EQ(window->newsTitleText->text, "Season two");
    EXPECT_EQ(window->newsBodyText->text, "New maps.");
    EXPECT_EQ(window->newsImage->sprite, card->promoImage->sprite);
}

class AlphaNoticeTest : public testing_support::EngineTest {};

TEST_F(AlphaNoticeTest, TheNoticeShowsWhenAllowedAndTheAcceptedNameBouncesAtItsSpeed) {
    RegisterWelcomePageTypes();
    engine::GameObject* host = engine::GameObject::Create("Notice");
    // The host stays inactive until its references and settings are in place, so the component
    // starts up with them already set.
    host->SetActive(false);
    auto* notice = host->AddComponent<AlphaNoticeAccept>();
    engine::GameObject* child = engine::GameObject::Create("Child");
    child->SetActive(false);
    engine::GameObject* name = engine::GameObject::Create("Name");
    name->SetActive(false);
    notice->childObject = engine::Ref<engine::GameObject>(child);
    notice->bouncingName = engine::Ref<engine::GameObject>(name);
    notice->allowNotice = true;
    notice->speed = 60;
    host->SetActive(true);
    Frames(1);
    EXPECT_TRUE(child->activeSelf());
    const engine::Vector3 target = notice->targetPosition;
    EXPECT_EQ(target.z, 0.0f);
    EXPECT_GE(target.x, 0.0f);
    // The limit keeps the target 100 units short of the right edge. On a screen 80 wide that would
    // be -20, so the range is held to at least 1.
    EXPECT_LT(target.x, float(std::max(1, engine::Screen::width() - 100)));
    notice->Removed();
    EXPECT_FALSE(child->activeSelf());
    EXPECT_TRUE(name->activeSelf());
    // Taken after Removed has switched the name on, so the difference holds one frame's movement
    // and nothing earlier.
    const engine::Vector3 start = name->transform().position();
    Frames(1);
    const engine::Vector3 moved = name->transform().position() - start;
    // The direction depends on the target, so the length of the step is checked instead: 60 units
    // a second * 1/60 s = 1 unit.
    const float step = std::sqrt(moved.x * moved.x + moved.y * moved.y);
    EXPECT_NEAR(step, 1.0f, 1e-3f) << "speed 60 for one 60th of a second";
}

}  // namespace menus_test

// ---------------------------------------------------------------- the page against scripted replies

#include <fstream>
#include <sstream>

#include "menu_pages_fixture.hpp"

namespace menus_test {

// Runs the whole page against a table of canned replies, on top of the cosmetics catalogue. The
// backend pointer is kept so that tests can count the calls by name.
class WelcomeNewsTest : public WelcomeCosmeticsTest {
protected:
    void SetUp() override {
        WelcomeCosmeticsTest::SetUp();
        backend::RegisterBackendRecords();
        api = backend::NetworkAPIManager::instance()->Initialize<TableBackend>(nullptr);
        // The path is relative, so the test has to run from the directory that holds tests/. If
        // the file does not open, nothing is thrown and the reply body is empty.
        std::ifstream in("tests/data/news/ActiveNews.json");
        std::stringstream text;
        text << in.rdbuf();
        api->replies = {{"OnPlayerLoggedIn", Ok(R"({"receivedRewards":{}})")},
                        {"FetchActiveNews", Ok(text.str())},
                        {"GetPlayerProfileCosmetics", Ok(R"([{"cosmeticID":"PR0002","typeOfCosmetic":3,"isEquipped":true,"isUnlocked":true}])")}};
    }
    WelcomePageModule* Page() {
        engine::GameObject* go = engine::GameObject::Create("Welcome");
        // Kept inactive while the template paths, containers and avatar image are filled in, then
        // switched on as a whole.
        go->SetActive(false);
        auto* page = go->AddComponent<WelcomePageModule>();
        page->promoContentIDAsset = {"identities/news/PromoContent"};
        page->dotIDAsset = {"identities/news/NewsDot"};
        page->newsContainerTransform = Add<engine::RectTransform>("Cards", &go->transform());
        page->dotsContainerTransform = Add<engine::RectTransform>("Dots", &go->transform());
        page->avatarImage = Add<engine::Image>("Avatar", &go->transform());
        go->SetActive(true);
        return page;
    }
    TableBackend* api = nullptr;
};

TEST_F(WelcomeNewsTest, TheTwoFixtureItemsBecomeTwoCardsWithTheirDotsAndTheEquippedAvatarIsShown) {
    WelcomePageModule* page = Page();
    page->Initialize();
    // The replies and the spawned cards need some frames to arrive; nothing is checked straight
    // after Initialize.
    for (int i = 0; i < 10; ++i) Frames(1);
    ASSERT_EQ(page->newsPanels.size(), 2u);
    // Panels are looked up by index, so their number is asserted before one is read.
    PromoContentEntity* first = page->newsPanels[0].promoContentEntity.get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->newsArticle.title, "Season two is here");
    EXPECT_EQ(first->newsItem.ImageUrl, "news/season-two.png");
    EXPECT_EQ(first->promoTitleText->text, "Season two is here");
    EXPECT_EQ(&first->gameObject().transform().parent()->gameObject(), &page->newsContainerTransform->gameObject());
    DotEntity* dot0 = page->newsPanels[0].dotEntity.get();
    DotEntity* dot1 = page->newsPanels[1].dotEntity.get();
    ASSERT_TRUE(dot0 && dot1);
    EXPECT_EQ(dot0->dotImage->color.a, dot0->selectedColor.a) << "card 0's dot selected";
    EXPECT_EQ(dot1->dotImage->color.a, dot1->unSelectedColor.a);
    EXPECT_EQ(page->newsIterator, 2);
    ASSERT_TRUE(backend::ItemDatabase::FetchProfileCosmeticsCache().avatarId);
    // The scripted reply has PR0002 equipped, so it must replace the default PR0001 in the cache.
    EXPECT_EQ(backend::ItemDatabase::FetchProfileCosmeticsCache().avatarId->itemId(), "PR0002");
    EXPECT_EQ(api->CallsOf("GetPlayerProfileCosmetics").size(), 1u);

    // The cache filled, a second opening asks for the cosmetics no more.
    page->Initialize();
    for (int i = 0; i < 10; ++i) Frames(1);
    EXPECT_EQ(api->CallsOf("GetPlayerProfileCosmetics").size(), 1u);
    // The news is fetched again on the second opening, from 1 call to 2, which shows that the page
    // did run again and that just the cosmetics request was spared.
    EXPECT_EQ(api->CallsOf("FetchActiveNews").size(), 2u);
}

}  // namespace menus_test
