#include "backend/sign_in_providers.hpp"

#include "backend/backend_service.hpp"
#include "backend/device_identity.hpp"
#include "backend/discord_manager.hpp"
#include "core/services/windows.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"

namespace quelmark::backend {

// ---------------------------------------------------------------- shared steps

void ShowSignInWaitingWindow() {
    if (IPopupWindows* popups = PopupWindows()) popups->ShowWaitingWindow({.text = {}, .duplicateCheck = false});
}

void CloseSignInWaitingWindow() {
    if (IPopupWindows* popups = PopupWindows()) popups->CloseWaitingWindow();
}

LoginResult ToLoginResult(const SignInResult& result) {
    LoginResult r;
    r.PlayFabId = result.PlayFabId;
    r.NewlyCreated = result.NewlyCreated;
    return r;
}

namespace {

// The success and failure ends of a backend sign-in of `provider`: success logs and raises the
// provider's event; failure logs `failureText` with the error report and closes the waiting
// window. Neither runs once the provider is gone.
struct SignInEnds {
    SuccessCallback<SignInResult> success;
    ErrorCallback error;
};
template <class P>
SignInEnds Ends(P* provider, std::string successText, std::string failureText, AuthenticationPlatform platform,
                   std::string identifier = {}) {
    engine::Ref<P> self(provider);
    SignInEnds ends;
    ends.success = [self, successText, platform, identifier](const SignInResult& result) {
        // The answer's session ticket stays with the service; only the outcome is logged.
        engine::Debug::Log(successText);
        if (P* p = self.get())
            p->InvokeAuthenticationSuccededEvent(platform, identifier, ToLoginResult(result));
        else
            CloseSignInWaitingWindow();  // the provider went away meanwhile: the wait still ends
    };
    ends.error = [failureText](const PlayFabError& e) {
        engine::Debug::LogError(failureText + e.GenerateErrorReport());
        CloseSignInWaitingWindow();
    };
    return ends;
}

// A provider with no sign-in on this platform: the failure is logged and the wait ends.
void NoSignInHere(const char* provider) {
    engine::Debug::LogErrorf("({}) This sign-in is not available on this platform", provider);
    CloseSignInWaitingWindow();
}

}  // namespace

// ---------------------------------------------------------------- account sign-in (Apple)

void AppleAuthentication::Awake() { appleAuthManager_ = platform::CreateAccountSignInClient(); }

void AppleAuthentication::Update() {
    if (appleAuthManager_) appleAuthManager_->Update();
}

bool AppleAuthentication::HasClient() {
    if (appleAuthManager_) return true;
    NoSignInHere("AppleAuthentication");
    return false;
}

void AppleAuthentication::StartManualAuthenticating() {
    AuthenticationComponent::StartManualAuthenticating();
    if (HasClient()) SignIn();
}

void AppleAuthentication::StartAutomaticAuthenticating() {
    AuthenticationComponent::StartAutomaticAuthenticating();
    if (!HasClient()) return;
    if (quickLoginRoutine) StopRoutine(quickLoginRoutine);
    quickLoginRoutine = StartRoutine(QuickLogin());
}

void AppleAuthentication::SignIn() {
    engine::Ref<AppleAuthentication> self(this);
    const auto options = static_cast<platform::AccountLoginOptions>(
        static_cast<int32_t>(platform::AccountLoginOptions::IncludeFullName) |
        static_cast<int32_t>(platform::AccountLoginOptions::IncludeEmail));
    appleAuthManager_->LoginWithAccount(
        options, {}, {},
        [self](const platform::AccountCredential& c) {
            if (AppleAuthentication* a = self.get()) a->OnPlatformSuccess(c);
        },
        [self](int32_t code) {
            if (AppleAuthentication* a = self.get()) a->OnPlatformError(code);
        });
}

engine::Routine AppleAuthentication::QuickLogin() {
    // Credential check: only an Authorized credential of the remembered user signs in quickly.
    bool signedIn = false;
    if (!authInfo.identifier.empty()) {
        auto state = std::make_shared<std::optional<platform::AccountCredentialState>>();
        appleAuthManager_->GetCredentialState(
            authInfo.identifier, [state](platform::AccountCredentialState s) { *state = s; },
            [state](const std::string& reason) {
                engine::Debug::LogError("Couldnt find a user status for Apple Login\n" + reason);
                *state = platform::AccountCredentialState::NotFound;
            });
        while (!state->has_value()) co_await engine::NextFrame{};
        signedIn = **state == platform::AccountCredentialState::Authorized;
    }
    if (!signedIn) {
        engine::Debug::Log("Using NOT QUICK Login for Apple Sign in");
        SignIn();
        co_return;
    }
    engine::Debug::Log("Using Quick Login for Apple Sign in");
    engine::Ref<AppleAuthentication> self(this);
    appleAuthManager_->QuickLogin(
        {}, {},
        [self](const platform::AccountCredential& c) {
            if (AppleAuthentication* a = self.get()) a->OnPlatformSuccess(c);
        },
        [self](int32_t code) {
            if (AppleAuthentication* a = self.get()) a->OnPlatformError(code);
        });
}

void AppleAuthentication::OnPlatformSuccess(const platform::AccountCredential& credential) {
    if (!credential.isAccountCredential) {
        engine::Debug::LogError("Couldn't get Apple Credentials");
        CloseSignInWaitingWindow();
        return;
    }
    IdentityTokenSignInRequest request;
    request.IdentityToken.assign(credential.identityToken.begin(), credential.identityToken.end());
    request.CreateAccount = true;
    auto ends = Ends(this, "Apple login succeeded", "Apple login failed: ", AuthenticationPlatform::Apple,
                     credential.user);
    Backend().SignInWithIdentityToken(request, std::move(ends.success), std::move(ends.error));
}

void AppleAuthentication::OnPlatformError(int32_t code) {
    CloseSignInWaitingWindow();
    engine::Debug::LogErrorf("{} - authorizationErrorCode", code);
}

// ---------------------------------------------------------------- game services

void GooglePlayGamesAuthentication::SignIn() {
    platform::IGamesSignInClient& client = platform::GamesSignIn();
    client.SetDebugLogEnabled(true);
    client.Activate();
    engine::Ref<GooglePlayGamesAuthentication> self(this);
    client.Authenticate([self](platform::GamesSignInStatus status) {
        if (status != platform::GamesSignInStatus::Success || !self.get()) {
            CloseSignInWaitingWindow();
            return;
        }
        platform::GamesSignIn().RequestServerSideAccess(false, [self](const std::string& code) {
            GooglePlayGamesAuthentication* p = self.get();
            if (!p) {
                CloseSignInWaitingWindow();
                return;
            }
            ServerAuthCodeSignInRequest request;
            request.ServerAuthCode = code;
            auto ends = Ends(p, "Google Login succeeded", "Google Login failure due: ",
                             AuthenticationPlatform::GooglePlayGames);
            Backend().SignInWithServerAuthCode(request, std::move(ends.success), std::move(ends.error));
        });
    });
}

// ---------------------------------------------------------------- guest

void GuestAuthentication::SignIn() {
    DeviceSignInRequest request;
    request.DeviceId = DeviceUniqueIdentifier();
    request.DeviceModel = DeviceModel();
    request.OS = DeviceOperatingSystem();
    request.CreateAccount = true;
    auto ends = Ends(this, "Guest sign-in completed", "Guest sign-in failed: ", AuthenticationPlatform::Guest);
    Backend().SignInWithDevice(request, std::move(ends.success), std::move(ends.error));
}

// ---------------------------------------------------------------- chat-and-presence account

std::string DiscordAuthenticationComponent::CustomId(uint64_t userId) { return "discord_" + std::to_string(userId); }

void DiscordAuthenticationComponent::SignIn() {
    DiscordManager* manager = DiscordManager::instance();
    if (!manager) {
        NoSignInHere("DiscordAuthenticationComponent");
        return;
    }
    engine::Ref<DiscordAuthenticationComponent> self(this);
    manager->Authenticate(
        [self](const platform::PresenceUser& user) {
            DiscordAuthenticationComponent* p = self.get();
            if (!p) {
                CloseSignInWaitingWindow();
                return;
            }
            CustomIdSignInRequest request;
            request.CustomId = CustomId(user.id);
            request.CustomTags["Provider"] = "Discord";
            request.CreateAccount = true;
            auto ends = Ends(p, "Discord Login succeeded", "Discord Login failure due: ", AuthenticationPlatform::Discord);
            Backend().SignInWithCustomId(request, std::move(ends.success), std::move(ends.error));
        },
        [](const std::string& reason) {
            engine::Debug::LogError("Discord Login failure due: " + reason);
            CloseSignInWaitingWindow();
        });
}

// ---------------------------------------------------------------- providers without a sign-in

void FacebookAuthentication::SignIn() { NoSignInHere("FacebookAuthentication"); }
void ChYarrowinAuthentication::SignIn() { NoSignInHere("ChYarrowinAuthentication"); }

// ---------------------------------------------------------------- development sign-in

#ifdef QM_DEVELOPER_BUILD
void DebugAuthentication::StartManualAuthenticating(const DebugAuthSetup& setup) {
    AuthenticationComponent::StartManualAuthenticating(setup);
    SignIn(setup.username, setup.username);
}

void DebugAuthentication::StartAutomaticAuthenticating() {
    AuthenticationComponent::StartAutomaticAuthenticating();
    SignIn(authInfo.identifier, {});
}

void DebugAuthentication::SignIn(const std::string& customId, const std::string& identifier) {
    CustomIdSignInRequest request;
    request.CustomId = customId;
    request.CreateAccount = true;
    auto ends = Ends(this, "Development sign-in completed", "Development sign-in failed: ", AuthenticationPlatform::Editor,
                     identifier);
    Backend().SignInWithCustomId(request, std::move(ends.success), std::move(ends.error));
}

void DebugSignInButton::StartAuthenticating() {
    DebugAuthentication* provider = authenticationComponent.get();
    if (!provider) return;
    DebugAuthSetup setup;
    if (engine::InputField* field = usernameField.get()) setup.username = field->text();
    provider->StartManualAuthenticating(setup);
}
#endif

// ---------------------------------------------------------------- push

void FirebaseTokenReceiver::Start() {
    engine::Ref<FirebaseTokenReceiver> self(this);
    subscription_ = platform::PushMessaging().Subscribe(
        [self](const std::string& token) {
            if (FirebaseTokenReceiver* r = self.get()) r->OnTokenReceived(token);
        },
        [self](const platform::PushMessage& message) {
            if (FirebaseTokenReceiver* r = self.get()) r->OnMessageReceived(message);
        });
    subscribed_ = true;
}

void FirebaseTokenReceiver::OnDestroy() {
    if (subscribed_) platform::PushMessaging().Unsubscribe(subscription_);
    subscribed_ = false;
}

void FirebaseTokenReceiver::OnTokenReceived(const std::string& token) {
    // A registration token is a credential of the device: kept, never logged.
    pushToken = token;
}

void FirebaseTokenReceiver::OnMessageReceived(const platform::PushMessage& message) {
    engine::Debug::Log("Received a new message from: " + message.from);
    for (const auto& [key, value] : message.data) engine::Debug::Logf("{}: {}", key, value);
}

void FirebaseTokenReceiver::AddPushNotificationToPlayerAccount() {
    if (pushToken.empty()) {
        engine::Debug::LogErrorf("Push token is null: {}", pushToken);
        return;
    }
    PushRegistrationRequest request;
    request.DeviceToken = pushToken;
    request.SendPushNotificationConfirmation = true;
    request.ConfirmationMessage = "Push notifications registered successfully";
    Backend().RegisterForPush(
        request, [](const EmptyResponse&) {},
        [](const PlayFabError& e) { engine::Debug::LogError("ERROR WAS ENCOUNTERED: " + e.GenerateErrorReport()); });
}

}  // namespace quelmark::backend

