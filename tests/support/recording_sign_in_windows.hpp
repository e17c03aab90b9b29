#pragma once
// The login screen's windows for the suites below the front end: every window opened is a
// small component of its own that stays open until closed, keeps what it was given and has
// the player's operations of the real window (the notice's and the server list's close, the
// terms' accept through the shared account steps, the name's confirm, the logout's confirm;
// the sign-in window closes on the sign-in completion event as the real one does). Serves
// ISignInWindows while it is the registered instance. Only for tests (it includes core headers,
// so its users link core).

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/services/authentication.hpp"
#include "core/services/windows.hpp"
#include "core/singleton.hpp"
#include "engine/application.hpp"
#include "engine/gameobject.hpp"
#include "engine/log.hpp"
#include "engine/services.hpp"

namespace testing_support {

class RecordedSignInWindow : public engine::Component {
public:
    const char* typeName() const override { return "RecordedSignInWindow"; }

    quelmark::SignInWindowKind kind{};
    bool shown() const { return shown_; }
    // The sign-in window's buttons for the current operating system.
    const std::vector<quelmark::IdentityPtr>& spawnedButtons() const { return buttons_; }
    const quelmark::IdentityPtr& identity() const { return identity_; }

    // The window closes: its opener goes on.
    void Close() {
        if (!shown_) return;
        shown_ = false;
        StopListening();
        auto closed = std::move(onClosed_);
        onClosed_ = nullptr;
        if (closed) closed();
    }
    // The terms' accept: stored with the backend, closed on success.
    void Accept() {
        if (kind != quelmark::SignInWindowKind::TermsAndAgreements || pending_ || !shown_) return;
        pending_ = true;
        if (!quelmark::account_steps::AcceptTerms(Answer())) pending_ = false;
    }
    // The terms' decline: the sign-in is forgotten and the application quits.
    void Decline() {
        if (kind != quelmark::SignInWindowKind::TermsAndAgreements || !shown_) return;
        quelmark::account_steps::ForgetSignIn();
        engine::Application::Quit();
    }
    // The name's submit (an empty name is refused) or the logout's confirm.
    void Confirm(const std::string& typedName = {}) {
        if (!shown_) return;
        if (kind == quelmark::SignInWindowKind::Logout) {
            quelmark::account_steps::ForgetSignIn();
            return;
        }
        if (kind != quelmark::SignInWindowKind::Username || pending_ || typedName.empty()) return;
        pending_ = true;
        if (!quelmark::account_steps::ChangeName(typedName, Answer())) pending_ = false;
    }

    void OnDestroy() override { StopListening(); }

private:
    friend class RecordingSignInWindows;
    quelmark::IAccountWindowBackend::Done Answer() {
        engine::Ref<RecordedSignInWindow> self(this);
        return [self](bool ok, const std::string& error) {
            RecordedSignInWindow* w = self.get();
            if (!w) return;
            w->pending_ = false;
            if (ok) w->Close();
            else engine::Debug::LogError(error);
        };
    }
    engine::Delegate<quelmark::AuthenticationInfo, quelmark::LoginResult> Listener() {
        return engine::Delegate<quelmark::AuthenticationInfo, quelmark::LoginResult>::Bind<
            &RecordedSignInWindow::OnAuthenticated>(this);
    }
    void StopListening() {
        if (listening_) quelmark::TempAuthenticateComplete::RemoveGlobalListener(Listener());
        listening_ = false;
    }
    void OnAuthenticated(const quelmark::AuthenticationInfo&, const quelmark::LoginResult& result) {
        if (!shown_) return;
        StopListening();
        engine::Ref<RecordedSignInWindow> self(this);
        auto next = result.NewlyCreated ? onNewAccount_ : onExistingAccount_;
        if (next) next();
        if (quelmark::IPopupWindows* popups = quelmark::PopupWindows()) popups->CloseWaitingWindow();
        if (RecordedSignInWindow* w = self.get()) w->Close();
    }

