// The movement controller on the test level: walking, sprint, the ground test, the wiring,
// knock-out and reset, and its pure helpers.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/impulse.hpp"
#include "engine/render_data.hpp"
#include "engine/time.hpp"
#include "movement_world.hpp"
#include "held_item_helpers.hpp"
#include "player/arm_movement_tweaning.hpp"
#include "player/head_bob.hpp"
#include "weapons/weapon_controller.hpp"

namespace {

using namespace movement_world;
using engine::Vector3;
using MC = MovementController;

class MovementControllerTest : public MovementWorldTest {};

TEST(MovementControllerMaths, MapAndSignedAngles) {
    EXPECT_FLOAT_EQ(MC::Map(5, 0, 10, 0, 1, false), 0.5f);
    EXPECT_FLOAT_EQ(MC::Map(15, 0, 10, 0, 1, false), 1.5f);
    EXPECT_FLOAT_EQ(MC::Map(15, 0, 10, 0, 1, true), 1.0f);
    // Clamping happens at the input's lower bound: -5 counts as 0 and gives 2. Unclamped, the same
    // line would give 2 + (-0.5 * 2) = 1.
    EXPECT_FLOAT_EQ(MC::Map(-5, 0, 10, 2, 4, true), 2.0f);
    // Equal input bounds (an authored length of 0) give the lower output bound.
    EXPECT_FLOAT_EQ(MC::Map(0.2f, 0, 0, 0, 1, true), 0.0f);
    // 0.2 lies below both bounds and clamping is off, yet the result is 5: equal bounds are caught
    // before a division by zero could yield an infinity.
    EXPECT_FLOAT_EQ(MC::Map(0.2f, 0.3f, 0.3f, 5, 9, false), 5.0f);
    // The results fit (a + 180) % 360 - 180: 350 becomes 170 - 180 = -10, and 180 becomes 0 - 180
    // = -180. For -190 the remainder is -10, which gives -190, so inputs below -180 are not
    // brought into range.
    const Vector3 a = MC::GetSignedEulerAngles(Vector3{350, -190, 180});
    EXPECT_FLOAT_EQ(a.x, -10);
    EXPECT_FLOAT_EQ(a.y, -190);  // the remainder keeps the dividend's sign
    EXPECT_FLOAT_EQ(a.z, -180);
}

TEST(MovementControllerStatus, SettersStoreThenRaise) {
    int modes = 0, states = 0;
    PlayerModes seenMode{};
    // The mode is read inside the listener, so seeing Dead there proves that the value is stored
    // before the event is raised.
    auto onMode = [&] { ++modes, seenMode = PlayerMode::CurrentPlayerMode; };
    auto onState = [&] { ++states; };
    engine::Delegate<> m(onMode);
    engine::Delegate<> s(onState);
    PlayerModeChangedEvent::AddGlobalListener(m);
    PlayerStateChangedEvent::AddGlobalListener(s);
    PlayerMode::SetPlayerMode(PlayerModes::Dead);
    PlayerState::SetPlayerState(PlayerStates::Frozen);
    PlayerMode::CurrentPlayerMode = PlayerModes::Playing;  // the plain setter raises nothing
    EXPECT_EQ(modes, 1);
    EXPECT_EQ(seenMode, PlayerModes::Dead);
    EXPECT_EQ(states, 1);
    // The listeners capture this test's locals by reference and the events are global, so they
    // must come off before the test returns; a later raise would otherwise write to dead stack
    // variables.
    PlayerModeChangedEvent::RemoveGlobalListener(m);
    PlayerStateChangedEvent::RemoveGlobalListener(s);
    // Mode and state are static and outlive the test. They are put back so that later tests in the
    // same process do not start out dead or frozen.
    PlayerMode::CurrentPlayerMode = PlayerModes::Spectator;
    PlayerState::CurrentPlayerState = PlayerStates::Default;
}

// The client sets no layer matrix of its own: the capsule's passes come with the operator.
TEST_F(MovementControllerTest, TheCapsulePassesBodyModelsAndHitBoxesButNotTheLevel) {
    // The passes are cleared first, so the ones found below must have been set by creating the
    // movement controller and not by an earlier test.
    for (int layer : MC::kPassThroughLayers) engine::Physics::IgnoreLayerCollision(MC::kOperatorLayer, layer, false);
    engine::GameObject::Create("operator")->AddComponent<MovementController>();
    // The layers are written out instead of taken from kPassThroughLayers, so an accidental change
    // to that list makes the test fail.
    for (int layer : {7, 15, 17, 23, 30}) EXPECT_TRUE(engine::Physics::GetIgnoreLayerCollision(MC::kOperatorLayer, layer)) << layer;
    for (int layer : {0, 16, 24}) EXPECT_FALSE(engine::Physics::GetIgnoreLayerCollision(MC::kOperatorLayer, layer)) << layer;
}

// A held item's collider (a charge in the hand, on the arms' and held items' layer) reaches into
// the capsule and comes along each frame: a frozen operator holding it stays where he stands.
TEST_F(MovementControllerTest, AFrozenOperatorIsNotPushedByTheItemInHisHand) {
    // Cleared so that the operator's own set-up has to restore the pass for the item's layer. With
    // collisions left on, the overlapping box could push the capsule.
    engine::Physics::IgnoreLayerCollision(MC::kOperatorLayer, 7, false);
    MC* mc = Local();
    ASSERT_NE(mc, nullptr);
    auto* held = engine::GameObject::Create("held charge");
    held->SetLayer(7);
    held->transform().SetParent(&mc->transform(), false);
    held->transform().SetLocalPosition(Vector3{0.2f, 0.7f, 0.25f});
    held->AddComponent<engine::BoxCollider>()->SetSize(Vector3{0.12f, 0.08f, 0.16f});
    mc->Set_frozen(true);
    const Vector3 before = mc->transform().position();
    Seconds(1);
    // The item is a child and moves along with the operator, so even a tiny push would repeat each
    // frame and add up over the second.
    EXPECT_LT(Vector3::Distance(mc->transform().position(), before), 1e-3f);
    EXPECT_FLOAT_EQ(mc->currentMovementSpeed, 0);
}

// A copy whose character controller is switched off (taken back from the pool, not selected
// yet) stays where it is and logs nothing.
TEST_F(MovementControllerTest, ACopyWithItsCharacterControllerOffIsNotMoved) {
    MovementController* mc = Local({0, 0, 0});
    ASSERT_TRUE(mc);
    // Direction, speed and smoothed direction describe an operator in full walk, so the
    // switched-off character controller is the one thing that can hold him in place.
    mc->direction = Vector3{0, 0, 1};
    mc->currentMovementSpeed = 3;
    mc->smoothedDirection = Vector3{0, 0, 1};
    mc->characterController->SetEnabled(false);
    log.Clear();
    const Vector3 before = mc->transform().position();
    // The movement step is called directly, which keeps the log check to this one step and needs
    // no frame to pass.
    mc->DefaultMovement(Vector3{0, 0, 1});
    EXPECT_EQ(mc->transform().position(), before);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

TEST_F(MovementControllerTest, WalkingAcceleratesThenDeceleratesAndSnapsToRest) {
    MC* mc = Local();
    ASSERT_NE(mc, nullptr);
    EXPECT_TRUE(mc->grounded());
    EXPECT_NEAR(mc->transform().position().y, 0.0f, 0.05f);
    InputInjector::KeyDown(KeyCode::W);
    // Applied to the control at the end of the first frame, read in the second, walked with
    // in the third (the movement step comes first in a frame).
    Frames(3);
    // The first step from rest covers 8/60 of the walk speed, about 13 percent: the acceleration
    // of 8 times a frame of 1/60 s.
    const float walk = mc->playerEntity->statReader.movementStat->currentAmount();
    EXPECT_NEAR(mc->currentMovementSpeed, walk * (8.0f / 60.0f), 1e-4f);
    Seconds(1);
    EXPECT_GT(mc->currentMovementSpeed, walk * 0.99f);
    EXPECT_GT(mc->transform().position().z, 3.0f);
    EXPECT_TRUE(mc->isMoving());
    EXPECT_FALSE(mc->isRunning());
    EXPECT_FLOAT_EQ(mc->increasingFall, 1);

    InputInjector::KeyUp(KeyCode::W);
    // The release takes the same frames as the press to reach the movement step. Measuring sooner
    // would compare frames in which the operator still accelerates.
    Frames(3);
    float previous = mc->currentMovementSpeed;
    int frames = 0;
    // The frame limit keeps a speed that never reaches zero from hanging the test; the check after
    // the loop then fails instead.
    while (mc->currentMovementSpeed > 0 && frames < 100) {
        Frames(1);
        ++frames;
        if (mc->currentMovementSpeed > 0) {
            // Slowing down is linear, 12/60 = 0.2 per frame whatever the speed. The final step is
            // left out because the snap to zero makes it a different size.
            EXPECT_NEAR(previous - mc->currentMovementSpeed, 12.0f / 60.0f, 1e-4f);
            previous = mc->currentMovementSpeed;
        }
    }
    // The last step went from above 0.1 to 0.1 or less and snapped to a stop.
    EXPECT_FLOAT_EQ(mc->currentMovementSpeed, 0);
    // With 0.25 left, a step gives 0.05, which is within 0.1 and becomes 0. With 0.35 left it
    // gives 0.15, and the operator moves for another frame.
    EXPECT_LE(previous - 12.0f / 60.0f, 0.1f + 1e-4f);
    EXPECT_EQ(mc->smoothedDirection, Vector3{});
    EXPECT_FALSE(mc->isMoving());
}

TEST_F(MovementControllerTest, AnItemThatDisablesMovementStopsWalkingAndFalling) {
    MC* mc = Local();
    ASSERT_NE(mc, nullptr);
    // Starting 3 m up makes both effects visible: in half a second the constant fall alone would
    // take him 2 m down.
    mc->transform().SetPosition(Vector3{0, 3, 0});
    quelmark::Weapon* gun = held_item_helpers::HoldGun(*mc->playerEntity->weaponController);
    gun->disableMovement = true;
    InputInjector::KeyDown(KeyCode::W);
    Seconds(0.5f);
    EXPECT_NEAR(mc->transform().position().y, 3.0f, 1e-4f);
    EXPECT_NEAR(mc->transform().position().z, 0.0f, 1e-4f);
    EXPECT_FALSE(mc->isMoving());
    // W is still held, so clearing the flag has to be enough to walk again without a new key
    // press. The 3 m fall takes 0.75 s, which fits into the second that follows.
    gun->disableMovement = false;
    Seconds(1.0f);
    EXPECT_LT(mc->transform().position().y, 0.1f);  // the constant fall: 4 per second
    EXPECT_GT(mc->transform().position().z, 0.5f);
}

TEST_F(MovementControllerTest, ARemoteCopyWithNoInputSettlesUnderTheConstantFall) {
    PlayerEntity* remote = SpawnRemoteReady();
    ASSERT_NE(remote, nullptr);
    MC* mc = remote->movementController.get();
    remote->transform().SetPosition(Vector3{3, 1, 0});
    // A leftover speed is forced on the copy to show that it still slows down without input: 3 at
    // 12 per second is gone after 0.25 s.
    mc->currentMovementSpeed = 3;
    mc->smoothedDirection = Vector3{0, 0, 1};
    Frames(6);
    // Six frames at 4 per second take 0.4 m off the starting height of 1, leaving 0.6. The fall
    // does not speed up, so the height is linear in time.
    EXPECT_NEAR(remote->transform().position().y, 1 - 4 * 6 / 60.0f, 0.01f);
    Seconds(1);
    EXPECT_NEAR(remote->transform().position().y, 0.0f, 0.05f);
    EXPECT_FLOAT_EQ(mc->currentMovementSpeed, 0);
    EXPECT_TRUE(mc->grounded());  // the ground test runs on remote copies
    // Taken after the leftover speed has run out, so any further change could only come from the
    // key press below.
    const float z = remote->transform().position().z;
    InputInjector::KeyDown(KeyCode::W);  // never read by a remote copy
    Seconds(0.5f);
    EXPECT_NEAR(remote->transform().position().z, z, 1e-4f);
}

// Each refusal stops a running sprint, and each stop starts the cooldown.
TEST_F(MovementControllerTest, SprintRefusals) {
    struct Case {
        const char* name;
        KeyCode key;  // held to refuse (None: the case's own set-up)
        int mouse;    // mouse button held, -1 none
    };
    MC* mc = Local();
    ASSERT_NE(mc, nullptr);
    // One operator runs through all the cases in turn, so each case must release what it pressed
    // and outlast its cooldown, or the next one could not start its sprint.
    for (const Case& c : {Case{"lean", KeyCode::E, -1}, Case{"aim", KeyCode::None, 1}, Case{"shoot", KeyCode::None, 0},
                          Case{"crouch", KeyCode::C, -1}, Case{"angle", KeyCode::D, -1}}) {
        SCOPED_TRACE(c.name);
        mc->transform().SetPosition(Vector3{10, 0, -15});
        Frames(1);
        InputInjector::KeyDown(KeyCode::LeftShift);
        InputInjector::KeyDown(KeyCode::W);
        Frames(3);
        EXPECT_TRUE(mc->isRunning());
        // SprintCooldown is already true during the sprint itself, so this alone does not tell a
        // running operator from one that has just stopped.
        EXPECT_TRUE(mc->SprintCooldown());
        // W is released as D goes down, so the operator keeps moving but at 90 degrees to his
        // view, beyond the allowed sprint angle of 50. Holding both would give a diagonal of 45
        // degrees, which is within it.
        if (c.key == KeyCode::D) InputInjector::KeyUp(KeyCode::W);  // strafing only: 90 degrees
        if (c.key != KeyCode::None) InputInjector::KeyDown(c.key);
        if (c.mouse >= 0) InputInjector::MouseButtonDown(c.mouse);
        Frames(3);
        EXPECT_FALSE(mc->isRunning());
        EXPECT_TRUE(mc->isMoving());
        EXPECT_TRUE(mc->SprintCooldown());
        // runTimer is a point in time and not a countdown: the stop sets it 0.25 s ahead. The stop
        // falls within the last three frames, at most 0.05 s ago, so between 0.2 and 0.25 s
        // remain.
        EXPECT_GT(mc->runTimer - engine::Time::time(), 0.2f);
        EXPECT_LE(mc->runTimer - engine::Time::time(), 0.25f);
        // Shift and the refusing control are still held here. The cooldown must run out all the
        // same, which shows that a refused sprint does not keep restarting it.
        Seconds(0.3f);
        EXPECT_FALSE(mc->SprintCooldown());
        InputInjector::KeyUp(KeyCode::LeftShift);
        InputInjector::KeyUp(KeyCode::W);
        if (c.key != KeyCode::None) InputInjector::KeyUp(c.key);
        if (c.mouse >= 0) InputInjector::MouseButtonUp(c.mouse);
        Seconds(4);  // back to standing, at rest
        // Releasing the mouse button does not end a toggled aim. Left on, it would refuse the
        // sprint of the next case before that case pressed anything.
        if (mc->adsControl()) {
            InputInjector::MouseButtonDown(1);  // the aim control toggles: tap it off
            Frames(1);
            InputInjector::MouseButtonUp(1);
            Frames(2);
        }
    }
}

TEST_F(MovementControllerTest, ResubscribingLeavesOneListenerPerControl) {
    MC* mc = Local();
    ASSERT_NE(mc, nullptr);
    OperatorInputsComponent& in = In(mc);
    // Counted while the operator is already subscribed, so its own listener is included. That is
    // why the count must come back to this number in the loop and drop to one less after the last
    // unsubscribe.
    const int globalBefore = UpdateDeltaValueOnMovementController::listenerCount();
    for (int i = 0; i < 5; ++i) {
        mc->UnSubscribeFromInputs(&in);
        mc->SubscribeToInputs(&in);
        // The second subscribe without an unsubscribe in between is deliberate: it must replace
        // the listeners or do nothing, since a doubled one would handle each press twice.
        mc->SubscribeToInputs(&in);
    }
    for (InputControlButtonEvent* e : {&in.ads.performed, &in.ads.canceled, &in.crouch.performed, &in.crouch.canceled,
                                       &in.prone.canceled, &in.vault.performed, &in.grapple.performed,
                                       &in.grapple.canceled})
        EXPECT_EQ(e->listenerCount(), 1);
    // Prone is wired to the release of its control alone; nothing listens for the press.
    EXPECT_EQ(in.prone.performed.listenerCount(), 0);
    EXPECT_EQ(UpdateDeltaValueOnMovementController::listenerCount(), globalBefore);
    mc->UnSubscribeFromInputs(&in);
    for (InputControlButtonEvent* e : {&in.ads.performed, &in.ads.canceled, &in.crouch.performed, &in.crouch.canceled,
                                       &in.prone.canceled, &in.vault.performed, &in.grapple.performed,
                                       &in.grapple.canceled})
        EXPECT_EQ(e->listenerCount(), 0);
    EXPECT_EQ(UpdateDeltaValueOnMovementController::listenerCount(), globalBefore - 1);
}

// Stepping off the beam on the object layer and landing later than the response time shakes
// the camera: strength 1 running, 0.25 walking.
TEST_F(MovementControllerTest, LandingAfterLeavingAnObjectShakesTheCamera) {
    struct Case {
        bool run;
        float strength;
    };
    MC* mc = Local();
    ASSERT_NE(mc, nullptr);
    for (const Case& c : {Case{false, 0.25f}, Case{true, 1.0f}}) {
        SCOPED_TRACE(c.run);
        mc->transform().SetPosition(Vector3{-6, 1.0f, 10.4f});
        // Lets the ground test register the beam. Without onTopOfObject set first, stepping off
        // would not count as falling from an object.
        Frames(10);
        EXPECT_TRUE(mc->grounded());
        EXPECT_TRUE(mc->onTopOfObject);
        engine::ImpulseSource* shake = mc->playerEntity->localImpulseSource.get();
        ASSERT_NE(shake, nullptr);
        // A long sustain keeps the impulse at its strength while it is measured; a short one could
        // fade between the landing and the reading.
        shake->sustainTime = 5;
        auto* listenerObject = engine::GameObject::Create("Listener");
        auto* listener = listenerObject->AddComponent<engine::ImpulseListener>();
        const int before = engine::LiveImpulseCount();
        if (c.run) InputInjector::KeyDown(KeyCode::LeftShift);
        InputInjector::KeyDown(KeyCode::W);
        // Stops on the frame in which the shake appears, so the state checked below is that of the
        // landing itself. The limit of 120 frames ends the loop if no shake comes.
        for (int i = 0; i < 120 && engine::LiveImpulseCount() == before; ++i) Frames(1);
        InputInjector::KeyUp(KeyCode::W);
        InputInjector::KeyUp(KeyCode::LeftShift);
        EXPECT_TRUE(mc->fallingFromObject);
        ASSERT_EQ(engine::LiveImpulseCount(), before + 1);
        EXPECT_TRUE(mc->grounded());
        EXPECT_FALSE(mc->onTopOfObject);
        Vector3 offset, rotation;
        // Read at the source's own position, so that distance to the listener does not enter into
        // the measured strength.
        listener->OffsetAt(shake->transform().position(), offset, rotation);
        EXPECT_NEAR(offset.magnitude(), c.strength, 0.05f);
        listenerObject->SetActive(false);
        // Outlasts the 5 s sustain. An impulse still alive in the next case could end during its
        // loop and change the live count that the case compares with its starting value.
        Seconds(6);
    }
}

TEST_F(MovementControllerTest, KnockOutHandsOverToTheKnockedOutStanceAndBack) {
    MC* mc = Local();
    ASSERT_NE(mc, nullptr);
    mc->SetIsKnockedOut(true);
    EXPECT_TRUE(mc->isKnockedOut());
    EXPECT_EQ(mc->stanceState(), StanceState::KnockedOut);
    // The stance is locked while the knock-out lasts: the request is dropped with a log message
    // and the state stays as it was.
    mc->SetStanceState(StanceState::Crouch);
    EXPECT_EQ(mc->stanceState(), StanceState::KnockedOut);
    EXPECT_TRUE(log.Contains("Trying to change stance to Crouch while player is still knocked out!"));
    // modifyStat is worked out by the frame's update and not by the setter, so it is read after
    // frames have passed.
    Frames(2);
    EXPECT_FLOAT_EQ(mc->modifyStat, mc->playerEntity->statReader.knockedOutStat->currentAmount());
    mc->SetIsKnockedOut(false);
    // The Crouch refused earlier was not kept for later: release leads to Stand.
    EXPECT_EQ(mc->stanceState(), StanceState::Stand);
}

TEST_F(MovementControllerTest, DisablingResetsToAStandingGroundedState) {
    MC* mc = Local();
    ASSERT_NE(mc, nullptr);
    // Collision between the two layers is switched off beforehand, so the check at the end of this
    // block can see the reset switch it on again.
    engine::Physics::IgnoreLayerCollision(MC::kOperatorLayer, MC::kObjectLayer, true);
    mc->SetStanceState(StanceState::Crouch);
    // This field and the ones after it get values that differ from their resting ones, so a field
    // the reset forgets shows up below.
    mc->currentMovementSpeed = 4;
    mc->isVaulting = true;
    mc->freezeCamera = true;
    mc->_yCachedRotation = 30;
    // No frame runs between this and the checks, so the reset must set capsule and camera heights
    // at once rather than start a stance transition, which a disabled component could not finish.
    mc->SetEnabled(false);
    EXPECT_EQ(mc->stanceState(), StanceState::Stand);
    EXPECT_FALSE(mc->stanceTransitioning);
    EXPECT_TRUE(mc->grounded());
    EXPECT_TRUE(mc->checkGround());
    EXPECT_FALSE(mc->onTopOfObject);
    EXPECT_FLOAT_EQ(mc->currentMovementSpeed, 0);
    EXPECT_FALSE(mc->isVaulting);
    EXPECT_FALSE(mc->freezeCamera);
    EXPECT_FLOAT_EQ(mc->_yCachedRotation, 0);
    EXPECT_FLOAT_EQ(mc->characterController->height(), mc->StandHeight);
    EXPECT_FLOAT_EQ(mc->characterController->center().y, 1);
    EXPECT_FLOAT_EQ(mc->LeanContainer->localPosition().y, mc->standCameraHeight);
    // The layers of collidableGrounds collide with the operator layer again.
    EXPECT_FALSE(engine::Physics::GetIgnoreLayerCollision(MC::kOperatorLayer, MC::kObjectLayer));

    // Under the low ceiling a crouched operator is still stood up by the reset.
    mc->SetEnabled(true);
    mc->SetStanceState(StanceState::Crouch);
    // The crouch is finished before the move, so the capsule is already low when it is placed
    // under the ceiling.
    mc->InstantStanceTransition();
    mc->transform().SetPosition(Vector3{0, 0, 8});
    Frames(2);
    mc->SetStanceState(StanceState::Stand);
    ASSERT_EQ(mc->stanceState(), StanceState::Crouch);  // refused: no headroom
    // The same change that was just refused for lack of headroom must go through here: the reset
    // does not ask for space, so that a reused operator starts out standing.
    mc->SetEnabled(false);
    EXPECT_EQ(mc->stanceState(), StanceState::Stand);
}

TEST_F(MovementControllerTest, FreezingFollowsThePlayerState) {
    MC* mc = Local();
    ASSERT_NE(mc, nullptr);
    PlayerState::SetPlayerState(PlayerStates::Frozen);
    EXPECT_TRUE(mc->_frozen());
    InputInjector::KeyDown(KeyCode::W);
    Seconds(0.5f);
    EXPECT_NEAR(mc->transform().position().z, 0.0f, 1e-3f);
    PlayerState::SetPlayerState(PlayerStates::Default);
    EXPECT_FALSE(mc->_frozen());
    // Cleared although W is still down, so no direction from before the freeze is carried over.
    // Walking resumes once the held key is read again in the following frames.
    EXPECT_EQ(mc->direction, Vector3{});
    Seconds(0.5f);
    EXPECT_GT(mc->transform().position().z, 0.5f);
}

// A mantle component stand-in: its space test answers with a set hit.
class FakeMantle : public engine::Component, public IMantleSpaceTest {
public:
    bool answer = false;
    bool mantling = false;
    engine::RaycastHit hit;
    int calls = 0;
    float size = 0;
    bool SpaceTest(Vector3 /*position*/, float s, uint32_t /*mask*/, engine::RaycastHit& out) override {
        ++calls;
        size = s;
        if (answer) out = hit;
        return answer;
    }
    bool isMantling() const override { return mantling; }
};

// The ground test's second probe is the mantle component's space test; without one it finds
// nothing. The slope slide needs a failed line, the object layer and a ground hit.
TEST_F(MovementControllerTest, TheMantleProbeAndTheSlopeSlide) {
    MC* mc = Local();
    ASSERT_NE(mc, nullptr);
    // At 5 m the downward line cannot reach the floor, so being grounded depends entirely on the
    // second probe.
    mc->transform().SetPosition(Vector3{0, 5, 0});
    mc->GroundCheck();
    EXPECT_FALSE(mc->grounded());  // no mantle component: no second hit
    EXPECT_TRUE(mc->gravityLinecastFailed);

    auto* mantle = mc->gameObject().AddComponent<FakeMantle>();
    // Adding the component is not enough here; the ground test goes through this field, so the
    // fake is wired in by hand.
    mc->mantleComponent = mantle;
    engine::GameObject* beam = nullptr;
    for (engine::Collider* c : engine::FindObjectsOfType<engine::Collider>())
        if (c->gameObject().GetName() == "NarrowBeam") beam = &c->gameObject();
    ASSERT_NE(beam, nullptr);
    mantle->answer = true;
    // The hit has to carry a collider on the object layer, because onTopOfObject is taken from
    // what was hit.
    mantle->hit.collider = beam->GetComponent<engine::Collider>();
    // A unit normal, since 0.36 + 0.64 = 1, tilted about 37 degrees toward +x. The expected slide
    // below is worked out from it.
    mantle->hit.normal = Vector3{0.6f, 0.8f, 0};
    mc->GroundCheck();
    EXPECT_EQ(mantle->calls, 1);
    EXPECT_FLOAT_EQ(mantle->size, mc->gravitySphereCastLength);
    EXPECT_TRUE(mc->grounded());
    EXPECT_TRUE(mc->onTopOfObject);

    struct Case {
        bool lineFailed, onObject, hasCollider, mantling, slides;
    };
    // The first case meets every condition for sliding; each of the others breaks exactly one, so
    // a condition that is no longer tested makes its own case fail.
    for (const Case& c : {Case{true, true, true, false, true}, Case{false, true, true, false, false},
                          Case{true, false, true, false, false}, Case{true, true, false, false, false},
                          Case{true, true, true, true, false}}) {
        // The fields are set by hand and DefaultMovement is called directly, because a ground test
        // in between would overwrite them.
        mc->gravityLinecastFailed = c.lineFailed;
        mc->onTopOfObject = c.onObject;
        mc->_groundedHit = mantle->hit;
        if (!c.hasCollider) mc->_groundedHit.collider = nullptr;
        mantle->mantling = c.mantling;
        mc->DefaultMovement(Vector3{});
        EXPECT_EQ(mc->isSliding, c.slides) << c.lineFailed << c.onObject << c.hasCollider << c.mantling;
        if (c.slides) {
            const float dt = engine::Time::deltaTime();
            // At 60 frames per second this starts as (0.06, -0.067, 0). Projected on the slope and
            // scaled to 0.1 it becomes about (0.08, -0.06, 0): downhill along the surface, with a
            // length that does not depend on the steepness.
            Vector3 m{(1 - 0.8f) * 0.6f * 0.5f, -4 * dt, 0};
            m = Vector3::ProjectOnPlane(m, mantle->hit.normal).normalized() * 0.1f;
            EXPECT_NEAR(Vector3::Distance(mc->motion, m), 0, 1e-4f);
        } else {
            // Without a slide the vertical motion is the plain constant fall, about -0.067 per
            // frame, even when the operator counts as grounded.
            EXPECT_FLOAT_EQ(mc->motion.y, -4 * engine::Time::deltaTime());
        }
    }
    mc->mantleComponent = nullptr;
}

TEST_F(MovementControllerTest, TheTemplateAuthorsItsSettingsAndTheRestKeepTheirDefaults) {
    MC* mc = Local();
    ASSERT_NE(mc, nullptr);
    EXPECT_EQ(mc->collidableGrounds, (1u << 0) | (1u << MC::kObjectLayer));
    EXPECT_FLOAT_EQ(mc->standCameraHeight, 1.6f);
    EXPECT_FLOAT_EQ(mc->crouchCameraHeight, 0.9f);
    EXPECT_FLOAT_EQ(mc->proneGroundCheck, 1.5f);
    EXPECT_TRUE(mc->cameraBridge);
    EXPECT_TRUE(mc->LeanCamera);
    EXPECT_TRUE(mc->playerEntity->input);
    EXPECT_TRUE(mc->playerEntity->localImpulseSource);
    // Other tests here count on these numbers: 8 and 12 give the walking steps per frame, 4 the
    // fall, 0.25 the sprint cooldown and 50 the refused strafe. Changing a default means changing
    // their expectations too.
    EXPECT_FLOAT_EQ(mc->movementAcceleration, 8);
    EXPECT_FLOAT_EQ(mc->movementDeceleration, 12);
    EXPECT_FLOAT_EQ(mc->gravityMultiplier, 4);
    EXPECT_FLOAT_EQ(mc->waitAfterRunning, 0.25f);
    EXPECT_FLOAT_EQ(mc->allowedSprintAngle, 50);
    EXPECT_FLOAT_EQ(mc->StandSpeed, 3);
    EXPECT_FLOAT_EQ(mc->staminaLoss, 0.25f);
    EXPECT_FLOAT_EQ(mc->fortifyTransitionTime, 0.3f);
    EXPECT_EQ(mc->cursorState, engine::CursorLockMode::Locked);
    EXPECT_TRUE(mc->LeanHold);
    EXPECT_EQ(mc->executionOrder(), MC::kExecutionOrder);
    // Running first means that the movement step uses input read in the previous frame, which is
    // why the walking tests let three frames pass before they measure.
    EXPECT_LT(MC::kExecutionOrder, 0);  // before every other component of a frame
}

// The shipped template carries the head bob, the arm sway and the grapple rope; walking bobs
// the camera rig, and at rest the rig and the view are where they were.
TEST_F(MovementControllerTest, TheTemplateBobsTheHeadSwaysTheArmsAndHasARope) {
    MC* mc = Local();
    ASSERT_NE(mc, nullptr);
    PlayerEntity* e = mc->playerEntity.get();
    // The entity holds the head bob through a more general type; the cast gives null if the
    // template carries some other component there.
    auto* bob = dynamic_cast<player::HeadBob*>(e->headBob.get());
    ASSERT_NE(bob, nullptr);
    EXPECT_TRUE(bob->isActiveAndEnabled()) << "on for the local player";
    EXPECT_EQ(bob->movementController.get(), mc);
    ASSERT_TRUE(e->weaponController);
    player::ArmMovementTweaning* sway = e->weaponController->armMovementTweaning.get();
    ASSERT_NE(sway, nullptr);
    EXPECT_EQ(sway->movementController.get(), mc);
    // The sway must move the very rig the entity refers to; one pointed at another transform would
    // leave the visible arms still.
    EXPECT_EQ(sway->armsRig.get(), e->armsTweanGO.get());
    ASSERT_NE(mc->grappleLineRender.get(), nullptr);
    EXPECT_FALSE(mc->grappleLineRender->enabled()) << "the rope shows only while grappling";

    engine::Transform* rig = e->camerasParent.get();
    ASSERT_NE(rig, nullptr);
    // Recorded before any key press, because both the bob and the return to rest are measured
    // against it.
    const Vector3 rest = rig->localPosition();
    float most = 0;
    InputInjector::KeyDown(KeyCode::W);
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        // The bob swings back and forth and can pass through the rest position on any given frame,
        // so the largest distance over the whole second is kept instead of a single sample.
        most = std::max(most, (rig->localPosition() - rest).magnitude());
    }
    InputInjector::KeyUp(KeyCode::W);
    EXPECT_GT(most, 0.005f) << "walking bobs the camera rig";
    // Covers both slowing to a halt and the rig easing back; checking right after the key release
    // would still catch it in motion.
    Seconds(2);
    EXPECT_LT((rig->localPosition() - rest).magnitude(), 1e-3f) << "back at rest";
    EXPECT_LT(mc->headBobRotationModifier.magnitude(), 0.01f) << "the view is not turned at rest";
    EXPECT_EQ(log.Count(engine::LogType::Error), 0) << ::testing::PrintToString(log.messages(engine::LogType::Error));
}

}  // namespace
