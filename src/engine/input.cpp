/*
 * Gathers input from devices, the injector and timed scripts as queued events and turns them into
 * the state that game code polls. BeginFrame runs the cycle: it ends the last frame's edges, polls
 * SDL, queues due script events, applies the queue in order, eases the axes and then lets the
 * interface process the pointer list. Between two frames the key, touch and axis readings
 * therefore stay the same, however much is queued meanwhile. The state lives in one Input::State
 * held by the Runtime and made on first use. Axis tables and scripts come from JSON, and bad
 * entries are reported and skipped where the rest can still be used.
 */
#include "engine/input.hpp"
#include "engine/input_script_marks.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/application.hpp"
#include "engine/assets.hpp"
#include "engine/log.hpp"
#include "engine/reflect_json.hpp"
#include "engine/runtime.hpp"
#include "engine/time.hpp"
#include "engine/ui.hpp"

// Declared ahead because ParseAxes calls the registration function, which is defined at the end of
// the file.
QM_REFLECT_DECLARE(QmInputAxis);

namespace engine {

// ---------------------------------------------------------------- key names

namespace {
struct KeyName {
    KeyCode key;
    const char* name;
};
// Read in both directions: by code for writing and by name for reading. These spellings are what
// axis tables and scripts contain, so renaming one makes existing data fail to load.
constexpr KeyName kKeyNames[] = {
    {KeyCode::None, "None"}, {KeyCode::Backspace, "Backspace"}, {KeyCode::Tab, "Tab"}, {KeyCode::Clear, "Clear"},
    {KeyCode::Return, "Return"}, {KeyCode::Pause, "Pause"}, {KeyCode::Escape, "Escape"}, {KeyCode::Space, "Space"},
    {KeyCode::Exclaim, "Exclaim"}, {KeyCode::DoubleQuote, "DoubleQuote"}, {KeyCode::Hash, "Hash"},
    {KeyCode::Dollar, "Dollar"}, {KeyCode::Percent, "Percent"}, {KeyCode::Ampersand, "Ampersand"},
    {KeyCode::Quote, "Quote"}, {KeyCode::LeftParen, "LeftParen"}, {KeyCode::RightParen, "RightParen"},
    {KeyCode::Asterisk, "Asterisk"}, {KeyCode::Plus, "Plus"}, {KeyCode::Comma, "Comma"}, {KeyCode::Minus, "Minus"},
    {KeyCode::Period, "Period"}, {KeyCode::Slash, "Slash"}, {KeyCode::Alpha0, "Alpha0"}, {KeyCode::Alpha1, "Alpha1"},
    {KeyCode::Alpha2, "Alpha2"}, {KeyCode::Alpha3, "Alpha3"}, {KeyCode::Alpha4, "Alpha4"}, {KeyCode::Alpha5, "Alpha5"},
    {KeyCode::Alpha6, "Alpha6"}, {KeyCode::Alpha7, "Alpha7"}, {KeyCode::Alpha8, "Alpha8"}, {KeyCode::Alpha9, "Alpha9"},
    {KeyCode::Colon, "Colon"}, {KeyCode::Semicolon, "Semicolon"}, {KeyCode::Less, "Less"}, {KeyCode::Equals, "Equals"},
    {KeyCode::Greater, "Greater"}, {KeyCode::Question, "Question"}, {KeyCode::At, "At"},
    {KeyCode::LeftBracket, "LeftBracket"}, {KeyCode::Backslash, "Backslash"}, {KeyCode::RightBracket, "RightBracket"},
    {KeyCode::Caret, "Caret"}, {KeyCode::Underscore, "Underscore"}, {KeyCode::BackQuote, "BackQuote"},
    {KeyCode::A, "A"}, {KeyCode::B, "B"}, {KeyCode::C, "C"}, {KeyCode::D, "D"}, {KeyCode::E, "E"}, {KeyCode::F, "F"},
    {KeyCode::G, "G"}, {KeyCode::H, "H"}, {KeyCode::I, "I"}, {KeyCode::J, "J"}, {KeyCode::K, "K"}, {KeyCode::L, "L"},
    {KeyCode::M, "M"}, {KeyCode::N, "N"}, {KeyCode::O, "O"}, {KeyCode::P, "P"}, {KeyCode::Q, "Q"}, {KeyCode::R, "R"},
    {KeyCode::S, "S"}, {KeyCode::T, "T"}, {KeyCode::U, "U"}, {KeyCode::V, "V"}, {KeyCode::W, "W"}, {KeyCode::X, "X"},
    {KeyCode::Y, "Y"}, {KeyCode::Z, "Z"}, {KeyCode::LeftCurlyBracket, "LeftCurlyBracket"}, {KeyCode::Pipe, "Pipe"},
    {KeyCode::RightCurlyBracket, "RightCurlyBracket"}, {KeyCode::Tilde, "Tilde"}, {KeyCode::Delete, "Delete"},
    {KeyCode::Keypad0, "Keypad0"}, {KeyCode::Keypad1, "Keypad1"}, {KeyCode::Keypad2, "Keypad2"},
    {KeyCode::Keypad3, "Keypad3"}, {KeyCode::Keypad4, "Keypad4"}, {KeyCode::Keypad5, "Keypad5"},
    {KeyCode::Keypad6, "Keypad6"}, {KeyCode::Keypad7, "Keypad7"}, {KeyCode::Keypad8, "Keypad8"},
    {KeyCode::Keypad9, "Keypad9"}, {KeyCode::KeypadPeriod, "KeypadPeriod"}, {KeyCode::KeypadDivide, "KeypadDivide"},
    {KeyCode::KeypadMultiply, "KeypadMultiply"}, {KeyCode::KeypadMinus, "KeypadMinus"},
    {KeyCode::KeypadPlus, "KeypadPlus"}, {KeyCode::KeypadEnter, "KeypadEnter"}, {KeyCode::KeypadEquals, "KeypadEquals"},
    {KeyCode::UpArrow, "UpArrow"}, {KeyCode::DownArrow, "DownArrow"}, {KeyCode::RightArrow, "RightArrow"},
    {KeyCode::LeftArrow, "LeftArrow"}, {KeyCode::Insert, "Insert"}, {KeyCode::Home, "Home"}, {KeyCode::End, "End"},
    {KeyCode::PageUp, "PageUp"}, {KeyCode::PageDown, "PageDown"}, {KeyCode::F1, "F1"}, {KeyCode::F2, "F2"},
    {KeyCode::F3, "F3"}, {KeyCode::F4, "F4"}, {KeyCode::F5, "F5"}, {KeyCode::F6, "F6"}, {KeyCode::F7, "F7"},
    {KeyCode::F8, "F8"}, {KeyCode::F9, "F9"}, {KeyCode::F10, "F10"}, {KeyCode::F11, "F11"}, {KeyCode::F12, "F12"},
    {KeyCode::Numlock, "Numlock"}, {KeyCode::CapsLock, "CapsLock"}, {KeyCode::ScrollLock, "ScrollLock"},
    {KeyCode::RightShift, "RightShift"}, {KeyCode::LeftShift, "LeftShift"}, {KeyCode::RightControl, "RightControl"},
    {KeyCode::LeftControl, "LeftControl"}, {KeyCode::RightAlt, "RightAlt"}, {KeyCode::LeftAlt, "LeftAlt"},
    {KeyCode::RightCommand, "RightCommand"}, {KeyCode::LeftCommand, "LeftCommand"}, {KeyCode::Mouse0, "Mouse0"},
    {KeyCode::Mouse1, "Mouse1"}, {KeyCode::Mouse2, "Mouse2"}, {KeyCode::Mouse3, "Mouse3"}, {KeyCode::Mouse4, "Mouse4"},
    {KeyCode::Mouse5, "Mouse5"}, {KeyCode::Mouse6, "Mouse6"},
};

// Built once, on the first call. Codes without an entry in kKeyNames stay null.
const std::array<const char*, kKeyCodeCount>& NamesByCode() {
    static const auto table = [] {
        std::array<const char*, kKeyCodeCount> t{};
        for (const KeyName& k : kKeyNames) t[size_t(k.key)] = k.name;
        return t;
    }();
    return table;
}

// Guards the per-key arrays against out-of-range codes. Code 0 counts as no key, so it can be
// neither pressed nor held.
bool ValidKey(KeyCode k) { return int(k) > 0 && int(k) < kKeyCodeCount; }
}  // namespace

// Returns null for a code that is out of range or has no name, so callers must test the result.
const char* KeyCodeName(KeyCode key) {
    int i = int(key);
    return i >= 0 && i < kKeyCodeCount ? NamesByCode()[size_t(i)] : nullptr;
}

// A single letter matches in either case: "w" and "W" give the same key, as letter codes are the
// lower-case character codes. Longer names must match exactly. An unknown name gives None, so a
// caller that must tell it from a real "None" has to compare the text too, as the KeyCode codec
// does.
KeyCode KeyCodeFromName(std::string_view name) {
    if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0])))
        return KeyCode(std::tolower(static_cast<unsigned char>(name[0])));
    for (const KeyName& k : kKeyNames)
        if (name == k.name) return k.key;
    return KeyCode::None;
}

