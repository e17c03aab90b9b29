// Device input: frame semantics, axes, touches, focus loss, cursor, text and scripted input.

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "engine/application.hpp"
#include "engine/input.hpp"
#include "engine/input_script_marks.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"
#include "support/engine_fixture.hpp"

namespace {

using engine::Input;
using engine::InputInjector;
using engine::KeyCode;
using engine::TouchPhase;
using engine::Vector2;

// Fixture for tests that feed Input through InputInjector, with no SDL events. The screen is fixed
// at 1920x1080 because the window centre, the clamping limits and the button position below depend
// on it; the former resolution is restored afterwards.
class InputTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        saved_ = engine::Screen::currentResolution();
        engine::Screen::SetResolution(1920, 1080, false);
    }
    void TearDown() override {
        engine::Screen::SetResolution(saved_.width, saved_.height, false);
        EngineTest::TearDown();
    }
    engine::Resolution saved_;
};

// What W reads in each phase of each frame: held, down, up ("H", "D", "U" or "-").
std::string Bits(KeyCode k) {
    // One character per question in a fixed order, so "HD-" is a key that is held and went down
    // this frame, and "-DU" one that went down and up within it.
    std::string s;
    s += Input::GetKey(k) ? 'H' : '-';
    s += Input::GetKeyDown(k) ? 'D' : '-';
    s += Input::GetKeyUp(k) ? 'U' : '-';
    return s;
}

// Writes down what W reads in the fixed, update and end-of-frame phases, so a test can compare a
// whole run of phases as a list of strings.
class KeyProbe : public engine::Component {
public:
    std::vector<std::string> log;  // "frame phase bits"
    bool injectInUpdate = false;
    void FixedUpdate() override { Note("fixed"); }
    void Update() override {
        // Presses W from inside frame 2's update and notes the reading straight after, which shows
        // whether an injected event leaks into the running frame.
        if (injectInUpdate && engine::Time::frameCount() == 2) {
            InputInjector::KeyDown(KeyCode::W);
            Note("update-after-inject");
        } else {
            Note("update");
        }
    }
    void OnEndOfFrame() override { Note("end"); }
    void Note(const char* phase) {
        // An entry looks like "2 update HD-": frame number, phase, then the three key bits.
        log.push_back(std::to_string(engine::Time::frameCount()) + " " + phase + " " + Bits(KeyCode::W));
    }
    const char* typeName() const override { return "KeyProbe"; }
};

