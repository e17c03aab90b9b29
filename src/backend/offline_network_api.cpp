/*
 * Answers the backend calls from a player record and an item catalogue held on the device.
 * Initialize has to finish first: it loads two catalogue texts, has a worker parse them and joins
 * them into catalogItems, the list that grants search for ids. Operations reach the shared record
 * through PlayerData, or through PlayerDataOr where a storage failure must become a reply instead
 * of an exception. Grants come in two layers: the Add helpers change the record and mark it
 * changed, while the Grant methods and OnPlayerCreated call them and then save once.
 */
#include "backend/offline_network_api.hpp"

#include <utility>

#include "backend/custom_data_modifiers.hpp"
#include "backend/event_records.hpp"
#include "backend/inventory_records.hpp"
#include "backend/network_api_manager.hpp"
#include "backend/result.hpp"
#include "core/json_manager.hpp"
#include "core/services/authentication.hpp"
#include "engine/json_utility.hpp"
#include "engine/log.hpp"
#include "engine/object.hpp"
#include "engine/player_prefs.hpp"
#include "engine/reflect.hpp"
#include "net/wire/records.hpp"  // Guid, DateTimeTicks

namespace quelmark::backend {

namespace {

// Ticks are 100 ns long, so a day is 86,400 seconds times 10,000,000. The value is added to
// DateTimeTicks::UtcNow(), so both must stay in the same unit.
constexpr int64_t kTicksPerDay = 864000000000LL;

// The statistics of a new player, in the order they are written.
struct NewPlayerStatistics {
    // The counts are text, not numbers: the stored JSON holds "0" in quotes.
    std::string TotalMatches = "0";
    std::string MatchWon = "0";
    std::string TotalMVP = "0";
    std::string Kills = "0";
    std::string Deaths = "0";
};

// Adds the pair unless the key is there.
template <class M, class V>
void AddMissing(M& map, const std::string& key, V value) {
    // An existing value wins: with "SC" at 250, adding 1000 leaves 250. New-player set-up can
    // therefore meet a record that already has balances or custom data without resetting them.
    map.try_emplace(key, std::move(value));
}

}  // namespace

OfflineNetworkAPI::OfflineNetworkAPI() {
    RegisterBackendRecords();
    Result<EmptyResponse>::Register();
}

// ---------------------------------------------------------------- set-up

engine::Routine OfflineNetworkAPI::Initialize(std::function<void()> onComplete) {
    // The facade may run this routine on its own object; this component can go meanwhile.
    engine::Ref<OfflineNetworkAPI> self(this);
    co_await PreloadCatalogs();
    // When the component is gone nobody is told: onComplete is skipped.
    if (!self) co_return;
    if (onComplete) onComplete();
}

engine::Routine OfflineNetworkAPI::PreloadCatalogs() {
    // A filled list makes a repeated call return at once. If both catalogues came out empty, the
    // list is still empty and the next call tries again.
    if (!catalogItems.empty()) co_return;
    engine::Ref<OfflineNetworkAPI> self(this);
    // These lists live in this routine's frame, which stays suspended while LoadCatalog writes
    // through its reference. Filling them first takes catalogItems from empty to complete in one
    // step, so code running between frames does not see half a catalogue.
    std::vector<CatalogItem> igi, igc;
    co_await LoadCatalog(kIGIAddress, igi);
    if (!self) co_return;
    co_await LoadCatalog(kIGCAddress, igc);
    if (!self) co_return;
    catalogItems = std::move(igi);
    // Three "IGI" items and two "IGC" items end up at indices 0 to 2 and 3 to 4. The order matters
    // to FindCatalogItem, which returns the first match.
    catalogItems.insert(catalogItems.end(), std::make_move_iterator(igc.begin()), std::make_move_iterator(igc.end()));
}

engine::Routine OfflineNetworkAPI::LoadCatalog(const char* address, std::vector<CatalogItem>& out) {
    engine::Ref<OfflineNetworkAPI> self(this);
    auto handle = engine::LoadAsset<engine::TextAsset>(address);
    while (!handle.isDone()) {
        co_await engine::NextFrame{};
        if (!self) {
            // The handle is not in asyncOperationHandles yet, so OnDestroy cannot release it and
            // this path has to.
            handle.Release();
            co_return;
        }
    }
    // From here on OnDestroy does the release, for a failed load as well, which is why the returns
    // below leave the handle alone.
    asyncOperationHandles.push_back(handle);
    if (handle.failed() || !handle.result()) {
        engine::Debug::LogError(std::string("Couldnt pull in text for settings ") + handle.error());
        co_return;
    }
    // The worker reads only the loaded text (nothing changes it) and writes only its own result.
    auto parsed = std::make_shared<std::optional<ParsedCatalog>>();
    // The task holds its own share of the asset, so the text outlives this routine if need be. The
    // completion function likewise shares `parsed`, so a late result still has somewhere to go
    // after the routine has ended.
    workers_.Run<ParsedCatalog>(
        [asset = std::shared_ptr<const engine::TextAsset>(handle.shared())]() {
            ParsedCatalog p;
            // Testing the text first turns a wrong top-level shape into an error text inside the
            // result, which the routine can log together with the address.
            if (!engine::JsonUtility::IsObjectText(asset->text)) p.error = "the text is not a JSON object";
            else p.catalog = JsonManager::Deserialize<CatalogExport>(asset->text);
            return p;
        },
        [parsed](ParsedCatalog p) { *parsed = std::move(p); });
    // Checked at once, then once per frame. A task that threw has been logged by the poll
    // and leaves nothing pending.
    while (true) {
        workers_.Poll();
        // There are two ways out: the result has arrived, or nothing is pending and so none can
        // arrive. Testing for the result alone would wait forever after a task that threw.
        if (parsed->has_value() || workers_.pending() == 0) break;
        co_await engine::NextFrame{};
        // The next Poll uses the member workers_, so the loop may go on only if the component
        // outlived the frame.
        if (!self) co_return;
    }
    if (!parsed->has_value()) {
        engine::Debug::LogErrorf("(OfflineNetworkAPI) The catalogue {} could not be read; it counts as empty", address);
        co_return;
    }
    if (!(*parsed)->error.empty()) {
        engine::Debug::LogErrorf("(OfflineNetworkAPI) The catalogue {} could not be read ({}); it counts as empty",
                                 address, (*parsed)->error);
        co_return;
    }
    // Reached only with a catalogue that was read. The early returns leave `out` as the caller
    // passed it, which for PreloadCatalogs means empty.
    out = std::move((*parsed)->catalog.Catalog);
}

void OfflineNetworkAPI::OnDestroy() {
    // Gives back the handles LoadCatalog stored, before the base class cleans up. Clearing the
    // list keeps a second pass from finding them again.
    for (auto& h : asyncOperationHandles)
        if (h.isValid()) h.Release();
    asyncOperationHandles.clear();
    NetworkAPI::OnDestroy();
}

engine::Routine OfflineNetworkAPI::OnEnteringGame() {
    StoreOfflineMarker();
    co_await engine::NextFrame{};
}

// ---------------------------------------------------------------- plain operations

void OfflineNetworkAPI::GetFriendsList(const GetFriendsListRequest&, SuccessCallback<GetFriendsListResult> success,
                                       ErrorCallback) {
    // The answer is an empty list, given before this method returns, so callers must be ready for
    // their callback to run inside the call.
    if (success) success(GetFriendsListResult{});
}


// Turns the exception of PlayerData into a text. `failure` is written only in the catch, so
// callers pass it in empty and test it with Failed; a null record with an empty `failure` is a
// separate case.
std::shared_ptr<OfflinePlayerAPIData> OfflineNetworkAPI::PlayerDataOr(std::string& failure) {
    try {
        return PlayerData();
    } catch (const MirrorSaveError& e) {
        engine::Debug::LogError(e.what());
        failure = e.what();
        return nullptr;
    }
}

namespace {
// A record that cannot be had answers the operation with the save's error.
bool Failed(const std::string& failure, const ErrorCallback& error) {
    // True means the operation has already been answered through `error`, so the caller must
    // return without calling `success`.
    if (failure.empty()) return false;
    PlayFabError report;
    report.ErrorMessage = failure;
    if (error) error(report);
    return true;
}
}  // namespace

void OfflineNetworkAPI::ChangeTitleUsername(const UpdateUserTitleDisplayNameRequest& request,
                                            SuccessCallback<UpdateUserTitleDisplayNameResult> success,
                                            ErrorCallback error) {
    std::string failure;
    auto data = PlayerDataOr(failure);
    if (Failed(failure, error) || !data) return;
    data->DisplayName = request.DisplayName;
    // The record is changed in memory first. Both callbacks are handed on because the outcome of
    // the write decides which of them is called.
    SaveThenAnswer(kPlayerDataName, success, error, UpdateUserTitleDisplayNameResult{});
}

void OfflineNetworkAPI::GetUserReadOnlyData(const GetUserDataRequest&, SuccessCallback<GetUserDataResult> success,
                                            ErrorCallback error) {
    std::string failure;
    auto data = PlayerDataOr(failure);
    if (Failed(failure, error)) return;
    GetUserDataResult result;
    // The request is not looked at: the whole CustomData map is returned, whichever keys were
    // asked for. Without a record the answer is still a success, with no data.
    if (data)
        for (const auto& [key, value] : data->CustomData) result.Data[key].Value = value;
    if (success) success(result);
}

void OfflineNetworkAPI::GetPlayerCombinedInfo(const GetPlayerCombinedInfoRequest&,
                                              SuccessCallback<GetPlayerCombinedInfoResult> success, ErrorCallback error) {
    std::string failure;
    auto data = PlayerDataOr(failure);
    if (Failed(failure, error)) return;
    GetPlayerCombinedInfoResult result;
    if (data) {
        PlayerProfileModel profile;
        profile.PlayerId = data->Id;
        profile.DisplayName = data->DisplayName;
        // The profile is set only when there is a record, so a reader of the reply can tell a
        // missing profile from one with empty fields.
        result.InfoResultPayload.PlayerProfile = profile;
        result.InfoResultPayload.UserVirtualCurrency = data->VirtualCurrencyBalances;
        for (const auto& [key, value] : data->CustomData) result.InfoResultPayload.UserData[key].Value = value;
    }
    if (success) success(result);
}

void OfflineNetworkAPI::UpdateUserData(const UpdateUserDataRequest& request,
                                       SuccessCallback<UpdateUserDataResult> success, ErrorCallback error) {
    std::string failure;
    auto data = PlayerDataOr(failure);
    if (Failed(failure, error) || !data) return;
    // Stored keys keep their values. With a=1 in the record, a request of a=2 and b=3 leaves a=1
    // and adds b=3.
    for (const auto& [key, value] : request.Data) AddMissing(data->CustomData, key, value);
    SaveThenAnswer(kPlayerDataName, success, error, UpdateUserDataResult{});
}

void OfflineNetworkAPI::ExecuteFunction(const ExecuteFunctionRequest& request,
                                        SuccessCallback<ExecuteFunctionResult> success, ErrorCallback) {
    if (request.FunctionName == "OnPlayerCreated") {
        // The callback is moved into the routine, which answers some frames later; nothing after
        // this line may use it, hence the return.
        StartRoutine(OnPlayerCreated(std::move(success)));
        return;
    }
    // Every function reads the record: one that cannot be had fails the function at once, with
    // the save's error in its reply.
    std::string failure;
    // Called for its effect on `failure` alone; the function started below fetches the record
    // itself.
    PlayerDataOr(failure);
    if (!failure.empty()) {
        Result<EmptyResponse> reply;
        reply.error = failure;
        Result<EmptyResponse>::Register();
        ExecuteFunctionResult result;
        result.FunctionName = request.FunctionName;
        // The error travels inside the function result and through `success`, unlike the plain
        // operations, which report it through `error`. Callers have to read the reply to learn of
        // the failure.
        result.FunctionResult = JsonManager::Serialize(reply);
        if (success) success(result);
        return;
    }
    // `success` goes in by reference because the fallback below still needs it when the name is
    // not known.
    if (StartCloudFunction(request.FunctionName, success)) return;
    // Unknown here: a result without a function result.
    if (success) success(ExecuteFunctionResult{});
}

// ---------------------------------------------------------------- grants

const CatalogItem* OfflineNetworkAPI::FindCatalogItem(const std::string& itemId) const {
    // The pointer refers into catalogItems and holds until that vector changes. Grants change the
    // inventory, not the catalogue, so it survives them.
    for (const CatalogItem& item : catalogItems)
        if (item.ItemId == itemId) return &item;
    return nullptr;
}

// Only ids are compared. RemainingUses plays no part, so an entry with 0 uses still counts as
// held.
bool OfflineNetworkAPI::HasUserItemsInInventory(const std::vector<InventoryItemAPIData>& inventory,
                                                const std::vector<std::string>& itemIds) {
    for (const InventoryItemAPIData& entry : inventory)
        for (const std::string& id : itemIds)
            if (entry.CatalogItemId == id) return true;
    return false;
}

std::vector<InventoryItemAPIData> OfflineNetworkAPI::GrantItemsToInventory(const std::string& catalogVersion,
                                                                           const std::vector<std::string>& itemIds) {
    auto granted = AddItemsToInventory(catalogVersion, itemIds);
    Save(kPlayerDataName);
    return granted;
}

void OfflineNetworkAPI::UpdateUserInventoryItemCustomData(const std::string& instanceId,
                                                          const std::map<std::string, std::string>& customData) {
    AddInventoryItemCustomData(instanceId, customData);
    Save(kPlayerDataName);
}

bool OfflineNetworkAPI::GrantOperatorToInventory(const std::string& operatorId, bool ignoreWeapons) {
    // A refused grant has changed nothing, so there is nothing to write.
    if (!AddOperatorToInventory(operatorId, ignoreWeapons)) return false;
    Save(kPlayerDataName);
    return true;
}

std::vector<InventoryItemAPIData> OfflineNetworkAPI::AddItemsToInventory(const std::string& catalogVersion,
                                                                         const std::vector<std::string>& itemIds) {
    std::vector<InventoryItemAPIData> granted;
    auto data = PlayerData();
    if (!data) return granted;
    for (const std::string& id : itemIds) {
        // Version and id must both match: an id listed only under "IGC" is skipped when "IGI" is
        // asked for.
        const CatalogItem* item = nullptr;
        for (const CatalogItem& c : catalogItems)
            if (c.CatalogVersion == catalogVersion && c.ItemId == id) {
                item = &c;
                break;
            }
        if (!item) continue;
        // The inventory is searched again for each id because earlier rounds may have added
        // entries. The pointer is used before the push_back below, which can move the entries.
        InventoryItemAPIData* held = nullptr;
        for (InventoryItemAPIData& e : data->Inventory)
            if (e.CatalogItemId == id) {
                held = &e;
                break;
            }
        // A stackable item held with 2 uses goes to 3 and is not in the returned list. A held item
        // that is not stackable falls through and gets a second entry, told apart by its
        // InstanceId.
        if (held && item->IsStackable) {
            ++held->RemainingUses;
            continue;
        }
        InventoryItemAPIData entry;
        entry.CatalogItemId = id;
        entry.CatalogVersion = catalogVersion;
        entry.ClassName = item->ItemClass;
        entry.DisplayName = item->DisplayName;
        entry.InstanceId = Guid::NewGuid().ToString();
        entry.RemainingUses = 1;
        // The caller gets a copy, made before the original is moved into the record. Later changes
        // to the record do not show in it, so further data must be added by InstanceId.
        granted.push_back(entry);
        data->Inventory.push_back(std::move(entry));
    }
    MarkChanged(kPlayerDataName);
    return granted;
}

void OfflineNetworkAPI::AddInventoryItemCustomData(const std::string& instanceId,
                                                   const std::map<std::string, std::string>& customData) {
    // Matching is by InstanceId, not by catalogue id, so other entries of the same item stay as
    // they are.
    if (auto data = PlayerData())
        for (InventoryItemAPIData& e : data->Inventory)
            if (e.InstanceId == instanceId)
                for (const auto& [key, value] : customData) AddMissing(e.CustomData, key, value);
    MarkChanged(kPlayerDataName);
}

bool OfflineNetworkAPI::AddOperatorToInventory(const std::string& operatorId, bool ignoreWeapons) {
    const CatalogItem* item = FindCatalogItem(operatorId);
    // An id that names a weapon, avatar or banner is refused here, before the record is fetched.
    if (!item || item->ItemClass != OperatorClassName) return false;
    auto data = PlayerData();
    if (!data || HasUserItemsInInventory(data->Inventory, {operatorId})) return false;
    const auto custom = CustomDataModifiers::GetCatalogCustomData<OperatorCustomData>(*item);
    std::vector<std::string> ids{operatorId};
    // Weapons already held are left out one by one; passing them on would add a use or a second
    // entry.
    if (!ignoreWeapons)
        for (const std::string& weapon : custom.WeaponsAssignable)
            if (!HasUserItemsInInventory(data->Inventory, {weapon})) ids.push_back(weapon);
    const auto granted = AddItemsToInventory("IGI", ids);
    // The granted list can hold weapons too. The loadout and the time limit belong to the
    // operator's entry alone, so the loop looks for its class and stops there.
    for (const InventoryItemAPIData& entry : granted) {
        if (entry.ClassName != OperatorClassName) continue;
        // The limit is stored as decimal text: at tick 638000000000000000 it becomes
        // "638000864000000000", the form IsOperatorRedeemed reads.
        AddInventoryItemCustomData(
            entry.InstanceId, {{"Loadout", JsonManager::Serialize(custom.StandardLoadout)},
                               {"useableUntil", std::to_string(DateTimeTicks::UtcNow() + kTicksPerDay)}});
        break;
    }
    return true;
}

// ---------------------------------------------------------------- new player

engine::Routine OfflineNetworkAPI::OnPlayerCreated(SuccessCallback<ExecuteFunctionResult> success) {
    Result<EmptyResponse> reply;
    try {
        auto data = PlayerData();
        if (!data) co_return;
        data->Id = playerId;
        // FirstLogin keeps its value when the ticks give no date.
        if (auto now = DateTime::FromTicks(DateTimeTicks::UtcNow())) data->FirstLogin = *now;
        AddMissing(data->VirtualCurrencyBalances, "SC", 1000);
        AddMissing(data->VirtualCurrencyBalances, "SG", 100);
        AddMissing(data->CustomData, "Statistics", JsonManager::Serialize(NewPlayerStatistics{}));
        // The two ids chosen here are also among the "IGC" items granted further down.
        AddMissing(data->CustomData, "PlayerAvatar", std::string("PR0001"));
        AddMissing(data->CustomData, "PlayerBanner", std::string("PR0003"));
        MarkChanged(kPlayerDataName);
        co_await engine::NextFrame{};

        // The new player is written once, when it is complete; a routine stopped half-way
        // leaves what it changed to the component's end.
        std::vector<std::string> weapons;
        // Ids are copied out first, so the loops that wait between frames hold no iterator into
        // catalogItems.
        std::vector<std::string> operators;
        for (const CatalogItem& item : catalogItems) {
            if (item.ItemClass == WeaponClassName) weapons.push_back(item.ItemId);
            else if (item.ItemClass == OperatorClassName) operators.push_back(item.ItemId);
        }
        for (const std::string& op : operators) {
            // Weapons are ignored here because the full weapon list is granted after the loop;
            // granting them with their operators as well would count them twice. Waiting after
            // each operator spreads the work over frames.
            AddOperatorToInventory(op, true);
            co_await engine::NextFrame{};
        }
        AddItemsToInventory("IGI", weapons);
        co_await engine::NextFrame{};
        AddItemsToInventory("IGC", {"PR0001", "PR0002", "PR0003"});
        co_await engine::NextFrame{};
        Save(kPlayerDataName);
    } catch (const MirrorSaveError& e) {
        // The new player is not (fully) stored: the function fails with the save's error.
        engine::Debug::LogError(e.what());
        reply.error = e.what();
    }
    ExecuteFunctionResult result;
    // An empty error text selects the success reply. Either way the caller is answered through
    // `success`, with the error, if there is one, inside the function result.
    result.FunctionResult =
        reply.error.empty() ? SuccessReply<EmptyResponse>::Serialize({}) : JsonManager::Serialize(reply);
    if (success) success(result);
}

engine::ServiceToken RegisterOfflineBackend() {
    return engine::RegisterService<NetworkAPIFactory>([](engine::GameObject& owner, bool isOffline) -> NetworkAPI* {
        // An online start gets nullptr from this factory, so online play needs RegisterNetworkAPIs
        // instead.
        return isOffline ? owner.AddComponent<OfflineNetworkAPI>() : nullptr;
    });
}

void OfflineNetworkAPI::ReportPlayer(const ReportPlayerClientRequest& request,
                                     SuccessCallback<ReportPlayerClientResult> success, ErrorCallback /*error*/) {
    engine::Debug::Log("(OfflineNetworkAPI) Player report for " + request.ReporteeId + " kept offline");
    if (success) success(ReportPlayerClientResult{});
}

}  // namespace quelmark::backend

using QmNewPlayerStatistics = quelmark::backend::NewPlayerStatistics;
// NewPlayerStatistics sits in an unnamed namespace and cannot be named from another source file,
// so its registration has to stay in this one. A new member needs a Field line here too.
QM_REFLECT(QmNewPlayerStatistics) {
    using T = QmNewPlayerStatistics;
    engine::reflect::Type<T>("Offline.NewPlayerStatistics")
        .Field("TotalMatches", &T::TotalMatches)
        .Field("MatchWon", &T::MatchWon)
        .Field("TotalMVP", &T::TotalMVP)
        .Field("Kills", &T::Kills)
        .Field("Deaths", &T::Deaths);
}
