/*
 * Runs the offline backend's cloud functions against a small catalogue and a clock the test
 * controls, and checks both the reply and the number of frames it takes. The fixture registers the
 * record types, attaches the component and gives it the catalogue; a test then edits the player's
 * data or the clock, sends a function name and unpacks the reply from its success and error
 * envelope. Player data and clock are shared by the calls within a test, so earlier calls and
 * edits shape later replies. A player who has not been through OnPlayerCreated starts with an
 * empty inventory.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "backend/event_records.hpp"
#include "backend/inventory_records.hpp"
#include "backend/offline_network_api.hpp"
#include "backend/result.hpp"
#include "core/json_manager.hpp"
#include "engine/services.hpp"
#include "net/records.hpp"
#include "support/engine_fixture.hpp"
#include "test_files.hpp"

using namespace quelmark;
using namespace quelmark::backend;

namespace {

// Ticks count from the start of year 1: 738915 days of 864,000,000,000 ticks each.
constexpr int64_t kNow = 638422560000000000LL;  // 2024-01-31T00:00:00Z
// A tick is 100 nanoseconds, so an hour is 3600 times 10,000,000 ticks.
constexpr int64_t kHour = 36000000000LL;
constexpr int64_t kDay = 24 * kHour;

// Builds a catalogue entry. Custom data is raw JSON text, so a test can hand in damaged text as
// easily as good; prices are not covered and are set afterwards.
CatalogItem Item(std::string id, std::string cls, std::string version, std::vector<std::string> tags,
                 std::string custom = "", std::vector<std::string> bundled = {}) {
    CatalogItem c;
    c.ItemId = std::move(id);
    c.ItemClass = std::move(cls);
    c.CatalogVersion = std::move(version);
    // Reads the stored ItemId, because id has been moved from by now.
    c.DisplayName = "Name of " + c.ItemId;
    c.Tags = std::move(tags);
    c.CustomData = std::move(custom);
    c.Bundle.BundledItems = std::move(bundled);
    return c;
}

// A small catalogue with one item of every kind the functions walk: three operators (one out
// of production), two weapons, two attachments, a ticket, a plain inventory item, two bundles
// (one hidden) with a case, and five cosmetics.
std::vector<CatalogItem> SmallCatalogue() {
    // Positions matter. Replies are expected in this order, and tests reach entries by index: 0 is
    // OPA, 3 is W1, 8 is BOOST, 9 is BN01 and 11 is its case. A new item placed before these
    // shifts them.
    std::vector<CatalogItem> c = {
        Item("OPA", "Operator", "IGI", {"Operator"},
             R"({"StandardLoadout":["W1"],"WeaponsAssignable":["W1","W2"],"InProduction":true,"PlayerTeam":1})"),
        Item("OPB", "Operator", "IGI", {"Operator"},
             R"({"StandardLoadout":["W1"],"WeaponsAssignable":["W1"],"InProduction":true,"PlayerTeam":2,"Default":true})"),
        Item("OPX", "Operator", "IGI", {"Operator"}, R"({"WeaponsAssignable":["W1"],"InProduction":false})"),
        Item("W1", "Weapon", "IGI", {"Primary", "Rare"},
             R"({"attachmentIDs":["SC01","MZ01"],"defaultAttachments":["SC01"],"isInProduction":true})"),
        Item("W2", "Weapon", "IGI", {"Secondary"}, R"({"attachmentIDs":["MZ01"],"isInProduction":true})"),
        Item("SC01", "Attachment", "IGI", {"Scope"}),
        Item("MZ01", "Attachment", "IGI", {"Muzzle"}),
        Item("TK01", "Ticket", "IGI", {"Ticket"}, R"({"availableOperators":["OPA"]})"),
        Item("BOOST", "Booster", "IGI", {"Booster", "inventory"}),
        Item("BN01", "bundle", "IGI", {"Other"}, R"({"show":true,"isFeatured":true})",
             {"OPA", "W1", "SK001", "GONE", "TK01"}),
        Item("BN02", "bundle", "IGI", {"Other"}, R"({"show":false})", {"W2"}),
        Item("case_BN01", "case", "IGI", {"Other"}),
        Item("PR0001", "cosmetic", "IGC", {"Avatar"}, R"({"applyableObjectIDs":[]})"),
        Item("PR0002", "cosmetic", "IGC", {"Avatar"}, R"({"applyableObjectIDs":[]})"),
        Item("PR0003", "cosmetic", "IGC", {"Banner"}, R"({"applyableObjectIDs":[]})"),
        Item("SK000", "cosmetic", "IGC", {"Skins"}, R"({"applyableObjectIDs":["W1","W2"]})"),
        Item("SK001", "cosmetic", "IGC", {"Skins"}, R"({"applyableObjectIDs":["W1"]})"),
    };
    // These two prices come back in the bundle reply, 900 for BN01 and 50 for its case.
    c[9].VirtualCurrencyPrices = {{"SG", 900}};
    c[11].VirtualCurrencyPrices = {{"SG", 50}};
    return c;
}

class OfflineCloudFunctionsTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The record types are registered before the component exists and before a reply is
        // parsed.
        RegisterBackendRecords();
        // The service reads now_ at each call, so assigning now_ moves time for the backend
        // without registering again.
        clock_ = engine::RegisterService<DateTimeTicks::UtcClock>([this] { return now_; });
        api_ = engine::GameObject::Create("backend")->AddComponent<OfflineNetworkAPI>();
        // Set before a function runs, so the replies are computed from these items.
        api_->catalogItems = SmallCatalogue();
    }

    using Reply = backend_testing::FunctionReply;
    Reply Execute(const std::string& name) { return backend_testing::ExecuteCountingFrames(*api_, name, 60); }
    template <class T>
    static T Payload(const Reply& reply) {
        // The envelope type must be known before it is read. Payload runs several times for the
        // same type within a test, so this registration is repeated.
        Result<T>::Register();
        const auto r = JsonManager::Deserialize<Result<T>>(reply.text());
        // Replies carry "error":null on success, which reads back as an empty text.
        EXPECT_EQ(r.error, "");
        return r.success;
    }
    // Finds the player's entry for an item, or adds one with a single use left. The result refers
    // into the Inventory vector, so a later call that adds an entry can leave it dangling; use it
    // at once, as the tests do.
    InventoryItemAPIData& Entry(const std::string& id) {
        for (auto& e : api_->PlayerData()->Inventory)
            if (e.CatalogItemId == id) return e;
        InventoryItemAPIData e;
        e.CatalogItemId = id;
        e.InstanceId = "entry-" + id;
        e.RemainingUses = 1;
        api_->PlayerData()->Inventory.push_back(e);
        return api_->PlayerData()->Inventory.back();
    }
    // Runs the whole inventory function on each call, so the answer reflects the entries and the
    // clock at that moment. If the operator is missing, the failure is recorded and a default
    // record returned, and the test carries on.
    OperatorInvData InventoryOperator(const std::string& id) {
        const auto inv = Payload<PlayerInvData>(Execute("GetPlayerInventory"));
        for (const auto& op : inv.operators)
            if (op.operatorID == id) return op;
        ADD_FAILURE() << id << " not in the inventory answer";
        return {};
    }

    // Declared before clock_, whose service reads it, so it is destroyed after that token.
    int64_t now_ = kNow;
    engine::ServiceToken clock_;
    // The game object owns the component; this pointer dangles once that object is destroyed.
    OfflineNetworkAPI* api_ = nullptr;
};

// Every function, in turn, for a player just created on the device (who owns every operator,
// both weapons and the avatars and banners, and nothing else): the frames until the reply and
// what it carries.
TEST_F(OfflineCloudFunctionsTest, EachFunctionRepliesAfterItsFramesWithItsPayload) {
    // The frame count is compared exactly, so a function that waits one frame more or less than
    // before fails even if its payload is right.
    struct Case {
        const char* name;
        int frames;
        std::function<void(const Reply&)> check;
    };
    // The order is part of the test. OnPlayerCreated must come first because it fills the
    // inventory that the later replies report, and OnPlayerLoggedIn then stamps the login time.
    const std::vector<Case> cases = {
        {"OnPlayerCreated", 3 + 3,  // one per catalogue operator, in production or not
         [](const Reply& r) { EXPECT_EQ(r.text(), R"({"success":{},"error":null})"); }},
        {"OnPlayerLoggedIn", 1,
         [this](const Reply& r) {
             EXPECT_EQ(r.text(), R"({"success":{"receivedRewards":{}},"error":null})");
             EXPECT_EQ(r.result.FunctionName, "OnPlayerLoggedIn");
             EXPECT_EQ(api_->PlayerData()->LastLogin.ticks, kNow);
             // Read from disk, not from the component, to show that the login time had been saved
             // by the time the reply arrived.
             const auto file = JsonManager::Deserialize<OfflinePlayerAPIData>(
                 backend_testing::ReadFile(NetworkAPI::MirrorPath("playerdata")));
             EXPECT_EQ(file.LastLogin.ticks, kNow);
         }},
        {"GetPlayerInventory", 2 + 2,  // OPX is out of production
         [](const Reply& r) {
             const auto inv = Payload<PlayerInvData>(r);
             ASSERT_EQ(inv.operators.size(), 2u);
             EXPECT_EQ(inv.operators[0].operatorID, "OPA");
             EXPECT_FALSE(inv.operators[0].isUnlocked);  // no "IsPurchased", not a default operator
             EXPECT_TRUE(inv.operators[0].isRedeemed);   // the new player's day of use
             EXPECT_EQ(inv.operators[0].redeemedUntil, kNow + kDay);
             // The side is the "PlayerTeam" number in the operator's custom data.
             EXPECT_EQ(inv.operators[0].operatorType, PlayerSide(1));
             EXPECT_EQ(inv.operators[1].operatorID, "OPB");
             EXPECT_TRUE(inv.operators[1].isUnlocked);  // default operator
             EXPECT_FALSE(inv.operators[1].isRedeemed);
             EXPECT_TRUE(inv.inventory.empty());  // BOOST is not held
             // The ticket is listed although the player holds none.
             ASSERT_EQ(inv.tickets.size(), 1u);
             EXPECT_EQ(inv.tickets[0].itemId, "TK01");
             EXPECT_EQ(inv.tickets[0].availableOperators, std::vector<std::string>{"OPA"});
         }},
        {"GetPlayerWeaponInfo", 2 + 3,  // operators in production, then pairs W1-OPA, W1-OPB, W2-OPA
         [](const Reply& r) {
             const auto list = Payload<ComplexList<WeaponInvData>>(r);
             ASSERT_EQ(list.size(), 2u);
             EXPECT_EQ(list[0].weaponID, "W1");
             // The type comes from the item's tags; W1 also carries "Rare", which must not disturb
             // it.
             EXPECT_EQ(list[0].typeOfWeapon, TypeOfWeapon::Primary);
             // OPX names W1 as well, but it is out of production and so is absent.
             EXPECT_EQ(list[0].assignableOperators, (std::vector<std::string>{"OPA", "OPB"}));
             EXPECT_EQ(list[0].assignableAttachments, (std::vector<std::string>{"SC01", "MZ01"}));
             // With no stored choice, an operator gets the weapon's default attachments followed
             // by the skin SK000. W1 has the default SC01, giving SC01 and SK000; W2 names no
             // defaults, giving SK000 alone.
             EXPECT_EQ(list[0].assignedAttachments,
                       (std::map<std::string, std::vector<std::string>>{{"OPA", {"SC01", "SK000"}},
                                                                        {"OPB", {"SC01", "SK000"}}}));
             EXPECT_EQ(list[1].weaponID, "W2");
             EXPECT_EQ(list[1].typeOfWeapon, TypeOfWeapon::Secondary);
             EXPECT_EQ(list[1].assignableOperators, std::vector<std::string>{"OPA"});
             EXPECT_EQ(list[1].assignedAttachments,
                       (std::map<std::string, std::vector<std::string>>{{"OPA", {"SK000"}}}));
         }},
        {"GetPlayerAttachmentsInfo", 2 + 2,
         [](const Reply& r) {
             const auto list = Payload<std::vector<AttachmentInvData>>(r);
             ASSERT_EQ(list.size(), 2u);
             EXPECT_EQ(list[0].attachmentID, "SC01");
             EXPECT_EQ(list[0].typeOfAttachment, TypeOfAttachment::Scope);
             // This is the weapons' attachmentIDs turned round: SC01 is named by W1 alone, MZ01 by
             // both weapons.
             EXPECT_EQ(list[0].assignableWeapons, std::vector<std::string>{"W1"});
             EXPECT_EQ(list[1].attachmentID, "MZ01");
             EXPECT_EQ(list[1].typeOfAttachment, TypeOfAttachment::Muzzle);
             EXPECT_EQ(list[1].assignableWeapons, (std::vector<std::string>{"W1", "W2"}));
         }},
        {"GetPlayerCosmeticsInfo", 5,
         [](const Reply& r) {
             const auto list = Payload<std::vector<CosmeticInvData>>(r);
             std::vector<std::string> ids;
             std::vector<bool> unlocked;
             // The comma makes both calls the body of the loop, so the two lists stay in step.
             for (const auto& c : list) ids.push_back(c.cosmeticID), unlocked.push_back(c.isUnlocked);
             EXPECT_EQ(ids, (std::vector<std::string>{"PR0001", "PR0002", "PR0003", "SK000", "SK001"}));
             // "SK000" is unlocked although not held.
             EXPECT_EQ(unlocked, (std::vector<bool>{true, true, true, true, false}));
             ASSERT_EQ(list.size(), 5u);
             EXPECT_EQ(list[2].typeOfCosmetic, TypeOfCosmetic::Banner);
             EXPECT_EQ(list[3].typeOfCosmetic, TypeOfCosmetic::Skins);
             EXPECT_EQ(list[3].assignableWeapons, (std::vector<std::string>{"W1", "W2"}));
         }},
        {"GetPlayerProfileCosmetics", 2,
         [](const Reply& r) {
             // Avatars are type 3 and banners type 4, and one of each is equipped. The two skins
             // are left out of this reply.
             EXPECT_EQ(r.text(),
                       R"({"success":[)"
                       R"({"cosmeticID":"PR0001","typeOfCosmetic":3,"isEquipped":true,"isUnlocked":true},)"
                       R"({"cosmeticID":"PR0002","typeOfCosmetic":3,"isEquipped":false,"isUnlocked":true},)"
                       R"({"cosmeticID":"PR0003","typeOfCosmetic":4,"isEquipped":true,"isUnlocked":true}],)"
                       R"("error":null})");
         }},
        {"GetPlayerStatistics", 1,
         [](const Reply& r) {
             // The counts are texts, and the keys stand in byte order, which puts TotalMVP before
             // TotalMatches because a capital V sorts before a small a.
             EXPECT_EQ(r.text(), R"({"success":{"statistics":{"Deaths":"0","Kills":"0","MatchWon":"0",)"
                                 R"("TotalMVP":"0","TotalMatches":"0"}},"error":null})");
         }},
        {"GetPlayerMissions", 1, [](const Reply& r) { EXPECT_EQ(r.text(), R"({"success":[],"error":null})"); }},
        {"GetActiveLevelProfile", 1,
         [](const Reply& r) {
             EXPECT_EQ(r.text(), R"({"success":{"id":"","maxLevel":100,"levels":[]},"error":null})");
         }},
        {"GetCosmeticData", 2,
         [](const Reply& r) {
             const auto store = Payload<CosmeticServerObject>(r);
             std::vector<std::string> ids;
             std::vector<bool> purchased;
             for (const auto& c : store.cosmeticList) ids.push_back(c.cosmeticID), purchased.push_back(c.isPurchased);
             EXPECT_EQ(ids, (std::vector<std::string>{"PR0001", "PR0002", "PR0003", "SK000", "SK001"}));
             // SK000 is not purchased here although the cosmetics reply above calls it unlocked:
             // this flag follows what the player holds.
             EXPECT_EQ(purchased, (std::vector<bool>{true, true, true, false, false}));
         }},
        {"GetBundleData", 3,
         [this](const Reply& r) {
             // The list is copied out of the temporary payload, so it stays valid for the
             // references taken below.
             const auto bundles = Payload<BundleServerObject>(r).bundleList;
             ASSERT_EQ(bundles.size(), 1u);  // BN02 is not shown
             const Bundle& b = bundles[0];
             EXPECT_EQ(b.id, "BN01");
             EXPECT_EQ(b.price, 900);
             EXPECT_TRUE(b.isFeatured);
             // Holding part of the contents is enough, since SK001 is not held.
             EXPECT_TRUE(b.isPurchased);  // the player holds OPA
             // An operator, a weapon and a cosmetic: three contents (the missing id and the
             // ticket add nothing).
             ASSERT_EQ(b.content.size(), 3u);
             EXPECT_EQ(b.content[0].itemID, "OPA");
             EXPECT_TRUE(b.content[0].supportedItemIDs.empty());
             EXPECT_EQ(b.content[1].itemID, "W1");
             EXPECT_TRUE(b.content[1].supportedItemIDs.empty());
             EXPECT_EQ(b.content[2].itemID, "SK001");
             EXPECT_EQ(b.content[2].type, TypeOfCosmetic::Skins);
             // For a cosmetic these are its applyableObjectIDs; the operator and the weapon before
             // it leave the list empty.
             EXPECT_EQ(b.content[2].supportedItemIDs, std::vector<std::string>{"W1"});
             // The case is found by its ID, "case_" followed by the bundle's ID.
             EXPECT_EQ(b.bundleCaseInfo.caseId, "case_BN01");
             EXPECT_EQ(b.bundleCaseInfo.price, 50);
             EXPECT_EQ(log.CountSubstring("The bundle BN01 holds GONE, which the catalogue lacks"), 1);
         }},
        {"FetchMails", 1, [](const Reply& r) { EXPECT_EQ(r.text(), R"({"success":[],"error":null})"); }},
        {"FetchActiveNews", 1, [](const Reply& r) { EXPECT_EQ(r.text(), R"({"success":[],"error":null})"); }},
    };
    // Guards the table's size, so that an entry dropped by accident is noticed.
    ASSERT_EQ(cases.size(), 14u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply reply = Execute(c.name);
        // A wrong frame count is recorded without stopping, so the payload is still checked.
        EXPECT_EQ(reply.frames, c.frames);
        c.check(reply);
    }
    // Only the two sign-in functions write the mirror: nothing else was saved.
    EXPECT_EQ(JsonManager::Serialize(*api_->PlayerData()),
              backend_testing::ReadFile(NetworkAPI::MirrorPath("playerdata")));
}

TEST_F(OfflineCloudFunctionsTest, PurchasedAndRedeemedOperatorsFollowTheEntryAndTheClock) {
    // The assignment replaces the entry's whole custom data. OPA is not purchased but may be used
    // for one more hour, so it is redeemed and still not unlocked.
    Entry("OPA").CustomData = {{"IsPurchased", "False"}, {"useableUntil", std::to_string(kNow + kHour)}};
    Entry("OPB").CustomData = {{"IsPurchased", "false"}};  // overrides its Default

    OperatorInvData a = InventoryOperator("OPA");
    EXPECT_FALSE(a.isUnlocked);
    EXPECT_TRUE(a.isRedeemed);
    EXPECT_EQ(a.redeemedUntil, kNow + kHour);
    EXPECT_FALSE(InventoryOperator("OPB").isUnlocked);

    // Once the time has passed it is neither.
    now_ = kNow + 2 * kHour;
    // The period ended at one hour and the clock stands at two. An expired period is reported as
    // 0, not as the past time.
    a = InventoryOperator("OPA");
    EXPECT_FALSE(a.isUnlocked);
    EXPECT_FALSE(a.isRedeemed);
    EXPECT_EQ(a.redeemedUntil, 0);

    // Purchased ("True" in any case): unlocked, and not reported redeemed.
    Entry("OPA").CustomData = {{"IsPurchased", "TRUE"}, {"useableUntil", std::to_string(kNow + 3 * kHour)}};
    // The period runs to three hours and the clock stands at two, so it is still open; redeemed is
    // false because of the purchase, not because time ran out.
    a = InventoryOperator("OPA");
    EXPECT_TRUE(a.isUnlocked);
    EXPECT_FALSE(a.isRedeemed);
    // A period that is not a decimal tick count redeems nothing.
    Entry("OPA").CustomData = {{"useableUntil", std::to_string(kNow + 3 * kHour) + "x"}};
    // The digits alone would name a time still ahead, so it is the trailing letter that makes the
    // period void.
    EXPECT_FALSE(InventoryOperator("OPA").isRedeemed);
    // The function behind the flag gives false together with a zero time, not the part it could
    // parse.
    EXPECT_EQ(OfflineNetworkAPI::IsOperatorRedeemed(Entry("OPA")), std::make_pair(false, int64_t(0)));
    Entry("OPA").CustomData = {{"useableUntil", ""}};
    EXPECT_FALSE(InventoryOperator("OPA").isRedeemed);
    // Neither the different spellings of true and false nor a missing key counts as a bad value,
    // so no warning mentions it.
    EXPECT_EQ(log.CountSubstring("IsPurchased"), 0);
}

TEST_F(OfflineCloudFunctionsTest, AnIsPurchasedTextThatIsNoBooleanCountsAsNotPurchasedWithOneWarning) {
    // Without the key a default operator is unlocked. A text that can't be read as a boolean must
    // not fall back to that.
    Entry("OPB").CustomData = {{"IsPurchased", "yes"}};  // OPB is a default operator
    const Reply reply = Execute("GetPlayerInventory");
    // The same 2 + 2 frames as with readable data.
    EXPECT_EQ(reply.frames, 4);
    const auto inv = Payload<PlayerInvData>(reply);
    ASSERT_EQ(inv.operators.size(), 2u);
    EXPECT_FALSE(inv.operators[0].isUnlocked);  // OPA is not held
    EXPECT_FALSE(inv.operators[1].isUnlocked);
    // One warning for one reply, naming both the operator and the text found.
    EXPECT_EQ(log.CountSubstring("OPB has \"IsPurchased\" \"yes\", not True or False"), 1);
}

TEST_F(OfflineCloudFunctionsTest, HeldPlainItemsAreListedAndUnreadableCustomDataGivesDefaults) {
    Entry("BOOST").RemainingUses = 4;
    Entry("GHOST");  // an entry for an item the catalogue lacks is passed over
    // Index 8 is BOOST. The amount listed below is the entry's RemainingUses, 4.
    api_->catalogItems[8].IsStackable = true;
    // Damaged custom data: the operator counts as out of production, the weapon has no lists.
    api_->catalogItems[0].CustomData = R"({"InProduction":tru)";
    // Index 3 is W1. Its text is not JSON at all, while OPA's above is an object that breaks off.
    api_->catalogItems[3].CustomData = "[not an object]";
    const auto inv = Payload<PlayerInvData>(Execute("GetPlayerInventory"));
    ASSERT_EQ(inv.inventory.size(), 1u);
    EXPECT_EQ(inv.inventory[0].itemId, "BOOST");
    EXPECT_EQ(inv.inventory[0].amount, 4);
    // OPA is gone because its InProduction can't be read, and OPX is out of production anyway,
    // which leaves OPB.
    ASSERT_EQ(inv.operators.size(), 1u);
    EXPECT_EQ(inv.operators[0].operatorID, "OPB");

    const Reply weapons = Execute("GetPlayerWeaponInfo");
    EXPECT_EQ(weapons.frames, 1 + 1);  // OPB, then the pair W1-OPB
    const auto list = Payload<ComplexList<WeaponInvData>>(weapons);
    // Both weapons are still listed: damaged data empties a weapon's lists but does not remove the
    // weapon.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(list[0].assignableAttachments.empty());
    // The default SC01 was lost with W1's custom data, while SK000 is added regardless of it.
    EXPECT_EQ(list[0].assignedAttachments.at("OPB"), std::vector<std::string>{"SK000"});
    // W2 could be carried only by OPA, which no longer counts.
    EXPECT_TRUE(list[1].assignableOperators.empty());
}

TEST_F(OfflineCloudFunctionsTest, StoredAttachmentListsAndChoicesComeFromTheEntries) {
    // A weapon's entry stores its attachments under the operator's ID, as a JSON list in a text.
    Entry("W1").CustomData = {{"OPA", R"(["MZ01","SK001"])"}, {"OPB", R"(["SC01"])"}};
    Entry("PR0002");
    Entry("PR0003");
    // Statistics are stored the same way, as a JSON object in a text. No banner choice is stored.
    api_->PlayerData()->CustomData = {{"PlayerAvatar", "PR0002"}, {"Statistics", R"({"Kills":"12"})"}};
    const auto list = Payload<ComplexList<WeaponInvData>>(Execute("GetPlayerWeaponInfo"));
    ASSERT_EQ(list.size(), 2u);
    // OPA's stored list already has a skin, SK001, and is returned unchanged. OPB's has none, so
    // SK000 is appended to SC01. In both cases the stored list replaces the weapon's defaults.
    EXPECT_EQ(list[0].assignedAttachments.at("OPA"), (std::vector<std::string>{"MZ01", "SK001"}));
    EXPECT_EQ(list[0].assignedAttachments.at("OPB"), (std::vector<std::string>{"SC01", "SK000"}));

    const auto profile = Payload<std::vector<CosmeticData>>(Execute("GetPlayerProfileCosmetics"));
    ASSERT_EQ(profile.size(), 2u);  // only what is held; no banner chosen
    EXPECT_TRUE(profile[0].isEquipped);
    EXPECT_EQ(profile[0].cosmeticID, "PR0002");
    EXPECT_FALSE(profile[1].isEquipped);

    // Only the stored key comes back; the other statistics are not filled in with zeros.
    EXPECT_EQ(Payload<PlayerStatisticsResponse>(Execute("GetPlayerStatistics")).statistics,
              (std::map<std::string, std::string>{{"Kills", "12"}}));
    // With nothing stored the reply is empty, so the zeros in a created player's reply come from
    // stored data.
    api_->PlayerData()->CustomData.clear();
    EXPECT_TRUE(Payload<PlayerStatisticsResponse>(Execute("GetPlayerStatistics")).statistics.empty());
}

// Destroying the object must end a function that is still waiting between frames, so its callback
// never runs on behalf of a component that is gone.
TEST_F(OfflineCloudFunctionsTest, ARoutineStopsWithItsComponentWithoutAnswering) {
    bool answered = false;
    ExecuteFunctionRequest request;
    request.FunctionName = "GetPlayerCosmeticsInfo";
    // This function takes five frames for the catalogue's five cosmetics, so it is still running
    // after the two frames below. The callback writes to a local by reference, which stays alive
    // to the end of the test.
    api_->ExecuteFunction(request, [&](const ExecuteFunctionResult&) { answered = true; }, {});
    Frames(2);
    engine::Destroy(&api_->gameObject());
    // Ten frames are more than the three that were left, so a routine still alive would have
    // answered by now.
    Frames(10);
    EXPECT_FALSE(answered);
}

}  // namespace
