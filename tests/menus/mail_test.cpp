// The mailbox page, the envelope window and the mailing window against scripted "FetchMails",
// "ReadMail" and "ClaimMail" replies (three mails A, B, C, oldest first; B claimable).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/prefab.hpp"
#include "menus/reward_pages_fixture.hpp"

using namespace quelmark;
using namespace quelmark::menus;
using menus_test::MailsJson;
using menus_test::Ok;

namespace {

// Fixture for both mail views. Claiming changes what the next FetchMails returns, so a test sees
// the claimed state only if the code under test fetches the mails again.
class MailTest : public menus_test::RewardPagesTest {
protected:
    void SetUp() override {
        RewardPagesTest::SetUp();
        api->handlers["ClaimMail"] = [this](const menus_test::TableBackend::Call&) {
            api->replies["FetchMails"] = Ok(MailsJson(true, true));
        };
    }
    MailboxPageEntity* Page() { return Mailbox(); }
    static std::vector<std::string> Titles(const std::vector<engine::Ref<MailEnvelopePrompt>>& envelopes) {
        std::vector<std::string> out;
        for (const auto& e : envelopes) out.push_back(e->mailPromptHeader->text);
        return out;
    }
    // Both markers are checked, so an envelope showing both of them, or neither, does not count as
    // archived.
    static bool Archived(const MailEnvelopePrompt* e) { return e->archivedUI->activeSelf() && !e->unreadUI->activeSelf(); }
    // Hidden tiles stay under the parent for reuse, so the search includes them and only the
    // active ones are added up. activeSelf ignores the parents, so the count holds even in a
    // hidden window.
    static int ActiveTiles(engine::Transform* parent) {
        int n = 0;
        for (RewardDisplay* t : parent->GetComponentsInChildren<RewardDisplay>(true)) n += t->gameObject().activeSelf();
        return n;
    }
    static int ActiveEnvelopes(engine::Transform* parent) {
        int n = 0;
        for (MailEnvelopePrompt* e : parent->GetComponentsInChildren<MailEnvelopePrompt>(true)) n += e->gameObject().activeSelf();
        return n;
    }
    // Compares the whole recorded entry, so the text must match exactly. A waiting window without
    // text is recorded as the bare name and is not counted here.
    int WaitingWindowsWith(const std::string& text) const {
        return int(std::count(popups->calls().begin(), popups->calls().end(), "ShowWaitingWindow " + text));
    }
};

// The reply lists A, B, C and the page turns them round, so index 0 is C, 1 is B and 2 is A in the
// tests on this page. A mail is archived only when it is read and has nothing left to claim.
TEST_F(MailTest, MailboxListsNewestFirstWithTheArchivedRule) {
    MailboxPageEntity* page = Page();
    EXPECT_EQ(Titles(page->cachedPlayerMails), (std::vector<std::string>{"Patch notes", "Season gift", "Welcome"}));
    EXPECT_FALSE(Archived(page->cachedPlayerMails[0].get()));  // C unread
    EXPECT_FALSE(Archived(page->cachedPlayerMails[1].get()));  // B unread with rewards
    EXPECT_TRUE(Archived(page->cachedPlayerMails[2].get()));   // A read, nothing to claim
    EXPECT_EQ(page->cachedPlayerMails[2]->mailPromptHeader->color, page->cachedPlayerMails[2]->readColor);
    EXPECT_FALSE(page->NoMailText->activeSelf());
    EXPECT_EQ(WaitingWindowsWith("Fetching mails..."), 1);
}

TEST_F(MailTest, ReadButUnclaimedMailKeepsTheUnreadLookUntilClaimed) {
    MailboxPageEntity* page = Page();
    page->cachedPlayerMails[1]->promptButton->onClick.Invoke();
    Frames(3);
    EnvelopeWindowEntity* w = Envelope();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->mailPromptHeader->text, "Season gift");
    EXPECT_TRUE(w->claimButton->gameObject().activeSelf());
    EXPECT_EQ(ActiveTiles(&w->rewardContent->transform()), 2);
    EXPECT_TRUE(manager->blockingShown());
    ASSERT_EQ(api->CallsOf("ReadMail").size(), 1u);
    EXPECT_EQ(api->CallsOf("ReadMail")[0].parameter, "\"B\"");
    // Marking a mail as read runs in the background: the request goes out, but the player is not
    // held up by a waiting window.
    EXPECT_EQ(int(std::count(popups->calls().begin(), popups->calls().end(), "ShowWaitingWindow")), 0);
    // The mails have been fetched only once so far, so the flag was changed on the page's own
    // copy. The unclaimed rewards still keep the mail from looking archived.
    EXPECT_TRUE(page->mails()[1]->isRead);
    EXPECT_FALSE(MailLooksArchived(*page->mails()[1]));

