#pragma once
// Stand-ins for the front end's window system as the backend calls it: WindowManager's
// SetupWindow<T>/CloseWindow<T>, the waiting window, the backend error window and the sign-in
// windows (terms, user name, sign-in, logout, testing notice).
// They show nothing; each keeps what it was asked to show, and the manager keeps a history of
// every call, until the front end's windows replace them. The sign-in windows have small
// player operations (Accept, Decline, Confirm) that tests and the headless driver press.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <typeindex>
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

// The popups the layers below the front end open in its windows: the message box, a toast,
// and an accept-or-decline toast. The front end registers it while its windows can be shown;
// without it the requests are only logged by their callers.
class IPopupWindows {
public:
    virtual ~IPopupWindows() = default;
    virtual void ShowModal(const ModalWindowRequest& modal) = 0;
    // A toast shown for duration seconds.
    virtual void ShowNotification(const std::string& title, const std::string& message, float duration) = 0;
    // A toast with accept and decline buttons; each runs its action and closes the toast.
    virtual void ShowAcceptDecline(std::function<void()> accept, std::function<void()> decline,
                                   const std::string& title, const std::string& message, float duration) = 0;
    // Closes the waiting indicator, when one is open.
    virtual void CloseWaitingWindow() = 0;
};

// The registered popups, or none.
inline IPopupWindows* PopupWindows() { return engine::GetService<IPopupWindows>(); }

// One call made of the window system, in order.
struct WindowEvent {
    std::string window;  // the window type's name
    std::string action;  // "Setup", "Show", "Close", "SetText", "SetDescription", "SetTitle", "Copy"
    std::string text;    // what the call was given (texts; "blocking" for a blocking show)
    bool flag = false;   // SetDescription: server error; Show: blocking
};

class WindowEntity : public engine::Component {
public:
    // Raised when the window closes.
    engine::SerializableEvent<> onCloseWindowEvent;

    virtual void Show(bool blocking = false);
    void Close();
    bool shown() const { return shown_; }
    bool blocking() const { return blocking_; }
    virtual const char* windowName() const = 0;

protected:
    void Record(std::string action, std::string text = {}, bool flag = false) const;

private:
    friend class WindowManager;
    bool shown_ = false;
    bool blocking_ = false;
    bool cached_ = false;
    bool closing_ = false;  // closed and going at the end of the frame
};

// The blocking "waiting for" popup.
class WaitingWindowEntity : public WindowEntity {
public:
    WaitingWindowEntity* SetWaitingForText(const std::string& text);
    // Brings the window to the front; the text line is hidden when the text is empty.
    void Show(bool blocking = false) override;
    const std::string& waitingForText() const { return text_; }
    bool textLineVisible() const { return textLineVisible_; }
    static constexpr const char* kWindowName = "WaitingWindowEntity";
    const char* windowName() const override { return kWindowName; }

private:
    std::string text_;
    bool textLineVisible_ = false;
};

// The backend error window.
class PlayFabErrorWindow : public WindowEntity {
public:
    static constexpr const char* kServerErrorText =
        "Internal Server Error, you can report this incident by copying the details";
    // Shows the description, or the generic text for a server error; Copy offers the description.
    void SetDescription(const std::string& description, bool isServerError);
    // The "Copy" button: the description to the clipboard; the button then reads "Copied!".
    void Copy();
    const std::string& description() const { return description_; }
    const std::string& shownText() const { return shownText_; }
    const std::string& copyButtonText() const { return copyButtonText_; }
    bool isServerError() const { return isServerError_; }
    static constexpr const char* kWindowName = "PlayFabErrorWindow";
    const char* windowName() const override { return kWindowName; }

private:
    std::string description_;
    std::string shownText_;
    std::string copyButtonText_ = "Copy";
    bool isServerError_ = false;
};

// What the account windows ask of the backend; the backend registers it as a service.
// Each call ends in done(ok, error text).
class IAccountWindowBackend {
public:
    using Done = std::function<void(bool ok, const std::string& error)>;
    virtual ~IAccountWindowBackend() = default;
    virtual void UpdateUserData(const std::string& key, const std::string& value, Done done) = 0;
    virtual void ChangeTitleUsername(const std::string& name, Done done) = 0;
};

// The terms popup. Accepting stores "ToS20242708" = "true" with the backend behind a waiting
// window and closes on success (a failure is logged and the window stays); declining deletes
// the remembered sign-in and quits the application.
class TermsAndAgreementsWindow : public WindowEntity {
public:
    static constexpr const char* kTermsKey = "ToS20242708";
    void Accept();
    void Decline();
    static constexpr const char* kWindowName = "TermsAndAgreementsWindow";
    const char* windowName() const override { return kWindowName; }

private:
    bool pending_ = false;
};

