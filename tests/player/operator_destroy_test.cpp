// Destroying a networked operator's object directly, at any point of its life, then running
// frames and resetting the runtime, touches no freed memory (run under AddressSanitizer).

#include <gtest/gtest.h>

#include "engine/gameobject.hpp"
#include "movement_world.hpp"

namespace {

using namespace movement_world;

class OperatorDestroyTest : public MovementWorldTest {};

TEST_F(OperatorDestroyTest, DestroyingTheLocalOperatorObjectThenRunningFramesIsSafe) {
    MovementController* mc = Local();
    ASSERT_NE(mc, nullptr);
    engine::Ref<engine::GameObject> go(&mc->gameObject());
    engine::Destroy(go.get());
    Frames(5);
    EXPECT_FALSE(go);
}

TEST_F(OperatorDestroyTest, DestroyingARemoteOperatorObjectThenRunningFramesIsSafe) {
    PlayerEntity* e = SpawnRemoteReady();
    ASSERT_NE(e, nullptr);
    engine::Ref<engine::GameObject> go(&e->gameObject());
    engine::Destroy(go.get());
    Frames(5);
    EXPECT_FALSE(go);
}

TEST_F(OperatorDestroyTest, DestroyingTheOperatorObjectRightAfterItsSpawnIsSafe) {
    PlayerEntity* e = SpawnLocal();
    ASSERT_NE(e, nullptr);
    engine::Destroy(&e->gameObject());
    Frames(5);
}

}  // namespace
