// The social page over its authored templates: the friends tab from the lobby's list (dots,
// the invite only for an online friend), a row action reloading the list from the lobby with
// the waiting window in view above the tab, the request and blocked tabs keeping the
// backend's entries by their tags, a failed read showing the empty text, and the search
// window sending the id as typed.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "core/pooling.hpp"
#include "lobby_window_fixture.hpp"
#include "menu_pages_fixture.hpp"
#include "menus/social_page.hpp"
#include "menus/windows/common_windows.hpp"
#include "net/session/stormvale_network.hpp"

namespace menus_test {

using namespace quelmark;
using namespace quelmark::menus;
using Tag = LobbyServerResponseTags;
using Req = ClientLobbyRequestTags;
using testing_support::ScriptedLobby;

// The table backend with a scripted friend list and read-only user data, answered a frame later.
class SocialBackend : public TableBackend {
public:
    // GetFriendsList reads this and friendsFail when the answer runs, not when the call is made,
    // so a change before the next frame still counts.
    std::vector<backend::FriendInfo> friends;
    bool friendsFail = false;
    // A player id with no entry here gets a successful answer with empty Data, because the lookup
    // by operator[] adds an empty map.
    std::map<std::string, std::map<std::string, std::string>> userData;  // by player id
    std::vector<backend::GetUserDataRequest> dataRequests;

    void GetFriendsList(const backend::GetFriendsListRequest&, backend::SuccessCallback<backend::GetFriendsListResult> ok,
                        backend::ErrorCallback error) override {
        StartRoutine(Later([this, ok, error] {
            if (friendsFail) {
                backend::PlayFabError e;
                e.ErrorMessage = "friends unavailable";
                error(e);
                return;
            }
            backend::GetFriendsListResult r;
            r.Friends = friends;
            ok(r);
        }));
    }
    void GetUserReadOnlyData(const backend::GetUserDataRequest& request,
                             backend::SuccessCallback<backend::GetUserDataResult> ok, backend::ErrorCallback) override {
        // The request is recorded and the result filled at call time; only the callback waits a
        // frame. Changing userData afterwards therefore can't alter an answer already on its way,
        // unlike the friend list above.
        dataRequests.push_back(request);
        backend::GetUserDataResult r;
        for (const auto& [k, v] : userData[request.PlayFabId]) r.Data[k].Value = v;
        StartRoutine(Later([ok, r] { ok(r); }));
    }

private:
    // Taking f by value matters: the coroutine keeps its own copy across the suspension, while the
    // lambda passed by the caller is gone by the time the next frame resumes it.
    static engine::Routine Later(std::function<void()> f) {
        co_await engine::NextFrame{};
        f();
    }
};

// Joins the scripted lobby of the base fixture with a scripted backend, since the page reads
// accepted friends from the first and requests and blocks from the second.
class SocialPageTest : public LobbyWindowsTest {
protected:
    void SetUp() override {
        LobbyWindowsTest::SetUp();
        backend::RegisterBackendRecords();
        frontend::RegisterPageContainerTypes();
        RegisterSocialTypes();
        RegisterSocialPageTypes();
        api = backend::NetworkAPIManager::instance()->Initialize<SocialBackend>(nullptr);
        // These calls get an empty JSON object as a successful reply, so a test that presses a
        // button sees the path after success.
        for (const char* f : {"RemoveFriend", "AcceptFriendRequest", "BlockFriend", "UnBlockFriend", "SendFriendRequest"})
            api->replies[f] = Ok("{}");
        StormvaleNetwork::localPlayer().playerID = "P-me";
    }
    // The page comes back from the pool without being initialized. A test calls Initialize to land
    // on the friends tab, or opens another tab directly.
    SocialPageModule* Page() {
        IdentityPtr id = LoadAuthoredIdentity(engine::AssetReference{"identities/pages/SocialPage"}, "SocialPageTest", "page");
        auto* page = PoolingManager::GetFromPool<SocialPageModule>(id);
        return page;
    }
    static SvlFriendInfoPtr Friend(const char* id, FriendStatus status) {
        auto f = std::make_shared<SvlFriendInfo>();
        f->id = id;
        f->username = id;
        f->status = status;
        return f;
    }
    // The display name differs from the id, so a row's text shows which of the two it was built
    // from.
    static backend::FriendInfo Entry(const char* id, std::vector<std::string> tags) {
        backend::FriendInfo e;
        e.FriendPlayFabId = id;
        e.TitleDisplayName = std::string("Name of ") + id;
        e.Tags = std::move(tags);
        return e;
    }
    // Gives null both when no window is open and when the open one has another type, so one null
    // check covers both.
    template <class W>
    W* Shown(SocialPageModule* page) {
        return dynamic_cast<W*>(page->currentWindow.get());
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) Frames(1);
    }
    // Looks at the whole hierarchy, so a button that is on inside a hidden group counts as not
    // active. An unset reference counts as not active too.
    static bool Active(const engine::Ref<engine::Button>& b) { return b && b->gameObject().activeInHierarchy(); }

