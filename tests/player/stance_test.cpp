// Stances on the test level: the transition's length and stamina, the headroom and narrow
// object refusals, remote copies, prone hold, and the per-stance pitch limits.

#include <gtest/gtest.h>

#include "engine/physics.hpp"
#include "player/camera_bridge.hpp"
#include "movement_world.hpp"

namespace {

using namespace movement_world;
using engine::Vector3;
using MC = MovementController;

class StanceTest : public MovementWorldTest {
protected:
    // A shelf 2.2 above the floor at (0, -10): room to stand, no headroom above the standing
    // camera (1.6).
    void Shelf() {
        engine::GameObject* shelf = engine::GameObject::Create("Shelf");
        shelf->transform().SetPosition(Vector3{0, 2.3f, -10});
        shelf->transform().SetLocalScale(Vector3{3, 0.2f, 3});
        shelf->AddComponent<engine::BoxCollider>();
    }
    void Tap(KeyCode key) {
        InputInjector::KeyDown(key);
        Frames(1);
        InputInjector::KeyUp(key);
        Frames(1);
    }
};

TEST_F(StanceTest, TheStaminaRuleClampsAndNeverStoresZero) {
    MC* mc = Local();
    ASSERT_NE(mc, nullptr);
    struct Case {
        float from, write, expected;
    };
    for (const Case& c : {Case{0.5f, 1.5f, 1}, Case{0.5f, 0.6f, 0.6f}, Case{0.5f, 0.0f, 0.1f}, Case{0.5f, -0.3f, 0.1f},
                          Case{0.25f, 0.25f, 0.25f}, Case{0.5f, 1.0f, 1}}) {
        mc->m_currentStamina = c.from;
        mc->SetCurrentStamina(c.write);
        EXPECT_FLOAT_EQ(mc->currentStamina(), c.expected) << c.from << " <- " << c.write;
    }
}

// L <= (timer + 0.025) x stamina ends the transition: 2.975 s at stamina 1, 5.975 s at 0.5.
TEST_F(StanceTest, TheTransitionLengthStretchesWithLowStamina) {
    MC* mc = Local();
    ASSERT_NE(mc, nullptr);
    PlayerState::CurrentPlayerState = PlayerStates::Frozen;  // only the tick under test runs
    struct Case {
        float stamina, timer;
        bool ends;
    };
    for (const Case& c : {Case{1, 2.97f, false}, Case{1, 2.976f, true}, Case{0.5f, 5.97f, false},
                          Case{0.5f, 5.976f, true}}) {
        SCOPED_TRACE(c.timer);
        mc->m_currentStamina = c.stamina;
        mc->stanceTransitioning = true;
        mc->_stanceTimer = c.timer;
        mc->StanceTick();
        EXPECT_EQ(!mc->stanceTransitioning, c.ends);
    }
    PlayerState::CurrentPlayerState = PlayerStates::Default;

    // End to end: a crouch at full stamina runs 2.975 s (to the frame).
    mc->stanceTransitioning = false;
    mc->m_currentStamina = 1;
    InputInjector::KeyDown(KeyCode::C);
    int frames = 0;
    while (!mc->stanceTransitioning && frames < 10) Frames(1), ++frames;
    ASSERT_EQ(mc->stanceState(), StanceState::Crouch);
    frames = 0;
    while (mc->stanceTransitioning && frames < 400) Frames(1), ++frames;
    EXPECT_NEAR(frames / 60.0f, 2.975f, 2 / 60.0f);
    EXPECT_NEAR(mc->characterController->height(), mc->crouchHeight, 0.02f);
    EXPECT_NEAR(mc->LeanContainer->localPosition().y, mc->crouchCameraHeight, 0.02f);
    EXPECT_NEAR(mc->characterController->center().y, mc->crouchHeight / 2, 0.02f);
}

TEST_F(StanceTest, QuickChangesCostStaminaWhichRegenerates) {
    MC* mc = Local();
    ASSERT_NE(mc, nullptr);
    PlayerState::CurrentPlayerState = PlayerStates::Frozen;  // drive the stance by hand
    mc->PerformCrouch(false);
    EXPECT_FLOAT_EQ(mc->currentStamina(), 1);  // nothing was before its threshold
    mc->StanceTick();
    mc->StanceTick();
    EXPECT_TRUE(mc->stanceTransThresh);
    mc->CancelCrouch();
    EXPECT_EQ(mc->stanceState(), StanceState::Stand);
    mc->PerformCrouch(false);
    EXPECT_FLOAT_EQ(mc->currentStamina(), 0.75f);
    // Four charged changes would reach exactly 0; the rule keeps 0.1 so later transitions run.
    mc->m_currentStamina = 0.25f;
    mc->CancelCrouch();
    mc->PerformCrouch(false);
    EXPECT_FLOAT_EQ(mc->currentStamina(), 0.1f);
    const float height = mc->characterController->height();
    for (int i = 0; i < 30; ++i) mc->StanceTick();
    EXPECT_LT(mc->characterController->height(), height);
    // Regeneration: 0.5 per second once the transition is past its threshold.
    mc->stanceTransThresh = false;
    mc->stanceTransitioning = false;
    PlayerState::CurrentPlayerState = PlayerStates::Default;
    Seconds(1);
    EXPECT_NEAR(mc->currentStamina(), 0.6f, 0.02f);
    Seconds(1);
    EXPECT_FLOAT_EQ(mc->currentStamina(), 1);
}

TEST_F(StanceTest, StandingUpWithoutHeadroomIsRefusedAndKeepsTheCrouch) {
    Shelf();
    MC* mc = Local(Vector3{0, 0, -10});
    ASSERT_NE(mc, nullptr);
    mc->standReference = "event:/Stand";
    mc->crouchReference = "event:/Crouch";
    int stanceEvents = 0;
    mc->stanceStateEvent->AddListener([&](StanceState) { ++stanceEvents; });
    auto* button = engine::GameObject::Create("CrouchButton")->AddComponent<FixedOnScreenButton>();
    In(mc).crouch.SetButtonRef(button);
    audio->Clear();
    InputInjector::KeyDown(KeyCode::C);
    Seconds(1);
    // Crouching from standing never tests headroom.
    EXPECT_EQ(mc->stanceState(), StanceState::Crouch);
    EXPECT_EQ(Pulses(HudSymbolIndicatorType::CannotStand), 0);
    EXPECT_EQ(stanceEvents, 1);
    // Under the low ceiling (1.5 above the floor) the crouched camera has no headroom.
    Seconds(2.5f);
    mc->transform().SetPosition(Vector3{0, 0, 8});
    Frames(2);
    InputInjector::KeyUp(KeyCode::C);
    Frames(2);
    EXPECT_EQ(mc->stanceState(), StanceState::Crouch);
    EXPECT_EQ(Pulses(HudSymbolIndicatorType::CannotStand), 1);
    EXPECT_TRUE(In(mc).crouch.isPressed());
    Seconds(1);
    EXPECT_EQ(mc->stanceState(), StanceState::Crouch);
    EXPECT_EQ(Pulses(HudSymbolIndicatorType::CannotStand), 1);
    EXPECT_EQ(stanceEvents, 1);
    ASSERT_EQ(audio->oneShots().size(), 1u);
    EXPECT_EQ(audio->oneShots()[0].eventPath, "event:/Crouch");
    // Writing the current stance again does nothing.
    mc->SetStanceState(StanceState::Crouch);
    EXPECT_EQ(stanceEvents, 1);
    EXPECT_EQ(audio->oneShots().size(), 1u);
    mc->stanceStateEvent = std::make_unique<StanceStateEvent>();  // the counter dies here
}

// From prone under the low ceiling (1.5 above the floor) the standing capsule does not fit:
// standing is refused; the crouch (1 high) fits.
TEST_F(StanceTest, StandingUpFromProneUnderALowCeilingIsRefusedAndCrouchingIsNot) {
    MC* mc = Local(Vector3{0, 0, -10});
    ASSERT_NE(mc, nullptr);
    mc->SetStanceState(StanceState::Prone);
    Seconds(2);
    ASSERT_EQ(mc->stanceState(), StanceState::Prone);
    mc->transform().SetPosition(Vector3{0, 0, 8});
    Frames(2);
    mc->SetStanceState(StanceState::Stand);
    EXPECT_EQ(mc->stanceState(), StanceState::Prone);
    EXPECT_EQ(Pulses(HudSymbolIndicatorType::CannotStand), 1);
    mc->SetStanceState(StanceState::Crouch);
    EXPECT_EQ(mc->stanceState(), StanceState::Crouch);
    EXPECT_EQ(Pulses(HudSymbolIndicatorType::CannotCrouch), 0);
}

TEST_F(StanceTest, ARemoteCopyChangesStanceWithoutHeadroomSoundOrButtons) {
    Shelf();
    PlayerEntity* remote = SpawnRemoteReady();
    ASSERT_NE(remote, nullptr);
    remote->transform().SetPosition(Vector3{0, 0, -10});
    Frames(5);
    MC* mc = remote->movementController.get();
    mc->crouchReference = "event:/Crouch";
    mc->standReference = "event:/Stand";
    auto* button = engine::GameObject::Create("CrouchButton")->AddComponent<FixedOnScreenButton>();
    remote->input->crouch.SetButtonRef(button);
    int stanceEvents = 0, crouchEvents = 0, standEvents = 0, transforms = 0;
    mc->stanceStateEvent->AddListener([&](StanceState) { ++stanceEvents; });
    mc->crouchEvent->AddListener([&] { ++crouchEvents; });
    mc->standEvent->AddListener([&] { ++standEvents; });
    mc->onModifyTransform->AddListener([&](ModifyTransformState s) { transforms += s != ModifyTransformState::None; });
    audio->Clear();
    mc->SetStanceState(StanceState::Crouch);
    Frames(30);
    EXPECT_LT(mc->characterController->height(), 1.9f);  // the transition runs on the copy
    mc->SetStanceState(StanceState::Stand);
    EXPECT_EQ(mc->stanceState(), StanceState::Stand);
    EXPECT_EQ(Pulses(HudSymbolIndicatorType::CannotStand), 0);
    EXPECT_EQ(stanceEvents, 0);
    EXPECT_EQ(crouchEvents, 1);
    EXPECT_EQ(standEvents, 1);
    EXPECT_EQ(transforms, 2);
    EXPECT_TRUE(audio->oneShots().empty());
    EXPECT_TRUE(button->colorChanges.empty());
    // The counters die here.
    mc->stanceStateEvent = std::make_unique<StanceStateEvent>();
    mc->crouchEvent = std::make_unique<CrouchEvent>();
    mc->standEvent = std::make_unique<StandEvent>();
    mc->onModifyTransform = std::make_unique<OnModifyTransform>();
}

TEST_F(StanceTest, ProneIsRefusedAcrossANarrowObjectAndHeldInHoldMode) {
    MC* mc = Local(Vector3{-6, 1, 8});
    ASSERT_NE(mc, nullptr);
    ASSERT_TRUE(mc->onTopOfObject);
    mc->transform().SetRotation(engine::Quaternion::Euler(0, 90, 0));  // across the beam
    InputInjector::KeyDown(KeyCode::Z);
    Frames(3);
    EXPECT_EQ(mc->stanceState(), StanceState::Stand);
    EXPECT_EQ(Pulses(HudSymbolIndicatorType::CannotProne), 1);
    EXPECT_FALSE(In(mc).prone.isPressed());
    InputInjector::KeyUp(KeyCode::Z);
    Frames(2);
    mc->transform().SetRotation(engine::Quaternion::identity());  // along the beam
    InputInjector::KeyDown(KeyCode::Z);
    Frames(3);
    EXPECT_EQ(mc->stanceState(), StanceState::Prone);
    EXPECT_TRUE(mc->isProning);
    Seconds(0.5f);
    EXPECT_EQ(mc->stanceState(), StanceState::Prone);  // one press: one change
    InputInjector::KeyUp(KeyCode::Z);
    Frames(3);
    EXPECT_EQ(mc->stanceState(), StanceState::Stand);  // hold mode: the release stands up
    EXPECT_EQ(Pulses(HudSymbolIndicatorType::CannotProne), 1);
}

// Prone narrows the pitch range to +-35 at 0.5 degrees per frame; standing widens the upper
// limit by 1 and the lower by 0.5 per frame; crouching restores the upper one at once.
TEST_F(StanceTest, PerStancePitchLimits) {
    MC* mc = Local();
    ASSERT_NE(mc, nullptr);
    PlayerState::CurrentPlayerState = PlayerStates::Frozen;
    mc->m_stanceState = StanceState::Prone;
    mc->ApplyStanceLimits();
    EXPECT_FLOAT_EQ(mc->yMinClamp, -0.5f);
    EXPECT_FLOAT_EQ(mc->yMaxClamp, -0.5f);
    for (int i = 0; i < 100; ++i) mc->ApplyStanceLimits();
    EXPECT_FLOAT_EQ(mc->yMinClamp, -40);
    EXPECT_FLOAT_EQ(mc->yMaxClamp, -40);
    EXPECT_FLOAT_EQ(mc->modifyStat, mc->playerEntity->statReader.proneStat->currentAmount());
    mc->m_stanceState = StanceState::Stand;
    mc->ApplyStanceLimits();
    EXPECT_FLOAT_EQ(mc->yMaxClamp, -39);
    EXPECT_FLOAT_EQ(mc->yMinClamp, -39.5f);
    EXPECT_FLOAT_EQ(mc->modifyStat, 0);  // no sprint asked for
    mc->m_stanceState = StanceState::Crouch;
    mc->ApplyStanceLimits();
    EXPECT_FLOAT_EQ(mc->yMaxClamp, 0);
    EXPECT_FLOAT_EQ(mc->yMinClamp, -39.5f);
    EXPECT_FLOAT_EQ(mc->modifyStat, mc->playerEntity->statReader.crouchStat->currentAmount());
    mc->m_stanceState = StanceState::Stand;
    PlayerState::CurrentPlayerState = PlayerStates::Default;
}

// Key K switches crouch and prone to toggle mode: a tap crouches, the next tap stands; key L
// switches lean hold.
TEST_F(StanceTest, DesktopKeysSwitchToggleModeAndCrouchTogglesOnTaps) {
    MC* mc = Local();
    ASSERT_NE(mc, nullptr);
    ASSERT_TRUE(mc->LeanHold);
    InputInjector::KeyPress(KeyCode::L);
    Frames(1);
    EXPECT_FALSE(mc->LeanHold);
    InputInjector::KeyPress(KeyCode::K);
    Frames(1);
    ASSERT_TRUE(mc->ModifiedStanceHold);
    Tap(KeyCode::C);
    Frames(30);
    EXPECT_EQ(mc->stanceState(), StanceState::Crouch);
    Tap(KeyCode::C);
    Frames(30);
    EXPECT_EQ(mc->stanceState(), StanceState::Stand);
    EXPECT_FALSE(mc->isCrouched);
    InputInjector::KeyDown(KeyCode::C);  // held: one change only
    Frames(30);
    EXPECT_EQ(mc->stanceState(), StanceState::Crouch);
    InputInjector::KeyUp(KeyCode::C);
    Frames(2);
    EXPECT_EQ(mc->stanceState(), StanceState::Crouch);
}

TEST_F(StanceTest, AnInstantTransitionAppliesTheShapeAtOnce) {
    MC* mc = Local();
    ASSERT_NE(mc, nullptr);
    int none = 0;
    mc->onModifyTransform->AddListener([&](ModifyTransformState s) { none += s == ModifyTransformState::None; });
    mc->m_stanceState = StanceState::KnockedOut;
    mc->InstantStanceTransition();
    EXPECT_FLOAT_EQ(mc->characterController->height(), mc->knockedOutHeight);
    EXPECT_FLOAT_EQ(mc->characterController->radius(), mc->knockedOutRadius);
    EXPECT_FLOAT_EQ(mc->characterController->stepOffset(), mc->knockedOutStepHeight);
    EXPECT_FLOAT_EQ(mc->characterController->center().y, mc->knockedOutHeight / 2);
    EXPECT_FLOAT_EQ(mc->LeanContainer->localPosition().y, mc->proneCameraHeight);
    EXPECT_FLOAT_EQ(mc->LeanPosAmount, mc->proneLeanPosAmount);
    EXPECT_EQ(mc->playerEntity->centerMass->transform().localPosition(), mc->characterController->center());
    EXPECT_EQ(none, 1);
    mc->m_stanceState = StanceState::Stand;
    mc->onModifyTransform = std::make_unique<OnModifyTransform>();  // the counter dies here
}

// The camera touching the ground layers forces crouch, or prone when it still touches half a
// unit lower.
TEST_F(StanceTest, CameraClippingForcesCrouchOrProne) {
    struct Case {
        float boxBottom;
        StanceState expected;
    };
    MC* mc = Local(Vector3{0, 0, -14});
    ASSERT_NE(mc, nullptr);
    // The camera object half a unit ahead of the capsule, into a box there.
    mc->cameraBridge->transform().SetLocalPosition(Vector3{0, 0, 0.5f});
    engine::GameObject* box = engine::GameObject::Create("Clip");
    box->AddComponent<engine::BoxCollider>();
    for (const Case& c : {Case{1.5f, StanceState::Crouch}, Case{0.9f, StanceState::Prone}}) {
        SCOPED_TRACE(c.boxBottom);
        box->transform().SetPosition(Vector3{0, (c.boxBottom + 1.7f) / 2, -13.5f});
        box->transform().SetLocalScale(Vector3{0.2f, 1.7f - c.boxBottom, 0.2f});
        Frames(3);
        EXPECT_EQ(mc->stanceState(), c.expected);
        box->transform().SetPosition(Vector3{0, 10, 0});
        mc->SetEnabled(false);  // the reset stands the operator up at once
        mc->SetEnabled(true);
        mc->cameraBridge->transform().SetLocalPosition(Vector3{0, 0, 0.5f});
        Frames(2);
        ASSERT_EQ(mc->stanceState(), StanceState::Stand);
    }
}

}  // namespace
