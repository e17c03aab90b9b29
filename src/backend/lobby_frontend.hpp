#pragma once
// The lobby handling's view of the backend facade: the chosen server entry and its address
// discovery (ServerSelectionHandler, NetworkAPIManager), the lobby authentication, the match
// search and the menu package. The window members are the base's: recorded, and opened in
// the front end's windows through IPopupWindows when it is registered. NetworkAPIManager registers it as the ILobbyFrontend service while it lives.

#include "net/session/lobby_handling.hpp"

namespace quelmark::backend {

class BackendLobbyFrontend : public StandInLobbyFrontend {
public:
    std::optional<std::string> SelectedLobbyServer() const override;
    // Discovery of the chosen entry (the server name is not used: the chosen entry is); with
    // no chosen entry, done is not called.
    void RetrieveLobbyServerFromAPI(const std::string& server,
                                    std::function<void(const LobbyServerInfo&, const std::string&)> done) override;
    bool lobbyAuthenticationComplete() const override;
    void LoadIntoMatch(engine::Component& host, MatchType type, MatchGameModeType mode, bool connectToServer,
                       const std::string& preferredMap, const std::string& customText) override;
    PackagedLevel* menuScene() override;
    void FadeOutNetworkUI() override;
    void UpdateLoadingText(const std::string& text) override;
};

}  // namespace quelmark::backend
