#pragma once
// The records that carry the player's inventory, loadout choices, store offers and ranked
// state between the backend's cloud functions and the client, and the few request records the
// client sends. JSON keys are the field names as declared; enumerations travel as numbers.
// Records marked IExtendedJson are read by JsonManager (their dictionaries are read); the
// others by the engine's JSON utility. The offline backend builds the same records from its
// catalogue items with the CreateFrom/Create conversions.
//
// Every record is registered with the type registry and JsonManager by RegisterBackendRecords
// (event_records.hpp), which the backend's readers run before use.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "backend/playfab_records.hpp"
#include "core/date_time.hpp"
#include "core/extended_json.hpp"
#include "net/protocol/match_records.hpp"  // PlayerSide, RewardObject

namespace quelmark::backend {

// 32-bit enumerations.
enum class Scarcity : int32_t { None = 0, Common = 1, Uncommon = 2, Rare = 3, Legendary = 4 };
enum class TypeOfWeapon : int32_t { Primary = 0, Secondary = 1, Gear = 2, Gadget = 3, Melee = 4 };
// Skins and Charms in the opposite order from the item model's attachment type; never converted.
enum class TypeOfAttachment : int32_t { Scope = 0, Grip = 1, Muzzle = 2, Skins = 3, Charms = 4 };
enum class CosmeticType : int32_t { Weapon = 0, Operator = 1, Charm = 2, Avatar = 3, Banner = 4, Skins = 5, Anim = 6 };
enum class TypeOfCosmetic : int32_t { Weapon = 0, Operator = 1, Charm = 2, Avatar = 3, Banner = 4, Skins = 5, Anim = 6 };
enum class BundleType : int32_t { Weapon = 0, Operator = 1, Booster = 2, Packs = 3, Other = 4 };
enum class RankSeasonStatus : int32_t { NoSeason = 0, Active = 1, OffSeason = 2 };

// ---------------------------------------------------------------- player and inventory

struct PlayerDataObject {
    std::string playerID;
    std::string playerDisplayName;
    std::string playerAvatarURL;
    std::string playerStormGold;     // decimal text
    std::string playerStormCredits;  // decimal text
};

struct InventoryItemData {
    std::string itemName;
    std::string itemId;
    int32_t amount = 0;
    Scarcity scarcity = Scarcity::None;

    // amount: the inventory entry's remaining uses for a stackable item, else 1.
    static InventoryItemData CreateFrom(const CatalogItem& catalogItem, int32_t remainingUses);
};

struct InventoryItem {
    std::string itemName;
    std::string itemId;
    int32_t amount = 0;
    Scarcity scarcity = Scarcity::None;
};

struct InventoryTicketItemData {
    std::string itemId;
    std::vector<std::string> availableOperators;

    static InventoryTicketItemData CreateFrom(const CatalogItem& catalogItem);
};

struct TicketCustomData {
    std::vector<std::string> availableOperators;
};
struct TicketItem {
    std::string itemId;
    std::vector<std::string> availableOperators;
};

struct WeaponInvData;

struct OperatorInvData {
    std::string operatorID;
    int32_t creditPrice = 0;  // in "SC"
    int32_t goldPrice = 0;    // in "SG"
    bool isUnlocked = false;
    bool inProduction = false;
    bool isRedeemed = false;
    int64_t redeemedUntil = 0;  // UTC ticks
    PlayerSide operatorType = PlayerSide::None;
    std::vector<WeaponInvData> weaponsAssignable;

    static OperatorInvData CreateFrom(const CatalogItem& catalogItem);
};

struct OperatorCustomData {
    std::vector<std::string> StandardLoadout;
    std::vector<std::string> WeaponsAssignable;
    std::vector<std::string> AbilityItems;
    bool InProduction = false;
    uint16_t PlayerTeam = 0;  // a PlayerSide value
    bool Default = false;
};

struct WeaponInvData {
    std::string weaponID;
    TypeOfWeapon typeOfWeapon = TypeOfWeapon::Primary;
    std::vector<std::string> assignableOperators;
    std::vector<std::string> assignableAttachments;
    // Operator id -> the attachments and skin equipped on this weapon for that operator.
    std::map<std::string, std::vector<std::string>> assignedAttachments;
};

struct WeaponCustomData {
    std::vector<std::string> attachmentIDs;
    std::vector<std::string> defaultAttachments;
    bool isInProduction = false;
};

// What the loadout screens ask of an attachment or cosmetic record.
class IAttachmentInfo {
public:
    virtual ~IAttachmentInfo() = default;
    virtual std::string GetItemId() const = 0;
    // Throws std::logic_error for the inventory records (the item model answers instead).
    virtual bool IsEquipped() const = 0;
    virtual bool IsUnlocked() const = 0;
};

struct AttachmentInvData : IAttachmentInfo {
    std::string attachmentID;
    TypeOfAttachment typeOfAttachment = TypeOfAttachment::Scope;
    std::vector<std::string> assignableWeapons;

