// A whole offline match on the loopback: the scripted server authenticates the player into a
// match of "Subway", the match-found listener asks for the map package, the scene loader
// loads the map and a test mode scene and waits for the mode's scene-load routine, the server
// walks the states 2 to 8 by the match stream, returns hits, sends the result, and the client
// ends on the after-match screen with the result rows.

#include <gtest/gtest.h>

#include "core/login_boot.hpp"
#include "engine/scene_file.hpp"
#include "engine/ui.hpp"
#include "match/game_mode.hpp"
#include "match/match_flow.hpp"
#include "menus/match_message_listener.hpp"
#include "match/match_types.hpp"
#include "net/support/replication_world.hpp"
#include "support/least_scene_loader.hpp"

using namespace quelmark;
using namespace quelmark::match;
using quelmark::menus::MatchMessageListener;

namespace {

// One list is shared by the mode's hooks and the event listeners, so the order between the two
// kinds of entry can be checked. It is static and outlives a test, which is why SetUp empties it.
std::vector<std::string>& Trace() {
    static std::vector<std::string> t;
    return t;
}

// The overrides add their entry to the trace first and then, except for the preparation phase, go
// on to the base class, so the real mode logic still runs under the test.
class TestMode : public GameMode {
public:
    int hitMessages = 0;
    bool HandleSpectating() override { return false; }
    // This is a plain function that returns the base routine, not a coroutine itself, so the entry
    // is written when the method is called and not when the routine is first resumed.
    engine::Routine InitializeGamemode() override {
        Trace().push_back("InitializeGamemode");
        return GameMode::InitializeGamemode();
    }
    void OnCinematics() override { Trace().push_back("hook 3"), GameMode::OnCinematics(); }
    void WaitingForPlayersToBeReadyInMatch() override {
        Trace().push_back("hook 4"), GameMode::WaitingForPlayersToBeReadyInMatch();
    }
    void OnPreparationPhase() override { Trace().push_back("hook 5"); }
    void OnGamePhase() override { Trace().push_back("hook 6"), GameMode::OnGamePhase(); }
    void OnRoundEnded(const NetworkHashtable& d) override { Trace().push_back("hook 7"), GameMode::OnRoundEnded(d); }
    void OnMatchEnded() override { Trace().push_back("hook 8"), GameMode::OnMatchEnded(); }
    // Counts messages, not hits: a message carrying three hits would add one. It leaves the trace
    // alone, so the shot fired between states 6 and 7 does not disturb the expected order.
    void OnHitObject(const std::vector<std::shared_ptr<HitObjectReponse>>& hits) override {
        ++hitMessages;
        GameMode::OnHitObject(hits);
    }
};

// Listens for as long as the object lives. The delegates are members because the destructor has to
// hand the same ones back for removal.
struct EventTrace {
    using H = engine::Delegate<NetworkHashtable>;
    // The lambda keeps the bare pointer, so the name must outlive the delegate; the callers here
    // pass string literals.
    static H Named(const char* name) {
        return H([name](const NetworkHashtable&) { Trace().push_back(name); });
    }
    // "event n" marks the start of state n, and "left n" marks the event raised once state n is
    // over.
    H e3 = Named("event 3"), e4 = Named("event 4"), e5 = Named("event 5"), e6 = Named("event 6"), e7 = Named("event 7"),
      e8 = Named("event 8"), loaded = Named("left 2"), ready = Named("left 4");
    EventTrace() {
        CinematicsPhaseStarted::AddGlobalListener(e3);
        match::WaitingForPlayersToBeReadyInMatch::AddGlobalListener(e4);
        PreparationPhaseStarted::AddGlobalListener(e5);
        GamePhaseStarted::AddGlobalListener(e6);
        match::RoundEndedPhase::AddGlobalListener(e7);
        match::MatchEndedPhase::AddGlobalListener(e8);
        PlayersLoadedIntoScene::AddGlobalListener(loaded);
        AllPlayersAreReadyInMatchScene::AddGlobalListener(ready);
    }
    // Mirrors the constructor line by line; an event added there needs its removal here, or its
    // delegate would stay registered after this object is gone.
    ~EventTrace() {
        CinematicsPhaseStarted::RemoveGlobalListener(e3);
        match::WaitingForPlayersToBeReadyInMatch::RemoveGlobalListener(e4);
        PreparationPhaseStarted::RemoveGlobalListener(e5);
        GamePhaseStarted::RemoveGlobalListener(e6);
        match::RoundEndedPhase::RemoveGlobalListener(e7);
        match::MatchEndedPhase::RemoveGlobalListener(e8);
        PlayersLoadedIntoScene::RemoveGlobalListener(loaded);
        AllPlayersAreReadyInMatchScene::RemoveGlobalListener(ready);
    }
};

class MatchLoopback : public replication_world::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        RegisterMatchTypes();
        engine::scene_file::Install();
        // The trace is static, so entries of an earlier test in the same process would still be in
        // it.
        Trace().clear();
        // Starts without a match, so the one found later can only have come from the Authenticated
        // message.
        net->SetCurrentMatch(nullptr);
        testing_support::LeastSceneLoader::instance();
        auto* flow = engine::GameObject::Create("MatchFlow");
        listener = flow->AddComponent<MatchMessageListener>();
        flow->AddComponent<AfterMatchLoader>();

