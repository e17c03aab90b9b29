// The game-server connection: connecting after FoundMatch in bounded tries, the
// authentication answer, losing the connection, the clock catch-up and the resync request.

#include <gtest/gtest.h>

#include "engine/time.hpp"
#include "net/session/lobby_requests.hpp"
#include "net/support/game_server_fixture.hpp"

using namespace quelmark;
using testing_support::GameServerTest;
using RS = GameServerResponseTags;

namespace {

// A game-server connection that refuses every attempt, or accepts once `accept` is set.
struct FakeMatchClient : engine::Component, IUnityClient {
    std::vector<double> attempts;  // real time of each connect call
    std::vector<std::string> names;
    bool accept = false;
    int resets = 0;
    // The manager learns of a successful attempt from this state, as no callback is made then.
    ConnectionState state = ConnectionState::Disconnected;

    ConnectionState connectionState() const override { return state; }
    bool isInSilentReconnect() const override { return false; }
    uint16_t port() const override { return 0; }
    void SetPort(uint16_t) override {}
    uint16_t udpPort() const override { return 0; }
    void SetUdpPort(uint16_t) override {}
    std::string address() const override { return "10.0.0.1"; }
    void SetAddress(const std::string&) override {}
    IServer* GetOfflineServer() const override { return nullptr; }
    void InitClient() override {}
    bool ConnectWithAuthentication(std::shared_ptr<BasicAuthentication>, const std::string&, int, int, bool) override {
        return false;
    }
    // Answers before returning: a refusal calls `done` at once, while an accepted attempt just
    // switches the state to Connected. The times and names kept here let tests check the spacing
    // of the attempts and the profile used.
    void ConnectInBackgroundWithAuthentication(std::shared_ptr<BasicAuthentication> auth, const std::string&, int, int,
                                               bool, ConnectCallback done) override {
        attempts.push_back(engine::Time::realtimeSinceStartup());
        names.push_back(auth->name);
        if (accept) state = ConnectionState::Connected;
        else if (done) done("refused");
    }
    void SendPayload(uint16_t, OutgoingPayload, bool, bool, int) override {}
    // Counts the reset and goes back to Disconnected but leaves `accept` alone, so the next
    // attempt is answered as before.
    void ResetConnection() override {
        ++resets;
        state = ConnectionState::Disconnected;
    }
    bool Disconnect() override { return true; }
    const char* typeName() const override { return "FakeMatchClient"; }
};

// Records the reasons of lost game-server connections and the ends of matches until stopped.
struct LossRecorder {
    std::vector<DisconnectionReason> reasons;
    int ended = 0;
    // Both delegates capture this recorder's address, so a recorder must stay where it was built
    // and must not be copied.
    engine::Delegate<DisconnectionReason> onLost{[this](const DisconnectionReason& r) { reasons.push_back(r); }};
    engine::Delegate<> onEnded{[this] { ++ended; }};
    LossRecorder() {
        StormvaleNetwork::gameServerDisconnect().AddGlobalListener(onLost);
        MatchEndedEvent::AddGlobalListener(onEnded);
    }
    // Takes the listeners off even when a failed ASSERT leaves the test early; otherwise later
    // events would write into a dead recorder.
    ~LossRecorder() { Stop(); }
    // Tests call this before checking, so that later events don't alter the results. The
    // destructor then calls it again, so removal has to cope with listeners that are already gone.
    void Stop() {
        StormvaleNetwork::gameServerDisconnect().RemoveGlobalListener(onLost);
        MatchEndedEvent::RemoveGlobalListener(onEnded);
    }
};

struct MenuRecorder : IMenuMessageListener {
    int found = 0;
    void OnFoundMatch() override { ++found; }
};

}  // namespace

