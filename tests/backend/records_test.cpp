/*
 * Checks how JSON replies, catalogue items and stored texts become the backend's records, and how
 * some of them are written back. Replies of the extended kind go through JsonManager, which fills
 * their maps; plain ones go through engine::JsonUtility, which matches keys to field names. The
 * catalogue tests build an item with Item() and pass it to a record's static factory or to
 * CustomDataModifiers, where tags, prices and the custom data text decide the fields. The event
 * tests follow date texts into ticks, and an event list into PlayerPrefs and back. The fixture
 * registers the records before a test body runs.
 */
#include <gtest/gtest.h>

#include "backend/custom_data_modifiers.hpp"
#include "backend/event_records.hpp"
#include "backend/inventory_records.hpp"
#include "backend/result.hpp"
#include "core/json_manager.hpp"
#include "engine/json_utility.hpp"
#include "engine/player_prefs.hpp"
#include "engine/services.hpp"
#include "net/wire/records.hpp"
#include "support/engine_fixture.hpp"

using namespace quelmark;
using namespace quelmark::backend;

namespace {

// Counted in ticks of 100 ns, so an hour is 36000000000 and a day 864000000000. The tests add
// multiples of these: kJan31 + 12 * 36000000000 is noon of the same day.
constexpr int64_t kJan31 = 638422560000000000LL;  // 2024-01-31T00:00:00Z

// The base set-up runs first and the registration second, so the engine's test environment stands
// before the record types are added and a test body can parse at once.
class BackendRecords : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterBackendRecords();
    }
};

// Builds a catalogue item from the parts that the conversions read. The defaults stand for an item
// with no tags, no custom data, no prices and no stacking, so a test names just what it is about.
CatalogItem Item(std::string id, std::vector<std::string> tags = {}, std::string custom = "",
                 std::map<std::string, uint32_t> prices = {}, bool stackable = false) {
    CatalogItem c;
    c.ItemId = std::move(id);
    // Reads c.ItemId and not id, because id has been moved from on the line above. Tests rely on
    // the resulting text, such as "Name of XP1" for the id "XP1".
    c.DisplayName = "Name of " + c.ItemId;
    c.Description = "About " + c.ItemId;
    c.Tags = std::move(tags);
    c.CustomData = std::move(custom);
    c.VirtualCurrencyPrices = std::move(prices);
    c.IsStackable = stackable;
    return c;
}

// ---------------------------------------------------------------- readers

