/*
 * Runs the death camera from the moment of a kill to its closing, then checks how player entities
 * handle death around it. The first tests build a camera by hand with known offsets and curves and
 * call RunDeathCam directly, so positions, zoom and fade times can be worked out on paper. Time
 * advances in fixed steps of 0.02 s, which turns frame counts into exact seconds. The later tests
 * go through spawned local and remote players instead, and check the switch to the pooled camera,
 * the fate of the body and the handling of placed gadgets.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/services/frontend_fx_services.hpp"
#include "core/services/player_character_services.hpp"
#include "engine/camera.hpp"
#include "engine/physics.hpp"
#include "engine/time.hpp"
#include "player/death_camera.hpp"
#include "player/health_component.hpp"
#include "player/player_world.hpp"
#include "support/recording_screen_fades.hpp"

namespace {

using namespace player_world;

constexpr double kStep = 0.02;  // one physics step per frame

// Builds a curve from pairs of time and value; the last key's time is the length the camera works
// with.
engine::AnimationCurve Curve(std::vector<engine::Keyframe> keys) {
    engine::AnimationCurve c;
    c.keys = std::move(keys);
    return c;
}

class DeathCameraTest : public PlayerWorldTest {
protected:
    // The base class makes the match, so it runs first. A respawn time of 5 s with the camera's
    // 0.5 s fade puts the start of the fade at 3 s.
    void SetUp() override {
        PlayerWorldTest::SetUp();
        match->settings = std::make_shared<MatchSettings>();
        match->settings->respawnTime = 5;
        match->matchState = MatchState::GamePhase;
    }

    // A death camera made here (not from the pool), with the offsets of the table below.
    BasicDeathCamLogic* MakeCamera() {
        auto* go = engine::GameObject::Create("death camera");
        // Kept inactive until every field and the child camera are in place, so that activation
        // finds a complete setup.
        go->SetActive(false);
        auto* cam = go->AddComponent<BasicDeathCamLogic>();
        auto* lens = engine::GameObject::Create("lens");
        lens->transform().SetParent(&go->transform());
        lens->AddComponent<engine::Camera>();
        cam->selfCameraOffset = {0, 2, 0};
        cam->offenderCameraOffset = {0, 1.5f, 0};
        cam->cameraLookAtHeightOffset = {0, 1, 0};
        cam->forwardMultiplied = 2;
        // The field of view goes from 90 at the start to 40 after 10 s.
        cam->fovLerp = Curve({{0, 90}, {10, 40}});
        cam->lerpSpeedMultiplied = 1;
        // The fade takes 0.5 s, the length from which its starting time is derived.
        cam->fadeInCurve = Curve({{0, 0}, {0.5f, 1}});
        go->SetActive(true);
        return cam;
    }
    engine::GameObject* Body(engine::Vector3 at) {
        auto* go = engine::GameObject::Create("body");
        go->transform().SetPosition(at);
        return go;
    }
    // The camera sits on a child object, so its pose is read there and not from the logic's own
    // transform. Needs a view whose activeCamera is not null.
    static engine::Transform& Lens(BasicDeathCamLogic& cam) { return cam.activeCamera()->transform(); }
    static void ExpectNear(engine::Vector3 a, engine::Vector3 b, float eps = 1e-3f) {
        EXPECT_NEAR(a.x, b.x, eps);
        EXPECT_NEAR(a.y, b.y, eps);
        EXPECT_NEAR(a.z, b.z, eps);
    }
};

// The camera goes two units from the body, directly away from the killer, and is raised by the
// offset. With the killer at (0, 0, -10), away is +z, which gives (0, 1.5, 2), looking at the
// killer's position raised by 1, (0, 1, -10). A killer at the body's own position gives no
// direction; that is the suicide case, with its own offset and the body itself as the target.
TEST_F(DeathCameraTest, TheCameraSitsBehindTheBodyAwayFromTheKillerAndLooksBack) {
    struct Case {
        const char* name;
        engine::Vector3 killer;
        engine::Vector3 position;
        engine::Vector3 lookAt;
    };
    const Case cases[] = {
        {"a suicide looks at the body from the self offset", {0, 0, 0}, {0, 2, 2}, {0, 0, 0}},
        {"a killer behind", {0, 0, -10}, {0, 1.5f, 2}, {0, 1, -10}},
        {"a killer to the right", {5, 0, 0}, {-2, 1.5f, 0}, {5, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BasicDeathCamLogic* cam = MakeCamera();
        cam->RunDeathCam(*Body({0, 0, 0}), c.killer);
        ExpectNear(Lens(*cam).position(), c.position);
        ExpectNear(Lens(*cam).forward(), (c.lookAt - c.position).normalized());
        EXPECT_TRUE(cam->zoom().running());
        // No frame has run since RunDeathCam, so the zoom takes its first step of 0.02 s inside
        // that call.
        EXPECT_FLOAT_EQ(cam->activeCamera()->fieldOfView, cam->fovLerp.Evaluate(0.02f)) << "the zoom's first step";
    }
}

// Unobstructed, the camera would stand at z 2, beyond the wall. The wall is 0.2 thick around z
// 1.5, so its near face is at 1.4, and the camera ends at 1.4 - 0.3 = 1.1 with its height
// unchanged.
TEST_F(DeathCameraTest, AWallBehindTheBodyPullsTheCameraIn) {
    auto* wall = engine::GameObject::Create("wall");
    wall->transform().SetPosition({0, 1.5f, 1.5f});
    wall->AddComponent<engine::BoxCollider>()->SetSize({10, 10, 0.2f});
    Frames(1);
    BasicDeathCamLogic* cam = MakeCamera();
    cam->collisionLayer = engine::Physics::DefaultRaycastLayers;
    cam->RunDeathCam(*Body({0, 0, 0}), {0, 0, -10});
    // The cast's contact on the wall's near face (z 1.4), then 0.3 back along its normal.
    EXPECT_NEAR(Lens(*cam).position().z, 1.1f, 0.02f);
    EXPECT_NEAR(Lens(*cam).position().y, 1.5f, 0.02f);

    cam->collisionLayer = 0;  // a mask that misses the wall keeps the full distance
    // The same camera can be run again: the pose is worked out afresh, and nothing of the
    // shortened distance is kept.
    cam->RunDeathCam(*Body({0, 0, 0}), {0, 0, -10});
    EXPECT_NEAR(Lens(*cam).position().z, 2.0f, 1e-3f);
}

// The start is the respawn time less four times the fade's length: 5 - 4 * 0.5 = 3 s. The frame
// counts below stop just before and just after that moment.
TEST_F(DeathCameraTest, TheFadeStartsFourFadeLengthsBeforeTheRespawnAndClosesTheCamera) {
    testing_support::RecordingScreenFades* fades = testing_support::RecordingScreenFades::instance();
    BasicDeathCamLogic* cam = MakeCamera();
    // A reference that can be tested for life, so the end of the test can tell a camera that was
    // switched off from one that was destroyed.
    engine::Ref<BasicDeathCamLogic> ref(cam);
    EXPECT_FLOAT_EQ(BasicDeathCamLogic::FadeStart(5, cam->fadeInCurve), 3.0f);
    cam->RunDeathCam(*Body({0, 0, 0}), {0, 0, -10});
    // Set after the camera has started, so the check below shows that the running camera puts the
    // scale back, not merely that it starts at 1.
    engine::Time::SetTimeScale(0.3f);  // the camera runs at time scale 1

    Frames(50, kStep);  // 1 s
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_NEAR(cam->activeCamera()->fieldOfView, cam->fovLerp.Evaluate(cam->elapsed()), 1e-3f);
    EXPECT_LT(cam->activeCamera()->fieldOfView, 90.0f) << "zooming";
    // 50 + 98 frames of 0.02 s make 2.96 s, still short of 3.
    Frames(98, kStep);  // 2.96 s
    EXPECT_FALSE(cam->fading());
    EXPECT_TRUE(fades->screenFades().empty());
    // Four more frames give 3.04 s, so the fade has begun but is far from complete.
    Frames(4, kStep);  // 3.04 s
    EXPECT_TRUE(cam->fading());
    ASSERT_EQ(fades->screenFades().size(), 1u);
    EXPECT_TRUE(fades->screenFades()[0].toBlack);
    EXPECT_TRUE(cam->gameObject().activeSelf()) << "open until the fade completes";
    // Another 0.8 s, longer than the 0.5 s the fade needs.
    Frames(40, kStep);
    ASSERT_TRUE(ref);
    EXPECT_FALSE(ref->gameObject().activeSelf()) << "the completed fade closes the camera";
}

// Respawning must end the camera at once, without waiting for the fade. The last key at 5 s makes
// the fade 5 s long, so it starts at 21 - 4 * 5 = 1 s and would run until 6 s. The 60 frames stop
// at 1.2 s, inside it.
TEST_F(DeathCameraTest, TheLocalPlayersRespawnClosesTheCameraInTheMiddleOfTheFade) {
    testing_support::RecordingScreenFades::instance();
    BasicDeathCamLogic* cam = MakeCamera();
    cam->fadeInCurve = Curve({{0, 0}, {0.5f, 1}, {5, 1}});  // a long fade
    match->settings->respawnTime = 21;
    cam->RunDeathCam(*Body({0, 0, 0}), {0, 0, -10});
    Frames(60, kStep);
    ASSERT_TRUE(cam->fading());
    // No frame runs between this and the final check, so it is the closing itself that has to
    // restore the scale.
    engine::Time::SetTimeScale(0.5f);
    ASSERT_TRUE(SpawnLocal());
    EXPECT_FALSE(cam->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
}

// Without a match, or a match without settings, the camera zooms as in a match without
// respawn until something closes it.
TEST_F(DeathCameraTest, WithoutAMatchOrItsSettingsTheCameraZoomsUntilClosed) {
    testing_support::RecordingScreenFades* fades = testing_support::RecordingScreenFades::instance();
    // The cases run in this order on one fixture and are not undone in between. Removing the match
    // comes last because nothing puts it back.
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c == 0 ? "no match settings" : c == 1 ? "respawn 0" : "no match");
        if (c == 0) match->settings = nullptr;
        // Zero means no respawn. Put through the usual sum it would give 0 - 4 * 0.5 = -2 s and
        // start a fade at once, so it has to be treated apart.
        if (c == 1) match->settings = std::make_shared<MatchSettings>(), match->settings->respawnTime = 0;
        if (c == 2) net->SetCurrentMatch(nullptr);
        BasicDeathCamLogic* cam = MakeCamera();
        cam->RunDeathCam(*Body({0, 0, 0}), {0, 0, -10});
        // 500 frames of 0.02 s reach 10 s, the last key of the zoom curve, where the value is 40.
        Frames(500, kStep);  // 10 s
        EXPECT_FALSE(cam->fading());
        EXPECT_TRUE(cam->gameObject().activeSelf());
        EXPECT_NEAR(cam->elapsed(), 10.0f, 0.05f);
        EXPECT_NEAR(cam->activeCamera()->fieldOfView, 40.0f, 0.5f) << "the zoom went on to the curve's end";
        // With no respawn to wait for, this event is what closes the camera, and it does so within
        // the call.
        OnDisableDeathCam().Invoke();
        EXPECT_FALSE(cam->gameObject().activeSelf());
    }
    // Checked after the loop, so it covers all three cases together.
    EXPECT_TRUE(fades->screenFades().empty());
}

// Goes the whole way from a death in the health component to the selected camera. The switch takes
// some frames, so the test waits for it instead of assuming a number.
TEST_F(DeathCameraTest, TheLocalPlayersDeathSwitchesToThePooledDeathCameraFacingTheKiller) {
    ControllerHandler::instance();
    testing_support::RecordingScreenFades::instance();
    PlayerEntity* e = SpawnLocalReady();
    // The arms must exist beforehand, or finding them gone at the end would prove nothing.
    ASSERT_TRUE(e && e->playerArmsEntity());
    e->transform().SetPosition({0, 0, 0});
    const engine::Vector3 killer{0, 0, 12};
    e->GetComponent<HealthComponent>()->HandleDeath(killer);
    std::vector<BasicDeathCamLogic*> cams;
    for (int i = 0; i < 120 && cams.empty(); ++i) {
        Frames(1);
        // Other cameras of this type may exist without being in use, so a running zoom is what
        // marks the one showing this death.
        for (BasicDeathCamLogic* c : engine::FindObjectsOfType<BasicDeathCamLogic>(false))
            if (c->zoom().running()) cams.push_back(c);
    }
    ASSERT_EQ(cams.size(), 1u) << testing::PrintToString(log.messages());
    BasicDeathCamLogic* cam = cams[0];
    EXPECT_EQ(ControllerHandler::currentController(), cam);
    engine::Transform& lens = cam->activeCamera()->transform();
    // The killer stands at z 12 and the body at 0, so away from the killer means a negative z.
    EXPECT_LT(lens.position().z, 0.0f) << "on the far side of the body from the killer";
    // A dot product above 0.9 allows about 26 degrees off the z axis, which leaves room for the
    // height offsets.
    EXPECT_GT(engine::Vector3::Dot(lens.forward(), engine::Vector3{0, 0, 1}), 0.9f) << "looking back toward the killer";
    EXPECT_FALSE(e->gameObject().activeSelf()) << "the view is disabled";
    EXPECT_FALSE(e->isAlive);
    EXPECT_FALSE(e->playerArmsEntity()) << "the local player's death releases the arms";
}

// The body stays active for the ragdoll in the game phase, but is switched off when the round has
// already ended. A new remote player is spawned for each state, as a death cannot be repeated on
// the same one.
TEST_F(DeathCameraTest, ADeathAtTheRoundsEndHidesTheBodyAndAnyOtherDeathRagdollsIt) {
    for (MatchState state : {MatchState::RoundEndedPhase, MatchState::GamePhase}) {
        SCOPED_TRACE(static_cast<int>(state));
        match->matchState = state;
        PlayerEntity* copy = SpawnRemoteReady();
        ASSERT_TRUE(copy && copy->playerModelEntity);
        // Taken before the death, so the check does not depend on the entity still holding its
        // body afterwards.
        engine::Ref<PlayerModelEntity> body(copy->playerModelEntity.get());
        copy->OnDeath();
        EXPECT_FALSE(copy->isAlive);
        EXPECT_EQ(body->gameObject().activeSelf(), state != MatchState::RoundEndedPhase);
    }
}

// The emptied gadget list is the visible sign that the items' death handling ran. For a bot this
// copy runs it; for a remote player's copy the list must stay untouched.
TEST_F(DeathCameraTest, ARemoteBotsDeathRunsItsItemsDeathHandlingAndARemotePlayersDoesNot) {
    for (bool bot : {true, false}) {
        SCOPED_TRACE(bot ? "bot" : "player");
        PlayerEntity* copy = SpawnRemoteReady();
        ASSERT_TRUE(copy);
        copy->isAI = bot;
        // One null entry is enough to tell a cleared list from an untouched one, and it also means
        // that the handling has to cope with an entry that is null.
        copy->weaponController->placedUseableGadgets.emplace_back(nullptr);
        copy->OnDeath();
        EXPECT_EQ(copy->weaponController->placedUseableGadgets.empty(), bot);
    }
}

}  // namespace
