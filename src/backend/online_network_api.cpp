/*
 * Sends the backend calls to the online service and copies part of what succeeds into the same
 * local player record that offline play uses. AfterCopy ties the two together: it wraps the
 * caller's success callback so that the copy runs first and the caller then gets the service's
 * result. Error callbacks go to the service as they are, so a failed call leaves the record alone.
 * CopyCombinedInfo and CopyFunctionResult translate replies into record fields, and
 * RegisterNetworkAPIs chooses between the online and the offline component.
 */
#include "backend/online_network_api.hpp"

#include <utility>
#include <vector>

#include "backend/backend_service.hpp"
#include "backend/event_records.hpp"
#include "backend/inventory_records.hpp"
#include "backend/offline_network_api.hpp"
#include "core/json_manager.hpp"
#include "engine/log.hpp"

namespace quelmark::backend {

OnlineNetworkAPI::OnlineNetworkAPI() { RegisterBackendRecords(); }

engine::Routine OnlineNetworkAPI::Initialize(std::function<void()> onComplete) {
    co_await engine::NextFrame{};
    // Nothing has to be loaded, but the wait keeps onComplete from running before the next frame.
    // After the wait only the routine's own parameter is used, so no check for a living component
    // is needed here.
    if (onComplete) onComplete();
}

engine::Routine OnlineNetworkAPI::OnEnteringGame() {
    StoreOfflineMarker();
    co_await engine::NextFrame{};
}

namespace {
// The caller's success, after `copy` ran on the component when it still exists. The copy sees
// the service's result; the caller gets it unchanged.
template <class R>
SuccessCallback<R> AfterCopy(OnlineNetworkAPI* api, SuccessCallback<R> success,
                             std::function<void(OnlineNetworkAPI&, const R&)> copy) {
    // The service may answer after the component is gone, so the callback holds a Ref and not a
    // plain pointer. In that case the copy is skipped and the caller is still answered. Copying
    // before `success` means the caller's handler already finds the new values in the record.
    return [self = engine::Ref<OnlineNetworkAPI>(api), success = std::move(success), copy = std::move(copy)](const R& r) {
        if (OnlineNetworkAPI* a = self.get()) {
            // A mirror that cannot be written loses the copy, not the service's answer.
            try {
                copy(*a, r);
            } catch (const MirrorSaveError& e) {
                engine::Debug::LogError(e.what());
            }
        }
        if (success) success(r);
    };
}
}  // namespace

void OnlineNetworkAPI::GetFriendsList(const GetFriendsListRequest& request,
                                      SuccessCallback<GetFriendsListResult> success, ErrorCallback error) {
    // Friends are not part of the local record, so the callbacks pass straight through without a
    // copy.
    Backend().GetFriendsList(request, std::move(success), std::move(error));
}

void OnlineNetworkAPI::GetUserReadOnlyData(const GetUserDataRequest& request,
                                           SuccessCallback<GetUserDataResult> success, ErrorCallback error) {
    // Passed straight through as well: what is read here does not reach the local record.
    Backend().GetUserReadOnlyData(request, std::move(success), std::move(error));
}

void OnlineNetworkAPI::ChangeTitleUsername(const UpdateUserTitleDisplayNameRequest& request,
                                           SuccessCallback<UpdateUserTitleDisplayNameResult> success,
                                           ErrorCallback error) {
    // The name is copied because the answer can arrive after the caller's request object has
    // ended. Capturing `request` by reference would leave the callback with a dangling one.
    const std::string name = request.DisplayName;
    Backend().UpdateUserTitleDisplayName(
        request,
        AfterCopy<UpdateUserTitleDisplayNameResult>(this, std::move(success),
                                                    [name](OnlineNetworkAPI& api, const UpdateUserTitleDisplayNameResult&) {
                                                        if (auto data = api.PlayerData()) data->DisplayName = name;
                                                        api.SaveOrLog(kPlayerDataName);
                                                    }),
        std::move(error));
}

void OnlineNetworkAPI::UpdateUserData(const UpdateUserDataRequest& request,
                                      SuccessCallback<UpdateUserDataResult> success, ErrorCallback error) {
    // Copied for the same reason as the name above: the callback may outlive the request.
    const std::map<std::string, std::string> pairs = request.Data;
    Backend().UpdateUserData(request,
                             AfterCopy<UpdateUserDataResult>(this, std::move(success),
                                                             [pairs](OnlineNetworkAPI& api, const UpdateUserDataResult&) {
                                                                 // Keys already in the record keep their local value,
                                                                 // the same rule as in the offline UpdateUserData:
                                                                 // with a=1 stored, sending a=2 leaves a=1 in the
                                                                 // record.
                                                                 if (auto data = api.PlayerData())
                                                                     for (const auto& [key, value] : pairs)
                                                                         data->CustomData.try_emplace(key, value);
                                                                 api.SaveOrLog(kPlayerDataName);
                                                             }),
                             std::move(error));
}

void OnlineNetworkAPI::GetPlayerCombinedInfo(const GetPlayerCombinedInfoRequest& request,
                                             SuccessCallback<GetPlayerCombinedInfoResult> success,
                                             ErrorCallback error) {
    Backend().GetPlayerCombinedInfo(
        request,
        AfterCopy<GetPlayerCombinedInfoResult>(
            this, std::move(success),
            [](OnlineNetworkAPI& api, const GetPlayerCombinedInfoResult& r) { api.CopyCombinedInfo(r); }),
        std::move(error));
}

void OnlineNetworkAPI::ExecuteFunction(const ExecuteFunctionRequest& request,
                                       SuccessCallback<ExecuteFunctionResult> success, ErrorCallback error) {
    const std::string name = request.FunctionName;
    Backend().ExecuteFunction(request,
                              AfterCopy<ExecuteFunctionResult>(this, std::move(success),
                                                               [request](OnlineNetworkAPI& api, const ExecuteFunctionResult& r) {
                                                                   api.CopyFunctionResult(request, r);
                                                               }),
                              std::move(error));
}

// ---------------------------------------------------------------- mirror copies

void OnlineNetworkAPI::CopyCombinedInfo(const GetPlayerCombinedInfoResult& result) {
    std::shared_ptr<OfflinePlayerAPIData> data = PlayerData();
    if (!data) return;
    const GetPlayerCombinedInfoResultPayload& payload = result.InfoResultPayload;
    // The profile is optional in the reply; without it the stored name and id stay.
    if (payload.PlayerProfile) {
        data->DisplayName = payload.PlayerProfile->DisplayName;
        data->Id = payload.PlayerProfile->PlayerId;
    }
    // An empty map counts as "no balances sent" and keeps the old ones. Any other map replaces the
    // stored one as a whole: SC=5 and SG=2 followed by a reply of SC=9 leaves just SC=9.
    if (!payload.UserVirtualCurrency.empty()) data->VirtualCurrencyBalances = payload.UserVirtualCurrency;
    // Custom data is filled in, not replaced: keys the record already has keep their values.
    for (const auto& [key, record] : payload.UserData) data->CustomData.try_emplace(key, record.Value);
}

namespace {
// The pointer refers into the Inventory vector, so adding an entry can invalidate it. The loops
// below look their entry up afresh in each round for that reason.
InventoryItemAPIData* FindEntry(OfflinePlayerAPIData& data, const std::string& itemId) {
    for (InventoryItemAPIData& entry : data.Inventory)
        if (entry.CatalogItemId == itemId) return &entry;
    return nullptr;
}
// The first entry of that id, or a new one carrying only the id.
InventoryItemAPIData& EntryOrNew(OfflinePlayerAPIData& data, const std::string& itemId) {
    // New entries go to the end with 0 uses and empty texts; callers fill in what their reply
    // knows. The reference is good until the next entry is added.
    if (InventoryItemAPIData* entry = FindEntry(data, itemId)) return *entry;
    InventoryItemAPIData& added = data.Inventory.emplace_back();
    added.CatalogItemId = itemId;
    return added;
}
}  // namespace

void OnlineNetworkAPI::CopyFunctionResult(const ExecuteFunctionRequest& request, const ExecuteFunctionResult& result) {
    const std::string& name = request.FunctionName;
    // Names without a copy are turned away before PlayerData is called, because that call can
    // create the record's file and can throw.
    const bool inventory = name == "GetPlayerInventory";
    if (!inventory && name != "GetPlayerWeaponInfo" && name != "GetPlayerCosmeticsInfo" && name != "GetPlayerStatistics")
        return;
    std::shared_ptr<OfflinePlayerAPIData> data = PlayerData();
    if (!data) return;
    if (inventory) {
        const auto reply = FetchFromJsonResponse<PlayerInvData>(result);
        for (const OperatorInvData& op : reply.operators) {
            // Looked up separately from EntryOrNew so that version and class are set on a new
            // entry alone; an existing one keeps its own.
            InventoryItemAPIData* entry = FindEntry(*data, op.operatorID);
            if (!entry) {
                entry = &EntryOrNew(*data, op.operatorID);
                entry->CatalogVersion = "IGI";
                entry->ClassName = OperatorClassName;
            }
            // Written in the forms the offline side reads back: "True" or "False" for
            // IsOperatorPurchased, and decimal ticks on the next line for IsOperatorRedeemed.
            SetOrUpdateValueInDictionary(entry->CustomData, "IsPurchased", op.isUnlocked ? "True" : "False");
            SetOrUpdateValueInDictionary(entry->CustomData, "useableUntil", std::to_string(op.redeemedUntil));
            SetOrUpdateValueInDictionary(entry->CustomData, "Loadout", "[]");
        }
        for (const InventoryItemData& item : reply.inventory) {
            InventoryItemAPIData* entry = FindEntry(*data, item.itemId);
            if (!entry) {
                entry = &EntryOrNew(*data, item.itemId);
                entry->CatalogVersion = "IGI";
                entry->DisplayName = item.itemName;
            }
            // The amount is taken over, not added: 5 uses in the record and 2 in the reply give 2.
            // Entries the reply does not mention stay in the record, since nothing here removes
            // any.
            entry->RemainingUses = item.amount;
        }
        SaveOrLog(kPlayerDataName);
    } else if (name == "GetPlayerWeaponInfo") {
        for (const WeaponInvData& weapon : FetchFromJsonResponse<ComplexList<WeaponInvData>>(result)) {
            InventoryItemAPIData& entry = EntryOrNew(*data, weapon.weaponID);
            // Attachments are kept per operator: a weapon set up for two operators gets two keys
            // in CustomData, each holding that operator's list as JSON text.
            for (const auto& [operatorId, attachments] : weapon.assignedAttachments)
                SetOrUpdateValueInDictionary(entry.CustomData, operatorId, JsonManager::Serialize(attachments));
        }
    } else if (name == "GetPlayerCosmeticsInfo") {
        for (const CosmeticInvData& cosmetic : FetchFromJsonResponse<std::vector<CosmeticInvData>>(result))
            if (cosmetic.isUnlocked && !FindEntry(*data, cosmetic.cosmeticID)) EntryOrNew(*data, cosmetic.cosmeticID);
    } else {
        // The filter at the top lets four names through, so this last branch is
        // GetPlayerStatistics. The reply goes under the same key that OnPlayerCreated fills with
        // zeros.
        const auto reply = FetchFromJsonResponse<PlayerStatisticsResponse>(result);
        SetOrUpdateValueInDictionary(data->CustomData, "Statistics", JsonManager::Serialize(reply.statistics));
    }
}

// ---------------------------------------------------------------- the factory

engine::ServiceToken RegisterNetworkAPIs() {
    // Unlike RegisterOfflineBackend, this factory returns a component for online starts too.
    return engine::RegisterService<NetworkAPIFactory>([](engine::GameObject& owner, bool isOffline) -> NetworkAPI* {
        if (isOffline) return owner.AddComponent<OfflineNetworkAPI>();
        return owner.AddComponent<OnlineNetworkAPI>();
    });
}

}  // namespace quelmark::backend