    SocialBackend* api = nullptr;
};

TEST_F(SocialPageTest, TheFriendsTabShowsTheLobbysFriendsAndARemovalReloadsThemWithTheWaitingWindowInView) {
    ASSERT_NE(ConnectOnline(), nullptr);
    // The list arrives before the page exists, so the tab has to build its first rows from what
    // the network layer already holds.
    ASSERT_TRUE(Deliver(ScriptedLobby::Records<SvlFriendInfo>(
        Tag::FriendListUpdate, {Friend("F-on", FriendStatus::Online), Friend("F-play", FriendStatus::Playing),
                                Friend("F-off", FriendStatus::Offline)})));
    SocialPageModule* page = Page();
    ASSERT_NE(page, nullptr);
    page->Initialize();
    auto* friends = Shown<SocialFriendsWindow>(page);
    ASSERT_NE(friends, nullptr);
    EXPECT_TRUE(friends->gameObject().activeInHierarchy());
    EXPECT_EQ(manager->activeWindow(), nullptr) << "a tab's window never takes the popups' slot";
    ASSERT_EQ(friends->friendEntities.size(), 3u);
    EXPECT_FALSE(friends->noFriendsText->activeSelf());
    // One row per friend in the order delivered, with red, green and blue as columns: online is
    // green, playing blue, offline red.
    const float expected[3][3] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
    for (size_t i = 0; i < 3; ++i) {
        PlayerFriendEntity* row = friends->friendEntities[i].get();
        EXPECT_EQ(row->alertDot->color.r, expected[i][0]);
        EXPECT_EQ(row->alertDot->color.g, expected[i][1]);
        EXPECT_EQ(row->alertDot->color.b, expected[i][2]);
        EXPECT_EQ(Active(row->inviteFriendButton), i == 0);
        EXPECT_EQ(&row->gameObject().transform().parent()->gameObject(), &friends->listTransform->gameObject());
    }
    // Compares addresses: currentTab points at the entry inside WindowTypes, not at a copy of it.
    EXPECT_EQ(page->currentTab, &page->WindowTypes.at(SocialWindowType::Friends));

    // Removing a friend: the backend, then the lobby's list again behind the waiting window.
    friends->friendEntities[2]->removeFriendButton->Press();
    // The pressed row has index 2, the offline friend, so the one recorded call must carry F-off.
    Run(3);
    auto removals = api->CallsOf("RemoveFriend");
    ASSERT_EQ(removals.size(), 1u);
    EXPECT_NE(removals[0].parameter.find("F-off"), std::string::npos) << removals[0].parameter;
    // The scripted lobby doesn't answer this request by itself. The waiting window therefore stays
    // up until the test delivers a new list, which gives time to look at it.
    ASSERT_TRUE(Until([&] { return lobby.Sent(Req::RefreshFriends).size() == 1; }));
    auto* waiting = dynamic_cast<WaitingWindowEntity*>(manager->activeWindow());
    ASSERT_NE(waiting, nullptr) << "the waiting window comes into view above the tab";
    ASSERT_TRUE(Deliver(ScriptedLobby::Records<SvlFriendInfo>(Tag::FriendListUpdate,
                                                              {Friend("F-on", FriendStatus::Online)})));
    // The same window object is refilled: the three old rows are replaced by the single new one,
    // not added to.
    EXPECT_EQ(friends->friendEntities.size(), 1u);
    EXPECT_FALSE(waiting->gameObject().activeSelf());

    // An empty list shows the empty text; a tab without a window does nothing.
    ASSERT_TRUE(Deliver(ScriptedLobby::Records<SvlFriendInfo>(Tag::FriendListUpdate, {})));
    EXPECT_TRUE(friends->friendEntities.empty());
    EXPECT_TRUE(friends->noFriendsText->activeSelf());
    page->RecentPlayers();
    EXPECT_EQ(page->currentWindow.get(), friends);
}

