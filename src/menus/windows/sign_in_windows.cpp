#include "menus/windows/sign_in_windows.hpp"

#include "engine/application.hpp"
#include "engine/log.hpp"
#include "engine/player_prefs.hpp"
#include "engine/reflect.hpp"

namespace quelmark::menus {

using frontend::WindowManager;

IWindow* SignInWindowBase::Show(bool) { return WindowEntity::Show(false); }

bool SignInWindowBase::shown() const { return gameObject().activeSelf(); }

// ---------------------------------------------------------------- notice

void TestingAgreementWindow::IUnderstand() {
    if (shown()) Close(false);
}

// ---------------------------------------------------------------- account windows

namespace {
// The answer of an account call: settles the window's pending call, closes it on success and
// logs a failure; the window may be gone by then.
IAccountWindowBackend::Done AccountDone(SignInWindowBase* window, const char* name, std::function<void()> settle) {
    engine::Ref<SignInWindowBase> ref(window);
    return [ref, name, settle = std::move(settle)](bool ok, const std::string& error) {
        SignInWindowBase* w = ref.get();
        if (!w) return;
        settle();
        if (ok)
            w->Close(false);
        else
            engine::Debug::LogErrorf("({}) {}", name, error);
    };
}
}  // namespace

void TermsAndAgreementsWindow::Accept() {
    if (pending_ || !shown()) return;
    engine::Ref<TermsAndAgreementsWindow> self(this);
    // Set first: the answer may come at once.
    pending_ = true;
    if (!account_steps::AcceptTerms(AccountDone(this, kWindowName, [self] {
            if (TermsAndAgreementsWindow* w = self.get()) w->pending_ = false;
        })))
        pending_ = false;
}

void TermsAndAgreementsWindow::Decline() {
    if (!shown()) return;
    account_steps::ForgetSignIn();
    engine::Application::Quit();
}

void UsernameWindow::Confirm(const std::string& typedName) {
    if (pending_ || !shown()) return;
    if (typedName.empty()) {
        engine::Debug::LogWarning("(UsernameWindow) The name is empty");
        return;
    }
    engine::Ref<UsernameWindow> self(this);
    pending_ = true;
    if (!account_steps::ChangeName(typedName, AccountDone(this, kWindowName, [self] {
            if (UsernameWindow* w = self.get()) w->pending_ = false;
        })))
        pending_ = false;
}

void UsernameWindow::AuthenticateUsername() {
    engine::InputField* input = usernameInput.get();
    Confirm(input ? input->text() : std::string());
}

// ---------------------------------------------------------------- sign-in

void AuthenticationWindowEntity::SpawnPlatformButtons(
    const std::map<OperatingSystemType, std::vector<IdentityPtr>>& buttons) {
    buttons_.clear();
    auto it = buttons.find(PlatformHandler::operatingSystemType());
    if (it == buttons.end()) return;
    for (const IdentityPtr& identity : it->second)
        if (identity) buttons_.push_back(identity);
}

engine::Delegate<AuthenticationInfo, LoginResult> AuthenticationWindowEntity::Listener() {
    return engine::Delegate<AuthenticationInfo, LoginResult>::Bind<&AuthenticationWindowEntity::OnAuthenticated>(this);
}

IWindow* AuthenticationWindowEntity::Show(bool blocking) {
    TempAuthenticateComplete::RemoveGlobalListener(Listener());
    TempAuthenticateComplete::AddGlobalListener(Listener());
    return SignInWindowBase::Show(blocking);
}

void AuthenticationWindowEntity::OnDisable() {
    TempAuthenticateComplete::RemoveGlobalListener(Listener());
    SignInWindowBase::OnDisable();
}

void AuthenticationWindowEntity::OnAuthenticated(const AuthenticationInfo&, const LoginResult& result) {
    if (!shown()) return;
    TempAuthenticateComplete::RemoveGlobalListener(Listener());
    engine::Ref<AuthenticationWindowEntity> self(this);
    if (result.NewlyCreated)
        onCloseWindowEventWithNewAccount.InvokeGuarded();
    else
        onCloseWindowEventAlreadyCreatedAccount.InvokeGuarded();
    if (IPopupWindows* popups = PopupWindows()) popups->CloseWaitingWindow();
    if (!self) return;
    onCloseWindowEventWithNewAccount.RemoveAllListeners();
    onCloseWindowEventAlreadyCreatedAccount.RemoveAllListeners();
    Close(false);
}

// ---------------------------------------------------------------- logout

void LogoutWindowEntity::Confirm() {
    if (!shown()) return;
    account_steps::ForgetSignIn();
    for (auto& o : restartObjects)
        if (engine::GameObject* go = o.get()) go->SetActive(true);
    restartShown_ = true;
}

void LogoutWindowEntity::Cancel() {
    if (shown()) Close(false);
}

// ---------------------------------------------------------------- server list

namespace {
IServerSelectionSource* Source() {
    IServerSelectionSource* const* source = engine::FindService<ServerSelectionSourceService>();
    return source ? *source : nullptr;
}
}  // namespace

void ServerWindowObjects::OnClick() const {
    if (ServerSelectionWindow* w = window.get()) w->Choose(entryIndex);
}

IWindow* ServerSelectionWindow::Show(bool blocking) {
    IWindow* shownWindow = SignInWindowBase::Show(blocking);
    rows_.clear();
    IServerSelectionSource* source = Source();
    entries_ = source ? source->ServerEntries() : std::vector<ServerListEntry>{};
    if (!source) engine::Debug::LogError("(ServerSelectionWindow) No server list is available");
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].isTest) continue;
        engine::Ref<ServerSelectionWindow> self(this);
        // The window may be gone when the answer comes.
        source->PingServer(entries_[i].address, [self, i](int32_t ms) {
            if (ServerSelectionWindow* w = self.get()) w->OnPing(i, ms);
        });
    }
    return shownWindow;
}

