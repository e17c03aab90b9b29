// The panels shown when the game-server or the lobby connection is gone for good.

#include <gtest/gtest.h>

#include "engine/transform.hpp"
#include "net/panels/reconnect_panels.hpp"
#include "net/support/scripted_lobby.hpp"

using namespace quelmark;
using Request = ClientLobbyRequestTags;

namespace {

constexpr const char* kDisconnected = "You have been disconnected from the matchserver";
constexpr const char* kRetry = "There was an error reconnecting you, retry?";

class ReconnectPanels : public testing_support::LobbyTest {
protected:
    struct MatchPanel {
        engine::GameObject* root = nullptr;
        engine::Button* rejoin = nullptr;
        engine::Button* menu = nullptr;
        engine::Text* text = nullptr;
        ReconnectToMatchPanel* panel = nullptr;
        std::vector<PackagedLevel*> loads;
        PackagedLevel menuScene;
    };

    // Builds the panel hidden, as the scene holds it.
    std::unique_ptr<MatchPanel> MakeMatchPanel() {
        auto p = std::make_unique<MatchPanel>();
        p->root = engine::GameObject::Create("reconnect to match");
        p->root->SetActive(false);
        auto* buttons = engine::GameObject::Create("buttons");
        buttons->transform().SetParent(&p->root->transform());
        p->rejoin = buttons->AddComponent<engine::Button>();
        p->menu = engine::GameObject::Create("menu")->AddComponent<engine::Button>();
        p->menu->transform().SetParent(&p->root->transform());
        p->text = p->root->AddComponent<engine::Text>();
        p->panel = p->root->AddComponent<ReconnectToMatchPanel>();
        p->panel->rejoinMatchButton = engine::Ref<engine::Button>(p->rejoin);
        p->panel->toMenuButton = engine::Ref<engine::Button>(p->menu);
        p->panel->text = engine::Ref<engine::Text>(p->text);
        p->panel->menuScene = std::shared_ptr<PackagedLevel>(&p->menuScene, [](PackagedLevel*) {});
        auto* raw = p.get();
        p->panel->loadLoginSceneEvent.AddListener(
            engine::Delegate<PackagedLevel*>([raw](PackagedLevel* l) { raw->loads.push_back(l); }));
        return p;
    }
    MatchPtr MatchIn(MatchState state) {
        auto m = std::make_shared<Match>();
        m->matchID = "m-1";
        m->matchState = state;
        net->SetCurrentMatch(m);
        return m;
    }
    // A game server to rejoin: the details of the last found match point at it.
    void FoundMatchAt(const testing_support::TestServer& server) {
        auto details = std::make_shared<MatchFoundResponse>();
        details->ipAddress = "127.0.0.1";
        details->tcpPort = server.tcpPort();
        details->udpPort = server.udpPort();
        net->gameServerDetails = details;
    }
    UnityClient* MatchClient() {
        auto* c = net->InitializeMatchClient<UnityClient>();
        c->clientSettings.greetingTimeoutMs = 500;
        c->clientSettings.clientIdTimeoutMs = 500;
        c->InitClient();
        return c;
    }
};

// ---------------------------------------------------------------- ReconnectToMatchPanel

TEST_F(ReconnectPanels, MatchPanelHidesAtOnceWithoutALiveMatch) {
    struct Case {
        const char* name;
        std::optional<MatchState> state;  // nothing: no current match
        bool stays;
    };
    const Case cases[] = {
        {"no match", std::nullopt, false},
        {"match ended", MatchState::MatchEndedPhase, false},
        {"round ended", MatchState::RoundEndedPhase, true},
        {"game phase", MatchState::GamePhase, true},
        {"lobby phase", MatchState::WaitingForMorePlayersInLobbyPhase, true},
    };
    for (const Case& c : cases) {
        auto p = MakeMatchPanel();
        if (c.state) MatchIn(*c.state);
        else net->SetCurrentMatch(nullptr);
        p->root->SetActive(true);
        Frames(1);
        EXPECT_EQ(p->root->activeSelf(), c.stays) << c.name;
        EXPECT_EQ(p->rejoin->onClick.listenerCount(), c.stays ? 1 : 0) << c.name;
        EXPECT_EQ(p->menu->onClick.listenerCount(), c.stays ? 1 : 0) << c.name;
        EXPECT_EQ(p->text->text, c.stays ? kDisconnected : "") << c.name;
        EXPECT_TRUE(p->loads.empty()) << c.name;
        // Hiding unsubscribes both buttons; showing again subscribes once more, not twice.
        p->root->SetActive(false);
        EXPECT_EQ(p->rejoin->onClick.listenerCount(), 0) << c.name;
        p->root->SetActive(true);
        EXPECT_EQ(p->rejoin->onClick.listenerCount(), c.stays ? 1 : 0) << c.name;
        engine::DestroyImmediate(p->root);
    }
}

TEST_F(ReconnectPanels, AFailedRejoinAsksToRetryAndASecondPressSucceeds) {
    MatchIn(MatchState::GamePhase);
    testing_support::TestServer gameServer;
    FoundMatchAt(gameServer);
    net->maxReconnectAttempts = 1;
    auto p = MakeMatchPanel();
    p->root->SetActive(true);

    // No game-server connection to rejoin with: the manager reports the failure.
    p->rejoin->Press();
    Frames(1);
    EXPECT_EQ(p->text->text, kRetry);
    EXPECT_TRUE(p->root->activeSelf());
    EXPECT_EQ(p->rejoin->onClick.listenerCount(), 1);
    EXPECT_EQ(p->menu->onClick.listenerCount(), 1);
    EXPECT_TRUE(p->rejoin->interactable());
    EXPECT_TRUE(p->menu->interactable());

    MatchClient();
    p->rejoin->Press();
    ASSERT_TRUE(Until([&] { return !p->root->activeSelf(); }));
    EXPECT_EQ(gameServer.connectionCount(), 1);
    EXPECT_EQ(net->localMatchClient()->connectionState(), ConnectionState::Connected);
    EXPECT_EQ(p->rejoin->onClick.listenerCount(), 0);
    EXPECT_EQ(p->menu->onClick.listenerCount(), 0);
    EXPECT_NE(net->currentMatch(), nullptr);
}

TEST_F(ReconnectPanels, RejoinWithoutFoundMatchDetailsOnlyChangesTheText) {
    MatchIn(MatchState::GamePhase);
    net->gameServerDetails = nullptr;
    auto p = MakeMatchPanel();
    p->root->SetActive(true);
    p->rejoin->Press();
    Frames(2);
    EXPECT_EQ(p->text->text, kRetry);
    EXPECT_TRUE(p->root->activeSelf());
    EXPECT_FALSE(net->connectToGameServer.running());
}

TEST_F(ReconnectPanels, ToMenuLeavesTheMatchAndALateRejoinResultChangesNothing) {
    ASSERT_NE(ConnectOnline(), nullptr);
    MatchIn(MatchState::GamePhase);
    testing_support::TestServer gameServer;
    gameServer.script.greeting = testing_support::TestServer::Greeting::Silent;  // the rejoin hangs
    FoundMatchAt(gameServer);
    net->wasQueuedAndInMatch = true;
    MatchClient();
    auto p = MakeMatchPanel();
    p->root->SetActive(true);

    std::vector<std::string> failures;
    auto listener = engine::Delegate<std::string>([&](const std::string& e) { failures.push_back(e); });
    FailedToConnectToGameServerEvent::AddGlobalListener(listener);
    p->rejoin->Press();
    ASSERT_TRUE(Until([&] { return gameServer.connectionCount() == 1; }));
    p->menu->Press();
    EXPECT_FALSE(p->root->activeSelf());
    EXPECT_FALSE(net->wasQueuedAndInMatch);
    EXPECT_EQ(net->currentMatch(), nullptr);
    EXPECT_EQ(net->gameServerDetails, nullptr);
    EXPECT_EQ(p->loads, (std::vector<PackagedLevel*>{&p->menuScene}));
    ASSERT_TRUE(Until([&] { return lobby.Sent(Request::LeaveMatch).size() == 1; }));

    // Whatever the pending rejoin reports later, the hidden panel keeps its text and state.
    const std::string textBefore = p->text->text;
    Until([&] { return !net->connectToGameServer.running(); }, 900);
    Frames(5);
    EXPECT_FALSE(p->root->activeSelf());
    EXPECT_EQ(p->text->text, textBefore);
    EXPECT_EQ(p->loads.size(), 1u);
    FailedToConnectToGameServerEvent::RemoveGlobalListener(listener);
}

// ---------------------------------------------------------------- ReAuthenticatePanel

struct AuthPanel {
    engine::GameObject* root = engine::GameObject::Create("re-authenticate");
    engine::Button* cancel = nullptr;
    ReAuthenticatePanel* panel = nullptr;
    PackagedLevel menu, login;
    std::vector<PackagedLevel*> loads;

