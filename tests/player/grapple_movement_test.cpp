// The grapple as the operator lives it, driven by the grapple (J), move (W/S) and crouch (C)
// keys: the probes, entering, the wall movement, the exits and their refusals, the
// transitions and the roll.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/time.hpp"
#include "grapple_world.hpp"

namespace {

using namespace grapple_world;

// Drives a real operator with key taps on the wall from grapple_world.hpp and checks where it ends
// up and which transform states were announced. Record adds a listener that appends to `states`
// and clears nothing, so a test calls it at the moment from which events should count: before the
// grapple key for an entry, after Mount for an exit. PlaceOnWall then skips the climb, and Until
// waits out the transitions.
class GrappleMovementTest : public GrappleWorldTest {
protected:
    void Record(MovementController* mc) {
        mc->onModifyTransform->AddListener([this](ModifyTransformState s) { states.push_back(s); });
    }
    // Puts the hanging operator at a place on the wall at once.
    static void PlaceOnWall(MovementController* mc, float yProg) {
        // Only the height changes; the sideways progress stays as the entry left it. Progress is
        // measured from the middle of the wall, which is 3 m up, so 2 means a height of 5 and -2.6
        // a height of 0.4. Position and progress are set together because the hold pulls the
        // operator toward the place that the progress gives.
        mc->_grappleYProg = yProg;
        mc->transform().SetPosition(mc->GetGrappleLocation());
    }
    static float MasterRoll(MovementController* mc) {
        // The roll shows as the z angle of the master parent, 0 for upright and 180 for upside
        // down. The value is not wrapped, so a roll that stopped just short of a full turn would
        // read near 360 and not near 0.
        return mc->playerEntity->masterParent->localEulerAngles().z;
    }
    std::vector<ModifyTransformState> states;
};

// ---------------------------------------------------------------- probes and refusals

TEST_F(GrappleMovementTest, ZoneIsFoundWithoutLookingAtTheWall) {
    GrappleWall w = BuildWall();
    // Facing away from the wall, standing in the zone.
    MovementController* mc = Grappler({kWallX, 0, kWallZ - 2.5f}, 180);
    ASSERT_NE(mc, nullptr);
    GrappleComponent* found = nullptr;
    // The fitted zone covers x 9 to 15 and z 7 to 10. The operator stands at z 7.5 with its back
    // to the wall, so being inside the zone is the only thing that can produce the hit.
    ASSERT_TRUE(mc->CheckForGrappleComponent(found));
    EXPECT_EQ(found, w.proxy.get());
    // Out of the zone and looking at nothing: no grapple.
    mc->transform().SetPosition({kWallX, 0, 0});
    Frames(1);
    EXPECT_FALSE(mc->CheckForGrappleComponent(found));
    // `found` still held the proxy from the first probe, so this shows that a failed probe clears
    // its output and leaves no stale wall in it.
    EXPECT_EQ(found, nullptr);
}

TEST_F(GrappleMovementTest, RefusedGrapplesChangeNothing) {
    // Each case breaks one precondition of entering while the operator stays at the same spot in
    // the zone. `states` is not cleared between cases, so an event leaking from one case also
    // fails those after it.
    struct Case {
        const char* name;
        void (*spoil)(GrappleWall&, MovementController&);
    };
    const Case cases[] = {
        {"zone of no wall", [](GrappleWall& w, MovementController&) { w.zone->parentProxy.reset(); }},
        {"wall without bounds", [](GrappleWall& w, MovementController&) { w.proxy->grappleBounds.reset(); }},
        {"entering curve missing", [](GrappleWall&, MovementController& mc) { mc.Grapple_Bottom_In_Up.keys.clear(); }},
        {"frozen", [](GrappleWall&, MovementController& mc) { mc.Set_frozen(true); }},
    };
    GrappleWall w = BuildWall();
    MovementController* mc = Grappler();
    ASSERT_NE(mc, nullptr);
    Record(mc);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The copy duplicates the references and not the objects behind them. Spoiling it changes
        // the real zone and proxy, which is why the end of the loop has to mend them.
        GrappleWall spoilt = w;
        c.spoil(spoilt, *mc);
        // The last case freezes the operator on purpose, so the check below compares with the
        // value from before the tap and does not expect false.
        const bool wasFrozen = mc->frozen;
        Tap(KeyCode::J);
        // At 60 frames a second this is a second and a half, so an entry that began late would
        // show up as well.
        Frames(90);
        EXPECT_TRUE(states.empty());
        EXPECT_EQ(mc->stanceState(), StanceState::Stand);
        EXPECT_FALSE(mc->isGrappling);
        EXPECT_FALSE(mc->grappleGunCoroutine.running());
        EXPECT_EQ(mc->frozen, wasFrozen);
        // Mend for the next case.
        w.zone->FitToWall();
        // All the repairs run after each case, whichever precondition was broken. Tune puts the
        // cleared curve back by assigning all twelve path curves again.
        w.proxy->grappleBounds = w.proxy->GetComponent<engine::BoxCollider>();
        Tune(*mc);
        mc->Set_frozen(false);
    }
}

