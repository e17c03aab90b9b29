/*
 * Drives the free functions that turn a head transform towards a point, towards a rotation or in a
 * chosen level direction, and the one that times the next turn. SetUp makes a fresh head for each
 * test, and within a test the rotation left by one call is the start of the next unless it is set
 * again. Results are compared as angles with a tolerance, since equal rotations can differ
 * slightly in their components.
 */
#include <gtest/gtest.h>

#include "ai/tasks/head_aiming.hpp"
#include "engine/gameobject.hpp"
#include "engine/random.hpp"
#include "engine/transform.hpp"
#include "support/engine_fixture.hpp"

namespace {

using engine::Quaternion;
using engine::Vector3;
using quelmark::ai::NavMeshAgentMissing;
using quelmark::ai::PerformHeadRotation;
using quelmark::ai::RotateHeadCameraTowards;
using quelmark::ai::RotateHeadCameraWhileStationary;
using quelmark::ai::ScheduleNextHeadMovement;

class HeadAimingTest : public testing_support::EngineTest {
protected:
    engine::Transform& head() { return head_->transform(); }
    void SetUp() override {
        EngineTest::SetUp();
        head_ = engine::GameObject::Create("head");
    }
    engine::GameObject* head_ = nullptr;
};

float AngleTo(const engine::Transform& t, Vector3 direction) {
    return Vector3::Angle(t.forward(), direction);
}

TEST_F(HeadAimingTest, RotatingTowardsAPointLooksThereWhenTheStepReachesOne) {
    head().SetPosition({0, 1, 0});
    const Quaternion target = RotateHeadCameraTowards(head(), {5, 1, 0}, 10.0f, 0.5f);
    EXPECT_LT(AngleTo(head(), Vector3::right()), 0.01f);
    EXPECT_LT(Quaternion::Angle(target, head().rotation()), 0.01f);
    // Half a step goes part of the way.
    head().SetRotation(Quaternion::identity());
    // The step is 1.0 x 0.5 = 0.5, so about half of the 90 degrees from forward to right remains;
    // the wide bounds of 10 and 80 prove a partial turn without fixing its exact size.
    RotateHeadCameraTowards(head(), {5, 1, 0}, 1.0f, 0.5f);
    EXPECT_GT(AngleTo(head(), Vector3::right()), 10.0f);
    EXPECT_LT(AngleTo(head(), Vector3::right()), 80.0f);
    // A point at the head with the zero check leaves the rotation alone.
    head().SetRotation(Quaternion::Euler(0, 30, 0));
    RotateHeadCameraTowards(head(), {0, 1, 0}, 10.0f, 1.0f, true);
    EXPECT_LT(Quaternion::Angle(head().rotation(), Quaternion::Euler(0, 30, 0)), 0.01f);
}

TEST_F(HeadAimingTest, HeadRotationTurnsTheShorterWayAndDropsRoll) {
    const struct {
        // From 350 to 10 the short way is 20 degrees through 0, so half a step gives 0, not 180.
        float fromYaw, toYaw, step, expectedYaw;
    } cases[] = {{350, 10, 0.5f, 0}, {10, 350, 0.5f, 0}, {0, 90, 1.0f, 90}, {0, 90, 0.25f, 22.5f}, {90, 270, 0.5f, 180}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fromYaw);
        head().SetRotation(Quaternion::Euler(0, c.fromYaw, 0));
        PerformHeadRotation(head(), Quaternion::Euler(0, c.toYaw, 40), c.step, 1.0f);
        const Vector3 e = head().eulerAngles();
        EXPECT_NEAR(std::fmod(e.y + 360.0f, 360.0f), std::fmod(c.expectedYaw + 360.0f, 360.0f), 0.05f);
        // Adding 180 before fmod folds a roll such as 359.99 to -0.01, so an angle just under a
        // full turn counts as zero.
        EXPECT_NEAR(std::fmod(e.z + 180.0f, 360.0f) - 180.0f, 0.0f, 0.05f);
    }
}

TEST_F(HeadAimingTest, StationaryLookPicksALevelDirectionAndTheNextMovementFallsInItsRange) {
    engine::Random::InitState(7);
    auto* body = &engine::GameObject::Create("body")->transform();
    body->SetRotation(Quaternion::Euler(0, 45, 0));
    const Quaternion look = RotateHeadCameraWhileStationary(head(), *body, 5, 0xffffffffu);
    EXPECT_NEAR((look * Vector3::forward()).y, 0.0f, 1e-5f);
    // No tries at all: the body's forward.
    const Quaternion fallback = RotateHeadCameraWhileStationary(head(), *body, 0, 0xffffffffu);
    EXPECT_LT(Vector3::Angle(fallback * Vector3::forward(), body->forward()), 0.01f);
    for (int i = 0; i < 20; ++i) {
        const double next = ScheduleNextHeadMovement(10.0, 1.0f, 2.0f);
        EXPECT_GE(next, 11.0);
        EXPECT_LE(next, 12.0);
    }
}

TEST_F(HeadAimingTest, AMissingAgentWarns) {
    EXPECT_TRUE(NavMeshAgentMissing(nullptr));
    EXPECT_EQ(log.CountMessage("NavMeshAgent is null"), 1);
}

}  // namespace
