// The security camera: who may select it, the claimed look within its limits with its sounds,
// the zoom, the two-angle stream and the watcher following it, the saved sensitivity, the
// destruction (once, with the hand-over and the HUD button) and the despawn.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/platform_handler.hpp"
#include "core/save_load_manager.hpp"
#include "core/audio/animation_event_audio_proxy.hpp"
#include "core/services/frontend_fx_services.hpp"
#include "core/services/hud_services.hpp"
#include "engine/camera.hpp"
#include "engine/prefab.hpp"
#include "engine/time.hpp"
#include "net/replication/sync_values.hpp"
#include "player/controller_handler.hpp"
#include "player/player_world.hpp"
#include "player/scene_camera_controller.hpp"
#include "player/security_camera_controller.hpp"
#include "support/recording_gameplay_ui.hpp"
#include "support/recording_screen_fades.hpp"

namespace {

using namespace player_world;
using RQ = GameServerClientRequestTags;

// The world's network as an online client sees it: a view that is neither this client's nor
// the master's refuses writes of its synchronised values.
class OnlineNetwork : public IReplicationNetwork {
public:
    // The wrapped network is only pointed to, not owned, so it has to outlive this object.
    explicit OnlineNetwork(IReplicationNetwork* inner) : inner_(inner) {}
    bool SendGameRecord(uint16_t tag, RecordPtr record, bool reliable, bool cache, int32_t ownerId) override {
        return inner_->SendGameRecord(tag, std::move(record), reliable, cache, ownerId);
    }
    // The one answer that differs from the wrapped network. Everything else is passed on, so an
    // accepted write would still reach the recording server and be counted.
    bool isOfflineMatch() const override { return false; }
    const Match* currentMatch() const override { return inner_->currentMatch(); }
    MatchPlayerPtr localMatchPlayer() const override { return inner_->localMatchPlayer(); }

private:
    IReplicationNetwork* inner_;
};

class SecurityCameraTest : public PlayerWorldTest {
protected:
    void SetUp() override {
        // The base fixture has to run first: it creates the match, the recording audio and the
        // item catalogue that the lines below use.
        PlayerWorldTest::SetUp();
        ASSERT_TRUE(audio->LoadBank()) << "the camera's sounds";
        // The base fixture makes the local player an attacker, and attackers cannot select
        // cameras.
        match->players[0]->SetSide(PlayerSide::Defender);
        registry = ControllerHandler::instance();
        fades = testing_support::RecordingScreenFades::instance();
        hud = engine::GameObject::Create("hud")->AddComponent<RecordingGameplayUIManager>();
        // The scene camera is the last place a view can be handed to, so it has to exist in each
        // test. It gets its lens before the controller is added.
        auto* go = engine::GameObject::Create("SceneCamera");
        go->AddComponent<engine::Camera>();
        sceneCam = go->AddComponent<SceneCameraController>();
        // The listener captures the fixture, so TearDown has to remove it before the fixture goes
        // away.
        destroyedListener = quelmark::CCTVDestroyed::Listener([this](ISecurityCamera* const& c) { destroyed.push_back(c); });
        quelmark::CCTVDestroyed::AddGlobalListener(destroyedListener);
        // Drops what the setup logged, so the tests count their own messages only.
        log.Clear();
    }
    void TearDown() override {
        // Removed before the base teardown, so cameras that are torn down there can no longer
        // write into the destroyed list.
        quelmark::CCTVDestroyed::RemoveGlobalListener(destroyedListener);
        PlayerWorldTest::TearDown();
    }

