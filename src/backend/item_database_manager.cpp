/*
 * Answers static calls for item data by passing them on to the catalogue that the one manager
 * holds. Reads and lookups reach it through instance(), while the Inititalize calls and
 * RefreshPlayerData ask hasInstance() first and do nothing before a manager exists. Enabling the
 * singleton loads a catalogue unless one was set; both that and SetDatabase end in
 * RegisterServices, because the services are given raw pointers. Without a catalogue the forwards
 * give null, false or an empty list, or make no call.
 */
#include "backend/item_database_manager.hpp"

#include "core/pooling.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/texture.hpp"

namespace quelmark::backend {

namespace {

// Null both without a manager and with a manager that holds no catalogue. The pointer is borrowed:
// after SetDatabase the old catalogue may be gone, so it is fetched afresh for each call.
ItemDatabase* Catalogue() {
    ItemDatabaseManager* manager = ItemDatabaseManager::instance();
    return manager ? manager->GameInfo() : nullptr;
}

// The catalogue when a manager exists (never makes one).
ItemDatabase* ExistingCatalogue() {
    return ItemDatabaseManager::hasInstance() ? Catalogue() : nullptr;
}

// The member pointer picks the list, and the reference is to the live list, not a copy. With no
// catalogue it refers to a static empty vector, one per element type, so it stays valid after the
// return.
template <class T>
const std::vector<T>& ListOr(const std::vector<T> ItemDatabase::*list) {
    static const std::vector<T> kNone;
    ItemDatabase* db = Catalogue();
    return db ? db->*list : kNone;
}

}  // namespace

void ItemDatabaseManager::OnSingletonEnabled() {
    // A catalogue set before enabling wins over the asset.
    if (!itemDatabase && !itemDatabaseAsset.empty())
        itemDatabase = ItemDatabase::Load(itemDatabaseAsset.address);
    RegisterServices();
}

void ItemDatabaseManager::OnDestroy() {
    SingletonMonoBehaviour::OnDestroy();
    // Both registrations were made with raw pointers, to the catalogue and to this object, so they
    // are withdrawn before the manager goes.
    catalogueService_.Release();
    lobbyService_.Release();
}

void ItemDatabaseManager::SetDatabase(std::shared_ptr<ItemDatabase> database) {
    itemDatabase = std::move(database);
    RegisterServices();
}

void ItemDatabaseManager::RegisterServices() {
    // Repeated at each call because the catalogue may have changed. The lobby service is
    // registered with this, which stays the same, so once is enough.
    catalogueService_ = engine::RegisterService<IItemCatalogue>(itemDatabase.get());
    if (!lobbyService_.registered()) lobbyService_ = engine::RegisterService<ILobbyItemDatabase>(this);
}

void ItemDatabaseManager::CachePlayerRankData(const quelmark::RankPlayerData& data) {
    if (!itemDatabase) return;
    // The parameter is the record of the outer namespace, this one the backend's. Fields are
    // copied one by one, so a field added to both has to be added here as well.
    RankPlayerData rank;
    rank.playerId = data.playerId;
    rank.seasonId = data.seasonId;
    rank.rankTier = data.rankTier;
    rank.division = data.division;
    rank.currentRp = data.currentRp;
    rank.isUnranked = data.isUnranked;
    rank.placementMatchesPlayed = data.placementMatchesPlayed;
    rank.statistics.wins = data.statistics.wins;
    rank.statistics.losses = data.statistics.losses;
    rank.statistics.currentStreak = data.statistics.currentStreak;
    rank.statistics.bestStreak = data.statistics.bestStreak;
    rank.statistics.totalMatchesPlayed = data.statistics.totalMatchesPlayed;
    // Ticks that give no time leave lastUpdated at its default.
    if (auto when = DateTime::FromTicks(data.lastUpdated)) rank.lastUpdated = *when;
    itemDatabase->CachePlayerRankData(rank);
}

std::shared_ptr<engine::Sprite> ItemDatabaseManager::ProfileCosmeticSprite(const std::string& avatarId) {
    if (!itemDatabase) return nullptr;
    std::shared_ptr<ProfileCosmeticObject> cosmetic = itemDatabase->GetProfileCosmeticFromIDSync(avatarId);
    if (!cosmetic) return nullptr;
    return PoolingManager::GetAssetFromPool<engine::Sprite>(cosmetic);
}

// ---------------------------------------------------------------- static forwards

ItemDatabase* ItemDatabaseManager::GetDatabase() {
    return Catalogue();
}

// Absence has two levels: a null pointer means no catalogue, an empty optional means that no
// profile has been stored yet. The pointer goes to the live cache, so a later sync shows through
// it.
const std::optional<PlayerDataObject>* ItemDatabaseManager::GetPlayerData() {
    ItemDatabase* db = Catalogue();
    return db ? &db->playerDataObject : nullptr;
}
const std::optional<RankSeasonResponse>* ItemDatabaseManager::GetRankSeasonData() {
    ItemDatabase* db = Catalogue();
    return db ? &db->rankSeasonCache : nullptr;
}
const std::optional<RankPlayerData>* ItemDatabaseManager::GetPlayerRankData() {
    ItemDatabase* db = Catalogue();
    return db ? &db->playerRankDataCache : nullptr;
}
const std::vector<LimitedEventPlayer>* ItemDatabaseManager::GetLimitedEvents() {
    ItemDatabase* db = Catalogue();
    return db ? &db->limitedEventsCache : nullptr;
}
RankVisualDatabase* ItemDatabaseManager::GetRankVisualDatabase() {
    ItemDatabase* db = Catalogue();
    return db ? db->rankVisualDatabase.get() : nullptr;
}
bool ItemDatabaseManager::IsRankedAvailable() {
    ItemDatabase* db = Catalogue();
    return db && db->IsRankedAvailable();
}
void ItemDatabaseManager::RefreshLimitedEvents(VoidCallback success, TextErrorCallback error) {
    if (ItemDatabase* db = Catalogue()) db->RefreshLimitedEvents(std::move(success), std::move(error));
}
void ItemDatabaseManager::RefreshPlayerRankData(VoidCallback success, TextErrorCallback error) {
    if (ItemDatabase* db = Catalogue()) db->RefreshPlayerRankData(std::move(success), std::move(error));
}
void ItemDatabaseManager::InititalizeGameData(VoidCallback success, TextErrorCallback error) {
    if (ItemDatabase* db = ExistingCatalogue()) db->GetDataFromServer(std::move(success), std::move(error));
}
void ItemDatabaseManager::InititalizeCosmeticData(VoidCallback callback) {
    // ErrorHandler accepts the null error callback, so a failure is logged and the caller's
    // callback stays uncalled.
    if (ItemDatabase* db = ExistingCatalogue()) db->GetCosmeticFromServer(std::move(callback), nullptr);
}
void ItemDatabaseManager::InititalizeBundleData(VoidCallback callback) {
    if (ItemDatabase* db = ExistingCatalogue()) db->GetBundleFromServer(std::move(callback), nullptr);
}
void ItemDatabaseManager::RefreshPlayerData(VoidCallback success, TextErrorCallback error) {
    if (ItemDatabase* db = ExistingCatalogue()) db->SyncPlayerDataCache(std::move(success), std::move(error));
}

const std::vector<std::shared_ptr<ItemObjectBase>>& ItemDatabaseManager::GetAllGameItemsSync() {
    return ListOr(&ItemDatabase::globalClientDatabase);
}
const std::vector<std::shared_ptr<WeaponObject>>& ItemDatabaseManager::GetWeaponObjectsSync() {
    return ListOr(&ItemDatabase::weaponClientDatabase);
}
const std::vector<std::shared_ptr<AttachmentObject>>& ItemDatabaseManager::GetAttachmentObjectsSync() {
    return ListOr(&ItemDatabase::attachmentClientDatabase);
}
const std::vector<std::shared_ptr<CosmeticObject>>& ItemDatabaseManager::GetCosmeticObjectsSync() {
    return ListOr(&ItemDatabase::cosmeticClientDatabase);
}
const std::vector<std::shared_ptr<IAttachmentObject>>& ItemDatabaseManager::GetAllAttachmentsSync() {
    return ListOr(&ItemDatabase::allAttachmentClientDatabase);
}
const std::vector<std::shared_ptr<ProfileCosmeticObject>>&
ItemDatabaseManager::GetProfileCosmeticObjectsSync() {
    return ListOr(&ItemDatabase::profileCosmeticClientDatabase);
}
std::vector<std::shared_ptr<OperatorObject>> ItemDatabaseManager::GetOperatorObjectsSync() {
    std::vector<std::shared_ptr<OperatorObject>> operators;
    if (ItemDatabase* db = Catalogue())
        for (const auto& [id, op] : db->cachedOperatorClientServerData) operators.push_back(op);
    return operators;
}

std::shared_ptr<ItemObject> ItemDatabaseManager::GetItemFromIDSync(const std::string& id) {
    ItemDatabase* db = Catalogue();
    return db ? db->GetItemFromIDSync(id) : nullptr;
}
std::shared_ptr<ItemObjectBase> ItemDatabaseManager::GetItemBaseFromIDSync(const std::string& id) {
    ItemDatabase* db = Catalogue();
    return db ? db->GetItemBaseFromIDSync(id) : nullptr;
}
std::shared_ptr<ProfileCosmeticObject> ItemDatabaseManager::GetProfileCosmeticFromIDSync(
    const std::string& id) {
    ItemDatabase* db = Catalogue();
    return db ? db->GetProfileCosmeticFromIDSync(id) : nullptr;
}
std::shared_ptr<IInventoryItem> ItemDatabaseManager::GetInventoryIteFromIDSync(const std::string& id) {
    ItemDatabase* db = Catalogue();
    return db ? db->GetInventoryItemFromIDSync(id) : nullptr;
}

// ---------------------------------------------------------------- currency

std::string ItemDatabaseManager::CurrencyFormatImage(const std::string& amountText, bool isPremium) {
    return std::string("<sprite=\"") + (isPremium ? "StormGoldSprite" : "StormCreditSprite") +
           "\" index=0> " + amountText;
}
std::string ItemDatabaseManager::CurrencyFormatImage(int64_t amount, bool isPremium) {
    return CurrencyFormatImage(std::to_string(amount), isPremium);
}
// The premium flag has no effect on the plain text form.
std::string ItemDatabaseManager::CurrencyFormatText(const std::string& amountText, bool) {
    return amountText;
}
std::string ItemDatabaseManager::CurrencyFormatText(int64_t amount, bool) {
    return std::to_string(amount);
}

}  // namespace quelmark::backend

using QmItemDatabaseManager = quelmark::backend::ItemDatabaseManager;
// The macro builds a function name from its argument, which a qualified name would break, hence
// the alias. Of the manager's data the asset reference is the one registered field; the loaded
// catalogue is not.
QM_REFLECT(QmItemDatabaseManager) {
    using T = quelmark::backend::ItemDatabaseManager;
    engine::reflect::Type<T>("ItemDatabaseManager")
        .Base<engine::Component>()
        .Field("itemDatabaseAsset", &T::itemDatabaseAsset);
}
