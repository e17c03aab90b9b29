// The in-process server's set-up, game data, match state, stream and result behind the
// loopback, with the real network manager as its client.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "support/recording_popup_windows.hpp"
#include "support/search_failure_window.hpp"
#include "support/word_lookup.hpp"
#include "core/services/frontend_fx_services.hpp"
#include "core/services/windows.hpp"
#include "loopback_harness.hpp"
#include "net/replication/rpc.hpp"

using namespace offline_test;

namespace {

// Adds the recorder of popup windows to the loopback harness, so that the failure tests can count
// the modals and read their texts. The pointer is fetched after the base set-up and is not deleted
// by the fixture.
class ServerSetup : public LoopbackHarness {
protected:
    void SetUp() override {
        LoopbackHarness::SetUp();
        popups = testing_support::RecordingPopupWindows::instance();
    }
    testing_support::RecordingPopupWindows* popups = nullptr;
};

TEST_F(ServerSetup, AuthenticatesOneLocalFeaturedPlayerIntoTheServersOwnMatch) {
    Start();
    // No frame has run yet, so an answer here would mean that the server had replied before its
    // game data was there.
    EXPECT_EQ(Count(RS::Authenticated), 0) << "the game data loads over frames first";
    RunSeconds(0.2);
    ASSERT_EQ(Count(RS::Authenticated), 1);
    // The fortification counts are published as the modules are made, before the answer.
    ASSERT_GE(First(RS::MatchSettingsUpdate), 0);
    EXPECT_LT(First(RS::MatchSettingsUpdate), First(RS::Authenticated));
    ASSERT_NE(server, nullptr);
    ASSERT_TRUE(server->match);
    // The pointers are compared, not the contents: client and server share one match in the
    // process, so a change made by one is seen by the other.
    EXPECT_EQ(net->currentMatch(), server->match) << "the client adopts the server's own match object";
    ASSERT_EQ(server->match->players.size(), 1u);
    EXPECT_EQ(server->match->players[0]->playerID, "me");
    EXPECT_EQ(server->match->players[0]->playerName, "Me");
    EXPECT_EQ(server->players().size(), 1u);
    EXPECT_EQ(server->match->matchType, MatchType::Featured);
    EXPECT_EQ(server->match->mapName().value_or(""), "TestMap");
    // The trace fixes the order of the set-up: the first state is entered, then the mode is told
    // that it is initialised, and then the player joins. State 2 is the scene-loading state
    // checked on the next line.
    EXPECT_EQ(server->trace, (std::vector<std::string>{"state 0->2", "Initialized", "joined me"}));
    EXPECT_EQ(server->matchState(), MatchState::WaitingForPlayersToLoadIntoTheScenePhase);
    EXPECT_EQ(server->modules.size(), 3u);
    EXPECT_TRUE(log.Contains("Fetched GamemodeSettings"));
    EXPECT_TRUE(log.Contains("Fetched GamemodeData"));
}

TEST_F(ServerSetup, PlayersOfACustomRoomMakeAPlayerCreatedMatchInRoomOrder) {
    auto a = std::make_shared<MatchPlayer>("me", "Me", false);
    auto b = std::make_shared<MatchPlayer>("friend", "Friend", false);
    // Handing in a player list is what makes the match PlayerCreated. The checks below compare
    // pointers, so the room's own player objects must be taken over, in the room's order.
    Start("TestMap", nullptr, nullptr, std::vector<MatchPlayerPtr>{a, b});
    RunSeconds(0.2);
    ASSERT_EQ(Count(RS::Authenticated), 1);
    EXPECT_EQ(server->match->matchType, MatchType::PlayerCreated);
    ASSERT_EQ(server->match->players.size(), 2u);
    EXPECT_EQ(server->match->players[0], a);
    EXPECT_EQ(server->match->players[1], b);
    EXPECT_EQ(server->trace, (std::vector<std::string>{"state 0->2", "Initialized", "joined me", "joined friend"}));
}

TEST_F(ServerSetup, TheFirstStreamComesHalfASecondAfterSetUpAndCarriesTheMatchsMap) {
    // The map's settings name another map: the match's own "map" wins.
    PutMap("TestMap", std::string(kDestructibles),
           std::string(R"({"gamemodeMatchSettings": {"matchCustomProperties": {}}, "gamephaseTime": 300})"));
    // "extra" is written to the mode's own custom properties, not to those inside
    // gamemodeMatchSettings. Finding it in the stream shows which table is sent.
    configure = [](TestGamemode& s) {
        s.onInitialized = [](TestGamemode& g) { g.GetGamemodeSettings()->matchCustomProperties.UpdateKeyValue("extra", int32_t(3)); };
    };
    Start();
    RunSeconds(1.2);
    const int auth = First(RS::Authenticated);
    const int stream = First(RS::SendMatchStream);
    ASSERT_GE(auth, 0);
    ASSERT_GT(stream, auth);
    // The half second is counted from the authentication, with one frame of tolerance because the
    // server acts on frame boundaries.
    EXPECT_NEAR(envelopes[stream].time - envelopes[auth].time, 0.5, 1.0 / 60.0 + 1e-6);
    EXPECT_EQ(envelopes[stream].playerId, 0);
    NetworkHashtable table;
    MatchStreamHead head = StreamHead(envelopes[stream], &table);
    EXPECT_EQ(head.state, MatchState::WaitingForPlayersToLoadIntoTheScenePhase);
    std::string map;
    EXPECT_TRUE(table.TryGetValue("map", map));
    EXPECT_EQ(map, "TestMap");
    EXPECT_TRUE(table.HasKey("extra"));
    // The match's rules are the mode's, with "map" carried over.
    EXPECT_EQ(server->match->settings, server->GetGamemodeSettings()->gamemodeMatchSettings);
    // The settings text has no custom properties for the match, so a "map" entry in them can only
    // have been carried over when the rules were replaced.
    EXPECT_TRUE(server->match->settings->matchCustomProperties.HasKey("map"));
    // One stream every half second.
    EXPECT_EQ(Count(RS::SendMatchStream), 2);
}

TEST_F(ServerSetup, AnEmptyMapNameDrawsAMapOfTheModeAndANamedOneIsUsedAsItStands) {
    // A second map gives the draw a real choice. The test accepts either name, as the result is
    // not fixed.
    PutMap("OtherMap");
    Start("");
    RunSeconds(0.2);
    ASSERT_TRUE(server && server->match);
    const std::string drawn = server->match->mapName().value_or("");
    EXPECT_TRUE(drawn == "TestMap" || drawn == "OtherMap") << drawn;
    EXPECT_EQ(Count(RS::Authenticated), 1);
}

TEST_F(ServerSetup, SettingsHandedInByARoomStayAndNoSettingsTextIsRead) {
    // This map has no settings text. Reading it would fail the set-up, so the successful
    // authentication already shows that the text was not asked for.
    PutMap("RoomMap", std::string(kDestructibles), std::nullopt, std::string(kGamemode));
    auto settings = std::make_shared<FreeForAllSettings>();
    settings->gamephaseTime = 77;
    auto data = std::make_shared<match::FreeForAllGamemodeData>();
    data->spawnProtectionTime = 9;
    Start("RoomMap", data, settings);
    RunSeconds(0.2);
    ASSERT_EQ(Count(RS::Authenticated), 1);
    // Both checks compare pointers. The room's settings are used as they are, while the loaded
    // game data is written into the room's existing record and not into a new one.
    EXPECT_EQ(server->GetGamemodeSettings(), settings);
    EXPECT_EQ(server->gamemodeData(), data) << "the loaded data is applied to the room's record";
    EXPECT_FALSE(log.Contains("Fetched GamemodeSettings"));
    EXPECT_TRUE(log.Contains("Fetched GamemodeData"));
}

TEST_F(ServerSetup, AMapObjectWhoseShardCountOrSizesAreWrongIsLeftOutWithOneErrorAndTheRestLoads) {
    // A wall of 16 × 12 cells a face has 384 shards; a reinforced wall of 4 × 4 grid points 18
    // cells; a barricaded door of 6 × 11 cells a face 132.
    const auto wall = [](const char* id, float bx, int w, int h, int shards) {
        // The doubled braces are literal JSON braces; the single ones are numbered arguments. The
        // position is the same for all the walls, so their messages differ by the ID and the
        // reason.
        return fmt::format(R"({{"objectID": "{0}", "position": {{"x": 1, "y": 2, "z": 3}}, "boundScaleX": {1},
            "boundScaleY": 3, "internalScaleX": {2}, "internalScaleY": {3}, "totalShards": {4}}})",
                           id, bx, w, h, shards);
    };
    const auto zone = [](const char* id, int kind, int x, int y, int shards) {
        // z is 6 for kind 1 and 9 for kind 2, which makes the position in an error tell a
        // reinforced wall from a door.
        return fmt::format(R"({{"fortificationID": "{0}", "fortifications": {1}, "position": {{"x": 4, "y": 0, "z": {5}}},
            "boundScaleX": 2, "boundScaleY": 2.5, "internalScaleX": {2}, "internalScaleY": {3}, "totalShards": {4}}})",
                           id, kind, x, y, shards, kind == 1 ? 6 : 9);
    };
    // Each bad object breaks one rule. WallCount is one short of 16 × 12 × 2 = 384. WallFine's 404
    // = 101 × 2 × 2 agrees with its sizes, so the scale alone is wrong. ZoneAsAWall counts 4 × 4 ×
    // 2 = 32 like a wall, but 4 × 4 grid points enclose 3 × 3 cells, giving 18 for two faces.
    // DoorNone's 0 likewise agrees with its sizes.
    const std::string text = "{\"destructibleObjects\": [" + wall("WallGood", 4, 16, 12, 384) + ", " +
                             wall("WallCount", 4, 16, 12, 383) + ", " + wall("WallFlat", 0, 16, 12, 384) + ", " +
                             wall("WallFine", 4, 101, 2, 404) + "], \"fortificationSpawns\": [" +
                             zone("ZoneGood", 1, 4, 4, 18) + ", " + zone("ZoneAsAWall", 1, 4, 4, 32) + ", " +
                             zone("DoorGood", 2, 6, 11, 132) + ", " + zone("DoorNone", 2, 0, 11, 0) + "]}";
    PutMap("TestMap", text);
    Start();
    RunSeconds(0.2);
    ASSERT_EQ(Count(RS::Authenticated), 1) << "the rest of the map loads";
    ASSERT_NE(server, nullptr);
    std::vector<std::string> walls, zones;
    // The checks read the lists the server keeps after loading, so a refused object must be gone
    // from them and not just reported.
    for (const DestructibleObject& d : server->mapData.destructibleObjects) walls.push_back(d.objectID);
    for (const FortificationTransform& f : server->mapData.fortificationSpawns) zones.push_back(f.fortificationID);
    EXPECT_EQ(walls, (std::vector<std::string>{"WallGood"}));
    EXPECT_EQ(zones, (std::vector<std::string>{"ZoneGood", "DoorGood"}));
    int lines = 0;
    for (const std::string& line : log.messages(engine::LogType::Error)) lines += line.starts_with("The map object ") ? 1 : 0;
    // Three walls and two zones are refused, one line for each. The loop below then checks the
    // exact wording, so a duplicate or an additional complaint fails one of the two checks.
    EXPECT_EQ(lines, 5) << testing::PrintToString(log.messages(engine::LogType::Error));
    for (const char* line : {"The map object WallCount at (1, 2, 3) is left out: \"totalShards\" is 383, its sizes give 384",
                             "The map object WallFlat at (1, 2, 3) is left out: a bound of 0 is outside 0.01 to 50",
                             "The map object WallFine at (1, 2, 3) is left out: an inner scale of 101 is outside 1 to 100",
                             "The map object ZoneAsAWall at (4, 0, 6) is left out: \"totalShards\" is 32, its sizes give 18",
                             "The map object DoorNone at (4, 0, 9) is left out: an inner scale of 0 is outside 1 to 100"})
        EXPECT_EQ(log.CountMessage(line), 1) << line;
    // The objects the match starts with are the good ones.
    std::vector<std::string> placed;
    // The cameras are skipped because they come from neither of the two lists under test.
    for (const auto& o : server->GenerateMapObjects())
        if (o->objectID != "cctv") placed.push_back(o->objectID);
    EXPECT_EQ(placed, (std::vector<std::string>{"WallGood", "ZoneGood", "DoorGood"}));
}

