// SDL2 events into the input queue. Everything SDL stays in this file.

#define SDL_DISABLE_IMMINTRIN_H
#include <SDL.h>

#include <array>

#include "engine/input.hpp"
#include "engine/log.hpp"

namespace engine::sdl_input {

namespace {

// Per-process SDL state: SDL itself is one per process.
struct SdlState {
    // Open sensor handle owned by this state, null while none is open; SyncGyroscope and Release
    // close it.
    SDL_Sensor* gyro = nullptr;
    SDL_SensorID gyroId = -1;
    // Small finger ids for SDL's 64-bit ones, the lowest free id first.
    std::array<SDL_FingerID, 2 * kMaxTouches> fingers{};
    // An entry of fingers counts only while its flag here is set; freeing a slot clears the flag
    // and leaves the old id behind.
    std::array<bool, 2 * kMaxTouches> fingerUsed{};
    bool warnedText = false;
};
SdlState& St() {
    static SdlState s;
    return s;
}

// The first pass looks for the finger among the used slots, so a known finger keeps its small id;
// the second takes the lowest free slot. With A in slot 0 and B in slot 1, lifting A frees 0 and a
// new finger C gets 0 while B stays 1. Returns -1 for an unknown finger when create is false, and
// when every slot is taken.
int FingerSlot(SDL_FingerID id, bool create) {
    auto& s = St();
    for (size_t i = 0; i < s.fingers.size(); ++i)
        if (s.fingerUsed[i] && s.fingers[i] == id) return int(i);
    if (!create) return -1;
    for (size_t i = 0; i < s.fingers.size(); ++i)
        if (!s.fingerUsed[i]) {
            s.fingerUsed[i] = true;
            s.fingers[i] = id;
            return int(i);
        }
    return -1;
}

// Keys with an ASCII character keep their number, provided the engine has a name for it. SDL gives
// keys without a character values far above 127, so those need the table below. Anything unmatched
// becomes None, which the caller drops.
KeyCode Translate(SDL_Keycode k) {
    if (k >= 'a' && k <= 'z') return KeyCode(k);
    if (k > 0 && k < 128) {
        KeyCode c = KeyCode(k);
        return KeyCodeName(c) ? c : KeyCode::None;
    }
    switch (k) {
        case SDLK_KP_0: return KeyCode::Keypad0;
        case SDLK_KP_1: return KeyCode::Keypad1;
        case SDLK_KP_2: return KeyCode::Keypad2;
        case SDLK_KP_3: return KeyCode::Keypad3;
        case SDLK_KP_4: return KeyCode::Keypad4;
        case SDLK_KP_5: return KeyCode::Keypad5;
        case SDLK_KP_6: return KeyCode::Keypad6;
        case SDLK_KP_7: return KeyCode::Keypad7;
        case SDLK_KP_8: return KeyCode::Keypad8;
        case SDLK_KP_9: return KeyCode::Keypad9;
        case SDLK_KP_PERIOD: return KeyCode::KeypadPeriod;
        case SDLK_KP_DIVIDE: return KeyCode::KeypadDivide;
        case SDLK_KP_MULTIPLY: return KeyCode::KeypadMultiply;
        case SDLK_KP_MINUS: return KeyCode::KeypadMinus;
        case SDLK_KP_PLUS: return KeyCode::KeypadPlus;
        case SDLK_KP_ENTER: return KeyCode::KeypadEnter;
        case SDLK_KP_EQUALS: return KeyCode::KeypadEquals;
        case SDLK_UP: return KeyCode::UpArrow;
        case SDLK_DOWN: return KeyCode::DownArrow;
        case SDLK_RIGHT: return KeyCode::RightArrow;
        case SDLK_LEFT: return KeyCode::LeftArrow;
        case SDLK_INSERT: return KeyCode::Insert;
        case SDLK_HOME: return KeyCode::Home;
        case SDLK_END: return KeyCode::End;
        case SDLK_PAGEUP: return KeyCode::PageUp;
        case SDLK_PAGEDOWN: return KeyCode::PageDown;
        case SDLK_NUMLOCKCLEAR: return KeyCode::Numlock;
        case SDLK_CAPSLOCK: return KeyCode::CapsLock;
        case SDLK_SCROLLLOCK: return KeyCode::ScrollLock;
        case SDLK_RSHIFT: return KeyCode::RightShift;
        case SDLK_LSHIFT: return KeyCode::LeftShift;
        case SDLK_RCTRL: return KeyCode::RightControl;
        case SDLK_LCTRL: return KeyCode::LeftControl;
        case SDLK_RALT: return KeyCode::RightAlt;
        case SDLK_LALT: return KeyCode::LeftAlt;
        case SDLK_RGUI: return KeyCode::RightCommand;
        case SDLK_LGUI: return KeyCode::LeftCommand;
        case SDLK_PAUSE: return KeyCode::Pause;
        default: break;
    }
    // Relies on F1 to F12 being consecutive in both enumerations: SDLK_F5 is SDLK_F1 + 4 and
    // becomes KeyCode::F1 + 4.
    if (k >= SDLK_F1 && k <= SDLK_F12) return KeyCode(int(KeyCode::F1) + (k - SDLK_F1));
    return KeyCode::None;
}

// The order differs from SDL's, which counts left 1, middle 2, right 3: here right is 1 and middle
// is 2. Returns -1 for further buttons, whose events are then ignored.
int MouseButton(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        case SDL_BUTTON_X1: return 3;
        case SDL_BUTTON_X2: return 4;
        default: return -1;
    }
}

InputEvent Ev(InputEvent::Kind k) {
    InputEvent e;
    e.kind = k;
    return e;
}

// Turns one SDL event into at most one queued input event; event types without a case are dropped.
// Positions leave here in screen pixels with y growing upwards, while SDL's y grows downwards.
void Translate(const SDL_Event& ev) {
    using K = InputEvent::Kind;
    const Vector2 window = Input::WindowSize();
    switch (ev.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // A held key makes SDL send further key-down events marked as repeats; skipping them
            // leaves one KeyDown per press.
            if (ev.key.repeat) break;
            KeyCode k = Translate(ev.key.keysym.sym);
            if (k == KeyCode::None) break;
            InputEvent e = Ev(ev.type == SDL_KEYDOWN ? K::KeyDown : K::KeyUp);
            e.key = k;
            Input::Queue(e);
            break;
        }
        case SDL_MOUSEMOTION: {
            InputEvent e;
            // A locked cursor has no useful position, so the relative motion is queued instead,
            // with y negated to point up.
            if (Cursor::lockState() == CursorLockMode::Locked) {
                e = Ev(K::MouseDelta);
                e.v = {float(ev.motion.xrel), float(-ev.motion.yrel), 0};
            } else {
                e = Ev(K::MouseMove);
                // Window pixels into screen pixels (the screen's resolution may differ from
                // the window's size; the picture is scaled to fill the window).
                float kx = 1.0f, ky = 1.0f;
                // These stay 0 when the event's window no longer exists, and the scale then stays
                // 1.
                int ww = 0, wh = 0;
                if (SDL_Window* w = SDL_GetWindowFromID(ev.motion.windowID)) SDL_GetWindowSize(w, &ww, &wh);
                // For a 1280x720 window and a 1920x1080 screen both factors are 1.5, so the window
                // point (640, 180) becomes (960, 1080 - 270) = (960, 810).
                if (ww > 0 && wh > 0) kx = window.x / float(ww), ky = window.y / float(wh);
                e.v = {float(ev.motion.x) * kx, window.y - float(ev.motion.y) * ky, 0};
            }
            Input::Queue(e);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int b = MouseButton(ev.button.button);
            if (b < 0) break;
            InputEvent e = Ev(ev.type == SDL_MOUSEBUTTONDOWN ? K::KeyDown : K::KeyUp);
            // Mouse buttons travel as key events with their own key codes, so the queue needs no
            // separate button kind.
            e.key = MouseButtonKey(b);
            Input::Queue(e);
            break;
        }
        case SDL_MOUSEWHEEL: {
            // With flipped ("natural") scrolling SDL reports the opposite sign; multiplying by -1
            // gives the same direction for both settings.
            float sign = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            InputEvent e = Ev(K::Scroll);
            e.v = {ev.wheel.preciseX * sign, ev.wheel.preciseY * sign, 0};
            Input::Queue(e);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Only a finger-down may claim a slot. Moves and lifts of a finger that got none,
            // because all were taken, find -1 and are skipped.
            int id = FingerSlot(ev.tfinger.fingerId, ev.type == SDL_FINGERDOWN);
            if (id < 0) break;
            InputEvent e = Ev(ev.type == SDL_FINGERDOWN ? K::TouchBegin
                              : ev.type == SDL_FINGERUP ? K::TouchEnd
                                                        : K::TouchMove);
            e.id = id;
            // Normalised window coordinates, y down, into pixels with y up.
            e.v = {ev.tfinger.x * window.x, (1.0f - ev.tfinger.y) * window.y, 0};
            Input::Queue(e);
            // The slot is freed after the end event has taken its id; without this, slots would
            // run out after enough touches.
            if (ev.type == SDL_FINGERUP) St().fingerUsed[size_t(id)] = false;
            break;
        }
        case SDL_TEXTINPUT: {
            // The length search stops at the array's end, so the text is bounded even without a
            // terminating zero.
            size_t n = 0;
            while (n < sizeof(ev.text.text) && ev.text.text[n]) ++n;
            bool dropped = false;
            std::string clean = SanitizeTypedText(std::string_view(ev.text.text, n), dropped);
            // The warning is given once until Release resets the flag; the cleaned text is queued
            // either way.
            if (dropped && !St().warnedText) {
                St().warnedText = true;
                Debug::LogWarning("Typed text: invalid UTF-8 or control characters were dropped");
            }
            Input::QueueText(clean);
            break;
        }
        case SDL_SENSORUPDATE:
            // Other sensors, such as an accelerometer, send the same event type, so the instance
            // id must match the opened gyroscope.
            if (St().gyro && ev.sensor.which == St().gyroId) {
                InputEvent e = Ev(K::Gyro);
                e.v = {ev.sensor.data[0], ev.sensor.data[1], ev.sensor.data[2]};
                Input::Queue(e);
            }
            break;
        case SDL_QUIT: Input::Queue(Ev(K::Quit)); break;
        case SDL_WINDOWEVENT: {
            InputEvent e;
            switch (ev.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    e = Ev(K::Focus);
                    e.value = ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
                    Input::Queue(e);
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_RESTORED:
                    e = Ev(K::Pause);
                    // 1 for minimized, 0 for restored. SDL also sends the restored event when a
                    // maximized window returns to normal size, so a 0 can arrive without an
                    // earlier 1.
                    e.value = ev.window.event == SDL_WINDOWEVENT_MINIMIZED;
                    Input::Queue(e);
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    e = Ev(K::Resize);
                    // A resize event carries the width in id and the height in value.
                    e.id = ev.window.data1;
                    e.value = ev.window.data2;
                    Input::Queue(e);
                    break;
                default: break;
            }
            break;
        }
        default: break;
    }
}
}  // namespace