// ---------------------------------------------------------------- state

namespace {
// Only the address matters: it is the key of the input state among the Runtime's services.
const char kInputKey = 0;

// frameStart is where the finger was when the frame began, or where it landed, so that
// deltaPosition covers the whole frame's movement rather than the last event's.
struct TouchSlot {
    Touch touch;
    Vector2 frameStart{0, 0};
};

// One timed entry, with t in seconds from the start of the script. e is used for events and key
// presses; text holds the typed text or the name of a mark.
struct ScriptEvent {
    double t = 0;
    InputEvent e;
    std::string text;
    int kind = 0;  // 0 event, 1 key press (down and up), 2 mouse move to position, 3 text, 4 screenshot mark
};

// A screenshot mark's name becomes a file name: letters, digits, '-', '_' and '.', not
// starting with '.', at most 100 characters.
bool ValidMarkName(std::string_view name) {
    // Path separators fail the character test and a leading '.' is refused, so neither "a/b" nor
    // ".." passes.
    if (name.empty() || name.size() > 100 || name.front() == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
    });
}
}  // namespace

// Everything input remembers. held lasts from press to release, while down, up, mouseDelta,
// scroll, inputString and pointers describe one frame and are reset by BeginFrame.
struct Input::State {
    std::array<uint8_t, kKeyCodeCount> held{}, down{}, up{};
    std::vector<int> flagged;  // keys whose down or up flag is set this frame
    // queue collects events while applying is being worked through; text and applyingText are
    // paired with them, because text events refer to their characters by offset.
    std::vector<InputEvent> queue, applying;
    std::string text, applyingText, inputString;
    // queuedMousePos runs ahead of mousePos: it is where the mouse will be once the queued moves
    // are applied.
    Vector2 mousePos{0, 0}, queuedMousePos{0, 0}, mouseDelta{0, 0}, scroll{0, 0};
    std::vector<TouchSlot> touches;
    bool anyDown = false;
    std::vector<PointerInput> pointers;
    bool focusLost = false;

    bool axesLoaded = false;
    std::vector<InputAxis> axes;
    // Parallel to axes, the current value at the same index; whoever replaces axes must resize
    // this too.
    std::vector<float> eased;
    std::vector<std::string> warned;

    bool gyroEnabled = false;
    Vector3 gyroRate{0, 0, 0};
    CursorLockMode lock = CursorLockMode::None;
    bool cursorVisible = true;
    // Cursor and gyroscope changes are only marked here, and BeginFrame passes them on to SDL.
    bool cursorDirty = false;
    bool gyroDirty = false;

    std::vector<ScriptEvent> script;
    size_t scriptNext = 0;
    // Negative until the first frame that plays the script, which then sets the start time.
    double scriptStart = -1;
    std::function<void(const std::string&)> onMark;
    Vector2 headlessWindow{0, 0};

    State() {
        // Room up front, so that ordinary frames do not allocate.
        flagged.reserve(64);
        queue.reserve(256);
        applying.reserve(256);
        touches.reserve(2 * kMaxTouches);
        pointers.reserve(64);
        text.reserve(256);
        applyingText.reserve(256);
        inputString.reserve(256);
    }
    ~State() { Guarded([] { sdl_input::Release(); }); }

