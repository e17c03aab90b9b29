/*
 * Runs the upper-body driver of a remote operator and checks what it does to the lean, the rig
 * weight, the turning of the body, the solvers, the hands and the footstep sounds. SetUp builds
 * the operator and its body by hand and runs one frame, so the components have started before a
 * test changes anything. Tests then feed in animator parameters, stances, aim targets or foot
 * positions, advance frames at 60 per second, and read the results from the same objects or from
 * the recorded audio calls. Some call a single step directly instead of running frames.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "support/recording_audio.hpp"
#include "core/services/audio_services.hpp"
#include "core/services/hit_services.hpp"
#include "engine/animator.hpp"
#include "engine/gameobject.hpp"
#include "engine/ik.hpp"
#include "engine/nav_agent.hpp"
#include "engine/physics.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/networked_collider.hpp"
#include "net/session/stormvale_network.hpp"
#include "platform/audio_studio.hpp"
#include "player/controllers.hpp"
#include "player/ik_aim_handler.hpp"
#include "player/movement_controller.hpp"
#include "player/operator_controller.hpp"
#include "player/player_entity.hpp"
#include "player/player_model_entity.hpp"
#include "player/player_types.hpp"
#include "player/upper_ik_rotation.hpp"
#include "support/engine_fixture.hpp"
#include "support/recording_hitable.hpp"

namespace {

using namespace quelmark;
using namespace quelmark::player;
using engine::Vector3;

// Forward, IsMoving and IsKnockedDown go into the driver; Rotating and TurnFloat are what it
// writes back. One looping state with no transitions keeps the animator in Idle, so the parameters
// are what changes between frames.
constexpr const char* kBodyController = R"({
  "parameters": [
    {"name": "IsMoving", "type": "Bool"}, {"name": "IsKnockedDown", "type": "Bool"},
    {"name": "Rotating", "type": "Bool"}, {"name": "Forward", "type": "Float"},
    {"name": "TurnFloat", "type": "Float"}
  ],
  "layers": [{"name": "Base Layer", "weight": 1, "ikPass": true, "defaultState": "Idle",
              "states": [{"name": "Idle", "clip": {"name": "idle", "length": 1, "loop": true}}]}]
})";

// The event declares four parameters, and SetUp hands the same four names to footstepsReference in
// this order. The tests read the recorded parameter calls by position.
constexpr const char* kStepBank = R"({
  "events": [{"path": "event:/Footstep", "lengthMs": 200, "3d": true,
              "parameters": [{"name": "Surface", "min": 0, "max": 10}, {"name": "Occlusion", "min": 0, "max": 1},
                             {"name": "Volume", "min": 0, "max": 1}, {"name": "Room", "min": 0, "max": 3}]}]
})";

// Layer indexes, not masks. Boxes take the index, while the driver's fields take the shifted bit,
// so a wall is no ground for footsteps and a floor does not lower the gun.
constexpr uint32_t kGroundLayer = 24;
constexpr uint32_t kWallLayer = 16;

// A remote operator (no view: not the local player's) in use, standing at the origin, with a
// body on its own object: animator with an IK pass, the three solvers, the hand component and
// the driver, whose root is the body object.
class UpperIKTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterPlayerTypes();
        audio = &platform::UseRecordingAudio();
        ASSERT_TRUE(audio->LoadBankText(kStepBank, "step-bank.json"));
        testsupport::AudioRecorder().Reset();

        auto* op = engine::GameObject::Create("operator");
        owner = op->AddComponent<PlayerEntity>();
        movement = op->AddComponent<MovementController>();
        owner->movementController = movement;
        controller = op->AddComponent<OperatorController>();
        controller->SetCurrentlyUsed(true);
        owner->operatorNetwork = controller;
        owner->aimTarget = Node("aimTarget", nullptr, {0, 1.5f, 10});
        owner->aimTargetParent = Node("aimParent", nullptr, {0, 1.4f, 1.0f});
        owner->armAimTarget = Node("armAimTarget", nullptr, {0, 1.4f, 1.0f});
        owner->centerMass = &Node("centerMass", nullptr, {0, 1, 0})->gameObject();
        owner->headCamera = Node("head", nullptr, {0, 1.7f, 0});

        body = engine::GameObject::Create("body");
        animator = body->AddComponent<engine::Animator>();
        auto controllerAsset = engine::AnimatorController::FromText(kBodyController, "body");
        ASSERT_TRUE(controllerAsset);
        animator->SetController(controllerAsset);
        owner->playerAnimators[AnimatorType::BODY_ANIMATOR] = animator;
        aim = body->AddComponent<engine::AimSolver>();
        look = body->AddComponent<engine::LookAtSolver>();
        full = body->AddComponent<engine::FullBodySolver>();
        rightHand = Node("rightHand", &body->transform(), {0.3f, 1.2f, 0.4f});
        leftHand = Node("leftHand", &body->transform(), {-0.1f, 1.25f, 0.6f});
        full->rightArm.hand = rightHand;
        full->leftArm.hand = leftHand;
        hand = body->AddComponent<IKAimHandler>();
        // The driver is added last of the body's working parts, so the animator, the solvers and
        // the hand component are already on the object.
        ik = body->AddComponent<UpperIKRotation>();
        ik->parent = &body->transform();
        ik->leanTarget = Node("lean", &body->transform(), {0, 1.5f, 0});
        rigObject = engine::GameObject::Create("rig");
        rigObject->transform().SetParent(&body->transform());
        ik->upperBodyRig = rigObject->AddComponent<engine::AnimationRig>();
        ik->owner = owner;
        ik->lerpSpeed = 5;
        ik->gunDownLayers = 1u << kWallLayer;
        ik->collidableGrounds = 1u << kGroundLayer;
        ik->footstepsReference.eventPath = "event:/Footstep";
        ik->footstepsReference.parameters = {"Surface", "Occlusion", "Volume", "Room"};
        ik->playerCharController = op->AddComponent<engine::CharacterController>();
        ik->rightFoot = Node("rightFoot", &body->transform(), {0.1f, 0, 0});
        ik->leftFoot = Node("leftFoot", &body->transform(), {-0.1f, 0, 0});
        // Both feet start at height 0, under the threshold of 0.1. The footstep tests lift one of
        // them to 0.3 to set the steps going.
        ik->rightFootSoundThreshold = ik->leftFootSoundThreshold = 0.1f;
        // One frame starts the components with their references in place. What it logged or played
        // is then dropped, so the counts in a test begin at zero.
        Frames(1);
        log.Clear();
        audio->Clear();
    }
    void TearDown() override {
        // CurrentPlayerState is static, so the Grapple value set by one footstep test would
        // otherwise stay for the next test.
        PlayerState::CurrentPlayerState = PlayerStates::Default;
        testsupport::AudioRecorder().Reset();
        EngineTest::TearDown();
        platform::UseRecordingAudio();
    }

    static engine::Transform* Node(const std::string& name, engine::Transform* under, Vector3 at) {
        auto* go = engine::GameObject::Create(name);
        // Passing false keeps the local transform instead of the world place. The next line then
        // sets a position relative to the parent, or to the world when there is none.
        if (under) go->transform().SetParent(under, false);
        go->transform().SetLocalPosition(at);
        return &go->transform();
    }
    static engine::BoxCollider* Box(const std::string& name, Vector3 at, Vector3 size, int layer,
                                    const std::string& tag = "Untagged") {
        auto* go = engine::GameObject::Create(name);
        go->transform().SetPosition(at);
        go->SetLayer(layer);
        go->SetTag(tag);
        auto* box = go->AddComponent<engine::BoxCollider>();
        box->SetSize(size);
        return box;
    }
    engine::BoxCollider* Floor(const std::string& tag = "Untagged") {
        // The box is centred half a metre down and is one metre high, which puts its top at y 0,
        // where the body and its resting feet are.
        return Box("floor", {0, -0.5f, 0}, {20, 1, 20}, kGroundLayer, tag);
    }
    // Errors other than the entity's own about the view this bare operator has not.
    int OwnErrors() const {
        return log.Count(engine::LogType::Error) - log.CountMessage("View is null on player entity");
    }
    // A frame is a sixtieth of a second, so 0.25 s is 15 frames. Rounding keeps a product just
    // short of a whole number from losing a frame.
    void Seconds(float s) { Frames(static_cast<int>(std::lround(s * 60.0f))); }
    // The aim target placed so that the twist from it to the body's forward is `twist` degrees
    // (positive: the target lies to the left), the operator facing it.
    void AimWithTwist(float twist) {
        // A positive twist becomes a negative yaw: for 50 the operator faces -50 degrees and the
        // target lies 10 m along that direction, 1.5 m up. The body is not turned here, which is
        // what opens the twist.
        const engine::Quaternion facing = engine::Quaternion::Euler(0, -twist, 0);
        owner->transform().SetRotation(facing);
        owner->aimTarget->SetPosition(facing * Vector3{0, 0, 10} + Vector3{0, 1.5f, 0});
    }
    float Twist() const {
        Vector3 to = owner->aimTarget->position() - body->transform().position();
        to.y = 0;
        return Vector3::SignedAngle(to, body->transform().forward(), Vector3::up());
    }
    std::vector<platform::RecordingAudioService::Call> Steps() const { return audio->callsOf("Start"); }
    // The parameter calls of the footstep instance started as the n-th.
    std::vector<platform::RecordingAudioService::Call> ParametersOf(size_t n) const {
        std::vector<platform::RecordingAudioService::Call> out;
        const auto starts = Steps();
        if (n >= starts.size()) return out;
        for (const auto& c : audio->callsOf("SetParameterByName"))
            if (c.instance == starts[n].instance) out.push_back(c);
        return out;
    }

    platform::RecordingAudioService* audio = nullptr;
    PlayerEntity* owner = nullptr;
    MovementController* movement = nullptr;
    OperatorController* controller = nullptr;
    engine::GameObject* body = nullptr;
    engine::GameObject* rigObject = nullptr;
    engine::Animator* animator = nullptr;
    engine::AimSolver* aim = nullptr;
    engine::LookAtSolver* look = nullptr;
    engine::FullBodySolver* full = nullptr;
    engine::Transform* rightHand = nullptr;
    engine::Transform* leftHand = nullptr;
    IKAimHandler* hand = nullptr;
    UpperIKRotation* ik = nullptr;
};

// ---------------------------------------------------------------- lean and rig weight

TEST_F(UpperIKTest, LeanTargetFollowsTheLeanAndRestsTheStandingRig) {
    controller->leanSelector = 1;
    Seconds(1);
    EXPECT_NEAR(ik->leanTarget->localPosition().x, 0.4f, 0.01f);
    EXPECT_FLOAT_EQ(ik->leanTarget->localPosition().y, 1.5f) << "height kept";
    EXPECT_TRUE(ik->allowWeightZero);
    EXPECT_FLOAT_EQ(ik->upperBodyRig->weight, 1) << "leaning is not resting";

    controller->leanSelector = 0;
    // One frame after the lean ends the target is still near x 0.4, so the rig keeps its weight.
    // The weight falls to 0 once the target has come back to the middle.
    Frames(1);
    EXPECT_FALSE(ik->allowWeightZero);
    EXPECT_FLOAT_EQ(ik->upperBodyRig->weight, 1);
    Seconds(1);
    EXPECT_NEAR(ik->leanTarget->localPosition().x, 0, 0.01f);
    EXPECT_FLOAT_EQ(ik->upperBodyRig->weight, 0) << "no lean and the target at rest";
}

TEST_F(UpperIKTest, RigWeightByStance) {
    const struct {
        StanceState stance;
        float leaning, resting;
    } cases[] = {{StanceState::Stand, 1, 0},
                 {StanceState::Crouch, 1, 0},
                 {StanceState::Grapple, 0.5f, 0},
                 {StanceState::Prone, 0, 0},
                 {StanceState::KnockedOut, 0, 0}};
    for (const auto& c : cases) {
        movement->m_stanceState = c.stance;
        controller->leanSelector = 1;
        ik->leanTarget->SetLocalPosition({0, 1.5f, 0});
        ik->UpdateLeanAndRig(1.0f / 60);
        EXPECT_FLOAT_EQ(ik->upperBodyRig->weight, c.leaning) << static_cast<int>(c.stance);
        controller->leanSelector = 0;
        // The leaning step above has moved the target. Without this second reset it would still be
        // off centre, and the standing rig would keep its weight instead of falling to 0.
        ik->leanTarget->SetLocalPosition({0, 1.5f, 0});
        ik->UpdateLeanAndRig(1.0f / 60);
        EXPECT_FLOAT_EQ(ik->upperBodyRig->weight, c.resting) << static_cast<int>(c.stance);
    }
}

// The movement replication of a remote copy, as the rig weighting reads it.
class StubReplication : public engine::Component, public ICharacterControllerNetwork {
public:
    ModifyTransformState state = ModifyTransformState::None;
    Vector3 rotation;
    ModifyTransformState currentState() const override { return state; }
    Vector3 newRot() const override { return rotation; }
    float velocity() const override { return 0; }
};

TEST_F(UpperIKTest, ARemoteCopysLeanContainerFollowsTheReplicatedGrappleYaw) {
    auto* replication = owner->gameObject().AddComponent<StubReplication>();
    owner->characterControllerNetwork = replication;
    engine::Transform* container = Node("leanContainer", nullptr, {});
    movement->LeanContainer = container;
    container->SetLocalEulerAngles({10, 0, 5});

    // Standing in a grapple transition: the container is set straight.
    replication->state = ModifyTransformState::GrappleTransition;
    ik->UpdateLeanAndRig(1.0f / 60);
    EXPECT_LT(engine::Quaternion::Angle(container->localRotation(), engine::Quaternion::identity()), 1e-3f);

    // On the wall: toward the replicated yaw at the entity's camera rate.
    movement->m_stanceState = StanceState::Grapple;
    replication->rotation = {30, 90, 0};
    owner->cameraLerpSpeed = 2;
    // Rate 2 over 0.25 s covers half of the way, so the yaw goes from 0 to 45 of the 90 degrees.
    // The replicated pitch of 30 must not come through.
    ik->UpdateLeanAndRig(0.25f);
    EXPECT_NEAR(container->eulerAngles().y, 45, 0.1f);
    EXPECT_NEAR(container->eulerAngles().x, 0, 0.1f) << "only the yaw is followed";
}

// ---------------------------------------------------------------- turning in place

TEST_F(UpperIKTest, TurningInPlaceStartsPastTheCaps) {
    // The limits differ by side: 30 degrees to the left leaves the body still, while 30 to the
    // right turns it. To the left, 46 is enough to start.
    const struct {
        float twist;
        bool turns;
    } cases[] = {{50, true}, {30, false}, {-30, true}, {-20, false}, {46, true}};
    for (const auto& c : cases) {
        // A started turn goes on below the limit that began it, so the body, the flag and the
        // animator parameter are reset. Otherwise a case that turns would decide the one after it.
        body->transform().SetRotation(engine::Quaternion::identity());
        ik->rotating = false;
        animator->SetBool("Rotating", false);
        AimWithTwist(c.twist);
        Frames(1);
        EXPECT_EQ(ik->rotating, c.turns) << c.twist;
        EXPECT_EQ(animator->GetBool("Rotating"), c.turns) << c.twist;
    }
}

TEST_F(UpperIKTest, AStartedTurnGoesOnUntilTheTwistIsInsideFiveDegrees) {
    AimWithTwist(50);
    Frames(1);
    ASSERT_TRUE(ik->rotating);
    EXPECT_GT(std::abs(animator->GetFloat("TurnFloat")), 0) << "the twist feeds the blend";
    bool passedTheCap = false;
    for (int i = 0; i < 300 && ik->rotating; ++i) {
        Frames(1);
        // A twist of 30 on this side would not have started a turn, so getting below 25 while
        // still turning shows that stopping has its own, smaller limit.
        passedTheCap = passedTheCap || std::abs(Twist()) < 25;
    }
    EXPECT_TRUE(passedTheCap) << "turning went on below the cap";
    EXPECT_FALSE(ik->rotating);
    EXPECT_LT(std::abs(Twist()), 5.0f);
    EXPECT_FALSE(animator->GetBool("Rotating"));
    EXPECT_FLOAT_EQ(animator->GetFloat("TurnFloat"), 0);
    EXPECT_EQ(log.CountMessage("Angle is 0"), 0);
}

TEST_F(UpperIKTest, MovingTurnsTheBodyTowardTheOperatorAndStopsTurningInPlace) {
    AimWithTwist(50);
    Frames(1);
    ASSERT_TRUE(ik->rotating);
    animator->SetBool("IsMoving", true);
    // Measured after the turn's first frame, which may already have moved the body. At 6 per
    // second a single frame closes a tenth of the gap, so 50 degrees would leave 45.
    const float before = engine::Quaternion::Angle(body->transform().rotation(), owner->transform().rotation());
    Frames(1);
    EXPECT_FALSE(ik->rotating);
    const float after = engine::Quaternion::Angle(body->transform().rotation(), owner->transform().rotation());
    EXPECT_NEAR(after, before * (1 - 6.0f / 60), 0.5f) << "rate 6 per second";
}

TEST_F(UpperIKTest, ABotTurnsItsYawTowardTheHeadCamera) {
    owner->isAI = true;
    // Yaw -50 reads back as 310. The head's pitch of 20 is there to show that it is not passed on
    // to the body.
    owner->headCamera->SetRotation(engine::Quaternion::Euler(20, -50, 0));
    AimWithTwist(50);
    body->transform().SetRotation(engine::Quaternion::Euler(0, 0, 0));
    Seconds(3);
    EXPECT_NEAR(body->transform().eulerAngles().y, 310, 5) << "toward the head's yaw";
    EXPECT_NEAR(body->transform().eulerAngles().x, 0, 1e-3) << "pitch kept";
}

// ---------------------------------------------------------------- aim on and off

TEST_F(UpperIKTest, RunningDropsTheAimAndSlowingFadesItBackAtIkOnSpeed) {
    aim->weight = 1;
    animator->SetFloat("Forward", 3);
    Frames(1);
    EXPECT_FLOAT_EQ(aim->weight, 0);
    Seconds(0.5f);
    EXPECT_FLOAT_EQ(aim->weight, 0) << "kept off while running";
    animator->SetFloat("Forward", 1);
    // At 2 per second, 0.25 s gives 0.5. The further 0.3 s would bring 1.1, so the fade has to
    // stop at 1 and end its coroutine.
    Seconds(0.25f);
    EXPECT_NEAR(aim->weight, 0.5f, 0.05f) << "2 per second";
    Seconds(0.3f);
    EXPECT_FLOAT_EQ(aim->weight, 1);
    EXPECT_FALSE(ik->turnOnAimWeightCoroutine.running());
}

// The flag blocks the automatic drop while running, so the 0.3 survives, but a direct SwitchInIK
// still puts the weight to 0. With the flag cleared and the speed at 0, the same call starts the
// fade in.
TEST_F(UpperIKTest, ItemsThatMustNotAimKeepTheAimAsItIs) {
    ik->disableIkAimSolving = true;
    aim->weight = 0.3f;
    animator->SetFloat("Forward", 3);
    Frames(2);
    EXPECT_FLOAT_EQ(aim->weight, 0.3f);
    ik->SwitchInIK();
    EXPECT_FLOAT_EQ(aim->weight, 0);
    ik->disableIkAimSolving = false;
    animator->SetFloat("Forward", 0);
    ik->SwitchInIK();
    EXPECT_TRUE(ik->turnOnAimWeightCoroutine.running());
}

// No frame is run between the calls and the checks: the weight and the hand flag change at once,
// and just the fade back in needs time.
TEST_F(UpperIKTest, ReloadHoldDropsTheAimAndUnpinsTheLeftHand) {
    ik->StartReload();
    EXPECT_FLOAT_EQ(aim->weight, 0);
    EXPECT_FALSE(hand->allowHardSet);
    ik->EndReload();
    EXPECT_TRUE(hand->allowHardSet);
    EXPECT_TRUE(ik->turnOnAimWeightCoroutine.running());
}

// ---------------------------------------------------------------- knocked down and gun down

TEST_F(UpperIKTest, KnockedDownBodiesLowerTheGunButNeitherTurnNorSwitchTheAim) {
    // The wall fills z 0.25 to 0.35, right in front of the operator, on the layer that
    // gunDownLayers selects. This is what makes the gun go down.
    Box("wall", {0, 1.5f, 0.3f}, {4, 4, 0.1f}, kWallLayer);
    animator->SetBool("IsKnockedDown", true);
    // On an operator who is not knocked down, speed 3 would drop the aim and a twist of 50 would
    // start a turn. The in-between weight of 0.4 shows that neither a drop nor a fade has touched
    // it.
    animator->SetFloat("Forward", 3);
    aim->weight = 0.4f;
    AimWithTwist(50);
    Seconds(2);
    EXPECT_TRUE(ik->wasKnockedDown);
    EXPECT_FALSE(ik->rotating);
    EXPECT_FLOAT_EQ(aim->weight, 0.4f);
    const Vector3 lowered = -owner->aimTargetParent->up() * ik->armDownMultiplier;
    EXPECT_LT(Vector3::Distance(owner->armAimTarget->localPosition(), lowered), 0.01f) << "standing: down by the multiplier";

    animator->SetBool("IsKnockedDown", false);
    Frames(1);
    EXPECT_FALSE(ik->wasKnockedDown);
}

TEST_F(UpperIKTest, GunDownByStanceAndBackWhenFree) {
    engine::BoxCollider* wall = Box("wall", {0, 1.5f, 0.3f}, {4, 4, 0.1f}, kWallLayer);
    const Vector3 rest = owner->aimTargetParent->localPosition();
    // Prone moves the arm target 0.75 sideways and standing lowers it by 1.5, while crouching
    // leaves it at rest although the wall is still there.
    const struct {
        StanceState stance;
        Vector3 goal;
    } cases[] = {{StanceState::Prone, {-0.75f, 0, 0}}, {StanceState::Stand, {0, -1.5f, 0}}, {StanceState::Crouch, rest}};
    for (const auto& c : cases) {
        movement->m_stanceState = c.stance;
        owner->armAimTarget->SetLocalPosition(rest);
        Seconds(2);
        EXPECT_LT(Vector3::Distance(owner->armAimTarget->localPosition(), c.goal), 0.01f) << static_cast<int>(c.stance);
    }
    // The last case crouched and left the target at rest. Standing lowers it again first;
    // otherwise taking the wall away would have nothing to undo.
    movement->m_stanceState = StanceState::Stand;
    Seconds(2);
    wall->gameObject().SetActive(false);
    Seconds(2);
    EXPECT_LT(Vector3::Distance(owner->armAimTarget->localPosition(), rest), 0.01f) << "free: back to the rest";
}

TEST_F(UpperIKTest, ClearedSolverTargetsAreRestoredByTheNextPass) {
    // The two solvers get different targets back: the aim solver the arm's target, which lowering
    // the gun shifts, and the look solver the entity's own aim target.
    aim->target = nullptr;
    look->target = nullptr;
    Frames(1);
    EXPECT_EQ(aim->target.get(), owner->armAimTarget.get());
    EXPECT_EQ(look->target.get(), owner->aimTarget.get());
}

// ---------------------------------------------------------------- footsteps

TEST_F(UpperIKTest, AtMostOneFootstepPerCooldownWithThreeParametersOnUntaggedFloors) {
    Floor();
    ik->rightFoot->SetLocalPosition({0.1f, 0.3f, 0});
    Seconds(1);
    const auto steps = Steps();
    // With a cooldown of 0.25 s, one second holds about four steps; the lower bound of three
    // leaves room for when the first one falls.
    ASSERT_GE(steps.size(), 3u);
    EXPECT_LE(steps.size(), 4u) << "one per 0.25 s";
    const auto params = ParametersOf(0);
    ASSERT_EQ(params.size(), 3u);
    EXPECT_EQ(params[0].path, "Occlusion");
    EXPECT_EQ(params[1].path, "Volume");
    EXPECT_FLOAT_EQ(params[1].value, 0.7f) << "walking volume";
    EXPECT_EQ(params[2].path, "Room");

    owner->IsRunning = true;
    // Drops the walking steps, so index 0 below is a step started after running was set.
    audio->Clear();
    Seconds(0.5f);
    ASSERT_FALSE(Steps().empty());
    EXPECT_FLOAT_EQ(ParametersOf(0)[1].value, 1.0f) << "running volume";
}

// A bot's step cast reaches down 0.6 x its navigation agent's height from the centre of mass
// (1 m above the floor here): 2 m reaches the floor, 1.5 m just does not.
TEST_F(UpperIKTest, ABotsFootstepCastFollowsItsAgentsHeight) {
    Floor();
    // SetUp gave the driver a character controller. It is taken away here so that the agent's
    // height decides the reach.
    ik->playerCharController.reset();
    auto* agent = engine::GameObject::Create("agent")->AddComponent<engine::NavMeshAgent>();
    ik->playerAIController = agent;
    ik->rightFoot->SetLocalPosition({0.1f, 0.3f, 0});
    for (const auto& [height, steps] : {std::pair{2.0f, true}, std::pair{1.5f, false}}) {
        // The reach is 1.2 m for the first height and 0.9 m for the second, against 1 m to the
        // floor. The 0.3 s run is longer than the cooldown, so a step that is possible falls
        // inside it.
        agent->height = height;
        audio->Clear();
        Seconds(0.3f);
        EXPECT_EQ(!Steps().empty(), steps) << height;
    }
}

TEST_F(UpperIKTest, FootstepSurfaceByTag) {
    // A Breakable floor needs a surface component: without one it is silent, with one the
    // component's material is used. Wood is looked up by its tag, and Carpet, which has no entry,
    // falls back to CONCRETE.
    const struct {
        const char* tag;
        bool withSurface;
        int steps;
        float surface;
    } cases[] = {{"Breakable", false, 0, 0},
                 {"Breakable", true, 1, static_cast<float>(ImpactMaterial::METAL)},
                 {"Wood", false, 1, static_cast<float>(ImpactMaterial::WOOD)},
                 {"Carpet", false, 1, static_cast<float>(ImpactMaterial::CONCRETE)}};
    ik->leftFoot->SetLocalPosition({-0.1f, 0.3f, 0});
    testsupport::AudioRecorder().materials["Wood"] = ImpactMaterial::WOOD;
    for (const auto& c : cases) {
        engine::BoxCollider* floor = Floor(c.tag);
        if (c.withSurface) floor->gameObject().AddComponent<testing_support::RecordingHitable>()->material = ImpactMaterial::METAL;
        audio->Clear();
        // The window of 0.2 s is shorter than the 0.25 s cooldown, so it holds one step at most.
        // The same wait after the floor is destroyed makes 0.4 s, which lets the cooldown run out
        // before the next case.
        Seconds(0.2f);
        ASSERT_EQ(static_cast<int>(Steps().size()), c.steps) << c.tag;
        if (c.steps > 0) {
            const auto params = ParametersOf(0);
            ASSERT_EQ(params.size(), 4u) << c.tag;
            EXPECT_EQ(params[0].path, "Surface");
            EXPECT_FLOAT_EQ(params[0].value, c.surface) << c.tag;
            // A destructible surface plays one step ahead of the body, the others at it.
            const Vector3 expected = c.withSurface ? body->transform().position() + body->transform().forward()
                                                   : body->transform().position();
            const auto placed = audio->callsOf("Set3DAttributes");
            const auto at = std::find_if(placed.begin(), placed.end(),
                                         [&](const auto& call) { return call.instance == Steps()[0].instance; });
            ASSERT_NE(at, placed.end()) << c.tag;
            EXPECT_LT(Vector3::Distance(at->position, expected), 1e-4f) << c.tag;
        }
        engine::Destroy(&floor->gameObject());
        Seconds(0.2f);
    }
    EXPECT_EQ(OwnErrors(), 0) << "an unknown tag takes the default material quietly";
}

TEST_F(UpperIKTest, NoFootstepsFeetDownOrOperatorNotInUseOrGrappling) {
    Floor();
    Seconds(1);
    EXPECT_TRUE(Steps().empty()) << "both feet on the ground";

    ik->rightFoot->SetLocalPosition({0.1f, 0.3f, 0});
    // With the foot lifted, the conditions are changed in turn and put back before the next one,
    // so a silent second can be laid to the condition just set.
    controller->SetCurrentlyUsed(false);
    Seconds(1);
    EXPECT_TRUE(Steps().empty()) << "operator controller not in use";

    controller->SetCurrentlyUsed(true);
    movement->m_stanceState = StanceState::Crouch;
    Seconds(1);
    EXPECT_TRUE(Steps().empty()) << "not standing";

    movement->m_stanceState = StanceState::Stand;
    // Two things are set together here: the movement's grappling flag and a player state other
    // than Default.
    movement->Set_isGrappling(true);
    PlayerState::CurrentPlayerState = PlayerStates::Grapple;
    Seconds(1);
    EXPECT_TRUE(Steps().empty()) << "grappling outside the default state";
}

TEST_F(UpperIKTest, TheLocalPlayersOwnOperatorPlaysNoFootstepsHere) {
    Floor();
    auto* view = owner->gameObject().AddComponent<NetworkView>();
    // The view is given the network's own player id, which is what makes isMine true. The
    // fixture's operator has no view and counts as remote.
    view->playerID = StormvaleNetwork::playfabId();
    owner->view = view;
    ASSERT_TRUE(owner->isMine());
    ik->rightFoot->SetLocalPosition({0.1f, 0.3f, 0});
    Seconds(1);
    EXPECT_TRUE(Steps().empty());
}

TEST_F(UpperIKTest, AFootstepEventWithoutItsFourParametersIsOneError) {
    Floor();
    ik->footstepsReference.parameters = {"Surface"};
    ik->rightFoot->SetLocalPosition({0.1f, 0.3f, 0});
    Seconds(1);
    EXPECT_TRUE(Steps().empty());
    // One second has room for several steps, yet one error is expected: the incomplete reference
    // is reported once and not per step.
    EXPECT_EQ(OwnErrors(), 1);
}

// ---------------------------------------------------------------- hand component

TEST_F(UpperIKTest, HandComponentDrivesTheSolversAndAPingFreesTheLeftHand) {
    EXPECT_TRUE(aim->driven());
    EXPECT_TRUE(full->driven());
    EXPECT_TRUE(look->driven());
    EXPECT_TRUE(hand->calculateIK());
    Frames(1);
    EXPECT_FLOAT_EQ(full->leftHandEffector.positionWeight, 1);
    EXPECT_FLOAT_EQ(full->rightHandEffector.positionWeight, 1);
    EXPECT_FLOAT_EQ(full->rightArm.maintainRotationWeight, 1);
    EXPECT_LT(Vector3::Distance(full->rightHandEffector.position, rightHand->position()), 1e-4f);

    ik->PingStart();
    // PingStart sets turnOffLeftHandIK on the hand component; the effector's weight follows when
    // the next frame is solved.
    Frames(1);
    EXPECT_FLOAT_EQ(full->leftHandEffector.positionWeight, 0);
    ik->PingEnd();
    Frames(1);
    EXPECT_FLOAT_EQ(full->leftHandEffector.positionWeight, 1);
}

TEST_F(UpperIKTest, TheLeftHandKeepsItsPoseRelativeToTheRightHandOrItsGrip) {
    leftHand->SetRotation(engine::Quaternion::Euler(0, 30, 0));
    // Records where the left hand is in the right hand's space. PlacementStep and OnPostFBBIK
    // build on what is kept here, so this step has to come first.
    hand->CalculationStep();
    const Vector3 relative = hand->toLeftHandRelative;
    EXPECT_LT(Vector3::Distance(rightHand->TransformPoint(relative), leftHand->position()), 1e-4f);

    // The right hand moves: the left-hand goal follows it, and after the solve the left hand's
    // rotation is the right hand's times the kept offset.
    rightHand->SetRotation(engine::Quaternion::Euler(0, 90, 0));
    hand->PlacementStep();
    EXPECT_LT(Vector3::Distance(full->leftHandEffector.position, rightHand->TransformPoint(relative)), 1e-4f);
    hand->OnPostFBBIK();
    EXPECT_LT(engine::Quaternion::Angle(leftHand->rotation(), engine::Quaternion::Euler(0, 120, 0)), 0.1f);

    // Pinned to the grip while hard setting is allowed; a reload hold unpins it.
    engine::Transform* grip = Node("grip", nullptr, {1, 1, 1});
    ik->SetLeftHandWeaponTransform(grip);
    hand->leftHandOffset = {0, 0.1f, 0};
    // The goal is now the grip at (1, 1, 1) plus the offset, 1.1 m high, and no longer depends on
    // the right hand.
    hand->PlacementStep();
    EXPECT_LT(Vector3::Distance(full->leftHandEffector.position, Vector3{1, 1.1f, 1}), 1e-4f);
    // StartReload clears allowHardSet, so although the grip is still assigned, the next placement
    // goes back to following the right hand.
    ik->StartReload();
    hand->CalculationStep();
    hand->PlacementStep();
    EXPECT_GT(Vector3::Distance(full->leftHandEffector.position, Vector3{1, 1.1f, 1}), 0.1f);
}

TEST_F(UpperIKTest, TheAimSolverTakesTheLookTargetsPosition) {
    look->target = owner->aimTarget;
    hand->CalculationStep();
    EXPECT_EQ(aim->targetPosition, owner->aimTarget->position());
}

// ---------------------------------------------------------------- animation events and the body

TEST_F(UpperIKTest, BodyAnimationEventsReachTheDriver) {
    const engine::reflect::TypeInfo* type = engine::reflect::FindFor(ik);
    ASSERT_NE(type, nullptr);
    // The methods are looked up by name at run time, so one that is renamed or left unregistered
    // still compiles and shows up here.
    for (const char* name : {"SwitchInIK", "SwitchOutIK", "PingStart", "PingEnd", "SwitchIn", "SwitchOut", "Hide"})
        EXPECT_NE(type->FindMethod(name), nullptr) << name;
    int hidden = 0;
    ik->hideGadget->AddListener([&] { ++hidden; });
    type->FindMethod("Hide")->Invoke(type->Cast(ik), nullptr, 0);
    type->FindMethod("PingStart")->Invoke(type->Cast(ik), nullptr, 0);
    EXPECT_EQ(hidden, 1);
    EXPECT_TRUE(hand->turnOffLeftHandIK);
    type->FindMethod("SwitchOut")->Invoke(type->Cast(ik), nullptr, 0);  // no weapon controller: nothing
    EXPECT_EQ(OwnErrors(), 0);
}

TEST_F(UpperIKTest, TheBodyModelSwitchesTheDriverHandAndSolversTogether) {
    auto* model = body->AddComponent<PlayerModelEntity>();
    model->ikHandler = ik;
    Frames(1);
    model->TogglePhysics(false);
    EXPECT_FALSE(ik->enabled());
    EXPECT_FALSE(hand->enabled());
    EXPECT_EQ(aim->target.get(), nullptr);
    EXPECT_EQ(look->target.get(), nullptr);
    model->TogglePhysics(true);
    EXPECT_TRUE(ik->enabled());
    EXPECT_TRUE(hand->enabled());
    // The solvers are switched with them, and the hand component solves them again.
    EXPECT_TRUE(aim->enabled() && aim->driven());
    EXPECT_TRUE(full->enabled() && full->driven());
    EXPECT_TRUE(look->enabled() && look->driven());
}

// A solver switched off (a practice dummy's) stays unsolved although the hand component drives
// the others; switched on, the hand solves it once a frame.
TEST_F(UpperIKTest, TheHandSkipsASolverThatIsSwitchedOff) {
    engine::Transform* headBone = Node("headBone", &body->transform(), {0, 1.7f, 0});
    look->head = headBone;
    // Full head weight and no clamping let the head turn the whole way. The target is level with
    // the head, so the forward x is 1 when solved and 0 when left alone.
    look->headWeight = 1;
    look->clampWeight = 0;
    look->target = Node("side", nullptr, {10, 1.7f, 0});
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        headBone->SetRotation(engine::Quaternion::identity());
        look->SetEnabled(on);
        Frames(1);
        const Vector3 facing = headBone->rotation() * Vector3::forward();
        EXPECT_NEAR(facing.x, on ? 1.0f : 0.0f, 1e-3f);
    }
}

}  // namespace
