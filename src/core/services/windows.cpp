#include "core/services/windows.hpp"

#include "engine/application.hpp"
#include "engine/player_prefs.hpp"
#include "engine/render/window_services.hpp"
#include "engine/services.hpp"

namespace quelmark {

void WindowEntity::Record(std::string action, std::string text, bool flag) const {
    if (WindowManager* m = WindowManager::instance()) m->Log(windowName(), std::move(action), std::move(text), flag);
}

void WindowEntity::Show(bool blocking) {
    shown_ = true;
    blocking_ = blocking;
    Record("Show", {}, blocking);
}

void WindowEntity::Close() {
    if (!shown_) return;
    shown_ = false;
    Record("Close");
    onCloseWindowEvent.InvokeGuarded();
    // A remembered window waits hidden for its next use; the others go.
    if (!cached_) {
        closing_ = true;
        engine::Destroy(&gameObject());
    }
}

WaitingWindowEntity* WaitingWindowEntity::SetWaitingForText(const std::string& text) {
    text_ = text;
    Record("SetText", text);
    return this;
}

void WaitingWindowEntity::Show(bool blocking) {
    textLineVisible_ = !text_.empty();
    WindowEntity::Show(blocking);
}

void PlayFabErrorWindow::SetDescription(const std::string& description, bool isServerError) {
    description_ = description;
    isServerError_ = isServerError;
    shownText_ = isServerError ? kServerErrorText : description;
    copyButtonText_ = "Copy";
    Record("SetDescription", description, isServerError);
}

void PlayFabErrorWindow::Copy() {
    engine::Clipboard::SetText(description_);
    copyButtonText_ = "Copied!";
    Record("Copy", description_);
}

namespace {
// The blocking waiting window of an account call.
void ShowAccountWaitingWindow() {
    if (WaitingWindowEntity* w = WindowManager::SetupWindow<WaitingWindowEntity>(true, true))
        w->SetWaitingForText("")->Show(true);
}

IAccountWindowBackend* AccountBackend(const char* window) {
    IAccountWindowBackend* backend = engine::GetService<IAccountWindowBackend>();
    if (!backend) engine::Debug::LogErrorf("({}) No backend to send the answer to", window);
    return backend;
}

// The answer of an account call; the window may be gone by then.
IAccountWindowBackend::Done AccountDone(WindowEntity* window, bool* pending, const char* name) {
    engine::Ref<WindowEntity> ref(window);
    return [ref, pending, name](bool ok, const std::string& error) {
        WindowManager::CloseWindow<WaitingWindowEntity>();
        WindowEntity* w = ref.get();
        if (!w) return;
        *pending = false;
        if (ok) {
            w->Close();
        } else {
            engine::Debug::LogErrorf("({}) {}", name, error);
        }
    };
}
}  // namespace

void TermsAndAgreementsWindow::Accept() {
    if (pending_ || !shown()) return;
    Record("Accept");
    IAccountWindowBackend* backend = AccountBackend(kWindowName);
    if (!backend) return;
    pending_ = true;
    ShowAccountWaitingWindow();
    backend->UpdateUserData(kTermsKey, "true", AccountDone(this, &pending_, kWindowName));
}

void TermsAndAgreementsWindow::Decline() {
    if (!shown()) return;
    Record("Decline");
    engine::PlayerPrefs::DeleteKey(AuthenticationInfo::kPreferenceKey);
    engine::PlayerPrefs::Save();
    engine::Application::Quit();
}

void UsernameWindow::Confirm(const std::string& typedName) {
    if (pending_ || !shown()) return;
    Record("Confirm", typedName);
    if (typedName.empty()) {
        engine::Debug::LogWarning("(UsernameWindow) The name is empty");
        return;
    }
    IAccountWindowBackend* backend = AccountBackend(kWindowName);
    if (!backend) return;
    pending_ = true;
    ShowAccountWaitingWindow();
    backend->ChangeTitleUsername(typedName, AccountDone(this, &pending_, kWindowName));
}

void AuthenticationWindowEntity::SpawnPlatformButtons(
    const std::map<OperatingSystemType, std::vector<IdentityPtr>>& buttons) {
    buttons_.clear();
    auto it = buttons.find(PlatformHandler::operatingSystemType());
    if (it == buttons.end()) return;
    for (const IdentityPtr& identity : it->second) {
        if (!identity) continue;
        buttons_.push_back(identity);
        Record("SpawnButton", identity->name);
    }
}

engine::Delegate<AuthenticationInfo, LoginResult> AuthenticationWindowEntity::Listener() {
    return engine::Delegate<AuthenticationInfo, LoginResult>::Bind<&AuthenticationWindowEntity::OnAuthenticated>(this);
}

void AuthenticationWindowEntity::Show(bool blocking) {
    TempAuthenticateComplete::AddGlobalListener(Listener());
    WindowEntity::Show(blocking);
}

void AuthenticationWindowEntity::OnDisable() { TempAuthenticateComplete::RemoveGlobalListener(Listener()); }

void AuthenticationWindowEntity::OnAuthenticated(const AuthenticationInfo&, const LoginResult& result) {
    if (!shown()) return;
    TempAuthenticateComplete::RemoveGlobalListener(Listener());
    if (result.NewlyCreated)
        onCloseWindowEventWithNewAccount.InvokeGuarded();
    else
        onCloseWindowEventAlreadyCreatedAccount.InvokeGuarded();
    WindowManager::CloseWindow<WaitingWindowEntity>();
    onCloseWindowEventWithNewAccount.RemoveAllListeners();
    onCloseWindowEventAlreadyCreatedAccount.RemoveAllListeners();
    Close();
}

void LogoutWindowEntity::Confirm() {
    if (!shown()) return;
    Record("Confirm");
    engine::PlayerPrefs::DeleteKey(AuthenticationInfo::kPreferenceKey);
    engine::PlayerPrefs::Save();
    for (auto& o : restartObjects)
        if (engine::GameObject* go = o.get()) go->SetActive(true);
    restartShown_ = true;
}

const std::vector<WindowEvent>& WindowManager::history() {
    static const std::vector<WindowEvent> none;
    return hasInstance() ? instance()->history_ : none;
}

namespace {
// The history keeps the latest calls only: at this many the oldest quarter goes, so a long run
// of the stand-in keeps a bounded record.
constexpr size_t kHistoryLimit = size_t{1} << 16;
}  // namespace

void WindowManager::Log(std::string window, std::string action, std::string text, bool flag) {
    if (history_.size() >= kHistoryLimit)
        history_.erase(history_.begin(), history_.begin() + static_cast<std::ptrdiff_t>(kHistoryLimit / 4));
    history_.push_back({std::move(window), std::move(action), std::move(text), flag});
}

WindowEntity* WindowManager::Existing(std::type_index type) {
    for (Entry& e : windows_)
        if (e.type == type && e.window && !e.window->closing_) return e.window.get();
    return nullptr;
}

WindowEntity* WindowManager::OldestShown(std::type_index type) {
    for (Entry& e : windows_)
        if (e.type == type && e.window && e.window->shown()) return e.window.get();
    return nullptr;
}

std::vector<WindowEntity*> WindowManager::All(std::type_index type) {
    std::vector<WindowEntity*> out;
    for (Entry& e : windows_)
        if (e.type == type && e.window && !e.window->closing_) out.push_back(e.window.get());
    return out;
}

void WindowManager::Adopt(std::type_index type, WindowEntity* window, bool cache) {
    std::erase_if(windows_, [](const Entry& e) { return !e.window; });
    window->cached_ = cache;
    windows_.push_back({type, engine::Ref<WindowEntity>(window)});
    Log(window->windowName(), "Setup");
}

}  // namespace quelmark
