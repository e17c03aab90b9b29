#pragma once
// The item catalogue: the designer's lists of item assets (the data asset "ItemDatabase"),
// every lookup by id, and, at run time, the player's backend data joined onto those assets.
//
// Lookups walk their list from the start and return the first match (ids compare exactly);
// null entries are passed over. Only the joined operators, weapons and attachments are kept
// in maps. The loads (item_database_load.cpp) run one step per frame on the routine runner of
// ItemDatabaseManager and replace each cache by the reply of its own request; a catalogue is
// always held by a std::shared_ptr, which its running loads share. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backend/event_records.hpp"
#include "backend/inventory_records.hpp"
#include "backend/item_model.hpp"
#include "backend/playfab_records.hpp"
#include "backend/profile_records.hpp"
#include "backend/result.hpp"
#include "backend/store_storage.hpp"
#include "core/services/item_catalogue.hpp"
#include "core/timed_effects.hpp"
#include "engine/routine.hpp"

namespace quelmark::backend {

// A map by id that keeps the order in which ids were first added (the joins add in list order).
template <class V>
class JoinedMap {
public:
    using Entry = std::pair<std::string, V>;
    // The value under the id, or nullptr.
    const V* Find(const std::string& id) const {
        for (const Entry& e : entries_)
            if (e.first == id) return &e.second;
        return nullptr;
    }
    bool Contains(const std::string& id) const { return Find(id) != nullptr; }
    // Adds the pair unless the id is present (the first value stays); true when added.
    bool TryAdd(const std::string& id, V value) {
        if (Contains(id)) return false;
        entries_.emplace_back(id, std::move(value));
        return true;
    }
    void clear() { entries_.clear(); }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
};

using VoidCallback = std::function<void()>;
using TextErrorCallback = std::function<void(const std::string&)>;

class ItemDatabase : public IItemCatalogue, public std::enable_shared_from_this<ItemDatabase> {
public:
    static constexpr const char* kAddress = "ItemDatabase";
    static constexpr const char* stormGold = "SG";
    static constexpr const char* stormCredits = "SC";

    // ---- designer lists (fixed for the run) ----
    std::vector<std::shared_ptr<ItemObjectBase>> globalClientDatabase;
    std::vector<std::shared_ptr<OperatorObject>> operatorClientDatabase;
    std::vector<std::shared_ptr<WeaponObject>> weaponClientDatabase;
    std::vector<std::shared_ptr<ExplosiveObject>> throwableClientDatabase;
    std::vector<std::shared_ptr<AttachmentObject>> attachmentClientDatabase;
    std::vector<std::shared_ptr<CosmeticObject>> cosmeticClientDatabase;
    std::vector<std::shared_ptr<IInventoryItem>> inventoryClientDatabase;
    std::vector<std::shared_ptr<IAttachmentObject>> allAttachmentClientDatabase;
    std::vector<std::shared_ptr<SpriteIdentity>> spriteClientDatabase;
    std::vector<std::shared_ptr<ProfileCosmeticObject>> profileCosmeticClientDatabase;
    std::shared_ptr<StoreStorageScriptableObject> storeStorageScriptableObject;
    std::shared_ptr<RankVisualDatabase> rankVisualDatabase;

    // ---- run-time caches (empty until the first load) ----
    JoinedMap<std::shared_ptr<OperatorObject>> cachedOperatorClientServerData;
    JoinedMap<std::shared_ptr<WeaponObject>> cachedWeaponClientServerData;
    JoinedMap<std::shared_ptr<IAttachmentObject>> cachedAttachmentClientServerData;
    std::optional<PlayerDataObject> playerDataObject;
    std::optional<PlayerInvData> playerInventoryData;
    ComplexList<WeaponInvData> weaponInventoryData;
    std::vector<CosmeticInvData> cosmeticInventoryData;
    std::vector<AttachmentInvData> attachmentInventoryData;
    std::vector<CosmeticBase> cosmeticServerList;
    std::vector<Bundle> bundleServerList;
    std::optional<PlayerLevelProfile> levelProfile;
    std::map<std::string, std::string> playerStatistics;
    std::optional<RankSeasonResponse> rankSeasonCache;
    std::optional<RankPlayerData> playerRankDataCache;
    std::vector<LimitedEventPlayer> limitedEventsCache;
    std::vector<PlayerMissionObject> playerMissionsListCache;
    BattlePassPlayerObject playerBattlePassCache;
    // Shared by every catalogue: the combined player info of the last sync, the chosen
    // avatar and banner.
    static inline GetPlayerCombinedInfoResult playerPlayfabInfoResult;
    static inline ProfileCustomization profileCustomizationCache;