TEST_F(BackendRecords, ExtendedRepliesAreMarkedAndTheirMapsReadByJsonManager) {
    // Checked at compile time: a reply type that loses its mark stops the build here, before its
    // maps could come back empty at run time.
    static_assert(kIsExtendedJson<BundleServerObject> && kIsExtendedJson<LoginResponse> &&
                  kIsExtendedJson<PlayerStatisticsResponse> && kIsExtendedJson<RankConfiguration> &&
                  kIsExtendedJson<RankSeason> && kIsExtendedJson<RankPlayerData> &&
                  kIsExtendedJson<RankSeasonResponse> && kIsExtendedJson<ComplexList<WeaponInvData>>);
    // ComplexList<WeaponInvData> is marked while std::vector<WeaponInvData> is not, so the mark
    // comes from the list type and not from its element.
    static_assert(!kIsExtendedJson<PlayerInvData> && !kIsExtendedJson<CosmeticServerObject> &&
                  !kIsExtendedJson<PlayerLevelProfile> && !kIsExtendedJson<LimitedEventPlayer> &&
                  !kIsExtendedJson<PlayerMail> && !kIsExtendedJson<std::vector<WeaponInvData>>);

    // Holds both map shapes of a bundle: customBundleProperties goes from key to text,
    // customContentProperties from item id to a second map. Enumerations arrive as numbers, so
    // "type":5 has to come out as TypeOfCosmetic::Skins.
    auto bundles = JsonManager::Deserialize<BundleServerObject>(
        R"({"bundleList":[{"name":"Starter","id":"B1","price":900,"isFeatured":true,
            "bundleCaseInfo":{"caseId":"case_B1","caseName":"Case","price":50},
            "customBundleProperties":{"CoverImage":"cover1","Background":"bg"},
            "customContentProperties":{"AR00":{"Badge":"new"}},
            "content":[{"itemID":"SK010","type":5,"supportedItemIDs":["AR00"]}]}]})");
    // The size checks are ASSERT and not EXPECT because the following lines index element 0; on an
    // empty list the test must end here.
    ASSERT_EQ(bundles.bundleList.size(), 1u);
    const Bundle& b = bundles.bundleList[0];
    EXPECT_EQ(b.price, 900);
    EXPECT_TRUE(b.isFeatured);
    EXPECT_EQ(b.bundleCaseInfo.caseId, "case_B1");
    EXPECT_EQ(b.GetCoverImageID(), "cover1");
    EXPECT_EQ(b.GetBackgroundID(), "bg");
    // Two lookups in a row: "AR00" selects the inner map and "Badge" the text in it.
    EXPECT_EQ(b.GetContentItemProperty("AR00", "Badge"), "new");
    ASSERT_EQ(b.content.size(), 1u);
    EXPECT_EQ(b.content[0].type, TypeOfCosmetic::Skins);

    // Statistics stay text even when they look like numbers: "12" is not turned into 12. The order
    // of the expected pairs does not matter, since std::map sorts its keys.
    auto stats = JsonManager::Deserialize<PlayerStatisticsResponse>(R"({"statistics":{"Kills":"12","Deaths":"3"}})");
    EXPECT_EQ(stats.statistics, (std::map<std::string, std::string>{{"Deaths", "3"}, {"Kills", "12"}}));

    auto login = JsonManager::Deserialize<LoginResponse>(
        R"({"receivedRewards":{"daily":[{"rewardID":"d1","itemID":"SC","amount":100,"rewardType":1}]}})");
    // operator[] adds an empty list when "daily" is missing, so a reader that skipped the map
    // shows up as size 0 against 1. It also means login cannot be const.
    ASSERT_EQ(login.receivedRewards["daily"].size(), 1u);
    EXPECT_EQ(login.receivedRewards["daily"][0].amount, 100);
    EXPECT_EQ(login.receivedRewards["daily"][0].rewardType, RewardType::Currency);

    // One reply covers a date with seven fraction digits, objects inside objects, lists inside
    // list elements and fractional numbers.
    auto season = JsonManager::Deserialize<RankSeasonResponse>(
        R"({"status":1,"season":{"seasonId":"S1","startDate":"2024-01-31T12:00:00.0000000Z","isActive":true,
            "rankRewards":[{"rankTier":2,"rewardIds":["PR0002"]}],"primeRewards":{"top10RewardIds":["x"]}},
            "configuration":{"configId":"C","majorRanks":[{"tier":1,"tierName":"Bronze","canDemote":true,
            "subRanks":[{"division":3,"rpRequired":100}]}],"rpModifiers":{"winBase":20,"streakMultiplier":1.5},
            "unrankedConfig":{"placementMatchesRequired":5,"provisionalRPMultiplier":2.0}}})");
    EXPECT_EQ(season.status, RankSeasonStatus::Active);
    // Twelve hours of ticks after midnight. A reader that applied the machine's time zone to the
    // trailing Z would miss this value.
    EXPECT_EQ(season.season.startDate.ticks, kJan31 + 12LL * 36000000000LL);
    EXPECT_TRUE(season.season.isActive);
    ASSERT_EQ(season.season.rankRewards.size(), 1u);
    EXPECT_EQ(season.season.primeRewards.top10RewardIds, std::vector<std::string>{"x"});
    ASSERT_EQ(season.configuration.majorRanks.size(), 1u);
    EXPECT_EQ(season.configuration.majorRanks[0].subRanks[0].rpRequired, 100);
    EXPECT_DOUBLE_EQ(season.configuration.rpModifiers.streakMultiplier, 1.5);
    EXPECT_EQ(season.configuration.unrankedConfig.placementMatchesRequired, 5);

    auto rank = JsonManager::Deserialize<RankPlayerData>(
        R"({"playerId":"P","rankTier":3,"isUnranked":false,"statistics":{"wins":4,"bestStreak":2}})");
    EXPECT_EQ(rank.rankTier, 3);
    EXPECT_EQ(rank.statistics.wins, 4);
    EXPECT_EQ(rank.statistics.bestStreak, 2);

    // A weapon list in a ComplexList keeps each weapon's equipped table.
    auto weapons = JsonManager::Deserialize<ComplexList<WeaponInvData>>(
        R"([{"weaponID":"AR00","typeOfWeapon":0,"assignedAttachments":{"OP10":["SK001","SC01"]}}])");
    ASSERT_EQ(weapons.size(), 1u);
    EXPECT_EQ(weapons[0].assignedAttachments["OP10"], (std::vector<std::string>{"SK001", "SC01"}));
}

