#pragma once
// What the layers below the front end ask of its windows: the popups (message box, toasts,
// waiting indicator, backend error window), the sign-in windows of the login screen, and the
// account calls those windows make of the backend. The front end's windows implement the
// window faces; the backend implements IAccountWindowBackend.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/identity_type.hpp"
#include "core/platform_handler.hpp"
#include "core/services/authentication.hpp"
#include "core/singleton.hpp"
#include "engine/event.hpp"
#include "engine/gameobject.hpp"
#include "engine/services.hpp"

namespace quelmark {

// A message box to open: a title, a text and one button (onConfirm runs when it is pressed).
// With cache or duplicateCheck an open message box is reused.
struct ModalWindowRequest {
    std::string title;
    std::string description;
    std::function<void()> onConfirm;
    bool cache = true;
    bool duplicateCheck = true;
    bool blocking = false;
};

// A waiting indicator to open: its text (the text line is hidden when empty). The window is
// cached; with duplicateCheck an open one is reused.
struct WaitingWindowRequest {
    std::string text;
    bool duplicateCheck = true;
    bool blocking = false;
};

// The popups the layers below the front end open in its windows: the message box, a toast,
// an accept-or-decline toast, the waiting indicator and the backend error window. The front
// end registers it while its windows can be shown; without it the message boxes are only
// logged by their callers and the rest shows nothing.
class IPopupWindows {
public:
    virtual ~IPopupWindows() = default;
    virtual void ShowModal(const ModalWindowRequest& modal) = 0;
    // A toast shown for duration seconds.
    virtual void ShowNotification(const std::string& title, const std::string& message, float duration) = 0;
    // A toast with accept and decline buttons; each runs its action and closes the toast.
    virtual void ShowAcceptDecline(std::function<void()> accept, std::function<void()> decline,
                                   const std::string& title, const std::string& message, float duration) = 0;
    virtual void ShowWaitingWindow(const WaitingWindowRequest& waiting) = 0;
    // Closes the waiting indicator, when one is open.
    virtual void CloseWaitingWindow() = 0;
    // The window of a failed backend request: the description, or the generic text for a server
    // error; its copy button copies the description.
    virtual void ShowErrorWindow(const std::string& description, bool isServerError) = 0;
    // Closes the oldest error window still open, if any.
    virtual void CloseErrorWindow() = 0;
};

// The registered popups, or none.
inline IPopupWindows* PopupWindows() { return engine::GetService<IPopupWindows>(); }

// What the account windows ask of the backend; the backend registers it as a service.
// Each call ends in done(ok, error text).
class IAccountWindowBackend {
public:
    using Done = std::function<void(bool ok, const std::string& error)>;
    virtual ~IAccountWindowBackend() = default;
    virtual void UpdateUserData(const std::string& key, const std::string& value, Done done) = 0;
    virtual void ChangeTitleUsername(const std::string& name, Done done) = 0;
};

// The account steps of the sign-in windows, whatever draws them. Each account call shows the
// waiting window (cached, no duplicate check, no text) and closes it when the answer comes,
// before done runs; without a backend it logs "(<window>) No backend to send the answer to",
// returns false and calls nothing.
namespace account_steps {
// The user-data key of the accepted terms.
inline constexpr const char* kTermsKey = "ToS20242708";
// Stores kTermsKey = "true".
bool AcceptTerms(IAccountWindowBackend::Done done);
// Sends the typed display name as it is.
bool ChangeName(const std::string& typedName, IAccountWindowBackend::Done done);
// Deletes the remembered sign-in and saves the preference store.
void ForgetSignIn();
}  // namespace account_steps

// The windows of the login screen the backend's login handling opens.
enum class SignInWindowKind {
    TestingAgreement,    // the notice shown when the login screen is created
    TermsAndAgreements,  // the terms; accepting stores them with the backend
    Username,            // the display name; confirming sends it to the backend
    ServerSelection,     // the server list; a row chooses a server
    Logout,              // confirming forgets the remembered sign-in
    Authentication,      // the sign-in buttons of the current operating system
};
const char* SignInWindowName(SignInWindowKind kind);

class ISignInWindows {
public:
    virtual ~ISignInWindows() = default;
    // Opens the window of that kind (not the sign-in window); onClosed runs once when it
    // closes. False when no window could be opened.
    virtual bool Open(SignInWindowKind kind, std::function<void()> onClosed) = 0;
    // Opens the sign-in window spawned from identity with the buttons listed for the current
    // operating system. When a sign-in completes anywhere it runs onNewAccount or
    // onExistingAccount by the result's newly-created flag, closes the waiting window and closes.
    virtual bool OpenSignIn(const IdentityPtr& identity,
                            const std::map<OperatingSystemType, std::vector<IdentityPtr>>& buttons,
                            std::function<void()> onNewAccount, std::function<void()> onExistingAccount) = 0;
    // Aligns the window canvas with the scene's main canvas.
    virtual void ForceWindowCanvasUpdate() = 0;
    // The open window of that kind, or none.
    virtual engine::Component* Shown(SignInWindowKind kind) = 0;
    // Presses the open window's own button as the player would: the notice's "I understand",
    // the terms' accept, the user name's submit with text, the server list's first row, the
    // logout's confirm. False when no window of that kind is open or it has no such button.
    virtual bool Press(SignInWindowKind kind, const std::string& text) = 0;
};

// The registered sign-in windows, or none.
inline ISignInWindows* SignInWindows() { return engine::GetService<ISignInWindows>(); }

}  // namespace quelmark
