// The operator's look, lean and aiming on the local operator, driven by injected input in
// virtual time: saved settings, the look step and its clamps, the camera smoothing and its
// stillness re-synchronisation, aiming and its sensitivities, the field of view from the arms
// animator's aim states, lean in both modes and the fortify transition.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/dynamic_settings.hpp"
#include "core/platform_handler.hpp"
#include "core/save_load_manager.hpp"
#include "core/services/hud_services.hpp"
#include "hud/input/input_controls.hpp"
#include "engine/animator.hpp"
#include "engine/input.hpp"
#include "engine/time.hpp"
#include "player/camera_bridge.hpp"
#include "player/movement_controller.hpp"
#include "player/player_world.hpp"
#include "held_item_helpers.hpp"

namespace {

using namespace player_world;
using engine::InputInjector;
using engine::KeyCode;
using engine::Vector3;

// Checks a local operator's movement controller against numbers worked out by hand. Spawn builds
// the scene and the tests then drive it through injected input, direct calls or direct field
// writes, stepping frames where a result needs time. Records saved before Spawn are read by the
// load inside it, while later ones take effect only after another LoadSavedData or the global load
// event. The mouse feeds a look step that sets the cached yaw and pitch, and the camera follows
// that pitch a frame later. This small controller supplies the animation state names that drive
// the field of view.
constexpr const char* kArmsController = R"({"layers": [{"name": "Base", "defaultState": "Idle", "states": [
    {"name": "Idle", "clip": {"length": 1, "loop": true}},
    {"name": "Aim In", "clip": {"length": 1}},
    {"name": "Aim Idle", "clip": {"length": 1, "loop": true}},
    {"name": "Aim Out", "clip": {"length": 1}}]}]})";

class MovementLookTest : public PlayerWorldTest {
protected:
    void SetUp() override {
        // The base fixture comes first because the later lines need its world. The log is cleared
        // last so that tests counting warnings or errors do not count those from setup.
        PlayerWorldTest::SetUp();
        PlatformHandler::SetPlatformType(PlatformType::PC);
        SaveLoadManager::instance();
        Frames(1);  // the save store's version check runs on its first frame
        PlayerMode::CurrentPlayerMode = PlayerModes::Playing;
        PlayerState::CurrentPlayerState = PlayerStates::Default;
        log.Clear();
    }
    void TearDown() override {
        // Mode and state are static and outlive a test, so they are put back here. One test leaves
        // the state at Vaulting and relies on this.
        PlayerMode::CurrentPlayerMode = PlayerModes::Spectator;
        PlayerState::CurrentPlayerState = PlayerStates::Default;
        PlayerWorldTest::TearDown();
    }

    static void Save(const std::string& key, const std::string& text) {
        // ASSERT_TRUE returns from this helper only: a failed save marks the test as failed, but
        // the calling test runs on.
        ASSERT_TRUE(SaveLoadManager::instance()->SaveData(key, text));
    }

