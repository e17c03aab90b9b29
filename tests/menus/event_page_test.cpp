// The limited-events page against scripted "GetEventsForPlayer", "ClaimEventTier" and
// "PurchaseEventPremium" replies: the bar mapping, the build with its check marks and bounces,
// free then premium claims, the premium offer, the date texts, the cache and tier order.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/prefab.hpp"
#include "menus/reward_pages_fixture.hpp"
#include "menus/windows/common_windows.hpp"

using namespace quelmark;
using namespace quelmark::menus;
using menus_test::EventListJson;
using menus_test::Ok;

namespace {

// Adds short names for the inherited helpers. Page gives a page that the test initialises itself,
// while Built gives one whose event is already on show.
class EventPageTest : public menus_test::RewardPagesTest {
protected:
    EventPageModule* Page() { return EventPage(); }
    EventPageModule* Built() { return BuiltEventPage(); }
    void Tap(EventPageModule* page, int tier) { TapTier(page, tier); }
    // The cast gives null when another kind of window, or none, is active, so callers assert on
    // the result before they read its texts.
    quelmark::menus::SimpleModalWindow* Modal() const {
        return dynamic_cast<quelmark::menus::SimpleModalWindow*>(manager->activeWindow());
    }
};

// Sets the points alone and keeps the order given, even when it is not ascending; tests that need
// ids or names fill them in afterwards.
std::vector<backend::LimitedEventTier> Tiers(std::initializer_list<int> points) {
    std::vector<backend::LimitedEventTier> out;
    for (int p : points) {
        backend::LimitedEventTier t;
        t.pointsRequired = p;
        out.push_back(t);
    }
    return out;
}

// With three tiers each one covers a third of the bar, however many points it spans. 50 is half of
// the first tier: 1/6. 300 is halfway from 200 to 400: 2/3 + 1/6 = 5/6. Values below zero and
// beyond the last tier are clamped to the ends.
TEST(EventBarTest, EachTierOwnsAnEqualShare) {
    const auto tiers = Tiers({100, 200, 400});
    struct Case {
        int points;
        float position;
    };
    for (const Case& c : {Case{0, 0.0f}, Case{-5, 0.0f}, Case{50, 1.0f / 6}, Case{100, 1.0f / 3}, Case{200, 2.0f / 3},
                          Case{300, 5.0f / 6}, Case{400, 1.0f}, Case{900, 1.0f}})
        EXPECT_NEAR(EventProgressToBarPosition(tiers, c.points), c.position, 1e-5f) << c.points;
    // Without tiers there is no share to divide by, and the position is 0 whatever the points.
    EXPECT_EQ(EventProgressToBarPosition({}, 50), 0.0f);
}

// All three Chinese settings share one format; German stands for the languages that get the month
// first along with English. A default DateTime is the first day of year 1 and still prints with
// padded digits.
TEST(EventDateTest, ChineseReadsYearFirstOthersMonthFirst) {
    const DateTime start = *backend::ParseDateText("2026-12-20T00:00:00Z");
    const DateTime end = *backend::ParseDateText("2027-01-10T00:00:00Z");
    for (engine::SystemLanguage l : {engine::SystemLanguage::Chinese, engine::SystemLanguage::ChineseSimplified,
                                     engine::SystemLanguage::ChineseTraditional})
        EXPECT_EQ(EventDateRangeText(start, end, l), "2026/12/20 - 2027/01/10");
    EXPECT_EQ(EventDateRangeText(start, end, engine::SystemLanguage::English), "12/20/2026 - 01/10/2027");
    EXPECT_EQ(EventDateRangeText(DateTime{}, DateTime{}, engine::SystemLanguage::German), "01/01/0001 - 01/01/0001");
}

// The tiers lie at 100, 200 and 400, so 300 points pass two marks and stop halfway to the third.
// That state shows in three places: the bar, the marks and the claim buttons.
TEST_F(EventPageTest, ThreeHundredPointsFillFiveSixthsBouncingTheFirstTwoMarks) {
    // Capturing starts before the build, because the bounces are logged while the bar fills.
    testing_support::LogCapture logs;
    EventPageModule* page = Built();
    EXPECT_EQ(page->eventName->text, "Winter Ops");
    EXPECT_EQ(page->date->text, "12/20/2026 - 01/10/2027");
    ASSERT_EQ(page->eventItemEntities.size(), 3u);
    EXPECT_EQ(page->eventItemEntities[0]->gameObject().GetName(), "EventItem_Recruit");
    EXPECT_NEAR(page->expProgressBar->value(), 5.0f / 6, 1e-4f);
    // The space after the number keeps index 1 from also matching a longer one such as 10.
    EXPECT_EQ(logs.CountSubstring("EventPageModule: Hit checkmark 0 "), 1);
    EXPECT_EQ(logs.CountSubstring("EventPageModule: Hit checkmark 1 "), 1);
    EXPECT_EQ(logs.CountSubstring("EventPageModule: Hit checkmark 2 "), 0);
    EXPECT_TRUE(logs.ContainsSubstring("EventPageModule: EXP animation complete. Final progress: 300"));
    // Check marks on the item centres, in tier order, above the bar.
    ASSERT_EQ(page->itemCenterPositions.size(), 3u);
    EXPECT_LT(page->itemCenterPositions[0], page->itemCenterPositions[1]);
    EXPECT_LT(page->itemCenterPositions[1], page->itemCenterPositions[2]);
    // The bar is exactly as wide as the distance to the last item's centre, so a full bar ends on
    // the last check mark.
    EXPECT_FLOAT_EQ(page->expProgressBar->GetComponent<engine::RectTransform>()->sizeDelta.x, page->itemCenterPositions[2]);
    EventCheckMarkEntity* third = page->GetCheckmark(2);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->gameObject().GetName(), "Checkmark_2");
    EXPECT_TRUE(third->unreached->activeSelf());
    EXPECT_TRUE(page->GetCheckmark(0)->unclaimed->activeSelf());
    // A tier can be claimed once its points are reached: the third needs 400 and stays disabled at
    // 300, while the first is open.
    EXPECT_FALSE(page->eventItemEntities[2]->claimButton->interactable());
    EXPECT_TRUE(page->eventItemEntities[0]->claimButton->interactable());
    EXPECT_TRUE(page->eventItemEntities[0]->isPremium);
    // The reply is cached.
    std::vector<backend::LimitedEventPlayer> cached;
    ASSERT_TRUE(backend::LimitedEventCache::TryLoad(cached));
    EXPECT_EQ(cached.size(), 1u);
}

