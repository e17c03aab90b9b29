/*
 * Runs the windows a player passes through while signing in, choosing a server, logging out or
 * joining a room by code, and the service that opens and presses them for other layers. Account
 * windows send one call at a time and close when it succeeds; the server list fills itself from
 * ping answers. Answers can arrive after a window is gone, so callbacks hold a Ref and test it
 * before touching the window. Windows can also be reused, so showing and closing reset listeners,
 * rows and input. The end registers the types, fields and button methods with the reflection
 * system.
 */
#include "menus/windows/sign_in_windows.hpp"

#include "backend/backend_settings.hpp"
#include "core/audio/fmod_extensions.hpp"
#include "core/pooling.hpp"
#include "engine/application.hpp"
#include "engine/log.hpp"
#include "engine/player_prefs.hpp"
#include "engine/prefab.hpp"
#include "engine/reflect.hpp"
#include "engine/transform.hpp"
#include "menus/windows/common_windows.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark::menus {

using frontend::WindowManager;

// The blocking argument is ignored: windows that show themselves through this base are never
// blocking, whatever the caller asks for.
IWindow* SignInWindowBase::Show(bool) { return WindowEntity::Show(false); }

bool SignInWindowBase::shown() const { return gameObject().activeSelf(); }

// Stays silent when there is no window manager or it names no click event. The instance is asked
// for only after hasInstance, so a click does not request a manager that is not there.
void SignInWindowBase::PlayWindowClick() {
    if (!WindowManager::hasInstance()) return;
    WindowManager* m = WindowManager::instance();
    if (!m || m->windowUiClick.empty()) return;
    GlobalFmodEvent click;
    click.eventPath = m->windowUiClick;
    FmodExtensions::PlayOneShot(click, engine::Vector3{0, 0, 0});
}

void SignInWindowBase::OpenPage(const std::string& address) {
    if (!address.empty()) engine::Application::OpenURL(address);
}

// ---------------------------------------------------------------- notice

void TestingAgreementWindow::IUnderstand() {
    // A press that arrives once the window is hidden is ignored, so it neither clicks nor closes a
    // second time.
    if (!shown()) return;
    PlayWindowClick();
    Close(false);
}

void TestingAgreementWindow::DiscordLink() { OpenPage(backend::BackendSettings::Load()->chatInvitationUrl); }

// ---------------------------------------------------------------- account windows

namespace {
// The answer of an account call: settles the window's pending call, closes it on success and
// logs a failure; the window may be gone by then.
IAccountWindowBackend::Done AccountDone(SignInWindowBase* window, const char* name, std::function<void()> settle) {
    // The callback keeps a Ref instead of the raw pointer, since the window may be destroyed
    // before the answer. It stores name as a bare pointer, so callers must pass text that outlives
    // the call, such as kWindowName.
    engine::Ref<SignInWindowBase> ref(window);
    return [ref, name, settle = std::move(settle)](bool ok, const std::string& error) {
        SignInWindowBase* w = ref.get();
        if (!w) return;
        // Settled before Close, so the window is no longer pending when it closes; after a failure
        // it stays open and can be pressed again.
        settle();
        if (ok)
            w->Close(false);
        else
            engine::Debug::LogErrorf("({}) {}", name, error);
    };
}
}  // namespace

// Sends the acceptance once: pending_ blocks further presses until the answer settles it. The
// window itself is closed by the AccountDone callback, not here.
void TermsAndAgreementsWindow::Accept() {
    if (pending_ || !shown()) return;
    engine::Ref<TermsAndAgreementsWindow> self(this);
    // Set first: the answer may come at once.
    pending_ = true;
    // A false return means that the call was not started, so pending_ is taken back here;
    // otherwise the window would refuse every later press.
    if (!account_steps::AcceptTerms(AccountDone(this, kWindowName, [self] {
            if (TermsAndAgreementsWindow* w = self.get()) w->pending_ = false;
        })))
        pending_ = false;
    PlayWindowClick();
}

void TermsAndAgreementsWindow::OpenTermsOfService() { OpenPage(backend::BackendSettings::Load()->termsOfServiceUrl); }

