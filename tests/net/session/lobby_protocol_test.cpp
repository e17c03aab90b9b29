// The manager against the scripted lobby: authentication, queue, party, invitations, chat,
// friends, custom-match codes and the disconnection reason.

#include <gtest/gtest.h>

#include "net/support/scripted_lobby.hpp"

using namespace quelmark;
using testing_support::ScriptedLobby;
using Tag = LobbyServerResponseTags;
using Req = ClientLobbyRequestTags;

namespace {

// Builds a player record in the shared-pointer form that the queue, party and listener code pass
// around. Only the id and name are set; the other fields keep their defaults. Tests that match by
// id alone can leave the name at "P".
LobbyPlayerPtr Player(const std::string& id, const std::string& name = "P") {
    auto p = std::make_shared<LobbyPlayer>();
    p->playerID = id;
    p->playerName = name;
    return p;
}

// Appends one line per callback, in order of arrival, so a test can compare a whole sequence at
// once and also notice a callback that is extra or missing. Tests register the address of a local
// Recorder and take it off again at their end, before the object goes out of scope.
struct Recorder : IMenuMessageListener, IPartyMessageListener {
    std::vector<std::string> calls;
    // Starts at a count that no party in these tests reaches, so a later reading of 0 can only
    // come from PlayerLeftParty having run.
    size_t membersWhenLeft = 99;
    std::vector<SvlFriendInfoPtr> friends;
    void JoinedQueue() override { calls.push_back("JoinedQueue"); }
    void PlayerJoinedQueue(const LobbyPlayerPtr& p) override { calls.push_back("PlayerJoinedQueue " + p->playerID); }
    void PlayerLeftQueue(const LobbyPlayerPtr& p) override { calls.push_back("PlayerLeftQueue " + p->playerID); }
    void OnFriendListChanged(const std::vector<SvlFriendInfoPtr>& f) override {
        calls.push_back("OnFriendListChanged");
        friends = f;
    }
    void OnInviteReceived(const Invite& i) override { calls.push_back("OnInviteReceived " + i.senderName); }
    void OnJoinedParty() override { calls.push_back("OnJoinedParty"); }
    void PlayerLeftParty(const LobbyPlayerPtr& p) override {
        calls.push_back("PlayerLeftParty " + p->playerID);
        // Read through the singleton while the callback is still running. This records whether the
        // member list was changed before or after the listeners were told, which a check made
        // after the call could not show.
        membersWhenLeft = StormvaleNetwork::instance()->party->players.size();
    }
    void PlayerJoinedParty(const LobbyPlayerPtr& p, const std::shared_ptr<NetworkHashtable>&) override {
        calls.push_back("PlayerJoinedParty " + p->playerID);
    }
    void PartyOwnershipChanged() override { calls.push_back("PartyOwnershipChanged"); }
    void OnKickedFromParty() override { calls.push_back("OnKickedFromParty"); }
};

struct ChatView : ChatBase {
    void ReceivedMessage(const ChatMessage& m) override { Messages.push_back(m); }
};

// Adds nothing to the shared fixture; deriving from it only gives these tests a suite name of
// their own.
class LobbyProtocol : public testing_support::LobbyTest {};

}  // namespace

