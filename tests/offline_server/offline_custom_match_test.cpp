// The offline custom match room behind the real network manager: opened by the offline lobby,
// edited through the client's own requests, started into the free-for-all server.

#include "offline_server/offline_custom_match.hpp"

#include <gtest/gtest.h>

#include "loopback_harness.hpp"

namespace offline_test {
namespace {

using RQ = GameServerClientRequestTags;

// Every test starts in a room that a real client has opened. Tests act through net, which speaks
// as the local player, or through Request, which can speak as another player. They then compare
// the room's state with the messages the harness collected in envelopes.
class CustomMatchRoom : public LoopbackHarness {
protected:
    void SetUp() override {
        LoopbackHarness::SetUp();
        // The token is kept for the whole test and released in TearDown before the harness is torn
        // down.
        roomToken = RegisterOfflineCustomMatch();
        PutMap("Mansion");
        auto* lobby = dynamic_cast<OfflineUnityClient*>(net->localClient());
        ASSERT_NE(lobby, nullptr);
        // Subscribed before CreateMatch, so messages sent while the room opens are collected too.
        // The pointer form of any_cast yields null for another type, so lobbyTexts gets only
        // string payloads while lobbyTags gets every tag; the two lists need not line up by index.
        lobby->AddMessageReceived([this](IUnityClient&, OfflineMessageReceivedEventsArgs& args) {
            lobbyTags.push_back(args.Tag);
            if (auto* text = std::any_cast<std::string>(&args.data)) lobbyTexts.push_back(*text);
        });
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests may use
        // room() at once without a null check.
        ASSERT_TRUE(net->CreateMatch());
        ASSERT_NE(room(), nullptr);
    }
    void TearDown() override {
        roomToken.Release();
        LoopbackHarness::TearDown();
    }

    // Looked up afresh on each call, because the loopback's server changes during a test. It gives
    // null without a loopback, without a server, or when the server is of another type, so
    // anything needed from the room after a start or a leave must be fetched before it.
    OfflineCustomMatch* room() const {
        return loopback() ? dynamic_cast<OfflineCustomMatch*>(loopback()->server) : nullptr;
    }
    // Adds the player straight to the room, without a client request. The hash is what Request
    // later uses to name this player as the sender. The returned pointer is the object in the
    // room's own list, so tests can read team changes through it.
    MatchPlayerPtr Join(const std::string& id, int hash) {
        auto p = std::make_shared<MatchPlayer>(id, "Player " + id, false);
        p->playerIDHash = hash;
        room()->AddPlayer(p);
        return p;
    }
    // A request as the loopback hands it over, from the player with that hash (0: the local one).
    void Request(RQ tag, std::any data = {}, int playerHash = 0) {
        OfflineMessageReceivedEventsArgs args(playerHash, static_cast<uint16_t>(tag), std::move(data));
        room()->MessageReceived(args);
    }
    // std::any matches the exact stored type, so callers wrap text as std::string and records as
    // RecordPtr. A bare literal or a pointer to the derived record would be stored as a different
    // type.
    static RecordPtr Boxed(std::any value) {
        auto v = std::make_shared<NetworkedValue>();
        v->Value = std::move(value);
        return v;
    }
    // Returns void because the ASSERT macros need that: they leave the function with a plain
    // return.
    void ConfirmInto(const std::optional<std::string>& edit, const std::string& map);
    // A snapshot in list order, which lets one comparison check team, side and player order
    // together.
    std::vector<std::pair<PlayerTeam, PlayerSide>> Teams() const {
        std::vector<std::pair<PlayerTeam, PlayerSide>> out;
        for (auto& p : room()->players()) out.emplace_back(p->team, p->side);
        return out;
    }