    // A map camera from the authored prefab, spawned as a server object.
    SecurityCameraController* MakeCamera(const std::string& name, bool destroyedAtSpawn = false) {
        // Returns null with a failed expectation if the prefab cannot be made, which is why the
        // callers assert the result before they use it.
        engine::GameObject* go = engine::Instantiate(std::string("prefabs/match/cctv"));
        EXPECT_TRUE(go);
        if (!go) return nullptr;
        go->SetName(name);
        auto* cam = go->GetComponent<SecurityCameraController>();
        auto data = std::make_shared<NetworkHashtable>();
        data->Add("isDestroyed", destroyedAtSpawn);
        // The null owner makes it nobody's object. The data is handed over before EnableView, so
        // the view already holds the isDestroyed value when it starts.
        cam->GetComponent<NetworkView>()->SetPlayerValues(nullptr, Guid::NewGuid(), data, nullptr);
        cam->GetComponent<NetworkView>()->EnableView();
        return cam;
    }
    // The view accepts this client's writes (a server object on the master client).
    void MakeMaster(SecurityCameraController* cam) {
        // Both settings belong together: the match names this client as master, and the view is
        // marked as managed by the server. One without the other does not describe a server object
        // on the master client.
        match->masterClientID = "me";
        cam->GetComponent<NetworkView>()->SetIsServerManaged(true);
    }
    // Steps frames until the switch has ended and the screen is back from black.
    void Settle() {
        // Waits for the routine, the black screen and the fade, as the end of one does not mean
        // the end of the others. The limit of 600 frames turns a switch that never ends into a
        // failed check instead of a hang.
        for (int i = 0; i < 600 && (registry->changeControllerRoutine.running() || fades->blackScreenShown() || fades->fading());
             ++i)
            Frames(1);
    }
    void SwitchTo(IController* c) {
        // The switch runs over several frames, so the current controller may be checked only after
        // Settle.
        ControllerHandler::TrySwitchController(c, true, false);
        Settle();
    }
    IController* Current() const { return ControllerHandler::currentController(); }
    // The local operator with its weapons ready, or none.
    PlayerEntity* ReadyOperator(bool wanted) {
        // Gives null when no operator is wanted, so one table of cases can cover both situations.
        // SpawnLocal may also give null, hence the second check.
        PlayerEntity* op = wanted ? SpawnLocal() : nullptr;
        if (op) {
            op->weaponController->SetWeaponsInitialized(true);
            Settle();
        }
        return op;
    }
    // Back to the scene camera with the case's objects gone, for the next case.
    void EndCase(std::initializer_list<SecurityCameraController*> cams, PlayerEntity* op) {
        // The view leaves the camera before its objects are disabled, so the clean-up does not
        // itself set off a hand-over. Cameras that stayed behind could also be picked as the next
        // camera in the following case.
        SwitchTo(sceneCam);
        for (auto* cam : cams)
            if (cam) cam->GetComponent<NetworkView>()->ForceDisableObject();
        if (op) op->GetComponent<NetworkView>()->ForceDisableObject();
        Frames(70);
    }
    // The writes of the named synchronised value sent to the server.
    int Writes(const std::string& name) const {
        int n = 0;
        for (const auto& g : server->got) {
            // Filters by tag first, then by record type, so a request that holds another kind of
            // record is passed over. The comparison adds 1 for a matching name and 0 otherwise.
            if (g.tag != static_cast<uint16_t>(RQ::SendSnycValue)) continue;
            const auto* record = std::any_cast<RecordPtr>(&g.data);
            auto change = record ? std::dynamic_pointer_cast<SyncVar>(*record) : nullptr;
            n += change && change->propertyName == name;
        }
        return n;
    }
    static engine::Camera* Lens(SecurityCameraController* cam) { return cam->activeCamera(); }
    static float Pitch(SecurityCameraController* cam) {
        // Euler angles may read back as 0 to 360, so DeltaAngle folds them to a signed angle: 350
        // becomes -10 and can be compared with xRotation.
        return engine::Mathf::DeltaAngle(0, Lens(cam)->transform().localEulerAngles().x);
    }
    static float Yaw(SecurityCameraController* cam) {
        // The pivot turns against the sign of zRotation, hence the minus: a pivot at z = -20 reads
        // as a yaw of 20.
        return engine::Mathf::DeltaAngle(0, -cam->cameraParent->localEulerAngles().z);
    }

    ControllerHandler* registry = nullptr;
    testing_support::RecordingScreenFades* fades = nullptr;
    RecordingGameplayUIManager* hud = nullptr;
    SceneCameraController* sceneCam = nullptr;
    // Filled by the global event in the order of the destructions, so a test can check both how
    // often and in which order the steps ran.
    std::vector<ISecurityCamera*> destroyed;
    quelmark::CCTVDestroyed::Listener destroyedListener;
};

TEST_F(SecurityCameraTest, OnlyDefendersAndSidelessPlayersSelectIntactCamerasNotHeldBySidelessPlayers) {
    SecurityCameraController* cam = MakeCamera("cam");
    ASSERT_TRUE(cam);
    EXPECT_EQ(cam->objectType(), StreamObjectType::CCTV) << "the prefab's view is a camera's";
    struct Case {
        const char* what;
        PlayerSide local;
        std::string claimedBy;
        PlayerSide claimer;
        bool isDestroyed;
        bool selectable;
    } cases[] = {
        {"an attacker", PlayerSide::Attacker, "", PlayerSide::None, false, false},
        {"a defender", PlayerSide::Defender, "", PlayerSide::None, false, true},
        {"a player without side", PlayerSide::None, "", PlayerSide::None, false, true},
        {"a destroyed camera", PlayerSide::Defender, "", PlayerSide::None, true, false},
        {"held by a side-less player", PlayerSide::Defender, "p2", PlayerSide::None, false, false},
        {"held by a defender", PlayerSide::Defender, "p2", PlayerSide::Defender, false, true},
    };
    // All four inputs are set anew for each case, so nothing carries over on the shared camera.
    // The last two cases differ only in the side of the holder p2: without a side it blocks a
    // local defender, as a defender it does not.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        match->players[0]->SetSide(c.local);
        match->players[1]->SetSide(c.claimer);
        cam->claimedBy = c.claimedBy;
        cam->isDestroyed = c.isDestroyed;
        EXPECT_EQ(cam->isSelectable(), c.selectable);
    }
}