// Follows one tier through its whole life: free claim, premium offer, purchase, premium claim.
// After the first claim and after the purchase the page fetches the events again, and the count of
// those requests tells the test how far it has come.
TEST_F(EventPageTest, FreeClaimThenPremiumOfferThenPremiumClaim) {
    EventPageModule* page = Built();
    // Plays the server's part: a claim changes what the next fetch returns. The free claim puts T1
    // in the first list; the premium one fills both lists and keeps the premium level at 1.
    api->handlers["ClaimEventTier"] = [this](const menus_test::TableBackend::Call& c) {
        if (c.parameter.find("\"Free\"") != std::string::npos)
            api->replies["GetEventsForPlayer"] = Ok(EventListJson(300, R"(["T1"])"));
        else
            api->replies["GetEventsForPlayer"] = Ok(EventListJson(300, R"(["T1"])", R"(["T1"])", 1));
    };
    api->replies["ClaimEventTier"] = Ok(menus_test::kTierOneFreeRewards);
    Tap(page, 0);
    // The first fetch belongs to the build, the second follows the claim.
    RunUntil([this] { return api->CallsOf("GetEventsForPlayer").size() >= 2; }, 300);
    ASSERT_EQ(api->CallsOf("ClaimEventTier").size(), 1u);
    EXPECT_EQ(api->CallsOf("ClaimEventTier")[0].parameter, R"({"EventId":"EV1","TierId":"T1","Track":"Free"})");
    auto* rewards = dynamic_cast<ProgressClaimItemWindow*>(manager->activeWindow());
    ASSERT_NE(rewards, nullptr);
    EXPECT_EQ(rewards->rewards.size(), 1u);
    rewards->claimButton->onClick.Invoke();
    // Three marks alone would prove nothing, since the old build had three as well; the claimed
    // tier shows that the refreshed event has arrived.
    RunUntil([page] { return page->eventCheckMarkEntities.size() == 3 && page->limitedEventPlayer->claimedTiers.size() == 1; }, 600);
    // Lets the rebuilt page finish its bar animation before its marks and buttons are read.
    Frames(120);
    // The mark follows the free track and so reads claimed, although the premium reward of the
    // same tier is still open and keeps the button enabled.
    EXPECT_TRUE(page->GetCheckmark(0)->claimed->activeSelf());
    EXPECT_TRUE(page->eventItemEntities[0]->claimButton->interactable());  // premium still open

    // No premium owned: the second tap offers the premium track.
    Tap(page, 0);
    quelmark::menus::SimpleModalWindow* offer = Modal();
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->titleText->text, "Unlock Premium Track");
    EXPECT_EQ(offer->descriptionText->text, "Purchase the premium track for 500 SG?");
    EXPECT_EQ(offer->confirmButtonText->text, "Buy");
    // The purchase raises the premium level to 1 but claims nothing, so T1's premium reward is
    // still there for the last tap.
    api->handlers["PurchaseEventPremium"] = [this](const menus_test::TableBackend::Call&) {
        api->replies["GetEventsForPlayer"] = Ok(EventListJson(300, R"(["T1"])", "[]", 1));
    };
    api->replies["PurchaseEventPremium"] = Ok("{}");
    offer->confirmButton->onClick.Invoke();
    RunUntil([this] { return api->CallsOf("GetEventsForPlayer").size() >= 3; }, 300);
    ASSERT_EQ(api->CallsOf("PurchaseEventPremium").size(), 1u);
    // This function takes the event id as a bare JSON string, quotes included, and not as an
    // object like the claims.
    EXPECT_EQ(api->CallsOf("PurchaseEventPremium")[0].parameter, "\"EV1\"");
    RunUntil([page] { return page->limitedEventPlayer->eventPremiumLevel == 1 && page->eventCheckMarkEntities.size() == 3; }, 600);
    Frames(120);
    // Once the premium track is owned, it cannot be bought a second time.
    EXPECT_FALSE(page->buyPremiumButton->interactable());
    // The same tap as before now claims instead of offering: the free reward is gone and the
    // premium level is 1.
    Tap(page, 0);
    RunUntil([this] { return api->CallsOf("ClaimEventTier").size() >= 2; }, 300);
    ASSERT_EQ(api->CallsOf("ClaimEventTier").size(), 2u);
    EXPECT_EQ(api->CallsOf("ClaimEventTier")[1].parameter, R"({"EventId":"EV1","TierId":"T1","Track":"Premium"})");
}

