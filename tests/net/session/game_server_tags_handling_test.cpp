// The per-tag handling of game-server messages that change the match, its players and the
// custom room: which listener interface hears of each message, with what, and what state
// it leaves. Messages are handed to the manager's handlers directly, online as wire bytes
// and offline as the loopback's payload objects.

#include <gtest/gtest.h>

#include "engine/services.hpp"
#include "net/support/game_server_fixture.hpp"

using namespace quelmark;
using testing_support::GameServerTest;
using RS = GameServerResponseTags;

namespace {

// Handlers announce a player they cannot find as a null pointer, so null is an expected argument
// here and is logged as "none".
std::string IdOf(const MatchPlayerPtr& p) { return p ? p->playerID : "none"; }

// Every interface the handling fans out to, in one log.
struct AllRecorder : IGameplayMessageListener, IMenuMessageListener, ICustomMatchListener {
    // The fixture also adds "properties" to this list when ReceivedNewCustomProperties is raised,
    // so the order between listener calls and that event is checked too.
    std::vector<std::string> calls;
    void OnMatchCanceled() override { calls.push_back("canceled"); }
    void OnNewPlayerJoinedMatch(const MatchPlayerPtr& p) override { calls.push_back("joined " + IdOf(p)); }
    void OnMatchCustomSettingsUpdated(const NetworkHashtable& t) override {
        // Only the number of keys is logged; the cases that care about the values read them from
        // the match afterwards.
        calls.push_back("settings " + std::to_string(t.size()));
    }
    void OnMasterClientChanged(const MatchPlayerPtr& p) override { calls.push_back("master " + IdOf(p)); }
    void OnDefuserHasBeenPickedUp(const MatchPlayerPtr& p) override { calls.push_back("defuser " + IdOf(p)); }
    void OnPlayerDied(const MatchPlayerPtr& v, const MatchPlayerPtr& o, const std::string& weapon, engine::Vector3) override {
        // The headshot flag is read from the player during the callback because it is cleared
        // again once the listeners have been told. The null check comes first, as a death without
        // a match has no player to read from.
        calls.push_back("died " + IdOf(v) + " by " + IdOf(o) + " " + weapon + (v && v->killedByHeadshot ? " headshot" : ""));
    }
    void OnPlayerToggledLoadout(const MatchPlayerPtr& p) override { calls.push_back("loadout " + IdOf(p)); }
    void ProfileChanged(const ProfileChangeEvent& e) override { calls.push_back("profile " + e.playerId); }
    void OnNewPlayerJoinedCustomMatch(const MatchPlayerPtr& p) override { calls.push_back("room joined " + IdOf(p)); }
    void OnOldPlayerLeftCustomMatch(const MatchPlayerPtr& p) override { calls.push_back("room left " + IdOf(p)); }
    void OnEditMapName(const std::string& n) override { calls.push_back("map " + n); }
    void OnEditGamemode(MatchGameModeType m) override { calls.push_back("mode " + MatchGameModeTypeName(m)); }
    void OnEditGamemodeSettings(const std::shared_ptr<GamemodeSettings>& s) override {
        calls.push_back(std::string("mode settings ") + (s ? "set" : "none"));
    }
    void OnEditGamemodeData(const std::shared_ptr<IGamemodeData>& d) override {
        calls.push_back(std::string("mode data ") + (d ? "set" : "none"));
    }
    void OnCreatorChanged(const std::string& id) override { calls.push_back("creator " + id); }
    void OnStartCustomMatch() override { calls.push_back("start custom"); }
    void OnKickedFromCustomMatch() override { calls.push_back("kicked"); }
    void OnPlayerChangedTeam(const MatchPlayerPtr& p) override { calls.push_back("team " + IdOf(p)); }
};

// Only the player-state interface (and through it the connection and profile ones).
struct StateRecorder : IPlayerStateMessageListener {
    // Several callbacks are overridden to prove silence. In the cases below a joining player and a
    // new master client are not heard here, while a death online, a loadout pick and a profile
    // change are.
    std::vector<std::string> calls;
    void OnNewPlayerJoinedMatch(const MatchPlayerPtr& p) override { calls.push_back("joined " + IdOf(p)); }
    void OnMasterClientChanged(const MatchPlayerPtr& p) override { calls.push_back("master " + IdOf(p)); }
    void OnPlayerDied(const MatchPlayerPtr& v, const MatchPlayerPtr&, const std::string&, engine::Vector3) override {
        calls.push_back("died " + IdOf(v));
    }
    void OnPlayerToggledLoadout(const MatchPlayerPtr& p) override { calls.push_back("loadout " + IdOf(p)); }
    void ProfileChanged(const ProfileChangeEvent& e) override { calls.push_back("profile " + e.playerId); }
};

// Only the match-settings interface.
struct SettingsRecorder : IMatchGameplayMessageListener {
    std::vector<std::string> calls;
    void OnMatchCustomSettingsUpdated(const NetworkHashtable& t) override {
        calls.push_back("settings " + std::to_string(t.size()));
    }
};

// A death decoded by the replication code, and the object removals it is asked for.
struct DeathReplication : testing_support::RecordingReplication {
    // The answer given to any death message, whatever its payload says. The test fills it in once,
    // before it runs the cases.
    PlayerDiedInfo died;
    // Online there is a reader, and the one string in it is consumed as a real decoder would do.
    // Offline the reader is null and the payload is left alone. Both ways return a copy of died.
    std::optional<PlayerDiedInfo> ReadPlayerDied(GameMessagePayload& payload) override {
        if (payload.reader) payload.reader->ReadString();  // the test's stand-in payload
        return died;
    }
    // The mark is logged apart, so a case can tell a call that only marks a player's objects from
    // one that removes them: "remove p2 mark" against "remove p2".
    void RemoveObjectsFromList(const std::string& playerID, const Guid&, bool markOnly) override {
        calls.push_back("remove " + playerID + (markOnly ? " mark" : ""));
    }
};

// A settings record with one number, enough to show that a value survives the wire. TypeName is
// the last part of the name it is registered under in SetUp, and the two have to stay in step for
// the type to be found.
class ModeSettings : public GamemodeSettings, public NetworkedValueMarked {
public:
    int32_t rounds = 0;
    const char* TypeName() const override { return "TagTestModeSettings"; }
    // Serialize and Deserialize must handle the same fields in the same order; a field added to
    // one alone would shift whatever is read after it.
    void Serialize(MessageWriter& w) const override { w.Write(rounds); }
    void Deserialize(MessageReader& r) override { rounds = r.ReadInt32(); }
};

// The mode data counterpart of ModeSettings, also with one number. It is registered in SetUp too,
// so that the receiving side can build one from its type name.
class ModeData : public ISerializable, public IGamemodeData, public NetworkedValueMarked {
public:
    int32_t goal = 0;
    const char* TypeName() const override { return "TagTestModeData"; }
    void Serialize(MessageWriter& w) const override { w.Write(goal); }
    void Deserialize(MessageReader& r) override { goal = r.ReadInt32(); }
    // No map data: the messages only carry the record.
    std::shared_ptr<TransformList> cameraSpawnPositions() const override { return nullptr; }
    void SetCameraSpawnPositions(std::shared_ptr<TransformList>) override {}
    FortificationTable GetFortifications() const override { return {}; }
    // A type_index has no empty state, so the type void is returned where there is no spawn point
    // type.
    std::type_index GetSpawnPointType() const override { return typeid(void); }
    SpawnPointList GetSpawnPoints() override { return {}; }
    SpawnPointList GetSpawnPoints(const SpawnCondition&) override { return {}; }
    std::shared_ptr<SpawnPoint> GetNextSpawn(PlayerSide, bool) override { return nullptr; }
    SpawnPointList GetSpawns(const SpawnCondition&) override { return {}; }
    std::shared_ptr<SpawnPoint> GetRandomSpawnForTeam(PlayerSide, bool) override { return nullptr; }
    std::shared_ptr<SpawnPoint> GetRandomSpawnOnFloor(PlayerSide, Floor, bool) override { return nullptr; }
    std::shared_ptr<SpawnPoint> GetRandomSpawnAndAssignPlayer(const MatchPlayer&, bool) override { return nullptr; }
    float GetSpawnProtectionTime() const override { return 0; }
    bool AddToCustomData(const std::string&, std::any) override { return false; }
    void OverrideData(IGamemodeData&) override {}

protected:
    const std::any* FindCustomData(const std::string&) const override { return nullptr; }
};

// Makes a new object on each call. The match and the room thus never share a player, and a change
// in one cannot show up in the other by accident.
MatchPlayerPtr Player(const std::string& id) {
    auto p = std::make_shared<MatchPlayer>();
    p->playerID = id;
    return p;
}

// Takes the record by value and keeps a copy in the returned function. The copy is needed because
// the function runs much later than the table of cases is built, when a temporary such as
// *Player("p4") is long gone.
template <class T>
std::function<void(MessageWriter&)> Wire(T record) {
    return [record](MessageWriter& w) { record.Serialize(w); };
}
std::function<void(MessageWriter&)> WireText(std::string text) {
    return [text](MessageWriter& w) { w.Write(text); };
}
// For messages whose payload is a typed value rather than a bare record or string, so that a case
// can also send a value of the wrong type.
std::function<void(MessageWriter&)> WireValue(NetworkedValue v) {
    return [v](MessageWriter& w) { v.Serialize(w); };
}
// The offline form of the same record. It is converted to RecordPtr before it goes into the
// std::any, because the any can be read back only as the exact type it holds.
template <class T>
std::any Object(T record) {
    return RecordPtr(std::make_shared<T>(std::move(record)));
}

class GameServerTagsTest : public GameServerTest {
protected:
    // A plain enum on purpose: its values convert to int, which is what TagCase::modes holds.
    enum Mode { Online, Offline };