    // The local operator in use here, with its input component, camera object, lean camera
    // and an arms animator with the aim states; settings are read again after `Save`s.
    void Spawn() {
        e = SpawnLocalReady();
        ASSERT_NE(e, nullptr);
        mc = e->movementController.get();
        ASSERT_NE(mc, nullptr);
        e->operatorNetwork->_currentlyUsed = true;
        // Selecting the operator as the current controllable mounts its controls.
        if (!e->input) {
            auto* in = e->gameObject().AddComponent<OperatorInputsComponent>();
            // The component stays off until e->input points to it. The shared SetEnabled(true)
            // below then switches on both a new component and one that was already there.
            in->SetEnabled(false);
            e->input = in;
        }
        e->input->SetEnabled(true);
        // Both cameras hang under the lean container, so its roll and sideways shift carry them
        // along.
        engine::Transform* container = mc->LeanContainer.get();
        ASSERT_NE(container, nullptr);
        if (!mc->cameraBridge) {
            engine::GameObject* camGo = engine::GameObject::Create("MainCamera");
            camGo->transform().SetParent(container, false);
            camGo->AddComponent<engine::Camera>();
            auto* vcam = camGo->AddComponent<engine::VirtualCamera>();
            auto* bridge = camGo->AddComponent<CameraBridge>();
            // lensFov() reads and writes through cm_VCam, so a bridge built here must have it set.
            bridge->cm_VCam = vcam;
            mc->cameraBridge = bridge;
        }
        if (!mc->LeanCamera) {
            engine::GameObject* leanCam = engine::GameObject::Create("LeanCamera");
            leanCam->transform().SetParent(container, false);
            mc->LeanCamera = &leanCam->transform();
        }
        engine::GameObject* armsGo = engine::GameObject::Create("ArmsAnimator");
        arms = armsGo->AddComponent<engine::Animator>();
        arms->SetController(engine::AnimatorController::FromText(kArmsController, "arms.animator.json"));
        e->playerAnimators[AnimatorType::ARMS_ANIMATOR] = arms;
        // Settings load after the cameras and animator exist. One frame then runs with them, and
        // the log is cleared so that tests see only their own messages.
        mc->LoadSavedData();
        Frames(1);
        log.Clear();
    }
    // Returns a reference, so a test can also push the lens to a chosen value and watch whether
    // the controller moves it.
    float& lensFov() { return mc->cameraBridge->cm_VCam->lens.fieldOfView; }
    float cameraPitch() const {
        // The signed form reads a slight upward pitch as -2 rather than 358, so it can be compared
        // directly with the cached pitch.
        return MovementController::GetSignedEulerAngles(e->camerasParent->localEulerAngles()).x;
    }
    // A mouse movement that turns the pitch by `degrees` (positive looks down) at the hip
    // sensitivity.
    void LookDown(float degrees) {
        // Inverts the look step, where pitch changes by -delta × sensitivity × fixed step. At
        // sensitivity 5 and a step of 0.02, 30 degrees needs a movement of -300. The sensitivity
        // is read at the time of the call.
        InputInjector::MouseMoveBy({0, -degrees / (mc->YmouseSensitivity * engine::Time::fixedDeltaTime())});
    }

    // These three pointers are null until Spawn sets them.
    PlayerEntity* e = nullptr;
    MovementController* mc = nullptr;
    engine::Animator* arms = nullptr;
};

// ---------------------------------------------------------------- saved settings

TEST_F(MovementLookTest, SavedSensitivityMissingEmptyOrWrongGivesTheDefaultAndUnreadableLogsOnce) {
    Spawn();
    struct Case {
        const char* text;  // nullptr: never saved
        float expected;
        int errors;
    };
    // An empty text, an empty object or a record without inputValue silently gives 5. Text that
    // does not parse, a value of the wrong type, or 1e39, which is beyond the float range, also
    // gives 5 but logs one error.
    for (const Case& c : {Case{nullptr, 5, 0}, Case{"", 5, 0}, Case{"{}", 5, 0}, Case{R"({"savedData":3})", 5, 0},
                          Case{R"({"inputValue":7.5})", 7.5f, 0}, Case{"not a record", 5, 1},
                          Case{R"({"inputValue":"fast"})", 5, 1}, Case{R"({"inputValue":1e39})", 5, 1}}) {
        SCOPED_TRACE(c.text ? c.text : "(none)");
        // Loading 2 first proves that a later 5 is a real return to the default and not a value
        // left from the previous case.
        Save("INPUTSENSITIVITY", R"({"inputValue":2})");
        mc->LoadSavedData();
        ASSERT_EQ(mc->lookAroundSensitivity, 2);
        if (c.text) Save("INPUTSENSITIVITY", c.text);
        // The record holding 2 still exists at this point, so the nullptr case replaces it with an
        // empty object.
        if (!c.text) SaveLoadManager::instance()->SaveData("INPUTSENSITIVITY", "{}");
        log.Clear();
        mc->LoadSavedData();
        EXPECT_FLOAT_EQ(mc->lookAroundSensitivity, c.expected);
        EXPECT_FLOAT_EQ(mc->XmouseSensitivity, c.expected);
        EXPECT_FLOAT_EQ(mc->YmouseSensitivity, c.expected);
        EXPECT_EQ(log.Count(engine::LogType::Error), c.errors);
        if (c.errors) {
            EXPECT_EQ(log.CountSubstring("INPUTSENSITIVITY"), 1);
        }
    }
}