        maps = std::make_shared<GlobalMapsPackage>();
        maps->name = "GlobalMapsPackage";
        PackagedMap subway;
        // The keys have to agree with the match the test sends: the map name "Subway" selects this
        // entry, and FreeForAll selects the TestMode scene inside it. The entry is filled before
        // it is assigned into the package by value.
        subway.mapScenes = {SceneField("Subway")};
        subway.gamemodeScenes[MatchGameModeType::FreeForAll].gamemodeScenes = {SceneField("TestMode")};
        maps->maps["Subway"] = subway;
        listener->mapsAndGamemodesPackages = maps;
        // The authored after-match level and its result screen.
        RegisterSceneLoadingTypes();
        afterMatch = engine::LoadAssetNow<PackagedLevel>("levels/AfterMatch");

        // The map's own scene file when it is authored; an empty stand-in scene otherwise.
        mapFromFile = engine::SceneManager::CanLoad("Subway");
        if (!mapFromFile) engine::SceneManager::RegisterSceneBuilder("Subway", [](engine::Scene&) {
            engine::GameObject::Create("Subway floor");
            return true;
        });
        engine::SceneManager::RegisterSceneBuilder("AfterMatch", [](engine::Scene&) {
            engine::GameObject::Create("AfterMatchStandIn");
            return true;
        });
        // The builder runs when the scene is loaded, long after SetUp, and reads the fixture
        // through this; TearDown unregisters it while the fixture still exists.
        engine::SceneManager::RegisterSceneBuilder("TestMode", [this](engine::Scene&) {
            auto* go = engine::GameObject::Create("Gamemode");
            // The object stays inactive while its fields are filled in, so the mode becomes active
            // with both levels already set.
            go->SetActive(false);
            auto* mode = go->AddComponent<TestMode>();
            mode->afterMatchScene = afterMatch;
            mode->MenuScene = std::make_shared<PackagedLevel>();
            go->SetActive(true);
            return true;
        });
    }
    void TearDown() override {
        // Subway is in the list even when its own file was used and no builder was added, so
        // unregistering has to accept a name without one.
        for (const char* n : {"Subway", "TestMode", "AfterMatch"}) engine::SceneManager::UnregisterSceneBuilder(n);
        WorldTest::TearDown();
    }
    // std::any remembers the exact type put into it, and a cast to another type fails. Callers
    // therefore convert to RecordPtr, or to a vector of them, and do not pass a pointer to the
    // concrete record.
    void Deliver(GameServerResponseTags tag, std::any data) {
        OfflineMessageReceivedEventsArgs a(static_cast<uint16_t>(tag), std::move(data));
        client->InvokeMessageReceived(a);
    }
    // The time and the round are the same in each message, so the state is the one thing that
    // changes between calls.
    void Stream(MatchState state) {
        auto w = std::make_shared<MessageWriter>();
        NetworkHashtable data;
        data.Add("Round", int32_t{1});
        WriteMatchStream(*w, 60.0f, state, &data);
        Deliver(GameServerResponseTags::SendMatchStream, w);
    }

    MatchMessageListener* listener = nullptr;
    std::shared_ptr<GlobalMapsPackage> maps;
    std::shared_ptr<PackagedLevel> afterMatch;
    bool mapFromFile = false;
};

}  // namespace

