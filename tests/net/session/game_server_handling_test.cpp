// The handling of game-server messages: the match stream and state changes against the
// scripted game server, and the per-tag rules through the loopback client.

#include <gtest/gtest.h>

#include "core/frame_delay_manager.hpp"
#include "engine/services.hpp"
#include "support/match_server_stub.hpp"
#include "net/support/game_server_fixture.hpp"

using namespace quelmark;
using testing_support::GameServerTest;
using RS = GameServerResponseTags;

namespace {

// One list takes the calls of both interfaces, so a test can compare their order as plain strings.
// The recorder is registered by address and lives on the test's stack, which is why the tests
// remove it before they return.
struct MatchRecorder : IGameplayMessageListener, ICustomMatchListener {
    std::vector<std::string> calls;
    std::vector<size_t> tableSizes;
    std::vector<bool> loadoutsWhenChanged;
    void OnMatchStreamReceived() override { calls.push_back("stream"); }
    void OnMatchStateChanged(MatchState o, MatchState n, const NetworkHashtable& data) override {
        // States are logged as numbers, so the expected strings depend on the values of
        // MatchState: going from PreparationPhase to WaitingForPlayersToBeReadyInMatchPhase reads
        // "state 5->4".
        calls.push_back("state " + std::to_string(int(o)) + "->" + std::to_string(int(n)));
        tableSizes.push_back(data.size());
        auto* net = StormvaleNetwork::instance();
        // Looked up inside the callback because the order matters: a check after the message could
        // not tell whether the loadouts were reset before or after the listeners were called. An
        // entry is false only when both flags are clear. The match is used without a null check,
        // so a state change has to be announced while the match is still set, even the last one.
        for (auto& p : net->currentMatch()->players) loadoutsWhenChanged.push_back(p->selectedLoadout || p->spectating);
    }
    void OnOldPlayerLeftMatch(const MatchPlayerPtr& p) override { calls.push_back("left " + p->playerID); }
    void OnEditMapName(const std::string& name) override { calls.push_back("map " + name); }
};

}  // namespace

TEST_F(GameServerTest, MatchStreamsAdvanceTheStateOnlyOnAChange) {
    MatchRecorder rec;
    StormvaleNetwork::AddNetworkListener(&rec);
    AddPlayer("me");
    AddPlayer("p2");
    // Set before joining, so that the first stream with this same state counts as no change.
    gs.match.matchState = MatchState::PreparationPhase;
    ASSERT_TRUE(JoinMatch());
    auto match = net->currentMatch();
    for (auto& p : match->players) {
        // Both flags are raised on purpose. Without this the later expectation of false for both
        // players could hold with no reset at all.
        p->SelectedLoadout(std::make_shared<SelectionResult>(SelectionResult::Empty().SetOperator("op")));
        p->UpdateSpectating(true);
    }
    bool ended = false;
    engine::Delegate<> onEnded([&] {
        ended = true;
        EXPECT_NE(StormvaleNetwork::instance()->currentMatch(), nullptr);  // raised before the match goes
    });
    MatchEndedEvent::AddGlobalListener(onEnded);

    NetworkHashtable data;
    data.Add("round", int32_t{2});
    // Sends one stream and waits for at least one new call, which a stream gives even when the
    // state stays the same. The second Pump has a condition that never holds, so it runs on a
    // little and lets a state change from the same message arrive before the caller checks. An
    // ASSERT that fails in here leaves the lambda, not the test.
    auto send = [&](float t, MatchState s, const NetworkHashtable* d) {
        size_t before = rec.calls.size();
        ASSERT_TRUE(gs.SendMatchStream(t, s, d));
        ASSERT_TRUE(Pump([&] { return rec.calls.size() > before; }));
        Pump([] { return false; }, 5);
    };
    send(40.9f, MatchState::PreparationPhase, nullptr);  // 6 bytes, same state
    // The fraction is cut, not rounded: 40.9 gives 40.
    EXPECT_EQ(match->matchTimer, 40u);
    EXPECT_EQ(rec.calls, std::vector<std::string>{"stream"});

    send(30.0f, MatchState::WaitingForPlayersToBeReadyInMatchPhase, &data);  // state 4: loadouts reset first
    EXPECT_EQ(match->matchState, MatchState::WaitingForPlayersToBeReadyInMatchPhase);
    EXPECT_EQ(rec.loadoutsWhenChanged, (std::vector<bool>{false, false}));
    EXPECT_EQ(rec.tableSizes, std::vector<size_t>{1});

    // A table with an unchanged state is read and passed over; the next stream is read in step.
    send(29.0f, MatchState::WaitingForPlayersToBeReadyInMatchPhase, &data);
    // A changed state without its table is applied with an empty one and a warning.
    send(28.0f, MatchState::GamePhase, nullptr);
    // Two entries after four streams: 1 from the change to state 4 with the one-key table, 0 from
    // the change to state 6 without one. The two streams that kept their state added nothing.
    EXPECT_EQ(rec.tableSizes, (std::vector<size_t>{1, 0}));
    EXPECT_TRUE(log.ContainsSubstring("without its state data"));

    send(0.0f, MatchState::MatchEndedPhase, &data);  // state 8 ends the match
    EXPECT_TRUE(ended);
    EXPECT_EQ(net->currentMatch(), nullptr);
    EXPECT_EQ(StormvaleNetwork::localMatchPlayer(), nullptr);
    // Five streams and three state changes make eight calls. Within one message "stream" comes
    // before the state change, and the change to state 8 is still announced although it ends the
    // match.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"stream", "stream", "state 5->4", "stream", "stream", "state 4->6",
                                                   "stream", "state 6->8"}));
    // Without a match nothing is read and nobody is called.
    ASSERT_TRUE(gs.SendMatchStream(5.0f, MatchState::GamePhase, nullptr));
    // There is no callback to wait for here, so the client is pumped for a fixed time and the
    // count must still be 5 + 3 = 8.
    Pump([] { return false; }, 30);
    EXPECT_EQ(rec.calls.size(), 8u);
    MatchEndedEvent::RemoveGlobalListener(onEnded);
    StormvaleNetwork::RemoveNetworkListener(&rec);
}