// Covers replies without the extended mark. Keys must equal the field names, enumerations are read
// from their numbers (operatorType 2 is Defender, scarcity 3 is Rare), and FromJson's result is
// tested before it is dereferenced.
TEST_F(BackendRecords, PlainRepliesReadWithTheEngineUtilityByFieldName) {
    auto inv = engine::JsonUtility::FromJson<PlayerInvData>(
        R"({"operators":[{"operatorID":"OP10","creditPrice":500,"goldPrice":50,"isUnlocked":true,
            "redeemedUntil":638422848000000000,"operatorType":2}],
            "inventory":[{"itemName":"Boost","itemId":"XP1","amount":3,"scarcity":3}],
            "tickets":[{"itemId":"T1","availableOperators":["OP10","OP11"]}]})");
    ASSERT_TRUE(inv);
    ASSERT_EQ(inv->operators.size(), 1u);
    EXPECT_EQ(inv->operators[0].operatorType, PlayerSide::Defender);
    // A tick count is far beyond 32 bits, so the field and the reader both have to carry it as a
    // 64-bit integer.
    EXPECT_EQ(inv->operators[0].redeemedUntil, 638422848000000000LL);
    EXPECT_TRUE(inv->operators[0].isUnlocked);
    EXPECT_EQ(inv->inventory[0].scarcity, Scarcity::Rare);
    EXPECT_EQ(inv->tickets[0].availableOperators.size(), 2u);

    auto store = engine::JsonUtility::FromJson<CosmeticServerObject>(
        R"({"cosmeticList":[{"cosmeticID":"SK010","priceSG":"120","priceSC":"0","cosmeticType":5,
            "itemsAssignable":["AR00"]}]})");
    ASSERT_TRUE(store);
    // Store prices are text on the wire and in the record, unlike the numeric creditPrice and
    // goldPrice of an operator.
    EXPECT_EQ(store->cosmeticList[0].priceSG, "120");
    EXPECT_EQ(store->cosmeticList[0].cosmeticType, CosmeticType::Skins);

    auto levels = engine::JsonUtility::FromJson<PlayerLevelProfile>(
        R"({"id":"L","maxLevel":50,"levels":[{"level":2,"minXP":100,"iconKey":"lvl2",
            "rewards":[{"isPremiumReward":true,"rewardName":"Avatar","itemID":"PR0002","rewardType":2}]}]})");
    ASSERT_TRUE(levels);
    EXPECT_TRUE(levels->levels[0].rewards[0].isPremiumReward);
    EXPECT_EQ(levels->levels[0].rewards[0].rewardType, RewardType::Item);

    auto mail = engine::JsonUtility::FromJson<PlayerMail>(
        R"({"id":"M1","title":"Hi","content":"Body","isClaimed":false,"isRead":true,"rewards":[]})");
    ASSERT_TRUE(mail);
    EXPECT_TRUE(mail->isRead);
    // The reply has no "created" key, and a missing key leaves the field at its default without
    // failing the read.
    EXPECT_EQ(mail->created, DateTime{});

    // The runner reads plain replies with maps passed over: they stay empty, the rest is read.
    auto equipped = engine::JsonUtility::FromJson<CosmeticPlayerServerData>(
        R"({"cosmeticPaidList":["SK010"],"cosmeticEquippedList":{"AR00":["SK010"]}})", "reply",
        engine::JsonReadOptions{true});
    ASSERT_TRUE(equipped);
    EXPECT_EQ(equipped->cosmeticPaidList, std::vector<std::string>{"SK010"});
    EXPECT_TRUE(equipped->cosmeticEquippedList.empty());

    // The request records write their keys as named.
    EXPECT_EQ(engine::JsonUtility::ToJson(PurchaseItemRequest{"OP10", "SG"}), R"({"itemId":"OP10","currencyCode":"SG"})");
    EXPECT_EQ(engine::JsonUtility::ToJson(RedeemTicketRequest{"T1", "OP10"}), R"({"ticketId":"T1","operatorId":"OP10"})");
    // This record's keys begin with capitals, while the two above begin with small letters. The
    // whole text is compared, so a change in a key's case or in the field order fails.
    EXPECT_EQ(engine::JsonUtility::ToJson(ClaimEventTierRequest{"E", "T", "Premium"}),
              R"({"EventId":"E","TierId":"T","Track":"Premium"})");
}