TEST_F(SecurityCameraTest, AClaimedCameraTurnsWithinItsLimitsAndPlaysMoveOnlyInFramesThatTurned) {
    SecurityCameraController* cam = MakeCamera("cam");
    ASSERT_TRUE(cam);
    // A finished switch is needed first, since the claim, the stream and the hidden model checked
    // below all come from it.
    SwitchTo(cam);
    ASSERT_EQ(Current(), static_cast<IController*>(cam));
    EXPECT_TRUE(cam->isClaimedAndCurrentlyUsed());
    EXPECT_EQ(cam->claimedBy, "me");
    EXPECT_TRUE(cam->GetComponent<NetworkView>()->streaming()) << "the claimer streams the angles";
    EXPECT_FALSE(cam->cameraObject->activeSelf()) << "the model is hidden while looked through";
    // This local hides the fixture's recording audio service of the same name; from here on audio
    // is the camera's own proxy.
    AnimationEventAudioProxy* audio = cam->audioProxy.get();
    ASSERT_TRUE(audio);

    const float dt = engine::Time::deltaTime();
    ASSERT_GT(dt, 0);
    struct Step {
        float mouseX, mouseZ;
        float pitch, yaw;
        bool moving;
    };
    // Sensitivity 5: a delta of d turns by -5 d dt degrees.
    const float unit = 1.0f / (5 * dt);
    // The steps build on each other. The last one asks for 30 - 200 = -170 in pitch and 30 - 100 =
    // -70 in yaw and is held at -30 and -60.
    const std::vector<Step> steps{
        {0, -10 * unit, 10, 0, true},        // down by 10
        {-30 * unit, 0, 10, 30, true},       // sideways by 30
        {0, 0, 10, 30, false},               // no turn: no sound
        {0, -100 * unit, 30, 30, true},      // stops at maxClampX
        {0, -100 * unit, 30, 30, false},     // at the limit: nothing turned
        {100 * unit, 200 * unit, -30, -60, true},  // both minimum limits
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.mouseX << " " << s.mouseZ);
        cam->SetRotation(s.mouseX, s.mouseZ);
        EXPECT_NEAR(cam->xRotation, s.pitch, 1e-3);
        EXPECT_NEAR(cam->zRotation, s.yaw, 1e-3);
        // The fields are compared first, then the transforms they drive: the lens for pitch and
        // the pivot for yaw. Angles read back from a rotation lose some precision, so the
        // tolerance is ten times wider.
        EXPECT_NEAR(Pitch(cam), s.pitch, 1e-2);
        EXPECT_NEAR(Yaw(cam), s.yaw, 1e-2);
        EXPECT_EQ(audio->IsLooping("Move"), s.moving);
    }

    // The stream carries both angles as float32, x first.
    MessageWriter w;
    // The raw bytes are compared instead of being read back, because a swapped order or a changed
    // width would go unnoticed if writer and reader changed together.
    cam->WriteToStream(w);
    const std::vector<uint8_t> expected{0xC1, 0xF0, 0x00, 0x00, 0xC2, 0x70, 0x00, 0x00};  // -30, -60
    EXPECT_EQ(std::vector<uint8_t>(w.bytes().begin(), w.bytes().end()), expected);
}

TEST_F(SecurityCameraTest, TheLookFollowsTheInputManagerWhileClaimedHere) {
    // The mouse's delta: on a desktop every read of a frame gives the whole of it (the switch
    // below runs in the same frame as the look).
    PlatformHandler::SetPlatformType(PlatformType::PC);
    SecurityCameraController* cam = MakeCamera("cam");
    ASSERT_TRUE(cam);
    SwitchTo(cam);
    GlobalInputManager* inputs = GlobalInputManager::instance();
    const float dt = engine::Time::deltaTime();
    inputs->globalInputs()->lookAround.SetMouseDelta({0, -1.0f / (5 * dt)});  // 1 degree down per application
    // The look event is fired by hand, so exactly one application of the delta is measured,
    // without a frame in between.
    UpdateDeltaValueOnMovementController().Invoke();
    EXPECT_NEAR(cam->xRotation, 1, 1e-3);
    SwitchTo(sceneCam);
    EXPECT_FALSE(cam->isCurrentlyUsed()) << "released";
    // Fired again after the release: the angle of 1 must stay, which shows that leaving the camera
    // also ended its listening.
    UpdateDeltaValueOnMovementController().Invoke();
    EXPECT_NEAR(cam->xRotation, 1, 1e-3) << "a released camera no longer hears the look";
    EXPECT_TRUE(cam->cameraObject->activeSelf());
}

