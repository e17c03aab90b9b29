// The manager's registry and fan-out, connections, offline lobby, pause handling, request
// guards and the lobby reconnect panel.

#include <gtest/gtest.h>

#include "engine/services.hpp"
#include "support/match_server_stub.hpp"
#include "net/panels/lobby_panels.hpp"
#include "net/panels/reconnect_panels.hpp"
#include "net/session/lobby_requests.hpp"
#include "net/support/scripted_lobby.hpp"

using namespace quelmark;
using Tag = LobbyServerResponseTags;

namespace {

// Notes its name before running the hook, so a listener that throws or removes itself in the hook
// still appears in the order.
struct Counting : IMenuMessageListener {
    std::vector<std::string>* order = nullptr;
    std::string name;
    std::function<void()> during;
    void JoinedQueue() override {
        if (order) order->push_back(name);
        if (during) during();
    }
};
struct PartyOnly : IPartyMessageListener {
    int joined = 0, profiles = 0;
    void OnJoinedParty() override { ++joined; }
    void ProfileChanged(const ProfileChangeEvent&) override { ++profiles; }
};
// Counts the same profile event as PartyOnly but is registered under a different interface, which
// lets a test tell which interface the event was sent to.
struct Everything : IAllNetworkMessageListener {
    int queue = 0, profiles = 0;
    void JoinedQueue() override { ++queue; }
    void ProfileChanged(const ProfileChangeEvent&) override { ++profiles; }
};

// An in-process match server that records what it is sent.
struct RecordingServer : engine::Component, testing_support::MatchServerStub {
    std::vector<uint16_t> tags;
    // This start value and the one of the map differ from what the tests expect, so a match
    // without players (0) can be told from a call that never came.
    size_t players = 99;
    std::string map = "?";
    void MessageReceived(OfflineMessageReceivedEventsArgs& a) override { tags.push_back(a.Tag); }
    void Authenticate(const std::string& m) override { map = m; }
    void SetGamemodeData(std::shared_ptr<IGamemodeData>) override {}
    void SetGamemodeSettings(std::shared_ptr<GamemodeSettings>) override {}
    void SetPlayers(std::vector<MatchPlayerPtr> p) override { players = p.size(); }
    MatchState matchState() const override { return MatchState::WaitingForMorePlayersInLobbyPhase; }
    void SetMatchState(MatchState) override {}
};

class Manager : public testing_support::LobbyTest {
protected:
    // Switches the manager to an in-process lobby client and registers the factory for its match
    // servers. The factory records each requested mode and leaves the newest server in the
    // fixture, so that pointer stays null until a match is opened.
    void Offline(OfflineUnityClient*& lobbyClient) {
        lobbyClient = net->InitializeLobbyClient<OfflineUnityClient>();
        offlineServerFactory = engine::RegisterService<StormvaleNetwork::OfflineServerFactoryService>([this](engine::GameObject& go, MatchGameModeType mode) -> IMatchServer* {
            modes.push_back(mode);
            server = go.AddComponent<RecordingServer>();
            return server;
        });
    }
    // Delivers a lobby response as an object, with no bytes in between. A std::any gives its value
    // back only under the exact type stored, which is why callers convert records to RecordPtr
    // before passing them.
    void Offer(OfflineUnityClient* c, Tag tag, std::any data = {}) {
        OfflineMessageReceivedEventsArgs a(static_cast<uint16_t>(tag), std::move(data));
        c->InvokeMessageReceived(a);
    }
    std::vector<MatchGameModeType> modes;
    RecordingServer* server = nullptr;
};

}  // namespace