    w->claimButton->onClick.Invoke();
    // The claim handler has changed the scripted list, and this second fetch brings it in. The
    // envelopes are rebuilt from it, so the page is read only after the list is back at three and
    // two more frames have run.
    RunUntil([this] { return api->CallsOf("FetchMails").size() == 2; }, 300);
    RunUntil([page] { return page->cachedPlayerMails.size() == 3; }, 300);
    Frames(2);
    ASSERT_EQ(api->CallsOf("ClaimMail").size(), 1u);
    EXPECT_EQ(api->CallsOf("ClaimMail")[0].parameter, "\"B\"");
    EXPECT_EQ(WaitingWindowsWith("Claiming rewards from Mail..."), 1);
    EXPECT_FALSE(w->claimButton->gameObject().activeSelf());
    EXPECT_TRUE(Archived(page->cachedPlayerMails[1].get()));
}

// Goes from B to A and back to B in one pooled window. Tiles left over from B would show up as
// more than 0 for A, and tiles added twice as more than 2 on the return.
TEST_F(MailTest, MailWithoutRewardsOffersNoClaimAndAReusedEnvelopeWindowIsClean) {
    MailboxPageEntity* page = Page();
    page->cachedPlayerMails[1]->promptButton->onClick.Invoke();  // B: claimable, two tiles
    Frames(2);
    EnvelopeWindowEntity* first = Envelope();
    ASSERT_NE(first, nullptr);
    first->closeButton->onClick.Invoke();
    Frames(2);
    page->cachedPlayerMails[2]->promptButton->onClick.Invoke();  // A: read, no rewards
    Frames(2);
    EnvelopeWindowEntity* second = Envelope();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second, first);  // the pool hands the same window out again
    EXPECT_EQ(second->mailPromptHeader->text, "Welcome");
    EXPECT_FALSE(second->claimButton->gameObject().activeSelf());
    EXPECT_EQ(ActiveTiles(&second->rewardContent->transform()), 0);
    second->closeButton->onClick.Invoke();
    Frames(2);
    page->cachedPlayerMails[1]->promptButton->onClick.Invoke();  // B again
    Frames(2);
    EnvelopeWindowEntity* third = Envelope();
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(third->claimButton->gameObject().activeSelf());
    EXPECT_EQ(ActiveTiles(&third->rewardContent->transform()), 2);
}

TEST_F(MailTest, ClaimedMailShowsCollectedTilesWithoutClaim) {
    // Set before Page(), because the page fetches its mails while it is being opened.
    api->replies["FetchMails"] = Ok(MailsJson(true, true));
    MailboxPageEntity* page = Page();
    page->cachedPlayerMails[1]->promptButton->onClick.Invoke();
    Frames(2);
    EnvelopeWindowEntity* w = Envelope();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->claimButton->gameObject().activeSelf());
    // The tiles are shown in the envelope window, but the page keeps the list of them.
    ASSERT_EQ(page->cachedRewardDisplays.size(), 2u);
    EXPECT_TRUE(page->cachedRewardDisplays[0]->collectedMask->activeSelf());
}

// Opens the window the way the menu does, through its button component, and then picks it from the
// window manager's cache. Returns null when none was created.
MailingWindow* OpenMailingWindow() {
    engine::GameObject* go = engine::GameObject::Create("MailButton");
    go->AddComponent<MailButtonMenu>()->OpenMailWindow();
    auto windows = frontend::WindowManager::CachedWindows<MailingWindow>();
    return windows.empty() ? nullptr : windows.front();
}

TEST_F(MailTest, MailingWindowShowsTheNewestAndKeepsTheSelectionAcrossAClaim) {
    MailingWindow* w = OpenMailingWindow();
    ASSERT_NE(w, nullptr);
    // The selection stays empty until the mails have arrived, so a filled id is the sign that the
    // list is ready.
    RunUntil([w] { return !w->selectedMailId.empty(); }, 300);
    Frames(2);
    EXPECT_EQ(w->selectedMailId, "C");
    EXPECT_EQ(w->mailPromptHeader->text, "Patch notes");
    EXPECT_EQ(api->CallsOf("ReadMail").size(), 1u);
    // A is read: archived column; B and C in the unread column.
    EXPECT_EQ(ActiveEnvelopes(w->archivedContent.get()), 1);
    // C still stands in the unread column although showing it has already sent its ReadMail: the
    // columns follow the list as it was fetched.
    EXPECT_EQ(ActiveEnvelopes(w->unreadContent.get()), 2);
    // C has no rewards: the claim button does nothing.
    w->claimButton->onClick.Invoke();
    Frames(2);
    EXPECT_TRUE(api->CallsOf("ClaimMail").empty());

    w->cachedPlayerMails[1]->promptButton->onClick.Invoke();  // B
    Frames(2);
    EXPECT_EQ(w->selectedMailId, "B");
    EXPECT_EQ(ActiveTiles(w->mailRewardsContent.get()), 2);
    w->claimButton->onClick.Invoke();
    RunUntil([this] { return api->CallsOf("FetchMails").size() == 2; }, 300);
    Frames(4);
    // The rebuilt list has C first again, so without keeping the id the window would jump from B
    // back to C.
    EXPECT_EQ(w->selectedMailId, "B");
    EXPECT_EQ(w->mailPromptHeader->text, "Season gift");
    ASSERT_EQ(w->cachedRewardDisplays.size(), 2u);
    EXPECT_TRUE(w->cachedRewardDisplays[0]->collectedMask->activeSelf());
    EXPECT_EQ(ActiveTiles(w->mailRewardsContent.get()), 2);
    // Taken before the second press, so the check below shows that a claimed mail sends no further
    // request.
    const size_t claims = api->CallsOf("ClaimMail").size();
    w->claimButton->onClick.Invoke();
    Frames(2);
    EXPECT_EQ(api->CallsOf("ClaimMail").size(), claims);
    // ReadMail goes out whenever a mail is shown.
    EXPECT_EQ(api->CallsOf("ReadMail").size(), 3u);
}

