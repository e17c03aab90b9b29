/*
 * Drives the offline backend headless, from its registration through catalogue loading to the
 * mirror file and the request runner. StartOffline registers the backend and steps frames until
 * the ready callback fires; the replacement test talks to the facade itself, because it has to
 * interrupt a load. Answers arrive through callbacks while frames are stepped, so outcomes are
 * checked only after a frame loop. The fixture resets the static asset state on both sides of a
 * test and holds the backend's registration token.
 */
#include <gtest/gtest.h>


#include "backend/inventory_records.hpp"
#include "backend/network_api_manager.hpp"
#include "backend/offline_network_api.hpp"
#include "core/json_manager.hpp"
#include "engine/assets.hpp"
#include "engine/services.hpp"
#include "net/wire/records.hpp"
#include "support/engine_fixture.hpp"
#include "test_files.hpp"

using namespace quelmark;
using namespace quelmark::backend;

namespace {

class OfflineStartTest : public testing_support::EngineTest {
protected:
    // The reset comes before SetRoot, so the root chosen here is the one the test loads from. Only
    // an unset QM_ASSETS_DIR falls back to "assets"; a variable that is set but empty is passed on
    // as it is.
    void SetUp() override {
        EngineTest::SetUp();
        engine::Assets::ResetForTests();
        const char* root = std::getenv("QM_ASSETS_DIR");
        engine::Assets::SetRoot(root ? root : "assets");
    }
    void TearDown() override {
        engine::Assets::ResetForTests();
        EngineTest::TearDown();
    }
    // Starts the facade offline; the manager once the implementation is ready, else nullptr.
    NetworkAPIManager* StartOffline() {
        // The token goes into a member because it has to outlive this call: the test body still
        // works with the backend after the start has returned.
        backend_ = RegisterOfflineBackend();
        NetworkAPIManager* manager = NetworkAPIManager::instance();
        if (!manager) return nullptr;
        bool ready = false;
        // The true argument selects the offline implementation; with false the same call installs
        // the online one.
        manager->InitalizeServerAndApi(true, [&ready] { ready = true; });
        backend_testing::RunFramesUntil(ready);
        return ready ? manager : nullptr;
    }
    engine::ServiceToken backend_;
};

// A headless offline start loads both catalogues; the new player then lands in the mirror file.
TEST_F(OfflineStartTest, OfflineStartLoadsTheCataloguesAndTheNewPlayerIsStored) {
    const int64_t now = 638422560000000000LL;  // 2024-01-31T00:00:00Z
    // The clock is fixed before the start and its token held to the end of the test, so FirstLogin
    // can be compared with an exact tick count.
    engine::ServiceToken clock = engine::RegisterService<DateTimeTicks::UtcClock>([now] { return now; });
    NetworkAPIManager* manager = StartOffline();
    ASSERT_TRUE(manager);
    OfflineNetworkAPI* api = manager->GetNetworkAPI<OfflineNetworkAPI>();
    ASSERT_TRUE(api);
    // Operators, weapons, attachments and the ticket; then cosmetics, bundles and the case.
    ASSERT_EQ(api->catalogItems.size(), 6u + 15u + 6u + 1u + 5u + 2u + 1u);
    // The 36 items are the first group's 28 and the second's 8; the versions at both ends show
    // that IGI was added before IGC.
    EXPECT_EQ(api->catalogItems.front().CatalogVersion, "IGI");
    EXPECT_EQ(api->catalogItems.back().CatalogVersion, "IGC");

    bool created = false;
    std::string failure;
    NetworkAPIManager::ExecutePlayFabRequest<EmptyResponse>(
        "OnPlayerCreated", [&created](const EmptyResponse&) { created = true; },
        [&failure](const std::string& e) { failure = e; }, false);
    // A failed request leaves created false, and the assertion then prints the error text that was
    // collected.
    backend_testing::RunFramesUntil(created);
    ASSERT_TRUE(created) << failure;

    const std::string text = backend_testing::ReadFile(NetworkAPI::MirrorPath("playerdata"));
    // The record's keys in order.
    size_t at = 0;
    // Each search starts where the previous key was found, so a key that stands too early in the
    // text counts as missing. The opening quote keeps "Id": from matching inside "CatalogItemId":.
    for (const char* key : {"\"Id\":", "\"DisplayName\":", "\"LastLogin\":", "\"FirstLogin\":", "\"CustomData\":",
                            "\"VirtualCurrencyBalances\":", "\"Inventory\":"}) {
        const size_t next = text.find(key, at);
        ASSERT_NE(next, std::string::npos) << key;
        at = next;
    }
    const auto d = JsonManager::Deserialize<OfflinePlayerAPIData>(text);
    EXPECT_EQ(d.Id, OfflineNetworkAPI::playerId);
    EXPECT_EQ(d.FirstLogin.ticks, now);
    EXPECT_EQ(d.VirtualCurrencyBalances, (std::map<std::string, int32_t>{{"SC", 1000}, {"SG", 100}}));
    // Custom data values are strings, so the statistics are JSON text within the record, and their
    // key order and quoted zeros are part of the comparison.
    EXPECT_EQ(d.CustomData.at("Statistics"),
              R"({"TotalMatches":"0","MatchWon":"0","TotalMVP":"0","Kills":"0","Deaths":"0"})");
    EXPECT_EQ(d.CustomData.at("PlayerAvatar"), "PR0001");
    EXPECT_EQ(d.CustomData.at("PlayerBanner"), "PR0003");
    // Ownership is ordered by class, hence the two passes over the catalogue: 6 operators, 15
    // weapons, then three fixed ids, 24 entries in all. Comparing vectors also catches duplicates
    // and extras.
    std::vector<std::string> owned;
    for (const auto& e : d.Inventory) owned.push_back(e.CatalogItemId);
    std::vector<std::string> want;
    for (const CatalogItem& c : api->catalogItems)
        if (c.ItemClass == "Operator") want.push_back(c.ItemId);
    for (const CatalogItem& c : api->catalogItems)
        if (c.ItemClass == "Weapon") want.push_back(c.ItemId);
    for (const char* c : {"PR0001", "PR0002", "PR0003"}) want.emplace_back(c);
    EXPECT_EQ(owned, want);
}

// A second start while the first implementation still loads its catalogues: the replaced one
// stops (it never completes) and the new one loads and completes.
TEST_F(OfflineStartTest, AnImplementationReplacedWhileLoadingStopsAndTheNewOneCompletes) {
    // StartOffline is no use here, since it would wait until the first load had finished.
    engine::ServiceToken backend = RegisterOfflineBackend();
    NetworkAPIManager* manager = NetworkAPIManager::instance();
    ASSERT_TRUE(manager);
    int firstDone = 0;
    bool secondDone = false;
    manager->InitalizeServerAndApi(true, [&firstDone] { ++firstDone; });
    Frames(1);  // the first catalogue's text is loaded and its parse may run
    manager->InitalizeServerAndApi(true, [&secondDone] { secondDone = true; });
    backend_testing::RunFramesUntil(secondDone);
    ASSERT_TRUE(secondDone);
    // These frames give a late completion of the replaced implementation time to show before
    // firstDone is checked.
    Frames(3);
    EXPECT_EQ(firstDone, 0);
    OfflineNetworkAPI* api = manager->GetNetworkAPI<OfflineNetworkAPI>();
    ASSERT_TRUE(api);
    // A count of 36 rather than 72 shows that the replaced load added nothing to this list, and
    // the component count that only one implementation is left on the object.
    EXPECT_EQ(api->catalogItems.size(), 6u + 15u + 6u + 1u + 5u + 2u + 1u);
    EXPECT_EQ(manager->gameObject().GetComponents<OfflineNetworkAPI>().size(), 1u);
}

// Through the facade's runner: the exact name answers, a name that differs only in letter case
// is unknown here and fails as an unparsable result.
TEST_F(OfflineStartTest, ANameDifferingOnlyInLetterCaseFailsThroughTheRunner) {
    NetworkAPIManager* manager = StartOffline();
    ASSERT_TRUE(manager);

    // The player is created first because that stores the five zero statistics the query below
    // expects.
    bool created = false;
    NetworkAPIManager::ExecutePlayFabRequest<EmptyResponse>(
        "OnPlayerCreated", [&](const EmptyResponse&) { created = true; },
        [](const std::string& e) { ADD_FAILURE() << e; }, false);
    backend_testing::RunFramesUntil(created);
    ASSERT_TRUE(created);

    std::optional<PlayerStatisticsResponse> stats;
    // Both requests report into this list, so a failure of the correctly spelled one would show up
    // in the final comparison too.
    std::vector<std::string> failures;
    NetworkAPIManager::ExecutePlayFabRequest<PlayerStatisticsResponse>(
        "GetPlayerStatistics", [&](const PlayerStatisticsResponse& r) { stats = r; },
        [&](const std::string& e) { failures.push_back(e); }, false);
    NetworkAPIManager::ExecutePlayFabRequest<PlayerStatisticsResponse>(
        "getPlayerStatistics", [&](const PlayerStatisticsResponse&) { ADD_FAILURE() << "answered"; },
        [&](const std::string& e) { failures.push_back(e); }, false);
    // The failure comes after the error window's three seconds.
    for (int i = 0; i < 600 && !(stats && failures.size() == 1); ++i) Frames(1);
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->statistics, (std::map<std::string, std::string>{{"TotalMatches", "0"},
                                                                       {"MatchWon", "0"},
                                                                       {"TotalMVP", "0"},
                                                                       {"Kills", "0"},
                                                                       {"Deaths", "0"}}));
    EXPECT_EQ(failures, std::vector<std::string>{"(getPlayerStatistics) Couldnt parse FunctionResult"});

    // An answer without operators leaves the flag false, so the loop runs out its 60 frames and
    // the test fails.
    bool inventory = false;
    NetworkAPIManager::ExecutePlayFabRequest<PlayerInvData>(
        "GetPlayerInventory", [&](const PlayerInvData& inv) { inventory = !inv.operators.empty(); },
        [](const std::string& e) { ADD_FAILURE() << e; }, false);
    for (int i = 0; i < 60 && !inventory; ++i) Frames(1);
    EXPECT_TRUE(inventory);
}

}  // namespace