    void Flag(KeyCode k) { flagged.push_back(int(k)); }
    // Press and Release set edges as well as the held state, so a key that goes down and up within
    // one frame shows both GetKeyDown and GetKeyUp but not GetKey. Mouse buttons 0 to 2 also
    // become pointer events with ids -1, -2 and -3.
    void Press(KeyCode k) {
        if (!ValidKey(k) || held[size_t(k)]) return;  // a repeat of a held key
        held[size_t(k)] = 1;
        down[size_t(k)] = 1;
        anyDown = true;
        Flag(k);
        int b = int(k) - int(KeyCode::Mouse0);
        if (b >= 0 && b <= 2) pointers.push_back({PointerInput::Kind::Down, -1 - b, b, mousePosition()});
    }
    void Release(KeyCode k) {
        // A release of a key that is not held is ignored, so a late key-up after the focus loss
        // has already let go of the key makes no second up edge.
        if (!ValidKey(k) || !held[size_t(k)]) return;
        held[size_t(k)] = 0;
        up[size_t(k)] = 1;
        Flag(k);
        int b = int(k) - int(KeyCode::Mouse0);
        if (b >= 0 && b <= 2) pointers.push_back({PointerInput::Kind::Up, -1 - b, b, mousePosition()});
    }
    // While the cursor is locked the position is the middle of the screen, for example (960, 540)
    // at 1920 x 1080; the stored mousePos is not changed by this.
    Vector2 mousePosition() const {
        if (lock == CursorLockMode::Locked) {
            Vector2 w = Input::WindowSize();
            return {w.x * 0.5f, w.y * 0.5f};
        }
        return mousePos;
    }
    TouchSlot* FindTouch(int id) {
        // Searches from the newest and skips finished touches: a finger id may end and begin again
        // in one frame, and then both slots are in the list.
        for (size_t i = touches.size(); i-- > 0;) {
            Touch& t = touches[i].touch;
            if (t.fingerId == id && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled)
                return &touches[i];
        }
        return nullptr;
    }
    void MoveTouch(TouchSlot& s, Vector2 p) {
        if (p == s.touch.position) return;
        s.touch.position = p;
        // Measured from the start of the frame: moves from x = 10 to 13 and then 18 give a delta
        // of 8, not 5.
        s.touch.deltaPosition = p - s.frameStart;
        // A new touch keeps the phase Began for its whole first frame even when it moves, or code
        // that looks for Began would miss it.
        if (s.touch.phase != TouchPhase::Began) s.touch.phase = TouchPhase::Moved;
    }
    void Apply(const InputEvent& e);
    void LoadAxes();
    void UpdateAxes(float dt);
    void PlayScript(double now);
    const InputAxis* FindAxis(std::string_view name, float* value, bool raw);
    void WarnOnce(std::string_view what, std::string_view name);
};

namespace {
// The state of the current Runtime, made on first use. Since the Runtime owns it, a reference must
// not be kept beyond the Runtime's life.
Input::State& S() {
    auto& slot = Runtime::Get().services[&kInputKey];
    if (!slot) slot = std::make_shared<Input::State>();
    return *static_cast<Input::State*>(slot.get());
}

float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

Vector2 ClampToWindow(Vector3 p) {
    Vector2 w = Input::WindowSize();
    auto clamp = [](float v, float hi) {
        // NaN has to be caught first because std::clamp would let it through; infinite values
        // simply end up at an edge.
        if (std::isnan(v)) return 0.0f;
        return std::clamp(v, 0.0f, hi);
    };
    return {clamp(p.x, w.x), clamp(p.y, w.y)};
}
}  // namespace

Vector2 Input::WindowSize() {
    int w = Screen::width(), h = Screen::height();
    // A fallback size when there is no usable screen, so that clamping and scaling never work with
    // zero.
    if (w <= 0 || h <= 0) return {1920, 1080};
    return {float(w), float(h)};
}

// Applies one event to the state. Pointer entries are added in event order, so the interface sees
// presses and moves in the order in which they happened.
void Input::State::Apply(const InputEvent& e) {
    using K = InputEvent::Kind;
    switch (e.kind) {
        case K::KeyDown: Press(e.key); break;
        case K::KeyUp: Release(e.key); break;
        case K::MouseMove:
        case K::MouseDelta: {
            Vector2 rel{Finite(e.v.x), Finite(e.v.y)};
            if (e.kind == K::MouseMove) {
                Vector2 p = ClampToWindow(e.v);
                // An absolute move gives its delta from the position after clamping, so movement
                // beyond the edge does not count.
                rel = p - mousePos;
                mousePos = p;
            } else if (lock != CursorLockMode::Locked) {
                // A relative move changes the position only while unlocked, but its full delta
                // counts in any case: at x = 0 a move by -5 leaves the position at 0 and still
                // gives a mouseDelta.x of -5.
                mousePos = ClampToWindow({mousePos.x + rel.x, mousePos.y + rel.y, 0});
            }
            mouseDelta = mouseDelta + rel;
            if (lock != CursorLockMode::Locked)
                pointers.push_back({PointerInput::Kind::Move, kMouseLeftPointerId, 0, mousePos});
            break;
        }
        case K::Scroll: scroll = scroll + Vector2{Finite(e.v.x), Finite(e.v.y)}; break;
        case K::TouchBegin: {
            Vector2 p = ClampToWindow(e.v);
            if (TouchSlot* s = FindTouch(e.id)) {  // a begin for a finger already down: a move
                MoveTouch(*s, p);
                pointers.push_back({PointerInput::Kind::Move, e.id, 0, p});
                break;
            }
            // Finished touches stay listed until the next frame but do not count towards the
            // limit. A touch over the limit is dropped, and its later moves and end find no slot
            // and are ignored.
            int active = 0;
            for (auto& s : touches)
                if (s.touch.phase != TouchPhase::Ended && s.touch.phase != TouchPhase::Canceled) ++active;
            if (active >= kMaxTouches) break;
            touches.push_back({Touch{e.id, p, {0, 0}, TouchPhase::Began}, p});
            anyDown = true;
            pointers.push_back({PointerInput::Kind::Down, e.id, 0, p});
            break;
        }
        case K::TouchMove:
        case K::TouchEnd: {
            TouchSlot* s = FindTouch(e.id);
            if (!s) break;
            Vector2 p = ClampToWindow(e.v);
            // The move comes first so that the last position and delta are kept; Ended must then
            // overwrite the phase that MoveTouch may have set.
            MoveTouch(*s, p);
            if (e.kind == K::TouchEnd) {
                s->touch.phase = TouchPhase::Ended;
                pointers.push_back({PointerInput::Kind::Up, e.id, 0, p});
            } else {
                pointers.push_back({PointerInput::Kind::Move, e.id, 0, p});
            }
            break;
        }
        case K::TouchCancel:
            if (TouchSlot* s = FindTouch(e.id)) {
                s->touch.phase = TouchPhase::Canceled;
                pointers.push_back({PointerInput::Kind::Cancel, e.id, 0, s->touch.position});
            }
            break;
        case K::Gyro: gyroRate = {Finite(e.v.x), Finite(e.v.y), Finite(e.v.z)}; break;
        // The event carries only a range within applyingText, which was swapped in together with
        // the events.
        case K::Text: inputString.append(applyingText, e.textBegin, e.textLength); break;
        case K::Focus:
            if (!e.value) {
                // Nothing stays held while the window is away: keys and buttons go up this
                // frame, touches are cancelled, interface pointers are let go without clicks.
                for (int k = 1; k < kKeyCodeCount; ++k)
                    if (held[size_t(k)]) {
                        held[size_t(k)] = 0;
                        up[size_t(k)] = 1;
                        Flag(KeyCode(k));
                    }
                for (auto& s : touches)
                    if (s.touch.phase != TouchPhase::Ended && s.touch.phase != TouchPhase::Canceled)
                        s.touch.phase = TouchPhase::Canceled;
                // One cancel stands for all pointers, so none is sent per finger or button.
                pointers.push_back({PointerInput::Kind::Cancel, kAllPointers, 0, mousePosition()});
                focusLost = true;
            }
            // Sent after the releases above, so handlers already find the keys up.
            Runtime::Get().SendApplicationFocus(e.value != 0);
            break;
        case K::Pause: Runtime::Get().SendApplicationPause(e.value != 0); break;
        case K::Quit: Application::Quit(); break;
        case K::Resize:
            // For a resize, id is the width and value the height; a size that is not positive is
            // ignored.
            if (e.id > 0 && e.value > 0) Screen::SetResolution(e.id, e.value, Screen::fullScreen());
            break;
    }
}