TEST_F(LobbyProtocol, AuthenticatesWithTheProfileAndAnswersTheQueue) {
    ASSERT_NE(ConnectOnline(), nullptr);
    EXPECT_TRUE(net->authenticated);
    auto auth = lobby.server.authDatagrams();
    ASSERT_EQ(auth.size(), 1u);
    // Decodes the bytes the server received instead of looking at client state, so the check
    // covers the profile as it was sent. The size assertion above has to come first because
    // auth[0] is indexed here.
    auto m = platform::net::Message::Decode(auth[0].data(), auth[0].size());
    auto r = m.GetReader();
    PlayerProfile sent;
    sent.Deserialize(r);
    EXPECT_EQ(sent.name, "Me");
    EXPECT_EQ(sent.id, "me");
    EXPECT_FALSE(sent.isSilentReconnect);

    Recorder rec;
    StormvaleNetwork::AddNetworkListener(&rec);
    net->SearchForMatch(MatchType::UnRanked, MatchGameModeType::BombDefuse, std::nullopt);
    EXPECT_TRUE(net->isInQueue);  // at once, before the lobby confirms
    // The request reaches the server some time after the call returns, so the test waits for it to
    // be recorded before indexing the first entry.
    ASSERT_TRUE(lobby.server.WaitFor([&] { return !lobby.Sent(Req::SearchForMatch).empty(); }));
    // Compares raw bytes, not a decoded record: a changed field order or width would go unnoticed
    // if the same code both wrote and read it, but it fails here.
    EXPECT_EQ(lobby.Sent(Req::SearchForMatch)[0].payload, (std::vector<uint8_t>{0, 1, 0, 1, 0, 0, 0, 0}));

    // The count follows the deliveries: the initial list gives 2 (me, a), adding b makes 3, and
    // removing a leaves 2.
    ASSERT_TRUE(Deliver(ScriptedLobby::Records(Tag::MatchMakerInitialized, std::vector<LobbyPlayerPtr>{Player("me"), Player("a")})));
    ASSERT_TRUE(Deliver(ScriptedLobby::Response(Tag::MatchMakerPlayerAdded, *Player("b"))));
    EXPECT_EQ(net->playersInQueue.size(), 3u);
    // Another player leaving keeps the local player queued; only its own removal ends it.
    ASSERT_TRUE(Deliver(ScriptedLobby::Response(Tag::MatchMakerPlayerRemoved, *Player("a"))));
    EXPECT_TRUE(net->isInQueue);
    EXPECT_EQ(net->playersInQueue.size(), 2u);
    ASSERT_TRUE(Deliver(ScriptedLobby::Response(Tag::MatchMakerPlayerRemoved, *Player("me"))));
    EXPECT_FALSE(net->isInQueue);
    // Players in the initial list raise no PlayerJoinedQueue of their own; only b, added
    // afterwards, does. JoinedQueue is raised once for the whole search.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"JoinedQueue", "PlayerJoinedQueue b", "PlayerLeftQueue a",
                                                   "PlayerLeftQueue me"}));

    // The removal above has cleared the flag, so it is set by hand to give the cancel something to
    // undo. The flag and the player list are then checked straight after the call, without waiting
    // for an answer from the lobby.
    net->isInQueue = true;
    StormvaleNetwork::CancelSearchForMatch();
    EXPECT_FALSE(net->isInQueue);
    EXPECT_TRUE(net->playersInQueue.empty());
    EXPECT_TRUE(lobby.server.WaitFor([&] { return lobby.Sent(Req::CancelSearch).size() == 1; }));
    StormvaleNetwork::RemoveNetworkListener(&rec);
}