TEST_F(Manager, FanOutKeepsDuplicatesAndNeverSkipsAfterASelfRemoval) {
    std::vector<std::string> order;
    Counting a, b, c;
    a.order = b.order = c.order = &order;
    a.name = "a";
    b.name = "b";
    c.name = "c";
    // Removes the listener while the fan-out is calling it; a loop that simply moved on by index
    // would then skip b.
    a.during = [&] { StormvaleNetwork::RemoveNetworkListener(&a); };
    b.during = [] { throw std::runtime_error("listener failed"); };
    StormvaleNetwork::AddNetworkListener(&a);
    StormvaleNetwork::AddNetworkListener(&b);
    StormvaleNetwork::AddNetworkListener(&c);
    // A second registration of the same listener is kept, so c expects two calls per event.
    StormvaleNetwork::AddNetworkListener(&c);
    PartyOnly party;
    Everything all;
    StormvaleNetwork::AddNetworkListener(&party);
    StormvaleNetwork::AddNetworkListener(&all);

    OfflineUnityClient* lobbyClient = nullptr;
    Offline(lobbyClient);
    Offer(lobbyClient, Tag::MatchMakerInitialized, std::vector<RecordPtr>{});
    // a removed itself and b threw: c (registered twice) still runs twice.
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c", "c"}));
    EXPECT_TRUE(log.ContainsSubstring("listener failed"));
    EXPECT_EQ(all.queue, 1);
    Offer(lobbyClient, Tag::CreatedParty, std::string("p"));
    ProfileChangeEvent change;
    Offer(lobbyClient, Tag::UpdateProfile, RecordPtr(std::make_shared<ProfileChangeEvent>(change)));
    EXPECT_EQ(party.joined, 1);
    EXPECT_EQ(party.profiles, 1);
    EXPECT_EQ(all.profiles, 0);  // lobby profile changes reach party listeners only
    // One removal ends one of the two registrations of c, so the count below is 1.
    StormvaleNetwork::RemoveNetworkListener(&c);
    EXPECT_EQ(std::count(net->GetMessageListeners().begin(), net->GetMessageListeners().end(), &c), 1);
    // The list holds plain pointers to locals of this test, so the remaining ones, including the
    // second c, must leave before the locals are destroyed.
    for (auto* l : std::vector<INetworkMessageListener*>{&b, &c, &party, &all}) StormvaleNetwork::RemoveNetworkListener(l);
}

TEST_F(Manager, ARegistrationEndsWithItsTokenAndANewListenerIsReachedByItsInterface) {
    std::vector<std::string> order;
    Counting a, b;
    a.order = b.order = &order;
    a.name = "a";
    b.name = "b";
    OfflineUnityClient* lobbyClient = nullptr;
    Offline(lobbyClient);
    {
        // The registration lasts as long as its token, so neither listener is removed by hand in
        // this block.
        ListenerToken ta = StormvaleNetwork::Listen(&a);
        ListenerToken tb = StormvaleNetwork::Listen(&b);
        Offer(lobbyClient, Tag::MatchMakerInitialized, std::vector<RecordPtr>{});
        EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
        ListenerToken moved = std::move(ta);  // the registration moves with its token
        ta.Release();  // NOLINT(bugprone-use-after-move): a moved-from token ends nothing
        Offer(lobbyClient, Tag::MatchMakerInitialized, std::vector<RecordPtr>{});
        EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "a", "b"}));
        moved.Release();
        // The menu listeners' list is worked out again after the change: only b is left.
        Offer(lobbyClient, Tag::MatchMakerInitialized, std::vector<RecordPtr>{});
        EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "a", "b", "b"}));
    }
    // Leaving the block destroyed the token of b, which ended the last registration.
    EXPECT_TRUE(net->GetMessageListeners().empty());
    // A listener registered later (of another interface too) is reached from then on.
    Everything all;
    // Declared after the listener, so the token is destroyed first and the list never keeps a
    // pointer to a dead listener.
    ListenerToken tall = StormvaleNetwork::Listen(&all);
    Offer(lobbyClient, Tag::MatchMakerInitialized, std::vector<RecordPtr>{});
    EXPECT_EQ(all.queue, 1);
    // The two earlier listeners are gone, so the count stays at 2 + 2 + 1 = 5.
    EXPECT_EQ(order.size(), 5u);
}

TEST(ListenerTokens, OutlivingTheirListDoNothing) {
    ListenerToken token;
    {
        // The list ends with this block, while the token declared outside still refers to a
        // registration in it.
        ListenerList<INetworkMessageListener> list;
        Counting a;
        token = list.Register(&a);
        EXPECT_EQ(list.items().size(), 1u);
    }
    token.Release();  // the list is gone: nothing to touch
    SUCCEED();
}

TEST_F(Manager, LobbyClientIsReplacedAndOfflineIsAuthenticatedAtOnce) {
    auto* first = net->InitializeLobbyClient<UnityClient>();
    auto* second = net->InitializeLobbyClient<UnityClient>();
    // A frame passes before counting, which gives the removal of the replaced client time to
    // finish.
    Frames(1);
    EXPECT_EQ(net->localClient(), second);
    EXPECT_EQ(engine::FindObjectsOfType<UnityClient>(true).size(), 1u);
    (void)first;
    OfflineUnityClient* lobbyClient = nullptr;
    Offline(lobbyClient);
    // No frame runs after the switch: the offline client needs no exchange of messages to be
    // authenticated.
    EXPECT_TRUE(net->authenticated);
    EXPECT_TRUE(net->isInLobby());
}