// A mode over the base settings record, as the tutorial's server is.
class BaseSettingsMode : public OfflineGamemode<GamemodeSettings, match::TutorialGamemodeData> {
public:
    std::vector<std::string> maps() const override { return {"Lesson"}; }
    // No stages are needed: the test stops once the set-up is done and the records can be read.
    void SetupMatchStageTimer() override {}
    std::vector<std::string> AddWeaponsToSelectionForPlayer(const MatchPlayerPtr&, const SelectionResult&) override {
        return {};
    }
    MatchPtr CreateMatch() override { return std::make_shared<Match>(MatchGameModeType::Tutorial, MatchType::Featured, GetMap()); }
};

TEST_F(ServerSetup, AModeOverTheBaseSettingsRecordReadsItsSettingsText) {
    PutMap("Lesson", std::string(kDestructibles), std::string(R"({"gamephaseTime": 12})"),
           std::string(R"({"botsToKill": 2})"), "Tutorial");
    // The token is kept in a local variable so that the registration lasts while the client starts
    // and the set-up runs.
    engine::ServiceToken tutorial = RegisterOfflineServers([] {
        OfflineModeServers t;
        t.tutorial = MakeModeServer<BaseSettingsMode>();
        return t;
    }());
    // The empty name makes the mode draw from maps(), whose one entry is Lesson.
    net->SetupOfflineClient(MatchGameModeType::Tutorial, "", nullptr, nullptr, std::nullopt);
    RunSeconds(0.2);
    ASSERT_EQ(Count(RS::Authenticated), 1);
    auto* mode = net->gameObject().GetComponent<BaseSettingsMode>();
    ASSERT_NE(mode, nullptr);
    // 12 and 2 are the values written in the two texts above, so they show that both were read
    // into the mode's own records.
    EXPECT_EQ(mode->gamemodeSettings()->gamephaseTime, 12);
    ASSERT_TRUE(mode->gamemodeData());
    EXPECT_EQ(mode->gamemodeData()->botsToKill, 2);
}