TEST_F(LobbyProtocol, PartyCreateJoinLeadershipKickAndLeave) {
    ASSERT_NE(ConnectOnline(), nullptr);
    Recorder rec;
    StormvaleNetwork::AddNetworkListener(&rec);

    ASSERT_TRUE(Deliver(ScriptedLobby::Text(Tag::CreatedParty, "party-1")));
    EXPECT_EQ(StormvaleNetwork::localPlayer().partyID, "party-1");
    EXPECT_EQ(net->party->partyID, "party-1");
    // The local player is delivered first, which puts it at index 0 and "a" at index 1. Three
    // deliveries end in two members, and the later name wins.
    ASSERT_TRUE(Deliver(ScriptedLobby::Response(Tag::PlayerJoinedParty, *Player("me"))));
    ASSERT_TRUE(Deliver(ScriptedLobby::Response(Tag::PlayerJoinedParty, *Player("a", "first"))));
    ASSERT_TRUE(Deliver(ScriptedLobby::Response(Tag::PlayerJoinedParty, *Player("a", "second"))));
    ASSERT_EQ(net->party->players.size(), 2u);  // online, a known member is replaced
    EXPECT_EQ(net->party->players[1]->playerName, "second");

    // Not the owner: kick and transfer are refused locally.
    net->KickMember("a");
    net->TransferPartyLeadership("a");
    EXPECT_EQ(log.CountMessage("You aren't the party owner"), 2);
    // Ownership moves when the lobby names the new owner. "me" is the local player's id, so
    // IsHost() turns true and the kick refused above now goes through.
    TransferLeadershipRequest lead;
    lead.newOwnerID = "me";
    ASSERT_TRUE(Deliver(ScriptedLobby::Response(Tag::TransferedPartyLeadership, lead)));
    EXPECT_TRUE(net->party->IsHost());
    net->KickMember("a");
    // Exactly one kick at the server means the earlier, refused one was never sent. The check for
    // an absent transfer comes after this wait, because an empty list looked at too early would
    // prove little.
    ASSERT_TRUE(lobby.server.WaitFor([&] { return lobby.Sent(Req::KickMember).size() == 1; }));
    EXPECT_TRUE(lobby.Sent(Req::TransferPartyLeadership).empty());
    EXPECT_EQ(lobby.SentRecord<KickMember>(Req::KickMember).playerToKickID, "a");

    // A leave message for an unknown id is logged and otherwise tolerated; the party goes on being
    // used by the next step.
    ASSERT_TRUE(Deliver(ScriptedLobby::Response(Tag::LeftParty, *Player("ghost"))));
    EXPECT_TRUE(log.Contains("Player ghost left the party, but couldn't be found in the clients party cache"));
    // When the local player is the one leaving, the whole cached party is dropped, including "a",
    // who sent no leave message. The party id goes back to kEmptyGuidText.
    ASSERT_TRUE(Deliver(ScriptedLobby::Response(Tag::LeftParty, *Player("me"))));
    EXPECT_EQ(rec.membersWhenLeft, 0u);  // listeners see the emptied member list
    EXPECT_TRUE(net->party->IsEmpty());
    EXPECT_EQ(net->party->partyID, kEmptyGuidText);

    // Joining an existing party delivers the complete record in one message. Another player is
    // host here, so the local player is an ordinary member when the kick arrives.
    Party joined;
    joined.partyID = "party-2";
    joined.players = {Player("me"), Player("b")};
    joined.host = "b";
    ASSERT_TRUE(Deliver(ScriptedLobby::Response(Tag::JoinedParty, joined)));
    EXPECT_EQ(StormvaleNetwork::localPlayer().partyID, "party-2");
    ASSERT_TRUE(Deliver(ScriptedLobby::Response(Tag::KickedMember)));
    EXPECT_TRUE(net->party->IsEmpty());
    EXPECT_EQ(StormvaleNetwork::localPlayer().partyID, kEmptyGuidText);
    EXPECT_EQ(rec.calls.back(), "OnKickedFromParty");
    StormvaleNetwork::RemoveNetworkListener(&rec);
}

TEST_F(LobbyProtocol, AnInvitationAcceptedJoinsTheSenderParty) {
    ASSERT_NE(ConnectOnline(), nullptr);
    Recorder rec;
    StormvaleNetwork::AddNetworkListener(&rec);
    Invite invite;
    invite.senderID = "s";
    invite.senderName = "<b>Eve</b>";
    invite.receiverID = "me";
    invite.partyID = "party-9";
    ASSERT_TRUE(Deliver(ScriptedLobby::Response(Tag::InvitedToParty, invite)));
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].title, "Party Invitation");
    EXPECT_EQ(ui.shown[0].message, "You received a party invite from: <b>Eve</b>");  // as plain text
    EXPECT_EQ(ui.shown[0].duration, 10.0f);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"OnInviteReceived <b>Eve</b>"}));
    // Both callbacks belong to the single notification shown, so calling them in turn covers both
    // answers with one invitation. Declining writes a log line; accepting sends the join request.
    ui.lastDecline();
    EXPECT_TRUE(log.Contains("Declined party invite from: <b>Eve</b>"));
    ui.lastAccept();
    ASSERT_TRUE(lobby.server.WaitFor([&] { return lobby.Sent(Req::JoinParty).size() == 1; }));
    // The id in the join request comes from the invitation, not from the client's own party, which
    // is still empty at this point.
    EXPECT_EQ(lobby.SentRecord<PlayerJoinedParty>(Req::JoinParty).partyID, "party-9");

    // An invitation we send carries our party's id (the empty Guid text for a fresh party).
    net->Invite("friend");
    ASSERT_TRUE(lobby.server.WaitFor([&] { return lobby.Sent(Req::InviteToParty).size() == 1; }));
    auto sent = lobby.SentRecord<Invite>(Req::InviteToParty);
    EXPECT_EQ(sent.partyID, std::optional<std::string>(kEmptyGuidText));
    EXPECT_EQ(sent.senderName, "Me");
    StormvaleNetwork::RemoveNetworkListener(&rec);
}