// Key edges must read the same in every phase of a frame, whether the frame has several fixed
// steps, sees a press and release together or gets an event halfway through.
TEST_F(InputTest, KeyEdgesHoldForTheWholeFrame) {
    struct Case {
        const char* name;
        double dt;
        bool downBefore, upBefore, injectInUpdate;
        std::vector<std::string> expected;  // after the probe's first frame (frame 1)
    };
    // In the first case the key ends up released, so it is not held, yet both edges are reported.
    // In the second a frame of 0.04 s holds two fixed steps, and both see the same down edge as
    // the update. In the third the press made in frame 2 first shows in frame 3.
    const std::vector<Case> cases = {
        {"down and up in one frame", 1.0 / 60, true, true, false,
         {"2 update -DU", "2 end -DU", "3 update ---", "3 end ---"}},
        {"held across fixed steps", 0.04, true, false, false,
         {"2 fixed HD-", "2 fixed HD-", "2 update HD-", "2 end HD-", "3 fixed H--", "3 fixed H--", "3 update H--",
          "3 end H--"}},
        {"an event mid-frame waits for the next", 1.0 / 60, false, false, true,
         {"2 update-after-inject ---", "2 end ---", "3 update HD-", "3 end HD-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting afresh drops the last case's probe and key state and restarts the frame count,
        // which the expected strings rely on when they name frames 2 and 3.
        engine::Runtime::Reset();
        engine::Screen::SetResolution(1920, 1080, false);
        auto* probe = engine::GameObject::Create("Probe")->AddComponent<KeyProbe>();
        probe->injectInUpdate = c.injectInUpdate;
        Frames(1, c.dt);  // frame 1: the probe starts
        // Frame 1's entries are dropped so the comparison begins with the first frame that can see
        // the injected events.
        probe->log.clear();
        if (c.downBefore) InputInjector::KeyDown(KeyCode::W);
        if (c.upBefore) InputInjector::KeyUp(KeyCode::W);
        Frames(2, c.dt);
        // Fixed steps only when dt reaches the fixed step; keep every fixed entry for the 50 ms case.
        std::vector<std::string> got;
        // At 1/60 s some frames contain a fixed step and others none, so those entries are left
        // out of the short-frame cases. At 0.04 s they are kept, because there they are what is
        // being tested.
        for (auto& l : probe->log)
            if (c.dt >= 0.02 || l.find("fixed") == std::string::npos) got.push_back(l);
        EXPECT_EQ(got, c.expected);
    }
}

// Buttons keep their held state across frames, while down edges and scroll last a single frame.
// Named buttons such as "Fire2" follow the mouse button bound to them.
TEST_F(InputTest, MouseButtonsScrollAndAnyKey) {
    Frames(1);
    EXPECT_FALSE(Input::anyKey());
    InputInjector::MouseMove({100, 200});
    InputInjector::MouseButtonDown(1);
    InputInjector::Scroll({0, 2});
    Frames(1);
    EXPECT_TRUE(Input::GetMouseButton(1));
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_TRUE(Input::GetButton("Fire2"));
    EXPECT_TRUE(Input::GetButtonDown("Fire2"));
    EXPECT_TRUE(Input::anyKey());
    EXPECT_TRUE(Input::anyKeyDown());
    EXPECT_EQ(Input::mousePosition(), (Vector2{100, 200}));
    EXPECT_EQ(Input::mouseScrollDelta(), (Vector2{0, 2}));
    // The axis scales the scroll of 2 by 0.1.
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.2f);
    Frames(1);
    EXPECT_TRUE(Input::GetMouseButton(1));
    // The button is still held here, so anyKeyDown reports new presses and not held ones.
    EXPECT_FALSE(Input::anyKeyDown());
    EXPECT_EQ(Input::mouseScrollDelta(), (Vector2{0, 0}));
    InputInjector::MouseButtonUp(1);
    Frames(1);
    EXPECT_TRUE(Input::GetMouseButtonUp(1));
    EXPECT_TRUE(Input::GetButtonUp("Fire2"));
    EXPECT_FALSE(Input::anyKey());
    // Out-of-range buttons and keys read false.
    EXPECT_FALSE(Input::GetMouseButton(9));
    // The cast makes a key value beyond the named keys, which must read as not pressed.
    EXPECT_FALSE(Input::GetKey(KeyCode(5000)));
}

// Key axes move toward their raw value at a fixed rate, while mouse axes report the movement of
// the current frame, scaled and without easing.
TEST_F(InputTest, AxesEaseTowardTheirKeysAndMouseAxesScaleMovement) {
    Frames(1);
    InputInjector::KeyDown(KeyCode::D);
    Frames(10);  // rate 3 per second: 10 frames of 1/60 s reach 0.5
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f);
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.5f, 1e-4f);
    InputInjector::KeyDown(KeyCode::LeftArrow);  // both ways at once: raw 0, eases back
    Frames(1);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 0.0f);
    // One frame at 3 per second moves the value by 3 / 60 = 0.05, so 0.5 falls to 0.45.
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.45f, 1e-4f);
    InputInjector::KeyUp(KeyCode::D);  // now the other way: snaps through zero
    Frames(1);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), -1.0f);
    // The value was +0.45 and the raw direction is now negative, so it jumps to 0 and then takes
    // one step of 0.05, instead of easing down through the positive range.
    EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.05f, 1e-4f);
    // Thirty steps of 0.05 would pass -1 by far, so this also checks that the axis stops at its
    // limit.
    Frames(30);
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), -1.0f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 0.0f);

    // This first move only sets a known starting point; the next one is then a movement of exactly
    // (10, -4).
    InputInjector::MouseMove({500, 500});
    Frames(1);
    InputInjector::MouseMove({510, 496});
    Frames(1);
    // Pixels are scaled by 0.1, so 10 gives 1.0 and -4 gives -0.4.
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 1.0f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -0.4f);
    Frames(1);
    // With no movement in the frame the mouse axis drops straight to 0.
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0.0f);

    // Unknown names: 0 or false, one warning per name.
    log.Clear();
    EXPECT_EQ(Input::GetAxis("Nope"), 0.0f);
    EXPECT_EQ(Input::GetAxisRaw("Nope"), 0.0f);
    EXPECT_FALSE(Input::GetButton("AlsoNope"));
    // Three calls but two names: GetAxis and GetAxisRaw share the one warning for "Nope".
    EXPECT_EQ(log.Count(engine::LogType::Warning), 2);
}

