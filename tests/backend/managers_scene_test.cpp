// The managers scene with every layer's types known: the backend facade with its connecting
// overlay and failure screen, and the server-list handler.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "backend/network_api_manager.hpp"
#include "backend/offline_network_api.hpp"
#include "backend/server_selection.hpp"
#include "core/core_types.hpp"
#include "engine/assets.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"
#include "net/net_types.hpp"
#include "support/engine_fixture.hpp"

namespace {

using namespace quelmark::backend;

class ManagersSceneTest : public testing_support::EngineTest {};

// A scene-data line about a front-end component, or a reference into one.
bool FrontEndComponentLine(const std::string& m) {
    for (const char* type : {"LocalizationManager", "SceneLoadingManager", "GUIControllerManager", "WindowManager",
                             "LocalizationHandler", "ConsoleToGUI"})
        if (m.find(std::string("unknown component type '") + type + "'") != std::string::npos) return true;
    return false;
}

TEST_F(ManagersSceneTest, TheFacadeHoldsItsOverlayAndFailureScreenAndTheServerListLoads) {
    engine::ServiceToken backend = RegisterOfflineBackend();
    // The login screen is not part of this test.
    engine::SceneManager::RegisterSceneBuilder("Login", [](engine::Scene&) { return true; });
    const char* root = std::getenv("QM_ASSETS_DIR");
    engine::Assets::SetRoot(root ? root : "assets");
    quelmark::RegisterCoreTypes();
    quelmark::RegisterNetTypes();
    engine::scene_file::Install();
    engine::SceneManager::LoadScene("ManagerStartUp");
    Frames(5);

    std::vector<std::string> sceneErrors;
    // The front end's managers (localisation, loader, fades, windows) are known above this
    // layer (the program's suite loads the scene with them).
    for (const std::string& m : log.messages())
        if (m.find("ManagerStartUp.scene.json") != std::string::npos && !FrontEndComponentLine(m))
            sceneErrors.push_back(m);
    EXPECT_EQ(sceneErrors, std::vector<std::string>{});

    ASSERT_TRUE(NetworkAPIManager::hasInstance());
    NetworkAPIManager* m = NetworkAPIManager::instance();
    EXPECT_FALSE(m->connectOnStart);
    EXPECT_EQ(m->maxConnectAttempts, 5);
    ASSERT_TRUE(m->NetworkConfirmationUI);
    EXPECT_FALSE(m->NetworkConfirmationUI->activeSelf());
    ASSERT_TRUE(m->NetworkFailedUI);
    EXPECT_FALSE(m->NetworkFailedUI->activeSelf());
    EXPECT_TRUE(m->loadingStateText);
    EXPECT_TRUE(m->NetworkFailedText);
    EXPECT_TRUE(m->NetworkFailedUIButton);
    EXPECT_TRUE(m->parentForSubPanels);

    ASSERT_TRUE(ServerSelectionHandler::hasInstance());
    ServerSelectionHandler* h = ServerSelectionHandler::instance();
    ASSERT_TRUE(h->serverSelectionData);
    EXPECT_EQ(h->serverSelectionData->serversListData.size(), 2u);
    // The scene's list chooses at once, before any connection attempt: the first entry that is
    // no test server (a returning player's automatic sign-in dials what it names).
    ASSERT_TRUE(h->currentSelectedData);
    EXPECT_EQ(h->currentSelectedData->ServerName, "Main");
    EXPECT_FALSE(h->currentSelectedData->IsTestServers);
}

}  // namespace