TEST_F(GameServerTest, PartyHostLeavingSendsTheMembersToTheMenu) {
    MatchRecorder rec;
    StormvaleNetwork::AddNetworkListener(&rec);
    AddPlayer("me");
    AddPlayer("host");
    AddPlayer("other");
    ASSERT_TRUE(JoinMatch());
    net->party->SetPartyID("party-1");
    // The party's host ID decides which departure ends the match; the same message with another ID
    // just shortens the player list.
    net->party->UpdateHost("host");
    // Sends the bare player ID and waits until the recorder has heard of it. That works for both
    // departures, since the listeners are told of the host too.
    auto leave = [&](const std::string& id) {
        MessageWriter w;
        w.Write(id);
        size_t before = rec.calls.size();
        ASSERT_TRUE(gs.Send(RS::OldPlayerLeft, w));
        ASSERT_TRUE(Pump([&] { return rec.calls.size() > before; }));
    };
    leave("other");  // not the host: the match goes on
    EXPECT_NE(net->currentMatch(), nullptr);
    EXPECT_EQ(net->currentMatch()->players.size(), 2u);
    EXPECT_EQ(replication.calls, std::vector<std::string>{"remove objects of other"});
    EXPECT_TRUE(menuLoads.empty());

    // No game mode runs (no HUD): straight to the menu and the modal.
    leave("host");
    EXPECT_EQ(net->currentMatch(), nullptr);
    EXPECT_TRUE(hud.notices.empty());
    ASSERT_EQ(menuLoads.size(), 1u);
    ASSERT_EQ(hud.modals.size(), 1u);
    EXPECT_EQ(hud.modals[0].title, "Disconnect");
    EXPECT_EQ(hud.modals[0].text, "Your party host left the match");
    // The host's departure reaches the listeners as well, although the match is given up in the
    // same handling.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"left other", "left host"}));
    StormvaleNetwork::RemoveNetworkListener(&rec);
}