// Checks the table the engine loads itself, then feeds ParseAxes a table with faults to see which
// entries survive and what is logged.
TEST_F(InputTest, AxisTableReadsKeyNamesAndNumbersAndReportsBadData) {
    // The authored table is read without complaint and holds the named axes and buttons.
    Frames(1);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
    std::vector<std::string> names;
    // Names are collected in table order, so the comparison also fixes the order of the entries.
    for (auto& a : Input::axes()) names.push_back(a.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Horizontal", "Vertical", "Mouse X", "Mouse Y", "Mouse ScrollWheel",
                                               "Fire1", "Fire2", "Jump"}));

    std::vector<engine::InputAxis> table;
    // A table with faulty entries still parses as true; true means the text as a whole had the
    // right shape. Keys may be given by name or by number, as 117 is here.
    ASSERT_TRUE(Input::ParseAxes(R"({"axes": [
        {"name": "A", "positive": "LeftShift", "negative": "Keypad8", "altPositive": "Mouse0", "altNegative": 117},
        {"name": "B", "positive": "Foo", "negative": "u"},
        {"name": "C", "type": "joystick"},
        {"type": "keys"}]})",
                                 "test.json", table));
    // A and B remain. C is left out for its type and the last entry for its lack of a name.
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].positive, KeyCode::LeftShift);
    EXPECT_EQ(int(table[0].positive), 304);
    EXPECT_EQ(table[0].negative, KeyCode::Keypad8);
    EXPECT_EQ(table[0].altPositive, KeyCode::Mouse0);
    // The number 117 and the lower-case name "u" in entry B both lead to KeyCode::U.
    EXPECT_EQ(table[0].altNegative, KeyCode::U);
    EXPECT_EQ(int(KeyCode::U), 117);
    // An unknown key name leaves that one slot at None, and the rest of the axis is kept.
    EXPECT_EQ(table[1].positive, KeyCode::None);
    EXPECT_EQ(table[1].negative, KeyCode::U);
    // One error each for the key 'Foo', the joystick type and the missing name.
    EXPECT_EQ(log.Count(engine::LogType::Error), 3);
    EXPECT_TRUE(log.ContainsSubstring("test.json: axis 1"));
    EXPECT_TRUE(log.ContainsSubstring("unknown key 'Foo'"));
    EXPECT_STREQ(engine::KeyCodeName(KeyCode::Keypad8), "Keypad8");
    EXPECT_STREQ(engine::KeyCodeName(KeyCode::Mouse0), "Mouse0");

    log.Clear();
    // Broken JSON and valid JSON whose root is not an object are both refused outright, with one
    // error each.
    EXPECT_FALSE(Input::ParseAxes("{not json", "bad.json", table));
    EXPECT_FALSE(Input::ParseAxes("[1, 2]", "bad.json", table));
    EXPECT_EQ(log.Count(engine::LogType::Error), 2);
}

