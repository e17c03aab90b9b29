#pragma once
// The backend interface over the game-backend service (IBackendService, see Backend()): each
// operation is one call of the service with the caller's request unchanged, and the service's
// answer goes back to the caller unchanged; a failure reaches the caller's error callback as
// the service reported it, with the mirror untouched. On the way back several answers are
// copied into the mirror record "playerdata" for a later offline start: the display name
// (saved), user data (new keys only; saved), the combined info's profile, currencies and user
// data (not saved), and the replies of "GetPlayerInventory" (saved), "GetPlayerWeaponInfo",
// "GetPlayerCosmeticsInfo" and "GetPlayerStatistics" (not saved: they reach the file with the
// next save of "playerdata"). Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "backend/network_api.hpp"
#include "backend/network_api_manager.hpp"
#include "backend/offline_records.hpp"
#include "backend/playfab_records.hpp"
#include "backend/result.hpp"
#include "engine/services.hpp"

namespace quelmark::backend {

class OnlineNetworkAPI : public NetworkAPI {
public:
    static constexpr const char* kPlayerDataName = "playerdata";

    OnlineNetworkAPI();

    // Waits one frame, then calls onComplete.
    engine::Routine Initialize(std::function<void()> onComplete) override;
    // Stores the offline sign-in marker "AuthenticationOffline", then waits one frame.
    engine::Routine OnEnteringGame() override;
    void GetFriendsList(const GetFriendsListRequest& request, SuccessCallback<GetFriendsListResult> success,
                        ErrorCallback error) override;
    void ChangeTitleUsername(const UpdateUserTitleDisplayNameRequest& request,
                             SuccessCallback<UpdateUserTitleDisplayNameResult> success, ErrorCallback error) override;
    void ExecuteFunction(const ExecuteFunctionRequest& request, SuccessCallback<ExecuteFunctionResult> success,
                         ErrorCallback error) override;
    void GetPlayerCombinedInfo(const GetPlayerCombinedInfoRequest& request,
                               SuccessCallback<GetPlayerCombinedInfoResult> success, ErrorCallback error) override;
    void UpdateUserData(const UpdateUserDataRequest& request, SuccessCallback<UpdateUserDataResult> success,
                        ErrorCallback error) override;
    void GetUserReadOnlyData(const GetUserDataRequest& request, SuccessCallback<GetUserDataResult> success,
                             ErrorCallback error) override;

    // The function result parsed as Result<T> as the cloud-function runner parses it: its
    // `success` when `error` is empty or absent, else (and without a function result, or when
    // the text is not a JSON object) a new empty T.
    template <class T>
    static T FetchFromJsonResponse(const ExecuteFunctionResult& result) {
        if (!result.FunctionResult) return T{};
        Result<T> parsed;
        std::string parseError;
        if (!ReadFunctionResult(result.FunctionName, *result.FunctionResult, parsed, parseError) ||
            !parsed.error.empty())
            return T{};
        return std::move(parsed.success);
    }
    // map[key] = value, replacing a present value.
    static void SetOrUpdateValueInDictionary(std::map<std::string, std::string>& map, const std::string& key,
                                             const std::string& value) {
        map[key] = value;
    }

    // The mirror record (loaded or created).
    std::shared_ptr<OfflinePlayerAPIData> PlayerData() { return GetSaveData<OfflinePlayerAPIData>(kPlayerDataName); }

private:
    // The mirror copies of the four functions that have one (exact names).
    void CopyFunctionResult(const ExecuteFunctionRequest& request, const ExecuteFunctionResult& result);
    void CopyCombinedInfo(const GetPlayerCombinedInfoResult& result);
};

// Makes the facade create OfflineNetworkAPI for offline play and OnlineNetworkAPI for online
// play while the token lives.
engine::ServiceToken RegisterNetworkAPIs();

}  // namespace quelmark::backend