TEST_F(MovementLookTest, SmoothingFactorsAndTheCameraStepWithStillnessResync) {
    Spawn();
    struct Case {
        const char* saved;  // nullptr: none
        float factor;
    };
    // A higher saved smoothness gives a smaller factor and so a slower camera. With nothing saved
    // the factor is 1, the same as for 1.01.
    for (const Case& c : {Case{"0", 2}, Case{"1.01", 1}, Case{"2.5", 0.01f}, Case{nullptr, 1}}) {
        SCOPED_TRACE(c.saved ? c.saved : "(none)");
        Save("TOUCHSMOOTHING", c.saved ? std::string(R"({"smoothnessValue":)") + c.saved + "}" : "{}");
        mc->LoadSavedData();
        EXPECT_NEAR(mc->cameraLerpSharpnessMult, c.factor, 1e-5f);
        // Look and camera both go back to 0, so each case starts its 30 degree turn from the same
        // pose.
        mc->SetYCachedRotation(0);
        mc->ForceCamYUpdate();
        Frames(2);

        LookDown(30);
        Frames(1);  // the look step at the frame's end
        EXPECT_NEAR(mc->yCachedRotation(), 30, 1e-3f);
        EXPECT_NEAR(cameraPitch(), 0, 1e-3f);
        Frames(1);  // the camera step: rate 15 × factor × frame time of the way
        // From 0 toward 30 degrees, factor 2 moves the camera 15 degrees in this frame, factor 1
        // moves it 7.5 and factor 0.01 only 0.075.
        const float expected = 30 * 15 * c.factor / 60.0f;
        EXPECT_NEAR(cameraPitch(), expected, 0.05f);
        // With factor 1 the look drops from 30 back to the camera's 7.5. The remaining 22.5
        // degrees are given up, so the view does not drift on after the mouse stops.
        Frames(1);  // the first still frame: the look takes the camera's pitch and stays
        EXPECT_NEAR(mc->yCachedRotation(), cameraPitch(), 1e-3f);
        EXPECT_NEAR(cameraPitch(), expected, 0.05f);
    }
}

TEST_F(MovementLookTest, NoSavedFieldOfViewGivesSixtyAndTheLensFollows) {
    // A controller that has loaded nothing holds 90 and 0. The 60 checked after Spawn therefore
    // comes from loading, not from the field's initial value.
    MovementController fresh;
    EXPECT_EQ(fresh.valueFOV, 90);
    EXPECT_EQ(fresh.cameraLerpSharpnessMult, 0);
    Spawn();
    EXPECT_EQ(mc->valueFOV, 60);
    lensFov() = 90;
    Frames(2);
    EXPECT_FLOAT_EQ(lensFov(), 60);
    ASSERT_TRUE(e->gunCamera);
    EXPECT_FLOAT_EQ(e->gunCamera->fieldOfView, 60);
}

TEST_F(MovementLookTest, SettingsAreReadAgainOnTheGlobalLoadEvent) {
    Spawn();
    EXPECT_FALSE(mc->adsLean);
    Save("ADSLean", R"({"savedData":true})");
    Save("FOV", R"({"savedData":75})");
    Save("AIMDOWNSIGHTSENSITIVITY", R"({"inputValue":1.5})");
    // Saving alone does not touch a running controller; this event makes it read the records
    // again.
    GlobalTriggerLoadEvent().Invoke();
    EXPECT_TRUE(mc->adsLean);
    EXPECT_EQ(mc->valueFOV, 75);
    EXPECT_EQ(mc->adsLookAroundSensitivity, 1.5f);
    // A missing record leaves the lean settings as they are.
    Save("ADSLean", "{}");
    GlobalTriggerLoadEvent().Invoke();
    EXPECT_TRUE(mc->adsLean);
}

// ---------------------------------------------------------------- look step and clamps