// The once-a-frame step, whose order matters: old edges are cleared before new events are applied,
// and axes and interface come last because they read the result.
void Input::BeginFrame() {
    State& s = S();
    // Last frame's edges end; ended touches were listed for their last frame.
    for (int k : s.flagged) s.down[size_t(k)] = s.up[size_t(k)] = 0;
    s.flagged.clear();
    std::erase_if(s.touches, [](const TouchSlot& t) {
        return t.touch.phase == TouchPhase::Ended || t.touch.phase == TouchPhase::Canceled;
    });
    for (auto& t : s.touches) {
        // A touch counts as still until an event of this frame moves it.
        t.touch.phase = TouchPhase::Stationary;
        t.touch.deltaPosition = {0, 0};
        t.frameStart = t.touch.position;
    }
    s.mouseDelta = s.scroll = {0, 0};
    s.inputString.clear();
    s.pointers.clear();
    s.anyDown = s.focusLost = false;

    if (s.cursorDirty) {
        s.cursorDirty = false;
        Guarded([&] { sdl_input::SyncCursor(s.lock, s.cursorVisible); });
    }
    // While enabled the sensor is looked for every frame (SDL's sensors may come up later).
    if (s.gyroDirty || s.gyroEnabled) {
        s.gyroDirty = false;
        Guarded([&] { sdl_input::SyncGyroscope(s.gyroEnabled); });
    }
    Guarded([] { sdl_input::Poll(); });
    // Played before the swap below, so events that fall due now take effect in this same frame.
    s.PlayScript(Time::realtimeSinceStartup());

    // Events queued while the loop below runs, for example by a focus handler, go into the other
    // buffer. They wait for the next frame and do not disturb the vector being iterated.
    std::swap(s.queue, s.applying);
    std::swap(s.text, s.applyingText);
    s.queue.clear();
    s.text.clear();
    for (const InputEvent& e : s.applying) s.Apply(e);
    s.applying.clear();
    s.applyingText.clear();
    // Clamping can leave the real position elsewhere than the queued moves predicted, so the
    // prediction starts again from the real one.
    s.queuedMousePos = s.mousePos;

    // Unscaled time, so axes keep easing when game time is slowed or stopped.
    s.UpdateAxes(Time::unscaledDeltaTime());
    EventSystem::current().ProcessInput();
}

void Input::Queue(const InputEvent& e) {
    State& s = S();
    if (s.queue.size() >= 65536) return;  // a flood between two frames: the rest is dropped
    s.queue.push_back(e);
    if (e.kind == InputEvent::Kind::MouseMove) s.queuedMousePos = {e.v.x, e.v.y};
    // Adds to the predicted position, so several relative moves queued in one frame build on each
    // other.
    if (e.kind == InputEvent::Kind::MouseDelta) s.queuedMousePos = s.queuedMousePos + Vector2{e.v.x, e.v.y};
}

// Characters go into one shared buffer and the event keeps offset and length, which keeps events
// small. Empty text is ignored, and text that would take the buffer past 1 MiB is dropped whole
// rather than cut.
void Input::QueueText(std::string_view t) {
    State& s = S();
    if (t.empty() || s.text.size() + t.size() > (1u << 20)) return;
    InputEvent e;
    e.kind = InputEvent::Kind::Text;
    e.textBegin = uint32_t(s.text.size());
    e.textLength = uint32_t(t.size());
    s.text.append(t);
    Queue(e);
}

Vector2 Input::queuedMousePosition() { return S().queuedMousePos; }

// ---------------------------------------------------------------- reading

bool Input::GetKey(KeyCode k) { return ValidKey(k) && S().held[size_t(k)]; }
bool Input::GetKeyDown(KeyCode k) { return ValidKey(k) && S().down[size_t(k)]; }
bool Input::GetKeyUp(KeyCode k) { return ValidKey(k) && S().up[size_t(k)]; }
bool Input::GetMouseButton(int b) { return b >= 0 && b <= 6 && GetKey(MouseButtonKey(b)); }
bool Input::GetMouseButtonDown(int b) { return b >= 0 && b <= 6 && GetKeyDown(MouseButtonKey(b)); }
bool Input::GetMouseButtonUp(int b) { return b >= 0 && b <= 6 && GetKeyUp(MouseButtonKey(b)); }

// True while a key, a mouse button or an unfinished touch is down. Mouse buttons need no test of
// their own, as they are key codes.
bool Input::anyKey() {
    State& s = S();
    for (int k = 1; k < kKeyCodeCount; ++k)
        if (s.held[size_t(k)]) return true;
    for (auto& t : s.touches)
        if (t.touch.phase != TouchPhase::Ended && t.touch.phase != TouchPhase::Canceled) return true;
    return false;
}
bool Input::anyKeyDown() { return S().anyDown; }
Vector2 Input::mousePosition() { return S().mousePosition(); }
Vector2 Input::mouseScrollDelta() { return S().scroll; }
Vector2 Input::mouseDelta() { return S().mouseDelta; }
const std::string& Input::inputString() { return S().inputString; }

int Input::touchCount() { return int(S().touches.size()); }
// An index outside the list logs an error and returns a default Touch, so loops should run to
// touchCount().
Touch Input::GetTouch(int i) {
    State& s = S();
    if (i < 0 || i >= int(s.touches.size())) {
        Debug::LogErrorf("Input.GetTouch: index {} is outside the {} touches", i, s.touches.size());
        return {};
    }
    return s.touches[size_t(i)].touch;
}

const std::vector<PointerInput>& Input::pointerInputs() { return S().pointers; }
bool Input::focusLostThisFrame() { return S().focusLost; }

bool Input::Gyroscope::enabled() { return S().gyroEnabled; }
// Takes effect on the sensor in the next BeginFrame.
void Input::Gyroscope::SetEnabled(bool on) {
    State& s = S();
    if (s.gyroEnabled == on) return;
    s.gyroEnabled = on;
    s.gyroDirty = true;
}
Vector3 Input::Gyroscope::rotationRateUnbiased() {
    State& s = S();
    // The last rate is kept while the gyroscope is off but reads as zero; after switching on again
    // it is returned until a new reading arrives.
    return s.gyroEnabled ? s.gyroRate : Vector3{0, 0, 0};
}