TEST_F(MailTest, OpeningTheMailingWindowAgainShowsTheNewListsFirstMail) {
    MailingWindow* w = OpenMailingWindow();
    ASSERT_NE(w, nullptr);
    RunUntil([w] { return !w->selectedMailId.empty(); }, 300);
    w->cachedPlayerMails[2]->promptButton->onClick.Invoke();
    EXPECT_EQ(w->selectedMailId, "A");
    w->Close(true);
    Frames(1);
    // Closing has to clear the selection; otherwise the next opening would come back to A, and the
    // wait below would end before the new list arrived.
    EXPECT_TRUE(w->selectedMailId.empty());
    std::string mails = MailsJson();
    // Inserted just before the closing bracket, with a leading comma because the array already has
    // entries. Being last in the reply makes D the newest.
    mails.insert(mails.size() - 1, R"(,{"id":"D","title":"Newest","content":"Fresh.","rewards":[],"isClaimed":false,"isRead":false})");
    api->replies["FetchMails"] = Ok(mails);
    MailingWindow* again = OpenMailingWindow();
    ASSERT_EQ(again, w);  // kept for reuse
    RunUntil([w] { return !w->selectedMailId.empty(); }, 300);
    EXPECT_EQ(w->selectedMailId, "D");
    EXPECT_EQ(w->cachedPlayerMails.size(), 4u);
}

TEST_F(MailTest, EmptyMailboxShowsNothingAndSaysSo) {
    testing_support::LogCapture logs;
    api->replies["FetchMails"] = Ok("[]");
    MailingWindow* w = OpenMailingWindow();
    ASSERT_NE(w, nullptr);
    // No mail will ever be selected here, so there is no condition to wait for and a fixed number
    // of frames is run.
    Frames(10);
    EXPECT_TRUE(logs.Contains("The mail tried to preview was null"));
    EXPECT_TRUE(w->cachedPlayerMails.empty());
    // The first tap brings up the unread column and the second the archived one, with the other
    // hidden each time. This has to work without any mails.
    w->OnHeaderTap();
    EXPECT_TRUE(w->unreadColumn->gameObject().activeSelf());
    EXPECT_FALSE(w->archivedColumn->gameObject().activeSelf());
    w->OnHeaderTap();
    EXPECT_FALSE(w->unreadColumn->gameObject().activeSelf());
    EXPECT_TRUE(w->archivedColumn->gameObject().activeSelf());
}

}  // namespace

namespace {

// Uses the page prefab itself, so it also covers the references set in the asset. The page is
// created directly here, which is why Initialize has to be called by hand.
TEST_F(MailTest, TheAuthoredMailboxPageListsTheMails) {
    auto prefab = engine::LoadAssetNow<engine::Prefab>("prefabs/pages/MailboxPage");
    ASSERT_NE(prefab, nullptr);
    engine::GameObject* go = engine::Instantiate(*prefab, &container->spawnPageTransform->transform());
    auto* page = go->GetComponent<MailboxPageEntity>();
    ASSERT_NE(page, nullptr);
    page->Initialize();
    RunUntil([page] { return page->cachedPlayerMails.size() == 3; }, 300);
    EXPECT_EQ(Titles(page->cachedPlayerMails), (std::vector<std::string>{"Patch notes", "Season gift", "Welcome"}));
    EXPECT_FALSE(page->NoMailText->activeSelf());
    // The envelopes stand in the page's list (a list given as its rectangle was no list at all).
    ASSERT_NE(page->mailContent.get(), nullptr);
    EXPECT_EQ(page->mailContent->gameObject().GetName(), "Mails");
    // Each envelope must be a direct child of the list, or the list could not lay it out.
    for (const auto& e : page->cachedPlayerMails) EXPECT_EQ(e->transform().parent(), page->mailContent.get());
}

}  // namespace
