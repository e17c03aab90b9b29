// The automatic mantle on the traversal level: ledge heights at the limits, the valid-ledge
// wait, what clears a pending mantle, drifting out of a mantle, the vault's end point, the
// ground probe, and the step-height volume.

#include <gtest/gtest.h>

#include <vector>

#include "engine/time.hpp"
#include "player/mantle_component.hpp"
#include "traversal_world.hpp"

namespace {

using namespace traversal_world;
using engine::Vector3;

class MantleTest : public TraversalWorldTest {
protected:
    MantleComponent* Mantle(MovementController* mc) { return dynamic_cast<MantleComponent*>(mc->mantleComponent.get()); }
    // A box on the mantle-able layer with its top at `top`, its face toward -z at z 10.
    static void Box(float top) {
        auto* go = engine::GameObject::Create("Box");
        go->SetLayer(MovementController::kObjectLayer);
        go->transform().SetPosition({0, top / 2, 11});
        go->transform().SetLocalScale({3, top, 2});
        go->AddComponent<engine::BoxCollider>();
    }
    // A box on the mantle-able layer centred at `at`.
    static void Block(Vector3 at, Vector3 size) {
        auto* go = engine::GameObject::Create("Box");
        go->SetLayer(MovementController::kObjectLayer);
        go->transform().SetPosition(at);
        go->transform().SetLocalScale(size);
        go->AddComponent<engine::BoxCollider>();
    }
    // Next frame with an even number (the automatic check runs on those).
    void ToEvenFrame() {
        Frames(1);
        if (engine::Time::frameCount() % 2 != 0) Frames(1);
    }
};

TEST_F(MantleTest, TheOperatorIsPartOfTheTemplateAndFeedsTheGroundTest) {
    MovementController* mc = Local({0, 0, 0});
    ASSERT_TRUE(mc);
    MantleComponent* m = Mantle(mc);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->movementController.get(), mc);
    // The ground probe starts at the component, whatever position it is given.
    engine::RaycastHit hit;
    EXPECT_TRUE(m->CheckSpace(Vector3{0, 50, 0}, 0.6f, 1u, hit));
    EXPECT_NEAR(hit.point.y, 0, 0.05f);
    mc->transform().SetPosition({0, 3, 0});
    EXPECT_FALSE(m->CheckSpace(Vector3{0, 0, 0}, 0.6f, 1u, hit)) << "3 m up: no ground within reach";
}

// Ledge heights above the feet: only above 0 and up to autoMantleHeight count. A ledge out of
// range leaves the pending flag as it was (it neither starts nor clears a wait), where a probe
// that finds nothing clears it: a pending flag kept is the height rule refusing.
TEST_F(MantleTest, ALedgeAtAutoMantleHeightIsValidOneAtFootHeightOrHigherIsNot) {
    struct Case {
        const char* name;
        float top;
        bool footLedge;  // a lip the probe hits, with a floor beyond it at foot height
        bool valid;
    };
    MovementController* mc = Local({0, 0, 9.6f});
    ASSERT_TRUE(mc);
    MantleComponent* m = Mantle(mc);
    const Case cases[] = {
        {"at autoMantleHeight", 1.5f, false, true},
        {"at foot height", 0.0f, true, false},
        {"above autoMantleHeight", 1.6f, false, false},
        {"a metre up", 1.0f, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.footLedge) {
            // A thin lip (5 cm, under the probe's centre) that the probe hits, then a ledge on
            // the mantle-able layer whose top is exactly at the feet: the top probe passes the
            // lip and lands on that top.
            Block({0, 0.45f, 10.025f}, {3, 0.9f, 0.05f});
            Block({0, -0.5f, 11.05f}, {3, 1, 2});
        } else {
            Box(c.top);
        }
        Frames(1);
        for (bool before : {false, true}) {
            mc->transform().SetPosition({0, 0, 9.6f});
            m->isValidMantle = before;
            m->characterCheckHeight = 1;
            m->AttemptAutoMantle({0, 0, 1});
            EXPECT_EQ(m->isValidMantle, c.valid || before) << (before ? "pending before" : "nothing pending before");
            EXPECT_FALSE(m->isMantling()) << "the first sight only starts the wait";
        }
        for (auto* box : engine::FindObjectsOfType<engine::BoxCollider>())
            if (box->gameObject().GetName() == "Box") engine::DestroyImmediate(&box->gameObject());
    }
}

TEST_F(MantleTest, WalkingIntoALedgeClimbsItAfterTheWait) {
    MovementController* mc = Local({0, 0, -7.2f});
    ASSERT_TRUE(mc);
    MantleComponent* m = Mantle(mc);
    InputInjector::KeyDown(KeyCode::W);
    // When the ledge is first seen as valid, and when the climb starts: no climb before the
    // ledge has stayed valid for validMantleTime.
    float validAt = -1, mantlingAt = -1;
    for (int i = 0; i < 120 && mantlingAt < 0; ++i) {
        Frames(1);
        if (validAt < 0 && m->isValidMantle) validAt = engine::Time::time();
        if (m->isMantling()) mantlingAt = engine::Time::time();
    }
    InputInjector::KeyUp(KeyCode::W);
    ASSERT_GE(validAt, 0.0f);
    ASSERT_GE(mantlingAt, 0.0f);
    EXPECT_GE(mantlingAt - validAt, m->validMantleTime - 1e-4f);
    EXPECT_LT(mantlingAt - validAt, m->validMantleTime + 3.0f / 60.0f) << "climbed soon after the wait";
    EXPECT_FALSE(mc->checkGround()) << "ground probing suspended while moving up";
    for (int i = 0; i < 120 && m->isMantling() && !mc->checkGround(); ++i) Frames(1);
    ASSERT_TRUE(mc->checkGround()) << "the climb ended";
    const Vector3 top = mc->transform().position();
    Seconds(1.0f);
    EXPECT_FALSE(m->isMantling());
    EXPECT_TRUE(mc->checkGround());
    EXPECT_NEAR(mc->transform().position().y, 1.5f, 0.1f) << "on the ledge";
    // At rest on the ledge: no slide across the top with the walk speed from before the climb.
    Vector3 moved = mc->transform().position() - top;
    moved.y = 0;
    EXPECT_LT(moved.magnitude(), 0.1f);
}