TEST_F(GameServerTest, FoundMatchTriesFiveTimesASecondApartAndAuthenticatedSetsTheMatch) {
    MenuRecorder menu;
    StormvaleNetwork::AddNetworkListener(&menu);
    AddPlayer("me");
    gs.match.matchID = "m-7";
    ASSERT_TRUE(ConnectOnline());
    net->isInQueue = true;
    // Refusal is switched on before the match is announced, so the very first attempt already
    // fails.
    gs.SetRefusing(true);
    ASSERT_TRUE(lobby.Send(gs.FoundMatchMessage()));

    // Each connection the server sees, with the real time of the frame it was first seen in.
    std::vector<double> seen;
    ASSERT_TRUE(Pump(
        [&] {
            // The predicate runs again and again while pumping. It notes a time for each new
            // connection, and half a second after the fourth it lets the server accept, so that
            // the fifth succeeds.
            int n = gs.transport().connectionCount();
            while (static_cast<int>(seen.size()) < n) seen.push_back(engine::Time::realtimeSinceStartup());
            // Between the fourth and the fifth attempt (the fourth has been refused by then).
            if (seen.size() == 4 && engine::Time::realtimeSinceStartup() - seen[3] > 0.5) gs.SetRefusing(false);
            return net->currentMatch() != nullptr;
        },
        3000, 0.01));
    ASSERT_EQ(seen.size(), 5u);
    // The lower bound shows that a refused attempt isn't repeated early; the upper one leaves room
    // for the server to notice a connection some frames late.
    for (size_t i = 1; i < seen.size(); ++i) {
        EXPECT_GE(seen[i] - seen[i - 1], 0.95) << i;
        EXPECT_LE(seen[i] - seen[i - 1], 1.2) << i;
    }
    // Four refused attempts and one accepted leave a single profile, so authentication was reached
    // once.
    ASSERT_EQ(gs.profiles().size(), 1u);
    EXPECT_EQ(gs.profiles()[0].id, "me");
    EXPECT_EQ(gs.profiles()[0].name, "Me");

    EXPECT_EQ(net->currentMatch()->matchID, "m-7");
    EXPECT_EQ(StormvaleNetwork::localPlayer().matchID, "m-7");
    ASSERT_NE(StormvaleNetwork::localMatchPlayer(), nullptr);
    EXPECT_EQ(menu.found, 1);
    EXPECT_FALSE(net->isInQueue);
    EXPECT_TRUE(net->wasQueuedAndInMatch);
    EXPECT_EQ(net->currentCustomLobby, nullptr);
    // The listener is registered by address and lives on this stack frame, so it has to be removed
    // before the test returns.
    StormvaleNetwork::RemoveNetworkListener(&menu);
}

TEST_F(GameServerTest, EveryAttemptRefusedReportsTheFailureASecondAfterTheFifth) {
    auto* fake = net->CreateMatchClient<FakeMatchClient>();
    std::vector<std::string> results;
    std::vector<double> failedAt;
    engine::Delegate<std::string> onFailed([&](const std::string& text) {
        results.push_back("event " + text);
        failedAt.push_back(engine::Time::realtimeSinceStartup());
    });
    StormvaleNetwork::failedToConnectToGameServer().AddGlobalListener(onFailed);

    double start = engine::Time::realtimeSinceStartup();
    net->ConnectToGameServer("10.0.0.1", 1, 2, [&](const std::string& r) { results.push_back("callback " + r); });
    // 200 frames of 0.05 s make 10 s, twice the 5 s that five attempts and the last wait take, so
    // a sixth attempt or a second report would show.
    Frames(200, 0.05);
    StormvaleNetwork::failedToConnectToGameServer().RemoveGlobalListener(onFailed);

    ASSERT_EQ(fake->attempts.size(), 5u);
    // No frame has run between reading the clock and this attempt, so it is made inside
    // ConnectToGameServer.
    EXPECT_NEAR(fake->attempts[0], start, 1e-9);  // the first attempt at once
    // The tolerance of 0.11 s is a little over two frames, as an attempt can start only on a
    // frame.
    for (size_t i = 1; i < 5; ++i) EXPECT_NEAR(fake->attempts[i] - fake->attempts[i - 1], 1.0, 0.11) << i;
    ASSERT_EQ(failedAt.size(), 1u);
    EXPECT_NEAR(failedAt[0] - fake->attempts[4], 1.0, 0.11);
    // The order counts: the caller's callback comes before the global event, and the two carry
    // different texts.
    EXPECT_EQ(results, (std::vector<std::string>{"callback Failed to connect", "event Failed to connect to gameserver"}));
    EXPECT_EQ(fake->names[0], "Me");
}

TEST_F(GameServerTest, ASecondConnectStopsTheFirstAndAConnectedClientIsResetFirst) {
    auto* fake = net->CreateMatchClient<FakeMatchClient>();
    int firstCalls = 0;
    std::vector<std::string> second;
    net->ConnectToGameServer("10.0.0.1", 1, 2, [&](const std::string&) { ++firstCalls; });
    // 30 frames of 0.05 s are 1.5 s, enough for the attempts at 0 s and 1 s but not for the one at
    // 2 s.
    Frames(30, 0.05);  // two attempts made
    ASSERT_EQ(fake->attempts.size(), 2u);
    fake->accept = true;
    net->ConnectToGameServer("10.0.0.1", 1, 2, [&](const std::string& r) { second.push_back(r); });
    EXPECT_EQ(fake->attempts.size(), 3u);  // at once
    Frames(100, 0.05);
    // The replaced connect is dropped silently: its callback isn't run, not even with a failure,
    // while the second one's runs exactly once.
    EXPECT_EQ(firstCalls, 0);
    EXPECT_EQ(second, std::vector<std::string>{""});

    // Already connected: reset, then a fresh attempt at once.
    net->ConnectToGameServer("10.0.0.1", 1, 2, nullptr);
    // The fake is still connected from the previous connect, so the manager resets it before
    // trying again; both happen inside the call.
    EXPECT_EQ(fake->resets, 1);
    EXPECT_EQ(fake->attempts.size(), 4u);
}