TEST_F(GrappleMovementTest, EnteringWithoutAGrappleGadgetReturnsToStanding) {
    BuildWall();
    MovementController* mc = Grappler({kWallX, 0, kWallZ - 2.5f}, 0, /*withGadget=*/false);
    ASSERT_NE(mc, nullptr);
    Record(mc);
    Tap(KeyCode::J);
    // The entry does begin without a gadget, since the probe and the data are in order. It is the
    // coroutine that has to notice and undo the stance, the freeze and the chosen component, so
    // the checks wait for it to end.
    ASSERT_TRUE(Until([mc] { return !mc->grappleGunCoroutine.running(); }));
    Frames(2);
    EXPECT_EQ(mc->stanceState(), StanceState::Stand);
    // Into the grapple, the stand transition back, and the state reset.
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(states.front(), ModifyTransformState::GrappleTransition);
    EXPECT_EQ(states.back(), ModifyTransformState::None);
    EXPECT_FALSE(mc->frozen);
    EXPECT_FALSE(mc->isGrappling);
    // The chosen wall must be let go too, or the controller would go on pointing at a grapple that
    // did not happen.
    EXPECT_FALSE(mc->grappleComponent);
}

// ---------------------------------------------------------------- entering and transitions

TEST_F(GrappleMovementTest, EnteringEndsAfterItsFullTimeExactlyAtTheWall) {
    GrappleWall w = BuildWall();
    MovementController* mc = Grappler();
    ASSERT_NE(mc, nullptr);
    auto* line = mc->gameObject().AddComponent<engine::LineRenderer>();
    mc->grappleLineRender = line;
    Record(mc);
    Tap(KeyCode::J);
    // The stance changes with the key press, while the transition starts later from the coroutine.
    // That is why a separate wait follows, and why Mount, which waits for the whole entry, is not
    // used here.
    EXPECT_EQ(mc->stanceState(), StanceState::Grapple);
    ASSERT_TRUE(Until([mc] { return mc->_isGrappleTransitioning; }, 180));
    // Collision between the operator's layer and the slab's layer is switched off for the length
    // of the move. It is a setting of the physics world and not of this operator, so it has to be
    // restored on each way out of a transition.
    EXPECT_FALSE(LayersCollide());
    const Vector3 end = mc->_grappleTransitionEnd;
    // The hanging point is 5 m below the top of the bounds, 6 - 5 = 1, and half a metre in front
    // of the wall plane, 10 - 0.5 = 9.5.
    ExpectNear(end, {kWallX, 1, kWallZ - 0.5f});
    int frames = 0;
    while (mc->_isGrappleTransitioning && frames < 400) {
        Frames(1);
        ++frames;
    }
    // Two seconds at 60 frames a second, plus the frame that finishes.
    EXPECT_GE(frames, 121);
    EXPECT_LE(frames, 123);
    // The tolerance is ten times tighter than the default of ExpectNear: the last frame must land
    // on the end point itself and not merely near it.
    ExpectNear(mc->transform().position(), end, 1e-5f);
    EXPECT_TRUE(LayersCollide());
    EXPECT_TRUE(mc->isGrappling);
    EXPECT_FALSE(mc->frozen);
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back(), ModifyTransformState::Grapple);
    EXPECT_TRUE(mc->playerEntity->IsGrappling);
    // The rope runs from the grapple base to the wall top at the place of entry.
    Frames(1);
    EXPECT_TRUE(line->enabled());
    ExpectNear(line->GetPosition(0), mc->playerEntity->centerGrappleBase->position());
    ExpectNear(line->GetPosition(1), w.proxy->GetVisualGrapplePointLocation(mc->_grappleStartXProg));
}

