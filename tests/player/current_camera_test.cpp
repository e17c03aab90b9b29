// The billboards' camera: the active camera of the registry's current controllable.

#include <gtest/gtest.h>

#include "core/timed_effects.hpp"
#include "engine/camera.hpp"
#include "engine/gameobject.hpp"
#include "player/controller_handler.hpp"
#include "player/current_camera.hpp"
#include "player/scene_camera_controller.hpp"
#include "support/engine_fixture.hpp"

namespace {

using namespace quelmark;
using engine::GameObject;
using engine::Vector3;

class CurrentCameraTest : public testing_support::EngineTest {};

TEST_F(CurrentCameraTest, BillboardsFaceTheCurrentControllablesCameraAndStayWithoutOne) {
    GameObject* sign = GameObject::Create("Sign");
    sign->AddComponent<BillboardScript>();
    sign->transform().SetRotation(engine::Quaternion::Euler(0, 45, 0));

    // No registry: nothing.
    EXPECT_FALSE(player::CurrentControllerCamera());
    Frames(1);
    EXPECT_LT(engine::Quaternion::Angle(sign->transform().rotation(), engine::Quaternion::Euler(0, 45, 0)), 1e-3f);

    // The registry provides the camera while it lives: without a current controllable, or
    // with one without a camera, still nothing.
    player::ControllerHandler::instance();
    ASSERT_NE(engine::FindService<BillboardScript::CameraProviderService>(), nullptr);
    EXPECT_FALSE(player::CurrentControllerCamera());
    GameObject* blindGo = GameObject::Create("Blind");
    player::ControllerHandler::SetCurrentController(blindGo->AddComponent<player::SceneCameraController>());
    EXPECT_FALSE(player::CurrentControllerCamera());

    GameObject* viewGo = GameObject::Create("View");
    auto* view = viewGo->AddComponent<player::SceneCameraController>();
    GameObject* camGo = GameObject::Create("ViewCamera");
    camGo->transform().SetParent(&viewGo->transform(), false);
    camGo->transform().SetPosition({0, 0, -5});
    auto* cam = camGo->AddComponent<engine::Camera>();
    player::ControllerHandler::SetCurrentController(view);
    EXPECT_EQ(player::CurrentControllerCamera().get(), &cam->transform());
    Frames(1);
    // Facing the camera behind it: forward is -z.
    EXPECT_LT((sign->transform().forward() - Vector3{0, 0, -1}).magnitude(), 1e-4f);
}

}  // namespace