TEST_F(MovementLookTest, TheLookStepUsesTheFixedStepAndClampsAtSeventyFive) {
    Spawn();
    // skipUpdate is the gate for one look step. DefaultRotation closes it again, which is why each
    // further step in this test has to reopen it first.
    mc->skipUpdate = false;
    mc->DefaultRotation({2, 0});
    // A delta of 2 at the default sensitivity 5 turns the yaw by 2 × 5 × 0.02 = 0.2 degrees,
    // whatever the frame time is.
    EXPECT_FLOAT_EQ(mc->xCachedRotation - mc->transform().localEulerAngles().y, 2 * 5 * 0.02f);
    // One look step per camera step.
    const float yaw = mc->xCachedRotation;
    mc->DefaultRotation({2, 0});
    EXPECT_EQ(mc->xCachedRotation, yaw);
    mc->skipUpdate = false;
    // The vertical axis is inverted: this delta asks for +10000 degrees, looking down, and stops
    // at 75.
    mc->DefaultRotation({0, -100000});
    EXPECT_EQ(mc->yCachedRotation(), 75);
    mc->skipUpdate = false;
    mc->DefaultRotation({0, 100000});
    EXPECT_EQ(mc->yCachedRotation(), -75);
    // A delta that is not finite is ignored with one warning.
    mc->skipUpdate = false;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    mc->DefaultRotation({nan, 0});
    // Two bad deltas in a row, one on each axis, must leave only one warning between them and keep
    // the pitch of the previous step.
    mc->DefaultRotation({0, std::numeric_limits<float>::infinity()});
    EXPECT_EQ(mc->yCachedRotation(), -75);
    EXPECT_TRUE(std::isfinite(mc->xCachedRotation));
    EXPECT_EQ(log.Count(engine::LogType::Warning), 1);
}

TEST_F(MovementLookTest, RecoilImpulsesAddToTheLookBeforeTheClamp) {
    Spawn();
    held_item_helpers::HoldGun(*e->weaponController, 6);
    // Impulses are plain degrees, not scaled by sensitivity or time step: with a zero mouse delta
    // the pitch becomes -2 and the yaw grows by 1.
    e->impulseY = -2;
    e->impulseX = 1;
    e->bulletSpreadOffset = 0.5f;
    const float yaw = mc->xCachedRotation;
    mc->skipUpdate = false;
    mc->DefaultRotation({0, 0});
    EXPECT_FLOAT_EQ(mc->yCachedRotation(), -2);
    EXPECT_FLOAT_EQ(mc->xCachedRotation, yaw + 1);
    // The 6 given to HoldGun acts as a recovery rate per second: one frame of 1/60 s takes 0.1
    // off, leaving 0.4.
    EXPECT_NEAR(e->bulletSpreadOffset, 0.5f - 6 * engine::Time::deltaTime(), 1e-5f);
    mc->SetStartToRecoil();
    EXPECT_FLOAT_EQ(mc->impulsedYCache, -2);
}

TEST_F(MovementLookTest, ProneNarrowsThePitchToThirtyFiveAtHalfADegreePerFrameAndStandRestoresIt) {
    Spawn();
    mc->SetStanceState(StanceState::Prone);
    Frames(1);
    EXPECT_FLOAT_EQ(mc->yMinClamp, -0.5f);
    EXPECT_FLOAT_EQ(mc->yMaxClamp, -0.5f);
    // The clamps are offsets added to 75. After 80 frames in all they reach -80 × 0.5 = -40, so
    // the pitch may go 75 - 40 = 35 degrees either way. The ten extra frames below show that they
    // stop there.
    Frames(79);
    EXPECT_FLOAT_EQ(mc->yMinClamp, -40);
    Frames(10);
    EXPECT_FLOAT_EQ(mc->yMinClamp, -40);
    EXPECT_FLOAT_EQ(mc->yMaxClamp, -40);
    LookDown(200);
    Frames(1);
    EXPECT_FLOAT_EQ(mc->yCachedRotation(), 35);
    Frames(2);
    LookDown(-400);
    Frames(1);
    EXPECT_FLOAT_EQ(mc->yCachedRotation(), -35);

    // Standing: the upper limit widens by 1 a frame, the lower by 0.5.
    mc->SetStanceState(StanceState::Stand);
    Frames(1);
    EXPECT_FLOAT_EQ(mc->yMaxClamp, -39);
    EXPECT_FLOAT_EQ(mc->yMinClamp, -39.5f);
    // After 40 standing frames the upper offset has recovered all 40, while the lower one has
    // recovered 20 and stands at -20.
    Frames(39);
    EXPECT_FLOAT_EQ(mc->yMaxClamp, 0);
    EXPECT_FLOAT_EQ(mc->yMinClamp, -20);
    // Crouch restores the upper limit at once and leaves the lower one.
    mc->SetStanceState(StanceState::Crouch);
    Frames(1);
    EXPECT_FLOAT_EQ(mc->yMaxClamp, 0);
    // Crouching halts the lower offset where standing had brought it, so looking up still ends at
    // -(75 - 20) = -55 degrees.
    EXPECT_FLOAT_EQ(mc->yMinClamp, -20);
    EXPECT_LE(std::abs(cameraPitch()), 75.01f);
}

