// The player's item data: the full load and its steps against a backend that answers each
// cloud function from a table, the joins onto the item assets, and saving an equip choice.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backend/combined_info_parts.hpp"
#include "backend/item_database.hpp"
#include "backend/item_database_manager.hpp"
#include "backend/network_api_manager.hpp"
#include "support/recording_popup_windows.hpp"
#include "engine/routine.hpp"
#include "support/engine_fixture.hpp"

using namespace quelmark;
using namespace quelmark::backend;
using engine::LogType;

namespace {

// Answers every function call from the table (a name without entry: a reply without function
// result) one frame later.
class TableAPI : public NetworkAPI {
public:
    // Keyed by function name, with the raw JSON text of the function result as value. A test
    // erases an entry to make that one step fail.
    std::map<std::string, std::string> replies;
    // In the order of sending. A request is recorded before its reply is looked up, so failing
    // functions appear too.
    std::vector<ExecuteFunctionRequest> calls;

    engine::Routine Initialize(std::function<void()> onComplete) override {
        if (onComplete) onComplete();
        co_return;
    }
    engine::Routine OnEnteringGame() override { co_return; }
    // Like the other empty overrides here, this drops both callbacks, so code that waits for an
    // answer from it would not get one.
    void GetFriendsList(const GetFriendsListRequest&, SuccessCallback<GetFriendsListResult>,
                        ErrorCallback) override {}
    void ChangeTitleUsername(const UpdateUserTitleDisplayNameRequest&,
                             SuccessCallback<UpdateUserTitleDisplayNameResult>, ErrorCallback) override {}
    // The error callback is never used: a missing entry still arrives through success, only
    // without a FunctionResult, and the failure arises when the caller tries to parse it. The
    // reply is fixed at the time of the call, so changing the table afterwards does not alter an
    // answer under way.
    void ExecuteFunction(const ExecuteFunctionRequest& request,
                         SuccessCallback<ExecuteFunctionResult> success, ErrorCallback) override {
        calls.push_back(request);
        ExecuteFunctionResult r;
        r.FunctionName = request.FunctionName;
        if (auto it = replies.find(request.FunctionName); it != replies.end()) r.FunctionResult = it->second;
        StartRoutine(Answer(std::move(r), std::move(success)));
    }
    std::vector<GetPlayerCombinedInfoRequest> combinedRequests;
    // Unlike ExecuteFunction this answers within the call, which is why the sync tests can assert
    // directly after it without running a frame.
    void GetPlayerCombinedInfo(const GetPlayerCombinedInfoRequest& request,
                               SuccessCallback<GetPlayerCombinedInfoResult> success, ErrorCallback) override {
        combinedRequests.push_back(request);
        GetPlayerCombinedInfoResult r;
        r.PlayFabId = "P-SYNCED";
        PlayerProfileModel profile;
        profile.DisplayName = "Ada";
        r.InfoResultPayload.PlayerProfile = profile;
        // Only "SG" is given. The sync test finds it as playerStormGold "120", and expects "0" for
        // playerStormCredits, which has no amount here.
        r.InfoResultPayload.UserVirtualCurrency = {{"SG", 120}};
        if (success) success(r);
    }
    void UpdateUserData(const UpdateUserDataRequest&, SuccessCallback<UpdateUserDataResult>,
                        ErrorCallback) override {}
    void GetUserReadOnlyData(const GetUserDataRequest&, SuccessCallback<GetUserDataResult>,
                             ErrorCallback) override {}

