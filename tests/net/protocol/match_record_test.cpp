/*
 * Checks how a whole Match and its result are written, read back and queried. Expected bytes are
 * put together with the wire_bytes helpers and compared with a record's output; ReadInto parses
 * such bytes and expects none to remain. Other tests cover the map name in the settings table,
 * readiness over the player list, the whole-second timer and the typed result data. The last test
 * feeds values outside their enumerations and impossible lengths, and tells FieldError from
 * WireError. The fixture sets up the record classes and network manager for each test and captures
 * the log, so that logged errors can be counted.
 */
#include <gtest/gtest.h>

#include "net/protocol/game_server_records.hpp"
#include "net/protocol/lobby_records.hpp"
#include "net/replication/replication_records.hpp"
#include "net/session/stormvale_network.hpp"
#include "net/support/wire_bytes.hpp"
#include "support/log_capture.hpp"

using namespace quelmark;
using namespace quelmark::wire_bytes;

namespace {

class MatchRecord : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterCoreRecordClasses();
        RegisterGameServerRecordClasses();
        DarkRiftManager::Initialize();
    }
    void TearDown() override {
        DarkRiftManager::Dispose();
        StormvaleNetwork::SetPlayfabId("");
    }
    // gtest builds a new fixture object for each test, so every test has a capture of its own.
    testing_support::LogCapture log;
};

template <class T>
void ReadInto(T& record, const Bytes& b) {
    MessageReader r(b.data(), b.size());
    record.Deserialize(r);
    EXPECT_EQ(r.remaining(), 0u);
}

// Only the property table varies between callers. The 10 and the 1 are the player limits that the
// offline match test reads back through maxPlayers() and minPlayers().
Bytes DefaultSettings(const Bytes& table) {
    return Cat({I32(10), table, I32(1), Bool(false), F32(5.0f), Strs({}), Bool(true)});
}

}  // namespace

