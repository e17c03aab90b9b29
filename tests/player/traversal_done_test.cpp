// The traversal level end to end, driven by injected keys in virtual time: the local operator
// vaults the low wall, climbs a ledge by walking into it, fires its grapple at the wall, climbs
// it, rolls and leaves over the top; in a second run it leaves through the portal. Every
// grapple transition ends exactly at its end point, the vault and the mantle end near their
// landing points, and the operator's collisions are whole again afterwards.

#include <gtest/gtest.h>

#include "grapple_world.hpp"
#include "player/mantle_component.hpp"
#include "traversal_world.hpp"

namespace {

using namespace traversal_world;
using engine::Vector3;
using grapple_world::GiveGadget;
using grapple_world::LayersCollide;

// The grapple wall of the level (its face at z 14, around x -14).
constexpr float kWallX = -14;
constexpr float kWallZ = 14;

class TraversalDoneTest : public grapple_world::GrappleSteps<traversal_world::TraversalWorldTest> {
protected:
    // Places the operator standing at `at` facing `yaw` and lets it settle.
    void Place(MovementController* mc, Vector3 at, float yaw) {
        mc->transform().SetPosition(at);
        mc->transform().SetEulerAngles({0, yaw, 0});
        mc->xCachedRotation = yaw;
        mc->ForceCamXUpdate();
        Frames(10);
    }
    void Hold(KeyCode key, int frames) {
        InputInjector::KeyDown(key);
        Frames(frames);
        InputInjector::KeyUp(key);
        Frames(1);
    }
    // Runs an armed grapple transition to its end; true when the operator stands exactly at
    // the end point it was armed with and layer 18 collides with operators again.
    ::testing::AssertionResult TransitionEndsAtItsEnd(MovementController* mc) {
        if (!mc->_isGrappleTransitioning) return ::testing::AssertionFailure() << "no transition armed";
        const Vector3 end = mc->_grappleTransitionEnd;
        if (!Until([mc] { return !mc->_isGrappleTransitioning; }, 900))
            return ::testing::AssertionFailure() << "the transition did not end";
        const Vector3 at = mc->transform().position();
        if ((at - end).magnitude() > 1e-5f)
            return ::testing::AssertionFailure() << "ended " << (at - end).magnitude() << " from its end point";
        if (!LayersCollide()) return ::testing::AssertionFailure() << "layer 18 still passed through";
        return ::testing::AssertionSuccess();
    }
    // Grapple input from the ground in front of the wall, then the entering transition.
    ::testing::AssertionResult Enter(MovementController* mc) {
        Place(mc, {kWallX, 0, kWallZ - 2.5f}, 0);
        Tap(KeyCode::J);
        if (!Until([mc] { return mc->_isGrappleTransitioning; }, 240))
            return ::testing::AssertionFailure() << "the grapple did not start";
        return TransitionEndsAtItsEnd(mc);
    }
};

TEST_F(TraversalDoneTest, VaultMantleGrappleClimbRollAndLeaveOverTheTopThenThroughThePortal) {
    MovementController* mc = Local({0, 0, 3.4f});
    ASSERT_NE(mc, nullptr);
    GiveGadget(*mc);
    auto* mantle = dynamic_cast<MantleComponent*>(mc->mantleComponent.get());
    ASSERT_NE(mantle, nullptr);

    // The vault over the low wall across z 4.
    Tap(KeyCode::Space);
    ASSERT_TRUE(mc->isVaulting);
    const Vector3 vaultEnd = mc->_vaultTransitionEndPoint;
    EXPECT_GT(vaultEnd.z, 4.1f);
    ASSERT_TRUE(Until([mc] { return !mc->isVaulting; }, 300));
    Frames(5);
    const Vector3 landed = mc->transform().position();
    EXPECT_NEAR(landed.x, vaultEnd.x, 0.05f);
    EXPECT_NEAR(landed.y, vaultEnd.y, 0.05f);
    EXPECT_NEAR(landed.z, vaultEnd.z, mc->characterController->radius() + 0.01f);
    EXPECT_GT(landed.z, 4.1f);

    // The ledge (top 1.5, face at z -6): walking into it climbs it.
    Place(mc, {0, 0, -7.2f}, 0);
    InputInjector::KeyDown(KeyCode::W);
    const bool climbed = Until([mantle] { return mantle->isMantling(); }, 120);
    InputInjector::KeyUp(KeyCode::W);
    ASSERT_TRUE(climbed);
    ASSERT_TRUE(Until([mantle] { return !mantle->isMantling(); }, 120));
    Seconds(0.5f);
    EXPECT_NEAR(mc->transform().position().y, 1.5f, 0.1f);
    EXPECT_GT(mc->transform().position().z, -6.0f);
    EXPECT_LT(mc->transform().position().z, -4.0f);

    // The grapple: fire, carried onto the wall, climb, roll, leave over the top.
    ASSERT_TRUE(Enter(mc));
    ASSERT_TRUE(mc->isGrappling);
    EXPECT_EQ(mc->stanceState(), StanceState::Grapple);
    const float startProg = mc->GetGrappleProgDelta().y;
    Hold(KeyCode::W, 70);
    const float climbedTo = mc->GetGrappleProgDelta().y;
    EXPECT_GT(climbedTo, startProg + 0.5f);
    ASSERT_GE(climbedTo, 0.68f);
    ASSERT_LT(climbedTo, 0.8f);
    Tap(KeyCode::C);
    ASSERT_TRUE(Until([mc] { return !mc->_isGrappleRolling; }, 300));
    EXPECT_TRUE(mc->_isRollInverted);
    Tap(KeyCode::J);
    ASSERT_TRUE(mc->isGrappleExiting);
    EXPECT_FALSE(mc->_isRollInverted) << "the operator turns upright to leave";
    ASSERT_TRUE(TransitionEndsAtItsEnd(mc));
    EXPECT_NEAR(mc->transform().position().y, 6.3f, 1e-4f) << "on the roof";
    EXPECT_EQ(mc->stanceState(), StanceState::Stand);
    EXPECT_FALSE(mc->isGrappling);

    // Second run: up to the portal's height and out through it.
    ASSERT_TRUE(Enter(mc));
    Hold(KeyCode::W, 20);
    // The hold pulls the operator to its new place on the wall.
    Seconds(1.5f);
    EXPECT_GT(mc->GetGrappleProgDelta().y, mc->grappleProxy->BottomDegrappleYProgThresh);
    EXPECT_LT(mc->GetGrappleProgDelta().y, mc->grappleProxy->TopDegrappleYProgThresh);
    GrapplePortal* portal = nullptr;
    ASSERT_TRUE(mc->CheckForGrapplePortal(portal));
    Tap(KeyCode::J);
    ASSERT_TRUE(mc->isGrappleExiting);
    ASSERT_TRUE(TransitionEndsAtItsEnd(mc));
    const Vector3 inside = mc->transform().position();
    EXPECT_NEAR(inside.x, kWallX, 1e-4f);
    EXPECT_NEAR(inside.y, 1, 1e-4f);
    EXPECT_NEAR(inside.z, kWallZ + 3, 1e-4f);

    // Collisions whole again: the operator stands on the floor inside and walks on it.
    Seconds(1);
    EXPECT_NEAR(mc->transform().position().y, 0, 0.05f);
    EXPECT_TRUE(LayersCollide());
    EXPECT_FALSE(engine::Physics::GetIgnoreLayerCollision(MovementController::kOperatorLayer, 0));
    EXPECT_FALSE(mc->frozen);
}

}  // namespace
