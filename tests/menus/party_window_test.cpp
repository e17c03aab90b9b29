// The party window and the avatar/banner picker over their authored templates: the slots
// showing the other members (the kick for the host of a party of three, the refresh only in a
// party), a friend-list answer during the members tab closing the waiting window (mended) and
// leaving the rows, the picker listing one type, cancel restoring the card, a confirm without
// a tap sending nothing, a confirmed avatar cached and told to the lobby, a refused one restored.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backend/item_assets.hpp"
#include "backend/item_database.hpp"
#include "backend/item_database_manager.hpp"
#include "core/pooling.hpp"
#include "lobby_window_fixture.hpp"
#include "menu_pages_fixture.hpp"
#include "menus/multiplayer_page.hpp"
#include "menus/party_window.hpp"
#include "menus/profile_window.hpp"
#include "menus/windows/common_windows.hpp"
#include "menus/windows/popup_windows.hpp"
#include "net/session/stormvale_network.hpp"

namespace menus_test {

using namespace quelmark;
using namespace quelmark::menus;
using frontend::WindowManager;
using Tag = LobbyServerResponseTags;
using Req = ClientLobbyRequestTags;
using testing_support::ScriptedLobby;

// Runs the party, profile and cosmetic windows against a scripted lobby and a table backend at
// once, since a confirmed avatar passes through both. The local player is P-me throughout, and the
// item database starts empty, so a test lists just the cosmetics it has loaded itself.
class PartyWindowTest : public LobbyWindowsTest {
protected:
    void SetUp() override {
        LobbyWindowsTest::SetUp();
        backend::RegisterBackendRecords();
        backend::RegisterItemModel();
        frontend::RegisterPageContainerTypes();
        RegisterPlayPageTypes();
        RegisterItemDisplayTypes();
        // The templates are entered under the windows' class names before a test asks for a
        // window; the profile card opens the picker from the same table.
        for (const char* w : {"PartyWindowEntity", "ProfileWindowEntity", "CosmeticWindowEntity"})
            manager->windows[w] =
                LoadAuthoredIdentity(engine::AssetReference{std::string("identities/party/") + w}, "PartyWindowTest", w);
        api = backend::NetworkAPIManager::instance()->Initialize<TableBackend>(nullptr);
        // The slots leave out the local player, so this id has to match the P-me in the parties
        // built below.
        StormvaleNetwork::localPlayer().playerID = "P-me";
        db = std::make_shared<backend::ItemDatabase>();
        backend::ItemDatabaseManager::instance()->SetDatabase(db);
        popups = RegisterPopupWindows();
    }
    void TearDown() override {
        popups.Release();
        // The cosmetics cache is static and would hand one test's avatar to the next.
        backend::ItemDatabase::CacheProfileCosmetics({});
        LobbyWindowsTest::TearDown();
    }
    static SvlFriendInfoPtr Friend(const char* id) {
        auto f = std::make_shared<SvlFriendInfo>();
        f->id = id;
        f->username = id;
        f->status = FriendStatus::Online;
        return f;
    }
    // Returns null when the asset doesn't load or isn't a profile cosmetic, and then adds nothing
    // to the database. Tests assert the result before relying on it.
    std::shared_ptr<backend::ProfileCosmeticObject> Cosmetic(const char* id) {
        auto c = std::dynamic_pointer_cast<backend::ProfileCosmeticObject>(backend::LoadItemAsset(std::string("items/") + id));
        if (c) db->profileCosmeticClientDatabase.push_back(c);
        return c;
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) Frames(1);
    }

    TableBackend* api = nullptr;
    std::shared_ptr<backend::ItemDatabase> db;
    engine::ServiceToken popups;
};