TEST_F(LobbyProtocol, ChatFriendsNoticesAndCustomMatchCodes) {
    ASSERT_NE(ConnectOnline(), nullptr);
    // The manager is given no pointer to this view, so the delivered message has to find its way
    // to the component by itself. The view must therefore exist before the delivery.
    auto* view = engine::GameObject::Create("chat")->AddComponent<ChatView>();
    ChatMessage chat;
    chat.chatType = ChatType::LobbyChat;
    chat.playerName = "Bob";
    chat.content = "hi";
    ASSERT_TRUE(Deliver(ScriptedLobby::Response(Tag::ReceivedChatMessage, chat)));
    ASSERT_EQ(view->Messages.size(), 1u);
    EXPECT_EQ(view->Messages[0].content, "hi");

    net->SendChatMessage("yo", ChatType::GlobalChat, "");
    // Match chat outside a match is refused locally with a log line. The server therefore sees one
    // chat message, and its content is "yo".
    net->SendChatMessage("team", ChatType::MatchChat, "");
    EXPECT_TRUE(log.Contains("You aren't in any match!"));
    ASSERT_TRUE(lobby.server.WaitFor([&] { return lobby.Sent(Req::SendChatMessage).size() == 1; }));
    auto sentChat = lobby.SentRecord<ChatMessage>(Req::SendChatMessage);
    EXPECT_EQ(sentChat.content, "yo");
    EXPECT_EQ(sentChat.senderId, "me");

    Recorder rec;
    StormvaleNetwork::AddNetworkListener(&rec);
    auto playing = std::make_shared<SvlFriendInfo>();
    playing->id = "f1";
    playing->status = FriendStatus::Playing;
    playing->roomId = "room-7";
    auto offline = std::make_shared<SvlFriendInfo>();
    offline->id = "f2";
    offline->status = FriendStatus::Offline;
    ASSERT_TRUE(Deliver(ScriptedLobby::Records(Tag::FriendListUpdate, std::vector<SvlFriendInfoPtr>{playing, offline})));
    ASSERT_EQ(net->friends.size(), 2u);
    EXPECT_EQ(net->friends[0]->roomId, "room-7");
    EXPECT_EQ(rec.friends.size(), 2u);
    ProfileChangeEvent change;
    change.playerId = "f2";
    change.avatarId = "AV9";
    change.bannerId = "BN9";
    // The change is matched to a cached friend by playerId: "f2" was second in the delivered list,
    // so the entry at index 1 takes the new avatar.
    ASSERT_TRUE(Deliver(ScriptedLobby::Response(Tag::UpdateProfile, change)));
    EXPECT_EQ(net->friends[1]->avatarId, "AV9");

    ASSERT_TRUE(Deliver(ScriptedLobby::Text(Tag::Notification, "Server restart soon")));
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].title, "Notice");
    EXPECT_EQ(ui.shown[0].duration, 5.0f);
    EXPECT_EQ(ui.waitingWindowsClosed, 1);

    // Both callbacks share this counter, so a final value of 1 proves two things: the request with
    // an empty match id, refused with false, never called back, and the second answer for "m-1"
    // found no request waiting. The code stays "ABCD".
    int calls = 0;
    std::string code;
    EXPECT_FALSE(net->RequestCustomMatchCode("", [&](const std::string&) { ++calls; }));
    EXPECT_TRUE(net->RequestCustomMatchCode("m-1", [&](const std::string& c) {
        ++calls;
        code = c;
    }));
    ASSERT_TRUE(Deliver(ScriptedLobby::Response(Tag::CustomMatchCode, CustomMatchCodeResponse("m-1", "ABCD"))));
    ASSERT_TRUE(Deliver(ScriptedLobby::Response(Tag::CustomMatchCode, CustomMatchCodeResponse("m-1", "EFGH"))));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(code, "ABCD");
    StormvaleNetwork::RemoveNetworkListener(&rec);
}