// Callers can walk the lists and maps of a default-made record without a presence test, and the
// lookup helpers return an empty text for a missing key where they might have thrown.
TEST_F(BackendRecords, NewRecordsHoldEmptyListsAndMaps) {
    PlayerInvData inv;
    EXPECT_TRUE(inv.operators.empty() && inv.inventory.empty() && inv.tickets.empty());
    Bundle b;
    EXPECT_TRUE(b.customBundleProperties.empty() && b.customContentProperties.empty() && b.content.empty());
    EXPECT_EQ(b.GetCoverImageID(), "");  // no "CoverImage"
    // Here even the outer key "AR00" is missing, so the helper has to stop before it looks for
    // "Badge".
    EXPECT_EQ(b.GetContentItemProperty("AR00", "Badge"), "");
    CosmeticPlayerServerData c;
    EXPECT_TRUE(c.cosmeticPaidList.empty() && c.cosmeticEquippedList.empty());
    EXPECT_TRUE(LoginResponse{}.receivedRewards.empty());
    EXPECT_TRUE(PlayerStatisticsResponse{}.statistics.empty());
}

// Calls four record types through the one interface. Two of them have no notion of being equipped
// and throw std::logic_error when asked, so code holding an IAttachmentInfo must not expect
// IsEquipped to answer for an arbitrary record.
TEST_F(BackendRecords, AttachmentInfoAnswersPerRecord) {
    AttachmentDataList a;
    a.attachmentID = "SC01";
    a.isEquipped = true;
    CosmeticData c;
    c.cosmeticID = "SK010";
    c.isEquipped = true;
    c.isUnlocked = false;
    AttachmentInvData ai;
    ai.attachmentID = "GR01";
    CosmeticInvData ci;
    ci.cosmeticID = "SK011";
    ci.isUnlocked = true;
    struct Case {
        // A reference, so the call goes to the record's own override and nothing is sliced. The
        // records must outlive the table, which holds because they are declared above it.
        const IAttachmentInfo& info;
        std::string id;
        std::optional<bool> equipped;  // none: not supported
        bool unlocked;
    };
    // No unlocked flag is set on ai, yet it is expected to report unlocked; c, whose flag is
    // false, reports locked.
    const Case cases[] = {{a, "SC01", true, true}, {c, "SK010", true, false}, {ai, "GR01", {}, true},
                          {ci, "SK011", {}, true}};
    for (const Case& k : cases) {
        EXPECT_EQ(k.info.GetItemId(), k.id);
        EXPECT_EQ(k.info.IsUnlocked(), k.unlocked) << k.id;
        // An empty optional selects the throwing branch. The cast to void drops a result that is
        // not wanted, as just the exception counts.
        if (k.equipped) EXPECT_EQ(k.info.IsEquipped(), *k.equipped) << k.id;
        else EXPECT_THROW((void)k.info.IsEquipped(), std::logic_error) << k.id;
    }
}

// ---------------------------------------------------------------- conversions

TEST_F(BackendRecords, InventoryItemAmountIsTheRemainingUsesOnlyWhenStackable) {
    // Both items are converted with 4 remaining uses. The stackable one keeps amount 4, while the
    // other becomes amount 1 whatever number is passed in.
    const CatalogItem stackable = Item("XP1", {"inventory", "Rare"}, "", {}, true);
    const CatalogItem single = Item("SK010", {"Skins", "legendary"});
    auto s = InventoryItemData::CreateFrom(stackable, 4);
    EXPECT_EQ(s.itemId, "XP1");
    EXPECT_EQ(s.itemName, "Name of XP1");
    EXPECT_EQ(s.amount, 4);
    EXPECT_EQ(s.scarcity, Scarcity::Rare);
    auto n = InventoryItemData::CreateFrom(single, 4);
    EXPECT_EQ(n.amount, 1);
    EXPECT_EQ(n.scarcity, Scarcity::Legendary);  // any tag, case ignored
}