TEST_F(MatchRecord, AMatchKeepsItsFifteenWireFieldsAndNeverItsLocalOnes) {
    Match m(MatchGameModeType::IntelGather, MatchType::Featured, "Harbour");
    m.matchID = "m1";
    m.matchName = "room";
    m.playerIDs = {"a", "b"};
    m.timeLeft = 12.5f;
    m.matchState = MatchState::GamePhase;
    m.masterClientID = "a";
    m.matchTimer = 40;
    m.players = {std::make_shared<MatchPlayer>("a", "Ana", false)};
    m.defaultStartMatchTime = 9;
    m.hasBeenInitialized = true;
    m.started = false;
    // Eight different bytes make a wrong byte order or swapped halves visible.
    m.serverFrame = 0x0102030405060708ULL;
    m.serverObjects = {std::make_shared<NetworkedObject>()};
    // Both flags must be true before writing; otherwise finding them false after the read would
    // not show that they stay off the wire.
    ASSERT_TRUE(m.isOffline && m.isRoundBased);

    const Bytes player = Written(*m.players[0]);
    // One key, "map", then one value: its type name "String" followed by the text.
    const Bytes map = Cat({I32(1), Str("map"), I32(1), Str("String"), Str("Harbour")});
    // Order on the wire: mode, id, name, type, player ids, settings, time left, state, master
    // client, timer, players, start time, the two flags and the frame. Both enums and the state
    // take 16 bits, and the player list has an int32 count in front.
    const Bytes expected = Cat({U16(5), Str("m1"), Str("room"), U16(2), Strs({"a", "b"}), DefaultSettings(map),
                                F32(12.5f), U16(6), Str("a"), U32(40), I32(1), player, U32(9), Bool(true),
                                Bool(false), U64(0x0102030405060708ULL)});
    EXPECT_EQ(Written(m), expected);

    Match back;
    ReadInto(back, expected);
    EXPECT_EQ(back.gamemode, MatchGameModeType::IntelGather);
    EXPECT_EQ(back.matchID, "m1");
    EXPECT_EQ(back.matchName, "room");
    EXPECT_EQ(back.matchType, MatchType::Featured);
    EXPECT_EQ(back.playerIDs, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(back.mapName(), std::optional<std::string>("Harbour"));
    EXPECT_FLOAT_EQ(back.timeLeft, 12.5f);
    EXPECT_EQ(back.matchState, MatchState::GamePhase);
    EXPECT_EQ(back.masterClientID, "a");
    EXPECT_EQ(back.matchTimer, 40u);
    ASSERT_EQ(back.players.size(), 1u);
    EXPECT_EQ(back.players[0]->playerName, "Ana");
    EXPECT_EQ(back.defaultStartMatchTime, 9u);
    EXPECT_TRUE(back.hasBeenInitialized);
    EXPECT_FALSE(back.started);
    EXPECT_EQ(back.serverFrame, 0x0102030405060708ULL);
    // A match read from the wire keeps its defaults for the local fields: not offline, not round
    // based and without server objects.
    EXPECT_FALSE(back.isOffline);
    EXPECT_FALSE(back.isRoundBased);
    EXPECT_TRUE(back.serverObjects.empty());
    // Writing the read match again also covers values with no expectation of their own, such as
    // the remaining settings.
    EXPECT_EQ(Written(back), expected);
}

TEST_F(MatchRecord, TheOfflineMatchIsRoundBasedOnlyInTheRoundBasedModes) {
    using M = MatchGameModeType;
    for (auto [mode, roundBased] : std::vector<std::pair<M, bool>>{{M::FreeForAll, false}, {M::BombDefuse, true},
                                                                   {M::Practice, false}, {M::SecureTheArea, true},
                                                                   {M::IntelGather, true}, {M::Tutorial, false}}) {
        // Constructing with a mode, type and map is what makes a match offline; it also fills in
        // an id, a name and default settings.
        Match m(mode, MatchType::Custom, "Docks");
        EXPECT_EQ(m.isRoundBased, roundBased) << int(mode);
        EXPECT_TRUE(m.isOffline);
        EXPECT_EQ(m.gamemode, mode);
        // The name is built from the generated id, so the id has to exist before the name is set.
        EXPECT_EQ(m.matchName, m.matchID + "-offline");
        EXPECT_TRUE(Guid::Parse(m.matchID).has_value());
        EXPECT_EQ(m.mapName(), std::optional<std::string>("Docks"));
        ASSERT_NE(m.settings, nullptr);
        EXPECT_EQ(m.maxPlayers(), 10);
        EXPECT_EQ(m.minPlayers(), 1);
        EXPECT_FALSE(m.isFriendlyFire());
    }
}

TEST_F(MatchRecord, MapNameLivesInTheSettingsTable) {
    LobbyMatch listing;
    EXPECT_EQ(listing.mapName(), std::nullopt);
    // Asking for the name does not create the settings object; the first SetMapName does.
    EXPECT_EQ(listing.settings, nullptr);
    listing.SetMapName("Harbour");
    ASSERT_NE(listing.settings, nullptr);
    EXPECT_EQ(listing.settings->matchCustomProperties.keys, std::vector<std::string>{"map"});
    listing.SetMapName("Docks");
    // The second call replaces the entry, so the table still holds one key.
    EXPECT_EQ(listing.settings->matchCustomProperties.size(), 1u);
    EXPECT_EQ(listing.mapName(), std::optional<std::string>("Docks"));
    // A "map" that is no string gives no name.
    listing.settings->matchCustomProperties.UpdateKeyValue("map", int32_t{3});
    EXPECT_EQ(listing.mapName(), std::nullopt);
}

TEST_F(MatchRecord, ACopiedListingTakesOnlyModeTypeAndMap) {
    Match source(MatchGameModeType::SecureTheArea, MatchType::PlayerCreated, "Yard");
    source.playerIDs = {"a"};
    // Moving the source away from the default of 10 shows below that the copy builds fresh
    // settings and takes only the map from these.
    source.settings->maxPlayers = 4;
    LobbyMatch copy(&source);
    EXPECT_EQ(copy.gamemode, MatchGameModeType::SecureTheArea);
    EXPECT_EQ(copy.matchType, MatchType::PlayerCreated);
    EXPECT_EQ(copy.mapName(), std::optional<std::string>("Yard"));
    EXPECT_NE(copy.settings, source.settings);
    EXPECT_EQ(copy.settings->maxPlayers, 10);
    EXPECT_TRUE(copy.matchID.empty() && copy.matchName.empty() && copy.playerIDs.empty());
    // The cast picks the pointer constructor. A null source leaves the default mode and no
    // settings object, not one filled with defaults.
    LobbyMatch none(static_cast<const LobbyMatch*>(nullptr));
    EXPECT_EQ(none.settings, nullptr);
    EXPECT_EQ(none.gamemode, MatchGameModeType::FreeForAll);
}

TEST_F(MatchRecord, JoiningImmediatelyStartsAtTheLoadingState) {
    Match m;
    for (int s = 0; s <= 10; ++s) {
        m.UpdateMatchState(static_cast<MatchState>(s));
        // States 0 and 1 refuse, 2 to 10 accept. The rule depends on the numeric order of the
        // enumeration, so a state inserted before 2 would shift the boundary.
        EXPECT_EQ(m.canJoinImmediately(), s >= 2) << s;
    }
}

TEST_F(MatchRecord, ReadinessOverThePlayers) {
    Match m;
    // With no players both checks are true, so neither one tells that somebody has joined.
    EXPECT_TRUE(m.arePlayersReady());
    EXPECT_TRUE(m.arePlayersReadyToInitalizeMatch());
    auto a = std::make_shared<MatchPlayer>("a", "A", false);
    auto b = std::make_shared<MatchPlayer>("b", "B", false);
    m.players = {a, b};
    EXPECT_FALSE(m.arePlayersReady());
    // Two ways to be ready: one player has picked a loadout, the other only spectates.
    a->selectedLoadout = true;
    b->spectating = true;
    EXPECT_TRUE(m.arePlayersReady());
    EXPECT_EQ(m.spectators(), std::vector<MatchPlayerPtr>{b});
    a->readyForMatch = true;
    // Spectating does not stand in for readyForMatch here; the second player still has to report.
    EXPECT_FALSE(m.arePlayersReadyToInitalizeMatch());
    b->readyForMatch = true;
    EXPECT_TRUE(m.arePlayersReadyToInitalizeMatch());
    // A spectator counts as a current player.
    EXPECT_EQ(m.currentPlayerCount(), 2u);
}

TEST_F(MatchRecord, TimerKeepsWholeSecondsAndAllObjectsListServerObjectsFirst) {
    Match m;
    // The fraction is cut, not rounded: 12.9 gives 12. Minus one wraps to the largest uint32;
    // since C++ leaves a direct cast of a negative float to an unsigned type undefined, that
    // result needs a signed step in between.
    for (auto [in, out] : std::vector<std::pair<float, uint32_t>>{{12.9f, 12}, {0.4f, 0}, {-1.0f, 0xFFFFFFFFu}}) {
        m.UpdateTimer(in);
        EXPECT_EQ(m.matchTimer, out) << in;
    }
    auto server = std::make_shared<NetworkedObject>();
    auto own1 = std::make_shared<NetworkedObject>();
    auto own2 = std::make_shared<NetworkedObject>();
    auto a = std::make_shared<MatchPlayer>();
    auto b = std::make_shared<MatchPlayer>();
    a->attachedObjects = {own1};
    b->attachedObjects = {own2};
    m.players = {a, b};
    m.serverObjects = {server};
    // After the server objects come the attached ones in the order of the player list, so own1
    // precedes own2.
    EXPECT_EQ(m.GetAllObjectsInMatch(), (std::vector<NetworkedObjectPtr>{server, own1, own2}));
}

TEST_F(MatchRecord, ResultDataKeepsTheFirstValueAndSkipsNone) {
    MatchResult r;
    // The null player adds no key at all, and the second "score" is ignored, so 7 stays.
    r.AddData("winner", std::shared_ptr<MatchPlayer>()).AddData("score", int32_t{7}).AddData("score", int32_t{9});
    EXPECT_FALSE(r.customData.HasKey("winner"));
    // The outputs start with values that cannot be mistaken for results, which shows that a
    // missing winner is overwritten with an empty string.
    std::string winner = "x";
    int32_t score = -1;
    r.GetFeaturedScore(winner, score);
    EXPECT_EQ(winner, "");
    EXPECT_EQ(score, 7);
    // Because the null winner was skipped, the key is still free and the first-value rule lets
    // this one in.
    r.AddData("winner", std::string("acc-2"));
    r.GetFeaturedScore(winner, score);
    EXPECT_EQ(winner, "acc-2");
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

TEST_F(MatchRecord, RoundBasedResultReadsTheTeamScores) {
    MatchResult r;
    PlayerTeam team = PlayerTeam::LastOrder;
    int32_t resistance = -1, lastOrder = -1;
    r.GetCQBOrTeamBasedFeaturedScore(team, resistance, lastOrder);
    EXPECT_EQ(team, PlayerTeam::None);
    EXPECT_EQ(resistance, 0);
    EXPECT_EQ(lastOrder, 0);
    // The winner is stored as a uint16 and the scores as int32; a 1 reads back as the Resistance
    // team.
    r.AddData("winner", uint16_t{1}).AddData("resistanceScore", int32_t{3}).AddData("lastOrderScore", int32_t{1});
    r.GetCQBOrTeamBasedFeaturedScore(team, resistance, lastOrder);
    EXPECT_EQ(team, PlayerTeam::Resistance);
    EXPECT_EQ(resistance, 3);
    EXPECT_EQ(lastOrder, 1);
    // A winner outside the teams is one error and no winner.
    MatchResult bad;
    bad.AddData("winner", uint16_t{9});
    bad.GetCQBOrTeamBasedFeaturedScore(team, resistance, lastOrder);
    EXPECT_EQ(team, PlayerTeam::None);
    // The capture spans the whole test, so a count of one also shows that the absent winner and
    // the valid winner logged no error.
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
}

TEST_F(MatchRecord, TheLocalPlayerOfAResultIsTheLocalAccount) {
    StormvaleNetwork::SetPlayfabId("me");
    MatchResult r;
    auto other = std::make_shared<MatchPlayer>("p2", "B", false);
    r.players = {other};
    EXPECT_EQ(r.GetLocalPlayer(), nullptr);
    auto me = std::make_shared<MatchPlayer>("me", "A", false);
    // The local player is added second, so the lookup has to go by account id and not by position.
    r.players.push_back(me);
    EXPECT_EQ(r.GetLocalPlayer(), me);
}

// Each value outside its enumeration, and each count or length beyond the bytes, is refused
// as a wire error (which the connection logs once and skips).
TEST_F(MatchRecord, BadValuesAndCountsAreRefused) {
    MatchPlayer p("a", "A", false);
    const Bytes player = Written(p);
    const Bytes noPlayers = I32(0);
    struct Case {
        const char* name;
        std::function<void(MessageReader&)> read;
        Bytes bytes;
        const char* field;  // nullptr: a plain wire error
    };
    // In the room case the bytes after the mode are complete, so only the 9 can be refused. The
    // last case announces 4000 bytes of text where 6 follow, and the player count announces 1000
    // players where no byte follows.
    const Case cases[] = {
        {"room mode", [](MessageReader& r) { CustomLobby().Deserialize(r); },
         Cat({Str("id"), Str("n"), I32(9), Str("c"), noPlayers, Str("map")}), "gamemode"},
        {"event mode", [](MessageReader& r) { UpdateGamemodeDataEvent().Deserialize(r); }, Cat({I32(-1), noPlayers}),
         "gamemode"},
        {"result mode", [](MessageReader& r) { MatchResult().Deserialize(r); }, Cat({noPlayers, I32(0), I32(7)}),
         "gamemode"},
        {"listing mode", [](MessageReader& r) { LobbyMatch().Deserialize(r); }, Cat({U16(7)}), "gamemode"},
        {"player count", [](MessageReader& r) { Match().Deserialize(r); },
         Cat({U16(0), Str(""), Str(""), U16(0), Strs({}), DefaultSettings(kEmptyTable), F32(0), U16(0), Str(""),
              U32(0), I32(1000)}),
         nullptr},
        {"string length", [](MessageReader& r) { MatchPlayer().Deserialize(r); }, Cat({I32(4000), Str("x")}), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageReader r(c.bytes.data(), c.bytes.size());
        try {
            c.read(r);
            // Reached only when the read throws nothing, that is, when the bad value was accepted.
            ADD_FAILURE() << "read";
        } catch (const FieldError& e) {
            if (c.field) {
                EXPECT_EQ(e.field(), c.field);
            }
        } catch (const WireError& e) {
            // An error caught here names no field, so a case that expects a field name fails.
            EXPECT_EQ(c.field, nullptr) << e.what();
        }
    }
    // A player's team outside the teams.
    Bytes badTeam = player;
    MessageWriter base;
    // The qualified call bypasses the override and writes only the base part, whose length is
    // needed for the offset below.
    p.PlayerBase::Serialize(base);
    // The team lies after the base part, the property table and three more bytes. Working the
    // offset out from real output keeps it right when the names or the table change length.
    const size_t teamAt = base.bytes().size() + Written(*p.customProperties).size() + 3;
    // The team is 16 bits with the high byte first, so setting the second byte turns it into 3.
    badTeam[teamAt + 1] = 3;
    MessageReader r(badTeam.data(), badTeam.size());
    MatchPlayer q;
    try {
        q.Deserialize(r);
        ADD_FAILURE() << "team";
    } catch (const FieldError& e) {
        EXPECT_EQ(e.field(), "team");
    }
}
