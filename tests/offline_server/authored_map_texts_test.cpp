// The in-process server's texts of every authored map and mode: the map's destructibles, the
// mode's settings and the mode's spawn data each read into their record without an error, and
// each has its manifest address.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "core/services/match_services.hpp"
#include "engine/assets.hpp"
#include "match/gamemode_data.hpp"
#include "match/gamemode_data_generator.hpp"
#include "net/wire/networked_value.hpp"
#include "offline_server/gamemode_settings.hpp"
#include "offline_server/offline_gamemode.hpp"
#include "offline_server/offline_requests.hpp"
#include "support/asset_fixture.hpp"

namespace {

using namespace quelmark;
using namespace quelmark::offline_server;

std::string Root() {
    // An unset variable falls back to a path relative to the working directory.
    const char* env = std::getenv("QM_ASSETS_DIR");
    return env ? env : "assets";
}

// A file that can't be opened gives an empty string, not an error, so a wrong path shows up only
// in what the caller checks next.
std::string Text(const std::string& relative) {
    std::ifstream in(Root() + "/" + relative);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class AuthoredMapTexts : public testing_support::AuthoredAssetsTest {
protected:
    // The base fixture comes up first and goes down last. Settings, gamemode data and the default
    // wire types are all registered before a test body reads a text; TearDown disposes of the wire
    // types again so that they don't outlast the test.
    void SetUp() override {
        AuthoredAssetsTest::SetUp();
        engine::Assets::ReloadManifest();
        RegisterGamemodeSettings();
        match::RegisterGamemodeData();
        DarkRiftManager::InitializeDefaultTypes();
    }
    void TearDown() override {
        DarkRiftManager::Dispose();
        AuthoredAssetsTest::TearDown();
    }
};

}  // namespace

// Walks the table of authored maps and their modes, so a map added there is checked without a
// change here. For map Subway and mode BombDefuse the files are read from maps/Subway/BombDefuse/
// under the asset root.
TEST_F(AuthoredMapTexts, EveryMapAndModeReadsItsDestructiblesSettingsAndSpawnData) {
    const std::string address = OfflineGamemodeBase::kMapsAddress;
    for (const match::MapModes& map : match::AuthoredMapModes()) {
        SCOPED_TRACE(map.map);
        const std::string dir = std::string("maps/") + map.map + "/";
        // Only the end of the path is compared, which keeps the check independent of where the
        // asset root lies.
        EXPECT_TRUE(engine::Assets::PathOf(address + map.map + "/destructibles.json").ends_with(dir + "destructibles.json"));
        const std::string destructibles = Text(dir + "destructibles.json");
        ASSERT_FALSE(destructibles.empty());
        // The result is dropped on purpose: this read counts through the error log, which is
        // checked once after the loops.
        match::ReadMapData(destructibles);
        for (MatchGameModeType mode : map.modes) {
            const std::string name = MatchGameModeTypeName(mode);
            SCOPED_TRACE(name);
            for (const char* file : {"/settings.json", "/gamemode.json"})
                EXPECT_TRUE(engine::Assets::PathOf(address + map.map + "/" + name + file).ends_with(dir + name + file));
            std::shared_ptr<GamemodeSettings> settings = ReadGamemodeSettings(mode, Text(dir + name + "/settings.json"));
            // Fatal, because the lines below dereference the settings.
            ASSERT_NE(settings, nullptr);
            // The whole-client test yard plays a short game stage without bots.
            const bool yard = std::string(map.map) == "TestYard";
            EXPECT_EQ(settings->gamephaseTime, yard ? 90 : 300);
            EXPECT_EQ(settings->gamemodeMatchSettings->useBots, !yard);
            EXPECT_EQ(settings->gamemodeMatchSettings->maxPlayers, 10);
            // The cast selects by the record's type, so settings without round stages skip these
            // checks, and a classic record under a mode that isn't round-based fails.
            if (auto* classic = dynamic_cast<ClassicGamemodeSettings*>(settings.get())) {
                EXPECT_TRUE(match::IsRoundBasedMode(mode));
                EXPECT_EQ(classic->timeForPreparation, 60);
                EXPECT_EQ(classic->maxRounds, 3);
            }
            if (auto* bomb = dynamic_cast<BombDefuseGamemodeSettings*>(settings.get())) {
                EXPECT_EQ(bomb->defuseDefuserPhaseTime, 60);
            }
            EXPECT_NE(match::ReadGamemodeData(mode, Text(dir + name + "/gamemode.json")), nullptr);
        }
    }
    // The traces for map and mode are out of scope by now, so the failure prints the logged errors
    // themselves.
    EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
}

TEST_F(AuthoredMapTexts, SubwayHasTwoBreachWallsAReinforcementAndADoorBarricadeUnbuiltAtTheStart) {
    match::MapData map = match::ReadMapData(Text("maps/Subway/destructibles.json"));
    // The counts are taken before the call below, which removes entries from both lists in place;
    // equal sizes afterwards mean that nothing was dropped.
    const size_t walls = map.destructibleObjects.size(), places = map.fortificationSpawns.size();
    DropMalformedMapObjects(map.destructibleObjects, map.fortificationSpawns);
    EXPECT_EQ(map.destructibleObjects.size(), walls) << "every authored entry is well formed";
    EXPECT_EQ(map.fortificationSpawns.size(), places);
    int testWalls = 0;
    for (const DestructibleObject& d : map.destructibleObjects) {
        if (d.objectID != "TestWall") continue;
        ++testWalls;
        // Two shards for each cell of the wall's grid: a 4 by 3 wall must state 24.
        EXPECT_EQ(d.totalShards, 2 * d.internalScaleX * d.internalScaleY);
        EXPECT_EQ(d.scale.GetVector3(), (engine::Vector3{1, 1, 1})) << "the surfaces need an unscaled wall";
    }
    EXPECT_GE(testWalls, 2);
    bool wallZone = false, doorZone = false;
    for (const FortificationTransform& f : map.fortificationSpawns) {
        // One entry must meet all the conditions at once, wherever it stands in the list. Here the
        // grid counts one less in each direction: internal scales of 5 and 4 give 2 * 4 * 3 = 24
        // shards.
        wallZone |= f.fortificationID == "WallBarricadeZone" && f.fortifications == Fortifications::WALLBARRICADE &&
                    f.totalShards == 2 * (f.internalScaleX - 1) * (f.internalScaleY - 1) && !f.enableOnStartup;
        doorZone |= f.fortificationID == "DoorBarricadeZone" && f.fortifications == Fortifications::DOORBARRICADE &&
                    !f.enableOnStartup;
    }
    EXPECT_TRUE(wallZone);
    EXPECT_TRUE(doorZone);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
}

// Every defender area of Subway guards two bomb sites: its own place and one objective place in
// another part of the building, well beyond a plant's reach of the first (the bombs of a round
// stand apart, not in one room around one point).
TEST_F(AuthoredMapTexts, EachOfSubwaysDefenderAreasGuardsTwoBombSitesApartInsideTheBuilding) {
    std::shared_ptr<IGamemodeData> data =
        match::ReadGamemodeData(MatchGameModeType::BombDefuse, Text("maps/Subway/BombDefuse/gamemode.json"));
    auto* classic = dynamic_cast<match::IClassicGamemodeData*>(data.get());
    // Covers both failures: a null record from the reader casts to null just as a record of
    // another type does.
    ASSERT_NE(classic, nullptr);
    const auto defenders = classic->GetDefenderSpawns();
    ASSERT_EQ(defenders.size(), 3u);
    // A box around the origin, 28 wide in x and 12 deep in z, with its edges excluded; height is
    // ignored, so both floors of a building would pass.
    const auto inside = [](const engine::Vector3& p) { return std::abs(p.x) < 14 && std::abs(p.z) < 6; };
    for (const auto& area : defenders) {
        ASSERT_NE(area, nullptr);
        SCOPED_TRACE(area->ID);
        // Exactly one child objective, which together with the area's own position makes the two
        // sites; fatal because index 0 is read below.
        ASSERT_EQ(area->childObjectiveSpawns.size(), 1u);
        const engine::Vector3 first = area->position.GetVector3();
        const engine::Vector3 second = area->childObjectiveSpawns[0].position.GetVector3();
        EXPECT_TRUE(inside(first));
        EXPECT_TRUE(inside(second));
        // A plant reaches 3 m; the bots' site zones are a few metres across.
        EXPECT_GT(engine::Vector3::Distance(first, second), 6.0f);
    }
    EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
}
