#include <gtest/gtest.h>

#include "player/player_world.hpp"

namespace {

using namespace player_world;

using PlayerEntityTest = PlayerWorldTest;

TEST_F(PlayerEntityTest, LocalAndRemoteOperatorsBuildBodyThenArms) {
    PlayerEntity* own = SpawnLocalReady("TestOpMedium");
    PlayerEntity* other = SpawnRemoteReady("TestOpHigh");
    ASSERT_NE(own, nullptr);
    ASSERT_NE(other, nullptr);
    for (PlayerEntity* e : {own, other}) {
        ASSERT_NE(e->playerModelEntity.get(), nullptr);
        ASSERT_NE(e->playerArmsEntity(), nullptr);
    }
    EXPECT_EQ(own->playerModel->layer(), 17);
    EXPECT_EQ(other->playerModel->layer(), 15);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
}

}  // namespace
