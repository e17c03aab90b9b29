/*
 * Drives the sign-in screen as a chain of callbacks, where each step opens a window or sends a
 * request and names the step that follows. Awake resolves assets and subscribes to the global
 * events, and Start settles the offline option. The start button or a RequestLogin event then
 * enters SignInForPlatform, and OnBackendReady picks the route once the backend answers. The
 * routes share authInfo and loginResult: these must be filled before SaveAuthAndOpenTutorial
 * writes them out and HandleAuthenticationPlayFab reads them. Callbacks that may arrive late hold
 * an engine::Ref and do nothing once the screen is gone.
 */
#include "backend/login_handler.hpp"

#include "backend/backend_service.hpp"
#include "backend/backend_settings.hpp"
#include "backend/inventory_records.hpp"
#include "backend/network_api_manager.hpp"
#include "backend/sign_in_providers.hpp"
#include "core/developer_build.hpp"
#include "core/dynamic_settings.hpp"
#include "core/login_boot.hpp"
#include "core/services/windows.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/player_prefs.hpp"
#include "engine/reflect.hpp"
#include "engine/ui.hpp"
#include "engine/ui_controls.hpp"

namespace engine::reflect {
// The header declares both specialisations so that code registering such map fields picks them
// over the general codec. Their bodies stay here, outside the header.
template <>
Codec CodecFor<std::map<quelmark::AuthenticationPlatform, std::string>>() {
    return quelmark::EnumTableCodec<quelmark::AuthenticationPlatform, std::string>();
}
template <>
Codec CodecFor<std::map<quelmark::OperatingSystemType, std::vector<engine::AssetReference>>>() {
    return quelmark::EnumTableCodec<quelmark::OperatingSystemType, std::vector<engine::AssetReference>>();
}
}  // namespace engine::reflect