TEST_F(GrappleMovementTest, EnteringWaitsForTheTurnToFaceTheWall) {
    BuildWall();
    // Standing sideways to the wall with a slow turn: a quarter turn takes 4.5 s.
    MovementController* mc = Grappler({kWallX, 0, kWallZ - 2.5f}, 90);
    ASSERT_NE(mc, nullptr);
    // 90 degrees at 20 degrees a second is 4.5 s, or 270 frames, while the path alone takes about
    // 121. The bound of 200 below separates the two, and the loop limit of 600 leaves room for the
    // turn to finish.
    mc->grappleRotationSpeed = 20;
    Tap(KeyCode::J);
    ASSERT_TRUE(Until([mc] { return mc->_isGrappleTransitioning; }, 180));
    const Vector3 end = mc->_grappleTransitionEnd;
    int frames = 0;
    while (mc->_isGrappleTransitioning && frames < 600) {
        Frames(1);
        ++frames;
    }
    EXPECT_GT(frames, 200) << "longer than the transition's own time";
    EXPECT_FALSE(mc->grappleRotating);
    // DeltaAngle compares around the circle, so a yaw read as 359.995 counts as 0.005 away from
    // zero.
    EXPECT_NEAR(engine::Mathf::DeltaAngle(mc->transform().eulerAngles().y, 0), 0, 0.01f);
    ExpectNear(mc->transform().position(), end, 1e-5f);
}

TEST_F(GrappleMovementTest, TransitionStoppedEarlyLetsTheLayersCollideAgain) {
    BuildWall();
    MovementController* mc = Grappler();
    ASSERT_NE(mc, nullptr);
    Tap(KeyCode::J);
    ASSERT_TRUE(Until([mc] { return mc->_isGrappleTransitioning; }, 180));
    Frames(10);
    EXPECT_FALSE(LayersCollide());
    // Disabling the controller cuts the move off about ten frames in, so the normal finish does
    // not run. The collision setting and both grapple flags must be put back by the disabling
    // itself.
    mc->SetEnabled(false);
    EXPECT_TRUE(LayersCollide());
    EXPECT_FALSE(mc->isGrappling);
    EXPECT_FALSE(mc->_isGrappleTransitioning);
}

TEST_F(GrappleMovementTest, ArmingWhileATransitionRunsIsRefused) {
    MovementController* mc = Grappler({0, 0, 0});
    ASSERT_NE(mc, nullptr);
    // GrappleTransition only arms the move and reports whether it did, so it can be called here
    // with no wall built. The second call differs in its points, goal and target, and the end
    // point must still be the one from the first.
    ASSERT_TRUE(mc->GrappleTransition({0, 0, 0}, {0, 1, 0}, Goal::In, Target::Top));
    EXPECT_FALSE(mc->GrappleTransition({5, 5, 5}, {6, 6, 6}, Goal::Out, Target::Bottom));
    ExpectNear(mc->_grappleTransitionEnd, {0, 1, 0});
}

TEST_F(GrappleMovementTest, RollDuringEntryIsWaitedForThenTheEntryFinishes) {
    BuildWall();
    MovementController* mc = Grappler();
    ASSERT_NE(mc, nullptr);
    Record(mc);
    Tap(KeyCode::J);
    ASSERT_TRUE(Until([mc] { return mc->_isGrappleTransitioning; }, 180));
    Frames(30);
    Tap(KeyCode::C);
    // Tap runs two frames and half a turn needs 17, so the roll is still under way here, with the
    // entry about a quarter done.
    EXPECT_TRUE(mc->_isGrappleRolling);
    const Vector3 end = mc->_grappleTransitionEnd;
    ASSERT_TRUE(Until([mc] { return !mc->_isGrappleTransitioning; }, 600));
    ExpectNear(mc->transform().position(), end, 1e-5f);
    EXPECT_EQ(states.back(), ModifyTransformState::Grapple);
    // The roll made on the way in must outlast the entry: finishing the transition may not stand
    // the operator upright again.
    EXPECT_TRUE(mc->_isRollInverted);
    EXPECT_NEAR(MasterRoll(mc), 180, 1e-3f);
    EXPECT_TRUE(LayersCollide());
}

// ---------------------------------------------------------------- on the wall

TEST_F(GrappleMovementTest, WallSpeedIsTheFixedStepTimesTheSpeedEachFrame) {
    BuildWall();
    MovementController* mc = Grappler();
    ASSERT_NE(mc, nullptr);
    ASSERT_TRUE(Mount(mc));
    InputInjector::KeyDown(KeyCode::W);
    // Three frames pass with the key held before the measurement starts, so the start of the
    // movement is not part of it.
    Frames(3);
    const float before = mc->_grappleYProg;
    Frames(10);
    InputInjector::KeyUp(KeyCode::W);
    // The step for each rendered frame uses the fixed time step and not the frame's own duration.
    // Ten frames therefore give ten fixed steps, whatever the frame rate.
    EXPECT_NEAR(mc->_grappleYProg - before, 10 * mc->GrappleMoveSpeed * engine::Time::fixedDeltaTime(), 1e-4f);
}

