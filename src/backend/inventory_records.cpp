/*
 * Builds inventory, shop and bundle records from catalog items, and registers those records, along
 * with the level, news and ranking ones, with the engine's reflection. The factories start from a
 * fresh record, copy what they need from the CatalogItem and, where needed, from its custom data
 * as read by CustomDataModifiers, and leave the other fields at their defaults. A missing price or
 * property gives a zero or an empty string, not an error. The code keeps no state between calls.
 * The second half has one registration block per type, so a field added to a struct needs an entry
 * in its block before reflection knows about it.
 */
#include "backend/inventory_records.hpp"

#include <stdexcept>

#include "backend/custom_data_modifiers.hpp"
#include "backend/record_fields.hpp"

namespace quelmark::backend {

namespace {

// A currency the item is not sold in gives 0, the same as a listed price of 0, so a caller that
// must tell them apart has to test the map itself, as Bundle::CreateFrom does. The amount is cast
// to int32_t and so must not exceed 2147483647.
int32_t PriceIn(const CatalogItem& item, const char* code) {
    auto it = item.VirtualCurrencyPrices.find(code);
    return it == item.VirtualCurrencyPrices.end() ? 0 : static_cast<int32_t>(it->second);
}

// Same lookup as PriceIn, but the stored amount is printed without the cast. With prices {SG:
// 250}, "SG" gives "250" and "SC" gives "0".
std::string PriceText(const CatalogItem& item, const char* code) {
    auto it = item.VirtualCurrencyPrices.find(code);
    return it == item.VirtualCurrencyPrices.end() ? std::string("0") : std::to_string(it->second);
}

// An absent key and a key stored with an empty value both come back as an empty string. find is
// used because operator[] cannot be called on a const map.
std::string Lookup(const PropertyMap& map, const std::string& key) {
    auto it = map.find(key);
    return it == map.end() ? std::string() : it->second;
}

}  // namespace

// remainingUses counts only for stackable items. With remainingUses 7, a stackable item gets
// amount 7 and any other item gets 1. The number is not clamped, so a stackable item with 0 uses
// left yields a record with amount 0.
InventoryItemData InventoryItemData::CreateFrom(const CatalogItem& catalogItem, int32_t remainingUses) {
    InventoryItemData d;
    d.itemId = catalogItem.ItemId;
    d.itemName = catalogItem.DisplayName;
    d.amount = catalogItem.IsStackable ? remainingUses : 1;
    d.scarcity = CustomDataModifiers::GetScarcity(catalogItem);
    return d;
}

// The operator list comes from the custom data, read in the TicketCustomData form; the id is the
// only value taken from the catalog item directly. No name or amount is kept.
InventoryTicketItemData InventoryTicketItemData::CreateFrom(const CatalogItem& catalogItem) {
    InventoryTicketItemData d;
    d.itemId = catalogItem.ItemId;
    d.availableOperators = CustomDataModifiers::GetCatalogCustomData<TicketCustomData>(catalogItem).availableOperators;
    return d;
}

// Covers only what the catalog knows. isUnlocked, isRedeemed, redeemedUntil and weaponsAssignable
// are not touched here and keep the defaults of a fresh record, so code that relies on them must
// set them after this call.
OperatorInvData OperatorInvData::CreateFrom(const CatalogItem& catalogItem) {
    // Read once and held, because two fields below come from it.
    const auto custom = CustomDataModifiers::GetCatalogCustomData<OperatorCustomData>(catalogItem);
    OperatorInvData d;
    d.operatorID = catalogItem.ItemId;
    // SC fills the credit price and SG the gold price. Swapping the codes would still compile and
    // would silently exchange the two prices.
    d.creditPrice = PriceIn(catalogItem, "SC");
    d.goldPrice = PriceIn(catalogItem, "SG");
    // Converted by numeric value with no range check, so the numbers behind PlayerSide must stay
    // in step with the ones used in the catalog's custom data. Reordering the enumerators would
    // change the side of existing operators.
    d.operatorType = static_cast<PlayerSide>(custom.PlayerTeam);
    d.inProduction = custom.InProduction;
    return d;
}

// Throws on every call: this record has no equipped state to report, and an exception keeps a
// caller from mistaking a default false for an answer. AttachmentDataList is the attachment record
// with an isEquipped field.
bool AttachmentInvData::IsEquipped() const {
    throw std::logic_error("AttachmentInvData does not know whether it is equipped");
}
// Throws like its attachment counterpart. This record registers isUnlocked but nothing about being
// equipped; CosmeticData registers both.
bool CosmeticInvData::IsEquipped() const {
    throw std::logic_error("CosmeticInvData does not know whether it is equipped");
}

// Keeps both prices as text, unlike the operator and case records, which hold numbers; a cosmetic
// not sold in a currency shows "0" for it. isPurchased, isFeatured, itemsAssignable and
// itemsEquipped are left at their defaults.
CosmeticBase CosmeticBase::Create(const CatalogItem& catalogItem) {
    CosmeticBase c;
    c.cosmeticName = catalogItem.DisplayName;
    c.cosmeticID = catalogItem.ItemId;
    c.applyableObjectIDs = CustomDataModifiers::GetCatalogCustomData<CosmeticCustomData>(catalogItem).applyableObjectIDs;
    c.priceSG = PriceText(catalogItem, "SG");
    c.priceSC = PriceText(catalogItem, "SC");
    // Another conversion by number: the values behind GetTypeOfCosmetic and CosmeticType have to
    // match one for one.
    c.cosmeticType = static_cast<CosmeticType>(CustomDataModifiers::GetTypeOfCosmetic(catalogItem));
    return c;
}

// Only the SG price is read, so a case priced solely in another currency ends up with price 0.
BundleCaseInfo BundleCaseInfo::Create(const CatalogItem& catalogItem) {
    BundleCaseInfo c;
    c.caseId = catalogItem.ItemId;
    c.caseName = catalogItem.DisplayName;
    c.price = PriceIn(catalogItem, "SG");
    return c;
}

// Despite its name, this overload reads the properties of the bundle as a whole; the two-argument
// one reads those of a single content item. An unknown property gives an empty string.
std::string Bundle::GetContentItemProperty(const std::string& propertyID) const {
    return Lookup(customBundleProperties, propertyID);
}

// Looks up in two steps, the item and then its property. With {"a": {"color": "red"}}, ("a",
// "color") gives "red", while ("a", "size") and ("b", "color") both give an empty string, so the
// result does not tell which step missed.
std::string Bundle::GetContentItemProperty(const std::string& contentItemID, const std::string& propertyID) const {
    auto it = customContentProperties.find(contentItemID);
    return it == customContentProperties.end() ? std::string() : Lookup(it->second, propertyID);
}

// Merges the catalog texts with the flags, date and property maps of the custom data. The custom
// data's show flag is not carried over, so code that needs it must read BundleCustomData.
// isPurchased, bundleCaseInfo and content stay at their defaults.
Bundle Bundle::CreateFrom(const CatalogItem& catalogItem) {
    const auto custom = CustomDataModifiers::GetCatalogCustomData<BundleCustomData>(catalogItem);
    Bundle b;
    b.name = catalogItem.DisplayName;
    b.id = catalogItem.ItemId;
    b.description = catalogItem.Description;
    b.expirationDate = custom.expirationDate;
    b.isFeatured = custom.isFeatured;
    b.customBundleProperties = custom.customBundleProperties;
    b.customContentProperties = custom.customContentProperties;
    // Without an SG entry the price keeps the value of a fresh Bundle instead of PriceIn's 0; a
    // listed price of 0 is still written.
    if (catalogItem.VirtualCurrencyPrices.count("SG")) b.price = PriceIn(catalogItem, "SG");
    return b;
}

}  // namespace quelmark::backend