void TermsAndAgreementsWindow::OpenPrivacyPolicy() { OpenPage(backend::BackendSettings::Load()->privacyPolicyUrl); }

void TermsAndAgreementsWindow::Decline() {
    if (!shown()) return;
    // The stored sign-in is forgotten before quitting, so declining does not leave it behind for
    // the next start.
    account_steps::ForgetSignIn();
    engine::Application::Quit();
}

// Sends the typed name and keeps the window open until the backend accepts it. As with the terms,
// pending_ is set before the call because the answer may come at once, and is reset here if
// nothing was sent.
void UsernameWindow::Confirm(const std::string& typedName) {
    if (pending_ || !shown()) return;
    engine::Ref<UsernameWindow> self(this);
    pending_ = true;
    // The name goes as typed: the backend decides what it accepts.
    const bool sent = account_steps::ChangeName(typedName, [self](bool ok, const std::string& error) {
        UsernameWindow* w = self.get();
        if (!w) return;
        w->pending_ = false;
        // The error line follows each answer: it appears on a rejection and is hidden again on
        // success, before the window closes. A window without that line still works.
        if (engine::GameObject* line = w->usernameErrorMessage.get()) line->SetActive(!ok);
        if (ok)
            w->Close(false);
        else
            engine::Debug::LogWarningf("({}) The name was rejected: {}", kWindowName, error);
    });
    if (!sent) pending_ = false;
}

bool UsernameWindow::errorShown() const {
    const engine::GameObject* line = usernameErrorMessage.get();
    return line && line->activeSelf();
}

// The button's entry point: it reads the input field and hands the text to Confirm. A missing
// field counts as an empty name, which is still sent.
void UsernameWindow::AuthenticateUsername() {
    engine::InputField* input = usernameInput.get();
    Confirm(input ? input->text() : std::string());
}

// ---------------------------------------------------------------- sign-in

void AuthenticationWindowEntity::SpawnPlatformButtons(
    const std::map<OperatingSystemType, std::vector<IdentityPtr>>& buttons) {
    // Only the buttons of the running operating system are used; a platform without an entry in
    // the map leaves buttons_ empty.
    buttons_.clear();
    auto it = buttons.find(PlatformHandler::operatingSystemType());
    if (it == buttons.end()) return;
    engine::RectTransform* list = authenticationPlatformsList.get();
    for (const IdentityPtr& identity : it->second) {
        if (!identity) continue;
        buttons_.push_back(identity);
        // Buttons without a template stay data (the tests' identities).
        if (!identity->addressablePath || identity->addressablePath->empty()) continue;
        // The pooled button is parented to the platform list when there is one. A null result
        // skips only this button, while its identity stays in buttons_.
        Entity* button = PoolingManager::GetFromPool(identity, true, false, std::nullopt, false,
                                                     list ? &list->gameObject().transform() : nullptr);
        if (!button) continue;
        button->gameObject().SetActive(true);
        authenticationOptions.emplace_back(button);
    }
}

IWindow* AuthenticationWindowEntity::UsePopupInfo(const WindowInfo&) {
    // This window is filled by SpawnPlatformButtons and its two events instead. The result is
    // null, so callers must not chain Show onto it.
    engine::Debug::LogErrorf("({}) UsePopupInfo is not offered by this window", kWindowName);
    return nullptr;
}

// Builds the same binding each time, which is what lets RemoveGlobalListener find the listener
// that an earlier call added.
engine::Delegate<AuthenticationInfo, LoginResult> AuthenticationWindowEntity::Listener() {
    return engine::Delegate<AuthenticationInfo, LoginResult>::Bind<&AuthenticationWindowEntity::OnAuthenticated>(this);
}

IWindow* AuthenticationWindowEntity::Show(bool blocking) {
    // Removing before adding keeps a single registration when the window is shown twice, so one
    // sign-in is not handled two times.
    TempAuthenticateComplete::RemoveGlobalListener(Listener());
    TempAuthenticateComplete::AddGlobalListener(Listener());
    return SignInWindowBase::Show(blocking);
}

// The listener is global, so it must also go when the window is disabled without a sign-in;
// otherwise it would still point at this window.
void AuthenticationWindowEntity::OnDisable() {
    TempAuthenticateComplete::RemoveGlobalListener(Listener());
    SignInWindowBase::OnDisable();
}