TEST_F(PartyWindowTest, TheSlotsShowTheOtherMembersWithTheHostsKickAndTheRefreshOnlyInAParty) {
    auto* window = WindowManager::SetupWindow<PartyWindowEntity>(true, false);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->inviteButtons.size(), 4u);
    struct Case {
        std::vector<std::string> party;
        std::string host;
        std::vector<std::string> slots;  // member per slot, "" for an empty one
        bool kick, refresh;
    };
    // The slots fill without gaps: P-me stands between P-2 and P-3, and P-3 still takes the second
    // slot. A party holding just P-me has no filled slot but does get the refresh button. The last
    // two cases differ in the host alone, so the kick button shown in the third has to disappear
    // again in the fourth.
    const Case cases[] = {{{}, "", {"", "", "", ""}, false, false},
                          {{"P-me"}, "P-me", {"", "", "", ""}, false, true},
                          {{"P-2", "P-me", "P-3"}, "P-me", {"P-2", "P-3", "", ""}, true, true},
                          {{"P-2", "P-me", "P-3"}, "P-2", {"P-2", "P-3", "", ""}, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.party.size());
        // Being in no party is a null pointer here, not a party without players.
        if (c.party.empty())
            net->party = nullptr;
        else
            Party(c.party, c.host);
        // The same window is shown again for every case, so anything left from the case before
        // would fail the checks.
        window->Show(false);
        for (size_t i = 0; i < 4; ++i) {
            PartyInviteButton* slot = window->inviteButtons[i].get();
            const bool filled = !c.slots[i].empty();
            EXPECT_EQ(slot->partyMemberInfoTab->activeSelf(), filled) << i;
            EXPECT_EQ(slot->addPartyMemberTab->activeSelf(), !filled) << i;
            if (filled) {
                EXPECT_EQ(slot->partyMember->playerID, c.slots[i]);
                EXPECT_EQ(slot->kickPartyMemberTab->activeSelf(), c.kick);
            }
        }
        EXPECT_EQ(window->RefreshButtonGo->activeSelf(), c.refresh);
    }
    // The slots follow the party's messages while shown.
    Party({"P-me"}, "P-me");
    // The player is added to the party before the window is told, as the slots show the party's
    // members. P-9 lands in slot 0 although P-me is first in the party.
    auto joined = std::make_shared<LobbyPlayer>();
    joined->playerID = "P-9";
    net->party->players.push_back(joined);
    window->PlayerJoinedParty(joined, nullptr);
    EXPECT_EQ(window->inviteButtons[0]->partyMember, joined);
    window->Close(false);
}

TEST_F(PartyWindowTest, AFriendListAnswerDuringTheMembersTabClosesTheWaitingWindowAndLeavesTheRows) {
    ASSERT_NE(ConnectOnline(), nullptr);
    // The friends arrive before the window exists, so its rows have to come from the stored list.
    ASSERT_TRUE(Deliver(ScriptedLobby::Records<SvlFriendInfo>(Tag::FriendListUpdate, {Friend("F-1"), Friend("F-2")})));
    auto* window = WindowManager::SetupWindow<PartyWindowEntity>(true, false);
    ASSERT_NE(window, nullptr);
    window->Show(false);
    window->SwitchToPartyInviteTab();
    ASSERT_EQ(window->friendEntities.size(), 2u);
    EXPECT_EQ(&window->friendEntities[0]->gameObject().transform().parent()->gameObject(),
              &window->inviteTransformTab->gameObject());

    // Going back to the members tab keeps the two rows, which is what lets the later check tell an
    // untouched list from a rebuilt one.
    window->SwitchToPartyMenuTab();
    window->RequestNewFriendList();
    ASSERT_TRUE(Until([&] { return lobby.Sent(Req::RefreshFriends).size() == 1; }));
    auto waiting = WindowManager::CachedWindows<WaitingWindowEntity>();
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_TRUE(waiting[0]->gameObject().activeSelf());
    // The answer holds three friends instead of two, so a rebuild of the rows during the members
    // tab would change their number.
    ASSERT_TRUE(Deliver(ScriptedLobby::Records<SvlFriendInfo>(Tag::FriendListUpdate,
                                                              {Friend("F-1"), Friend("F-2"), Friend("F-3")})));
    EXPECT_FALSE(waiting[0]->gameObject().activeSelf()) << "closed by the answer (mended)";
    EXPECT_EQ(window->friendEntities.size(), 2u) << "the rows stay as they were";

    // The invite tab shows the new list; closing removes the rows and the listener.
    window->SwitchToPartyInviteTab();
    EXPECT_EQ(window->friendEntities.size(), 3u);
    window->Close(false);
    EXPECT_TRUE(window->friendEntities.empty());
    // A late answer after closing must not bring rows back, which would happen if the window were
    // still listening.
    ASSERT_TRUE(Deliver(ScriptedLobby::Records<SvlFriendInfo>(Tag::FriendListUpdate, {Friend("F-1")})));
    EXPECT_TRUE(window->friendEntities.empty());
}

