// The social rows and party slots over objects made in code: the status dots and the invite
// button, invite-sent for 2 s, the tag filters and each tag's buttons, the party slots' kick.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/transform.hpp"
#include "menus/social.hpp"
#include "net/session/stormvale_network.hpp"
#include "net/support/scripted_lobby.hpp"

namespace menus_test {

using namespace quelmark;
using namespace quelmark::menus;

// The two filters depend on the tags alone, so no row, page or lobby is needed here.
TEST(SocialTagsTest, EachListKeepsTheEntriesOfItsTags) {
    struct Case {
        std::vector<std::string> tags;
        bool request, blocked;
    };
    // Naming Case on the first element lets the list's type be deduced; the others can then be
    // bare braces. The last two cases show that no tag and an unrelated tag are kept by neither
    // list.
    for (const Case& c : {Case{{"Sender"}, true, false}, {{"Receiver"}, true, false}, {{"SenderBlocked"}, false, true},
                          {{}, false, false}, {{"Friend"}, false, false}}) {
        SCOPED_TRACE(c.tags.empty() ? "none" : c.tags[0]);
        EXPECT_EQ(ListedAsRequest(c.tags), c.request);
        EXPECT_EQ(ListedAsBlocked(c.tags), c.blocked);
    }
}

class SocialRowTest : public testing_support::LobbyTest {
protected:
    // A row with every group and button as its own object.
    PlayerFriendEntity* Row() {
        // The references are filled in after the component is added, so they are ready only once
        // Row returns; SetupFriendPreview must come after that.
        engine::GameObject* go = engine::GameObject::Create("Row");
        auto* row = go->AddComponent<PlayerFriendEntity>();
        // Every part hangs directly under the row, and the buttons are not inside their groups. A
        // check of a button's own active flag is thus independent of whether its group is shown.
        auto child = [&](const char* name) {
            engine::GameObject* o = engine::GameObject::Create(name);
            o->transform().SetParent(&go->transform(), false);
            return o;
        };
        // Groups start hidden, so one found active was turned on by the row. Buttons start active,
        // so one found hidden was turned off by it.
        auto group = [&](const char* name) {
            engine::GameObject* o = child(name);
            o->SetActive(false);
            return engine::Ref<engine::GameObject>(o);
        };
        auto button = [&](const char* name) { return engine::Ref<engine::Button>(child(name)->AddComponent<engine::Button>()); };
        row->playerName = engine::Ref<engine::Text>(child("Name")->AddComponent<engine::Text>());
        row->alertDot = engine::Ref<engine::Image>(child("Dot")->AddComponent<engine::Image>());
        row->friendRequestButtons = group("Requests");
        row->unblockRequestButtons = group("Unblock");
        row->friendButtons = group("Friend");
        row->acceptFriendButton = button("Accept");
        row->cancelFriendButton = button("Cancel");
        row->blockFriendButton = button("BlockRequest");
        row->unblockFriendButton = button("UnblockButton");
        row->inviteFriendButton = button("Invite");
        row->inviteSentButton = button("InviteSent");
        row->removeFriendButton = button("Remove");
        row->blockButton = button("Block");
        return row;
    }
    // The name contains markup on purpose, to show that the row wraps it in noparse and leaves the
    // tags as typed.
    static SvlFriendInfo Friend(FriendStatus status) {
        SvlFriendInfo f;
        f.id = "F-1";
        f.username = "<i>Ada</i>";
        f.status = status;
        return f;
    }
};

TEST_F(SocialRowTest, TheDotIsRedGreenOrBlueAndOnlyAnOnlineFriendCanBeInvited) {
    struct Case {
        FriendStatus status;
        engine::Color colour;
        bool invite;
    };
    for (const Case& c : {Case{FriendStatus::Offline, {1, 0, 0, 1}, false}, {FriendStatus::Online, {0, 1, 0, 1}, true},
                          {FriendStatus::Playing, {0, 0, 1, 1}, false}}) {
        SCOPED_TRACE(int(c.status));
        // A new row for each status, so nothing left by the previous case can satisfy a check.
        PlayerFriendEntity* row = Row();
        row->SetupFriendPreview(Friend(c.status));
        EXPECT_TRUE(row->alertDot->gameObject().activeSelf());
        EXPECT_EQ(row->alertDot->color.r, c.colour.r);
        EXPECT_EQ(row->alertDot->color.g, c.colour.g);
        EXPECT_EQ(row->alertDot->color.b, c.colour.b);
        EXPECT_TRUE(row->friendButtons->activeSelf());
        EXPECT_EQ(row->inviteFriendButton->gameObject().activeSelf(), c.invite);
        EXPECT_EQ(row->playerName->text, "<noparse><i>Ada</i></noparse>");
    }
}

TEST_F(SocialRowTest, AnInviteShowsInviteSentForTwoSeconds) {
    PlayerFriendEntity* row = Row();
    row->SetupFriendPreview(Friend(FriendStatus::Online));
    // The swap to the invite-sent button happens within the press itself; no frame runs before the
    // two checks.
    row->inviteFriendButton->Press();
    EXPECT_FALSE(row->inviteFriendButton->gameObject().activeSelf());
    EXPECT_TRUE(row->inviteSentButton->gameObject().activeSelf());
    Frames(114);  // 1.9 s
    EXPECT_TRUE(row->inviteSentButton->gameObject().activeSelf());
    // 114 + 12 = 126 frames, or 2.1 s at 60 frames a second. The two checks sit 0.1 s either side
    // of the 2 s limit, so neither depends on the exact frame of the switch.
    Frames(12);
    EXPECT_TRUE(row->inviteFriendButton->gameObject().activeSelf());
    EXPECT_FALSE(row->inviteSentButton->gameObject().activeSelf());
}

TEST_F(SocialRowTest, ARequestRowsButtonsFollowItsTags) {
    PlayerFriendEntity* sent = Row();
    // The second argument selects the request or blocked layout: the tags, not the status, decide
    // which group and buttons appear.
    sent->SetupFriendPreview(Friend(FriendStatus::None), {"Sender"});
    EXPECT_FALSE(sent->alertDot->gameObject().activeSelf()) << "backend entries have no status dot";
    EXPECT_TRUE(sent->friendRequestButtons->activeSelf());
    EXPECT_TRUE(sent->cancelFriendButton->gameObject().activeSelf());
    EXPECT_FALSE(sent->acceptFriendButton->gameObject().activeSelf());
    EXPECT_FALSE(sent->blockFriendButton->gameObject().activeSelf());
    // Exactly one listener means that one press sends one action; a second would send it twice.
    EXPECT_EQ(sent->cancelFriendButton->onClick.listenerCount(), 1);

    PlayerFriendEntity* received = Row();
    received->SetupFriendPreview(Friend(FriendStatus::None), {"Receiver"});
    EXPECT_TRUE(received->acceptFriendButton->gameObject().activeSelf());
    EXPECT_TRUE(received->blockFriendButton->gameObject().activeSelf());
    EXPECT_EQ(received->acceptFriendButton->onClick.listenerCount(), 1);
    EXPECT_EQ(received->blockFriendButton->onClick.listenerCount(), 1);

    PlayerFriendEntity* blocked = Row();
    blocked->SetupFriendPreview(Friend(FriendStatus::None), {"SenderBlocked"});
    // The blocked row uses its own group, so the request group has to stay hidden even though both
    // layouts come from the same call.
    EXPECT_TRUE(blocked->unblockRequestButtons->activeSelf());
    EXPECT_FALSE(blocked->friendRequestButtons->activeSelf());
    EXPECT_EQ(blocked->unblockFriendButton->onClick.listenerCount(), 1);

    // Back to the pool: every group hidden and every listener dropped.
    received->gameObject().SetActive(false);
    // Turning the object off is what does the clean-up. Without it, a row taken from the pool
    // again would keep its old listener, and one press would also act for the previous player.
    EXPECT_FALSE(received->friendRequestButtons->activeSelf());
    EXPECT_EQ(received->acceptFriendButton->onClick.listenerCount(), 0);
}

TEST_F(SocialRowTest, OnlyTheHostOfAPartyOfMoreThanOneSeesTheKick) {
    auto slot = [&] {
        engine::GameObject* go = engine::GameObject::Create("Slot");
        auto* s = go->AddComponent<PartyInviteButton>();
        // The loop goes over the addresses of the three fields, so writing through tab fills in
        // the slot's own references.
        for (auto* tab : {&s->addPartyMemberTab, &s->partyMemberInfoTab, &s->kickPartyMemberTab}) {
            engine::GameObject* o = engine::GameObject::Create("Tab");
            o->transform().SetParent(&go->transform(), false);
            *tab = engine::Ref<engine::GameObject>(o);
        }
        return s;
    };
    StormvaleNetwork::localPlayer().playerID = "P-me";
    auto party = std::make_shared<quelmark::Party>();
    party->SetPartyID("party-1");
    // Three players keep the party above one in both passes, so the host is the only condition
    // that varies.
    for (const char* id : {"P-me", "P-2", "P-3"}) {
        auto p = std::make_shared<LobbyPlayer>();
        p->playerID = id;
        p->playerName = id;
        party->players.push_back(p);
    }
    // The slot shows P-2 both times. With P-me as host the local player may kick; with P-2 as host
    // the local player is an ordinary member and the kick tab stays hidden.
    for (const char* host : {"P-me", "P-2"}) {
        SCOPED_TRACE(host);
        party->UpdateHost(host);
        // Setup is given only the player, so the slot learns the host from the network object's
        // party, which must be set first.
        net->party = party;
        PartyInviteButton* s = slot();
        s->Setup(party->players[1]);
        EXPECT_TRUE(s->partyMemberInfoTab->activeSelf());
        EXPECT_FALSE(s->addPartyMemberTab->activeSelf());
        EXPECT_EQ(s->kickPartyMemberTab->activeSelf(), std::string(host) == "P-me");
        // A null player stands for an empty slot. Reusing the filled slot also checks that the
        // member's info is hidden again.
        s->Setup(nullptr);
        EXPECT_FALSE(s->partyMemberInfoTab->activeSelf());
        EXPECT_TRUE(s->addPartyMemberTab->activeSelf());
    }
}

}  // namespace menus_test