// Ends the sign-in: stops listening, runs the event for a new or an existing account, closes the
// waiting window, then closes itself. A result that arrives while the window is hidden is ignored.
void AuthenticationWindowEntity::OnAuthenticated(const AuthenticationInfo&, const LoginResult& result) {
    if (!shown()) return;
    TempAuthenticateComplete::RemoveGlobalListener(Listener());
    engine::Ref<AuthenticationWindowEntity> self(this);
    if (result.NewlyCreated)
        onCloseWindowEventWithNewAccount.InvokeGuarded();
    else
        onCloseWindowEventAlreadyCreatedAccount.InvokeGuarded();
    if (IPopupWindows* popups = PopupWindows()) popups->CloseWaitingWindow();
    // The handlers above run outside code that may destroy this window, so the members are touched
    // again only if it still lives.
    if (!self) return;
    // Both events are emptied, not just the one that ran, so handlers from this sign-in do not run
    // again if the window is shown later.
    onCloseWindowEventWithNewAccount.RemoveAllListeners();
    onCloseWindowEventAlreadyCreatedAccount.RemoveAllListeners();
    Close(false);
}

// ---------------------------------------------------------------- logout

void LogoutWindowEntity::Confirm() {
    // With no stored sign-in there is nothing to forget and the window just closes. Otherwise the
    // sign-in is forgotten and the window stays open, swapping its buttons for the restart
    // objects.
    if (!shown()) return;
    if (!engine::PlayerPrefs::HasKey(AuthenticationInfo::kPreferenceKey)) {
        Close(false);
        return;
    }
    account_steps::ForgetSignIn();
    for (auto& o : restartObjects)
        if (engine::GameObject* go = o.get()) go->SetActive(true);
    if (engine::GameObject* go = theButtons.get()) go->SetActive(false);
    restartShown_ = true;
}

void LogoutWindowEntity::QuitApp() { engine::Application::Quit(); }

void LogoutWindowEntity::Cancel() {
    if (shown()) Close(false);
}

// ---------------------------------------------------------------- server list

namespace {
// The backend's handler while it lives (never made here).
backend::ServerSelectionHandler* Source() {
    return backend::ServerSelectionHandler::hasInstance() ? backend::ServerSelectionHandler::instance() : nullptr;
}
}  // namespace

// Fills a row and the texts it has. A ping of 42 for a server named East gives the text "42ms -
// East"; without a ping a dash takes the place of the number.
void ServerWindowObjects::SetData(size_t entry, const std::string& name, std::optional<int32_t> pingMs) {
    entryIndex = entry;
    serverName = name;
    const std::string ping = pingMs ? std::to_string(*pingMs) + "ms" : std::string("\u2014");
    text = ping + " - " + name;
    if (engine::Text* t = nameText.get()) t->text = name;
    if (engine::Text* t = pingText.get()) t->text = ping;
}

// The row passes on its index into the window's entries, not its place in the list, because rows
// are added in the order in which answers arrive.
void ServerWindowObjects::OnClick() const {
    if (ServerSelectionWindow* w = window.get()) w->Choose(entryIndex);
}

IWindow* ServerSelectionWindow::Show(bool blocking) {
    // A window taken from the pool again starts afresh.
    rows_.clear();
    lowestPing = kNoPingYet;
    // Only children that carry a row component are destroyed, so other objects placed under the
    // content stay.
    if (engine::RectTransform* parent = content.get())
        for (engine::Transform* child : parent->gameObject().transform().children())
            if (child->gameObject().GetComponent<ServerWindowObjects>()) engine::Destroy(&child->gameObject());
    backend::ServerSelectionHandler* source = Source();
    entries_ = source ? source->ServerEntries() : std::vector<backend::ServerListEntry>{};
    // Sized with entries_ and before the first ping is sent, because an answer may come at once
    // and OnPing indexes both by the same number.
    answered_.assign(entries_.size(), false);
    if (!source) engine::Debug::LogError("(ServerSelectionWindow) No server list is available");
    for (size_t i = 0; i < entries_.size(); ++i) {
        // Test servers are neither pinged nor listed, but they keep their index. With a test entry
        // in the middle of three, the rows stand for entries 0 and 2.
        if (entries_[i].isTest) continue;
        engine::Debug::Logf("{} - {}", entries_[i].name, entries_[i].address);
        engine::Ref<ServerSelectionWindow> self(this);
        // The window may be gone when the answer comes.
        source->PingServer(entries_[i].address, [self, i](int32_t ms) {
            if (ServerSelectionWindow* w = self.get()) w->OnPing(i, ms);
        });
    }
    IWindow* shownWindow = SignInWindowBase::Show(blocking);
    // A timer left from an earlier showing is stopped first, so it cannot add rows for silent
    // servers before the new wait is over.
    StopRoutine(silent_);
    silent_ = StartRoutine(SilentServers());
    return shownWindow;
}

