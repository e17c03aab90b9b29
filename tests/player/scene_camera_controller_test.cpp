// The scene camera: registered while enabled, a disable reported and unregistered until the
// registry's scene search adds it back.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/gameobject.hpp"
#include "player/controller_handler.hpp"
#include "player/scene_camera_controller.hpp"
#include "support/engine_fixture.hpp"

namespace {

using namespace quelmark;
using player::ControllerHandler;
using player::SceneCameraController;

// Looks for this very object by pointer, so another scene camera in the registry would not count
// as a match.
bool Listed(IController* c) {
    auto all = ControllerHandler::GetControllers<SceneCameraController>();
    return std::find(all.begin(), all.end(), c) != all.end();
}

class SceneCameraTest : public testing_support::EngineTest {};

TEST_F(SceneCameraTest, ADisableIsReportedAndTheSceneSearchAddsItBack) {
    // The registry has to exist before the camera is created, since the camera is expected in it
    // right after AddComponent.
    ControllerHandler::instance();
    auto* scene = engine::GameObject::Create("SceneCamera")->AddComponent<SceneCameraController>();
    EXPECT_TRUE(Listed(scene));
    EXPECT_EQ(scene->m_buttonToShowWhileSpectating, (std::vector<std::string>{"UnselectGame"}));

    // Cleared here so that the single warning counted below can only come from the disable.
    log.Clear();
    scene->SetEnabled(false);
    EXPECT_TRUE(log.Contains("Scene Camera got disabled, this should never happen!"));
    EXPECT_EQ(log.Count(engine::LogType::Warning), 1);
    EXPECT_FALSE(Listed(scene));

    // The camera is still disabled at this point, so the search has to find disabled components
    // too.
    ControllerHandler::FindAndAddSceneController();
    EXPECT_TRUE(Listed(scene));
    EXPECT_NE(ControllerHandler::TryFindController<SceneCameraController>(), nullptr);
}

}  // namespace