    // Keeps order and repeats, so comparing with a list also catches a step that ran twice or too
    // early.
    std::vector<std::string> CalledNames() const {
        std::vector<std::string> names;
        for (const auto& c : calls) names.push_back(c.FunctionName);
        return names;
    }

private:
    // Takes its parameters by value, because the coroutine resumes a frame later, when the locals
    // of ExecuteFunction are gone. Its frame owns the result and the callback until then.
    static engine::Routine Answer(ExecuteFunctionResult r, SuccessCallback<ExecuteFunctionResult> success) {
        co_await engine::NextFrame{};
        if (success) success(r);
    }
};

// The payload is inserted as it is and has to be valid JSON already: "[]" becomes
// {"success":[],"error":""}.
std::string Ok(const std::string& payload) {
    return R"({"success":)" + payload + R"(,"error":""})";
}

// Builds an item in memory with no asset file behind it; the id doubles as its name.
template <class T>
std::shared_ptr<T> Item(const std::string& id) {
    auto item = std::make_shared<T>();
    item->SetItemId(id);
    item->name = id;
    return item;
}

class ItemDatabaseLoadTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Called for its effect, not its result: the recording windows should be in place before
        // the code under test opens one.
        testing_support::RecordingPopupWindows::instance();
        NetworkAPIManager* facade = NetworkAPIManager::instance();
        ASSERT_TRUE(facade);
        api = facade->Initialize<TableAPI>(nullptr);
        db = std::make_shared<ItemDatabase>();
        // The assets and the replies below overlap only in part. OP20 has an asset but no
        // inventory entry, while OP99 and PS99 are known to the backend but have no asset, so the
        // joins meet a gap on either side.
        for (const char* id : {"OP10", "OP11", "OP20"})
            db->operatorClientDatabase.push_back(Item<OperatorObject>(id));
        for (const char* id : {"AR00", "AR07"}) db->weaponClientDatabase.push_back(Item<WeaponObject>(id));
        // The scope and the skin are kept as members because the tests look them up in the caches
        // by pointer.
        scope = Item<Scope>("SC01");
        db->attachmentClientDatabase = {scope, Item<Scope>("SC02")};
        skin = Item<SkinObject>("SK001");
        db->cosmeticClientDatabase = {skin};
        ItemDatabaseManager* manager = ItemDatabaseManager::instance();
        ASSERT_TRUE(manager);
        manager->SetDatabase(db);
        // AR07 comes last in the weapon reply although the tests expect it first, so the
        // reordering is visible. SC01 lists no weapon but is listed by AR00, and SC02 is the
        // reverse, which shows whose list decides.
        api->replies = {
            {"GetPlayerInventory", Ok(R"({"operators":[
                {"operatorID":"OP99","inProduction":true},
                {"operatorID":"OP11","inProduction":false},
                {"operatorID":"OP10","inProduction":true,"isUnlocked":true,"operatorType":1,
                 "weaponsAssignable":[{"weaponID":"AR07","assignedAttachments":{}}]}],
                "inventory":[],"tickets":[]})")},
            {"GetPlayerWeaponInfo", Ok(R"([
                {"weaponID":"AR00","assignableOperators":["OP10"],"assignableAttachments":["SC01"]},
                {"weaponID":"PS99","assignableOperators":["OP10"]},
                {"weaponID":"AR07","assignableOperators":["OP10","OP11"],"assignableAttachments":[],
                 "assignedAttachments":{"OP10":["SK001"]}}])")},
            {"GetPlayerCosmeticsInfo",
             Ok(R"([{"cosmeticID":"SK001","isUnlocked":true,"assignableWeapons":["AR07"]}])")},
            {"GetPlayerAttachmentsInfo", Ok(R"([{"attachmentID":"SC01","assignableWeapons":[]},
                                              {"attachmentID":"SC02","assignableWeapons":["AR00"]}])")},
            {"GetPlayerMissions", Ok("[]")},
            {"GetActiveLevelProfile", Ok(R"({"id":"L1","maxLevel":50,"levels":[]})")},
            {"GetPlayerStatistics", Ok(R"({"statistics":{"Kills":"3"}})")},
            {"GetCurrentRankSeason",
             Ok(R"({"status":1,"season":{"seasonId":"S1","name":"Season One","isActive":true}})")},
            {"GetEventsForPlayer", Ok("[]")},
            {"GetPlayerRank", Ok(R"({"playerId":"P1","rankTier":2})")},
            {"SaveAttachment", Ok("{}")},
        };
        // Some tests count errors exactly, so messages from the set-up must not remain.
        log.Clear();
    }

    // The flag is taken by reference and read again before each frame, so a callback can end the
    // loop. Running out of frames is not reported, so the caller has to check the flag afterwards.
    void RunUntil(const bool& flag, int maxFrames = 2000) {
        for (int i = 0; i < maxFrames && !flag; ++i) Frames(1);
    }
    // Returns false when success is not reported within the frame limit. No error callback is
    // passed, so tests of failing steps look at the log instead.
    bool LoadLoadout() {
        bool done = false;
        db->GetPlayerLoadoutFromServer([&done] { done = true; }, nullptr);
        RunUntil(done);
        return done;
    }

    // A plain pointer: the fixture talks to the backend but does not delete it.
    TableAPI* api = nullptr;
    std::shared_ptr<ItemDatabase> db;
    std::shared_ptr<Scope> scope;
    std::shared_ptr<SkinObject> skin;
};

