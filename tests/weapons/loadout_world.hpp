#pragma once
// The replication world with a local player ready to play on PC: the loadout's items in the
// catalogue, the controller registry and fades, a HUD and the scene camera in control; an
// operator spawned with the loadout mounts it over the following frames.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/platform_handler.hpp"
#include "core/services/hud_services.hpp"
#include "player/controller_handler.hpp"
#include "player/player_world.hpp"
#include "player/scene_camera_controller.hpp"
#include "support/recording_gameplay_ui.hpp"
#include "support/recording_screen_fades.hpp"
#include "weapons/weapon_controller.hpp"

namespace loadout_world {

using namespace player_world;
using quelmark::weapons::WeaponController;

inline constexpr double kFrame = 1.0 / 60.0;

class LoadoutWorldTest : public PlayerWorldTest {
protected:
    explicit LoadoutWorldTest(std::vector<std::string> items) : items_(std::move(items)) {}

    void SetUp() override {
        PlayerWorldTest::SetUp();
        for (const std::string& id : items_) catalogue.items.push_back(backend::LoadItemAsset("items/" + id));
        PlatformHandler::SetPlatformType(PlatformType::PC);
        PlayerMode::CurrentPlayerMode = PlayerModes::Playing;
        PlayerState::CurrentPlayerState = PlayerStates::Default;
        registry = ControllerHandler::instance();
        fades = testing_support::RecordingScreenFades::instance();
        engine::GameObject::Create("hud")->AddComponent<RecordingGameplayUIManager>();
        auto* go = engine::GameObject::Create("SceneCamera");
        go->AddComponent<engine::Camera>();
        sceneCam = go->AddComponent<SceneCameraController>();
        ControllerHandler::SetCurrentController(sceneCam);
        Frames(1);
        log.Clear();
    }
    void TearDown() override {
        PlayerMode::CurrentPlayerMode = PlayerModes::Spectator;
        PlayerState::CurrentPlayerState = PlayerStates::Default;
        PlayerWorldTest::TearDown();
    }
    SelectionResult Loadout() const {
        SelectionResult selection;
        selection.SetOperator("TestOpMedium");
        selection.SetWeapons(std::make_shared<std::vector<std::string>>(items_));
        return selection;
    }
    // Steps single frames until the condition holds (false when it never did).
    template <class F>
    bool Until(F done, int frames = 600) {
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            Frames(1, kFrame);
        }
        return done();
    }
    static Useable* Keyed(WeaponController& wc, const std::string& id) {
        auto it = wc.keyedUseables.find(id);
        return it == wc.keyedUseables.end() ? nullptr : it->second.get();
    }

    ControllerHandler* registry = nullptr;
    testing_support::RecordingScreenFades* fades = nullptr;
    SceneCameraController* sceneCam = nullptr;

private:
    std::vector<std::string> items_;
};

}  // namespace loadout_world
