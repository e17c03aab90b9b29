// The shipped bot trees: each loads from its asset without an error (so every node names a
// registered task type, every field and binding fits), and a bot's tree component takes the
// tree of its match and side.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ai/ai_types.hpp"
#include "ai/bt/behavior_tree_component.hpp"
#include "ai/bt/task_factory.hpp"
#include "ai/bt/tree_asset.hpp"
#include "backend/item_model.hpp"
#include "core/core_types.hpp"
#include "engine/assets.hpp"
#include "engine/gameobject.hpp"
#include "engine/prefab.hpp"
#include "gadgets/gadget_types.hpp"
#include "gadgets/utilities/utility_gadgets.hpp"
#include "match/match_types.hpp"
#include "net/net_types.hpp"
#include "player/player_types.hpp"
#include "support/asset_fixture.hpp"

namespace {

using namespace quelmark;

class BotTreesTest : public testing_support::AuthoredAssetsTest {
protected:
    void SetUp() override {
        AuthoredAssetsTest::SetUp();
        ai::RegisterAITypes();
    }
};

TEST_F(BotTreesTest, EveryShippedTreeLoadsWithoutAnErrorAndEachOfItsTaskTypesIsRegistered) {
    const std::set<std::string> shared = {"SelfEntity", "Team", "Target", "TargetPosition", "TargetInLOS",
                                          "TargetIsPerson", "HidePosition", "FortificationZone", "Sites",
                                          "PingType", "PingPosition", "PingNormal", "PingLayer", "PerformingPing"};
    for (const char* name : {"Attacker", "Defender", "FreeForAll", "Tutorial"}) {
        SCOPED_TRACE(name);
        log.Clear();
        const std::string path = std::string("ai/trees/") + name + ".tree.json";
        std::unique_ptr<ai::bt::Tree> tree = ai::bt::LoadTreeFile(path);
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
        EXPECT_EQ(log.Count(engine::LogType::Warning), 0)
            << testing::PrintToString(log.messages(engine::LogType::Warning));
        for (const auto& task : tree->tasks())
            EXPECT_NE(ai::bt::TaskFactory::Global().Find(task->typeName()), nullptr) << task->typeName();
        std::set<std::string> declared;
        for (const auto& v : tree->variables()) declared.insert(v.name);
        for (const std::string& v : shared) EXPECT_TRUE(declared.count(v)) << v;
    }
}

TEST_F(BotTreesTest, TheTreeComponentTakesTheTreeOfTheMatchAndTheSide) {
    auto* go = engine::GameObject::Create("bot");
    go->SetActive(false);
    auto* tree = go->AddComponent<ai::BehaviorTree>();
    tree->treeAsset = "ai/trees/patrol_test.tree.json";
    tree->tutorialTreeAsset = "ai/trees/Tutorial.tree.json";
    tree->attackerTreeAsset = "ai/trees/Attacker.tree.json";
    tree->defenderTreeAsset = "ai/trees/Defender.tree.json";
    tree->freeForAllTreeAsset = "ai/trees/FreeForAll.tree.json";
    go->SetActive(true);
    ASSERT_NE(tree->tree(), nullptr);
    struct Case {
        bool tutorial;
        PlayerSide side;
        const char* asset;
    };
    for (const Case& c : {Case{false, PlayerSide::Attacker, "ai/trees/Attacker.tree.json"},
                          Case{false, PlayerSide::Defender, "ai/trees/Defender.tree.json"},
                          Case{false, PlayerSide::None, "ai/trees/FreeForAll.tree.json"},
                          Case{true, PlayerSide::Attacker, "ai/trees/Tutorial.tree.json"}}) {
        tree->UseTreeFor(c.tutorial, c.side);
        ASSERT_NE(tree->tree(), nullptr) << c.asset;
        EXPECT_EQ(tree->tree()->assetName(), c.asset);
    }
    ai::bt::Tree* before = tree->tree();
    tree->UseTreeFor(true, PlayerSide::None);
    EXPECT_EQ(tree->tree(), before) << "the same asset is not loaded again";
    tree->tutorialTreeAsset.clear();
    tree->UseTreeFor(true, PlayerSide::None);
    EXPECT_EQ(tree->tree(), before) << "an empty choice keeps the tree";
    engine::Destroy(go);
}

// The objective items a bot plants and defuses with are the defuser utility, one per side.
TEST_F(BotTreesTest, TheAttackersAndDefendersObjectiveItemsAreTheDefuserUtility) {
    engine::Assets::ReloadManifest();
    RegisterCoreTypes();
    RegisterNetTypes();
    backend::RegisterItemModel();
    match::RegisterMatchTypes();
    player::RegisterPlayerTypes();
    gadgets::RegisterGadgetTypes();
    struct Case {
        const char* prefab;
        PlayerSide side;
    };
    for (const Case& c : {Case{"prefabs/items/EMPBomb", PlayerSide::Attacker},
                          Case{"prefabs/items/EMPDefuser", PlayerSide::Defender}}) {
        SCOPED_TRACE(c.prefab);
        log.Clear();
        engine::GameObject* item = engine::Instantiate(c.prefab);
        ASSERT_NE(item, nullptr);
        auto* defuser = item->GetComponent<gadgets::EmpUtilities>();
        ASSERT_NE(defuser, nullptr);
        EXPECT_EQ(defuser->utilitySide, c.side);
        EXPECT_GT(defuser->utilityUseTime, 0);
        EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
        engine::Destroy(item);
    }
}

}  // namespace