    engine::ServiceToken roomToken;
    std::vector<uint16_t> lobbyTags;
    std::vector<std::string> lobbyTexts;
};

using TS = std::pair<PlayerTeam, PlayerSide>;
// Side goes with team: Resistance defends and LastOrder attacks. Comparing whole pairs catches a
// team that was changed without its side.
constexpr TS kNone{PlayerTeam::None, PlayerSide::None};
constexpr TS kDefends{PlayerTeam::Resistance, PlayerSide::Defender};
constexpr TS kAttacks{PlayerTeam::LastOrder, PlayerSide::Attacker};

TEST_F(CustomMatchRoom, OpensAsFreeForAllOnMansionWithTheLocalPlayerAsCreator) {
    OfflineCustomMatch& r = *room();
    EXPECT_EQ(r.mapName(), "Mansion");
    EXPECT_EQ(r.gamemode(), MatchGameModeType::FreeForAll);
    EXPECT_EQ(r.creatorId(), "me");
    EXPECT_EQ(r.matchState(), MatchState::CustomMatch);
    EXPECT_NE(std::dynamic_pointer_cast<FreeForAllSettings>(r.GetGamemodeSettings()), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<match::FreeForAllGamemodeData>(r.GetGamemodeData()), nullptr);
    ASSERT_EQ(r.players().size(), 1u);
    EXPECT_EQ(r.players()[0]->playerName, "Me");
    EXPECT_EQ(r.players()[0]->ping(), 0.0f);
    EXPECT_EQ(Teams(), std::vector<TS>{kNone});
    // The client holds the room itself; the local player's join is not announced as a new one.
    EXPECT_EQ(Tags(), std::vector<uint16_t>{static_cast<uint16_t>(RS::AuthenticatedForCustomMatch)});
    // Client and room share one object, so a change in the room can be seen through
    // currentCustomLobby even when no message is sent.
    EXPECT_EQ(net->currentCustomLobby, r.room);
    EXPECT_TRUE(net->currentCustomLobby->IsLocalPlayerCreator());
    EXPECT_THROW(r.RemovePlayer(r.players()[0]), std::logic_error);
    EXPECT_THROW(r.GetModule<IServerModule>(), std::logic_error);
    MessageWriter w;
    EXPECT_THROW(r.room->Serialize(w), std::logic_error);

    Join("p2", 7);
    // The count runs from the opening of the room: one for the local player and one for p2. The
    // join announcement below counts only p2.
    EXPECT_EQ(Count(RS::AuthenticatedForCustomMatch), 2);
    EXPECT_EQ(Count(RS::OnPlayerJoinedCustomMatch), 1);
    EXPECT_EQ(r.creatorId(), "me");
}

// Confirms (after an optional map edit) and checks the free-for-all server got the room.
void CustomMatchRoom::ConfirmInto(const std::optional<std::string>& edit, const std::string& map) {
    envelopes.clear();
    if (edit) {
        net->EditMapName(*edit);
        EXPECT_EQ(Tags(), std::vector<uint16_t>{static_cast<uint16_t>(RS::EditMapName)});
        EXPECT_EQ(net->currentCustomLobby->mapName(), *edit);
    }
    // Fetched before the start, while room() still finds the room. The later comparison is by
    // pointer, so the new server must hold this very object, not an equal copy.
    auto settings = room()->GetGamemodeSettings();
    // Reset so that a non-null value below can only come from this start.
    server = nullptr;
    net->StartCustomMatch();
    ASSERT_GE(First(RS::StartCustomMatch), 0);
    ASSERT_NE(server, nullptr);  // the free-for-all server of the table
    EXPECT_EQ(server->preferredMap, map);
    EXPECT_EQ(server->GetGamemodeSettings(), settings);
    std::string written;
    // The map is read from the settings object held since before the start, so it must have been
    // written into that shared object.
    EXPECT_TRUE(settings->gamemodeMatchSettings->matchCustomProperties.TryGetValue("map", written));
    EXPECT_EQ(written, map);
    ASSERT_EQ(server->players().size(), 1u);
    EXPECT_EQ(server->players()[0]->playerID, "me");
    EXPECT_EQ(server->players()[0]->team, PlayerTeam::None);
    EXPECT_EQ(server->players()[0]->side, PlayerSide::None);
    // One frame runs before the check; the room component has to be gone by then.
    Frames(1);
    EXPECT_EQ(net->gameObject().GetComponent<OfflineCustomMatch>(), nullptr);
}

TEST_F(CustomMatchRoom, ConfirmingAtOnceStartsFreeForAllOnMansion) { ConfirmInto(std::nullopt, "Mansion"); }

TEST_F(CustomMatchRoom, ConfirmingWritesTheRoomsCurrentMap) { ConfirmInto(std::string("TestMap"), "TestMap"); }

// The list is me, p2, p3, so positions 0 and 2 defend and position 1 attacks.
TEST_F(CustomMatchRoom, TheRoundBasedModesAlternateTeamsInListOrder) {
    Join("p2", 7);
    Join("p3", 8);
    EXPECT_EQ(Teams(), (std::vector<TS>{kNone, kNone, kNone}));
    envelopes.clear();
    net->EditGamemode(MatchGameModeType::BombDefuse);
    EXPECT_EQ(Teams(), (std::vector<TS>{kDefends, kAttacks, kDefends}));
    // One message covers the whole change: the event carries the new mode and all three players,
    // with no separate team messages.
    ASSERT_EQ(Tags(), std::vector<uint16_t>{static_cast<uint16_t>(RS::EditGamemode)});
    auto event = std::dynamic_pointer_cast<UpdateGamemodeDataEvent>(std::any_cast<RecordPtr>(envelopes[0].data));
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->gamemode, MatchGameModeType::BombDefuse);
    EXPECT_EQ(event->players.size(), 3u);
    EXPECT_EQ(net->currentCustomLobby->gamemode(), MatchGameModeType::BombDefuse);
    EXPECT_NE(std::dynamic_pointer_cast<BombDefuseGamemodeSettings>(net->currentCustomLobby->gamemodePlugin()), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<match::BombDefuseGamemodeData>(net->currentCustomLobby->gamemodeData()), nullptr);
    // A later player joins the smaller team; a tie goes to Resistance.
    Join("p4", 9);
    // p4 found two Resistance against one LastOrder and became an attacker. p5 finds two against
    // two, and the tie makes it a defender.
    Join("p5", 10);
    EXPECT_EQ(Teams(), (std::vector<TS>{kDefends, kAttacks, kDefends, kAttacks, kDefends}));
    // Back to a mode without teams.
    net->EditGamemode(MatchGameModeType::Practice);
    EXPECT_EQ(Teams(), (std::vector<TS>(5, kNone)));
}

TEST_F(CustomMatchRoom, MatchRulesSurviveAModeChangeAndTheTimingsReturnToDefaults) {
    net->EditGamemode(MatchGameModeType::BombDefuse);
    // The record must belong to the room's current mode, hence the switch to BombDefuse first; the
    // room refuses settings of another mode.
    auto edited = std::make_shared<BombDefuseGamemodeSettings>();
    edited->gamemodeMatchSettings->maxPlayers = 6;
    edited->timeForPreparation = 30;
    envelopes.clear();
    net->EditGamemodeSettings(edited);
    EXPECT_EQ(Tags(), std::vector<uint16_t>{static_cast<uint16_t>(RS::EditGamemodePlugin)});
    EXPECT_EQ(room()->GetGamemodeSettings(), edited);
    net->EditGamemode(MatchGameModeType::SecureTheArea);
    auto now = std::dynamic_pointer_cast<SecureTheAreaGamemodeSettings>(room()->GetGamemodeSettings());
    ASSERT_NE(now, nullptr);
    // The new mode gets a settings object of another type. The 6 set above travels with the match
    // settings, while the preparation time reads 60, not the edited 30.
    EXPECT_EQ(now->gamemodeMatchSettings->maxPlayers, 6);
    EXPECT_EQ(now->timeForPreparation, 60);
    EXPECT_EQ(net->currentCustomLobby->gamemodePlugin(), now);

    auto data = std::make_shared<match::SecureTheAreaGamemodeData>();
    envelopes.clear();
    net->EditGamemodeData(data);
    EXPECT_EQ(Tags(), std::vector<uint16_t>{static_cast<uint16_t>(RS::EditGamemodeData)});
    EXPECT_EQ(room()->GetGamemodeData(), data);
    EXPECT_EQ(net->currentCustomLobby->gamemodeData(), data);
}

TEST_F(CustomMatchRoom, TeamChangesAndKicksFollowWhoMayMakeThem) {
    auto two = Join("p2", 7);
    auto three = Join("p3", 8);
    envelopes.clear();
    net->ChangeTeam(*two);  // a None player goes to Resistance
    EXPECT_EQ(Tags(), std::vector<uint16_t>{static_cast<uint16_t>(RS::ChangeTeamCustomMatch)});
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ((TS{two->team, two->side}), kDefends);
    // After the first change the player swaps between the two teams and does not return to None.
    net->ChangeTeam(*two);
    EXPECT_EQ((TS{two->team, two->side}), kAttacks);
    net->ChangeTeam(*two);
    EXPECT_EQ((TS{two->team, two->side}), kDefends);
    envelopes.clear();
    Request(RQ::ChangeTeamCustomMatch, Boxed(std::string("p3")), 7);  // another player's team: refused
    Request(RQ::KickFromCustomMatch, Boxed(std::string("p3")), 7);    // not the creator: refused
    // Starting the match is also refused to p2, who is not the creator. The single check for empty
    // envelopes covers all three refusals.
    Request(RQ::ConfirmCustomMatch, {}, 7);
    EXPECT_TRUE(envelopes.empty());
    EXPECT_EQ(three->team, PlayerTeam::None);
    EXPECT_EQ(room()->players().size(), 3u);
    Request(RQ::ChangeTeamCustomMatch, Boxed(std::string("p3")), 8);  // one's own team
    EXPECT_EQ(three->team, PlayerTeam::Resistance);
    // An unknown hash speaks for the local player, the creator.
    envelopes.clear();
    Request(RQ::KickFromCustomMatch, Boxed(std::string("p3")), 99);
    EXPECT_TRUE(envelopes.empty());  // the client sees it in the shared list
    // Only the local player and p2 remain, read here through the client's copy of the shared
    // pointer.
    ASSERT_EQ(net->currentCustomLobby->players().size(), 2u);
    EXPECT_EQ(net->currentCustomLobby->players()[1], two);
}

TEST_F(CustomMatchRoom, ModesWithoutRoomRecordsAreRefusedAndChangeNothing) {
    Join("p2", 7);
    net->EditGamemode(MatchGameModeType::BombDefuse);
    auto settings = room()->GetGamemodeSettings();
    auto data = room()->GetGamemodeData();
    for (MatchGameModeType mode : {MatchGameModeType::TeamDeathmatch, MatchGameModeType::Tutorial}) {
        SCOPED_TRACE(MatchGameModeTypeName(mode));
        envelopes.clear();
        // The log keeps growing across the loop, so each mode is measured against the count just
        // before it.
        const int errors = log.Count(engine::LogType::Error);
        net->EditGamemode(mode);
        EXPECT_EQ(log.Count(engine::LogType::Error), errors + 1);
        // With no message sent, the client is not told of a mode the room did not take.
        EXPECT_TRUE(envelopes.empty());
        EXPECT_EQ(room()->gamemode(), MatchGameModeType::BombDefuse);
        EXPECT_EQ(room()->GetGamemodeSettings(), settings);
        EXPECT_EQ(room()->GetGamemodeData(), data);
        EXPECT_EQ(Teams(), (std::vector<TS>{kDefends, kAttacks}));
    }
}

TEST_F(CustomMatchRoom, MalformedRequestsChangeNothingAndSendNothing) {
    Join("p2", 7);
    // The tag is a raw number so that a row can also hold one the room does not handle. The logged
    // flag says whether the refusal must write exactly one error.
    struct Case {
        const char* what;
        uint16_t tag;
        std::any data;
        bool logged;
    };
    const std::vector<Case> cases = {
        {"a map name that is a number", 31, Boxed(int32_t{3}), true},
        {"a map name with no payload", 31, std::any{}, true},
        {"a mode that is text", 32, Boxed(std::string("BombDefuse")), true},
        {"a mode past the enumeration", 32, Boxed(int32_t{7}), true},
        {"a negative mode", 32, Boxed(int32_t{-1}), true},
        {"settings that are mode data", 33, Boxed(RecordPtr(std::make_shared<match::BombDefuseGamemodeData>())), true},
        {"settings that are text", 33, Boxed(std::string("x")), true},
        {"empty settings", 33, Boxed(std::any{}), true},
        {"mode data that are settings", 34, Boxed(RecordPtr(std::make_shared<BombDefuseGamemodeSettings>())), true},
        {"mode data with no payload", 34, std::any{}, true},
        // Records of another mode than the room's would fail the start.
        {"settings of another mode", 33, Boxed(RecordPtr(std::make_shared<BombDefuseGamemodeSettings>())), true},
        {"mode data of another mode", 34, Boxed(RecordPtr(std::make_shared<match::PracticeRangeGamemodeData>())), true},
        {"a team change for nobody", 37, Boxed(std::string("ghost")), true},
        {"a team change with a number", 37, Boxed(int32_t{7}), true},
        {"a kick of nobody", 38, Boxed(std::string("ghost")), true},
        {"a kick without an id", 38, std::any{}, true},
        {"an unknown tag", 60, Boxed(std::string("x")), false},
        {"a match request", 12, std::any{}, false},
    };
    // Taken once before the loop, as no row may replace them. All rows run against the same room,
    // so a change let through by one row would also fail the later ones.
    const auto settings = room()->GetGamemodeSettings();
    const auto data = room()->GetGamemodeData();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        envelopes.clear();
        const int errors = log.Count(engine::LogType::Error);
        // Hash 0 is the local player, who is the creator, so a refusal here comes from the request
        // itself and not from missing rights.
        OfflineMessageReceivedEventsArgs args(0, c.tag, c.data);
        room()->MessageReceived(args);
        EXPECT_TRUE(envelopes.empty());
        EXPECT_EQ(log.Count(engine::LogType::Error), errors + (c.logged ? 1 : 0));
        EXPECT_EQ(room()->mapName(), "Mansion");
        EXPECT_EQ(room()->gamemode(), MatchGameModeType::FreeForAll);
        EXPECT_EQ(room()->GetGamemodeSettings(), settings);
        EXPECT_EQ(room()->GetGamemodeData(), data);
        EXPECT_EQ(Teams(), (std::vector<TS>{kNone, kNone}));
    }
}