CursorLockMode Cursor::lockState() { return S().lock; }
// Readings such as mousePosition() follow the new mode at once; the system cursor follows in the
// next BeginFrame.
void Cursor::SetLockState(CursorLockMode mode) {
    auto& s = S();
    if (s.lock == mode) return;
    s.lock = mode;
    s.cursorDirty = true;
}
// Locking hides the cursor without touching the wish stored by SetVisible, so unlocking brings
// back the earlier choice.
bool Cursor::visible() { return S().lock != CursorLockMode::Locked && S().cursorVisible; }
void Cursor::SetVisible(bool v) {
    auto& s = S();
    if (s.cursorVisible == v) return;
    s.cursorVisible = v;
    s.cursorDirty = true;
}

// ---------------------------------------------------------------- axes

std::vector<InputAxis> Input::BuiltInAxes() {
    auto keys = [](const char* name, KeyCode pos, KeyCode neg, KeyCode altPos, KeyCode altNeg) {
        InputAxis a;
        a.name = name;
        a.positive = pos, a.negative = neg, a.altPositive = altPos, a.altNegative = altNeg;
        return a;
    };
    // axis selects the source: 0 is horizontal movement, 1 vertical movement and 2 the scroll
    // wheel.
    auto mouse = [](const char* name, int axis) {
        InputAxis a;
        a.name = name;
        a.type = "mouse";
        a.axis = axis;
        return a;
    };
    return {
        keys("Horizontal", KeyCode::D, KeyCode::A, KeyCode::RightArrow, KeyCode::LeftArrow),
        keys("Vertical", KeyCode::W, KeyCode::S, KeyCode::UpArrow, KeyCode::DownArrow),
        mouse("Mouse X", 0),
        mouse("Mouse Y", 1),
        mouse("Mouse ScrollWheel", 2),
        keys("Fire1", KeyCode::Mouse0, KeyCode::None, KeyCode::LeftControl, KeyCode::None),
        keys("Fire2", KeyCode::Mouse1, KeyCode::None, KeyCode::LeftAlt, KeyCode::None),
        keys("Jump", KeyCode::Space, KeyCode::None, KeyCode::None, KeyCode::None),
    };
}

// Returns false only when the text as a whole is not an axis table, leaving out untouched. Bad
// entries are reported and skipped, so true can come with fewer axes than written, or with none.
bool Input::ParseAxes(std::string_view text, std::string_view source, std::vector<InputAxis>& out) {
    // The type must be registered before reflect::Find can look it up.
    QmReflect_QmInputAxis();
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("axes") || !j["axes"].is_array()) {
        Debug::LogErrorf("{}: not an input axis table (expected {{\"axes\": [...]}}); using the built-in axes",
                         source);
        return false;
    }
    const reflect::TypeInfo* type = reflect::Find<InputAxis>();
    out.clear();
    const auto& list = j["axes"];
    for (size_t i = 0; i < list.size(); ++i) {
        reflect::ReadContext ctx;
        ctx.file = std::string(source);
        ctx.place = fmt::format("axis {}", i);
        if (!list[i].is_object()) {
            ctx.Error("expected an object; skipped");
            continue;
        }
        // A fresh axis per entry, so fields left out of the JSON keep their defaults and nothing
        // carries over from the entry before.
        InputAxis a;
        reflect::ReadFields(*type, &a, list[i], ctx);
        if (a.name.empty()) {
            ctx.Error("has no name; skipped");
            continue;
        }
        if (a.type != "keys" && a.type != "mouse") {
            ctx.Error(fmt::format("axis '{}': unknown type '{}' (keys or mouse); skipped", a.name, a.type));
            continue;
        }
        if (a.type == "mouse" && (a.axis < 0 || a.axis > 2)) {
            ctx.Error(fmt::format("axis '{}': mouse axis {} is not 0, 1 or 2; skipped", a.name, a.axis));
            continue;
        }
        // A value that is not finite would otherwise spread into the eased values and everything
        // computed from them.
        if (!std::isfinite(a.rate) || !std::isfinite(a.scale)) {
            ctx.Error(fmt::format("axis '{}': rate and scale must be finite; skipped", a.name));
            continue;
        }
        out.push_back(std::move(a));
    }
    return true;
}

// Starts the eased values again from 0, one per axis. Marking the table as loaded keeps a later
// first read from replacing it with the file's.
void Input::SetAxes(std::vector<InputAxis> table) {
    State& s = S();
    s.axes = std::move(table);
    s.eased.assign(s.axes.size(), 0.0f);
    s.axesLoaded = true;
}

void Input::State::LoadAxes() {
    // Set before trying, so a missing or bad file is not read again every frame.
    axesLoaded = true;
    std::vector<InputAxis> table;
    std::string path = Assets::ResolvePath("input_axes.json");
    std::ifstream in(path, std::ios::binary);
    bool ok = false;
    // A missing file is normal and brings in the built-in axes without a message.
    if (in) {
        std::ostringstream text;
        text << in.rdbuf();
        std::string body = text.str();
        if (body.size() > (1u << 20))
            Debug::LogErrorf("{}: the input axis table is too large; using the built-in axes", path);
        else
            ok = Input::ParseAxes(body, path, table);
    }
    // A table that parsed but has no usable entries still counts as loaded and does not bring the
    // built-in axes back.
    axes = ok ? std::move(table) : Input::BuiltInAxes();
    eased.assign(axes.size(), 0.0f);
}

const std::vector<InputAxis>& Input::axes() {
    State& s = S();
    if (!s.axesLoaded) s.LoadAxes();
    return s.axes;
}

namespace {
// Main and alternative key count once together, and opposite directions cancel: D with RightArrow
// gives 1, D with A gives 0.
float KeyAxisRaw(const Input::State& s, const InputAxis& a) {
    auto held = [&](KeyCode k) { return ValidKey(k) && s.held[size_t(k)]; };
    float v = 0;
    if (held(a.positive) || held(a.altPositive)) v += 1;
    if (held(a.negative) || held(a.altNegative)) v -= 1;
    return v;
}
}  // namespace

void Input::State::UpdateAxes(float dt) {
    if (!axesLoaded) LoadAxes();
    for (size_t i = 0; i < axes.size(); ++i) {
        const InputAxis& a = axes[i];
        // Mouse axes have no eased value; FindAxis takes them straight from this frame's movement.
        if (a.type != "keys") continue;
        float target = KeyAxisRaw(*this, a);
        float& v = eased[i];
        // With snap, reversing starts from 0: at 0.6 with the opposite key held, the value drops
        // to 0 and makes its first step the other way in the same frame, instead of working off
        // the 0.6.
        if (a.snap && target != 0 && v != 0 && (target > 0) != (v > 0)) v = 0;
        if (a.rate <= 0) {
            v = target;
            continue;
        }
        float step = a.rate * dt;
        // Moves towards the target by at most one step and never past it. With rate 3 and dt 0.1 a
        // held key gives 0.3, 0.6, 0.9 and then 1; after release the value falls by the same
        // steps.
        v = target > v ? std::min(target, v + step) : std::max(target, v - step);
    }
}