TEST_F(GameServerTest, OfflineFoundMatchPicksTheInProcessServerByModeThroughTheLoopback) {
    // An in-process match server per mode that answers the profile with its match.
    struct ModeServer : engine::Component, testing_support::MatchServerStub {
        MatchGameModeType mode = MatchGameModeType::FreeForAll;
        std::string map;
        void MessageReceived(OfflineMessageReceivedEventsArgs&) override {}
        // Answers at once, inside the call: the match is handed to the client before Authenticate
        // returns. That is why the test can check the current match right after SearchForMatch
        // without pumping. The network must already hold its match client at this point, because
        // the cast result is used as it is.
        void Authenticate(const std::string& m) override {
            map = m;
            auto match = std::make_shared<Match>();
            match->matchID = "offline-" + MatchGameModeTypeName(mode);
            match->gamemode = mode;
            auto* client = dynamic_cast<OfflineUnityClient*>(StormvaleNetwork::instance()->localMatchClient());
            // std::any gives back only the exact type stored in it, so the match is converted to
            // RecordPtr first; a shared_ptr to Match would be a different type to the reader.
            OfflineMessageReceivedEventsArgs a(static_cast<uint16_t>(RS::Authenticated), RecordPtr(match));
            client->InvokeMessageReceived(a);
        }
        void SetGamemodeData(std::shared_ptr<IGamemodeData>) override {}
        void SetGamemodeSettings(std::shared_ptr<GamemodeSettings>) override {}
        void SetPlayers(std::vector<MatchPlayerPtr>) override {}
        MatchState matchState() const override { return MatchState::WaitingForMorePlayersInLobbyPhase; }
        void SetMatchState(MatchState) override {}
    };
    ModeServer* made = nullptr;
    engine::ServiceToken factory = engine::RegisterService<StormvaleNetwork::OfflineServerFactoryService>([&](engine::GameObject& go, MatchGameModeType mode) -> IMatchServer* {
        made = go.AddComponent<ModeServer>();
        made->mode = mode;
        return made;
    });
    auto* lobbyClient = net->InitializeLobbyClient<OfflineUnityClient>();
    // The mode goes to the factory and the map name to Authenticate, so BombDefuse and "harbour"
    // end up in made, and the match comes back as "offline-BombDefuse".
    net->SearchForMatch(MatchType::UnRanked, MatchGameModeType::BombDefuse, std::string("harbour"));

    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->mode, MatchGameModeType::BombDefuse);
    EXPECT_EQ(made->map, "harbour");
    auto* matchClient = dynamic_cast<OfflineUnityClient*>(net->localMatchClient());
    ASSERT_NE(matchClient, nullptr);
    // The match gets a loopback client of its own; the lobby's client is not reused for it.
    EXPECT_NE(static_cast<IUnityClient*>(matchClient), static_cast<IUnityClient*>(lobbyClient));
    EXPECT_EQ(matchClient->server, made);
    ASSERT_NE(net->currentMatch(), nullptr);
    EXPECT_EQ(net->currentMatch()->matchID, "offline-BombDefuse");
    EXPECT_TRUE(net->currentMatch()->isOffline);
    EXPECT_EQ(StormvaleNetwork::localPlayer().matchID, "offline-BombDefuse");
}

TEST_F(GameServerTest, OfflineTagsSpreadSpawnsAndCheckTheirPayloads) {
    MatchRecorder rec;
    StormvaleNetwork::AddNetworkListener(&rec);
    auto* client = net->InitializeMatchClient<OfflineUnityClient>();
    auto deliver = [&](RS tag, std::any data = {}) {
        OfflineMessageReceivedEventsArgs a(static_cast<uint16_t>(tag), std::move(data));
        client->InvokeMessageReceived(a);
    };

    // Three spawns: the first in the next frame pass, then one per pass. A list cut short
    // still spawns what was read.
    replication.spawnList = {"a", "b", "c"};
    replication.failAfterList = true;
    // The payload list is empty: the names come from the recording replication's spawnList, which
    // is set up above.
    deliver(RS::SpawnMultipleNetworkedObjects, std::vector<RecordPtr>{});
    EXPECT_TRUE(log.ContainsSubstring("SpawnMultipleNetworkedObjects could not be read whole"));
    EXPECT_TRUE(replication.calls.empty());
    std::vector<size_t> perFrame;
    // Four passes for three spawns. The last one shows that the queue has run dry, so the counts
    // are 1, 2, 3, 3.
    for (int i = 0; i < 4; ++i) {
        Frames(1);
        perFrame.push_back(replication.calls.size());
    }
    EXPECT_EQ(perFrame, (std::vector<size_t>{1, 2, 3, 3}));
    EXPECT_EQ(replication.calls, (std::vector<std::string>{"spawn a", "spawn b", "spawn c"}));

    // A custom room: the map name as a plain string offline; a payload of the wrong kind is
    // logged and skipped.
    auto room = std::make_shared<CustomLobby>();
    deliver(RS::AuthenticatedForCustomMatch, RecordPtr(room));
    // The client keeps the very object that was delivered, so the checks below can read its edits
    // through room.
    ASSERT_EQ(net->currentCustomLobby, room);
    deliver(RS::EditMapName, std::string("docks"));
    EXPECT_EQ(room->mapName(), "docks");
    deliver(RS::EditMapName, int32_t{3});
    EXPECT_EQ(room->mapName(), "docks");
    EXPECT_EQ(rec.calls, std::vector<std::string>{"map docks"});
    EXPECT_TRUE(log.ContainsSubstring("Offline game-server message EditMapName (45) could not be handled"));

    // Tags outside the offline range and the object tags without replication do nothing else.
    deliver(RS::UpdateProfile, RecordPtr(std::make_shared<ProfileChangeEvent>()));
    deliver(static_cast<RS>(77));
    EXPECT_EQ(rec.calls.size(), 1u);
    StormvaleNetwork::RemoveNetworkListener(&rec);
}

