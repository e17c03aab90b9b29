/*
 * Shared pop-up windows of the game: a message box, a confirmation with optional text input, a
 * waiting notice, a backend error box and two toasts. A caller fills a window through chained
 * setters or UsePopupInfo and then shows it; Close resets much of what the request left behind, so
 * the same instance can serve the next one. The message box and the accept/decline toast keep
 * actions as button listeners, while the confirmation stores callbacks. The waiting window and the
 * toasts close themselves through routines whose handles stay in the window, so a running
 * countdown can be stopped or restarted. The last part registers the classes for reflection.
 */
#include "menus/windows/common_windows.hpp"

#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/render/window_services.hpp"
#include "engine/transform.hpp"

namespace quelmark::menus {

namespace {
// A widget missing from the template is skipped, which lets the setters below run on a partly
// wired window.
void SetText(const engine::Ref<engine::Text>& widget, const std::string& text) {
    if (engine::Text* t = widget.get()) t->text = text;
}
void SetShown(engine::Component* widget, bool shown) {
    if (widget) widget->gameObject().SetActive(shown);
}
// Adds to the listeners already on the button instead of replacing them, so a reused button must
// be cleared first. An empty action is dropped here and is not wrapped in a delegate.
void AddAction(const engine::Ref<engine::Button>& button, std::function<void()> action) {
    if (!action) return;
    if (engine::Button* b = button.get()) b->onClick.AddListener(engine::Delegate<>(std::move(action)));
}
void ClearActions(const engine::Ref<engine::Button>& button) {
    if (engine::Button* b = button.get()) b->onClick.RemoveAllListeners();
}
}  // namespace

// ---------------------------------------------------------------- message box

void SimpleModalWindow::Awake() {
    WindowEntity::Awake();
    // The icon widgets are left out of this check. A missing widget is only logged, and the window
    // stays usable because the setters test for null.
    if (!titleText || !descriptionText || !confirmButton || !confirmButtonText)
        engine::Debug::LogWarningf("({}) The window template lacks some of its widgets", kWindowName);
}

SimpleModalWindow* SimpleModalWindow::SetTitle(const std::string& text) {
    SetText(titleText, text);
    return this;
}

// Text mode and icon mode exclude each other: this hides the icon pair that SetIcon shows, and
// SetIcon hides the description. When both are called, the later call decides what is visible.
SimpleModalWindow* SimpleModalWindow::SetDescription(const std::string& text) {
    SetShown(descriptionText.get(), true);
    SetShown(iconImage.get(), false);
    SetShown(iconDescriptionText.get(), false);
    SetText(descriptionText, text);
    return this;
}

SimpleModalWindow* SimpleModalWindow::SetIcon(std::shared_ptr<engine::Sprite> sprite) {
    SetShown(iconImage.get(), true);
    SetShown(iconDescriptionText.get(), true);
    SetShown(descriptionText.get(), false);
    if (engine::Image* i = iconImage.get()) i->sprite = std::move(sprite);
    return this;
}

SimpleModalWindow* SimpleModalWindow::SetIconDescription(const std::string& text) {
    SetText(iconDescriptionText, text);
    return this;
}

SimpleModalWindow* SimpleModalWindow::SetConfirmButtonText(const std::string& text) {
    SetText(confirmButtonText, text);
    return this;
}

// Actions accumulate until Close clears the button: two calls before a showing leave two actions
// on it.
SimpleModalWindow* SimpleModalWindow::AddConfirmButtonAction(std::function<void()> action) {
    AddAction(confirmButton, std::move(action));
    return this;
}

// Writes the texts without switching between text and icon mode. An empty button text keeps the
// present label, which is "OK" after a Close.
IWindow* SimpleModalWindow::UsePopupInfo(const SimpleModalWindowInfo& info) {
    SetText(titleText, info.title);
    SetText(descriptionText, info.description);
    AddAction(confirmButton, info.confirmCallback);
    if (!info.confirmButtonText.empty()) SetText(confirmButtonText, info.confirmButtonText);
    return this;
}

namespace {
void CloseModal(SimpleModalWindow* w) { w->Close(false); }
}  // namespace

// The blocking argument is ignored and the base is always shown as non-blocking.
IWindow* SimpleModalWindow::Show(bool /*blocking*/) {
    WindowEntity::Show(false);
    if (engine::Button* b = confirmButton.get()) {
        // The listener holds a Ref and looks the window up at click time, so a click that finds no
        // window does nothing.
        engine::Ref<SimpleModalWindow> self(this);
        // One close listener per showing, after the actions added so far.
        b->onClick.RemoveListener(closeListener_);
        // Removing and adding again moves the close listener to the end. With listeners [close, A]
        // left by an earlier Show, this call leaves [A, close], so A still runs before the texts
        // and listeners are reset.
        closeListener_ = engine::Delegate<>::Bind(this, [self] {
            if (SimpleModalWindow* w = self.get()) CloseModal(w);
        });
        b->onClick.AddListener(closeListener_);
    }
    return this;
}

// Clearing the button also removes the close listener, so its delegate is emptied too and the next
// Show binds a new one.
void SimpleModalWindow::Close(bool destroy) {
    WindowEntity::Close(destroy);
    SetText(confirmButtonText, "OK");
    SetText(titleText, "");
    SetText(descriptionText, "");
    ClearActions(confirmButton);
    closeListener_ = {};
}

// ---------------------------------------------------------------- confirmation

ConfirmationWindowEntity* ConfirmationWindowEntity::SetDescription(const std::string& text) {
    SetText(description, text);
    return this;
}

// Swaps the description for the input field. Close swaps them back, so this has to be called again
// for the next request that needs input.
ConfirmationWindowEntity* ConfirmationWindowEntity::UseInput() {
    SetShown(description.get(), false);
    if (engine::GameObject* g = inputParent.get()) g->SetActive(true);
    return this;
}

ConfirmationWindowEntity* ConfirmationWindowEntity::SetInputTitle(const std::string& text) {
    SetText(inputTitle, text);
    return this;
}

ConfirmationWindowEntity* ConfirmationWindowEntity::SetOnConfirm(std::function<void()> action) {
    onConfirm_ = std::move(action);
    return this;
}

ConfirmationWindowEntity* ConfirmationWindowEntity::SetOnConfirmInput(std::function<void(const std::string&)> action) {
    onConfirmInput_ = std::move(action);
    return this;
}

ConfirmationWindowEntity* ConfirmationWindowEntity::SetOnCancel(std::function<void()> action) {
    onCancel_ = std::move(action);
    return this;
}

void ConfirmationWindowEntity::Confirm() {
    // Copies: an action may close or reuse this window.
    auto confirm = onConfirm_;
    // The input is read before the callbacks run, because Close empties the field and a callback
    // may close the window. If both callbacks are set, both run, the plain one first.
    auto confirmInput = onConfirmInput_;
    std::string entered = inputField ? inputField->text() : std::string();
    if (confirm) confirm();
    if (confirmInput) confirmInput(entered);
    Close(false);
}

void ConfirmationWindowEntity::Cancel() {
    // Copied for the same reason as in Confirm: Close sets onCancel_ to null, which would
    // otherwise destroy the function while it is still running.
    auto cancel = onCancel_;
    if (cancel) cancel();
    Close(false);
}

// The info is not read; this window is configured through its setters.
IWindow* ConfirmationWindowEntity::UsePopupInfo(const WindowInfo&) { return this; }

// Callbacks are dropped so that they cannot fire for the next request. The description text and
// the input title are not reset and stay until their setters overwrite them.
void ConfirmationWindowEntity::Close(bool destroy) {
    WindowEntity::Close(destroy);
    SetShown(description.get(), true);
    if (engine::GameObject* g = inputParent.get()) g->SetActive(false);
    if (engine::InputField* f = inputField.get()) f->SetTextWithoutNotify("");
    onCancel_ = nullptr;
    onConfirm_ = nullptr;
    onConfirmInput_ = nullptr;
}

// ---------------------------------------------------------------- waiting

WaitingWindowEntity* WaitingWindowEntity::SetWaitingForText(const std::string& text) {
    SetText(waitingForText, text);
    return this;
}

// Only records the request; the countdown starts in ShowInternal. Calling this on a window that is
// already up has no effect until ShowInternal runs again, and a Close in between discards it.
WaitingWindowEntity* WaitingWindowEntity::SetAutoClose(float time, std::string text) {
    pendingAutoCloseTime_ = time;
    hasPendingAutoClose_ = true;
    pendingAutoCloseText_ = std::move(text);
    return this;
}

// Returns an empty string when the widget is missing or switched off, even if it still holds text.
// It looks at the widget's own active flag, not at that of its parents.
std::string WaitingWindowEntity::shownText() const {
    engine::Text* t = waitingForText.get();
    return t && t->gameObject().activeSelf() ? t->text : std::string();
}

IWindow* WaitingWindowEntity::Show(bool blocking) {
    gameObject().transform().SetAsLastSibling();
    // The text widget is switched on or off here according to its content, so SetWaitingForText
    // should come before Show: text set later on a hidden widget stays hidden.
    if (engine::Text* t = waitingForText.get()) t->gameObject().SetActive(!t->text.empty());
    return WindowEntity::Show(blocking);
}

void WaitingWindowEntity::ShowInternal() {
    WindowEntity::ShowInternal();
    if (!hasPendingAutoClose_) return;
    // A new request replaces a running countdown. Without a pending request the early return above
    // leaves the current countdown going.
    if (autoClose_.running()) StopRoutine(autoClose_);
    // AutoClose takes its arguments by value, so the routine owns its copy of the text and the
    // pending fields can be cleared right after.
    autoClose_ = StartRoutine(AutoClose(pendingAutoCloseTime_, pendingAutoCloseText_));
    hasPendingAutoClose_ = false;
    pendingAutoCloseTime_ = 0;
    pendingAutoCloseText_.clear();
}

engine::Routine WaitingWindowEntity::AutoClose(float time, std::string text) {
    // Counts real seconds, unlike the toasts, which count game time. With time 5 and a text, the
    // text appears after 5 seconds and the window closes kCloseTextSeconds later; without a text
    // it closes at 5.
    co_await engine::WaitSecondsRealtime{time};
    if (!text.empty()) {
        SetText(waitingForText, text);
        if (engine::Text* t = waitingForText.get()) t->gameObject().SetActive(true);
        co_await engine::WaitSecondsRealtime{kCloseTextSeconds};
    }
    // Emptied before Close, which stops a running autoClose_ and would otherwise stop the very
    // routine that is calling it.
    autoClose_ = {};
    Close(false);
}

// Returns null, not this window, so the result must not be chained.
IWindow* WaitingWindowEntity::UsePopupInfo(const WindowInfo&) { return nullptr; }

// Stopping the countdown keeps one from an earlier showing from closing a later one. With the text
// emptied, the next Show hides the text widget unless a new text is set.
void WaitingWindowEntity::Close(bool destroy) {
    if (autoClose_.running()) StopRoutine(autoClose_);
    autoClose_ = {};
    hasPendingAutoClose_ = false;
    pendingAutoCloseTime_ = 0;
    pendingAutoCloseText_.clear();
    SetText(waitingForText, "");
    WindowEntity::Close(destroy);
}

// ---------------------------------------------------------------- backend error

PlayFabErrorWindow* PlayFabErrorWindow::SetDescription(const std::string& text, bool isServerError) {
    // The copy button gets the full text even when the player sees the general kServerErrorText,
    // so the details of a server error can still be passed on.
    cachedDescriptionToCopy_ = text;
    if (engine::Button* b = copyButton.get()) {
        b->gameObject().SetActive(true);
        // Cleared first so that repeated calls leave a single copy listener. The button is also
        // enabled again, since copying disables it.
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener(engine::Delegate<>::Bind<&PlayFabErrorWindow::CopyDescriptionToClipboard>(this));
        b->SetInteractable(true);
    }
    SetText(copyButtonText, "Copy");
    SetText(description, isServerError ? std::string(kServerErrorText) : text);
    return this;
}

void PlayFabErrorWindow::CopyDescriptionToClipboard() {
    engine::WindowServices::current().SetClipboardText(cachedDescriptionToCopy_);
    SetText(copyButtonText, "Copied!");
    // Stays disabled until the next SetDescription, together with the "Copied!" label.
    if (engine::Button* b = copyButton.get()) b->SetInteractable(false);
}

IWindow* PlayFabErrorWindow::UsePopupInfo(const WindowInfo&) { return this; }

void PlayFabErrorWindow::Close(bool destroy) {
    WindowEntity::Close(destroy);
    SetText(description, "");
    cachedDescriptionToCopy_.clear();
    SetText(copyButtonText, "Copy");
    ClearActions(copyButton);
    if (engine::Button* b = copyButton.get()) b->gameObject().SetActive(false);
}

// ---------------------------------------------------------------- toasts

IWindow* NotificationWindowEntity::UsePopupInfo(const NotificationWindowInfo& info) {
    SetText(title, info.title);
    SetText(message, info.message);
    // The duration takes effect when Show restarts the timer, so this has to run before Show.
    notificationDuration_ = info.duration;
    return this;
}

namespace {
// The notice timer of both toasts: closes the window after that many seconds of game time.
engine::Routine CloseAfter(frontend::WindowEntityBase* window, engine::RoutineHandle* handle, float seconds) {
    // The handle points at the window's own timer_ member, so the routine must not outlive the
    // window; both toasts stop their routines in OnDestroy.
    co_await engine::WaitSeconds{seconds};
    *handle = {};
    // The handle is already empty here, so a Close that stops a running timer does not stop this
    // routine from within.
    window->Close(false);
}
// One timer per toast: a toast requested again counts its new duration from now.
void RestartNoticeTimer(frontend::WindowEntityBase* window, engine::RoutineHandle& handle, float seconds) {
    // With a duration of 5, a toast requested at second 0 and again at second 3 closes at second
    // 8, because the first countdown is stopped here.
    if (handle.running()) window->StopRoutine(handle);
    handle = window->StartRoutine(CloseAfter(window, &handle, seconds));
}
}  // namespace

void NotificationWindowEntity::RestartTimer() { RestartNoticeTimer(this, timer_, notificationDuration_); }

IWindow* NotificationWindowEntity::Show(bool /*blocking*/) {
    gameObject().transform().SetAsLastSibling();
    RestartTimer();
    return WindowEntity::Show(false);
}

void NotificationWindowEntity::OnDestroy() {
    StopAllRoutines();
    WindowEntity::OnDestroy();
}

IWindow* NotificationAcceptDeclineWindowEntity::UsePopupInfo(const NotificationAcceptDeclineWindowInfo& info) {
    SetText(title, info.title);
    SetText(message, info.message);
    notificationDuration_ = info.duration;
    // A reused toast takes only this request's actions.
    ClearActions(confirmButton);
    // Clearing also removes the close listeners that an earlier Show added to these buttons.
    ClearActions(declineButton);
    AddAction(confirmButton, info.confirmAction);
    AddAction(declineButton, info.declineAction);
    return this;
}

void NotificationAcceptDeclineWindowEntity::RestartTimer() { RestartNoticeTimer(this, timer_, notificationDuration_); }

namespace {
void CloseToast(NotificationAcceptDeclineWindowEntity* w) { w->Close(false); }
}  // namespace

IWindow* NotificationAcceptDeclineWindowEntity::Show(bool /*blocking*/) {
    gameObject().transform().SetAsLastSibling();
    RestartTimer();
    engine::Ref<NotificationAcceptDeclineWindowEntity> self(this);
    // Either button also closes the toast. UsePopupInfo has added the request's action before this
    // point, so that action comes ahead of the close listener.
    for (engine::Button* b : {confirmButton.get(), declineButton.get()}) {
        if (!b) continue;
        b->onClick.AddListener(engine::Delegate<>::Bind(this, [self] {
            if (auto* w = self.get()) CloseToast(w);
        }));
    }
    return WindowEntity::Show(false);
}

// An answered toast stops its countdown here, so the remaining seconds cannot close a later
// showing. The listeners go as well, ready for the next request.
void NotificationAcceptDeclineWindowEntity::Close(bool destroy) {
    if (timer_.running()) StopRoutine(timer_);
    timer_ = {};
    ClearActions(confirmButton);
    ClearActions(declineButton);
    WindowEntity::Close(destroy);
}

void NotificationAcceptDeclineWindowEntity::OnDestroy() {
    StopAllRoutines();
    WindowEntity::OnDestroy();
}

}  // namespace quelmark::menus