TEST_F(GameServerTest, LossInTheGamePhaseShowsNotice115ThenTheMenuAndTheModal) {
    AddPlayer("me");
    gs.match.matchState = MatchState::GamePhase;
    ASSERT_TRUE(JoinMatch());
    hud.gameMode = true;
    LossRecorder loss;
    auto& reasons = loss.reasons;
    auto& ended = loss.ended;

    ASSERT_TRUE(gs.SendDisconnectionReason(DisconnectionReason::AnotherDeviceAuthenticatedWithThisAccount));
    // Waits until the client holds the reason before the connection is cut; otherwise the loss
    // could be reported with the default one.
    ASSERT_TRUE(Pump([&] { return StormvaleNetwork::gameserverDisconnectReason != DisconnectionReason::DefaultDisconnect; }));
    gs.SetRefusing(true);  // the silent reconnection fails too
    gs.Drop();
    ASSERT_TRUE(Pump([&] { return !reasons.empty(); }, 3000, 0.1));
    loss.Stop();

    EXPECT_EQ(reasons, std::vector<DisconnectionReason>{DisconnectionReason::AnotherDeviceAuthenticatedWithThisAccount});
    // The stored reason is back to its default after the report, so a later loss can't inherit it.
    EXPECT_EQ(StormvaleNetwork::gameserverDisconnectReason, DisconnectionReason::DefaultDisconnect);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(net->currentMatch(), nullptr);
    EXPECT_EQ(net->localMatchClient(), nullptr);  // the online connection is dropped
    ASSERT_EQ(hud.notices.size(), 1u);
    EXPECT_EQ(hud.notices[0].text, "You got disconnected, you will get back into the menu");
    EXPECT_EQ(hud.notices[0].languageKey, 115);
    EXPECT_FLOAT_EQ(hud.notices[0].duration, 2.0f);
    EXPECT_TRUE(menuLoads.empty());  // only once the notice has been shown
    // Ends the notice by hand. The menu and the modal follow inside this call, without a frame.
    hud.notices[0].completed();
    ASSERT_EQ(menuLoads.size(), 1u);
    EXPECT_EQ(menuLoads[0], ui.menuScene());
    ASSERT_EQ(hud.modals.size(), 1u);
    EXPECT_EQ(hud.modals[0].title, "Disconnect");
    EXPECT_EQ(hud.modals[0].text, "You lost connection to the game");
    EXPECT_EQ(hud.modals[0].confirmText, "Ok");
    EXPECT_TRUE(hud.modals[0].caching && hud.modals[0].duplicateCheck && !hud.modals[0].blocking);
    // The lobby was up: it was told.
    EXPECT_TRUE(Until([&] { return !lobby.Sent(ClientLobbyRequestTags::LeaveMatch).empty(); }));
}

