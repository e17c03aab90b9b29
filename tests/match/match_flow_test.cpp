#include <gtest/gtest.h>

#include "support/recording_popup_windows.hpp"
#include "support/word_lookup.hpp"
#include "core/services/frontend_fx_services.hpp"
#include "core/services/windows.hpp"
#include "match/game_mode.hpp"
#include "match/match_flow.hpp"
#include "match/match_result_handler.hpp"
#include "match/match_types.hpp"
#include "net/support/replication_world.hpp"

using namespace quelmark;
using namespace quelmark::match;

namespace {

class PlainMode : public GameMode {
public:
    bool HandleSpectating() override { return false; }
};

class FlowTest : public replication_world::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        RegisterMatchTypes();
        lobbyUi.mapsPackage = &maps;
        lobbyUiService = engine::RegisterService<ILobbyFrontend>(&lobbyUi);
        onLoad = engine::Delegate<PackagedLevel*>([this](PackagedLevel* const& level) { loads.push_back(level); });
        StartLoadingScenesEvent::AddGlobalListener(onLoad);
        popups = testing_support::RecordingPopupWindows::instance();
    }
    void TearDown() override {
        StartLoadingScenesEvent::RemoveGlobalListener(onLoad);
        lobbyUiService.Release();
        WorldTest::TearDown();
    }
    // The result handler's screen: both panels hidden, the three row parents.
    MatchResultHandler* MakeResultScreen() {
        auto* go = engine::GameObject::Create("Result");
        go->SetActive(false);
        auto* h = go->AddComponent<MatchResultHandler>();
        auto panel = [](const char* name) {
            auto* p = engine::GameObject::Create(name);
            p->SetActive(false);
            return p;
        };
        h->scoreboardSinglePanel = panel("single");
        h->scoreboardDoublePanel = panel("double");
        h->playerSlotTransformSingle = &engine::GameObject::Create("singleRows")->transform();
        h->playerSlotTransformDoubleBlue = &engine::GameObject::Create("blueRows")->transform();
        h->playerSlotTransformDoubleRed = &engine::GameObject::Create("redRows")->transform();
        h->playerSlotStatsIdentity = rowIdentity;
        for (int i = 0; i < 10; ++i) {
            auto* row = engine::GameObject::Create("row");
            auto* e = row->AddComponent<ScoreboardEntry>();
            e->identityType = rowIdentity;
            e->SetAllowPooling(true);
            row->SetActive(false);
            PoolingManager::AddToPool(rowIdentity, e, nullptr, false);
        }
        go->SetActive(true);
        return h;
    }
    static std::vector<std::string> RowsUnder(engine::Transform* parent) {
        std::vector<std::string> ids;
        for (size_t i = 0; i < parent->childCount(); ++i)
            if (auto* e = parent->GetChild(i)->GetComponent<ScoreboardEntry>(); e && e->player())
                ids.push_back(e->player()->playerID);
        return ids;
    }
    std::shared_ptr<MatchResult> Result(MatchGameModeType mode, const std::vector<std::pair<std::string, PlayerTeam>>& players) {
        auto r = std::make_shared<MatchResult>();
        r->gamemode = mode;
        for (const auto& [id, team] : players) {
            auto p = Player(id, 0);
            p->team = team;
            r->players.push_back(p);
        }
        return r;
    }

    GlobalMapsPackage maps;
    PackagedLevel otherPackage;
    StandInLobbyFrontend lobbyUi;
    engine::ServiceToken lobbyUiService;
    testing_support::RecordingPopupWindows* popups = nullptr;
    std::vector<PackagedLevel*> loads;
    engine::Delegate<PackagedLevel*> onLoad;
    IdentityPtr rowIdentity = [] {
        auto id = std::make_shared<IdentityType>();
        id->addressableHashTableID = 424242;
        return id;
    }();
};

}  // namespace