// ---------------------------------------------------------------- aiming

TEST_F(MovementLookTest, AimIsRefusedWhileReloadingAndReleasingRestoresTheHipSensitivity) {
    // Saved before Spawn so that its load picks them up. Two different values show which
    // sensitivity is in force.
    Save("INPUTSENSITIVITY", R"({"inputValue":7})");
    Save("AIMDOWNSIGHTSENSITIVITY", R"({"inputValue":2})");
    Spawn();
    // The aim control toggles (a tap presses it, the next releases it).
    auto tap = [this] {
        InputInjector::MouseButtonDown(1);
        // The button stays down for a whole frame so that the press is seen before the release.
        Frames(1);
        InputInjector::MouseButtonUp(1);
        Frames(2);
    };
    quelmark::Weapon* gun = held_item_helpers::HoldGun(*e->weaponController);
    gun->isReloading = true;
    tap();
    // The toggle control itself goes on although the aim is refused. A second tap must therefore
    // switch it off before the next attempt can count as a press.
    EXPECT_TRUE(e->input->ads.isPressed());
    EXPECT_FALSE(mc->adsControl());
    EXPECT_EQ(mc->XmouseSensitivity, 7);
    tap();
    EXPECT_FALSE(mc->adsControl());

    gun->isReloading = false;
    tap();
    EXPECT_TRUE(mc->adsControl());
    EXPECT_EQ(mc->XmouseSensitivity, 2);
    EXPECT_EQ(mc->YmouseSensitivity, 2);
    tap();
    EXPECT_FALSE(e->input->ads.isPressed());
    EXPECT_FALSE(mc->adsControl());
    EXPECT_EQ(mc->XmouseSensitivity, 7);

    // ToggleADS, step by step: forced aim refused while reloading; while aiming, a reload or
    // an unforced call stops it; unforced while not aiming starts it.
    struct Step {
        bool reloading, force, aimingAfter;
    };
    int n = 0;
    // The steps share one aiming state, so their order matters. It starts off, and each row begins
    // from the aimingAfter of the row before: the third shows that a forced call keeps an aim
    // going, and the fourth that a reload ends it.
    for (const Step& st : {Step{true, true, false}, Step{false, true, true}, Step{false, true, true},
                           Step{true, true, false}, Step{false, false, true}, Step{false, false, false}}) {
        SCOPED_TRACE(n++);
        gun->isReloading = st.reloading;
        mc->ToggleADS(st.force);
        EXPECT_EQ(mc->adsControl(), st.aimingAfter);
    }
    // The last step left the aim off, so this forced call would start it if vaulting did not
    // refuse.
    PlayerState::CurrentPlayerState = PlayerStates::Vaulting;
    mc->ToggleADS(true);
    EXPECT_FALSE(mc->adsControl());
}

TEST_F(MovementLookTest, AimSensitivityUsesTheSightModifiers) {
    Spawn();
    mc->ToggleADS(true);
    mc->XmouseAdsModifier = 0.5f;
    mc->YmouseAdsModifier = 2;
    const float yaw = mc->xCachedRotation;
    mc->skipUpdate = false;
    mc->DefaultRotation({1, -1});
    // mouseX and mouseY hold the delta after sensitivity and sight modifier but before the time
    // step: 1 × 5 × 0.5 = 2.5 and -1 × 5 × 2 = -10. The fixed step then turns these into 0.05
    // degrees of yaw and 0.2 of pitch.
    EXPECT_FLOAT_EQ(e->mouseX, 0.5f * 5);
    EXPECT_FLOAT_EQ(e->mouseY, -5 * 2);
    EXPECT_FLOAT_EQ(mc->xCachedRotation, yaw + 2.5f * 0.02f);
    EXPECT_FLOAT_EQ(mc->yCachedRotation(), 10 * 0.02f);
}

