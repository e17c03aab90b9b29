#pragma once
// The six common popup windows every part of the client opens: the message box, the yes/no
// (or one-line text) question, the waiting indicator, the backend error window, and the two
// toasts. Each is filled through chainable setters or UsePopupInfo and shown with
// Show(blocking); every Close resets what the window showed and the actions it held, because
// windows are pooled and reused.

#include <functional>
#include <memory>
#include <string>

#include "engine/routine.hpp"
#include "engine/ui.hpp"
#include "engine/ui_input_field.hpp"
#include "frontend/window_manager.hpp"

namespace quelmark::menus {

using frontend::IWindow;
using frontend::NotificationAcceptDeclineWindowInfo;
using frontend::NotificationWindowInfo;
using frontend::SimpleModalWindowInfo;
using frontend::WindowEntity;
using frontend::WindowInfo;

// A message box: a title, a text (or an icon with a caption) and one confirm button.
class SimpleModalWindow : public WindowEntity<SimpleModalWindowInfo> {
public:
    static constexpr const char* kWindowName = "SimpleModalWindow";
    const char* windowClassName() const override { return kWindowName; }
    const char* typeName() const override { return kWindowName; }

    engine::Ref<engine::Text> titleText, descriptionText, iconDescriptionText, confirmButtonText;
    engine::Ref<engine::Image> iconImage;
    engine::Ref<engine::Button> confirmButton;

    SimpleModalWindow* SetTitle(const std::string& text);
    // Shows the description and hides the icon with its caption.
    SimpleModalWindow* SetDescription(const std::string& text);
    // Shows the icon with its caption and hides the description.
    SimpleModalWindow* SetIcon(std::shared_ptr<engine::Sprite> sprite);
    SimpleModalWindow* SetIconDescription(const std::string& text);
    SimpleModalWindow* SetConfirmButtonText(const std::string& text);
    SimpleModalWindow* AddConfirmButtonAction(std::function<void()> action);

    IWindow* UsePopupInfo(const SimpleModalWindowInfo& info) override;
    // Never blocking; the confirm button then also closes the window.
    IWindow* Show(bool blocking) override;
    // Also: button text back to "OK", title and text emptied, confirm listeners removed.
    void Close(bool destroy) override;

    void Awake() override;

private:
    engine::Delegate<> closeListener_;
};

// A yes/no question that can ask for one line of text instead.
class ConfirmationWindowEntity : public WindowEntity<WindowInfo> {
public:
    static constexpr const char* kWindowName = "ConfirmationWindowEntity";
    const char* windowClassName() const override { return kWindowName; }
    const char* typeName() const override { return kWindowName; }

    engine::Ref<engine::GameObject> descriptionParent, inputParent;
    engine::Ref<engine::Text> description, inputTitle;
    engine::Ref<engine::InputField> inputField;

    ConfirmationWindowEntity* SetDescription(const std::string& text);
    // The question becomes a text entry.
    ConfirmationWindowEntity* UseInput();
    ConfirmationWindowEntity* SetInputTitle(const std::string& text);
    ConfirmationWindowEntity* SetOnConfirm(std::function<void()> action);
    ConfirmationWindowEntity* SetOnConfirmInput(std::function<void(const std::string&)> action);
    ConfirmationWindowEntity* SetOnCancel(std::function<void()> action);
    // Runs the plain confirm action, then the text action with the entered text, then closes.
    void Confirm();
    void Cancel();

    IWindow* UsePopupInfo(const WindowInfo& info) override;
    void Close(bool destroy) override;

private:
    std::function<void()> onConfirm_, onCancel_;
    std::function<void(const std::string&)> onConfirmInput_;
};

// The "waiting for" indicator; may close itself a while after it became visible.
class WaitingWindowEntity : public WindowEntity<WindowInfo> {
public:
    static constexpr const char* kWindowName = "WaitingWindowEntity";
    const char* windowClassName() const override { return kWindowName; }
    const char* typeName() const override { return kWindowName; }
    // How long the close text stays before the window closes.
    static constexpr float kCloseTextSeconds = 1.5f;