TEST_F(ServerSetup, RecordsOfAnotherModeAreTheCallersError) {
    // Other derives from the base record, so the compiler accepts it as an argument. The mismatch
    // shows up when the server casts it to its own settings type.
    struct Other : GamemodeSettings {};
    auto* go = engine::GameObject::Create("server");
    auto* s = go->AddComponent<TestGamemode>();
    EXPECT_THROW(s->SetGamemodeSettings(std::make_shared<Other>()), std::bad_cast);
    EXPECT_THROW(s->SetGamemodeData(std::make_shared<match::BombDefuseGamemodeData>()), std::bad_cast);
    // Null is allowed and means that no record is handed in, so it must not be treated as one of
    // the wrong type.
    EXPECT_NO_THROW(s->SetGamemodeSettings(nullptr));
    EXPECT_THROW(s->RemovePlayer(nullptr), std::logic_error);
}

// ---------------------------------------------------------------- the failure path

TEST_F(ServerSetup, AFailedSetUpLogsOneErrorClosesTheLoopbackAndTheSearchEndsWithTheModal) {
    // An empty optional means that the text is not stored at all, which gives a different error
    // from a text that is stored but cannot be read.
    struct Case {
        const char* name;
        std::string map;
        std::optional<std::string> destructibles, settings, gamemode;
        const char* error;
    };
    // The good texts are named once, so each row differs from a working map in the one part it
    // tests.
    const std::string d = kDestructibles, st = kSettings, g = kGamemode;
    const Case cases[] = {
        {"no destructibles", "Bad1", std::nullopt, st, g, "Couldnt pull in text for destructibles "},
        {"no settings", "Bad2", d, std::nullopt, g, "Couldnt pull in text for settings "},
        {"no gamemode", "Bad3", d, st, std::nullopt, "Couldnt pull in text for gamemode "},
        {"destructibles unreadable", "Bad4", std::string("[1, 2"), st, g,
         "Assets/QuelmarkFramework/GameData/Maps/Bad4/destructibles.json could not be read"},
        {"settings unreadable", "Bad5", d, std::string("not json"), g,
         "Assets/QuelmarkFramework/GameData/Maps/Bad5/FreeForAll/settings.json could not be read"},
        {"gamemode unreadable", "Bad6", d, st, std::string("{\"spawnProtectionTime\": "),
         "Assets/QuelmarkFramework/GameData/Maps/Bad6/FreeForAll/gamemode.json could not be read"},
        {"a path in the name", "../TestMap", d, st, g, "not a plain name"},
        {"a separator in the name", "Test/Map", d, st, g, "not a plain name"},
        {"a space in the name", "Test Map", d, st, g, "not a plain name"},
    };
    // The replaced word table puts the key into the text, so the checks can tell which word the
    // modal asked for without depending on a language.
    testing_support::SetWords([](int32_t key) { return "word " + std::to_string(key); });
    auto* watcher = engine::GameObject::Create("flow")->AddComponent<testing_support::SearchFailureWindow>();
    for (const Case& c : cases) {
        // Maps with a dot, slash or space in the name are not stored. Their rows must still fail
        // with the message about the name, which shows that the name is refused before a text is
        // looked for.
        if (c.map.find_first_of("./ ") == std::string::npos) PutMap(c.map, c.destructibles, c.settings, c.gamemode);
        // The cases share one fixture, so modals, envelopes, counters and log are cleared before
        // each; otherwise the exact counts below would add up from case to case.
        for (auto* w : popups->OpenModals()) w->Close();
        envelopes.clear();
        disconnects = 0;
        log.Clear();
        server = nullptr;
        Start(c.map);
        RunSeconds(0.5);
        // Exactly one error is expected, so a failed set-up must stop at its first cause and not
        // report what follows from it.
        EXPECT_EQ(log.Count(engine::LogType::Error), 1) << c.name;
        EXPECT_TRUE(log.ContainsSubstring(c.error)) << c.name;
        EXPECT_EQ(Count(RS::Authenticated), 0) << c.name;
        EXPECT_EQ(Count(RS::SendMatchStream), 0) << c.name;
        EXPECT_EQ(disconnects, 1) << c.name;
        // Both ends are checked: the loopback has let go of the server, and the component is gone
        // from the network manager's object.
        EXPECT_EQ(loopback()->server, nullptr) << c.name;
        EXPECT_EQ(net->gameObject().GetComponent<TestGamemode>(), nullptr) << c.name << ": the server is removed";
        // The watcher stands in for the search window. The closed loopback must end its search,
        // and the single modal below tells the player why.
        EXPECT_FALSE(watcher->searchRunning()) << c.name;
        auto windows = popups->OpenModals();
        ASSERT_EQ(windows.size(), 1u) << c.name;
        EXPECT_EQ(windows[0]->title(), "word 201") << c.name;
        EXPECT_EQ(windows[0]->description(), "word 200") << c.name;
    }
    // The effects services and the word table are static, so they are put back for the tests that
    // follow.
    FrontendFx::Reset();
    testing_support::ResetWords();
}