// After the wait, each server that has not answered gets a row without a ping, so it can still be
// chosen. The wait is in real time, so a changed game time scale does not affect it.
engine::Routine ServerSelectionWindow::SilentServers() {
    co_await engine::WaitSecondsRealtime{kSilentServerSeconds};
    for (size_t i = 0; i < entries_.size(); ++i)
        if (!entries_[i].isTest && !answered_[i]) AddRow(i, std::nullopt);
}

void ServerSelectionWindow::OnPing(size_t entryIndex, int32_t ms) {
    // The first answer counts. This also drops a ping that arrives after SilentServers has already
    // listed the server, which would otherwise give it a second row.
    if (entryIndex >= entries_.size() || answered_[entryIndex]) return;
    // Chooses the fastest server so far, within minCheckPing. With a limit of 100 and answers of
    // 150, 80, 90 and 60, the first is over the limit, 80 is chosen, 90 is not lower and 60 takes
    // over; all four get a row. This choice is not saved to the preferences.
    if (ms < lowestPing && ms <= minCheckPing) {
        lowestPing = ms;
        if (backend::ServerSelectionHandler* source = Source()) source->ChooseServer(entryIndex);
    }
    AddRow(entryIndex, ms);
}

// Marks the entry as answered and appends its row. It indexes without checking, so entryIndex must
// be below entries_.size(), as both callers ensure.
void ServerSelectionWindow::AddRow(size_t entryIndex, std::optional<int32_t> ms) {
    answered_[entryIndex] = true;
    ServerWindowObjects* row = nullptr;
    engine::GameObject* made = nullptr;
    if (engine::GameObject* prefab = serverObjectPrefab.get()) {
        engine::RectTransform* parent = content.get();
        made = engine::Instantiate(prefab, parent ? &parent->gameObject().transform() : &gameObject().transform());
        made->SetActive(true);
        row = made->GetComponent<ServerWindowObjects>();
    }
    // Without a prefab, or with one that lacks the row component, the row is added to the window's
    // own object, so ClickRow and Continue still have something to press. The unusable copy is
    // destroyed.
    if (!row) {
        if (made) engine::Destroy(made);
        row = gameObject().AddComponent<ServerWindowObjects>();
    }
    row->window = engine::Ref<ServerSelectionWindow>(this);
    row->SetData(entryIndex, entries_[entryIndex].name, ms);
    rows_.emplace_back(row);
}

// A choice by click also stores the server, by name and not by index, and closes the window. The
// name is stored even if the handler has gone.
void ServerSelectionWindow::Choose(size_t entryIndex) {
    if (entryIndex >= entries_.size()) return;
    if (backend::ServerSelectionHandler* source = Source()) source->ChooseServer(entryIndex);
    engine::PlayerPrefs::SetString(kPreferenceKey, entries_[entryIndex].name);
    engine::PlayerPrefs::Save();
    Close(false);
}

// Returns false when the row does not exist or has been destroyed, which Continue and Press use to
// tell whether a server was chosen.
bool ServerSelectionWindow::ClickRow(size_t i) {
    if (i >= rows_.size() || !rows_[i]) return false;
    rows_[i]->OnClick();
    return true;
}

void ServerSelectionWindow::Continue() {
    // Continue counts as a click on the first row, whose Choose already closes the window; only
    // without a usable row does it close here, with nothing chosen.
    if (!shown() || ClickRow(0)) return;
    Close(false);
}