TEST_F(SecurityCameraTest, TheZoomStepsFiveDegreesPerFrameBetweenNinetyAndForty) {
    SecurityCameraController* cam = MakeCamera("cam");
    ASSERT_TRUE(cam);
    SwitchTo(cam);
    engine::Camera* lens = Lens(cam);
    ASSERT_TRUE(lens);
    EXPECT_FLOAT_EQ(lens->fieldOfView, 90);
    AnimationEventAudioProxy* audio = cam->audioProxy.get();
    // The zoom input is held, not pressed once: the view narrows by another step in each frame
    // while it stays set.
    cam->input->CCTVZoom.HardSet(true);
    Frames(1);
    EXPECT_FLOAT_EQ(lens->fieldOfView, 85);
    EXPECT_TRUE(audio->IsLooping("Zoom"));
    // Eight steps of 5 take 85 down to 45; the ninth frame then reaches 40.
    Frames(8);
    EXPECT_FLOAT_EQ(lens->fieldOfView, 45);
    Frames(1);
    EXPECT_FLOAT_EQ(lens->fieldOfView, 40);
    EXPECT_FALSE(audio->IsLooping("Zoom")) << "at the target the sound stops";
    // Further frames with the input still held must not go below 40.
    Frames(3);
    EXPECT_FLOAT_EQ(lens->fieldOfView, 40);
    cam->input->CCTVZoom.HardSet(false);
    Frames(1);
    EXPECT_FLOAT_EQ(lens->fieldOfView, 45);
    EXPECT_TRUE(audio->IsLooping("Zoom"));
    // Only nine steps are needed from 45 to 90, so the remaining frames show that the upper limit
    // holds.
    Frames(20);
    EXPECT_FLOAT_EQ(lens->fieldOfView, 90);
    EXPECT_FALSE(audio->IsLooping("Zoom"));
}

TEST_F(SecurityCameraTest, TheCamerasButtonsGoToTheNextCameraAndBackToTheOperator) {
    SecurityCameraController* first = MakeCamera("first");
    SecurityCameraController* second = MakeCamera("second");
    ASSERT_TRUE(first && second);
    PlayerEntity* op = SpawnLocal();
    ASSERT_TRUE(op);
    // The operator has to be ready before the cameras are used, since the last part of the test
    // expects the view to go to it.
    op->weaponController->SetWeaponsInitialized(true);
    Settle();
    Frames(70);
    SwitchTo(first);
    ASSERT_EQ(Current(), static_cast<IController*>(first));
    EXPECT_EQ(hud->buttonVisible("RightArrow"), true) << "two cameras: the switch buttons show";
    Frames(70);
    // Pressed and let go at once, so the button counts as a single click and the view moves on by
    // one camera.
    first->input->rightArrow.SetPressed(true);
    first->input->rightArrow.SetPressed(false);
    Settle();
    EXPECT_EQ(Current(), static_cast<IController*>(second));
    EXPECT_FALSE(first->isCurrentlyUsed()) << "released";
    Frames(70);
    second->input->switchCCTVToOperator.SetPressed(true);
    second->input->switchCCTVToOperator.SetPressed(false);
    Settle();
    // The registry lists the operator by its operatorNetwork component, not by the PlayerEntity,
    // so that is the pointer to compare.
    EXPECT_EQ(Current(), static_cast<IController*>(op->operatorNetwork.get()));
    EXPECT_FALSE(second->isCurrentlyUsed());
}

TEST_F(SecurityCameraTest, AWatcherMovesTowardTheClaimersStreamAndStandsThereTheFrameAfter) {
    SecurityCameraController* cam = MakeCamera("cam");
    ASSERT_TRUE(cam);
    NetworkView* view = cam->GetComponent<NetworkView>();
    // Stands in for the server's message that p2 holds the camera. It has to come before PreClaim,
    // which then watches instead of claiming.
    view->OnSyncValueChange("claimedBy", std::any(std::string("p2")));
    cam->PreClaim();
    ASSERT_TRUE(cam->spectatingObject()) << "held by another player: watched";
    // Only the claimer sends angles; a watcher that streamed too would compete with it.
    EXPECT_FALSE(view->streaming());
    Frames(2);

    MessageWriter w;
    // Written in the order the camera sends them, pitch first and yaw second.
    w.Write(20.0f);
    w.Write(-40.0f);
    MessageReader r(w.bytes());
    cam->ReadFromStream(r);
    // The new angles are stored at once, while the transforms follow in the coming frames; the
    // checks below depend on that gap.
    EXPECT_FLOAT_EQ(cam->xRotation, 20);
    EXPECT_FLOAT_EQ(cam->zRotation, -40);
    Frames(1);
    // With a sensitivity of 5 at 60 frames per second the fraction is 5 / 60, about 0.083, so the
    // first frame moves the pitch by about 1.7 of 20 and the yaw by about -3.3 of -40.
    const float fraction = cam->mouseSensitivity * engine::Time::deltaTime();
    EXPECT_NEAR(Pitch(cam), 20 * fraction, 0.5) << "moved by the fraction toward the new angles";
    EXPECT_NEAR(Yaw(cam), -40 * fraction, 0.5);
    EXPECT_TRUE(cam->audioProxy->IsLooping("Move"));
    // The second frame does not take another fraction but lands on the target, and with nothing
    // left to turn the move sound ends.
    Frames(1);
    EXPECT_NEAR(Pitch(cam), 20, 1e-2);
    EXPECT_NEAR(Yaw(cam), -40, 1e-2);
    EXPECT_FALSE(cam->audioProxy->IsLooping("Move"));

    // The claimer lets go: the watcher takes the camera over.
    const int claimsBefore = Writes("claimedBy");
    view->OnSyncValueChange("claimedBy", std::any(std::string()));
    EXPECT_FALSE(cam->spectatingObject());
    EXPECT_EQ(Writes("claimedBy"), claimsBefore + 1) << "this client claims the camera";
    // Counted again before the switch runs on, so a second claim sent during the fade would show
    // up.
    const int claims = Writes("claimedBy");
    Settle();
    EXPECT_EQ(Current(), static_cast<IController*>(cam)) << "the registry switched to the camera";
    EXPECT_EQ(Writes("claimedBy"), claims) << "the claim was asked for within the hook";
    EXPECT_TRUE(view->streaming());
}

