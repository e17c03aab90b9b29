// The front end as a whole, headless in virtual time: a three-scene package loads behind its
// loading screen, a blocking modal holds the input while a toast queued behind it times out,
// and a covered screen whose match connection dropped sends the player back to the menu.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/loader_fixture.hpp"
#include "frontend/window_manager.hpp"
#include "match/ffa_gamemode.hpp"
#include "match/mode_test_support.hpp"
#include "menus/windows/common_windows.hpp"
#include "support/recording_gameplay_ui.hpp"

namespace {

using namespace quelmark;
using quelmark::frontend::WindowManager;

// Joins the loader fixture's world to a window manager assembled in code, so one test can load
// scenes, queue windows and drop a match connection while stepping virtual frames. SetUp gives the
// window manager a canvas, a blocking panel and its window identities, and gives the inherited
// fade manager a cover. Load requests are recorded through a global listener, which is how the
// test sees that the menu was asked for.
class FrontendFlowTest : public loader_test::LoaderTestOn<replication_world::WorldTest> {
protected:
    void SetUp() override {
        // The base goes first because the code below already uses its `fades`.
        LoaderTestOn::SetUp();
        match::RegisterMatchTypes();
        engine::Assets::ResetForTests();
        // Without QM_ASSETS_DIR the root is the relative folder "assets", so the test then depends
        // on the working directory.
        const char* root = std::getenv("QM_ASSETS_DIR");
        engine::Assets::SetRoot(root ? root : "assets");
        menus::RegisterCommonWindowTypes();
        engine::GameObject* managerObject = engine::GameObject::Create("WindowManager");
        windows = managerObject->AddComponent<WindowManager>();
        engine::GameObject* canvasObject = engine::GameObject::Create("WindowCanvas");
        canvasObject->transform().SetParent(&managerObject->transform(), false);
        windows->panelToAttachWindow = engine::Ref<engine::Canvas>(canvasObject->AddComponent<engine::Canvas>());
        engine::GameObject* panel = engine::GameObject::Create("BlockingPanel");
        panel->transform().SetParent(&canvasObject->transform(), false);
        panel->SetActive(false);
        windows->blockingPanel = engine::Ref<engine::GameObject>(panel);
        // One name serves as both the table key and the last part of the asset path, so the two
        // must stay equal.
        for (const char* name : {"ConfirmationWindowEntity", "NotificationWindowEntity", "SimpleModalWindow"})
            windows->windows[name] = LoadAuthoredIdentity(
                engine::AssetReference{std::string("identities/windows/") + name}, "test", name);
        // The full-screen cover lives with the fade manager.
        engine::GameObject* overlay = engine::GameObject::Create("Overlay");
        overlay->transform().SetParent(&fades->gameObject().transform(), false);
        overlay->AddComponent<engine::Image>()->color = {0, 0, 0, 1};
        overlay->SetActive(false);
        fades->defaultFullScreenFadeObject = engine::Ref<engine::GameObject>(overlay);
        fades->fadeInCurve = engine::AnimationCurve::Linear(0, 0, 0.5f, 1);
        StartLoadingScenesEvent::AddGlobalListener(onRequest);
    }
    void TearDown() override {
        // The delegate captures `this` and the event is global, so it has to be unhooked before
        // the fixture dies or a later request would call into a destroyed object.
        StartLoadingScenesEvent::RemoveGlobalListener(onRequest);
        PoolingManager::ResetForTests();
        engine::Assets::ResetForTests();
        LoaderTestOn::TearDown();
    }
    WindowManager* windows = nullptr;
    std::vector<PackagedLevel*> requests;
    // Kept as a member so that SetUp and TearDown pass the same delegate. The recorded pointers
    // own nothing and are only compared.
    engine::Delegate<PackagedLevel*> onRequest{[this](PackagedLevel* const& p) { requests.push_back(p); }};
};

TEST_F(FrontendFlowTest, LoadThenQueuedWindowsThenTheWatchdogReturnsToTheMenu) {
    Start();
    auto pack = Package("Pack", {"A", "B", "C"}, LoadingType::LoadingUI);
    StartLoadingScenesEvent().Invoke(pack.get());
    std::vector<std::string> lines;
    // The limit of 600 frames ends the loop even if the load never finishes; the comparison below
    // then reports which texts were reached.
    for (int i = 0; i < 600 && loader->isLoading(); ++i) {
        Frames(1);
        const std::string& t = loader->LoadingTextUI->text;
        // `rfind(..., 0) == 0` is a prefix test. A text that stays up for many frames is recorded
        // once, but one that came back after a different text would be recorded again.
        if (t.rfind("LOADING", 0) == 0 && (lines.empty() || lines.back() != t)) lines.push_back(t);
    }
    // The percentages are cut to whole numbers, not rounded: two of three scenes is 66.7, shown as
    // 66%.
    const std::vector<std::string> expected = {"LOADING 0%", "LOADING Scene: A at 33%", "LOADING Scene: B at 66%",
                                               "LOADING 100% (WAITING FOR ALL CONNECTIONS)"};
    EXPECT_EQ(lines, expected);
    Frames(60);

    // A blocking modal with a toast queued behind it.
    auto* modal = WindowManager::SetupWindow<menus::ConfirmationWindowEntity>(true, true);
    ASSERT_NE(modal, nullptr);
    modal->SetDescription("Leave the party?")->Show(true);
    auto* toast = WindowManager::SetupWindow<menus::NotificationWindowEntity>(true, true);
    ASSERT_NE(toast, nullptr);
    toast->UsePopupInfo({"Notice", "Server restarts soon", 2.0f});
    toast->Show(false);
    // The modal is already up and is not counted, so the one entry is the toast.
    EXPECT_EQ(windows->queuedWindows().size(), 1u);
    // The toast asks for 2 seconds; at 60 frames a second, 130 frames are about 2.17 seconds, just
    // past its time.
    Frames(130);
    EXPECT_FALSE(toast->gameObject().activeSelf()) << "timed out unseen";
    EXPECT_TRUE(windows->blockingShown()) << "the input stays blocked";
    modal->Cancel();
    EXPECT_FALSE(windows->blockingShown()) << "the input is free";

    // A covered screen whose match connection dropped.
    engine::GameObject* hudObject = engine::GameObject::Create("HUD");
    auto* hud = hudObject->AddComponent<RecordingGameplayUIManager>();
    engine::Ref<engine::GameObject> waitingText;
    mode_test::MakeModeObject<match::FFAGamemode>(menu, waitingText);
    // The missing client plays the dropped connection. The cover is then faded in and left there,
    // which gives the covered screen the test needs.
    net->SetLocalMatchClient(nullptr);
    fades->FadeIn(nullptr, nullptr, 1);
    Frames(640);
    // Asserted rather than expected, since `back()` on an empty vector is undefined.
    ASSERT_FALSE(hud->banners().empty());
    EXPECT_EQ(hud->banners().back().languageKey, 115);
    Frames(600);
    ASSERT_FALSE(requests.empty());
    // The pack was requested through the same event earlier, so only the last request is compared,
    // not the number of them.
    EXPECT_EQ(requests.back(), menu.get());
}

}  // namespace