    AuthPanel() {
        root->SetActive(false);
        cancel = root->AddComponent<engine::Button>();
        panel = root->AddComponent<ReAuthenticatePanel>();
        panel->cancelReconnectingButton = engine::Ref<engine::Button>(cancel);
        panel->menuScene = std::shared_ptr<PackagedLevel>(&menu, [](PackagedLevel*) {});
        panel->loginScene = std::shared_ptr<PackagedLevel>(&login, [](PackagedLevel*) {});
        panel->loadLoginSceneEvent.AddListener(engine::Delegate<PackagedLevel*>([this](PackagedLevel* l) { loads.push_back(l); }));
    }
};

TEST_F(ReconnectPanels, WithoutASelectedServerTheLobbyIsRetriedAtItsOwnAddress) {
    auto* client = ConnectOnline();
    ASSERT_NE(client, nullptr);
    client->Disconnect();
    ASSERT_TRUE(Until([&] { return client->connectionState() != ConnectionState::Connected; }));
    ui.selectedServer.reset();
    int lookups = 0;
    ui.lookup = [&](const std::string&, std::function<void(const LobbyServerInfo&, const std::string&)>) { ++lookups; };
    // In a match when shown: it is left locally and the menu is loaded.
    MatchIn(MatchState::GamePhase);
    auto* matchClient = net->InitializeMatchClient<OfflineUnityClient>();
    (void)matchClient;
    net->gameServerDetails = std::make_shared<MatchFoundResponse>();
    AuthPanel a;
    a.root->SetActive(true);
    EXPECT_EQ(net->currentMatch(), nullptr);
    EXPECT_NE(net->gameServerDetails, nullptr);
    EXPECT_EQ(a.loads, (std::vector<PackagedLevel*>{&a.menu}));
    EXPECT_FALSE(net->authenticated);

    ASSERT_TRUE(Until([&] { return !a.root->activeSelf(); }, 2000));
    EXPECT_EQ(lookups, 0);
    EXPECT_EQ(lobby.server.connectionCount(), 2);
    EXPECT_EQ(client->connectionState(), ConnectionState::Connected);
    EXPECT_TRUE(net->authenticated);
    EXPECT_TRUE(log.Contains("Reconnected to lobby server!"));
    EXPECT_EQ(a.cancel->onClick.listenerCount(), 0);
}

TEST_F(ReconnectPanels, CancellingDuringAConnectStopsTheRetries) {
    auto* client = ConnectOnline();
    ASSERT_NE(client, nullptr);
    client->Disconnect();
    ASSERT_TRUE(Until([&] { return client->connectionState() != ConnectionState::Connected; }));
    lobby.server.script.greeting = testing_support::TestServer::Greeting::Silent;
    AuthPanel a;
    a.root->SetActive(true);
    ASSERT_TRUE(Until([&] { return lobby.server.connectionCount() == 2; }, 2000));
    a.cancel->Press();
    EXPECT_FALSE(a.root->activeSelf());
    EXPECT_FALSE(a.panel->cachedReconnectCoroutine.running());
    EXPECT_EQ(a.loads, (std::vector<PackagedLevel*>{&a.login}));
    EXPECT_EQ(a.cancel->onClick.listenerCount(), 0);
    // The late result of the background connect starts nothing: no further attempt follows.
    Frames(600);
    EXPECT_EQ(lobby.server.connectionCount(), 2);
    EXPECT_FALSE(net->authenticated);
    EXPECT_FALSE(log.Contains("Reconnected to lobby server!"));
    EXPECT_FALSE(a.root->activeSelf());
}

}  // namespace