TEST_F(EventPageTest, EventWithoutPremiumTrackSaysSo) {
    api->replies["GetEventsForPlayer"] = Ok(EventListJson(300, "[]", "[]", 0, 0));
    EventPageModule* page = Built();
    EXPECT_FALSE(page->buyPremiumButton->interactable());
    // Called directly, because the disabled button offers no way to reach the prompt by a tap.
    page->PromptPurchasePremium();
    Frames(1);
    quelmark::menus::SimpleModalWindow* box = Modal();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->titleText->text, "Premium Unavailable");
    EXPECT_EQ(box->descriptionText->text, "This event does not have a premium track available.");
}

TEST_F(EventPageTest, PremiumOnlyTierShowsClaimedFromThePremiumTrack) {
    // Tier T2 made premium-only: its free reward becomes a premium one.
    std::string json = EventListJson(300, "[]", R"(["T2"])", 1);
    // Must match the fixture's JSON character for character. If it did not, find would return npos
    // and the replace below would throw std::out_of_range.
    const std::string freeT2 = R"({"isPremiumReward":false,"itemID":"PS00","amount":2,"rewardType":2})";
    json.replace(json.find(freeT2), freeT2.size(), R"({"isPremiumReward":true,"itemID":"PS00","amount":2,"rewardType":2})");
    api->replies["GetEventsForPlayer"] = Ok(json);
    EventPageModule* page = Built();
    // With no free reward left in T2, its mark reads the premium claims, which contain T2; nothing
    // remains to claim, so the button is off as well.
    EXPECT_TRUE(page->GetCheckmark(1)->claimed->activeSelf());
    EXPECT_FALSE(page->eventItemEntities[1]->claimButton->interactable());
    // A tier with free rewards still follows its free track.
    EXPECT_FALSE(page->GetCheckmark(0)->claimed->activeSelf());
}

