#pragma once
// Device input: keys, mouse buttons and wheel, named axes and buttons, touches, the
// gyroscope and the cursor.
//
// Devices and the injector only queue events. The frame's first step (before scene loads,
// Start and the fixed steps) polls SDL when it is initialised, plays due scripted events,
// then applies everything queued since the last frame in order. So "down this frame" and
// "up this frame" hold for the whole frame (every fixed step, update and end-of-frame poll),
// a press and release inside one frame report both with held false, and an event that
// arrives during a frame waits for the next. The interface event system is fed from the
// same step.
// Positions are screen pixels, origin bottom left, as in the interface model (the picture drawn at
// the screen's resolution fills the window); devices and the injector give window pixels.

#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.hpp"
#include "engine/reflect.hpp"

namespace engine {

// Printable keys are their lower-case ASCII code ('u' is 117).
enum class KeyCode : int32_t {
    None = 0,
    Backspace = 8, Tab = 9, Clear = 12, Return = 13, Pause = 19, Escape = 27, Space = 32,
    Exclaim = 33, DoubleQuote = 34, Hash = 35, Dollar = 36, Percent = 37, Ampersand = 38, Quote = 39,
    LeftParen = 40, RightParen = 41, Asterisk = 42, Plus = 43, Comma = 44, Minus = 45, Period = 46, Slash = 47,
    Alpha0 = 48, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Colon = 58, Semicolon = 59, Less = 60, Equals = 61, Greater = 62, Question = 63, At = 64,
    LeftBracket = 91, Backslash = 92, RightBracket = 93, Caret = 94, Underscore = 95, BackQuote = 96,
    A = 97, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    LeftCurlyBracket = 123, Pipe = 124, RightCurlyBracket = 125, Tilde = 126, Delete = 127,
    Keypad0 = 256, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
    KeypadPeriod = 266, KeypadDivide = 267, KeypadMultiply = 268, KeypadMinus = 269, KeypadPlus = 270,
    KeypadEnter = 271, KeypadEquals = 272,
    UpArrow = 273, DownArrow = 274, RightArrow = 275, LeftArrow = 276,
    Insert = 277, Home = 278, End = 279, PageUp = 280, PageDown = 281,
    F1 = 282, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Numlock = 300, CapsLock = 301, ScrollLock = 302,
    RightShift = 303, LeftShift = 304, RightControl = 305, LeftControl = 306, RightAlt = 307, LeftAlt = 308,
    RightCommand = 309, LeftCommand = 310,
    Mouse0 = 323, Mouse1, Mouse2, Mouse3, Mouse4, Mouse5, Mouse6,
};
inline constexpr int kKeyCodeCount = 330;
// The key's name ("LeftShift", "Keypad8", "Mouse0", "W"), or nullptr for a number without one.
const char* KeyCodeName(KeyCode key);
// The key of a name (exact, or any case for one letter), or None when nothing has that name.
KeyCode KeyCodeFromName(std::string_view name);
// A mouse button 0..6 as its key.
constexpr KeyCode MouseButtonKey(int button) { return KeyCode(int(KeyCode::Mouse0) + button); }

enum class TouchPhase : int32_t { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
    int fingerId = 0;
    Vector2 position{0, 0};
    // Movement since the last frame.
    Vector2 deltaPosition{0, 0};
    TouchPhase phase = TouchPhase::Began;
};

enum class CursorLockMode : int32_t { None = 0, Locked = 1, Confined = 2 };

struct Cursor {
    static CursorLockMode lockState();
    // Locked hides the pointer, keeps the mouse position at the window centre and reports
    // relative motion.
    static void SetLockState(CursorLockMode mode);
    static bool visible();
    static void SetVisible(bool visible);
};

// A named axis or button of the axis table. Keys give -1, 0 or 1 (raw) and an eased value;
// mouse axes are this frame's movement (0 x, 1 y) or wheel (2) times the scale.
struct InputAxis {
    std::string name;
    std::string type = "keys";  // "keys" or "mouse"
    KeyCode positive = KeyCode::None;
    KeyCode negative = KeyCode::None;
    KeyCode altPositive = KeyCode::None;
    KeyCode altNegative = KeyCode::None;
    float rate = 3.0f;  // units per second the eased value moves toward the raw value
    bool snap = true;   // the eased value jumps to 0 when the raw value turns the other way
    int axis = 0;
    float scale = 0.1f;
};

// One queued device event. Text events point into the typed-text buffer.
struct InputEvent {
    enum class Kind : uint8_t {
        KeyDown, KeyUp, MouseMove, MouseDelta, Scroll, TouchBegin, TouchMove, TouchEnd, TouchCancel,
        Gyro, Text, Focus, Pause, Quit, Resize,
    };
    Kind kind = Kind::KeyDown;
    KeyCode key = KeyCode::None;
    int id = 0;           // finger id; width for a resize
    int value = 0;        // focus/pause flag; height for a resize
    Vector3 v{0, 0, 0};   // position, delta, scroll or gyroscope rate
    uint32_t textBegin = 0, textLength = 0;
};

// What happened to one pointer this frame, in order, for the interface event system.
struct PointerInput {
    enum class Kind : uint8_t { Move, Down, Up, Cancel };
    Kind kind = Kind::Move;
    int pointerId = 0;  // finger id, or a mouse pointer id (below 0)
    int button = 0;     // mouse button 0..2 (0 for touches)
    Vector2 position{0, 0};
};
inline constexpr int kMouseLeftPointerId = -1;
inline constexpr int kMouseRightPointerId = -2;
inline constexpr int kMouseMiddlePointerId = -3;
inline constexpr int kMaxTouches = 10;
// The pointer id of a cancel that lets go of every pointer (focus loss).
inline constexpr int kAllPointers = INT_MIN;

class Input {
public:
    // ---- keys and mouse buttons
    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    // A key, mouse button or touch is held / went down this frame.
    static bool anyKey();
    static bool anyKeyDown();
    static Vector2 mousePosition();
    static Vector2 mouseScrollDelta();
    // This frame's mouse movement in pixels (relative motion).
    static Vector2 mouseDelta();
    // Text typed this frame (UTF-8, control characters removed).
    static const std::string& inputString();