    void SetUp() override {
        // The base fixture goes first, since net is used below.
        GameServerTest::SetUp();
        // Values travel with their type name, so both test classes must be known by name before
        // the first message that carries one is read.
        RecordClassCatalog::Add<ModeSettings>("Quelmark.Tests.TagTestModeSettings");
        RecordClassCatalog::Add<ModeData>("Quelmark.Tests.TagTestModeData");
        DarkRiftManager::Initialize();
        // Registered by address, so deaths has to stay alive until the token is released in
        // TearDown.
        deathsService = engine::RegisterService<IReplicationHandler>(&deaths);
        // This one client serves both ways of sending. Online messages are passed straight to the
        // manager's handler and merely name it as their source.
        client = net->InitializeMatchClient<OfflineUnityClient>();
        for (INetworkMessageListener* l : listeners()) StormvaleNetwork::AddNetworkListener(l);
        // Writes into all.calls through this, so the delegate has to be removed before the fixture
        // goes.
        onProperties = engine::Delegate<>([this] { all.calls.push_back("properties"); });
        ReceivedNewCustomProperties::AddGlobalListener(onProperties);
    }
    void TearDown() override {
        ReceivedNewCustomProperties::RemoveGlobalListener(onProperties);
        for (INetworkMessageListener* l : listeners()) StormvaleNetwork::RemoveNetworkListener(l);
        // Released before the base fixture is torn down, while deaths still exists.
        deathsService.Release();
        GameServerTest::TearDown();
    }
    // Adding and removing walk the same list, so a recorder added here is registered and
    // unregistered together.
    std::vector<INetworkMessageListener*> listeners() { return {&all, &state, &settings}; }