TEST_F(ItemDatabaseLoadTest, TheLoadoutJoinsOwnedItemsOntoTheAssets) {
    ASSERT_TRUE(LoadLoadout());
    // Without an inventory the step asked for it first.
    EXPECT_EQ(api->CalledNames(),
              (std::vector<std::string>{"GetPlayerWeaponInfo", "GetPlayerCosmeticsInfo",
                                        "GetPlayerAttachmentsInfo", "GetPlayerInventory"}));
    // The list keeps PS99, which has no asset; only the join drops it. AR07 moves to the front and
    // the others keep their order: AR00, PS99, AR07 becomes AR07, AR00, PS99.
    ASSERT_EQ(db->weaponInventoryData.size(), 3u);
    EXPECT_EQ(db->weaponInventoryData[0].weaponID, "AR07");
    EXPECT_EQ(db->weaponInventoryData[1].weaponID, "AR00");
    EXPECT_EQ(db->weaponInventoryData[2].weaponID, "PS99");

    // Operators: owned and in production only.
    ASSERT_EQ(db->cachedOperatorClientServerData.size(), 1u);
    std::shared_ptr<OperatorObject> op = db->GetOperatorFromID("OP10");
    ASSERT_TRUE(op);
    EXPECT_FALSE(db->GetOperatorFromID("OP11"));
    // Two different reasons give the same message: OP11 is owned but not in production, OP20 is
    // missing from the inventory.
    EXPECT_TRUE(log.Contains("Operator is null or not in production: OP11"));
    EXPECT_TRUE(log.Contains("Operator is null or not in production: OP20"));

    // Weapons: the known ones, "AR07" first; the unknown one skipped with its warning.
    std::vector<std::string> weapons;
    for (const auto& [id, w] : db->cachedWeaponClientServerData) weapons.push_back(id);
    EXPECT_EQ(weapons, (std::vector<std::string>{"AR07", "AR00"}));
    EXPECT_TRUE(log.Contains("Weapon doesn't exists in the client database"));

    // Attachments through the weapon's list (SC02 is owned but not listed by AR00), cosmetics
    // through the cosmetic's list of weapons (AR07 does not list the skin).
    std::shared_ptr<WeaponObject> ar00 = db->GetWeaponByID("AR00");
    std::shared_ptr<WeaponObject> ar07 = db->GetWeaponByID("AR07");
    ASSERT_EQ(ar00->weaponsAssignedAttachmentDataCache.size(), 1u);
    // The lookup uses the asset's own pointer, so the cache must refer to the object in the client
    // database and not to a copy.
    EXPECT_TRUE(ar00->weaponsAssignedAttachmentDataCache.Contains(scope.get()));
    ASSERT_EQ(ar07->weaponsAssignedAttachmentDataCache.size(), 1u);
    EXPECT_TRUE(ar07->weaponsAssignedAttachmentDataCache.Contains(skin.get()));
    std::vector<std::string> attachments;
    for (const auto& [id, a] : db->cachedAttachmentClientServerData) attachments.push_back(id);
    // The order follows the weapons: AR07 is joined first and brings the skin, then AR00 brings
    // the scope. SC02 comes in through no weapon and stays out.
    EXPECT_EQ(attachments, (std::vector<std::string>{"SK001", "SC01"}));

    // The operator's weapons: the inventory's AR07 entry replaced, AR00 appended.
    ASSERT_EQ(op->operatorServerData->weaponsAssignable.size(), 2u);
    EXPECT_EQ(op->operatorServerData->weaponsAssignable[0].weaponID, "AR07");
    // The inventory gave AR07 with empty assignedAttachments, so finding SK001 here proves that
    // the weapon record took the entry's place.
    EXPECT_EQ(op->operatorServerData->weaponsAssignable[0].assignedAttachments.at("OP10"),
              (std::vector<std::string>{"SK001"}));
    EXPECT_EQ(op->operatorServerData->weaponsAssignable[1].weaponID, "AR00");
    EXPECT_EQ(op->operatorsAssignedWeaponsDataCache.size(), 2u);
}

