#pragma once
// Sign-in providers: each signs the player in to the game backend through one outside identity
// (the phone platform's account, the game services, the device itself, the chat-and-presence
// account, or a typed name in developer builds) and reports the backend's answer through its
// own completion event. A provider is a component: the login screen adds one for an automatic
// sign-in, a sign-in button adds one when it starts. The waiting window is open from the start
// of a sign-in until it succeeds or fails; a failure is logged, closes the waiting window and
// raises nothing. The push-token receiver registers the device for push messages once the
// account exists.
//
// Tokens, auth codes and session tickets never reach the log.

#include <functional>
#include <memory>
#include <string>

#include "backend/login_handler.hpp"
#include "core/developer_build.hpp"
#include "core/entity.hpp"
#include "core/services/authentication.hpp"
#include "engine/gameobject.hpp"
#include "engine/routine.hpp"
#include "engine/ui_input_field.hpp"
#include "platform/identity_services.hpp"

namespace quelmark::backend {

struct PlayFabError;
struct SignInResult;

// What the login screen and the sign-in buttons ask of a provider.
class IAuthenticationComponent : public IAuthenticationProvider {
public:
    virtual TempAuthenticateComplete& GetAuthenticationCompleteEvent() = 0;
    virtual void StartManualAuthenticating() = 0;
    TempAuthenticateComplete& authenticateComplete() final { return GetAuthenticationCompleteEvent(); }
};

// Set-up of a manual sign-in.
struct AuthenticationSetup {
    virtual ~AuthenticationSetup() = default;
};
struct DebugAuthSetup : AuthenticationSetup {
    std::string username;
};

// Marks a provider class with its platform; nothing reads it at run time.
struct AuthenticationTypeAttribute {
    AuthenticationPlatform platform;
};

// Shows the waiting window of a sign-in (cached, no duplicate check) / closes it.
void ShowSignInWaitingWindow();
void CloseSignInWaitingWindow();

template <class T>
class AuthenticationComponent : public engine::Component, public IAuthenticationComponent {
    static_assert(std::is_base_of_v<AuthenticationSetup, T>);

public:
    // The provider's own completion event.
    TempAuthenticateComplete tempAuthenticateComplete;
    // The set-up given to a manual sign-in, or none.
    std::shared_ptr<T> authSetup;
    // The remembered sign-in, read by the automatic sign-in.
    AuthenticationInfo authInfo;

    TempAuthenticateComplete& GetAuthenticationCompleteEvent() override { return tempAuthenticateComplete; }
    void StartManualAuthenticating() override { ShowSignInWaitingWindow(); }
    virtual void StartManualAuthenticating(const T& setup) {
        authSetup = std::make_shared<T>(setup);
        ShowSignInWaitingWindow();
    }
    void StartAutomaticAuthenticating() override {
        if (std::optional<AuthenticationInfo> stored = AuthenticationInfo::FromPreference(AuthenticationInfo::kPreferenceKey))
            authInfo = *stored;
        ShowSignInWaitingWindow();
    }

    virtual void InvokeAuthenticationSuccededEvent(AuthenticationPlatform platform, const LoginResult& result) {
        InvokeAuthenticationSuccededEvent(platform, std::string(), result);
    }
    // Raises the own event (own listeners first, then the global ones), closes the waiting
    // window and removes the own listeners.
    virtual void InvokeAuthenticationSuccededEvent(AuthenticationPlatform platform, const std::string& identifier,
                                                   const LoginResult& result) {
        tempAuthenticateComplete.Invoke(AuthenticationInfo{platform, identifier}, result);
        CloseSignInWaitingWindow();
        tempAuthenticateComplete.RemoveAllListeners();
    }
};

// The backend's sign-in answer as the login screen keeps it.
LoginResult ToLoginResult(const SignInResult& result);

// A provider whose manual and automatic sign-ins do the same after the base step.
class SingleStepAuthentication : public AuthenticationComponent<AuthenticationSetup> {
public:
    void StartManualAuthenticating() override {
        AuthenticationComponent::StartManualAuthenticating();
        SignIn();
    }
    void StartAutomaticAuthenticating() override {
        AuthenticationComponent::StartAutomaticAuthenticating();
        SignIn();
    }
    using AuthenticationComponent::StartManualAuthenticating;

protected:
    virtual void SignIn() = 0;
};

// The phone platform's account sign-in (identity token).
class AppleAuthentication : public AuthenticationComponent<AuthenticationSetup> {
public:
    static constexpr AuthenticationTypeAttribute kAttribute{AuthenticationPlatform::Apple};
    const char* typeName() const override { return "AppleAuthentication"; }

    void Awake() override;
    void Update() override;
    void StartManualAuthenticating() override;
    void StartAutomaticAuthenticating() override;
    using AuthenticationComponent::StartManualAuthenticating;

    // Tests: the platform client (none where the platform has no account sign-in).
    platform::IAccountSignInClient* appleAuthManager() const { return appleAuthManager_.get(); }

private:
    void SignIn();
    engine::Routine QuickLogin();
    void OnPlatformSuccess(const platform::AccountCredential& credential);
    void OnPlatformError(int32_t code);
    // False (after logging and closing the waiting window) when there is no platform client.
    bool HasClient();

