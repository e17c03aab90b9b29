#include <gtest/gtest.h>

#include "engine/animator.hpp"
#include "engine/ik.hpp"
#include "player/ik_aim_handler.hpp"
#include "player/upper_ik_rotation.hpp"
#include "player_world.hpp"

namespace {

using namespace quelmark;
using namespace quelmark::player;

// The operator bodies the pool hands out, loaded from their authored prefabs: the animator only
// calls the IK pass and sends animation events on its own object, so the driver, the hand
// component and the solvers must sit there, with a rig complete enough to solve.
constexpr const char* kPingGesture = R"({
  "layers": [{"name": "Base Layer", "weight": 1, "ikPass": true, "defaultState": "Ping",
              "states": [{"name": "Ping", "clip": {"name": "ping", "length": 1,
                          "events": [{"time": 0.1, "function": "PingStart"}, {"time": 0.5, "function": "PingEnd"}]}}]}]
})";

class OperatorBodyIKTest : public player_world::PlayerWorldTest {};

TEST_F(OperatorBodyIKTest, EachTestOperatorBodyRunsTheIKPassOnItsAnimatorsObject) {
    for (const char* id : {"TestOpLow", "TestOpMedium", "TestOpHigh"}) {
        SCOPED_TRACE(id);
        PlayerEntity* e = SpawnRemoteReady(id);
        ASSERT_NE(e, nullptr);
        PlayerModelEntity* model = e->playerModelEntity.get();
        ASSERT_NE(model, nullptr);
        engine::Animator* animator = model->controller.get();
        ASSERT_NE(animator, nullptr);
        auto* ik = animator->GetComponent<UpperIKRotation>();
        auto* hand = animator->GetComponent<IKAimHandler>();
        ASSERT_NE(ik, nullptr);
        ASSERT_NE(hand, nullptr);
        EXPECT_EQ(model->ikHandler.get(), ik);
        EXPECT_EQ(ik->aimHandler.get(), hand);
        engine::AimSolver* aim = ik->aimIK();
        ASSERT_NE(aim, nullptr);
        ASSERT_NE(ik->lookIK.get(), nullptr);
        ASSERT_NE(ik->bipedIK.get(), nullptr);
        EXPECT_TRUE(aim->driven());

        // Only the IK pass gives the solvers their targets back.
        aim->target.reset();
        ik->lookIK->target.reset();
        Frames(1);
        EXPECT_EQ(aim->target.get(), e->armAimTarget.get());
        EXPECT_EQ(ik->lookIK->target.get(), e->aimTarget.get());

        // The pass switches the aim off while running and back on when slowed down.
        animator->SetFloat("Forward", 3);
        Frames(1);
        EXPECT_FLOAT_EQ(aim->weight, 0);
        animator->SetFloat("Forward", 0);
        Frames(2);
        EXPECT_GT(aim->weight, 0);

        // The body's animation events reach the driver (a ping gesture frees the left hand).
        animator->SetController(engine::AnimatorController::FromText(kPingGesture, "ping"));
        Frames(18);
        EXPECT_TRUE(hand->turnOffLeftHandIK);
        Frames(24);
        EXPECT_FALSE(hand->turnOffLeftHandIK);
    }
    EXPECT_EQ(log.CountSubstring("the pose is left as animated"), 0);
}

}  // namespace