TEST_F(ServerSetup, TheTutorialStartedFromTheLoginSceneEndsOnTheModalTooWhenItCannotSetUp) {
    testing_support::SetWords([](int32_t key) { return "word " + std::to_string(key); });
    auto* watcher = engine::GameObject::Create("flow")->AddComponent<testing_support::SearchFailureWindow>();
    // Nothing is stored for the mode's one map, so the draw succeeds and the set-up then fails at
    // its first text, the destructibles.
    configure = [](TestGamemode& s) { s.mapList = {"NoDataHere"}; };
    // This goes through the search call and not through Start, so the failure is met on the path
    // that a player's search takes.
    net->SearchForMatch(MatchType::Featured, MatchGameModeType::Tutorial, std::string());
    RunSeconds(0.5);
    ASSERT_NE(server, nullptr);
    EXPECT_TRUE(log.ContainsSubstring("Couldnt pull in text for destructibles "));
    EXPECT_EQ(disconnects, 1);
    EXPECT_FALSE(watcher->searchRunning());
    auto windows = popups->OpenModals();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->title(), "word 201");
    EXPECT_EQ(windows[0]->description(), "word 200");
    FrontendFx::Reset();
    testing_support::ResetWords();
}

TEST_F(ServerSetup, RequestsWithPayloadsOfTheWrongKindAreLoggedAndAnsweredWithNothing) {
    Start();
    RunSeconds(0.2);
    ASSERT_EQ(Count(RS::Authenticated), 1);
    using RQ = GameServerClientRequestTags;
    struct Case {
        const char* name;
        RQ tag;
        std::any payload;
    };
    const Case cases[] = {
        {"a text for a loadout", RQ::SelectedLoadout, std::any(std::string("loadout"))},
        {"a number for a spawn", RQ::SpawnNetworkedObject, std::any(int32_t(3))},
        {"a record for a synchronised value", RQ::SendSnycValue, std::any(RecordPtr(std::make_shared<SelectionResult>()))},
        {"a cut synchronised value", RQ::SendSnycValue, std::any([] {
             // The writer holds a name and nothing after it, so reading fails when the value
             // itself is due.
             auto w = std::make_shared<MessageWriter>();
             w->Write(std::string("x"));
             return w;
         }())},
        {"a remote call on no object", RQ::RPC, std::any(RecordPtr(std::make_shared<RPCEvent>()))},
    };
    for (const Case& c : cases) {
        const size_t before = envelopes.size();
        log.Clear();
        // The payload goes straight into the loopback under the chosen tag, which lets a test pair
        // a tag with a type that the client's own senders would not produce.
        loopback()->SendPayload(static_cast<uint16_t>(c.tag), c.payload, true, false, 0);
        // Only the stream may follow; the request itself is answered with nothing.
        for (size_t i = before; i < envelopes.size(); ++i)
            EXPECT_EQ(envelopes[i].tag, static_cast<uint16_t>(RS::SendMatchStream)) << c.name;
        // The remote call is exempt from the check for an error; for it, silence towards the
        // client and a live connection are enough.
        if (c.tag != RQ::RPC) {
            EXPECT_GE(log.Count(engine::LogType::Error), 1) << c.name;
        }
        // A bad request must not cost the player the match, so the server has to be connected
        // after each case.
        EXPECT_TRUE(server->connected()) << c.name;
    }
}

