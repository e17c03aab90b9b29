// One player's session on scripted backend replies and a hand-built match result with
// progression: after the match the progression page's bar reaches the result's XP with its
// level-up and the rewards window is claimed; back in the menu a case is opened from its
// inventory entry to its reveal, a limited-event tier is claimed on its free track, and a
// mail's rewards are claimed. Every request goes out with its parameter record and the pages
// show only the backend's answers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menus/after_match_fixture.hpp"
#include "menus/reward_pages_fixture.hpp"

using namespace quelmark;
using namespace quelmark::menus;
using menus_test::EventListJson;
using menus_test::MailsJson;
using menus_test::Ok;

namespace {

// The after-match package first (its scene brings its own page container), then the menu's.
class RewardClaimsFlowTest : public menus_test::RewardPagesOn<menus_test::AfterMatchTest> {};

TEST_F(RewardClaimsFlowTest, TheProgressionLevelsUpThenTheRewardsWindowACaseAnEventTierAndAMailAreClaimed) {
    testing_support::LogCapture logs;

    // ---- after the match: the bar with its level-up, the missions, the rewards window claimed
    ProgressClaimItemWindow* rewards = PlayTheProgressionToTheRewardsWindow({"AR00", "PS00"});
    ASSERT_NE(rewards, nullptr);
    ASSERT_EQ(rewards->rewards.size(), 2u);
    EXPECT_EQ(rewards->rewards[0]->rewardCountText->text, "100");
    const size_t clicks = audio->oneShots().size();
    rewards->claimButton->onClick.Invoke();
    Frames(2);
    EXPECT_EQ(RewardsWindow(), nullptr) << "claimed: the window is gone";
    ASSERT_GT(audio->oneShots().size(), clicks);
    EXPECT_EQ(audio->oneShots()[clicks].eventPath, "event:/UIFX/WindowClick");
    loads.clear();
    Container()->GetBackToMenu();
    ASSERT_EQ(loads.size(), 1u);
    ASSERT_NE(loads[0], nullptr);
    EXPECT_EQ(loads[0]->name, "Menu");
    UnloadAfterMatchScene();
    BuildContainer();

    // ---- the case, from the inventory entry to the reveal
    api->replies["OpenCase"] = Ok(R"({"itemId":"SK001","supportedItems":["TestRifle"]})");
    CaseInventoryEntity* entry = CaseEntry();
    ASSERT_NE(entry, nullptr);
    entry->invItemButton->onClick.Invoke();
    Frames(1);
    ConfirmationWindowEntity* confirm = Confirmation();
    ASSERT_NE(confirm, nullptr);
    confirm->Confirm();
    auto boxes = [this] {
        LootBoxWindow* found = nullptr;
        for (LootBoxWindow* w : engine::FindObjectsOfType<LootBoxWindow>(false)) found = w;
        return found;
    };
    RunUntil([&] { return boxes() && boxes()->itemPrepared; }, 600);
    LootBoxWindow* box = boxes();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(api->CallsOf("OpenCase").size(), 1u);
    EXPECT_EQ(api->CallsOf("OpenCase")[0].parameter, "\"CA001\"");
    EXPECT_EQ(api->CallsOf("GetPlayerInventory").size(), 1u);
    ASSERT_EQ(box->pooledEntities.size(), 2u);
    Tap(box);
    Tap(box);
    Tap(box);
    EXPECT_TRUE(box->crateDone);
    Frames(90);
    EXPECT_TRUE(box->backButton->activeSelf());
    box->Close(false);
    Frames(2);

    // ---- the event tier, on its free track
    api->handlers["ClaimEventTier"] = [this](const menus_test::TableBackend::Call&) {
        api->replies["GetEventsForPlayer"] = Ok(EventListJson(300, R"(["T1"])"));
    };
    api->replies["ClaimEventTier"] = Ok(menus_test::kTierOneFreeRewards);
    EventPageModule* page = BuiltEventPage();
    EXPECT_NEAR(page->expProgressBar->value(), 5.0f / 6, 1e-4f);
    TapTier(page, 0);
    RunUntil([this] { return api->CallsOf("GetEventsForPlayer").size() >= 2; }, 300);
    ASSERT_EQ(api->CallsOf("ClaimEventTier").size(), 1u);
    EXPECT_EQ(api->CallsOf("ClaimEventTier")[0].parameter, R"({"EventId":"EV1","TierId":"T1","Track":"Free"})");
    auto* granted = dynamic_cast<ProgressClaimItemWindow*>(manager->activeWindow());
    ASSERT_NE(granted, nullptr);
    ASSERT_EQ(granted->rewards.size(), 1u);
    EXPECT_EQ(granted->rewards[0]->rewardCountText->text, "1");
    granted->claimButton->onClick.Invoke();
    RunUntil([page] { return page->limitedEventPlayer->claimedTiers.size() == 1 && page->eventCheckMarkEntities.size() == 3; }, 600);
    Frames(120);
    EXPECT_TRUE(page->GetCheckmark(0)->claimed->activeSelf());

    // ---- the mail
    api->handlers["ClaimMail"] = [this](const menus_test::TableBackend::Call&) {
        api->replies["FetchMails"] = Ok(MailsJson(true, true));
    };
    MailboxPageEntity* mailbox = Mailbox();
    ASSERT_EQ(mailbox->cachedPlayerMails.size(), 3u);
    mailbox->cachedPlayerMails[1]->promptButton->onClick.Invoke();
    Frames(2);
    EnvelopeWindowEntity* envelope = Envelope();
    ASSERT_NE(envelope, nullptr);
    EXPECT_EQ(envelope->mailPromptHeader->text, "Season gift");
    envelope->claimButton->onClick.Invoke();
    RunUntil([this] { return api->CallsOf("FetchMails").size() >= 2; }, 300);
    RunUntil([mailbox] { return mailbox->cachedPlayerMails.size() == 3; }, 300);
    Frames(2);
    ASSERT_EQ(api->CallsOf("ClaimMail").size(), 1u);
    EXPECT_EQ(api->CallsOf("ClaimMail")[0].parameter, "\"B\"");
    EXPECT_EQ(api->CallsOf("ReadMail")[0].parameter, "\"B\"");
    EXPECT_FALSE(envelope->claimButton->gameObject().activeSelf());
    EXPECT_TRUE(mailbox->cachedPlayerMails[1]->archivedUI->activeSelf());

    // No backend error along the way; the one error is the progression page leaving the
    // finished match with no lobby connection (this session has none).
    EXPECT_TRUE(ErrorWindows().empty());
    EXPECT_EQ(logs.messages(engine::LogType::Error), std::vector<std::string>{"You aren't connected to the server!"});
}

}  // namespace