// The display-name popup. Confirming sends the typed name to the backend behind a waiting
// window and closes on success (an empty name is refused, a failure is logged; the window stays).
class UsernameWindow : public WindowEntity {
public:
    void Confirm(const std::string& typedName);
    static constexpr const char* kWindowName = "UsernameWindow";
    const char* windowName() const override { return kWindowName; }

private:
    bool pending_ = false;
};

// The sign-in window: the sign-in buttons of the current operating system. While shown it
// listens to TempAuthenticateComplete and, on it, raises the new-account or the
// existing-account event by the result's newly-created flag, closes the waiting window,
// clears both events and closes itself.
class AuthenticationWindowEntity : public WindowEntity {
public:
    engine::SerializableEvent<> onCloseWindowEventWithNewAccount;
    engine::SerializableEvent<> onCloseWindowEventAlreadyCreatedAccount;

    // Spawns (here: records) the buttons listed for the current operating system.
    void SpawnPlatformButtons(const std::map<OperatingSystemType, std::vector<IdentityPtr>>& buttons);
    const std::vector<IdentityPtr>& spawnedButtons() const { return buttons_; }

    void Show(bool blocking = false) override;
    void OnDisable() override;
    static constexpr const char* kWindowName = "AuthenticationWindowEntity";
    const char* windowName() const override { return kWindowName; }

private:
    void OnAuthenticated(const AuthenticationInfo& info, const LoginResult& result);
    engine::Delegate<AuthenticationInfo, LoginResult> Listener();
    std::vector<IdentityPtr> buttons_;
};

// The logout popup: confirming deletes the remembered sign-in and shows the restart objects.
class LogoutWindowEntity : public WindowEntity {
public:
    std::vector<engine::Ref<engine::GameObject>> restartObjects;
    void Confirm();
    bool restartShown() const { return restartShown_; }
    static constexpr const char* kWindowName = "LogoutWindowEntity";
    const char* windowName() const override { return kWindowName; }

private:
    bool restartShown_ = false;
};

// The notice popup shown when the login screen is created.
class TestingAgreementWindow : public WindowEntity {
public:
    static constexpr const char* kWindowName = "TestingAgreementWindow";
    const char* windowName() const override { return kWindowName; }
};

class WindowManager : public SingletonMonoBehaviour<WindowManager> {
public:
    static constexpr const char* kTypeName = "Quelmark.UI.WindowManager";
    const char* typeName() const override { return "WindowManager"; }

    // With cache or duplicateCheck, the open (or cached) window of type T when there is one;
    // otherwise a new window of type T, remembered for reuse when cache is set. Nothing (after
    // an error) when no window can be made.
    template <class T>
    static T* SetupWindow(bool cache = false, bool duplicateCheck = false) {
        WindowManager* m = instance();
        if (!m) {
            engine::Debug::LogError("(WindowManager) No window manager: the window cannot be set up");
            return nullptr;
        }
        if (cache || duplicateCheck)
            if (WindowEntity* w = m->Existing(typeid(T))) {
                m->Log(w->windowName(), "Setup");
                return static_cast<T*>(w);
            }
        engine::GameObject* go = engine::GameObject::Create(T::kWindowName);
        engine::DontDestroyOnLoad(go);
        T* w = go->AddComponent<T>();
        m->Adopt(typeid(T), w, cache);
        return w;
    }
    // The window spawned for an identity (here: a new window of type T, the identity's name
    // in the history).
    template <class T>
    static T* SetupWindow(const IdentityPtr& identity) {
        T* w = SetupWindow<T>(false, false);
        if (w && hasInstance()) instance()->Log(w->windowName(), "SetupFromIdentity", identity ? identity->name : "");
        return w;
    }
    // Closes the oldest open window of type T, if any.
    template <class T>
    static void CloseWindow() {
        if (!hasInstance()) return;
        if (WindowEntity* w = instance()->OldestShown(typeid(T))) w->Close();
    }

    // Refreshes the window canvas (here: recorded).
    static void ForceWindowCanvasUpdate() {
        if (WindowManager* m = instance()) m->Log("WindowManager", "ForceWindowCanvasUpdate");
    }
    // Every call made since the manager was created.
    static const std::vector<WindowEvent>& history();
    // The windows of type T still alive, oldest first.
    template <class T>
    static std::vector<T*> Windows() {
        std::vector<T*> out;
        if (!hasInstance()) return out;
        for (WindowEntity* w : instance()->All(typeid(T))) out.push_back(static_cast<T*>(w));
        return out;
    }

    void Log(std::string window, std::string action, std::string text = {}, bool flag = false);

private:
    WindowEntity* Existing(std::type_index type);
    WindowEntity* OldestShown(std::type_index type);
    std::vector<WindowEntity*> All(std::type_index type);
    void Adopt(std::type_index type, WindowEntity* window, bool cache);

    struct Entry {
        std::type_index type;
        engine::Ref<WindowEntity> window;
    };
    std::vector<Entry> windows_;
    std::vector<WindowEvent> history_;
};

}  // namespace quelmark
