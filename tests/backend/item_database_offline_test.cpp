// The full load against the offline backend after a new player was created, joined onto the
// authored catalogue asset.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "backend/item_database.hpp"
#include "backend/item_database_manager.hpp"
#include "backend/network_api_manager.hpp"
#include "backend/offline_network_api.hpp"
#include "support/recording_popup_windows.hpp"
#include "engine/assets.hpp"
#include "engine/services.hpp"
#include "support/asset_fixture.hpp"
#include "test_files.hpp"

using namespace quelmark;
using namespace quelmark::backend;

namespace {

class ItemDatabaseOfflineTest : public testing_support::AuthoredAssetsTest {
protected:
    void SetUp() override {
        AuthoredAssetsTest::SetUp();
        testing_support::RecordingPopupWindows::instance();
    }
};

TEST_F(ItemDatabaseOfflineTest, TheFullLoadJoinsTheNewPlayersItemsOntoTheAuthoredCatalogue) {
    engine::ServiceToken backend = RegisterOfflineBackend();
    NetworkAPIManager* facade = NetworkAPIManager::instance();
    ASSERT_TRUE(facade);
    bool ready = false;
    facade->InitalizeServerAndApi(true, [&ready] { ready = true; });
    backend_testing::RunFramesUntil(ready);
    ASSERT_TRUE(ready);
    bool created = false;
    NetworkAPIManager::ExecutePlayFabRequest<EmptyResponse>(
        "OnPlayerCreated", [&created](const EmptyResponse&) { created = true; }, nullptr, false);
    backend_testing::RunFramesUntil(created);
    ASSERT_TRUE(created);
    facade->playerID = OfflineNetworkAPI::playerId;  // as the sign-in leaves it

    ItemDatabaseManager* manager = ItemDatabaseManager::instance();
    ASSERT_TRUE(manager);
    ItemDatabase* db = manager->GameInfo();
    ASSERT_TRUE(db) << "the authored catalogue did not load";
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);

    bool succeeded = false;
    std::vector<std::string> errors;
    ItemDatabaseManager::InititalizeGameData([&succeeded] { succeeded = true; },
                                             [&errors](const std::string& e) { errors.push_back(e); });
    for (int i = 0; i < 5000 && errors.size() < 3; ++i) Frames(1);

    // The three functions the device does not answer fail in turn, each after its error window;
    // the load goes on, so the rank's failure is the last.
    EXPECT_EQ(errors, (std::vector<std::string>{"(GetCurrentRankSeason) Couldnt parse FunctionResult",
                                                "(GetEventsForPlayer) Couldnt parse FunctionResult",
                                                "(GetPlayerRank) Couldnt parse FunctionResult"}));
    EXPECT_FALSE(succeeded);
    // Each was shown in the backend error window, which closed again before the next.
    std::vector<std::string> shown;
    int open = 0;
    for (const auto& e : testing_support::RecordingPopupWindows::instance()->errorWindows()) {
        shown.push_back(e.description);
        open += e.shown;
    }
    EXPECT_EQ(shown, errors);
    EXPECT_EQ(open, 0);

    // The joined operators are the in-production ones of the inventory, in the catalogue's order.
    ASSERT_TRUE(db->playerInventoryData);
    std::vector<std::string> expected;
    for (const auto& op : db->operatorClientDatabase) {
        if (!op) continue;
        const auto& owned = db->playerInventoryData->operators;
        auto it = std::find_if(owned.begin(), owned.end(),
                               [&op](const OperatorInvData& d) { return d.operatorID == op->itemId(); });
        if (it != owned.end() && it->inProduction) expected.push_back(op->itemId());
    }
    std::vector<std::string> joined;
    for (const auto& [id, op] : db->cachedOperatorClientServerData) joined.push_back(id);
    EXPECT_FALSE(joined.empty());
    EXPECT_EQ(joined, expected);

    // Weapons: "AR07" first; each joined weapon is an authored asset with the skin the skin's
    // record names it for.
    ASSERT_FALSE(db->weaponInventoryData.empty());
    EXPECT_EQ(db->weaponInventoryData.front().weaponID, "AR07");
    ASSERT_FALSE(db->cachedWeaponClientServerData.empty());
    EXPECT_EQ(db->cachedWeaponClientServerData.begin()->first, "AR07");
    std::shared_ptr<WeaponObject> rifle = db->GetWeaponByID("AR07");
    ASSERT_TRUE(rifle);
    std::shared_ptr<CosmeticObject> defaultSkin = db->GetCosmeticFromIDSync("SK000");
    ASSERT_TRUE(defaultSkin);
    EXPECT_TRUE(rifle->weaponsAssignedAttachmentDataCache.Contains(defaultSkin.get()));
    EXPECT_TRUE(db->cachedAttachmentClientServerData.Contains("SK000"));
    // Each joined operator carries the weapons whose records list it.
    std::shared_ptr<OperatorObject> first = db->GetOperatorFromID(joined.front());
    ASSERT_TRUE(first && first->operatorServerData);
    EXPECT_FALSE(first->operatorsAssignedWeaponsDataCache.empty());
}

}  // namespace
