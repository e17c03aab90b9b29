/*
 * Loads the packaged tutorial map and checks that its authored pieces arrive wired together. The
 * fixture registers the component types, starts from fresh asset state and installs the scene-file
 * loader, all before a scene is requested. The test then goes from the package's scene list to the
 * mode found in the loaded scenes, checks its references, checkpoints and controls, and ends by
 * sending the opening timeline's signals by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "match/match_types.hpp"
#include "match/tutorial_gamemode.hpp"
#include "support/engine_fixture.hpp"
// The authored tutorial: entered in the every-map package, loaded with its map into the
// tutorial mode with the script's pieces in place.
#include "core/core_types.hpp"
#include "core/packaged_level.hpp"
#include "core/services/match_services.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"
#include "match/global_maps_asset.hpp"
#include "match/training_targets.hpp"
#include "net/net_types.hpp"
#include "player/player_types.hpp"

using namespace quelmark;
using namespace quelmark::match;

namespace {

class TutorialSceneTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterCoreTypes();
        RegisterNetTypes();
        player::RegisterPlayerTypes();
        RegisterMatchTypes();
        engine::Assets::ResetForTests();
        engine::Assets::ReloadManifest();
        engine::scene_file::Install();
    }
    void TearDown() override {
        engine::Assets::ResetForTests();
        EngineTest::TearDown();
    }
};

TEST_F(TutorialSceneTest, TheTutorialLoadsThroughThePackageIntoTheTutorialModeWithItsScript) {
    auto package = engine::LoadAssetNow<GlobalMapsPackage>("levels/GlobalMapsPackage");
    ASSERT_TRUE(package);
    // Declared before the token that registers its address: locals are destroyed in reverse order,
    // so the token goes first and the object is still alive at that point.
    StandInCurrentMatch current;
    current.match = CurrentMatchInfo{"Tutorial", MatchGameModeType::Tutorial};
    auto token = engine::RegisterService<const ICurrentMatchSource>(&current);
    const std::vector<SceneField> scenes = package->GetScenes();
    ASSERT_EQ(scenes.size(), 2u);
    EXPECT_EQ(scenes[0].SceneName(), "Tutorial");
    EXPECT_EQ(scenes[1].SceneName(), "Tutorial_Tutorial");
    // Clearing here limits the error loop below to messages from the two scene loads and the first
    // frame.
    log.Clear();
    engine::SceneManager::LoadScene("Tutorial", engine::LoadSceneMode::Single);
    engine::SceneManager::LoadScene("Tutorial_Tutorial", engine::LoadSceneMode::Additive);
    Frames(1);
    for (const std::string& m : log.messages(engine::LogType::Error)) ADD_FAILURE() << m;

    auto modes = engine::FindObjectsOfType<TutorialGamemode>(true);
    ASSERT_EQ(modes.size(), 1u);
    TutorialGamemode& mode = *modes[0];
    EXPECT_EQ(mode.mapName, "Tutorial");
    ASSERT_TRUE(mode.playerControllerItem);
    EXPECT_EQ(mode.playerControllerItem->itemId(), "1998");
    ASSERT_TRUE(mode.botItem);
    EXPECT_EQ(mode.botItem->itemId(), "1998Bot");
    EXPECT_TRUE(mode.playerSpawn);
    ASSERT_EQ(mode.botSpawns.size(), 3u);
    ASSERT_EQ(mode.explosionLocations.size(), 3u);
    for (const auto& t : mode.botSpawns) EXPECT_TRUE(t);
    for (const auto& t : mode.explosionLocations) EXPECT_TRUE(t);
    EXPECT_TRUE(mode.cFourExplosiveID);
    EXPECT_TRUE(mode.buttonHighlighterID);
    // An empty map would let the loop below, and the comparison of names at the end, pass without
    // checking anything.
    EXPECT_FALSE(mode.toggeableInputs.empty());
    for (const auto& [name, entry] : mode.toggeableInputs) {
        EXPECT_FALSE(entry.enabled) << name;
        EXPECT_TRUE(entry.allowHighlight) << name;
    }
    ASSERT_TRUE(mode.tutorialStartTimeline);
    EXPECT_EQ(engine::TimelineDirector::FindDirectorsFor(mode.tutorialStartTimeline.get(), true).size(), 1u);
    EXPECT_EQ(engine::FindObjectsOfType<TutorialTargets>(true).size(), 3u);
    // The levels are collected and sorted because the order of the found checkpoints is not part
    // of the check. Comparing whole vectors also catches a missing or repeated level: 1, 1, 3
    // would fail.
    std::vector<int> levels;
    for (TutorialCheckpoint* c : engine::FindObjectsOfType<TutorialCheckpoint>(true)) {
        levels.push_back(c->level);
        auto* box = c->GetComponent<engine::BoxCollider>();
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->isTrigger());
        ASSERT_TRUE(c->selectionResult);
        EXPECT_EQ(c->selectionResult->selectedOperator, "rookie_attacker");
    }
    std::sort(levels.begin(), levels.end());
    EXPECT_EQ(levels, (std::vector<int>{1, 2, 3}));

    // The opening timeline's signals enable the managed controls by name.
    std::vector<std::string> enabled;
    // The spy writes into a local by reference, so it is removed again before the test ends.
    engine::Delegate<std::string> spy([&](const std::string& name) { enabled.push_back(name); });
    EnableTutorialInput::AddGlobalListener(spy);
    auto receivers = engine::FindObjectsOfType<engine::SignalReceiver>(true);
    ASSERT_EQ(receivers.size(), 1u);
    for (const auto& [name, entry] : mode.toggeableInputs) EXPECT_TRUE(receivers[0]->OnNotify("Enable" + name)) << name;
    EnableTutorialInput::RemoveGlobalListener(spy);
    // The signals were sent in this same map order, so equality means one event per signal, in
    // order, carrying the bare name: "Enable" + name must come back as name.
    std::vector<std::string> names;
    for (const auto& [name, entry] : mode.toggeableInputs) names.push_back(name);
    EXPECT_EQ(enabled, names);
}

}  // namespace