namespace {
EventObserver g_observer = nullptr;
void* g_observerUser = nullptr;
}  // namespace

// Holds one observer at a time; a new one replaces the last. Passing null removes it and drops the
// user pointer too, so no stale pointer is kept.
void SetEventObserver(EventObserver observer, void* user) {
    g_observer = observer;
    g_observerUser = observer ? user : nullptr;
}

// Returns false and leaves size untouched when video is not initialised, no OpenGL context is
// current on this thread, or the window has no area.
bool WindowSize(Vector2& size) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    // The picture is drawn through the current OpenGL context; its window is the one shown.
    SDL_Window* w = SDL_GL_GetCurrentWindow();
    int ww = 0, wh = 0;
    if (w) SDL_GetWindowSize(w, &ww, &wh);
    if (ww <= 0 || wh <= 0) return false;
    size = {float(ww), float(wh)};
    return true;
}

// Drains SDL's queue; false means SDL's events are not initialised and nothing was read. The
// observer gets each raw event before it is translated. Events beyond the limit stay queued for
// the next call. SDL_PollEvent also pumps the window system, so call this on the thread that
// initialised video.
bool Poll() {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return false;
    SDL_Event ev;
    // Bounded, so a device flooding the queue cannot hold the frame.
    for (int i = 0; i < 4096 && SDL_PollEvent(&ev); ++i) {
        if (g_observer) g_observer(&ev, g_observerUser);
        Translate(ev);
    }
    return true;
}