// ---------------------------------------------------------------- registration

#define QM_SIGN_IN_TYPE(Class, BaseClass)                                              \
    using Qm##Class = quelmark::backend::Class;                                        \
    QM_REFLECT(Qm##Class) { engine::reflect::Type<quelmark::backend::Class>(#Class).Base<BaseClass>(); }
#define QM_SIGN_IN_COMPONENT(Class) QM_SIGN_IN_TYPE(Class, engine::Component)
// A button's press (its Button's onClick in the templates) starts its sign-in.
#define QM_SIGN_IN_BUTTON(Class)                                                       \
    using Qm##Class = quelmark::backend::Class;                                        \
    QM_REFLECT(Qm##Class) {                                                            \
        engine::reflect::Type<quelmark::backend::Class>(#Class)                        \
            .Base<quelmark::Entity>()                                                  \
            .Method("StartAuthenticating", &quelmark::backend::Class::StartAuthenticating); \
    }

QM_SIGN_IN_COMPONENT(AppleAuthentication)
QM_SIGN_IN_COMPONENT(GooglePlayGamesAuthentication)
QM_SIGN_IN_COMPONENT(GuestAuthentication)
QM_SIGN_IN_COMPONENT(DiscordAuthenticationComponent)
QM_SIGN_IN_COMPONENT(FacebookAuthentication)
QM_SIGN_IN_COMPONENT(ChYarrowinAuthentication)
QM_SIGN_IN_COMPONENT(FirebaseTokenReceiver)
QM_SIGN_IN_BUTTON(AppleSignInButton)
QM_SIGN_IN_BUTTON(GoogleSignInButton)
QM_SIGN_IN_BUTTON(GuestSignInButton)
QM_SIGN_IN_BUTTON(DiscordSignInButton)
QM_SIGN_IN_BUTTON(FacebookSignInButton)
QM_SIGN_IN_BUTTON(ChYarrowinSignInButton)
#ifdef QM_DEVELOPER_BUILD
QM_SIGN_IN_COMPONENT(DebugAuthentication)
using QmDebugSignInButton = quelmark::backend::DebugSignInButton;
QM_REFLECT(QmDebugSignInButton) {
    using B = quelmark::backend::DebugSignInButton;
    engine::reflect::Type<B>("DebugSignInButton")
        .Base<quelmark::Entity>()
        .Field("usernameField", &B::usernameField)
        .Method("StartAuthenticating", &B::StartAuthenticating);
}
#endif

namespace quelmark::backend {
void RegisterSignInProviderTypes() {
    QmReflect_QmAppleAuthentication();
    QmReflect_QmGooglePlayGamesAuthentication();
    QmReflect_QmGuestAuthentication();
    QmReflect_QmDiscordAuthenticationComponent();
    QmReflect_QmFacebookAuthentication();
    QmReflect_QmChYarrowinAuthentication();
    QmReflect_QmFirebaseTokenReceiver();
    QmReflect_QmAppleSignInButton();
    QmReflect_QmGoogleSignInButton();
    QmReflect_QmGuestSignInButton();
    QmReflect_QmDiscordSignInButton();
    QmReflect_QmFacebookSignInButton();
    QmReflect_QmChYarrowinSignInButton();
#ifdef QM_DEVELOPER_BUILD
    QmReflect_QmDebugAuthentication();
    QmReflect_QmDebugSignInButton();
#endif
    RegisterDiscordTypes();
}
}  // namespace quelmark::backend