TEST_F(GameServerTest, LossOrResultWithoutTheLobbyStillClearsTheMatch) {
    // No lobby connection at all; an in-process game server that the test drives.
    auto* client = net->InitializeMatchClient<OfflineUnityClient>();
    auto match = std::make_shared<Match>();
    match->matchID = "m";
    match->matchState = MatchState::GamePhase;
    // Hands the record over as an object inside std::any, so no bytes are decoded, and raises the
    // client's message event directly.
    auto deliver = [&](RS tag, std::any data) {
        OfflineMessageReceivedEventsArgs a(static_cast<uint16_t>(tag), std::move(data));
        client->InvokeMessageReceived(a);
    };
    struct Case {
        const char* name;
        bool gameMode, hud;
        bool byResult;
    };
    for (Case c : {Case{"loss, no game mode", false, false, false}, Case{"loss, game mode without HUD", true, false, false},
                   Case{"result", false, false, true}}) {
        // A fresh frontend drops the modals and notices of the previous case, so the counts below
        // belong to this one.
        hud = testing_support::RecordingMatchFrontend{};
        hud.gameMode = c.gameMode;
        hud.hud = c.hud;
        menuLoads.clear();
        // The earlier case has cleared the match, so it is set again. The same object is used
        // throughout, and the next check compares pointers, not contents.
        deliver(RS::Authenticated, RecordPtr(match));
        ASSERT_EQ(net->currentMatch(), match) << c.name;
        net->loadedIntoMatchScene = true;
        // A result ends the match while the client stays connected; the other two cases end it by
        // closing the connection.
        if (c.byResult) deliver(RS::MatchResult, RecordPtr(std::make_shared<MatchResult>()));
        else client->Disconnect();
        EXPECT_EQ(net->currentMatch(), nullptr) << c.name;
        EXPECT_FALSE(net->loadedIntoMatchScene) << c.name;
        EXPECT_TRUE(StormvaleNetwork::localPlayer().matchID.empty()) << c.name;
        // Without a HUD the menu and the modal come at once.
        EXPECT_EQ(menuLoads.size(), c.gameMode ? 1u : 0u) << c.name;
        EXPECT_EQ(hud.modals.size(), c.gameMode ? 1u : 0u) << c.name;
        EXPECT_TRUE(hud.notices.empty()) << c.name;
    }
    // Clearing the match must not try to tell a lobby that was never connected, which would log
    // this line.
    EXPECT_FALSE(log.Contains("You aren't connected to the server!"));
}

TEST_F(GameServerTest, PauseOf100SecondsCatchesTheClockUpAndResyncsAtMostOncePerSecond) {
    AddPlayer("me");
    gs.match.matchTimer = 150;
    ASSERT_TRUE(JoinMatch());
    hud.gameMode = true;
    net->loadedIntoMatchScene = true;
    EXPECT_EQ(net->currentMatch()->matchTimer, 150u);

    runtime().SendApplicationPause(true);
    // One frame of 100 s passes during the pause, so the timer must go from 150 to 50 on resume,
    // and the HUD is given that value once.
    Frames(1, 100.0);
    runtime().SendApplicationPause(false);
    EXPECT_EQ(net->currentMatch()->matchTimer, 50u);
    EXPECT_EQ(hud.hudTimes, std::vector<float>{50.0f});
    // Two more resumes within the same second: no further request.
    runtime().SendApplicationFocus(false);
    runtime().SendApplicationFocus(true);
    runtime().SendApplicationPause(true);
    runtime().SendApplicationPause(false);
    // Waits for the updates of both pauses, so that the server has had the chance to receive a
    // resync request sent along with them.
    ASSERT_TRUE(Pump([&] { return gs.Requests(GameServerClientRequestTags::PlayerPausedUpdate).size() == 4; }));
    // The predicate can't succeed, so this runs out its 20 frames. With a time step of zero, late
    // messages can arrive without the clock reaching the next allowed resync.
    Pump([] { return false; }, 20, 0.0);
    EXPECT_EQ(gs.Requests(GameServerClientRequestTags::ResyncMatchObjects).size(), 1u);
    // A second later, the next resume asks again.
    Frames(1, 1.0);
    runtime().SendApplicationPause(true);
    runtime().SendApplicationPause(false);
    EXPECT_TRUE(Pump([&] { return gs.Requests(GameServerClientRequestTags::ResyncMatchObjects).size() == 2; }));
}

