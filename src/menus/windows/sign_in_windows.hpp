#pragma once
// The windows of the login screen on the window base: the testing notice, the terms, the
// display name, the server list, the logout question and the sign-in buttons. Each is a small
// form that keeps what it was asked to show; the player's operations (Accept, Decline,
// Confirm, a row click) are methods the window's buttons, the tests and the headless driver
// call. MenuSignInWindows opens them for the backend's login handling (ISignInWindows).

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/identity_type.hpp"
#include "core/platform_handler.hpp"
#include "core/services/authentication.hpp"
#include "backend/server_selection.hpp"
#include "core/services/windows.hpp"
#include "engine/event.hpp"
#include "engine/services.hpp"
#include "engine/ui_input_field.hpp"
#include "net/session/network_listeners.hpp"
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

protected:
    // The window manager's click sound, once at the world origin.
    static void PlayWindowClick();
    // Opens the page in the system browser; an empty address does nothing.
    static void OpenPage(const std::string& address);
};

// The notice popup shown when the login screen is created.
class TestingAgreementWindow : public SignInWindowBase {
public:
    static constexpr const char* kWindowName = "TestingAgreementWindow";
    const char* windowClassName() const override { return kWindowName; }
    const char* typeName() const override { return kWindowName; }
    // The "I understand" button: the click sound, then closes the notice.
    void IUnderstand();
    // Opens the players' chat-server invitation (backend settings; none by default).
    void DiscordLink();
};

// The terms popup. Accepting stores the terms with the backend behind a waiting window and
// closes on success (a failure is logged and the window stays); declining deletes the
// remembered sign-in and quits the application.
class TermsAndAgreementsWindow : public SignInWindowBase {
public:
    static constexpr const char* kWindowName = "TermsAndAgreementsWindow";
    // The user-data key of the current terms version.
    static constexpr const char* tosVersion = "ToS20242708";
    const char* windowClassName() const override { return kWindowName; }
    const char* typeName() const override { return kWindowName; }
    // AcceptAll: sends the agreement, then the click sound.
    void Accept();
    // DeclinedAll.
    void Decline();
    // The makers' pages (backend settings; none by default).
    void OpenTermsOfService();
    void OpenPrivacyPolicy();

private:
    bool pending_ = false;
};

// The display-name popup. Confirming sends the name as typed to the backend behind a waiting
// window (the backend decides what it accepts) and closes on success; a rejection shows the
// error line and the window stays.
class UsernameWindow : public SignInWindowBase {
public:
    static constexpr const char* kWindowName = "UsernameWindow";
    const char* windowClassName() const override { return kWindowName; }
    const char* typeName() const override { return kWindowName; }
    // Where the player types the name (authored).
    engine::Ref<engine::InputField> usernameInput;
    // The error line, hidden until a name is rejected (authored).
    engine::Ref<engine::GameObject> usernameErrorMessage;
    void Confirm(const std::string& typedName);
    bool errorShown() const;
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
    // Where the platform buttons go (authored).
    engine::Ref<engine::RectTransform> authenticationPlatformsList;
    // The buttons spawned.
    std::vector<engine::Ref<Entity>> authenticationOptions;

    // Takes the button of every identity listed for the current operating system from the
    // pool, in order, under authenticationPlatformsList.
    void SpawnPlatformButtons(const std::map<OperatingSystemType, std::vector<IdentityPtr>>& buttons);
    const std::vector<IdentityPtr>& spawnedButtons() const { return buttons_; }
    // Not offered by this window: logs an error and gives none.
    IWindow* UsePopupInfo(const WindowInfo&) override;

    IWindow* Show(bool blocking) override;
    void OnDisable() override;

private:
    void OnAuthenticated(const AuthenticationInfo& info, const LoginResult& result);
    engine::Delegate<AuthenticationInfo, LoginResult> Listener();
    std::vector<IdentityPtr> buttons_;
};

