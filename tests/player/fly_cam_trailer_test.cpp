// The developer fly camera's limits: the speed multiplier within 0.1..10 from the keypad, the
// field of view within 20..120 from the keypad and the wheel, each reset by its key, and the
// cursor locked and hidden only while it lives.

#include <gtest/gtest.h>

#include "engine/camera.hpp"
#include "engine/gameobject.hpp"
#include "engine/input.hpp"
#include "player/controller_handler.hpp"
#include "player/fly_cam_trailer.hpp"
#include "support/engine_fixture.hpp"

namespace {

using namespace quelmark;
using engine::InputInjector;
using engine::KeyCode;
using player::ControllerHandler;
using player::FlyCamTrailer;

class FlyCamTrailerTest : public testing_support::EngineTest {};

TEST_F(FlyCamTrailerTest, SpeedAndFieldOfViewStayWithinTheirLimits) {
    ControllerHandler::instance();
    auto* go = engine::GameObject::Create("FlyCamera");
    engine::Camera* camera = go->AddComponent<engine::Camera>();
    auto* fly = go->AddComponent<FlyCamTrailer>();
    ControllerHandler::SetCurrentController(fly);
    EXPECT_EQ(engine::Cursor::lockState(), engine::CursorLockMode::Locked);
    EXPECT_FALSE(engine::Cursor::visible());
    ASSERT_EQ(fly->activeCamera(), camera);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 80);

    struct Press {
        KeyCode key;
        int times;
        float multiplier;
    };
    for (const Press p : {Press{KeyCode::KeypadPlus, 1, 1.5f}, Press{KeyCode::KeypadPlus, 30, 10},
                          Press{KeyCode::KeypadMinus, 1, 9.5f}, Press{KeyCode::KeypadMinus, 30, 0.1f},
                          Press{KeyCode::KeypadMultiply, 1, 1}}) {
        for (int i = 0; i < p.times; ++i) {
            InputInjector::KeyPress(p.key);
            Frames(1);
        }
        EXPECT_FLOAT_EQ(fly->speedMultiplier, p.multiplier) << static_cast<int>(p.key) << " x" << p.times;
    }

    // Keypad 8 widens by 5 x 50 degrees a second: 80 to the 120 limit, the camera easing after.
    InputInjector::KeyDown(KeyCode::Keypad8);
    Frames(6);  // a tenth of a second
    EXPECT_NEAR(fly->targetFOV(), 105, 250.0f / 60.0f + 0.01f) << "25 degrees, give or take a frame";
    Frames(120);
    InputInjector::KeyUp(KeyCode::Keypad8);
    Frames(60);
    EXPECT_FLOAT_EQ(fly->targetFOV(), 120);
    EXPECT_NEAR(camera->fieldOfView, 120, 0.1f);
    // A wheel notch narrows by 5 x 10; many notches stop at 20; keypad divide goes back to 80.
    InputInjector::Scroll({0, 1});
    Frames(1);
    EXPECT_FLOAT_EQ(fly->targetFOV(), 70);
    InputInjector::Scroll({0, 20});
    Frames(1);
    EXPECT_FLOAT_EQ(fly->targetFOV(), 20);
    InputInjector::KeyPress(KeyCode::KeypadDivide);
    Frames(1);
    EXPECT_FLOAT_EQ(fly->targetFOV(), 80);

    engine::Destroy(go);
    Frames(1);
    EXPECT_EQ(engine::Cursor::lockState(), engine::CursorLockMode::None);
    EXPECT_TRUE(engine::Cursor::visible());
}

}  // namespace