namespace qmw = quelmark::menus;
using QmSimpleModalWindow = qmw::SimpleModalWindow;
// The macro's argument becomes part of a function name, as in QmReflect_QmSimpleModalWindow below.
// A name containing "::" could not be pasted that way, hence the alias in front of each block.
QM_REFLECT(QmSimpleModalWindow) {
    using W = qmw::SimpleModalWindow;
    engine::reflect::Type<W>("SimpleModalWindow")
        .Base<quelmark::frontend::WindowEntityBase>()
        .Field("titleText", &W::titleText)
        .Field("descriptionText", &W::descriptionText)
        .Field("iconDescriptionText", &W::iconDescriptionText)
        .Field("confirmButtonText", &W::confirmButtonText)
        .Field("iconImage", &W::iconImage)
        .Field("confirmButton", &W::confirmButton);
}
using QmConfirmationWindowEntity = qmw::ConfirmationWindowEntity;
// Confirm and Cancel are registered as methods so they can be reached by name; no code here
// attaches them to a button.
QM_REFLECT(QmConfirmationWindowEntity) {
    using W = qmw::ConfirmationWindowEntity;
    engine::reflect::Type<W>("ConfirmationWindowEntity")
        .Base<quelmark::frontend::WindowEntityBase>()
        .Field("descriptionParent", &W::descriptionParent)
        .Field("inputParent", &W::inputParent)
        .Field("description", &W::description)
        .Field("inputTitle", &W::inputTitle)
        .Field("inputField", &W::inputField)
        .Method("Confirm", &W::Confirm)
        .Method("Cancel", &W::Cancel);
}
using QmWaitingWindowEntity = qmw::WaitingWindowEntity;
// The auto-close request is not registered: it is runtime state that SetAutoClose fills and
// ShowInternal consumes.
QM_REFLECT(QmWaitingWindowEntity) {
    using W = qmw::WaitingWindowEntity;
    engine::reflect::Type<W>("WaitingWindowEntity")
        .Base<quelmark::frontend::WindowEntityBase>()
        .Field("waitingForText", &W::waitingForText);
}
using QmPlayFabErrorWindow = qmw::PlayFabErrorWindow;
QM_REFLECT(QmPlayFabErrorWindow) {
    using W = qmw::PlayFabErrorWindow;
    engine::reflect::Type<W>("PlayFabErrorWindow")
        .Base<quelmark::frontend::WindowEntityBase>()
        .Field("description", &W::description)
        .Field("copyButtonText", &W::copyButtonText)
        .Field("copyButton", &W::copyButton);
}
using QmNotificationWindowEntity = qmw::NotificationWindowEntity;
QM_REFLECT(QmNotificationWindowEntity) {
    using W = qmw::NotificationWindowEntity;
    engine::reflect::Type<W>("NotificationWindowEntity")
        .Base<quelmark::frontend::WindowEntityBase>()
        .Field("title", &W::title)
        .Field("message", &W::message);
}
using QmNotificationAcceptDeclineWindowEntity = qmw::NotificationAcceptDeclineWindowEntity;
// Duration and timer are left out, since UsePopupInfo and Show set them for each request.
QM_REFLECT(QmNotificationAcceptDeclineWindowEntity) {
    using W = qmw::NotificationAcceptDeclineWindowEntity;
    engine::reflect::Type<W>("NotificationAcceptDeclineWindowEntity")
        .Base<quelmark::frontend::WindowEntityBase>()
        .Field("title", &W::title)
        .Field("message", &W::message)
        .Field("confirmButton", &W::confirmButton)
        .Field("declineButton", &W::declineButton);
}

namespace quelmark::menus {
// The window manager's types go first because the classes below name WindowEntityBase as their
// base. A new window needs both a QM_REFLECT block and a call here, as the block alone is not run
// by this function.
void RegisterCommonWindowTypes() {
    frontend::RegisterWindowManagerTypes();
    QmReflect_QmSimpleModalWindow();
    QmReflect_QmConfirmationWindowEntity();
    QmReflect_QmWaitingWindowEntity();
    QmReflect_QmPlayFabErrorWindow();
    QmReflect_QmNotificationWindowEntity();
    QmReflect_QmNotificationAcceptDeclineWindowEntity();
}
}  // namespace quelmark::menus
