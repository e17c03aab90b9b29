// SDL events pushed into SDL's own queue (no window) and read back through the input layer.

#define SDL_DISABLE_IMMINTRIN_H
#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/application.hpp"
#include "engine/input.hpp"
#include "support/engine_fixture.hpp"

namespace {

using engine::Input;
using engine::KeyCode;

// Fixture for tests that fill SDL's event queue by hand, run a frame so the engine drains it, then
// read the result from Input, Screen or Application. Events are pushed before Frames, because
// state changes show only once a frame has run.
class InputSdlTest : public testing_support::EngineTest {
protected:
    // The old resolution is saved before it is overwritten, so TearDown can put it back. The fixed
    // 1920x1080 is what the pixel values expected below are worked out from. If SDL_Init fails,
    // the ASSERT keeps the test body from running, but TearDown still runs.
    void SetUp() override {
        EngineTest::SetUp();
        saved_ = engine::Screen::currentResolution();
        engine::Screen::SetResolution(1920, 1080, false);
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    }
    // Undoes SetUp in reverse, with the engine reset while SDL is still up. The quit request is
    // cleared because the SDL_QUIT test raises it and it would otherwise be seen by later tests in
    // the same process.
    void TearDown() override {
        engine::Runtime::Reset();
        SDL_Quit();
        engine::Application::ClearQuitRequest();
        engine::Screen::SetResolution(saved_.width, saved_.height, false);
        EngineTest::TearDown();
    }
    // Only the key symbol is filled in, the scancode stays zero, so key mapping here has to go by
    // symbol. SDL_PushEvent returns 1 when the event is queued, 0 when a filter drops it and a
    // negative value on error.
    static void Key(Uint32 type, SDL_Keycode sym, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.sym = sym;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    // SDL gives finger positions as fractions of the window from 0 to 1, with y growing downward.
    static void Finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    // The two numbers matter for size changes, where SDL carries the new width and height in data1
    // and data2.
    static void Window(Uint8 event, int a = 0, int b = 0) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        e.window.data1 = a;
        e.window.data2 = b;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    engine::Resolution saved_;
};

TEST_F(InputSdlTest, KeysIgnoreRepeatsAndMapToOwnCodes) {
    Key(SDL_KEYDOWN, SDLK_w);
    Key(SDL_KEYDOWN, SDLK_LSHIFT);
    Key(SDL_KEYDOWN, SDLK_KP_8);
    Key(SDL_KEYDOWN, SDLK_F2);
    Frames(1);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::W));
    EXPECT_TRUE(Input::GetKey(KeyCode::LeftShift));
    EXPECT_TRUE(Input::GetKey(KeyCode::Keypad8));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::F2));
    Key(SDL_KEYDOWN, SDLK_w, true);  // a repeat is no new press
    Frames(1);
    EXPECT_TRUE(Input::GetKey(KeyCode::W));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::W));
    Key(SDL_KEYUP, SDLK_w);
    Frames(1);
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::W));
    EXPECT_FALSE(Input::GetKey(KeyCode::W));
}

TEST_F(InputSdlTest, MouseWheelAndButtons) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 100;
    e.motion.y = 80;  // 80 from the top
    SDL_PushEvent(&e);
    // Clearing the whole event matters because SDL_Event is a union: bytes of the motion event
    // would otherwise show up as button fields.
    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    SDL_PushEvent(&e);
    e = {};
    e.type = SDL_MOUSEWHEEL;
    // The integer wheel.y stays 0, so the 1.5 expected below can come only from preciseY.
    e.wheel.preciseY = 1.5f;
    SDL_PushEvent(&e);
    Frames(1);
    // Engine positions count y from the bottom: 1080 - 80 = 1000.
    EXPECT_EQ(Input::mousePosition(), engine::Vector2(100, 1000));
    // SDL numbers the right button 3, the engine 1.
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_EQ(Input::mouseScrollDelta(), engine::Vector2(0, 1.5f));
}

TEST_F(InputSdlTest, FingersAreWindowPixelsWithYUp) {
    // This id does not fit in 32 bits, and the three finger events must still be matched to one
    // touch.
    Finger(SDL_FINGERDOWN, 12345678901LL, 0.25f, 0.25f);
    Frames(1);
    ASSERT_EQ(Input::touchCount(), 1);
    // x is 0.25 * 1920 = 480 and y is flipped, (1 - 0.25) * 1080 = 810.
    EXPECT_EQ(Input::GetTouch(0).position, engine::Vector2(480, 810));
    EXPECT_EQ(Input::GetTouch(0).phase, engine::TouchPhase::Began);
    Finger(SDL_FINGERMOTION, 12345678901LL, 0.5f, 0.5f);
    Frames(1);
    EXPECT_EQ(Input::GetTouch(0).position, engine::Vector2(960, 540));
    // Measured from the last frame's (480, 810): 960 - 480 = 480 and 540 - 810 = -270.
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, engine::Vector2(480, -270));
    Finger(SDL_FINGERUP, 12345678901LL, 0.5f, 0.5f);
    Frames(1);
    EXPECT_EQ(Input::GetTouch(0).phase, engine::TouchPhase::Ended);
}

class AppProbe : public engine::Component {
public:
    std::vector<std::string> events;
    void OnApplicationPause(bool p) override { events.push_back(p ? "pause" : "resume"); }
    void OnApplicationFocus(bool f) override { events.push_back(f ? "focus" : "blur"); }
    const char* typeName() const override { return "AppProbe"; }
};

TEST_F(InputSdlTest, WindowEventsReachTheApplicationHooksInOrder) {
    // The probe exists before the events are pushed, and the single frame below both starts it and
    // delivers them.
    auto* probe = engine::GameObject::Create("Probe")->AddComponent<AppProbe>();
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    Window(SDL_WINDOWEVENT_MINIMIZED);
    Window(SDL_WINDOWEVENT_RESTORED);
    Window(SDL_WINDOWEVENT_FOCUS_GAINED);
    Frames(1);
    EXPECT_EQ(probe->events, (std::vector<std::string>{"blur", "pause", "resume", "focus"}));
}

TEST_F(InputSdlTest, TextFocusResizeAndQuit) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // The bytes C3 A9 are one UTF-8 character, which must come through unsplit.
    std::strcpy(e.text.text, "h\xC3\xA9");
    SDL_PushEvent(&e);
    // Leaves A held without a key-up event, so the release seen after the next frame can only come
    // from the focus loss.
    Key(SDL_KEYDOWN, SDLK_a);
    Frames(1);
    EXPECT_EQ(Input::inputString(), "h\xC3\xA9");
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    Window(SDL_WINDOWEVENT_SIZE_CHANGED, 1280, 720);
    Frames(1);
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::A));
    EXPECT_FALSE(Input::GetKey(KeyCode::A));
    EXPECT_EQ(engine::Screen::width(), 1280);
    EXPECT_EQ(engine::Screen::height(), 720);
    EXPECT_FALSE(engine::Application::quitRequested());
    e = {};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    Frames(1);
    EXPECT_TRUE(engine::Application::quitRequested());
}

}  // namespace
