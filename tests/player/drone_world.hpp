#pragma once
// Drones on a flat floor in the replication world: the floor's top is at y = 0 on layer 0, the
// drone (layer 8) is a character controller 0.2 m tall with a body of radius 0.1 whose
// position sits on the floor, facing +z; its camera is a child looking ahead at 90 degrees.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "core/audio/animation_event_audio_proxy.hpp"
#include "core/platform_handler.hpp"
#include "core/services/drone_services.hpp"
#include "engine/physics.hpp"
#include "net/replication/transform_sync.hpp"
#include "player/drone_controller.hpp"
#include "player/player_world.hpp"
#include "player/rhino_drone.hpp"

namespace drone_world {

using namespace player_world;

inline constexpr int kDroneLayer = 8;
inline constexpr uint32_t kGround = 1u << 0;

class DroneWorldTest : public PlayerWorldTest {
protected:
    void SetUp() override {
        PlayerWorldTest::SetUp();
        PlatformHandler::SetPlatformType(PlatformType::PC);  // keys and mouse
        PlayerState::SetPlayerState(PlayerStates::Default);
        ControllerHandler::instance();
        Box("floor", {0, -0.5f, 0}, {40, 1, 40});
        ASSERT_TRUE(audio->LoadBankText(R"({"events": [
            {"path": "event:/Drone/Zoom", "loop": true}, {"path": "event:/Drone/Move", "loop": true},
            {"path": "event:/Drone/IdleAmbient", "loop": true}, {"path": "event:/Drone/Jump", "lengthMs": 100},
            {"path": "event:/Drone/Land", "lengthMs": 100}]})",
                                        "drone.json"));
    }
    void TearDown() override {
        PlayerState::SetPlayerState(PlayerStates::Default);
        PlayerWorldTest::TearDown();
    }

    static engine::GameObject* Box(const std::string& name, engine::Vector3 center, engine::Vector3 size, int layer = 0) {
        auto* go = engine::GameObject::Create(name);
        go->SetLayer(layer);
        go->transform().SetPosition(center);
        go->AddComponent<engine::BoxCollider>()->SetSize(size);
        return go;
    }

    // A drone of class T at the position, authored and woken but not spawned.
    template <class T = DroneController>
    T* MakeDrone(const std::string& name, engine::Vector3 at = {0, 0.1f, 0},
                 const std::function<void(T*)>& beforeWaking = {}) {
        auto* go = engine::GameObject::Create(name);
        go->SetActive(false);
        go->SetLayer(kDroneLayer);
        go->transform().SetPosition(at);
        go->AddComponent<Entity>();
        go->AddComponent<NetworkView>();
        auto* in = go->AddComponent<DroneInputsComponent>();
        in->SetEnabled(false);
        auto* cc = go->AddComponent<engine::CharacterController>();
        cc->SetHeight(0.2f);
        cc->SetRadius(0.1f);
        cc->SetStepOffset(0.02f);
        auto* body = go->AddComponent<engine::CapsuleCollider>();
        body->SetRadius(0.1f);
        body->SetHeight(0.2f);
        body->SetIsTrigger(true);
        go->AddComponent<CharacterControllerNetwork>();
        auto* audioProxy = go->AddComponent<AnimationEventAudioProxy>();
        audioProxy->eventMapping = {{"Zoom", "event:/Drone/Zoom"},
                              {"Move", "event:/Drone/Move"},
                              {"IdleAmbient", "event:/Drone/IdleAmbient"},
                              {"Jump", "event:/Drone/Jump"}};
        auto* camGo = engine::GameObject::Create("camera");
        camGo->transform().SetParent(&go->transform(), false);
        auto* cam = camGo->AddComponent<engine::Camera>();
        cam->fieldOfView = 90;
        T* d = go->AddComponent<T>();
        d->input = in;
        d->bodyCollider = body;
        d->audioProxy = audioProxy;
        d->groundLayer = kGround;
        d->forceSwitchControllerOnStart = false;
        d->landSound.eventPath = "event:/Drone/Land";
        // The ground probe reaches below the controller's skin.
        d->groundCheckOffset = {0, -0.05f, 0};
        if (beforeWaking) beforeWaking(d);
        go->SetActive(true);
        return d;
    }
    // Spawns it as the player's (match->players[0] is the local player).
    template <class T>
    void Spawn(T* d, const MatchPlayerPtr& owner) {
        auto* view = d->template GetComponent<NetworkView>();
        view->SetPlayerValues(owner, Guid::NewGuid(), std::make_shared<NetworkHashtable>(), nullptr);
        view->EnableView();
    }
    // The local player's drone, spawned and in use (without the registry's switch).
    template <class T = DroneController>
    T* OwnDrone(const std::string& name = "drone", engine::Vector3 at = {0, 0.1f, 0}) {
        T* d = MakeDrone<T>(name, at);
        Spawn(d, match->players[0]);
        d->SetCurrentlyUsed(true);
        Frames(1);
        return d;
    }
    // The move axis as a stick would hold it: two keys of those values on a key kept held.
    static void Stick(DroneController* d, engine::Vector2 v) {
        engine::InputInjector::KeyDown(kStickKey);
        d->input->droneMove.keys = {{kStickKey, AxisForKey::x, v.x, true}, {kStickKey, AxisForKey::y, v.y, true}};
    }
    static constexpr engine::KeyCode kStickKey = engine::KeyCode::F12;
    void Seconds(double s, double dt = 1.0 / 60.0) { Frames(static_cast<int>(std::lround(s / dt)), dt); }
};

}  // namespace drone_world