TEST_F(GrappleMovementTest, EntryFromAboveHangsUpsideDownAndInvertsTheInputUntilARoll) {
    GrappleWall w = BuildWall();
    // On the roof by the edge, facing out.
    MovementController* mc = Grappler({kWallX, 6.2f, kWallZ + 0.8f}, 180);
    ASSERT_NE(mc, nullptr);
    // The roof's top is at 6.2 and the top zone reaches from z 10 to 11, so the operator at z 10.8
    // enters through that zone and not through the one at the bottom.
    ASSERT_TRUE(Mount(mc));
    EXPECT_TRUE(mc->isGrapplingDownWall);
    EXPECT_TRUE(mc->_isRollInverted);
    EXPECT_NEAR(MasterRoll(mc), 180, 1e-3f);
    InputInjector::KeyDown(KeyCode::W);
    Frames(3);
    float before = mc->_grappleYProg;
    Frames(5);
    // While the roll is inverted, the forward key moves the operator down the wall. After the roll
    // below, the same key has to raise the progress.
    EXPECT_LT(mc->_grappleYProg, before);
    InputInjector::KeyUp(KeyCode::W);
    Frames(2);
    Tap(KeyCode::C);
    ASSERT_TRUE(Until([mc] { return !mc->_isGrappleRolling; }, 300));
    EXPECT_FALSE(mc->_isRollInverted);
    EXPECT_NEAR(MasterRoll(mc), 0, 1e-3f);
    InputInjector::KeyDown(KeyCode::W);
    Frames(3);
    before = mc->_grappleYProg;
    Frames(5);
    EXPECT_GT(mc->_grappleYProg, before);
    InputInjector::KeyUp(KeyCode::W);
}

TEST_F(GrappleMovementTest, RollsEndUpsideDownUprightOrWhenTimeRunsOut) {
    BuildWall();
    MovementController* mc = Grappler();
    ASSERT_NE(mc, nullptr);
    ASSERT_TRUE(Mount(mc));
    Tap(KeyCode::C);
    ASSERT_TRUE(Until([mc] { return !mc->_isGrappleRolling; }, 300));
    EXPECT_TRUE(mc->_isRollInverted);
    EXPECT_NEAR(MasterRoll(mc), 180, 1e-3f);
    Tap(KeyCode::C);
    ASSERT_TRUE(Until([mc] { return !mc->_isGrappleRolling; }, 300));
    EXPECT_FALSE(mc->_isRollInverted);
    // The second roll carries on to a full turn, and the angle must then read 0 and not a value
    // just under 360.
    EXPECT_NEAR(MasterRoll(mc), 0, 1e-3f);
    // A curve too gentle to reach half a turn: the roll ends when its time runs out.
    mc->GrappleRollCurve = engine::AnimationCurve::Constant(0, 1, 0.001f);
    Tap(KeyCode::C);
    int frames = 0;
    while (mc->_isGrappleRolling && frames < 400) {
        Frames(1);
        ++frames;
    }
    // The curve value is a share of 180 degrees per frame: 0.06 gives 10.8 and 0.001 gives 0.18.
    // At that rate half a turn would need 1000 frames, so the time limit of 150 frames ends the
    // roll at about 27 degrees, which is the range checked below.
    EXPECT_NEAR(frames, 150, 3);
    EXPECT_GT(MasterRoll(mc), 10);
    EXPECT_LT(MasterRoll(mc), 40);
}

TEST_F(GrappleMovementTest, AResetUpsideDownStandsTheOperatorUpright) {
    BuildWall();
    MovementController* mc = Grappler();
    ASSERT_NE(mc, nullptr);
    ASSERT_TRUE(Mount(mc));
    Tap(KeyCode::C);
    ASSERT_TRUE(Until([mc] { return !mc->_isGrappleRolling; }, 300));
    // Asserted first, so that the zero after the reset can only come from the reset.
    ASSERT_NEAR(MasterRoll(mc), 180, 1e-3f);
    mc->ResetController(false);
    EXPECT_NEAR(MasterRoll(mc), 0, 1e-3f);
    EXPECT_FALSE(mc->_isRollInverted);
    EXPECT_FALSE(mc->isGrappling);
}

// ---------------------------------------------------------------- leaving