TEST_F(EventPageTest, CachedEventShowsAtOnceAndTiersOutOfOrderAreSorted) {
    // Two events are cached and the first is expected on the page. Its tiers are stored as 400
    // then 100, so showing "A" before "B" takes a sort by points.
    std::vector<backend::LimitedEventPlayer> cached(2);
    cached[0].id = "OLD";
    cached[0].name = "Cached Ops";
    cached[0].progress = 50;
    cached[0].tiers = Tiers({400, 100});
    cached[0].tiers[0].id = "B";
    cached[0].tiers[0].name = "Late";
    cached[0].tiers[1].id = "A";
    cached[0].tiers[1].name = "Early";
    cached[1].name = "Second";
    backend::LimitedEventCache::Save(cached);
    // The request never gets a reply, so everything shown below must come from the cache.
    api->unanswered.push_back("GetEventsForPlayer");
    EventPageModule* page = Page();
    page->Initialize();
    // Read without running a frame: the cached event is applied inside Initialize.
    EXPECT_EQ(page->eventName->text, "Cached Ops");
    ASSERT_TRUE(page->limitedEventPlayer.has_value());
    EXPECT_EQ(page->limitedEventPlayer->tiers[0].id, "A");
    RunUntil([page] { return page->eventCheckMarkEntities.size() == 2; }, 600);
    ASSERT_EQ(page->eventItemEntities.size(), 2u);
    EXPECT_EQ(page->eventItemEntities[0]->tierData->id, "A");
    EXPECT_LT(page->itemCenterPositions[0], page->itemCenterPositions[1]);
}

// The second build starts before a single frame has passed, while the spawns of the first can
// still be pending. The ids starting with X and Y tell which build an item came from.
TEST_F(EventPageTest, RebuildDropsTheSpawnsOfTheBuildItReplaces) {
    EventPageModule* page = Page();
    backend::LimitedEventPlayer first;
    first.name = "First";
    first.progress = 100;
    first.tiers = Tiers({100, 200});
    first.tiers[0].id = "X1";
    first.tiers[1].id = "X2";
    page->ConstructEventContents(first);
    backend::LimitedEventPlayer second = first;
    second.name = "Second";
    second.tiers = Tiers({100, 200, 300});
    for (size_t i = 0; i < 3; ++i) second.tiers[i].id = "Y" + std::to_string(i);
    page->ConstructEventContents(second);
    RunUntil([page] { return page->eventCheckMarkEntities.size() == 3; }, 600);
    // Extra time for late spawns of the first build to turn up, which would spoil the counts
    // below.
    Frames(30);
    ASSERT_EQ(page->eventItemEntities.size(), 3u);
    for (auto& item : page->eventItemEntities) EXPECT_EQ(item->tierData->id.substr(0, 1), "Y");
    int active = 0;
    // Inactive children are searched too, and activeSelf adds 1 for each active one. Leftovers may
    // therefore remain as inactive objects, but exactly three items may be showing.
    for (auto* item : page->eventItemContainer->GetComponentsInChildren<EventPageItemEntity>(true)) active += item->gameObject().activeSelf();
    EXPECT_EQ(active, 3);
}

}  // namespace