// Touches are listed by the order in which they went down and not by finger id, so finger 3 comes
// before finger 1 here.
TEST_F(InputTest, TouchesFollowTheirPhasesInTheOrderTheyWentDown) {
    Frames(1);
    InputInjector::TouchBegin(3, {100, 100});
    InputInjector::TouchBegin(1, {500, 500});
    Frames(1);
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
    // A touch counts as a key for anyKeyDown in the frame it begins, and for anyKey as long as it
    // lasts.
    EXPECT_TRUE(Input::anyKeyDown());
    Frames(1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_FALSE(Input::anyKeyDown());
    EXPECT_TRUE(Input::anyKey());
    // Two moves in one frame add up to a single change, measured from the last frame's position:
    // (110 - 100, 95 - 100) = (10, -5).
    InputInjector::TouchMove(3, {104, 90});
    InputInjector::TouchMove(3, {110, 95});
    InputInjector::TouchEnd(1, {500, 500});
    Frames(1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, (Vector2{10, -5}));
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Ended);  // listed one last frame
    Frames(1);
    ASSERT_EQ(Input::touchCount(), 1);
    // With no new move the delta returns to zero instead of keeping its last value.
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, (Vector2{0, 0}));

    // A finger id reused in the frame its touch ended begins a new touch.
    InputInjector::TouchEnd(3, {110, 95});
    InputInjector::TouchBegin(3, {700, 300});
    Frames(1);
    // The ended touch and the new one share id 3 but are listed separately for this frame, the
    // ended one first.
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(1).position, (Vector2{700, 300}));

    // Beyond ten fingers nothing more is listed; bad coordinates are clamped to the window.
    for (int i = 10; i < 25; ++i) InputInjector::TouchBegin(i, {NAN, 5000});
    Frames(1);
    EXPECT_EQ(Input::touchCount(), 10);
    // Index 0 is finger 3, so index 1 is the first of the new ones. Its NaN x becomes 0 and its y
    // of 5000 is cut to the window height of 1080.
    EXPECT_EQ(Input::GetTouch(1).position, (Vector2{0, 1080}));
    // Cleared so the count covers just the bad index below.
    log.Clear();
    // An index past the end gives a default touch with id 0 and logs an error.
    EXPECT_EQ(Input::GetTouch(99).fingerId, 0);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
}

class FocusProbe : public engine::Component {
public:
    std::vector<bool> focus;
    void OnApplicationFocus(bool f) override { focus.push_back(f); }
    const char* typeName() const override { return "FocusProbe"; }
};

// Losing focus acts as a release of what is held, since the real key-up events would go to another
// window.
TEST_F(InputTest, FocusLossReleasesEverythingHeld) {
    auto* probe = engine::GameObject::Create("Probe")->AddComponent<FocusProbe>();
    Frames(1);
    InputInjector::KeyDown(KeyCode::W);
    InputInjector::MouseButtonDown(0);
    InputInjector::TouchBegin(0, {10, 10});
    Frames(1);
    InputInjector::Focus(false);
    Frames(1);
    EXPECT_FALSE(Input::GetKey(KeyCode::W));
    // The release comes as a normal up edge, so code that waits for GetKeyUp still sees it.
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::W));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    // Canceled instead of Ended lets code tell an interrupted touch from a finished one.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
    EXPECT_TRUE(Input::focusLostThisFrame());
    EXPECT_FALSE(Input::anyKey());
    // The hook ran once, with false.
    EXPECT_EQ(probe->focus, std::vector<bool>{false});
    Frames(1);
    // The canceled touch was listed for one frame and the up edge has passed as well.
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::W));
}

