// The search page against the scripted lobby: the search sent after 3 s of real time with the
// cached mode, a cancel within the wait sending nothing, the timer under uneven frames, the
// failure window, and the queue popup's timer.

#include <gtest/gtest.h>

#include <string>

#include "backend/network_api_manager.hpp"
#include "frontend/page_container.hpp"
#include "menus/search_match_page.hpp"
#include "menus/windows/common_windows.hpp"
#include "net/protocol/lobby_tags.hpp"
#include "lobby_window_fixture.hpp"
#include "support/word_lookup.hpp"

namespace menus_test {

using namespace quelmark;
using namespace quelmark::menus;
using frontend::WindowManager;
using Req = quelmark::ClientLobbyRequestTags;

// Runs the real page against a scripted lobby: Open builds a page, Frames moves its time on, and
// the tests judge it by the requests that reached the server and by the page's own widgets. SetUp
// needs a working connection and stops at once without one.
class SearchPageTest : public LobbyWindowsTest {
protected:
    void SetUp() override {
        LobbyWindowsTest::SetUp();
        RegisterSearchMatchTypes();
        ASSERT_TRUE(ConnectOnline());
        backend::NetworkAPIManager::instance();
    }
    // The page goes first and a frame runs after Destroy, before the base fixture is taken down.
    // The cached mode is removed by its key because the container is static and would carry it
    // into the next test.
    void TearDown() override {
        if (page) engine::Destroy(&page->gameObject());
        Frames(1);
        frontend::PageContainer::RemoveCachedData(kGameModeCacheKey);
        LobbyWindowsTest::TearDown();
    }
    // The mode is cached and both widgets are attached before Initialize, which starts the search
    // from them. The page pointer is simply overwritten, so a test that opens a second page has to
    // destroy the first one itself.
    void Open(const GameModesItems& item) {
        frontend::PageContainer::RegisterCachedData(kGameModeCacheKey, GameModeCacheText(item));
        engine::GameObject* go = engine::GameObject::Create("SearchPage");
        page = go->AddComponent<SearchMatchPageModule>();
        auto* cancelObject = engine::GameObject::Create("Cancel");
        cancelObject->transform().SetParent(&go->transform(), false);
        page->CancelMatchButton = engine::Ref<engine::Button>(cancelObject->AddComponent<engine::Button>());
        auto* timer = engine::GameObject::Create("Timer");
        timer->transform().SetParent(&go->transform(), false);
        page->timerText = engine::Ref<engine::Text>(timer->AddComponent<engine::Text>());
        page->Initialize();
    }
    // Frames of real time (the network is real: a short pause each).
    size_t SearchesAfter(int frames) {
        for (int i = 0; i < frames; ++i) Frames(1);
        // The condition is false every time, so this waits out its full limit and gives a request
        // already on its way time to arrive. Without it, a count of zero could just mean that the
        // server had not read the request yet. The result is the total so far, not the number sent
        // during these frames.
        lobby.server.WaitFor([] { return false; }, 50);
        return lobby.Sent(Req::SearchForMatch).size();
    }

