#include "backend/backend_service.hpp"

#include "engine/services.hpp"

namespace quelmark::backend {

// Only the name and message are set; the other fields keep the defaults of PlayFabError. It is
// static because the ad methods of IBackendService in the header build the same report without an
// UnavailableBackendService object.
PlayFabError UnavailableBackendService::Report() {
    PlayFabError e;
    e.ErrorName = kBackendUnavailableName;
    e.ErrorMessage = kBackendUnavailableMessage;
    return e;
}

namespace {
// An empty callback is skipped, so a caller that passes none gets no sign of the failure.
void Fail(const ErrorCallback& error) {
    if (error) error(UnavailableBackendService::Report());
}
}  // namespace

// The error callback has already run when this returns. A caller that sets a busy flag after the
// call, and clears it in the callback, would leave it set; set such state before calling.
void UnavailableBackendService::SignInWithDevice(const DeviceSignInRequest&, SuccessCallback<SignInResult>,
                                                 ErrorCallback error) {
    Fail(error);
}
void UnavailableBackendService::SignInWithCustomId(const CustomIdSignInRequest&, SuccessCallback<SignInResult>,
                                                   ErrorCallback error) {
    Fail(error);
}
void UnavailableBackendService::SignInWithIdentityToken(const IdentityTokenSignInRequest&,
                                                        SuccessCallback<SignInResult>, ErrorCallback error) {
    Fail(error);
}
void UnavailableBackendService::SignInWithServerAuthCode(const ServerAuthCodeSignInRequest&,
                                                         SuccessCallback<SignInResult>, ErrorCallback error) {
    Fail(error);
}
// Nothing is queued for later, so the inherited empty Poll has no callback to deliver.
void UnavailableBackendService::ExecuteFunction(const ExecuteFunctionRequest&, SuccessCallback<ExecuteFunctionResult>,
                                                ErrorCallback error) {
    Fail(error);
}
void UnavailableBackendService::GetPlayerCombinedInfo(const GetPlayerCombinedInfoRequest&,
                                                      SuccessCallback<GetPlayerCombinedInfoResult>,
                                                      ErrorCallback error) {
    Fail(error);
}
void UnavailableBackendService::UpdateUserTitleDisplayName(const UpdateUserTitleDisplayNameRequest&,
                                                           SuccessCallback<UpdateUserTitleDisplayNameResult>,
                                                           ErrorCallback error) {
    Fail(error);
}
void UnavailableBackendService::UpdateUserData(const UpdateUserDataRequest&, SuccessCallback<UpdateUserDataResult>,
                                               ErrorCallback error) {
    Fail(error);
}
void UnavailableBackendService::GetUserReadOnlyData(const GetUserDataRequest&, SuccessCallback<GetUserDataResult>,
                                                    ErrorCallback error) {
    Fail(error);
}
void UnavailableBackendService::GetFriendsList(const GetFriendsListRequest&, SuccessCallback<GetFriendsListResult>,
                                               ErrorCallback error) {
    Fail(error);
}
void UnavailableBackendService::RegisterForPush(const PushRegistrationRequest&, SuccessCallback<EmptyResponse>,
                                                ErrorCallback error) {
    Fail(error);
}

IBackendService& Backend() {
    // Built on the first call and kept until the program exits, so a reference to it stays valid
    // throughout.
    static UnavailableBackendService unavailable;
    // Looked up on every call, so a newly registered service is used from the next call on. A
    // stored reference would miss that change, and must not outlive the installed service, which
    // main owns.
    IBackendService* installed = engine::GetService<IBackendService>();
    return installed ? *installed : unavailable;
}

}  // namespace quelmark::backend