TEST_F(BackendRecords, OperatorTicketCaseAndBundleFromCatalogueItems) {
    // Prices come from the currency map, "SC" into creditPrice and "SG" into goldPrice; the
    // operator's side comes from PlayerTeam in the custom data. Ownership is not part of the
    // catalogue, so isUnlocked stays false and redeemedUntil 0.
    auto op = OperatorInvData::CreateFrom(
        Item("OP10", {}, R"({"StandardLoadout":["AR00"],"InProduction":true,"PlayerTeam":2,"Default":false})",
             {{"SC", 1500}, {"SG", 150}}));
    EXPECT_EQ(op.operatorID, "OP10");
    EXPECT_EQ(op.creditPrice, 1500);
    EXPECT_EQ(op.goldPrice, 150);
    EXPECT_EQ(op.operatorType, PlayerSide::Defender);
    EXPECT_TRUE(op.inProduction);
    EXPECT_FALSE(op.isUnlocked);
    EXPECT_EQ(op.redeemedUntil, 0);
    // Unreadable custom data and missing prices do not fail the conversion: the prices become 0
    // and the side None.
    auto free = OperatorInvData::CreateFrom(Item("OP11", {}, "not json"));
    EXPECT_EQ(free.creditPrice, 0);
    EXPECT_EQ(free.goldPrice, 0);
    EXPECT_EQ(free.operatorType, PlayerSide::None);

    auto ticket = InventoryTicketItemData::CreateFrom(Item("T1", {}, R"({"availableOperators":["OP10","OP11"]})"));
    EXPECT_EQ(ticket.itemId, "T1");
    EXPECT_EQ(ticket.availableOperators, (std::vector<std::string>{"OP10", "OP11"}));

    // The item has a price in "SC" alone. It must not be taken in place of the "SG" price, so the
    // result is 0 and not 10.
    auto kase = BundleCaseInfo::Create(Item("case_B1", {}, "", {{"SC", 10}}));
    EXPECT_EQ(kase.caseId, "case_B1");
    EXPECT_EQ(kase.caseName, "Name of case_B1");
    EXPECT_EQ(kase.price, 0);  // no "SG" price

    // Name, id and description come from the item's own fields, the price from "SG", and the rest
    // from the custom data, including both property maps. An extra member such as "show" does not
    // disturb the read.
    auto bundle = Bundle::CreateFrom(Item("B1", {}, R"({"isFeatured":true,"show":true,"expirationDate":"2025-01-01",
        "customBundleProperties":{"CoverImage":"c1"},"customContentProperties":{"SK010":{"Badge":"hot"}}})",
                                          {{"SG", 900}}));
    EXPECT_EQ(bundle.name, "Name of B1");
    EXPECT_EQ(bundle.id, "B1");
    EXPECT_EQ(bundle.description, "About B1");
    EXPECT_EQ(bundle.expirationDate, "2025-01-01");
    EXPECT_TRUE(bundle.isFeatured);
    EXPECT_EQ(bundle.price, 900);
    EXPECT_EQ(bundle.GetCoverImageID(), "c1");
    EXPECT_EQ(bundle.GetContentItemProperty("SK010", "Badge"), "hot");
}

// Offer prices are texts, and a currency without an entry gives "0", not an empty text. The type
// comes from the first tag alone; a first tag that names no cosmetic type, or no tag, gives
// CosmeticType::Weapon.
TEST_F(BackendRecords, CosmeticOfferPricesAndTypeFromItsFirstTag) {
    struct Case {
        std::vector<std::string> tags;
        std::map<std::string, uint32_t> prices;
        std::string sg, sc;
        CosmeticType type;
    };
    const Case cases[] = {
        {{"avatar"}, {}, "0", "0", CosmeticType::Avatar},                 // no prices: "0", case ignored
        {{"Banner", "Skins"}, {{"SG", 120}}, "120", "0", CosmeticType::Banner},
        {{"Rare", "Skins"}, {{"SC", 900}, {"SG", 90}}, "90", "900", CosmeticType::Weapon},  // only the first tag
        {{}, {}, "0", "0", CosmeticType::Weapon},
    };
    for (const Case& k : cases) {
        // The same custom data goes with each row, so the id list must come through whatever the
        // tags and prices are.
        auto c = CosmeticBase::Create(Item("PR0002", k.tags, R"({"applyableObjectIDs":["AR00"]})", k.prices));
        EXPECT_EQ(c.cosmeticID, "PR0002");
        EXPECT_EQ(c.cosmeticName, "Name of PR0002");
        EXPECT_EQ(c.priceSG, k.sg);
        EXPECT_EQ(c.priceSC, k.sc);
        EXPECT_EQ(c.cosmeticType, k.type) << (k.tags.empty() ? "" : k.tags[0]);
        EXPECT_EQ(c.applyableObjectIDs, std::vector<std::string>{"AR00"});
    }
}

// ---------------------------------------------------------------- catalogue helpers