void ServerSelectionWindow::OnPing(size_t entryIndex, int32_t ms) {
    if (entryIndex >= entries_.size()) return;
    if (ms < lowestPing && ms <= minCheckPing) {
        lowestPing = ms;
        if (IServerSelectionSource* source = Source()) source->ChooseServer(entryIndex);
    }
    rows_.push_back({entryIndex, std::to_string(ms) + "ms - " + entries_[entryIndex].name,
                     engine::Ref<ServerSelectionWindow>(this)});
}

void ServerSelectionWindow::Choose(size_t entryIndex) {
    if (entryIndex >= entries_.size()) return;
    if (IServerSelectionSource* source = Source()) source->ChooseServer(entryIndex);
    engine::PlayerPrefs::SetString(kPreferenceKey, entries_[entryIndex].name);
    engine::PlayerPrefs::Save();
    Close(false);
}

bool ServerSelectionWindow::ClickRow(size_t i) {
    if (i >= rows_.size()) return false;
    rows_[i].OnClick();
    return true;
}

void ServerSelectionWindow::Continue() {
    if (!shown() || ClickRow(0)) return;
    Close(false);
}

// ---------------------------------------------------------------- the backend's face

namespace {
template <class W>
W* Opened(std::map<SignInWindowKind, std::vector<engine::Ref<SignInWindowBase>>>& opened, SignInWindowKind kind) {
    auto it = opened.find(kind);
    if (it == opened.end()) return nullptr;
    std::erase_if(it->second, [](const engine::Ref<SignInWindowBase>& r) { return !r.alive(); });
    for (const auto& ref : it->second)
        if (SignInWindowBase* w = ref.get(); w && w->shown()) return dynamic_cast<W*>(w);
    return nullptr;
}
}  // namespace

bool MenuSignInWindows::Open(SignInWindowKind kind, std::function<void()> onClosed) {
    if (kind == SignInWindowKind::Authentication) return false;
    auto* w = WindowManager::SetupWindowNamed<SignInWindowBase>(SignInWindowName(kind), false, false);
    if (!w) return false;
    auto& list = opened_[kind];
    std::erase_if(list, [](const engine::Ref<SignInWindowBase>& r) { return !r.alive(); });
    list.emplace_back(w);
    if (onClosed) w->onCloseWindowEvent.AddListener(engine::Delegate<>(std::move(onClosed)));
    w->Show(false);
    return true;
}

bool MenuSignInWindows::OpenSignIn(const IdentityPtr& identity,
                                   const std::map<OperatingSystemType, std::vector<IdentityPtr>>& buttons,
                                   std::function<void()> onNewAccount, std::function<void()> onExistingAccount) {
    auto* w = WindowManager::SetupWindow<AuthenticationWindowEntity>(identity);
    if (!w) {
        engine::Debug::LogErrorf("(AuthenticationWindowEntity) No sign-in window for the identity '{}'",
                                 identity ? identity->name : std::string("null"));
        return false;
    }
    auto& list = opened_[SignInWindowKind::Authentication];
    std::erase_if(list, [](const engine::Ref<SignInWindowBase>& r) { return !r.alive(); });
    list.emplace_back(w);
    w->SpawnPlatformButtons(buttons);
    w->Show(false);
    if (onNewAccount) w->onCloseWindowEventWithNewAccount.AddListener(engine::Delegate<>(std::move(onNewAccount)));
    if (onExistingAccount)
        w->onCloseWindowEventAlreadyCreatedAccount.AddListener(engine::Delegate<>(std::move(onExistingAccount)));
    return true;
}

