/*
 * Opens a confirmation request from the match as the common yes/no window and passes the clearing
 * of settings on to the setting handler, each behind a service backed by a function-local static
 * object.
 */
#include "menus/windows/match_menu_windows.hpp"

#include "frontend/settings/setting_handler.hpp"
#include "frontend/window_manager.hpp"
#include "menus/windows/common_windows.hpp"

namespace quelmark::menus {

bool MenuConfirmationWindows::ShowConfirmation(const ConfirmationRequest& request) {
    auto* w = frontend::WindowManager::SetupWindow<ConfirmationWindowEntity>(request.cache, request.duplicateCheck);
    if (!w) return false;
    // The window takes either a line of text or a plain question, so only one branch fills it; the
    // plain confirm action below applies to both, and missing actions are not set.
    if (request.useInput) {
        w->UseInput()->SetInputTitle(request.inputTitle);
        if (request.onConfirmInput) w->SetOnConfirmInput(request.onConfirmInput);
    } else {
        w->SetDescription(request.description);
    }
    if (request.onConfirm) w->SetOnConfirm(request.onConfirm);
    w->Show(request.blocking);
    return true;
}

void MenuInGameSettings::ClearTypeInstance() { frontend::SettingHandler::ClearTypeInstance(); }

engine::ServiceToken RegisterConfirmationWindows() {
    static MenuConfirmationWindows windows;
    return engine::RegisterService<IConfirmationWindows>(&windows);
}

engine::ServiceToken RegisterInGameSettings() {
    static MenuInGameSettings settings;
    return engine::RegisterService<IInGameSettings>(&settings);
}

}  // namespace quelmark::menus