TEST_F(Manager, TheOfflineLobbyAnswersLikeTheOnlineOne) {
    OfflineUnityClient* lobbyClient = nullptr;
    Offline(lobbyClient);
    net->SearchForMatch(MatchType::UnRanked, MatchGameModeType::SecureTheArea, std::string("Harbor"));
    // Checked without running a frame, since the offline search creates its match server within
    // the call.
    ASSERT_EQ(modes, (std::vector<MatchGameModeType>{MatchGameModeType::SecureTheArea}));
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->map, "Harbor");
    EXPECT_EQ(server->players, 0u);  // no list: an empty one
    EXPECT_TRUE(log.Contains("Match has been found!"));
    // True says that the request was taken; the failure arrives as a response and is shown as a
    // popup.
    EXPECT_TRUE(net->JoinMatch("nope"));
    ASSERT_FALSE(ui.shown.empty());
    EXPECT_EQ(ui.shown.back().message, "No room found associated with that ID!");

    // The same responses as objects change the same state.
    auto me = std::make_shared<LobbyPlayer>();
    me->playerID = "me";
    Offer(lobbyClient, Tag::MatchMakerInitialized, std::vector<RecordPtr>{me});
    EXPECT_TRUE(net->isInQueue);
    Offer(lobbyClient, Tag::PlayerJoinedParty, RecordPtr(me));
    Offer(lobbyClient, Tag::PlayerJoinedParty, RecordPtr(me));
    EXPECT_EQ(net->party->players.size(), 2u);  // offline always appends
    Offer(lobbyClient, Tag::KickedMember);
    EXPECT_TRUE(net->party->IsEmpty());
    Offer(lobbyClient, Tag::DisconnectionReason, DisconnectionReason::ReconnectPlayer);
    EXPECT_EQ(StormvaleNetwork::lobbyserverDisconnectReason, DisconnectionReason::ReconnectPlayer);
    // A payload of the wrong type is logged with its tag number and goes no further than the log,
    // so the test carries on.
    Offer(lobbyClient, Tag::FriendListUpdate, std::string("not a list"));
    EXPECT_TRUE(log.ContainsSubstring("Offline lobby message 23 has an unexpected payload"));

    // Tutorial searches run in process and tell the lobby nothing.
    net->SearchForMatch(MatchType::Custom, MatchGameModeType::Tutorial, std::nullopt);
    EXPECT_EQ(modes.back(), MatchGameModeType::Tutorial);
}

TEST_F(Manager, TheOfflineLobbyOpensACustomRoomThroughItsHookOrTheRegisteredOpener) {
    OfflineUnityClient* lobbyClient = nullptr;
    Offline(lobbyClient);
    // The request counts as sent even when nothing can open a room; the log line is the sole
    // result.
    EXPECT_TRUE(net->CreateMatch());
    EXPECT_TRUE(log.Contains("Offline lobby: custom matches are not available in this build"));
    int opened = 0;
    OfflineLobby* openedFor = nullptr;
    engine::ServiceToken opener = engine::RegisterService<OfflineLobby::CustomMatchService>([&](OfflineLobby& lobby) {
        ++opened;
        openedFor = &lobby;
    });
    EXPECT_TRUE(net->CreateMatch());
    EXPECT_EQ(opened, 1);
    auto* lobby = net->gameObject().GetComponent<OfflineLobby>();
    EXPECT_EQ(openedFor, lobby);
    int hooked = 0;
    lobby->createCustomMatch = [&] { ++hooked; };  // a set hook comes first
    EXPECT_TRUE(net->CreateMatch());
    EXPECT_EQ(hooked, 1);
    // Still 1 from the earlier request: the hook replaces the registered opener and does not run
    // in addition to it.
    EXPECT_EQ(opened, 1);
}

TEST_F(Manager, PauseCatchesTheTimerUpAndResyncsAtMostOncePerSecond) {
    OfflineUnityClient* lobbyClient = nullptr;
    Offline(lobbyClient);
    // Creates the RecordingServer through the factory; the tags counted below are read from it.
    net->SetupOfflineClient(MatchGameModeType::FreeForAll, "m", nullptr, nullptr, std::nullopt);
    auto match = std::make_shared<Match>();
    struct Case {
        double pause;
        uint32_t left;
    };
    // The timer starts at 100 each time. A pause of 30 seconds leaves 100 - 30 = 70, while 200
    // seconds exceeds what is left and must stop at 0, not go below it.
    for (Case c : {Case{30, 70}, Case{200, 0}}) {
        match->matchTimer = 100;
        net->SetCurrentMatch(match);
        net->loadedIntoMatchScene = true;
        runtime().SendApplicationPause(true);
        // A single frame with the pause as its length moves the clock between pausing and
        // resuming.
        Frames(1, c.pause);
        runtime().SendApplicationPause(false);
        EXPECT_EQ(match->matchTimer, c.left) << c.pause;
    }
    auto count = [&](uint16_t tag) { return std::count(server->tags.begin(), server->tags.end(), tag); };
    // Each of the two rounds reports both the pause and the resume, 2 x 2 = 4, but resyncs on the
    // resume alone, which gives 2.
    EXPECT_EQ(count(GameRequest::PlayerPausedUpdate), 4);
    EXPECT_EQ(count(GameRequest::ResyncMatchObjects), 2);
    // Losing focus and pausing, then resuming and regaining focus within a second: one resync.
    Frames(1, 2.0);
    // The two-second frame before this puts the last resync more than a second back, so the next
    // one is allowed. Resuming and regaining focus then follow with no time between them, and the
    // total rises from 2 to 3, not to 4.
    runtime().SendApplicationFocus(false);
    runtime().SendApplicationPause(true);
    runtime().SendApplicationPause(false);
    runtime().SendApplicationFocus(true);
    EXPECT_EQ(count(GameRequest::ResyncMatchObjects), 3);
}

