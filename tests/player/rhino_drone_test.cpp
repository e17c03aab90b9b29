/*
 * Steps the dash of RhinoDrone frame by frame to pin how long it lasts, how fast it drives, what a
 * hit does and what ends it early. OwnRhino builds the drone for the first player with a nose
 * transform and a recording detonation, so a test reads the impacts from a list. Two states are
 * followed apart: isDashing drops at a hit, while dashRunning goes on and refuses another dash
 * until two seconds after the start.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/recording_detonation.hpp"
#include "player/drone_world.hpp"

namespace {

using namespace drone_world;

class RhinoDroneTest : public DroneWorldTest {
protected:
    static testing_support::RecordingDetonation* Rec(RhinoDrone* d) {
        return dynamic_cast<testing_support::RecordingDetonation*>(d->detonationComponent.get());
    }
    RhinoDrone* OwnRhino() {
        RhinoDrone* d = MakeDrone<RhinoDrone>("rhino");
        auto* nose = engine::GameObject::Create("nose");
        nose->transform().SetParent(&d->transform(), false);
        nose->transform().SetLocalPosition({0, 0.05f, 0.12f});
        d->offsetForDashTransform = &nose->transform();
        d->maskToDetectDashHit = kGround;
        d->detonationComponent = d->gameObject().AddComponent<testing_support::RecordingDetonation>();
        // The nose, the ground mask and the detonation are set before Spawn, so the drone is
        // complete when it enters the match.
        Spawn(d, match->players[0]);
        d->SetCurrentlyUsed(true);
        Frames(1);
        return d;
    }
};

TEST_F(RhinoDroneTest, ADashLastsTwoSecondsAtTopSpeedFiveWhateverTheForwardInput) {
    for (float forward : {0.0f, 1.0f, -1.0f}) {
        SCOPED_TRACE(forward);
        RhinoDrone* d = OwnRhino();
        d->accelerationSpeed = 5;
        Stick(d, {0, forward});
        d->Dash();
        EXPECT_TRUE(d->isDashing);
        float top = 0;
        // The three second bound ends the loop if the dash does not, so the duration check fails
        // instead of the test hanging.
        double elapsed = 0;
        while (d->isDashing && elapsed < 3) {
            Frames(1);
            elapsed += 1.0 / 60.0;
            top = std::max(top, d->currentSpeed);
            EXPECT_GE(d->transform().position().z, -1e-3f) << "it drives ahead";
        }
        EXPECT_NEAR(elapsed, 2.0, 0.05);
        EXPECT_FLOAT_EQ(top, 5) << "maxSpeedModifierForDashing, not maxSpeed";
        EXPECT_TRUE(Rec(d)->explosionImpacts.empty());
        // Takes this drone out of the scene before the next input value builds its own.
        d->gameObject().SetActive(false);
    }
}

TEST_F(RhinoDroneTest, AHitAfterHalfASecondExplodesOnceAtTheProbesEndAndTheNextDashWaitsForTwoSeconds) {
    RhinoDrone* d = OwnRhino();
    d->accelerationSpeed = 5;
    Frames(1);
    d->Dash();
    Seconds(0.5);
    ASSERT_TRUE(d->isDashing);
    EXPECT_TRUE(Rec(d)->explosionImpacts.empty());
    const float z = d->offsetForDashTransform->position().z;
    // The box is 0.2 deep with its centre 0.25 ahead, so the face lies 0.25 - 0.1 = 0.15 ahead of
    // the nose, within the probe's 0.2 m.
    Box("wall", {0, 0.5f, z + 0.15f + 0.1f}, {4, 1, 0.2f});  // face 0.15 ahead of the nose
    Frames(1);
    EXPECT_FALSE(d->isDashing);
    Frames(20);
    ASSERT_EQ(Rec(d)->explosionImpacts.size(), 1u) << "one explosion per dash";
    const auto& impact = Rec(d)->explosionImpacts[0];
    EXPECT_FLOAT_EQ(impact.radius, 0.5f);
    // At the probe's end, 0.2 m ahead of the nose: past the wall's face, not the hit point on it.
    EXPECT_GT(impact.position.z, z + 0.15f + 0.01f);
    EXPECT_NEAR(impact.position.y, d->offsetForDashTransform->position().y, 0.05f);
    EXPECT_TRUE(d->dashRunning()) << "the routine still counts";
    d->Dash();
    EXPECT_FALSE(d->isDashing) << "refused until two seconds after the start";
    // 0.5 s, 21 frames (0.35 s) and 1.2 s make 2.05 s since the start, just past the wait.
    Seconds(1.2);
    EXPECT_FALSE(d->dashRunning());
    d->Dash();
    EXPECT_TRUE(d->isDashing);
}

TEST_F(RhinoDroneTest, ADashEndingOnTheGroundCutsTheSpeedBackToTheTopSpeed) {
    RhinoDrone* d = OwnRhino();
    d->accelerationSpeed = 5;
    Stick(d, {0, 1});
    d->Dash();
    Seconds(1.9);
    ASSERT_GT(d->currentSpeed, 4.5f);
    Seconds(0.2);
    ASSERT_FALSE(d->isDashing);
    Frames(1);
    EXPECT_FLOAT_EQ(d->currentSpeed, 4);
}

TEST_F(RhinoDroneTest, DisablingDuringADashClearsIt) {
    RhinoDrone* d = OwnRhino();
    d->Dash();
    Frames(5);
    ASSERT_TRUE(d->isDashing);
    d->SetEnabled(false);
    EXPECT_FALSE(d->isDashing);
    EXPECT_FALSE(d->dashRunning());
    d->SetEnabled(true);
    d->Dash();
    EXPECT_TRUE(d->isDashing) << "a new dash may start";
    d->DisposeObject();
    EXPECT_FALSE(d->isDashing);
}

}  // namespace