TEST_F(ServerSetup, APlainMapNameHasLettersDigitsAndUnderscoresOnly) {
    EXPECT_TRUE(IsPlainMapName("Oasis_Basement2"));
    // The list covers the empty name, a parent folder, both path separators, a space, a file
    // ending, a line break and a letter outside ASCII.
    for (const char* bad : {"", "..", "a/b", "a\\b", "a b", "a.json", "a\nb", "Oasís"})
        EXPECT_FALSE(IsPlainMapName(bad)) << bad;
}

// ---------------------------------------------------------------- match state

TEST_F(ServerSetup, WritingTheSameStateTwiceRunsTheHookOnceAndAHookErrorKeepsTheChange) {
    Start();
    RunSeconds(0.2);
    ASSERT_TRUE(server);
    // The entries from the set-up are dropped, so the trace holds only what the two writes below
    // cause.
    server->trace.clear();
    server->SetMatchState(MatchState::PreparationPhase);
    server->SetMatchState(MatchState::PreparationPhase);
    EXPECT_EQ(server->trace, (std::vector<std::string>{"state 2->5"}));

    // The hook now throws while GamePhase is being entered. The new state must stand all the same
    // and the exception must end in the log, or one faulty hook would hold the match in its old
    // state.
    server->throwEntering = MatchState::GamePhase;
    log.Clear();
    server->SetMatchState(MatchState::GamePhase);
    EXPECT_EQ(server->matchState(), MatchState::GamePhase);
    EXPECT_TRUE(log.ContainsSubstring("Error while switching match state to: GamePhase\n\nhook failed"));
}

