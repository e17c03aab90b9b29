#pragma once
// The backend interface answered on the device: the player's data lives in the mirror record
// "playerdata" (Offline/playerdata.json), the item catalogue comes from the two text assets
// "IGI" (operators and weapons) and "IGC" (avatars and banners), each parsed on a worker
// thread while the main thread polls once per frame. No operation calls its error callback,
// except when the mirror cannot be written (the save's error is passed on instead of success).
//
// An operation writes the record once: one made of several grants ("OnPlayerCreated", an
// operator with its weapons and data) saves at its end, not after each grant.
//
// Cloud functions: "OnPlayerCreated" sets up a new player over several frames, thirteen more
// are answered from the record and the catalogue (offline_cloud_functions.cpp); any name it
// does not know (the match is exact) is answered at once with a result that carries no
// function result.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "backend/network_api.hpp"
#include "backend/offline_records.hpp"
#include "backend/playfab_records.hpp"
#include "engine/assets.hpp"
#include "engine/services.hpp"
#include "engine/worker_tasks.hpp"

namespace quelmark::backend {

class OfflineNetworkAPI : public NetworkAPI {
public:
    // The fixed offline account id.
    static constexpr const char* playerId = "0F1A2B3C4D5E6F70";
    static constexpr const char* kPlayerDataName = "playerdata";
    static constexpr const char* kIGIAddress =
        "Assets/QuelmarkFramework/Gameplay/Manager/NetworkAPI Manager/NetworkAPI/Data/IGI.json";
    static constexpr const char* kIGCAddress =
        "Assets/QuelmarkFramework/Gameplay/Manager/NetworkAPI Manager/NetworkAPI/Data/IGC.json";

    // The two catalogues joined: the "IGI" items first, then the "IGC" items, each in file order.
    std::vector<CatalogItem> catalogItems;

    OfflineNetworkAPI();

    // Loads the catalogues (once per component), then calls onComplete, also when a catalogue
    // could not be loaded or read (it then counts as empty, after a logged error).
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
    // Accepted and only logged: an offline game has nobody to report to.
    void ReportPlayer(const ReportPlayerClientRequest& request, SuccessCallback<ReportPlayerClientResult> success,
                      ErrorCallback error) override;
    void UpdateUserData(const UpdateUserDataRequest& request, SuccessCallback<UpdateUserDataResult> success,
                        ErrorCallback error) override;
    void GetUserReadOnlyData(const GetUserDataRequest& request, SuccessCallback<GetUserDataResult> success,
                             ErrorCallback error) override;

    // The player's record (loaded or created). Throws MirrorSaveError when a new record's file
    // cannot be written.
    std::shared_ptr<OfflinePlayerAPIData> PlayerData() { return GetSaveData<OfflinePlayerAPIData>(kPlayerDataName); }
    // The same without the throw: none, with the save's error in `failure` (and the log), when
    // a new record's file cannot be written.
    std::shared_ptr<OfflinePlayerAPIData> PlayerDataOr(std::string& failure);

    // True when an entry holds one of the ids (an empty list gives false).
    static bool HasUserItemsInInventory(const std::vector<InventoryItemAPIData>& inventory,
                                        const std::vector<std::string>& itemIds);
    // Grants the ids of that catalogue version (unknown ids skipped): a stackable item already
    // held gains one use, anything else a new entry. Saves; returns the new entries. Throws
    // MirrorSaveError when the save fails.
    std::vector<InventoryItemAPIData> GrantItemsToInventory(const std::string& catalogVersion,
                                                            const std::vector<std::string>& itemIds);
    // Adds the pairs whose keys the entries with that instance id do not have yet. Saves.
    void UpdateUserInventoryItemCustomData(const std::string& instanceId,
                                           const std::map<std::string, std::string>& customData);
    // Grants a catalogue operator the player does not own (and, unless ignoreWeapons, its
    // assignable weapons not held yet), with its standard loadout and one day of use. Saves
    // once (nothing when it grants nothing).
    bool GrantOperatorToInventory(const std::string& operatorId, bool ignoreWeapons);

    // The catalogue item of that id (any version), or nullptr.
    const CatalogItem* FindCatalogItem(const std::string& itemId) const;

    // The entry's "IsPurchased" ("True"/"False", case ignored; any other text counts as not
    // purchased, with a warning), else the catalogue operator's Default.
    static bool IsOperatorPurchased(const CatalogItem& catalogOperator, const InventoryItemAPIData& entry);
    // (whether "useableUntil", UTC ticks in decimal, lies after now; the ticks), else (false, 0).
    static std::pair<bool, int64_t> IsOperatorRedeemed(const InventoryItemAPIData& entry);

protected:
    void OnDestroy() override;

private:
    struct ParsedCatalog {
        CatalogExport catalog;
        std::string error;  // empty when the text read as a catalogue
    };
    // Loads the text asset and parses it on a worker; `out` gets the catalogue, or stays
    // empty after a logged error.
    engine::Routine LoadCatalog(const char* address, std::vector<CatalogItem>& out);
    engine::Routine PreloadCatalogs();
    // The new player over several frames, written once at the end.
    engine::Routine OnPlayerCreated(SuccessCallback<ExecuteFunctionResult> success);
    // The grant helpers without their save: each marks the record changed, so that an
    // operation made of several grants writes the record once.
    std::vector<InventoryItemAPIData> AddItemsToInventory(const std::string& catalogVersion,
                                                          const std::vector<std::string>& itemIds);
    void AddInventoryItemCustomData(const std::string& instanceId, const std::map<std::string, std::string>& customData);
    bool AddOperatorToInventory(const std::string& operatorId, bool ignoreWeapons);
    // Starts the named function other than "OnPlayerCreated"; false when the name is not one.
    bool StartCloudFunction(const std::string& name, SuccessCallback<ExecuteFunctionResult>& success);

    std::vector<engine::AssetHandle<engine::TextAsset>> asyncOperationHandles;
    engine::WorkerTasks workers_;
};

// Makes the facade create OfflineNetworkAPI for offline play, and nothing for online starts,
// while the token lives (the executable registers both kinds: RegisterNetworkAPIs).
engine::ServiceToken RegisterOfflineBackend();

}  // namespace quelmark::backend