// Remembers the name alone, so a name missing both as an axis and as a button is reported once.
// This keeps a poll in every frame from flooding the log.
void Input::State::WarnOnce(std::string_view what, std::string_view name) {
    for (auto& w : warned)
        if (w == name) return;
    warned.emplace_back(name);
    Debug::LogWarningf("Input: no {} named '{}'", what, name);
}

// Several entries may share a name, for instance one for keys and one for the mouse. The value
// furthest from zero wins, so 0.4 and -0.9 give -0.9, and the earlier entry wins a tie. The
// returned pointer is the first match, null if there is none, and is good only until the table is
// replaced.
const InputAxis* Input::State::FindAxis(std::string_view name, float* value, bool raw) {
    if (!axesLoaded) LoadAxes();
    const InputAxis* found = nullptr;
    float best = 0;
    for (size_t i = 0; i < axes.size(); ++i) {
        const InputAxis& a = axes[i];
        if (a.name != name) continue;
        float v;
        // Mouse axes are scaled but not eased, so raw makes no difference to them.
        if (a.type == "mouse")
            v = (a.axis == 0 ? mouseDelta.x : a.axis == 1 ? mouseDelta.y : scroll.y) * a.scale;
        else
            v = raw ? KeyAxisRaw(*this, a) : eased[i];
        if (!found || std::fabs(v) > std::fabs(best)) best = v;
        if (!found) found = &a;
    }
    if (value) *value = best;
    return found;
}

float Input::GetAxis(std::string_view name) {
    float v = 0;
    if (!S().FindAxis(name, &v, false)) S().WarnOnce("axis", name);
    return v;
}

float Input::GetAxisRaw(std::string_view name) {
    float v = 0;
    if (!S().FindAxis(name, &v, true)) S().WarnOnce("axis", name);
    return v;
}

namespace {
// A button is any keys axis of that name, and only its positive and altPositive keys count. With
// several matching entries one passing key is enough. An unknown name gives false and one warning.
template <class F>
bool AnyButton(std::string_view name, F&& test) {
    auto& s = S();
    if (!s.axesLoaded) s.LoadAxes();
    bool found = false, result = false;
    for (const InputAxis& a : s.axes) {
        if (a.name != name || a.type != "keys") continue;
        found = true;
        result = result || test(a.positive) || test(a.altPositive);
    }
    if (!found) s.WarnOnce("button", name);
    return result;
}
}  // namespace

bool Input::GetButton(std::string_view n) { return AnyButton(n, [](KeyCode k) { return GetKey(k); }); }
bool Input::GetButtonDown(std::string_view n) { return AnyButton(n, [](KeyCode k) { return GetKeyDown(k); }); }
bool Input::GetButtonUp(std::string_view n) { return AnyButton(n, [](KeyCode k) { return GetKeyUp(k); }); }

// ---------------------------------------------------------------- typed text