    std::string GetItemId() const override { return attachmentID; }
    bool IsEquipped() const override;
    bool IsUnlocked() const override { return true; }
};

struct CosmeticInvData : IAttachmentInfo {
    std::string cosmeticID;
    TypeOfCosmetic typeOfCosmetic = TypeOfCosmetic::Weapon;
    bool isUnlocked = false;
    std::vector<std::string> assignableWeapons;

    std::string GetItemId() const override { return cosmeticID; }
    bool IsEquipped() const override;
    bool IsUnlocked() const override { return isUnlocked; }
};

struct CosmeticCustomData {
    std::vector<std::string> applyableObjectIDs;
};

struct AttachmentDataList : IAttachmentInfo {
    bool isEquipped = false;
    std::string attachmentID;
    TypeOfAttachment typeOfAttachment = TypeOfAttachment::Scope;

    std::string GetItemId() const override { return attachmentID; }
    bool IsEquipped() const override { return isEquipped; }
    bool IsUnlocked() const override { return true; }
};

struct CosmeticData : IAttachmentInfo {
    std::string cosmeticID;
    TypeOfCosmetic typeOfCosmetic = TypeOfCosmetic::Weapon;
    bool isEquipped = false;
    bool isUnlocked = false;

    std::string GetItemId() const override { return cosmeticID; }
    bool IsEquipped() const override { return isEquipped; }
    bool IsUnlocked() const override { return isUnlocked; }
};

struct CosmeticPlayerServerData {
    std::vector<std::string> cosmeticPaidList;
    std::map<std::string, std::vector<std::string>> cosmeticEquippedList;
};

struct PlayerInvData {
    std::vector<OperatorInvData> operators;
    std::vector<InventoryItemData> inventory;
    std::vector<InventoryTicketItemData> tickets;
};

// ---------------------------------------------------------------- store

struct CosmeticBase {
    bool isPurchased = false;
    bool isFeatured = false;
    std::string cosmeticName;
    std::string cosmeticID;
    std::string priceSG;  // decimal text
    std::string priceSC;  // decimal text
    std::vector<std::string> applyableObjectIDs;
    CosmeticType cosmeticType = CosmeticType::Weapon;
    std::vector<std::string> itemsAssignable;
    std::vector<std::string> itemsEquipped;

    // cosmeticType from the item's first tag read as a TypeOfCosmetic name; missing prices "0".
    static CosmeticBase Create(const CatalogItem& catalogItem);
};

struct CosmeticServerObject {
    std::vector<CosmeticBase> cosmeticList;
};

struct BundleCaseInfo {
    std::string caseId;
    std::string caseName;
    int32_t price = 0;  // in "SG"

    static BundleCaseInfo Create(const CatalogItem& catalogItem);
};

struct BundleContent {
    std::string itemID;
    TypeOfCosmetic type = TypeOfCosmetic::Weapon;
    std::vector<std::string> supportedItemIDs;
};

using PropertyMap = std::map<std::string, std::string>;

struct Bundle {
    std::string name;
    std::string id;
    std::string description;
    int32_t price = 0;  // in "SG"
    bool isPurchased = false;
    bool isFeatured = false;
    std::string expirationDate;
    BundleCaseInfo bundleCaseInfo;
    PropertyMap customBundleProperties;
    std::map<std::string, PropertyMap> customContentProperties;  // content item id -> properties
    std::vector<BundleContent> content;

    // Each gives the empty text when the key is missing.
    std::string GetCoverImageID() const { return GetContentItemProperty("CoverImage"); }
    std::string GetBackgroundID() const { return GetContentItemProperty("Background"); }
    std::string GetContentItemProperty(const std::string& propertyID) const;
    std::string GetContentItemProperty(const std::string& contentItemID, const std::string& propertyID) const;