// While the cursor is locked its position reads as the window centre and movement reaches the axes
// alone. The position from before the lock comes back on unlocking.
TEST_F(InputTest, LockedCursorReportsRelativeMotionAtTheWindowCentre) {
    Frames(1);
    InputInjector::MouseMove({1900, 20});
    Frames(1);
    engine::Cursor::SetLockState(engine::CursorLockMode::Locked);
    // Read with no frame in between: locking hides the cursor at once.
    EXPECT_FALSE(engine::Cursor::visible());
    InputInjector::MouseMoveBy({30, -10});
    Frames(1);
    EXPECT_EQ(Input::mousePosition(), (Vector2{960, 540}));
    // Relative motion is scaled like ordinary movement: 30 * 0.1 = 3 and -10 * 0.1 = -1.
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 3.0f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -1.0f);
    engine::Cursor::SetLockState(engine::CursorLockMode::None);
    EXPECT_TRUE(engine::Cursor::visible());
    // The relative motion of (30, -10) has not been added to the restored position.
    EXPECT_EQ(Input::mousePosition(), (Vector2{1900, 20}));
}

TEST_F(InputTest, TypedTextDropsInvalidBytesAndControlCharacters) {
    Frames(1);
    // C3 A9 is a valid two-byte character and stays. 01 is a control character, FF cannot occur in
    // UTF-8, and C0 AF is an overlong form, which UTF-8 forbids, so these are dropped.
    InputInjector::TypeText("h\xC3\xA9\x01llo\xFF\xC0\xAF!");
    Frames(1);
    EXPECT_EQ(Input::inputString(), "h\xC3\xA9llo!");
    // One warning covers the whole text, however many bytes were dropped from it.
    EXPECT_EQ(log.Count(engine::LogType::Warning), 1);
    Frames(1);
    EXPECT_EQ(Input::inputString(), "");
}

// The injected rate is remembered while the gyroscope is off but reads as zero; switching it on
// shows the value without another frame.
TEST_F(InputTest, GyroscopeRateReadsOnlyWhileEnabled) {
    InputInjector::GyroRate({1, 2, 3});
    Frames(1);
    EXPECT_EQ(Input::Gyroscope::rotationRateUnbiased(), (engine::Vector3{0, 0, 0}));
    Input::Gyroscope::SetEnabled(true);
    EXPECT_TRUE(Input::Gyroscope::enabled());
    EXPECT_EQ(Input::Gyroscope::rotationRateUnbiased(), (engine::Vector3{1, 2, 3}));
}

// Faulty entries are skipped with an error each, and the remaining ones play at their times,
// counted from the first frame after the script is accepted.
TEST_F(InputTest, ScriptPlaysTimedEventsInVirtualTime) {
    Frames(1);
    ASSERT_TRUE(InputInjector::PlayScriptText(R"([
        {"t": 0, "type": "keyDown", "key": "W"},
        {"t": 0.1, "type": "mouseMove", "x": 300, "y": 400},
        {"t": 0.1, "type": "mouseDown", "button": 9},
        {"t": 0.2, "type": "keyUp", "key": "W"},
        {"type": "keyDown", "key": "A"},
        {"t": 0.2, "type": "keyDown", "key": "NoSuchKey"}
    ])",
                                              "script.json"));
    // Events are numbered from 0. The errors are for event 2 with button 9, event 4 without a time
    // and event 5 with an unknown key.
    EXPECT_EQ(log.Count(engine::LogType::Error), 3);
    EXPECT_TRUE(log.ContainsSubstring("script.json: event 2"));
    EXPECT_TRUE(log.ContainsSubstring("script.json: event 5, key: unknown key 'NoSuchKey'"));
    // This frame is the script's time 0, so the W press is delivered in it.
    Frames(1);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::W));
    // Five more frames reach 5 / 60 = 0.083 s, just short of the mouse move at 0.1 s.
    Frames(5);
    EXPECT_TRUE(Input::GetKey(KeyCode::W));
    EXPECT_NE(Input::mousePosition(), (Vector2{300, 400}));
    Frames(1);  // 0.1 s after the script's first frame
    EXPECT_EQ(Input::mousePosition(), (Vector2{300, 400}));
    EXPECT_TRUE(InputInjector::scriptPlaying());
    // Twelve frames after the first make 0.2 s, which brings the key-up; with nothing left to play
    // the script is no longer reported as playing.
    Frames(6);
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::W));
    EXPECT_FALSE(InputInjector::scriptPlaying());

    log.Clear();
    // The root must be an array, so a lone event object is refused. A file that cannot be read is
    // refused in the same way, with one error.
    EXPECT_FALSE(InputInjector::PlayScriptText("{\"t\": 1}", "object.json"));
    EXPECT_FALSE(InputInjector::PlayScript("/nonexistent/input-script.json"));
    EXPECT_EQ(log.Count(engine::LogType::Error), 2);
}

