#pragma once
// The manager through which the whole client reaches the item catalogue: it holds the one
// ItemDatabase (loaded from the asset named by `itemDatabaseAsset` when none was set), gives
// static access to its lookups and caches, runs the catalogue's load routines on itself, and
// formats currency amounts as rich text. While it lives its database is the registered item
// catalogue of the pools and the lobby handling's item database.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/item_database.hpp"
#include "core/singleton.hpp"
#include "engine/assets.hpp"
#include "engine/services.hpp"
#include "net/session/lobby_handling.hpp"

namespace quelmark::backend {

class ItemDatabaseManager : public SingletonMonoBehaviour<ItemDatabaseManager>, public ILobbyItemDatabase {
public:
    static constexpr const char* kTypeName = "Quelmark.Backend.ItemDatabaseManager";
    const char* typeName() const override { return "ItemDatabaseManager"; }

    // The catalogue asset's address (designer data).
    engine::AssetReference itemDatabaseAsset{ItemDatabase::kAddress};
    std::shared_ptr<ItemDatabase> itemDatabase;

    void OnDestroy() override;

    ItemDatabase* GameInfo() const { return itemDatabase.get(); }
    // Replaces the catalogue (and the registered one).
    void SetDatabase(std::shared_ptr<ItemDatabase> database);

    // ---- the lobby handling's item database ----
    bool itemDatabaseAvailable() const override { return itemDatabase != nullptr; }
    void CachePlayerRankData(const quelmark::RankPlayerData& data) override;
    std::shared_ptr<engine::Sprite> ProfileCosmeticSprite(const std::string& avatarId) override;

    // ---- static forwards (they expect a manager with a catalogue, unless said otherwise) ----
    static ItemDatabase* GetDatabase();
    static const std::optional<PlayerDataObject>* GetPlayerData();
    static const std::optional<RankSeasonResponse>* GetRankSeasonData();
    static const std::optional<RankPlayerData>* GetPlayerRankData();
    static const std::vector<LimitedEventPlayer>* GetLimitedEvents();
    static RankVisualDatabase* GetRankVisualDatabase();
    static bool IsRankedAvailable();
    static void RefreshLimitedEvents(VoidCallback success, TextErrorCallback error);
    static void RefreshPlayerRankData(VoidCallback success, TextErrorCallback error);
    // These do nothing without a manager.
    static void InititalizeGameData(VoidCallback success, TextErrorCallback error);
    static void InititalizeGameData(VoidCallback callback) {
        InititalizeGameData(std::move(callback), nullptr);
    }
    static void InititalizeCosmeticData(VoidCallback callback = nullptr);
    static void InititalizeBundleData(VoidCallback callback = nullptr);
    static void RefreshPlayerData() { RefreshPlayerData(nullptr, nullptr); }
    static void RefreshPlayerData(VoidCallback success, TextErrorCallback error);

    // The live designer lists; empty without a catalogue.
    static const std::vector<std::shared_ptr<ItemObjectBase>>& GetAllGameItemsSync();
    static const std::vector<std::shared_ptr<WeaponObject>>& GetWeaponObjectsSync();
    static const std::vector<std::shared_ptr<AttachmentObject>>& GetAttachmentObjectsSync();
    static const std::vector<std::shared_ptr<CosmeticObject>>& GetCosmeticObjectsSync();
    static const std::vector<std::shared_ptr<IAttachmentObject>>& GetAllAttachmentsSync();
    static const std::vector<std::shared_ptr<ProfileCosmeticObject>>& GetProfileCosmeticObjectsSync();
    // A new list of the joined operators.
    static std::vector<std::shared_ptr<OperatorObject>> GetOperatorObjectsSync();

    static std::shared_ptr<ItemObject> GetItemFromIDSync(const std::string& id);
    static std::shared_ptr<ItemObjectBase> GetItemBaseFromIDSync(const std::string& id);
    static std::shared_ptr<ProfileCosmeticObject> GetProfileCosmeticFromIDSync(const std::string& id);
    static std::shared_ptr<IInventoryItem> GetInventoryIteFromIDSync(const std::string& id);

    // `<sprite="StormGoldSprite" index=0> 1500` (premium) or the "StormCreditSprite" form.
    static std::string CurrencyFormatImage(const std::string& amountText, bool isPremium);
    static std::string CurrencyFormatImage(int64_t amount, bool isPremium);
    static std::string CurrencyFormatText(const std::string& amountText, bool isPremium);
    static std::string CurrencyFormatText(int64_t amount, bool isPremium);

protected:
    void OnSingletonEnabled() override;

private:
    void RegisterServices();
    engine::ServiceToken catalogueService_;
    engine::ServiceToken lobbyService_;
};

}  // namespace quelmark::backend
