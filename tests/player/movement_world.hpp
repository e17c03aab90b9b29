#pragma once
// The player world with the movement test level loaded (floor, walls, a 0.3 step, a slope, a
// low ceiling at z 8 and a narrow beam on the object layer at x -6), the desktop platform and
// the local player playing; input goes in through the injector in virtual time.

#include <cmath>
#include <string>

#include "core/platform_handler.hpp"
#include "core/services/hud_services.hpp"
#include "hud/input/input_controls.hpp"
#include "engine/input.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"
#include "player/movement_controller.hpp"
#include "player_world.hpp"
#include "support/recording_gameplay_ui.hpp"
#include "support/recording_symbol_indicator.hpp"

namespace movement_world {

using namespace player_world;
using engine::InputInjector;
using engine::KeyCode;

class MovementWorldTest : public PlayerWorldTest {
protected:
    void SetUp() override {
        PlayerWorldTest::SetUp();
        PlatformHandler::SetPlatformType(PlatformType::PC);
        PlayerMode::CurrentPlayerMode = PlayerModes::Playing;
        PlayerState::CurrentPlayerState = PlayerStates::Default;
        // The scene's HUD manager, asleep, with an indicator that keeps the symbol pulses asked for.
        auto* hudObject = engine::GameObject::Create("hud");
        hudObject->SetActive(false);
        recordingHud = hudObject->AddComponent<RecordingGameplayUIManager>();
        symbols = RecordingSymbolIndicator::AttachTo(*recordingHud);
        // The project's layer matrix: the operator's capsule passes through the body models
        // and hit boxes (its own and the other operators').
        for (int layer : {15, 17, 23, 30}) engine::Physics::IgnoreLayerCollision(MovementController::kOperatorLayer, layer);
        engine::scene_file::Install();
        engine::SceneManager::LoadScene(LevelName(), engine::LoadSceneMode::Additive);
        Frames(1);
        log.Clear();
    }
    // The level the test runs on.
    virtual const char* LevelName() const { return "MovementTestLevel"; }
    void TearDown() override {
        PlayerMode::CurrentPlayerMode = PlayerModes::Spectator;
        PlayerState::CurrentPlayerState = PlayerStates::Default;
        PlayerWorldTest::TearDown();
    }

    // The local operator, in use by the local player, settled on the floor at `at`.
    MovementController* Local(engine::Vector3 at = {0, 0, 0}) {
        PlayerEntity* e = SpawnLocalReady();
        if (!e) return nullptr;
        // Selecting the operator as the current controllable mounts its controls.
        e->operatorNetwork->_currentlyUsed = true;
        e->input->SetEnabled(true);
        e->transform().SetPosition(at);
        Frames(10);
        return e->movementController.get();
    }
    RecordingGameplayUIManager* recordingHud = nullptr;
    RecordingSymbolIndicator* symbols = nullptr;
    static OperatorInputsComponent& In(MovementController* mc) { return *mc->inputs(); }
    void Seconds(float s) { Frames(static_cast<int>(std::lround(s * 60.0f))); }
    int Pulses(HudSymbolIndicatorType type) const {
        int n = 0;
        for (HudSymbolIndicatorType t : symbols->requests()) n += t == type;
        return n;
    }
};

}  // namespace movement_world