TEST_F(ItemDatabaseLoadTest, AFailingWeaponListIsNotFatal) {
    // The function is still called, but its reply now has no result to parse.
    api->replies.erase("GetPlayerWeaponInfo");
    ASSERT_TRUE(LoadLoadout());
    EXPECT_TRUE(
        log.Contains("(ItemDatabase - GetPlayerLoadoutDataRoutine) GetPlayerWeaponInfo failed (non-fatal): "
                     "(GetPlayerWeaponInfo) Couldnt parse FunctionResult"));
    EXPECT_TRUE(db->weaponInventoryData.empty());
    EXPECT_TRUE(db->cachedWeaponClientServerData.empty());
    ASSERT_TRUE(db->GetOperatorFromID("OP10"));
    EXPECT_EQ(db->GetOperatorFromID("OP10")->operatorServerData->weaponsAssignable.size(),
              1u);  // as the inventory has it
    // The inventory still names AR07, so the server data has one entry, but without a joined
    // weapon there is no object to put in the operator's cache.
    EXPECT_EQ(db->GetOperatorFromID("OP10")->operatorsAssignedWeaponsDataCache.size(), 0u);
}

TEST_F(ItemDatabaseLoadTest, TheFullLoadGoesOnAfterAFailingStepAndSucceedsWithTheRank) {
    api->replies.erase("GetPlayerMissions");
    NetworkAPIManager::instance()->playerID = "P-SIGNED-IN";
    int successes = 0;
    std::vector<std::string> errors;
    // Both callbacks can fire in one load: the error one for a failing step, and the success one
    // once the rank has arrived.
    db->GetDataFromServer([&successes] { ++successes; },
                          [&errors](const std::string& e) { errors.push_back(e); });
    for (int i = 0; i < 600 && successes == 0; ++i) Frames(1);
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(errors, (std::vector<std::string>{"(GetPlayerMissions) Couldnt parse FunctionResult"}));
    EXPECT_TRUE(log.Contains("String Error: (GetPlayerMissions) Couldnt parse FunctionResult"));
    // The inventory is loaded first here, so the loadout step does not ask for it again; in the
    // loadout test it had to, as its fourth call.
    EXPECT_EQ(api->CalledNames(),
              (std::vector<std::string>{"GetPlayerInventory", "GetPlayerWeaponInfo", "GetPlayerCosmeticsInfo",
                                        "GetPlayerAttachmentsInfo", "GetPlayerMissions",
                                        "GetActiveLevelProfile", "GetPlayerStatistics",
                                        "GetCurrentRankSeason", "GetEventsForPlayer", "GetPlayerRank"}));
    // Before any sync the rank is asked for with the signed-in backend id.
    EXPECT_EQ(api->calls.back().FunctionParameter.ToJson(), R"({"playerId":"P-SIGNED-IN"})");
    ASSERT_TRUE(db->playerRankDataCache);
    EXPECT_EQ(db->playerRankDataCache->rankTier, 2);
    EXPECT_TRUE(log.Contains("(ItemDatabase) OnPlayerRankDataSuccess: 2"));
    // The season reply carries status 1, which the log shows by name as Active.
    EXPECT_TRUE(log.Contains("(ItemDatabase) OnRankSeasonDataSuccess: status=Active, seasonName=Season One"));
    EXPECT_EQ(db->playerStatistics, (std::map<std::string, std::string>{{"Kills", "3"}}));
    ASSERT_TRUE(db->levelProfile);
    EXPECT_EQ(db->levelProfile->maxLevel, 50);
    EXPECT_TRUE(db->IsRankedAvailable());
}

TEST_F(ItemDatabaseLoadTest, AfterASyncTheRankIsAskedForWithTheSyncedId) {
    // Differs from the id the sync delivers, so the request at the end shows which of the two was
    // used.
    NetworkAPIManager::instance()->playerID = "P-SIGNED-IN";
    bool synced = false;
    db->SyncPlayerDataCache([&synced] { synced = true; }, nullptr);
    ASSERT_TRUE(synced);
    ASSERT_TRUE(db->playerDataObject);
    EXPECT_EQ(db->playerDataObject->playerID, "P-SYNCED");
    EXPECT_EQ(db->playerDataObject->playerDisplayName, "Ada");
    EXPECT_EQ(db->playerDataObject->playerStormGold, "120");
    EXPECT_EQ(db->playerDataObject->playerStormCredits, "0");
    // A static member, so it is shared between databases and outlives this test's db.
    EXPECT_EQ(ItemDatabase::playerPlayfabInfoResult.PlayFabId, "P-SYNCED");
    bool ranked = false;
    db->RefreshPlayerRankData([&ranked] { ranked = true; }, nullptr);
    RunUntil(ranked);
    ASSERT_TRUE(ranked);
    EXPECT_EQ(api->calls.back().FunctionParameter.ToJson(), R"({"playerId":"P-SYNCED"})");
}