TEST_F(Manager, RequestsWithoutTheLobbyAreDroppedWithTheirTexts) {
    StormvaleNetwork::LeaveMatch(false, true);
    net->LeaveParty();
    net->KickMember("x");
    // One text for each of the three calls above; counted here, before the requests that report
    // failure through their return value.
    EXPECT_EQ(log.CountMessage("You aren't connected to the server!"), 3);
    EXPECT_FALSE(net->CreateMatch());
    EXPECT_FALSE(net->JoinMatch("r"));
    EXPECT_FALSE(net->RequestCustomMatchCode("m", nullptr));
    net->StartCustomMatch();
    EXPECT_TRUE(log.Contains("You aren't in a custom match!"));
    net->ChangeUsername("NewName");  // stored locally before authentication
    EXPECT_EQ(StormvaleNetwork::playerName(), "NewName");

    // Set beforehand so that the check after the local leave can tell kept details from ones that
    // were never there.
    net->gameServerDetails = std::make_shared<MatchFoundResponse>();
    StormvaleNetwork::LeaveMatch(true, false);  // local leave: state cleared, details kept
    EXPECT_NE(net->gameServerDetails, nullptr);
}

TEST(Ports, AreParsedStrictly) {
    struct Case {
        const char* text;
        std::optional<uint16_t> port;
    };
    // Covers both ends of the range: 1 and 65535 pass, 0 and 65536 do not. The whole text must be
    // digits, so a sign, a leading space, trailing letters or an empty text gives no port instead
    // of a partly read number.
    for (Case c : {Case{"4296", 4296}, Case{"1", 1}, Case{"65535", 65535}, Case{"0", std::nullopt},
                   Case{"65536", std::nullopt}, Case{"-1", std::nullopt}, Case{"12ab", std::nullopt},
                   Case{"", std::nullopt}, Case{" 80", std::nullopt}, Case{"999999", std::nullopt}})
        EXPECT_EQ(ParsePort(c.text), c.port) << c.text;
}

TEST_F(Manager, ReAuthenticatePanelRetriesUntilTheLobbyIsBack) {
    auto* client = ConnectOnline();
    ASSERT_NE(client, nullptr);
    client->Disconnect();
    ASSERT_TRUE(Until([&] { return client->connectionState() != ConnectionState::Connected; }));
    int lookups = 0;
    ui.selectedServer = "eu-1";
    // Answers within the call, with a different result each time: first an error, then a port
    // above 65535 that cannot be parsed, then the real ports of the scripted lobby.
    ui.lookup = [&](const std::string&, std::function<void(const LobbyServerInfo&, const std::string&)> done) {
        ++lookups;
        if (lookups == 1) done({}, "backend down");
        else if (lookups == 2) done({"127.0.0.1", "70000", "1"}, "");
        else done({"127.0.0.1", std::to_string(lobby.tcpPort()), std::to_string(lobby.udpPort())}, "");
    };
    auto* go = engine::GameObject::Create("panel");
    // The object is inactive while the panel is added, so the panel becomes active with the
    // SetActive(true) below, when the lookup is already in place.
    go->SetActive(false);
    auto* panel = go->AddComponent<ReAuthenticatePanel>();
    go->SetActive(true);
    EXPECT_FALSE(net->authenticated);
    // The panel hides its object once it has reconnected. The larger frame limit leaves room for
    // the two failed rounds before that.
    ASSERT_TRUE(Until([&] { return !go->activeSelf(); }, 2000));
    // Exactly three: both failures led to another lookup, and the success ended them.
    EXPECT_EQ(lookups, 3);
    EXPECT_TRUE(log.Contains("Couldnt retrieve lobby info: backend down"));
    EXPECT_TRUE(log.ContainsSubstring("invalid port \"70000\""));
    EXPECT_TRUE(log.Contains("Reconnected to lobby server!"));
    EXPECT_TRUE(net->authenticated);
    (void)panel;
}
