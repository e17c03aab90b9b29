// The shipped bot trees: each loads from its asset without an error (so every node names a
// registered task type, every field and binding fits), and a bot's tree component takes the
// tree of its match and side.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ai/ai_types.hpp"
#include "ai/bt/behavior_tree_component.hpp"
#include "ai/bt/task_factory.hpp"
#include "ai/bt/tree_asset.hpp"
#include "ai/tasks/perception_tasks.hpp"
#include "ai/tasks/seeking_tasks.hpp"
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

// What a bot does at the objective comes before a fight: a carrier on a site plants, an
// attacker goes for a dropped defuser it knows of and takes it up, a defender goes for the
// planted one and defuses, even with enemies in sight (each branch walks its bot to the
// objective on a seeker of its own, which the branch's check steers there; a branch that
// failed at once away from its objective would leave the bot in fights until the round ends);
// a carrier fights back like any attacker on its way; and defenders do not steer to the sites
// while a planted defuser calls them to it (the two steerings would take turns at a bot's
// destination every tick and hold it in place).
TEST_F(BotTreesTest, ObjectiveBranchesComeBeforeTheFightAndSteeringsDoNotCompete) {
    const auto childIds = [](const ai::bt::Tree& tree, const std::string& id) {
        std::vector<std::string> ids;
        if (ai::bt::Task* t = tree.FindTask(id))
            if (ai::bt::Composite* c = t->AsComposite())
                for (const ai::bt::Task* child : c->children()) ids.push_back(child->nodeId());
        return ids;
    };
    const auto before = [](const std::vector<std::string>& ids, const std::string& a, const std::string& b) {
        const auto ia = std::find(ids.begin(), ids.end(), a), ib = std::find(ids.begin(), ids.end(), b);
        return ia != ids.end() && ib != ids.end() && ia < ib;
    };
    const auto typeOf = [](const ai::bt::Tree& tree, const std::string& id) {
        const ai::bt::Task* t = tree.FindTask(id);
        return t ? t->typeName() : std::string();
    };
    // The branch `id`: its check of type `check` first, last a selector of the task `act` and a
    // seeker that the check steers. Returns what is wrong, empty when nothing.
    const auto walksToTheObjective = [&](const ai::bt::Tree& tree, const std::string& id, const std::string& check,
                                         const std::string& act) -> std::string {
        const std::vector<std::string> branch = childIds(tree, id);
        if (branch.size() < 2) return id + " has fewer than two children";
        if (typeOf(tree, branch.front()) != check) return id + " does not start with " + check;
        const std::vector<std::string> reach = childIds(tree, branch.back());
        if (typeOf(tree, branch.back()) != "Selector" || reach.size() != 2) return id + " does not end in a selector of two";
        if (typeOf(tree, reach[0]) != act) return id + "'s selector does not try " + act + " first";
        auto* seeker = dynamic_cast<ai::DynamicPassiveSeeking*>(tree.FindTask(reach[1]));
        if (!seeker) return id + "'s selector has no seeker second";
        auto* steering = dynamic_cast<ai::BombDefuserSteering*>(tree.FindTask(branch.front()));
        if (!steering) return id + "'s check steers nothing";
        const auto& steered = steering->dynamicPassiveSeeking.tasks;
        if (std::find(steered.begin(), steered.end(), seeker) == steered.end()) return id + "'s check does not steer its seeker";
        return "";
    };
    std::unique_ptr<ai::bt::Tree> attacker = ai::bt::LoadTreeFile("ai/trees/Attacker.tree.json");
    ASSERT_NE(attacker, nullptr);
    const std::vector<std::string> a = childIds(*attacker, attacker->root()->nodeId());
    EXPECT_TRUE(before(a, "door", "plant"));
    EXPECT_TRUE(before(a, "plant", "combat")) << testing::PrintToString(a);
    EXPECT_TRUE(before(a, "pickUp", "combat")) << testing::PrintToString(a);
    EXPECT_EQ(walksToTheObjective(*attacker, "pickUp", "CheckForBombCarrier", "PickUpDefuser"), "");
    const std::vector<std::string> combat = childIds(*attacker, "combat");
    ASSERT_GE(combat.size(), 2u);
    EXPECT_EQ(typeOf(*attacker, combat[0]), "CheckForTargets") << "a carrier fights back too";

    std::unique_ptr<ai::bt::Tree> defender = ai::bt::LoadTreeFile("ai/trees/Defender.tree.json");
    ASSERT_NE(defender, nullptr);
    const std::vector<std::string> d = childIds(*defender, defender->root()->nodeId());
    EXPECT_TRUE(before(d, "door", "defuse"));
    EXPECT_TRUE(before(d, "defuse", "combat")) << testing::PrintToString(d);
    EXPECT_EQ(walksToTheObjective(*defender, "defuse", "CheckForBombPlant", "DefuseTheBomb"), "");
    const std::vector<std::string> late = childIds(*defender, "lateSites");
    ASSERT_EQ(late.size(), 3u);
    EXPECT_EQ(typeOf(*defender, late[0]), "CheckMatchTime");
    EXPECT_EQ(typeOf(*defender, late[1]), "Inverter");
    const std::vector<std::string> notPlanted = childIds(*defender, late[1]);
    ASSERT_EQ(notPlanted.size(), 1u);
    EXPECT_EQ(typeOf(*defender, notPlanted[0]), "CheckForBombPlant") << "no steering to the sites after a plant";
}

}  // namespace
