#pragma once
// The hosted game-backend service as the client calls it: four sign-ins that create the
// account when it is missing (device, custom id with tags, identity token, server auth code),
// cloud functions for the signed-in player's entity, the combined player info, the display
// name, user data and read-only data, the friends list, push registration and the rewarded
// ads' placements, activity reports and rewards.
//
// Every call is asynchronous and made on the main thread; exactly one of its two callbacks
// runs later, on the main thread, from Poll (the backend facade polls the installed service
// once per frame; a service without work of its own may answer at once). A failure gives a
// PlayFabError report: HttpCode (the HTTP status, 0 when none arrived), ErrorName (the
// service's error name, or the kind of transport failure), ErrorMessage (the text to show).
//
// The installed service is the IBackendService registration (engine::Services); Backend()
// gives it, or the unavailable stand-in whose calls all fail with "Backend unavailable".
// The session ticket of a sign-in stays inside the service: it is never handed out, logged
// or stored.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/network_api.hpp"
#include "backend/playfab_records.hpp"

namespace quelmark::backend {

class BackendSettings;

// ---------------------------------------------------------------- sign-in records

// Sign-in with the device's own identifier (the guest sign-in).
struct DeviceSignInRequest {
    std::string DeviceId;
    std::string DeviceModel;
    std::string OS;
    bool CreateAccount = true;
};

// Sign-in with an id the client chooses, with tags stored on the account.
struct CustomIdSignInRequest {
    std::string CustomId;
    std::map<std::string, std::string> CustomTags;
    bool CreateAccount = true;
};

// Sign-in with the phone platform's account identity token.
struct IdentityTokenSignInRequest {
    std::string IdentityToken;
    bool CreateAccount = true;
};

// Sign-in with the game-services server auth code.
struct ServerAuthCodeSignInRequest {
    std::string ServerAuthCode;
    bool CreateAccount = true;
};

// What a sign-in gives the caller (the session ticket is kept by the service).
struct SignInResult {
    std::string PlayFabId;
    bool NewlyCreated = false;
    EntityKey Entity;
};

// Registers the device's push token with the signed-in account.
struct PushRegistrationRequest {
    std::string DeviceToken;
    bool SendPushNotificationConfirmation = false;
    std::string ConfirmationMessage;
};

// ---------------------------------------------------------------- rewarded ads

// The kinds of an ad's activity as the service numbers them.
enum class AdActivity : int32_t { Opened = 0, Closed = 1, Start = 2, End = 3 };

struct GetAdPlacementsRequest {
    std::string AppId;
};
struct AdPlacementDetails {
    std::string PlacementName;
    std::string PlacementId;
    std::string RewardId;
    // How many more views the player has; none when the service sets no limit.
    std::optional<int32_t> PlacementViewsRemaining;
};
struct GetAdPlacementsResult {
    std::vector<AdPlacementDetails> AdPlacements;
};
struct ReportAdActivityRequest {
    std::string PlacementId;
    std::string RewardId;
    AdActivity Activity = AdActivity::Opened;
};
// The service grants the placement's reward (its decision).
struct RewardAdActivityRequest {
    std::string PlacementId;
    std::string RewardId;
};

// The error name and message of the unavailable service.
inline constexpr const char* kBackendUnavailableName = "ServiceUnavailable";
inline constexpr const char* kBackendUnavailableMessage = "Backend unavailable";

// ---------------------------------------------------------------- the service

class IBackendService {
public:
    virtual ~IBackendService() = default;

    // ---- sign-in (each asks the service to create the account when it is missing) ----
    virtual void SignInWithDevice(const DeviceSignInRequest& request, SuccessCallback<SignInResult> success,
                                  ErrorCallback error) = 0;
    virtual void SignInWithCustomId(const CustomIdSignInRequest& request, SuccessCallback<SignInResult> success,
                                    ErrorCallback error) = 0;
    virtual void SignInWithIdentityToken(const IdentityTokenSignInRequest& request,
                                         SuccessCallback<SignInResult> success, ErrorCallback error) = 0;
    virtual void SignInWithServerAuthCode(const ServerAuthCodeSignInRequest& request,
                                          SuccessCallback<SignInResult> success, ErrorCallback error) = 0;