namespace {

// Runs the page from its prefab instead of the fixture's hand-built one, so a reference left unset
// in the asset would show up here. The fixture's default reply supplies the same 300 points and
// the same 5/6.
TEST_F(EventPageTest, TheAuthoredPageShowsTheEvent) {
    auto prefab = engine::LoadAssetNow<engine::Prefab>("prefabs/pages/EventsPage");
    ASSERT_NE(prefab, nullptr);
    engine::GameObject* go = engine::Instantiate(*prefab, &container->spawnPageTransform->transform());
    auto* page = go->GetComponent<EventPageModule>();
    ASSERT_NE(page, nullptr);
    page->Initialize();
    RunUntil([page] { return page->eventCheckMarkEntities.size() == 3; }, 600);
    Frames(120);
    EXPECT_EQ(page->eventName->text, "Winter Ops");
    ASSERT_EQ(page->itemCenterPositions.size(), 3u);
    EXPECT_LT(page->itemCenterPositions[0], page->itemCenterPositions[2]);
    EXPECT_NEAR(page->expProgressBar->value(), 5.0f / 6, 1e-4f);
    EXPECT_TRUE(page->buyPremiumButton->interactable());
}

}  // namespace

namespace {

// 900 points are cut to the last tier's 400, in the bar and in the logged total, and all three
// marks are hit. With 0 points no mark is hit, yet the completion message still appears.
TEST_F(EventPageTest, ProgressBeyondTheLastTierFillsTheBarAndNoProgressSetsItAtOnce) {
    struct Case {
        int progress;
        float bar;
        int hits;
    };
    for (const Case& c : {Case{900, 1.0f, 3}, Case{0, 0.0f, 0}}) {
        SCOPED_TRACE(c.progress);
        // A new capture for each case makes the hit count start from zero.
        testing_support::LogCapture logs;
        api->replies["GetEventsForPlayer"] = Ok(EventListJson(c.progress));
        EventPageModule* page = Built();
        EXPECT_FLOAT_EQ(page->expProgressBar->value(), c.bar);
        EXPECT_EQ(logs.CountSubstring("EventPageModule: Hit checkmark "), c.hits);
        EXPECT_TRUE(logs.ContainsSubstring("EventPageModule: EXP animation complete. Final progress: " +
                                           std::to_string(std::min(c.progress, 400))));
        // Switches off the finished page, so it does not run alongside the one built for the next
        // case.
        page->gameObject().SetActive(false);
    }
}

TEST_F(EventPageTest, OnlyTheFirstEventIsShownAndBothAreCached) {
    std::string second = menus_test::LimitedEventJson();
    // The lengths 5 and 10 are those of the quoted id and of "Winter Ops". Each replace changes
    // the first occurrence and leaves the rest of the event as it was.
    second.replace(second.find("\"EV1\""), 5, "\"EV2\"");
    second.replace(second.find("Winter Ops"), 10, "Spring Ops");
    api->replies["GetEventsForPlayer"] = Ok("[" + menus_test::LimitedEventJson() + "," + second + "]");
    EventPageModule* page = Built();
    EXPECT_EQ(page->eventName->text, "Winter Ops");
    std::vector<backend::LimitedEventPlayer> cached;
    ASSERT_TRUE(backend::LimitedEventCache::TryLoad(cached));
    ASSERT_EQ(cached.size(), 2u);
    EXPECT_EQ(cached[1].name, "Spring Ops");
}

// An empty list is a valid reply, not a failure: the page logs it and holds no event.
TEST_F(EventPageTest, NoEventsLeavesThePageAndSaysSo) {
    testing_support::LogCapture logs;
    api->replies["GetEventsForPlayer"] = Ok("[]");
    EventPageModule* page = Page();
    page->Initialize();
    Frames(10);
    EXPECT_TRUE(logs.Contains("EventPageModule: No events found for player."));
    EXPECT_FALSE(page->limitedEventPlayer.has_value());
    EXPECT_EQ(page->GetItemCenterPosition(0), 0.0f);
    // With no items the upper bound is 0 - 1, so the range prints as "0-" followed by "-1"; the
    // look-up itself returns 0.
    EXPECT_TRUE(logs.Contains("EventPageModule: Invalid item index 0. Valid range is 0--1"));
}

}  // namespace