    bool shown_ = true;
    bool pending_ = false;
    bool listening_ = false;
    std::function<void()> onClosed_, onNewAccount_, onExistingAccount_;
    std::vector<quelmark::IdentityPtr> buttons_;
    quelmark::IdentityPtr identity_;
};

class RecordingSignInWindows : public quelmark::SingletonMonoBehaviour<RecordingSignInWindows>,
                               public quelmark::ISignInWindows {
public:
    static constexpr const char* kTypeName = "Testing.RecordingSignInWindows";
    const char* typeName() const override { return "RecordingSignInWindows"; }

    bool Open(quelmark::SignInWindowKind kind, std::function<void()> onClosed) override {
        if (kind == quelmark::SignInWindowKind::Authentication) return false;
        RecordedSignInWindow* w = Make(kind);
        w->onClosed_ = std::move(onClosed);
        return true;
    }
    bool OpenSignIn(const quelmark::IdentityPtr& identity,
                    const std::map<quelmark::OperatingSystemType, std::vector<quelmark::IdentityPtr>>& buttons,
                    std::function<void()> onNewAccount, std::function<void()> onExistingAccount) override {
        RecordedSignInWindow* w = Make(quelmark::SignInWindowKind::Authentication);
        w->identity_ = identity;
        if (auto it = buttons.find(quelmark::PlatformHandler::operatingSystemType()); it != buttons.end())
            for (const quelmark::IdentityPtr& b : it->second)
                if (b) w->buttons_.push_back(b);
        w->onNewAccount_ = std::move(onNewAccount);
        w->onExistingAccount_ = std::move(onExistingAccount);
        quelmark::TempAuthenticateComplete::AddGlobalListener(w->Listener());
        w->listening_ = true;
        return true;
    }
    void ForceWindowCanvasUpdate() override { ++canvasUpdates_; }
    engine::Component* Shown(quelmark::SignInWindowKind kind) override { return Find(kind); }
    bool Press(quelmark::SignInWindowKind kind, const std::string& text) override {
        RecordedSignInWindow* w = Find(kind);
        if (!w) return false;
        switch (kind) {
            case quelmark::SignInWindowKind::TestingAgreement: w->Close(); return true;
            case quelmark::SignInWindowKind::TermsAndAgreements: w->Accept(); return true;
            case quelmark::SignInWindowKind::Username:
            case quelmark::SignInWindowKind::Logout: w->Confirm(text); return true;
            // No rows here to pick.
            case quelmark::SignInWindowKind::ServerSelection:
            case quelmark::SignInWindowKind::Authentication: return false;
        }
        return false;
    }

    // The open window of that kind, oldest first, or none.
    RecordedSignInWindow* Find(quelmark::SignInWindowKind kind) {
        for (const auto& ref : windows_)
            if (RecordedSignInWindow* w = ref.get(); w && w->kind == kind && w->shown()) return w;
        return nullptr;
    }
    // The windows of that kind opened so far.
    int Opened(quelmark::SignInWindowKind kind) const {
        int n = 0;
        for (quelmark::SignInWindowKind k : opened_) n += k == kind;
        return n;
    }
    // Every window opened, in order.
    const std::vector<quelmark::SignInWindowKind>& opened() const { return opened_; }
    int canvasUpdates() const { return canvasUpdates_; }

    void OnDestroy() override {
        SingletonMonoBehaviour<RecordingSignInWindows>::OnDestroy();
        service_.Release();
    }

protected:
    void OnSingletonEnabled() override { service_ = engine::RegisterService<quelmark::ISignInWindows>(this); }

private:
    RecordedSignInWindow* Make(quelmark::SignInWindowKind kind) {
        opened_.push_back(kind);
        engine::GameObject* go = engine::GameObject::Create(quelmark::SignInWindowName(kind));
        engine::DontDestroyOnLoad(go);
        auto* w = go->AddComponent<RecordedSignInWindow>();
        w->kind = kind;
        windows_.emplace_back(w);
        return w;
    }
    std::vector<engine::Ref<RecordedSignInWindow>> windows_;
    std::vector<quelmark::SignInWindowKind> opened_;
    int canvasUpdates_ = 0;
    engine::ServiceToken service_;
};

}  // namespace testing_support
