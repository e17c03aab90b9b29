// The reward-claim windows over their authored templates, and the 3D info window a ticket
// entry opens.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "menus/reward_pages_fixture.hpp"

using namespace quelmark;
using namespace quelmark::menus;

namespace {

// Adds builders for the two reward forms to the reward page fixture: login rewards are plain
// values, while progression rewards are passed by shared pointer.
class ClaimWindowsTest : public menus_test::RewardPagesTest {
protected:
    static RewardObject Reward(const char* item, int amount) {
        RewardObject r;
        r.itemID = item;
        r.amount = amount;
        r.rewardType = RewardType::Item;
        return r;
    }
    static std::shared_ptr<ProgressReward> Progress(const char* item, int amount) {
        auto r = std::make_shared<ProgressReward>();
        r->itemID = item;
        r->amount = amount;
        return r;
    }
    // The search includes inactive children and then filters on the tile's own flag. Tiles that a
    // refill has hidden are left out, but a stale one left active would raise the count.
    static std::vector<RewardDisplay*> VisibleTiles(const ClaimItemWindowEntity& w) {
        std::vector<RewardDisplay*> out;
        for (RewardDisplay* t : w.rewardsParent->GetComponentsInChildren<RewardDisplay>(true))
            if (t->gameObject().activeSelf()) out.push_back(t);
        return out;
    }
    int ClickSounds() const {
        int n = 0;
        // Each comparison adds 0 or 1, so the result is the number of one-shots with exactly this
        // event path.
        for (const auto& s : audio->oneShots()) n += s.eventPath == "event:/UIFX/WindowClick";
        return n;
    }
};

TEST_F(ClaimWindowsTest, RefillingWithThreeAfterTwoLeavesThreeTiles) {
    auto* w = frontend::WindowManager::SetupWindow<ProgressClaimItemWindow>(false, false);
    ASSERT_NE(w, nullptr);
    // The first fill makes two tiles, which the second fill has to reuse or replace.
    w->InitializeRewardsProgression({Progress("AR00", 1), Progress("PS00", 2)});
    w->Show(false);
    Frames(1);
    EXPECT_EQ(VisibleTiles(*w).size(), 2u);
    // Three tiles must be visible afterwards, not the five that adding to the old two would give.
    // Slot 1 also changes from PS00 with 2 to AR00 with 5, so a tile that kept its old data would
    // show the wrong count.
    w->InitializeRewardsProgression({Progress("SK001", 1), Progress("AR00", 5), Progress("PS00", 7)});
    Frames(1);
    std::vector<RewardDisplay*> tiles = VisibleTiles(*w);
    ASSERT_EQ(tiles.size(), 3u);
    // The rewards list follows the order of the argument, which is why the counts can be checked
    // by index.
    ASSERT_EQ(w->rewards.size(), 3u);
    EXPECT_EQ(w->rewards[1]->rewardCountText->text, "5");
    EXPECT_EQ(w->rewards[2]->rewardCountText->text, "7");
    // Tiles of a claim window are unclaimed and in a full-sized canvas.
    EXPECT_TRUE(w->rewards[0]->isInCanvas);
    EXPECT_FALSE(w->rewards[0]->collectedMask->activeSelf());
}

TEST_F(ClaimWindowsTest, ClaimPlaysTheClickAndDestroysTheWindowAndTheNextRewardGetsANewOne) {
    backend::LoginResponse login;
    // The key under which the rewards arrive decides which window opens. This one leads to the
    // daily window, and kBlackMarketKey in the next test to another type.
    login.receivedRewards[frontend::WindowManager::kDailyRewardKey] = {Reward("AR00", 1), Reward("PS00", 3)};
    manager->OnLoginRewardsReceived(login);
    Frames(1);
    auto* first = dynamic_cast<DailyRewardWindowEntity*>(manager->activeWindow());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->rewards.size(), 2u);
    // The claim may destroy the window and its tiles, after which the bare pointers must not be
    // used. A Ref can still be asked and gives null once its object is gone.
    engine::Ref<DailyRewardWindowEntity> firstRef(first);
    engine::Ref<RewardDisplay> tile(first->rewards[0].get());