TEST_F(FlowTest, ResultScreenFillsTheFreeForAllListInOrderAndTheTeamListsByTeam) {
    net->lastMatchResult = Result(MatchGameModeType::FreeForAll, {{"a", PlayerTeam::None}, {"b", PlayerTeam::None},
                                                                  {"c", PlayerTeam::None}, {"d", PlayerTeam::None},
                                                                  {"e", PlayerTeam::None}, {"f", PlayerTeam::None},
                                                                  {"g", PlayerTeam::None}, {"h", PlayerTeam::None}});
    MatchResultHandler* ffa = MakeResultScreen();
    Frames(1);
    EXPECT_EQ(ffa->lastMatchData, net->lastMatchResult);
    EXPECT_TRUE(ffa->scoreboardSinglePanel->activeSelf());
    EXPECT_FALSE(ffa->scoreboardDoublePanel->activeSelf());
    EXPECT_EQ(RowsUnder(ffa->playerSlotTransformSingle.get()),
              (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h"}));

    PoolingManager::ResetForTests();
    net->lastMatchResult = Result(MatchGameModeType::BombDefuse, {{"r1", PlayerTeam::Resistance},
                                                                  {"n1", PlayerTeam::None},
                                                                  {"l1", PlayerTeam::LastOrder}});
    MatchResultHandler* bomb = MakeResultScreen();
    Frames(1);
    EXPECT_FALSE(bomb->scoreboardSinglePanel->activeSelf());
    EXPECT_TRUE(bomb->scoreboardDoublePanel->activeSelf());
    EXPECT_EQ(RowsUnder(bomb->playerSlotTransformDoubleRed.get()), std::vector<std::string>{"r1"});
    EXPECT_EQ(RowsUnder(bomb->playerSlotTransformDoubleBlue.get()), (std::vector<std::string>{"n1", "l1"}));
}

TEST_F(FlowTest, ResultScreenOfOtherModesOrWithoutAResultShowsNoPanel) {
    for (auto mode : {MatchGameModeType::SecureTheArea, MatchGameModeType::IntelGather}) {
        PoolingManager::ResetForTests();
        net->lastMatchResult = Result(mode, {{"a", PlayerTeam::Resistance}});
        MatchResultHandler* h = MakeResultScreen();
        Frames(1);
        EXPECT_FALSE(h->scoreboardSinglePanel->activeSelf());
        EXPECT_FALSE(h->scoreboardDoublePanel->activeSelf());
        EXPECT_TRUE(RowsUnder(h->playerSlotTransformDoubleBlue.get()).empty());
    }
    PoolingManager::ResetForTests();
    net->lastMatchResult = nullptr;
    log.Clear();
    MatchResultHandler* none = MakeResultScreen();
    Frames(3);
    EXPECT_EQ(none->lastMatchData, nullptr);
    EXPECT_FALSE(none->scoreboardSinglePanel->activeSelf());
    EXPECT_FALSE(none->scoreboardDoublePanel->activeSelf());
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);

    none->menuScene = std::make_shared<PackagedLevel>();
    none->GetBackToMenu();
    EXPECT_EQ(loads, std::vector<PackagedLevel*>{none->menuScene.get()});
}

TEST_F(FlowTest, FoundJoinableMatchIsReadiedTwiceAndLoadsTheMapsPackageOnce) {
    auto* listener = engine::GameObject::Create("flow")->AddComponent<MatchMessageListener>();
    match->matchState = MatchState::WaitingForPlayersToLoadIntoTheScenePhase;
    listener->OnFoundMatch();
    EXPECT_EQ(server->Count(GameServerClientRequestTags::ToggleBeingReadyForTheMatch), 2);
    EXPECT_EQ(lobbyUi.loadingTexts, (std::vector<std::string>{"Found match...", "Ready for match, loading in it..."}));
    EXPECT_EQ(loads, std::vector<PackagedLevel*>{&maps});
    EXPECT_TRUE(listener->ignoreMatchCallbacks);
    // Ignoring: later callbacks request nothing more.
    listener->OnMatchStateChanged(MatchState::WaitingForPlayersToLoadIntoTheScenePhase, MatchState::MatchCinematicsPhase,
                                  NetworkHashtable{});
    listener->OnFoundMatch();
    EXPECT_EQ(loads.size(), 1u);
    // Any other package re-arms it.
    StartLoadingScenesEvent().Invoke(&otherPackage);
    EXPECT_FALSE(listener->ignoreMatchCallbacks);
}

TEST_F(FlowTest, FoundMatchInTheLobbyWaitsForTheFirstStatePastInitialising) {
    auto* listener = engine::GameObject::Create("flow")->AddComponent<MatchMessageListener>();
    match->matchState = MatchState::WaitingForMorePlayersInLobbyPhase;
    listener->OnFoundMatch();
    EXPECT_EQ(server->Count(GameServerClientRequestTags::ToggleBeingReadyForTheMatch), 1);
    EXPECT_EQ(lobbyUi.loadingTexts, (std::vector<std::string>{"Found match...", "Waiting for it to start..."}));
    EXPECT_TRUE(loads.empty());
    listener->OnMatchStateChanged(MatchState::WaitingForMorePlayersInLobbyPhase, MatchState::InitializingMatchPhase,
                                  NetworkHashtable{});
    EXPECT_TRUE(loads.empty());
    listener->OnMatchStateChanged(MatchState::InitializingMatchPhase, MatchState::WaitingForPlayersToLoadIntoTheScenePhase,
                                  NetworkHashtable{});
    listener->OnMatchStateChanged(MatchState::WaitingForPlayersToLoadIntoTheScenePhase, MatchState::MatchCinematicsPhase,
                                  NetworkHashtable{});
    EXPECT_EQ(loads, std::vector<PackagedLevel*>{&maps});
    EXPECT_EQ(lobbyUi.networkUIFadeOuts, 1);
}

TEST_F(FlowTest, MatchCancelledBeforeLoadingShowsTheDisbandedModal) {
    auto* listener = engine::GameObject::Create("flow")->AddComponent<MatchMessageListener>();
    listener->OnMatchCanceled();
    EXPECT_TRUE(log.Contains("Match canceled callback invoked on LobbyHandler!"));
    auto windows = popups->OpenModals();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->title(), "Lobby has been disbanded");
}