TEST_F(SecurityCameraTest, AStreamTickWithAnAngleThatIsNotANumberIsIgnoredWithOneWarning) {
    SecurityCameraController* cam = MakeCamera("cam");
    ASSERT_TRUE(cam);
    cam->xRotation = 3;
    cam->zRotation = 4;
    // Both kinds of non-finite value are tried, each as the second angle behind a good first one.
    // The pitch must stay at 3, not become 1, so neither angle may be stored before both are
    // checked.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        log.Clear();
        MessageWriter w;
        w.Write(1.0f);
        w.Write(bad);
        MessageReader r(w.bytes());
        cam->ReadFromStream(r);
        // An ignored tick still has to read both floats; otherwise whatever is read next from the
        // same reader would start in the middle of it.
        EXPECT_EQ(r.remaining(), 0u) << "the tick is consumed";
        EXPECT_FLOAT_EQ(cam->xRotation, 3);
        EXPECT_FLOAT_EQ(cam->zRotation, 4);
        EXPECT_EQ(log.Count(engine::LogType::Warning), 1);
    }
    // Half a tick: the read of the second angle throws, and the first one must not have been
    // stored by then.
    MessageWriter shortTick;
    shortTick.Write(1.0f);
    MessageReader r(shortTick.bytes());
    EXPECT_THROW(cam->ReadFromStream(r), WireError);
    EXPECT_FLOAT_EQ(cam->xRotation, 3);
}

TEST_F(SecurityCameraTest, TheSavedSensitivityIsReadAtSelectAndFiveWithoutAReadableOne) {
    SecurityCameraController* cam = MakeCamera("cam");
    ASSERT_TRUE(cam);
    struct Case {
        const char* saved;  // none: never saved (first)
        float sensitivity;
        int errors;
    } cases[] = {
        {nullptr, 5, 0}, {"", 5, 0}, {"{}", 5, 0}, {"not json", 5, 1}, {R"({"inputValue":8.5})", 8.5f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved ? c.saved : "missing");
        if (c.saved) {
            ASSERT_TRUE(SaveLoadManager::instance()->SaveData("CCTVSENSITIVITY", c.saved));
        }
        // Set to a value that no case expects, so a 5 in the check must have come from
        // LoadFromSave.
        cam->mouseSensitivity = 1;
        log.Clear();
        cam->LoadFromSave();
        EXPECT_FLOAT_EQ(cam->mouseSensitivity, c.sensitivity);
        EXPECT_EQ(log.Count(engine::LogType::Error), c.errors);
    }
    // A select reads it again.
    ASSERT_TRUE(SaveLoadManager::instance()->SaveData("CCTVSENSITIVITY", R"({"inputValue":2})"));
    SwitchTo(cam);
    EXPECT_FLOAT_EQ(cam->mouseSensitivity, 2);
}

