// The player's item data: each step asks one cloud function through the facade's runner and
// replaces its cache; the loadout step joins the replies onto the item assets.

#include <algorithm>
#include <string>
#include <utility>

#include "backend/item_database.hpp"
#include "backend/item_database_manager.hpp"
#include "backend/network_api_manager.hpp"
#include "core/json_manager.hpp"
#include "engine/log.hpp"

namespace quelmark::backend {

namespace {

// Packs one cloud call for the runner. Requests made here keep the waiting window off and have no
// follow-up routines, so a caller chooses just the callbacks, the parameter and whether a failure
// opens the error window.
template <class T>
ExecutePlayfabRequest<T> MakeStepRequest(std::string name, std::function<void(const T&)> success,
                                         TextErrorCallback error, bool errorWindow,
                                         FunctionParameter parameter = {}) {
    return {.FunctionName = std::move(name),
            .Parameter = std::move(parameter),
            .SuccessCallback = std::move(success),
            .ErrorCallback = std::move(error),
            .ShowWindow = false,
            .ShowErrorWindow = errorWindow,
            .LoadingText = {},
            .RoutinesAfterRequest = {}};
}

// A request of this file, to await inside a step's routine: no waiting window; the error
// window where the step shows one.
template <class T>
engine::Routine StepRequest(std::string name, std::function<void(const T&)> success, TextErrorCallback error,
                            bool errorWindow, FunctionParameter parameter = {}) {
    return NetworkAPIManager::ExecutePlayFabRequestIEnumerator<T>(MakeStepRequest<T>(
        std::move(name), std::move(success), std::move(error), errorWindow, std::move(parameter)));
}

// A step whose failure shows the error window and goes through the catalogue's error handler.
template <class T>
engine::Routine Step(std::string name, std::function<void(const T&)> onReply, TextErrorCallback error,
                     FunctionParameter parameter = {}) {
    // Done by each step itself before its request is built, so a step can be started alone by a
    // Refresh call without the full load having run.
    RegisterProfileRecords();
    return StepRequest<T>(std::move(name), std::move(onReply), ItemDatabase::ErrorHandler(std::move(error)),
                          true, std::move(parameter));
}

// Builds the error callback for a request the loadout can do without: it logs the failure and
// empties that request's list, and does not tell the caller. Without the clear, a failed reload
// would join the previous load's entries as if they were current.
TextErrorCallback NonFatal(std::string what, std::function<void()> clear) {
    return [what = std::move(what), clear = std::move(clear)](const std::string& e) {
        engine::Debug::LogError("(ItemDatabase - GetPlayerLoadoutDataRoutine) " + what +
                                " failed (non-fatal): " + e);
        clear();
    };
}

bool Contains(const std::vector<std::string>& list, const std::string& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

const char* RankSeasonStatusName(RankSeasonStatus status) {
    switch (status) {
        case RankSeasonStatus::NoSeason:
            return "NoSeason";
        case RankSeasonStatus::Active:
            return "Active";
        case RankSeasonStatus::OffSeason:
            return "OffSeason";
    }
    return "Unknown";
}

}  // namespace

// Wraps the caller's callback so that the text is logged first and then passed on, if a callback
// was given. The result can be called without a null check, which SyncPlayerDataCache relies on.
// Routines hand their callback on unwrapped and Step wraps it.
TextErrorCallback ItemDatabase::ErrorHandler(TextErrorCallback error) {
    return [error = std::move(error)](const std::string& e) {
        engine::Debug::LogError("String Error: " + e);
        if (error) error(e);
    };
}

// Hands the routine to the manager, whose StartRoutine drives it. With no manager the routine is
// dropped unstarted and nothing is reported from here.
void ItemDatabase::StartOnManager(engine::Routine routine) {
    if (!ItemDatabaseManager::hasInstance()) return;
    if (ItemDatabaseManager* manager = ItemDatabaseManager::instance())
        manager->StartRoutine(std::move(routine));
}

// Looks first at the profile that SyncPlayerDataCache stored, if its id is not empty, and then at
// the facade. An empty result means that neither gave an id, which the rank step treats as a
// failure.
std::string ItemDatabase::RankPlayerId() const {
    if (playerDataObject && !playerDataObject->playerID.empty()) return playerDataObject->playerID;
    if (NetworkAPIManager::hasInstance())
        if (NetworkAPIManager* facade = NetworkAPIManager::instance()) return facade->playerID;
    return {};
}

// ---------------------------------------------------------------- public starts

void ItemDatabase::GetDataFromServer(VoidCallback success, TextErrorCallback error) {
    StartOnManager(GetDataFromServerRoutine(std::move(success), std::move(error)));
}
void ItemDatabase::GetPlayerInventory(VoidCallback success, TextErrorCallback error) {
    StartOnManager(GetPlayerInventoryRoutine(std::move(success), std::move(error)));
}
void ItemDatabase::GetPlayerLoadoutFromServer(VoidCallback success, TextErrorCallback error) {
    StartOnManager(GetPlayerLoadoutDataRoutine(std::move(success), std::move(error)));
}
void ItemDatabase::GetPlayerMissions(std::function<void(const std::vector<PlayerMissionObject>&)> success,
                                     TextErrorCallback error) {
    StartOnManager(GetPlayerMissionsRoutine(std::move(success), std::move(error)));
}
void ItemDatabase::RefreshPlayerRankData(VoidCallback success, TextErrorCallback error) {
    StartOnManager(GetPlayerRankDataRoutine(std::move(success), std::move(error)));
}
void ItemDatabase::RefreshRankSeasonData(VoidCallback success, TextErrorCallback error) {
    StartOnManager(GetRankSeasonDataRoutine(std::move(success), std::move(error)));
}
void ItemDatabase::RefreshLimitedEvents(VoidCallback success, TextErrorCallback error) {
    StartOnManager(GetLimitedEventsRoutine(std::move(success), std::move(error)));
}

// Goes straight to the facade's runner instead of through StartOnManager, so no item manager is
// needed. A failure leaves the previous cosmeticServerList in place.
void ItemDatabase::GetCosmeticFromServer(VoidCallback success, TextErrorCallback error) {
    RegisterProfileRecords();
    // The catalogue has to be owned by a shared_ptr, or shared_from_this throws. The copy in the
    // callback keeps it alive until the reply, even if the manager takes another catalogue
    // meanwhile.
    std::shared_ptr<ItemDatabase> self = shared_from_this();
    NetworkAPIManager::ExecutePlayFabRequest<CosmeticServerObject>(MakeStepRequest<CosmeticServerObject>(
        "GetCosmeticData",
        [self, success = std::move(success)](const CosmeticServerObject& reply) {
            self->cosmeticServerList = reply.cosmeticList;
            if (success) success();
        },
        ErrorHandler(std::move(error)), true));
}

void ItemDatabase::GetBundleFromServer(VoidCallback success, TextErrorCallback error) {
    RegisterProfileRecords();
    std::shared_ptr<ItemDatabase> self = shared_from_this();
    NetworkAPIManager::ExecutePlayFabRequest<BundleServerObject>(MakeStepRequest<BundleServerObject>(
        "GetBundleData",
        [self, success = std::move(success)](const BundleServerObject& reply) {
            self->bundleServerList = reply.bundleList;
            if (success) success();
        },
        ErrorHandler(std::move(error)), true));
}

// Builds playerDataObject from one combined PlayFab reply. RankPlayerId prefers this profile, so a
// sync before the rank step decides which id the rank is asked for. With no facade the call ends
// without running either callback.
void ItemDatabase::SyncPlayerDataCache(VoidCallback success, TextErrorCallback error) {
    NetworkAPIManager* facade = NetworkAPIManager::instance();
    if (!facade) return;
    GetPlayerCombinedInfoRequest request;
    GetPlayerCombinedInfoRequestParams& p = request.InfoRequestParameters;
    p.GetPlayerProfile = true;
    p.GetPlayerStatistics = true;
    p.GetTitleData = true;
    p.GetUserAccountInfo = true;
    p.GetUserData = true;
    p.GetUserInventory = true;
    p.GetUserReadOnlyData = true;
    p.GetUserVirtualCurrency = true;
    p.GetCharacterInventories = true;
    std::shared_ptr<ItemDatabase> self = shared_from_this();
    TextErrorCallback onError = ErrorHandler(std::move(error));
    facade->GetPlayerCombinedInfo(
        request,
        [self, success = std::move(success)](const GetPlayerCombinedInfoResult& result) {
            // Written without self although the lambda captures no this, so it is not a member of
            // one catalogue: a sync through another instance replaces the same result.
            playerPlayfabInfoResult = result;
            const GetPlayerCombinedInfoResultPayload& payload = result.InfoResultPayload;
            // Gives a balance as text, with 0 for a currency the reply lacks: an entry of 1500
            // gives "1500", no entry gives "0". The lambda refers to payload, so it is usable only
            // inside this callback.
            auto balance = [&payload](const char* code) {
                auto it = payload.UserVirtualCurrency.find(code);
                return std::to_string(it == payload.UserVirtualCurrency.end() ? 0 : it->second);
            };
            // Filled as a fresh object and moved in at the end, so a name or avatar from an
            // earlier sync does not survive a reply that has no profile.
            PlayerDataObject data;
            data.playerID = result.PlayFabId;
            if (payload.PlayerProfile) {
                data.playerDisplayName = payload.PlayerProfile->DisplayName;
                data.playerAvatarURL = payload.PlayerProfile->AvatarUrl;
            }
            data.playerStormGold = balance(stormGold);
            data.playerStormCredits = balance(stormCredits);
            self->playerDataObject = std::move(data);
            if (success) success();
        },
        [onError = std::move(onError)](const PlayFabError& e) { onError(e.GenerateErrorReport()); });
}

// ---------------------------------------------------------------- the full load

engine::Routine ItemDatabase::GetDataFromServerRoutine(VoidCallback success, TextErrorCallback error) {
    // Held in the coroutine frame so that the catalogue outlives each suspension. No step's
    // outcome is checked here: a failed step is followed by the next one, and error, copied into
    // each, can be called more than once in one load.
    std::shared_ptr<ItemDatabase> self = shared_from_this();
    // Each step is made when its turn comes (the rank step reads the player id then).
    using Step = engine::Routine (ItemDatabase::*)(VoidCallback, TextErrorCallback);
    // Inventory comes first because the loadout join needs it; if that request left
    // playerInventoryData unset, the loadout step asks for it once more.
    for (Step step : {&ItemDatabase::GetPlayerInventoryRoutine, &ItemDatabase::GetPlayerLoadoutDataRoutine}) {
        engine::Routine r = (self.get()->*step)(nullptr, error);
        co_await std::move(r);
    }
    // Stands apart from the loops because its success callback takes the mission list, so its type
    // does not fit the Step pointer.
    engine::Routine missions = self->GetPlayerMissionsRoutine(nullptr, error);
    co_await std::move(missions);
    for (Step step : {&ItemDatabase::GetPlayerLevelsRoutine, &ItemDatabase::GetPlayerStatisticsRoutine,
                      &ItemDatabase::GetRankSeasonDataRoutine, &ItemDatabase::GetLimitedEventsRoutine}) {
        engine::Routine r = (self.get()->*step)(nullptr, error);
        co_await std::move(r);
    }
    // Only this last step carries the caller's success, so it runs once the rank reply is in. A
    // missing player id or a failed rank request ends the load with error instead, though the
    // earlier caches may be filled.
    engine::Routine rank = self->GetPlayerRankDataRoutine(std::move(success), error);
    co_await std::move(rank);
}

// ---------------------------------------------------------------- the steps

engine::Routine ItemDatabase::GetPlayerInventoryRoutine(VoidCallback success, TextErrorCallback error) {
    return Step<PlayerInvData>(
        "GetPlayerInventory",
        [self = shared_from_this(), success = std::move(success)](const PlayerInvData& reply) {
            self->playerInventoryData = reply;
            if (success) success();
        },
        std::move(error));
}

// Three requests, one after the other, fill the weapon, cosmetic and attachment lists, which are
// then joined onto the assets. Their failures just empty a list, so error can come only from the
// inventory request, and success runs at the end whatever the requests returned.
engine::Routine ItemDatabase::GetPlayerLoadoutDataRoutine(VoidCallback success, TextErrorCallback error) {
    // Needed here because StepRequest, unlike Step, does not register the records.
    RegisterProfileRecords();
    std::shared_ptr<ItemDatabase> self = shared_from_this();
    ItemDatabase* db = self.get();

    engine::Routine weapons = StepRequest<ComplexList<WeaponInvData>>(
        "GetPlayerWeaponInfo",
        [db](const ComplexList<WeaponInvData>& reply) { db->weaponInventoryData = reply; },
        NonFatal("GetPlayerWeaponInfo", [db] { db->weaponInventoryData.clear(); }), false);
    co_await std::move(weapons);
    engine::Routine cosmetics = StepRequest<std::vector<CosmeticInvData>>(
        "GetPlayerCosmeticsInfo",
        [db](const std::vector<CosmeticInvData>& reply) { db->cosmeticInventoryData = reply; },
        NonFatal("GetPlayerCosmeticsInfo", [db] { db->cosmeticInventoryData.clear(); }), false);
    co_await std::move(cosmetics);
    engine::Routine attachments = StepRequest<std::vector<AttachmentInvData>>(
        "GetPlayerAttachmentsInfo",
        [db](const std::vector<AttachmentInvData>& reply) { db->attachmentInventoryData = reply; },
        NonFatal("GetPlayerAttachmentsInfo", [db] { db->attachmentInventoryData.clear(); }), false);
    co_await std::move(attachments);

    // "AR07" first; the others keep their order, so runs repeat.
    std::stable_sort(db->weaponInventoryData.begin(), db->weaponInventoryData.end(),
                     [](const WeaponInvData& a, const WeaponInvData& b) {
                         // The second test makes two "AR07" entries equal, as a strict ordering
                         // needs. A list X1, AR07, X2 becomes AR07, X1, X2.
                         return a.weaponID == "AR07" && b.weaponID != "AR07";
                     });

    // The joins only add to these tables, so what an earlier load put there has to go first. If
    // the inventory is awaited below, readers find the tables empty in the meantime.
    db->cachedOperatorClientServerData.clear();
    db->cachedWeaponClientServerData.clear();
    db->cachedAttachmentClientServerData.clear();

    // Asked only when none is cached. A later loadout refresh reuses the stored inventory, so
    // newly gained operators show after the inventory step has run again and the join is repeated.
    if (!db->playerInventoryData) {
        engine::Routine inventory = db->GetPlayerInventoryRoutine(nullptr, error);
        co_await std::move(inventory);
    }
    // Operators go first: JoinWeapons finds them through cachedOperatorClientServerData, and in
    // the other order no weapon would reach an operator.
    db->JoinOperators();
    db->JoinWeapons();
    if (success) success();
}

// Gives each owned operator asset a copy of its inventory entry and puts it in the joined table.
// Assets without an entry, or whose entry is not in production, stay out of the table, so
// JoinWeapons and GetOperatorObjectsSync do not see them.
void ItemDatabase::JoinOperators() {
    for (const std::shared_ptr<OperatorObject>& op : operatorClientDatabase) {
        if (!op) continue;
        op->operatorsAssignedWeaponsDataCache.clear();
        const OperatorInvData* owned = nullptr;
        if (playerInventoryData)
            for (const OperatorInvData& entry : playerInventoryData->operators)
                if (entry.operatorID == op->itemId()) {
                    owned = &entry;
                    break;
                }
        if (!owned || !owned->inProduction) {
            engine::Debug::LogWarning("Operator is null or not in production: " + op->name);
            continue;
        }
        // A copy, so the weapons that JoinWeapons adds to weaponsAssignable do not end up in
        // playerInventoryData, and each join starts again from the inventory's own list.
        op->operatorServerData = *owned;
        if (op->itemId().empty()) {
            engine::Debug::LogError("Operator ID is null " + op->name);
            continue;
        }
        cachedOperatorClientServerData.TryAdd(op->itemId(), op);
    }
}

// Joins each owned weapon with its attachments, its cosmetics and the operators that may carry it.
// Entries are taken in their sorted order, so "AR07" is added first. An entry without a weapon
// asset is skipped whole.
void ItemDatabase::JoinWeapons() {
    for (const WeaponInvData& entry : weaponInventoryData) {
        std::shared_ptr<WeaponObject> weapon = GetWeaponByID(entry.weaponID);
        if (!weapon) continue;
        weapon->weaponsAssignedAttachmentDataCache.clear();
        for (const AttachmentInvData& owned : attachmentInventoryData) {
            std::shared_ptr<AttachmentObject> attachment = GetAttachmentFromIDSync(owned.attachmentID);
            // The weapon's entry names the attachments it accepts: with assignableAttachments
            // holding A1, an owned A1 is joined and an owned A2 is passed over.
            if (!attachment || !Contains(entry.assignableAttachments, owned.attachmentID)) continue;
            cachedAttachmentClientServerData.TryAdd(attachment->AttachmentId, attachment);
            // The record is a copy of its own, since attachmentInventoryData is replaced at the
            // next load while the weapon keeps its table until it is joined again.
            weapon->weaponsAssignedAttachmentDataCache.TryAdd(attachment,
                                                              std::make_shared<AttachmentInvData>(owned));
        }
        for (const CosmeticInvData& owned : cosmeticInventoryData) {
            std::shared_ptr<CosmeticObject> cosmetic = GetCosmeticFromIDSync(owned.cosmeticID);
            // Here the test runs the other way round: the cosmetic's entry names the weapons it
            // fits.
            if (!cosmetic || !Contains(owned.assignableWeapons, entry.weaponID)) continue;
            cachedAttachmentClientServerData.TryAdd(cosmetic->itemId(), cosmetic);
            weapon->weaponsAssignedAttachmentDataCache.TryAdd(cosmetic,
                                                              std::make_shared<CosmeticInvData>(owned));
        }
        cachedWeaponClientServerData.TryAdd(entry.weaponID, weapon);
        for (const std::string& operatorId : entry.assignableOperators) {
            const std::shared_ptr<OperatorObject>* op = cachedOperatorClientServerData.Find(operatorId);
            if (!op || !(*op)->operatorServerData) continue;
            std::vector<WeaponInvData>& assignable = (*op)->operatorServerData->weaponsAssignable;
            // The operator's inventory entry may already list this weapon. A list of old AR07 and
            // X1 then becomes new AR07 and X1; plain appending would list the weapon twice.
            auto same = std::find_if(assignable.begin(), assignable.end(), [&entry](const WeaponInvData& w) {
                return w.weaponID == entry.weaponID;
            });
            if (same != assignable.end())
                *same = entry;
            else
                assignable.push_back(entry);
            (*op)->operatorsAssignedWeaponsDataCache.TryAdd(weapon, entry);
        }
    }
}

engine::Routine ItemDatabase::GetPlayerMissionsRoutine(
    std::function<void(const std::vector<PlayerMissionObject>&)> success, TextErrorCallback error) {
    return Step<std::vector<PlayerMissionObject>>(
        "GetPlayerMissions",
        [self = shared_from_this(),
         success = std::move(success)](const std::vector<PlayerMissionObject>& reply) {
            self->playerMissionsListCache = reply;
            if (success) success(self->playerMissionsListCache);
        },
        std::move(error));
}

engine::Routine ItemDatabase::GetPlayerLevelsRoutine(VoidCallback success, TextErrorCallback error) {
    return Step<PlayerLevelProfile>(
        "GetActiveLevelProfile",
        [self = shared_from_this(), success = std::move(success)](const PlayerLevelProfile& reply) {
            self->levelProfile = reply;
            if (success) success();
        },
        std::move(error));
}

engine::Routine ItemDatabase::GetPlayerStatisticsRoutine(VoidCallback success, TextErrorCallback error) {
    return Step<PlayerStatisticsResponse>(
        "GetPlayerStatistics",
        [self = shared_from_this(), success = std::move(success)](const PlayerStatisticsResponse& reply) {
            self->playerStatistics = reply.statistics;
            if (success) success();
        },
        std::move(error));
}

engine::Routine ItemDatabase::GetRankSeasonDataRoutine(VoidCallback success, TextErrorCallback error) {
    return Step<RankSeasonResponse>(
        "GetCurrentRankSeason",
        [self = shared_from_this(), success = std::move(success)](const RankSeasonResponse& reply) {
            engine::Debug::Log("(ItemDatabase) GetRankSeasonDataRoutine: " + JsonManager::Serialize(reply));
            // A reply without a season reads as the default season, which has no id.
            const bool hasSeason = !reply.season.seasonId.empty() || !reply.season.name.empty();
            engine::Debug::Log(std::string("(ItemDatabase) OnRankSeasonDataSuccess: status=") +
                               RankSeasonStatusName(reply.status) +
                               ", seasonName=" + (hasSeason ? reply.season.name : std::string("null")));
            // Stored even when it has no season, so readers get the current status and not an
            // earlier season.
            self->rankSeasonCache = reply;
            if (success) success();
        },
        std::move(error));
}

engine::Routine ItemDatabase::GetLimitedEventsRoutine(VoidCallback success, TextErrorCallback error) {
    return Step<std::vector<LimitedEventPlayer>>(
        "GetEventsForPlayer",
        [self = shared_from_this(),
         success = std::move(success)](const std::vector<LimitedEventPlayer>& reply) {
            self->limitedEventsCache = reply;
            // An empty reply also wipes the saved copy, so past events do not stay in it.
            if (self->limitedEventsCache.empty())
                LimitedEventCache::Clear();
            else
                LimitedEventCache::Save(self->limitedEventsCache);
            if (success) success();
        },
        std::move(error));
}

engine::Routine ItemDatabase::GetPlayerRankDataRoutine(VoidCallback success, TextErrorCallback error) {
    // The id is read when the step's turn comes.
    const std::string playerId = RankPlayerId();
    // This step is a coroutine so that it can stop before a request is made. The message goes
    // straight to the caller's callback, without ErrorHandler or the error window, so it is logged
    // here.
    if (playerId.empty()) {
        const std::string message = "(ItemDatabase) GetPlayerRank: no player id to ask the rank for";
        engine::Debug::LogError(message);
        if (error) error(message);
        co_return;
    }
    engine::Routine request = Step<RankPlayerData>(
        "GetPlayerRank",
        [self = shared_from_this(), success = std::move(success)](const RankPlayerData& reply) {
            engine::Debug::Log("(ItemDatabase) OnPlayerRankDataSuccess: " + std::to_string(reply.rankTier));
            self->playerRankDataCache = reply;
            if (success) success();
        },
        std::move(error), FunctionParameter(std::map<std::string, std::string>{{"playerId", playerId}}));
    co_await std::move(request);
}

}  // namespace quelmark::backend