TEST_F(ItemDatabaseLoadTest, TheSyncAsksForEveryPartOfThePlayersDataCharacterInventoriesIncluded) {
    bool synced = false;
    db->SyncPlayerDataCache([&synced] { synced = true; }, nullptr);
    ASSERT_TRUE(synced);
    // Also guards the index on the next line.
    ASSERT_EQ(api->combinedRequests.size(), 1u);
    const GetPlayerCombinedInfoRequestParams& p = api->combinedRequests[0].InfoRequestParameters;
    for (const auto& [name, asked] : backend_testing::CombinedInfoParts(p)) EXPECT_TRUE(asked) << name;
}

TEST_F(ItemDatabaseLoadTest, TheRankStepWithoutAnyIdLogsOneErrorAndCallsError) {
    // No sync has run either, so neither source can supply an id.
    NetworkAPIManager::instance()->playerID.clear();
    int errors = 0;
    bool succeeded = false;
    db->RefreshPlayerRankData([&succeeded] { succeeded = true; },
                              [&errors](const std::string&) { ++errors; });
    // TableAPI answers one frame after a call, so a few frames would let a reply arrive if a
    // request had been sent. The empty call list below shows that none was.
    Frames(3);
    EXPECT_EQ(errors, 1);
    EXPECT_FALSE(succeeded);
    EXPECT_EQ(log.Count(LogType::Error), 1);
    EXPECT_TRUE(api->calls.empty());
}

TEST_F(ItemDatabaseLoadTest, SavingAnAttachmentTwiceWithReloadsLeavesOneEntryPerWeapon) {
    ASSERT_TRUE(LoadLoadout());
    // The reload holds the database weakly, so a stored copy of the callback does not keep it
    // alive; if it is gone, an empty routine is returned.
    std::weak_ptr<ItemDatabase> weak = db;
    std::vector<bool> waitingOpenDuringReload;
    // A plain function that returns a routine, not a coroutine itself, so the window state is
    // recorded at the moment the reload is requested.
    RefreshRoutine reload = [weak, &waitingOpenDuringReload]() -> engine::Routine {
        waitingOpenDuringReload.push_back(testing_support::RecordingPopupWindows::instance()->waitingShown());
        if (auto d = weak.lock()) return d->GetPlayerLoadoutDataRoutine(nullptr, nullptr);
        return {};
    };
    // Saves the same choice twice, because a duplicate would show only when the second reload
    // meets the data left by the first.
    for (int i = 0; i < 2; ++i) {
        scope->SaveAttachment("OP10", "AR00", "SC01", reload);
        // Has to cover the save's reply and then the reload's requests, each answered a frame
        // after it is sent; a longer chain of steps would need more frames.
        Frames(20);
    }
    // The reloads add their own requests to the call list, so the saves are filtered out by name.
    const std::vector<std::string> saves = [&] {
        std::vector<std::string> s;
        for (const auto& c : api->calls)
            if (c.FunctionName == "SaveAttachment") s.push_back(c.FunctionParameter.ToJson());
        return s;
    }();
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(saves[0], R"({"operatorID":"OP10","weaponID":"AR00","attachmentID":"SC01"})");
    // One entry per save: the reload ran once each time, and the waiting window was still open
    // when it began.
    EXPECT_EQ(waitingOpenDuringReload, (std::vector<bool>{true, true}));
    std::shared_ptr<OperatorObject> op = db->GetOperatorFromID("OP10");
    ASSERT_TRUE(op);
    // Counted per weapon so that order does not matter; a reload that appended without replacing
    // would give AR00 a count of 2.
    std::map<std::string, int> perWeapon;
    for (const WeaponInvData& w : op->operatorServerData->weaponsAssignable) ++perWeapon[w.weaponID];
    EXPECT_EQ(perWeapon, (std::map<std::string, int>{{"AR00", 1}, {"AR07", 1}}));
}

}  // namespace