std::string SanitizeTypedText(std::string_view in, bool& dropped) {
    dropped = false;
    std::string out;
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
        auto c = static_cast<unsigned char>(in[i]);
        // The lead byte gives the length of the sequence, with 0 for a byte that cannot start one.
        // For 0xC3 0xA9 the length is 2, the lead contributes 0x03, and the second byte completes
        // the code point 0xE9.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        // A sequence cut off by the end of the text is invalid; testing this first also keeps the
        // loop below from reading past the end.
        bool ok = n > 0 && i + n <= in.size();
        for (size_t k = 1; ok && k < n; ++k) {
            auto cc = static_cast<unsigned char>(in[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past the last code point are invalid.
        if (ok && ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF ||
                   (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (!ok) {
            dropped = true;
            // Skips one byte, not the expected length, so valid text after a broken sequence
            // survives: for 0xE2 0x82 'A' the first two bytes are dropped one by one and the 'A'
            // is kept.
            ++i;
            continue;
        }
        // Control characters are dropped, tab and line breaks included, as are DEL and the range
        // 0x80 to 0x9F.
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0))
            dropped = true;
        else
            out.append(in.substr(i, n));
        i += n;
    }
    return out;
}

// ---------------------------------------------------------------- injector

namespace {
InputEvent Ev(InputEvent::Kind k) {
    InputEvent e;
    e.kind = k;
    return e;
}
InputEvent KeyEv(InputEvent::Kind k, KeyCode key) {
    InputEvent e = Ev(k);
    e.key = key;
    return e;
}
InputEvent PosEv(InputEvent::Kind k, int id, Vector2 p) {
    InputEvent e = Ev(k);
    e.id = id;
    e.v = {p.x, p.y, 0};
    return e;
}

}  // namespace

namespace sdl_input {
// The size of the window the picture is shown in, in SDL's window coordinates (those of its
// pointer events); false without one. In input_sdl.cpp.
bool WindowSize(Vector2& size);
}  // namespace sdl_input

namespace {
// A pointer position in window pixels into screen pixels (the picture drawn at the screen's
// resolution fills the window); unchanged without a window.
// The shown window's size in pixels, or the size a headless run gives its window positions.
bool ShownWindowSize(Vector2& window) {
    bool shown = false;
    Guarded([&] { shown = sdl_input::WindowSize(window); });
    if (shown) return true;
    // Without a real window the size set by SetHeadlessWindowSize is used, if both sides are
    // positive; otherwise there is no window size and callers leave positions as they are.
    const Vector2 headless = S().headlessWindow;
    if (headless.x <= 0 || headless.y <= 0) return false;
    window = headless;
    return true;
}

// Scales each axis by itself: in a 960 x 540 window showing a 1920 x 1080 screen, the point (480,
// 270) becomes (960, 540).
Vector2 ScreenFromWindow(Vector2 p) {
    Vector2 window{0, 0};
    if (!ShownWindowSize(window)) return p;
    const Vector2 screen = Input::WindowSize();
    return {p.x * screen.x / window.x, p.y * screen.y / window.y};
}

// Relative moves and scroll amounts are not positions and pass through unscaled; a touch cancel
// carries no position.
bool IsWindowPosition(InputEvent::Kind k) {
    using K = InputEvent::Kind;
    return k == K::MouseMove || k == K::TouchBegin || k == K::TouchMove || k == K::TouchEnd;
}

// Injected and scripted events are queued as a device's would be.
void QueueFromWindow(InputEvent e) {
    if (IsWindowPosition(e.kind)) {
        Vector2 p = ScreenFromWindow({e.v.x, e.v.y});
        e.v = {p.x, p.y, 0};
    }
    Input::Queue(e);
}
}  // namespace

void InputInjector::KeyDown(KeyCode k) { Input::Queue(KeyEv(InputEvent::Kind::KeyDown, k)); }
void InputInjector::KeyUp(KeyCode k) { Input::Queue(KeyEv(InputEvent::Kind::KeyUp, k)); }
// Both events are applied in the same frame, so GetKeyDown and GetKeyUp see the press but GetKey
// does not.
void InputInjector::KeyPress(KeyCode k) { KeyDown(k), KeyUp(k); }
// The inverse of ScreenFromWindow: a screen point converted here and passed to MouseMove or a
// touch call comes back to the same screen point, apart from rounding.
Vector2 InputInjector::WindowPointOf(Vector2 p) {
    Vector2 window{0, 0};
    const bool shown = ShownWindowSize(window);
    const Vector2 screen = Input::WindowSize();
    if (!shown || screen.x <= 0 || screen.y <= 0) return p;
    return {p.x * window.x / screen.x, p.y * window.y / screen.y};
}
void InputInjector::MouseMove(Vector2 p) { QueueFromWindow(PosEv(InputEvent::Kind::MouseMove, 0, p)); }
void InputInjector::MouseMoveBy(Vector2 d) { Input::Queue(PosEv(InputEvent::Kind::MouseDelta, 0, d)); }
void InputInjector::MouseButtonDown(int b) {
    if (b >= 0 && b <= 6) KeyDown(MouseButtonKey(b));
}
void InputInjector::MouseButtonUp(int b) {
    if (b >= 0 && b <= 6) KeyUp(MouseButtonKey(b));
}
void InputInjector::Scroll(Vector2 d) { Input::Queue(PosEv(InputEvent::Kind::Scroll, 0, d)); }
void InputInjector::TouchBegin(int id, Vector2 p) { QueueFromWindow(PosEv(InputEvent::Kind::TouchBegin, id, p)); }
void InputInjector::TouchMove(int id, Vector2 p) { QueueFromWindow(PosEv(InputEvent::Kind::TouchMove, id, p)); }
void InputInjector::TouchEnd(int id, Vector2 p) { QueueFromWindow(PosEv(InputEvent::Kind::TouchEnd, id, p)); }
void InputInjector::TouchCancel(int id) { Input::Queue(PosEv(InputEvent::Kind::TouchCancel, id, {0, 0})); }
void InputInjector::GyroRate(Vector3 r) {
    InputEvent e = Ev(InputEvent::Kind::Gyro);
    e.v = r;
    Input::Queue(e);
}
// Cleans the text before queuing it; if nothing remains, QueueText ignores the empty result and no
// event is made.
void InputInjector::TypeText(std::string_view utf8) {
    bool dropped = false;
    std::string clean = SanitizeTypedText(utf8, dropped);
    if (dropped) Debug::LogWarning("Typed text: invalid UTF-8 or control characters were dropped");
    Input::QueueText(clean);
}
void InputInjector::Focus(bool focused) {
    InputEvent e = Ev(InputEvent::Kind::Focus);
    e.value = focused ? 1 : 0;
    Input::Queue(e);
}

// ---------------------------------------------------------------- scripted input

namespace {
// False for a bad entry (one error logged); `fatal` is set when the whole script is unusable
// (an event kind it does not know).
bool ReadScriptEntry(const nlohmann::json& j, ScriptEvent& out, reflect::ReadContext& ctx, bool& fatal) {
    using K = InputEvent::Kind;
    if (!j.is_object()) return ctx.Error("expected an object"), false;
    // Reads one number. A missing optional key succeeds and leaves v at its default, but a key
    // that is present and not a finite number fails even when optional.
    auto num = [&](const char* key, double& v, bool required) {
        auto it = j.find(key);
        if (it == j.end()) {
            if (required) ctx.Error(fmt::format("missing number '{}'", key));
            return !required;
        }
        if (!it->is_number() || !std::isfinite(it->get<double>())) {
            ctx.Error(fmt::format("'{}' is not a finite number", key));
            return false;
        }
        v = it->get<double>();
        return true;
    };
    double t = 0;
    if (!num("t", t, true)) return false;
    if (t < 0) return ctx.Error("'t' is negative"), false;
    out.t = t;
    auto typeIt = j.find("type");
    if (typeIt == j.end() || !typeIt->is_string()) return ctx.Error("missing string 'type'"), false;
    const std::string type = typeIt->get<std::string>();
    double x = 0, y = 0, z = 0, id = 0, button = 0;
    auto pos = [&] { return num("x", x, true) && num("y", y, true); };
    auto finger = [&] {
        if (!num("id", id, true)) return false;
        // The limit of 1e6 keeps the later conversion to int within range.
        if (id != std::floor(id) || std::fabs(id) > 1e6) return ctx.Error("'id' is not a whole number"), false;
        return true;
    };
    auto key = [&] {
        auto it = j.find("key");
        if (it == j.end()) return ctx.Error("missing 'key'"), false;
        // Extends the place named in error messages while the key is being read.
        reflect::ReadContext::Scope scope(ctx, ", key");
        return reflect::CodecFor<KeyCode>().read(*it, &out.e.key, ctx);
    };
    InputEvent& e = out.e;
    if (type == "keyDown" || type == "keyUp" || type == "keyPress") {
        if (!key()) return false;
        // A keyPress is stored as its key-down; playback adds the key-up.
        e.kind = type == "keyUp" ? K::KeyUp : K::KeyDown;
        out.kind = type == "keyPress" ? 1 : 0;
    } else if (type == "mouseMove" || type == "mouseMoveBy" || type == "scroll") {
        if (!pos()) return false;
        e.kind = type == "scroll" ? K::Scroll : type == "mouseMove" ? K::MouseMove : K::MouseDelta;
        e.v = {float(x), float(y), 0};
    } else if (type == "mouseDown" || type == "mouseUp") {
        // The button may be left out and is then 0. Its range is tested before the conversion to
        // int.
        if (!num("button", button, false)) return false;
        if (button < 0 || button > 6 || button != std::floor(button))
            return ctx.Error("'button' is not a mouse button 0..6"), false;
        e.kind = type == "mouseDown" ? K::KeyDown : K::KeyUp;
        e.key = MouseButtonKey(int(button));
    } else if (type == "touchBegin" || type == "touchMove" || type == "touchEnd") {
        if (!finger() || !pos()) return false;
        e.kind = type == "touchBegin" ? K::TouchBegin : type == "touchMove" ? K::TouchMove : K::TouchEnd;
        e.id = int(id);
        e.v = {float(x), float(y), 0};
    } else if (type == "touchCancel") {
        if (!finger()) return false;
        e.kind = K::TouchCancel;
        e.id = int(id);
    } else if (type == "gyro") {
        if (!pos() || !num("z", z, false)) return false;
        e.kind = K::Gyro;
        e.v = {float(x), float(y), float(z)};
    } else if (type == "text") {
        auto it = j.find("text");
        if (it == j.end() || !it->is_string()) return ctx.Error("missing string 'text'"), false;
        bool dropped = false;
        out.text = SanitizeTypedText(it->get<std::string>(), dropped);
        if (dropped) Debug::LogWarningf("{}: {}: invalid UTF-8 or control characters were dropped", ctx.file, ctx.place);
        out.kind = 3;
    } else if (type == "screenshot") {
        auto it = j.find("name");
        if (it == j.end() || !it->is_string()) return ctx.Error("missing string 'name'"), false;
        out.text = it->get<std::string>();
        if (!ValidMarkName(out.text))
            return ctx.Error("'name' is not a file name (letters, digits, '-', '_', '.')"), false;
        out.kind = 4;
    } else if (type == "quit") {
        e.kind = K::Quit;
    } else if (type == "focus") {
        auto it = j.find("focused");
        if (it == j.end() || !it->is_boolean()) return ctx.Error("missing true or false 'focused'"), false;
        e.kind = K::Focus;
        e.value = it->get<bool>() ? 1 : 0;
    } else {
        fatal = true;
        return ctx.Error(fmt::format("unknown event type '{}'", type)), false;
    }
    return true;
}
}  // namespace

// Reads the whole script into a local list and replaces the running one only at the end, so a
// refused script leaves the current one playing. Bad entries of a known type are skipped, while an
// unknown type or a time that goes back refuses the script. Equal times are allowed and play in
// the order written.
bool InputInjector::PlayScriptText(std::string_view text, std::string_view source) {
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_array()) {
        Debug::LogErrorf("{}: not an input script (expected a JSON list of timed events)", source);
        return false;
    }
    std::vector<ScriptEvent> events;
    events.reserve(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        reflect::ReadContext ctx;
        ctx.file = std::string(source);
        ctx.place = fmt::format("event {}", i);
        ScriptEvent ev;
        bool fatal = false;
        if (!ReadScriptEntry(j[i], ev, ctx, fatal)) {
            if (fatal) return false;
            continue;
        }
        // The events are played in the order written: a time before the last one is a mistake.
        if (!events.empty() && ev.t < events.back().t) {
            Debug::LogErrorf("{}: event {}: 't' {} goes back in time (the event before is at {})", source, i, ev.t,
                             events.back().t);
            return false;
        }
        events.push_back(std::move(ev));
    }
    auto& s = S();
    s.script = std::move(events);
    s.scriptNext = 0;
    // The clock starts at the next BeginFrame, not now, so time spent loading in between does not
    // use up the script's first seconds.
    s.scriptStart = -1;
    return true;
}

bool InputInjector::PlayScript(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Debug::LogErrorf("{}: cannot read the input script", path);
        return false;
    }
    // Seeks to the end to learn the size before reading, so a file over 16 MiB is refused without
    // being loaded.
    in.seekg(0, std::ios::end);
    auto size = in.tellg();
    if (size < 0 || size > std::streamoff(16 << 20)) {
        Debug::LogErrorf("{}: the input script is too large", path);
        return false;
    }
    in.seekg(0);
    std::string text(size_t(size), '\0');
    in.read(text.data(), size);
    return PlayScriptText(text, path);
}

