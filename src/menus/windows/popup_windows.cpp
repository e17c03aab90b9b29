#include "menus/windows/popup_windows.hpp"

#include "menus/windows/common_windows.hpp"

namespace quelmark::menus {

using frontend::WindowManager;

void CommonPopupWindows::ShowMessage(const std::string& title, const std::string& description,
                                     std::function<void()> onConfirm) {
    SimpleModalWindow* w = WindowManager::SetupWindow<SimpleModalWindow>(false, false);
    if (!w) return;
    SimpleModalWindowInfo info;
    info.title = title;
    info.description = description;
    info.confirmCallback = std::move(onConfirm);
    w->UsePopupInfo(info);
    w->Show(false);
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

void CommonPopupWindows::CloseWaitingWindow() { WindowManager::CloseWindow<WaitingWindowEntity>(); }

engine::ServiceToken RegisterPopupWindows() {
    static CommonPopupWindows popups;
    return engine::RegisterService<IPopupWindows>(&popups);
}

}  // namespace quelmark::menus