TEST_F(CustomMatchRoom, LeavingRemovesTheRoomAndAJoinFindsNoRoom) {
    envelopes.clear();
    Join("p2", 7);
    envelopes.clear();
    Request(RQ::LeaveCustomMatch, {}, 7);  // any room player may close it
    EXPECT_TRUE(envelopes.empty());
    Frames(1);
    EXPECT_EQ(net->gameObject().GetComponent<OfflineCustomMatch>(), nullptr);
    ASSERT_NE(loopback(), nullptr);
    // The loopback outlives the room, so its server pointer has to be cleared when the room goes.
    EXPECT_EQ(loopback()->server, nullptr);  // a later request finds no room, not a removed one
    loopback()->SendMessage(GameServerClientRequestTags::EditMapName, NetworkedValue(std::string("X")), true, 0);
    EXPECT_TRUE(log.ContainsSubstring("The offline client has no server to send tag 31"));
    // Closes the first session so that the same test can open a second room.
    StormvaleNetwork::LeaveMatch(true, true);
    net->currentCustomLobby = nullptr;
    // The client's own way out: the leave request, then the loopback closes.
    ASSERT_TRUE(net->CreateMatch());
    ASSERT_NE(room(), nullptr);
    envelopes.clear();
    net->LeaveCustomMatch(false);
    EXPECT_TRUE(envelopes.empty());
    Frames(1);
    EXPECT_EQ(net->gameObject().GetComponent<OfflineCustomMatch>(), nullptr);
    net->currentCustomLobby = nullptr;
    // The handler from SetUp has been collecting since the first CreateMatch, so earlier tags are
    // dropped. lobbyTexts is not cleared: the notice must be the only text of the whole test.
    lobbyTags.clear();
    // JoinMatch returns true even though there is no room; the failure arrives as a lobby
    // notification.
    EXPECT_TRUE(net->JoinMatch("ABCD"));
    EXPECT_EQ(lobbyTags, std::vector<uint16_t>{static_cast<uint16_t>(LobbyServerResponseTags::Notification)});
    EXPECT_EQ(lobbyTexts, std::vector<std::string>{"No room found associated with that ID!"});
}

}  // namespace
}  // namespace offline_test