    SearchMatchPageModule* page = nullptr;
};

TEST_F(SearchPageTest, TheSearchGoesAfterThreeSecondsWithTheCachedModeAndTheCancelButtonMeanwhile) {
    Open(GameModesItems(MatchType::UnRanked, MatchGameModeType::FreeForAll, "TestYard"));
    EXPECT_TRUE(page->CancelMatchButton->gameObject().activeSelf());
    // At 60 frames a second, 174 frames make 2.9 s, just short of the 3 s wait.
    EXPECT_EQ(SearchesAfter(174), 0u);  // 2.9 s
    EXPECT_TRUE(page->CancelMatchButton->gameObject().activeSelf());
    // Frames are run one by one until the request arrives, not in a fixed number, because delivery
    // over the real connection takes a varying time.
    ASSERT_TRUE(lobby.server.WaitFor(
        [&] {
            Frames(1);
            return lobby.Sent(Req::SearchForMatch).size() == 1;
        },
        3000));
    EXPECT_FALSE(page->CancelMatchButton->gameObject().activeSelf());
    EXPECT_EQ(net->lastSelectGamemode, MatchGameModeType::FreeForAll);
    EXPECT_EQ(net->lastSelectMatchType, MatchType::UnRanked);
}

TEST_F(SearchPageTest, ACancelWithinTheWaitSendsNoSearch) {
    Open(GameModesItems(MatchType::UnRanked, MatchGameModeType::FreeForAll, "TestYard"));
    EXPECT_EQ(SearchesAfter(174), 0u);
    page->CancelMatchButton->Press();
    EXPECT_FALSE(page->searching());
    EXPECT_EQ(page->timerText->text, "00:00");
    // The 120 further frames bring the total to 294, or 4.9 s, well past the moment when the
    // search would have gone out.
    EXPECT_EQ(SearchesAfter(120), 0u) << "the cancelled search is not sent later";
}

TEST_F(SearchPageTest, TheTimerCountsRealTimeOncePerFrameWhateverTheFrameLengths) {
    Open(GameModesItems(MatchType::UnRanked, MatchGameModeType::FreeForAll, ""));
    // Ends the search so that none is sent while the clock is set by hand. The test relies on the
    // timer still counting after a cancel.
    page->CancelSearch();
    // 9:59 made of uneven frames, then the step to 10:00.
    page->minuteCount = 9;
    page->secondsCount = 58.0f;
    // The seconds go from 58.0 to 58.95, which still shows 58: parts of a second are cut off, not
    // rounded. The next 0.1 s gives 59.05, and the four frames after it add 0.97 s to reach 60.02,
    // which carries into minute 10.
    for (double dt : {0.1, 0.3, 0.05, 0.3, 0.15, 0.05}) Frames(1, dt);  // 0.95 s
    EXPECT_EQ(page->timerText->text, "09:58");
    Frames(1, 0.1);
    EXPECT_EQ(page->timerText->text, "09:59");
    for (double dt : {0.32, 0.01, 0.32, 0.32}) Frames(1, dt);
    EXPECT_EQ(page->timerText->text, "10:00");
    EXPECT_EQ(page->minuteCount, 10);
    EXPECT_EQ(SearchTimerText(1, 7.9f), "01:07");
}

TEST_F(SearchPageTest, AGameServerFailureShowsTheFailureWindowCancelsAndShowsTheCancelButton) {
    // Each looked-up word becomes its own key, so the window's texts show which keys were used
    // whatever the language data holds. The lookup is shared, so it is reset at the end of the
    // test.
    testing_support::SetWords([](int32_t key) { return "word " + std::to_string(key); });
    // No search page open: nothing.
    StormvaleNetwork::failedToConnectToGameServer().Invoke(std::string("unreachable"));
    EXPECT_TRUE(WindowManager::CachedWindows<SimpleModalWindow>().empty());

    struct Case {
        const char* name;
        bool byDisconnect;
    };
    for (Case c : {Case{"failed to connect", false}, Case{"disconnect", true}}) {
        // Close(false) hides a window but leaves it in the cache, as the last check of this test
        // needs. The count of one window in the second round therefore also shows that windows do
        // not pile up.
        for (auto* w : WindowManager::CachedWindows<SimpleModalWindow>()) w->Close(false);
        if (page) engine::Destroy(&page->gameObject());
        Frames(1);
        Open(GameModesItems(MatchType::UnRanked, MatchGameModeType::FreeForAll, ""));
        // 90 frames are 1.5 s: long enough for the timer to leave 00:00, yet short of the 3 s
        // after which the search would be sent.
        Frames(90);
        EXPECT_NE(page->timerText->text, "00:00") << c.name;
        // The button is still showing during the wait, so it is hidden by hand. Otherwise the
        // check that the failure brings it back would pass without the page doing anything.
        page->CancelMatchButton->gameObject().SetActive(false);
        if (c.byDisconnect) StormvaleNetwork::gameServerDisconnect().Invoke(DisconnectionReason::DefaultDisconnect);
        else StormvaleNetwork::failedToConnectToGameServer().Invoke(std::string("unreachable"));
        EXPECT_EQ(page->timerText->text, "00:00") << c.name;
        EXPECT_EQ(page->secondsCount, 0.0f) << c.name;
        auto modals = WindowManager::CachedWindows<SimpleModalWindow>();
        ASSERT_EQ(modals.size(), 1u) << c.name;
        EXPECT_TRUE(modals[0]->gameObject().activeSelf()) << c.name;
        EXPECT_EQ(modals[0]->titleText->text, "word 201") << c.name;
        EXPECT_EQ(modals[0]->descriptionText->text, "word 200") << c.name;
        EXPECT_FALSE(page->searching()) << c.name;
        EXPECT_TRUE(page->CancelMatchButton->gameObject().activeSelf()) << c.name;
    }
    // The page closed (the match level loading closes it): a later loss is the match's business.
    for (auto* w : WindowManager::CachedWindows<SimpleModalWindow>()) w->Close(false);
    // After Clear the page must no longer react to the signal. The window hidden just above is
    // still cached, so its staying inactive shows that the loss did not open it again.
    page->Clear();
    StormvaleNetwork::gameServerDisconnect().Invoke(DisconnectionReason::DefaultDisconnect);
    EXPECT_FALSE(WindowManager::CachedWindows<SimpleModalWindow>()[0]->gameObject().activeSelf());
    testing_support::ResetWords();
}

TEST_F(SearchPageTest, TheQueuePopupCountsWhileQueuedAndResetsWhenDisabled) {
    engine::GameObject* go = engine::GameObject::Create("QueuePopup");
    auto* popup = go->AddComponent<QueuePopup>();
    engine::GameObject* state = engine::GameObject::Create("Queued");
    state->transform().SetParent(&go->transform(), false);
    state->SetActive(false);
    popup->queuedStateObject = engine::Ref<engine::GameObject>(state);
    // The text sits on the queued state object itself, so it is hidden and shown together with it.
    popup->queuedCountTimerText = engine::Ref<engine::Text>(state->AddComponent<engine::Text>());
    popup->EnableQueue();
    EXPECT_TRUE(state->activeSelf());
    // With the restart at frame 180, seven more frames add 2.33 s, which shows as 02.
    Frames(187, 1.0 / 3.0);  // 62.3 s (the restart at 60 drops the part of a frame past it)
    EXPECT_EQ(popup->queuedCountTimerText->text, "01:02");
    EXPECT_EQ(popup->minuteCount, 1);
    popup->DisableQueue();
    EXPECT_FALSE(state->activeSelf());
    EXPECT_EQ(popup->queuedCountTimerText->text, "00:00");
    EXPECT_EQ(popup->minuteCount, 0);
    EXPECT_EQ(popup->secondsCount, 0);
}

}  // namespace menus_test