    std::unique_ptr<platform::IAccountSignInClient> appleAuthManager_;
    engine::RoutineHandle quickLoginRoutine;
};

// The game-services sign-in (server auth code).
class GooglePlayGamesAuthentication : public SingleStepAuthentication {
public:
    static constexpr AuthenticationTypeAttribute kAttribute{AuthenticationPlatform::GooglePlayGames};
    const char* typeName() const override { return "GooglePlayGamesAuthentication"; }

private:
    void SignIn() override;
};

// The device's own identity.
class GuestAuthentication : public SingleStepAuthentication {
public:
    static constexpr AuthenticationTypeAttribute kAttribute{AuthenticationPlatform::Guest};
    const char* typeName() const override { return "GuestAuthentication"; }

private:
    void SignIn() override;
};

// The chat-and-presence service account. No sign-in button of this build offers it: the
// client asserts the account's id itself (the backend does not check it), and the presence
// service is unavailable here, so it fails at once.
class DiscordAuthenticationComponent : public SingleStepAuthentication {
public:
    static constexpr AuthenticationTypeAttribute kAttribute{AuthenticationPlatform::Discord};
    const char* typeName() const override { return "DiscordAuthenticationComponent"; }

    // "discord_" and the user id in decimal.
    static std::string CustomId(uint64_t userId);

private:
    void SignIn() override;
};

// No sign-in of their own on this platform: starting one logs the failure and closes the
// waiting window.
class FacebookAuthentication : public SingleStepAuthentication {
public:
    static constexpr AuthenticationTypeAttribute kAttribute{AuthenticationPlatform::Facebook};
    const char* typeName() const override { return "FacebookAuthentication"; }

private:
    void SignIn() override;
};
class ChYarrowinAuthentication : public SingleStepAuthentication {
public:
    static constexpr AuthenticationTypeAttribute kAttribute{AuthenticationPlatform::Ch_Yarrowin};
    const char* typeName() const override { return "ChYarrowinAuthentication"; }

private:
    void SignIn() override;
};

#ifdef QM_DEVELOPER_BUILD
// Development sign-in by a typed name (developer builds only: the name is the credential).
class DebugAuthentication : public AuthenticationComponent<DebugAuthSetup> {
public:
    static constexpr AuthenticationTypeAttribute kAttribute{AuthenticationPlatform::Editor};
    const char* typeName() const override { return "DebugAuthentication"; }
    void StartManualAuthenticating(const DebugAuthSetup& setup) override;
    void StartAutomaticAuthenticating() override;
    using AuthenticationComponent::StartManualAuthenticating;

private:
    void SignIn(const std::string& customId, const std::string& identifier);
};
#endif

// ---------------------------------------------------------------- buttons

// A sign-in button of the sign-in window: adds its provider when it starts; a press starts a
// manual sign-in, and the provider is destroyed after its first success.
template <class T>
class SignInButton : public Entity {
public:
    engine::Ref<T> authenticationComponent;

    void Start() override { authenticationComponent = gameObject().template AddComponentRef<T>(); }
    virtual void StartAuthenticating() {
        T* provider = authenticationComponent.get();
        if (!provider) return;
        provider->GetAuthenticationCompleteEvent().AddListener(
            engine::Delegate<AuthenticationInfo, LoginResult>::Bind(this, [this](const AuthenticationInfo& info,
                                                                                  const LoginResult& result) {
                RemoveComponentOnComplete(info, result);
            }));
        provider->StartManualAuthenticating();
    }
    virtual void RemoveComponentOnComplete(const AuthenticationInfo&, const LoginResult&) {
        if (T* provider = authenticationComponent.get()) engine::Destroy(provider);
        authenticationComponent = engine::Ref<T>();
    }
};

class AppleSignInButton : public SignInButton<AppleAuthentication> {
public:
    const char* typeName() const override { return "AppleSignInButton"; }
};
class GoogleSignInButton : public SignInButton<GooglePlayGamesAuthentication> {
public:
    const char* typeName() const override { return "GoogleSignInButton"; }
};
class GuestSignInButton : public SignInButton<GuestAuthentication> {
public:
    const char* typeName() const override { return "GuestSignInButton"; }
};
class DiscordSignInButton : public SignInButton<DiscordAuthenticationComponent> {
public:
    const char* typeName() const override { return "DiscordSignInButton"; }
};
class FacebookSignInButton : public SignInButton<FacebookAuthentication> {
public:
    const char* typeName() const override { return "FacebookSignInButton"; }
};
class ChYarrowinSignInButton : public SignInButton<ChYarrowinAuthentication> {
public:
    const char* typeName() const override { return "ChYarrowinSignInButton"; }
};
#ifdef QM_DEVELOPER_BUILD
class DebugSignInButton : public SignInButton<DebugAuthentication> {
public:
    // The typed name.
    engine::Ref<engine::InputField> usernameField;
    const char* typeName() const override { return "DebugSignInButton"; }
    // Signs in with the typed name; adds no listener, so the provider stays on the button.
    void StartAuthenticating() override;
};
#endif

// ---------------------------------------------------------------- push

// Keeps the device's push registration token and registers it with the backend.
class FirebaseTokenReceiver : public engine::Component, public IPushNotificationRegistrar {
public:
    const char* typeName() const override { return "FirebaseTokenReceiver"; }
    std::string pushToken;

    void Start() override;
    void OnDestroy() override;
    void AddPushNotificationToPlayerAccount() override;
    void OnTokenReceived(const std::string& token);
    void OnMessageReceived(const platform::PushMessage& message);

private:
    int subscription_ = 0;
    bool subscribed_ = false;
};

// Registers the providers, the buttons and the push receiver with the type registry.
void RegisterSignInProviderTypes();

}  // namespace quelmark::backend
