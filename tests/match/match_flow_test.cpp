#include <gtest/gtest.h>

#include "support/recording_popup_windows.hpp"
#include "support/word_lookup.hpp"
#include "core/services/frontend_fx_services.hpp"
#include "core/services/windows.hpp"
#include "match/game_mode.hpp"
#include "match/match_flow.hpp"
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
    GlobalMapsPackage maps;
    PackagedLevel otherPackage;
    StandInLobbyFrontend lobbyUi;
    engine::ServiceToken lobbyUiService;
    testing_support::RecordingPopupWindows* popups = nullptr;
    std::vector<PackagedLevel*> loads;
    engine::Delegate<PackagedLevel*> onLoad;
};

}  // namespace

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
