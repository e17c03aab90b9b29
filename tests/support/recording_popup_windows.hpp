#pragma once
// The popups for the suites below the front end: every message box, toast and
// accept-or-decline toast asked for is kept (message boxes stay open until closed; a request
// with cache or duplicate check reuses an open one, as the window manager does); the one cached
// waiting window and every error window keep their state; every waiting and error window call
// is kept in calls(), in order ("ShowWaitingWindow <text>", "CloseWaitingWindow",
// "ShowErrorWindow <description>[ server]", "CloseErrorWindow", and the test's own marks). Serves IPopupWindows while it is the registered instance. Only
// for tests (it includes core headers, so its users link core).

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/services/windows.hpp"
#include "core/singleton.hpp"
#include "engine/services.hpp"

namespace testing_support {

class RecordingPopupWindows : public quelmark::SingletonMonoBehaviour<RecordingPopupWindows>,
                              public quelmark::IPopupWindows {
public:
    static constexpr const char* kTypeName = "Testing.RecordingPopupWindows";
    const char* typeName() const override { return "RecordingPopupWindows"; }

    class Modal {
    public:
        const std::string& title() const { return request.title; }
        const std::string& description() const { return request.description; }
        bool shown() const { return shown_; }
        bool blocking() const { return request.blocking; }
        // The button: runs the confirm action and closes.
        void Confirm() {
            auto action = request.onConfirm;
            Close();
            if (action) action();
        }
        void Close() { shown_ = false; }
        quelmark::ModalWindowRequest request;

    private:
        friend class RecordingPopupWindows;
        bool shown_ = true;
    };
    struct ErrorWindow {
        std::string description;
        bool isServerError = false;
        bool shown = true;
    };
    struct Toast {
        std::string title, message;
        float duration = 0;
        std::function<void()> accept, decline;  // empty for a plain toast
    };

    void ShowModal(const quelmark::ModalWindowRequest& modal) override {
        ++modalRequests_;
        if (modal.cache || modal.duplicateCheck)
            for (Modal& m : modals_)
                if (m.shown_) {
                    m.request = modal;
                    return;
                }
        modals_.emplace_back();
        modals_.back().request = modal;
    }
    void ShowNotification(const std::string& title, const std::string& message, float duration) override {
        toasts_.push_back(Toast{title, message, duration, nullptr, nullptr});
    }
    void ShowAcceptDecline(std::function<void()> accept, std::function<void()> decline, const std::string& title,
                           const std::string& message, float duration) override {
        toasts_.push_back(Toast{title, message, duration, std::move(accept), std::move(decline)});
    }
    void ShowWaitingWindow(const quelmark::WaitingWindowRequest& waiting) override {
        calls_.push_back(waiting.text.empty() ? "ShowWaitingWindow" : "ShowWaitingWindow " + waiting.text);
        waitingShown_ = true;
        waitingText_ = waiting.text;
        waitingBlocking_ = waiting.blocking;
        ++waitingWindowsShown_;
    }
    void CloseWaitingWindow() override {
        calls_.emplace_back("CloseWaitingWindow");
        waitingShown_ = false;
        ++waitingWindowsClosed_;
    }
    void ShowErrorWindow(const std::string& description, bool isServerError) override {
        calls_.push_back("ShowErrorWindow " + description + (isServerError ? " server" : ""));
        errorWindows_.push_back(ErrorWindow{description, isServerError, true});
    }
    void CloseErrorWindow() override {
        calls_.emplace_back("CloseErrorWindow");
        for (ErrorWindow& e : errorWindows_)
            if (e.shown) {
                e.shown = false;
                return;
            }
    }
    // A mark of the test's own, kept in calls() between the windows' calls.
    void Mark(std::string what) { calls_.push_back(std::move(what)); }

    // The message boxes still open, oldest first.
    std::vector<Modal*> OpenModals() {
        std::vector<Modal*> out;
        for (Modal& m : modals_)
            if (m.shown_) out.push_back(&m);
        return out;
    }
    // Every message box request, reused ones included.
    int modalRequests() const { return modalRequests_; }
    const std::vector<Toast>& toasts() const { return toasts_; }
    int waitingWindowsClosed() const { return waitingWindowsClosed_; }
    int waitingWindowsShown() const { return waitingWindowsShown_; }
    // The cached waiting window: open or not, and the text it was last given.
    bool waitingShown() const { return waitingShown_; }
    const std::string& waitingText() const { return waitingText_; }
    bool waitingBlocking() const { return waitingBlocking_; }
    // Every error window asked for, oldest first (shown until closed).
    const std::deque<ErrorWindow>& errorWindows() const { return errorWindows_; }
    const std::vector<std::string>& calls() const { return calls_; }

    void OnDestroy() override {
        SingletonMonoBehaviour<RecordingPopupWindows>::OnDestroy();
        service_.Release();
    }

protected:
    void OnSingletonEnabled() override { service_ = engine::RegisterService<quelmark::IPopupWindows>(this); }

private:
    std::deque<Modal> modals_;
    std::vector<Toast> toasts_;
    int modalRequests_ = 0;
    int waitingWindowsClosed_ = 0;
    int waitingWindowsShown_ = 0;
    bool waitingShown_ = false;
    bool waitingBlocking_ = false;
    std::string waitingText_;
    std::deque<ErrorWindow> errorWindows_;
    std::vector<std::string> calls_;
    engine::ServiceToken service_;
};

}  // namespace testing_support
