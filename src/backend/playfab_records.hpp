#pragma once
// The backend service's own request and result records, as the backend interface passes them:
// the friends list, the display-name change, cloud functions, the combined player info, the
// player's key/value data and read-only data, the error report, and the exported item
// catalogue. Field names are the service's JSON keys. Every record is registered with the type
// registry and JsonManager (RegisterPlayFabRecords, run on first use of any reader here).

#include <any>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "core/date_time.hpp"
#include "core/extended_json.hpp"

namespace quelmark::backend {

// Registers the records of this header (idempotent; any thread).
void RegisterPlayFabRecords();

// The service's empty reply record.
struct EmptyResponse {};

// An entity of the service: the signed-in player's entity id and type.
struct EntityKey {
    std::string Id;
    std::string Type;
};

// What the service reports when a call fails.
struct PlayFabError {
    int32_t HttpCode = 0;
    std::string HttpStatus;
    int32_t Error = 0;  // the service's error code
    std::string ErrorName;  // the service's error name, or the kind of transport failure
    std::string ErrorMessage;
    std::map<std::string, std::vector<std::string>> ErrorDetails;
    std::string ApiEndpoint;

    // One text for the log and the error window: the endpoint and message, then the details.
    std::string GenerateErrorReport() const;
};

// ---------------------------------------------------------------- friends

struct PlayerProfileModel {
    std::string PlayerId;
    std::string DisplayName;
    std::string AvatarUrl;
};

struct FriendInfo {
    std::string FriendPlayFabId;
    std::string TitleDisplayName;
    std::string Username;
    std::vector<std::string> Tags;
    PlayerProfileModel Profile;
};

struct GetFriendsListRequest {
    bool IncludeSteamFriends = false;
    bool IncludeFacebookFriends = false;
};
struct GetFriendsListResult {
    std::vector<FriendInfo> Friends;
};

// ---------------------------------------------------------------- display name

struct UpdateUserTitleDisplayNameRequest {
    std::string DisplayName;
};
struct UpdateUserTitleDisplayNameResult {
    std::string DisplayName;
};

// ---------------------------------------------------------------- cloud functions

// The argument of a cloud function: a copy of any value, or none. The service sends it as the
// function's JSON parameter (ToJson); the device's own backend reads it back with As<T>().
class FunctionParameter {
public:
    FunctionParameter() = default;
    template <class T>
        requires(!std::is_same_v<std::decay_t<T>, FunctionParameter> && !std::is_same_v<std::decay_t<T>, const char*>)
    FunctionParameter(T value) : value_(std::move(value)), toJson_(&JsonOf<std::decay_t<T>>) {}
    FunctionParameter(const char* text) : FunctionParameter(std::string(text ? text : "")) {}