// A script the player cannot follow is refused whole, with one error naming the entry, and
// nothing of it plays.
TEST_F(InputTest, ScriptWithAnUnknownEventKindOrTimesGoingBackIsRefused) {
    struct Case {
        const char* script;
        const char* error;
    };
    // The first script has a valid press before the faulty entry, which would show if entries
    // played before the whole was checked. The second has two events at 0.5, which is allowed;
    // only the step back to 0.2 is refused. The third is cut off and is not valid JSON.
    const Case cases[] = {
        {R"([{"t": 0, "type": "keyDown", "key": "W"}, {"t": 0.1, "type": "bogus"}])",
         "bad.json: event 1: unknown event type 'bogus'"},
        {R"([{"t": 0.5, "type": "keyDown", "key": "W"}, {"t": 0.5, "type": "keyUp", "key": "W"},
            {"t": 0.2, "type": "quit"}])",
         "bad.json: event 2: 't' 0.2 goes back in time (the event before is at 0.5)"},
        {R"([{"t": 0, "type": "keyDown", "key": "W"}, {"t": 0.1, "type": "mouseDown")", "bad.json: not an input script"},
    };
    for (const Case& c : cases) {
        log.Clear();
        EXPECT_FALSE(InputInjector::PlayScriptText(c.script, "bad.json")) << c.script;
        EXPECT_EQ(log.Count(engine::LogType::Error), 1) << c.script;
        EXPECT_TRUE(log.ContainsSubstring(c.error)) << c.error;
        EXPECT_FALSE(InputInjector::scriptPlaying());
        // W would go down at time 0, so three frames are enough to show that nothing was played.
        Frames(3);
        EXPECT_FALSE(Input::GetKey(KeyCode::W));
    }
}

// A screenshot mark reaches the mark handler at its time, before that frame's updates; a mark
// whose name is no plain file name is a skipped entry; the quit event quits the application.
TEST_F(InputTest, ScriptMarksReachTheHandlerAndTheQuitEventQuits) {
    std::vector<std::string> marks;
    // Filled inside the handler, so it records the key state at the moment of the mark and not
    // after the frame.
    std::vector<bool> keyHeldAtMark;
    engine::SetInputScriptMarkHandler([&](const std::string& name) {
        marks.push_back(name);
        keyHeldAtMark.push_back(Input::GetKey(KeyCode::W));
    });
    ASSERT_TRUE(InputInjector::PlayScriptText(R"([
        {"t": 0, "type": "screenshot", "name": "01-start"},
        {"t": 0.1, "type": "keyDown", "key": "W"},
        {"t": 0.2, "type": "screenshot", "name": "../escape"},
        {"t": 0.2, "type": "screenshot"},
        {"t": 0.3, "type": "screenshot", "name": "02-held"},
        {"t": 0.5, "type": "quit"}
    ])",
                                              "marks.json"));
    // The name "../escape" would leave the target folder and the next entry has no name; the other
    // four entries still play.
    EXPECT_EQ(log.Count(engine::LogType::Error), 2);
    EXPECT_TRUE(log.ContainsSubstring("marks.json: event 2: 'name' is not a file name"));
    EXPECT_TRUE(log.ContainsSubstring("marks.json: event 3: missing string 'name'"));
    Frames(1);
    EXPECT_EQ(marks, std::vector<std::string>{"01-start"});
    // Quit is due at 0.5 s, about 30 frames on. The limit of 60 ends the loop if it does not come.
    for (int i = 0; i < 60 && !engine::Application::quitRequested(); ++i) Frames(1);
    EXPECT_EQ(marks, (std::vector<std::string>{"01-start", "02-held"}));
    // W goes down at 0.1 s, so it is up at the mark at 0 and held at the one at 0.3 s.
    EXPECT_EQ(keyHeldAtMark, (std::vector<bool>{false, true}));
    EXPECT_TRUE(engine::Application::quitRequested());
}