TEST_F(ServerSetup, LeavingTheSceneLoadingStateSendsTheMapObjectsAsOneList) {
    Start();
    RunSeconds(1.7);
    const int objects = First(RS::SpawnMultipleNetworkedObjects);
    ASSERT_GE(objects, 0);
    EXPECT_EQ(Count(RS::SpawnMultipleNetworkedObjects), 1);
    // The poll that changed the state precedes that state's stream.
    ASSERT_GT(static_cast<int>(envelopes.size()), objects + 1);
    EXPECT_EQ(envelopes[objects + 1].tag, static_cast<uint16_t>(RS::SendMatchStream));
    EXPECT_EQ(StreamHead(envelopes[objects + 1]).state, MatchState::GamePhase);
}

TEST_F(ServerSetup, AStreamThatFailsIsLoggedAndTheNextOneGoesOutHalfASecondLater) {
    int polls = 0;
    configure = [&polls](TestGamemode& s) {
        s.stages = {{MatchState::WaitingForPlayersToLoadIntoTheScenePhase, 100, MatchStageRule::AcceptTimeOrCondition,
                     [&polls](IMatchServer*) -> bool {
                         // The first poll throws and the later ones say "not yet". The 100 s limit
                         // keeps the stage from ending by time during the test.
                         if (++polls == 1) throw std::runtime_error("condition failed");
                         return false;
                     }},
                    {MatchState::MatchEndedPhase, 0, MatchStageRule::Infinite}};
    };
    Start();
    RunSeconds(0.2);
    const double authenticated = envelopes[First(RS::Authenticated)].time;
    RunSeconds(1.0);
    EXPECT_TRUE(log.ContainsSubstring("The match stream could not be sent: condition failed"));
    const int stream = First(RS::SendMatchStream);
    ASSERT_GE(stream, 0);
    // The stream due at 0.5 s is lost to the exception, so the first one arrives at 1.0 s: the
    // failure costs one interval and does not stop the timer.
    EXPECT_NEAR(envelopes[stream].time - authenticated, 1.0, 1.0 / 60.0 + 1e-6);
}