TEST_F(SecurityCameraTest, DestroyingTheCameraInUseRunsItsStepsOnceAndHandsTheViewOn) {
    // The user is moved to the next camera, else to a selectable operator, else to the scene camera.
    struct Case {
        const char* what;
        bool secondCamera;
        bool operatorToo;
    } cases[] = {{"to the next camera", true, true}, {"to the operator", false, true}, {"to the scene camera", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        destroyed.clear();
        SecurityCameraController* cam = MakeCamera(std::string("cam ") + c.what);
        ASSERT_TRUE(cam);
        // Lets this client's own write of isDestroyed through, which the count of writes below
        // relies on.
        MakeMaster(cam);
        SecurityCameraController* other = c.secondCamera ? MakeCamera("other") : nullptr;
        PlayerEntity* op = ReadyOperator(c.operatorToo);
        Frames(70);
        SwitchTo(cam);
        ASSERT_EQ(Current(), static_cast<IController*>(cam));
        const int writes = Writes("isDestroyed");
        // The server tells of the destruction; this client may write the value too (the hook runs
        // again on the write) and the server echoes it.
        NetworkView* view = cam->GetComponent<NetworkView>();
        // The hook runs while the stored value is still false, so it asks for a write, and that
        // write runs the hook again. The second call plays the echo. All of these together must
        // fire the event once.
        view->OnSyncValueChange("isDestroyed", std::any(true));
        view->OnSyncValueChange("isDestroyed", std::any(true));
        EXPECT_TRUE(cam->isDestroyed);
        EXPECT_EQ(destroyed.size(), 1u) << "the steps ran once";
        EXPECT_EQ(Writes("isDestroyed"), writes + 1) << "asked once, while the value was false";
        EXPECT_TRUE(cam->cameraObject->activeSelf()) << "the broken model is shown";
        EXPECT_FALSE(cam->isSelectable());
        // No value means the button was never told anything, because an intact camera is left. The
        // recorder is not reset between the cases, so the case with two cameras has to come first,
        // before a false is recorded.
        EXPECT_EQ(hud->kindButtonVisible(StreamObjectType::CCTV), c.secondCamera ? std::nullopt : std::optional<bool>(false));
        Settle();
        // Mirrors the order of the hand-over: the other camera wins even though an operator exists
        // in the same case.
        IController* expected = other ? static_cast<IController*>(other)
                                : op  ? static_cast<IController*>(op->operatorNetwork.get())
                                      : static_cast<IController*>(sceneCam);
        EXPECT_EQ(Current(), expected);
        EXPECT_FALSE(cam->isClaimedAndCurrentlyUsed());

        EndCase({cam, other}, op);
    }
}

TEST_F(SecurityCameraTest, DestroyingTheLastIntactCameraOfflineSwitchesTheButtonOffOnce) {
    SecurityCameraController* first = MakeCamera("first");
    SecurityCameraController* second = MakeCamera("second");
    ASSERT_TRUE(first && second);
    // Both cameras need to accept local writes, as no server message drives this test.
    MakeMaster(first);
    MakeMaster(second);
    // Called directly on the camera, so the destruction starts here and the value is written by
    // this client.
    first->CCTVDestroyed();
    EXPECT_FALSE(hud->kindButtonVisible(StreamObjectType::CCTV).has_value()) << "one intact camera is left";
    EXPECT_TRUE(first->isDestroyed) << "the write was accepted here";
    second->CCTVDestroyed();
    // The repeated call must add nothing: the list keeps two entries, the button one change, and
    // the hook message stays at one per camera.
    second->CCTVDestroyed();
    EXPECT_EQ(hud->kindButtonVisible(StreamObjectType::CCTV), false);
    EXPECT_EQ(hud->kindButtonChanges().size(), 1u);
    EXPECT_EQ(destroyed, (std::vector<ISecurityCamera*>{first, second}));
    EXPECT_EQ(log.CountMessage("Security Cam state changed: true"), 2) << "each write ran the hook once";
}

TEST_F(SecurityCameraTest, TheServersDestructionOnAClientThatMayNotWriteHandsTheViewOnAndHidesTheButton) {
    // The server's value runs the change hook before it is stored, and this client's own write is
    // refused: the steps still treat the camera as destroyed.
    struct Case {
        const char* what;
        bool operatorToo;
    } cases[] = {{"to the operator", true}, {"to the scene camera", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        destroyed.clear();
        // The recorder runs on through both cases, so the change is measured from the count before
        // this camera exists.
        const size_t buttonChanges = hud->kindButtonChanges().size();
        // MakeMaster is left out on purpose, so that the view refuses this client's write once the
        // network says it is online.
        SecurityCameraController* cam = MakeCamera(std::string("cam ") + c.what);
        ASSERT_TRUE(cam);
        PlayerEntity* op = ReadyOperator(c.operatorToo);
        Frames(70);
        SwitchTo(cam);
        ASSERT_EQ(Current(), static_cast<IController*>(cam));
        const int writes = Writes("isDestroyed");
        {
            // Wraps the network that is registered at this moment, so it has to be built before it
            // is registered itself. The token is declared after it and therefore goes out of scope
            // first.
            OnlineNetwork online(ReplicationNetwork());
            engine::ServiceToken token = engine::RegisterService<IReplicationNetwork>(&online);
            cam->GetComponent<NetworkView>()->OnSyncValueChange("isDestroyed", std::any(true));
            // The hand-over has to be under way as soon as the hook returns, although the camera's
            // own write did not go through.
            EXPECT_TRUE(registry->changeControllerRoutine.running()) << "the registry holds the one switch";
        }
        // Compared with the count taken before the message: a refused write must not reach the
        // server at all.
        EXPECT_EQ(Writes("isDestroyed"), writes) << "the write was refused";
        EXPECT_TRUE(cam->isDestroyed);
        EXPECT_EQ(destroyed.size(), 1u);
        ASSERT_EQ(hud->kindButtonChanges().size(), buttonChanges + 1) << "the last camera";
        EXPECT_EQ(hud->kindButtonChanges().back().kind, StreamObjectType::CCTV);
        EXPECT_FALSE(hud->kindButtonChanges().back().visible);
        Settle();
        IController* expected = op ? static_cast<IController*>(op->operatorNetwork.get()) : static_cast<IController*>(sceneCam);
        EXPECT_EQ(Current(), expected) << "not the destroyed camera";
        EXPECT_FALSE(cam->isClaimedAndCurrentlyUsed());

        EndCase({cam}, op);
    }
}

TEST_F(SecurityCameraTest, ALaterSwitchStopsTheFallbackSwitchOfADestroyedCamera) {
    SecurityCameraController* cam = MakeCamera("cam");
    ASSERT_TRUE(cam);
    MakeMaster(cam);
    PlayerEntity* op = ReadyOperator(true);
    ASSERT_TRUE(op);
    Frames(70);
    SwitchTo(cam);
    ASSERT_EQ(Current(), static_cast<IController*>(cam));
    // Without a second camera the hand-over goes to the operator, and it is left unfinished here
    // on purpose.
    cam->GetComponent<NetworkView>()->OnSyncValueChange("isDestroyed", std::any(true));
    ASSERT_TRUE(registry->changeControllerRoutine.running()) << "the switch to the operator is the registry's";
    // The round ends during the fade: the scene camera is asked for and the operator's switch stops.
    ControllerHandler::TrySwitchController(sceneCam, true, false);
    Settle();
    EXPECT_EQ(Current(), static_cast<IController*>(sceneCam));
    // Settle could return between two switches, so more frames are run to give a leftover one the
    // time to show itself.
    Frames(120);
    EXPECT_EQ(Current(), static_cast<IController*>(sceneCam)) << "no second switch ran on";
}

TEST_F(SecurityCameraTest, ACameraDestroyedBeforeThisClientJoinedIsShownDestroyed) {
    // Counted before the spawn, because the destruction is handled during it.
    const int syncs = server->Count(RQ::SendSnycValue);
    SecurityCameraController* cam = MakeCamera("cam", true);
    ASSERT_TRUE(cam);
    EXPECT_TRUE(cam->isDestroyed);
    EXPECT_TRUE(cam->cameraObject->activeSelf());
    EXPECT_FALSE(cam->isSelectable());
    // The event fires for a camera that arrives broken as well, so its listeners need no special
    // path for late joiners.
    EXPECT_EQ(destroyed.size(), 1u);
    EXPECT_EQ(hud->kindButtonVisible(StreamObjectType::CCTV), false);
    EXPECT_EQ(server->Count(RQ::SendSnycValue), syncs) << "the value is already true: nothing asked";
}

// A joiner may get a destroyed camera before the intact ones: the button is decided again when
// an intact one arrives.
TEST_F(SecurityCameraTest, ADestroyedCameraSpawningFirstLeavesTheButtonOnOnceAnIntactOneArrives) {
    SecurityCameraController* broken = MakeCamera("broken", true);
    ASSERT_TRUE(broken);
    EXPECT_EQ(hud->kindButtonVisible(StreamObjectType::CCTV), false);
    // The first camera was the only one known and broken, so the button was off. The intact one
    // has to turn it on again without any destruction taking place.
    SecurityCameraController* intact = MakeCamera("intact");
    ASSERT_TRUE(intact);
    EXPECT_EQ(hud->kindButtonVisible(StreamObjectType::CCTV), true);
}

// A pooled camera despawned (marked destroyed) and spawned again with data that does not say
// it is destroyed comes back intact.
TEST_F(SecurityCameraTest, APooledCameraReusedWithoutTheDestroyedFlagComesBackIntact) {
    SecurityCameraController* cam = MakeCamera("cam");
    ASSERT_TRUE(cam);
    cam->DisposeObject();
    ASSERT_TRUE(cam->isDestroyed);
    // The despawn put the object to sleep, so it has to be woken before the view is enabled again.
    cam->gameObject().SetActive(true);
    auto* view = cam->GetComponent<NetworkView>();
    // The table has no isDestroyed entry at all: a missing flag has to reset the value left from
    // the last use, not keep it.
    view->SetPlayerValues(nullptr, Guid::NewGuid(), std::make_shared<NetworkHashtable>(), nullptr);
    view->EnableView();
    EXPECT_FALSE(cam->isDestroyed);
    EXPECT_TRUE(cam->isSelectable());
}

// A pivot and lens authored at negative angles keep them: nothing snaps to a limit on the
// first turn step.
TEST_F(SecurityCameraTest, NegativeAuthoredAnglesAreKeptOnTheFirstTurn) {
    // Not built with MakeCamera, because the angles have to be authored before EnableView, after
    // which the camera already holds them.
    engine::GameObject* go = engine::Instantiate(std::string("prefabs/match/cctv"));
    ASSERT_TRUE(go);
    auto* cam = go->GetComponent<SecurityCameraController>();
    // The pivot's -20 stands for a yaw of +20. Read back unsigned, the lens angle of -10 would be
    // 350 and be cut to the upper limit of 30 on the first turn.
    cam->cameraParent->SetLocalRotation(engine::Quaternion::Euler(0, 0, -20));
    Lens(cam)->transform().SetLocalRotation(engine::Quaternion::Euler(-10, 0, 0));
    auto data = std::make_shared<NetworkHashtable>();
    data->Add("isDestroyed", false);
    cam->GetComponent<NetworkView>()->SetPlayerValues(nullptr, Guid::NewGuid(), data, nullptr);
    cam->GetComponent<NetworkView>()->EnableView();
    EXPECT_NEAR(cam->xRotation, -10, 1e-3);
    EXPECT_NEAR(cam->zRotation, 20, 1e-3);
    SwitchTo(cam);
    ASSERT_EQ(Current(), static_cast<IController*>(cam));
    // A turn by zero still passes through the limits, so a wrongly read start angle would jump
    // here.
    cam->SetRotation(0, 0);
    Frames(2);
    EXPECT_NEAR(Pitch(cam), -10, 1e-2);
    EXPECT_NEAR(Yaw(cam), 20, 1e-2);
}

TEST_F(SecurityCameraTest, ALostModelReferenceIsFoundAmongTheChildrenWithAnError) {
    SecurityCameraController* cam = MakeCamera("cam");
    ASSERT_TRUE(cam);
    // Kept so the test can check that the search finds this same object and not just some child.
    engine::GameObject* model = cam->cameraObject.get();
    cam->cameraObject = nullptr;
    log.Clear();
    // Switching the components on hides the model, so the method needs the reference and has to
    // look for it when it is gone.
    cam->ToggleComponents(true);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    EXPECT_EQ(cam->cameraObject.get(), model);
    EXPECT_FALSE(model->activeSelf());
}

TEST_F(SecurityCameraTest, ExplosionsGetNoObjectOfACameraButAreBlockedByIt) {
    SecurityCameraController* cam = MakeCamera("cam");
    ASSERT_TRUE(cam);
    IExplosiveHitable* hitable = cam;
    // Starts with one entry, so an empty list afterwards proves that the call cleared it and did
    // not just leave it alone.
    std::vector<NetworkedCollider*> hitables{nullptr};
    ExplosiveHitableResult result = hitable->GetHitables({0, 0, 0}, {1, 0, 0}, 5, hitables);
    EXPECT_TRUE(hitables.empty());
    EXPECT_EQ(result.objectID, Guid());
    EXPECT_TRUE(hitable->isAnObstacle());
    EXPECT_EQ(hitable->objectID(), cam->GetComponent<NetworkView>()->objectID);
}

TEST_F(SecurityCameraTest, APooledCameraLeavingUseUnregistersFirstAndItsDespawnLeavesItDestroyedAndAsleep) {
    SecurityCameraController* cam = MakeCamera("cam");
    ASSERT_TRUE(cam);
    IPoolable* pooled = cam;
    EXPECT_EQ(pooled->entity(), cam->GetComponent<Entity>());
    EXPECT_TRUE(pooled->reuseEvenWhenActive());
    ASSERT_FALSE(ControllerHandler::GetControllers<SecurityCameraController>().empty());
    // The flag is raised first so that lowering it below is a real change.
    pooled->SetIsUsed(true);
    bool usedWhenUnregistered = false;
    // Reads the flag at the moment of the event, which is the only way to see the order: after
    // SetIsUsed returns, both steps are done.
    UnregisterControllerEvent::Listener onUnregister([&](IController* const& c) {
        if (c == static_cast<IController*>(cam)) usedWhenUnregistered = pooled->isUsed();
    });
    UnregisterControllerEvent::AddGlobalListener(onUnregister);
    pooled->SetIsUsed(false);
    // The listener captures locals by reference, so it is removed before the test goes on to other
    // cameras.
    UnregisterControllerEvent::RemoveGlobalListener(onUnregister);
    EXPECT_TRUE(usedWhenUnregistered) << "the registry heard it before the flag changed";
    EXPECT_TRUE(ControllerHandler::GetControllers<SecurityCameraController>().empty());

    // A second camera is used because the first one has left the registry.
    SecurityCameraController* other = MakeCamera("other");
    SwitchTo(other);
    // Despawned while it is the current view, the harder case: the model must be shown again
    // although the claim had hidden it.
    other->DisposeObject();
    EXPECT_TRUE(other->isDestroyed);
    EXPECT_TRUE(other->cameraObject->activeSelf());
    EXPECT_FALSE(other->gameObject().activeSelf());
    // The despawn marks the camera destroyed but does not leave its destruction noted as handled.
    EXPECT_FALSE(other->destructionHandled());
}

}  // namespace