    // ---- the signed-in player's calls ----
    // The result's FunctionResult is the function's reply as compact JSON text, none when
    // the service sent none.
    virtual void ExecuteFunction(const ExecuteFunctionRequest& request, SuccessCallback<ExecuteFunctionResult> success,
                                 ErrorCallback error) = 0;
    virtual void GetPlayerCombinedInfo(const GetPlayerCombinedInfoRequest& request,
                                       SuccessCallback<GetPlayerCombinedInfoResult> success, ErrorCallback error) = 0;
    virtual void UpdateUserTitleDisplayName(const UpdateUserTitleDisplayNameRequest& request,
                                            SuccessCallback<UpdateUserTitleDisplayNameResult> success,
                                            ErrorCallback error) = 0;
    virtual void UpdateUserData(const UpdateUserDataRequest& request, SuccessCallback<UpdateUserDataResult> success,
                                ErrorCallback error) = 0;
    virtual void GetUserReadOnlyData(const GetUserDataRequest& request, SuccessCallback<GetUserDataResult> success,
                                     ErrorCallback error) = 0;
    virtual void GetFriendsList(const GetFriendsListRequest& request, SuccessCallback<GetFriendsListResult> success,
                                ErrorCallback error) = 0;
    virtual void RegisterForPush(const PushRegistrationRequest& request, SuccessCallback<EmptyResponse> success,
                                 ErrorCallback error) = 0;

    // ---- state ----
    // Whether a sign-in succeeded (and the service holds its session).
    virtual bool IsSignedIn() const = 0;
    // The signed-in player's id and entity (empty before a sign-in).
    virtual std::string SignedInPlayerId() const = 0;
    virtual EntityKey SignedInEntity() const = 0;
    // Main thread, once per frame: runs the callbacks of the calls that have finished.
    virtual void Poll() {}

    // ---- rewarded ads (a service without them fails each call as unavailable) ----
    virtual void GetAdPlacements(const GetAdPlacementsRequest& request, SuccessCallback<GetAdPlacementsResult> success,
                                 ErrorCallback error);
    virtual void ReportAdActivity(const ReportAdActivityRequest& request, SuccessCallback<EmptyResponse> success,
                                  ErrorCallback error);
    virtual void RewardAdActivity(const RewardAdActivityRequest& request, SuccessCallback<EmptyResponse> success,
                                  ErrorCallback error);
};

// The service that is never reachable: every call fails at once (inside the call) with the
// error name "ServiceUnavailable" and the message "Backend unavailable". Installed when no
// backend address is set; the client then plays offline.
class UnavailableBackendService final : public IBackendService {
public:
    void SignInWithDevice(const DeviceSignInRequest&, SuccessCallback<SignInResult>, ErrorCallback error) override;
    void SignInWithCustomId(const CustomIdSignInRequest&, SuccessCallback<SignInResult>, ErrorCallback error) override;
    void SignInWithIdentityToken(const IdentityTokenSignInRequest&, SuccessCallback<SignInResult>,
                                 ErrorCallback error) override;
    void SignInWithServerAuthCode(const ServerAuthCodeSignInRequest&, SuccessCallback<SignInResult>,
                                  ErrorCallback error) override;
    void ExecuteFunction(const ExecuteFunctionRequest&, SuccessCallback<ExecuteFunctionResult>,
                         ErrorCallback error) override;
    void GetPlayerCombinedInfo(const GetPlayerCombinedInfoRequest&, SuccessCallback<GetPlayerCombinedInfoResult>,
                               ErrorCallback error) override;
    void UpdateUserTitleDisplayName(const UpdateUserTitleDisplayNameRequest&,
                                    SuccessCallback<UpdateUserTitleDisplayNameResult>, ErrorCallback error) override;
    void UpdateUserData(const UpdateUserDataRequest&, SuccessCallback<UpdateUserDataResult>,
                        ErrorCallback error) override;
    void GetUserReadOnlyData(const GetUserDataRequest&, SuccessCallback<GetUserDataResult>,
                             ErrorCallback error) override;
    void GetFriendsList(const GetFriendsListRequest&, SuccessCallback<GetFriendsListResult>,
                        ErrorCallback error) override;
    void RegisterForPush(const PushRegistrationRequest&, SuccessCallback<EmptyResponse>, ErrorCallback error) override;
    bool IsSignedIn() const override { return false; }
    std::string SignedInPlayerId() const override { return {}; }
    EntityKey SignedInEntity() const override { return {}; }

    // The report every call gets.
    static PlayFabError Report();
};

// The installed service, or the unavailable stand-in when none is registered.
IBackendService& Backend();

inline void IBackendService::GetAdPlacements(const GetAdPlacementsRequest&, SuccessCallback<GetAdPlacementsResult>,
                                             ErrorCallback error) {
    if (error) error(UnavailableBackendService::Report());
}
inline void IBackendService::ReportAdActivity(const ReportAdActivityRequest&, SuccessCallback<EmptyResponse>,
                                              ErrorCallback error) {
    if (error) error(UnavailableBackendService::Report());
}
inline void IBackendService::RewardAdActivity(const RewardAdActivityRequest&, SuccessCallback<EmptyResponse>,
                                              ErrorCallback error) {
    if (error) error(UnavailableBackendService::Report());
}

// The service the settings ask for: UnavailableBackendService when backendAddress is empty,
// else HttpBackendService on that address (an address it refuses is logged once and gives the
// unavailable service).
std::unique_ptr<IBackendService> MakeBackendService(const BackendSettings& settings);

}  // namespace quelmark::backend