    // A fresh match of "me" (the local player), "p2" and "p3"; a fresh room of "me" and "r2".
    void Reset(bool withMatch, bool withRoom) {
        // The old match is taken away first, so that a case without a match really has none and
        // nothing is carried over from the case before.
        net->SetCurrentMatch(nullptr);
        net->currentCustomLobby = nullptr;
        match = nullptr;
        room = nullptr;
        if (withMatch) {
            match = std::make_shared<Match>();
            match->matchID = "m";
            // The order matters to the later tests, which reach p2 as players[1] and p3 as
            // players[2].
            match->players = {Player("me"), Player("p2"), Player("p3")};
            // Starts as true so that the cancel case can see it become false.
            match->hasBeenInitialized = true;
            // Goes through the setter, not a plain assignment: taking up a match also notes which
            // players carry the defuser mark, as the last test relies on.
            net->SetCurrentMatch(match);
        }
        if (withRoom) {
            room = std::make_shared<CustomLobby>();
            room->players_ = {Player("me"), Player("r2")};
            net->currentCustomLobby = room;
        }
        // Cleared last, so that nothing heard or logged while the match and room were set up
        // counts towards the case.
        all.calls.clear();
        state.calls.clear();
        settings.calls.clear();
        deaths.calls.clear();
        log.Clear();
    }
    // Builds a real message and calls the handler directly, with no connection in between, so the
    // result is there on return. Without a write function the message has an empty payload, as the
    // tags that carry nothing need.
    void SendOnline(RS tag, const std::function<void(MessageWriter&)>& write) {
        MessageWriter w;
        if (write) write(w);
        MessageReceivedEventArgs args{platform::net::Message::Create(TagOf(tag), w)};
        net->OnGameServerMessageReceived(*client, args);
    }
    // Takes the payload by value: a case that runs more than once keeps its own any, and the copy
    // is moved into the message.
    void SendOffline(RS tag, std::any data) {
        OfflineMessageReceivedEventsArgs args(TagOf(tag), std::move(data));
        client->InvokeMessageReceived(args);
    }
    OfflineUnityClient* client = nullptr;
    AllRecorder all;
    StateRecorder state;
    SettingsRecorder settings;
    DeathReplication deaths;
    engine::ServiceToken deathsService;
    engine::Delegate<> onProperties;
    // Null after a Reset without a match; the same goes for room. Code that uses them must have
    // asked Reset for them.
    MatchPtr match;
    std::shared_ptr<CustomLobby> room;
};

using Strings = std::vector<std::string>;

// What a case's check looks at after the message.
struct After {
    MatchPtr match;
    std::shared_ptr<CustomLobby> room;
    Strings removals;  // the replication code's removals
    // A reference, unlike the other members, so an After must not outlive the fixture's log. It is
    // built as an argument and gone when the check returns.
    const testing_support::LogCapture& log;
    // Needs a match: a check may call this only in a case that has withMatch set. An unknown ID
    // gives null.
    MatchPlayerPtr InMatch(const std::string& id) const { return Find(match->players, id); }
    MatchPlayerPtr InRoom(const std::string& id) const { return Find(room->players_, id); }
    // Returns the first player with the ID, or null when the list has none; the room cases use the
    // null to see that a player is gone.
    static MatchPlayerPtr Find(const std::vector<MatchPlayerPtr>& players, const std::string& id) {
        for (auto& p : players)
            if (p->playerID == id) return p;
        return nullptr;
    }
};

// One message against a fresh match and room: what each listener kind heard, and a check
// of the state it left.
struct TagCase {
    const char* name;
    RS tag;
    // A case whose outcome differs between the two ways of sending is written as two cases, one
    // for each mode.
    std::vector<int> modes;  // GameServerTagsTest::Mode values it runs in
    bool withMatch, withRoom;
    // May be null, which sends an empty payload. It is also null in cases that run offline only,
    // where it is never called.
    std::function<void(MessageWriter&)> wire;  // online payload
    std::any object;                           // offline payload
    // A list left out is not ignored: it is compared as empty, so the recorder in question must
    // have heard nothing. A message that starts to reach one more interface therefore fails its
    // case.
    Strings all, state = {}, settings = {};
    // Null when the calls alone say enough.
    std::function<void(const After&)> check = nullptr;
};

}  // namespace

