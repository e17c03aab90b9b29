// The item catalogue's lookups and queries over a catalogue built in code.

#include "backend/item_database.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/item_database_manager.hpp"
#include "engine/services.hpp"
#include "net/session/stormvale_network.hpp"
#include "support/asset_fixture.hpp"
#include "support/engine_fixture.hpp"

using namespace quelmark;
using namespace quelmark::backend;
using engine::LogType;

namespace {

// Makes a catalogue entry of the wanted type and hands back the concrete pointer, so one helper
// fills lists of different types. The name falls back to the identifier when it is left empty, and
// a test passes a name only to tell two entries with the same identifier apart.
template <class T>
std::shared_ptr<T> Item(const std::string& id, const std::string& name = {}) {
    auto item = std::make_shared<T>();
    item->SetItemId(id);
    item->name = name.empty() ? id : name;
    return item;
}

// Writes _itemId directly and AttachmentId beside it, so the two identifiers can differ. Passing
// the same text twice gives an attachment whose two identifiers agree.
std::shared_ptr<AttachmentObject> Attachment(const std::string& attachmentId,
                                             const std::string& authoredItemId) {
    auto a = std::make_shared<Scope>();
    a->_itemId = authoredItemId;
    a->AttachmentId = attachmentId;
    a->name = attachmentId;
    return a;
}

// The defaults describe an operator that is unlocked and in production. The redemption fields stay
// as constructed, and a test that needs them sets them after joining.
OperatorInvData Owned(const std::string& id, PlayerSide side, bool unlocked = true,
                      bool inProduction = true) {
    OperatorInvData d;
    d.operatorID = id;
    d.operatorType = side;
    d.isUnlocked = unlocked;
    d.inProduction = inProduction;
    return d;
}

class ItemDatabaseTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        db = std::make_shared<ItemDatabase>();
    }
    // Joins an operator as the loadout step does.
    std::shared_ptr<OperatorObject> Join(const std::string& id, PlayerSide side, bool unlocked = true) {
        // One object goes into both the list and the cache. A test that edits the returned
        // operator therefore changes what later queries on db read, without joining it again.
        auto op = Item<OperatorObject>(id);
        op->operatorServerData = Owned(id, side, unlocked);
        db->operatorClientDatabase.push_back(op);
        db->cachedOperatorClientServerData.TryAdd(id, op);
        return op;
    }
    std::shared_ptr<ItemDatabase> db;
};

// ---------------------------------------------------------------- identifier lookups

