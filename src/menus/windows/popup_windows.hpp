#pragma once
// The popups the layers below the front end ask for, opened as the common windows through the
// window manager: the message box, the toast, the accept-or-decline toast, the waiting window
// and the backend error window. Registered as the IPopupWindows service for as long as the
// returned token lives.

#include <vector>

#include "core/services/windows.hpp"
#include "frontend/window_manager.hpp"
#include "engine/services.hpp"

namespace quelmark::menus {

class CommonPopupWindows : public IPopupWindows {
public:
    // Logged with the description of every error window shown.
    static constexpr const char* kErrorWindowLine = "(PlayFabErrorWindow) Shown: ";

    void ShowModal(const ModalWindowRequest& modal) override;
    void ShowNotification(const std::string& title, const std::string& message, float duration) override;
    void ShowAcceptDecline(std::function<void()> accept, std::function<void()> decline, const std::string& title,
                           const std::string& message, float duration) override;
    void ShowWaitingWindow(const WaitingWindowRequest& waiting) override;
    void CloseWaitingWindow() override;
    void ShowErrorWindow(const std::string& description, bool isServerError) override;
    void CloseErrorWindow() override;

private:
    // The error windows opened (they are not cached, so the manager cannot close them by class).
    std::vector<engine::Ref<frontend::WindowEntityBase>> errorWindows_;
};

engine::ServiceToken RegisterPopupWindows();

}  // namespace quelmark::menus