TEST_F(BackendRecords, TagHelpersReadTheFirstTagForTypesAndAnyTagForScarcity) {
    // The inventory tag may stand at any position but must match in case: "inventory" as second
    // tag counts, "Inventory" does not. The type lookups below are the other way round, ignoring
    // case but looking at the first tag.
    EXPECT_TRUE(CustomDataModifiers::IsInventoryItem(Item("a", {"Rare", "inventory"})));
    EXPECT_FALSE(CustomDataModifiers::IsInventoryItem(Item("a", {"Inventory"})));
    EXPECT_FALSE(CustomDataModifiers::IsInventoryItem(Item("a")));
    EXPECT_EQ(CustomDataModifiers::GetTypeOfWeapon(Item("a", {"secondary"})), TypeOfWeapon::Secondary);
    // "Rare" comes first and is no weapon type, so the result falls back to Primary although
    // "Melee" follows. Tag order in the catalogue therefore matters.
    EXPECT_EQ(CustomDataModifiers::GetTypeOfWeapon(Item("a", {"Rare", "Melee"})), TypeOfWeapon::Primary);
    EXPECT_EQ(CustomDataModifiers::GetTypeOfWeapon(Item("a")), TypeOfWeapon::Primary);
    EXPECT_EQ(CustomDataModifiers::GetTypeOfAttachment(Item("a", {"CHARMS"})), TypeOfAttachment::Charms);
    EXPECT_EQ(CustomDataModifiers::GetTypeOfCosmetic(Item("a", {"Anim"})), TypeOfCosmetic::Anim);
    // Scarcity takes the first tag that names one: "Melee" is passed over, "uncommon" matches, and
    // the later "Rare" is not reached.
    EXPECT_EQ(CustomDataModifiers::GetScarcity(Item("a", {"Melee", "uncommon", "Rare"})), Scarcity::Uncommon);
    EXPECT_EQ(CustomDataModifiers::GetScarcity(Item("a", {"Melee"})), Scarcity::None);
}

// An empty text, an array, a text that is no JSON and blanks alike give a default record and no
// exception, so callers cannot tell bad custom data from absent data.
TEST_F(BackendRecords, CustomDataThatDoesNotReadGivesANewRecord) {
    for (const char* text : {"", "[1,2]", "oops", "  "}) {
        auto w = CustomDataModifiers::GetCatalogCustomData<WeaponCustomData>(Item("AR00", {}, text));
        EXPECT_TRUE(w.attachmentIDs.empty() && w.defaultAttachments.empty() && !w.isInProduction) << text;
    }
    // The counterpart with good text: it shows that the empty records above come from the input
    // and not from a reader that fills nothing.
    auto w = CustomDataModifiers::GetCatalogCustomData<WeaponCustomData>(
        Item("AR00", {}, R"({"attachmentIDs":["SC01"],"defaultAttachments":["SC01"],"isInProduction":true})"));
    EXPECT_EQ(w.attachmentIDs, std::vector<std::string>{"SC01"});
    EXPECT_TRUE(w.isInProduction);
}

// The weapon's custom data maps an operator id to a JSON list of attachment ids. A list that reads
// is used, otherwise the weapon's defaults are, and in both cases "SK000" is appended if the list
// holds no skin. OP13 shows the difference: "[]" reads as a valid empty list, so "MZ01" is not
// brought in and the result is "SK000" alone.
TEST_F(BackendRecords, AttachmentsOfAWeaponForAnOperatorEnsureTheDefaultSkin) {
    InventoryItemAPIData weapon;
    weapon.CustomData = {{"OP10", R"(["SC01","GR01"])"}, {"OP11", R"(["SK004","SC01"])"}, {"OP12", "not json"},
                         {"OP13", "[]"}};
    struct Case {
        const InventoryItemAPIData* item;
        std::string op;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {&weapon, "OP10", {"SC01", "GR01", "SK000"}},  // no skin: the default appended
        {&weapon, "OP11", {"SK004", "SC01"}},           // a skin: unchanged
        {&weapon, "OP12", {"MZ01", "SK000"}},           // not JSON: the weapon's defaults
        {&weapon, "OP13", {"SK000"}},
        {&weapon, "OP99", {"MZ01", "SK000"}},  // no entry
        {nullptr, "OP10", {"MZ01", "SK000"}},  // no entry at all
    };
    for (const Case& k : cases) {
        // Made anew for each case because the lookup may append the default skin to
        // data.defaultAttachments itself; a shared record would carry that change into the next
        // case.
        WeaponCustomData data;
        data.defaultAttachments = {"MZ01"};
        EXPECT_EQ(CustomDataModifiers::GetAttachmentsFromWeaponForOperator(k.item, k.op, data), k.want) << k.op;
    }
    // The defaults are extended in place, once.
    WeaponCustomData data;
    std::vector<std::string>& list = CustomDataModifiers::GetDefaultAttachments(data);
    // Compares addresses: the returned reference is the record's own list and not a copy, so a
    // caller that edits the result edits the record.
    EXPECT_EQ(&list, &data.defaultAttachments);
    EXPECT_EQ(data.defaultAttachments, std::vector<std::string>{"SK000"});
    CustomDataModifiers::GetDefaultAttachments(data);
    EXPECT_EQ(data.defaultAttachments, std::vector<std::string>{"SK000"});
}

