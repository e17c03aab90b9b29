#pragma once
// The login screen. From what the device remembers it decides how the player signs in: a
// remembered sign-in ("Authentication") signs in automatically with the provider used last
// time and goes through the lobby connection sequence to the menu; without one the sign-in
// window offers the providers of the device's operating system, then the terms, the user
// name (new accounts) and the server list follow, "OnPlayerCreated" (new accounts) and
// "OnPlayerLoggedIn" run and the player is sent into the tutorial. Offline mode signs in
// against the local mirror: with the offline marker it goes straight to the connection
// sequence, without it through the terms and the user name to the tutorial.
//
// With no backend address in the backend settings (the shipped default) the screen starts in
// offline mode and shows the offline option whatever the marker says.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/core_events.hpp"
#include "core/enum_table.hpp"
#include "core/identity_type.hpp"
#include "core/packaged_level.hpp"
#include "core/platform_handler.hpp"
#include "core/services/authentication.hpp"
#include "core/services/windows.hpp"
#include "engine/assets.hpp"
#include "engine/gameobject.hpp"
#include "engine/routine.hpp"
#include "engine/services.hpp"

namespace quelmark {

template <>
struct EnumMembers<AuthenticationPlatform> {
    static constexpr std::string_view typeName = "AuthenticationPlatform";
    static constexpr EnumMember<AuthenticationPlatform> list[] = {
        {"GooglePlayGames", AuthenticationPlatform::GooglePlayGames},
        {"Apple", AuthenticationPlatform::Apple},
        {"Facebook", AuthenticationPlatform::Facebook},
        {"Ch_Yarrowin", AuthenticationPlatform::Ch_Yarrowin},
        {"Editor", AuthenticationPlatform::Editor},
        {"Guest", AuthenticationPlatform::Guest},
        {"Discord", AuthenticationPlatform::Discord},
        {"Offline", AuthenticationPlatform::Offline}};
};
template <>
struct EnumMembers<OperatingSystemType> {
    static constexpr std::string_view typeName = "OperatingSystemType";
    static constexpr EnumMember<OperatingSystemType> list[] = {
        {"Windows", OperatingSystemType::Windows}, {"Mac", OperatingSystemType::Mac},
        {"Linux", OperatingSystemType::Linux},     {"iOS", OperatingSystemType::iOS},
        {"Android", OperatingSystemType::Android}, {"Switch", OperatingSystemType::Switch},
        {"Unknown", OperatingSystemType::Unknown}};
};

}  // namespace quelmark

namespace engine::reflect {
template <>
Codec CodecFor<std::map<quelmark::AuthenticationPlatform, std::string>>();
template <>
Codec CodecFor<std::map<quelmark::OperatingSystemType, std::vector<engine::AssetReference>>>();
}  // namespace engine::reflect

namespace quelmark::backend {

// A sign-in provider component as the login screen drives it for an automatic sign-in.
class IAuthenticationProvider {
public:
    virtual ~IAuthenticationProvider() = default;
    // The provider's own completion event.
    virtual TempAuthenticateComplete& authenticateComplete() = 0;
    virtual void StartAutomaticAuthenticating() = 0;
};

// Registers the device's push token with the player's account.
class IPushNotificationRegistrar {
public:
    virtual ~IPushNotificationRegistrar() = default;
    virtual void AddPushNotificationToPlayerAccount() = 0;
};

class LoginHandler : public engine::Component {
public:
    const char* typeName() const override { return "LoginHandler"; }

    // ---- designer data ----
    // The provider component's registered type name per platform (automatic sign-in).
    std::map<AuthenticationPlatform, std::string> platformComponentTypes;
    // The sign-in buttons offered per operating system (identity addresses in data).
    std::map<OperatingSystemType, std::vector<engine::AssetReference>> authenticationLoginIdentityAssets;
    std::map<OperatingSystemType, std::vector<IdentityPtr>> authenticationLoginIdentities;
    // Further buttons per operating system offered in developer builds only (appended).
    std::map<OperatingSystemType, std::vector<engine::AssetReference>> developerLoginIdentityAssets;
    // The sign-in window's identity.
    engine::AssetReference authenticationIdentityAsset;
    IdentityPtr authenticationIdentityType;
    engine::Ref<engine::GameObject> startGameobject;
    engine::Ref<engine::GameObject> startText;
    engine::Ref<engine::GameObject> offlineContainer;
    // Taken from the same object when unset.
    engine::Ref<engine::Component> firebaseTokenReceiver;
    engine::Ref<engine::Component> dynamicSettings;
    // The menu package loaded after an automatic sign-in.
    engine::AssetReference scenesAsset;
    std::shared_ptr<PackagedLevel> scenes;

    StartLoadingScenesEvent startLoadingScenesEvent;
    LoginFinished loginFinished;

    // ---- run-time state ----
    bool isLocked = false;
    bool isOffline = false;
    AuthenticationInfo authInfo;
    LoginResult loginResult;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // The start button.
    void OnSignInClicked();
    // The offline option.
    void SetOfflineMode(bool offline) { isOffline = offline; }
    // Shows the logout window.
    void SignOut();
    // Starts the sign-in; also the global listener of RequestLogin.
    void SignInForPlatform();
    // Global listener of TempAuthenticateComplete.
    void OnAuthenticationComplete(const AuthenticationInfo& info, const LoginResult& result);
    // Listener of an automatic provider's own completion event.
    void OnLoginComplete(const AuthenticationInfo& info, const LoginResult& result);
    void InvokeStartGame();
    void ConnectToLobbyServer();
    // False when the key is absent, or its text does not read as the record (one error).
    static bool TryGetAuthenticationInfo(const std::string& key, AuthenticationInfo& info);

    // Window chain steps.
    void OpenTermsAndAgreements();
    void OpenTermsAndAgreementsForPlayerAlreadyCreated();
    void UsernameWindow();
    void UsernameWindowOffline();
    void OpenServerList();
    void SaveAuthAndOpenTutorial();
    engine::Routine StartTutorial();
    engine::Routine HandleAuthenticationPlayFab();

private:
    void OnBackendReady();
    void StartAutomaticSignIn(const AuthenticationInfo& stored);
    void OpenSignInWindow();
    // Opens the window and calls next once it closes (not once the login screen is gone).
    void OpenWindowThen(SignInWindowKind window, void (LoginHandler::*next)());
};

// Registers the login screen with the type registry (scene files name it).
void RegisterSignInTypes();

// Makes the account windows (terms, user name) send their answers through the backend facade
// while the token lives.
engine::ServiceToken RegisterAccountWindowBackend();

}  // namespace quelmark::backend
