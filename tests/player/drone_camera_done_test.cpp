// The drones, cameras and markers together, headless in virtual time through the loopback: the
// local operator throws a drone, switches to it, drives, hops along its arc, zooms, scans and
// returns; a defender claims a security camera, turns it within its limits and streams both
// angles, and the camera destroyed under him hands the view on; a teammate's operator and drone
// show their markers in the team look with their health.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/services/frontend_fx_services.hpp"
#include "core/services/hud_services.hpp"
#include "core/services/marker_manager.hpp"
#include "engine/input.hpp"
#include "engine/prefab.hpp"
#include "engine/time.hpp"
#include "player/controller_handler.hpp"
#include "player/controller_marker_maintainer.hpp"
#include "player/drone_world.hpp"
#include "player/health_component.hpp"
#include "player/operator_controller.hpp"
#include "player/player_markers.hpp"
#include "player/scene_camera_controller.hpp"
#include "player/security_camera_controller.hpp"
#include "support/recording_gameplay_ui.hpp"
#include "support/recording_screen_fades.hpp"

namespace {

using namespace drone_world;
using RQ = GameServerClientRequestTags;

class DroneCameraDoneTest : public DroneWorldTest {
protected:
    void SetUp() override {
        DroneWorldTest::SetUp();
        registry = ControllerHandler::instance();
        fades = testing_support::RecordingScreenFades::instance();
        hud = engine::GameObject::Create("hud")->AddComponent<RecordingGameplayUIManager>();
        markers = hud->gameObject().AddComponent<MarkerManager>();
        auto* go = engine::GameObject::Create("SceneCamera");
        go->AddComponent<engine::Camera>();
        sceneCam = go->AddComponent<SceneCameraController>();
        log.Clear();
    }
    // Steps frames until the switch has ended and the screen is back from black.
    void Settle() {
        for (int i = 0; i < 600 && (registry->changeControllerRoutine.running() || fades->blackScreenShown() || fades->fading());
             ++i)
            Frames(1);
    }
    static IController* Current() { return ControllerHandler::currentController(); }
    // A map camera from the authored prefab, spawned as a server object.
    SecurityCameraController* MakeCamera(const std::string& name) {
        engine::GameObject* go = engine::Instantiate(std::string("prefabs/match/cctv"));
        if (!go) return nullptr;
        go->SetName(name);
        auto* cam = go->GetComponent<SecurityCameraController>();
        auto* view = cam->GetComponent<NetworkView>();
        auto data = std::make_shared<NetworkHashtable>();
        data->Add("isDestroyed", false);
        view->SetPlayerValues(nullptr, Guid::NewGuid(), data, nullptr);
        view->EnableView();
        return cam;
    }
    // A drone that carries the controllables' marker maintainer with the drone marker.
    DroneController* MarkedDrone(const std::string& name, engine::Vector3 at) {
        DroneController* d = MakeDrone(name, at);
        engine::GameObject& go = d->gameObject();
        go.SetActive(false);
        auto* health = go.AddComponent<DroneHealthComponent>();
        health->SetHealthStat(std::make_shared<Stats>(0, 100, 100));
        d->healthComponent = health;
        auto* maintainer = go.AddComponent<ControllerMarkerMaintainer>();
        maintainer->markerIdentity =
            LoadAuthoredIdentity(engine::AssetReference{"identities/markers/DroneMarker"}, "test", "drone marker");
        go.SetActive(true);
        return d;
    }

