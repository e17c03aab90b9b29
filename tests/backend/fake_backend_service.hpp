#pragma once
// The backend service as the sign-in side sees it: records every sign-in and push
// registration and answers at once (with `answer`, or with `failure` when set). The player's
// other calls are never answered.

#include <functional>
#include <optional>
#include <vector>

#include "backend/backend_service.hpp"

namespace backend_testing {

using namespace quelmark::backend;

// The backend as the providers see it: records every sign-in and answers at once.
class FakeBackend : public IBackendService {
public:
    std::optional<PlayFabError> failure;  // set: every call fails with it
    SignInResult answer{"P-7", true, {}};
    std::vector<DeviceSignInRequest> devices;
    std::vector<CustomIdSignInRequest> customIds;
    std::vector<IdentityTokenSignInRequest> identityTokens;
    std::vector<ServerAuthCodeSignInRequest> authCodes;
    std::vector<PushRegistrationRequest> pushes;
    // Set: sign-in answers wait in `held` until the test runs them.
    bool hold = false;
    std::vector<std::function<void()>> held;

    void SignInWithDevice(const DeviceSignInRequest& r, SuccessCallback<SignInResult> s, ErrorCallback e) override {
        devices.push_back(r);
        Answer(s, e);
    }
    void SignInWithCustomId(const CustomIdSignInRequest& r, SuccessCallback<SignInResult> s, ErrorCallback e) override {
        customIds.push_back(r);
        Answer(s, e);
    }
    void SignInWithIdentityToken(const IdentityTokenSignInRequest& r, SuccessCallback<SignInResult> s,
                                 ErrorCallback e) override {
        identityTokens.push_back(r);
        Answer(s, e);
    }
    void SignInWithServerAuthCode(const ServerAuthCodeSignInRequest& r, SuccessCallback<SignInResult> s,
                                  ErrorCallback e) override {
        authCodes.push_back(r);
        Answer(s, e);
    }
    void ExecuteFunction(const ExecuteFunctionRequest&, SuccessCallback<ExecuteFunctionResult>, ErrorCallback) override {}
    void GetPlayerCombinedInfo(const GetPlayerCombinedInfoRequest&, SuccessCallback<GetPlayerCombinedInfoResult>,
                               ErrorCallback) override {}
    void UpdateUserTitleDisplayName(const UpdateUserTitleDisplayNameRequest&,
                                    SuccessCallback<UpdateUserTitleDisplayNameResult>, ErrorCallback) override {}
    void UpdateUserData(const UpdateUserDataRequest&, SuccessCallback<UpdateUserDataResult>, ErrorCallback) override {}
    void GetUserReadOnlyData(const GetUserDataRequest&, SuccessCallback<GetUserDataResult>, ErrorCallback) override {}
    void GetFriendsList(const GetFriendsListRequest&, SuccessCallback<GetFriendsListResult>, ErrorCallback) override {}
    void RegisterForPush(const PushRegistrationRequest& r, SuccessCallback<EmptyResponse> s, ErrorCallback e) override {
        pushes.push_back(r);
        if (failure) e(*failure);
        else s({});
    }
    bool IsSignedIn() const override { return false; }
    std::string SignedInPlayerId() const override { return {}; }
    EntityKey SignedInEntity() const override { return {}; }

private:
    void Answer(const SuccessCallback<SignInResult>& s, const ErrorCallback& e) {
        auto reply = [this, s, e] {
            if (failure) e(*failure);
            else s(answer);
        };
        if (hold) held.push_back(reply);
        else reply();
    }
};

}  // namespace backend_testing