    // Loads the asset at the address: every list entry by its address (each address once, so
    // an item listed twice is one object), null entries kept. An entry that does not load or
    // is not of its list's kind logs one error naming it and is left out. nullptr when the
    // database file itself does not load (logged).
    static std::shared_ptr<ItemDatabase> Load(const std::string& address = kAddress);

    // ---- identifier lookups ----
    std::shared_ptr<ItemObject> GetItemFromIDSync(const std::string& id) override;
    // The operator's first-person arms (its operatorFPArms link), or nothing.
    std::shared_ptr<ItemObject> GetOperatorFPArms(const std::string& operatorID) override;
    const std::vector<ItemPtr>& GetAllGameItemsSync() override { return globalClientDatabase; }
    std::shared_ptr<ItemObjectBase> GetItemBaseFromIDSync(const std::string& id) const;
    std::shared_ptr<IInventoryItem> GetInventoryItemFromIDSync(const std::string& id) const;
    std::shared_ptr<AttachmentObject> GetAttachmentFromIDSync(const std::string& id) const;
    std::shared_ptr<CosmeticObject> GetCosmeticFromIDSync(const std::string& id) const;
    std::shared_ptr<SpriteIdentity> GetSpriteFomIDSync(const std::string& id) const;
    std::shared_ptr<ProfileCosmeticObject> GetProfileCosmeticFromIDSync(const std::string& id) const;
    std::shared_ptr<IAttachmentObject> GetFromAllAttachmentSync(const std::string& id) const;
    std::shared_ptr<WeaponObject> GetWeaponByID(const std::string& id) const;
    std::shared_ptr<OperatorObject> GetOperatorFromID(const std::string& id) const;
    const OperatorInvData* GetOperatorServerFromID(const std::string& id) const;

    // ---- operator queries (joined operators only) ----
    bool IsOperatorInTeam(const std::string& operatorID) const;
    bool IsOperatorUnlocked(const std::string& operatorID) const;
    std::shared_ptr<OperatorObject> GetRandomOperator() const;
    // both: a new list of every joined operator; attacker/defender: those of that side; any
    // other value logs an error and gives nothing.
    std::optional<std::vector<std::shared_ptr<OperatorObject>>> GetOperatorOfType(OperatorType type) const;
    bool TryGetAvailableTicketForOperator(const std::string& operatorId,
                                          std::optional<InventoryItemData>& ticket) const;

    // ---- operator weapons and attachments ----
    // The live list; nullptr for an unknown operator.
    std::vector<WeaponInvData>* GetOperatorWeaponsInfo(const std::string& operatorID) const;
    std::vector<std::string> GetOperatorWeaponIDs(const std::string& operatorID) const;
    bool IsWeaponInOperatorAssignables(const std::string& operatorID, const std::string& weaponID) const;
    std::vector<std::string> GetOperatorWeaponAttachments(const std::string& operatorID,
                                                          const std::string& weaponID) const;
    std::vector<std::shared_ptr<AttachmentObject>> GetOperatorWeaponAttachmentsSync(
        const ItemObject& weapon, const SelectionResult* selection) const;

    // ---- rank queries ----
    bool IsRankedAvailable() const;
    const MajorRank* GetMajorRankByTier(int32_t tier) const;
    std::string GetPlayerRankDisplayName() const;