// ---------------------------------------------------------------- join room

IWindow* JoinRoomWindow::Show(bool blocking) {
    IWindow* shownWindow = WindowEntity::Show(false);
    (void)blocking;
    // The flag keeps a second Show from registering twice. The window must listen while shown,
    // since OnFoundCustomMatch is what closes it once a match is found.
    if (!listening_) {
        StormvaleNetwork::AddNetworkListener(static_cast<INetworkMessageListener*>(this));
        listening_ = true;
    }
    return shownWindow;
}

// Called from both Close and OnDisable, in whichever order they come; the flag turns the second
// call into a no-op.
void JoinRoomWindow::StopListening() {
    if (!listening_) return;
    StormvaleNetwork::RemoveNetworkListener(static_cast<INetworkMessageListener*>(this));
    listening_ = false;
}

void JoinRoomWindow::JoinRoom() {
    // The waiting window goes up before the join request. If nothing closes it first, it changes
    // its text after kFindSeconds and then closes itself.
    if (auto* waiting = WindowManager::SetupWindow<WaitingWindowEntity>(true, true)) {
        waiting->SetWaitingForText("Joining match...");
        waiting->SetAutoClose(kFindSeconds, "Couldn't find match");
        waiting->Show(false);
    }
    engine::InputField* input = roomIDInput.get();
    // The code goes as typed; the lobby decides.
    if (!StormvaleNetwork::hasInstance()) return;
    if (StormvaleNetwork* network = StormvaleNetwork::instance()) network->JoinMatch(input ? input->text() : std::string());
}

void JoinRoomWindow::OnFoundCustomMatch() { Close(false); }

void JoinRoomWindow::Close(bool destroy) {
    StopListening();
    // The code is emptied so that a reused window does not show the previous one.
    if (engine::InputField* input = roomIDInput.get()) input->SetText("");
    WindowEntity::Close(destroy);
}

void JoinRoomWindow::OnDisable() {
    StopListening();
    WindowEntity::OnDisable();
}

// ---------------------------------------------------------------- the backend's face