namespace quelmark::backend {

namespace {
// Gives null for an empty address. The button lists in Awake skip null results, so an unset entry
// in the data adds no button.
IdentityPtr LoadIdentity(const engine::AssetReference& ref) {
    if (ref.empty()) return nullptr;
    return engine::LoadAssetNow<IdentityType>(ref.address);
}

// Awake adds and OnDestroy removes through the same helper, so both name the same object and
// method. It binds SignInForPlatform, not OnSignInClicked, because a repeated sign-in must get
// past the isLocked latch.
engine::Delegate<> RequestLoginListener(LoginHandler* h) {
    return engine::Delegate<>::Bind<&LoginHandler::SignInForPlatform>(h);
}
engine::Delegate<AuthenticationInfo, LoginResult> CompleteListener(LoginHandler* h) {
    return engine::Delegate<AuthenticationInfo, LoginResult>::Bind<&LoginHandler::OnAuthenticationComplete>(h);
}

// Whether a backend service is configured; without one the game plays offline. An address the
// service refused (logged when it was made) leaves the unavailable service installed: that is
// no backend either, so the screen starts offline instead of offering sign-ins that all fail.
bool BackendConfigured() {
    // An empty address settles the answer before the service is looked up.
    if (BackendSettings::Load()->backendAddress.empty()) return false;
    return dynamic_cast<UnavailableBackendService*>(engine::GetService<IBackendService>()) == nullptr;
}
}  // namespace

// ---------------------------------------------------------------- life

void LoginHandler::Awake() {
    // Subscribed here and released in OnDestroy. The delegates hold the bare object pointer, so
    // the two must stay paired.
    RequestLogin::AddGlobalListener(RequestLoginListener(this));
    TempAuthenticateComplete::AddGlobalListener(CompleteListener(this));

    // A package that is already assigned wins over the address in the data.
    if (!scenes && !scenesAsset.empty()) {
        RegisterSceneLoadingTypes();
        scenes = engine::LoadAssetNow<PackagedLevel>(scenesAsset.address);
    }
    if (!authenticationIdentityType) authenticationIdentityType = LoadIdentity(authenticationIdentityAsset);
    // A system whose list is already filled keeps it. Otherwise the addresses are loaded in order:
    // {A, empty, B} gives the two identities A and B, provided both load.
    for (const auto& [os, refs] : authenticationLoginIdentityAssets) {
        auto& list = authenticationLoginIdentities[os];
        if (!list.empty()) continue;
        for (const engine::AssetReference& ref : refs)
            if (IdentityPtr identity = LoadIdentity(ref)) list.push_back(std::move(identity));
    }
#ifdef QM_DEVELOPER_BUILD
    // Must run after the loop above. If these buttons went in first, the list would no longer be
    // empty and the regular buttons of that system would be skipped.
    for (const auto& [os, refs] : developerLoginIdentityAssets)
        for (const engine::AssetReference& ref : refs)
            if (IdentityPtr identity = LoadIdentity(ref)) authenticationLoginIdentities[os].push_back(std::move(identity));
#endif
    // The registrar is an interface and not a component type, so the components of this object are
    // tested one by one and the first match is kept. It is stored as a plain component, and
    // OpenTermsAndAgreements casts it back.
    if (!firebaseTokenReceiver)
        for (engine::Component* c : GetComponents<engine::Component>())
            if (dynamic_cast<IPushNotificationRegistrar*>(c)) {
                firebaseTokenReceiver = engine::Ref<engine::Component>(c);
                break;
            }
    if (!dynamicSettings)
        if (DynamicSettings* d = GetComponent<DynamicSettings>()) dynamicSettings = engine::Ref<engine::Component>(d);

    // Opened without a continuation: closing this window starts no further step.
    if (ISignInWindows* windows = SignInWindows()) windows->Open(SignInWindowKind::TestingAgreement, nullptr);
    if (engine::GameObject* go = startGameobject.get())
        if (auto* button = go->GetComponent<engine::Button>())
            button->onClick.AddListener(engine::Delegate<>::Bind<&LoginHandler::OnSignInClicked>(this));
}

// Settles the offline option in three cases. Without a backend isOffline is forced to true and the
// option is left as it is. With a backend but no offline marker the option is hidden. With both,
// the option stays and isOffline keeps its value.
void LoginHandler::Start() {
    if (!BackendConfigured()) {
        // Offline by default: no backend service can be reached, so the offline option is the
        // way in, marker or not.
        isOffline = true;
    } else if (!engine::PlayerPrefs::HasKey(AuthenticationInfo::kOfflinePreferenceKey)) {
        if (engine::GameObject* go = offlineContainer.get()) go->SetActive(false);
    }
    // Set without notification, so bringing the toggle in line with isOffline does not count as a
    // choice by the player.
    if (engine::GameObject* go = offlineContainer.get())
        if (auto* toggle = go->GetComponentInChildren<engine::Toggle>(true)) toggle->SetIsOnWithoutNotify(isOffline);
    if (engine::GameObject* go = startText.get()) go->SetActive(true);
    engine::Cursor::SetLockState(engine::CursorLockMode::None);
    if (ISignInWindows* windows = SignInWindows()) windows->ForceWindowCanvasUpdate();
}

// Mirrors the subscriptions of Awake. hasInstance is asked first, so that taking down the screen
// does not go on to request a manager when there is none.
void LoginHandler::OnDestroy() {
    RequestLogin::RemoveGlobalListener(RequestLoginListener(this));
    TempAuthenticateComplete::RemoveGlobalListener(CompleteListener(this));
    // While quitting the manager gives no instance.
    if (NetworkAPIManager::hasInstance())
        if (NetworkAPIManager* m = NetworkAPIManager::instance()) m->FadeOutNetworkUI();
}

// ---------------------------------------------------------------- sign-in

void LoginHandler::OnSignInClicked() {
    // A second press while the first sign-in is under way would initialise the backend twice. The
    // flag stops that even if the start object has no button to disable.
    if (isLocked) return;
    isLocked = true;
    if (engine::GameObject* go = startGameobject.get())
        if (auto* button = go->GetComponent<engine::Selectable>()) button->SetInteractable(false);
    SignInForPlatform();
}

void LoginHandler::SignOut() {
    if (ISignInWindows* windows = SignInWindows()) windows->Open(SignInWindowKind::Logout, nullptr);
}

// isOffline is read at this moment, so a change of the option has to come before the start button.
// The reply may arrive after the screen is destroyed, hence the Ref in place of a bare this.
void LoginHandler::SignInForPlatform() {
    NetworkAPIManager* manager = NetworkAPIManager::instance();
    if (!manager) return;
    engine::Ref<LoginHandler> self(this);
    manager->InitalizeServerAndApi(isOffline, [self] {
        if (LoginHandler* h = self.get()) h->OnBackendReady();
    });
}

// Picks the route. Online, a stored Guest sign-in runs automatically, while a stored Offline one
// or none opens the sign-in window. Offline, the marker leads straight into the game, and without
// it the player passes the terms and the user name first.
void LoginHandler::OnBackendReady() {
    if (IPopupWindows* popups = PopupWindows()) popups->CloseWaitingWindow();
    AuthenticationInfo stored;
    const bool remembered = TryGetAuthenticationInfo(AuthenticationInfo::kPreferenceKey, stored);
    if (!isOffline) {
        // A remembered offline sign-in has no provider online: the player signs in afresh.
        if (remembered && stored.signInPlatform != AuthenticationPlatform::Offline)
            StartAutomaticSignIn(stored);
        else
            OpenSignInWindow();
        return;
    }
    // Only the presence of the marker counts here; its text is not read.
    if (engine::PlayerPrefs::HasKey(AuthenticationInfo::kOfflinePreferenceKey)) {
        InvokeStartGame();
        return;
    }
    OpenWindowThen(SignInWindowKind::TermsAndAgreements, &LoginHandler::UsernameWindowOffline);
    // Stands in for what a provider would report. SaveAuthAndOpenTutorial later stores it, so the
    // next online start reads the platform Offline and opens the sign-in window.
    authInfo = AuthenticationInfo{AuthenticationPlatform::Offline, ""};
    loginResult = LoginResult{};
    // Makes HandleAuthenticationPlayFab run "OnPlayerCreated" before "OnPlayerLoggedIn", as for a
    // new online account.
    loginResult.NewlyCreated = true;
}

// Turns the stored platform into a live provider: the platform gives a type name, the registry
// gives the type, and the type adds its component to this object. A gap at any of these steps is
// logged and ends the attempt.
void LoginHandler::StartAutomaticSignIn(const AuthenticationInfo& stored) {
    auto it = platformComponentTypes.find(stored.signInPlatform);
    if (it == platformComponentTypes.end()) {
        engine::Debug::LogErrorf("(LoginHandler) No sign-in provider is set up for the platform {}",
                                 static_cast<int32_t>(stored.signInPlatform));
        return;
    }
    const engine::reflect::TypeInfo* type = engine::reflect::Find(it->second);
    // An unknown name or a type that is no component leaves this null, and the cast below then
    // fails as well.
    engine::Component* component = type && type->isComponent() ? type->AddTo(gameObject()) : nullptr;
    auto* provider = dynamic_cast<IAuthenticationProvider*>(component);
    if (!provider) {
        engine::Debug::LogErrorf("(LoginHandler) '{}' is no sign-in provider component", it->second);
        // The component was already added to the object, so a wrong one is taken off again.
        if (component) engine::Destroy(component);
        return;
    }
    // The listener goes on before the provider starts, so a provider that completes at once is
    // still heard.
    provider->authenticateComplete().AddListener(
        engine::Delegate<AuthenticationInfo, LoginResult>::Bind<&LoginHandler::OnLoginComplete>(this));
    provider->StartAutomaticAuthenticating();
}

// The two callbacks separate new accounts from existing ones. Both show the terms, but only the
// first route asks for a user name.
void LoginHandler::OpenSignInWindow() {
    ISignInWindows* windows = SignInWindows();
    if (!windows) return;
    engine::Ref<LoginHandler> self(this);
    windows->OpenSignIn(
        authenticationIdentityType, authenticationLoginIdentities,
        [self] {
            if (LoginHandler* h = self.get()) h->OpenTermsAndAgreements();
        },
        [self] {
            if (LoginHandler* h = self.get()) h->OpenTermsAndAgreementsForPlayerAlreadyCreated();
        });
}

// Only records the outcome; the window callbacks move the chain on. It has to arrive before
// SaveAuthAndOpenTutorial, which would otherwise store an earlier or default authInfo.
void LoginHandler::OnAuthenticationComplete(const AuthenticationInfo& info, const LoginResult& result) {
    authInfo = info;
    loginResult = result;
}

// The arguments are not kept, as this route skips the saving step and leaves the stored preference
// as it was.
void LoginHandler::OnLoginComplete(const AuthenticationInfo&, const LoginResult&) { InvokeStartGame(); }

// Shared end of the automatic sign-in and of an offline start with the marker. Listeners of
// loginFinished run before the connection is requested.
void LoginHandler::InvokeStartGame() {
    loginFinished.Invoke();
    ConnectToLobbyServer();
}

// The event passes a bare pointer while this object keeps ownership of the package. The pointer is
// null when no package was set or loaded.
void LoginHandler::ConnectToLobbyServer() {
    engine::Ref<LoginHandler> self(this);
    NetworkAPIManager::ConnectToLobbyServer(true, [self] {
        engine::Debug::Log("Entered Game and loading menu");
        if (LoginHandler* h = self.get()) h->startLoadingScenesEvent.Invoke(h->scenes.get());
    });
}

// info is written only on success, so a caller's earlier value survives a failed read.
bool LoginHandler::TryGetAuthenticationInfo(const std::string& key, AuthenticationInfo& info) {
    std::optional<AuthenticationInfo> read = AuthenticationInfo::FromPreference(key);
    if (!read) return false;
    info = *read;
    return true;
}

// ---------------------------------------------------------------- window chains

void LoginHandler::OpenWindowThen(SignInWindowKind window, void (LoginHandler::*next)()) {
    // Without a window service the chain ends here and next is not called.
    ISignInWindows* windows = SignInWindows();
    if (!windows) return;
    engine::Ref<LoginHandler> self(this);
    windows->Open(window, [self, next] {
        if (LoginHandler* h = self.get()) (h->*next)();
    });
}

// Push registration does not wait for the window to close. It belongs to the new-account route;
// the route for existing players leaves it out.
void LoginHandler::OpenTermsAndAgreements() {
    OpenWindowThen(SignInWindowKind::TermsAndAgreements, &LoginHandler::UsernameWindow);
    if (engine::Component* c = firebaseTokenReceiver.get())
        if (auto* registrar = dynamic_cast<IPushNotificationRegistrar*>(c)) registrar->AddPushNotificationToPlayerAccount();
}

void LoginHandler::OpenTermsAndAgreementsForPlayerAlreadyCreated() {
    OpenWindowThen(SignInWindowKind::TermsAndAgreements, &LoginHandler::OpenServerList);
}

void LoginHandler::UsernameWindow() { OpenWindowThen(SignInWindowKind::Username, &LoginHandler::OpenServerList); }

// Skips the server list that the online routes pass through.
void LoginHandler::UsernameWindowOffline() {
    OpenWindowThen(SignInWindowKind::Username, &LoginHandler::SaveAuthAndOpenTutorial);
}

void LoginHandler::OpenServerList() {
    OpenWindowThen(SignInWindowKind::ServerSelection, &LoginHandler::SaveAuthAndOpenTutorial);
}

// Saved to disk before the tutorial begins, so the sign-in is remembered even if the game ends
// during it.
void LoginHandler::SaveAuthAndOpenTutorial() {
    engine::PlayerPrefs::SetString(AuthenticationInfo::kPreferenceKey, authInfo.ToJson());
    engine::PlayerPrefs::Save();
    StartRoutine(StartTutorial());
}

// The account functions must finish before the match load starts, which is why they are awaited in
// sequence behind the waiting window.
engine::Routine LoginHandler::StartTutorial() {
    loginFinished.Invoke();
    if (IPopupWindows* popups = PopupWindows())
        popups->ShowWaitingWindow({.text = "Setting up account...", .duplicateCheck = false});
    co_await HandleAuthenticationPlayFab();
    // Looked up again, since frames may have passed during the wait and the earlier pointer may no
    // longer hold.
    if (IPopupWindows* popups = PopupWindows()) popups->CloseWaitingWindow();
    // A developer start searches its own match once signed in (the sequence does it).
    if (!NetworkAPIManager::startMatchAfterSignIn()) engine::Debug::Log("Loading into Tutorial...");
    co_await NetworkAPIManager::LoadIntoMatch(MatchType::Custom, MatchGameModeType::Tutorial, true, "Tutorial",
                                              "Loading into Tutorial...");
}

namespace {
// Runs one cloud function for the sign-in and waits for its end; a failure is logged.
template <class T>
engine::Routine RunSignInFunction(const char* name) {
    // Shared with both callbacks, so a reply that comes after the routine has been dropped still
    // writes to living memory.
    auto done = std::make_shared<bool>(false);
    ExecutePlayfabRequest<T> request;
    request.FunctionName = name;
    request.SuccessCallback = [done](const T&) { *done = true; };
    // A failure also ends the wait. Otherwise the loop below would run forever; this way the
    // caller goes on to its next step.
    request.ErrorCallback = [done](const std::string& error) {
        engine::Debug::LogError(error);
        *done = true;
    };
    // StartTutorial already shows its own waiting window around these calls.
    request.ShowWindow = false;
    NetworkAPIManager::ExecutePlayFabRequest<T>(std::move(request));
    while (!*done) co_await engine::NextFrame{};
}
}  // namespace

// Awaited one after the other, so creation has ended, well or badly, before the login function is
// sent.
engine::Routine LoginHandler::HandleAuthenticationPlayFab() {
    if (loginResult.NewlyCreated) co_await RunSignInFunction<EmptyResponse>("OnPlayerCreated");
    co_await RunSignInFunction<LoginResponse>("OnPlayerLoggedIn");
}

// ---------------------------------------------------------------- account windows

namespace {
// Adapts the facade's separate success and error callbacks to the single Done of the account
// windows: (true, empty) on success, (false, report) on failure.
class AccountWindowBackend : public IAccountWindowBackend {
public:
    void UpdateUserData(const std::string& key, const std::string& value, Done done) override {
        UpdateUserDataRequest request;
        request.Data[key] = value;
        NetworkAPIManager::UpdateUserData(
            request, [done](const UpdateUserDataResult&) { done(true, {}); },
            [done](const PlayFabError& e) { done(false, e.GenerateErrorReport()); });
    }
    void ChangeTitleUsername(const std::string& name, Done done) override {
        UpdateUserTitleDisplayNameRequest request;
        request.DisplayName = name;
        NetworkAPIManager::ChangeTitleUsername(
            request, [done](const UpdateUserTitleDisplayNameResult&) { done(true, {}); },
            [done](const PlayFabError& e) { done(false, e.GenerateErrorReport()); });
    }
};
}  // namespace

// The registry is given a plain pointer, so the object is static and outlives any token. Repeated
// calls register the same object.
engine::ServiceToken RegisterAccountWindowBackend() {
    static AccountWindowBackend backend;
    return engine::RegisterService<IAccountWindowBackend>(&backend);
}

}  // namespace quelmark::backend

