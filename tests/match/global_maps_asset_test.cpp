/*
 * Checks the maps package both as authored, against the table from AuthoredMapModes and the scene
 * files on disk, and as read by ReadGlobalMapsPackage from deliberately broken JSON. The fixture
 * registers the match types and reloads the asset manifest before the tests load anything by
 * address. Whether the package is valid, and which scene it lists first, depends on the current
 * match, which the first test supplies through a registered service. The last test follows the
 * after-match level and the hit identities from address to file.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/identity_type.hpp"
#include "core/services/match_services.hpp"
#include "engine/assets.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"
#include "engine/services.hpp"
#include "match/gamemode_data_generator.hpp"
#include "match/global_maps_asset.hpp"
#include "match/match_types.hpp"
#include "support/engine_fixture.hpp"

using namespace quelmark;
using namespace quelmark::match;

namespace {

class GlobalMapsAssetTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterMatchTypes();
        // Loaded assets and the manifest are shared through static calls, so the reset comes
        // before the reload here and again in TearDown, while the base fixture is still up.
        engine::Assets::ResetForTests();
        engine::Assets::ReloadManifest();
    }
    void TearDown() override {
        engine::Assets::ResetForTests();
        EngineTest::TearDown();
    }
};

}  // namespace

TEST_F(GlobalMapsAssetTest, EveryAuthoredMapHasItsSceneAndAnEntryPerMode) {
    auto package = engine::LoadAssetNow<GlobalMapsPackage>("levels/GlobalMapsPackage");
    ASSERT_TRUE(package);
    EXPECT_EQ(package->name, "GlobalMapsPackage");
    for (const MapModes& map : AuthoredMapModes()) {
        SCOPED_TRACE(map.map);
        auto it = package->maps.find(map.map);
        // A failed ASSERT leaves the whole test, not just this round of the loop, so `it` is never
        // dereferenced at end() and the maps after it go unchecked.
        ASSERT_NE(it, package->maps.end());
        ASSERT_EQ(it->second.mapScenes.size(), 1u);
        EXPECT_EQ(it->second.mapScenes[0].SceneName(), map.map);
        EXPECT_TRUE(std::filesystem::is_regular_file(engine::scene_file::ScenePath(map.map)));
        // Equal sizes plus a hit for each listed mode make the two sets equal, as long as
        // map.modes repeats none: an extra mode in the asset fails here, a missing one below.
        EXPECT_EQ(it->second.gamemodeScenes.size(), map.modes.size());
        for (MatchGameModeType mode : map.modes) EXPECT_TRUE(it->second.gamemodeScenes.count(mode));
    }
    // The tutorial is entered beside them: its map scene and its one mode scene.
    auto tutorial = package->maps.find("Tutorial");
    ASSERT_NE(tutorial, package->maps.end());
    ASSERT_EQ(tutorial->second.mapScenes.size(), 1u);
    EXPECT_EQ(tutorial->second.mapScenes[0].SceneName(), "Tutorial");
    ASSERT_EQ(tutorial->second.gamemodeScenes.size(), 1u);
    EXPECT_TRUE(tutorial->second.gamemodeScenes.count(MatchGameModeType::Tutorial));

    StandInCurrentMatch current;
    current.match = CurrentMatchInfo{"Subway", MatchGameModeType::BombDefuse};
    // The service is registered by address, so the change to current.match further down reaches
    // the package without a second registration. The token is declared after `current` and is
    // therefore destroyed before it.
    auto token = engine::RegisterService<const ICurrentMatchSource>(&current);
    std::string reason;
    EXPECT_TRUE(package->IsValid(reason)) << reason;
    EXPECT_EQ(package->GetScenes().front().SceneName(), "Subway");
    // The same package was valid for Subway a moment ago, so the verdict has to be worked out from
    // the current match at each call and must not be remembered.
    current.match = CurrentMatchInfo{"Training", MatchGameModeType::BombDefuse};
    EXPECT_FALSE(package->IsValid(reason));
}

TEST_F(GlobalMapsAssetTest, BadEntriesAreSkippedWithOneErrorEach) {
    std::string error;
    // Damage costs only the entry it sits in: A loses NoSuchMode but keeps FreeForAll, while B and
    // C are dropped whole, which leaves one map of three.
    auto package = ReadGlobalMapsPackage("bad.json", R"({
        "name": "P",
        "maps": {
            "A": {"mapScenes": [{"sceneName": "A"}], "gamemodeScenes": {"NoSuchMode": {}, "FreeForAll": {"gamemodeScenes": [{"sceneName": "FFA"}]}}},
            "B": 7,
            "C": {"mapScenes": 3}
        }})", error);
    ASSERT_TRUE(package);
    EXPECT_EQ(package->name, "P");
    ASSERT_EQ(package->maps.size(), 1u);
    const PackagedMap& a = package->maps.at("A");
    ASSERT_EQ(a.gamemodeScenes.size(), 1u);
    EXPECT_EQ(a.gamemodeScenes.at(MatchGameModeType::FreeForAll).gamemodeScenes[0].SceneName(), "FFA");
    EXPECT_TRUE(log.ContainsSubstring("maps.A.gamemodeScenes.NoSuchMode: no game mode of that name"));
    EXPECT_TRUE(log.ContainsSubstring("maps.B: expected an object"));
    EXPECT_TRUE(log.ContainsSubstring("maps.C.mapScenes"));

    // A root that is not an object gives no package at all, whereas a `maps` of the wrong kind
    // still gives one, just without maps.
    EXPECT_FALSE(ReadGlobalMapsPackage("list.json", "[1]", error));
    EXPECT_FALSE(error.empty());
    auto noMaps = ReadGlobalMapsPackage("nomaps.json", R"({"maps": []})", error);
    ASSERT_TRUE(noMaps);
    EXPECT_TRUE(noMaps->maps.empty());
}

TEST_F(GlobalMapsAssetTest, TheAfterMatchSceneAndTheHitPresentationAssetsAreThere) {
    auto after = engine::LoadAssetNow<PackagedLevel>("levels/AfterMatch");
    ASSERT_TRUE(after);
    ASSERT_EQ(after->scenesPack.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_regular_file(engine::scene_file::ScenePath(after->scenesPack[0].SceneName())));
    for (const char* name : {"HitSphere", "ProjectileTracer", "MuzzleFlash", "BulletHole", "Impact_CONCRETE",
                             "Impact_MEAT", "Impact_WOOD", "ShotgunImpact"}) {
        SCOPED_TRACE(name);
        auto identity = engine::LoadAssetNow<IdentityType>(std::string("identities/match/") + name);
        ASSERT_TRUE(identity);
        EXPECT_EQ(identity->name, name);
        EXPECT_EQ(identity->addressablePath, std::string("prefabs/match/") + name);
        // The EXPECT above does not stop the test, so this check keeps the dereference below away
        // from an empty path.
        ASSERT_TRUE(identity->addressablePath);
        EXPECT_TRUE(std::filesystem::is_regular_file(engine::Assets::PathOf(*identity->addressablePath)));
    }
}