// The logout popup, asking (its buttons shown) or asking for a restart (the restart objects
// shown, the buttons hidden): confirming deletes the remembered sign-in and asks for the
// restart; without a remembered sign-in it only closes.
class LogoutWindowEntity : public SignInWindowBase {
public:
    static constexpr const char* kWindowName = "LogoutWindowEntity";
    const char* windowClassName() const override { return kWindowName; }
    const char* typeName() const override { return kWindowName; }
    std::vector<engine::Ref<engine::GameObject>> restartObjects;
    engine::Ref<engine::GameObject> theButtons;
    void Confirm();
    // The cancel button: closes the window.
    void Cancel();
    void QuitApp();
    bool restartShown() const { return restartShown_; }

private:
    bool restartShown_ = false;
};

class ServerSelectionWindow;

// One row of the server list (a component of the row template).
class ServerWindowObjects : public engine::Component {
public:
    const char* typeName() const override { return "ServerWindowObjects"; }
    engine::Ref<engine::Text> nameText;
    engine::Ref<engine::Text> pingText;
    size_t entryIndex = 0;  // into ServerSelectionHandler::ServerEntries()
    std::string serverName;
    std::string text;       // "<ms>ms - <name>"
    engine::Ref<ServerSelectionWindow> window;
    // The name and the ping ("<ms>ms"; "—" for a server that gave no answer).
    void SetData(size_t entry, const std::string& name, std::optional<int32_t> pingMs);
    // Chooses the row's entry, stores its name under "ServerSelection" and closes the window.
    void OnClick() const;
};

// The server list: showing it pings every server of the list (test entries excluded); each
// that answers gets a row "<ms>ms - <name>"; the answering entry below the lowest time seen
// (starting at 1000 ms) and at most minCheckPing is chosen automatically. A server that has
// not answered after kSilentServerSeconds gets its row with "—" (never chosen automatically),
// so the list can always be left. A click on a row chooses its entry, writes its name to the
// preference "ServerSelection", saves and closes.
class ServerSelectionWindow : public SignInWindowBase {
public:
    static constexpr const char* kWindowName = "ServerSelectionWindow";
    static constexpr const char* kPreferenceKey = "ServerSelection";
    const char* windowClassName() const override { return kWindowName; }
    const char* typeName() const override { return kWindowName; }

    static constexpr float kSilentServerSeconds = 2.0f;
    int32_t minCheckPing = 150;
    static constexpr int32_t kNoPingYet = 1000;
    // The best time preselected so far (from kNoPingYet at every showing).
    int32_t lowestPing = kNoPingYet;
    // The rows' parent and template (authored; without a template the rows are data only).
    engine::Ref<engine::RectTransform> content;
    engine::Ref<engine::GameObject> serverObjectPrefab;

    IWindow* Show(bool blocking) override;
    // The rows in the order the answers arrived.
    const std::vector<engine::Ref<ServerWindowObjects>>& rows() const { return rows_; }
    // The player clicks row i (false when there is no such row).
    bool ClickRow(size_t i);
    // The continue button: the first row, or, before any server answered, closes with the
    // current choice.
    void Continue();

private:
    friend struct ServerWindowObjects;
    void OnPing(size_t entryIndex, int32_t ms);
    void AddRow(size_t entryIndex, std::optional<int32_t> ms);
    void Choose(size_t entryIndex);
    engine::Routine SilentServers();
    std::vector<engine::Ref<ServerWindowObjects>> rows_;
    std::vector<backend::ServerListEntry> entries_;
    std::vector<bool> answered_;
    engine::RoutineHandle silent_;
};

// The room-code window of the custom matches: joining sends the code as typed behind a
// waiting window that gives up after 3 s with "Couldn't find match"; the window listens to
// the network only while shown and closes itself when the lobby reports the found match.
class JoinRoomWindow : public WindowEntity<WindowInfo>, public IFoundCustomMatchListener {
public:
    static constexpr const char* kWindowName = "JoinRoomWindow";
    static constexpr float kFindSeconds = 3.0f;
    const char* windowClassName() const override { return kWindowName; }
    const char* typeName() const override { return kWindowName; }
    engine::Ref<engine::InputField> roomIDInput;
    engine::Ref<engine::GameObject> joinRoomButton;

    IWindow* Show(bool blocking) override;
    IWindow* UsePopupInfo(const WindowInfo&) override { return this; }
    void Close(bool destroy) override;
    void OnDisable() override;
    void JoinRoom();
    void OnFoundCustomMatch() override;
    bool listening() const { return listening_; }

private:
    void StopListening();
    bool listening_ = false;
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