    // ---- named axes and buttons (unknown names warn once each and read 0 or false)
    static float GetAxis(std::string_view name);
    static float GetAxisRaw(std::string_view name);
    static bool GetButton(std::string_view name);
    static bool GetButtonDown(std::string_view name);
    static bool GetButtonUp(std::string_view name);
    // The table in use: read from "input_axes.json" under the asset root on first use, or the
    // built-in table when the file is missing or malformed.
    static const std::vector<InputAxis>& axes();
    static std::vector<InputAxis> BuiltInAxes();
    // Reads an axis table; one error naming the source for a malformed text (false), one for
    // each bad entry or field (the entry is skipped; an unknown key reads None).
    static bool ParseAxes(std::string_view json, std::string_view source, std::vector<InputAxis>& out);
    static void SetAxes(std::vector<InputAxis> table);

    // ---- touches, in the order the fingers went down; an ended touch is listed one last frame
    static int touchCount();
    static Touch GetTouch(int index);

    // ---- gyroscope
    struct Gyroscope {
        static bool enabled();
        static void SetEnabled(bool on);
        // Radians per second about x, y and z; zero while disabled or without a sensor.
        static Vector3 rotationRateUnbiased();
    };

    // ---- for the event system and the device sources
    // This frame's pointer changes, in the order they happened.
    static const std::vector<PointerInput>& pointerInputs();
    // True when focus was lost this frame (pointers are released without clicks).
    static bool focusLostThisFrame();
    // The window size that coordinates are clamped to (the screen, or 1920 x 1080 unset).
    static Vector2 WindowSize();
    // The frame's first step; the runtime calls it once at the start of every frame.
    static void BeginFrame();
    // Queues a device event for the next first step.
    static void Queue(const InputEvent& e);
    static void QueueText(std::string_view validUtf8);
    // Where the mouse will be once everything queued is applied.
    static Vector2 queuedMousePosition();