TEST_F(PartyWindowTest, ThePickerListsOneTypeAndCancelRestoresTheCardAfterSeveralTaps) {
    // PR0001 and PR0002 are the avatars, and the third is the one entry the banner picker lists
    // further down. All three are loaded so that a picker ignoring the type would show three rows.
    ASSERT_TRUE(Cosmetic("PR0001") && Cosmetic("PR0002") && Cosmetic("PR0003"));
    auto* card = WindowManager::SetupWindow<ProfileWindowEntity>(true, false);
    ASSERT_NE(card, nullptr);
    // A sprite made for this test can be recognised by its pointer when cancel puts it back.
    auto original = std::make_shared<engine::Sprite>();
    card->avatarIcon->sprite = original;
    card->AvatarButton();
    auto pickers = WindowManager::CachedWindows<CosmeticWindowEntity>();
    EXPECT_TRUE(pickers.empty()) << "the picker is never cached";
    // As the picker isn't in the cache, the active window is the way to reach it.
    auto* picker = dynamic_cast<CosmeticWindowEntity*>(manager->activeWindow());
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(manager->blockingShown()) << "always blocking";
    // Rows are added one per frame, so three frames are enough for the two avatars.
    Run(3);
    ASSERT_EQ(picker->cosmeticEntities.size(), 2u) << "the two avatars, one per frame";
    EXPECT_EQ(picker->cosmeticEntities[1]->cosmeticObject->itemId(), "PR0002");
    // The lock doesn't stop a preview: the loop below taps this same row and expects the card to
    // change.
    EXPECT_TRUE(picker->cosmeticEntities[0]->locked->activeSelf());
    // Going 1, 0, 1 moves the selection away and back. Cancel must then return to the sprite from
    // before the first tap, not to the preview before the last one. A new marker each time keeps
    // an earlier preview from passing for the current one.
    for (int index : {1, 0, 1}) {
        auto marker = std::make_shared<engine::Sprite>();
        picker->cosmeticEntities[index]->itemImage->sprite = marker;
        picker->cosmeticEntities[index]->itemButton->Press();
        EXPECT_EQ(card->avatarIcon->sprite, marker) << "previewed on the card";
        EXPECT_EQ(picker->selectedCosmeticIndex, index);
    }
    EXPECT_FALSE(picker->cosmeticEntities[0]->selected->activeSelf()) << "the previous selection unmarked";
    // A tracked reference, because the picker may be destroyed after Cancel and the raw pointer
    // couldn't be asked about that.
    engine::Ref<CosmeticWindowEntity> alive(picker);
    picker->Cancel();
    EXPECT_EQ(card->avatarIcon->sprite, original);
    Run(1);
    // alive() is tested first, so a destroyed window is never dereferenced.
    EXPECT_FALSE(alive.alive() && alive->gameObject().activeSelf()) << "closed and destroyed";
    EXPECT_TRUE(api->calls.empty() || api->CallsOf("SetUserAvatar").empty());

    // A confirm without a tap closes without a request.
    card->BannerButton();
    auto* banners = dynamic_cast<CosmeticWindowEntity*>(manager->activeWindow());
    ASSERT_NE(banners, nullptr);
    Run(3);
    EXPECT_EQ(banners->cosmeticEntities.size(), 1u);
    // No row has been tapped, so there is no selection to send, and the window closes without a
    // request.
    banners->Confirm();
    Run(3);
    EXPECT_TRUE(api->CallsOf("SetUserBanner").empty());
    EXPECT_EQ(manager->activeWindow(), nullptr);
}