void SetHeadlessWindowSize(Vector2 size) { S().headlessWindow = size; }

// An empty handler is allowed: marks are then reported as warnings.
void SetInputScriptMarkHandler(std::function<void(const std::string&)> handler) {
    S().onMark = std::move(handler);
}

bool InputInjector::scriptPlaying() {
    auto& s = S();
    // Turns false once the last entry has been queued.
    return s.scriptNext < s.script.size();
}

void Input::State::PlayScript(double now) {
    if (scriptNext >= script.size()) return;
    if (scriptStart < 0) scriptStart = now;
    // Queues everything that has fallen due, so a long frame catches up on several entries at
    // once. The tiny tolerance keeps rounding in the subtraction from putting off an entry by a
    // frame.
    while (scriptNext < script.size() && script[scriptNext].t <= now - scriptStart + 1e-9) {
        const ScriptEvent& ev = script[scriptNext++];
        switch (ev.kind) {
            case 1:
                Input::Queue(ev.e);
                Input::Queue(KeyEv(InputEvent::Kind::KeyUp, ev.e.key));
                break;
            case 3: Input::QueueText(ev.text); break;
            case 4:
                // The handler runs right away, while events queued before the mark are still
                // waiting to be applied in this frame.
                if (onMark)
                    onMark(ev.text);
                else
                    Debug::LogWarningf("Screenshot mark '{}': nothing takes the script's screenshots", ev.text);
                break;
            // Script positions are in window pixels, like injected ones, so they go through the
            // same scaling.
            default: QueueFromWindow(ev.e); break;
        }
    }
}

}  // namespace engine

namespace engine::reflect {
// Lets KeyCode fields be written in JSON as a name or a number; scripts use the same reader.
template <>
Codec CodecFor<KeyCode>() {
    Codec c;
    c.read = [](const nlohmann::json& j, void* p, ReadContext& ctx) {
        auto& key = *static_cast<KeyCode*>(p);
        // Set first, so a failed read leaves None rather than an old value.
        key = KeyCode::None;
        if (j.is_string()) {
            const auto name = j.get<std::string>();
            KeyCode k = KeyCodeFromName(name);
            // None is also the answer for an unknown name, so the text itself decides whether this
            // is an error.
            if (k == KeyCode::None && name != "None") {
                ctx.Error(fmt::format("unknown key '{}'", name));
                return false;
            }
            key = k;
            return true;
        }
        if (j.is_number_integer()) {
            auto n = j.get<int64_t>();
            // The range is tested on the 64-bit number before the cast; a number inside the range
            // but without a name is refused as well.
            if (n >= 0 && n < kKeyCodeCount && KeyCodeName(KeyCode(n))) {
                key = KeyCode(n);
                return true;
            }
            ctx.Error(fmt::format("unknown key number {}", n));
            return false;
        }
        ctx.Error(fmt::format("expected a key name or number, got {}", json_codec::TypeOfJson(j)));
        return false;
    };
    c.write = [](nlohmann::json& j, const void* p, WriteContext&) {
        KeyCode k = *static_cast<const KeyCode*>(p);
        const char* name = KeyCodeName(k);
        // Names are preferred because they are readable; a code without one is written as its
        // number.
        j = name ? nlohmann::json(name) : nlohmann::json(int(k));
    };
    return c;
}
}  // namespace engine::reflect

using QmInputAxis = engine::InputAxis;
QM_REFLECT(QmInputAxis) {
    using T = engine::InputAxis;
    // The field names here are the keys of an axis entry in input_axes.json.
    engine::reflect::Type<T>("InputAxis")
        .Field("name", &T::name)
        .Field("type", &T::type)
        .Field("positive", &T::positive)
        .Field("negative", &T::negative)
        .Field("altPositive", &T::altPositive)
        .Field("altNegative", &T::altNegative)
        .Field("rate", &T::rate)
        .Field("snap", &T::snap)
        .Field("axis", &T::axis)
        .Field("scale", &T::scale);
}
