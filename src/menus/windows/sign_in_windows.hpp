#pragma once
// The windows of the login screen on the window base: the testing notice, the terms, the
// display name, the server list, the logout question and the sign-in buttons. Each is a small
// form that keeps what it was asked to show; the player's operations (Accept, Decline,
// Confirm, a row click) are methods the window's buttons, the tests and the headless driver
// call. MenuSignInWindows opens them for the backend's login handling (ISignInWindows).

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/identity_type.hpp"
#include "core/platform_handler.hpp"
#include "core/services/authentication.hpp"
#include "core/services/server_list_source.hpp"
#include "core/services/windows.hpp"
#include "engine/event.hpp"
#include "engine/services.hpp"
#include "engine/ui_input_field.hpp"
#include "frontend/window_manager.hpp"

namespace quelmark::menus {

using frontend::IWindow;
using frontend::WindowEntity;
using frontend::WindowInfo;

// The base of the login screen's windows: open while its object is active.
class SignInWindowBase : public WindowEntity<WindowInfo> {
public:
    IWindow* UsePopupInfo(const WindowInfo&) override { return nullptr; }
    // Always shown non-blocking.
    IWindow* Show(bool blocking) override;
    bool shown() const;
};

// The notice popup shown when the login screen is created.
class TestingAgreementWindow : public SignInWindowBase {
public:
    static constexpr const char* kWindowName = "TestingAgreementWindow";
    const char* windowClassName() const override { return kWindowName; }
    const char* typeName() const override { return kWindowName; }
    // The "I understand" button: closes the notice.
    void IUnderstand();
};

// The terms popup. Accepting stores the terms with the backend behind a waiting window and
// closes on success (a failure is logged and the window stays); declining deletes the
// remembered sign-in and quits the application.
class TermsAndAgreementsWindow : public SignInWindowBase {
public:
    static constexpr const char* kWindowName = "TermsAndAgreementsWindow";
    const char* windowClassName() const override { return kWindowName; }
    const char* typeName() const override { return kWindowName; }
    void Accept();
    void Decline();

private:
    bool pending_ = false;
};

// The display-name popup. Confirming sends the typed name to the backend behind a waiting
// window and closes on success (an empty name is refused, a failure is logged; the window stays).
class UsernameWindow : public SignInWindowBase {
public:
    static constexpr const char* kWindowName = "UsernameWindow";
    const char* windowClassName() const override { return kWindowName; }
    const char* typeName() const override { return kWindowName; }
    // Where the player types the name (authored).
    engine::Ref<engine::InputField> usernameInput;
    void Confirm(const std::string& typedName);
    // The submit button: confirms the typed name.
    void AuthenticateUsername();

private:
    bool pending_ = false;
};

// The sign-in window: the sign-in buttons of the current operating system. While shown it
// listens to TempAuthenticateComplete and, on it, raises the new-account or the
// existing-account event by the result's newly-created flag, closes the waiting window,
// clears both events and closes itself.
class AuthenticationWindowEntity : public SignInWindowBase {
public:
    static constexpr const char* kWindowName = "AuthenticationWindowEntity";
    const char* windowClassName() const override { return kWindowName; }
    const char* typeName() const override { return kWindowName; }

    engine::SerializableEvent<> onCloseWindowEventWithNewAccount;
    engine::SerializableEvent<> onCloseWindowEventAlreadyCreatedAccount;

    // Keeps the buttons listed for the current operating system.
    void SpawnPlatformButtons(const std::map<OperatingSystemType, std::vector<IdentityPtr>>& buttons);
    const std::vector<IdentityPtr>& spawnedButtons() const { return buttons_; }

    IWindow* Show(bool blocking) override;
    void OnDisable() override;

private:
    void OnAuthenticated(const AuthenticationInfo& info, const LoginResult& result);
    engine::Delegate<AuthenticationInfo, LoginResult> Listener();
    std::vector<IdentityPtr> buttons_;
};

// The logout popup: confirming deletes the remembered sign-in and shows the restart objects.
class LogoutWindowEntity : public SignInWindowBase {
public:
    static constexpr const char* kWindowName = "LogoutWindowEntity";
    const char* windowClassName() const override { return kWindowName; }
    const char* typeName() const override { return kWindowName; }
    std::vector<engine::Ref<engine::GameObject>> restartObjects;
    void Confirm();
    // The cancel button: closes the window.
    void Cancel();
    bool restartShown() const { return restartShown_; }

private:
    bool restartShown_ = false;
};

class ServerSelectionWindow;

// One row of the server list.
struct ServerWindowObjects {
    size_t entryIndex = 0;  // into IServerSelectionSource::ServerEntries()
    std::string text;       // "<ms>ms - <name>"
    engine::Ref<ServerSelectionWindow> window;
    // Chooses the row's entry, stores its name under "ServerSelection" and closes the window.
    void OnClick() const;
};

// The server list: showing it pings every server of the list (test entries excluded); each
// that answers gets a row "<ms>ms - <name>"; the answering entry below the lowest time seen
// (starting at 1000 ms) and at most minCheckPing is chosen automatically. A click on a row
// chooses its entry, writes its name to the preference "ServerSelection", saves and closes.
class ServerSelectionWindow : public SignInWindowBase {
public:
    static constexpr const char* kWindowName = "ServerSelectionWindow";
    static constexpr const char* kPreferenceKey = "ServerSelection";
    const char* windowClassName() const override { return kWindowName; }
    const char* typeName() const override { return kWindowName; }

    int32_t minCheckPing = 150;
    int32_t lowestPing = 1000;

    IWindow* Show(bool blocking) override;
    // The rows in the order the answers arrived.
    const std::vector<ServerWindowObjects>& rows() const { return rows_; }
    // The player clicks row i (false when there is no such row).
    bool ClickRow(size_t i);
    // The continue button: the first row, or, before any server answered, closes with the
    // current choice.
    void Continue();

private:
    friend struct ServerWindowObjects;
    void OnPing(size_t entryIndex, int32_t ms);
    void Choose(size_t entryIndex);
    std::vector<ServerWindowObjects> rows_;
    std::vector<ServerListEntry> entries_;
};

// Opens the login screen's windows through the window manager for the backend.
class MenuSignInWindows : public ISignInWindows {
public:
    bool Open(SignInWindowKind kind, std::function<void()> onClosed) override;
    bool OpenSignIn(const IdentityPtr& identity, const std::map<OperatingSystemType, std::vector<IdentityPtr>>& buttons,
                    std::function<void()> onNewAccount, std::function<void()> onExistingAccount) override;
    void ForceWindowCanvasUpdate() override;
    engine::Component* Shown(SignInWindowKind kind) override;
    bool Press(SignInWindowKind kind, const std::string& text) override;

private:
    // The windows opened, by kind (they are not cached, so the manager does not know them).
    std::map<SignInWindowKind, std::vector<engine::Ref<SignInWindowBase>>> opened_;
};

// Registers the windows with the type registry.
void RegisterSignInWindowTypes();
// Registers MenuSignInWindows as the ISignInWindows service for as long as the token lives.
engine::ServiceToken RegisterSignInWindows();

}  // namespace quelmark::menus