// ---------------------------------------------------------------- field of view

TEST_F(MovementLookTest, AimInZoomsTowardSixtyMinusTheReductionAndAimOutReturns) {
    Save("FOV", R"({"savedData":80})");
    Spawn();
    // The reduction is taken from 60 and not from the saved 80, so the aimed lens ends at 60 - 20
    // = 40.
    mc->mainAdsFOV = 20;
    Frames(20);
    EXPECT_FLOAT_EQ(lensFov(), 80);
    // The animator state is played directly, without ToggleADS: the zoom follows the arms
    // animation, not the aim control.
    arms->Play("Aim In", 0, 0);
    Frames(10);
    EXPECT_LT(lensFov(), 80);
    EXPECT_GT(lensFov(), 40);
    // The clip lasts 1 s, or 60 frames, and 80 have now run. The sight and scope flags below are
    // checked once it has finished.
    Frames(70);  // past the clip's end
    EXPECT_NEAR(lensFov(), 40, 1e-3f);
    EXPECT_TRUE(mc->toggleADSSight());
    EXPECT_TRUE(e->weaponController->scopeEffect);
    EXPECT_NEAR(e->gunCamera->fieldOfView, 40, 1e-3f);

    arms->Play("Aim Out", 0, 0);
    Frames(80);
    EXPECT_NEAR(lensFov(), 80, 1e-3f);
    EXPECT_FALSE(mc->toggleADSSight());
    EXPECT_FALSE(e->weaponController->scopeEffect);

    // In Aim Idle without aiming the lens stays; while items switch it eases back.
    arms->Play("Aim Idle", 0, 0);
    Frames(2);
    lensFov() = 50;
    Frames(3);
    EXPECT_FLOAT_EQ(lensFov(), 50);
    held_item_helpers::SetSwitching(*e->weaponController, true);
    Frames(1);
    // One frame covers (1/60) / 0.3, about 0.056, of the 30 degrees back to 80, so the lens reads
    // about 51.67.
    EXPECT_NEAR(lensFov(), 50 + 30 * (1.0f / 60 / 0.3f), 1e-3f);

    mc->cachedCameraBridgeFov = 77;
    // The cached bridge value decides the result: 77 brings back the saved 80, while 30 gives 60.
    mc->ResetFOV();
    EXPECT_FLOAT_EQ(lensFov(), 80);
    mc->cachedCameraBridgeFov = 30;
    mc->ResetFOV();
    EXPECT_FLOAT_EQ(lensFov(), 60);
}

// ---------------------------------------------------------------- lean