// An operator switched off mid-mantle is not mantling when it is on again.
TEST_F(MantleTest, SwitchingTheOperatorOffEndsTheMantle) {
    MovementController* mc = Local({0, 0, -7.2f});
    ASSERT_TRUE(mc);
    MantleComponent* m = Mantle(mc);
    m->mantleDuration = 5;
    m->MantleCoroutine({0, 1.5f, -5.9f});
    Frames(3);
    ASSERT_TRUE(m->isMantling());
    mc->gameObject().SetActive(false);
    mc->gameObject().SetActive(true);
    EXPECT_FALSE(m->isMantling());
    EXPECT_TRUE(mc->checkGround());
    const Vector3 at = mc->transform().position();
    Frames(10);
    EXPECT_LT(mc->transform().position().y, at.y + 0.01f) << "no climb toward the old ledge";
}

TEST_F(MantleTest, StillnessOrAGravitySlideClearsAPendingMantle) {
    MovementController* mc = Local({0, 0, 0});
    ASSERT_TRUE(mc);
    MantleComponent* m = Mantle(mc);
    // Standing still without gravity: the frame's motion is zero.
    mc->gravityMultiplier = 0;
    Frames(2);
    ToEvenFrame();
    m->isValidMantle = true;
    m->Update();
    EXPECT_FALSE(m->isValidMantle) << "motion shorter than 0.01";
    // Sliding off an edge, with enough motion.
    mc->motion = {0, 0, 0.1f};
    mc->isSliding = true;
    m->isValidMantle = true;
    m->Update();
    EXPECT_FALSE(m->isValidMantle) << "gravity slide";
}

TEST_F(MantleTest, DriftingSidewaysStopsTheMantleWhereItIsPushingTowardTheLedgeDoesNot) {
    MovementController* mc = Local({0, 0, -7.2f});
    ASSERT_TRUE(mc);
    MantleComponent* m = Mantle(mc);
    m->mantleDuration = 5;  // long enough that only the drift can end it
    // The frame's motion while the movement step rests: toward the ledge and falling.
    mc->motion = {0, -0.07f, 0.05f};
    m->MantleCoroutine({0, 1.5f, -5.9f});
    Seconds(0.5f);
    EXPECT_FALSE(mc->checkGround()) << "no drift: still climbing";
    mc->motion = {0.05f, -0.07f, 0.05f};  // and sideways: 0.5 after ten frames
    Frames(9);
    EXPECT_FALSE(mc->checkGround());
    const Vector3 stopped = mc->transform().position();
    Frames(2);
    EXPECT_TRUE(mc->checkGround()) << "drifted: stopped, the ground test is back";
    EXPECT_TRUE(m->isMantling()) << "the half-second rest";
    Seconds(0.6f);
    EXPECT_FALSE(m->isMantling());
    EXPECT_LT(stopped.y, 1.5f) << "stopped where it was";
}

TEST_F(MantleTest, TheVaultsEndPointIsTheTopOnlyWithinManualMantleHeight) {
    MovementController* mc = Local({0, 0, -6.6f});
    ASSERT_TRUE(mc);
    MantleComponent* m = Mantle(mc);
    m->characterCheckHeight = 1;
    const Vector3 top = m->RetrieveMantleEndPosition({0, 0, 1});
    EXPECT_NEAR(top.y, 1.5f, 1e-3f);
    EXPECT_NEAR(top.z, -5.9f, 1e-3f);
    m->manualMantleHeight = 1.4f;
    EXPECT_EQ(m->RetrieveMantleEndPosition({0, 0, 1}).sqrMagnitude(), 0) << "too high";
    m->manualMantleHeight = 1.8f;
    m->_isMantling = true;
    EXPECT_EQ(m->RetrieveMantleEndPosition({0, 0, 1}).sqrMagnitude(), 0) << "while mantling";
    m->_isMantling = false;
    EXPECT_EQ(m->RetrieveMantleEndPosition({0, 0, -1}).sqrMagnitude(), 0) << "nothing that way";
}

TEST_F(MantleTest, TheStepHeightVolumeChangesTheOperatorWhileInsideAndRestoresOnExit) {
    MovementController* mc = Local({6, 0, 0});
    ASSERT_TRUE(mc);
    engine::CharacterController* cc = mc->characterController.get();
    mc->transform().SetPosition({6, 0, -5});
    Frames(5);
    EXPECT_FLOAT_EQ(cc->stepOffset(), 0.5f);
    EXPECT_FLOAT_EQ(cc->slopeLimit(), 50);
    mc->transform().SetPosition({6, 0, 0});
    Frames(5);
    EXPECT_FLOAT_EQ(cc->stepOffset(), mc->standStepHeight);
    EXPECT_FLOAT_EQ(cc->slopeLimit(), 45);
}

}  // namespace
