#pragma once
// A fresh network manager with the scripted lobby (net's LobbyTest) and the window manager
// over the common windows, for the pages that talk to the lobby and open windows.

#include <memory>
#include <string>
#include <vector>

#include "core/pooling.hpp"
#include "net/support/scripted_lobby.hpp"
#include "window_fixture.hpp"

namespace menus_test {

class LobbyWindowsTest : public testing_support::LobbyTest {
protected:
    void SetUp() override {
        LobbyTest::SetUp();
        quelmark::PoolingManager::ResetForTests();
        CommonWindowsScene scene;
        scene.Build();
        manager = scene.manager;
    }
    void TearDown() override {
        quelmark::PoolingManager::ResetForTests();
        LobbyTest::TearDown();
    }

    // The network manager's party: these players (named by their ids), with the host.
    void Party(const std::vector<std::string>& ids, const std::string& host) {
        auto party = std::make_shared<quelmark::Party>();
        party->SetPartyID("party-1");
        for (const auto& id : ids) {
            auto p = std::make_shared<quelmark::LobbyPlayer>();
            p->playerID = id;
            p->playerName = id;
            party->players.push_back(p);
        }
        party->UpdateHost(host);
        net->party = party;
    }

    quelmark::frontend::WindowManager* manager = nullptr;
};

}  // namespace menus_test