    ControllerHandler* registry = nullptr;
    testing_support::RecordingScreenFades* fades = nullptr;
    RecordingGameplayUIManager* hud = nullptr;
    MarkerManager* markers = nullptr;
    SceneCameraController* sceneCam = nullptr;
};

TEST_F(DroneCameraDoneTest, TheOperatorThrowsADroneDrivesHopsZoomsScansAndComesBack) {
    PlayerEntity* op = SpawnLocalReady();
    ASSERT_NE(op, nullptr);
    op->weaponController->SetWeaponsInitialized(true);
    Settle();
    OperatorController* operatorView = op->operatorNetwork.get();
    ASSERT_EQ(Current(), static_cast<IController*>(operatorView));

    // Something to scan ahead of the drone, behind nothing.
    auto* target = Box("target", {0, 0.3f, 9}, {0.5f, 0.5f, 0.5f}, 9);
    target->AddComponent<NetworkView>()->SetPlayerValues(match->players[1], Guid::NewGuid(),
                                                         std::make_shared<NetworkHashtable>(), nullptr);

    // The gadget throws the drone along its aim line, then the registry switches to it.
    DroneController* drone = MakeDrone("drone", {0, 1.2f, 0.5f});
    Spawn(drone, match->players[0]);
    Frames(1);
    drone->DoThrow({{0, 1.0f, 1.5f}, {0, 0.4f, 2.5f}, {0, 0.1f, 3.0f}}, 4);
    EXPECT_TRUE(drone->IsThrowing());
    Frames(70);
    ControllerHandler::TrySwitchController(drone, true, false);
    Settle();
    ASSERT_EQ(Current(), static_cast<IController*>(drone));
    EXPECT_TRUE(drone->isCurrentlyUsedAndMine());
    Seconds(1);
    EXPECT_FALSE(drone->IsThrowing());
    EXPECT_TRUE(drone->isGrounded());

    // It drives ahead on the move key (the input manager feeds the stick of the view in use).
    drone->accelerationSpeed = 5;  // a brisk drone
    const float startZ = drone->transform().position().z;
    engine::InputInjector::KeyDown(engine::KeyCode::W);
    Seconds(1);
    engine::InputInjector::KeyUp(engine::KeyCode::W);
    Frames(2);
    EXPECT_GT(drone->transform().position().z, startZ + 0.5f);

    // It hops along its arc and lands on the floor again.
    Seconds(4);  // past the cooldown of the throw's landing
    const float beforeJumpZ = drone->transform().position().z;
    drone->Jump();
    ASSERT_FALSE(drone->cachedWorldPositions.empty());
    EXPECT_GT(drone->cachedWorldPositions.front().y, drone->transform().position().y);
    Seconds(2);
    EXPECT_GT(drone->transform().position().z, beforeJumpZ);
    EXPECT_TRUE(drone->isGrounded());

    // It zooms to 40 degrees and back.
    engine::Camera* lens = drone->activeCamera();
    ASSERT_NE(lens, nullptr);
    drone->input->droneZoom.HardSet(true);
    Frames(12);
    EXPECT_FLOAT_EQ(lens->fieldOfView, 40);
    drone->input->droneZoom.HardSet(false);
    Frames(12);
    EXPECT_FLOAT_EQ(lens->fieldOfView, 90);

    // It scans what its camera looks at, straight ahead.
    drone->scanCamera = lens;
    drone->scanLayerMask = 1u << 9;
    drone->blockerMask = kGround | (1u << 9);
    drone->ScanArea();
    Seconds(drone->scanTimer + 0.2);
    EXPECT_EQ(server->Count(RQ::DetectedObjects), 1);

    // And the player is back on the operator.
    Frames(70);
    drone->SwitchToOperator();
    Settle();
    EXPECT_EQ(Current(), static_cast<IController*>(operatorView));
    EXPECT_FALSE(drone->isCurrentlyUsed());
}

TEST_F(DroneCameraDoneTest, ADefenderTurnsAClaimedCameraStreamsBothAnglesAndIsHandedOnWhenItIsDestroyed) {
    match->players[0]->SetSide(PlayerSide::Defender);
    SecurityCameraController* cam = MakeCamera("cam");
    SecurityCameraController* next = MakeCamera("next");
    ASSERT_TRUE(cam && next);
    match->masterClientID = "me";
    cam->GetComponent<NetworkView>()->SetIsServerManaged(true);
    ControllerHandler::TrySwitchController(cam, true, false);
    Settle();
    ASSERT_EQ(Current(), static_cast<IController*>(cam));
    EXPECT_EQ(cam->claimedBy, "me");

    // Turned through the look input, and held at its limits.
    const float dt = engine::Time::deltaTime();
    const float unit = 1.0f / (cam->mouseSensitivity * dt);
    cam->SetRotation(-20 * unit, -10 * unit);
    EXPECT_NEAR(cam->xRotation, 10, 1e-3);
    EXPECT_NEAR(cam->zRotation, 20, 1e-3);
    cam->SetRotation(-1000 * unit, -1000 * unit);
    EXPECT_NEAR(cam->xRotation, cam->maxClampX, 1e-3);
    EXPECT_NEAR(cam->zRotation, cam->maxClampZ, 1e-3);

    MessageWriter w;
    cam->WriteToStream(w);
    MessageReader r(w.bytes());
    EXPECT_FLOAT_EQ(r.ReadSingle(), cam->xRotation);
    EXPECT_FLOAT_EQ(r.ReadSingle(), cam->zRotation);
    EXPECT_EQ(r.remaining(), 0u);

    // Destroyed under him: the view goes on to the next camera.
    cam->GetComponent<NetworkView>()->OnSyncValueChange("isDestroyed", std::any(true));
    Settle();
    EXPECT_TRUE(cam->isDestroyed);
    EXPECT_EQ(Current(), static_cast<IController*>(next));
    EXPECT_FALSE(cam->isClaimedAndCurrentlyUsed());
}

TEST_F(DroneCameraDoneTest, ATeammatesOperatorAndDroneShowTheirMarkersInTheTeamLookWithHealth) {
    match->players[1]->SetSide(PlayerSide::Attacker);  // the local player's side
    PlayerEntity* mate = SpawnRemoteReady();
    ASSERT_NE(mate, nullptr);
    auto* operatorMarker = dynamic_cast<PlayerMarker*>(mate->GetComponent<ControllerMarkerMaintainer>()->marker());
    ASSERT_NE(operatorMarker, nullptr);
    EXPECT_TRUE(markers->IsRegistered(operatorMarker));
    EXPECT_TRUE(operatorMarker->teammateLook());
    EXPECT_EQ(operatorMarker->healthSliderDefault->color, operatorMarker->teamColor);
    mate->GetHealthComponent()->onForeignObjectReceivedDamage->Invoke("p2", std::make_shared<Stats>(0, 100, 70));
    EXPECT_FLOAT_EQ(operatorMarker->healthSliderDefault->fillAmount(), 0.7f);

    DroneController* drone = MarkedDrone("mate's drone", {3, 0.1f, 0});
    Spawn(drone, match->players[1]);
    Frames(1);
    auto* droneMarker = dynamic_cast<DroneMarker*>(drone->GetComponent<ControllerMarkerMaintainer>()->marker());
    ASSERT_NE(droneMarker, nullptr);
    EXPECT_TRUE(markers->IsRegistered(droneMarker));
    EXPECT_TRUE(droneMarker->teammateLook());
    EXPECT_EQ(droneMarker->healthSlider->color, droneMarker->teamColor);
    EXPECT_FLOAT_EQ(droneMarker->healthSlider->fillAmount(), 1.0f);
    drone->healthComponent->onForeignObjectReceivedDamage->Invoke("p2", std::make_shared<Stats>(0, 100, 25));
    EXPECT_FLOAT_EQ(droneMarker->healthSlider->fillAmount(), 0.25f);
}

}  // namespace
