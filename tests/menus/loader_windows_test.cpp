// The scene loader's windows: the emergency lane's message after the menu has loaded, and the
// invalid package's message.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/global_maps_package.hpp"
#include "frontend/loader_fixture.hpp"
#include "frontend/window_manager.hpp"
#include "menus/match_message_listener.hpp"
#include "menus/windows/common_windows.hpp"

namespace {

using quelmark::LoadingType;
using quelmark::frontend::WindowManager;
using quelmark::menus::SimpleModalWindow;

// Adds a window manager with one registered window to the loader fixture, so that messages raised
// during a load become real windows the tests can count and press. A test that needs another
// window registers it in `windows` before asking for it. TearDown resets the pool and the assets
// before the base fixture goes, the reverse of SetUp.
class LoaderWindowsTest : public loader_test::LoaderTest {
protected:
    void SetUp() override {
        loader_test::LoaderTest::SetUp();
        engine::Assets::ResetForTests();
        const char* root = std::getenv("QM_ASSETS_DIR");
        engine::Assets::SetRoot(root ? root : "assets");
        quelmark::menus::RegisterCommonWindowTypes();
        engine::GameObject* managerObject = engine::GameObject::Create("WindowManager");
        manager = managerObject->AddComponent<WindowManager>();
        engine::GameObject* canvasObject = engine::GameObject::Create("WindowCanvas");
        canvasObject->transform().SetParent(&managerObject->transform(), false);
        manager->panelToAttachWindow = engine::Ref<engine::Canvas>(canvasObject->AddComponent<engine::Canvas>());
        manager->windows["SimpleModalWindow"] = quelmark::LoadAuthoredIdentity(
            engine::AssetReference{"identities/windows/SimpleModalWindow"}, "test", "SimpleModalWindow");
    }
    void TearDown() override {
        quelmark::PoolingManager::ResetForTests();
        engine::Assets::ResetForTests();
        loader_test::LoaderTest::TearDown();
    }
    // Counts only active windows, so one that was closed but still exists is not taken for a shown
    // one. The null test on the title comes before its text is read, and each match adds 1.
    int ModalsTitled(const std::string& title) {
        int n = 0;
        for (auto* w : engine::FindObjectsOfType<SimpleModalWindow>())
            n += w->gameObject().activeSelf() && w->titleText && w->titleText->text == title;
        return n;
    }
    WindowManager* manager = nullptr;
};

TEST_F(LoaderWindowsTest, MatchEndingWhileLoadingFromTheMenuReturnsToItAndTellsOnce) {
    Start();
    Request(menu);
    RunLoad();
    auto match = Package("Match", {"A", "B"}, LoadingType::Default);
    // There is no RunLoad after this request, so the match is still loading when the two events
    // below arrive.
    Request(match);
    EXPECT_EQ(loader->previousSceneName, "MenuMap");
    // The network manager raises both for one dropped game server.
    quelmark::StormvaleNetwork::gameServerDisconnect().Invoke(quelmark::DisconnectionReason::DefaultDisconnect);
    quelmark::MatchEndedEvent().Invoke();
    // The target changes at once, while the message waits: the count is 0 here and 1 only after
    // the menu's load has run.
    EXPECT_EQ(loader->currentLevel(), menu.get());
    EXPECT_EQ(ModalsTitled("Match entered ended while loading into it"), 0) << "shown once the menu has loaded";
    RunLoad();
    EXPECT_EQ(ModalsTitled("Match entered ended while loading into it"), 1);
    // Sixty more frames give a late second window, from the other of the two events, the chance to
    // appear and fail the count.
    Frames(60);
    EXPECT_EQ(ModalsTitled("Match entered ended while loading into it"), 1);
}

TEST_F(LoaderWindowsTest, InvalidPackageLogsAndOffersToClose) {
    Start();
    auto* listener = engine::GameObject::Create("MatchFlow")->AddComponent<quelmark::menus::MatchMessageListener>();
    // The package gets a name and nothing else, which is enough for the loader to reject it and to
    // put that name in the log.
    auto maps = std::make_shared<quelmark::GlobalMapsPackage>();
    maps->name = "MapsAndModes";
    Request(maps);
    EXPECT_FALSE(listener->ignoreMatchCallbacks) << "the package asked for nothing: the next found match is heard";
    EXPECT_TRUE(log.Contains("MapsAndModes isnt setup properly: You arent in any match"));
    EXPECT_FALSE(loader->isLoading());
    // Fatal on failure, because the next line takes `front()` of the cached windows and needs one
    // to be there.
    ASSERT_EQ(ModalsTitled("Scene Loading failed"), 1);
    auto* w = WindowManager::CachedWindows<SimpleModalWindow>().front();
    EXPECT_EQ(w->descriptionText->text, "You arent in any match");
    EXPECT_EQ(w->confirmButtonText->text, "Close");
    w->confirmButton->Press();
    // Closing leaves the window inactive rather than destroyed, so `w` can still be read after the
    // press.
    EXPECT_FALSE(w->gameObject().activeSelf());
}

}  // namespace

namespace {

TEST_F(LoaderWindowsTest, TheBaseSceneLoadClosesTheCachedWaitingWindow) {
    // Registered before SetupWindow asks for it, as SetUp enters only SimpleModalWindow.
    manager->windows["WaitingWindowEntity"] = quelmark::LoadAuthoredIdentity(
        engine::AssetReference{"identities/windows/WaitingWindowEntity"}, "test", "WaitingWindowEntity");
    Start();
    auto* waiting = WindowManager::SetupWindow<quelmark::menus::WaitingWindowEntity>(true, true);
    ASSERT_NE(waiting, nullptr);
    waiting->SetWaitingForText("Searching")->Show(false);
    bool closed = false;
    // `closed` is captured by reference, so it has to outlive the load; both stay within this test
    // body.
    waiting->onCloseWindowEvent.AddListener(engine::Delegate<>([&] { closed = true; }));
    Request(Package("Pack", {"A"}, LoadingType::Default));
    RunLoad();
    EXPECT_TRUE(closed);
    // The event shows that the window was told to close, and this shows that the manager no longer
    // holds it as the active one.
    EXPECT_EQ(manager->activeWindow(), nullptr);
}

}  // namespace