TEST_F(GameServerTest, OnlineEditMapNameTakesOnlyAStringValue) {
    MatchRecorder rec;
    StormvaleNetwork::AddNetworkListener(&rec);
    gs.script.customMatch = true;
    gs.room.mapName_ = "start";
    ASSERT_TRUE(ConnectOnline());
    ASSERT_TRUE(lobby.Send(gs.FoundMatchMessage()));
    ASSERT_TRUE(Pump([&] { return net->currentCustomLobby != nullptr; }));
    EXPECT_EQ(net->currentCustomLobby->mapName(), "start");
    auto send = [&](const NetworkedValue& v) {
        MessageWriter w;
        v.Serialize(w);
        ASSERT_TRUE(gs.Send(RS::EditMapName, w));
    };
    // Not waited for, as it causes no callback. Once "map yard" has been heard, a list with that
    // one entry shows the number raised nothing.
    send(NetworkedValue(int32_t{12}));  // a number: nothing changes, nobody hears of it
    send(NetworkedValue(std::string("yard")));
    ASSERT_TRUE(Pump([&] { return !rec.calls.empty(); }));
    EXPECT_EQ(rec.calls, std::vector<std::string>{"map yard"});
    EXPECT_EQ(net->currentCustomLobby->mapName(), "yard");
    StormvaleNetwork::RemoveNetworkListener(&rec);
}

TEST_F(GameServerTest, LeavingAnOfflineMatchIsNoLostConnection) {
    net->InitializeLobbyClient<OfflineUnityClient>();
    ASSERT_TRUE(net->isInLobby());
    std::vector<DisconnectionReason> reasons;
    engine::Delegate<DisconnectionReason> onLost([&](const DisconnectionReason& r) { reasons.push_back(r); });
    StormvaleNetwork::gameServerDisconnect().AddGlobalListener(onLost);
    // Makes a new loopback client and delivers a running match to it. The handling is done when
    // the call returns, so there is nothing to pump.
    auto join = [&] {
        auto* client = net->InitializeMatchClient<OfflineUnityClient>();
        auto match = std::make_shared<Match>();
        match->matchID = "offline";
        match->matchState = MatchState::GamePhase;
        OfflineMessageReceivedEventsArgs a(static_cast<uint16_t>(RS::Authenticated), RecordPtr(match));
        client->InvokeMessageReceived(a);
        return client;
    };

    join();
    ASSERT_NE(net->currentMatch(), nullptr);
    StormvaleNetwork::LeaveMatch(false, true);
    EXPECT_EQ(net->currentMatch(), nullptr);
    EXPECT_TRUE(reasons.empty());

    // The in-process server closing the loopback is still a loss, reported once.
    OfflineUnityClient* client = join();
    ASSERT_NE(net->currentMatch(), nullptr);
    client->Disconnect();
    // One entry in total: the earlier leave added none, and closing the client adds exactly one.
    EXPECT_EQ(reasons, std::vector<DisconnectionReason>{DisconnectionReason::DefaultDisconnect});
    EXPECT_EQ(net->currentMatch(), nullptr);
    StormvaleNetwork::gameServerDisconnect().RemoveGlobalListener(onLost);
}
