// The local operator spawned through the loopback becomes the current controllable through
// release, claim, fade to black, select, the HUD hand-shake and the fade back; a switch to the
// scene camera and back honours the cooldown; a remote copy follows the owner's stream.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "support/recording_audio.hpp"
#include "core/services/audio_services.hpp"
#include "core/services/fortify_services.hpp"
#include "core/services/frontend_fx_services.hpp"
#include "core/services/hud_services.hpp"
#include "engine/input.hpp"
#include "core/developer_build.hpp"
#include "core/platform_handler.hpp"
#include "hud/input/global_input_manager.hpp"
#include "player/controller_handler.hpp"
#include "player/fly_cam_trailer.hpp"
#include "player/health_component.hpp"
#include "player/operator_controller.hpp"
#include "player/player_world.hpp"
#include "player/scene_camera_controller.hpp"
#include "support/recording_gameplay_ui.hpp"
#include "support/recording_screen_fades.hpp"

namespace {

using namespace player_world;
using RQ = GameServerClientRequestTags;

class OperatorViewSwitchTest : public PlayerWorldTest {
protected:
    void SetUp() override {
        PlayerWorldTest::SetUp();
        registry = ControllerHandler::instance();
        fades = testing_support::RecordingScreenFades::instance();
        engine::GameObject::Create("hud")->AddComponent<RecordingGameplayUIManager>();
        auto* go = engine::GameObject::Create("SceneCamera");
        go->AddComponent<engine::Camera>();
        sceneCam = go->AddComponent<SceneCameraController>();
        onUI = ChangeUIForController::Listener([this](IController* const& c) {
            steps.push_back(std::string("ui ") + (c == static_cast<IController*>(sceneCam) ? "scene" : "operator"));
        });
        onDone = ControllerUICompletedEvent::Listener([this](const StreamObjectType&) { steps.push_back("ui done"); });
        ChangeUIForController::AddGlobalListener(onUI);
        ControllerUICompletedEvent::AddGlobalListener(onDone);
    }
    void TearDown() override {
        ChangeUIForController::RemoveGlobalListener(onUI);
        ControllerUICompletedEvent::RemoveGlobalListener(onDone);
        PlayerWorldTest::TearDown();
    }
    // Steps frames until the switch has ended and the screen is back from black.
    void Settle() {
        for (int i = 0; i < 600 && (registry->changeControllerRoutine.running() || fades->blackScreenShown() || fades->fading());
             ++i)
            Frames(1);
    }
    IController* Current() const { return ControllerHandler::currentController(); }