TEST_F(SocialPageTest, TheRequestAndBlockedTabsKeepTheBackendEntriesByTheirTags) {
    ASSERT_NE(ConnectOnline(), nullptr);
    // One entry per outcome: the first two belong on the request tab, the third on the blocked
    // tab, and the untagged one on neither.
    api->friends = {Entry("F-sent", {"Sender"}), Entry("F-got", {"Receiver"}), Entry("F-blocked", {"SenderBlocked"}),
                    Entry("F-none", {})};
    // Only F-got has data, so the F-sent row also covers a player whose user data comes back
    // empty.
    api->userData["F-got"] = {{"PlayerAvatar", "PR0002"}};
    SocialPageModule* page = Page();
    ASSERT_NE(page, nullptr);
    page->Initialize();
    SocialFriendsWindow* friends = Shown<SocialFriendsWindow>(page);
    ASSERT_NE(friends, nullptr);

    page->AddFriends();
    EXPECT_FALSE(friends->gameObject().activeSelf()) << "the previous tab's window closes";
    auto* requests = Shown<SocialAddFriendsWindow>(page);
    ASSERT_NE(requests, nullptr);
    EXPECT_NE(dynamic_cast<WaitingWindowEntity*>(manager->activeWindow()), nullptr);
    // The lobby refresh is sent once the backend's list has been handled, so waiting for it also
    // means that the rows are ready. Sent keeps counting through the test: 1 here, then 2, 3 and 4
    // for the later reloads.
    ASSERT_TRUE(Until([&] { return lobby.Sent(Req::RefreshFriends).size() == 1; }));
    // No lobby list is delivered here, so on this tab the window closes on the backend's answer,
    // whereas the friends tab holds it until the lobby replies.
    EXPECT_EQ(manager->activeWindow(), nullptr) << "the waiting window closed after the list";
    ASSERT_EQ(requests->friendEntities.size(), 2u);
    PlayerFriendEntity* sent = requests->friendEntities[0].get();
    PlayerFriendEntity* got = requests->friendEntities[1].get();
    // The noparse tags make the text component print a player's name literally, so markup in a
    // name has no effect.
    EXPECT_EQ(sent->playerName->text, "<noparse>Name of F-sent</noparse>");
    EXPECT_TRUE(Active(sent->cancelFriendButton));
    EXPECT_FALSE(Active(sent->acceptFriendButton));
    EXPECT_FALSE(Active(sent->blockFriendButton));
    EXPECT_TRUE(Active(got->acceptFriendButton));
    EXPECT_TRUE(Active(got->blockFriendButton));
    EXPECT_FALSE(got->alertDot->gameObject().activeSelf());
    // One read per listed row: the blocked and untagged entries are filtered out before any user
    // data is requested.
    ASSERT_EQ(api->dataRequests.size(), 2u);
    EXPECT_EQ(api->dataRequests[1].PlayFabId, "F-got");
    EXPECT_EQ(api->dataRequests[1].Keys, (std::vector<std::string>{"PlayerBanner", "PlayerAvatar"}));

    // Accepting reloads the list from the backend, then the lobby.
    got->acceptFriendButton->Press();
    ASSERT_TRUE(Until([&] { return lobby.Sent(Req::RefreshFriends).size() == 2; }));
    ASSERT_EQ(api->CallsOf("AcceptFriendRequest").size(), 1u);
    // The scripted list hasn't changed, so two rows again shows that the reload replaces the old
    // ones; appending would give four.
    EXPECT_EQ(requests->friendEntities.size(), 2u);

    page->BlockedPlayers();
    auto* blocked = Shown<SocialBlockedFriendsWindow>(page);
    ASSERT_NE(blocked, nullptr);
    ASSERT_TRUE(Until([&] { return lobby.Sent(Req::RefreshFriends).size() == 3; }));
    ASSERT_EQ(blocked->friendEntities.size(), 1u);
    EXPECT_TRUE(Active(blocked->friendEntities[0]->unblockFriendButton));
    EXPECT_FALSE(blocked->noFriendsText->activeSelf());

    // A failed read: logged, the list empty with its text.
    api->friendsFail = true;
    // Reloads the tab that is already open. The lobby refresh still follows a failed read, which
    // is why the count reaches 4.
    blocked->DisplayFriendRequests();
    ASSERT_TRUE(Until([&] { return lobby.Sent(Req::RefreshFriends).size() == 4; }));
    EXPECT_TRUE(blocked->friendEntities.empty());
    EXPECT_TRUE(blocked->noFriendsText->activeSelf());
}

TEST_F(SocialPageTest, TheSearchWindowSendsTheIdAsTypedAndEmptiesTheFieldOnSuccess) {
    // This test opens no lobby connection, and SearchPlayers works on a page that was never
    // initialized.
    SocialPageModule* page = Page();
    ASSERT_NE(page, nullptr);
    page->SearchPlayers();
    auto* search = Shown<SearchUsersWindowID>(page);
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->idText->text, "P-me");
    // The two inputs show that spaces are neither trimmed nor collapsed and that an empty id is
    // still sent.
    for (const char* typed : {" Ada 7 ", ""}) {
        SCOPED_TRACE(typed);
        search->searchField->SetText(typed);
        search->AddUser();
        Run(4);
        // Recorded calls pile up over both passes, so the last one belongs to this pass. Had the
        // empty id not been sent, the last would still be the first pass's text and the comparison
        // would fail.
        auto calls = api->CallsOf("SendFriendRequest");
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().parameter, nlohmann::json(typed).dump());
        EXPECT_EQ(search->searchField->text(), "");
    }
}

}  // namespace menus_test