TEST_F(MatchLoopback, FoundMatchLoadsSubwayRunsTheStatesAndEndsLoadingTheAfterMatchPackage) {
    // The match is already waiting for players to load, which is past initialising, so finding it
    // is enough to start the load without a further state change.
    auto offline = std::make_shared<Match>(MatchGameModeType::FreeForAll, MatchType::Custom, "Subway");
    offline->matchState = MatchState::WaitingForPlayersToLoadIntoTheScenePhase;
    offline->players = {Player("me", 1), Player("p2", 2)};
    Deliver(GameServerResponseTags::Authenticated, RecordPtr(offline));
    ASSERT_EQ(net->currentMatch(), offline);

    // The loader loads the map and the mode, then waits for the mode's scene-load routine.
    bool loadedSent = runtime().RunUntil([&] { return server->Count(GameServerClientRequestTags::LoadedIntoScene) == 1; }, 300);
    ASSERT_TRUE(loadedSent);
    // Waited for separately, so the test does not assume that the loaded message and the end of
    // the loader's work fall in the same step.
    ASSERT_TRUE(runtime().RunUntil([&] { return !testing_support::LeastSceneLoader::instance()->isLoading(); }, 300));
    EXPECT_NE(engine::SceneManager::GetSceneByName("Subway"), nullptr);
    EXPECT_EQ(server->Count(GameServerClientRequestTags::ToggleBeingReadyForTheMatch), 2);
    // The cast also proves that the live mode is the one made by the scene builder above.
    auto* mode = dynamic_cast<TestMode*>(GameMode::instance());
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(Trace(), std::vector<std::string>{"InitializeGamemode"});
    // The listener is still ignoring callbacks, so the states streamed below do not ask for the
    // map again.
    EXPECT_TRUE(listener->ignoreMatchCallbacks);

    // Created after loading, and the trace is emptied, so the expected list begins with the change
    // from state 2 to 3.
    EventTrace events;
    Trace().clear();
    for (MatchState s : {MatchState::MatchCinematicsPhase, MatchState::WaitingForPlayersToBeReadyInMatchPhase,
                         MatchState::PreparationPhase, MatchState::GamePhase}) {
        Stream(s);
        Frames(1);
    }
    // Returned hits of one shot, presented over the following frames.
    auto hit = std::make_shared<HitObjectReponse>();
    hit->senderID = "p2";
    hit->weaponID = "W1";
    Deliver(GameServerResponseTags::HitObject, std::vector<RecordPtr>{hit});
    Frames(5);
    EXPECT_EQ(mode->hitMessages, 1);
    Stream(MatchState::RoundEndedPhase);
    Frames(1);
    // No frame runs after this one: the last hook, its event and the clearing of the current match
    // must all have happened by the time the delivery returns.
    Stream(MatchState::MatchEndedPhase);
    // A change gives the new state's hook, then its event, then the "left" entry of the old state
    // if one is listened for: 2 to 3 gives hook 3, event 3, left 2. Event 5 is present although
    // hook 5 does not call the base class, so it does not depend on that call.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"hook 3", "event 3", "left 2", "hook 4", "event 4", "hook 5", "event 5",
                                                 "left 4", "hook 6", "event 6", "hook 7", "event 7", "hook 8",
                                                 "event 8"}));
    EXPECT_EQ(net->currentMatch(), nullptr);

    // The result arrives; the after-match package loads (its pages are the menus' and are
    // tested there: a stand-in scene takes the package's scene name here).
    auto result = std::make_shared<MatchResult>();
    // The current match is already null here, so the result is looked for on the network object
    // and not on a match.
    result->gamemode = MatchGameModeType::FreeForAll;
    result->players = {Player("p2", 2), Player("me", 1)};
    Deliver(GameServerResponseTags::MatchResult, RecordPtr(result));
    bool shown = runtime().RunUntil([&] { return engine::SceneManager::GetSceneByName("AfterMatch") != nullptr; }, 300);
    ASSERT_TRUE(shown);
    EXPECT_EQ(net->lastMatchResult, result);
    EXPECT_EQ(engine::SceneManager::GetSceneByName("Subway"), nullptr);
}