TEST_F(LobbyProtocol, DisconnectionReasonIsReportedOnceWithTheClose) {
    auto* client = ConnectOnline();
    ASSERT_NE(client, nullptr);
    std::vector<DisconnectionReason> seen;
    // Kept in a variable because the same delegate must be passed again to remove the listener,
    // which captures the local vector by reference.
    auto listener = engine::Delegate<DisconnectionReason>([&](DisconnectionReason r) { seen.push_back(r); });
    LobbyServerDisconnect::AddGlobalListener(listener);
    // Set by hand so that its reset by the close can be seen.
    net->loadedIntoMatchScene = true;
    ASSERT_TRUE(Deliver(ScriptedLobby::Reason(DisconnectionReason::OnOldBuild)));
    EXPECT_EQ(StormvaleNetwork::lobbyserverDisconnectReason, DisconnectionReason::OnOldBuild);
    client->Disconnect();  // the close that follows the reason
    // The reason message alone only stores its value; listeners hear it once the connection has
    // closed. Afterwards the stored reason returns to DefaultDisconnect, so a later close does not
    // repeat the old one.
    ASSERT_TRUE(Until([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen[0], DisconnectionReason::OnOldBuild);
    EXPECT_FALSE(net->loadedIntoMatchScene);
    EXPECT_EQ(StormvaleNetwork::lobbyserverDisconnectReason, DisconnectionReason::DefaultDisconnect);

    // Every value travels as its 16-bit number.
    for (auto reason : {DisconnectionReason::InvalidAccount, DisconnectionReason::AnotherDeviceAuthenticatedWithThisAccount,
                        DisconnectionReason::ReconnectPlayer}) {
        auto m = ScriptedLobby::Reason(reason);
        auto r = m.GetReader();
        EXPECT_EQ(r.ReadUInt16(), static_cast<uint16_t>(reason));
    }
    LobbyServerDisconnect::RemoveGlobalListener(listener);
}

TEST_F(LobbyProtocol, MalformedLobbyMessagesAreLoggedAndSkipped) {
    ASSERT_NE(ConnectOnline(), nullptr);
    platform::net::MessageWriter w;
    // The count is the entire payload: four bytes announcing 500000 records, with none following.
    // Reading must fail without leaving a partly filled friend list.
    w.Write(int32_t(500000));  // a friend count the payload cannot hold
    ASSERT_TRUE(Deliver(platform::net::Message::Create(static_cast<uint16_t>(Tag::FriendListUpdate), w)));
    EXPECT_TRUE(log.ContainsSubstring("Lobby message 23 could not be read"));
    EXPECT_TRUE(net->friends.empty());
    // A valid message delivered next shows that the bad one stopped neither the connection nor the
    // handling of later messages.
    ASSERT_TRUE(Deliver(ScriptedLobby::Text(Tag::CreatedParty, "still-working")));
    EXPECT_EQ(net->party->partyID, "still-working");
}

// A lobby that refuses the login tells its reason and closes in an orderly way: the player
// hears the reason, and the client does not try again.
TEST_F(LobbyProtocol, ARefusedLoginReachesTheListenersWithItsReasonAndIsNotRetried) {
    std::vector<DisconnectionReason> seen;
    auto listener = engine::Delegate<DisconnectionReason>([&](DisconnectionReason r) { seen.push_back(r); });
    LobbyServerDisconnect::AddGlobalListener(listener);
    // Connects step by step instead of through ConnectOnline, because this login must not succeed:
    // the test only waits for the connection and then plays the refusal. The timeouts are set
    // before InitClient.
    auto* client = net->InitializeLobbyClient<UnityClient>();
    client->clientSettings.greetingTimeoutMs = 5000;
    client->clientSettings.clientIdTimeoutMs = 5000;
    client->InitClient();
    client->ConnectInBackground(net->GenerateProfile(), "127.0.0.1", lobby.tcpPort(), lobby.udpPort(), true, nullptr);
    // Real sockets: a loaded machine may take seconds (each frame of the wait sleeps 2 ms).
    constexpr int kFrames = 5000;
    ASSERT_TRUE(Until([&] { return client->connectionState() == ConnectionState::Connected; }, kFrames));
    // The reason must be sent before the close, since the client reports whatever reason it holds
    // when the connection ends.
    ASSERT_TRUE(lobby.Send(ScriptedLobby::Reason(DisconnectionReason::InvalidAccount)));
    lobby.server.CloseConnection();
    ASSERT_TRUE(Until([&] { return !seen.empty(); }, kFrames));
    // Runs on for a while after the report, so that a retry would have time to start. Without
    // these frames the checks below that nothing happened could pass too early.
    Frames(30);
    LobbyServerDisconnect::RemoveGlobalListener(listener);
    EXPECT_EQ(seen, std::vector<DisconnectionReason>{DisconnectionReason::InvalidAccount});
    EXPECT_FALSE(net->authenticated);
    EXPECT_FALSE(client->isInSilentReconnect());
    EXPECT_FALSE(log.ContainsSubstring("Silent reconnect trial"));
    // Confirms from the server's side that no second connection was made, independently of the
    // client's own flags and log.
    EXPECT_EQ(lobby.server.connectionCount(), 1);
}