TEST_F(GrappleMovementTest, NoExitWhileRolling) {
    BuildWall();
    MovementController* mc = Grappler();
    ASSERT_NE(mc, nullptr);
    ASSERT_TRUE(Mount(mc));
    // Height 5 is a place from which leaving over the top is accepted, so the running roll is the
    // only reason for a refusal. The same key at the same place works once the roll is over.
    PlaceOnWall(mc, 2);
    Frames(1);
    Tap(KeyCode::C);
    ASSERT_TRUE(mc->_isGrappleRolling);
    Tap(KeyCode::J);
    EXPECT_TRUE(mc->isGrappling);
    EXPECT_FALSE(mc->isGrappleExiting);
    ASSERT_TRUE(Until([mc] { return !mc->_isGrappleRolling; }, 300));
    Tap(KeyCode::J);
    EXPECT_TRUE(mc->isGrappleExiting);
}

TEST_F(GrappleMovementTest, ExitBetweenTheThresholdsIsRefused) {
    BuildWall();
    MovementController* mc = Grappler();
    ASSERT_NE(mc, nullptr);
    ASSERT_TRUE(Mount(mc));
    // Mid-wall, looking above the portal.
    PlaceOnWall(mc, 0.5f);
    Frames(1);
    // Recording starts after mounting, so the list stays empty unless the refused exit announces
    // something.
    Record(mc);
    Tap(KeyCode::J);
    Frames(5);
    EXPECT_TRUE(states.empty());
    EXPECT_TRUE(mc->isGrappling);
    EXPECT_FALSE(mc->isGrappleExiting);
    EXPECT_EQ(mc->stanceState(), StanceState::Grapple);
}

TEST_F(GrappleMovementTest, PortalInViewLeavesThroughItBetweenTheThresholds) {
    GrappleWall w = BuildWall();
    MovementController* mc = Grappler();
    ASSERT_NE(mc, nullptr);
    ASSERT_TRUE(Mount(mc));
    PlaceOnWall(mc, -1.2f);
    Frames(1);
    GrapplePortal* seen = nullptr;
    // The probe is checked by itself first, so a portal out of view is told apart from an exit
    // that fails. At 1.8 m up, the operator's view meets the portal's box, which spans heights
    // 2.75 to 4.25.
    ASSERT_TRUE(mc->CheckForGrapplePortal(seen));
    EXPECT_EQ(seen, w.portal.get());
    Record(mc);
    Tap(KeyCode::J);
    EXPECT_TRUE(mc->isGrappleExiting);
    // The operator counts as off the wall from the key press on: stance and grapple flags change
    // at once, while isGrappleExiting and the transition cover the flight that is still ahead.
    EXPECT_FALSE(mc->isGrappling);
    EXPECT_EQ(mc->stanceState(), StanceState::Stand);
    EXPECT_FALSE(mc->playerEntity->IsGrappling);
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.front(), ModifyTransformState::GrappleTransition);
    EXPECT_FALSE(LayersCollide());
    ASSERT_TRUE(Until([mc] { return !mc->_isGrappleTransitioning; }, 600));
    // This is the landing that the portal's own floor probe gives, 3 m behind the wall plane.
    ExpectNear(mc->transform().position(), {kWallX, 1, kWallZ + 3}, 1e-5f);
    EXPECT_EQ(states.back(), ModifyTransformState::None);
    EXPECT_FALSE(mc->isGrappleExiting);
    EXPECT_TRUE(LayersCollide());
}

TEST_F(GrappleMovementTest, PortalPathWithoutFourPointsIsRefused) {
    BuildWall();
    MovementController* mc = Grappler();
    ASSERT_NE(mc, nullptr);
    ASSERT_TRUE(Mount(mc));
    PlaceOnWall(mc, -1.2f);
    Frames(1);
    // Three points remain of the four needed. Place and view are those of the test above, so the
    // short path is the only difference, and it must be noticed before any state changes.
    mc->touchdownCurve.pop_back();
    Record(mc);
    Tap(KeyCode::J);
    Frames(3);
    EXPECT_TRUE(states.empty());
    EXPECT_TRUE(mc->isGrappling);
    EXPECT_FALSE(mc->isGrappleExiting);
}