TEST_F(FlowTest, GameServerFailureDuringASearchResetsTheTimerShowsTheModalAndCancels) {
    testing_support::SetWords([](int32_t key) { return "word " + std::to_string(key); });
    auto* watcher = engine::GameObject::Create("flow")->AddComponent<MatchSearchWatcher>();
    net->SetCurrentMatch(nullptr);
    // No search running: nothing.
    StormvaleNetwork::failedToConnectToGameServer().Invoke(std::string("refused"));
    EXPECT_TRUE(popups->OpenModals().empty());

    struct Case {
        const char* name;
        bool byDisconnect;
    };
    for (Case c : {Case{"failed to connect", false}, Case{"disconnect", true}}) {
        for (auto* w : popups->OpenModals()) w->Close();
        Frames(1);
        watcher->JoinedQueue();
        watcher->cancelButtonShown = false;
        Frames(90);
        EXPECT_NE(watcher->timerText, "00:00") << c.name;
        if (c.byDisconnect) StormvaleNetwork::gameServerDisconnect().Invoke(DisconnectionReason::DefaultDisconnect);
        else StormvaleNetwork::failedToConnectToGameServer().Invoke(std::string("refused"));
        EXPECT_EQ(watcher->timerText, "00:00") << c.name;
        EXPECT_EQ(watcher->secondsCount, 0.0f) << c.name;
        EXPECT_TRUE(watcher->cancelButtonShown) << c.name;
        EXPECT_FALSE(watcher->searchRunning()) << c.name;
        auto windows = popups->OpenModals();
        ASSERT_FALSE(windows.empty()) << c.name;
        EXPECT_EQ(windows.back()->title(), "word 201") << c.name;
        EXPECT_EQ(windows.back()->description(), "word 200") << c.name;
    }
    // A map package requested ends the search: a later loss is the match's business.
    watcher->JoinedQueue();
    StartLoadingScenesEvent().Invoke(&maps);
    EXPECT_FALSE(watcher->searchRunning());
    FrontendFx::Reset();
    testing_support::ResetWords();
}

TEST_F(FlowTest, AfterTheMatchEndsTheModesAfterMatchSceneLoadsOnceTheResultIsIn) {
    auto* loader = engine::GameObject::Create("flow")->AddComponent<AfterMatchLoader>();
    auto* modeObject = engine::GameObject::Create("Gamemode");
    auto* mode = modeObject->AddComponent<PlainMode>();
    mode->afterMatchScene = std::make_shared<PackagedLevel>();
    match->matchState = MatchState::GamePhase;
    net->OnMatchStateChanged(MatchState::MatchEndedPhase, NetworkHashtable{});
    Frames(5);
    EXPECT_TRUE(loads.empty());
    net->lastMatchResult = std::make_shared<MatchResult>();
    Frames(2);
    EXPECT_EQ(loads, std::vector<PackagedLevel*>{mode->afterMatchScene.get()});
    (void)loader;
}
