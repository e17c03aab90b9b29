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
// How near the mantle ends to its computed landing point.
constexpr float kMantleTolerance = 0.01f;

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
    // `end` and layer 18 collides with operators again.
    ::testing::AssertionResult TransitionEndsAtItsEnd(MovementController* mc, Vector3 end) {
        if (!mc->_isGrappleTransitioning) return ::testing::AssertionFailure() << "no transition armed";
        if (!Until([mc] { return !mc->_isGrappleTransitioning; }, 900))
            return ::testing::AssertionFailure() << "the transition did not end";
        const Vector3 at = mc->transform().position();
        if ((at - end).magnitude() > 1e-5f)
            return ::testing::AssertionFailure() << "ended " << (at - end).magnitude() << " from its end point";
        if (!LayersCollide()) return ::testing::AssertionFailure() << "layer 18 still passed through";
        return ::testing::AssertionSuccess();
    }
    // Grapple input from the ground in front of the wall, then the entering transition: the
    // gadget fires once and completes its use, and the operator ends on the wall at the place
    // worked out from the level's proxy and its bounds.
    ::testing::AssertionResult Enter(MovementController* mc, quelmark::gadgets::GrappleGadget* gadget) {
        Place(mc, {kWallX, 0, kWallZ - 2.5f}, 0);
        int fires = 0, completed = 0;
        gadget->fireUseable.AddListener([&fires](Useable*) { ++fires; });
        gadget->useCompleted.AddListener([&completed] { ++completed; });
        Tap(KeyCode::J);
        if (!Until([mc] { return mc->_isGrappleTransitioning; }, 240))
            return ::testing::AssertionFailure() << "the grapple did not start";
        gadget->fireUseable.RemoveAllListeners();
        gadget->useCompleted.RemoveAllListeners();
        if (fires != 1) return ::testing::AssertionFailure() << "the gadget fired " << fires << " times";
        if (completed != 1) return ::testing::AssertionFailure() << "the gadget's use completed " << completed << " times";
        // The wall point from the level: straight ahead of where the operator stood, one metre
        // up, the wall's separation (0.5) in front of its face.
        const Vector3 wallPoint{kWallX, 1, kWallZ - 0.5f};
        if ((mc->_grappleTransitionEnd - wallPoint).magnitude() > 1e-4f)
            return ::testing::AssertionFailure() << "armed to end " << (mc->_grappleTransitionEnd - wallPoint).magnitude()
                                                 << " from the wall point";
        return TransitionEndsAtItsEnd(mc, wallPoint);
    }
};

TEST_F(TraversalDoneTest, VaultMantleGrappleClimbRollAndLeaveOverTheTopThenThroughThePortal) {
    MovementController* mc = Local({0, 0, 3.4f});
    ASSERT_NE(mc, nullptr);
    quelmark::gadgets::GrappleGadget* gadget = GiveGadget(*mc);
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
    // Along the vault the capsule may stop short of its end point by up to its radius: the last
    // frames are moves of the character controller, which stops the capsule's skin against the
    // far side of the wall's top edge instead of passing its centre through it.
    EXPECT_NEAR(landed.z, vaultEnd.z, mc->characterController->radius() + 0.01f);
    EXPECT_GT(landed.z, 4.1f);

    // The ledge (top 1.5, face at z -6): walking into it climbs it.
    Place(mc, {0, 0, -7.2f}, 0);
    InputInjector::KeyDown(KeyCode::W);
    const bool climbed = Until([mantle] { return mantle->isMantling(); }, 120);
    InputInjector::KeyUp(KeyCode::W);
    ASSERT_TRUE(climbed);
    const Vector3 mantleEnd = mantle->mantleTarget();
    EXPECT_NEAR(mantleEnd.y, 1.5f, 0.05f) << "the target is on the ledge's top";
    // The climb lasts mantleDuration: it ends within
    // a centimetre of its target, the rest being the character controller's skin.
    Seconds(mantle->mantleDuration);
    const Vector3 onTop = mc->transform().position();
    EXPECT_NEAR(onTop.x, mantleEnd.x, kMantleTolerance);
    EXPECT_NEAR(onTop.y, mantleEnd.y, kMantleTolerance);
    EXPECT_NEAR(onTop.z, mantleEnd.z, kMantleTolerance);
    ASSERT_TRUE(Until([mantle] { return !mantle->isMantling(); }, 120));
    // Afterwards the walk's remaining speed carries the operator on along the top.
    Seconds(0.5f);
    EXPECT_NEAR(mc->transform().position().y, 1.5f, 0.02f);

    // The grapple: fire, carried onto the wall, climb, roll, leave over the top.
    ASSERT_TRUE(Enter(mc, gadget));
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
    EXPECT_NEAR(mc->playerEntity->masterParent->localEulerAngles().z, 180, 1e-3f) << "the roll turned the operator over";
    Tap(KeyCode::J);
    ASSERT_TRUE(mc->isGrappleExiting);
    EXPECT_FALSE(mc->_isRollInverted) << "the operator turns upright to leave";
    // Over the top: armed to land on the roof (its top at 6.2) behind the wall's face.
    const Vector3 roofEnd = mc->_grappleTransitionEnd;
    EXPECT_NEAR(roofEnd.y, 6.3f, 1e-4f) << "armed to land on the roof";
    EXPECT_GT(roofEnd.z, kWallZ) << "armed to land behind the face";
    ASSERT_TRUE(TransitionEndsAtItsEnd(mc, roofEnd));
    EXPECT_NEAR(mc->transform().position().y, 6.3f, 1e-4f) << "on the roof";
    EXPECT_EQ(mc->stanceState(), StanceState::Stand);
    EXPECT_FALSE(mc->isGrappling);

    // Second run: up to the portal's height and out through it.
    ASSERT_TRUE(Enter(mc, gadget));
    Hold(KeyCode::W, 20);
    // The hold pulls the operator to its new place on the wall.
    Seconds(1.5f);
    EXPECT_GT(mc->GetGrappleProgDelta().y, mc->grappleProxy->BottomDegrappleYProgThresh);
    EXPECT_LT(mc->GetGrappleProgDelta().y, mc->grappleProxy->TopDegrappleYProgThresh);
    GrapplePortal* portal = nullptr;
    ASSERT_TRUE(mc->CheckForGrapplePortal(portal));
    Tap(KeyCode::J);
    ASSERT_TRUE(mc->isGrappleExiting);
    // The portal's landing from the level: on the floor inside at (-14, 0, 17), one metre up.
    ASSERT_TRUE(TransitionEndsAtItsEnd(mc, Vector3{kWallX, 1, kWallZ + 3}));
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
