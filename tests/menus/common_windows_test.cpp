// The six common windows: their setters, timers, buttons and the resets of Close.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/window_services.hpp"
#include "engine/time.hpp"
#include "menus/window_fixture.hpp"

namespace {

using menus_test::WindowTest;
using quelmark::frontend::NotificationAcceptDeclineWindowInfo;
using quelmark::frontend::SimpleModalWindowInfo;
using quelmark::frontend::WindowManager;
using namespace quelmark::menus;

// Close has to bring the box back to its defaults, because the next SetupWindow hands out the same
// object. Text or an action that survived would turn up in an unrelated message.
TEST_F(WindowTest, MessageBoxReusedAfterCloseShowsOkAndNothingLeftOver) {
    int confirmed = 0;
    std::vector<std::string> order;
    auto* w = WindowManager::SetupWindow<SimpleModalWindow>(true, true);
    SimpleModalWindowInfo info;
    info.title = "Title";
    info.description = "Text";
    // Both callbacks write to one list, which fixes their order: the one from the info runs before
    // the one added to the button.
    info.confirmCallback = [&] { order.push_back("info"); };
    w->UsePopupInfo(info);
    // The setters return the window, so calls can be chained. This text replaces the default
    // label, which reads OK.
    w->SetConfirmButtonText("Sure")->AddConfirmButtonAction([&] {
        ++confirmed;
        order.push_back("action");
    });
    w->Show(false);
    EXPECT_EQ(w->titleText->text, "Title");
    EXPECT_EQ(w->confirmButtonText->text, "Sure");
    w->confirmButton->Press();
    EXPECT_EQ(order, (std::vector<std::string>{"info", "action"}));
    EXPECT_FALSE(w->gameObject().activeSelf()) << "the confirm button closes the box";

    // Nothing has been set on the box since it closed, so the values checked below come from the
    // reset alone.
    auto* again = WindowManager::SetupWindow<SimpleModalWindow>(true, true);
    EXPECT_EQ(again, w);
    EXPECT_EQ(again->confirmButtonText->text, "OK");
    EXPECT_EQ(again->titleText->text, "");
    EXPECT_EQ(again->descriptionText->text, "");
    again->Show(false);
    // A press with no action attached must still work, and the counter stays at 1 from the first
    // use.
    again->confirmButton->Press();
    EXPECT_EQ(confirmed, 1) << "no action left over";
}

TEST_F(WindowTest, MessageBoxIconAndDescriptionSwapVisibility) {
    auto* w = WindowManager::SetupWindow<SimpleModalWindow>(false, false);
    // Even a null icon switches the box to its icon view: the image's object becomes active and
    // the description is hidden.
    w->SetIcon(nullptr)->SetIconDescription("caption");
    EXPECT_TRUE(w->iconImage->gameObject().activeSelf());
    EXPECT_FALSE(w->descriptionText->gameObject().activeSelf());
    // Setting a description switches back and hides both the image and its caption, so the two
    // views are never shown together here.
    w->SetDescription("text");
    EXPECT_FALSE(w->iconImage->gameObject().activeSelf());
    EXPECT_FALSE(w->iconDescriptionText->gameObject().activeSelf());
    EXPECT_TRUE(w->descriptionText->gameObject().activeSelf());
}

TEST_F(WindowTest, ConfirmationWithInputRunsPlainThenTextAction) {
    std::vector<std::string> calls;
    auto* w = WindowManager::SetupWindow<ConfirmationWindowEntity>(false, false);
    // The plain action and the one that takes the typed text are separate, and setting the second
    // does not replace the first.
    w->UseInput()->SetInputTitle("Name")->SetOnConfirm([&] { calls.push_back("plain"); });
    w->SetOnConfirmInput([&](const std::string& t) { calls.push_back("text:" + t); });
    w->Show(false);
    EXPECT_TRUE(w->inputParent->activeSelf());
    EXPECT_FALSE(w->description->gameObject().activeSelf());
    w->inputField->SetText("abc");
    // Confirm hands over the typed text before it closes the window, as the close empties the
    // input field.
    w->Confirm();
    EXPECT_EQ(calls, (std::vector<std::string>{"plain", "text:abc"}));
    EXPECT_FALSE(w->inputParent->activeSelf()) << "Close restores the question";
    EXPECT_TRUE(w->description->gameObject().activeSelf());
    EXPECT_EQ(w->inputField->text(), "");
    // Actions are dropped by Close: cancelling a reuse runs nothing.
    w->Show(false);
    // The window was shown again without new actions, so the list must stay at the two calls of
    // the first use.
    w->Cancel();
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(WindowTest, WaitingAutoCloseCountsFromItsFirstVisibleFrame) {
    // This box takes the view first and forces the waiting window into the queue, which is the
    // case under test.
    auto* modal = WindowManager::SetupWindow<SimpleModalWindow>(false, false);
    modal->SetTitle("first")->Show(false);
    auto* waiting = WindowManager::SetupWindow<WaitingWindowEntity>(true, true);
    waiting->SetWaitingForText("Saving")->SetAutoClose(2.0f, "Saved")->Show(false);
    // The wait is longer than the 2 s countdown, so a timer started by Show would have closed the
    // window by now.
    Frames(300);  // 5 s queued: nothing counts yet
    EXPECT_TRUE(waiting->hasPendingAutoClose());
    // A queued window is already active by its own flag. To tell queued from in view, compare with
    // activeWindow, as is done after the modal closes.
    EXPECT_TRUE(waiting->gameObject().activeSelf());
    // The close brings the queued window into view within the same call, and the pending countdown
    // starts there. No frame is needed in between.
    modal->Close(false);
    EXPECT_EQ(manager->activeWindow(), waiting);
    EXPECT_FALSE(waiting->hasPendingAutoClose());
    Frames(114);  // 1.9 s
    EXPECT_EQ(waiting->shownText(), "Saving");
    // Now 126 frames have run in view, just past the 2 s mark. The end of the countdown changes
    // the text first and leaves the window open so that it can be read.
    Frames(12);  // 2.1 s: the close text
    EXPECT_EQ(waiting->shownText(), "Saved");
    EXPECT_TRUE(waiting->gameObject().activeSelf());
    // By now 222 frames or 3.7 s have passed in view, so the close text may stay for up to about
    // 1.7 s.
    Frames(96);  // + 1.6 s
    EXPECT_FALSE(waiting->gameObject().activeSelf());
    EXPECT_EQ(waiting->waitingForText->text, "");
}

TEST_F(WindowTest, WaitingClosedByHandCancelsTheCountdown) {
    auto* waiting = WindowManager::SetupWindow<WaitingWindowEntity>(true, true);
    // Nothing else is in view, so here the countdown runs as soon as the window is shown.
    waiting->SetWaitingForText("x")->SetAutoClose(1.0f)->Show(false);
    EXPECT_TRUE(waiting->autoCloseRunning());
    WindowManager::CloseWindow<WaitingWindowEntity>();
    EXPECT_FALSE(waiting->autoCloseRunning());
    waiting->Show(false);
    EXPECT_FALSE(waiting->waitingForText->gameObject().activeSelf()) << "empty text line hidden";
    // Two seconds is twice the old countdown. A timer that survived the close would shut the
    // reused window in this time.
    Frames(120);
    EXPECT_TRUE(waiting->gameObject().activeSelf()) << "no auto-close left over";
}

TEST_F(WindowTest, ErrorWindowCopiesTheRawDetailsOnce) {
    auto* w = WindowManager::SetupWindow<PlayFabErrorWindow>(false, false);
    // With true the player sees a fixed text, while the raw details are kept for the copy button
    // alone.
    w->SetDescription("(Fn) code 500: boom", true);
    w->Show(false);
    EXPECT_EQ(w->description->text, PlayFabErrorWindow::kServerErrorText);
    EXPECT_TRUE(w->copyButton->gameObject().activeSelf());
    w->copyButton->Press();
    EXPECT_EQ(engine::WindowServices::current().GetClipboardText(), "(Fn) code 500: boom");
    EXPECT_EQ(w->copyButtonText->text, "Copied!");
    // After one press the button is disabled, so its label has to be put back by Close for the
    // next error.
    EXPECT_FALSE(w->copyButton->interactable());
    w->Close(false);
    EXPECT_EQ(w->copyButtonText->text, "Copy");
    EXPECT_EQ(w->description->text, "");
    EXPECT_FALSE(w->copyButton->gameObject().activeSelf());
    // With false the text is shown as it is, which also proves that the earlier server error mode
    // did not stick.
    w->SetDescription("plain", false);
    EXPECT_EQ(w->description->text, "plain");
}

TEST_F(WindowTest, ToastRequestedAgainRestartsItsOneTimer) {
    auto* toast = WindowManager::SetupWindow<NotificationWindowEntity>(true, true);
    toast->UsePopupInfo({"Notice", "one", 3.0f});
    toast->Show(false);
    Frames(120);  // 2 s
    // The toast is still open at 2 s, and the request gets the same object back. Its timer must
    // restart, moving the close from 3 s to 5 s.
    auto* again = WindowManager::SetupWindow<NotificationWindowEntity>(true, true);
    ASSERT_EQ(again, toast);
    again->UsePopupInfo({"Notice", "two", 3.0f});
    again->Show(false);
    Frames(120);  // 4 s: the first request's timer would have closed it at 3 s
    EXPECT_TRUE(toast->gameObject().activeSelf());
    EXPECT_EQ(toast->message->text, "two");
    // That makes 306 frames in all, or 5.1 s, just past the end of the restarted timer.
    Frames(66);  // 5.1 s
    EXPECT_FALSE(toast->gameObject().activeSelf());
}

TEST_F(WindowTest, ToastRunsOnScaledGameTime) {
    auto* toast = WindowManager::SetupWindow<NotificationWindowEntity>(false, false);
    toast->UsePopupInfo({"Notice", "m", 1.0f});
    toast->Show(false);
    // At scale 0 game time stands still, so 2 s of frames use up nothing of the toast's 1 s. The
    // scale is global and must be set back, or the rest of the test would stand still too.
    engine::Time::SetTimeScale(0);
    Frames(120);
    EXPECT_TRUE(toast->gameObject().activeSelf());
    engine::Time::SetTimeScale(1);
    // Sixty frames make 1 s; the extra one keeps rounding in the sum from leaving the timer just
    // short.
    Frames(61);
    EXPECT_FALSE(toast->gameObject().activeSelf());
}

TEST_F(WindowTest, ReusedAcceptDeclineToastRunsOnlyTheLatestAccept) {
    std::vector<std::string> calls;
    // The callbacks run after this lambda has returned, so they copy the tag, which is a reference
    // to a temporary. The list lives as long as the test and can be captured by reference.
    auto request = [&](const std::string& tag) {
        auto* w = WindowManager::SetupWindow<NotificationAcceptDeclineWindowEntity>(true, true);
        w->UsePopupInfo(NotificationAcceptDeclineWindowInfo([&calls, tag] { calls.push_back("accept " + tag); },
                                                            [&calls, tag] { calls.push_back("decline " + tag); },
                                                            "Party Invitation", tag, 10.0f));
        w->Show(false);
        return w;
    };
    // The first toast is not closed before the second request. The reuse itself must therefore
    // replace the old listeners, or one press would run both accepts.
    auto* first = request("a");
    auto* second = request("b");
    ASSERT_EQ(first, second);
    second->confirmButton->Press();
    EXPECT_EQ(calls, (std::vector<std::string>{"accept b"}));
    EXPECT_FALSE(second->gameObject().activeSelf());
    EXPECT_EQ(second->confirmButton->onClick.listenerCount(), 0) << "Close drops the listeners";
    // The press also stops the 10 s timer, so it cannot close a later use of the toast.
    EXPECT_FALSE(second->timerRunning());
}

}  // namespace