// The server tells its reason and closes in an orderly way: the match ends at once, without
// a silent reconnection, and the time of the loss is the local date and time.
TEST_F(GameServerTest, AServerThatTellsItsReasonAndClosesEndsTheMatchWithoutReconnecting) {
    AddPlayer("me");
    gs.match.matchState = MatchState::GamePhase;
    ASSERT_TRUE(JoinMatch());
    hud.gameMode = true;
    LossRecorder loss;
    auto& reasons = loss.reasons;
    auto& ended = loss.ended;
    // The zone is a setting of the whole process, so the old value is kept and put back before the
    // checks. In POSIX notation a minus sign means east of UTC, and tzset makes the C library take
    // up the change.
    std::string oldTz = std::getenv("TZ") ? std::getenv("TZ") : "";
    setenv("TZ", "QMT-3", 1);  // three hours east of UTC
    tzset();

    ASSERT_TRUE(gs.SendDisconnectionReason(DisconnectionReason::AnotherDeviceAuthenticatedWithThisAccount));
    ASSERT_TRUE(Pump([&] { return StormvaleNetwork::gameserverDisconnectReason != DisconnectionReason::DefaultDisconnect; }));
    // The two UTC readings enclose the moment of the loss, whose exact time the test can't know.
    const int64_t before = DateTimeTicks::UtcNow();
    gs.Close();
    ASSERT_TRUE(Pump([&] { return !reasons.empty(); }, 300));
    const int64_t after = DateTimeTicks::UtcNow();
    // Keeps running for a while after the loss, so that a late reconnection or a second end of the
    // match would still be recorded.
    Pump([] { return false; }, 30);
    loss.Stop();
    if (oldTz.empty()) unsetenv("TZ");
    else setenv("TZ", oldTz.c_str(), 1);
    tzset();

    EXPECT_EQ(reasons, std::vector<DisconnectionReason>{DisconnectionReason::AnotherDeviceAuthenticatedWithThisAccount});
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(net->currentMatch(), nullptr);
    EXPECT_EQ(net->localMatchClient(), nullptr);
    ASSERT_EQ(hud.notices.size(), 1u);
    EXPECT_FALSE(log.ContainsSubstring("Silent reconnect trial"));
    // The count covers the whole test, so the first connection is the only one the server has
    // seen.
    EXPECT_EQ(gs.transport().connectionCount(), 1);
    // Ticks are 100 ns long, 10,000,000 to the second, so three hours are 108,000,000,000. The
    // stored time must be that far ahead of the UTC readings because it is local.
    constexpr int64_t kThreeHours = 3LL * 3600 * 10000000;
    EXPECT_GE(net->timeOfGameServerDisconnect, before + kThreeHours);
    EXPECT_LE(net->timeOfGameServerDisconnect, after + kThreeHours);
}

// Leaving sends the game server's LeaveMatch (22) and then closes: the 22 is on the wire
// before the close.
TEST_F(GameServerTest, LeavingTheMatchWritesLeaveMatchBeforeTheClose) {
    AddPlayer("me");
    ASSERT_TRUE(JoinMatch());
    StormvaleNetwork::LeaveMatch(false, true);
    // Waits for the server's side to see the close. Whatever the client wrote before it has been
    // received by then, so the request can be counted without further pumping.
    ASSERT_TRUE(gs.transport().WaitFor([&] { return !gs.transport().connected(); }));
    EXPECT_EQ(gs.Requests(GameServerClientRequestTags::LeaveMatch).size(), 1u);
    EXPECT_TRUE(Until([&] { return !lobby.Sent(ClientLobbyRequestTags::LeaveMatch).empty(); }));
}

// Connecting a connection again to the address and ports it already holds, by the manager's
// routine; the callback tells whether it ended connected.
TEST_F(GameServerTest, ConnectToServerSyncReconnectsTheLobbyToItsOwnServer) {
    auto* client = ConnectOnline();
    ASSERT_NE(client, nullptr);
    client->Disconnect();
    Frames(2);
    // Without this stop, a client that was still connected would let the rest pass with no
    // reconnection at all.
    ASSERT_NE(client->connectionState(), ConnectionState::Connected);
    std::vector<bool> results;
    net->ConnectToServerSync(client, true, [&](bool ok) { results.push_back(ok); });
    ASSERT_TRUE(Until([&] { return !results.empty(); }));
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_EQ(client->connectionState(), ConnectionState::Connected);
    // The total includes the first connection, so 2 means that exactly one new one was made.
    EXPECT_EQ(lobby.server.connectionCount(), 2);
}

TEST_F(GameServerTest, ConnectToServerSyncGivesFalseAfterTheTriesWithoutPauses) {
    auto* fake = net->CreateMatchClient<FakeMatchClient>();
    std::vector<bool> results;
    net->ConnectToServerSync(fake, false, [&](bool ok) { results.push_back(ok); });
    ASSERT_TRUE(Until([&] { return !results.empty(); }));
    EXPECT_EQ(results, std::vector<bool>{false});
    // Refusals are retried up to the manager's own limit, and the callback then reports the
    // failure once, not per attempt.
    ASSERT_EQ(fake->attempts.size(), static_cast<size_t>(net->maxReconnectAttempts));
    EXPECT_LT(fake->attempts.back() - fake->attempts.front(), 0.5);  // a failed try is retried at once
    EXPECT_EQ(fake->names[0], "Me");  // a fresh profile of the local player

    fake->accept = true;
    // Emptied so that the wait below ends on the new answer and not on the old one.
    results.clear();
    net->ConnectToServerSync(fake, false, [&](bool ok) { results.push_back(ok); });
    ASSERT_TRUE(Until([&] { return !results.empty(); }));
    EXPECT_EQ(results, std::vector<bool>{true});
}
