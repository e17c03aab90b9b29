/*
 * Puts drones through jumps, throws, driving, zoom, streaming, pooling and despawn in virtual
 * time, and checks their state after a counted number of frames. A drone is either the local
 * player's, from OwnDrone, or another player's, from MakeDrone followed by Spawn with that player.
 * Stick and zoom input take effect in the next Frames call, while direct calls such as Jump,
 * DoThrow and SetRotation act at once. Changing the controller in use is a routine of the shared
 * registry that spans frames, so a test lets it finish before it reads the current controller.
 * Where log lines or events are counted, the record is emptied just before the action, so that
 * setup does not add to the count.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "gadgets/gadget_types.hpp"
#include "core/services/hud_services.hpp"
#include "engine/prefab.hpp"
#include "platform/audio_studio.hpp"
#include "engine/reflect.hpp"
#include "player/operator_controller.hpp"
#include "engine/time.hpp"
#include "net/replication/rpc.hpp"
#include "player/drone_world.hpp"
#include "player/scene_camera_controller.hpp"

namespace {

using namespace drone_world;

// NaN compares unequal even to itself, so the tests that feed it check for the value that replaces
// it or the value kept from before.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Adds only the wait for a controller switch to the shared drone world; the drones, match, log and
// audio recorder come from the base fixture.
class DroneControllerTest : public DroneWorldTest {
protected:
    // Runs frames until the registry's switch has finished (at most two seconds).
    void SettleSwitch() {
        // The wait gives up after 120 frames and its outcome is not checked here, so a switch that
        // hangs shows up in the caller's next expectation.
        runtime().RunUntil([] { return !ControllerHandler::instance()->changeControllerRoutine.running(); }, 120);
    }
};

// ---------------------------------------------------------------- arc

TEST_F(DroneControllerTest, FlatGroundArcClimbsThreeSegmentsThenFallsAndEndsWallJumpOffsetAboveTheFloor) {
    DroneController* d = OwnDrone();
    d->JumpCalculations();
    const std::vector<engine::Vector3>& arc = d->cachedWorldPositions;
    ASSERT_EQ(arc.size(), 8u) << "the burst point, six free segments and the landing";
    // The burst lifts the start point by 0.3 and moves it 0.15 ahead; the free segments are then
    // measured from there.
    EXPECT_NEAR(arc[0].y, 0.1f + 0.3f, 1e-4f);
    EXPECT_NEAR(arc[0].z, 0.15f, 1e-4f);
    // The rise shrinks by 0.15 per segment. From 0.4 the arc climbs to 0.4 + 0.4 + 0.25 + 0.1 =
    // 1.15, then sinks to 1.10, 0.90 and 0.55. Another free segment would drop 0.5 to 0.05, so the
    // floor ends the arc there.
    const float rises[] = {0.4f, 0.25f, 0.1f, -0.05f, -0.2f, -0.35f};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_NEAR(arc[i + 1].y - arc[i].y, rises[i], 1e-4f) << "segment " << i;
        // The forward step is the length of (0.15, 0.3), about 0.335, and stays the same while the
        // rise changes. Six of them carry the arc from z 0.15 to about 2.16.
        EXPECT_NEAR(arc[i + 1].z - arc[i].z, std::sqrt(0.15f * 0.15f + 0.3f * 0.3f), 1e-4f) << "segment " << i;
    }
    EXPECT_NEAR(arc.back().y, d->wallJumpOffset, 1e-3f) << "on the floor's normal, wallJumpOffset above it";
    // The cached hit is working state of the calculation; left set, it could leak into the next
    // arc.
    EXPECT_EQ(d->_cachedPointHit, engine::Vector3{}) << "cleared once the arc has ended";
}

TEST_F(DroneControllerTest, AnArcThatMeetsAWallTurnsBackFromItWithItsStepShortened) {
    // The wall reaches up to y = 2, above the flat arc's peak of 1.15, so the arc cannot pass over
    // it. With steps of 0.335 the fourth segment would end at z = 1.49, behind the face, so the
    // arc has to turn by then.
    Box("wall", {0, 1, 1.3f}, {4, 2, 0.2f});  // face at z = 1.2
    DroneController* d = OwnDrone();
    d->JumpCalculations();
    const std::vector<engine::Vector3>& arc = d->cachedWorldPositions;
    ASSERT_GE(arc.size(), 4u);
    // Zero stands for "no turn found". That is unambiguous because the loop starts at 1, and only
    // the first backward step is recorded.
    size_t turn = 0;
    for (size_t i = 1; i < arc.size(); ++i) {
        EXPECT_LT(arc[i].z, 1.2f) << "point " << i << " stays in front of the wall";
        if (turn == 0 && arc[i].z < arc[i - 1].z) turn = i;
    }
    ASSERT_GT(turn, 0u) << "the arc turns back";
    // Starts one past the turn, because the step into the turning point still begins at the wall
    // contact and is not held to the shortened length.
    for (size_t i = turn + 1; i < arc.size(); ++i) {
        EXPECT_LT(arc[i].z, arc[i - 1].z) << "after the reflection every step goes back, point " << i;
        EXPECT_LE(std::fabs(arc[i].z - arc[i - 1].z), d->lengthX + 1e-4f) << "shortened to lengthX";
    }
    EXPECT_NEAR(arc.back().y, d->wallJumpOffset, 1e-3f) << "it still lands on the floor";
}

TEST_F(DroneControllerTest, AReflectionThatWouldOverlapTheLevelCutsTheArcWithOneError) {
    DroneController* d = MakeDrone("drone", {0, 0.2f, 0});
    Spawn(d, match->players[0]);
    d->floorThreshold = 1.1f;  // the floor turns the arc like a wall
    d->extraGroundLineLength = 0.05f;
    d->bodyCollider->SetRadius(0.25f);
    // Cleared after the spawn, so the two counts below cover the calculation alone. The second
    // count shows that the reflection message is also the only error.
    log.Clear();
    d->JumpCalculations();
    EXPECT_EQ(log.CountSubstring("Can't reflect, breaking out of loop to prevent player from clipping out of the map"), 1);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    // Breaking off keeps the points computed so far instead of discarding the arc, and the cached
    // hit is cleared on this exit as well as on a normal landing.
    ASSERT_FALSE(d->cachedWorldPositions.empty());
    for (const engine::Vector3& p : d->cachedWorldPositions) EXPECT_GT(p.y, 0.0f) << "only the points computed before";
    EXPECT_EQ(d->_cachedPointHit, engine::Vector3{});
}

TEST_F(DroneControllerTest, ABlockedBurstGivesAnEmptyArcWithTheLandingSoundAndTheCooldownStillRuns) {
    // The box spans y 0.30 to 0.40 and z -1.9 to 2.1. The burst from y 0.1 to 0.4 at z 0.15 runs
    // into it, so not even the first point is added.
    Box("low ceiling", {0, 0.35f, 0.1f}, {4, 0.1f, 4});
    DroneController* d = OwnDrone();
    // Set by hand so that the jump rules let the call through; the blocked burst is then the only
    // thing that can cut the flight short.
    d->SetIsGrounded(true);
    audio->Clear();
    d->Jump();
    EXPECT_TRUE(d->cachedWorldPositions.empty());
    EXPECT_FALSE(d->isJumping) << "the flight ended at once";
    bool landed = false;
    // The result is accumulated over all recorded shots, so the landing sound may come before or
    // after other sounds.
    for (const auto& shot : audio->oneShots()) landed |= shot.eventPath == "event:/Drone/Land";
    EXPECT_TRUE(landed) << "the landing sound";
    EXPECT_TRUE(d->inJumpCooldown);
    EXPECT_TRUE(TimedActionHandler::instance()->IsRunning("HorizontalProgressBar"));
    // Just over the 3.5 s cooldown, which runs in full although the flight had no length.
    Seconds(3.6);
    EXPECT_FALSE(d->inJumpCooldown);
}

// ---------------------------------------------------------------- jump rules

TEST_F(DroneControllerTest, JumpsAreRefusedWhileRollingInTheAirAndWithinTheCooldown) {
    DroneController* d = OwnDrone("drone", {0, 1.5f, 0});
    // Falling: airborne and faster than 0.065 m/s.
    for (int i = 0; i < 30 && d->characterController->velocity().magnitude() <= 0.065f; ++i) Frames(1);
    ASSERT_FALSE(d->isGrounded());
    ASSERT_GT(d->characterController->velocity().magnitude(), 0.065f);
    // The refusal has to come before any side effect: a refused jump that started the cooldown
    // would also block the next permitted one.
    d->Jump();
    EXPECT_FALSE(d->isJumping);
    EXPECT_FALSE(d->inJumpCooldown);

    for (int i = 0; i < 600 && !d->isGrounded(); ++i) Frames(1);
    ASSERT_TRUE(d->isGrounded());
    Frames(5);
    int jumps = 0;
    // Counts the jump events apart from isJumping, so a refused jump that still told its listeners
    // would be caught.
    d->onModifyTransformEvent->AddListener([&](ModifyTransformState s) { jumps += s == ModifyTransformState::DroneJump; });
    d->Jump();
    EXPECT_TRUE(d->isJumping);
    EXPECT_EQ(jumps, 1);
    // Waits for the end of the flight and for ground contact, so that the refusal below comes from
    // the cooldown and not from the airborne rule.
    for (int i = 0; i < 300 && (d->isJumping || !d->isGrounded()); ++i) Frames(1);
    ASSERT_FALSE(d->isJumping);
    d->Jump();
    EXPECT_FALSE(d->isJumping) << "a second jump within 3.5 s";
    EXPECT_EQ(jumps, 1);
    Seconds(3.6);
    for (int i = 0; i < 60 && !d->isGrounded(); ++i) Frames(1);
    d->Jump();
    EXPECT_EQ(jumps, 2) << "after the cooldown";
    // The listener holds a reference to the local counter, so it must go before the counter does;
    // an event during teardown would otherwise write to a dead variable.
    d->onModifyTransformEvent->RemoveAllListeners();
}

TEST_F(DroneControllerTest, TheFlightSlowsByAQuarterPerPhysicsStepBelowTheLowestSpeedThenSpeedsUp) {
    DroneController* d = OwnDrone("drone", {0, 5, 0});
    // The last point is dropped, which leaves a target 60 units away. The 40 frames of 0.02 s
    // below are 0.8 s, about 6 units at this speed, so the flight cannot arrive while the speeds
    // are sampled.
    d->DoThrow({{0, 5, 60}, {0, 5, 80}}, 8);
    EXPECT_TRUE(d->IsThrowing());
    std::vector<float> speeds{d->_jumpTemp};
    for (int i = 0; i < 40 && speeds.size() < 24; ++i) {
        Frames(1, 0.02);
        // Only changes are stored, so a frame without a physics step does not add a zero step to
        // the list.
        if (d->_jumpTemp != speeds.back()) speeds.push_back(d->_jumpTemp);
    }
    ASSERT_GE(speeds.size(), 20u);
    // DoThrow has already taken one step when it returns: 8 - 0.25 = 7.75.
    EXPECT_FLOAT_EQ(speeds[0], 7.75f);
    bool rising = false;
    for (size_t i = 1; i < speeds.size(); ++i) {
        const float step = speeds[i] - speeds[i - 1];
        // The flag latches at the first increase. From then on the expected step is +0.25, so a
        // speed that fell again after the turn would fail.
        if (!rising && step > 0) {
            rising = true;
            EXPECT_LT(speeds[i - 1], d->lowestJumpSpeed) << "turns once below lowestJumpSpeed";
        }
        EXPECT_FLOAT_EQ(step, rising ? 0.25f : -0.25f) << "step " << i;
    }
    EXPECT_TRUE(rising);
}

TEST_F(DroneControllerTest, AThrowFliesTheAimLineWithoutItsLastPointAndTheGroundTestEndsTheThrowState) {
    DroneController* d = OwnDrone("drone", {0, 1, 0});
    // With two points given, only the first is flown to. The second lies far away at z = 100, so
    // flying to it by mistake could not pass the position check.
    d->DoThrow({{0, 1, 0.5f}, {0, 100, 100}}, 4);
    EXPECT_TRUE(d->isJumping);
    EXPECT_TRUE(d->IsThrowing());
    for (int i = 0; i < 100 && d->isJumping; ++i) Frames(1, 0.02);
    EXPECT_FALSE(d->isJumping);
    EXPECT_FALSE(d->IsThrowing());
    EXPECT_NEAR(d->transform().position().z, 0.5f, 0.11f) << "the dropped point was never flown to";

    // Thrown along the floor: the first ground test ends the throw state while the flight goes on.
    DroneController* rolling = OwnDrone("rolling drone", {3, 0.1f, 0});
    // One 0.02 s frame at a speed of about 4 covers some 0.08 of the 5 units to the remaining
    // point, so arrival cannot be what ends the throw state.
    rolling->DoThrow({{3, 0.1f, 5}, {3, 0.1f, 6}}, 4);
    ASSERT_TRUE(rolling->IsThrowing());
    Frames(1, 0.02);
    EXPECT_FALSE(rolling->IsThrowing());
}

// ---------------------------------------------------------------- drive

TEST_F(DroneControllerTest, TurningTheStickBySixtyDegreesOrMoreBetweenTwoSamplesResetsTheSpeed) {
    DroneController* d = OwnDrone();
    struct Case {
        engine::Vector2 to;
        bool resets;
    };
    // The angles are 30 and 61 degrees from straight ahead, on either side of the limit; x takes
    // the sine because {0, 1} is ahead. The remaining cases are a right angle and a released
    // stick, which has no direction and so does not count as a turn.
    const float c30 = std::cos(0.5236f), s30 = std::sin(0.5236f);
    const float c61 = std::cos(1.0647f), s61 = std::sin(1.0647f);
    for (const Case& c : {Case{{s30, c30}, false}, Case{{s61, c61}, true}, Case{{1, 0}, true},
                          Case{{0, 0}, false}}) {
        SCOPED_TRACE(testing::Message() << c.to.x << "," << c.to.y);
        // Three frames straight ahead renew the previous sample, so that the turn is measured from
        // {0, 1} and not from the case before. The speed is then set by hand so that a reset to
        // zero is visible.
        Stick(d, {0, 1});
        Frames(3);
        d->currentSpeed = 2;
        log.Clear();
        Stick(d, c.to);
        Frames(1);
        EXPECT_EQ(d->currentSpeed == 0, c.resets) << d->currentSpeed;
        EXPECT_EQ(log.CountSubstring("Reapplying acceleration due to Angle change of"), c.resets ? 1 : 0);
    }
}

TEST_F(DroneControllerTest, ReleasingTheStickStopsAtOnceOnTheGroundWhileInTheAirTheDroneDrifts) {
    DroneController* d = OwnDrone();
    d->accelerationSpeed = 5;
    Stick(d, {0, 1});
    Frames(20);
    ASSERT_TRUE(d->isGrounded());
    ASSERT_GT(d->currentSpeed, 0.5f);
    Stick(d, {0, 0});
    Frames(1);
    // Clearing the direction is what stops the drone: without one, any speed that remains moves it
    // nowhere.
    EXPECT_EQ(d->lastFrameDirection, engine::Vector3{}) << "on the ground the direction drops at once";
    const float z = d->transform().position().z;
    Frames(5);
    EXPECT_NEAR(d->transform().position().z, z, 1e-4f);

    // In the air the direction stays and the speed decays.
    d->transform().SetPosition({0, 3, 0});
    // The state is set together with the height, so the next frame already takes the airborne
    // path; the assertion below confirms that the ground test agrees.
    d->SetIsGrounded(false);
    d->lastFrameDirection = {0, 0, 1};
    d->currentSpeed = 3;
    Frames(1);
    ASSERT_FALSE(d->isGrounded());
    // Sampled one frame after the hand-set values, so the comparison covers only the drone's own
    // decay. Five frames at a speed near 3 give about 0.25 of drift, well over the 0.1 required.
    const float speed = d->currentSpeed;
    const float z2 = d->transform().position().z;
    Frames(5);
    EXPECT_EQ(d->lastFrameDirection, (engine::Vector3{0, 0, 1}));
    EXPECT_LT(d->currentSpeed, speed);
    EXPECT_GT(d->transform().position().z, z2 + 0.1f);
}

TEST_F(DroneControllerTest, ACurveWithoutKeysCapsTheDecayingSpeedAtTheTopSpeed) {
    DroneController* d = OwnDrone("drone", {0, 3, 0});
    d->currentSpeed = 9;
    Frames(1);
    EXPECT_LE(d->currentSpeed, d->maxSpeed);
    // A constant curve from time 0 to 1 with value 2, so its first keyframe takes over from
    // maxSpeed as the cap.
    d->jumpSpeedCurve = engine::AnimationCurve::Constant(0, 1, 2);
    d->currentSpeed = 9;
    Frames(1);
    EXPECT_LE(d->currentSpeed, 2.0f) << "the first keyframe caps it";
}

TEST_F(DroneControllerTest, AnUnusableTopFallSpeedIsReportedWhenTheDroneIsBuiltAndFallsBack) {
    // NaN is listed beside zero and a negative value because it fails all ordered comparisons, so
    // a check written only as "not above zero means bad" in the form x <= 0 would let it through.
    for (float authored : {0.0f, -3.0f, kNaN}) {
        log.Clear();
        auto* go = engine::GameObject::Create("drone");
        // The object stays inactive while it is put together, so the authored value is in place
        // before activation runs the check.
        go->SetActive(false);
        go->AddComponent<NetworkView>();
        auto* d = go->AddComponent<DroneController>();
        d->maxSpeedGravity = authored;
        go->SetActive(true);
        EXPECT_EQ(log.Count(engine::LogType::Error), 1) << authored;
        EXPECT_EQ(d->maxSpeedGravity, kFallbackMaxSpeedGravity);
    }
}

// ---------------------------------------------------------------- look, zoom and sounds

TEST_F(DroneControllerTest, ZoomMovesFiveDegreesPerFrameBetweenNinetyAndFortyAndStopsItsSoundAtTheLimit) {
    DroneController* d = OwnDrone();
    engine::Camera* cam = d->activeCamera();
    ASSERT_NE(cam, nullptr);
    d->input->droneZoom.HardSet(true);
    for (int i = 1; i <= 10; ++i) {
        Frames(1);
        EXPECT_FLOAT_EQ(cam->fieldOfView, 90.0f - 5.0f * static_cast<float>(i));
        // The way from 90 to 40 takes ten steps of 5. The sound loops in frames 1 to 9 and stops
        // in frame 10, the same frame that reaches the limit.
        EXPECT_EQ(d->audioProxy->IsLooping("Zoom"), i < 10) << "frame " << i;
    }
    Frames(3);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 40);
    d->input->droneZoom.HardSet(false);
    Frames(1);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 45);
    EXPECT_TRUE(d->audioProxy->IsLooping("Zoom"));
    Frames(9);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 90);
    EXPECT_FALSE(d->audioProxy->IsLooping("Zoom"));
    EXPECT_TRUE(d->audioProxy->IsLooping("IdleAmbient"));

    // Left by its owner, or frozen: every drone sound stops.
    PlayerState::SetPlayerState(PlayerStates::Frozen);
    Frames(1);
    EXPECT_FALSE(d->audioProxy->IsLooping("IdleAmbient"));
}

TEST_F(DroneControllerTest, TheLookClampsThePitchAndTurnsTheBody) {
    DroneController* d = OwnDrone();
    d->mouseSensitivity = 60;
    Frames(1);
    // The input is scaled by sensitivity and frame time and subtracted from the pitch: at 60 and
    // 1/60 s this asks for 200 degrees and is held at 90. The next call asks for 90 - 400 = -310
    // and is held at -90.
    d->SetRotation(0, -200);  // looks down far past the limit
    EXPECT_FLOAT_EQ(d->xRotation, 90);
    d->SetRotation(0, 400);
    EXPECT_FLOAT_EQ(d->xRotation, -90);
    const float yaw = d->transform().eulerAngles().y;
    d->SetRotation(30, 0);
    // DeltaAngle takes the shorter way round, so a yaw that wraps past 360 still compares as a
    // turn of about 30 degrees.
    EXPECT_NEAR(engine::Mathf::DeltaAngle(yaw, d->transform().eulerAngles().y), 60 * 30 * engine::Time::deltaTime(), 1e-2f);
}

TEST_F(DroneControllerTest, SavedSensitivityMissingEmptyOrUnreadableGivesFive) {
    DroneController* d = OwnDrone();
    struct Case {
        const char* text;  // nullptr: never saved
        float expected;
        int errors;
    };
    for (const Case& c : {Case{nullptr, 5, 0}, Case{"", 5, 0}, Case{"{}", 5, 0}, Case{R"({"inputValue":7.5})", 7.5f, 0},
                          Case{"not a record", 5, 1}}) {
        SCOPED_TRACE(c.text ? c.text : "(none)");
        SaveLoadManager::instance()->SaveData("DRONESENSITIVITY", c.text ? c.text : "{}");
        // A value that no case expects, so a load that leaves the field untouched fails. Only
        // unparseable text is an error; an empty text or a record without the field falls back
        // quietly.
        d->mouseSensitivity = 1;
        log.Clear();
        d->LoadFromSave();
        EXPECT_FLOAT_EQ(d->mouseSensitivity, c.expected);
        EXPECT_EQ(log.Count(engine::LogType::Error), c.errors);
    }
}

// ---------------------------------------------------------------- stream

TEST_F(DroneControllerTest, TheStreamIsOneFloatThePitchAndANonFiniteTickIsIgnoredWithAWarning) {
    DroneController* d = OwnDrone();
    MessageWriter level;
    d->WriteToStream(level);
    const std::vector<uint8_t> levelBytes = level.bytes();
    ASSERT_EQ(levelBytes.size(), 4u) << "one float32";
    MessageReader levelBack(levelBytes.data(), levelBytes.size());
    EXPECT_EQ(levelBack.ReadSingle(), 0.0f);
    // The written pitch is read from the camera's local rotation, not from xRotation, so turning
    // the camera is enough here.
    d->activeCamera()->transform().SetLocalRotation(engine::Quaternion::Euler(30, 0, 0));
    MessageWriter w;
    d->WriteToStream(w);
    const std::vector<uint8_t> written = w.bytes();
    ASSERT_EQ(written.size(), 4u);
    MessageReader back(written.data(), written.size());
    // The pitch passes through a quaternion, so it is compared with a tolerance; the reading side
    // below gets exact bytes instead.
    EXPECT_NEAR(back.ReadSingle(), 30, 1e-3f);
    const std::vector<uint8_t> expected{0x41, 0xF0, 0x00, 0x00};  // 30.0f, big-endian

    DroneController* remote = MakeDrone("remote drone", {3, 0.1f, 0});
    Spawn(remote, match->players[1]);
    MessageReader r(expected.data(), expected.size());
    remote->ReadFromStream(r);
    // Reading only stores the target pitch. The camera approaches it over the following frames,
    // hence the sixty frames and the half degree of tolerance.
    EXPECT_FLOAT_EQ(remote->lastCameraRotationX, 30);
    Frames(60);
    EXPECT_NEAR(remote->activeCamera()->transform().localEulerAngles().x, 30, 0.5f) << "the camera follows the pitch";

    for (float bad : {kNaN, std::numeric_limits<float>::infinity()}) {
        MessageWriter nw;
        nw.Write(bad);
        const std::vector<uint8_t> tick = nw.bytes();
        MessageReader nr(tick.data(), tick.size());
        log.Clear();
        remote->ReadFromStream(nr);
        // The last good pitch survives a bad tick; once stored, a NaN would carry over into the
        // camera's rotation.
        EXPECT_FLOAT_EQ(remote->lastCameraRotationX, 30);
        EXPECT_EQ(log.Count(engine::LogType::Warning), 1);
    }
    const std::vector<uint8_t> shortTick{0x41, 0xF0};
    MessageReader sr(shortTick.data(), shortTick.size());
    // Two of the four bytes are there. A truncated tick throws, unlike a complete one with an
    // unusable value, which is only logged.
    EXPECT_THROW(remote->ReadFromStream(sr), WireError);
}

// ---------------------------------------------------------------- interfaces

TEST_F(DroneControllerTest, AnExplosionReportsTheDroneItselfAtThePointItPassesWithNoColliders) {
    DroneController* d = OwnDrone();
    // Starts with an entry, so the empty list afterwards shows that the call clears what it was
    // given. The two positions differ for a similar reason: the result must carry the first.
    std::vector<NetworkedCollider*> hitables{nullptr};
    const ExplosiveHitableResult result = d->GetHitables({1, 2, 3}, {9, 9, 9}, 4, hitables);
    EXPECT_TRUE(hitables.empty());
    EXPECT_EQ(result.objectID, d->objectID());
    EXPECT_EQ(result.objectID, d->GetComponent<NetworkView>()->objectID);
    EXPECT_EQ(result.position, (engine::Vector3{1, 2, 3}));
    EXPECT_NEAR(d->fixedPosition().y, d->transform().position().y + 0.1f, 1e-5f);
    EXPECT_TRUE(d->isAnObstacle());
    EXPECT_EQ(d->GetTypesToAttach(), std::vector<std::string>{"OfflineDrone"});
}

TEST_F(DroneControllerTest, SelectableByItsOwnerAndTeammatesAndThePickUpPromptOnlyForTheOwner) {
    DroneController* own = OwnDrone();
    DroneController* enemy = MakeDrone("enemy drone", {2, 0.1f, 0});
    Spawn(enemy, match->players[1]);  // a defender, the local player attacks
    EXPECT_TRUE(own->isSelectable());
    EXPECT_TRUE(own->CanDisplayGrabPopup());
    EXPECT_FALSE(enemy->isSelectable());
    EXPECT_FALSE(enemy->CanDisplayGrabPopup());
    // Nothing is respawned: the side is looked up at the time of the query, so changing it takes
    // effect at once.
    match->players[1]->SetSide(PlayerSide::Attacker);
    EXPECT_TRUE(enemy->isSelectable()) << "a teammate's drone";
}

TEST_F(DroneControllerTest, TheArrowButtonsAreHiddenWithOneFriendlyDroneAndShownWithTwo) {
    std::vector<std::pair<std::string, bool>> events;
    DroneController* own = OwnDrone();
    own->switchButtonKeys = {"DroneLeftArrow", "DroneRightArrow"};
    own->enableButtonEvent = std::make_shared<EnableButtonEvent>();
    own->hideButtonEvent = std::make_shared<HideButtonEvent>();
    own->enableButtonEvent->AddListener([&](const std::string& n) { events.push_back({n, true}); });
    own->hideButtonEvent->AddListener([&](const std::string& n) { events.push_back({n, false}); });
    DroneController* enemy = MakeDrone("enemy drone", {2, 0.1f, 0});
    Spawn(enemy, match->players[1]);
    // Spawning may already have changed the buttons; only the events of the explicit call are to
    // be compared, in the order of switchButtonKeys.
    events.clear();
    own->ValidateSwitchButtons();
    EXPECT_EQ(events, (std::vector<std::pair<std::string, bool>>{{"DroneLeftArrow", false}, {"DroneRightArrow", false}}))
        << "an enemy drone does not count";
    match->players[1]->SetSide(PlayerSide::Attacker);
    events.clear();
    own->ValidateSwitchButtons();
    EXPECT_EQ(events, (std::vector<std::pair<std::string, bool>>{{"DroneLeftArrow", true}, {"DroneRightArrow", true}}));
    own->enableButtonEvent->RemoveAllListeners();
    own->hideButtonEvent->RemoveAllListeners();
}

TEST_F(DroneControllerTest, RemoveReturnsTheDroneToItsPoolAndDeactivatesItOnEveryClient) {
    DroneController* own = OwnDrone();
    DroneController* remote = MakeDrone("teammate drone", {2, 0.1f, 0});
    Spawn(remote, match->players[1]);
    // Remove works the same on the owner's drone and on another player's, since it runs on all
    // clients. Pooling is switched off first so that finding it on proves the call did it.
    for (DroneController* d : {own, remote}) {
        SCOPED_TRACE(d->gameObject().GetName());
        d->entity->SetAllowPooling(false);
        d->Remove();
        EXPECT_TRUE(d->entity->allowPooling());
        EXPECT_FALSE(d->gameObject().activeSelf());
    }
    // The owner's pick-up sends "Remove" to all through the view.
    DroneController* next = OwnDrone("second drone", {4, 0.1f, 0});
    next->entity->SetAllowPooling(false);
    // The method is found by its name, so renaming it without the string breaks the pick-up. The
    // two frames let the message come back through the loopback.
    ASSERT_TRUE(next->GetComponent<NetworkView>()->RPC("Remove", RPCTypes::ToAll, {}, 0));
    Frames(2);
    EXPECT_FALSE(next->gameObject().activeSelf());
    EXPECT_TRUE(next->entity->allowPooling());
}

TEST_F(DroneControllerTest, ADespawnWithoutAnOperatorLeftAsksForTheSceneCameraAndStillCompletes) {
    auto* sceneCam = engine::GameObject::Create("scene camera");
    sceneCam->AddComponent<engine::Camera>();
    sceneCam->AddComponent<SceneCameraController>();
    DroneController* d = OwnDrone();
    int disabled = 0;
    d->onDroneDisabled->AddListener([&] { ++disabled; });
    auto listed = [&] {
        for (DroneController* c : ControllerHandler::GetControllers<DroneController>())
            if (c == d) return true;
        return false;
    };
    // Checked before the despawn, because its absence afterwards would mean nothing if it had not
    // been listed.
    ASSERT_TRUE(listed());
    d->entity->SetAllowPooling(false);
    // No operator was spawned, which leaves the scene camera as the view to fall back to. The
    // shutdown is complete when the call returns; only the switch needs more frames.
    d->DisposeObject();
    EXPECT_EQ(disabled, 1) << "the owner's drone in use was shut down";
    EXPECT_FALSE(listed()) << "it left the registry";
    EXPECT_TRUE(d->entity->allowPooling());
    EXPECT_FALSE(d->gameObject().activeSelf());
    EXPECT_FALSE(d->isCurrentlyUsed());
    EXPECT_FALSE(TimedActionHandler::instance()->IsRunning("HorizontalProgressBar"));
    d->onDroneDisabled->RemoveAllListeners();
    // The switch it asked for goes through to the scene camera.
    SettleSwitch();
    EXPECT_EQ(ControllerHandler::currentController(),
              static_cast<IController*>(sceneCam->GetComponent<SceneCameraController>()));
}

// A despawn switches the drone's cameras off; the next spawn of the pooled drone switches them on.
TEST_F(DroneControllerTest, ADroneTakenFromThePoolAgainHasItsCamerasOn) {
    DroneController* d = OwnDrone();
    auto* overlayObject = engine::GameObject::Create("overlay");
    overlayObject->transform().SetParent(&d->transform(), false);
    d->overlayCamera = overlayObject->AddComponent<engine::Camera>();
    engine::Camera* cam = d->activeCamera();
    ASSERT_NE(cam, nullptr);
    d->DisposeObject();
    SettleSwitch();
    EXPECT_FALSE(cam->enabled());
    EXPECT_FALSE(d->overlayCamera->enabled());
    // The despawn deactivated the object, so a pooled drone is activated before it is spawned
    // again.
    d->gameObject().SetActive(true);
    Spawn(d, match->players[0]);
    EXPECT_TRUE(cam->enabled());
    EXPECT_TRUE(d->overlayCamera->enabled());
}

// ---------------------------------------------------------------- authored drones and controls

TEST_F(DroneControllerTest, TheShippedDronesSettleOnTheFloorDriveAndJump) {
    // Has to come before the prefabs are instantiated, so that the gadget component on the rhino
    // drone is a known type.
    gadgets::RegisterGadgetTypes();  // the rhino drone's explosive
    // A real audio service with the shipped bank, beside the fixture's recorder, so that an event
    // name changed in either the prefab or the bank is noticed.
    platform::StudioAudioService shipped;
    ASSERT_TRUE(shipped.LoadBank());
    for (const char* address : {"prefabs/match/drone", "prefabs/match/rhinoDrone"}) {
        SCOPED_TRACE(address);
        engine::GameObject* go = engine::Instantiate(address, {0, 0.3f, 0}, engine::Quaternion::identity());
        ASSERT_NE(go, nullptr);
        auto* d = go->GetComponent<DroneController>();
        ASSERT_NE(d, nullptr);
        ASSERT_NE(d->bodyCollider.get(), nullptr) << "the body capsule is authored";
        EXPECT_NEAR(d->bodyCollider->radius(), d->bodyRadius, 1e-6f);
        EXPECT_NEAR(d->characterController->height(), d->bodyHeight, 1e-6f);
        const std::map<std::string, std::string>& sounds = d->audioProxy->eventMapping;
        for (const char* name : {"IdleAmbient", "Move", "Zoom", "Jump"}) {
            ASSERT_TRUE(sounds.count(name)) << name;
            EXPECT_TRUE(shipped.GetEventDescription(sounds.at(name)).exists) << sounds.at(name) << " is in the shipped bank";
        }
        if (auto* rhino = dynamic_cast<RhinoDrone*>(d)) {
            EXPECT_NE(rhino->maskToDetectDashHit, 0u);
        }
        // Keeps the spawn from starting a registry switch; the drone is marked as in use by hand
        // instead, so that it takes the stick.
        d->forceSwitchControllerOnStart = false;
        Spawn(d, match->players[0]);
        d->SetCurrentlyUsed(true);
        Seconds(1);
        ASSERT_TRUE(d->isGrounded()) << "y " << d->transform().position().y;
        EXPECT_LT(d->transform().position().y, 0.2f);
        const float z = d->transform().position().z;
        Stick(d, {0, 1});
        Seconds(1);
        EXPECT_GT(d->transform().position().z, z + 0.05f) << "it drives ahead";
        Stick(d, {0, 0});
        Seconds(0.5);
        ASSERT_TRUE(d->isGrounded());
        const float zJump = d->transform().position().z;
        d->Jump();
        ASSERT_TRUE(d->isJumping);
        float top = 0;
        for (int i = 0; i < 120 && d->isJumping; ++i) {
            Frames(1);
            // Height is tracked through the flight because the drone is back near the floor when
            // it ends. It starts below 0.2, so a peak above 0.4 is a real rise.
            top = std::max(top, d->transform().position().y);
        }
        EXPECT_FALSE(d->isJumping) << "the flight ends";
        EXPECT_GT(top, 0.4f) << "it rose";
        EXPECT_GT(d->transform().position().z, zJump + 0.3f) << "it hopped ahead";
        // The next drone starts at the same place and would otherwise collide with this one.
        engine::Destroy(go);
        Frames(1);
    }
}

TEST_F(DroneControllerTest, TheJumpAndOperatorButtonsAreBoundWhileTheDroneListens) {
    PlayerEntity* e = SpawnLocalReady();
    ASSERT_NE(e, nullptr);
    // Away from the operator, so its first arc segment does not start inside the operator's body.
    DroneController* d = OwnDrone("drone", {3, 0.1f, 0});
    Seconds(2);  // past any switch cooldown
    d->SubscribeToInputs(d->input.get());
    d->input->droneJump.SetPressed(true);
    EXPECT_TRUE(d->isJumping) << "DroneJump jumps";
    // Lets the flight and the 3.5 s jump cooldown run out before the operator button is tried.
    Seconds(4);
    d->input->switchDroneToOperator.SetPressed(true);
    SettleSwitch();
    EXPECT_NE(dynamic_cast<OperatorController*>(ControllerHandler::currentController()), nullptr)
        << "SwitchDroneToOperator returns to the operator";

    d->UnSubscribeFromInputs(d->input.get());
    // Again longer than the cooldown, so that the missing binding is the only reason left for the
    // jump not to start.
    Seconds(4);
    d->input->droneJump.SetPressed(true);
    EXPECT_FALSE(d->isJumping) << "no longer bound";
    EXPECT_NE(engine::reflect::Find(typeid(DroneController))->FindMethod("MouseFreeRoam"), nullptr);
}

TEST_F(DroneControllerTest, TheDirectionCheckAlwaysWaitsAFrame) {
    log.Clear();
    // The callback sets the field before the drone wakes, so the wake-up check sees 0, reports it
    // and raises it to 1.
    DroneController* bare = MakeDrone<DroneController>("too eager", {3, 0.1f, 0}, [](DroneController* d) { d->framesToWaitBeforeDirCheck = 0; });
    EXPECT_EQ(bare->framesToWaitBeforeDirCheck, 1);
    EXPECT_EQ(log.CountSubstring("framesToWaitBeforeDirCheck 0 is below 1"), 1);

    DroneController* d = OwnDrone();
    // This value bypasses the wake-up correction. The check has to yield a frame even so, since a
    // repeating routine that never yields would hang the frame it runs in.
    d->framesToWaitBeforeDirCheck = -2;  // set after it woke: the check still yields
    Stick(d, {0, 1});
    Frames(3);
    d->currentSpeed = 2;
    log.Clear();
    Stick(d, {1, 0});
    Frames(1);
    EXPECT_EQ(d->currentSpeed, 0);
    EXPECT_EQ(log.CountSubstring("Reapplying acceleration due to Angle change of"), 1);
}

TEST_F(DroneControllerTest, AFlightWithoutACharacterControllerEnds) {
    for (bool thrown : {false, true}) {
        SCOPED_TRACE(thrown ? "thrown" : "jump");
        DroneController* d = OwnDrone(thrown ? "thrown" : "jumper");
        d->characterController = engine::Ref<engine::CharacterController>();
        // Dropping the last point leaves two targets. At speed 8, three frames cover about 0.4 of
        // the 1.3 units to the first, so the flight ends because the controller is gone and not by
        // arrival.
        if (thrown) d->DoThrow({{0, 1, 1}, {0, 1, 2}, {0, 0.1f, 3}}, 8);
        else d->Jump();
        Frames(3);
        EXPECT_FALSE(d->isJumping);
        EXPECT_FALSE(d->IsThrowing());
        engine::Destroy(&d->gameObject());
        Frames(1);
    }
}

}  // namespace