TEST_F(ItemDatabaseTest, EachLookupMissesWithItsOwnWarningAndNothing) {
    // The lookups return different pointer types, so each is wrapped in a closure that reduces its
    // result to found or not found. The closures read db when they run, not when the table is
    // built, which is why the lists can be filled further down.
    struct Case {
        const char* lookup;
        std::function<bool()> found;
        const char* warning;
    };
    const std::vector<Case> cases = {
        {"item", [&] { return db->GetItemFromIDSync("X1") != nullptr; },
         "Attempted to retrieve a nonexistent Item: X1"},
        {"item base", [&] { return db->GetItemBaseFromIDSync("X1") != nullptr; },
         "Attempted to retrieve a nonexistent Item: X1"},
        {"inventory", [&] { return db->GetInventoryItemFromIDSync("X1") != nullptr; },
         "Attempted to retrieve a nonexistent inventory Item: X1"},
        {"attachment", [&] { return db->GetAttachmentFromIDSync("X1") != nullptr; },
         "Attempted to retrieve a nonexistent Attachment"},
        {"cosmetic", [&] { return db->GetCosmeticFromIDSync("X1") != nullptr; },
         "Attempted to retrieve a nonexistent Cosmetic"},
        {"sprite", [&] { return db->GetSpriteFomIDSync("X1") != nullptr; },
         "Attempted to retrieve a nonexistent Sprite"},
        {"profile cosmetic", [&] { return db->GetProfileCosmeticFromIDSync("X1") != nullptr; },
         "Attempted to retrieve a nonexistent Profile Cosmetic: X1"},
        {"all attachments", [&] { return db->GetFromAllAttachmentSync("X1") != nullptr; },
         "Attempted to retrieve a nonexistent Cosmetic or Attachment"},
        {"weapon", [&] { return db->GetWeaponByID("X1") != nullptr; },
         "Weapon doesn't exists in the client database"},
    };
    // These two lists hold an entry with another identifier, so their lookups have something to
    // compare and reject. The lists of the other lookups stay empty, and an empty list has to warn
    // in the same way.
    db->globalClientDatabase = {Item<WeaponObject>("AR07")};
    db->weaponClientDatabase = {Item<WeaponObject>("AR07")};
    for (const Case& c : cases) {
        // Without this the lines of earlier cases would add up and the count of one would fail
        // from the second case on.
        log.Clear();
        EXPECT_FALSE(c.found()) << c.lookup;
        // This has to stop the test on failure, because the next two checks index the first line.
        ASSERT_EQ(log.lines().size(), 1u) << c.lookup;
        EXPECT_EQ(log.lines()[0].type, LogType::Warning) << c.lookup;
        EXPECT_EQ(log.lines()[0].message, c.warning) << c.lookup;
    }
    log.Clear();
    // The two operator lookups differ from the nine above: a miss gives null and logs nothing, so
    // a caller gets no trace of a wrong identifier.
    EXPECT_EQ(db->GetOperatorFromID("X1"), nullptr);
    EXPECT_EQ(db->GetOperatorServerFromID("X1"), nullptr);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(ItemDatabaseTest, ACosmeticOnlyIdGivesNoSpawnableItemAndNoWarning) {
    auto skin = Item<SkinObject>("SK001");
    // The null entry stands in front, so both lookups must step over it to reach the skin.
    db->globalClientDatabase = {nullptr, skin};
    // Null here does not mean that the identifier is unknown. The entry exists but is not an item
    // that can be spawned, so the result is null without the warning a true miss gives, and
    // GetItemBaseFromIDSync still returns it.
    EXPECT_EQ(db->GetItemFromIDSync("SK001"), nullptr);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(db->GetItemBaseFromIDSync("SK001"), skin);
}

TEST_F(ItemDatabaseTest, TheFirstOfTwoItemsWithOneIdWins) {
    auto first = Item<WeaponObject>("AR07", "first");
    auto second = Item<WeaponObject>("AR07", "second");
    db->globalClientDatabase = {first, second};
    // The leading null also shows that the weapon search moves past an empty entry before it takes
    // the first match.
    db->weaponClientDatabase = {nullptr, first, second};
    // The two skins share an identifier and differ in name alone, so the name tells which one was
    // returned.
    db->cosmeticClientDatabase = {Item<SkinObject>("SK001", "a"), Item<SkinObject>("SK001", "b")};
    EXPECT_EQ(db->GetItemFromIDSync("AR07"), first);
    EXPECT_EQ(db->GetWeaponByID("AR07"), first);
    EXPECT_EQ(db->GetCosmeticFromIDSync("SK001")->name, "a");
}

TEST_F(ItemDatabaseTest, AttachmentsMatchByTheirAttachmentIdEverywhere) {
    // The authored identifier differs from the attachment identifier on purpose. A lookup that
    // compared the _itemId field would miss SC01 in all three lists.
    auto scope = Attachment("SC01", "authored-other-id");
    db->globalClientDatabase = {scope};
    db->attachmentClientDatabase = {scope};
    db->allAttachmentClientDatabase = {scope};
    EXPECT_EQ(db->GetAttachmentFromIDSync("SC01"), scope);
    EXPECT_EQ(db->GetItemBaseFromIDSync("SC01"), scope);
    // This lookup returns the interface pointer, so the expected object is cast to the same
    // interface before the addresses are compared.
    EXPECT_EQ(db->GetFromAllAttachmentSync("SC01").get(), static_cast<IAttachmentObject*>(scope.get()));
    log.Clear();
    // The authored identifier finds nothing, even though the object that carries it is in the
    // list.
    EXPECT_EQ(db->GetAttachmentFromIDSync("authored-other-id"), nullptr);
    EXPECT_TRUE(log.Contains("Attempted to retrieve a nonexistent Attachment"));
}

TEST_F(ItemDatabaseTest, FourSearchesLogEachNullEntryAsAnError) {
    auto skin = Item<SkinObject>("SK001");
    auto avatar = Item<ProfileCosmeticObject>("PR0001");
    auto sprite = std::make_shared<SpriteIdentity>();
    sprite->itemId = "SP1";
    // In each of these lists the null comes before the match, so the search has to report it and
    // carry on. A search that stopped at the null would fail the lookups below.
    db->cosmeticClientDatabase = {nullptr, skin};
    db->allAttachmentClientDatabase = {nullptr, skin};
    db->profileCosmeticClientDatabase = {nullptr, avatar};
    db->spriteClientDatabase = {nullptr, sprite};
    db->weaponClientDatabase = {nullptr};
    EXPECT_EQ(db->GetCosmeticFromIDSync("SK001"), skin);
    EXPECT_TRUE(db->GetFromAllAttachmentSync("SK001"));
    EXPECT_EQ(db->GetProfileCosmeticFromIDSync("PR0001"), avatar);
    EXPECT_EQ(db->GetSpriteFomIDSync("SP1"), sprite);
    // The whole list is compared, which fixes both the order of the four calls and one error per
    // null. The two spaces in each message are the gap where an identifier would stand.
    EXPECT_EQ(log.messages(LogType::Error),
              (std::vector<std::string>{"Cosmetic ID:  is null", "Attachment or Cosmetic ID:  is null",
                                        "Profile Cosmetic ID:  is null", "Sprite ID:  is null"}));
    log.Clear();
    EXPECT_EQ(db->GetWeaponByID("AR07"), nullptr);  // other lists pass null entries over silently
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

TEST_F(ItemDatabaseTest, TheCatalogueIsTheRegisteredItemCatalogueWhileItsManagerLives) {
    auto rifle = Item<WeaponObject>("AR07");
    db->globalClientDatabase = {rifle};
    {
        ItemDatabaseManager* manager = ItemDatabaseManager::instance();
        ASSERT_TRUE(manager);
        manager->SetDatabase(db);
        // ItemCatalogue() returns a reference to the interface, so the check compares addresses
        // after casting db to that interface. Equal addresses mean the database itself is
        // registered, not a copy.
        EXPECT_EQ(&ItemCatalogue(), static_cast<IItemCatalogue*>(db.get()));
        EXPECT_EQ(ItemCatalogue().GetItemFromIDSync("AR07"), rifle);
        EXPECT_TRUE(StormvaleNetwork::itemDatabase().itemDatabaseAvailable());
        // Destruction takes effect with the frame that follows, so the frame has to run before the
        // registration is checked again.
        engine::Destroy(&manager->gameObject());
        Frames(1);
    }
    // The database is still alive here, since the fixture shares ownership. What ended its role as
    // the catalogue is the end of the manager, and ItemCatalogue() can still be called afterwards.
    EXPECT_NE(&ItemCatalogue(), static_cast<IItemCatalogue*>(db.get()));
}

// ---------------------------------------------------------------- operators

TEST_F(ItemDatabaseTest, OperatorsOfTypeBothIsACopyAndAnUnknownTypeLogsAnError) {
    // The defender is joined between the two attackers, so the attacker query must filter and
    // still return OP10 before OP11.
    Join("OP10", PlayerSide::Attacker);
    Join("OP20", PlayerSide::Defender);
    Join("OP11", PlayerSide::Attacker);
    auto both = db->GetOperatorOfType(OperatorType::both);
    ASSERT_TRUE(both);
    ASSERT_EQ(both->size(), 3u);
    // Emptying the returned list must leave the cache at three entries. Callers may change the
    // list they get without harming the database.
    both->clear();
    EXPECT_EQ(db->cachedOperatorClientServerData.size(), 3u);
    auto attackers = db->GetOperatorOfType(OperatorType::attacker);
    ASSERT_TRUE(attackers);
    ASSERT_EQ(attackers->size(), 2u);
    EXPECT_EQ((*attackers)[0]->itemId(), "OP10");
    EXPECT_EQ((*attackers)[1]->itemId(), "OP11");
    EXPECT_EQ(db->GetOperatorOfType(OperatorType::defender)->size(), 1u);
    // The value 7 is none of the three types used above. The result is then empty rather than an
    // empty list, so a caller must test it before dereferencing.
    EXPECT_FALSE(db->GetOperatorOfType(static_cast<OperatorType>(7)));
    EXPECT_TRUE(log.Contains("ERROR: FAILED GETTING OPERATOR WITH ENUM TYPE"));
}

TEST_F(ItemDatabaseTest, ATicketWithNoUsesLeftReportsFalseButStillHandsOutItsEntry) {
    PlayerInvData inv;
    // Each ticket names the operators it covers. TK2 covers OP10 and OP11 and is held with an
    // amount of 0, while TK1 covers OP20 and is not held at all.
    inv.tickets = {{"TK1", {"OP20"}}, {"TK2", {"OP10", "OP11"}}};
    InventoryItemData held;
    held.itemId = "TK2";
    held.amount = 0;
    inv.inventory = {held};
    db->playerInventoryData = inv;
    std::optional<InventoryItemData> ticket;
    // The return value and the out parameter answer different questions: false says that no use is
    // left, while the filled ticket says that an entry is held. Code that checks the ticket alone
    // would treat a spent one as usable.
    EXPECT_FALSE(db->TryGetAvailableTicketForOperator("OP11", ticket));
    ASSERT_TRUE(ticket);
    EXPECT_EQ(ticket->itemId, "TK2");
    // The database received a copy of inv, so the amount has to be changed through db. Changing
    // held or inv here would have no effect.
    db->playerInventoryData->inventory[0].amount = 2;
    EXPECT_TRUE(db->TryGetAvailableTicketForOperator("OP11", ticket));
    EXPECT_EQ(ticket->amount, 2);
    // A ticket listed for the operator but not held, and no ticket at all.
    EXPECT_FALSE(db->TryGetAvailableTicketForOperator("OP20", ticket));
    // The previous successful call left TK2 in the variable, so this also shows that a failed
    // search clears the old result instead of leaving it to be mistaken for a new one.
    EXPECT_FALSE(ticket);
    EXPECT_FALSE(db->TryGetAvailableTicketForOperator("OP99", ticket));
    EXPECT_FALSE(ticket);
}

TEST_F(ItemDatabaseTest, UnlockedOperatorsAndTheirRedemptionWindow) {
    const int64_t now = 638422560000000000LL;
    // The clock gives the same tick count at each reading, which lets the checks below tell apart
    // two end times that differ by a single tick.
    engine::ServiceToken clock = engine::RegisterService<DateTimeTicks::UtcClock>([now] { return now; });
    Join("OP10", PlayerSide::Attacker, true);
    auto redeemed = Join("OP11", PlayerSide::Attacker, false);
    redeemed->operatorServerData->isRedeemed = true;
    // One tick after the current time is still inside the window, so OP11 counts as unlocked
    // although its unlocked flag is false.
    redeemed->operatorServerData->redeemedUntil = now + 1;
    auto lapsed = Join("OP12", PlayerSide::Attacker, false);
    lapsed->operatorServerData->isRedeemed = true;
    // An end time equal to the current time is already over. The window excludes its end, so OP12
    // is locked while OP11, one tick later, is not.
    lapsed->operatorServerData->redeemedUntil = now;
    auto retired = Join("OP13", PlayerSide::Attacker, true);
    // Being unlocked is not enough for IsOperatorUnlocked: an operator out of production is
    // refused even with its flag set.
    retired->operatorServerData->inProduction = false;
    EXPECT_TRUE(db->IsOperatorUnlocked("OP10"));
    EXPECT_TRUE(db->IsOperatorUnlocked("OP11"));
    EXPECT_FALSE(db->IsOperatorUnlocked("OP12"));
    EXPECT_FALSE(db->IsOperatorUnlocked("OP13"));
    EXPECT_FALSE(db->IsOperatorUnlocked("OP99"));
    // Only unlocked operators are drawn.
    for (int i = 0; i < 20; ++i) {
        // The draw is random, so the check accepts either permitted operator. It follows the
        // unlocked flag alone: OP13 may be drawn although IsOperatorUnlocked refuses it, and OP11
        // may not although its redemption is running.
        auto drawn = db->GetRandomOperator();
        ASSERT_TRUE(drawn);
        EXPECT_TRUE(drawn->itemId() == "OP10" || drawn->itemId() == "OP13") << drawn->itemId();
    }
}

TEST_F(ItemDatabaseTest, OperatorWeaponAttachmentsSkipAnEntryWithoutTheOperator) {
    auto op = Join("OP10", PlayerSide::Attacker);
    WeaponInvData other;
    other.weaponID = "AR07";
    other.assignedAttachments = {{"OP11", {"SC01"}}};
    // Copying first keeps the weapon identifier the same, so both entries are for AR07 and differ
    // only in the operator they list.
    WeaponInvData mine = other;
    mine.assignedAttachments = {{"OP10", {"SC02", "SK000"}}};
    // The entry that lacks OP10 comes first. A search that stopped at the first AR07 would return
    // nothing, so it has to go on to the second entry.
    op->operatorServerData->weaponsAssignable = {other, mine};
    EXPECT_EQ(db->GetOperatorWeaponAttachments("OP10", "AR07"), (std::vector<std::string>{"SC02", "SK000"}));
    EXPECT_TRUE(db->GetOperatorWeaponAttachments("OP10", "AR00").empty());
    // One identifier is returned per entry, so AR07 appears twice. Callers that need distinct
    // weapons have to remove duplicates themselves.
    EXPECT_EQ(db->GetOperatorWeaponIDs("OP10"), (std::vector<std::string>{"AR07", "AR07"}));
    EXPECT_TRUE(db->IsWeaponInOperatorAssignables("OP10", "AR07"));
    EXPECT_FALSE(db->IsWeaponInOperatorAssignables("OP99", "AR07"));
    // The pointer leads to the operator's own list, not to a copy, so changes made through it
    // would reach the cached operator.
    EXPECT_EQ(db->GetOperatorWeaponsInfo("OP10"), &op->operatorServerData->weaponsAssignable);
}

TEST_F(ItemDatabaseTest, ASelectedSkinIsSkippedWithOneWarning) {
    auto rifle = Item<WeaponObject>("AR07");
    auto scope = Attachment("SC01", "SC01");
    db->attachmentClientDatabase = {scope};
    SelectionResult selection;
    // AR00 also lists SC01, but only the entry for the rifle passed in may count, otherwise the
    // scope would be mounted twice. SK000 is not in the attachment list, so its lookup misses.
    selection.selectedAttachments = {{"AR00", {"SC01"}}, {"AR07", {"SC01", "SK000"}}};
    auto mounted = db->GetOperatorWeaponAttachmentsSync(*rifle, &selection);
    ASSERT_EQ(mounted.size(), 1u);
    EXPECT_EQ(mounted[0], scope);
    // The miss on SK000 is logged once and the identifier is dropped. The result therefore holds
    // one attachment for two selected identifiers.
    EXPECT_EQ(log.CountMessage("Attempted to retrieve a nonexistent Attachment"), 1);
    // A null selection is accepted and gives an empty list.
    EXPECT_TRUE(db->GetOperatorWeaponAttachmentsSync(*rifle, nullptr).empty());
}

TEST_F(ItemDatabaseTest, RankQueriesReadTheSeasonAndThePlayersTier) {
    // Before a season or a rank is cached, both queries still answer instead of failing.
    EXPECT_FALSE(db->IsRankedAvailable());
    EXPECT_EQ(db->GetPlayerRankDisplayName(), "Unranked");
    RankSeasonResponse season;
    season.season.isActive = true;
    MajorRank gold;
    // The display name comes from the configured rank whose tier equals the player's. Tier 3 is
    // the one configured here, so a player at 3 reads "Gold", and the same player moved to 4 falls
    // back to "Unranked".
    gold.tier = 3;
    gold.tierName = "Gold";
    season.configuration.majorRanks = {gold};
    db->rankSeasonCache = season;
    backend::RankPlayerData rank;
    rank.rankTier = 3;
    db->CachePlayerRankData(rank);
    EXPECT_TRUE(db->IsRankedAvailable());
    EXPECT_EQ(db->GetPlayerRankDisplayName(), "Gold");
    db->playerRankDataCache->rankTier = 4;
    EXPECT_EQ(db->GetPlayerRankDisplayName(), "Unranked");
}

// ---------------------------------------------------------------- facade

TEST_F(ItemDatabaseTest, CurrencyRichText) {
    // The flag picks the sprite, true for gold and false for credit. The amount may be a number or
    // finished text, and both overloads put it after the tag in the same way.
    EXPECT_EQ(ItemDatabaseManager::CurrencyFormatImage(1500, true),
              "<sprite=\"StormGoldSprite\" index=0> 1500");
    EXPECT_EQ(ItemDatabaseManager::CurrencyFormatImage("25", false),
              "<sprite=\"StormCreditSprite\" index=0> 25");
    // The plain form adds no tag for either currency, and empty text stays empty.
    EXPECT_EQ(ItemDatabaseManager::CurrencyFormatText(1500, true), "1500");
    EXPECT_EQ(ItemDatabaseManager::CurrencyFormatText("", false), "");
}

TEST_F(ItemDatabaseTest, WithoutAManagerTheLoadsDoNothing) {
    ASSERT_FALSE(ItemDatabaseManager::hasInstance());
    // Both success callbacks and the error callback set the same flag, so a call of any kind shows
    // up, including a reported failure.
    bool called = false;
    ItemDatabaseManager::InititalizeGameData([&called] { called = true; },
                                             [&called](const std::string&) { called = true; });
    ItemDatabaseManager::InititalizeCosmeticData([&called] { called = true; });
    ItemDatabaseManager::RefreshPlayerData();
    // The frames give deferred work time to run, so a callback that arrived late would still be
    // caught.
    Frames(5);
    EXPECT_FALSE(called);
    // The three static calls must not bring a manager into being as a side effect.
    EXPECT_FALSE(ItemDatabaseManager::hasInstance());
}

TEST_F(ItemDatabaseTest, NoOperatorsBeforeTheFirstLoad) {
    ItemDatabaseManager* manager = ItemDatabaseManager::instance();
    ASSERT_TRUE(manager);
    // Setting the database is not a load. With none started, the query gives an empty list instead
    // of failing.
    manager->SetDatabase(db);
    EXPECT_TRUE(ItemDatabaseManager::GetOperatorObjectsSync().empty());
}

// ---------------------------------------------------------------- store storage

TEST_F(ItemDatabaseTest, StoreJoinsKeepOfferOrderAndLeaveUnmatchedOut) {
    StoreStorageScriptableObject store;
    auto skin = Item<SkinObject>("SK001");
    auto charm = Item<CharmObject>("CH001");
    std::vector<std::shared_ptr<CosmeticObject>> assets = {skin, charm};
    CosmeticBase first;
    first.cosmeticID = "SK001";
    first.cosmeticName = "first offer";
    CosmeticBase orphan;
    orphan.cosmeticID = "SK404";
    // The copy keeps the identifier SK001, so two offers point at the same skin and differ in name
    // and type.
    CosmeticBase second = first;
    second.cosmeticName = "second offer";
    second.cosmeticType = CosmeticType::Skins;
    // The orphan has no asset and sits between the two valid offers, so leaving it out must not
    // disturb the order of the others.
    std::vector<CosmeticBase> offers = {first, orphan, second};
    store.CombineCosmeticData(&offers, &assets);
    // The list has one entry per offer that finds an asset, not one per asset. SK001 is matched
    // twice and appears twice, SK404 has no asset, and the charm has no offer, which makes two.
    ASSERT_EQ(store.combinedCosmeticListData.size(), 2u);
    EXPECT_EQ(store.combinedCosmeticListData[0], skin);
    EXPECT_EQ(store.combinedCosmeticListData[1], skin);
    // Both entries are the same object, so the later offer overwrites what the first one wrote.
    // The asset itself is changed by the join.
    EXPECT_EQ(skin->itemName(), "second offer");
    EXPECT_EQ(skin->cosmeticType, CosmeticType::Skins);
    EXPECT_EQ(store.GetCosmeticObject("SK001"), skin);
    // The charm was among the assets but no offer named it, so the combined list does not contain
    // it and the lookup logs a miss.
    EXPECT_EQ(store.GetCosmeticObject("CH001"), nullptr);
    EXPECT_TRUE(log.Contains("No Cosmetic Object Found CH001"));

    // An absent list changes nothing.
    store.CombineCosmeticData(nullptr, &assets);
    EXPECT_EQ(store.combinedCosmeticListData.size(), 2u);

    auto bundle = Item<BundleObject>("BN01");
    std::vector<std::shared_ptr<BundleObject>> bundles = {bundle};
    Bundle offer;
    offer.id = "BN01";
    offer.name = "Starter";
    Bundle missing;
    missing.id = "BN02";
    // The unmatched offer comes first, so the join has to continue after a miss to reach BN01.
    std::vector<Bundle> bundleOffers = {missing, offer};
    store.CombineBundleData(&bundleOffers, &bundles);
    ASSERT_EQ(store.combinedBundleListData.size(), 1u);
    EXPECT_EQ(bundle->itemName(), "Starter");
    EXPECT_EQ(store.GetBundleObject("BN02"), nullptr);
    EXPECT_TRUE(log.Contains("No Bundle Object Found BN02"));
}

TEST_F(ItemDatabaseTest, TheStoreAgeCheckFollowsTheLocalClock) {
    int64_t now = 638422560000000000LL;
    // The clock reads the local variable by reference, so adding to it further down moves the time
    // the store sees.
    engine::ServiceToken clock = engine::RegisterService<DateTimeTicks::UtcClock>([&now] { return now; });
    // A tick is 100 nanoseconds, which makes ten million of them a second.
    constexpr int64_t kSecond = 10000000LL;
    StoreStorageScriptableObject store;
    // The two steps of 30 seconds below rely on an interval of one minute, so a changed default
    // stops the test here instead of giving a misleading failure later.
    ASSERT_EQ(store.updateTimerMinutes, 1);
    // A new store is due at once, and the check has a side effect: when it answers true it also
    // records the current local time as the last update.
    EXPECT_TRUE(store.CheckIfUpdateNeeded());
    const int64_t marked = store.lastUpdateTime;
    EXPECT_EQ(marked, DateTimeTicks::LocalNow());
    now += 30 * kSecond;
    EXPECT_FALSE(store.CheckIfUpdateNeeded());
    // A negative answer must not move the mark. If it did, frequent checks would push the next
    // update back each time.
    EXPECT_EQ(store.lastUpdateTime, marked);
    now += 30 * kSecond;
    // The second step makes exactly 60 seconds since the mark, and that already counts as due.
    EXPECT_TRUE(store.CheckIfUpdateNeeded());
}

}  // namespace

namespace {

// ---------------------------------------------------------------- the catalogue asset

class ItemDatabaseAssetTest : public testing_support::AssetFolderTest {};

TEST_F(ItemDatabaseAssetTest, BadEntriesAreLeftOutWithOneErrorAndTheRestLoads) {
    // The manifest has no entry for items/missing, while items/broken has one whose file cannot be
    // parsed. The two failures therefore arise at different stages of loading.
    Put("manifest.json", R"({ "assets": {
        "db": {"file": "db.json", "type": "json"},
        "items/AR07": {"file": "items/AR07.json", "type": "item"},
        "items/broken": {"file": "items/broken.json", "type": "item"},
        "items/OP10": {"file": "items/OP10.json", "type": "item"} } })");
    Put("items/AR07.json", R"({"type": "WeaponObject", "fields": {"name": "AR07", "_itemId": "AR07"}})");
    Put("items/OP10.json", R"({"type": "OperatorObject", "fields": {"name": "OP10", "_itemId": "OP10"}})");
    // The object is cut off after "fields", so it is not valid JSON.
    Put("items/broken.json", R"({"type": "WeaponObject", "fields": )");
    // AR07 is named in all three lists. It belongs in the first and the last but is a weapon in
    // the list of operators, where it has to be refused by kind although it loads correctly.
    Put("db.json", R"({
        "globalClientDatabase": [{"asset": "items/AR07"}, {"asset": "items/broken"}, {"asset": "items/OP10"}],
        "operatorClientDatabase": [{"asset": "items/AR07"}, null, {"asset": "items/OP10"}],
        "weaponClientDatabase": [{"asset": "items/AR07"}, {"asset": "items/missing"}]})");
    std::shared_ptr<ItemDatabase> db = ItemDatabase::Load("db");
    ASSERT_TRUE(db);
    ASSERT_EQ(db->globalClientDatabase.size(), 2u);
    // One object per address, whichever lists name it.
    EXPECT_EQ(db->globalClientDatabase[0].get(),
              static_cast<ItemObjectBase*>(db->weaponClientDatabase[0].get()));
    ASSERT_EQ(db->operatorClientDatabase.size(), 2u);  // the weapon left out, the null entry kept
    EXPECT_EQ(db->operatorClientDatabase[0], nullptr);
    EXPECT_EQ(db->operatorClientDatabase[1]->itemId(), "OP10");
    EXPECT_EQ(db->weaponClientDatabase.size(), 1u);
    EXPECT_EQ(log.CountSubstring("items/broken"), 1);
    EXPECT_EQ(log.CountSubstring("items/missing"), 1);
    EXPECT_EQ(log.CountMessage(
                  "db: operatorClientDatabase entry \"items/AR07\" is not of the list's kind; left out"),
              1);
    // The three errors are the unreadable asset, the unknown address and the entry of the wrong
    // kind. The null entry adds none.
    EXPECT_EQ(log.Count(LogType::Error), 3);
    // An address that is not in the manifest gives null. It is tried last so that anything it logs
    // stays out of the count above.
    EXPECT_FALSE(ItemDatabase::Load("nowhere"));
}

}  // namespace