TEST_F(ServerSetup, TheServerReleasesItsTextsWhenItGoesAndNotifiesWithResponse24) {
    Start();
    RunSeconds(0.2);
    ASSERT_TRUE(server);
    server->SendNotification("hello");
    ASSERT_EQ(envelopes.back().tag, static_cast<uint16_t>(RS::ShowCustomPopupMessage));
    EXPECT_EQ(envelopes.back().payload, "text:hello");
    // Adds up the references to loaded assets whose address lies in the map's folder. Three are
    // expected: destructibles, settings and gamemode.
    auto held = [] {
        int n = 0;
        for (const auto& a : engine::Assets::Loaded())
            if (a.address.find("GameData/Maps/TestMap") != std::string::npos) n += a.refCount;
        return n;
    };
    EXPECT_EQ(held(), 3);
    loopback()->Disconnect();
    // The server's component goes within this frame, and its references go with it. A text still
    // held would show as a count above 0.
    Frames(1);
    EXPECT_EQ(held(), 0);
}

TEST_F(ServerSetup, TheModeTableGivesEachModeItsServer) {
    std::vector<std::string> made;
    // The makers note their name and return null, so the test sees which entry the table chose
    // without creating a server.
    auto maker = [&made](const char* name) {
        return [&made, name](engine::GameObject&) -> IMatchServer* {
            made.push_back(name);
            return nullptr;
        };
    };
    OfflineModeServers table;
    table.bombDefuse = maker("bomb");
    table.training = maker("training");
    table.secureTheArea = maker("secure");
    table.intelGather = maker("intel");
    table.tutorial = maker("tutorial");
    table.freeForAll = maker("ffa");
    auto* owner = engine::GameObject::Create("owner");
    using M = MatchGameModeType;
    for (M mode : {M::BombDefuse, M::Practice, M::SecureTheArea, M::IntelGather, M::Tutorial, M::FreeForAll,
                   M::TeamDeathmatch, static_cast<M>(42)})
        table.Create(*owner, mode);
    // The last three modes, TeamDeathmatch and the undefined value 42 included, fall to the
    // free-for-all entry; that is why "ffa" appears three times.
    EXPECT_EQ(made, (std::vector<std::string>{"bomb", "training", "secure", "intel", "tutorial", "ffa", "ffa", "ffa"}));
    OfflineModeServers empty;
    log.Clear();
    // An entry without a maker gives null and a log line naming the mode, so a caller has to
    // expect null.
    EXPECT_EQ(empty.Create(*owner, M::BombDefuse), nullptr);
    EXPECT_TRUE(log.Contains("No in-process match server is available for mode BombDefuse"));
}