namespace menus_test {

TEST_F(SearchPageTest, ARotatingTileSearchesOneOfItsModesAndAFixedTileItsOwn) {
    struct Case {
        bool rotating;
        std::vector<MatchGameModeType> modes;
        MatchGameModeType expected;
    };
    // The lists hold at most one mode, so the pick is predictable. A fixed tile ignores its list,
    // and a rotating tile with an empty list falls back to its own mode, FreeForAll.
    const Case cases[] = {{true, {MatchGameModeType::BombDefuse}, MatchGameModeType::BombDefuse},
                          {false, {MatchGameModeType::BombDefuse}, MatchGameModeType::FreeForAll},
                          {true, {}, MatchGameModeType::FreeForAll}};
    // The lobby's record of requests is not cleared between rounds, so each round waits for one
    // more than this running count.
    size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.expected));
        GameModesItems item(MatchType::UnRanked, MatchGameModeType::FreeForAll, "TestYard");
        item.rotatingGamemode = c.rotating;
        item.matchGameModes = c.modes;
        // Removed at once, since no frame runs between here and Open; the old page must not be
        // around beside the new one.
        if (page) engine::DestroyImmediate(&page->gameObject());
        Open(item);
        ASSERT_TRUE(lobby.server.WaitFor(
            [&] {
                Frames(1);
                return lobby.Sent(Req::SearchForMatch).size() == sent + 1;
            },
            3000));
        ++sent;
        EXPECT_EQ(net->lastSelectGamemode, c.expected);
        page->CancelSearch();
    }
}

TEST_F(SearchPageTest, ASearchWhileNotAuthenticatedReconnectsFirstThenSearches) {
    // Cleared before the page opens, because the log line is expected straight after Open, before
    // any further frame has run.
    net->authenticated = false;
    log.Clear();
    Open(GameModesItems(MatchType::UnRanked, MatchGameModeType::FreeForAll, "TestYard"));
    EXPECT_EQ(log.CountSubstring("You arent authenticated, trying to re authenticate you..."), 1);
    ASSERT_TRUE(lobby.server.WaitFor(
        [&] {
            Frames(1);
            return lobby.Sent(Req::SearchForMatch).size() == 1;
        },
        3000));
    EXPECT_TRUE(net->authenticated) << "the connection answered: authenticated again";
}

TEST_F(SearchPageTest, APlayerLeavingBelowTheMinimumCancelsTheMatchWithItsTwoLogLines) {
    Open(GameModesItems(MatchType::UnRanked, MatchGameModeType::FreeForAll, "TestYard"));
    // The handler is called directly with a hand-made match, which must be set as the current one
    // because that is the match it checks and cancels.
    auto match = std::make_shared<Match>(MatchGameModeType::FreeForAll, MatchType::UnRanked, "TestYard");
    match->settings->minPlayers = 2;
    match->settings->maxPlayers = 8;
    auto left = std::make_shared<MatchPlayer>();
    left->playerName = "Eve";
    // The leaving player is not put in this list: the handler expects the list as it is after the
    // departure and takes the logged number from it. Two players remain here, which equals the
    // minimum, so the match goes on.
    for (int i = 0; i < 2; ++i) match->players.push_back(std::make_shared<MatchPlayer>());
    net->SetCurrentMatch(match);
    log.Clear();
    page->OnOldPlayerLeftMatch(left);
    EXPECT_EQ(log.CountSubstring("Eve left the match. PLAYERS (2 / 8)"), 1);
    EXPECT_EQ(net->currentMatch(), match) << "still enough players";
    // One player is left, below the minimum of 2. The same call now drops the current match,
    // resets the timer and tells the lobby through LeaveMatch, which is waited for because it
    // travels over the connection.
    match->players.pop_back();
    page->OnOldPlayerLeftMatch(left);
    EXPECT_EQ(log.CountSubstring("Eve left the match. PLAYERS (1 / 8)"), 1);
    EXPECT_EQ(log.CountSubstring("Canceled match, cause too many players not available!"), 1);
    EXPECT_EQ(net->currentMatch(), nullptr);
    EXPECT_EQ(page->timerText->text, "00:00");
    EXPECT_TRUE(lobby.server.WaitFor([&] { return lobby.Sent(Req::LeaveMatch).size() == 1; }, 2000));
}

}  // namespace menus_test