TEST_F(GrappleMovementTest, ExitOverTheTopLandsOnTheRoof) {
    BuildWall();
    MovementController* mc = Grappler();
    ASSERT_NE(mc, nullptr);
    ASSERT_TRUE(Mount(mc));
    PlaceOnWall(mc, 2);
    Frames(1);
    Record(mc);
    Tap(KeyCode::J);
    ASSERT_TRUE(mc->isGrappleExiting);
    const Vector3 end = mc->_grappleTransitionEnd;
    // The landing is 0.1 above the roof's top at 6.2 and 2 m behind the wall plane at z 10. The
    // dismount at the bottom mirrors this: 0.1 above the floor and 2 m in front.
    EXPECT_NEAR(end.y, 6.3f, 1e-4f);
    EXPECT_NEAR(end.z, kWallZ + 2, 1e-4f);
    ASSERT_TRUE(Until([mc] { return !mc->_isGrappleTransitioning; }, 600));
    ExpectNear(mc->transform().position(), end, 1e-5f);
    EXPECT_EQ(states.back(), ModifyTransformState::None);
    EXPECT_EQ(mc->stanceState(), StanceState::Stand);
}

TEST_F(GrappleMovementTest, ExitWhoseLandingMissesLeavesTheOperatorHeld) {
    GrappleWall w = BuildWall();
    MovementController* mc = Grappler();
    ASSERT_NE(mc, nullptr);
    ASSERT_TRUE(Mount(mc));
    // Only the roof's layer counts as ground over the top, and the roof is gone.
    mc->DegrappleCheckLayerMask = 1u << 24;
    // BuildWall stores the slab, the roof and the proxy in that order, so index 1 is the roof.
    engine::Destroy(w.parts[1]);
    Frames(1);
    PlaceOnWall(mc, 2);
    Frames(1);
    Record(mc);
    Tap(KeyCode::J);
    EXPECT_TRUE(states.empty());
    EXPECT_FALSE(mc->isGrappleExiting);
    EXPECT_TRUE(mc->isGrappling);
    // Still held: the hold pulls the operator back to its place on the wall.
    const Vector3 place = mc->GetGrappleLocation();
    mc->transform().SetPosition(place + Vector3{0, 0, -0.4f});
    Frames(30);
    // The operator was pushed 0.4 m away from the wall. Half a second later it only has to be
    // closer than that, which shows that the hold is pulling without fixing its strength.
    EXPECT_LT((mc->transform().position() - place).magnitude(), 0.4f);
}

TEST_F(GrappleMovementTest, AutomaticDismountIsRefusedWithoutALandingAndTakenWithOne) {
    GrappleWall w = BuildWall();
    MovementController* mc = Grappler();
    ASSERT_NE(mc, nullptr);
    ASSERT_TRUE(Mount(mc));
    // Only the roof's layer counts as ground over the top, and the roof is off.
    engine::GameObject* roof = w.parts[1];
    roof->SetLayer(24);
    mc->DegrappleCheckLayerMask = 1u << 24;
    // The roof is switched off and not destroyed, because the second half of the test brings the
    // same landing back.
    roof->SetActive(false);
    Frames(1);
    PlaceOnWall(mc, 1.9f);
    Record(mc);
    log.Clear();
    InputInjector::KeyDown(KeyCode::W);
    Frames(5);
    // The message marks an attempt and not a success. With the key held, a refused attempt can
    // repeat on later frames, so the count has a lower bound only.
    EXPECT_GE(log.CountMessage("Auto dismount from top"), 1);
    EXPECT_TRUE(states.empty());
    EXPECT_TRUE(mc->isGrappling);
    EXPECT_EQ(mc->stanceState(), StanceState::Grapple);
    EXPECT_TRUE(mc->playerEntity->IsGrappling);
    roof->SetActive(true);
    // The forward key is still down from before, so the dismount must follow from the landing
    // being there again, without a new key press.
    Frames(2);
    InputInjector::KeyUp(KeyCode::W);
    EXPECT_FALSE(mc->isGrappling);
    EXPECT_TRUE(mc->isGrappleExiting);
    EXPECT_EQ(mc->stanceState(), StanceState::Stand);
    EXPECT_FALSE(mc->playerEntity->IsGrappling);
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.front(), ModifyTransformState::GrappleTransition);
    const Vector3 end = mc->_grappleTransitionEnd;
    ASSERT_TRUE(Until([mc] { return !mc->_isGrappleTransitioning; }, 600));
    ExpectNear(mc->transform().position(), end, 1e-5f);
    EXPECT_EQ(states.back(), ModifyTransformState::None);
}