// Brings the sensor in line with the wanted state and may be called repeatedly: an open sensor is
// not opened again, and a closed one is not closed twice because the handle is nulled.
void SyncGyroscope(bool enabled) {
    auto& s = St();
    if (!enabled) {
        if (s.gyro) SDL_SensorClose(s.gyro);
        s.gyro = nullptr;
        s.gyroId = -1;
        return;
    }
    if (s.gyro || !SDL_WasInit(SDL_INIT_SENSOR)) return;
    for (int i = 0; i < SDL_NumSensors(); ++i) {
        if (SDL_SensorGetDeviceType(i) != SDL_SENSOR_GYRO) continue;
        s.gyro = SDL_SensorOpen(i);
        if (s.gyro) s.gyroId = SDL_SensorGetInstanceID(s.gyro);
        // Only the first gyroscope listed is tried. If opening it fails, the handle stays null and
        // the next call tries again.
        break;
    }
}

void SyncCursor(CursorLockMode mode, bool visible) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_SetRelativeMouseMode(mode == CursorLockMode::Locked ? SDL_TRUE : SDL_FALSE);
    // Confinement applies to the window that has mouse focus; with none, the grab is left as it
    // was.
    if (SDL_Window* w = SDL_GetMouseFocus()) SDL_SetWindowGrab(w, mode == CursorLockMode::Confined ? SDL_TRUE : SDL_FALSE);
    // Locked hides the cursor even when visible is true.
    SDL_ShowCursor(visible && mode != CursorLockMode::Locked ? SDL_ENABLE : SDL_DISABLE);
}

// Closes the sensor only while SDL's sensor subsystem is still up, since shutting that down
// already closes its sensors and the handle would dangle. Clearing the used flags is enough to
// forget all fingers. The event observer stays set.
void Release() {
    auto& s = St();
    if (s.gyro && SDL_WasInit(SDL_INIT_SENSOR)) SDL_SensorClose(s.gyro);
    s.gyro = nullptr;
    s.gyroId = -1;
    s.fingerUsed.fill(false);
    s.warnedText = false;
}

}  // namespace engine::sdl_input