void MenuSignInWindows::ForceWindowCanvasUpdate() { WindowManager::ForceWindowCanvasUpdate(); }

engine::Component* MenuSignInWindows::Shown(SignInWindowKind kind) {
    return Opened<SignInWindowBase>(opened_, kind);
}

bool MenuSignInWindows::Press(SignInWindowKind kind, const std::string& text) {
    switch (kind) {
        case SignInWindowKind::TestingAgreement: {
            auto* w = Opened<TestingAgreementWindow>(opened_, kind);
            if (w) w->IUnderstand();
            return w != nullptr;
        }
        case SignInWindowKind::TermsAndAgreements: {
            auto* w = Opened<TermsAndAgreementsWindow>(opened_, kind);
            if (w) w->Accept();
            return w != nullptr;
        }
        case SignInWindowKind::Username: {
            auto* w = Opened<UsernameWindow>(opened_, kind);
            if (w) w->Confirm(text);
            return w != nullptr;
        }
        case SignInWindowKind::ServerSelection: {
            auto* w = Opened<ServerSelectionWindow>(opened_, kind);
            return w && w->ClickRow(0);
        }
        case SignInWindowKind::Logout: {
            auto* w = Opened<LogoutWindowEntity>(opened_, kind);
            if (w) w->Confirm();
            return w != nullptr;
        }
        case SignInWindowKind::Authentication: return false;
    }
    return false;
}

engine::ServiceToken RegisterSignInWindows() {
    static MenuSignInWindows windows;
    return engine::RegisterService<ISignInWindows>(&windows);
}

}  // namespace quelmark::menus

namespace qms = quelmark::menus;
using QmSignInWindowBase = qms::SignInWindowBase;
QM_REFLECT(QmSignInWindowBase) {
    engine::reflect::Type<qms::SignInWindowBase>("SignInWindowBase").Base<quelmark::frontend::WindowEntityBase>();
}
using QmTestingAgreementWindow = qms::TestingAgreementWindow;
QM_REFLECT(QmTestingAgreementWindow) {
    using W = qms::TestingAgreementWindow;
    engine::reflect::Type<W>("TestingAgreementWindow").Base<qms::SignInWindowBase>().Method("IUnderstand", &W::IUnderstand);
}
using QmTermsAndAgreementsWindow = qms::TermsAndAgreementsWindow;
QM_REFLECT(QmTermsAndAgreementsWindow) {
    using W = qms::TermsAndAgreementsWindow;
    engine::reflect::Type<W>("TermsAndAgreementsWindow")
        .Base<qms::SignInWindowBase>()
        .Method("AcceptAll", &W::Accept)
        .Method("DeclinedAll", &W::Decline);
}
using QmUsernameWindow = qms::UsernameWindow;
QM_REFLECT(QmUsernameWindow) {
    using W = qms::UsernameWindow;
    engine::reflect::Type<W>("UsernameWindow")
        .Base<qms::SignInWindowBase>()
        .Field("usernameInput", &W::usernameInput)
        .Method("AuthenticateUsername", &W::AuthenticateUsername);
}
using QmAuthenticationWindowEntity = qms::AuthenticationWindowEntity;
QM_REFLECT(QmAuthenticationWindowEntity) {
    engine::reflect::Type<qms::AuthenticationWindowEntity>("AuthenticationWindowEntity").Base<qms::SignInWindowBase>();
}
using QmLogoutWindowEntity = qms::LogoutWindowEntity;
QM_REFLECT(QmLogoutWindowEntity) {
    using W = qms::LogoutWindowEntity;
    engine::reflect::Type<W>("LogoutWindowEntity")
        .Base<qms::SignInWindowBase>()
        .Field("restartObjects", &W::restartObjects)
        .Method("Confirm", &W::Confirm)
        .Method("Cancel", &W::Cancel);
}
using QmServerSelectionWindow = qms::ServerSelectionWindow;
QM_REFLECT(QmServerSelectionWindow) {
    using W = qms::ServerSelectionWindow;
    engine::reflect::Type<W>("ServerSelectionWindow")
        .Base<qms::SignInWindowBase>()
        .Field("minCheckPing", &W::minCheckPing)
        .Method("Continue", &W::Continue);
}

namespace quelmark::menus {
void RegisterSignInWindowTypes() {
    frontend::RegisterWindowManagerTypes();
    QmReflect_QmSignInWindowBase();
    QmReflect_QmTestingAgreementWindow();
    QmReflect_QmTermsAndAgreementsWindow();
    QmReflect_QmUsernameWindow();
    QmReflect_QmAuthenticationWindowEntity();
    QmReflect_QmLogoutWindowEntity();
    QmReflect_QmServerSelectionWindow();
}
}  // namespace quelmark::menus