TEST_F(GrappleMovementTest, AutomaticDismountAtTheBottom) {
    BuildWall();
    MovementController* mc = Grappler();
    ASSERT_NE(mc, nullptr);
    ASSERT_TRUE(Mount(mc));
    PlaceOnWall(mc, -2.6f);
    log.Clear();
    InputInjector::KeyDown(KeyCode::S);
    ASSERT_TRUE(Until([mc] { return mc->isGrappleExiting; }, 60));
    InputInjector::KeyUp(KeyCode::S);
    // Here the first attempt finds the floor and takes the operator off the wall, so the message
    // appears exactly once.
    EXPECT_EQ(log.CountMessage("Auto dismount from bottom"), 1);
    const Vector3 end = mc->_grappleTransitionEnd;
    EXPECT_NEAR(end.y, 0.1f, 1e-4f);
    EXPECT_NEAR(end.z, kWallZ - 2, 1e-4f);
    ASSERT_TRUE(Until([mc] { return !mc->_isGrappleTransitioning; }, 600));
    ExpectNear(mc->transform().position(), end, 1e-5f);
}

// ---------------------------------------------------------------- scaled walls

// A wall proxy facing -z at (0, 3, 20), created with its bounds (a box of size `boxSize`)
// either on its own object or on a child; the scales are the proxy's and the child's.
static GrappleProxy* ScaledWall(bool boundsOnChild, Vector3 proxyScale, Vector3 childScale, Vector3 boxSize,
                                float boundsCentreY = 0) {
    engine::GameObject* go = engine::GameObject::Create("ScaledGrappleProxy");
    // The object stays inactive until its bounds are assigned, because the proxy derives its
    // points from them when it is created on activation.
    go->SetActive(false);
    go->transform().SetPosition({0, 3, 20});
    go->transform().SetEulerAngles({0, 180, 0});
    go->transform().SetLocalScale(proxyScale);
    engine::GameObject* holder = go;
    if (boundsOnChild) {
        holder = engine::GameObject::Create("ScaledGrappleBounds");
        holder->transform().SetParent(&go->transform(), false);
        holder->transform().SetLocalScale(childScale);
        // The world position is set after parenting, so the parent's scale does not stretch
        // `boundsCentreY`, which stays in metres.
        holder->transform().SetPosition({0, 3 + boundsCentreY, 20});
    }
    engine::BoxCollider* bounds = holder->AddComponent<engine::BoxCollider>();
    bounds->SetSize(boxSize);
    bounds->SetIsTrigger(true);
    GrappleProxy* proxy = go->AddComponent<GrappleProxy>();
    proxy->grappleBounds = bounds;
    go->SetActive(true);
    return proxy;
}

