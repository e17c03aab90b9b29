/*
 * Turns each popup request into a common window: it asks the window manager for one, fills it and
 * then shows it, and drops the request when no window comes back. Error windows are set up
 * uncached, so references to them are kept in opening order, and closing walks that list from the
 * oldest.
 */
#include "menus/windows/popup_windows.hpp"

#include "menus/windows/common_windows.hpp"

namespace quelmark::menus {

using frontend::WindowManager;

void CommonPopupWindows::ShowModal(const ModalWindowRequest& modal) {
    SimpleModalWindow* w = WindowManager::SetupWindow<SimpleModalWindow>(modal.cache, modal.duplicateCheck);
    if (!w) return;
    SimpleModalWindowInfo info;
    info.title = modal.title;
    info.description = modal.description;
    info.confirmCallback = modal.onConfirm;
    w->UsePopupInfo(info);
    w->Show(modal.blocking);
}

void CommonPopupWindows::ShowNotification(const std::string& title, const std::string& message, float duration) {
    NotificationWindowEntity* w = WindowManager::SetupWindow<NotificationWindowEntity>(true, true);
    if (!w) return;
    w->UsePopupInfo(NotificationWindowInfo(title, message, duration));
    w->Show(false);
}

void CommonPopupWindows::ShowAcceptDecline(std::function<void()> accept, std::function<void()> decline,
                                           const std::string& title, const std::string& message, float duration) {
    auto* w = WindowManager::SetupWindow<NotificationAcceptDeclineWindowEntity>(true, true);
    if (!w) return;
    w->UsePopupInfo(NotificationAcceptDeclineWindowInfo(std::move(accept), std::move(decline), title, message, duration));
    w->Show(false);
}

void CommonPopupWindows::ShowWaitingWindow(const WaitingWindowRequest& waiting) {
    WaitingWindowEntity* w = WindowManager::SetupWindow<WaitingWindowEntity>(true, waiting.duplicateCheck);
    if (!w) return;
    // The text goes in before Show, because showing hides the text line when it is empty.
    w->SetWaitingForText(waiting.text)->Show(waiting.blocking);
}

void CommonPopupWindows::CloseWaitingWindow() { WindowManager::CloseWindow<WaitingWindowEntity>(); }

void CommonPopupWindows::ShowErrorWindow(const std::string& description, bool isServerError) {
    PlayFabErrorWindow* w = WindowManager::SetupWindow<PlayFabErrorWindow>(false, false);
    if (!w) return;
    w->SetDescription(description, isServerError);
    engine::Debug::Log(std::string(kErrorWindowLine) + description);
    // References to destroyed windows are dropped at each opening, so the list does not grow with
    // every error of a long session.
    std::erase_if(errorWindows_, [](const engine::Ref<frontend::WindowEntityBase>& r) { return !r.alive(); });
    errorWindows_.emplace_back(w);
    w->Show(false);
}

// Closes at most one window a call. With a destroyed, a hidden and two visible windows listed in
// that order, the first two are discarded, the third is closed and the fourth stays for the next
// call.
void CommonPopupWindows::CloseErrorWindow() {
    while (!errorWindows_.empty()) {
        engine::Ref<frontend::WindowEntityBase> oldest = errorWindows_.front();
        errorWindows_.erase(errorWindows_.begin());
        frontend::WindowEntityBase* w = oldest.get();
        if (!w || !w->gameObject().activeSelf()) continue;
        w->Close(false);
        return;
    }
}

engine::ServiceToken RegisterPopupWindows() {
    static CommonPopupWindows popups;
    return engine::RegisterService<IPopupWindows>(&popups);
}

}  // namespace quelmark::menus
