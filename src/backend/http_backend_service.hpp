#pragma once
// The game-backend service over HTTP: JSON bodies on the REST contract below, each call one
// request on the HTTP client (a worker per request, the callbacks run in Poll). Every request
// carries "Content-Type: application/json" and "X-Title-Id", and after a sign-in the session
// ticket as "X-Session-Ticket".
//
//   POST /v1/auth/device            {deviceId, deviceModel, os, createAccount}      -> SignIn
//   POST /v1/auth/custom-id         {customId, customTags: {k: v}, createAccount}   -> SignIn
//   POST /v1/auth/identity-token    {identityToken, createAccount}                  -> SignIn
//   POST /v1/auth/server-auth-code  {serverAuthCode, createAccount}                 -> SignIn
//   POST /v1/functions/{name}       {entity: {id, type}, parameter}   -> {functionName, functionResult}
//   POST /v1/player/combined-info   {parts: [...], showDisplayName, showAvatarUrl}
//                                   -> {playerId, payload: {profile, virtualCurrency, userData, userReadOnlyData}}
//   POST /v1/player/display-name    {displayName}                     -> {displayName}
//   POST /v1/player/user-data       {data: {key: value}}              -> {}
//   POST /v1/player/read-only-data  {keys: [...]}                     -> {data: {key: {value}}}
//   GET  /v1/friends                                                  -> {friends: [{playerId, displayName}]}
//   POST /v1/push/register          {deviceToken, sendConfirmation, confirmationMessage} -> {}
//   POST /v1/ads/placements         {appId}  -> {placements: [{placementName, placementId, rewardId,
//                                               viewsRemaining (optional)}]}
//   POST /v1/ads/activity           {placementId, rewardId, activity (0 opened, 1 closed, 2 start, 3 end)} -> {}
//   POST /v1/ads/reward             {placementId, rewardId}           -> {}
//   SignIn = {playerId, sessionTicket, newlyCreated, entity: {id, type}}
//
// Any status outside 2xx fails the call with the body {errorCode, error, errorMessage}: the
// report's message is errorMessage, or "HTTP <status>" when the body has none. A transport
// failure gives the transport's error text; a reply that is not JSON, lacks a field of the
// contract, has a value of the wrong type or is larger than the cap gives one report naming
// what was wrong. No call is retried. Nothing secret (ticket, tokens, codes) is logged or
// stored; certificates are always verified, and plain http:// is accepted only for a
// loopback host.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "backend/backend_service.hpp"
#include "platform/http_client.hpp"

namespace quelmark::backend {

struct HttpBackendOptions {
    // "https://host[:port][/prefix]", or "http://" with a loopback host.
    std::string baseAddress;
    std::string titleId;
    int64_t timeoutMs = 10000;
    size_t maxReplyBytes = 4u << 20;
    // A PEM file trusted instead of the system store (HTTPS); empty: the system store.
    std::string caFile;
};

class HttpBackendService final : public IBackendService {
public:
    // Nothing (error set) when the base address is not an absolute http(s) URL, or is plain
    // http to a host that is not loopback.
    static std::unique_ptr<HttpBackendService> Create(HttpBackendOptions options, std::string* error = nullptr);

    void SignInWithDevice(const DeviceSignInRequest& request, SuccessCallback<SignInResult> success,
                          ErrorCallback error) override;
    void SignInWithCustomId(const CustomIdSignInRequest& request, SuccessCallback<SignInResult> success,
                            ErrorCallback error) override;
    void SignInWithIdentityToken(const IdentityTokenSignInRequest& request, SuccessCallback<SignInResult> success,
                                 ErrorCallback error) override;
    void SignInWithServerAuthCode(const ServerAuthCodeSignInRequest& request, SuccessCallback<SignInResult> success,
                                  ErrorCallback error) override;
    void ExecuteFunction(const ExecuteFunctionRequest& request, SuccessCallback<ExecuteFunctionResult> success,
                         ErrorCallback error) override;
    void GetPlayerCombinedInfo(const GetPlayerCombinedInfoRequest& request,
                               SuccessCallback<GetPlayerCombinedInfoResult> success, ErrorCallback error) override;
    void UpdateUserTitleDisplayName(const UpdateUserTitleDisplayNameRequest& request,
                                    SuccessCallback<UpdateUserTitleDisplayNameResult> success,
                                    ErrorCallback error) override;
    void UpdateUserData(const UpdateUserDataRequest& request, SuccessCallback<UpdateUserDataResult> success,
                        ErrorCallback error) override;
    void GetUserReadOnlyData(const GetUserDataRequest& request, SuccessCallback<GetUserDataResult> success,
                             ErrorCallback error) override;
    void GetFriendsList(const GetFriendsListRequest& request, SuccessCallback<GetFriendsListResult> success,
                        ErrorCallback error) override;
    void RegisterForPush(const PushRegistrationRequest& request, SuccessCallback<EmptyResponse> success,
                         ErrorCallback error) override;
    void GetAdPlacements(const GetAdPlacementsRequest& request, SuccessCallback<GetAdPlacementsResult> success,
                         ErrorCallback error) override;
    void ReportAdActivity(const ReportAdActivityRequest& request, SuccessCallback<EmptyResponse> success,
                          ErrorCallback error) override;
    void RewardAdActivity(const RewardAdActivityRequest& request, SuccessCallback<EmptyResponse> success,
                          ErrorCallback error) override;

    bool IsSignedIn() const override { return !sessionTicket_.empty(); }
    std::string SignedInPlayerId() const override { return playerId_; }
    EntityKey SignedInEntity() const override { return entity_; }
    void Poll() override { http_.Poll(); }

    // Calls sent and not yet answered.
    size_t pending() const { return http_.pending(); }

    // One answered request, handed to the reader of its call: true with the body parsed, or
    // false with `report` filled.
    struct Reply;

private:
    explicit HttpBackendService(HttpBackendOptions options) : options_(std::move(options)) {}
    // Sends method + path (after the base address) with the JSON body; `onReply` runs in Poll.
    void Send(const char* method, const std::string& path, std::string body, std::function<void(Reply&)> onReply);
    void SignIn(const char* path, std::string body, SuccessCallback<SignInResult> success, ErrorCallback error);

    HttpBackendOptions options_;
    platform::HttpClient http_;
    // The session of the last successful sign-in; memory only.
    std::string sessionTicket_;
    std::string playerId_;
    EntityKey entity_;
};

}  // namespace quelmark::backend