// ---------------------------------------------------------------- the result

TEST_F(ServerSetup, TheFirstEndedStreamIsFollowedByOneResultAndThenNothing) {
    Start();
    // Six seconds carry the test mode through its stages to the end.
    RunSeconds(6);
    ASSERT_EQ(Count(RS::MatchResult), 1);
    const int result = First(RS::MatchResult);
    ASSERT_GE(result, 1);
    // The result directly follows the stream with the ended state, so the client knows that the
    // match is over before it gets the score.
    EXPECT_EQ(envelopes[result - 1].tag, static_cast<uint16_t>(RS::SendMatchStream));
    EXPECT_EQ(StreamHead(envelopes[result - 1]).state, MatchState::MatchEndedPhase);
    int endedStreams = 0;
    for (auto& e : envelopes)
        if (e.tag == static_cast<uint16_t>(RS::SendMatchStream) && StreamHead(e).state == MatchState::MatchEndedPhase)
            ++endedStreams;
    EXPECT_EQ(endedStreams, 1);
    EXPECT_EQ(result, static_cast<int>(envelopes.size()) - 1) << "nothing after the result";

    // The payload is the record itself, passed within the process. The next check finds the same
    // pointer in the network manager, which shows that it was neither copied nor sent twice.
    auto sent = std::dynamic_pointer_cast<MatchResult>(std::any_cast<RecordPtr>(envelopes[result].data));
    ASSERT_TRUE(sent);
    EXPECT_EQ(net->lastMatchResult, sent);
    EXPECT_EQ(sent->type, MatchType::Featured);
    EXPECT_EQ(sent->gamemode, MatchGameModeType::FreeForAll);
    ASSERT_EQ(sent->players.size(), 1u);
    EXPECT_EQ(sent->players[0]->playerID, "me");
    std::string winner;
    EXPECT_TRUE(sent->customData.TryGetValue("winner", winner));
    EXPECT_EQ(winner, "me");
    EXPECT_TRUE(sent->progression.rewards.empty());
    // The client's handler ended the match and closed the loopback.
    RunSeconds(2);
    EXPECT_EQ(result, static_cast<int>(envelopes.size()) - 1);
    EXPECT_EQ(net->gameObject().GetComponent<TestGamemode>(), nullptr);
}

TEST_F(ServerSetup, NoResultWhenTheClientClosesTheLoopbackWhileHandlingTheEndedStream) {
    // The hook runs after the client has handled the envelope, while the server is still inside
    // its send. The loopback is therefore closed between the ended stream and the result, and the
    // server has to notice this before sending more.
    afterHandling = [this](const Envelope& e) {
        if (e.tag == static_cast<uint16_t>(RS::SendMatchStream) && StreamHead(e).state == MatchState::MatchEndedPhase)
            loopback()->Disconnect();
    };
    Start();
    RunSeconds(6);
    EXPECT_EQ(Count(RS::MatchResult), 0);
    EXPECT_EQ(envelopes.back().tag, static_cast<uint16_t>(RS::SendMatchStream));
    // The count is kept so that the further two seconds can show that the closed server sends
    // nothing late.
    const size_t count = envelopes.size();
    RunSeconds(2);
    EXPECT_EQ(envelopes.size(), count);
    EXPECT_EQ(net->gameObject().GetComponent<TestGamemode>(), nullptr);
}

}  // namespace