TEST_F(GameServerTagsTest, EachTagUpdatesItsStateAndReachesItsListeners) {
    const std::vector<int> both{Online, Offline}, online{Online}, offline{Offline};

    // One key, so the settings listeners log "settings 1", and the value 3 is looked for in the
    // match afterwards.
    NetworkHashtable round;
    round.Add("round", int32_t{3});
    NetworkHashtable carrying;
    // This key is what hasObjectiveUtility() looks at; setting it turns a plain property update
    // into picking up the defuser.
    carrying.Add("hasObjectiveUtility", true);
    UpdateCustomProperties defuserToP2;
    defuserToP2.playerID = "p2";
    defuserToP2.customProperties = std::make_shared<NetworkHashtable>(carrying);
    UpdateCustomProperties plainToP2;
    plainToP2.playerID = "p2";
    plainToP2.customProperties = std::make_shared<NetworkHashtable>(round);
    UpdateCustomProperties plainToNobody = plainToP2;
    // No player has the ID "zz". The same record with a known and an unknown ID shows whether a
    // handler looks the player up before it acts.
    plainToNobody.playerID = "zz";
    UpdateCustomProperties toR2 = defuserToP2;
    toR2.playerID = "r2";
    PlayerTeamUpdate teamP2;
    teamP2.playerID = "p2";
    teamP2.playerSide = PlayerSide::Defender;
    teamP2.playerTeam = PlayerTeam::LastOrder;
    PlayerTeamUpdate teamNobody = teamP2;
    teamNobody.playerID = "zz";
    SelectionResult pickP2;
    pickP2.selectionOfPlayerID = "p2";
    pickP2.selectedOperator = "op";
    SelectionResult pickNobody = pickP2;
    pickNobody.selectionOfPlayerID = "zz";
    MatchPlayer sideR2;
    sideR2.playerID = "r2";
    sideR2.side = PlayerSide::Attacker;
    sideR2.team = PlayerTeam::Resistance;
    MatchPlayer sideNobody = sideR2;
    sideNobody.playerID = "zz";
    ProfileChangeEvent profileMe;
    profileMe.playerId = "me";
    profileMe.avatarId = "a1";
    profileMe.bannerId = "b1";
    UpdateGamemodeDataEvent modeChange;
    modeChange.gamemode = MatchGameModeType::BombDefuse;
    // One player who is not in the fresh room, so the check can tell a replaced list from a merged
    // one.
    modeChange.players = {Player("r5")};
    // Settings and data are each wrapped in a NetworkedValue, so the handler has to unwrap them
    // before the room can hold them.
    modeChange.gamemodePlugin = std::make_shared<NetworkedValue>(RecordPtr(std::make_shared<ModeSettings>()));
    modeChange.gamemodeData = std::make_shared<NetworkedValue>(RecordPtr(std::make_shared<ModeData>()));
    ModeSettings fiveRounds;
    fiveRounds.rounds = 5;
    ModeData goal7;
    goal7.goal = 7;

    // An ASSERT inside a check leaves that check only. The loop goes on with the next case, so one
    // failure does not hide the others.
    const TagCase cases[] = {
        {"cancel resets the match's start and makes the local player ready", RS::CancelInitializeMatch, both, true, false,
         nullptr, {}, {"canceled"}, {}, {}, [](const After& t) {
             EXPECT_FALSE(t.match->hasBeenInitialized);
             EXPECT_TRUE(t.InMatch("me")->readyForMatch);
             // Only the local player is made ready; p2 stays as Reset left it.
             EXPECT_FALSE(t.InMatch("p2")->readyForMatch);
         }},
        {"cancel without a match still tells the gameplay listeners", RS::CancelInitializeMatch, both, false, false,
         nullptr, {}, {"canceled"}},
        {"a new player joins the match", RS::NewPlayerJoined, both, true, false, Wire(*Player("p4")), Object(*Player("p4")),
         {"joined p4", "properties"}, {}, {}, [](const After& t) {
             // Three players from Reset and the new one make 4, and the newcomer is at the end.
             ASSERT_EQ(t.match->players.size(), 4u);
             EXPECT_EQ(t.match->players.back()->playerID, "p4");
         }},
        {"a new player without a match is still announced", RS::NewPlayerJoined, both, false, false, Wire(*Player("p4")),
         Object(*Player("p4")), {"joined p4", "properties"}},
        {"match settings are stored", RS::MatchSettingsUpdate, both, true, false, Wire(round), Object(round),
         {"settings 1"}, {}, {"settings 1"}, [](const After& t) {
             ASSERT_NE(t.match->settings, nullptr);
             int32_t value = 0;
             EXPECT_TRUE(t.match->settings->matchCustomProperties.TryGetValue("round", value));
             EXPECT_EQ(value, 3);
         }},
        {"match settings without a match: an error online", RS::MatchSettingsUpdate, online, false, false, Wire(round), {},
         {"settings 1"}, {}, {"settings 1"},
         [](const After& t) { EXPECT_TRUE(t.log.Contains("The current Match is null. New Room Settings {\"round\": 3}")); }},
        {"match settings without a match: nothing more offline", RS::MatchSettingsUpdate, offline, false, false, nullptr,
         Object(round), {"settings 1"}, {}, {"settings 1"},
         [](const After& t) { EXPECT_FALSE(t.log.ContainsSubstring("The current Match is null")); }},
        {"a new master client", RS::MasterClientChanged, both, true, false, WireText("p2"), std::string("p2"),
         {"master p2"}, {}, {}, [](const After& t) { EXPECT_EQ(t.match->masterClientID, "p2"); }},
        {"an unknown master client is announced as nobody", RS::MasterClientChanged, both, true, false, WireText("zz"),
         std::string("zz"), {"master none"}, {}, {},
         [](const After& t) { EXPECT_EQ(t.match->masterClientID, "zz"); }},
        {"a master client without a match: nothing", RS::MasterClientChanged, both, false, false, WireText("p2"),
         std::string("p2"), {}},
        {"picking up the defuser", RS::PlayerCustomPropertiesChanged, both, true, false, Wire(defuserToP2),
         Object(defuserToP2), {"defuser p2", "properties"}, {}, {},
         [](const After& t) { EXPECT_TRUE(t.InMatch("p2")->hasObjectiveUtility()); }},
        {"other properties change no defuser", RS::PlayerCustomPropertiesChanged, both, true, false, Wire(plainToP2),
         Object(plainToP2), {"properties"}, {}, {},
         [](const After& t) { EXPECT_EQ(t.InMatch("p2")->customProperties->size(), 1u); }},
        {"properties of an unknown player: nothing", RS::PlayerCustomPropertiesChanged, both, true, false,
         Wire(plainToNobody), Object(plainToNobody), {}},
        {"online a room takes the properties of its player", RS::PlayerCustomPropertiesChanged, online, true, true,
         Wire(toR2), {}, {"properties"}, {}, {}, [](const After& t) {
             // The room's r2 takes the mark, yet the case expects no "defuser" call, just
             // "properties": with a room present the update does not get as far as the match.
             EXPECT_TRUE(t.InRoom("r2")->hasObjectiveUtility());
         }},
        {"online a room stops at a player it lacks", RS::PlayerCustomPropertiesChanged, online, true, true,
         Wire(defuserToP2), {}, {}, {}, {},
         [](const After& t) { EXPECT_FALSE(t.InMatch("p2")->hasObjectiveUtility()); }},
        {"offline the room is passed over", RS::PlayerCustomPropertiesChanged, offline, true, true, nullptr,
         Object(defuserToP2), {"defuser p2", "properties"}},
        {"a death online reaches the player-state listeners", RS::PlayerDied, online, true, false, WireText("death"), {},
         {"died p2 by p3 ak headshot"}, {"died p2"}, {}, [](const After& t) {
             // The dead player becomes a spectator, and the removal call for p2 is the marking
             // kind.
             EXPECT_TRUE(t.InMatch("p2")->spectating);
             EXPECT_FALSE(t.InMatch("p2")->killedByHeadshot);  // only while the listeners hear of it
             EXPECT_EQ(t.removals, Strings{"remove p2 mark"});
         }},
        {"a death offline reaches only the gameplay listeners", RS::PlayerDied, offline, true, false, nullptr,
         std::string("death"), {"died p2 by p3 ak headshot"}},
        {"a death without a match still marks the record", RS::PlayerDied, online, false, false, WireText("death"), {},
         {"died none by none ak"}, {"died none"}, {},
         [](const After& t) { EXPECT_EQ(t.removals, Strings{"remove p2 mark"}); }},
        {"a death without a match still marks the record", RS::PlayerDied, offline, false, false, nullptr,
         std::string("death"), {"died none by none ak"}, {}, {},
         [](const After& t) { EXPECT_EQ(t.removals, Strings{"remove p2 mark"}); }},
        {"a team change", RS::PlayerChangedTeam, both, true, false, Wire(teamP2), Object(teamP2), {}, {}, {},
         [](const After& t) {
             EXPECT_EQ(t.InMatch("p2")->side, PlayerSide::Defender);
             EXPECT_EQ(t.InMatch("p2")->team, PlayerTeam::LastOrder);
             // p3 is not named in the message, so its team must stay at the default.
             EXPECT_EQ(t.InMatch("p3")->team, PlayerTeam::None);
         }},
        {"a team change of an unknown player", RS::PlayerChangedTeam, both, true, false, Wire(teamNobody),
         Object(teamNobody), {}},
        {"a loadout pick", RS::PlayerSelectedLoadout, both, true, false, Wire(pickP2), Object(pickP2), {"loadout p2"},
         {"loadout p2"}, {}, [](const After& t) {
             EXPECT_TRUE(t.InMatch("p2")->selectedLoadout);
             EXPECT_EQ(t.InMatch("p2")->selectionResult->selectedOperator, "op");
         }},
        {"a loadout pick of an unknown player", RS::PlayerSelectedLoadout, both, true, false, Wire(pickNobody),
         Object(pickNobody), {}},
        {"a player is ready", RS::PlayerIsReadyForMatch, both, true, false, Wire(*Player("p2")), Object(*Player("p2")), {},
         {}, {}, [](const After& t) {
             EXPECT_TRUE(t.InMatch("p2")->readyForMatch);
             EXPECT_FALSE(t.InMatch("me")->readyForMatch);
         }},
        {"a player joins the room", RS::OnPlayerJoinedCustomMatch, both, false, true, Wire(*Player("r3")),
         Object(*Player("r3")), {"room joined r3"}, {}, {},
         [](const After& t) { EXPECT_NE(t.InRoom("r3"), nullptr); }},
        {"a player joins no room", RS::OnPlayerJoinedCustomMatch, both, false, false, Wire(*Player("r3")),
         Object(*Player("r3")), {"room joined r3"}},
        {"a player leaves the room", RS::OnPlayerLeftCustomMatch, both, false, true, Wire(*Player("r2")),
         Object(*Player("r2")), {"room left r2"}, {}, {}, [](const After& t) {
             // The player is found by ID, not by pointer: the message carries another object than
             // the one in the room.
             EXPECT_EQ(t.InRoom("r2"), nullptr);
             EXPECT_EQ(t.room->players_.size(), 1u);
         }},
        {"an unknown player leaves the room", RS::OnPlayerLeftCustomMatch, both, false, true, Wire(*Player("zz")),
         Object(*Player("zz")), {"room left zz"}, {}, {},
         [](const After& t) { EXPECT_EQ(t.room->players_.size(), 2u); }},
        {"a new mode for the room", RS::EditGamemode, offline, false, true, nullptr, Object(modeChange),
         {"mode BombDefuse"}, {}, {}, [](const After& t) {
             auto& r = *t.room;
             EXPECT_EQ(r.gamemode_, MatchGameModeType::BombDefuse);
             // The list is replaced, not extended: "me" and "r2" are gone and "r5" is the one
             // player left.
             ASSERT_EQ(r.players_.size(), 1u);
             EXPECT_EQ(r.players_[0]->playerID, "r5");
             // The cast shows that the room holds the settings object itself and not the
             // NetworkedValue it came in.
             EXPECT_NE(std::dynamic_pointer_cast<ModeSettings>(r.gamemodePlugin_), nullptr);
             EXPECT_NE(std::dynamic_pointer_cast<ModeData>(r.gamemodeData_), nullptr);
         }},
        {"new mode settings online", RS::EditGamemodePlugin, online, false, true,
         WireValue(NetworkedValue(RecordPtr(std::make_shared<ModeSettings>(fiveRounds)))), {}, {"mode settings set"}, {},
         {}, [](const After& t) {
             auto s = std::dynamic_pointer_cast<ModeSettings>(t.room->gamemodePlugin_);
             ASSERT_NE(s, nullptr);
             // The 5 is written by Serialize, found again through the registered type name and
             // read back by Deserialize into a new object.
             EXPECT_EQ(s->rounds, 5);
         }},
        {"new mode settings offline", RS::EditGamemodePlugin, offline, false, true, nullptr,
         std::shared_ptr<GamemodeSettings>(std::make_shared<ModeSettings>(fiveRounds)), {"mode settings set"}, {}, {},
         [](const After& t) { EXPECT_NE(t.room->gamemodePlugin_, nullptr); }},
        {"mode settings of the wrong kind change nothing", RS::EditGamemodePlugin, online, false, true,
         WireValue(NetworkedValue(int32_t{5})), {}, {}, {}, {},
         [](const After& t) { EXPECT_EQ(t.room->gamemodePlugin_, nullptr); }},
        {"new mode data online", RS::EditGamemodeData, online, false, true,
         WireValue(NetworkedValue(RecordPtr(std::make_shared<ModeData>(goal7)))), {}, {"mode data set"}, {}, {},
         [](const After& t) {
             auto d = std::dynamic_pointer_cast<ModeData>(t.room->gamemodeData_);
             ASSERT_NE(d, nullptr);
             EXPECT_EQ(d->goal, 7);
         }},
        {"new mode data offline", RS::EditGamemodeData, offline, false, true, nullptr, Object(goal7), {"mode data set"},
         {}, {}, [](const After& t) { EXPECT_NE(t.room->gamemodeData_, nullptr); }},
        {"mode data of the wrong kind change nothing", RS::EditGamemodeData, online, false, true,
         WireValue(NetworkedValue(std::string("x"))), {}, {}, {}, {},
         [](const After& t) { EXPECT_EQ(t.room->gamemodeData_, nullptr); }},
        {"a new room creator", RS::ChangeCreatorCustomMatch, both, false, true, WireText("r2"), std::string("r2"),
         {"creator r2"}, {}, {}, [](const After& t) { EXPECT_EQ(t.room->creatorId_, "r2"); }},
        {"the custom match starts", RS::StartCustomMatch, both, false, true, nullptr, {}, {"start custom"}},
        {"a room player changes team", RS::ChangeTeamCustomMatch, both, false, true, Wire(sideR2), Object(sideR2),
         {"team r2"}, {}, {}, [](const After& t) {
             EXPECT_EQ(t.InRoom("r2")->side, PlayerSide::Attacker);
             EXPECT_EQ(t.InRoom("r2")->team, PlayerTeam::Resistance);
         }},
        {"an unknown room player changes team: announced as nobody", RS::ChangeTeamCustomMatch, both, false, true,
         Wire(sideNobody), Object(sideNobody), {"team none"}},
        {"kicked from the room", RS::KickFromCustomMatch, both, false, true, nullptr, {}, {"kicked"}},
        {"a profile change reaches the match and the room", RS::UpdateProfile, online, true, true, Wire(profileMe), {},
         {"profile me"}, {"profile me"}, {}, [](const After& t) {
             EXPECT_EQ(t.InMatch("me")->avatarId, "a1");
             EXPECT_EQ(t.InMatch("me")->bannerId, "b1");
             // The match and the room have separate objects for "me", so the handler has to update
             // both; a change to one would not reach the other.
             EXPECT_EQ(t.InRoom("me")->avatarId, "a1");
             EXPECT_EQ(t.InRoom("me")->bannerId, "b1");
             // Players who are not named in the event keep their empty avatar.
             EXPECT_EQ(t.InMatch("p2")->avatarId, "");
         }},
    };

    // With a match, these IDs resolve to players and give "died p2 by p3 ak headshot". Without one
    // they resolve to nobody, so the log reads "died none by none ak", but the removal still works
    // from the plain ID "p2".
    deaths.died.playerWhoDiedID = "p2";
    deaths.died.offenderID = "p3";
    deaths.died.weaponID = "ak";
    deaths.died.headshot = true;
    for (const TagCase& c : cases) {
        for (int mode : c.modes) {
            // Puts the case and the mode into any failure message; the expectations below are
            // shared by all cases and would not say which one failed.
            SCOPED_TRACE(std::string(c.name) + (mode == Online ? " (online)" : " (offline)"));
            // Done for each mode, not once per case, so the offline run does not start from what
            // the online run left.
            Reset(c.withMatch, c.withRoom);
            if (mode == Online) SendOnline(c.tag, c.wire);
            else SendOffline(c.tag, c.object);
            // Holds for every case, including those with unknown players or wrong kinds of value:
            // they are passed over quietly, not reported as a failed message.
            EXPECT_FALSE(log.ContainsSubstring("could not be handled"));
            EXPECT_EQ(all.calls, c.all);
            EXPECT_EQ(state.calls, c.state);
            EXPECT_EQ(settings.calls, c.settings);
            // Built after the message, from the current match, room and removals.
            if (c.check) c.check(After{match, room, deaths.calls, log});
        }
    }
}

