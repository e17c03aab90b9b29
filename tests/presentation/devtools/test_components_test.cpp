// The test and authoring helpers: the spawner's unparenting, the disable line, the rotation
// that alternates between its samples, the frame-delay line and the simple mover.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/input.hpp"
#include "engine/transform.hpp"
#include "presentation/devtools/test_components.hpp"
#include "support/engine_fixture.hpp"
#include "support/log_capture.hpp"

namespace {

using namespace quelmark::presentation;

class TestComponentsTest : public testing_support::EngineTest {};

TEST_F(TestComponentsTest, TheSpawnerDetachesItsObjectsWhereTheyStand) {
    engine::GameObject* parent = engine::GameObject::Create("Parent");
    parent->transform().SetPosition({1, 0, 0});
    engine::GameObject* a = engine::GameObject::Create("A");
    a->transform().SetParent(&parent->transform(), false);
    a->transform().SetLocalPosition({0, 2, 0});
    auto* spawner = engine::GameObject::Create("Spawner")->AddComponent<EditorSpawner>();
    spawner->parents.emplace_back(&parent->transform());
    spawner->spawnedObjects.emplace_back(a);
    spawner->Unparent();
    EXPECT_EQ(a->transform().parent(), nullptr);
    EXPECT_EQ(a->transform().position(), (engine::Vector3{1, 2, 0}));
}

TEST_F(TestComponentsTest, DisablingLogsItOnce) {
    auto* c = engine::GameObject::Create("D")->AddComponent<DisableTest>();
    c->gameObject().SetActive(false);
    c->gameObject().SetActive(true);
    EXPECT_EQ(log.CountMessage("Being Disabled"), 1);
}

TEST_F(TestComponentsTest, TheDelayedMethodLogsFinishedOnceAfterItsFrames) {
    auto* c = engine::GameObject::Create("F")->AddComponent<TestFrameDelay>();
    c->TestFrame(2);
    Frames(2);
    EXPECT_EQ(log.CountMessage("Finished"), 0);
    Frames(5);
    EXPECT_EQ(log.CountMessage("Finished"), 1);
}

// At a quarter second a frame the factor is 0.5 + 0.25: each frame closes three quarters of the
// gap, so the sample is reached well before the next switch 16 frames later.
TEST_F(TestComponentsTest, TheRotationAlternatesBetweenItsSamplesEveryFourSeconds) {
    engine::GameObject* go = engine::GameObject::Create("R");
    auto* lerp = go->AddComponent<LerpBetweenRotations>();
    lerp->SampleRotation1();
    go->transform().SetEulerAngles({0, 90, 0});
    lerp->SampleRotation2();
    const auto yaw = [&] { return std::fmod(go->transform().eulerAngles().y + 180.0f, 360.0f) - 180.0f; };
    // The frames at which the sample approached changes; just before each, the yaw has reached
    // the sample approached until then.
    std::vector<int> switches;
    bool second = lerp->towardSecond();
    float lastYaw = 0;
    for (int frame = 0; frame < 60; ++frame) {
        Frames(1, 0.25);
        if (lerp->towardSecond() != second) {
            switches.push_back(frame);
            EXPECT_NEAR(lastYaw, second ? 90.0f : 0.0f, 1e-2f) << frame;
            // The first frame after a switch moves about three quarters of the way (the
            // blend of the two rotations is normalised, not an even turn).
            EXPECT_NEAR(yaw(), second ? 22.5f : 67.5f, 1.0f) << frame;
        }
        second = lerp->towardSecond();
        lastYaw = yaw();
    }
    ASSERT_GE(switches.size(), 3u);
    EXPECT_TRUE(lerp->towardSecond() == (switches.size() % 2 == 1));
    for (size_t i = 1; i < switches.size(); ++i) EXPECT_EQ(switches[i] - switches[i - 1], 16) << i;
}

TEST_F(TestComponentsTest, TheMoverFollowsTheRawAxesAlongItsOwnAxes) {
    engine::GameObject* go = engine::GameObject::Create("M");
    go->transform().SetEulerAngles({0, 90, 0});
    auto* mover = go->AddComponent<SimpleMovementController>();
    mover->speed = 2;
    Frames(1, 0.1);
    engine::InputInjector::KeyDown(engine::KeyCode::W);
    Frames(10, 0.1);
    engine::InputInjector::KeyUp(engine::KeyCode::W);
    Frames(3, 0.1);
    // Forward is +x after the quarter turn: ten frames of 2 x 0.1.
    EXPECT_NEAR(go->transform().position().x, 2, 1e-4f);
    EXPECT_NEAR(go->transform().position().z, 0, 1e-4f);
}

}  // namespace