// ---------------------------------------------------------------- events

TEST_F(BackendRecords, EventDatesParseOrLogAndGiveTheMinimumDate) {
    // The same format rules serve three fields: a full UTC time, a date alone that means midnight,
    // and a time with an offset. 14:00 at +02:00 is 12:00 UTC, hence equal to startDate.
    LimitedEventPlayer e;
    e.startDate = "2024-01-31T12:00:00Z";
    e.endDate = "2024-02-01";
    e.joinedAt = "2024-01-31T14:00:00+02:00";
    EXPECT_EQ(e.startDateTime().ticks, kJan31 + 12LL * 36000000000LL);
    EXPECT_EQ(e.endDateTime().ticks, kJan31 + 864000000000LL);
    EXPECT_EQ(e.joinedAtDateTime(), e.startDateTime());
    // Must come before the bad dates below, which add such lines to the same log.
    EXPECT_EQ(log.CountSubstring("Failed to parse"), 0);

    // Pairs a text field with its getter through member pointers, so one loop tests all three. The
    // messages are compared with their exact spelling, in which "joinedAt" starts with a small
    // letter and the other two names with a capital.
    const struct {
        std::string LimitedEventPlayer::*field;
        DateTime (LimitedEventPlayer::*get)() const;
        const char* message;
    } cases[] = {{&LimitedEventPlayer::startDate, &LimitedEventPlayer::startDateTime,
                  "(LimitedEventPlayer) Failed to parse StartDate: soon"},
                 {&LimitedEventPlayer::endDate, &LimitedEventPlayer::endDateTime,
                  "(LimitedEventPlayer) Failed to parse EndDate: soon"},
                 {&LimitedEventPlayer::joinedAt, &LimitedEventPlayer::joinedAtDateTime,
                  "(LimitedEventPlayer) Failed to parse joinedAt: soon"}};
    for (const auto& k : cases) {
        LimitedEventPlayer bad;
        bad.*k.field = "soon";
        // A bad date throws nothing; the caller gets the default DateTime and the log names the
        // field and the text.
        EXPECT_EQ((bad.*k.get)(), DateTime{});
        EXPECT_TRUE(log.Contains(k.message)) << k.message;
    }
    // Near misses that must be refused outright: a day that February 2024 lacks, hour 25, trailing
    // characters, nothing at all, the day before the month, an unknown AM/PM mark, a two-digit
    // year, and a "T" after the slashed form.
    for (const char* text : {"2024-02-30", "2024-01-31T25:00", "2024-01-31T12:00:00Zjunk", "", "31/01/2024",
                             "01/31/2024 25:00:00", "01/31/2024 10:00:00 XM", "1/31/24", "01/31/2024T10:00:00"})
        EXPECT_FALSE(ParseDateText(text)) << text;
}

// The slashed form is month first, takes one or two digits for the month, and may leave out the
// seconds or the whole time. On the twelve-hour clock 10 PM is hour 22 and 12 AM is hour 0, so the
// last row equals kJan31 exactly.
TEST_F(BackendRecords, EventDatesInTheInvariantCulturesFormReadAsTheIsoOnes) {
    constexpr int64_t kHour = 36000000000LL;
    const struct {
        const char* text;
        int64_t ticks;
    } cases[] = {{"01/31/2024 10:00:00", kJan31 + 10 * kHour},
                 {"1/31/2024 10:00", kJan31 + 10 * kHour},
                 {"01/31/2024", kJan31},
                 {"1/31/2024 10:00:00 PM", kJan31 + 22 * kHour},
                 {"1/31/2024 12:00:00 AM", kJan31}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        LimitedEventPlayer e;
        e.startDate = c.text;
        EXPECT_EQ(e.startDateTime().ticks, c.ticks);
    }
    EXPECT_EQ(log.CountSubstring("Failed to parse"), 0);
}