// A settings table ending with a value of a type nobody registered: nothing follows the table
// in this message, so the keys before it are kept and the unknown key arrives without a value.
// Where fields follow a table, their place is lost and the message is dropped with one error.
TEST_F(GameServerTagsTest, AnUnknownValueTypeEndingATableKeepsTheKeysBeforeIt) {
    Reset(true, false);
    // The string parameter turns a literal into a std::string first, so the text overload is
    // chosen and not one that a bare character pointer might convert to.
    auto text = [](MessageWriter& w, const std::string& ascii) { w.Write(ascii); };
    // The table is laid out as the key count, the keys, the value count, and then a type name and
    // a value for each. Here "map" pairs with the String "Dust", and "mode" with a type that
    // cannot be read, so its length is unknown.
    SendOnline(RS::MatchSettingsUpdate, [&](MessageWriter& w) {
        w.Write(int32_t{2});
        text(w, "map");
        text(w, "mode");
        w.Write(int32_t{2});
        text(w, "String");
        text(w, "Dust");
        text(w, "FancyModeSettings");  // no such type here; its payload follows
        w.Write(int32_t{77});
    });
    ASSERT_NE(match->settings, nullptr);
    const NetworkHashtable& got = match->settings->matchCustomProperties;
    // Both keys are there because they are all written ahead of the values.
    EXPECT_EQ(got.keys, (std::vector<std::string>{"map", "mode"}));
    std::string map;
    EXPECT_TRUE(got.TryGetValue("map", map));
    EXPECT_EQ(map, "Dust");
    std::any mode;
    // The lookup succeeds although the value is empty. A true result means the key exists, so code
    // that needs the value has to check has_value() as well.
    EXPECT_TRUE(got.TryGetValue("mode", mode));
    EXPECT_FALSE(mode.has_value());
    EXPECT_EQ(settings.calls, Strings{"settings 2"});
    // Reset cleared the log, so this counts what the one message caused: losing the last value is
    // not treated as an error.
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);

    // A player's properties end with their table as well: p2 gets the keys before it.
    Reset(true, false);
    // The player ID comes first, then the same table layout. "round" is an Int32 of 4 and is read
    // in full; "x" has the unknown type and remains as a key.
    SendOnline(RS::PlayerCustomPropertiesChanged, [&](MessageWriter& w) {
        text(w, "p2");
        w.Write(int32_t{2});
        text(w, "round");
        text(w, "x");
        w.Write(int32_t{2});
        text(w, "Int32");
        w.Write(int32_t{4});
        text(w, "FancyModeSettings");
        w.Write(int32_t{77});
    });
    int32_t round = 0;
    EXPECT_TRUE(match->players[1]->customProperties->TryGetValue("round", round));
    EXPECT_EQ(round, 4);
    EXPECT_TRUE(match->players[1]->customProperties->HasKey("x"));
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);

    // The mode change carries the mode data after the settings value: an unknown settings
    // type leaves the data's place unknown, so the message is dropped with one error.
    Reset(true, false);
    // The Int32 after the unknown settings type is a value that could be read on its own, but
    // nothing tells where it begins.
    SendOnline(RS::EditGamemode, [&](MessageWriter& w) {
        w.Write(int32_t{0});
        w.Write(int32_t{0});
        text(w, "FancyModeSettings");
        w.Write(int32_t{77});
        text(w, "Int32");
        w.Write(int32_t{1});
    });
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    EXPECT_TRUE(log.ContainsSubstring("Unknown networked value type \"FancyModeSettings\""));
}

