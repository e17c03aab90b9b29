#pragma once
// A fresh network manager with the scripted lobby (net's LobbyTest) and the window manager
// over the common windows, for the pages that talk to the lobby and open windows.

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

    quelmark::frontend::WindowManager* manager = nullptr;
};

}  // namespace menus_test
