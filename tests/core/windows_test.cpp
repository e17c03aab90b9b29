#include "core/services/windows.hpp"

#include <gtest/gtest.h>

#include "engine/render/window_services.hpp"
#include "support/engine_fixture.hpp"

namespace {

using namespace quelmark;

class WindowStandInTest : public testing_support::EngineTest {};

TEST_F(WindowStandInTest, CachingAndTheDuplicateCheckReuseTheOpenWindow) {
    WaitingWindowEntity* a = WindowManager::SetupWindow<WaitingWindowEntity>(true, true);
    ASSERT_TRUE(a);
    a->SetWaitingForText("Loading")->Show(true);
    EXPECT_TRUE(a->textLineVisible());
    EXPECT_TRUE(a->blocking());
    EXPECT_EQ(WindowManager::SetupWindow<WaitingWindowEntity>(false, true), a);
    // A cached window survives its closing and is handed out again.
    int closed = 0;
    a->onCloseWindowEvent.AddListener(engine::Delegate<>([&] { ++closed; }));
    WindowManager::CloseWindow<WaitingWindowEntity>();
    WindowManager::CloseWindow<WaitingWindowEntity>();  // nothing open: nothing happens
    EXPECT_EQ(closed, 1);
    Frames(1);
    EXPECT_EQ(WindowManager::SetupWindow<WaitingWindowEntity>(true, true), a);

    // Without either, every set-up is a new window; a closed one goes.
    PlayFabErrorWindow* e1 = WindowManager::SetupWindow<PlayFabErrorWindow>();
    PlayFabErrorWindow* e2 = WindowManager::SetupWindow<PlayFabErrorWindow>();
    EXPECT_NE(e1, e2);
    e1->Show();
    e2->Show();
    WindowManager::CloseWindow<PlayFabErrorWindow>();  // the oldest open one
    EXPECT_FALSE(e1->shown());
    EXPECT_TRUE(e2->shown());
    // Closed and not cached: it is not handed out again even in the frame it closes.
    EXPECT_EQ(WindowManager::SetupWindow<PlayFabErrorWindow>(false, true), e2);
    Frames(1);
    EXPECT_EQ(WindowManager::Windows<PlayFabErrorWindow>().size(), 1u);
}

TEST_F(WindowStandInTest, TheErrorWindowShowsTheGenericTextForServerErrorsAndCopiesTheDetails) {
    PlayFabErrorWindow* w = WindowManager::SetupWindow<PlayFabErrorWindow>();
    w->SetDescription("(F) timeout", true);
    EXPECT_EQ(w->shownText(), PlayFabErrorWindow::kServerErrorText);
    w->Copy();
    EXPECT_EQ(engine::Clipboard::GetText(), "(F) timeout");
    EXPECT_EQ(w->copyButtonText(), "Copied!");
    w->SetDescription("(F) Not enough SC", false);
    EXPECT_EQ(w->shownText(), "(F) Not enough SC");
    EXPECT_EQ(w->copyButtonText(), "Copy");
}

TEST_F(WindowStandInTest, TheHistoryKeepsTheLatestCallsUpToItsLimit) {
    constexpr size_t kLimit = size_t{1} << 16;  // the stand-in's bound
    WindowManager* m = WindowManager::instance();
    ASSERT_TRUE(m);
    for (size_t i = 0; i < kLimit + 10; ++i) m->Log("W", std::to_string(i));
    const auto& h = WindowManager::history();
    EXPECT_LE(h.size(), kLimit);
    EXPECT_GE(h.size(), kLimit / 2);
    ASSERT_FALSE(h.empty());
    EXPECT_EQ(h.back().action, std::to_string(kLimit + 9));  // the latest call is kept
}

}  // namespace
