// The mission card (numbers in orange, progress, premium outline, reward tiles after its
// fade-in), the paged mission page (cards per page by width, dots, arrows; zero cards per page)
// and the tabbed page (tabs by mission length, starting on Daily).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/item_object.hpp"
#include "menus/menu_pages_fixture.hpp"
#include "frontend/localization_manager.hpp"
#include "menus/missions.hpp"

namespace {

using namespace quelmark;
using namespace quelmark::menus;
using menus_test::Add;
using menus_test::Widget;

// These tests drive the mission widgets against a fake client database: missions built by Mission
// go straight into a card, or into db->playerMissionsListCache, which the pages read. The fixture
// registers the types and loads the authored card and dot once per test. A page's cache and fields
// must be filled before Initialize, and frames must run before its cards are inspected. Checks on
// which cards are shown compare sorted mission ids, so they don't depend on spawn order. The goal
// in the default description is cut to a whole number, so 5.0 reads "Play 5 rounds".
PlayerMissionObject Mission(std::string id, float progress, float goal, MissionLength length = MissionLength::Daily) {
    PlayerMissionObject m;
    m.missionGUID = std::move(id);
    m.missionProgress = progress;
    m.missionProgressMax = goal;
    m.missionLength = length;
    m.missionDescription = "Play " + std::to_string(static_cast<int>(goal)) + " rounds";
    return m;
}

class MissionsTest : public menus_test::MenuPagesTest {
protected:
    void SetUp() override {
        MenuPagesTest::SetUp();
        RegisterMissionTypes();
        // The reward given to a card later carries this same id, "SG", so it names an item that
        // exists in the client database.
        auto gold = std::make_shared<ItemObjectBase>();
        gold->SetItemId("SG");
        gold->SetItemName("Storm Gold");
        db->globalClientDatabase.push_back(gold);
        cardId = LoadAuthoredIdentity(engine::AssetReference{"identities/menu/MissionCard"}, "MissionsTest", "card");
        dotId = LoadAuthoredIdentity(engine::AssetReference{"identities/menu/PagerDot"}, "MissionsTest", "dot");
        // A failed fatal assertion in SetUp makes gtest skip the test body, so no test runs with a
        // missing card or dot.
        ASSERT_TRUE(cardId && dotId);
    }
    // ASSERT macros return nothing and so can't be used in a function with a result. This one only
    // records the failure, and a caller must check the pointer before using it.
    MissionCardObject* Card() {
        auto* card = PoolingManager::GetFromPool<MissionCardObject>(cardId, true, false, false, nullptr);
        EXPECT_NE(card, nullptr);
        return card;
    }
    BattlePassMissionsPageModule* PagedPage(float width) {
        engine::GameObject* go = Widget("MissionsPage", nullptr);
        // The object stays inactive until each field below is wired, so nothing that activation
        // sets off can see a half-built page.
        go->SetActive(false);
        auto* page = go->AddComponent<BattlePassMissionsPageModule>();
        page->missionIdentityType = cardId;
        page->dotIdentityType = dotId;
        page->arrowButtonLeft = Add<engine::Button>("Left", &go->transform());
        page->arrowButtonRight = Add<engine::Button>("Right", &go->transform());
        page->missionContent = Add<engine::RectTransform>("Cards", &go->transform());
        // With both anchors on one point the parent's size plays no part, and sizeDelta alone
        // gives the area's width. That makes the width argument the one the page divides into
        // cards.
        page->missionContent->anchorMin = {0.5f, 0.5f};
        page->missionContent->anchorMax = {0.5f, 0.5f};
        page->missionContent->sizeDelta = {width, 300};
        page->dotContent = engine::Ref<engine::Transform>(&Widget("Dots", &go->transform())->transform());
        go->SetActive(true);
        return page;
    }
    // Empty references are skipped and the ids sorted, so a caller lists its expected ids in
    // alphabetical order whatever order the cards spawned in.
    static std::vector<std::string> CardIds(const std::vector<engine::Ref<MissionCardObject>>& cards) {
        std::vector<std::string> ids;
        for (const auto& c : cards)
            if (c) ids.push_back(c->playerMissionCache.missionGUID);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    IdentityPtr cardId, dotId;
};

TEST_F(MissionsTest, ACardShowsItsProgressWithOrangeNumbersAndItsRewardsAfterTheFadeIn) {
    MissionCardObject* card = Card();
    ASSERT_NE(card, nullptr);
    PlayerMissionObject m = Mission("M1", 3, 10);
    m.missionDescription = "Score 1000 points in 3 matches";
    RewardObject reward;
    reward.itemID = "SG";
    reward.amount = 50;
    // The same reward twice must give two tiles: equal rewards are not merged.
    m.rewards = {reward, reward};
    card->InitializeCard(m);
    EXPECT_EQ(card->missionDescriptionText->text,
              "Score <color=#FFA500>1000</color> points in <color=#FFA500>3</color> matches");
    EXPECT_EQ(card->missionSliderNumberText->text, "3 / 10");
    // The slider holds the share of the goal, 3 / 10 = 0.3, while the label keeps the raw numbers.
    EXPECT_FLOAT_EQ(card->missionProgressSlider->normalizedValue(), 0.3f);
    EXPECT_FALSE(card->missionPremiumOutline->activeSelf());
    EXPECT_TRUE(card->rewardTiles().empty()) << "no tiles before the fade-in ends";
    // The tiles come only when the fade-in ends, so the count is checked after enough frames for
    // it to finish.
    Frames(90);
    ASSERT_EQ(card->rewardTiles().size(), 2u);
    EXPECT_EQ(card->rewardTiles()[0]->rewardCountText->text, "50");
    EXPECT_EQ(card->rewardTiles()[0]->transform().parent(), card->missionRewardContent.get());

    // A key's text formatted with the goal; 2.5 reads 2.5; a premium card, then a reused plain one.
    PlayerMissionObject keyed = Mission("M2", 2.5f, 5);
    // Mission has already filled in "Play 5 rounds", so this also shows that a localization id
    // takes precedence over the plain description.
    keyed.descriptionLocalizationID = 342;
    keyed.premiumMission = true;
    card->InitializeCard(keyed);
    // The key's text with the goal in its place ("Report {0}" in English), numbers in orange.
    EXPECT_EQ(card->missionDescriptionText->text, ColourNumbers(frontend::LocalizationManager::QuickFetchFormatted(
                                                      342, std::vector<std::string>{"5"})));
    EXPECT_EQ(card->missionSliderNumberText->text, "2.5 / 5");
    EXPECT_TRUE(card->missionPremiumOutline->activeSelf());
    // The same card object is initialized a third time. The outline was on for M2, so
    // InitializeCard has to switch it off, not just on.
    card->InitializeCard(Mission("M3", 0, 1));
    EXPECT_FALSE(card->missionPremiumOutline->activeSelf());

    testing_support::LogCapture log;
    // A null entity must end in a logged error and a normal return, not a crash. The capture has
    // to exist before the call to catch the message.
    card->SpawnReward(nullptr, reward);
    EXPECT_TRUE(log.Contains("MissionCardObject: SpawnReward: Entity is null."));
}

TEST_F(MissionsTest, SevenMissionsIn1300UnitsArePagesOfThreeThreeAndOneWithThreeDots) {
    for (int i = 0; i < 7; ++i) db->playerMissionsListCache.push_back(Mission("M" + std::to_string(i), 0, 5));
    BattlePassMissionsPageModule* page = PagedPage(1300);
    page->Initialize();
    // Three cards fit across 1300 units, so seven missions split into 3 + 3 + 1, and each page
    // gets one dot.
    EXPECT_EQ(page->splitIndexBy, 3);
    ASSERT_EQ(page->playerMissionsListCache.size(), 3u);
    EXPECT_EQ(page->playerMissionsListCache[0].size(), 3u);
    EXPECT_EQ(page->playerMissionsListCache[1].size(), 3u);
    EXPECT_EQ(page->playerMissionsListCache[2].size(), 1u);
    EXPECT_EQ(page->dotsList.size(), 3u);
    EXPECT_EQ(page->dotContent->childCount(), 3u);
    EXPECT_FALSE(page->leftArrowShown());
    EXPECT_TRUE(page->rightArrowShown());
    Frames(5);
    EXPECT_EQ(CardIds(page->missionsCacheList), (std::vector<std::string>{"M0", "M1", "M2"}));
    // The colour is read from the dot itself, so restyling the authored dot doesn't break the
    // test.
    const engine::Color selected = page->dotsList[0]->selectedColor;
    EXPECT_EQ(page->dotsList[0]->dotImage->color, selected);

    // The button and the direct call each move one page, 0 to 1 to 2, with no frame between them.
    // Page 2 starts at mission 2 * 3 = 6, so only M6 may remain and no card of the page passed
    // over may linger.
    page->arrowButtonRight->onClick.Invoke();
    page->NextMissions();
    Frames(5);
    EXPECT_EQ(page->currentDotIndex, 2);
    EXPECT_EQ(CardIds(page->missionsCacheList), (std::vector<std::string>{"M6"}));
    EXPECT_TRUE(page->leftArrowShown());
    EXPECT_FALSE(page->rightArrowShown());
    // Counting over all the dots shows that the ones left behind lost the selected colour, not
    // merely that the new one gained it.
    int selectedDots = 0;
    for (const auto& d : page->dotsList) selectedDots += d->dotImage->color == selected ? 1 : 0;
    EXPECT_EQ(selectedDots, 1);
    page->NextMissions();  // clamped: the same page again
    EXPECT_EQ(page->currentDotIndex, 2);

    // Clear drops the dots and the arrow's listener but leaves currentDotIndex where it was.
    page->Clear();
    EXPECT_TRUE(page->dotsList.empty());
    page->arrowButtonRight->onClick.Invoke();  // no listener any more
    EXPECT_EQ(page->currentDotIndex, 2);
}

TEST_F(MissionsTest, OnePageOfTwoInAWideAreaAndZeroCardsPerPageAreSafe) {
    db->playerMissionsListCache = {Mission("A", 0, 1), Mission("B", 0, 1)};
    BattlePassMissionsPageModule* wide = PagedPage(5000);
    wide->Initialize();
    // 5000 units have room for more than the three cards that fit in 1300, so here the number of
    // missions is the limit, not the width.
    EXPECT_EQ(wide->splitIndexBy, 2);
    EXPECT_EQ(wide->dotsList.size(), 1u);
    EXPECT_FALSE(wide->leftArrowShown());
    EXPECT_FALSE(wide->rightArrowShown());

    // Narrower than one card, or no missions at all: an empty page, no dot, both arrows out.
    for (float width : {300.0f, 1300.0f}) {
        SCOPED_TRACE(width);
        // The two passes reach zero by different routes: at 300 the two missions are still there
        // but no card fits, while at 1300 cards would fit but there are no missions.
        if (width == 1300.0f) db->playerMissionsListCache.clear();
        BattlePassMissionsPageModule* page = PagedPage(width);
        page->Initialize();
        EXPECT_EQ(page->splitIndexBy, 0);
        EXPECT_TRUE(page->dotsList.empty());
        EXPECT_TRUE(page->playerMissionsListCache.empty());
        EXPECT_FALSE(page->leftArrowShown());
        EXPECT_FALSE(page->rightArrowShown());
        // With no pages there is no last page to clamp to, so both moves must leave the index at 0
        // and spawn nothing.
        page->NextMissions();
        page->PreviousMissions();
        Frames(3);
        EXPECT_TRUE(page->missionsCacheList.empty());
        EXPECT_EQ(page->currentDotIndex, 0);
    }
}

TEST_F(MissionsTest, TheTabbedPageStartsOnDailyAndLeavesOutMissionsWithoutALength) {
    // N1 has no length and sits between the daily missions, so dropping it must not disturb its
    // neighbours.
    db->playerMissionsListCache = {Mission("D1", 0, 1, MissionLength::Daily), Mission("N1", 0, 1, MissionLength::None),
                                   Mission("W1", 0, 1, MissionLength::Weekly), Mission("D2", 0, 1, MissionLength::Daily)};
    engine::GameObject* go = Widget("TabbedPage", nullptr);
    auto* page = go->AddComponent<SimpleMissionsPageModule>();
    page->missionIdentityType = cardId;
    page->missionContent = engine::Ref<engine::Transform>(&Widget("Cards", &go->transform())->transform());
    page->Initialize();
    Frames(10);
    // No tab has been chosen yet: Initialize alone selects Daily and spawns its cards.
    EXPECT_EQ(page->currentMissionLength, MissionLength::Daily);
    EXPECT_EQ(CardIds(page->missionsCacheList), (std::vector<std::string>{"D1", "D2"}));
    page->NewTab("Daily");  // the tab shown: nothing changes
    Frames(3);
    EXPECT_EQ(CardIds(page->missionsCacheList), (std::vector<std::string>{"D1", "D2"}));
    page->NewTab("Weekly");
    Frames(3);
    EXPECT_EQ(CardIds(page->missionsCacheList), std::vector<std::string>{"W1"});
    testing_support::LogCapture log;
    // The wrong case is logged and matches no length, while "Monthly" is a valid name that merely
    // has no missions. It therefore becomes the current tab with an empty list, and the log holds
    // only the one message.
    page->NewTab("weekly");  // names are exact
    page->NewTab("Monthly");
    Frames(3);
    EXPECT_EQ(page->currentMissionLength, MissionLength::Monthly);
    EXPECT_TRUE(page->missionsCacheList.empty());
    EXPECT_EQ(log.CountSubstring("No mission length is named 'weekly'"), 1);
    // N1 must be absent from each tab's cached list, not just from the cards on show.
    for (const auto& list : page->playerMissionCache)
        for (const auto& m : list.second) EXPECT_NE(m.missionGUID, "N1");
}

}  // namespace