    engine::Ref<engine::Text> waitingForText;

    WaitingWindowEntity* SetWaitingForText(const std::string& text);
    WaitingWindowEntity* SetAutoClose(float time, std::string text = {});
    // Drawn above the other windows; the text line hidden when empty.
    IWindow* Show(bool blocking) override;
    // Starts a pending auto-close now that the window is in view (real time).
    void ShowInternal() override;
    IWindow* UsePopupInfo(const WindowInfo& info) override;
    void Close(bool destroy) override;

    bool hasPendingAutoClose() const { return hasPendingAutoClose_; }
    bool autoCloseRunning() const { return autoClose_.running(); }
    std::string shownText() const;

private:
    engine::Routine AutoClose(float time, std::string text);
    engine::RoutineHandle autoClose_;
    bool hasPendingAutoClose_ = false;
    float pendingAutoCloseTime_ = 0;
    std::string pendingAutoCloseText_;
};

// The window of a failed backend request, with a button that copies the details.
class PlayFabErrorWindow : public WindowEntity<WindowInfo> {
public:
    static constexpr const char* kWindowName = "PlayFabErrorWindow";
    const char* windowClassName() const override { return kWindowName; }
    const char* typeName() const override { return kWindowName; }
    static constexpr const char* kServerErrorText =
        "Internal Server Error, you can report this incident by copying the details";

    engine::Ref<engine::Text> description, copyButtonText;
    engine::Ref<engine::Button> copyButton;

    PlayFabErrorWindow* SetDescription(const std::string& text, bool isServerError);
    // The details to the clipboard; the button reads "Copied!" and is disabled until closed.
    void CopyDescriptionToClipboard();
    IWindow* UsePopupInfo(const WindowInfo& info) override;
    void Close(bool destroy) override;

    const std::string& cachedDescriptionToCopy() const { return cachedDescriptionToCopy_; }

private:
    std::string cachedDescriptionToCopy_;
};

// A toast with a title and a message that closes itself after its duration (game time,
// counted from the request, also while it waits in the queue).
class NotificationWindowEntity : public WindowEntity<NotificationWindowInfo> {
public:
    static constexpr const char* kWindowName = "NotificationWindowEntity";
    const char* windowClassName() const override { return kWindowName; }
    const char* typeName() const override { return kWindowName; }

    engine::Ref<engine::Text> title, message;

    IWindow* UsePopupInfo(const NotificationWindowInfo& info) override;
    // Never blocking; (re)starts the one notice timer.
    IWindow* Show(bool blocking) override;
    void OnDestroy() override;

    float notificationDuration() const { return notificationDuration_; }
    bool timerRunning() const { return timer_.running(); }

protected:
    void RestartTimer();
    engine::RoutineHandle timer_;
    float notificationDuration_ = 0;
};

// The toast with accept and decline buttons.
class NotificationAcceptDeclineWindowEntity : public WindowEntity<NotificationAcceptDeclineWindowInfo> {
public:
    static constexpr const char* kWindowName = "NotificationAcceptDeclineWindowEntity";
    const char* windowClassName() const override { return kWindowName; }
    const char* typeName() const override { return kWindowName; }

    engine::Ref<engine::Text> title, message;
    engine::Ref<engine::Button> confirmButton, declineButton;

    // Replaces the buttons' actions by the record's (a reused toast keeps no earlier ones).
    IWindow* UsePopupInfo(const NotificationAcceptDeclineWindowInfo& info) override;
    IWindow* Show(bool blocking) override;
    void Close(bool destroy) override;
    void OnDestroy() override;

    float notificationDuration() const { return notificationDuration_; }
    bool timerRunning() const { return timer_.running(); }

private:
    void RestartTimer();
    engine::RoutineHandle timer_;
    float notificationDuration_ = 0;
};

// Registers the six windows with the type registry.
void RegisterCommonWindowTypes();

}  // namespace quelmark::menus