    bool has_value() const { return value_.has_value(); }
    // The held value when it is a T, else nullptr.
    template <class T>
    const T* As() const {
        return std::any_cast<T>(&value_);
    }
    std::type_index type() const { return value_.type(); }
    // The value as JSON text (JsonManager), "null" for none.
    std::string ToJson() const { return toJson_ ? toJson_(value_) : std::string("null"); }

private:
    template <class T>
    static std::string JsonOf(const std::any& v);
    std::any value_;
    std::string (*toJson_)(const std::any&) = nullptr;
};

struct ExecuteFunctionRequest {
    EntityKey Entity;
    std::string FunctionName;
    quelmark::backend::FunctionParameter FunctionParameter;
    bool GeneratePlayStreamEvent = false;
};

struct FunctionExecutionError {
    std::string Error;
    std::string Message;
    std::string StackTrace;
};

struct ExecuteFunctionResult {
    std::string FunctionName;
    // The function's reply as JSON text; none when the reply carried no function result.
    std::optional<std::string> FunctionResult;
    bool FunctionResultTooLarge = false;
    int32_t ExecutionTimeMilliseconds = 0;
    std::optional<FunctionExecutionError> Error;
};

// ---------------------------------------------------------------- player data

struct UserDataRecord {
    std::string Value;
    DateTime LastUpdated{};
    int32_t Permission = 0;  // 0 private, 1 public
};

// Which profile fields the combined info returns.
struct PlayerProfileViewConstraints {
    bool ShowDisplayName = true;
    bool ShowAvatarUrl = false;
};

struct GetPlayerCombinedInfoRequestParams {
    bool GetUserAccountInfo = false;
    bool GetUserInventory = false;
    bool GetUserVirtualCurrency = false;
    bool GetUserData = false;
    std::vector<std::string> UserDataKeys;
    bool GetUserReadOnlyData = false;
    std::vector<std::string> UserReadOnlyDataKeys;
    bool GetPlayerStatistics = false;
    bool GetPlayerProfile = false;
    bool GetTitleData = false;
    bool GetCharacterInventories = false;
    PlayerProfileViewConstraints ProfileConstraints;
};
struct GetPlayerCombinedInfoRequest {
    std::string PlayFabId;
    GetPlayerCombinedInfoRequestParams InfoRequestParameters;
};

struct UserAccountInfo {
    std::string PlayFabId;
    std::string Username;
    DateTime Created{};
};

struct StatisticValue {
    std::string StatisticName;
    int32_t Value = 0;
    uint32_t Version = 0;
};

struct ItemInstance {
    std::string ItemId;
    std::string ItemInstanceId;
    std::string ItemClass;
    std::string CatalogVersion;
    std::string DisplayName;
    int32_t RemainingUses = 0;
    std::map<std::string, std::string> CustomData;
};

struct GetPlayerCombinedInfoResultPayload {
    std::optional<UserAccountInfo> AccountInfo;
    std::optional<PlayerProfileModel> PlayerProfile;
    std::vector<ItemInstance> UserInventory;
    std::map<std::string, int32_t> UserVirtualCurrency;
    std::map<std::string, UserDataRecord> UserData;
    uint32_t UserDataVersion = 0;
    std::map<std::string, UserDataRecord> UserReadOnlyData;
    uint32_t UserReadOnlyDataVersion = 0;
    std::vector<StatisticValue> PlayerStatistics;
    std::map<std::string, std::string> TitleData;
};
struct GetPlayerCombinedInfoResult {
    std::string PlayFabId;
    GetPlayerCombinedInfoResultPayload InfoResultPayload;
};

struct UpdateUserDataRequest {
    std::map<std::string, std::string> Data;
    std::vector<std::string> KeysToRemove;
    int32_t Permission = 0;
};
struct UpdateUserDataResult {
    uint32_t DataVersion = 0;
};

struct GetUserDataRequest {
    std::vector<std::string> Keys;
    std::string PlayFabId;
    std::optional<uint32_t> IfChangedFromDataVersion;
};
struct GetUserDataResult {
    std::map<std::string, UserDataRecord> Data;
    uint32_t DataVersion = 0;
};

// ---------------------------------------------------------------- catalogue

struct CatalogItemBundleInfo {
    std::vector<std::string> BundledItems;
    std::vector<std::string> BundledResultTables;
    std::map<std::string, uint32_t> BundledVirtualCurrencies;
};

// One item of the backend catalogue.
struct CatalogItem {
    std::string ItemId;
    std::string ItemClass;
    std::string CatalogVersion;
    std::string DisplayName;
    std::string Description;
    std::map<std::string, uint32_t> VirtualCurrencyPrices;
    bool IsStackable = false;
    std::vector<std::string> Tags;
    std::string CustomData;  // a JSON object as text
    CatalogItemBundleInfo Bundle;
    std::string ItemImageUrl;
};

// A backend catalogue exported into a text asset.
struct CatalogExport : IExtendedJson {
    std::string CatalogVersion;
    std::vector<CatalogItem> Catalog;
};

}  // namespace quelmark::backend

#include "core/json_manager.hpp"

namespace quelmark::backend {
template <class T>
std::string FunctionParameter::JsonOf(const std::any& v) {
    return JsonManager::Serialize(*std::any_cast<T>(&v));
}
}  // namespace quelmark::backend