    // ---- plain accessors ----
    const std::optional<PlayerInvData>& GetPlayerInventory() const { return playerInventoryData; }
    const ComplexList<WeaponInvData>& GetPlayerWeaponInventory() const { return weaponInventoryData; }
    const std::vector<CosmeticInvData>& GetPlayerCosmeticInventory() const { return cosmeticInventoryData; }
    // Empty when no inventory has been loaded.
    const std::vector<InventoryItemData>& GetInventoryItems() const;
    const std::vector<LimitedEventPlayer>& GetLimitedEvents() const { return limitedEventsCache; }
    const std::optional<RankSeasonResponse>& GetRankSeasonData() const { return rankSeasonCache; }
    const std::optional<RankPlayerData>& GetPlayerRankData() const { return playerRankDataCache; }
    void CachePlayerRankData(const RankPlayerData& rankData) { playerRankDataCache = rankData; }
    const std::optional<PlayerLevelProfile>& GetLevels() const { return levelProfile; }
    const std::map<std::string, std::string>& GetPlayerStats() const { return playerStatistics; }
    const std::vector<Bundle>& GetBundlesFromCache() const { return bundleServerList; }
    static const ProfileCustomization& FetchProfileCosmeticsCache() { return profileCustomizationCache; }
    static void CacheProfileCosmetics(const ProfileCustomization& profile) {
        profileCustomizationCache = profile;
    }

    // ---- loading from the backend (item_database_load.cpp) ----
    // The routines start on ItemDatabaseManager's runner (nothing happens without a manager);
    // every callback may be absent.
    void GetDataFromServer(VoidCallback success, TextErrorCallback error);
    void GetPlayerInventory(VoidCallback success, TextErrorCallback error);
    void GetPlayerLoadoutFromServer(VoidCallback success, TextErrorCallback error);
    void GetPlayerMissions(std::function<void(const std::vector<PlayerMissionObject>&)> success,
                           TextErrorCallback error);
    void RefreshPlayerRankData(VoidCallback success, TextErrorCallback error);
    void RefreshRankSeasonData(VoidCallback success, TextErrorCallback error);
    void RefreshLimitedEvents(VoidCallback success, TextErrorCallback error);
    // Started on the backend facade's runner.
    void GetCosmeticFromServer(VoidCallback success, TextErrorCallback error);
    void GetBundleFromServer(VoidCallback success, TextErrorCallback error);
    void SyncPlayerDataCache(VoidCallback success, TextErrorCallback error);

    // The step routines (each runs to its end; awaited by the full load).
    engine::Routine GetPlayerInventoryRoutine(VoidCallback success, TextErrorCallback error);
    engine::Routine GetPlayerLoadoutDataRoutine(VoidCallback success, TextErrorCallback error);
    engine::Routine GetPlayerMissionsRoutine(
        std::function<void(const std::vector<PlayerMissionObject>&)> success, TextErrorCallback error);
    engine::Routine GetPlayerLevelsRoutine(VoidCallback success, TextErrorCallback error);
    engine::Routine GetPlayerStatisticsRoutine(VoidCallback success, TextErrorCallback error);
    engine::Routine GetRankSeasonDataRoutine(VoidCallback success, TextErrorCallback error);
    engine::Routine GetLimitedEventsRoutine(VoidCallback success, TextErrorCallback error);
    engine::Routine GetPlayerRankDataRoutine(VoidCallback success, TextErrorCallback error);
    engine::Routine GetDataFromServerRoutine(VoidCallback success, TextErrorCallback error);

    // Logs "String Error: " and the text, then calls the callback (if any).
    static TextErrorCallback ErrorHandler(TextErrorCallback error);

private:
    void StartOnManager(engine::Routine routine);
    // The player id the rank request sends: the synced player data's, else the backend id
    // the sign-in set on the facade; empty when neither has one.
    std::string RankPlayerId() const;
    void JoinOperators();
    void JoinWeapons();
};

}  // namespace quelmark::backend
