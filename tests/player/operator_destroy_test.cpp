// Destroying a networked operator's object directly, at any point of its life, then running
// frames and resetting the runtime, touches no freed memory (run under AddressSanitizer).

#include <gtest/gtest.h>

#include "engine/gameobject.hpp"
#include "movement_world.hpp"

namespace {

using namespace movement_world;

class OperatorDestroyTest : public MovementWorldTest {
protected:
    // Destroys the operator's object and runs frames: it and its arms are gone (the fixture's
    // teardown then resets the runtime).
    void DestroyAndRun(PlayerEntity* e) {
        ASSERT_NE(e, nullptr);
        engine::Ref<engine::GameObject> go(&e->gameObject());
        engine::Ref<engine::GameObject> arms(e->playerArmsEntity() ? &e->playerArmsEntity()->gameObject() : nullptr);
        engine::Destroy(go.get());
        Frames(5);
        EXPECT_FALSE(go);
        EXPECT_FALSE(arms);
    }
};

TEST_F(OperatorDestroyTest, DestroyingTheLocalOperatorObjectThenRunningFramesIsSafe) {
    MovementController* mc = Local();
    ASSERT_NE(mc, nullptr);
    DestroyAndRun(mc->GetComponent<PlayerEntity>());
}

TEST_F(OperatorDestroyTest, DestroyingARemoteOperatorObjectThenRunningFramesIsSafe) { DestroyAndRun(SpawnRemoteReady()); }

TEST_F(OperatorDestroyTest, DestroyingTheOperatorObjectRightAfterItsSpawnIsSafe) { DestroyAndRun(SpawnLocal()); }

}  // namespace