namespace {
// Finds the first visible window of a kind among those opened, dropping destroyed ones on the way.
// The result is null for a kind never opened, when none is visible, or when the window found is
// not a W.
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

// Opens any window but the sign-in one, which needs an identity and buttons and so goes through
// OpenSignIn. Returns false if no window could be set up.
bool MenuSignInWindows::Open(SignInWindowKind kind, std::function<void()> onClosed) {
    if (kind == SignInWindowKind::Authentication) return false;
    auto* w = WindowManager::SetupWindowNamed<SignInWindowBase>(SignInWindowName(kind), false, false);
    if (!w) return false;
    auto& list = opened_[kind];
    std::erase_if(list, [](const engine::Ref<SignInWindowBase>& r) { return !r.alive(); });
    list.emplace_back(w);
    // Added before Show, so a close that follows at once still reaches the caller.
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
    // Listed under its kind like the others, so Shown can find it, although Press does not act on
    // it.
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

// Presses the main button of the visible window of this kind. True mostly means that such a window
// was there, even if it ignored the press because a call was pending; for the server list it means
// that a row was clicked. The text is used only for the username.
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
// The alias gives the macro a plain name to build its function name from, as a qualified name
// could not be part of an identifier. The functions it defines are called at the end.
QM_REFLECT(QmSignInWindowBase) {
    engine::reflect::Type<qms::SignInWindowBase>("SignInWindowBase").Base<quelmark::frontend::WindowEntityBase>();
}
using QmTestingAgreementWindow = qms::TestingAgreementWindow;
QM_REFLECT(QmTestingAgreementWindow) {
    using W = qms::TestingAgreementWindow;
    engine::reflect::Type<W>("TestingAgreementWindow")
        .Base<qms::SignInWindowBase>()
        .Method("IUnderstand", &W::IUnderstand)
        .Method("DiscordLink", &W::DiscordLink);
}
using QmTermsAndAgreementsWindow = qms::TermsAndAgreementsWindow;
QM_REFLECT(QmTermsAndAgreementsWindow) {
    using W = qms::TermsAndAgreementsWindow;
    // The registered names AcceptAll and DeclinedAll differ from the C++ methods they bind, so
    // renaming a method must leave these strings alone.
    engine::reflect::Type<W>("TermsAndAgreementsWindow")
        .Base<qms::SignInWindowBase>()
        .Method("AcceptAll", &W::Accept)
        .Method("DeclinedAll", &W::Decline)
        .Method("OpenTermsOfService", &W::OpenTermsOfService)
        .Method("OpenPrivacyPolicy", &W::OpenPrivacyPolicy);
}
using QmUsernameWindow = qms::UsernameWindow;
QM_REFLECT(QmUsernameWindow) {
    using W = qms::UsernameWindow;
    engine::reflect::Type<W>("UsernameWindow")
        .Base<qms::SignInWindowBase>()
        .Field("usernameInput", &W::usernameInput)
        .Field("usernameErrorMessage", &W::usernameErrorMessage)
        .Method("AuthenticateUsername", &W::AuthenticateUsername);
}
using QmAuthenticationWindowEntity = qms::AuthenticationWindowEntity;
QM_REFLECT(QmAuthenticationWindowEntity) {
    using W = qms::AuthenticationWindowEntity;
    engine::reflect::Type<W>("AuthenticationWindowEntity")
        .Base<qms::SignInWindowBase>()
        .Field("authenticationPlatformsList", &W::authenticationPlatformsList);
}
using QmLogoutWindowEntity = qms::LogoutWindowEntity;
QM_REFLECT(QmLogoutWindowEntity) {
    using W = qms::LogoutWindowEntity;
    engine::reflect::Type<W>("LogoutWindowEntity")
        .Base<qms::SignInWindowBase>()
        .Field("restartObjects", &W::restartObjects)
        .Field("theButtons", &W::theButtons)
        .Method("Confirm", &W::Confirm)
        .Method("Cancel", &W::Cancel)
        .Method("QuitApp", &W::QuitApp);
}
using QmServerSelectionWindow = qms::ServerSelectionWindow;
QM_REFLECT(QmServerSelectionWindow) {
    using W = qms::ServerSelectionWindow;
    engine::reflect::Type<W>("ServerSelectionWindow")
        .Base<qms::SignInWindowBase>()
        .Field("minCheckPing", &W::minCheckPing)
        .Field("content", &W::content)
        .Field("serverObjectPrefab", &W::serverObjectPrefab)
        .Method("Continue", &W::Continue);
}
using QmServerWindowObjects = qms::ServerWindowObjects;
QM_REFLECT(QmServerWindowObjects) {
    using R = qms::ServerWindowObjects;
    engine::reflect::Type<R>("ServerWindowObjects")
        .Base<engine::Component>()
        .Field("nameText", &R::nameText)
        .Field("pingText", &R::pingText)
        .Method("OnClick", &R::OnClick);
}
using QmJoinRoomWindow = qms::JoinRoomWindow;
QM_REFLECT(QmJoinRoomWindow) {
    using W = qms::JoinRoomWindow;
    // Based directly on the window base, as this window does not share the sign-in windows'
    // helpers.
    engine::reflect::Type<W>("JoinRoomWindow")
        .Base<quelmark::frontend::WindowEntityBase>()
        .Field("roomIDInput", &W::roomIDInput)
        .Field("joinRoomButton", &W::joinRoomButton)
        .Method("JoinRoom", &W::JoinRoom);
}

namespace quelmark::menus {
void RegisterSignInWindowTypes() {
    // The window manager's types come first and SignInWindowBase next, so each base is registered
    // before the types that name it. A new window needs its call added here as well as its
    // reflection block.
    frontend::RegisterWindowManagerTypes();
    QmReflect_QmSignInWindowBase();
    QmReflect_QmTestingAgreementWindow();
    QmReflect_QmTermsAndAgreementsWindow();
    QmReflect_QmUsernameWindow();
    QmReflect_QmAuthenticationWindowEntity();
    QmReflect_QmLogoutWindowEntity();
    QmReflect_QmServerSelectionWindow();
    QmReflect_QmServerWindowObjects();
    QmReflect_QmJoinRoomWindow();
}
}  // namespace quelmark::menus