TEST_F(GrappleMovementTest, ScaledBoundsCountTheirScaleOnce) {
    MovementController* mc = Grappler({0, 0, 0});
    ASSERT_NE(mc, nullptr);
    struct Case {
        const char* name;
        bool onChild;
        Vector3 proxyScale, childScale, boxSize;
    };
    // Every layout is a 6 x 6 m wall.
    const Case cases[] = {
        {"unit box on a proxy scaled 6", false, {6, 6, 1}, {1, 1, 1}, {1, 1, 0.2f}},
        {"sized box on an unscaled child", true, {1, 1, 1}, {1, 1, 1}, {6, 6, 0.2f}},
        {"unit box on a child scaled 3 of a proxy scaled 2", true, {2, 2, 1}, {3, 3, 1}, {1, 1, 0.2f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GrappleProxy* proxy = ScaledWall(c.onChild, c.proxyScale, c.childScale, c.boxSize);
        // The third layout gives 1 x 3 x 2 = 6. Counting the proxy's scale a second time would
        // make it 12, and leaving it out would make it 3.
        ExpectNear(proxy->GetGrappleBoundsSize(), {6, 6, 0.2f});
        EXPECT_NEAR(proxy->topCenter.y, 6, 1e-4f);
        EXPECT_NEAR(proxy->bottomCenter.y, 0, 1e-4f);
        // The place on the wall is clamped to the wall's edges, 3 m either side of its middle.
        mc->_grappleProxy = proxy;
        // The flag and the proxy are set by hand to use the progress functions without an entry.
        // Both are cleared again before the wall is destroyed.
        mc->isGrappling = true;
        for (float side : {1000.0f, -1000.0f}) {
            mc->_grappleXProg = side;
            mc->_grappleYProg = -1000;
            mc->ClampGrappleProg();
            const Vector3 at = mc->GetGrappleLocation();
            // Progress of 1000 is clamped to 3, half the width. The absolute value is taken
            // because the wall's local x runs against world x.
            EXPECT_NEAR(std::fabs(at.x), 3, 1e-4f);
            EXPECT_NEAR(at.y, 0, 1e-4f);
            // The delta is the place as a fraction of the wall, from 0 at one edge to 1 at the
            // other: (3 + 3) / 6 = 1 and (-3 + 3) / 6 = 0.
            EXPECT_NEAR(mc->GetGrappleProgDelta().x, side > 0 ? 1 : 0, 1e-5f);
            EXPECT_NEAR(mc->GetGrappleProgDelta().y, 0, 1e-5f);
        }
        mc->isGrappling = false;
        mc->_grappleProxy = nullptr;
        engine::Destroy(&proxy->gameObject());
        Frames(1);
    }
}

TEST_F(GrappleMovementTest, GrappleCameraAimsAtTheMiddleOfBoundsOnAChild) {
    MovementController* mc = Grappler({0, 0, 17});
    ASSERT_NE(mc, nullptr);
    // GiveGadget appends to the list, so the grapple gadget is the last entry.
    auto* gadget = dynamic_cast<quelmark::gadgets::GrappleGadget*>(mc->playerEntity->weaponController->gadgets.back().get());
    ASSERT_NE(gadget, nullptr);
    // Two different pitches let the final check tell which way the camera was sent.
    gadget->yLerpToLow = 10;
    gadget->yLerpToHigh = 20;
    // The proxy's origin (1 m under the camera) is below it, the middle of its bounds (on a
    // child, 1 m over it) above it: the camera pitches toward the bounds.
    GrappleProxy* proxy = ScaledWall(true, {1, 1, 1}, {1, 1, 1}, {6, 2, 0.2f}, 2);
    const float camY = mc->playerEntity->camerasParent->position().y;
    proxy->transform().SetPosition({0, camY - 1, 20});
    proxy->UpdateBounds();
    ASSERT_GT(proxy->GetGrappleBounds()->bounds().center.y, mc->playerEntity->camerasParent->position().y);
    ASSERT_LT(proxy->transform().position().y, mc->playerEntity->camerasParent->position().y);
    // As the entering routine runs it: the operator frozen, the camera's pitch the gadget's.
    mc->Set_frozen(true);
    gadget->StartRoutine(gadget->MoveCamera(proxy));
    Frames(10);
    EXPECT_NEAR(mc->yCachedRotation(), gadget->yLerpToLow, 1e-4f) << "pitched toward a wall above the camera";
}

TEST_F(GrappleMovementTest, MissingGrappleDataIsReportedOnce) {
    MovementController* mc = Grappler({0, 0, 0});
    ASSERT_NE(mc, nullptr);
    mc->Grapple_Top_Out_Up.keys.clear();
    mc->takeOffCurve.clear();
    // The check has already run for this operator, and the flag keeps it from reporting again.
    // Clearing it allows exactly one more report, which the two calls below share.
    mc->grappleDataChecked = false;
    log.Clear();
    mc->CheckGrappleData();
    mc->CheckGrappleData();
    EXPECT_EQ(log.CountSubstring("grapple data missing"), 1);
    // Both gaps must be named in the one message, so the first missing item may not end the
    // search.
    EXPECT_EQ(log.CountSubstring("Grapple_Top_Out_Up"), 1);
    EXPECT_EQ(log.CountSubstring("takeOffCurve"), 1);
    // Readiness is judged for each route: the emptied curve belongs to leaving over the top and
    // the emptied path to leaving through a portal, so entering from the top stays possible.
    EXPECT_FALSE(mc->GrappleDataReady(Goal::Out, Target::Top));
    EXPECT_FALSE(mc->GrappleDataReady(Goal::Out, Target::Portal));
    EXPECT_TRUE(mc->GrappleDataReady(Goal::In, Target::Top));
}

}  // namespace

namespace {

using namespace grapple_world;
using GrappleTemplateTest = GrappleWorldTest;

TEST_F(GrappleTemplateTest, OperatorTemplateCarriesEveryGrapplePath) {
    log.Clear();
    // The operator is spawned with Local and not Grappler, because Tune would overwrite the
    // curves, paths and masks that the template is meant to bring. The log is cleared before the
    // spawn so that a report made during it is counted.
    MovementController* mc = Local({0, 0, 0});
    ASSERT_NE(mc, nullptr);
    EXPECT_EQ(log.CountSubstring("grapple data missing"), 0);
    for (Goal g : {Goal::In, Goal::Out})
        for (Target t : {Target::Top, Target::Bottom, Target::Portal}) EXPECT_TRUE(mc->GrappleDataReady(g, t));
    EXPECT_EQ(mc->takeOffCurve.size(), 4u);
    // A mask of zero selects no layer, so the probe could not find any zone or portal.
    EXPECT_NE(mc->GrappleCheckLayerMask, 0u);
}

}  // namespace
