// The operator rig's camera helpers in virtual time: the arm sway (its clamp, weight 0, the
// settling back, the weight change), the head bob (the figure of eight, the sprint factors, the
// stance table, the look-point correction, the container's approach) and the animation-event
// camera shake.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/gameobject.hpp"
#include "engine/impulse.hpp"
#include "engine/math.hpp"
#include "player/arm_movement_tweaning.hpp"
#include "player/camera_helpers.hpp"
#include "player/head_bob.hpp"
#include "player/movement_controller.hpp"
#include "player/player_entity.hpp"
#include "support/engine_fixture.hpp"

namespace {

using namespace quelmark;
using namespace quelmark::player;
using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;

constexpr float kPi = 3.14159265f;

float Signed(float degrees) { return degrees > 180 ? degrees - 360 : degrees; }

class RigTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The movement controller is read only: it sits on an object that never wakes.
        GameObject* holder = GameObject::Create("Movement");
        holder->SetActive(false);
        mc = holder->AddComponent<MovementController>();
        look = GameObject::Create("UnmodifiedLookAtTarget");
        mc->unmodifiedLookAtTarget = &look->transform();
    }
    MovementController* mc = nullptr;
    GameObject* look = nullptr;
};

// ---------------------------------------------------------------- arm sway

class ArmSwayTest : public RigTest {
protected:
    void SetUp() override {
        RigTest::SetUp();
        GameObject* arms = GameObject::Create("ArmsTween");
        rig = GameObject::Create("ArmsRig");
        rig->transform().SetParent(&arms->transform(), false);
        sway = arms->AddComponent<ArmMovementTweaning>();
        sway->movementController = mc;
        sway->armsRig = &rig->transform();
    }
    // One frame with the arms object turned by `yaw` and the look pitched by `pitch` more.
    void Turn(float yaw, float pitch) {
        engine::Transform& t = sway->transform();
        t.SetLocalRotation(Quaternion::Euler(0, yaw, 0) * t.localRotation());
        look->transform().SetLocalRotation(Quaternion::Euler(pitch, 0, 0) * look->transform().localRotation());
        Frames(1);
    }
    // The rig's turn about each axis as the clamp measures it: 2 atan(component / w).
    Vector3 RigAngles() const {
        Quaternion q = rig->transform().localRotation();
        auto axis = [&](float c) { return 2 * std::atan(c / q.w) * 180 / kPi; };
        return {axis(q.x), axis(q.y), axis(q.z)};
    }
    ArmMovementTweaning* sway = nullptr;
    GameObject* rig = nullptr;
};