TEST_F(MovementLookTest, LeanHoldPressLeansReleaseEndsAndCancelsAim) {
    Save("ADSLeanCancel", R"({"savedData":true})");
    Spawn();
    ASSERT_TRUE(mc->LeanHold);
    mc->ToggleADS(true);
    InputInjector::KeyDown(KeyCode::E);
    // The roll eases in over several frames, so half a second passes before its size is checked.
    // Leaning right is selector 1, with a negative roll and a positive x shift.
    Frames(30);
    EXPECT_EQ(mc->_leanSelector, 1);
    EXPECT_TRUE(mc->IsLeaning());
    EXPECT_EQ(mc->operatorNetwork->leanSelector, 1);
    EXPECT_EQ(mc->operatorNetwork->leanControl, 1);
    EXPECT_TRUE(mc->adsControl());
    const float roll = MovementController::GetSignedEulerAngles(mc->LeanContainer->localEulerAngles()).z;
    EXPECT_LT(roll, -5);
    EXPECT_GT(roll, -15);
    EXPECT_GT(mc->LeanContainer->localPosition().x, 0);
    EXPECT_LT(MovementController::GetSignedEulerAngles(mc->LeanCamera->localEulerAngles()).z, -1);

    InputInjector::KeyUp(KeyCode::E);
    Frames(2);
    EXPECT_EQ(mc->_leanSelector, 0);
    // The aim lasted through the whole lean and ends with the key's release, because ADSLeanCancel
    // was saved as true.
    EXPECT_FALSE(mc->adsControl());
    Frames(200);
    EXPECT_NEAR(MovementController::GetSignedEulerAngles(mc->LeanContainer->localEulerAngles()).z, 0, 0.05f);

    // With adsLean a new lean aims.
    mc->adsLean = true;
    InputInjector::KeyDown(KeyCode::Q);
    Frames(2);
    EXPECT_EQ(mc->_leanSelector, -1);
    EXPECT_TRUE(mc->adsControl());
    InputInjector::KeyUp(KeyCode::Q);
    Frames(2);

    // A lean while vaulting is dropped at once.
    mc->isVaulting = true;
    InputInjector::KeyDown(KeyCode::E);
    Frames(2);
    EXPECT_EQ(mc->_leanSelector, 0);
    InputInjector::KeyUp(KeyCode::E);
    // The release is processed while isVaulting is still set, so the key cannot start a lean once
    // the flag is cleared.
    Frames(1);
    mc->isVaulting = false;

    mc->_leanSelector = 1;
    // No frame runs between this call and the checks: the container must be back at exactly
    // identity at once instead of easing there.
    mc->CancelLean(true);
    EXPECT_EQ(mc->_leanSelector, 0);
    EXPECT_FALSE(mc->_leanHoldLock);
    EXPECT_EQ(mc->LeanContainer->localRotation(), engine::Quaternion::identity());
}

TEST_F(MovementLookTest, WithoutLeanHoldTheSelectorIsTheControlEveryFrame) {
    Save("ADSLeanCancel", R"({"savedData":true})");
    Spawn();
    // L switches LeanHold off, after which the selector simply follows the keys. ADSLeanCancel is
    // saved as true, as in the hold test, so only the mode differs.
    InputInjector::KeyPress(KeyCode::L);
    Frames(1);
    EXPECT_FALSE(mc->LeanHold);
    mc->ToggleADS(true);
    InputInjector::KeyDown(KeyCode::Q);
    Frames(2);
    EXPECT_EQ(mc->_leanSelector, -1);
    InputInjector::KeyUp(KeyCode::Q);
    Frames(2);
    EXPECT_EQ(mc->_leanSelector, 0);
    EXPECT_TRUE(mc->adsControl());  // the lean-end rule belongs to hold mode
    EXPECT_EQ(mc->operatorNetwork->leanControl, 0);
}

// ---------------------------------------------------------------- fortify transition

TEST_F(MovementLookTest, TheFortifyTransitionFreezesMovesAndEnds) {
    Spawn();
    // Without a zone the call is refused and returns false.
    EXPECT_FALSE(mc->FortifyTransition(nullptr));
    engine::GameObject* zone = engine::GameObject::Create("Zone");
    engine::GameObject* look = engine::GameObject::Create("Look");
    look->transform().SetPosition({0, 0, 10});
    mc->fortifyCameraLookTransform = &look->transform();
    mc->fortifyTransitionEndPoint = mc->transform().position() + Vector3{1, 0, 0};
    mc->fortifyTransitionCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
    ASSERT_TRUE(mc->FortifyTransition(&zone->transform()));
    EXPECT_TRUE(mc->_frozen());
    // A second call during a running transition is refused as well.
    EXPECT_FALSE(mc->FortifyTransition(&zone->transform()));
    Frames(30);
    EXPECT_FALSE(mc->isFortifyTransitioning);
    // The transition must finish within 30 frames, half a second, and reset its timer; the next
    // call below is then accepted.
    EXPECT_EQ(mc->fortifyTransitionTimer, 0);

    // An authored length of 0 ends at once, with nothing turning into NaN.
    mc->fortifyTransitionTime = 0;
    ASSERT_TRUE(mc->FortifyTransition(&zone->transform()));
    Frames(2);
    EXPECT_FALSE(mc->isFortifyTransitioning);
    EXPECT_TRUE(std::isfinite(mc->transform().position().x));
}

}  // namespace