// The in-process server writes the carrier mark into the very table the client's player holds
// and then sends that table: the client still hears of each change of the mark once, and of
// nothing when the mark stays as it was.
TEST_F(GameServerTagsTest, TheInProcessServersSharedTableStillAnnouncesEachChangeOfTheCarrierMark) {
    Reset(true, false);
    const MatchPlayerPtr p2 = match->players[1];
    // The record is new each time, but its table is the very one p2 holds. Comparing the player's
    // table with the message's would thus never show a difference, so the handling has to remember
    // the mark it announced last.
    auto shared = [&] { return Object(UpdateCustomProperties("p2", p2->customProperties)); };
    // Written before the message is sent, as the in-process server does it: by the time the
    // handler runs, the player already has the mark.
    p2->customProperties->UpdateKeyValue("hasObjectiveUtility", true);
    SendOffline(RS::PlayerCustomPropertiesChanged, shared());
    EXPECT_EQ(all.calls, (Strings{"defuser p2", "properties"}));
    all.calls.clear();
    // Changes the table but not the mark, which stays true, so "properties" is expected without
    // "defuser p2".
    p2->customProperties->UpdateKeyValue("Kills", int32_t{1});
    SendOffline(RS::PlayerCustomPropertiesChanged, shared());
    EXPECT_EQ(all.calls, Strings{"properties"});
    all.calls.clear();
    p2->customProperties->RemoveKey("hasObjectiveUtility");
    SendOffline(RS::PlayerCustomPropertiesChanged, shared());
    // Losing the mark raises the same callback as gaining it. A listener has to ask
    // hasObjectiveUtility() to know which of the two happened.
    EXPECT_EQ(all.calls, (Strings{"defuser p2", "properties"}));
    EXPECT_FALSE(p2->hasObjectiveUtility());

    // A match taken up with a carrier already marked starts from that mark.
    Reset(true, false);
    // The match is taken away while the mark is written, because Reset had already set it with no
    // carrier. Setting it again makes the client note p3 as the carrier.
    net->SetCurrentMatch(nullptr);
    match->players[2]->customProperties->UpdateKeyValue("hasObjectiveUtility", true);
    net->SetCurrentMatch(match);
    all.calls.clear();
    // Sends p3's own table with the mark it had when the match was taken up. Nothing changed since
    // then, so no "defuser p3" may be heard.
    SendOffline(RS::PlayerCustomPropertiesChanged, Object(UpdateCustomProperties("p3", match->players[2]->customProperties)));
    EXPECT_EQ(all.calls, Strings{"properties"});
}