TEST_F(ArmSwayTest, ClampRotationLimitsEachAxisAndKeepsSmallRotations) {
    struct Case {
        Quaternion q;
        Vector3 bounds;
        Vector3 expected;  // Euler degrees of the result
    };
    const Case cases[] = {
        {Quaternion::AngleAxis(30, Vector3::right()), {5, 5, 5}, {5, 0, 0}},
        {Quaternion::AngleAxis(-30, Vector3::up()), {5, 5, 5}, {0, -5, 0}},
        {Quaternion::AngleAxis(3, Vector3::forward()), {5, 5, 5}, {0, 0, 3}},
        {Quaternion::AngleAxis(40, Vector3::right()), {0, 5, 5}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Quaternion r = ArmMovementTweaning::ClampRotation(c.q, c.bounds);
        Vector3 e = r.eulerAngles();
        EXPECT_NEAR(Signed(e.x), c.expected.x, 1e-3f);
        EXPECT_NEAR(Signed(e.y), c.expected.y, 1e-3f);
        EXPECT_NEAR(Signed(e.z), c.expected.z, 1e-3f);
        EXPECT_NEAR(Quaternion::Dot(r, r), 1.0f, 1e-5f);
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(ArmMovementTweaning::IsNan({0, nan, 0, 1}));
    EXPECT_FALSE(ArmMovementTweaning::IsNan(Quaternion::identity()));
}

TEST_F(ArmSwayTest, TurningFastNeverSwaysTheRigPastTheClampAndItSettlesBack) {
    sway->clampChange = {5, 5, 5};
    sway->lerpSpeed = 60;  // near-instant smoothing: the clamp is what holds it
    float largest = 0;
    for (int i = 0; i < 60; ++i) {
        Turn(i % 20 < 10 ? 40.0f : -40.0f, i % 15 < 7 ? 25.0f : -25.0f);
        Vector3 e = RigAngles();
        for (float a : {e.x, e.y, e.z}) {
            EXPECT_LE(std::fabs(a), 5.0f + 1e-3f) << "frame " << i;
            largest = std::max(largest, std::fabs(a));
        }
    }
    EXPECT_GT(largest, 4.0f);  // the rig did trail the turn
    for (int i = 0; i < 30; ++i) Turn(0, 0);
    EXPECT_LT(Quaternion::Angle(rig->transform().localRotation(), Quaternion::identity()), 0.01f);
}

TEST_F(ArmSwayTest, WithWeightZeroTheRigStaysAtRest) {
    sway->clampChange = {5, 5, 5};
    sway->lerpSpeed = 60;
    sway->weight = 0;
    for (int i = 0; i < 30; ++i) {
        Turn(35, -20);
        EXPECT_LT(Quaternion::Angle(rig->transform().localRotation(), Quaternion::identity()), 1e-3f);
    }
}

TEST_F(ArmSwayTest, TheWeightChangeArrivesAtItsPaceAndARestartReplacesIt) {
    Frames(1);  // the first step, inside the call, uses the last frame's time
    sway->ChangeTweanWeight(0.2f, 2.0f);  // 0.8 to go at 2 per second: 24 frames of 1/60 s
    EXPECT_NEAR(sway->weight, 1.0f - 2.0f / 60.0f, 1e-5f);
    Frames(10);
    EXPECT_NEAR(sway->weight, 1.0f - 11 * 2.0f / 60.0f, 1e-4f);
    EXPECT_TRUE(sway->weightChangeCoroutine.running());
    Frames(14);
    EXPECT_FLOAT_EQ(sway->weight, 0.2f);
    Frames(1);
    EXPECT_FALSE(sway->weightChangeCoroutine.running());

    sway->ChangeTweanWeight(0.0f, 0.6f);
    Frames(3);
    sway->ChangeTweanWeight(1.0f, 6.0f);  // back up: the first change no longer pulls down
    Frames(20);
    EXPECT_FLOAT_EQ(sway->weight, 1.0f);
    EXPECT_FALSE(sway->weightChangeCoroutine.running());
}

TEST_F(ArmSwayTest, ANonFiniteWeightChangeIsRefusedWithOneError) {
    sway->ChangeTweanWeight(std::numeric_limits<float>::quiet_NaN(), 2.0f);
    sway->ChangeTweanWeight(0.5f, std::numeric_limits<float>::infinity());
    EXPECT_EQ(log.Count(engine::LogType::Error), 2);
    EXPECT_FLOAT_EQ(sway->weight, 1.0f);
    EXPECT_FALSE(sway->weightChangeCoroutine.running());
}

// ---------------------------------------------------------------- head bob

class HeadBobTest : public RigTest {
protected:
    void SetUp() override {
        RigTest::SetUp();
        head = GameObject::Create("Head");
        container = GameObject::Create("CameraContainer");
        camera = GameObject::Create("Camera");
        camera->transform().SetParent(&container->transform(), false);
        GameObject* go = GameObject::Create("HeadBob");
        go->SetActive(false);
        bob = go->AddComponent<HeadBob>();
        bob->headTransform = &head->transform();
        bob->CameraContainorTransform = &container->transform();
        bob->CameraTransform = &camera->transform();
        bob->movementController = mc;
        bob->stanceModifiers[StanceState::Stand] = HeadBobStats{};
        bob->stanceModifiers[StanceState::Crouch] = HeadBobStats{4, 0.05f, 0.02f};
        go->SetActive(true);
        mc->direction = {0, 0, 1};
    }
    HeadBob* bob = nullptr;
    GameObject* head = nullptr;
    GameObject* container = nullptr;
    GameObject* camera = nullptr;
};

TEST_F(HeadBobTest, TheOffsetTracesAFigureOfEightAlongTheHeadsAxes) {
    // Defaults: frequency 5, amplitudes 0.1; sideways 0.1 cos(5t), upward 0.1 sin(10t).
    for (float t : {0.05f, 0.3f, 0.77f, 1.9f}) {
        Vector3 o = bob->CalculateHeadBobOffset(t);
        EXPECT_NEAR(o.x, 0.1f * std::cos(5 * t), 1e-5f);
        EXPECT_NEAR(o.y, 0.1f * std::sin(10 * t), 1e-5f);
        EXPECT_NEAR(o.z, 0.0f, 1e-6f);
        // Half a sideways period later the camera is on the other side at the same height:
        // the two lobes of the eight.
        Vector3 later = bob->CalculateHeadBobOffset(t + kPi / 5);
        EXPECT_NEAR(later.x, -o.x, 1e-4f);
        EXPECT_NEAR(later.y, o.y, 1e-4f);
    }
    EXPECT_EQ(bob->CalculateHeadBobOffset(0), Vector3{});
    EXPECT_EQ(bob->CalculateHeadBobOffset(-1), Vector3{});

    // Along a turned head's axes, scaled by the input's length.
    head->transform().SetRotation(Quaternion::Euler(0, 90, 0));
    mc->direction = {0, 0, 0.5f};
    Vector3 o = bob->CalculateHeadBobOffset(0.3f);
    EXPECT_NEAR(o.z, -0.05f * std::cos(1.5f), 1e-5f);  // the head's right is world -z
    EXPECT_NEAR(o.y, 0.05f * std::sin(3.0f), 1e-5f);
}

TEST_F(HeadBobTest, SprintFactorsScaleTheSidewaysAndUpwardBobsCrosswise) {
    mc->m_isRunning = true;
    bob->verticalAmplifySprintMod = 2;
    bob->verticalFreqSprintMod = 3;
    bob->horizontalAmplifySprintMod = 4;
    bob->horizontalFreqSprintMod = 5;
    const float t = 0.21f;
    Vector3 o = bob->CalculateHeadBobOffset(t);
    EXPECT_NEAR(o.x, 2 * 0.1f * std::cos(3 * 5 * t), 1e-5f);
    EXPECT_NEAR(o.y, 4 * 0.1f * std::sin(2 * 5 * 5 * t), 1e-5f);
}

TEST_F(HeadBobTest, TheStanceEventTakesTheStancesValuesAndAMissingStanceIsLogged) {
    mc->stanceStateEvent->Invoke(StanceState::Crouch);
    EXPECT_FLOAT_EQ(bob->bobFrequency, 4);
    EXPECT_FLOAT_EQ(bob->bobHorizontalAmplitude, 0.05f);
    EXPECT_FLOAT_EQ(bob->bobVerticalAmplitude, 0.02f);
    log.Clear();
    mc->stanceStateEvent->Invoke(StanceState::Prone);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    EXPECT_FLOAT_EQ(bob->bobFrequency, 4);
    // Destroyed, it no longer listens.
    engine::DestroyImmediate(bob);
    mc->stanceStateEvent->Invoke(StanceState::Stand);
    SUCCEED();
}

TEST_F(HeadBobTest, RunTimeGrowsOnlyWhileMovingAndTheContainerApproachesThenSnaps) {
    head->transform().SetPosition({1, 2, 3});
    Frames(1);
    EXPECT_EQ(bob->runTime, 0);
    EXPECT_NEAR((container->transform().position() - Vector3{1, 2, 3}).magnitude(), 0.9f * std::sqrt(14.0f), 1e-4f);
    Frames(200);
    EXPECT_EQ(container->transform().position(), (Vector3{1, 2, 3}));  // snapped, not just near

    mc->SetIsMoving(true);
    Frames(6);
    EXPECT_NEAR(bob->runTime, 0.1f, 1e-5f);
    EXPECT_EQ(bob->targetCameraPosition, (Vector3{1, 2, 3} + bob->CalculateHeadBobOffset(bob->runTime)));
    mc->SetIsMoving(false);
    Frames(1);
    EXPECT_EQ(bob->runTime, 0);
    bob->allTime = true;
    Frames(3);
    EXPECT_NEAR(bob->runTime, 0.05f, 1e-5f);
}

TEST_F(HeadBobTest, TheRotationCorrectionKeepsTheViewOnTheLookPoint) {
    bob->centerPositionOffset = 10;
    camera->transform().SetPosition({0, 0.1f, 0});  // bobbed up: look down onto the point
    Vector3 r = bob->CalculateHeadBobRotationOffset();
    EXPECT_NEAR(r.x, std::atan(0.01f) * 180 / kPi, 1e-3f);
    EXPECT_NEAR(r.y, 0, 1e-3f);
    EXPECT_EQ(r.z, 0);
    camera->transform().SetPosition({0.2f, 0, 0});  // bobbed right: look left
    r = bob->CalculateHeadBobRotationOffset();
    EXPECT_NEAR(r.y, -std::atan(0.02f) * 180 / kPi, 1e-3f);
    // Relative to the look target's own turn.
    look->transform().SetRotation(Quaternion::Euler(0, 90, 0));
    camera->transform().SetPosition({0, 0, 0});
    r = bob->CalculateHeadBobRotationOffset();
    EXPECT_NEAR(r.x, 0, 1e-3f);
    EXPECT_NEAR(r.y, 0, 1e-3f);
    Frames(1);
    EXPECT_EQ(mc->headBobRotationModifier, bob->CalculateHeadBobRotationOffset());
}

TEST_F(HeadBobTest, OnABotOperatorItSwitchesItselfOff) {
    GameObject* entityHolder = GameObject::Create("Bot");
    entityHolder->SetActive(false);
    auto* pe = entityHolder->AddComponent<PlayerEntity>();
    pe->isAI = true;
    mc->playerEntity = pe;
    bob->SetEnabled(false);
    bob->SetEnabled(true);
    EXPECT_FALSE(bob->enabled());
}

// ---------------------------------------------------------------- camera shake on an animation event

TEST_F(RigTest, TheAnimationEventFiresTheSourcesDefaultImpulse) {
    GameObject* root = GameObject::Create("Operator");
    auto* source = root->AddComponent<engine::ImpulseSource>();
    GameObject* arms = GameObject::Create("Arms");
    arms->transform().SetParent(&root->transform(), false);
    auto* hook = arms->AddComponent<AnimEventCameraImpulse>();
    hook->Impulse();  // no source yet: nothing
    EXPECT_EQ(engine::LiveImpulseCount(), 0);
    hook->OnValidate();
    EXPECT_EQ(hook->impulseSource.get(), source);
    hook->Impulse();
    EXPECT_EQ(engine::LiveImpulseCount(), 1);
}

}  // namespace
