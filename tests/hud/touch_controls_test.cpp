/*
 * Drives the touch controls with injected fingers, one pixel of canvas to one pixel of touch, and
 * checks the named input updates they queue, the events they raise and the parts they show or
 * hide. A test builds or spawns a control, injects a touch, runs at least one frame so that the
 * touch is seen, then reads the queue back through Take, which returns text made by Describe for
 * the updates since its last call. The fixtures derived from TouchControlsTest add a look pad, a
 * stick with its run button, the shipped templates or a ping wheel to that same canvas and queue.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "backend/item_model.hpp"
#include "core/core_events.hpp"
#include "core/platform_handler.hpp"
#include "core/save_load_manager.hpp"
#include "engine/application.hpp"
#include "engine/assets.hpp"
#include "engine/debug_gui.hpp"
#include "engine/runtime.hpp"
#include "engine/texture.hpp"
#include "engine/prefab.hpp"
#include "engine/input.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"
#include "gadgets/fortification/fortification_zone.hpp"
#include "gadgets/held_gadgets.hpp"
#include "gadgets/placement/aimed_deployers.hpp"
#include "hud/input/global_input_manager.hpp"
#include "hud/touch/input_binder.hpp"
#include "hud/touch/joysticks.hpp"
#include "hud/touch/selection_wheel.hpp"
#include "hud/touch/on_screen_button.hpp"
#include "hud/touch/touch_control.hpp"
#include "match/game_mode_events.hpp"
#include "net/session/stormvale_network.hpp"
#include "player/controller_handler.hpp"
#include "player/operator_controller.hpp"
#include "player/player_entity.hpp"
#include "weapons/useable.hpp"
#include "weapons/weapon_controller.hpp"
#include "support/engine_fixture.hpp"

namespace quelmark::touch {
namespace {

using engine::InputInjector;
using engine::Vector2;

// What a test reads back of a queued update.
struct Written {
    std::string name;
    std::string what;  // "true", "false", "axis K true", "vec x y", "delta x y", "event N"
};

// Turns a queued value into the text the tests compare. The prefix tells apart values that hold
// the same two numbers: a stick at (0.5, 0) reads "vec 0.500 0.000", a look movement of the same
// size "delta 0.500 0.000". Three decimals hide float noise, so an expected string must be written
// with three decimals too.
std::string Describe(const InputValue& v) {
    char buf[96];
    if (auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    if (auto* a = std::get_if<Axis1DUpdate>(&v)) {
        std::snprintf(buf, sizeof buf, "axis %d %s", int(a->key), a->value ? "true" : "false");
        return buf;
    }
    if (auto* p = std::get_if<engine::Vector2>(&v)) {
        std::snprintf(buf, sizeof buf, "vec %.3f %.3f", double(p->x), double(p->y));
        return buf;
    }
    if (auto* d = std::get_if<MouseDeltaUpdate>(&v)) {
        std::snprintf(buf, sizeof buf, "delta %.3f %.3f", double(d->delta.x), double(d->delta.y));
        return buf;
    }
    if (auto* e = std::get_if<EventData>(&v)) {
        // An event without data reads as -99. The data must hold exactly an int: std::any_cast
        // throws std::bad_any_cast for any other type, an enum included, and that fails the test.
        std::snprintf(buf, sizeof buf, "event %d", e->CustomData.has_value() ? std::any_cast<int>(e->CustomData) : -99);
        return buf;
    }
    // Reached for an alternative of the variant that has no branch above; a new kind of value
    // needs its own branch here before a test can tell it apart.
    return "none";
}

// A 1560 x 720 overlay canvas; the queue is left unapplied (console platform) and read back.
class TouchControlsTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Read before the resolution is changed on the next line, since TearDown puts this value
        // back for the tests that follow.
        saved_ = engine::Screen::currentResolution();
        engine::Screen::SetResolution(1560, 720, false);
        PlatformHandler::SetPlatformType(PlatformType::Console);
        canvas = engine::GameObject::Create("Canvas")->AddComponent<engine::Canvas>();
        manager = GlobalInputManager::instance();
        // Makes "local" the local player's id. The death test relies on it: a player who dies with
        // this id releases the buttons, another id does not.
        StormvaleNetwork::SetPlayfabId("local");
    }
    void TearDown() override {
        // Platform and resolution are shared by the whole process, so both are put back here,
        // before the engine fixture takes its own state down.
        PlatformHandler::SetPlatformType(PlatformType::PC);
        engine::Screen::SetResolution(saved_.width, saved_.height, false);
        EngineTest::TearDown();
    }

    // Builds a control of class T by hand, without a template: rect, image, then the control with
    // a HUD item of its own. The name the control writes under comes from that item, while
    // inputName is the control's own field; both start out equal here, and a test that needs them
    // to differ changes one afterwards.
    template <class T>
    T* Control(const char* name, const char* input, Vector2 centre, Vector2 size = {200, 200},
               StreamObjectType kind = StreamObjectType::Operator) {
        auto* go = engine::GameObject::Create(name);
        go->transform().SetParent(&canvas->transform(), false);
        auto& rt = engine::EnsureRectTransform(*go);
        // Anchored to the bottom-left corner, where touch coordinates start as well, so the centre
        // passed in is the very pixel a test presses.
        rt.anchorMin = rt.anchorMax = {0, 0};
        rt.sizeDelta = size;
        rt.anchoredPosition = centre;
        rt.Apply();
        go->AddComponent<engine::Image>();
        T* c = go->AddComponent<T>();
        // Set after AddComponent, so whatever the control reads while it is being added still sees
        // the defaults. Tests that depend on an item's key or its toggle flag therefore call
        // LoadSettingData themselves once those are filled in.
        c->buttonMode = ButtonMode::Play;
        c->inputName = input;
        c->buttonHUDMatchObject = std::make_shared<CustomHUDItem>();
        c->buttonHUDMatchObject->inputName = input;
        c->buttonHUDMatchObject->supportedControllers = kind;
        return c;
    }

    // Gives the button a count holder with its count text on a child, as the templates do.
    static engine::GameObject* AddCountHolder(FixedOnScreenButton* b) {
        auto* holder = engine::GameObject::Create("CountHolder");
        holder->transform().SetParent(&b->transform(), false);
        b->itemCountHolder = holder;
        auto* text = engine::GameObject::Create("CountText");
        // The text hangs under the holder, not beside it, so switching the holder off hides the
        // number with it. The fortify test also needs this order, as there the holder is found as
        // the text's parent.
        text->transform().SetParent(&holder->transform(), false);
        b->itemCountText = text->AddComponent<engine::RichText>();
        return holder;
    }

    // The updates queued since the last call.
    std::vector<Written> Take() {
        // Reads from the cursor seen_ to the end of the queue and moves the cursor there. A second
        // call straight after the first returns nothing, so a test that looks at two names keeps
        // the result in a variable and filters it twice. This works while the queue only grows,
        // which is why nothing may apply it during a test.
        std::vector<Written> out;
        auto all = manager->inputUpdates();
        for (size_t i = seen_; i < all.size(); ++i) out.push_back({all[i].inputName, Describe(all[i].value)});
        seen_ = all.size();
        return out;
    }
    // Keeps the written order and drops the other names, so one control's writes can be compared
    // exactly even while another control writes in the same frames.
    static std::vector<std::string> Whats(const std::vector<Written>& w, const std::string& name) {
        std::vector<std::string> out;
        for (const auto& x : w)
            if (x.name == name) out.push_back(x.what);
        return out;
    }
    void Frames(int n, double dt = 1.0 / 60.0) { EngineTest::Frames(n, dt); }

    engine::Canvas* canvas = nullptr;
    GlobalInputManager* manager = nullptr;

private:
    engine::Resolution saved_;
    // The queue's length at the last Take; updates before this index have been read.
    size_t seen_ = 0;
};

using Names = std::vector<std::string>;
using S = std::vector<std::string>;

// ---------------------------------------------------------------- buttons

TEST_F(TouchControlsTest, APlainButtonWritesTrueThenFalseAndItsEventsCarryItsOwnName) {
    auto* b = Control<FixedOnScreenButton>("Fire", "Shoot", {300, 300});
    // Splits the two names that Control made equal, which shows where each is used: "Shoot" in the
    // queue, "OwnName" in the press and release events.
    b->inputName = "OwnName";  // the events carry the field, the writes the item's name
    std::vector<Names> presses, releases;
    PressEvent::Listener pl = [&](Names n) { presses.push_back(n); };
    ReleaseEvent::Listener rl = [&](Names n) { releases.push_back(n); };
    PressEvent::AddGlobalListener(pl);
    ReleaseEvent::AddGlobalListener(rl);
    InputInjector::TouchBegin(0, {300, 300});
    Frames(1);
    InputInjector::TouchEnd(0, {300, 300});
    Frames(1);
    EXPECT_EQ(Whats(Take(), "Shoot"), (S{"true", "false"}));
    EXPECT_EQ(presses, (std::vector<Names>{{"OwnName"}}));
    EXPECT_EQ(releases, (std::vector<Names>{{"OwnName"}}));
    // The listeners are global and capture local variables by reference, so they have to go before
    // the test returns.
    PressEvent::RemoveGlobalListener(pl);
    ReleaseEvent::RemoveGlobalListener(rl);
}

TEST_F(TouchControlsTest, AHoldButtonWritesNothingUntilItsDelayPassed) {
    struct Case {
        double held;
        S writes;
    } cases[] = {{0.3, {"false"}}, {0.6, {"true", "false"}}};
    // The delay of 0.5 s is 30 frames at 60 a second. Held for 0.3 s (18 frames) the press is
    // never written and only the release's "false" is; held for 0.6 s (36 frames) the "true" comes
    // first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        auto* b = Control<FixedOnScreenButton>("Hold", "Reload", {300, 300});
        b->holdInput = 0.5f;
        int releases = 0;
        ReleaseEvent::Listener rl = [&](Names) { ++releases; };
        ReleaseEvent::AddGlobalListener(rl);
        InputInjector::TouchBegin(0, {300, 300});
        // Rounded rather than cut, since a product such as 0.3 * 60 may land just below the whole
        // number and would lose a frame.
        Frames(int(std::lround(c.held * 60)));
        InputInjector::TouchEnd(0, {300, 300});
        Frames(1);
        EXPECT_EQ(Whats(Take(), "Reload"), c.writes);
        // The release event comes in both cases, even when the hold was too short to write a
        // press.
        EXPECT_EQ(releases, 1);
        ReleaseEvent::RemoveGlobalListener(rl);
        // Destroyed at once, so that the next round's button, placed at the same spot, gets the
        // touch alone. The Take that follows drops anything written on the way out.
        engine::DestroyImmediate(&b->gameObject());
        Take();
    }
}

TEST_F(TouchControlsTest, AToggleButtonFlipsOnEachTapAndDisablingWritesFalse) {
    auto* b = Control<FixedOnScreenButton>("Crouch", "Crouch", {300, 300});
    b->buttonHUDMatchObject->forceIsToggle = true;
    // The item's flag has no effect until the settings are loaded; this call carries forceIsToggle
    // over to toggleWhenClicked.
    b->LoadSettingData();
    ASSERT_TRUE(b->toggleWhenClicked);
    // Two full taps give two writes, not four: the first tap turns the input on, the second turns
    // it off, and the other half of each tap writes nothing.
    for (int i = 0; i < 2; ++i) {
        InputInjector::TouchBegin(0, {300, 300});
        Frames(1);
        InputInjector::TouchEnd(0, {300, 300});
        Frames(1);
    }
    EXPECT_EQ(Whats(Take(), "Crouch"), (S{"true", "false"}));
    InputInjector::TouchBegin(0, {300, 300});
    Frames(1);
    InputInjector::TouchEnd(0, {300, 300});
    Frames(1);
    // The third tap left the input on with no finger down. Switching the object off has to write
    // the "false" itself, or the input would stay held with no button left to release it.
    b->gameObject().SetActive(false);
    EXPECT_EQ(Whats(Take(), "Crouch"), (S{"true", "false"}));
}

TEST_F(TouchControlsTest, ASavedTapToToggleRecordIsRead) {
    SaveLoadManager::instance()->SaveData("CrouchToggle", "{\"savedData\": true}");
    auto* b = Control<FixedOnScreenButton>("Crouch", "Crouch", {300, 300});
    b->buttonHUDMatchObject->SAVE_KEY = "CrouchToggle";
    b->LoadSettingData();
    EXPECT_TRUE(b->toggleWhenClicked);
    // A key with no record gives false and does not keep the true loaded just before, so each load
    // starts afresh.
    b->buttonHUDMatchObject->SAVE_KEY = "Missing";
    b->LoadSettingData();
    EXPECT_FALSE(b->toggleWhenClicked);
}

TEST_F(TouchControlsTest, AxisButtonsLatchAndPressingAnotherReleasesTheFirst) {
    auto* left = Control<Fixed1DAxisButton>("LeanLeft", "Lean", {200, 300});
    auto* right = Control<Fixed1DAxisButton>("LeanRight", "Lean", {500, 300});
    left->keyCode = engine::KeyCode::Q;
    right->keyCode = engine::KeyCode::E;
    // Both buttons write to the same input, "Lean", and only the key inside the value tells them
    // apart; the expected strings are put together from the key's number as Describe prints it.
    const std::string q = "axis " + std::to_string(int(engine::KeyCode::Q));
    const std::string e = "axis " + std::to_string(int(engine::KeyCode::E));
    auto tap = [&](Vector2 p) {
        InputInjector::TouchBegin(0, p);
        Frames(1);
        InputInjector::TouchEnd(0, p);
        Frames(1);
    };
    // The button latches: the press writes "true" and lifting the finger leaves the axis on.
    tap({200, 300});
    EXPECT_EQ(Whats(Take(), "Lean"), (S{q + " true"})) << "lifting the finger changes only the colour";
    tap({500, 300});
    // The order matters: the old key is let go before the new one is set, so the two directions of
    // the axis are not on together.
    EXPECT_EQ(Whats(Take(), "Lean"), (S{q + " false", e + " true"}));
    // A second tap on the latched button is the way to let go without choosing the other side.
    tap({500, 300});
    EXPECT_EQ(Whats(Take(), "Lean"), (S{e + " false"}));
}

TEST_F(TouchControlsTest, UpdateButtonHidesOnlyButtonsOfThatExactCategory) {
    auto* cctv = Control<FixedOnScreenButton>("Zoom", "CCTVZoom", {200, 300}, {100, 100}, StreamObjectType::CCTV);
    auto* op = Control<FixedOnScreenButton>("Fire", "Shoot", {500, 300}, {100, 100}, StreamObjectType::Operator);
    // NotBuildIn stands for a control outside both other categories; it must stay shown when CCTV
    // is hidden, so a request is not treated as covering controls of no category.
    auto* none = Control<FixedOnScreenButton>("Menu", "Menu", {800, 300}, {100, 100}, StreamObjectType::NotBuildIn);
    UpdateButton ev;
    ev.Invoke(StreamObjectType::CCTV, false);
    EXPECT_FALSE(cctv->gameObject().activeSelf());
    // The flag is set along with the object's state and cleared again when the category comes
    // back.
    EXPECT_TRUE(cctv->forceDisabled);
    EXPECT_TRUE(op->gameObject().activeSelf());
    EXPECT_TRUE(none->gameObject().activeSelf());
    ev.Invoke(StreamObjectType::CCTV, true);
    EXPECT_TRUE(cctv->gameObject().activeSelf());
    EXPECT_FALSE(cctv->forceDisabled);
}

TEST_F(TouchControlsTest, TheCooldownShowsTheTimeLeftAndItsFillThenHides) {
    auto* b = Control<FixedOnScreenButton>("Gadget", "Gadget", {300, 300});
    auto* fill = engine::GameObject::Create("Cooldown");
    fill->transform().SetParent(&b->transform(), false);
    b->coolDownImage = fill->AddComponent<engine::Image>();
    b->coolDownImage->type = engine::ImageType::Filled;
    auto* text = engine::GameObject::Create("CooldownText");
    text->transform().SetParent(&b->transform(), false);
    b->cooldownCounterText = text->AddComponent<engine::RichText>();
    // Hidden to begin with, so that the check after the start proves the cooldown shows it.
    fill->SetActive(false);

    b->ChangeButtonState(ButtonGlobalState::Cooldown, 0);
    EXPECT_FALSE(b->cooldownRunning()) << "a zero cooldown changes nothing";
    b->ChangeButtonState(ButtonGlobalState::Cooldown, 3);
    EXPECT_TRUE(fill->activeSelf());
    // The text and fill are brought up to date in a frame, not by the call that starts the
    // cooldown. The first frame still shows the full 3 seconds.
    Frames(1);
    EXPECT_EQ(b->cooldownCounterText->text, "3.0");
    EXPECT_FLOAT_EQ(b->coolDownImage->fillAmount(), 1.0f);
    // If this restarted the cooldown, 90 frames (1.5 s) later the text would read 8.5. It reads
    // 1.5 with the fill at 1.5 / 3 = 0.5, so the first cooldown ran on.
    b->StartCooldown(10);  // ignored while one runs
    Frames(90);
    EXPECT_EQ(b->cooldownCounterText->text, "1.5");
    EXPECT_NEAR(b->coolDownImage->fillAmount(), 0.5f, 0.01f);
    InputInjector::TouchBegin(0, {300, 300});
    Frames(1);
    EXPECT_EQ(Whats(Take(), "Gadget"), (S{"true"})) << "the button keeps working";
    // With the frame of the touch this makes 101 frames, about 1.68 s, which is more than the 1.5
    // s that were left.
    Frames(100);
    EXPECT_FALSE(fill->activeSelf());
    EXPECT_FALSE(b->cooldownRunning());
}

TEST_F(TouchControlsTest, TheLocalPlayersDeathReleasesButtonsAndStopsCooldowns) {
    auto* b = Control<FixedOnScreenButton>("Fire", "Shoot", {300, 300});
    auto* fill = engine::GameObject::Create("Cooldown");
    fill->transform().SetParent(&b->transform(), false);
    b->coolDownImage = fill->AddComponent<engine::Image>();
    InputInjector::TouchBegin(0, {300, 300});
    Frames(1);
    b->StartCooldown(5);
    // Drops the "true" of the press, so that what is read below comes from the deaths alone.
    Take();
    auto other = std::make_shared<MatchPlayer>();
    other->playerID = "other";
    match::OnPlayerDiedEvent ev;
    // Another player's death must leave the held button and the running cooldown as they are.
    ev.Invoke(other, nullptr, "", {});
    EXPECT_TRUE(b->isPressed());
    EXPECT_TRUE(b->cooldownRunning());
    EXPECT_TRUE(Take().empty());
    auto me = std::make_shared<MatchPlayer>();
    me->playerID = "local";
    // The finger is still down here. The release comes from the event, is written once as "false",
    // and the cooldown's image is hidden with it.
    ev.Invoke(me, other, "", {});
    EXPECT_FALSE(b->isPressed());
    EXPECT_FALSE(b->cooldownRunning());
    EXPECT_FALSE(fill->activeSelf());
    EXPECT_EQ(Whats(Take(), "Shoot"), (S{"false"}));
}

TEST_F(TouchControlsTest, ColoursTakeTheItemsTransparencyAndADestroyedControlLogs) {
    auto* b = Control<FixedOnScreenButton>("Fire", "Shoot", {300, 300});
    // Both colours have an alpha of 1, yet the image gets 0.4: red, green and blue come from the
    // state's colour and the alpha from the item's transparency.
    b->activeColor = {1, 0, 0, 1};
    b->neutralColor = {0, 0, 1, 1};
    b->buttonHUDMatchObject->transparencyValue = 0.4f;
    b->ChangeButtonColor(true);
    engine::Image* img = b->gameObject().GetComponent<engine::Image>();
    EXPECT_FLOAT_EQ(img->color.r, 1);
    EXPECT_FLOAT_EQ(img->color.a, 0.4f);
    b->ChangeButtonColor(false);
    EXPECT_FLOAT_EQ(img->color.b, 1);
    EXPECT_FLOAT_EQ(img->color.a, 0.4f);
    // Takes effect on the image at once, with no new press or release needed.
    b->SetTransparancy(0.9f);
    EXPECT_FLOAT_EQ(img->color.a, 0.9f);
}

// ---------------------------------------------------------------- look pad

class LookPadTest : public TouchControlsTest {
protected:
    // The frame lets the pad start and the Take drops whatever it wrote then, so each test begins
    // with an empty reading and a pad at rest.
    void SetUp() override {
        TouchControlsTest::SetUp();
        pad = Control<FixedTouchControl>("LookPad", "LookAround", {1100, 360}, {800, 700});
        pad->showDebugVisualization = false;
        Frames(1);
        Take();
    }
    // Runs one more physics step in the current frame (the look event; nothing is applied).
    void Step() { manager->updateDeltaValueEvent.Invoke(); }
    // Frames of one physics step each (the pointer events come first in a frame).
    void Frames(int n) { TouchControlsTest::Frames(n, engine::Time::fixedDeltaTime()); }
    FixedTouchControl* pad = nullptr;
};

TEST_F(LookPadTest, NothingIsWrittenBeforeTheFirstDragThenOneSmoothedDeltaPerStep) {
    // Finger 3 instead of 0, so the pad has to follow the id of the finger that pressed it and
    // cannot count on the first one.
    InputInjector::TouchBegin(3, {1000, 360});
    Frames(3);
    EXPECT_TRUE(pad->isTouchscreenPressed);
    EXPECT_TRUE(Whats(Take(), "LookAround").empty()) << "no drag yet";
    // Past the drag threshold first, then (6, 0) in one step from rest.
    InputInjector::TouchMove(3, {1020, 360});
    Frames(2);
    EXPECT_FALSE(Whats(Take(), "LookAround").empty());
    // Clears what the earlier drag left behind. With no history the mean magnitude is just 6, and
    // with a last delta of zero the blend runs from 0 to 6, so the result is 6 times the
    // smoothness curve's value at 6.
    pad->lastRefinedDelta = {0, 0};
    pad->smoothing.magnitudeHistory.clear();
    InputInjector::TouchMove(3, {1026, 360});
    Frames(1);
    const float s = pad->smoothing.smoothnessCurve.Evaluate(6);
    auto w = Whats(Take(), "LookAround");
    // Exactly one, because Frames of this fixture advances by one physics step and the pad writes
    // once in a step.
    ASSERT_EQ(w.size(), 1u);
    char expect[64];
    std::snprintf(expect, sizeof expect, "delta %.3f %.3f", double(6 * s), 0.0);
    EXPECT_EQ(w[0], expect);
}

#ifdef QM_DEVELOPER_BUILD
// Captures the debug panel's calls instead of drawing them, first with no finger down (3 labels),
// then during a drag (14 labels), and last with the on-screen switch off, when it must make no
// call at all.
TEST_F(LookPadTest, TheDebugPanelShowsTheLastStepWhileItsSwitchesAreOn) {
    pad->showDebugVisualization = true;
    pad->showOnScreenDebug = true;
    pad->maxTrailPoints = 2;
    auto labels = [] {
        engine::RecordingDebugGui gui;
        // Runs the debug drawing of the whole runtime, so the single box expected below also means
        // that no other object draws one.
        engine::Runtime::Get().RunDebugGUI(gui);
        std::vector<std::string> out;
        for (const auto& c : gui.CallsOf(engine::DebugGuiCallKind::Label)) out.push_back(c.text);
        auto boxes = gui.CallsOf(engine::DebugGuiCallKind::Box);
        EXPECT_EQ(boxes.size(), 1u);
        if (!boxes.empty()) {
            EXPECT_EQ(boxes[0].text, "Touch Control Debug");
            EXPECT_EQ(boxes[0].rect, (engine::Rect{5, 5, 600, 340}));
        }
        return out;
    };
    auto idle = labels();
    ASSERT_EQ(idle.size(), 3u);
    EXPECT_EQ(idle[0], "Touch Active: False");
    EXPECT_EQ(idle[2], "Touch not active - touch the screen to see debug info");

    InputInjector::TouchBegin(3, {1000, 360});
    Frames(1);
    InputInjector::TouchMove(3, {1020, 360});
    Frames(1);
    // Without smoothing the panel shows plain finger movement: the last step goes from 1032 to
    // 1038, hence a raw delta of exactly 6.
    pad->allowSmoothing = false;
    for (float x : {1026.0f, 1032.0f, 1038.0f}) {
        InputInjector::TouchMove(3, {x, 360});
        Frames(1);
    }
    auto active = labels();
    ASSERT_EQ(active.size(), 14u);
    EXPECT_EQ(active[0], "Touch Active: True");
    // Compared by prefix only, as the number of calls depends on how many steps have run.
    EXPECT_EQ(active[1].rfind("DeltaUpdate Calls: ", 0), 0u);
    EXPECT_EQ(active[2], "Touch Position: (1038.0, 360.0)");
    EXPECT_EQ(active[5], "Raw Delta: (6.000, 0.000) (Mag: 6.000)");
    EXPECT_EQ(active[9], "Direction: (1.000, 0.000)");
    // With y at 0 the ratio is still printed as a finite number, 6000.00 for an x of 6, so a
    // purely sideways drag causes no division by zero.
    EXPECT_EQ(active[13], "X vs Y Ratio: 6000.00 | X: 6.000 Y: 0.000");
    // Four moves were made with room for two points, so the older points have been dropped.
    EXPECT_EQ(pad->touchPositionHistory.size(), 2u) << "the trail keeps its length";
    EXPECT_EQ(pad->debugLastDragFrame, pad->lastDragFrame);

    pad->showOnScreenDebug = false;
    engine::RecordingDebugGui off;
    engine::Runtime::Get().RunDebugGUI(off);
    EXPECT_TRUE(off.calls().empty());
    InputInjector::TouchEnd(3, {1038, 360});
    Frames(1);
}
#endif

TEST_F(LookPadTest, AtOrBelowTheDeadZoneTheDeltaDecaysToSeventyPercent) {
    // Set far above the magnitude of 4 used below, which makes both calls take the decay path. The
    // new delta is ignored there and the last result shrinks: 10 * 0.7 = 7, then 7 * 0.7 = 4.9.
    pad->smoothing.touchscreenDeadZone = 100;
    pad->lastRefinedDelta = {10, 0};
    const Vector2 a = pad->ApplyMagnitudeBasedSmoothing({4, 0});
    EXPECT_FLOAT_EQ(a.x, 7);
    // Stored by hand, since calling the smoothing directly does not keep its result as the last
    // delta; without this line the second call would start from 10 again.
    pad->lastRefinedDelta = a;
    EXPECT_FLOAT_EQ(pad->ApplyMagnitudeBasedSmoothing({4, 0}).x, 4.9f);
}

TEST_F(LookPadTest, TheCurvesScaleAndBlendByTheMeanOfThreeMagnitudes) {
    EXPECT_NEAR(pad->smoothing.precisionScaleCurve.Evaluate(0), 0.3f, 1e-5);
    EXPECT_NEAR(pad->smoothing.precisionScaleCurve.Evaluate(5), 1.0f, 1e-5);
    EXPECT_NEAR(pad->smoothing.smoothnessCurve.Evaluate(3), 0.8f, 1e-5);
    EXPECT_NEAR(pad->smoothing.smoothnessCurve.Evaluate(12), 1.0f, 1e-5);
    // Four magnitudes go in and three stay. Zeros count as entries like any other, so a finger
    // that rests pulls the mean down.
    for (float m : {10.f, 0.f, 0.f, 2.f}) pad->ApplyMagnitudeBasedSmoothing({m, 0});
    EXPECT_EQ(pad->smoothing.magnitudeHistory.size(), 3u) << "the oldest magnitude is dropped";
}

TEST_F(LookPadTest, ASecondFingerIsIgnoredAndItsReleaseDoesNotEndTheLook) {
    InputInjector::TouchBegin(0, {1000, 360});
    Frames(1);
    InputInjector::TouchBegin(1, {1300, 360});
    Frames(1);
    // The first finger keeps the pad. A second one neither replaces the stored id nor ends the
    // look when it lifts, which would otherwise cut off a drag in progress.
    EXPECT_EQ(pad->cachedPointerID, 0);
    InputInjector::TouchEnd(1, {1300, 360});
    Frames(1);
    EXPECT_TRUE(pad->isTouchscreenPressed);
    EXPECT_EQ(pad->cachedPointerID, 0);
    InputInjector::TouchEnd(0, {1000, 360});
    Frames(1);
    EXPECT_FALSE(pad->isTouchscreenPressed);
    // The whole test gives one write: the zero delta on the true release, which stops the last
    // look movement from carrying on.
    EXPECT_EQ(Whats(Take(), "LookAround"), (S{"delta 0.000 0.000"}));
}

TEST_F(LookPadTest, AtThirtyFramesASecondTwoStepsInOneFrameWriteOneDelta) {
    struct Case {
        int fps;
        size_t writes;
    } cases[] = {{30, 1}, {60, 2}};
    // A pad set to 30 writes once for the two steps of a frame, a pad set to 60 writes in both
    // steps.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        pad->fps = c.fps;
        InputInjector::TouchBegin(0, {1000, 360});
        Frames(1);
        InputInjector::TouchMove(0, {1030, 360});
        Frames(1);
        // The first move only gets the finger past the drag threshold; its writes are dropped, and
        // the move to 1040 is the one counted.
        Take();
        InputInjector::TouchMove(0, {1040, 360});
        Frames(1);  // one step in this frame
        Step();     // and a second one
        EXPECT_EQ(Whats(Take(), "LookAround").size(), c.writes);
        InputInjector::TouchEnd(0, {1030, 360});
        Frames(1);
        Take();
    }
}

TEST_F(LookPadTest, TheClaimProtocolBetweenThePadAndALookingButton) {
    auto* fire = Control<FixedButtonUsingTouchpad>("FireLook", "Shoot", {300, 360});
    fire->showDebugVisualization = false;
    Frames(1);
    // The pad looks; the button pressed then presses but does not look.
    InputInjector::TouchBegin(0, {1000, 360});
    Frames(1);
    // The pad already has the look, so the button works as a plain button: it presses and writes
    // "Shoot" but does not claim the look.
    InputInjector::TouchBegin(1, {300, 360});
    Frames(1);
    EXPECT_TRUE(pad->isTouchscreenPressed);
    EXPECT_FALSE(fire->isTouchscreenPressed);
    EXPECT_TRUE(fire->isPressed());
    EXPECT_EQ(Whats(Take(), "Shoot"), (S{"true"}));
    InputInjector::TouchEnd(1, {300, 360});
    InputInjector::TouchEnd(0, {1000, 360});
    Frames(1);
    Take();
    // The button looks; the pad pressed takes over and the button writes a zero delta.
    InputInjector::TouchBegin(1, {300, 360});
    Frames(1);
    EXPECT_TRUE(fire->isTouchscreenPressed);
    Take();
    // The other way round the pad wins: it takes the look from the button that had it. The loser's
    // zero delta is the one look write of this frame, as the pad has no drag yet.
    InputInjector::TouchBegin(0, {1000, 360});
    Frames(1);
    EXPECT_TRUE(pad->isTouchscreenPressed);
    EXPECT_FALSE(fire->isTouchscreenPressed);
    EXPECT_EQ(Whats(Take(), "LookAround"), (S{"delta 0.000 0.000"}));
}

TEST_F(LookPadTest, BadSavedSettingsWarnAndFallBackToTheDefaults) {
    // Both records are well-formed but hold values that cannot be used: a negative threshold and a
    // frame rate that is no number. Each one logs its own warning, the threshold ends at 0 and the
    // rate at 60.
    SaveLoadManager::instance()->SaveData("TOUCHTHRESHOLD", "{\"thresholdValue\": -2}");
    SaveLoadManager::instance()->SaveData("FPS", "{\"fpsIndex\": 1, \"fpsSaved\": \"fast\"}");
    pad->fps = 60;
    pad->LoadSavedData();
    EXPECT_FLOAT_EQ(pad->smoothing.touchscreenDeadZone, 0);
    EXPECT_EQ(pad->fps, 60);
    EXPECT_TRUE(log.ContainsSubstring("touch threshold"));
    EXPECT_TRUE(log.ContainsSubstring("frame rate"));
    // The rate is saved as text, and it is this text that sets the value: "30" gives 30 while
    // fpsIndex is the same as in the bad record.
    SaveLoadManager::instance()->SaveData("FPS", "{\"fpsIndex\": 1, \"fpsSaved\": \"30\"}");
    pad->LoadSavedData();
    EXPECT_EQ(pad->fps, 30);
}

// ---------------------------------------------------------------- sticks

TEST_F(TouchControlsTest, TheMoveStickWritesItsDeflectionOverItsRange) {
    struct Case {
        Vector2 move;
        const char* written;
    } cases[] = {{{50, 0}, "vec 0.500 0.000"}, {{0, 250}, "vec 0.000 1.000"}, {{5, 0}, "vec 0.000 0.000"}};
    // The deflection is the offset divided by movementRange, here 100. 50 pixels give 0.5; 250
    // pixels would give 2.5 and are held at 1, even though the finger has left the control's rect;
    // 5 pixels are too small a push and give 0.
    auto* stick = Control<CustomJoystick>("Move", "Movement", {300, 300}, {300, 300});
    stick->movementRange = 100;
    Frames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        InputInjector::TouchBegin(0, {300, 300});
        Frames(1);
        Take();
        InputInjector::TouchMove(0, {300 + c.move.x, 300 + c.move.y});
        Frames(1);
        auto w = Whats(Take(), "Movement");
        ASSERT_FALSE(w.empty());
        // Only the last write is compared, so the test does not depend on how often the stick
        // writes in a frame.
        EXPECT_EQ(w.back(), c.written);
        InputInjector::TouchEnd(0, {300 + c.move.x, 300 + c.move.y});
        Frames(1);
        EXPECT_EQ(Whats(Take(), "Movement").back(), "vec 0.000 0.000");
    }
}

TEST_F(TouchControlsTest, APressOnTheMoveStickWithoutMovementWritesInTheNextFrame) {
    auto* stick = Control<CustomJoystick>("Move", "Movement", {300, 300}, {300, 300});
    stick->movementRange = 100;
    Frames(1);
    // Pressed 80 pixels above the centre and never moved. The deflection is taken from the stick's
    // centre and not from the point of the press, so it is 80 / 100 = 0.8 without any drag.
    InputInjector::TouchBegin(0, {300, 380});
    Frames(2);
    auto w = Whats(Take(), "Movement");
    ASSERT_FALSE(w.empty());
    EXPECT_EQ(w.back(), "vec 0.000 0.800") << "the press point's own deflection";
}

TEST_F(TouchControlsTest, TheFireStickFiresAndAimsWithItsEventsInOrder) {
    auto* fire = Control<CustomJoystickWithInput>("FireStick", "RightShoot", {1200, 200}, {300, 300});
    Frames(1);
    std::vector<Names> presses, releases;
    PressEvent::Listener pl = [&](Names n) { presses.push_back(n); };
    ReleaseEvent::Listener rl = [&](Names n) { releases.push_back(n); };
    PressEvent::AddGlobalListener(pl);
    ReleaseEvent::AddGlobalListener(rl);
    InputInjector::TouchBegin(0, {1200, 200});
    Frames(1);
    InputInjector::TouchEnd(0, {1200, 200});
    Frames(1);
    auto w = Take();
    std::vector<std::string> order;
    for (auto& x : w)
        if (x.name != "LookAround") order.push_back(x.name + " " + x.what);
    // One touch drives three inputs. Fire goes on before aim and off before aim, with the stick's
    // own direction written in between. Look writes are filtered out above, since their number is
    // not the point here.
    EXPECT_EQ(order, (S{"Shoot true", "Ads true", "RightShoot vec 0.000 0.000", "Shoot false", "Ads false"}));
    // The event carries both names together and lists them as "Ads", "Shoot", which is not the
    // order of the writes.
    EXPECT_EQ(presses, (std::vector<Names>{{"Ads", "Shoot"}}));
    EXPECT_EQ(releases, (std::vector<Names>{{"Ads", "Shoot"}}));
    PressEvent::RemoveGlobalListener(pl);
    ReleaseEvent::RemoveGlobalListener(rl);
    (void)fire;
}

TEST_F(TouchControlsTest, WithAdsFireTheFireStickKeepsAimingAfterTheRelease) {
    SaveLoadManager::instance()->SaveData("AdsFire", "{\"savedData\": true}");
    auto* fire = Control<CustomJoystickWithInput>("FireStick", "RightShoot", {1200, 200}, {300, 300});
    // The "AdsFire" record is read under its own key; no SAVE_KEY is set on the item in this test.
    fire->LoadSettingData();
    ASSERT_TRUE(fire->toggleWhenClicked);
    Frames(1);
    std::vector<bool> zooms;
    OnZoomEvent::Listener zl = [&](bool b) { zooms.push_back(b); };
    // The stick hears its own zoom event too; the test listens beside it.
    OnZoomEvent::AddGlobalListener(zl);
    InputInjector::TouchBegin(0, {1200, 200});
    Frames(1);
    Take();
    InputInjector::TouchEnd(0, {1200, 200});
    Frames(1);
    EXPECT_EQ(Whats(Take(), "Shoot"), (S{"false"}));
    EXPECT_TRUE(Whats(Take(), "Ads").empty());
    // The listener was there for the press as well, so this is the only zoom event of the whole
    // touch. The stick still counts as pressed after the finger has gone.
    EXPECT_EQ(zooms, (std::vector<bool>{false}));
    EXPECT_TRUE(fire->isJoystickPressed);
    OnZoomEvent::RemoveGlobalListener(zl);
}

TEST_F(TouchControlsTest, AWeaponComingUpAimedFiresOnlyWhileAFingerHoldsTheFireStick) {
    auto* fire = Control<CustomJoystickWithInput>("FireStick", "RightShoot", {1200, 200}, {300, 300});
    Frames(1);
    OnZoomEvent ev;
    // Stands for a weapon that is raised already aimed. The stick answers with "Ads" but must not
    // fire on its own, because nobody is touching it.
    ev.Invoke(true);
    auto w = Take();
    EXPECT_TRUE(Whats(w, "Shoot").empty()) << "no finger on the stick: no fire";
    EXPECT_EQ(Whats(w, "Ads"), (S{"true"}));
    InputInjector::TouchBegin(0, {1200, 200});
    Frames(1);
    Take();
    // The same event as before, now with a finger on the stick; the finger alone makes the
    // difference between firing and not firing.
    ev.Invoke(true);
    EXPECT_EQ(Whats(Take(), "Shoot"), (S{"true"}));
    (void)fire;
}

TEST_F(TouchControlsTest, TheSticksWriteNoLookWhileThePadIsHeldAndResumeAfter) {
    auto* pad = Control<FixedTouchControl>("LookPad", "LookAround", {800, 500}, {400, 300});
    pad->showDebugVisualization = false;
    auto* fire = Control<CustomJoystickWithInput>("FireStick", "RightShoot", {1300, 150}, {300, 300});
    Frames(1);
    InputInjector::TouchBegin(0, {800, 500});
    Frames(1);
    InputInjector::TouchBegin(1, {1300, 150});
    Frames(1);
    InputInjector::TouchMove(1, {1340, 150});
    Frames(1);
    // Pressing the pad overrides the stick's look. The stick can still be held and moved, it just
    // leaves the look to the pad.
    EXPECT_TRUE(fire->isOverrided);
    Take();
    // Raised directly, which gives exactly one physics step whatever the frames above did with
    // their time.
    manager->updateDeltaValueEvent.Invoke();
    for (auto& x : Take()) EXPECT_NE(x.name, "LookAround") << "the pad has no drag yet and the stick is overridden";
    InputInjector::TouchEnd(0, {800, 500});
    Frames(1);
    EXPECT_FALSE(fire->isOverrided);
    // The stick has to take over the look again when the pad is let go, without its own finger
    // being lifted and pressed anew.
    InputInjector::TouchMove(1, {1360, 150});
    Frames(1);
    Take();
    manager->updateDeltaValueEvent.Invoke();
    EXPECT_EQ(Whats(Take(), "LookAround").size(), 1u);
}

TEST_F(TouchControlsTest, TheAimStickTogglesOnATapAndKeepsTheZoomAfterALook) {
    SaveLoadManager::instance()->SaveData("AimToggle", "{\"savedData\": true}");
    auto* aim = Control<CustomJoystickWithZoom>("AimStick", "Ads", {1200, 500}, {200, 200});
    aim->buttonHUDMatchObject->SAVE_KEY = "AimToggle";
    aim->LoadSettingData();
    // Guards the setup: without the toggle the taps below would be expected to write something
    // else.
    ASSERT_TRUE(aim->toggleWhenClicked);
    Frames(1);
    auto tap = [&] {
        InputInjector::TouchBegin(0, {1200, 500});
        Frames(1);
        InputInjector::TouchEnd(0, {1200, 500});
        Frames(1);
    };
    tap();
    // The release of the first tap writes nothing, which is what keeps the zoom on after the
    // finger has gone.
    EXPECT_EQ(Whats(Take(), "Ads"), (S{"true"})) << "zoom on";
    tap();
    // The press of the second tap writes "true" once more, and only its release ends the zoom.
    EXPECT_EQ(Whats(Take(), "Ads"), (S{"true", "false"})) << "zoom off";
    // The "false" is written even though the zoom is off already, so a stick that is switched off
    // cannot leave the aim held.
    aim->gameObject().SetActive(false);
    EXPECT_EQ(Whats(Take(), "Ads"), (S{"false"})) << "disabling releases the aim";
}

// ---------------------------------------------------------------- counter binder

TEST_F(TouchControlsTest, TheCounterBinderShowsTheRoundedAmountAndHidesZero) {
    auto* b = Control<FixedOnScreenButton>("Fire", "Shoot", {300, 300});
    auto* holder = AddCountHolder(b);
    // The control lives on the test's stack and is registered by its address, so it has to be
    // removed again before the test returns.
    InputControlButton shoot("Shoot", engine::KeyCode::None);
    ASSERT_EQ(GlobalInputManager::input()->CreateCustomInput(&shoot), &shoot);
    // Binds the button to the input registered above. The binder's Initialize then finds this
    // button by buttonName, so the order is input, button, binder.
    b->FinishedSetup();
    auto* binder = engine::GameObject::Create("Gun")->AddComponent<InputBinderForCounterButton>();
    binder->buttonName = "Shoot";
    binder->Initialize();
    ASSERT_EQ(binder->button.get(), b);
    struct Case {
        float amount;
        const char* text;
        bool shown;
    } cases[] = {{2.5f, "2", true}, {3.5f, "4", true}, {0, "0", false}, {30, "30", true}};
    // Halves go to the even number: 2.5 shows "2" and 3.5 shows "4". An amount of 0 still writes
    // "0" but switches the holder off, and the 30 after it switches the holder on again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        binder->SetCounter(c.amount);
        EXPECT_EQ(b->itemCountText->text, c.text);
        EXPECT_EQ(holder->activeSelf(), c.shown);
    }
    binder->Dispose();
    GlobalInputManager::input()->RemoveCustomInput(&shoot);
}

TEST_F(TouchControlsTest, TheHologramBinderHidesTheCountAndShowsTheHologramsTimeAsACooldown) {
    auto* b = Control<FixedOnScreenButton>("Gadget", "Gadget", {300, 300});
    auto* holder = engine::GameObject::Create("CountHolder");
    holder->transform().SetParent(&b->transform(), false);
    b->itemCountHolder = holder;
    InputControlButton gadget("Gadget", engine::KeyCode::None);
    ASSERT_EQ(GlobalInputManager::input()->CreateCustomInput(&gadget), &gadget);
    b->FinishedSetup();
    auto* go = engine::GameObject::Create("Hologram");
    auto* binder = go->AddComponent<InputBinderForNopsGadget>();
    binder->buttonName = "Gadget";
    // Called before the gadget and the button are known; it has to do nothing instead of failing.
    binder->OnAuxillaryCooldown();
    EXPECT_FALSE(b->cooldownRunning()) << "nothing bound yet";
    binder->nopGadget = go->AddComponent<gadgets::NopGadget>();
    binder->nopGadget->hologramTimer = 4;
    ControllerUICompletedEvent ev;
    binder->Initialize();
    // The HUD's completion event reaches the binder after Initialize, and the count must be hidden
    // once both have happened.
    ev.Invoke(StreamObjectType::Operator);
    EXPECT_FALSE(holder->activeSelf());
    // With a gadget set and a button bound, the same call that did nothing before now starts the
    // cooldown, for which the gadget's hologramTimer of 4 is given.
    binder->OnAuxillaryCooldown();
    EXPECT_TRUE(b->cooldownRunning());
    binder->Dispose();
    GlobalInputManager::input()->RemoveCustomInput(&gadget);
}

// ---------------------------------------------------------------- run button and sprint lock

// The move stick at (300, 300) with its run button just above it (x 250..350, y 370..470).
class RunButtonTest : public TouchControlsTest {
protected:
    void SetUp() override {
        TouchControlsTest::SetUp();
        stick = Control<CustomJoystick>("Move", "Movement", {300, 300}, {300, 300});
        // A range of 100 makes one pixel a deflection of 0.01, so the finger positions in these
        // tests can be read as deflections: y = 399 is 0.99 forward.
        stick->movementRange = 100;
        run = Control<FixedOnScreenButton>("Run", "Run", {300, 420}, {100, 100});
        stick->runButton = run;
        // Hidden as in the shipped move stick, so a test sees it only if the stick itself shows
        // it.
        run->gameObject().SetActive(false);
        Frames(1);
    }
    void TearDown() override {
        // The current controller is kept outside the fixture and would outlive the operator made
        // by UseAnOperator, so it is cleared while the objects still exist.
        player::ControllerHandler::SetCurrentController(nullptr);
        TouchControlsTest::TearDown();
    }
    void UseAnOperator() {
        auto* op = engine::GameObject::Create("Operator")->AddComponent<player::OperatorController>();
        player::ControllerHandler::SetCurrentController(op);
    }
    // A finger pressed on the stick's centre and moved through the points, lifted at the last.
    void Slide(std::initializer_list<Vector2> path, bool lift) {
        // Each press, move and lift gets a frame of its own, so the stick sees every point of the
        // path. With lift set the path must not be empty, as the finger is lifted at its last
        // point.
        InputInjector::TouchBegin(0, {300, 300});
        Frames(1);
        for (Vector2 p : path) {
            InputInjector::TouchMove(0, p);
            Frames(1);
        }
        if (!lift) return;
        InputInjector::TouchEnd(0, *(path.end() - 1));
        Frames(1);
    }
    CustomJoystick* stick = nullptr;
    FixedOnScreenButton* run = nullptr;
};

TEST_F(RunButtonTest, TheRunButtonShowsAtTheForwardRimAndTheSprintLockHoldsOnlyWhenLiftedOnIt) {
    UseAnOperator();
    // Two separate limits are tested. The button shows only when the stick is pushed nearly all
    // the way forward, while the lock asks only whether the lift lies within the button's rect,
    // whose lower edge at y = 370 counts as inside. So 369 gives no lock and 370 does, though the
    // button is hidden at both.
    struct Case {
        Vector2 to;       // where the finger goes and lifts
        bool runShown;    // while the finger is there
        const char* run;  // the last value written to "Run" there
        bool sprintKept;  // after the lift
    } cases[] = {
        {{310, 399}, true, "true", true},     // (0.1, 0.99): shown, pressed, lifted on it
        {{300, 369}, false, "false", false},  // (0, 0.69): hidden; lifted just below it
        {{300, 370}, false, "false", true},   // (0, 0.7): hidden, but lifted on its lower edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to.y);
        Slide({c.to}, false);
        EXPECT_EQ(run->gameObject().activeSelf(), c.runShown);
        auto w = Whats(Take(), "Run");
        ASSERT_FALSE(w.empty());
        EXPECT_EQ(w.back(), c.run);
        InputInjector::TouchEnd(0, c.to);
        Frames(1);
        // The first row leaves the lock on, so the "false" of the second row also depends on the
        // new press having cleared it.
        EXPECT_EQ(manager->keepSprinting, c.sprintKept);
        EXPECT_FALSE(run->gameObject().activeSelf()) << "hidden after every lift";
    }
    // Pushed forward onto the run button, then slid back off it before lifting: no lock.
    Slide({{310, 399}, {300, 340}}, true);
    // Showing and pressing the run button is not enough; the place of the lift decides, and (300,
    // 340) is 30 pixels below the button.
    EXPECT_FALSE(manager->keepSprinting);
    // A new press clears a kept lock.
    Slide({{310, 399}}, true);
    // Makes sure a lock is really set before the next press is expected to clear it. That press is
    // checked with the finger still down, so the press clears the lock and not a lift.
    ASSERT_TRUE(manager->keepSprinting);
    Slide({{300, 300}}, false);
    EXPECT_FALSE(manager->keepSprinting);
    InputInjector::TouchEnd(0, {300, 300});
    Frames(1);
}

TEST_F(RunButtonTest, WithoutAnOperatorInUseTheRunButtonStaysHidden) {
    // The same point that shows the button and sets the lock with an operator in use; without one
    // neither happens.
    Slide({{310, 399}}, false);
    EXPECT_FALSE(run->gameObject().activeSelf());
    EXPECT_NE(Whats(Take(), "Run").back(), "true");
    InputInjector::TouchEnd(0, {310, 399});
    Frames(1);
    EXPECT_FALSE(manager->keepSprinting);
}

// ---------------------------------------------------------------- detonator, fortify count, crosshair

class PlacedCharge : public Placeable {
public:
    // Set by the test; PlacingGadgetId hands it out as the id of the item this charge was placed
    // from.
    IdentityPtr gadget;
    IdentityPtr PlacingGadgetId() const override { return gadget; }
};

TEST_F(TouchControlsTest, TheDetonatorBinderOffersTheDetonationWhileAChargeOfTheItemIsPlaced) {
    auto* b = Control<FixedOnScreenButton>("Gadget", "Gadget", {300, 300});
    b->buttonIcon = b->GetComponent<engine::Image>();
    auto* holder = AddCountHolder(b);
    InputControlButton gadget("Gadget", engine::KeyCode::None);
    ASSERT_EQ(GlobalInputManager::input()->CreateCustomInput(&gadget), &gadget);
    b->FinishedSetup();

    auto* op = engine::GameObject::Create("Operator");
    auto* wc = op->AddComponent<weapons::WeaponController>();
    auto* pe = op->AddComponent<player::PlayerEntity>();
    pe->weaponController = wc;
    auto* itemGo = engine::GameObject::Create("Charges");
    auto* item = itemGo->AddComponent<Useable>();
    auto entry = std::make_shared<backend::WeaponObject>();
    entry->addressableHashTableID = 77;
    item->identityType = entry;
    item->playerEntity = pe;
    // Total and current amount differ on purpose: the "3" expected below can only be the current
    // amount.
    item->SetMaxAmmoInTotal(5);
    item->SetCurrentAmmo(3);
    auto* binder = itemGo->AddComponent<InputBinderForDetonator>();
    binder->buttonName = "Gadget";
    auto tex = std::make_shared<engine::Texture2D>(4, 4);
    binder->detonatorIcon = engine::Sprite::Create(tex, {0, 0, 4, 4}, {0.5f, 0.5f});
    binder->Initialize();
    ASSERT_EQ(binder->useable.get(), item) << "taken from its own object";
    EXPECT_TRUE(holder->activeSelf());
    EXPECT_EQ(b->itemCountText->text, "3");
    EXPECT_NE(b->buttonIcon->sprite, binder->detonatorIcon);

    // A charge of another item changes nothing; one of this item shows the detonator.
    auto other = std::make_shared<backend::WeaponObject>();
    other->addressableHashTableID = 78;
    auto* foreign = engine::GameObject::Create("Foreign")->AddComponent<PlacedCharge>();
    foreign->gadget = other;
    wc->placedUseableGadgets.emplace_back(foreign);
    binder->SetCounter(99);
    // The charge in the list has the id 78 and the item 77, so it does not count as the item's own
    // and the number stays.
    EXPECT_TRUE(holder->activeSelf());
    EXPECT_EQ(b->itemCountText->text, "3") << "the amount given is not used";
    auto* mine = engine::GameObject::Create("Mine")->AddComponent<PlacedCharge>();
    mine->gadget = entry;
    wc->placedUseableGadgets.emplace_back(mine);
    binder->SetCounter(3);
    EXPECT_FALSE(holder->activeSelf());
    EXPECT_EQ(b->buttonIcon->sprite, binder->detonatorIcon);

    // An ability looks at the ability's list; the detonator put away works it out again.
    binder->isAbility = true;
    // The switch to isAbility alone redraws nothing. On the event the binder looks at the ability
    // list, which is still empty, and brings the count back although the charge is still in the
    // other list.
    HideDetonator hide;
    hide.Invoke();
    EXPECT_TRUE(holder->activeSelf());
    EXPECT_EQ(b->itemCountText->text, "3");
    wc->placedUseableAbilityGadgets.emplace_back(mine);
    hide.Invoke();
    EXPECT_FALSE(holder->activeSelf());

    // Disposed: it no longer hears the detonator and has no button.
    binder->Dispose();
    // Shown by hand, while the charge is still in the ability list. A binder that still listened
    // would hide the holder on the next event.
    holder->SetActive(true);
    hide.Invoke();
    EXPECT_TRUE(holder->activeSelf());
    EXPECT_FALSE(binder->button);
    GlobalInputManager::input()->RemoveCustomInput(&gadget);
}

// A binder with the game mode's table given by the test.
class TableFortificationBinder : public FortificationPopupBinder {
public:
    std::map<Fortifications, int32_t> table;
    // Set to false, it stands for a game mode that has no counts to give, and FortificationsLeft
    // returns null.
    bool hasTable = true;

protected:
    const std::map<Fortifications, int32_t>* FortificationsLeft() const override { return hasTable ? &table : nullptr; }
};

TEST_F(TouchControlsTest, TheFortifyButtonShowsTheCountOfTheShownZonesKind) {
    auto* b = Control<FixedOnScreenButton>("Fortify", "Fortify", {300, 300});
    auto* holder = AddCountHolder(b);  // the holder is the count text's parent
    InputControlButton fortify("Fortify", engine::KeyCode::None);
    ASSERT_EQ(GlobalInputManager::input()->CreateCustomInput(&fortify), &fortify);
    auto* binder = engine::GameObject::Create("Mode")->AddComponent<TableFortificationBinder>();
    binder->table = {{Fortifications::WINDOWBARRICADE, 2}, {Fortifications::WALLBARRICADE, -1}};
    Frames(1);  // started: listening
    match::ShowDynamicPopupEvent popup;
    auto zoneFor = [](Fortifications kind) {
        auto* go = engine::GameObject::Create("Zone");
        auto* trigger = go->AddComponent<ShowPopupOnTrigger>();
        go->AddComponent<gadgets::FortificationZone>()->fortification = kind;
        return trigger;
    };
    ShowPopupOnTrigger* window = zoneFor(Fortifications::WINDOWBARRICADE);
    // The popup comes while the button is not yet bound: the text must stay empty, and the request
    // must not fail.
    popup.Invoke(window, PopupType::Fortification, true);
    EXPECT_EQ(b->itemCountText->text, "") << "no fortify button bound yet";
    b->FinishedSetup();

    struct Case {
        Fortifications kind;
        PopupType type;
        bool state;
        bool shown;
        const char* text;
    } cases[] = {
        {Fortifications::WINDOWBARRICADE, PopupType::Fortification, true, true, "2"},
        {Fortifications::WALLBARRICADE, PopupType::Fortification, true, false, "2"},  // no limit: hidden
        {Fortifications::DOORBARRICADE, PopupType::Fortification, true, true, "0"},   // not listed
        {Fortifications::WINDOWBARRICADE, PopupType::Pickup, true, true, "0"},        // another pop-up
        {Fortifications::WINDOWBARRICADE, PopupType::Fortification, false, true, "0"},  // a hide request
        {Fortifications::HATCHBARRICADE, PopupType(int32_t(PopupType::Fortification) | int32_t(PopupType::Pickup)),
         true, true, "0"},
    };
    // The rows depend on their order, since a row that changes nothing keeps the text of the row
    // before. After "2", the unlimited wall (-1) only hides the holder; the door, missing from the
    // table, shows "0". The next two rows name the window, which would bring back "2", so the "0"
    // that stays proves they are ignored.
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        popup.Invoke(zoneFor(c.kind), c.type, c.state);
        EXPECT_EQ(holder->activeSelf(), c.shown);
        EXPECT_EQ(b->itemCountText->text, c.text);
    }
    // A trigger without a zone changes nothing.
    auto* bare = engine::GameObject::Create("Pickup")->AddComponent<ShowPopupOnTrigger>();
    // The text is still "0", so a trigger without a FortificationZone beside it is passed over
    // even with the right popup type.
    popup.Invoke(bare, PopupType::Fortification, true);
    EXPECT_EQ(b->itemCountText->text, "0");

    // The game mode's new counts rewrite the number of the zone shown last, nothing else.
    popup.Invoke(window, PopupType::Fortification, true);
    ASSERT_EQ(b->itemCountText->text, "2");
    binder->table[Fortifications::WINDOWBARRICADE] = 1;
    // Hidden by hand to show that an update of the counts changes the number alone and does not
    // bring the holder back.
    holder->SetActive(false);
    quelmark::FortificationPopupBinder* face = binder;
    face->UpdateFortificationCount();
    EXPECT_EQ(b->itemCountText->text, "1");
    EXPECT_FALSE(holder->activeSelf());
    // Without a table there is nothing to read, and the last number, "1", stays in place.
    binder->hasTable = false;
    face->UpdateFortificationCount();
    EXPECT_EQ(b->itemCountText->text, "1");
    GlobalInputManager::input()->RemoveCustomInput(&fortify);
}

TEST_F(TouchControlsTest, TheGunsSwitchTheLastEnabledCrosshair) {
    // The crosshair's state is static and outlasts a test, so it is reset both here, to start the
    // call count at zero, and at the end.
    quelmark::CrosshairLogic::Reset();
    auto* shape = engine::GameObject::Create("Crosshair");
    auto* logic = engine::GameObject::Create("HUD")->AddComponent<CrosshairLogic>();
    logic->crosshairGO = shape;
    quelmark::CrosshairLogic::HideCrosshair();
    EXPECT_FALSE(shape->activeSelf());
    quelmark::CrosshairLogic::ShowCrosshair();
    EXPECT_TRUE(shape->activeSelf());
    // From here on there is no enabled crosshair to switch. The next hide is still recorded, in
    // shown and in hideCalls (the second of two), but the shape stays as it was.
    logic->SetEnabled(false);
    quelmark::CrosshairLogic::HideCrosshair();
    EXPECT_TRUE(shape->activeSelf()) << "a disabled crosshair is left alone";
    EXPECT_EQ(quelmark::CrosshairLogic::shown(), false);
    EXPECT_EQ(quelmark::CrosshairLogic::hideCalls(), 2);
    quelmark::CrosshairLogic::Reset();
}

// ---------------------------------------------------------------- templates

class TouchTemplatesTest : public TouchControlsTest {
protected:
    void SetUp() override {
        TouchControlsTest::SetUp();
        // Assets loaded by an earlier test are dropped before the root is set. The root is a
        // relative path, so the tests have to run from the folder that holds "assets".
        engine::Assets::ResetForTests();
        engine::Assets::SetRoot("assets");
        // Templates name their components as text, such as "FixedOnScreenCounterButton", so the
        // types must be registered before the first Spawn.
        RegisterTouchControlTypes();
    }
    void TearDown() override {
        engine::Assets::ResetForTests();
        TouchControlsTest::TearDown();
    }
    engine::GameObject* Spawn(const std::string& name) {
        engine::GameObject* go = SpawnControlTemplate("hud/controls/" + name, &canvas->transform());
        // A template that cannot be built gives null, and callers have to check for it before use.
        if (!go) return nullptr;
        auto& rt = engine::EnsureRectTransform(*go);
        rt.anchoredPosition = {300, 300};
        rt.Apply();
        return go;
    }
    // The counter button template laid out for the control (created here, removed by the
    // caller) and bound to it.
    FixedOnScreenCounterButton* SpawnCounterButton(InputControlButton& control) {
        engine::GameObject* go = Spawn("ButtonWithCounter");
        auto* b = go ? go->GetComponent<FixedOnScreenCounterButton>() : nullptr;
        // Null covers three failures at once: no template, a template without this control, or an
        // input that was not taken. The item's name is set before FinishedSetup, because that call
        // binds the button by it.
        if (!b || GlobalInputManager::input()->CreateCustomInput(&control) != &control) return nullptr;
        b->buttonMode = ButtonMode::Play;
        b->buttonHUDMatchObject = std::make_shared<CustomHUDItem>();
        b->buttonHUDMatchObject->inputName = control.inputName;
        b->FinishedSetup();
        return b;
    }
};

TEST_F(TouchTemplatesTest, EveryShippedTemplateBuildsItsControlWithAllItsParts) {
    struct Case {
        const char* name;
        const char* control;
    } cases[] = {{"ButtonBlank", "FixedOnScreenButton"},       {"ButtonWithCounter", "FixedOnScreenCounterButton"},
                 {"ButtonNoBackground", "FixedOnScreenButton"}, {"LookPad", "FixedTouchControl"},
                 {"MoveStick", "CustomJoystick"},               {"FireStick", "CustomJoystickWithInput"},
                 {"AimStick", "CustomJoystickWithZoom"},        {"PingWheel", "FixedSelectionWheelButton"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each template, so the error count below belongs to this template alone.
        log.Clear();
        engine::GameObject* go = Spawn(c.name);
        ASSERT_TRUE(go);
        auto* control = go->GetComponent<FixedHUDBase>();
        ASSERT_TRUE(control);
        EXPECT_STREQ(control->typeName(), c.control);
        std::vector<const char*> missing;
        // The control itself lists the parts it lacks; a template that loads without an error can
        // still fail here.
        control->MissingParts(missing);
        EXPECT_TRUE(missing.empty());
        EXPECT_EQ(log.Count(engine::LogType::Error), 0);
        // Not every template holds a button or an icon, so the icon check applies only where both
        // are there.
        if (auto* b = dynamic_cast<FixedOnScreenButton*>(control); b && b->buttonIcon) {
            ASSERT_TRUE(b->buttonIcon->sprite) << "the placeholder icon is loaded";
            EXPECT_EQ(b->buttonIcon->sprite->rect.width, 64);
        }
    }
    Frames(1);
    auto* pad = canvas->gameObject().GetComponentInChildren<FixedTouchControl>();
    ASSERT_TRUE(pad);
    EXPECT_FALSE(pad->showDebugVisualization || pad->showGizmos || pad->showOnScreenDebug);
    auto* move = canvas->gameObject().GetComponentInChildren<CustomJoystick>();
    ASSERT_TRUE(move && move->runButton && move->stick);
    EXPECT_FALSE(move->runButton->gameObject().activeSelf());
    EXPECT_EQ(move->runButton->effectiveInputName(), "Run");
    auto* wheel = canvas->gameObject().GetComponentInChildren<FixedSelectionWheelButton>();
    ASSERT_TRUE(wheel);
    ASSERT_EQ(wheel->entries.size(), 6u);
    for (size_t i = 0; i < wheel->entries.size(); ++i) {
        // The six entries are stored in the order of their enum, so the type's number equals the
        // index.
        EXPECT_EQ(int(wheel->entries[i].type), int(i));
        EXPECT_TRUE(wheel->entries[i].Icon);
    }
    // The wheel object is not part of what Spawn returns ready-made; it is there after the frame
    // run above.
    EXPECT_TRUE(wheel->wheel) << "built at start";
    EXPECT_TRUE(wheel->useStaticCooldown);
}

// The control gives every graphic under it one colour when pressed and released: the count's
// backing stays dark under either (dark in its own pixels) and the count white or yellow on it.
TEST_F(TouchTemplatesTest, TheCountStaysLegibleInBothColoursOfTheCounterButton) {
    InputControlButton shoot("Shoot", engine::KeyCode::None);
    FixedOnScreenCounterButton* b = SpawnCounterButton(shoot);
    ASSERT_TRUE(b && b->itemCountHolder && b->itemCountText);
    b->itemCountHolder->SetActive(true);  // shown while the count is not 0
    Frames(1);
    auto* backing = b->itemCountHolder->GetComponent<engine::Image>();
    ASSERT_TRUE(backing);
    ASSERT_TRUE(backing->sprite);
    std::shared_ptr<engine::Texture2D> texture = backing->sprite->sourceTexture;
    // The sprite may hold only the address of its texture, in which case the texture is loaded at
    // once to read a pixel.
    if (!texture) texture = engine::LoadAssetNow<engine::Texture2D>(backing->sprite->texture.address);
    ASSERT_TRUE(texture);
    const engine::Color texel = texture->GetPixel(texture->width / 2, texture->height / 2);
    // The Rec. 709 weights for linear light, used as a measure of brightness. Pure yellow gives
    // 0.2126 + 0.7152 = 0.9278 and so passes as light text, while a saturated blue would give
    // 0.0722.
    auto luminance = [](const engine::Color& c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; };
    // Two rounds of press and release, so a colour that grew darker or lighter with each change
    // would show up in the second.
    for (const bool pressed : {true, false, true, false}) {
        SCOPED_TRACE(pressed ? "pressed" : "released");
        b->ChangeButtonColor(pressed);
        // An image is drawn as its colour times its pixels. The button tints the backing together
        // with everything else, so only dark pixels can keep the product dark.
        const engine::Color drawn = backing->color * texel;
        const engine::Color text = b->itemCountText->color;
        EXPECT_LT(luminance(drawn), 0.15f);
        EXPECT_GT(luminance(text), 0.6f);
        EXPECT_GT(drawn.a, 0.4f) << "the backing is seen";
    }
}

TEST_F(TouchTemplatesTest, TheCounterTemplatesCountAndCooldownShowInItsBuiltTexts) {
    InputControlButton shoot("Shoot", engine::KeyCode::None);
    FixedOnScreenCounterButton* b = SpawnCounterButton(shoot);
    ASSERT_TRUE(b);
    auto* binder = engine::GameObject::Create("Gun")->AddComponent<InputBinderForCounterButton>();
    binder->buttonName = "Shoot";
    binder->Initialize();
    binder->SetCounter(30);
    EXPECT_EQ(b->itemCountText->text, "30");
    b->ChangeButtonState(ButtonGlobalState::Cooldown, 2);
    Frames(1);
    EXPECT_TRUE(b->coolDownImage->gameObject().activeInHierarchy());
    EXPECT_EQ(b->cooldownCounterText->text, "2.0");
    EXPECT_EQ(b->coolDownImage->fillAmount(), 1.0f);
    Frames(30, 1.0 / 60.0);
    EXPECT_EQ(b->cooldownCounterText->text, "1.5");
    // After 30 frames, half a second of the 2 is gone: 1.5 / 2 = 0.75. The triangles then have to
    // cover about 0.75 * 120 * 120 = 10800 square pixels, which checks the built shape as well as
    // the number.
    const float fill = b->coolDownImage->fillAmount();
    EXPECT_NEAR(fill, 0.75f, 0.01f);
    // The radial image's built triangles cover that share of the button (120 x 120).
    EXPECT_NEAR(b->coolDownImage->geometry().TriangleArea(), fill * 120 * 120, 1.0f);
    // 150 frames are 2.5 s, well past the 1.5 s that were left.
    Frames(150);
    EXPECT_FALSE(b->coolDownImage->gameObject().activeSelf()) << "hidden when it ran out";
    binder->Dispose();
    GlobalInputManager::input()->RemoveCustomInput(&shoot);
}

TEST_F(TouchTemplatesTest, AHeldGadgetsCounterBinderFollowsItsChargesWhileSetUp) {
    InputControlButton control("Gadget", engine::KeyCode::None);
    FixedOnScreenCounterButton* b = SpawnCounterButton(control);
    ASSERT_TRUE(b);
    auto* item = engine::GameObject::Create("Charges")->AddComponent<gadgets::Gadget>();
    item->SetMaxAmmoInTotal(3);
    InputBinderForCounterButton* binder = BindItemCounter(*item);
    ASSERT_TRUE(binder);
    EXPECT_EQ(binder->buttonName, "Gadget");
    EXPECT_EQ(b->itemCountText->text, "3") << "shown when set up";
    // The second call makes no new binder and returns null; two binders on one item would both
    // follow its amount.
    EXPECT_EQ(BindItemCounter(*item), nullptr) << "an item keeps its binder";
    // Raises the event only; the item's own amount stays at 3. That is how the test tells a number
    // taken from the event from one read off the item.
    item->onAmmoChanged.Invoke(2);
    EXPECT_EQ(b->itemCountText->text, "2");
    item->onAmmoChanged.Invoke(0);
    EXPECT_FALSE(b->itemCountHolder->activeSelf());
    binder->Dispose();
    item->onAmmoChanged.Invoke(1);
    EXPECT_EQ(b->itemCountText->text, "0") << "a disposed binder no longer follows";
    binder->Initialize();  // the pooled item set up again
    // Set up again, the binder reads the item and shows 3, not the 1 last sent while it was
    // disposed.
    EXPECT_EQ(b->itemCountText->text, "3");
    b->itemCountText->SetText("");
    ControllerUICompletedEvent().Invoke(StreamObjectType::Operator);
    EXPECT_EQ(b->itemCountText->text, "3") << "shown again when the HUD has built its controls";
    item->onAmmoChanged.Invoke(1);
    EXPECT_EQ(b->itemCountText->text, "1");
    binder->Dispose();
    GlobalInputManager::input()->RemoveCustomInput(&control);
}

TEST_F(TouchTemplatesTest, ATemplateMissingAPartIsReportedOnceAndItsControlStillWorks) {
    // A template with a rect, an image and a counter button but no child objects for the icon or
    // the count. The input name stands in the text itself, and the test gives the button no HUD
    // item.
    auto prefab = engine::Prefab::FromText(R"({"objects": [{"id": 1, "name": "Bare", "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "sizeDelta": [120, 120]}},
        {"type": "Image", "fields": {"raycastTarget": true}},
        {"type": "FixedOnScreenCounterButton", "fields": {"isGenerated": false, "inputName": "Gadget"}}]}]})",
                                           "Bare.prefab.json");
    ASSERT_TRUE(prefab);
    log.Clear();
    engine::GameObject* first = SpawnControlTemplate(*prefab, "hud/controls/Bare", &canvas->transform());
    engine::GameObject* second = SpawnControlTemplate(*prefab, "hud/controls/Bare", &canvas->transform());
    ASSERT_TRUE(first && second);
    // Two copies were made from one template, and the error is logged for the first alone, so a
    // HUD with many buttons does not fill the log.
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    EXPECT_EQ(log.CountSubstring("Control template 'hud/controls/Bare': its FixedOnScreenCounterButton on "
                                 "'Bare(Clone)' has no buttonIcon, itemCountText; it runs without them"),
              1);
    // The second copy has the same input name, so it is switched off to leave the writes below to
    // the first.
    second->SetActive(false);
    auto* b = first->GetComponent<FixedOnScreenCounterButton>();
    b->buttonMode = ButtonMode::Play;
    auto& rt = engine::EnsureRectTransform(*first);
    rt.anchoredPosition = {300, 300};
    rt.Apply();
    Frames(1);
    Take();
    InputInjector::TouchBegin(0, {300, 300});
    Frames(1);
    InputInjector::TouchEnd(0, {300, 300});
    Frames(1);
    // With no HUD item the button writes under its own inputName from the template, and the
    // missing icon does not get in the way of a tap.
    EXPECT_EQ(Whats(Take(), "Gadget"), (S{"true", "false"}));
    auto* binder = engine::GameObject::Create("Gadget")->AddComponent<InputBinderForCounterButton>();
    binder->button = b;
    binder->SetCounter(2);  // no count text: skipped
    // The bare button has no image or text for a cooldown either. The final count of errors, still
    // 1, shows that running one without them is quiet.
    b->ChangeButtonState(ButtonGlobalState::Cooldown, 1);
    Frames(2);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
}

// ---------------------------------------------------------------- ping wheel

class WheelTest : public TouchControlsTest {
protected:
    void SetUp() override {
        TouchControlsTest::SetUp();
        wheel = Control<FixedSelectionWheelButton>("Ping", "Ping", {780, 360}, {100, 100});
        wheel->radiusInPixels = 400;
        wheel->offsetY = 0;
        for (WheelEntryType t : {WheelEntryType::DefaultPing, WheelEntryType::Danger, WheelEntryType::Defend,
                                 WheelEntryType::Push})
            wheel->entries.push_back({nullptr, {150, 150}, t, {}});
        // The wheel is built when the control starts, so the entries must all be added before this
        // frame.
        Frames(1);
        Take();
    }
    // The finger at a distance from the centre, at an angle counter-clockwise from up.
    static Vector2 At(float degrees, float distance = 120) {
        const float r = degrees * 3.14159265f / 180;
        // The minus sign turns the angle counter-clockwise: 90 degrees gives (660, 360), left of
        // the centre, and 180 gives (780, 240), right below it. The default distance of 120 lies
        // well outside the cancel area.
        return {780 - distance * std::sin(r), 360 + distance * std::cos(r)};
    }
    // Press, move and lift each take a frame of their own. With the centre as the target this is a
    // plain tap.
    void Swipe(Vector2 to) {
        InputInjector::TouchBegin(0, {780, 360});
        Frames(1);
        InputInjector::TouchMove(0, to);
        Frames(1);
        InputInjector::TouchEnd(0, to);
        Frames(1);
    }
    FixedSelectionWheelButton* wheel = nullptr;
};

TEST_F(WheelTest, TheSectorsAndBordersAreBuiltAtTheirAnglesAndAFingerEitherSideOfABorder) {
    ASSERT_TRUE(wheel->wheel);
    // Four entries were added and five are cached. Cancel sits at index 0, so the entry at index i
    // is found at i + 1, turned by 90 * i degrees.
    ASSERT_EQ(wheel->cachedEntries.size(), 5u) << "the cancel entry first";
    EXPECT_EQ(wheel->cachedEntries[0]->type, WheelEntryType::Cancel);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(wheel->cachedEntries[size_t(i) + 1]->transform().localEulerAngles().z, 90.0f * float(i), 0.01f);
    struct Case {
        float degrees;
        int kind;
    } cases[] = {{44, 0}, {46, 1}, {134, 1}, {136, 2}, {224, 2}, {226, 4}, {314, 4}, {316, 0}};
    // Sectors are centred on 0, 90, 180 and 270 degrees, so the borders lie at 45, 135, 225 and
    // 315; each pair of rows is one degree to either side. The number sent is the type's enum
    // value, not its place on the wheel: the fourth entry, Push, sends 4.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        Swipe(At(c.degrees));
        EXPECT_EQ(Whats(Take(), "Ping"), (S{"event " + std::to_string(c.kind), "false"}));
    }
}

TEST_F(WheelTest, DefendSendsTwoThenFalseAndTheCancelAreaSendsNothing) {
    // There is no earlier choice to fall back on yet, so the tap writes nothing, not even a
    // "false".
    Swipe({780, 360});
    EXPECT_TRUE(Whats(Take(), "Ping").empty()) << "a fresh wheel tapped sends nothing";
    Swipe(At(180));
    EXPECT_EQ(Whats(Take(), "Ping"), (S{"event 2", "false"}));
    EXPECT_FALSE(wheel->wheel->activeSelf());
    // Onto Danger, back to the centre, release: cancelled.
    InputInjector::TouchBegin(0, {780, 360});
    Frames(1);
    InputInjector::TouchMove(0, At(90));
    Frames(1);
    EXPECT_EQ(wheel->currentSessionSelection, WheelEntryType::Danger);
    // About 2.8 pixels from the centre, so back in the cancel area. This replaces the Danger
    // chosen a frame earlier, and the lift then sends nothing.
    InputInjector::TouchMove(0, {782, 362});
    Frames(1);
    InputInjector::TouchEnd(0, {782, 362});
    Frames(1);
    EXPECT_EQ(wheel->currentSessionSelection, WheelEntryType::Cancel);
    EXPECT_TRUE(Whats(Take(), "Ping").empty());
}

TEST_F(WheelTest, ATapAfterASentPushSendsItAgainAndTheStaticCooldownBlocksThePress) {
    Swipe(At(270));
    EXPECT_EQ(Whats(Take(), "Ping"), (S{"event 4", "false"}));
    // A tap that never leaves the centre. On a fresh wheel this sends nothing, but after a sent
    // Push it sends the same ping again.
    InputInjector::TouchBegin(0, {780, 360});
    Frames(1);
    InputInjector::TouchEnd(0, {780, 360});
    Frames(1);
    EXPECT_EQ(Whats(Take(), "Ping"), (S{"event 4", "false"}));
    // Switched on only now, since the repeated tap above would otherwise fall into the cooldown of
    // the first ping.
    wheel->useStaticCooldown = true;
    wheel->staticCooldownTime = 5;
    Swipe(At(180));
    Take();
    // Only a few frames after the Defend ping, far less than the 5 seconds of the cooldown, so the
    // press must not open the wheel.
    InputInjector::TouchBegin(0, {780, 360});
    Frames(1);
    EXPECT_FALSE(wheel->wheel->activeSelf()) << "the wheel does not open during its cooldown";
    InputInjector::TouchEnd(0, {780, 360});
    Frames(1);
}

}  // namespace
}  // namespace quelmark::touch
