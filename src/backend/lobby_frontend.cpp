/*
 * Answers the lobby handling's questions by forwarding them to the backend singletons, and holds
 * no state of its own. Each call looks its singleton up afresh. When it is absent, queries return
 * an empty or false answer and commands do nothing, except that the match routine is started
 * regardless and checks for the manager itself.
 */
#include "backend/lobby_frontend.hpp"

#include "backend/network_api_manager.hpp"
#include "core/services/scene_loading_services.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark::backend {

std::optional<std::string> BackendLobbyFrontend::SelectedLobbyServer() const {
    if (!ServerSelectionHandler::hasInstance()) return std::nullopt;
    const auto& chosen = ServerSelectionHandler::instance()->currentSelectedData;
    if (!chosen) return std::nullopt;
    return chosen->ServerName;
}

void BackendLobbyFrontend::RetrieveLobbyServerFromAPI(
    const std::string&, std::function<void(const LobbyServerInfo&, const std::string&)> done) {
    NetworkAPIManager* m = NetworkAPIManager::instance();
    if (!m) return;
    // Two callbacks need the same function, and only one of them will run, so both share it
    // instead of one taking it away.
    auto shared = std::make_shared<std::function<void(const LobbyServerInfo&, const std::string&)>>(std::move(done));
    m->StartRoutine(NetworkAPIManager::RetrieveLobbyServerFromAPI(
        [shared](const LobbyFetchResult& r) {
            if (*shared) (*shared)(LobbyServerInfo{r.ipAddress, r.tcpPort, r.udpPort}, std::string());
        },
        [shared](const std::string& error) {
            // An empty error text means success to the receiver, so a failure without a text is
            // given one.
            if (*shared) (*shared)(LobbyServerInfo{}, error.empty() ? std::string("discovery failed") : error);
        }));
}

bool BackendLobbyFrontend::lobbyAuthenticationComplete() const {
    return StormvaleNetwork::hasInstance() && StormvaleNetwork::instance()->authenticated;
}

void BackendLobbyFrontend::LoadIntoMatch(engine::Component& host, MatchType type, MatchGameModeType mode,
                                         bool connectToServer, const std::string& preferredMap,
                                         const std::string& customText) {
    // The routine runs on the caller's component, not on the manager.
    host.StartRoutine(NetworkAPIManager::LoadIntoMatch(type, mode, connectToServer, preferredMap, customText));
}

PackagedLevel* BackendLobbyFrontend::menuScene() {
    ISceneLoader* loader = SceneLoader();
    PackagedLevel* menu = loader ? loader->menuPackage() : nullptr;
    // Without a loader or a menu package, the base class supplies the scene.
    return menu ? menu : StandInLobbyFrontend::menuScene();
}

void BackendLobbyFrontend::FadeOutNetworkUI() {
    if (NetworkAPIManager* m = NetworkAPIManager::instance()) m->FadeOutNetworkUI();
}

void BackendLobbyFrontend::UpdateLoadingText(const std::string& text) {
    if (NetworkAPIManager* m = NetworkAPIManager::instance()) m->UpdateLoadingText(text);
}

}  // namespace quelmark::backend
