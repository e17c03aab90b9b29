#include <gtest/gtest.h>

#include "engine/gameobject.hpp"
#include "player/player_entity.hpp"
#include "player/player_types.hpp"
#include "support/engine_fixture.hpp"
#include "weapons/weapon_controller.hpp"

namespace {

using quelmark::weapons::WeaponController;

class WeaponControllerTest : public testing_support::EngineTest {};

// The operator entity links itself into the holder on its object, and the holder reaches the
// entity back through that field.
TEST_F(WeaponControllerTest, TheOperatorOnTheSameObjectBecomesTheHoldersEntity) {
    quelmark::player::RegisterPlayerTypes();
    auto* go = engine::GameObject::Create("operator");
    auto* wc = go->AddComponent<WeaponController>();
    auto* entity = go->AddComponent<quelmark::player::PlayerEntity>();
    EXPECT_EQ(wc->playerEntity.get(), entity);
    EXPECT_EQ(entity->weaponController.get(), wc);
    EXPECT_FALSE(wc->isReloading || wc->isSwitching || wc->isFortifying);
}

}  // namespace
