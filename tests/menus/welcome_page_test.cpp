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

TEST(NewsCarouselTest, TheNearestCardRoundsHalvesToTheEvenCard) {
    // Three cards sit at 0, 0.5 and 1; five at 0, 0.25, 0.5, 0.75 and 1.
    EXPECT_EQ(ClosestNewsIndex(0.75f, 3), 2) << "halfway between 1 and 2";
    EXPECT_EQ(ClosestNewsIndex(0.25f, 3), 0) << "halfway between 0 and 1";
    EXPECT_EQ(ClosestNewsIndex(0.375f, 5), 2) << "halfway between 1 and 2";
    EXPECT_EQ(ClosestNewsIndex(0.625f, 5), 2) << "halfway between 2 and 3";
    EXPECT_EQ(ClosestNewsIndex(0.4f, 4), 1);
    EXPECT_EQ(ClosestNewsIndex(1.7f, 4), 3);
    EXPECT_EQ(ClosestNewsIndex(-0.2f, 4), 0);
    EXPECT_EQ(ClosestNewsIndex(0.8f, 1), 0);
    EXPECT_EQ(NewsPosition(0, 1), 0.0f);
    EXPECT_FLOAT_EQ(NewsPosition(2, 4), 2.0f / 3.0f);
}

TEST(NewsCarouselTest, ANewsBodyIsItsJsonObjectOrOneError) {
    NewsItem item;
    EXPECT_TRUE(ParseNewsItem(R"({"Body":"Season two","ImageUrl":"news/s2.png"})", item));
    EXPECT_EQ(item.Body, "Season two");
    EXPECT_EQ(item.ImageUrl, "news/s2.png");
    for (const char* bad : {"plain text", "[1,2]", R"({"Body":3})"}) EXPECT_FALSE(ParseNewsItem(bad, item)) << bad;
}

class WelcomePageTest : public testing_support::EngineTest {
protected:
    WelcomePageModule* Page(int cards) {
        auto* page = engine::GameObject::Create("Welcome")->AddComponent<WelcomePageModule>();
        for (int i = 0; i < cards; ++i) {
            auto* dot = engine::GameObject::Create("Dot")->AddComponent<DotEntity>();
            dot->dotImage = engine::Ref<engine::Image>(dot->gameObject().AddComponent<engine::Image>());
            page->newsPanels[i] = WelcomePageModule::NewsPanel{{}, engine::Ref<DotEntity>(dot)};
        }
        return page;
    }
    NewsScrollRectSnap* Carousel(WelcomePageModule* page) {
        engine::GameObject* go = engine::GameObject::Create("Carousel");
        auto* snap = go->AddComponent<NewsScrollRectSnap>();
        snap->welcomePageModule = engine::Ref<WelcomePageModule>(page);
        return snap;
    }
};

TEST_F(WelcomePageTest, OneCardStaysOnCardZeroAndMoreAdvanceEveryFiveSecondsAndWrap) {
    NewsScrollRectSnap* one = Carousel(Page(1));
    Frames(330);  // 5.5 s
    EXPECT_EQ(one->currentIndex, 0);
    EXPECT_EQ(one->targetPosition, 0.0f);

    WelcomePageModule* page = Page(3);
    NewsScrollRectSnap* three = Carousel(page);
    Frames(306);
    EXPECT_EQ(three->currentIndex, 1);
    EXPECT_FLOAT_EQ(three->targetPosition, 0.5f);
    EXPECT_EQ(page->newsPanels[1].dotEntity->dotImage->color.a, page->newsPanels[1].dotEntity->selectedColor.a);
    EXPECT_EQ(page->newsPanels[0].dotEntity->dotImage->color.a, page->newsPanels[0].dotEntity->unSelectedColor.a);
    Frames(600);
    EXPECT_EQ(three->currentIndex, 0) << "after the last card, the first";
    // A drag holds the timer.
    engine::PointerEventData e;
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
    page->OnLoggedIn(backend::LoginResponse{});
    Frames(240);
    EXPECT_EQ(announced, 0);
    backend::LoginResponse reply;
    reply.receivedRewards["daily"] = std::vector<RewardObject>(1);
    page->OnLoggedIn(reply);
    Frames(174);  // 2.9 s
    EXPECT_EQ(announced, 0);
    Frames(12);
    EXPECT_EQ(announced, 1);
}

TEST_F(WelcomePageTest, AnImageKeyWithALineBreakIsRefusedBeforeAnyRequest) {
    EXPECT_FALSE(backend::NetworkAPIManager::ImageKeyFitsAHeader("news/a.png\r\nX-Evil: 1"));
    EXPECT_FALSE(backend::NetworkAPIManager::ImageKeyFitsAHeader("news\t"));
    EXPECT_TRUE(backend::NetworkAPIManager::ImageKeyFitsAHeader("news/\xC3\xA9t\xC3\xA9.png"));
    log.Clear();
    int called = 0;
    backend::NetworkAPIManager::LoadImageFromAssetServer(backend::ImageCategory::News, "news/a.png\r\nX-Evil: 1",
                                                         [&](std::shared_ptr<engine::Sprite>) { ++called; });
    Frames(5);
    EXPECT_EQ(log.CountSubstring("The image key holds control characters"), 1);
    EXPECT_EQ(called, 0);
}

}  // namespace menus_test