// ---------------------------------------------------------------- registrations

namespace {
using namespace quelmark::backend;
using engine::reflect::Type;
}  // namespace

using QmPlayerDataObject = PlayerDataObject;
QM_REFLECT(QmPlayerDataObject) {
    using T = PlayerDataObject;
    // The whole registration is one chained expression, so a new field goes before the closing
    // semicolon. The same holds for the blocks below.
    Type<T>("PlayFabModels.PlayerDataObject") QM_FIELD(T, playerID) QM_FIELD(T, playerDisplayName)
        QM_FIELD(T, playerAvatarURL) QM_FIELD(T, playerStormGold) QM_FIELD(T, playerStormCredits);
}
using QmInventoryItemData = InventoryItemData;
QM_REFLECT(QmInventoryItemData) {
    using T = InventoryItemData;
    Type<T>("PlayFabModels.InventoryItemData") QM_FIELD(T, itemName) QM_FIELD(T, itemId) QM_FIELD(T, amount)
        QM_FIELD(T, scarcity);
}
using QmInventoryItem = InventoryItem;
// Registers the same four fields as InventoryItemData, but as a separate type under its own name;
// a field added to one is not gained by the other.
QM_REFLECT(QmInventoryItem) {
    using T = InventoryItem;
    Type<T>("PlayFabModels.InventoryItem") QM_FIELD(T, itemName) QM_FIELD(T, itemId) QM_FIELD(T, amount)
        QM_FIELD(T, scarcity);
}
using QmInventoryTicketItemData = InventoryTicketItemData;
QM_REFLECT(QmInventoryTicketItemData) {
    using T = InventoryTicketItemData;
    Type<T>("PlayFabModels.InventoryTicketItemData") QM_FIELD(T, itemId) QM_FIELD(T, availableOperators);
}
using QmTicketCustomData = TicketCustomData;
QM_REFLECT(QmTicketCustomData) {
    using T = TicketCustomData;
    Type<T>("PlayFabModels.TicketCustomData") QM_FIELD(T, availableOperators);
}
using QmTicketItem = TicketItem;
QM_REFLECT(QmTicketItem) {
    using T = TicketItem;
    Type<T>("PlayFabModels.TicketItem") QM_FIELD(T, itemId) QM_FIELD(T, availableOperators);
}
using QmOperatorInvData = OperatorInvData;
QM_REFLECT(QmOperatorInvData) {
    using T = OperatorInvData;
    Type<T>("PlayFabModels.OperatorInvData") QM_FIELD(T, operatorID) QM_FIELD(T, creditPrice) QM_FIELD(T, goldPrice)
        QM_FIELD(T, isUnlocked) QM_FIELD(T, inProduction) QM_FIELD(T, isRedeemed) QM_FIELD(T, redeemedUntil)
            QM_FIELD(T, operatorType) QM_FIELD(T, weaponsAssignable);
}
using QmOperatorCustomData = OperatorCustomData;
// Field names differ from those of OperatorInvData, whose factory maps PlayerTeam to operatorType
// and InProduction to inProduction by hand, so the two types cannot be matched by field name.
QM_REFLECT(QmOperatorCustomData) {
    using T = OperatorCustomData;
    Type<T>("PlayFabModels.OperatorCustomData") QM_FIELD(T, StandardLoadout) QM_FIELD(T, WeaponsAssignable)
        QM_FIELD(T, AbilityItems) QM_FIELD(T, InProduction) QM_FIELD(T, PlayerTeam) QM_FIELD(T, Default);
}
using QmWeaponInvData = WeaponInvData;
QM_REFLECT(QmWeaponInvData) {
    using T = WeaponInvData;
    Type<T>("PlayFabModels.WeaponInvData") QM_FIELD(T, weaponID) QM_FIELD(T, typeOfWeapon)
        QM_FIELD(T, assignableOperators) QM_FIELD(T, assignableAttachments) QM_FIELD(T, assignedAttachments);
}
using QmWeaponCustomData = WeaponCustomData;
QM_REFLECT(QmWeaponCustomData) {
    using T = WeaponCustomData;
    Type<T>("PlayFabModels.WeaponCustomData") QM_FIELD(T, attachmentIDs) QM_FIELD(T, defaultAttachments)
        QM_FIELD(T, isInProduction);
}
using QmAttachmentInvData = AttachmentInvData;
QM_REFLECT(QmAttachmentInvData) {
    using T = AttachmentInvData;
    Type<T>("PlayFabModels.AttachmentInvData") QM_FIELD(T, attachmentID) QM_FIELD(T, typeOfAttachment)
        QM_FIELD(T, assignableWeapons);
}
using QmCosmeticInvData = CosmeticInvData;
QM_REFLECT(QmCosmeticInvData) {
    using T = CosmeticInvData;
    Type<T>("PlayFabModels.CosmeticInvData") QM_FIELD(T, cosmeticID) QM_FIELD(T, typeOfCosmetic)
        QM_FIELD(T, isUnlocked) QM_FIELD(T, assignableWeapons);
}
using QmCosmeticCustomData = CosmeticCustomData;
QM_REFLECT(QmCosmeticCustomData) {
    using T = CosmeticCustomData;
    Type<T>("PlayFabModels.CosmeticCustomData") QM_FIELD(T, applyableObjectIDs);
}
using QmAttachmentDataList = AttachmentDataList;
QM_REFLECT(QmAttachmentDataList) {
    using T = AttachmentDataList;
    Type<T>("PlayFabModels.AttachmentDataList") QM_FIELD(T, isEquipped) QM_FIELD(T, attachmentID)
        QM_FIELD(T, typeOfAttachment);
}
using QmCosmeticData = CosmeticData;
QM_REFLECT(QmCosmeticData) {
    using T = CosmeticData;
    Type<T>("PlayFabModels.CosmeticData") QM_FIELD(T, cosmeticID) QM_FIELD(T, typeOfCosmetic) QM_FIELD(T, isEquipped)
        QM_FIELD(T, isUnlocked);
}
using QmCosmeticPlayerServerData = CosmeticPlayerServerData;
QM_REFLECT(QmCosmeticPlayerServerData) {
    using T = CosmeticPlayerServerData;
    Type<T>("PlayFabModels.CosmeticPlayerServerData") QM_FIELD(T, cosmeticPaidList) QM_FIELD(T, cosmeticEquippedList);
}
using QmPlayerInvData = PlayerInvData;
QM_REFLECT(QmPlayerInvData) {
    using T = PlayerInvData;
    Type<T>("PlayFabModels.PlayerInvData") QM_FIELD(T, operators) QM_FIELD(T, inventory) QM_FIELD(T, tickets);
}
using QmCosmeticBase = CosmeticBase;
QM_REFLECT(QmCosmeticBase) {
    using T = CosmeticBase;
    Type<T>("PlayFabModels.CosmeticBase") QM_FIELD(T, isPurchased) QM_FIELD(T, isFeatured) QM_FIELD(T, cosmeticName)
        QM_FIELD(T, cosmeticID) QM_FIELD(T, priceSG) QM_FIELD(T, priceSC) QM_FIELD(T, applyableObjectIDs)
            QM_FIELD(T, cosmeticType) QM_FIELD(T, itemsAssignable) QM_FIELD(T, itemsEquipped);
}
using QmCosmeticServerObject = CosmeticServerObject;
QM_REFLECT(QmCosmeticServerObject) {
    using T = CosmeticServerObject;
    Type<T>("PlayFabModels.CosmeticServerObject") QM_FIELD(T, cosmeticList);
}
using QmBundleCaseInfo = BundleCaseInfo;
QM_REFLECT(QmBundleCaseInfo) {
    using T = BundleCaseInfo;
    Type<T>("PlayFabModels.BundleCaseInfo") QM_FIELD(T, caseId) QM_FIELD(T, caseName) QM_FIELD(T, price);
}
using QmBundleContent = BundleContent;
QM_REFLECT(QmBundleContent) {
    using T = BundleContent;
    Type<T>("PlayFabModels.BundleContent") QM_FIELD(T, itemID) QM_FIELD(T, type) QM_FIELD(T, supportedItemIDs);
}
using QmBundle = Bundle;
QM_REFLECT(QmBundle) {
    using T = Bundle;
    Type<T>("PlayFabModels.Bundle") QM_FIELD(T, name) QM_FIELD(T, id) QM_FIELD(T, description) QM_FIELD(T, price)
        QM_FIELD(T, isPurchased) QM_FIELD(T, isFeatured) QM_FIELD(T, expirationDate) QM_FIELD(T, bundleCaseInfo)
            QM_FIELD(T, customBundleProperties) QM_FIELD(T, customContentProperties) QM_FIELD(T, content);
}
using QmBundleCustomData = BundleCustomData;
QM_REFLECT(QmBundleCustomData) {
    using T = BundleCustomData;
    Type<T>("PlayFabModels.BundleCustomData") QM_FIELD(T, isFeatured) QM_FIELD(T, show) QM_FIELD(T, expirationDate)
        QM_FIELD(T, customBundleProperties) QM_FIELD(T, customContentProperties);
}
using QmBundleServerObject = BundleServerObject;
QM_REFLECT(QmBundleServerObject) {
    using T = BundleServerObject;
    Type<T>("PlayFabModels.BundleServerObject") QM_FIELD(T, bundleList);
}
using QmPurchaseItemRequest = PurchaseItemRequest;
// Only the item and the currency are named; the request carries no amount.
QM_REFLECT(QmPurchaseItemRequest) {
    using T = PurchaseItemRequest;
    Type<T>("PlayFabModels.PurchaseItemRequest") QM_FIELD(T, itemId) QM_FIELD(T, currencyCode);
}
using QmRedeemTicketRequest = RedeemTicketRequest;
QM_REFLECT(QmRedeemTicketRequest) {
    using T = RedeemTicketRequest;
    Type<T>("PlayFabModels.RedeemTicketRequest") QM_FIELD(T, ticketId) QM_FIELD(T, operatorId);
}
using QmCaseResultResponse = CaseResultResponse;
QM_REFLECT(QmCaseResultResponse) {
    using T = CaseResultResponse;
    Type<T>("PlayFabModels.CaseResultResponse") QM_FIELD(T, itemId) QM_FIELD(T, supportedItems);
}
using QmRewardObject = quelmark::RewardObject;
// The one record here taken from quelmark itself rather than its backend namespace, which is why
// it is spelled out in full. Its registered name has a different prefix too.
QM_REFLECT(QmRewardObject) {
    using T = quelmark::RewardObject;
    Type<T>("PlayerNetworking.RewardObject") QM_FIELD(T, isPremiumReward) QM_FIELD(T, rewardName)
        QM_FIELD(T, rewardID) QM_FIELD(T, rewardParentID) QM_FIELD(T, itemID) QM_FIELD(T, amount)
            QM_FIELD(T, rewardType);
}
using QmLoginResponse = LoginResponse;
QM_REFLECT(QmLoginResponse) {
    using T = LoginResponse;
    Type<T>("PlayFabModels.LoginResponse") QM_FIELD(T, receivedRewards);
}
using QmPlayerStatisticsResponse = PlayerStatisticsResponse;
QM_REFLECT(QmPlayerStatisticsResponse) {
    using T = PlayerStatisticsResponse;
    Type<T>("PlayFabModels.PlayerStatisticsResponse") QM_FIELD(T, statistics);
}
using QmPlayerLevelStage = PlayerLevelStage;
QM_REFLECT(QmPlayerLevelStage) {
    using T = PlayerLevelStage;
    Type<T>("PlayFabModels.PlayerLevelStage") QM_FIELD(T, level) QM_FIELD(T, minXP) QM_FIELD(T, iconKey)
        QM_FIELD(T, rewards);
}
using QmPlayerLevelProfile = PlayerLevelProfile;
// maxLevel is a field of its own and is not computed from levels here, so data that changes one
// must keep the other in agreement.
QM_REFLECT(QmPlayerLevelProfile) {
    using T = PlayerLevelProfile;
    Type<T>("PlayFabModels.PlayerLevelProfile") QM_FIELD(T, id) QM_FIELD(T, maxLevel) QM_FIELD(T, levels);
}
using QmCustomTitleNewsItem = CustomTitleNewsItem;
QM_REFLECT(QmCustomTitleNewsItem) {
    using T = CustomTitleNewsItem;
    // The engine's JSON utility has no date form; the date travels only through JsonManager.
    Type<T>("PlayFabModels.CustomTitleNewsItem") QM_FIELD(T, body) QM_FIELD(T, newsId)
        .Ignore("timestamp", &T::timestamp) QM_FIELD(T, title);
}
using QmSubRank = SubRank;
QM_REFLECT(QmSubRank) {
    using T = SubRank;
    Type<T>("PlayFabModels.SubRank") QM_FIELD(T, division) QM_FIELD(T, rpRequired);
}
using QmMajorRank = MajorRank;
// rpPerSubRank, totalRp and the subRanks entries are carried as separate values, and nothing here
// derives one from another or checks that they add up.
QM_REFLECT(QmMajorRank) {
    using T = MajorRank;
    Type<T>("PlayFabModels.MajorRank") QM_FIELD(T, tier) QM_FIELD(T, tierName) QM_FIELD(T, tierColor)
        QM_FIELD(T, rpPerSubRank) QM_FIELD(T, totalRp) QM_FIELD(T, baseWinRp) QM_FIELD(T, baseLossRp)
            QM_FIELD(T, canDemote) QM_FIELD(T, subRanks);
}
using QmPrimeConfig = PrimeConfig;
QM_REFLECT(QmPrimeConfig) {
    using T = PrimeConfig;
    Type<T>("PlayFabModels.PrimeConfig") QM_FIELD(T, enabled) QM_FIELD(T, rpThreshold) QM_FIELD(T, topPlayersCount)
        QM_FIELD(T, rewardIds);
}
using QmRankReward = RankReward;
QM_REFLECT(QmRankReward) {
    using T = RankReward;
    Type<T>("PlayFabModels.RankReward") QM_FIELD(T, rankTier) QM_FIELD(T, rewardIds);
}
using QmPrimeRewards = PrimeRewards;
QM_REFLECT(QmPrimeRewards) {
    using T = PrimeRewards;
    Type<T>("PlayFabModels.PrimeRewards") QM_FIELD(T, top10RewardIds) QM_FIELD(T, top100RewardIds)
        QM_FIELD(T, top500RewardIds);
}
using QmRPModifiers = RPModifiers;
QM_REFLECT(QmRPModifiers) {
    using T = RPModifiers;
    Type<T>("PlayFabModels.RPModifiers") QM_FIELD(T, winBase) QM_FIELD(T, winVsSameRank) QM_FIELD(T, winVsLowerRank)
        QM_FIELD(T, winVsHigherRank) QM_FIELD(T, lossBase) QM_FIELD(T, lossVsSameRank) QM_FIELD(T, lossVsLowerRank)
            QM_FIELD(T, lossVsHigherRank) QM_FIELD(T, streakMultiplier) QM_FIELD(T, streakThreshold);
}
using QmUnrankedConfig = UnrankedConfig;
QM_REFLECT(QmUnrankedConfig) {
    using T = UnrankedConfig;
    Type<T>("PlayFabModels.UnrankedConfig") QM_FIELD(T, placementMatchesRequired) QM_FIELD(T, provisionalRPMultiplier);
}
using QmRankConfiguration = RankConfiguration;
QM_REFLECT(QmRankConfiguration) {
    using T = RankConfiguration;
    Type<T>("PlayFabModels.RankConfiguration") QM_FIELD(T, configId) QM_FIELD(T, name) QM_FIELD(T, description)
        QM_FIELD(T, divisionsPerRank) QM_FIELD(T, maxPartySizeDiff) QM_FIELD(T, totalRpInSystem)
            QM_FIELD(T, majorRanks) QM_FIELD(T, primeConfig) QM_FIELD(T, unrankedConfig) QM_FIELD(T, rpModifiers)
                QM_FIELD(T, createdAt) QM_FIELD(T, updatedAt);
}
using QmRankSeason = RankSeason;
// Refers to its configuration by id only. createdAt and updatedAt, like startDate and endDate, are
// ordinary fields, unlike the news item's timestamp, so their type must be one the engine's JSON
// utility can handle.
QM_REFLECT(QmRankSeason) {
    using T = RankSeason;
    Type<T>("PlayFabModels.RankSeason") QM_FIELD(T, seasonId) QM_FIELD(T, name) QM_FIELD(T, description)
        QM_FIELD(T, rankConfigurationId) QM_FIELD(T, startDate) QM_FIELD(T, endDate) QM_FIELD(T, isActive)
            QM_FIELD(T, rankRewards) QM_FIELD(T, primeRewards) QM_FIELD(T, createdAt) QM_FIELD(T, updatedAt);
}
using QmRankSeasonResponse = RankSeasonResponse;
// Carries the season and the configuration side by side. Nothing here checks that the season's
// rankConfigurationId equals the configuration's configId.
QM_REFLECT(QmRankSeasonResponse) {
    using T = RankSeasonResponse;
    Type<T>("PlayFabModels.RankSeasonResponse") QM_FIELD(T, status) QM_FIELD(T, season) QM_FIELD(T, configuration);
}
using QmRankStatistics = RankStatistics;
// totalMatchesPlayed is stored, not summed from wins and losses.
QM_REFLECT(QmRankStatistics) {
    using T = RankStatistics;
    Type<T>("PlayFabModels.RankStatistics") QM_FIELD(T, wins) QM_FIELD(T, losses) QM_FIELD(T, currentStreak)
        QM_FIELD(T, bestStreak) QM_FIELD(T, totalMatchesPlayed);
}
using QmRankPlayerData = RankPlayerData;
QM_REFLECT(QmRankPlayerData) {
    using T = RankPlayerData;
    Type<T>("PlayFabModels.RankPlayerData") QM_FIELD(T, playerId) QM_FIELD(T, seasonId) QM_FIELD(T, rankTier)
        QM_FIELD(T, division) QM_FIELD(T, currentRp) QM_FIELD(T, isUnranked) QM_FIELD(T, placementMatchesPlayed)
            QM_FIELD(T, statistics) QM_FIELD(T, lastUpdated);
}
