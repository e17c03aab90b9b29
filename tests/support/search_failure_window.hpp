#pragma once
// The search page's failure window for the suites below the menus: while a search runs (queued,
// or a match server found), a failed game-server connection or a game-server disconnect opens
// the modal window of word keys 201 (title) and 200 (text) and ends the search. Only for tests
// (it includes network headers, so its users link the network layer).

#include <string>

#include "core/services/localization_services.hpp"
#include "core/services/windows.hpp"
#include "net/session/network_static_behaviour.hpp"
#include "net/session/stormvale_network.hpp"

namespace testing_support {

class SearchFailureWindow : public quelmark::NetworkStaticBehaviour {
public:
    const char* typeName() const override { return "SearchFailureWindow"; }
    bool searchRunning() const { return searchRunning_; }

    void JoinedQueue() override { searchRunning_ = true; }
    void OnMatchServerFound(const quelmark::MatchFoundResponse&) override { searchRunning_ = true; }

    void Awake() override {
        NetworkStaticBehaviour::Awake();
        quelmark::FailedToConnectToGameServerEvent::AddGlobalListener(failed_);
        quelmark::GameServerDisconnect::AddGlobalListener(lost_);
    }
    void OnDestroy() override {
        NetworkStaticBehaviour::OnDestroy();
        quelmark::FailedToConnectToGameServerEvent::RemoveGlobalListener(failed_);
        quelmark::GameServerDisconnect::RemoveGlobalListener(lost_);
    }

private:
    void Fail() {
        if (!searchRunning_) return;
        searchRunning_ = false;
        if (quelmark::IPopupWindows* popups = quelmark::PopupWindows())
            popups->ShowModal(quelmark::ModalWindowRequest{quelmark::Localization::QuickFetch(201),
                                                           quelmark::Localization::QuickFetch(200), nullptr, true, true,
                                                           false});
    }
    void OnFailed(const std::string&) { Fail(); }
    void OnLost(const quelmark::DisconnectionReason&) { Fail(); }
    bool searchRunning_ = false;
    const engine::Delegate<std::string> failed_ = engine::Delegate<std::string>::Bind<&SearchFailureWindow::OnFailed>(this);
    const engine::Delegate<quelmark::DisconnectionReason> lost_ =
        engine::Delegate<quelmark::DisconnectionReason>::Bind<&SearchFailureWindow::OnLost>(this);
};

}  // namespace testing_support