using QmLoginHandler = quelmark::backend::LoginHandler;
// The alias gives the macro a name without colons, from which the function
// QmReflect_QmLoginHandler called below is formed.
QM_REFLECT(QmLoginHandler) {
    using L = quelmark::backend::LoginHandler;
    // The strings are the names used in the data and need not match the members: "scenes" fills
    // scenesAsset and "authenticationLoginIdentities" fills the address map. Awake turns those
    // addresses into the loaded members.
    engine::reflect::Type<L>("LoginHandler")
        .Base<engine::Component>()
        .Field("platformComponentTypes", &L::platformComponentTypes)
        .Field("authenticationLoginIdentities", &L::authenticationLoginIdentityAssets)
        .Field("developerLoginIdentities", &L::developerLoginIdentityAssets)
        .Field("authenticationIdentityType", &L::authenticationIdentityAsset)
        .Field("startGameobject", &L::startGameobject)
        .Field("startText", &L::startText)
        .Field("offlineContainer", &L::offlineContainer)
        .Field("firebaseTokenReceiver", &L::firebaseTokenReceiver)
        .Field("dynamicSettings", &L::dynamicSettings)
        .Field("scenes", &L::scenesAsset)
        .Method("OnSignInClicked", &L::OnSignInClicked)
        .Method("SetOfflineMode", &L::SetOfflineMode)
        .Method("SignOut", &L::SignOut);
}

namespace quelmark::backend {
// Has to run before a login screen signs in automatically, because StartAutomaticSignIn finds
// providers by their registered names.
void RegisterSignInTypes() {
    RegisterAuthenticationTypes();
    RegisterSignInProviderTypes();
    QmReflect_QmLoginHandler();
}
}  // namespace quelmark::backend
