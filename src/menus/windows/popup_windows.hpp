#pragma once
// The popups the lobby handling asks for, opened as the common windows through the window
// manager: the message box, the toast and the accept-or-decline toast, and closes the waiting
// window. Registered as the
// IPopupWindows service for as long as the returned token lives.

#include "core/services/windows.hpp"
#include "engine/services.hpp"

namespace quelmark::menus {

class CommonPopupWindows : public IPopupWindows {
public:
    void ShowModal(const ModalWindowRequest& modal) override;
    void ShowNotification(const std::string& title, const std::string& message, float duration) override;
    void ShowAcceptDecline(std::function<void()> accept, std::function<void()> decline, const std::string& title,
                           const std::string& message, float duration) override;
    void CloseWaitingWindow() override;
};

engine::ServiceToken RegisterPopupWindows();

}  // namespace quelmark::menus
