// The match-found listener: a joinable found match readied twice and its level requested once,
// a found match in the lobby waiting for the first state past initialising, a cancelled
// initialisation showing the disbanded window, and the scene loader's re-arming.

#include <gtest/gtest.h>

#include "support/recording_popup_windows.hpp"
#include "core/services/match_found_listener.hpp"
#include "core/services/windows.hpp"
#include "match/global_maps_asset.hpp"
#include "match/match_types.hpp"
#include "menus/match_message_listener.hpp"
#include "net/support/replication_world.hpp"

using namespace quelmark;
using namespace quelmark::match;
using quelmark::menus::MatchMessageListener;

namespace {

// Listens to the load request event and keeps the package pointers it carries, so a test can count
// the requests and see which package was asked for.
class MatchListenerTest : public replication_world::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        RegisterMatchTypes();
        // The lobby holds a bare pointer to the package. The package is declared before it and so
        // is destroyed after it.
        lobbyUi.mapsPackage = &maps;
        lobbyUiService = engine::RegisterService<ILobbyFrontend>(&lobbyUi);
        onLoad = engine::Delegate<PackagedLevel*>([this](PackagedLevel* const& level) { loads.push_back(level); });
        StartLoadingScenesEvent::AddGlobalListener(onLoad);
        popups = testing_support::RecordingPopupWindows::instance();
    }
    // The delegate captures this fixture and the service points at its member, so both are
    // withdrawn before the base class tears down and the members are destroyed.
    void TearDown() override {
        StartLoadingScenesEvent::RemoveGlobalListener(onLoad);
        lobbyUiService.Release();
        WorldTest::TearDown();
    }
    GlobalMapsPackage maps;
    // Stands for some other level; what counts is that its address differs from that of the maps
    // package.
    PackagedLevel otherPackage;
    StandInLobbyFrontend lobbyUi;
    engine::ServiceToken lobbyUiService;
    testing_support::RecordingPopupWindows* popups = nullptr;
    // Borrowed pointers, compared by address and in the order of the requests.
    std::vector<PackagedLevel*> loads;
    engine::Delegate<PackagedLevel*> onLoad;
};

}  // namespace

// The state is already past initialising, so one call does everything: both ready toggles, both
// loading texts and the load request, after which the listener ignores match callbacks.
TEST_F(MatchListenerTest, FoundJoinableMatchIsReadiedTwiceAndLoadsTheMapsPackageOnce) {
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
    // Checked before the next event is raised, because the fixture hears that one too and would
    // add a second entry.
    EXPECT_EQ(loads.size(), 1u);
    // Any other package re-arms it.
    StartLoadingScenesEvent().Invoke(&otherPackage);
    EXPECT_FALSE(listener->ignoreMatchCallbacks);
}

// Steps through the states one at a time. In the lobby there is a single ready toggle and no load,
// and the change to initialising still requests nothing; the change after it does.
TEST_F(MatchListenerTest, FoundMatchInTheLobbyWaitsForTheFirstStatePastInitialising) {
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
    // A further change after the request. The list below must still hold one entry, which shows
    // that the load is not requested again.
    listener->OnMatchStateChanged(MatchState::WaitingForPlayersToLoadIntoTheScenePhase, MatchState::MatchCinematicsPhase,
                                  NetworkHashtable{});
    EXPECT_EQ(loads, std::vector<PackagedLevel*>{&maps});
    EXPECT_EQ(lobbyUi.networkUIFadeOuts, 1);
}

// No match was found beforehand, so the cancellation arrives while the listener is still taking
// callbacks.
TEST_F(MatchListenerTest, MatchCancelledBeforeLoadingShowsTheDisbandedModal) {
    auto* listener = engine::GameObject::Create("flow")->AddComponent<MatchMessageListener>();
    listener->OnMatchCanceled();
    EXPECT_TRUE(log.Contains("Match canceled callback invoked on LobbyHandler!"));
    auto windows = popups->OpenModals();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->title(), "Lobby has been disbanded");
}

TEST_F(MatchListenerTest, TheListenerServesTheReArmingFaceWhileItLives) {
    EXPECT_EQ(MatchFoundListener(), nullptr);
    auto* listener = engine::GameObject::Create("flow")->AddComponent<MatchMessageListener>();
    ASSERT_EQ(MatchFoundListener(), listener);
    // Announcing the listener's own maps package is enough to make it ignore callbacks;
    // OnFoundMatch is not needed for that.
    StartLoadingScenesEvent().Invoke(&maps);
    ASSERT_TRUE(listener->ignoreMatchCallbacks);
    MatchFoundListener()->StopIgnoringMatchCallbacks();
    EXPECT_FALSE(listener->ignoreMatchCallbacks);
    engine::Destroy(&listener->gameObject());
    // The service is looked up again after a frame has run, not straight after Destroy.
    Frames(1);
    EXPECT_EQ(MatchFoundListener(), nullptr);
}
