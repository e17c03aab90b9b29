// The backend facade's windows in the common windows: a cloud-function call shows the cached
// waiting window with its loading text while it runs; a failed one shows the error window,
// which closes 3 s later before the error callback runs; the offline start's waiting window
// stays open for its caller.

#include <gtest/gtest.h>

#include <string>

#include "backend/backend_fixture.hpp"
#include "backend/network_api_manager.hpp"
#include "engine/time.hpp"
#include "menus/windows/popup_windows.hpp"
#include "window_fixture.hpp"

namespace menus_test {

using namespace quelmark::menus;
using quelmark::backend::ExecutePlayfabRequest;
using quelmark::backend::NetworkAPIManager;
using quelmark::frontend::WindowManager;

// Joins the scripted backend to the real popup windows. A test puts the next answer in api, makes
// a call through the manager and then steps frames to see which window is in view.
class BackendWindowsTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The popup service is registered after the window fixture is up and released before it
        // goes down, so the service does not outlive the manager its windows live in.
        popups = RegisterPopupWindows();
        api = NetworkAPIManager::instance()->Initialize<backend_testing::ScriptedAPI>({});
        ASSERT_TRUE(api);
    }
    void TearDown() override {
        popups.Release();
        WindowTest::TearDown();
    }
    // Gives the first cached waiting window, or null when none has been made. A cached window may
    // be closed, so callers check activeSelf themselves.
    static WaitingWindowEntity* Waiting() {
        auto cached = WindowManager::CachedWindows<WaitingWindowEntity>();
        return cached.empty() ? nullptr : cached.front();
    }

    engine::ServiceToken popups;
    backend_testing::ScriptedAPI* api = nullptr;
};

TEST_F(BackendWindowsTest, ACallShowsTheWaitingWindowThenTheErrorWindowForThreeSecondsBeforeTheCallback) {
    api->next = {R"({"error":"Not enough SC"})", {}, 2};
    // The negative start value makes the last time check fail if the callback never runs, since
    // errorAt - start is then below zero.
    double errorAt = -1;
    std::string error;
    ExecutePlayfabRequest<int64_t> r;
    r.FunctionName = "F";
    r.LoadingText = "Buying";
    r.ShowErrorWindow = true;
    r.ErrorCallback = [&](const std::string& m) {
        error = m;
        errorAt = engine::Time::realtimeSinceStartup();
    };
    const double start = engine::Time::realtimeSinceStartup();
    NetworkAPIManager::ExecutePlayFabRequest<int64_t>(std::move(r));

    // No frame has run since the call, so the waiting window must already be up when the request
    // function returns.
    WaitingWindowEntity* waiting = Waiting();
    ASSERT_TRUE(waiting);
    EXPECT_EQ(manager->activeWindow(), waiting);
    EXPECT_EQ(waiting->shownText(), "Buying");
    EXPECT_FALSE(manager->blockingShown());

    Frames(4);
    EXPECT_FALSE(waiting->gameObject().activeSelf());
    // The cast gives null for an empty view as well as for a window of another type, and both fail
    // the assertion below.
    auto* shown = dynamic_cast<PlayFabErrorWindow*>(manager->activeWindow());
    ASSERT_TRUE(shown) << "the error window is in view";
    // The text is the function name in brackets followed by the error field of the answer: F and
    // "Not enough SC" give "(F) Not enough SC". The same string goes to the window, the copy text,
    // the log and the callback.
    EXPECT_EQ(shown->description->text, "(F) Not enough SC");
    EXPECT_EQ(shown->cachedDescriptionToCopy(), "(F) Not enough SC");
    EXPECT_TRUE(log.Contains(std::string(CommonPopupWindows::kErrorWindowLine) + "(F) Not enough SC"));
    // The callback is held back while the window is in view, so the string it fills is still empty
    // here.
    EXPECT_TRUE(error.empty());

    Frames(200);  // 3.3 s
    EXPECT_FALSE(shown->gameObject().activeSelf());
    EXPECT_EQ(manager->activeWindow(), nullptr);
    EXPECT_EQ(error, "(F) Not enough SC");
    // Just the lower bound is tested. The small tolerance absorbs rounding in the summed frame
    // times.
    EXPECT_GE(errorAt - start, 3.0 - 1e-6);
}

TEST_F(BackendWindowsTest, TheErrorWindowsCloseOldestFirstAndAClosedOneIsPassedOver) {
    quelmark::IPopupWindows* face = quelmark::PopupWindows();
    ASSERT_TRUE(face);
    // With false the message is shown as given. With true, as in the second call, the view gets
    // the fixed server error text instead.
    face->ShowErrorWindow("first", false);
    auto* first = dynamic_cast<PlayFabErrorWindow*>(manager->activeWindow());
    ASSERT_TRUE(first);
    face->ShowErrorWindow("second", true);
    // One window is in view at a time, so the second waits in the queue until the first closes.
    ASSERT_EQ(manager->queuedWindows().size(), 1u);
    auto* second = dynamic_cast<PlayFabErrorWindow*>(manager->queuedWindows().front());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->description->text, PlayFabErrorWindow::kServerErrorText);
    // This close goes round CloseErrorWindow, so the service still has to find out that its oldest
    // window is gone. The next call must skip it and close the second; a call spent on the first
    // would leave the second open.
    first->Close(false);  // closed by the player
    EXPECT_EQ(manager->activeWindow(), second);
    face->CloseErrorWindow();
    EXPECT_FALSE(second->gameObject().activeSelf());
    face->CloseErrorWindow();  // none left: nothing happens
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

TEST_F(BackendWindowsTest, TheOfflineStartLeavesTheWaitingWindowOpenForItsCaller) {
    // The factory supplies the scripted API in place of a real one and puts it on the owner it is
    // handed. The token is kept in a local so that the registration lasts for the test.
    engine::ServiceToken factory = engine::RegisterService<quelmark::backend::NetworkAPIFactory>(
        [](engine::GameObject& owner, bool) -> quelmark::backend::NetworkAPI* {
            return owner.AddComponent<backend_testing::ScriptedAPI>();
        });
    NetworkAPIManager::instance()->InitalizeServerAndApi(true, nullptr);
    Frames(2);
    WaitingWindowEntity* waiting = Waiting();
    ASSERT_TRUE(waiting);
    EXPECT_TRUE(waiting->gameObject().activeSelf());
    // The offline start passes no loading text, so the window is open with an empty line.
    EXPECT_EQ(waiting->shownText(), "");
    // Two frames have passed and the window is still up, so closing it falls to the caller, whose
    // part the test plays here.
    quelmark::PopupWindows()->CloseWaitingWindow();
    EXPECT_FALSE(waiting->gameObject().activeSelf());
}

}  // namespace menus_test
