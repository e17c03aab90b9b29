/*
 * Runs a real UnityClient against a ScriptedGameServer over loopback sockets, both in one process
 * and on one thread of test code. SetUp builds the client, whose handler stores incoming messages
 * in a list, and Connect dials the address and ports that the server's own found-match record
 * gives. After that Until alternates engine frames with server pumps until a condition holds. A
 * test therefore prepares the server's match, room or script first, connects, waits for the answer
 * to the profile, and then inspects either end.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "net/connection/unity_client.hpp"
#include "net/protocol/game_server_records.hpp"
#include "net/support/scripted_game_server.hpp"
#include "support/engine_fixture.hpp"

using namespace quelmark;
using platform::net::Message;
using testing_support::ScriptedGameServer;
using testing_support::WireMatch;

namespace {

class ScriptedGameServerTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Records and the DarkRiftManager are set up before the client exists, so InitClient runs
        // with both in place.
        RegisterCoreRecordClasses();
        RegisterGameServerRecordClasses();
        DarkRiftManager::Initialize();
        auto* go = engine::GameObject::Create("match connection");
        client = go->AddComponent<UnityClient>();
        // Short limits keep an attempt that gets no greeting or client id from holding the test up
        // for long.
        client->clientSettings.greetingTimeoutMs = 300;
        client->clientSettings.clientIdTimeoutMs = 300;
        client->InitClient();
        // The message is copied, so tests can read it long after the callback has returned.
        client->AddMessageReceived([this](IUnityClient&, MessageReceivedEventArgs& a) { got.push_back(a.message); });
        profile = PlayerProfile("Ana", "acc-1");
        profile.applicationVersion = "1.2";
    }
    void TearDown() override {
        // Reverse order of SetUp: the engine is torn down while the DarkRiftManager is still
        // initialized.
        EngineTest::TearDown();
        DarkRiftManager::Dispose();
    }
    // Frames with a short real pause each (the sockets are real), pumping the server.
    bool Until(const std::function<bool()>& pred, int maxFrames = 600) {
        // The sleeps make the frame limit a real time limit as well: 600 frames of 2 ms give at
        // least 1.2 s before the wait fails.
        return runtime().RunUntil(
            [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                // Pumped before the condition is checked, so the condition sees what the server
                // has just handled.
                gs.Pump();
                return pred();
            },
            maxFrames);
    }
    // True means the connection stands, not that the profile was answered; tests wait for the
    // answer separately through Until.
    bool Connect() {
        auto found = gs.FoundMatch();
        return client->Connect(profile, found.ipAddress, found.tcpPort, found.udpPort, true);
    }
    // Returns copies in order of arrival, so index 0 is the earliest message with that tag since
    // SetUp.
    std::vector<Message> GotTag(GameServerResponseTags tag) {
        std::vector<Message> out;
        for (auto& m : got)
            if (m.tag == TagOf(tag)) out.push_back(m);
        return out;
    }

    ScriptedGameServer gs;
    // Created by AddComponent on a game object, so the fixture holds a plain pointer and does not
    // delete it.
    UnityClient* client = nullptr;
    PlayerProfile profile;
    std::vector<Message> got;
};

}  // namespace

TEST_F(ScriptedGameServerTest, FoundMatchPointsAtTheServerAndTheProfileIsAnsweredWithTheMatch) {
    Message found = gs.FoundMatchMessage();
    EXPECT_EQ(found.tag, TagOf(LobbyServerResponseTags::FoundMatch));
    MessageReader fr = found.GetReader();
    MatchFoundResponse r;
    r.Deserialize(fr);
    EXPECT_EQ(r.ipAddress, "127.0.0.1");
    EXPECT_EQ(r.tcpPort, gs.tcpPort());

    // Filled in before connecting, because the server answers the profile with this match; the
    // decoded copy below must show the same player and state.
    gs.match.players.push_back(std::make_shared<testing_support::WireMatchPlayer>());
    gs.match.players[0]->playerID = "acc-1";
    gs.match.matchState = MatchState::WaitingForPlayersToLoadIntoTheScenePhase;
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Until([&] { return !GotTag(GameServerResponseTags::Authenticated).empty(); }));
    ASSERT_EQ(gs.profiles().size(), 1u);
    EXPECT_EQ(gs.profiles()[0].name, "Ana");
    EXPECT_EQ(gs.profiles()[0].id, "acc-1");
    EXPECT_EQ(gs.profiles()[0].applicationVersion, "1.2");

    // Copied out, since the vector that GotTag returns is gone at the end of this statement.
    Message auth = GotTag(GameServerResponseTags::Authenticated)[0];
    MessageReader reader = auth.GetReader();
    WireMatch m;
    m.Deserialize(reader);
    // Nothing left over means the record reads exactly as many bytes as the server wrote.
    EXPECT_EQ(reader.remaining(), 0u);
    EXPECT_EQ(m.matchID, "match-1");
    EXPECT_EQ(m.matchState, MatchState::WaitingForPlayersToLoadIntoTheScenePhase);
    ASSERT_EQ(m.players.size(), 1u);
    EXPECT_EQ(m.players[0]->playerID, "acc-1");
    EXPECT_EQ(gs.answeredCount(), 1);
    // No stream entry has been sent, so the stream state still equals the match's own state.
    EXPECT_EQ(gs.streamState(), MatchState::WaitingForPlayersToLoadIntoTheScenePhase);
}

TEST_F(ScriptedGameServerTest, StreamScriptSendsTheStateTableOnlyWithAChange) {
    gs.match.matchState = MatchState::PreparationPhase;
    NetworkHashtable data;
    data.Add("round", int32_t{1});
    // All three entries carry the table, so a difference in payload size comes from the state
    // alone. From PreparationPhase the first entry changes nothing, the second moves to GamePhase
    // and the third stays there: head, head plus table, head.
    gs.streamScript = {{40.0f, MatchState::PreparationPhase, data},
                       {30.0f, MatchState::GamePhase, data},
                       {29.0f, MatchState::GamePhase, data}};
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Until([&] { return gs.answeredCount() == 1; }));
    // Sends one entry per call and ends when the call returns false; the wait below lets the
    // client receive them.
    while (gs.SendNextStream()) {}
    ASSERT_TRUE(Until([&] { return GotTag(GameServerResponseTags::SendMatchStream).size() == 3; }));
    auto streams = GotTag(GameServerResponseTags::SendMatchStream);
    EXPECT_EQ(streams[0].payload.size(), kMatchStreamHeadBytes);
    EXPECT_GT(streams[1].payload.size(), kMatchStreamHeadBytes);
    EXPECT_EQ(streams[2].payload.size(), kMatchStreamHeadBytes);
    MessageReader r = streams[1].GetReader();
    // The head has to be read first, as the table follows it in the same payload.
    auto head = ReadMatchStreamHead(r);
    EXPECT_FLOAT_EQ(head.timeLeft, 30.0f);
    EXPECT_EQ(head.state, MatchState::GamePhase);
    auto table = ReadMatchStreamStateData(r);
    ASSERT_TRUE(table.has_value());
    EXPECT_TRUE(table->HasKey("round"));
    EXPECT_EQ(gs.streamState(), MatchState::GamePhase);
    EXPECT_FALSE(gs.SendNextStream());  // the script is used up
}

TEST_F(ScriptedGameServerTest, RefusedAttemptsFailAndADropTellsTheReasonFirst) {
    gs.SetRefusing(true);
    EXPECT_FALSE(Connect());
    gs.Pump();
    EXPECT_TRUE(gs.profiles().empty());
    gs.SetRefusing(false);
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Until([&] { return gs.answeredCount() == 1; }));
    EXPECT_EQ(gs.transport().connectionCount(), 2);  // the refused one was accepted and closed

    ASSERT_TRUE(gs.SendDisconnectionReason(DisconnectionReason::AnotherDeviceAuthenticatedWithThisAccount));
    ASSERT_TRUE(Until([&] { return !GotTag(GameServerResponseTags::DisconnectionReason).empty(); }));
    auto reason = GotTag(GameServerResponseTags::DisconnectionReason)[0];
    // Compares the raw bytes, so a change in how the reason is encoded fails here.
    EXPECT_EQ(reason.payload, (std::vector<uint8_t>{0, 2}));
    gs.Drop();
    // Either sign shows that the client noticed the drop: it left Connected, or it is reconnecting
    // silently.
    ASSERT_TRUE(Until([&] { return client->connectionState() != ConnectionState::Connected || client->isInSilentReconnect(); }));
}

TEST_F(ScriptedGameServerTest, CustomMatchScriptAnswersWithTheRoom) {
    gs.script.customMatch = true;
    gs.room.creatorId_ = "acc-1";
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Until([&] { return !GotTag(GameServerResponseTags::AuthenticatedForCustomMatch).empty(); }));
    // The custom answer replaces the normal one; the client must not get both.
    EXPECT_TRUE(GotTag(GameServerResponseTags::Authenticated).empty());
    Message answer = GotTag(GameServerResponseTags::AuthenticatedForCustomMatch)[0];
    MessageReader r = answer.GetReader();
    CustomLobby room;
    ReadCustomLobby(r, room);
    EXPECT_EQ(room.matchID(), "room-1");
    EXPECT_EQ(room.creatorId(), "acc-1");

    // Requests reach the server with their tag.
    client->SendMessage(GameServerClientRequestTags::ConfirmCustomMatch, true, 0);
    // The condition concerns what the server received, so the wait goes through its transport and
    // not through the fixture's frames.
    ASSERT_TRUE(gs.transport().WaitFor([&] { return gs.Requests(GameServerClientRequestTags::ConfirmCustomMatch).size() == 1; }));
}
