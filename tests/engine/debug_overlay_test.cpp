/*
 * Runs the debug overlay against a real render device with a hidden 256 by 256 window, and skips
 * where no device can be made. A test steps the engine with Frames, then RenderFrame calls the
 * installed overlay pass, which calls Draw and so the panel's GUI callback. The panel counts those
 * callbacks, and the overlay reports the vertices of its last draw. The input test needs no
 * drawing: it pushes SDL events and polls them.
 */
#include <gtest/gtest.h>

#include "support/render_fixture.hpp"

#include <SDL.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/application.hpp"
#include "engine/camera.hpp"
#include "engine/debug_gui.hpp"
#include "engine/gameobject.hpp"
#include "engine/input.hpp"
#include "engine/render/debug_overlay.hpp"
#include "engine/render/render_device.hpp"
#include "engine/texture.hpp"
#include "support/engine_fixture.hpp"

using namespace engine;

namespace {

class Panel : public Component {
public:
    int passes = 0;
    void OnDebugGUI() override {
        ++passes;
        DebugGui::Box({5, 5, 200, 100}, "Touch Control Debug");
        // The label ends in a three-byte UTF-8 character, so drawing this panel also takes text
        // past ASCII through the overlay.
        DebugGui::Label({10, 28, 180, 20}, "Touch Active: False \xE2\x82\xAC", 12);
        DebugGui::Button({10, 60, 80, 24}, "Reset");
        DebugGui::Toggle({100, 60, 80, 24}, true, "Trail");
    }
};

class DebugOverlayTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RenderDeviceOptions o;
        o.width = o.height = 256;
        o.visible = false;
        std::string why;
        device = RenderDevice::Create(o, &why);
        if (!device) QM_SKIP_WITHOUT_GL(why);
    }
    void TearDown() override {
        // The overlay goes first, the reverse of creation, and both go before the engine's own
        // teardown. After a skip in SetUp this still runs, with both pointers null.
        overlay.reset();
        device.reset();
        EngineTest::TearDown();
    }
    std::unique_ptr<RenderDevice> device;
    std::unique_ptr<DebugOverlay> overlay;
};

TEST_F(DebugOverlayTest, DrawsFromTheSecondFrame) {
    std::string why;
    overlay = DebugOverlay::Create(&why);
    ASSERT_TRUE(overlay) << why;
    auto* panel = GameObject::Create("pad")->AddComponent<Panel>();
    // The lambda looks up the overlay member at each call, so the overlay has to exist for as long
    // as the pass is set.
    device->SetOverlayPass([this](int w, int h) { overlay->Draw(w, h); });
    Frames(1);
    device->RenderFrame();
    EXPECT_EQ(panel->passes, 1);
    Frames(1);
    device->RenderFrame();
    EXPECT_EQ(panel->passes, 2);
    EXPECT_GT(overlay->lastVertexCount(), 0);
    EXPECT_FALSE(DebugGui::inPass());
    device->SetOverlayPass(nullptr);
}

TEST_F(DebugOverlayTest, ScreenshotsHoldThePlayersPictureWithoutTheOverlay) {
    overlay = DebugOverlay::Create();
    ASSERT_TRUE(overlay);
    auto* camera = GameObject::Create("Main")->AddComponent<Camera>();
    camera->clearFlags = CameraClearFlags::SolidColor;
    camera->backgroundColor = Color::white();
    GameObject::Create("pad")->AddComponent<Panel>();  // a dark box over (5, 5)-(205, 105)
    device->SetOverlayPass([this](int w, int h) { overlay->Draw(w, h); });
    for (int i = 0; i < 2; ++i) {
        Frames(1);
        device->RenderFrame();
    }
    Frames(1);
    auto shot = std::make_shared<Texture2D>();
    device->CaptureNextFrame(shot);
    device->RenderFrame();
    device->SetOverlayPass(nullptr);
    // Without this check a white pixel would prove nothing, because an overlay that drew nothing
    // would leave one too. The sampled row is 256 - 1 - 10 = 245.
    EXPECT_GT(overlay->lastVertexCount(), 0) << "the overlay drew its box into the window";
    ASSERT_EQ(shot->width, 256);
    // Rows run bottom up: (10, 10) from the top left lies under the box.
    const Color under = shot->GetPixel(10, shot->height - 1 - 10);
    EXPECT_GT(under.r, 0.95f);
    EXPECT_GT(under.g, 0.95f);
    EXPECT_GT(under.b, 0.95f);
}

TEST_F(DebugOverlayTest, EmptyDrawableDrawsNothing) {
    overlay = DebugOverlay::Create();
    ASSERT_TRUE(overlay);
    auto* panel = GameObject::Create("pad")->AddComponent<Panel>();
    Frames(1);
    overlay->Draw(0, 0);
    EXPECT_EQ(panel->passes, 0);
    EXPECT_EQ(overlay->lastVertexCount(), 0);
}

TEST_F(DebugOverlayTest, KeyboardTextAndWheelEventsReachImGuiAndTheGame) {
    overlay = DebugOverlay::Create();
    ASSERT_TRUE(overlay);
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = 1;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    // SDL_Event is a union, so it is cleared between events to keep bytes of the last one out of
    // the next.
    e = SDL_Event{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_BACKSPACE;
    e.key.keysym.scancode = SDL_SCANCODE_BACKSPACE;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    e = SDL_Event{};
    e.type = SDL_TEXTINPUT;
    std::strcpy(e.text.text, "\xC3\xA9");  // one character past ASCII
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    ASSERT_TRUE(sdl_input::Poll());
    const auto in = overlay->pendingInput();
    EXPECT_FLOAT_EQ(in.wheel, 1.0f);
    // The two bytes pushed above encode one character, and the count is of characters, not bytes.
    EXPECT_EQ(in.characters, 1);
    EXPECT_TRUE(in.keyDown);
    // The game's input saw them as well.
    Frames(1);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Backspace));
    // Once the overlay is gone nothing is passed on.
    overlay.reset();
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    EXPECT_TRUE(sdl_input::Poll());
}

}  // namespace
