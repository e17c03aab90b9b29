// The movement controller on the test level: walking, sprint, the ground test, stances.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/impulse.hpp"
#include "engine/time.hpp"
#include "movement_world.hpp"

namespace {

using namespace movement_world;
using engine::Vector3;

class MovementControllerTest : public MovementWorldTest {};

TEST_F(MovementControllerTest, SettlesOnTheFloorAndWalksForward) {
    EXPECT_NE(engine::SceneManager::GetSceneByName("MovementTestLevel"), nullptr);
    EXPECT_TRUE(engine::Physics::Raycast(Vector3{0, 5, 0}, Vector3::down(), 10.0f));
    EXPECT_GT(engine::Physics::colliderCount(), 5);
    MovementController* mc = Local();
    ASSERT_NE(mc, nullptr);
    EXPECT_TRUE(mc->grounded());
    EXPECT_NEAR(mc->transform().position().y, 0.0f, 0.05f);
    InputInjector::KeyDown(KeyCode::W);
    Seconds(1);
    EXPECT_GT(mc->transform().position().z, 2.0f);
    EXPECT_TRUE(mc->isMoving());
    EXPECT_FALSE(mc->isRunning());
}

}  // namespace