// Fills an event with nested tiers and rewards, so the round trip goes through lists inside lists.
// Saving also stamps the time, which is why the clock is replaced first.
TEST_F(BackendRecords, EventCacheSavedAndLoadedGivesTheSameEvents) {
    int64_t now = 638422848000000000LL;
    // The clock is fixed at eight hours after kJan31, which makes the stored stamp predictable.
    // The lambda holds now by reference, so now has to outlive the registration.
    engine::ServiceToken clock = engine::RegisterService<DateTimeTicks::UtcClock>([&now] { return now; });
    LimitedEventPlayer e;
    e.id = "E1";
    e.name = "Winter";
    e.progress = 40;
    e.claimedTiers = {"t1"};
    e.claimedPremiumTiers = {"p1"};
    e.premiumPriceSG = 500;
    e.startDate = "2024-01-31";
    LimitedEventTier tier;
    tier.id = "t1";
    tier.pointsRequired = 30;
    RewardObject reward;
    reward.itemID = "PR0002";
    reward.amount = 1;
    reward.rewardType = RewardType::Item;
    tier.rewards = {reward};
    e.tiers = {tier};
    LimitedEventCache::Save({e});
    // The stamp is kept as decimal text of the ticks, read back by TryLoadTimestamp below.
    EXPECT_EQ(engine::PlayerPrefs::GetString(LimitedEventCache::CACHE_TIME_KEY), "638422848000000000");

    std::vector<LimitedEventPlayer> loaded;
    ASSERT_TRUE(LimitedEventCache::TryLoad(loaded));
    ASSERT_EQ(loaded.size(), 1u);
    // Comparing the JSON texts covers the written fields in one go. A field that the writer and
    // reader both leave out would go unnoticed, so a nested reward is also checked directly below.
    EXPECT_EQ(engine::JsonUtility::ToJson(loaded[0]), engine::JsonUtility::ToJson(e));
    ASSERT_EQ(loaded[0].tiers.size(), 1u);
    EXPECT_EQ(loaded[0].tiers[0].rewards[0].itemID, "PR0002");
    DateTime when;
    ASSERT_TRUE(LimitedEventCache::TryLoadTimestamp(when));
    EXPECT_EQ(when.ticks, now);

    // An empty reply clears both keys; a later load reports nothing.
    LimitedEventCache::Clear();
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(LimitedEventCache::CACHE_KEY));
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(LimitedEventCache::CACHE_TIME_KEY));
    EXPECT_FALSE(LimitedEventCache::TryLoad(loaded));
    // loaded still held one event from the earlier load; a failed load must empty it, so that a
    // caller cannot go on with old events.
    EXPECT_TRUE(loaded.empty());
    EXPECT_FALSE(LimitedEventCache::TryLoadTimestamp(when));
}

// Separates a missing list from an empty one. "{}" and an object with other keys are valid JSON
// but have no "events", so they fail; an "events" list with no entries succeeds and gives no
// events.
TEST_F(BackendRecords, EventCacheRefusesTextsWithoutAListAndBadTimes) {
    std::vector<LimitedEventPlayer> loaded;
    for (const char* text : {"", "{}", "not json", R"({"other":1})", "[1]"}) {
        engine::PlayerPrefs::SetString(LimitedEventCache::CACHE_KEY, text);
        EXPECT_FALSE(LimitedEventCache::TryLoad(loaded)) << text;
    }
    engine::PlayerPrefs::SetString(LimitedEventCache::CACHE_KEY, R"({"events":[]})");
    EXPECT_TRUE(LimitedEventCache::TryLoad(loaded));
    EXPECT_TRUE(loaded.empty());
    DateTime when;
    // The stamp must be plain digits within 64 bits: trailing letters, a sign, a leading blank and
    // an empty text are refused. The twenty-digit value is above 9223372036854775807 and must be
    // refused, not wrapped or clipped.
    for (const char* text : {"", "12x", "99999999999999999999", "-5", " 5"}) {
        engine::PlayerPrefs::SetString(LimitedEventCache::CACHE_TIME_KEY, text);
        EXPECT_FALSE(LimitedEventCache::TryLoadTimestamp(when)) << text;
        EXPECT_EQ(when, DateTime{});
    }
}

}  // namespace
