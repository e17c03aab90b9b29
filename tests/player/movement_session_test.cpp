// The local operator on the test level, driven by injected keys and mouse movement in virtual
// time: it walks, sprints, stops sprinting when it leans, crouches under the low ceiling and
// is refused standing up, goes prone, leans, aims with the saved sensitivities, and its camera
// pitch stays inside the clamps throughout.

#include <gtest/gtest.h>

#include "core/save_data.hpp"
#include "core/save_load_manager.hpp"
#include "engine/time.hpp"
#include "movement_world.hpp"

namespace {

using namespace movement_world;
using MC = MovementController;

class MovementSessionTest : public MovementWorldTest {
protected:
    // Runs frames with the mouse moving by `delta` each frame and checks the pitch against the
    // clamps after each.
    void Look(MC* mc, engine::Vector2 delta, int frames) {
        for (int i = 0; i < frames; ++i) {
            InputInjector::MouseMoveBy(delta);
            Frames(1);
            CheckPitch(mc);
        }
    }
    void Run(MC* mc, int frames) {
        for (int i = 0; i < frames; ++i) {
            Frames(1);
            CheckPitch(mc);
        }
    }
    static void CheckPitch(MC* mc) {
        const float pitch = mc->yCachedRotation();
        EXPECT_GE(pitch, -(mc->yMinClamp + 75) - 1e-3f);
        EXPECT_LE(pitch, mc->yMaxClamp + 75 + 1e-3f);
    }
};

TEST_F(MovementSessionTest, TheOperatorWalksSprintsLeansCrouchesGoesProneAndAims) {
    SaveLoadManager::SaveStatic("INPUTSENSITIVITY", InputSaveData{3});
    SaveLoadManager::SaveStatic("AIMDOWNSIGHTSENSITIVITY", InputSaveData{1.5f});
    MC* mc = Local();
    ASSERT_NE(mc, nullptr);
    EXPECT_FLOAT_EQ(mc->XmouseSensitivity, 3);
    OperatorInputsComponent& in = In(mc);

    // Walk toward the low ceiling (z 6 to 10) and look down hard.
    InputInjector::KeyDown(KeyCode::W);
    Look(mc, {0, -400}, 30);
    EXPECT_TRUE(mc->isMoving());
    EXPECT_FALSE(mc->isRunning());
    EXPECT_NEAR(mc->yCachedRotation(), 75, 1e-3f);
    // Sprint, then lean right: the sprint stops while leaning.
    InputInjector::KeyDown(KeyCode::LeftShift);
    Run(mc, 5);
    EXPECT_TRUE(mc->isRunning());
    InputInjector::KeyDown(KeyCode::E);
    Run(mc, 3);
    EXPECT_TRUE(mc->IsLeaning());
    EXPECT_FALSE(mc->isRunning());
    EXPECT_EQ(mc->_leanSelector, 1);
    InputInjector::KeyUp(KeyCode::E);
    InputInjector::KeyUp(KeyCode::LeftShift);
    Run(mc, 3);
    EXPECT_FALSE(mc->IsLeaning());

    // Crouch (held) and walk in under the ceiling.
    InputInjector::KeyDown(KeyCode::C);
    InputInjector::KeyUp(KeyCode::W);
    Run(mc, 90);
    EXPECT_EQ(mc->stanceState(), StanceState::Crouch);
    InputInjector::KeyDown(KeyCode::W);
    for (int i = 0; i < 600 && mc->transform().position().z < 8; ++i) Run(mc, 1);
    InputInjector::KeyUp(KeyCode::W);
    Run(mc, 10);
    ASSERT_GT(mc->transform().position().z, 7.0f);
    ASSERT_LT(mc->transform().position().z, 9.5f);

    // Level the view (the camera swings with the pitch), then try to stand: refused, the
    // crouch stays and the control stays pressed.
    Look(mc, {0, mc->yCachedRotation() / (3 * engine::Time::fixedDeltaTime())}, 1);
    EXPECT_NEAR(mc->yCachedRotation(), 0, 1e-3f);
    InputInjector::KeyUp(KeyCode::C);
    Run(mc, 3);
    EXPECT_EQ(mc->stanceState(), StanceState::Crouch);
    EXPECT_EQ(Pulses(HudSymbolIndicatorType::CannotStand), 1);
    EXPECT_TRUE(in.crouch.isPressed());

    // Prone (held), and the pitch narrows to +-35 degrees while looking around.
    InputInjector::KeyDown(KeyCode::Z);
    Run(mc, 3);
    EXPECT_EQ(mc->stanceState(), StanceState::Prone);
    EXPECT_FALSE(in.crouch.isPressed());
    Look(mc, {0, 400}, 100);
    EXPECT_FLOAT_EQ(mc->yMinClamp, -40);
    EXPECT_NEAR(mc->yCachedRotation(), -35, 1e-3f);
    Look(mc, {0, -400}, 30);
    EXPECT_NEAR(mc->yCachedRotation(), 35, 1e-3f);

    // Lean left while prone, then aim with the saved aiming sensitivity.
    InputInjector::KeyDown(KeyCode::Q);
    Run(mc, 3);
    EXPECT_EQ(mc->_leanSelector, -1);
    InputInjector::KeyUp(KeyCode::Q);
    Run(mc, 3);
    InputInjector::MouseButtonDown(1);
    Run(mc, 2);
    InputInjector::MouseButtonUp(1);
    Run(mc, 2);
    EXPECT_TRUE(mc->adsControl());
    EXPECT_FLOAT_EQ(mc->XmouseSensitivity, 1.5f);
    EXPECT_FLOAT_EQ(mc->YmouseSensitivity, 1.5f);
    const float yaw = mc->xCachedRotation;
    Look(mc, {100, 0}, 1);
    EXPECT_NEAR(mc->xCachedRotation - yaw, 100 * 1.5f * engine::Time::fixedDeltaTime(), 1e-3f);
    EXPECT_EQ(mc->stanceState(), StanceState::Prone);
}

}  // namespace
