#include "net/panels/reconnect_panels.hpp"

#include "engine/application.hpp"
#include "engine/reflect.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark {

// ---- ReAuthenticatePanel ----

void ReAuthenticatePanel::OnEnable() {
    if (auto* b = cancelReconnectingButton.get())
        b->onClick.AddListener(engine::Delegate<>::Bind<&ReAuthenticatePanel::CancelReconnecting>(this));
    auto* net = StormvaleNetwork::instance();
    if (!net) return;
    if (net->isInMatch()) {
        StormvaleNetwork::LeaveMatch(true, false);
        loadLoginSceneEvent.Invoke(menuScene.get());
    }
    net->authenticated = false;
    hidePending_ = false;
    if (cachedReconnectCoroutine.running()) StopRoutine(cachedReconnectCoroutine);
    cachedReconnectCoroutine = StartRoutine(TryReconnecting());
}

void ReAuthenticatePanel::OnDisable() {
    if (auto* b = cancelReconnectingButton.get()) b->onClick.RemoveAllListeners();
    if (cachedReconnectCoroutine.running()) StopRoutine(cachedReconnectCoroutine);
    cachedReconnectCoroutine = {};
}

void ReAuthenticatePanel::Update() {
    if (!hidePending_) return;
    hidePending_ = false;
    Hide();
}

void ReAuthenticatePanel::CancelReconnecting() {
    if (cachedReconnectCoroutine.running()) StopRoutine(cachedReconnectCoroutine);
    cachedReconnectCoroutine = {};
    if (StormvaleNetwork::hasInstance())
        if (IUnityClient* lobby = StormvaleNetwork::instance()->localClient()) lobby->Disconnect();
    loadLoginSceneEvent.Invoke(loginScene.get());
    Hide();
}

engine::Routine ReAuthenticatePanel::TryReconnecting() {
    while (true) {
        co_await engine::WaitSecondsRealtime{1.0f};
        auto* net = StormvaleNetwork::instance();
        if (!net) co_return;
        co_await ReconnectClient(net->localClient());
        net = StormvaleNetwork::instance();
        if (!net) co_return;
        IUnityClient* lobby = net->localClient();
        if (lobby && lobby->connectionState() == ConnectionState::Connected) {
            net->authenticated = true;
            engine::WaitUntil authenticated{[] { return StormvaleNetwork::frontend().lobbyAuthenticationComplete(); }};
            co_await authenticated;
            engine::Debug::Log("Reconnected to lobby server!");
            hidePending_ = true;  // hidden in the next update, outside this routine
            co_return;
        }
    }
}

engine::Routine ReAuthenticatePanel::ReconnectClient(IUnityClient* client) {
    if (!client) co_return;
    auto* net = StormvaleNetwork::instance();
    if (!net) co_return;
    PlayerProfile profile = net->GenerateProfile();
    auto called = std::make_shared<bool>(false);
    auto onConnect = [called](const std::string&) { *called = true; };
    auto& frontend = StormvaleNetwork::frontend();
    if (auto server = frontend.SelectedLobbyServer()) {
        auto looked = std::make_shared<bool>(false);
        auto info = std::make_shared<LobbyServerInfo>();
        auto error = std::make_shared<std::string>();
        frontend.RetrieveLobbyServerFromAPI(*server, [looked, info, error](const LobbyServerInfo& i, const std::string& e) {
            *info = i;
            *error = e;
            *looked = true;
        });
        engine::WaitUntil lookedUp{[looked] { return *looked; }};
        co_await lookedUp;
        if (!error->empty()) {
            engine::Debug::LogError("Couldnt retrieve lobby info: " + *error);
            co_return;
        }
        auto tcp = ParsePort(info->tcpPort);
        auto udp = ParsePort(info->udpPort);
        if (!tcp || !udp) {
            engine::Debug::LogError("Couldnt retrieve lobby info: invalid port \"" + (tcp ? info->udpPort : info->tcpPort) +
                                    "\"");
            co_return;
        }
        client->ConnectInBackground(profile, info->ipAddress, *tcp, *udp, false, onConnect);
    } else {
        client->ConnectInBackground(profile, client->hostName(), client->port(), client->udpPort(), false, onConnect);
    }
    engine::WaitUntil connected{[called] { return *called; }};
    co_await connected;
    co_await engine::WaitSecondsRealtime{2.0f};
}

// ---- ReconnectToMatchPanel ----

void ReconnectToMatchPanel::OnEnable() {
    auto* net = StormvaleNetwork::instance();
    if (!net || !net->currentMatch() || net->currentMatch()->matchState == MatchState::MatchEndedPhase) {
        Hide();
        return;
    }
    if (auto* b = toMenuButton.get()) b->onClick.AddListener(engine::Delegate<>::Bind<&ReconnectToMatchPanel::GetToMenu>(this));
    if (auto* b = rejoinMatchButton.get())
        b->onClick.AddListener(engine::Delegate<>::Bind<&ReconnectToMatchPanel::ReConnect>(this));
    SetText("You have been disconnected from the matchserver");
}

void ReconnectToMatchPanel::OnDisable() {
    if (auto* b = toMenuButton.get()) b->onClick.RemoveAllListeners();
    if (auto* b = rejoinMatchButton.get()) b->onClick.RemoveAllListeners();
}

void ReconnectToMatchPanel::ReConnect() {
    auto* net = StormvaleNetwork::instance();
    if (!net) return;
    auto details = net->gameServerDetails;
    if (!details) {
        SetText("There was an error reconnecting you, retry?");
        return;
    }
    engine::Ref<ReconnectToMatchPanel> self(this);
    net->ConnectToGameServer(
        details->ipAddress, details->tcpPort, details->udpPort,
        [self](const std::string& error) {
            auto* panel = self.get();
            if (!panel || !panel->gameObject().activeInHierarchy()) return;  // hidden meanwhile
            if (error.empty()) panel->Hide();
            else panel->SetText("There was an error reconnecting you, retry?");
        },
        false);
}

void ReconnectToMatchPanel::GetToMenu() {
    if (auto* net = StormvaleNetwork::instance()) net->wasQueuedAndInMatch = false;
    StormvaleNetwork::LeaveMatch(false, true);
    loadLoginSceneEvent.Invoke(menuScene.get());
    Hide();
}

}  // namespace quelmark

using QmReAuthenticatePanel = quelmark::ReAuthenticatePanel;
QM_REFLECT(QmReAuthenticatePanel) {
    engine::reflect::Type<quelmark::ReAuthenticatePanel>("ReAuthenticatePanel")
        .Base<quelmark::Entity>()
        .Field("cancelReconnectingButton", &quelmark::ReAuthenticatePanel::cancelReconnectingButton)
        .Method("CancelReconnecting", &quelmark::ReAuthenticatePanel::CancelReconnecting);
}
using QmReconnectToMatchPanel = quelmark::ReconnectToMatchPanel;
QM_REFLECT(QmReconnectToMatchPanel) {
    engine::reflect::Type<quelmark::ReconnectToMatchPanel>("ReconnectToMatchPanel")
        .Base<quelmark::Entity>()
        .Field("rejoinMatchButton", &quelmark::ReconnectToMatchPanel::rejoinMatchButton)
        .Field("toMenuButton", &quelmark::ReconnectToMatchPanel::toMenuButton)
        .Field("text", &quelmark::ReconnectToMatchPanel::text)
        .Method("ReConnect", &quelmark::ReconnectToMatchPanel::ReConnect)
        .Method("GetToMenu", &quelmark::ReconnectToMatchPanel::GetToMenu);
}