    static Bundle CreateFrom(const CatalogItem& catalogItem);
};

struct BundleCustomData {
    bool isFeatured = false;
    bool show = false;
    std::string expirationDate;
    PropertyMap customBundleProperties;
    std::map<std::string, PropertyMap> customContentProperties;
};

struct BundleServerObject : IExtendedJson {
    std::vector<Bundle> bundleList;
};

struct PurchaseItemRequest {
    std::string itemId;
    std::string currencyCode;  // "SG" or "SC"
};

struct RedeemTicketRequest {
    std::string ticketId;
    std::string operatorId;
};

// itemId: "SK..." a weapon skin, "PR..." a profile cosmetic.
struct CaseResultResponse {
    std::string itemId;
    std::vector<std::string> supportedItems;
};

// ---------------------------------------------------------------- sign-in, news, levels

struct LoginResponse : IExtendedJson {
    std::map<std::string, std::vector<RewardObject>> receivedRewards;
};

struct PlayerStatisticsResponse : IExtendedJson {
    std::map<std::string, std::string> statistics;
};

struct PlayerLevelStage {
    int32_t level = 0;
    int32_t minXP = 0;
    std::string iconKey;  // an image key of the image server
    std::vector<RewardObject> rewards;
};

struct PlayerLevelProfile {
    std::string id;
    int32_t maxLevel = 0;
    std::vector<PlayerLevelStage> levels;
};

// Read by the engine's JSON utility, which has no date form: timestamp stays at its default.
struct CustomTitleNewsItem {
    std::string body;
    std::string newsId;
    DateTime timestamp{};
    std::string title;
};

// ---------------------------------------------------------------- ranked play

struct SubRank {
    int32_t division = 0;
    int32_t rpRequired = 0;
};

struct MajorRank {
    int32_t tier = 0;
    std::string tierName;
    std::string tierColor;
    int32_t rpPerSubRank = 0;
    int32_t totalRp = 0;
    int32_t baseWinRp = 0;
    int32_t baseLossRp = 0;
    bool canDemote = false;
    std::vector<SubRank> subRanks;
};

struct PrimeConfig {
    bool enabled = false;
    int32_t rpThreshold = 0;
    int32_t topPlayersCount = 0;
    std::vector<std::string> rewardIds;
};

struct RankReward {
    int32_t rankTier = 0;
    std::vector<std::string> rewardIds;
};

struct PrimeRewards {
    std::vector<std::string> top10RewardIds;
    std::vector<std::string> top100RewardIds;
    std::vector<std::string> top500RewardIds;
};

struct RPModifiers {
    int32_t winBase = 0;
    int32_t winVsSameRank = 0;
    int32_t winVsLowerRank = 0;
    int32_t winVsHigherRank = 0;
    int32_t lossBase = 0;
    int32_t lossVsSameRank = 0;
    int32_t lossVsLowerRank = 0;
    int32_t lossVsHigherRank = 0;
    double streakMultiplier = 0;
    int32_t streakThreshold = 0;
};

struct UnrankedConfig {
    int32_t placementMatchesRequired = 0;
    double provisionalRPMultiplier = 0;
};

struct RankConfiguration : IExtendedJson {
    std::string configId;
    std::string name;
    std::string description;
    int32_t divisionsPerRank = 0;
    int32_t maxPartySizeDiff = 0;
    int32_t totalRpInSystem = 0;
    std::vector<MajorRank> majorRanks;
    PrimeConfig primeConfig;
    UnrankedConfig unrankedConfig;
    RPModifiers rpModifiers;
    DateTime createdAt{};
    DateTime updatedAt{};
};

struct RankSeason : IExtendedJson {
    std::string seasonId;
    std::string name;
    std::string description;
    std::string rankConfigurationId;
    DateTime startDate{};
    DateTime endDate{};
    bool isActive = false;
    std::vector<RankReward> rankRewards;
    PrimeRewards primeRewards;
    DateTime createdAt{};
    DateTime updatedAt{};
};

struct RankSeasonResponse : IExtendedJson {
    RankSeasonStatus status = RankSeasonStatus::NoSeason;
    RankSeason season;
    RankConfiguration configuration;
};

struct RankStatistics {
    int32_t wins = 0;
    int32_t losses = 0;
    int32_t currentStreak = 0;
    int32_t bestStreak = 0;
    int32_t totalMatchesPlayed = 0;
};

struct RankPlayerData : IExtendedJson {
    std::string playerId;
    std::string seasonId;
    int32_t rankTier = 0;
    int32_t division = 0;
    int32_t currentRp = 0;
    bool isUnranked = false;
    int32_t placementMatchesPlayed = 0;
    RankStatistics statistics;
    DateTime lastUpdated{};
};

}  // namespace quelmark::backend
