// The camera attachment: waiting for the match to be ready, attaching to the current
// controllable's camera as a child or by copying its pose, following controllable switches, and
// the warnings when there is nothing to attach to.

#include <gtest/gtest.h>

#include <string>

#include "core/services/controller_interfaces.hpp"
#include "engine/camera.hpp"
#include "engine/gameobject.hpp"
#include "match/camera_attachment.hpp"
#include "match/game_mode_events.hpp"
#include "net/session/stormvale_network.hpp"
#include "player/controller_handler.hpp"
#include "player/scene_camera_controller.hpp"
#include "support/engine_fixture.hpp"

namespace {

using namespace quelmark;
using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;
using match::CameraAttachment;

// A scene camera view with its camera on a child object.
struct View {
    // The camera sits one unit above its controller, so a view made at (10, 0, 0) has its camera
    // at (10, 1, 0). The names are built as "ViewA" and "ViewACamera", which the expected log
    // texts rely on.
    explicit View(const std::string& name, Vector3 at) {
        GameObject* go = GameObject::Create(name);
        go->transform().SetPosition(at);
        controller = go->AddComponent<player::SceneCameraController>();
        GameObject* camGo = GameObject::Create(name + "Camera");
        camGo->transform().SetParent(&go->transform(), false);
        camGo->transform().SetLocalPosition({0, 1, 0});
        camera = camGo->AddComponent<engine::Camera>();
    }
    // Plain pointers into the scene: a View going out of scope destroys neither object.
    player::SceneCameraController* controller;
    engine::Camera* camera;
};

// Holds an attachment under a holder object, so "not attached" can be checked as the parent still
// being the holder. A test sets the attachment's fields first and then calls Start.
class CameraAttachmentTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        parent = GameObject::Create("Holder");
        GameObject* go = GameObject::Create("Attachment");
        go->transform().SetParent(&parent->transform(), false);
        // Switched off before the component is added, so that start-up waits for Start() and sees
        // the settings the test has chosen.
        go->SetActive(false);
        attachment = go->AddComponent<CameraAttachment>();
    }
    void Start() {
        attachment->gameObject().SetActive(true);
        Frames(1);
    }
    engine::Transform* parentOf() const { return attachment->transform().parent(); }

    GameObject* parent = nullptr;
    CameraAttachment* attachment = nullptr;
};

// Three different match events can each end the wait, so the whole scenario is run once per event.
TEST_F(CameraAttachmentTest, WaitsForTheFirstMatchEventThenAttachesAndFollowsASwitch) {
    for (const char* event : {"OnLocalPlayerSpawned", "AllPlayersAreReadyInMatchScene", "GamePhaseStarted"}) {
        SCOPED_TRACE(event);
        // Rebuilds the fixture for each event. The framework's own SetUp ran before the loop and
        // its TearDown runs after it, so the calls stay paired.
        TearDown();
        SetUp();
        // Asking for the instance brings the registry into being; until then the attachment
        // reports it as not available.
        player::ControllerHandler::instance();
        View a("ViewA", {0, 0, 0});
        View b("ViewB", {10, 0, 0});
        player::ControllerHandler::SetCurrentController(a.controller);
        Start();
        // A controller with a camera is already current and a frame has passed, so only the
        // missing match event holds the attachment back.
        EXPECT_FALSE(attachment->hasInitialized);
        EXPECT_EQ(parentOf(), &parent->transform());
        const std::string e = event;
        if (e == "OnLocalPlayerSpawned") {
            OnLocalPlayerSpawned spawned;
            spawned.Invoke(nullptr);
        } else if (e == "AllPlayersAreReadyInMatchScene") {
            match::AllPlayersAreReadyInMatchScene ready;
            ready.Invoke(NetworkHashtable{});
        } else {
            GamePhaseStarted started;
            started.Invoke(NetworkHashtable{});
        }
        EXPECT_TRUE(attachment->isGamemodeReady);
        EXPECT_EQ(parentOf(), &a.camera->transform());
        EXPECT_EQ(attachment->transform().localPosition(), Vector3{});
        EXPECT_EQ(attachment->GetCurrentCamera(), a.camera);
        EXPECT_TRUE(log.Contains("CameraAttachment: Attached to camera 'ViewACamera' on controller 'ViewA'"));

        // A switch through the registry re-parents to the new camera.
        ASSERT_TRUE(player::ControllerHandler::TrySwitchController(b.controller, true, true));
        // The registry does not finish a switch at once, so the test waits up to 120 frames for it
        // and then two more for the attachment to follow.
        runtime().RunUntil([&] { return player::ControllerHandler::currentController() == b.controller; }, 120);
        Frames(2);
        EXPECT_TRUE(log.Contains("CameraAttachment: Controller changed to ViewB"));
        EXPECT_EQ(parentOf(), &b.camera->transform());
        // The new camera's world position: the view's (10, 0, 0) plus the camera's own (0, 1, 0).
        EXPECT_EQ(attachment->transform().position(), (Vector3{10, 1, 0}));
        EXPECT_EQ(attachment->GetCurrentController(), static_cast<IController*>(b.controller));

        // A second match event initialises nothing again.
        log.Clear();
        // In the third pass this is the same event as the first one, in the other two a different
        // one. Neither may run the attachment again.
        GamePhaseStarted again;
        again.Invoke(NetworkHashtable{});
        EXPECT_FALSE(log.ContainsSubstring("Attached to camera"));
    }
}

