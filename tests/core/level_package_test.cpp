/*
 * Checks how a level package works out its validity, scenes and video clips from the current
 * match, and how the routine that releases load handles spreads its work over frames. The match,
 * the held handles and the asset state are shared globals, so the fixture clears them on both
 * sides of a test. The package tests change StandInMatch().match and query the same package again,
 * so the answers follow the match at the time of the call. The release tests start a routine on a
 * component and then step frames by hand to see when handles go.
 */
#include <gtest/gtest.h>

#include "core/asset_load_helpers.hpp"
#include "core/global_maps_package.hpp"
#include "engine/assets.hpp"
#include "engine/prefab.hpp"
#include "support/engine_fixture.hpp"

using namespace quelmark;

namespace {

class LevelPackageTest : public testing_support::EngineTest {
protected:
    // The base fixture goes up first here and comes down last in TearDown, so the resets run while
    // it is in place. The asset root is set before the manifest is reloaded; the other order would
    // reload it before the test folder was chosen.
    void SetUp() override {
        EngineTest::SetUp();
        StandInMatch().match.reset();
        AddressableExtensions::ResetForTests();
        engine::Assets::ResetForTests();
        engine::Assets::SetRoot("tests/data/pooling");
        engine::Assets::ReloadManifest();
    }
    void TearDown() override {
        StandInMatch().match.reset();
        AddressableExtensions::ResetForTests();
        engine::Assets::ResetForTests();
        EngineTest::TearDown();
    }
    static std::shared_ptr<VFXVideoClip> Clip(const std::string& name) {
        auto c = std::make_shared<VFXVideoClip>();
        c->videoClipPath = name;
        return c;
    }
    // The braces pick the vector's iterator-range constructor, which turns each SceneField into
    // its string. Order and repeats survive, and the scene tests depend on both.
    static std::vector<std::string> Names(const std::vector<SceneField>& scenes) {
        return {scenes.begin(), scenes.end()};
    }
    // The entries overlap. Common is listed by the package and by Harbour, and the key shared is
    // used by Harbour and by its BombDefuse mode, so the tests can tell whether repeats are kept
    // and which clip wins.
    static GlobalMapsPackage Catalogue() {
        GlobalMapsPackage p;
        p.scenesPack = {SceneField("Common")};
        p.videoClipsToPrepareForScene["intro"] = Clip("intro");
        PackagedMap harbour;
        harbour.mapScenes = {SceneField("Harbour"), SceneField("Common")};
        harbour.videoClipsToPrepareForMap["flyover"] = Clip("harbour-flyover");
        harbour.videoClipsToPrepareForMap["shared"] = Clip("harbour-shared");
        PackagedGamemode bomb;
        bomb.gamemodeScenes = {SceneField("Harbour_Bomb")};
        bomb.videoClipsToPrepareForGamemode["shared"] = Clip("bomb-shared");
        // Stored by copy, so bomb has to be complete before this line; later changes to the local
        // would not reach the catalogue. The same goes for harbour and tower below.
        harbour.gamemodeScenes[MatchGameModeType::BombDefuse] = bomb;
        p.maps["Harbour"] = harbour;
        PackagedMap tower;
        tower.videoClipsToPrepareForMap["tower"] = Clip("tower");
        tower.gamemodeScenes[MatchGameModeType::FreeForAll] = {};
        p.maps["Tower"] = tower;
        return p;
    }
};

TEST_F(LevelPackageTest, PlainPackageGivesItsOwnDataAndIsValid) {
    PackagedLevel level;
    level.scenesPack = {SceneField("Menu", "scenes/Menu.scene.json")};
    // Starts with old text, so the check after the call shows that a valid package overwrites the
    // reason and does not just leave it alone.
    std::string reason = "stale";
    EXPECT_TRUE(level.IsValid(reason));
    EXPECT_EQ(reason, "");
    EXPECT_EQ(Names(level.GetScenes()), (std::vector<std::string>{"Menu"}));
    EXPECT_EQ(level.mapName, "Default Map Name");
    EXPECT_EQ(std::string(SceneField()), "");
}

TEST_F(LevelPackageTest, ValidityNamesWhatIsMissing) {
    auto p = Catalogue();
    struct Case {
        std::optional<CurrentMatchInfo> match;
        bool valid;
        std::string reason;
    } cases[] = {
        {std::nullopt, false, "You arent in any match"},
        {CurrentMatchInfo{"Nowhere", MatchGameModeType::BombDefuse}, false, "The map Nowhere isn't supported"},
        {CurrentMatchInfo{"Harbour", MatchGameModeType::TeamDeathmatch}, false,
         "The map Harbour doesn't have scenes setup for TeamDeathmatch"},
        {CurrentMatchInfo{"Harbour", MatchGameModeType::BombDefuse}, true, ""},
    };
    // The rows get one step further each time: no match, an unknown map, a known map without the
    // mode, then map and mode both found. One package serves them all, so nothing from an earlier
    // answer may stick.
    for (const Case& c : cases) {
        StandInMatch().match = c.match;
        std::string reason;
        EXPECT_EQ(p.IsValid(reason), c.valid);
        EXPECT_EQ(reason, c.reason);
    }
}

TEST_F(LevelPackageTest, ScenesAreMapThenCommonThenModeWithDuplicatesKept) {
    auto p = Catalogue();
    // Without a match the list is empty, although the package has Common of its own.
    EXPECT_TRUE(p.GetScenes().empty());
    StandInMatch().match = CurrentMatchInfo{"Harbour", MatchGameModeType::BombDefuse};
    // Harbour and Common come from the map, the second Common from the package, and Harbour_Bomb
    // from the mode.
    EXPECT_EQ(Names(p.GetScenes()), (std::vector<std::string>{"Harbour", "Common", "Common", "Harbour_Bomb"}));
}

TEST_F(LevelPackageTest, EffectsMergeIntoAFreshDictionaryAndMapClipWins) {
    auto p = Catalogue();
    // Unlike the scenes, the package's own clip is given even without a match.
    EXPECT_EQ(p.GetVFX().size(), 1u);
    StandInMatch().match = CurrentMatchInfo{"Harbour", MatchGameModeType::BombDefuse};
    auto harbour = p.GetVFX();
    // intro comes from the package, flyover and shared from the map. The mode's shared meets a key
    // that is already taken, so the count is three and not four.
    EXPECT_EQ(harbour.size(), 3u);
    EXPECT_EQ(harbour.at("shared")->videoClipPath, "harbour-shared");
    // Nothing of the first map leaks into the second.
    StandInMatch().match = CurrentMatchInfo{"Tower", MatchGameModeType::FreeForAll};
    auto tower = p.GetVFX();
    EXPECT_EQ(tower.size(), 2u);
    EXPECT_EQ(tower.count("flyover"), 0u);
    // The merge must not write into the package's own dictionary, which still holds just intro
    // after two maps were asked for.
    EXPECT_EQ(p.videoClipsToPrepareForScene.size(), 1u);
}

TEST_F(LevelPackageTest, ReleaseRoutineReleasesOnlyTheLevelsFinishedHandlesOnePerFrame) {
    // Two finished and one still loading: loads finish in a frame's hooks, so the one filed
    // first is still loading when the routine's first step (inside StartRoutine) reaches it.
    auto pending = engine::LoadAsset<engine::TextAsset>("text/c");
    auto a = engine::LoadAsset<engine::TextAsset>("text/a");
    auto b = engine::LoadAsset<engine::TextAsset>("text/b");
    a.WaitForCompletion();
    b.WaitForCompletion();
    auto manager = engine::LoadAsset<engine::Prefab>("pool/crate");
    // The order of these calls is the order in which the routine meets the handles, so pending has
    // to be held first for the skip to be seen.
    AddressableExtensions::Hold(pending);
    AddressableExtensions::Hold(a);
    AddressableExtensions::Hold(b);
    AddressableExtensions::Hold(manager, "manager");
    ASSERT_FALSE(pending.isDone());
    auto* host = engine::GameObject::Create("Loader")->AddComponent<engine::Component>();
    // Traced by frames: a is still held after the start, frame 1 releases a, frame 2 releases b,
    // and frame 3 ends the routine.
    auto routine = host->StartRoutine(AddressableExtensions::ReleaseAllAsyncOperationHandles());
    // The loading one was skipped: it keeps its load and stays held for the level.
    EXPECT_TRUE(pending.isValid());
    EXPECT_TRUE(a.isValid());
    Frames(1);
    EXPECT_FALSE(a.isValid());
    EXPECT_TRUE(b.isValid());
    Frames(1);
    EXPECT_FALSE(b.isValid());
    EXPECT_TRUE(routine.running());  // the last handle's frame
    Frames(1);
    EXPECT_FALSE(routine.running());
    // The load finished while the frames ran, but the routine had already passed this handle and
    // does not come back for it.
    EXPECT_TRUE(pending.isValid());
    EXPECT_TRUE(pending.isDone());
    ASSERT_NE(pending.result(), nullptr);
    const auto held = AddressableExtensions::GetAllAsyncOperationHandles();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_TRUE(held[0].isValid() && held[0].isDone());
    EXPECT_TRUE(manager.isValid());  // held by a long-lived owner
    EXPECT_EQ(AddressableExtensions::GetAllAsyncOperationHandles("manager").size(), 1u);
}

TEST_F(LevelPackageTest, ReleaseRoutineWithNothingHeldEndsAtOnce) {
    auto* host = engine::GameObject::Create("Loader")->AddComponent<engine::Component>();
    auto routine = host->StartRoutine(AddressableExtensions::ReleaseAllAsyncOperationHandles());
    // With no handle to release the routine takes no frame at all; it is over when StartRoutine
    // returns.
    EXPECT_FALSE(routine.running());
}

}  // namespace
