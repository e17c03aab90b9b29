/*
 * Runs the offline backend component against a temporary data folder and checks its replies, its
 * catalogue and the JSON mirror file it leaves on disk. The fixture fixes the clock, points the
 * asset root at the authored catalogues and creates the component on a game object. Tests that
 * need catalogue items either drive Initialize through frames or fill catalogItems by hand, then
 * call operations and compare the saved record with what was asked for. Frame counts and mirror
 * write counts are part of the expected behaviour, so a change in how the work is spread over
 * frames shows up here. Later tests block the mirror's temporary file to follow a failed save to
 * the caller.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <filesystem>
#include <functional>
#include <utility>
#include <thread>

#include "backend/custom_data_modifiers.hpp"
#include "backend/event_records.hpp"
#include "backend/offline_network_api.hpp"
#include "backend/result.hpp"
#include "core/json_manager.hpp"
#include "engine/assets.hpp"
#include "engine/player_prefs.hpp"
#include "engine/services.hpp"
#include "net/wire/records.hpp"
#include "support/engine_fixture.hpp"
#include "test_files.hpp"

using namespace quelmark;
using namespace quelmark::backend;

namespace {

// Ticks of 100 ns: the second term is 3600 s, which moves midnight to 01:00. The sum,
// 638422596000000000, is the basis of the literal timestamps expected below, so changing it means
// changing those strings too.
constexpr int64_t kNow = 638422560000000000LL + 36000000000LL;  // 2024-01-31T01:00:00Z
// One day in the same ticks: 86400 s times 10000000.
constexpr int64_t kDay = 864000000000LL;

using backend_testing::ReadFile;
using backend_testing::RunFramesUntil;
using backend_testing::WriteFile;

// 32 lower-case hexadecimal digits in groups of 8, 4, 4, 4 and 12 joined by hyphens.
bool IsGuidText(const std::string& t) {
    // The length check comes first, so the loop only has to judge each position: a hyphen at 8,
    // 13, 18 and 23, a digit or a to f elsewhere. Upper-case digits are refused.
    if (t.size() != 36) return false;
    for (size_t i = 0; i < t.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? t[i] != '-' : !((t[i] >= '0' && t[i] <= '9') || (t[i] >= 'a' && t[i] <= 'f'))) return false;
    }
    return true;
}

// Builds a catalogue entry in memory for tests that skip the authored files. A custom text left
// out stays empty and the item is not stackable unless asked.
CatalogItem Catalogued(std::string id, std::string cls, std::string version, std::string custom = "",
                       bool stackable = false) {
    CatalogItem c;
    c.ItemId = std::move(id);
    c.ItemClass = std::move(cls);
    c.CatalogVersion = std::move(version);
    // Reads c.ItemId and not id, because id has been moved from by now.
    c.DisplayName = "Name of " + c.ItemId;
    c.CustomData = std::move(custom);
    c.IsStackable = stackable;
    return c;
}

class OfflineBackendTest : public testing_support::EngineTest {
protected:
    // The base set-up runs first, then the assets are reset so that nothing loaded by an earlier
    // test is reused. QM_ASSETS_DIR overrides the relative "assets" folder when the tests run from
    // another directory.
    void SetUp() override {
        EngineTest::SetUp();
        engine::Assets::ResetForTests();
        const char* root = std::getenv("QM_ASSETS_DIR");
        engine::Assets::SetRoot(root ? root : "assets");
        // The service reads now_ at each call, so a test could move time by assigning now_. The
        // token is kept in a member so that it lives as long as the fixture.
        clock_ = engine::RegisterService<DateTimeTicks::UtcClock>([this] { return now_; });
    }
    void TearDown() override {
        engine::Assets::ResetForTests();
        EngineTest::TearDown();
    }

    OfflineNetworkAPI* Make() { return engine::GameObject::Create("backend")->AddComponent<OfflineNetworkAPI>(); }
    // Runs Initialize to its end (the parse runs on a worker in real time); false when it did
    // not complete within ten seconds.
    bool Initialize(OfflineNetworkAPI* api) {
        bool done = false;
        // The routine only advances when frames run, so the callback's flag is what ends
        // RunFramesUntil early.
        api->StartRoutine(api->Initialize([&done] { done = true; }));
        RunFramesUntil(done);
        return done;
    }
    using Reply = backend_testing::FunctionReply;
    Reply Execute(OfflineNetworkAPI* api, const std::string& name) {
        return backend_testing::ExecuteCountingFrames(*api, name);
    }
    std::filesystem::path MirrorFile() const { return dataDir() / "Offline" / "playerdata.json"; }
    // Parses the file anew on each call and does not look at the component's cached record, so a
    // check through it proves that the change reached the disk.
    OfflinePlayerAPIData FileRecord() const {
        return JsonManager::Deserialize<OfflinePlayerAPIData>(ReadFile(MirrorFile()));
    }
    static int CountOf(const OfflinePlayerAPIData& d, const std::string& id) {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise, so duplicates of one id are counted
        // separately.
        for (const auto& e : d.Inventory) n += e.CatalogItemId == id;
        return n;
    }
    // Returns the first match, or null when the id is absent. The pointer goes into d, so d must
    // outlive it; on a temporary FileRecord() the result may only be used within the same
    // expression.
    static const InventoryItemAPIData* EntryOf(const OfflinePlayerAPIData& d, const std::string& id) {
        for (const auto& e : d.Inventory)
            if (e.CatalogItemId == id) return &e;
        return nullptr;
    }

    // Declared before clock_, so it is destroyed after the token whose service reads it.
    int64_t now_ = kNow;
    engine::ServiceToken clock_;
};

// The order is significant: it is the order of the authored catalogue and also the order in which
// a new player receives the operators. The first three belong to team 1, the last three to team 2.
const std::vector<std::string> kOperators = {"rookie_attacker", "OP10", "OP11", "rookie_defender", "OP20", "OP21"};
// Kept in catalogue order as well, since tests append this list to kOperators and compare whole
// sequences.
const std::vector<std::string> kWeapons = {"AR00",
                                           "AR04",
                                           "AR07",
                                           "PS00",
                                           "PS03",
                                           "ME01",
                                           "grappleGun",
                                           "droneUtility",
                                           "wallBarricadeWep",
                                           "doorBarricadeWeapon",
                                           "hatchBarricadeWep",
                                           "windowBarricadeWeapon",
                                           "EMPBomb",
                                           "EMPDefuser",
                                           "laptopGadget"};

// ---------------------------------------------------------------- the authored catalogue

TEST_F(OfflineBackendTest, TheAuthoredCataloguesLoadIGIThenIGC) {
    OfflineNetworkAPI* api = Make();
    ASSERT_TRUE(Initialize(api));
    EXPECT_EQ(log.CountSubstring("could not be read"), 0);
    std::vector<std::string> ids;
    for (const CatalogItem& c : api->catalogItems) ids.push_back(c.ItemId);
    std::vector<std::string> want = kOperators;
    want.insert(want.end(), kWeapons.begin(), kWeapons.end());
    // The AR-04's attachments and the trial ticket; then the cosmetics, the bundles and a case.
    for (const char* c : {"SC001", "SC002", "GR001", "GR002", "MZ001", "MZ002", "TK0001", "PR0001", "PR0002", "PR0003",
                          "SK000", "SK001", "BD0001", "BD0002", "case_BD0002"})
        want.emplace_back(c);
    // Compares the full sequence, so an item added to, removed from or moved within the authored
    // files must be matched in these lists.
    EXPECT_EQ(ids, want);

    for (const std::string& id : kOperators) {
        const CatalogItem* op = api->FindCatalogItem(id);
        ASSERT_TRUE(op);
        EXPECT_EQ(op->ItemClass, "Operator");
        EXPECT_EQ(op->CatalogVersion, "IGI");
        auto custom = CustomDataModifiers::GetCatalogCustomData<OperatorCustomData>(*op);
        EXPECT_TRUE(custom.InProduction) << id;
        EXPECT_FALSE(custom.StandardLoadout.empty()) << id;
        EXPECT_FALSE(custom.WeaponsAssignable.empty()) << id;
        // The standard loadout has to be a subset of the assignable weapons; the inner find
        // reports the operator and the weapon that break this.
        for (const std::string& w : custom.StandardLoadout)
            EXPECT_NE(std::find(custom.WeaponsAssignable.begin(), custom.WeaponsAssignable.end(), w),
                      custom.WeaponsAssignable.end())
                << id << " " << w;
        // rfind with position 0 is a prefix test. Only the two rookie operators may be marked as
        // default.
        const bool rookie = id.rfind("rookie_", 0) == 0;
        EXPECT_EQ(custom.Default, rookie) << id;
        // The side follows from the id: OP11 starts with OP1 and gives 1, while OP20 and
        // rookie_defender fall through to 2.
        const uint16_t team = (id == "rookie_attacker" || id.rfind("OP1", 0) == 0) ? 1 : 2;
        EXPECT_EQ(custom.PlayerTeam, team) << id;
        // An operator may carry only the objective gadget of its own side: a defender's defuse
        // control takes the first one it holds.
        const auto holds = [&custom](const char* item) {
            return std::find(custom.WeaponsAssignable.begin(), custom.WeaponsAssignable.end(), item) !=
                   custom.WeaponsAssignable.end();
        };
        EXPECT_FALSE(holds(team == 1 ? "EMPDefuser" : "EMPBomb")) << id << " carries the other side's objective gadget";
    }
    for (const std::string& id : kWeapons) {
        const CatalogItem* w = api->FindCatalogItem(id);
        ASSERT_TRUE(w) << id;
        EXPECT_EQ(w->ItemClass, "Weapon");
    }
    EXPECT_EQ(CustomDataModifiers::GetTypeOfWeapon(*api->FindCatalogItem("ME01")), TypeOfWeapon::Melee);
    EXPECT_EQ(CustomDataModifiers::GetTypeOfCosmetic(*api->FindCatalogItem("PR0003")), TypeOfCosmetic::Banner);
    EXPECT_EQ(api->FindCatalogItem("PR0001")->CatalogVersion, "IGC");

    // A second initialisation of the same component loads nothing and completes at once.
    const size_t loads = engine::Assets::Loaded().size();
    bool again = false;
    api->StartRoutine(api->Initialize([&again] { again = true; }));
    // Checked without running a frame, so the second call must finish inside StartRoutine itself.
    // The load count and the item count then show that nothing was loaded or appended twice.
    EXPECT_TRUE(again);
    EXPECT_EQ(engine::Assets::Loaded().size(), loads);
    EXPECT_EQ(api->catalogItems.size(), want.size());
}

// ---------------------------------------------------------------- new player

TEST_F(OfflineBackendTest, OnPlayerCreatedStoresTheNewPlayerInTheMirrorFile) {
    OfflineNetworkAPI* api = Make();
    ASSERT_TRUE(Initialize(api));
    const Reply reply = Execute(api, "OnPlayerCreated");
    // Three fixed frames plus one for each of the six operators, so nine in all.
    EXPECT_EQ(reply.frames, 3 + int(kOperators.size()));
    ASSERT_TRUE(reply.result.FunctionResult);
    Result<EmptyResponse>::Register();
    // An empty error text is how the reply reports success; the failing saves further down put
    // their message in this same field.
    EXPECT_EQ(JsonManager::Deserialize<Result<EmptyResponse>>(*reply.result.FunctionResult).error, "");

    const std::string text = ReadFile(MirrorFile());
    // The record's keys in order, then the first entry's.
    const std::string head = std::string(R"({"Id":"0F1A2B3C4D5E6F70","DisplayName":"",)") +
                             R"("LastLogin":"0001-01-01T00:00:00.0000000Z","FirstLogin":"2024-01-31T01:00:00.0000000Z",)" +
                             R"("CustomData":{"PlayerAvatar":"PR0001","PlayerBanner":"PR0003",)" +
                             R"("Statistics":"{\"TotalMatches\":\"0\",\"MatchWon\":\"0\",\"TotalMVP\":\"0\",\"Kills\":\"0\",\"Deaths\":\"0\"}"},)" +
                             R"("VirtualCurrencyBalances":{"SC":1000,"SG":100},"Inventory":[)";
    // A comparison of raw text, so it fixes the key order and the number and date formats as well
    // as the values. A round trip through the parser would not notice a change in those.
    EXPECT_EQ(text.substr(0, head.size()), head);
    // {"InstanceId":"<guid>", then the other keys of the first entry.
    const std::string entry = text.substr(std::min(head.size(), text.size()));
    const std::string open = R"({"InstanceId":")";
    ASSERT_EQ(entry.substr(0, open.size()), open);
    // The instance id is new on each run, so only its shape can be checked. The text after its 36
    // characters is compared literally again, beginning with the closing quote.
    EXPECT_TRUE(IsGuidText(entry.substr(open.size(), 36))) << entry.substr(0, 80);
    const std::string rest = std::string(R"(","CatalogItemId":"rookie_attacker","CatalogVersion":"IGI",)") +
                             R"("DisplayName":"Rookie Attacker","ClassName":"Operator","RemainingUses":1,)" +
                             R"("CustomData":{"Loadout":"[\"AR00\",\"PS00\",\"ME01\",\"droneUtility\",\"grappleGun\"]",)" +
                             R"("useableUntil":"638423460000000000"}},)";
    EXPECT_EQ(entry.substr(open.size() + 36, rest.size()), rest);

    const OfflinePlayerAPIData d = FileRecord();
    std::vector<std::string> order;
    for (const auto& e : d.Inventory) order.push_back(e.CatalogItemId);
    std::vector<std::string> want = kOperators;  // one operator per frame, then the weapons, then the cosmetics
    want.insert(want.end(), kWeapons.begin(), kWeapons.end());
    for (const char* c : {"PR0001", "PR0002", "PR0003"}) want.emplace_back(c);
    // Equality of the whole list also shows that each weapon is granted once and that none slips
    // in between the operators, although each operator has assignable weapons of its own.
    EXPECT_EQ(order, want);
    for (const auto& e : d.Inventory) {
        EXPECT_EQ(e.RemainingUses, 1);
        EXPECT_EQ(e.CatalogVersion, e.CatalogItemId.rfind("PR", 0) == 0 ? "IGC" : "IGI");
        const bool isOperator = e.ClassName == "Operator";
        EXPECT_EQ(e.CustomData.count("useableUntil"), isOperator ? 1u : 0u) << e.CatalogItemId;
        if (isOperator) {
            // The expiry is the fixture's time plus one day, stored as decimal text:
            // 638422596000000000 + 864000000000 = 638423460000000000.
            EXPECT_EQ(e.CustomData.at("useableUntil"), std::to_string(kNow + kDay));
        }
    }
    EXPECT_NE(d.Inventory[0].InstanceId, d.Inventory[1].InstanceId);
    // The cached record is the one saved.
    EXPECT_EQ(JsonManager::Serialize(*api->PlayerData()), text);
}

TEST_F(OfflineBackendTest, OnPlayerCreatedOnAnExistingRecordOnlyAddsWhatIsMissing) {
    // The stored player differs from a new one on purpose: one currency of two, two custom keys of
    // three, one operator and one weapon. Each gap must be filled and each value present must
    // survive, except the id.
    OfflinePlayerAPIData existing;
    existing.Id = "SERVICEID";
    existing.DisplayName = "Ana";
    existing.VirtualCurrencyBalances = {{"SC", 5}};
    existing.CustomData = {{"Statistics", "{\"Kills\":\"9\"}"}, {"PlayerAvatar", "PR0002"}};
    InventoryItemAPIData owned;
    owned.InstanceId = "owned-op";
    owned.CatalogItemId = "OP10";
    owned.ClassName = "Operator";
    owned.RemainingUses = 1;
    owned.CustomData = {{"IsPurchased", "True"}};
    InventoryItemAPIData rifle;
    rifle.InstanceId = "owned-rifle";
    rifle.CatalogItemId = "AR00";
    rifle.ClassName = "Weapon";
    rifle.RemainingUses = 1;
    existing.Inventory = {owned, rifle};
    // No backend exists yet, so the test registers the record types itself before serialising. The
    // file has to be in place before the component first reads the player's record.
    RegisterBackendRecords();
    WriteFile(MirrorFile(), JsonManager::Serialize(existing));

    OfflineNetworkAPI* api = Make();
    ASSERT_TRUE(Initialize(api));
    const Reply reply = Execute(api, "OnPlayerCreated");
    // OP10 is already owned, yet the count stays at nine: an operator that is skipped still takes
    // its frame.
    EXPECT_EQ(reply.frames, 3 + int(kOperators.size()));

    const OfflinePlayerAPIData d = FileRecord();
    // The id is the one field that is replaced; SERVICEID gives way to the device's own id.
    EXPECT_EQ(d.Id, "0F1A2B3C4D5E6F70");
    EXPECT_EQ(d.DisplayName, "Ana");
    // SC keeps its 5 instead of rising to 1000, and the missing SG is added with its starting
    // amount.
    EXPECT_EQ(d.VirtualCurrencyBalances, (std::map<std::string, int32_t>{{"SC", 5}, {"SG", 100}}));
    EXPECT_EQ(d.CustomData.at("Statistics"), "{\"Kills\":\"9\"}");
    EXPECT_EQ(d.CustomData.at("PlayerAvatar"), "PR0002");
    EXPECT_EQ(d.CustomData.at("PlayerBanner"), "PR0003");
    // The owned operator is not granted again and keeps its data; every weapon is granted again.
    EXPECT_EQ(CountOf(d, "OP10"), 1);
    EXPECT_EQ(EntryOf(d, "OP10")->CustomData, (std::map<std::string, std::string>{{"IsPurchased", "True"}}));
    for (const std::string& op : kOperators) EXPECT_EQ(CountOf(d, op), 1) << op;
    EXPECT_EQ(CountOf(d, "AR00"), 2);
    for (const std::string& w : kWeapons)
        if (w != "AR00") {
            EXPECT_EQ(CountOf(d, w), 1) << w;
        }
    // The 2 entries already held, 5 operators, 15 weapons and 3 cosmetics make 25. AR00 is not
    // subtracted, because weapons are granted without asking whether they are held.
    EXPECT_EQ(d.Inventory.size(), 2 + (kOperators.size() - 1) + kWeapons.size() + 3);
}

// The mirror writes of one operation, counted where each write's synced temporary file is
// complete (every write syncs the file and its folder once).
class MirrorWriteCount {
public:
    // The hook captures this, so the counter must stay where it was constructed, and it should be
    // created after any write that is not meant to count.
    MirrorWriteCount() { NetworkAPI::SetBeforeReplaceHookForTests([this] { ++writes; }); }
    // Clearing the hook keeps a later save from calling into a counter that no longer exists.
    ~MirrorWriteCount() { NetworkAPI::SetBeforeReplaceHookForTests({}); }
    int writes = 0;
};

TEST_F(OfflineBackendTest, OnPlayerCreatedWritesTheMirrorOnceWhenThePlayerIsComplete) {
    OfflineNetworkAPI* api = Make();
    ASSERT_TRUE(Initialize(api));
    ASSERT_TRUE(api->PlayerData());  // the empty record's file is written on first use
    MirrorWriteCount count;
    const Reply reply = Execute(api, "OnPlayerCreated");
    EXPECT_EQ(reply.frames, 3 + int(kOperators.size()));
    // The grants are spread over nine frames but saved together at the end; a save per grant would
    // show up here as a higher count.
    EXPECT_EQ(count.writes, 1);
    // The one write holds the whole new player.
    const OfflinePlayerAPIData d = FileRecord();
    EXPECT_EQ(d.Id, "0F1A2B3C4D5E6F70");
    EXPECT_EQ(d.Inventory.size(), kOperators.size() + kWeapons.size() + 3);
    EXPECT_EQ(EntryOf(d, "OP10")->CustomData.count("Loadout"), 1u);

    // The plain operations and a single grant write once each.
    count.writes = 0;
    UpdateUserTitleDisplayNameRequest name;
    name.DisplayName = "Ana";
    api->ChangeTitleUsername(name, nullptr, nullptr);
    EXPECT_EQ(count.writes, 1);
    // Only the cached inventory is emptied, so OP10 counts as not owned and can be granted again.
    // The grant brings its assignable weapons along, and the single write has to cover them all.
    api->PlayerData()->Inventory.clear();
    count.writes = 0;
    EXPECT_TRUE(api->GrantOperatorToInventory("OP10", false));
    EXPECT_EQ(count.writes, 1);
    EXPECT_EQ(EntryOf(FileRecord(), "OP10")->CustomData.count("useableUntil"), 1u);
    // A grant of nothing writes nothing.
    count.writes = 0;
    // The operator is owned now, so the call returns false and must leave the file alone.
    EXPECT_FALSE(api->GrantOperatorToInventory("OP10", false));
    EXPECT_EQ(count.writes, 0);
}

TEST_F(OfflineBackendTest, ANewPlayerStoppedHalfWayIsWrittenWhenTheBackendGoes) {
    OfflineNetworkAPI* api = Make();
    ASSERT_TRUE(Initialize(api));
    ASSERT_TRUE(api->PlayerData());
    MirrorWriteCount count;
    bool got = false;
    ExecuteFunctionRequest request;
    request.FunctionName = "OnPlayerCreated";
    api->ExecuteFunction(request, [&](const ExecuteFunctionResult&) { got = true; }, nullptr);
    // Three frames are too few for the nine the function needs, so the component is destroyed with
    // grants held in memory and nothing saved.
    Frames(3);  // the player's set-up and the first operators
    ASSERT_FALSE(got);
    EXPECT_EQ(count.writes, 0);
    engine::Destroy(&api->gameObject());
    Frames(1);
    EXPECT_FALSE(got);
    // Destroying the component has to flush the unsaved record, once, without calling the reply
    // callback. Without that flush the currencies and the operators granted so far would be lost.
    EXPECT_EQ(count.writes, 1);
    const OfflinePlayerAPIData d = FileRecord();
    EXPECT_EQ(d.Id, "0F1A2B3C4D5E6F70");
    EXPECT_EQ(d.VirtualCurrencyBalances.at("SC"), 1000);
    EXPECT_EQ(CountOf(d, "rookie_attacker"), 1);
}

// ---------------------------------------------------------------- catalogue failures and threads

class OfflineCatalogueFiles : public OfflineBackendTest {
protected:
    void SetUp() override {
        OfflineBackendTest::SetUp();
        // Must follow the base set-up, which sets the root to the authored assets; in the other
        // order the test's own files would not be found.
        engine::Assets::SetRoot(dataDir().string());
    }
    // Maps the two catalogue addresses to file names under the data folder. The files need not
    // exist, which is how a missing catalogue is simulated. The reload is needed because the
    // manifest is written after the root was set.
    void Manifest(const std::string& igiFile, const std::string& igcFile) {
        WriteFile(dataDir() / "manifest.json",
                  std::string(R"({"assets":{")") + OfflineNetworkAPI::kIGIAddress + R"(":{"file":")" + igiFile +
                      R"(","type":"text"},")" + OfflineNetworkAPI::kIGCAddress + R"(":{"file":")" + igcFile +
                      R"(","type":"text"}}})");
        engine::Assets::ReloadManifest();
    }
};

TEST_F(OfflineCatalogueFiles, ACatalogueThatFailsToLoadOrParseCountsAsEmpty) {
    Manifest("IGI.json", "IGC.json");
    WriteFile(dataDir() / "IGI.json", "this is not a catalogue");
    // IGC.json is missing.
    OfflineNetworkAPI* api = Make();
    ASSERT_TRUE(Initialize(api));
    EXPECT_TRUE(api->catalogItems.empty());
    // Two different failures, each logged once: the file that exists but does not parse names its
    // address here, and the absent one gives the message below. Neither stops Initialize from
    // completing.
    EXPECT_EQ(log.CountSubstring("(OfflineNetworkAPI) The catalogue " + std::string(OfflineNetworkAPI::kIGIAddress) +
                                 " could not be read"),
              1);
    EXPECT_EQ(log.CountSubstring("Couldnt pull in text for settings "), 1);

    // With no operator the new player's reply comes after three frames.
    const Reply reply = Execute(api, "OnPlayerCreated");
    EXPECT_EQ(reply.frames, 3);
    // The cosmetics come from the catalogue too, so an empty one leaves the inventory empty, while
    // the starting currencies do not depend on it.
    EXPECT_TRUE(FileRecord().Inventory.empty());
    EXPECT_EQ(FileRecord().VirtualCurrencyBalances.at("SC"), 1000);
}

TEST_F(OfflineCatalogueFiles, TheWorkerParseRunsWhileTheMainThreadUsesJsonManager) {
    // A large catalogue, so that its parse spans frames.
    std::string igi = R"({"CatalogVersion":"IGI","Catalog":[)";
    const int kItems = 4000;
    for (int i = 0; i < kItems; ++i) {
        if (i) igi += ',';
        igi += R"({"ItemId":"W)" + std::to_string(i) +
               R"(","ItemClass":"Weapon","CatalogVersion":"IGI","DisplayName":"Weapon","Tags":["Primary","Rare"],)"
               R"("VirtualCurrencyPrices":{"SC":100,"SG":10},"CustomData":"{\"attachmentIDs\":[\"SC01\"],\"isInProduction\":true}"})";
    }
    igi += "]}";
    Manifest("IGI.json", "IGC.json");
    WriteFile(dataDir() / "IGI.json", igi);
    WriteFile(dataDir() / "IGC.json", R"({"CatalogVersion":"IGC","Catalog":[]})");

    OfflineNetworkAPI* api = Make();
    bool done = false;
    api->StartRoutine(api->Initialize([&done] { done = true; }));
    // Called while the worker may already be parsing, so registration on the main thread is part
    // of the overlap under test.
    RegisterBackendRecords();
    int framesWhileParsing = 0;
    // A real clock is needed for the limit, as the fixture's time stands still and the worker runs
    // in real time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < end) {
        // Main-thread JSON work in every frame of the parse.
        WeaponInvData w;
        w.weaponID = "AR00";
        w.assignedAttachments["OP10"] = {"SK001"};
        const std::string text = JsonManager::Serialize(w);
        const auto back = JsonManager::Deserialize<WeaponInvData>(text);
        ASSERT_EQ(back.assignedAttachments.at("OP10"), std::vector<std::string>{"SK001"});
        ++framesWhileParsing;
        Frames(1);
    }
    ASSERT_TRUE(done);
    // Guards the test itself: if the parse ended within one frame, the two threads would hardly
    // have overlapped and the checks above would prove little.
    EXPECT_GT(framesWhileParsing, 1);
    ASSERT_EQ(api->catalogItems.size(), size_t(kItems));
    EXPECT_EQ(api->catalogItems.back().ItemId, "W3999");
    EXPECT_EQ(api->catalogItems[7].VirtualCurrencyPrices.at("SG"), 10u);
    // CustomData is JSON held as text inside the JSON, so this second parse shows that the escaped
    // quotes came through the worker intact.
    EXPECT_TRUE(CustomDataModifiers::GetCatalogCustomData<WeaponCustomData>(api->catalogItems[7]).isInProduction);
    EXPECT_EQ(log.CountSubstring("could not be read"), 0);
}

// ---------------------------------------------------------------- plain operations and grants

TEST_F(OfflineBackendTest, PlainOperationsAnswerAtOnceFromTheRecord) {
    OfflineNetworkAPI* api = Make();
    int answers = 0;
    auto noError = [](const PlayFabError&) { ADD_FAILURE() << "error callback"; };
    api->GetFriendsList({}, [&](const GetFriendsListResult& r) {
        ++answers;
        EXPECT_TRUE(r.Friends.empty());
    }, noError);
    api->GetUserReadOnlyData({}, [&](const GetUserDataResult& r) {
        ++answers;
        EXPECT_TRUE(r.Data.empty());
    }, noError);

    UpdateUserTitleDisplayNameRequest name;
    name.DisplayName = "  any name, unchecked ";
    api->ChangeTitleUsername(name, [&](const UpdateUserTitleDisplayNameResult&) { ++answers; }, noError);
    EXPECT_EQ(FileRecord().DisplayName, "  any name, unchecked ");

    UpdateUserDataRequest data;
    data.Data = {{"ToS20242708", "true"}};
    api->UpdateUserData(data, [&](const UpdateUserDataResult&) { ++answers; }, noError);
    // The second update repeats one key with another value. The stored "true" wins and only
    // TutorialPlayed is added, so user data is write-once per key.
    data.Data = {{"ToS20242708", "false"}, {"TutorialPlayed", "true"}};
    api->UpdateUserData(data, [&](const UpdateUserDataResult&) { ++answers; }, noError);
    EXPECT_EQ(FileRecord().CustomData,
              (std::map<std::string, std::string>{{"ToS20242708", "true"}, {"TutorialPlayed", "true"}}));

    // Changed in the cached record only and not saved, so the answers below show that reads come
    // from memory and not from the file.
    api->PlayerData()->Id = "ABC";
    api->PlayerData()->VirtualCurrencyBalances["SC"] = 7;
    api->GetPlayerCombinedInfo(
        {},
        [&](const GetPlayerCombinedInfoResult& r) {
            ++answers;
            EXPECT_EQ(r.PlayFabId, "");
            ASSERT_TRUE(r.InfoResultPayload.PlayerProfile);
            EXPECT_EQ(r.InfoResultPayload.PlayerProfile->PlayerId, "ABC");
            EXPECT_EQ(r.InfoResultPayload.PlayerProfile->DisplayName, "  any name, unchecked ");
            EXPECT_EQ(r.InfoResultPayload.UserVirtualCurrency.at("SC"), 7);
            EXPECT_EQ(r.InfoResultPayload.UserData.at("TutorialPlayed").Value, "true");
            EXPECT_FALSE(r.InfoResultPayload.AccountInfo);
            EXPECT_TRUE(r.InfoResultPayload.UserInventory.empty());
        },
        noError);
    api->GetUserReadOnlyData(
        {}, [&](const GetUserDataResult& r) {
            ++answers;
            EXPECT_EQ(r.Data.at("ToS20242708").Value, "true");
        }, noError);
    // One answer for each of the seven calls above; a callback that was dropped or called twice
    // would change the sum.
    EXPECT_EQ(answers, 7);

    // A name the device does not answer: at once, without a function result.
    const Reply unknown = Execute(api, "PurchaseItem");
    EXPECT_EQ(unknown.frames, 0);
    EXPECT_FALSE(unknown.result.FunctionResult);
}

TEST_F(OfflineBackendTest, GrantsStackAndSkipAndOperatorsComeWithTheirLoadout) {
    OfflineNetworkAPI* api = Make();
    // Filled by hand in place of Initialize, which keeps the test independent of the authored
    // files.
    api->catalogItems = {
        Catalogued("OPX", "Operator", "IGI", R"({"StandardLoadout":["AR00"],"WeaponsAssignable":["AR00","PS00"]})"),
        Catalogued("AR00", "Weapon", "IGI"),
        Catalogued("PS00", "Weapon", "IGI"),
        Catalogued("BOOST", "Weapon", "IGI", "", true),
        Catalogued("PR0001", "cosmetic", "IGC"),
    };
    // Unknown ids and ids of another version are skipped; a stackable item gains a use.
    auto granted = api->GrantItemsToInventory("IGI", {"BOOST", "nope", "PR0001", "BOOST"});
    ASSERT_EQ(granted.size(), 1u);
    EXPECT_EQ(FileRecord().Inventory.size(), 1u);
    EXPECT_EQ(FileRecord().Inventory[0].RemainingUses, 2);
    EXPECT_TRUE(api->GrantItemsToInventory("IGI", {}).empty());

    // One held id is enough for true, so the unknown "x" does no harm; an empty list gives false.
    EXPECT_TRUE(OfflineNetworkAPI::HasUserItemsInInventory(api->PlayerData()->Inventory, {"x", "BOOST"}));
    EXPECT_FALSE(OfflineNetworkAPI::HasUserItemsInInventory(api->PlayerData()->Inventory, {}));

    EXPECT_FALSE(api->GrantOperatorToInventory("unknown", false));
    EXPECT_FALSE(api->GrantOperatorToInventory("AR00", false));  // not an operator
    // Granted beforehand so that OPX, which may carry AR00 and PS00, adds just the weapon that is
    // lacking.
    api->GrantItemsToInventory("IGI", {"PS00"});
    ASSERT_TRUE(api->GrantOperatorToInventory("OPX", false));
    EXPECT_FALSE(api->GrantOperatorToInventory("OPX", false));  // owned
    const OfflinePlayerAPIData d = FileRecord();
    EXPECT_EQ(CountOf(d, "AR00"), 1);  // the assignable weapon not held yet
    EXPECT_EQ(CountOf(d, "PS00"), 1);  // held: not granted again
    const InventoryItemAPIData* op = EntryOf(d, "OPX");
    ASSERT_TRUE(op);
    EXPECT_EQ(op->CustomData, (std::map<std::string, std::string>{{"Loadout", R"(["AR00"])"},
                                                                  {"useableUntil", std::to_string(kNow + kDay)}}));
    // Custom data only gains keys it does not have.
    api->UpdateUserInventoryItemCustomData(op->InstanceId, {{"Loadout", "[]"}, {"IsPurchased", "True"}});
    EXPECT_EQ(EntryOf(FileRecord(), "OPX")->CustomData.at("Loadout"), R"(["AR00"])");
    EXPECT_EQ(EntryOf(FileRecord(), "OPX")->CustomData.at("IsPurchased"), "True");
}

TEST_F(OfflineBackendTest, AMirrorThatCannotBeWrittenIsReportedNotAnsweredAsSuccess) {
    OfflineNetworkAPI* api = Make();
    // The first use writes the file successfully; the obstacle is placed afterwards, so it is the
    // later saves that fail.
    ASSERT_TRUE(api->PlayerData());
    // The temporary file's place is taken by a folder, so every save fails.
    std::filesystem::create_directories(MirrorFile().string() + ".tmp");
    int successes = 0;
    std::vector<std::string> errors;
    auto onError = [&](const PlayFabError& e) { errors.push_back(e.ErrorMessage); };
    UpdateUserTitleDisplayNameRequest name;
    name.DisplayName = "Ana";
    api->ChangeTitleUsername(name, [&](const UpdateUserTitleDisplayNameResult&) { ++successes; }, onError);
    // An update with no data still attempts a save, which is why it reports an error as well.
    api->UpdateUserData({}, [&](const UpdateUserDataResult&) { ++successes; }, onError);
    EXPECT_EQ(successes, 0);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("Couldnt save playerdata"), std::string::npos) << errors[0];

    // The new player's function ends with the save's error in its reply.
    bool got = false;
    ExecuteFunctionResult result;
    ExecuteFunctionRequest request;
    request.FunctionName = "OnPlayerCreated";
    // The result is assigned before the flag, and the save's error is expected through this
    // success callback, inside the function result, not through onError.
    api->ExecuteFunction(request, [&](const ExecuteFunctionResult& r) { result = r, got = true; }, onError);
    RunFramesUntil(got);
    ASSERT_TRUE(got);
    ASSERT_TRUE(result.FunctionResult);
    Result<EmptyResponse>::Register();
    EXPECT_NE(JsonManager::Deserialize<Result<EmptyResponse>>(*result.FunctionResult).error.find("Couldnt save playerdata"),
              std::string::npos);
}

TEST_F(OfflineBackendTest, WhenThePlayerRecordCannotBeWrittenEveryOperationAnswersWithTheSaveError) {
    // A first start where the mirror folder exists but the player's record cannot be written
    // (its temporary file's name is taken by a folder). A data folder that cannot be made at
    // all keeps the records in memory instead
    // (MirrorStoreTest.AFolderThatCannotBeMadeKeepsTheRecordsInMemory).
    std::filesystem::create_directories(dataDir() / "Offline" / "playerdata.json.tmp");
    // Each operation on a fresh backend: the plain operations that save answer through their
    // error callback, the cloud functions in their reply (reads answer from the record held).
    using Operation = std::function<void(OfflineNetworkAPI*, int&, std::vector<std::string>&)>;
    // The lambdas capture nothing and receive the counters as arguments, so one table can serve a
    // new backend and new counters in each pass.
    const std::vector<std::pair<const char*, Operation>> operations = {
        {"UpdateUserData", [](OfflineNetworkAPI* api, int& ok, std::vector<std::string>& errors) {
             api->UpdateUserData({}, [&](const UpdateUserDataResult&) { ++ok; },
                                 [&](const PlayFabError& e) { errors.push_back(e.ErrorMessage); });
         }},
        {"ChangeTitleUsername", [](OfflineNetworkAPI* api, int& ok, std::vector<std::string>& errors) {
             UpdateUserTitleDisplayNameRequest name;
             name.DisplayName = "Ana";
             api->ChangeTitleUsername(name, [&](const UpdateUserTitleDisplayNameResult&) { ++ok; },
                                      [&](const PlayFabError& e) { errors.push_back(e.ErrorMessage); });
         }},
    };
    for (const auto& [label, operation] : operations) {
        SCOPED_TRACE(label);
        OfflineNetworkAPI* api = Make();
        int successes = 0;
        std::vector<std::string> errors;
        operation(api, successes, errors);
        EXPECT_EQ(successes, 0);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("Couldnt save playerdata"), std::string::npos) << errors[0];
        // Removed at once, so the next pass does not run beside the previous backend.
        engine::DestroyImmediate(&api->gameObject());
    }

    // The cloud functions answer: one that saves carries the save's error in its reply, the
    // reads answer from the record held (the waiting window never stays up).
    for (const char* function : {"OnPlayerCreated", "GetPlayerInventory", "OnPlayerLoggedIn"}) {
        SCOPED_TRACE(function);
        OfflineNetworkAPI* api = Make();
        bool got = false;
        ExecuteFunctionResult result;
        ExecuteFunctionRequest request;
        request.FunctionName = function;
        api->ExecuteFunction(request, [&](const ExecuteFunctionResult& r) { result = r, got = true; },
                             [](const PlayFabError&) {});
        RunFramesUntil(got);
        ASSERT_TRUE(got);
        ASSERT_TRUE(result.FunctionResult);
        // Only this function's reply is searched for the save error; for the other two it is
        // enough that a function result arrives.
        if (std::string(function) == "OnPlayerCreated") {
            Result<EmptyResponse>::Register();
            EXPECT_NE(JsonManager::Deserialize<Result<EmptyResponse>>(*result.FunctionResult).error.find("Couldnt save playerdata"),
                      std::string::npos)
                << *result.FunctionResult;
        }
        engine::DestroyImmediate(&api->gameObject());
    }
}

TEST_F(OfflineBackendTest, EnteringTheGameStoresTheOfflineSignInMarker) {
    OfflineNetworkAPI* api = Make();
    api->StartRoutine(api->OnEnteringGame());
    // No frame is run after StartRoutine, so the marker must be stored in the routine's first
    // step. The text is compared exactly, key order included.
    EXPECT_EQ(engine::PlayerPrefs::GetString("AuthenticationOffline"),
              R"({"signInPlatform":2147483647,"identifier":"Offline"})");
    // Shows that the preferences were written to disk and not merely set in memory.
    EXPECT_TRUE(std::filesystem::exists(dataDir() / engine::PlayerPrefs::kFileName));
}

}  // namespace