    struct State;
};

// Typed text checked for the device sources: invalid UTF-8 and control characters removed.
// `dropped` is set when anything was removed.
std::string SanitizeTypedText(std::string_view text, bool& dropped);

// Headless input: every call queues an event for the next first step (positions in window pixels).
class InputInjector {
public:
    static void KeyDown(KeyCode key);
    static void KeyUp(KeyCode key);
    // Down and up, both applied in the next frame.
    static void KeyPress(KeyCode key);
    static void MouseMove(Vector2 position);
    // The window pixel (what MouseMove and the touches take) that lands on a screen point;
    // the point itself without a window.
    static Vector2 WindowPointOf(Vector2 screenPoint);
    // Relative motion (what a locked cursor reports).
    static void MouseMoveBy(Vector2 delta);
    static void MouseButtonDown(int button);
    static void MouseButtonUp(int button);
    static void Scroll(Vector2 delta);
    static void TouchBegin(int fingerId, Vector2 position);
    static void TouchMove(int fingerId, Vector2 position);
    static void TouchEnd(int fingerId, Vector2 position);
    static void TouchCancel(int fingerId);
    static void GyroRate(Vector3 radiansPerSecond);
    // Invalid UTF-8 and control characters are dropped with one warning.
    static void TypeText(std::string_view utf8);
    static void Focus(bool focused);

    // Plays a JSON list of timed events in virtual (unscaled) time, counted from the first
    // frame after the call:
    //   [{"t": 0.5, "type": "keyDown", "key": "W"}, {"t": 1, "type": "mouseMove", "x": 10, "y": 20},
    //    {"t": 1.2, "type": "touchBegin", "id": 0, "x": 960, "y": 540}, ...]
    // types: keyDown keyUp keyPress mouseMove mouseMoveBy mouseDown mouseUp (with "button"),
    // scroll (x, y), touchBegin touchMove touchEnd touchCancel (id, x, y), gyro (x, y, z),
    // text ("text": delivered into the focused input field, as a phone's system keyboard does),
    // focus ("focused"), screenshot ("name": a mark handed to the mark handler, which writes
    // the frame as NAME.png; see engine/input_script_marks.hpp), quit (the application quits after that frame). A malformed file,
    // an event kind not listed here or a time before the previous event's is one error naming
    // the file and the entry (false, nothing played); each other bad entry is one error naming
    // the file and the entry and is skipped.
    static bool PlayScript(const std::string& path);
    static bool PlayScriptText(std::string_view json, std::string_view source);
    // True while scripted events are still to come.
    static bool scriptPlaying();
};

// SDL2 events (implemented in input_sdl.cpp). Polled by the first step whenever SDL's event
// subsystem is initialised.
namespace sdl_input {
// Moves every pending SDL event into the input queue; false when SDL is not initialised.
bool Poll();
// Opens the first gyroscope sensor when SDL's sensor subsystem is up (none: rate stays zero).
void SyncGyroscope(bool enabled);
// Applies the cursor mode to SDL when its video subsystem is up.
void SyncCursor(CursorLockMode mode, bool visible);
// Closes what the input layer opened (sensors) before SDL is shut down.
void Release();
// One observer (the developer overlay) sees every polled SDL event (an SDL_Event, passed as a
// pointer so SDL stays out of this header) before the input queue takes it; nullptr removes it.
using EventObserver = void (*)(const void* sdlEvent, void* user);
void SetEventObserver(EventObserver observer, void* user);
}  // namespace sdl_input

}  // namespace engine

namespace engine::reflect {
// Keys in data: a name ("LeftShift", "Keypad8", "Mouse0") or a number.
template <>
Codec CodecFor<KeyCode>();
}  // namespace engine::reflect