// A headless run given a window size plays window positions as that window's: scaled to the
// screen's resolution, and back.
TEST_F(InputTest, AHeadlessWindowSizeScalesScriptPositionsToTheScreen) {
    engine::Screen::SetResolution(1920, 1080, false);
    engine::SetHeadlessWindowSize({1280, 720});
    ASSERT_TRUE(InputInjector::PlayScriptText(R"([{"t": 0, "type": "mouseMove", "x": 640, "y": 200}])", "moves.json"));
    Frames(1);
    // The scale is 1920 / 1280 = 1.5 both ways: 640 * 1.5 = 960 and 200 * 1.5 = 300.
    EXPECT_EQ(Input::mousePosition(), (Vector2{960, 300}));
    EXPECT_EQ(InputInjector::WindowPointOf({960, 300}), (Vector2{640, 200}));
    // A size of zero turns the scaling off, so points map to themselves again and later tests see
    // no window size.
    engine::SetHeadlessWindowSize({0, 0});
    EXPECT_EQ(InputInjector::WindowPointOf({960, 300}), (Vector2{960, 300}));
}

// Plays a script from a file through axes, mouse and UI together: a held key, a mouse move and a
// tap that must click a button.
TEST_F(InputTest, ScriptedRunPressesWMovesTheMouseAndTapsAButton) {
    auto* canvas = engine::GameObject::Create("Canvas")->AddComponent<engine::Canvas>();
    auto* go = engine::GameObject::Create("Button");
    go->transform().SetParent(&canvas->transform());
    // The button is 200 by 100, and the tap at (960, 540) is at the centre of the 1920x1080
    // screen.
    engine::EnsureRectTransform(*go).SetSizeDelta({200, 100});
    go->AddComponent<engine::Image>();
    auto* button = go->AddComponent<engine::Button>();
    int clicks = 0;
    button->onClick.AddListener(engine::Delegate<>([&] { ++clicks; }));
    auto path = dataDir() / "script.json";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before PlayScript opens it.
    std::ofstream(path) << R"([
        {"t": 0, "type": "keyDown", "key": "W"},
        {"t": 0.05, "type": "mouseMove", "x": 1000, "y": 600},
        {"t": 0.5, "type": "keyUp", "key": "W"},
        {"t": 0.6, "type": "touchBegin", "id": 0, "x": 960, "y": 540},
        {"t": 0.7, "type": "touchEnd", "id": 0, "x": 962, "y": 541}
    ])";
    ASSERT_TRUE(InputInjector::PlayScript(path.string()));
    float maxVertical = 0;
    bool mouseMoved = false;
    // Sixty frames are one second, past the last event at 0.7 s.
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        // The peak is kept because the axis eases back after W is released at 0.5 s. At 3 per
        // second it needs about 0.33 s to reach 1, so it gets there in time.
        maxVertical = std::max(maxVertical, Input::GetAxis("Vertical"));
        // Mouse X is nonzero just in the frame of the move, so it has to be caught inside the
        // loop.
        mouseMoved = mouseMoved || Input::GetAxis("Mouse X") != 0;
    }
    EXPECT_GT(maxVertical, 0.9f);
    EXPECT_TRUE(mouseMoved);
    // The later tap does not move the mouse position.
    EXPECT_EQ(Input::mousePosition(), (Vector2{1000, 600}));
    // The finger lifts 2 pixels right and 1 up from where it went down, and this still counts as
    // one click.
    EXPECT_EQ(clicks, 1);
}

}  // namespace