TEST_F(PartyWindowTest, AConfirmedAvatarIsCachedAndToldToTheLobbyAndARefusedOneRestoresTheCache) {
    ASSERT_NE(ConnectOnline(), nullptr);
    auto first = Cosmetic("PR0001");
    auto second = Cosmetic("PR0002");
    ASSERT_TRUE(first && second);
    // The pair holds the avatar and then the banner; there is no banner here.
    backend::ItemDatabase::CacheProfileCosmetics({first, nullptr});
    auto* card = WindowManager::SetupWindow<ProfileWindowEntity>(true, false);
    ASSERT_NE(card, nullptr);
    api->replies["SetUserAvatar"] = Ok("\"ok\"");
    // Used for both the accepted and the refused attempt. Row 1 is PR0002, which differs from the
    // cached PR0001.
    auto pick = [&] {
        card->AvatarButton();
        auto* picker = dynamic_cast<CosmeticWindowEntity*>(manager->activeWindow());
        EXPECT_NE(picker, nullptr);
        Run(3);
        picker->cosmeticEntities[1]->itemButton->Press();
        picker->Confirm();
    };
    pick();
    // The lobby's message is awaited before the backend call and the cache are checked, since the
    // request has to travel to the scripted server.
    ASSERT_TRUE(Until([&] { return lobby.Sent(Req::UpdateAvatar).size() == 1; }));
    ASSERT_EQ(api->CallsOf("SetUserAvatar").size(), 1u);
    // The parameter is a bare JSON string, so the quotes belong to it.
    EXPECT_EQ(api->CallsOf("SetUserAvatar")[0].parameter, "\"PR0002\"");
    EXPECT_EQ(backend::ItemDatabase::FetchProfileCosmeticsCache().avatarId, second);

    // After the first pick the cache holds PR0002. Setting it back to PR0001 makes a restored
    // avatar distinguishable from the refused one.
    backend::ItemDatabase::CacheProfileCosmetics({first, nullptr});
    api->replies["SetUserAvatar"] = Refused("no such avatar");
    // Clears what was logged so far, so that the count of 1 below belongs to the refused attempt.
    log.Clear();
    pick();
    Run(5);
    // The backend's error window first; the card is restored once it has closed (3 s).
    ASSERT_NE(manager->activeWindow(), nullptr);
    EXPECT_STREQ(manager->activeWindow()->windowClassName(), "PlayFabErrorWindow");
    // At 60 frames a second, 190 frames are a little over the three seconds for which the error
    // window stays.
    Run(190);
    EXPECT_EQ(log.CountSubstring("Couldn't set the avatar"), 1);
    EXPECT_EQ(backend::ItemDatabase::FetchProfileCosmeticsCache().avatarId, first);
    EXPECT_EQ(card->avatarIcon->sprite, CosmeticSprite(first));
    // The count runs from the start of the test: the accepted avatar made it 1, and the refused
    // one must not add to it.
    EXPECT_EQ(lobby.Sent(Req::UpdateAvatar).size(), 1u);
}

}  // namespace menus_test

namespace menus_test {

TEST_F(PartyWindowTest, AnInvitationAcceptedThroughItsToastShowsTheHostInThePartyWindowsSlot) {
    quelmark::Party party;
    party.SetPartyID("party-9");
    for (const char* id : {"P-host", "P-me"}) {
        auto p = std::make_shared<LobbyPlayer>();
        p->playerID = id;
        // The conversion to std::string compares the text; two char pointers would be compared by
        // address.
        p->playerName = id == std::string("P-host") ? "Eve" : "Me";
        party.players.push_back(p);
    }
    party.UpdateHost("P-host");
    // Sets the lobby's answer in advance: when the join request arrives, it replies with this
    // party.
    lobby.On(Req::JoinParty, {ScriptedLobby::Response(Tag::JoinedParty, party)});
    ASSERT_NE(ConnectOnline(), nullptr);
    auto* window = WindowManager::SetupWindow<PartyWindowEntity>(true, false);
    ASSERT_NE(window, nullptr);
    // The window is already open when the invitation comes, so the slot has to be filled by the
    // join message and not by showing the window.
    window->Show(false);
    EXPECT_TRUE(window->inviteButtons[0]->addPartyMemberTab->activeSelf());

    quelmark::Invite invite;
    invite.senderID = "P-host";
    invite.senderName = "Eve";
    invite.receiverID = "P-me";
    invite.partyID = "party-9";
    ASSERT_TRUE(Deliver(ScriptedLobby::Response(Tag::InvitedToParty, invite)));
    auto toasts = WindowManager::CachedWindows<NotificationAcceptDeclineWindowEntity>();
    ASSERT_EQ(toasts.size(), 1u);
    toasts.front()->confirmButton->Press();
    // The party is null until the lobby has answered, so the pointer is tested before its id.
    ASSERT_TRUE(Until([&] { return net->party && net->party->partyID == "party-9"; }));
    PartyInviteButton* slot = window->inviteButtons[0].get();
    ASSERT_NE(slot->partyMember, nullptr);
    EXPECT_EQ(slot->partyMember->playerID, "P-host");
    // The noparse tag makes the text component show a player's name literally, even if the name
    // contains markup.
    EXPECT_EQ(slot->partyMemberNameText->text, "<noparse>Eve</noparse>");
    EXPECT_FALSE(slot->kickPartyMemberTab->activeSelf()) << "not the host";
    // Of the two members one is the local player, so the second slot stays free.
    EXPECT_TRUE(window->inviteButtons[1]->addPartyMemberTab->activeSelf());
    EXPECT_TRUE(window->RefreshButtonGo->activeSelf());
}

}  // namespace menus_test