    ControllerHandler* registry = nullptr;
    testing_support::RecordingScreenFades* fades = nullptr;
    SceneCameraController* sceneCam = nullptr;
    std::vector<std::string> steps;
    ChangeUIForController::Listener onUI;
    ControllerUICompletedEvent::Listener onDone;
};

TEST_F(OperatorViewSwitchTest, TheSpawnedOperatorBecomesCurrentAndTheSceneCameraSwitchHonoursTheCooldown) {
    ControllerHandler::SetCurrentController(sceneCam);
    PlayerEntity* e = SpawnLocal();
    ASSERT_TRUE(e);
    OperatorController* oc = e->operatorNetwork.get();
    ASSERT_TRUE(oc);
    e->weaponController->SetWeaponsInitialized(true);  // the loadout is mounted
    int switchRequests = 0;
    engine::Delegate<> onSwitchRequest([&] { ++switchRequests; });
    e->weaponController->switchingUseable.AddListener(onSwitchRequest);
    EXPECT_TRUE(registry->isInCooldown) << "the spawn asked for the switch";
    Settle();

    EXPECT_EQ(Current(), static_cast<IController*>(oc));
    EXPECT_TRUE(oc->isCurrentlyUsedAndMine()) << "claimed: in use, synchronised";
    EXPECT_GE(server->Count(RQ::SendSnycValue), 1);
    EXPECT_TRUE(e->playerModel) << "the select waited for the body";
    EXPECT_EQ(e->playerModel->layer(), 15) << "the own body is hidden from the own view";
    EXPECT_FALSE(e->movementController->frozen);
    EXPECT_EQ(steps, (std::vector<std::string>{"ui operator", "ui done"}));
    ASSERT_GE(fades->screenFades().size(), 2u);
    const auto& toBlack = fades->screenFades()[fades->screenFades().size() - 2];
    const auto& back = fades->screenFades().back();
    EXPECT_TRUE(toBlack.toBlack) << "fade to black at the old view";
    EXPECT_EQ(toBlack.cameraReference.get(), sceneCam->activeCamera());
    EXPECT_FALSE(back.toBlack) << "fade back at the operator's camera after the hand-shake";
    EXPECT_EQ(back.cameraReference.get(), oc->activeCamera());
    EXPECT_FALSE(fades->blackScreenShown());
    EXPECT_GE(switchRequests, 1) << "the item in hand is drawn again";
    const auto& audioCalls = testsupport::AudioRecorder().calls;
    EXPECT_NE(std::find(audioCalls.begin(), audioCalls.end(), "ResumeAmbience"), audioCalls.end());

    // To the scene camera and back: the second press inside the cooldown is refused.
    Frames(70);
    ASSERT_FALSE(registry->isInCooldown);
    steps.clear();
    EXPECT_TRUE(ControllerHandler::TrySwitchController(sceneCam, false, false));
    EXPECT_FALSE(ControllerHandler::TrySwitchController(oc, false, false)) << "inside the cooldown";
    Settle();
    EXPECT_EQ(Current(), static_cast<IController*>(sceneCam));
    EXPECT_FALSE(oc->isCurrentlyUsed()) << "released";
    EXPECT_EQ(e->playerModel->layer(), 17) << "the own body stands visible while away";
    Frames(70);
    EXPECT_TRUE(ControllerHandler::TrySwitchController(oc, false, false));
    Settle();
    EXPECT_EQ(Current(), static_cast<IController*>(oc));
    EXPECT_TRUE(oc->isCurrentlyUsedAndMine());
    EXPECT_EQ(steps, (std::vector<std::string>{"ui scene", "ui done", "ui operator", "ui done"}));
}

// At the HUD hand-shake the HUD gets the health at once; the prompts are on while the
// operator is the view and off while the player looks through something else.
TEST_F(OperatorViewSwitchTest, TheHudGetsTheHealthAndThePromptsFollowTheView) {
    ControllerHandler::SetCurrentController(sceneCam);
    std::vector<float> hud;
    LocalHealthUpdate::Listener onHud([&](const StatsPtr& s) { hud.push_back(s ? s->currentAmount() : -1.0f); });
    LocalHealthUpdate::AddGlobalListener(onHud);
    PlayerEntity* e = SpawnLocal();
    ASSERT_TRUE(e);
    OperatorController* oc = e->operatorNetwork.get();
    auto* popups = e->gameObject().AddComponent<PopupController>();
    popups->SetEnabled(false);
    e->popupController = popups;
    e->weaponController->SetWeaponsInitialized(true);
    Settle();
    LocalHealthUpdate::RemoveGlobalListener(onHud);
    ASSERT_EQ(Current(), static_cast<IController*>(oc));
    ASSERT_FALSE(hud.empty()) << "the health display is refreshed at the hand-shake";
    EXPECT_GT(hud.back(), 0);
    EXPECT_TRUE(popups->enabled());

    Frames(70);
    ASSERT_TRUE(ControllerHandler::TrySwitchController(sceneCam, false, false));
    Settle();
    EXPECT_FALSE(popups->enabled()) << "no prompts while away";
    // The own body stands frozen while the player looks through another view.
    EXPECT_TRUE(e->movementController->frozen);
    const engine::Vector3 at = e->transform().position();
    engine::InputInjector::KeyDown(engine::KeyCode::W);
    Frames(30);
    engine::InputInjector::KeyUp(engine::KeyCode::W);
    EXPECT_TRUE(e->movementController->frozen);
    engine::Vector3 moved = e->transform().position() - at;
    moved.y = 0;  // this world has no floor: the body falls, it does not walk
    EXPECT_LT(moved.magnitude(), 1e-3f);
    Frames(70);
    ASSERT_TRUE(ControllerHandler::TrySwitchController(oc, false, false));
    Settle();
    EXPECT_TRUE(popups->enabled());
}

#ifdef QM_DEVELOPER_BUILD
// The developer key F1 on desktop: the first press makes the fly camera at the view in use and
// switches to it, the second switches back to the operator, a third asks for the operator again
// (the one fly camera is kept). A template that cannot be loaded makes nothing and switches nothing.
TEST_F(OperatorViewSwitchTest, F1PressedThreeTimesGivesTheFlyCameraThenTheOperatorTwice) {
    PlatformHandler::SetPlatformType(PlatformType::PC);  // keys and mouse
    ControllerHandler::SetCurrentController(sceneCam);
    PlayerEntity* e = SpawnLocal();
    ASSERT_TRUE(e);
    OperatorController* oc = e->operatorNetwork.get();
    e->weaponController->SetWeaponsInitialized(true);
    Settle();
    ASSERT_EQ(Current(), static_cast<IController*>(oc));
    GlobalInputManager* input = GlobalInputManager::instance();
    ASSERT_TRUE(input);
    auto press = [&] {
        Frames(70);  // past the switch's cooldown
        engine::InputInjector::KeyPress(engine::KeyCode::F1);
        Frames(1);
        Settle();
    };

    input->flyCameraPrefab = "prefabs/player/NoSuchFlyCamera";
    press();
    EXPECT_FALSE(input->currentFlyCamera);
    EXPECT_EQ(Current(), static_cast<IController*>(oc));
    EXPECT_TRUE(log.ContainsSubstring("NoSuchFlyCamera"));
    input->flyCameraPrefab = "prefabs/player/FlyCamera";

    const engine::Vector3 eye = oc->activeCamera()->transform().position();
    press();
    ASSERT_TRUE(input->currentFlyCamera);
    auto* fly = input->currentFlyCamera->GetComponent<FlyCamTrailer>();
    ASSERT_TRUE(fly);
    EXPECT_EQ(Current(), static_cast<IController*>(fly));
    engine::Vector3 offset = fly->transform().position() - eye;
    offset.y = 0;  // this world has no floor: the operator's body falls meanwhile
    EXPECT_LT(offset.magnitude(), 1e-3f) << "made where the player looked from";
    EXPECT_EQ(engine::Cursor::lockState(), engine::CursorLockMode::Locked);
    EXPECT_FALSE(engine::Cursor::visible());

    // While in use it flies: W moves it forward at 10 units a second.
    const engine::Vector3 start = fly->transform().position();
    engine::InputInjector::KeyDown(engine::KeyCode::W);
    Frames(60);
    engine::InputInjector::KeyUp(engine::KeyCode::W);
    const float walked = (fly->transform().position() - start).magnitude();
    EXPECT_GT(walked, 5.0f);
    EXPECT_LT(walked, 10.5f);

    press();
    EXPECT_EQ(Current(), static_cast<IController*>(oc)) << "the second press goes back to the operator";
    press();
    EXPECT_EQ(Current(), static_cast<IController*>(oc)) << "the third press asks for the operator again";
    EXPECT_EQ(engine::FindObjectsOfType<FlyCamTrailer>(true).size(), 1u) << "one fly camera only";
}
#endif

TEST_F(OperatorViewSwitchTest, ARemoteCopyFollowsTheOwnersStreamThroughTheViews) {
    PlayerEntity* mine = SpawnLocalReady();
    PlayerEntity* copy = SpawnRemoteReady();
    ASSERT_TRUE(mine && copy);
    OperatorController* owner = mine->operatorNetwork.get();
    OperatorController* remote = copy->operatorNetwork.get();
    int raised = 0;
    remote->stanceStateChanged->AddListener([&](StanceState) { ++raised; });

    mine->camerasParent->SetLocalEulerAngles({0, 30, 0});
    owner->leanControl = 0.5f;
    owner->leanSelector = 1;
    mine->movementController->m_stanceState = StanceState::Grapple;
    mine->masterParent->SetLocalRotation(engine::Quaternion::AngleAxis(180, {0, 0, 1}));

    NetworkView* ownView = mine->GetComponent<NetworkView>();
    ASSERT_TRUE(ownView->SynchronizeObjectStream());
    auto sent = std::any_cast<std::shared_ptr<MessageWriter>>(server->got.back().data);
    ASSERT_EQ(server->got.back().tag, static_cast<uint16_t>(RQ::SyncCustomValues));
    MessageReader reader(sent->bytes().data(), sent->length());
    Guid::ReadBytes(reader);
    reader.ReadString();  // the owner's id
    copy->GetComponent<NetworkView>()->OnSyncCustomValues(reader);

    engine::Camera* cam = mine->GetComponentInChildren<engine::Camera>();
    ASSERT_TRUE(cam);
    EXPECT_NEAR(remote->cameraRotationX, cam->transform().eulerAngles().x, 1e-3f);
    EXPECT_EQ(remote->leanControl, 0.5f);
    EXPECT_EQ(remote->leanSelector, 1.0f);
    EXPECT_EQ(remote->stanceState, StanceState::Grapple);
    EXPECT_EQ(copy->movementController->stanceState(), StanceState::Grapple);
    EXPECT_EQ(raised, 1);
    const engine::Quaternion roll = copy->masterParent->localRotation();
    EXPECT_NEAR(std::abs(roll.z), 1.0f, 1e-5f);
    EXPECT_NEAR(roll.w, 0.0f, 1e-5f);
    remote->stanceStateChanged->RemoveAllListeners();
}

}  // namespace