    first->claimButton->onClick.Invoke();
    Frames(2);
    EXPECT_EQ(ClickSounds(), 1);
    // Destroyed through the pool: gone or parked inactive, with its tiles.
    EXPECT_TRUE(firstRef.get() == nullptr || !firstRef->gameObject().activeSelf());
    EXPECT_TRUE(tile.get() == nullptr || !tile->gameObject().activeSelf());
    // The same login is sent again. The new window must hold two active tiles' worth of rewards
    // whether its object is fresh or came back from the pool.
    manager->OnLoginRewardsReceived(login);
    Frames(1);
    auto* second = dynamic_cast<DailyRewardWindowEntity*>(manager->activeWindow());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->rewards.size(), 2u);
    EXPECT_TRUE(second->gameObject().activeSelf());
}

TEST_F(ClaimWindowsTest, BlackMarketFundOpensItsOwnWindow) {
    backend::LoginResponse login;
    login.receivedRewards[frontend::WindowManager::kBlackMarketKey] = {Reward("PS00", 250)};
    manager->OnLoginRewardsReceived(login);
    Frames(1);
    // The cast is the real check of the routing: a daily window in view would give null here.
    auto* w = dynamic_cast<ClaimBlackMarketRewardEntity*>(manager->activeWindow());
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->rewards.size(), 1u);
    EXPECT_EQ(w->rewards[0]->rewardCountText->text, "250");
}

TEST_F(ClaimWindowsTest, TicketEntryOpensTheInfoWindowWithItsPreviewAndMovesTheTurntable) {
    engine::GameObject* go = menus_test::Widget("Ticket", &pageCanvas->transform());
    auto* ticket = go->AddComponent<TicketInvItemEntity>();
    // The asset comes back as a more general pointer, and the cast gives null if items/AR00 is not
    // an ItemObject.
    ticket->previewItem = std::dynamic_pointer_cast<ItemObject>(backend::LoadItemAsset("items/AR00"));
    ASSERT_NE(ticket->previewItem, nullptr);
    // The window is made and closed beforehand so that its offset can be set. The click must then
    // bring back this same object, which the pointer comparison below confirms; a new window would
    // not have the offset.
    auto* window = frontend::WindowManager::SetupWindow<Simple3DWindowEntity>(false, false);
    ASSERT_NE(window, nullptr);
    window->spawnOffset = engine::Vector3{0, 0.5f, 0};
    window->Close(false);
    Frames(1);
    ticket->OnClick();
    // The preview is spawned over several frames. The window's contents are read after the spawn
    // ends, and the limit keeps a stuck spawn from looping for ever.
    RunUntil([] { return !frontend::PageContainer::IsSpawningObject(); }, 600);
    auto* shown = dynamic_cast<Simple3DWindowEntity*>(manager->activeWindow());
    ASSERT_EQ(shown, window);
    EXPECT_EQ(shown->titleText->text, ticket->previewItem->itemName());
    ASSERT_NE(shown->entityCache.get(), nullptr);
    // The start position is read after the spawn and before the turntable moves. In the frames
    // that follow, it must rise by the 0.5 set as the spawn offset.
    const engine::Vector3 before = turntable->transform().localPosition();
    Frames(20);
    EXPECT_NEAR(turntable->transform().localPosition().y, before.y + 0.5f, 1e-4f);
    // The starting state is read rather than assumed, so the test holds whether the panel begins
    // open or closed. Two clicks must lead back to it.
    const bool panel = shown->infoObject->activeSelf();
    shown->OnInfoClick();
    EXPECT_NE(shown->infoObject->activeSelf(), panel);
    shown->OnInfoClick();
    EXPECT_EQ(shown->infoObject->activeSelf(), panel);
    // Closing the window also takes its preview away, so the entity is followed through a Ref that
    // may become null.
    engine::Ref<Entity> preview(shown->entityCache.get());
    shown->Close(false);
    Frames(1);
    EXPECT_TRUE(preview.get() == nullptr || !preview->gameObject().activeSelf());
}

}  // namespace
