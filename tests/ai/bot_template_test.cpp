/*
 * Builds the bot operator the way the catalogue leads to it, from item id to item address to
 * instantiated prefab, and checks the result. The fixture reloads the asset manifest and registers
 * the component and task types before the test body runs. The test then follows the references
 * between the parts: entity to movement controller, both to one nav agent, link mover back to the
 * entity, and entity to its behaviour tree. An error logged between the item lookup and the end
 * fails it too.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ai/ai_types.hpp"
#include "ai/bt/behavior_tree_component.hpp"
#include "ai/bt/system_variables.hpp"
#include "ai/navigation/ai_entity.hpp"
#include "ai/navigation/ai_movement_controller.hpp"
#include "backend/item_database.hpp"
#include "backend/item_model.hpp"
#include "core/core_types.hpp"
#include "engine/assets.hpp"
#include "engine/physics_layers.hpp"
#include "engine/prefab.hpp"
#include "gadgets/gadget_types.hpp"
#include "match/match_types.hpp"
#include "net/net_types.hpp"
#include "player/ai_operator_controller.hpp"
#include "player/player_types.hpp"
#include "support/asset_fixture.hpp"
#include "weapons/ai_weapon_controller.hpp"

namespace {

using namespace quelmark;

class BotTemplateTest : public testing_support::AuthoredAssetsTest {
protected:
    void SetUp() override {
        AuthoredAssetsTest::SetUp();
        engine::Assets::ReloadManifest();
        RegisterCoreTypes();
        RegisterNetTypes();
        backend::RegisterItemModel();
        match::RegisterMatchTypes();
        player::RegisterPlayerTypes();
        gadgets::RegisterGadgetTypes();
        ai::RegisterAITypes();
    }
};

// The catalogue's bot operator carries the bot's own parts and its tree loads from its asset.
TEST_F(BotTemplateTest, TheBotOperatorCarriesTheBotsPartsAndItsTree) {
    std::shared_ptr<backend::ItemDatabase> db = backend::ItemDatabase::Load();
    ASSERT_NE(db, nullptr);
    // Cleared after the database has loaded, so the error count at the end covers the lookup, the
    // instantiation and the tree's load only.
    log.Clear();
    std::shared_ptr<ItemObject> item = db->GetItemFromIDSync("1998Bot");
    ASSERT_NE(item, nullptr);
    engine::GameObject* object = engine::Instantiate(item->address());
    ASSERT_NE(object, nullptr);
    // The component is fetched by its base type, so the cast is what proves that the view is the
    // AI kind.
    EXPECT_NE(dynamic_cast<AINetworkView*>(object->GetComponent<NetworkView>()), nullptr);
    auto* bot = object->GetComponent<ai::AIEntity>();
    ASSERT_NE(bot, nullptr);
    EXPECT_TRUE(bot->isAI);
    // Equality rather than a bit test: an extra layer in the mask fails here just as a missing one
    // does.
    EXPECT_EQ(bot->sightBlockingLayermask, engine::PhysicsLayers::MaskOf(engine::PhysicsLayers::StaticWorld) |
                                                engine::PhysicsLayers::MaskOf(engine::PhysicsLayers::Barricade));
    EXPECT_NE(object->GetComponent<player::AIOperatorController>(), nullptr);
    EXPECT_NE(object->GetComponent<weapons::AIWeaponController>(), nullptr);
    auto* movement = object->GetComponent<ai::AIMovementController>();
    ASSERT_NE(movement, nullptr);
    // Compares addresses, so the reference must point at the controller on this same object.
    EXPECT_EQ(bot->aiMovementController.get(), movement);
    EXPECT_FLOAT_EQ(movement->StandHeight, 1.8f);
    EXPECT_FLOAT_EQ(movement->crouchHeight, 1.2f);
    EXPECT_FLOAT_EQ(movement->proneHeight, 0.5f);
    EXPECT_FLOAT_EQ(movement->crouchCameraHeight, 1.0f);
    EXPECT_FLOAT_EQ(movement->crouchSpeed, 0.3f);
    ASSERT_NE(bot->aiAgent(), nullptr);
    EXPECT_EQ(movement->aiAgent.get(), bot->aiAgent());
    EXPECT_FALSE(bot->aiAgent()->enabled()) << "only the client that runs the bot enables it";
    auto* mover = object->GetComponent<ai::AgentLinkMover>();
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(mover->playerEntity.get(), bot);
    EXPECT_EQ(mover->m_Method, ai::OffMeshLinkMoveMethod::Parabola);
    ai::BehaviorTree* tree = bot->behaviorTree();
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(tree->tree(), nullptr);
    EXPECT_NE(tree->tree()->FindVariable(ai::kSelfEntityVariable), nullptr);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
}

}  // namespace
