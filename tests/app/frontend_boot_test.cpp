// The program's front end from its own managers scene: after the login package has loaded
// behind the loading screen, a three-scene package loads with its progress lines in order, a
// blocking modal holds the input while a toast queued behind it times out, and a covered screen
// whose match connection is gone tells the player and asks for the menu package.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "offline_client.hpp"
#include "core/services/hud_services.hpp"
#include "frontend/gui_controller_manager.hpp"
#include "frontend/scene_loading_manager.hpp"
#include "frontend/window_manager.hpp"
#include "match/ffa_gamemode.hpp"
#include "menus/windows/common_windows.hpp"
#include "support/recording_gameplay_ui.hpp"

namespace {

using namespace app_testing;
using namespace quelmark;

class FrontendBootTest : public OfflineClientTest {
protected:
    void TearDown() override {
        StartLoadingScenesEvent::RemoveGlobalListener(onRequest);
        OfflineClientTest::TearDown();
    }
    std::vector<std::string> requests;
    engine::Delegate<PackagedLevel*> onRequest{
        [this](PackagedLevel* const& p) { requests.push_back(p ? p->name : std::string("null")); }};
};

// Whether `lines` holds `wanted` in this order (other lines may come between).
bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
    auto at = lines.begin();
    for (const std::string& w : wanted) {
        at = std::find(at, lines.end(), w);
        if (at == lines.end()) return false;
        ++at;
    }
    return true;
}

TEST_F(FrontendBootTest, TheManagersSceneLoadsAPackageHoldsQueuedWindowsAndSendsADroppedMatchToTheMenu) {
    // The program's start without the stand-in player: the login screen waits for input.
    engine::Destroy(&Boot()->gameObject());
    using frontend::SceneLoadingManager;
    // The login package loads behind the loading screen, which then fades out.
    ASSERT_TRUE(RunUntil([] {
        if (!SceneLoaded("Login") || !SceneLoadingManager::hasInstance()) return false;
        SceneLoadingManager* l = SceneLoadingManager::instance();
        return !l->isLoading() && l->loadingScreenWithUI && !l->loadingScreenWithUI->activeSelf();
    }, 3000)) << Tail();
    SceneLoadingManager* loader = SceneLoadingManager::instance();
    ASSERT_TRUE(loader->LoadingTextUI);
    ASSERT_TRUE(frontend::GUIControllerManager::hasInstance());
    ASSERT_TRUE(frontend::WindowManager::hasInstance());

    // The three-scene package through the level request.
    auto pack = engine::LoadAssetNow<PackagedLevel>("levels/test/ThreeScenesLoadingUI");
    ASSERT_NE(pack, nullptr);
    StartLoadingScenesEvent().Invoke(pack.get());
    std::vector<std::string> lines;
    for (int i = 0; i < 2000 && loader->isLoading(); ++i) {
        Frames(1);
        const std::string& t = loader->LoadingTextUI->text;
        if (lines.empty() || lines.back() != t) lines.push_back(t);
    }
    EXPECT_FALSE(loader->isLoading());
    EXPECT_TRUE(InOrder(lines, {"LOADING Scene: FrontendTestA at 33%", "LOADING Scene: FrontendTestB at 66%",
                                "LOADING 100% (WAITING FOR ALL CONNECTIONS)"}))
        << testing::PrintToString(lines);
    EXPECT_TRUE(SceneLoaded("FrontendTestC"));

    // A blocking modal with a toast queued behind it: the toast times out unseen, the input
    // stays blocked until the modal closes.
    frontend::WindowManager* windows = frontend::WindowManager::instance();
    auto* modal = frontend::WindowManager::SetupWindow<menus::ConfirmationWindowEntity>(true, true);
    ASSERT_NE(modal, nullptr);
    modal->SetDescription("Leave the party?")->Show(true);
    auto* toast = frontend::WindowManager::SetupWindow<menus::NotificationWindowEntity>(true, true);
    ASSERT_NE(toast, nullptr);
    toast->UsePopupInfo({"Notice", "Server restarts soon", 2.0f});
    toast->Show(false);
    EXPECT_EQ(windows->queuedWindows().size(), 1u);
    Frames(60, kFrame);
    EXPECT_FALSE(toast->gameObject().activeSelf()) << "timed out unseen";
    EXPECT_TRUE(windows->blockingShown()) << "the input stays blocked";
    modal->Cancel();
    EXPECT_FALSE(windows->blockingShown()) << "the input is free";

    // A covered screen in a match whose connection is gone.
    ASSERT_TRUE(Network());
    auto current = std::make_shared<Match>();
    current->matchID = "match-1";
    auto me = std::make_shared<MatchPlayer>();
    me->playerID = "me";
    me->playerIDHash = 1;
    current->players = {me};
    Network()->SetCurrentMatch(current);
    StartLoadingScenesEvent::AddGlobalListener(onRequest);
    engine::Ref<RecordingGameplayUIManager> hud(
        engine::GameObject::Create("HUD")->AddComponent<RecordingGameplayUIManager>());
    engine::GameObject* modeObject = engine::GameObject::Create("Gamemode");
    modeObject->SetActive(false);
    auto* mode = modeObject->AddComponent<match::FFAGamemode>();
    mode->MenuScene = loader->menuScene;
    mode->sceneCam = engine::GameObject::Create("sceneCam");
    modeObject->SetActive(true);
    Network()->SetLocalMatchClient(nullptr);
    frontend::GUIControllerManager::instance()->FadeIn(nullptr, nullptr, 1);
    ASSERT_TRUE(RunUntil([&] { return !hud || !hud->banners().empty(); }, 400)) << Tail();
    ASSERT_TRUE(hud) << Tail(60);
    EXPECT_EQ(hud->banners().back().languageKey, frontend::GUIControllerManager::kDisconnectedWordKey);
    ASSERT_TRUE(RunUntil([&] { return !requests.empty(); }, 400)) << Tail();
    EXPECT_EQ(requests.back(), "Menu");
}

}  // namespace