// Goes through the chain from registry to controller to camera, with one more link in place at
// each step. Each missing link has its own warning, and in the end the attachment is still under
// its holder.
TEST_F(CameraAttachmentTest, WithoutTheRegistryAControllableOrACameraItWarnsAndStaysPut) {
    // Without the wait, start-up tries to attach at once and so meets the missing registry.
    attachment->waitForGamemodeReady = false;
    Start();
    EXPECT_TRUE(log.Contains("CameraAttachment: ControllerHandler not available yet"));
    EXPECT_EQ(parentOf(), &parent->transform());

    player::ControllerHandler::instance();
    attachment->RefreshCameraAttachment();
    EXPECT_TRUE(log.Contains("CameraAttachment: No active controller found"));

    GameObject* bare = GameObject::Create("Blind");
    // This controller gets no child camera, unlike one built by View, so the lookup ends at the
    // last link.
    auto* blind = bare->AddComponent<player::SceneCameraController>();
    player::ControllerHandler::SetCurrentController(blind);
    attachment->RefreshCameraAttachment();
    EXPECT_TRUE(log.Contains("CameraAttachment: Controller Blind has no active camera"));
    EXPECT_EQ(parentOf(), &parent->transform());
    EXPECT_EQ(attachment->GetCurrentCamera(), nullptr);
}

TEST_F(CameraAttachmentTest, CopyingThePoseFollowsTheCameraEveryFrameWithOffsets) {
    player::ControllerHandler::instance();
    View a("ViewA", {0, 0, 0});
    a.camera->transform().SetRotation(Quaternion::Euler(0, 90, 0));
    player::ControllerHandler::SetCurrentController(a.controller);
    attachment->waitForGamemodeReady = false;
    // In this mode the parent never changes; the pose is written to the attachment itself, so it
    // has to be renewed as the camera moves.
    attachment->attachAsChild = false;
    attachment->copyPosition = true;
    attachment->copyRotation = true;
    attachment->positionOffset = {1, 2, 3};
    attachment->rotationOffset = {0, 0, 30};
    Start();
    EXPECT_EQ(parentOf(), &parent->transform());
    // Camera at (0, 1, 0) facing +x: right is -z, up +y, forward +x.
    auto near = [](Vector3 a, Vector3 b) { return (a - b).magnitude() < 1e-4f; };
    // The offset (1, 2, 3) is taken along the camera's own axes: one right gives z -1, two up
    // gives y +2, three forward gives x +3. Added to the camera at (0, 1, 0) this makes (3, 3,
    // -1).
    EXPECT_TRUE(near(attachment->transform().position(), Vector3{3, 3, -1}));
    EXPECT_LT(Quaternion::Angle(attachment->transform().rotation(), Quaternion::Euler(0, 90, 0) * Quaternion::Euler(0, 0, 30)),
              1e-2f);
    // Moving the controller carries its child camera to height 6; with the offset of 2 the
    // attachment must be at height 8 one frame later.
    a.controller->transform().SetPosition({0, 5, 0});
    Frames(1);
    EXPECT_TRUE(near(attachment->transform().position(), Vector3{3, 8, -1}));
}

TEST_F(CameraAttachmentTest, AsAChildTheOffsetsAreLocalAndDisablingStopsFollowingSwitches) {
    player::ControllerHandler::instance();
    View a("ViewA", {0, 0, 0});
    View b("ViewB", {10, 0, 0});
    player::ControllerHandler::SetCurrentController(a.controller);
    attachment->waitForGamemodeReady = false;
    attachment->positionOffset = {0, 0, 2};
    attachment->rotationOffset = {0, 45, 0};
    Start();
    EXPECT_EQ(parentOf(), &a.camera->transform());
    // As a child the offset is kept in the camera's space, so the parent's movement carries the
    // attachment along.
    EXPECT_EQ(attachment->transform().localPosition(), (Vector3{0, 0, 2}));
    EXPECT_LT(Quaternion::Angle(attachment->transform().localRotation(), Quaternion::Euler(0, 45, 0)), 1e-2f);

    // While disabled it must ignore a switch even though the change event is raised by hand below.
    // Enabling it has to look up the current controller again, or it would stay on the camera it
    // left off with.
    attachment->SetEnabled(false);
    player::ControllerHandler::SetCurrentController(b.controller);
    ChangeUIForController changed;
    changed.Invoke(b.controller);
    EXPECT_EQ(parentOf(), &a.camera->transform());
    // Enabled again it re-attaches to the current one.
    attachment->SetEnabled(true);
    EXPECT_EQ(parentOf(), &b.camera->transform());
}

}  // namespace
