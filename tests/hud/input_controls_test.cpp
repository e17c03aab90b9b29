/*
 * Checks how key presses, touches and queued updates turn into button, axis and look values, from
 * a single control up to components that register themselves. Lone controls are driven by hand
 * through PCUpdate, MobileUpdate or SetPressed. The later tests go through the manager: WriteInput
 * queues updates by name, and a fixed step on phones hands them to the registry, while on desktop
 * the controls are polled once per frame. The platform type, the registry and the engine clock are
 * shared state, so a test picks its platform first and takes its local controls out of the
 * registry before they go out of scope.
 */
#include "hud/input/input_controls.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/core_events.hpp"
#include "core/dynamic_settings.hpp"
#include "core/platform_handler.hpp"
#include "core/save_load_manager.hpp"
#include "core/services/hud_services.hpp"
#include "engine/gameobject.hpp"
#include "engine/input.hpp"
#include "engine/time.hpp"
#include "net/protocol/stream_contract.hpp"
#include "net/session/stormvale_network.hpp"
#include "support/engine_fixture.hpp"
#include "support/recording_gameplay_ui.hpp"

namespace quelmark {
namespace {

using engine::InputInjector;
using engine::KeyCode;
using engine::Vector2;
using Plain = InputControlButtonEvent::PlainListener;
using WithData = InputControlButtonEvent::Listener;

// Starts a test on desktop with an empty log; tests about touch input or the update queue switch
// to Mobile themselves. The platform decides whether a control reads keys or queued updates, so it
// has to be set before the control is driven.
class InputControlsTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        PlatformHandler::SetPlatformType(PlatformType::PC);
        manager = GlobalInputManager::instance();
        registry = GlobalInputManager::input();
        log.Clear();
    }
    void TearDown() override {
        // The platform type and the gyroscope switch are global and outlive a test body, so they
        // are put back here, before the base class takes the engine fixture down. A test that
        // returns early at a failed ASSERT still gets this reset.
        PlatformHandler::SetPlatformType(PlatformType::PC);
        engine::Input::Gyroscope::SetEnabled(false);
        EngineTest::TearDown();
    }
    // Counts of one button's events and the press times its hold evaluations saw.
    struct Counter {
        // Watch does not touch `fired`: a hold action belongs to a named entry of the button's
        // action manager, so a test that needs the count adds its own listener.
        int performed = 0, canceled = 0, fired = 0;
        // The listeners capture `this`, so the counter must stay at the same address for as long
        // as the button can raise events.
        void Watch(InputControlButton& b) {
            b.performed += Plain([this] { ++performed; });
            b.canceled += Plain([this] { ++canceled; });
        }
    };
    GlobalInputManager* manager = nullptr;
    ControllerInputManager* registry = nullptr;
};

// ---------------------------------------------------------------- buttons

TEST_F(InputControlsTest, AButtonSetTrueThreeTimesThenFalse) {
    // Hold time grows by one fixed step per repeated true, so expectations are written in steps
    // instead of seconds. The check that fits these rows compares the time held before the current
    // step is added: the second true sees 0, the third sees one step. A delay of 0 therefore fires
    // on the second call and a delay of one step on the third.
    const float step = engine::Time::fixedDeltaTime();
    struct Case {
        const char* what;
        float delay;        // of a one-shot hold action; negative: none
        int fired;          // hold firings
        int canceled;       // canceled on the release
    } cases[] = {
        {"no hold action", -1, 0, 1},
        {"delay 0 fires on the second true", 0, 1, 0},
        {"delay of one step fires on the third true", step, 1, 0},
        {"a longer delay never fires", 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InputControlButton b("Shoot", KeyCode::None);
        Counter n;
        n.Watch(b);
        // The negative delay stands for no action at all, so that row shows a plain press and
        // release. The last argument, false, makes the action fire once per hold instead of
        // repeating.
        if (c.delay >= 0) b.actionManager->GetOrCreateCustomEvent("hold", c.delay, false)->actionEvent += Plain([&] { ++n.fired; });
        b.SetPressed(true);
        EXPECT_EQ(n.performed, 1);
        EXPECT_EQ(b.pressed, 0);
        // The zero-delay row is the one that would expose a hold check on the press itself,
        // because its threshold is already met at time 0.
        EXPECT_EQ(n.fired, c.delay == 0 ? 0 : n.fired) << "no hold evaluation on the press";
        b.SetPressed(true);
        EXPECT_FLOAT_EQ(b.pressed, step);
        b.SetPressed(true);
        EXPECT_FLOAT_EQ(b.pressed, 2 * step);
        b.SetPressed(false);
        EXPECT_EQ(n.performed, 1);
        EXPECT_EQ(n.fired, c.fired);
        // A hold that fired swallows the canceled event of the release: rows with fired 1 expect
        // canceled 0, and the other way round. Code that tells a tap from a hold relies on this.
        EXPECT_EQ(n.canceled, c.canceled);
        EXPECT_EQ(b.pressed, 0);
        // The release has to clear this flag along with the time; otherwise the next press would
        // start out as one whose hold had already fired.
        EXPECT_FALSE(b.actionManager->hasBeenCalled);
    }
}

TEST_F(InputControlsTest, ARepeatingHoldFiresEveryDelayAndResetsAtRelease) {
    engine::Time::SetFixedDeltaTime(0.1f);
    InputControlButton b("Revive", KeyCode::None);
    // Stores the button's held time as the listener sees it at the moment of firing, which pins
    // down when the action fires and not just how often.
    std::vector<float> firedAt;
    InputAction* a = b.actionManager->GetOrCreateCustomEvent("repeat", 0.5f, true);
    a->actionEvent += Plain([&] { firedAt.push_back(b.pressed); });
    // The lookup goes by name: the second call gets the same pointer back, and its 9 s delay and
    // false are ignored. Whoever creates the action first therefore fixes its settings.
    EXPECT_EQ(b.actionManager->GetOrCreateCustomEvent("repeat", 9, false), a) << "an existing action is kept as it is";
    // 1.6 s of holding: the press, then one held call per step.
    for (int i = 0; i <= 16; ++i) b.SetPressed(true);
    // The loop makes 17 calls. The first is the press, and the following 16 see held times of 0,
    // 0.1 and so on up to 1.5, so the thresholds 0.5, 1.0 and 1.5 are met. With one call less the
    // last time seen would be 1.4 and the third firing would be missing.
    ASSERT_EQ(firedAt.size(), 3u);
    EXPECT_NEAR(firedAt[0], 0.5f, 1e-4);
    EXPECT_NEAR(firedAt[1], 1.0f, 1e-4);
    EXPECT_NEAR(firedAt[2], 1.5f, 1e-4);
    b.SetPressed(false);
    // After three repeats the delay reads 0.5 again and the executed flag is off, so the next hold
    // starts from the configured delay.
    EXPECT_FLOAT_EQ(a->delay, 0.5f);
    EXPECT_FALSE(a->hasBeenExecuted);
}

// Two buttons listen to the same key in different ways. The default kind reacts to the down and up
// edges, while CheckKey asks on each poll whether the key is held. Neither is registered, so the
// manager leaves them alone and the test polls them itself.
TEST_F(InputControlsTest, DesktopKeysByKindOfListening) {
    InputControlButton upOrDown("Crouch", KeyCode::C);
    InputControlButton held("Run", KeyCode::C);
    held.type = KeyInputListenerType::CheckKey;
    Counter a, b;
    a.Watch(upOrDown);
    b.Watch(held);
    int holdCalls = 0;
    // With delay 0 the first poll is the press, the second fires the action, and the third must
    // not fire it again because it does not repeat. Three polls thus give one call.
    held.actionManager->GetOrCreateCustomEvent("hold", 0, false)->actionEvent += Plain([&] { ++holdCalls; });
    auto poll = [&] {
        // Injected key events become visible to the controls once a frame has run, so the frame
        // must come before the two polls.
        Frames(1);
        upOrDown.PCUpdate();
        held.PCUpdate();
    };
    InputInjector::KeyDown(KeyCode::C);
    poll();
    poll();
    poll();
    EXPECT_TRUE(upOrDown.isPressed());
    EXPECT_TRUE(held.isPressed());
    EXPECT_EQ(holdCalls, 1) << "a polled key is held every call";
    InputInjector::KeyUp(KeyCode::C);
    poll();
    EXPECT_FALSE(upOrDown.isPressed());
    EXPECT_EQ(a.performed, 1);
    EXPECT_EQ(a.canceled, 1);
    EXPECT_EQ(b.performed, 1);

    // A press and a release inside one frame: both edges.
    InputInjector::KeyPress(KeyCode::C);
    // Down and up both arrive in this one poll. Each counter must rise by one, so a quick tap is
    // not lost and does not leave the button held.
    poll();
    EXPECT_EQ(a.performed, 2);
    EXPECT_EQ(a.canceled, 2);
}

TEST_F(InputControlsTest, AToggledDesktopKeyFlipsTheButtonOnEachPress) {
    InputControlButton ads("Ads", KeyCode::Mouse1);
    Counter n;
    n.Watch(ads);
    ads.ToggleInput(true);
    // Down and up are spread over two frames, so the control is polled once with the key down and
    // once after its release. This is what shows that a toggled button ignores the release.
    auto tap = [&] {
        InputInjector::KeyDown(KeyCode::Mouse1);
        Frames(1);
        ads.PCUpdate();
        InputInjector::KeyUp(KeyCode::Mouse1);
        Frames(1);
        ads.PCUpdate();
    };
    tap();
    EXPECT_TRUE(ads.isPressed()) << "the release does nothing";
    tap();
    EXPECT_FALSE(ads.isPressed());
    EXPECT_EQ(n.performed, 1);
    EXPECT_EQ(n.canceled, 1);
    // Back in normal mode the same tap presses on the down edge and releases on the up edge:
    // performed rises to 2 and the button ends up not pressed, where a toggled one would have
    // stayed on.
    ads.ToggleInput(false);
    tap();
    EXPECT_FALSE(ads.isPressed());
    EXPECT_EQ(n.performed, 2);
}

// A canceled listener may overrule the release. For its silent write to survive, SetPressed must
// not store the released state after the listeners have run; if it did, the crouch would end
// although the listener had refused it.
TEST_F(InputControlsTest, AStateForcedSilentlyByAReleaseListenerIsKept) {
    InputControlButton crouch("Crouch", KeyCode::None);
    int canceled = 0;
    crouch.canceled += Plain([&] {
        ++canceled;
        crouch.SetPressedSilently(true);  // no headroom: the crouch stays
    });
    crouch.SetPressed(true);
    crouch.SetPressed(false);
    EXPECT_EQ(canceled, 1);
    EXPECT_TRUE(crouch.isPressed());
    crouch.SetPressedSilently(false);
    EXPECT_FALSE(crouch.isPressed());
    EXPECT_EQ(canceled, 1) << "silent";
}

TEST_F(InputControlsTest, AButtonFedAnUpdateOfTheWrongKindLogsAndReleases) {
    PlatformHandler::SetPlatformType(PlatformType::Mobile);
    InputControlButton b("Shoot", KeyCode::None);
    Counter n;
    n.Watch(b);
    // An update is a control name plus a value whose type says what it is. A button takes a bool
    // or an EventData; the Vector2 sent next counts as a release, so a mismatched sender cannot
    // leave it held.
    b.MobileUpdate({"Shoot", true});
    EXPECT_TRUE(b.isPressed());
    b.MobileUpdate({"Shoot", Vector2{1, 0}});
    EXPECT_FALSE(b.isPressed());
    EXPECT_EQ(n.canceled, 1);
    EXPECT_EQ(log.CountSubstring("We are passing the wrong input data type (1, 0) for Shoot"), 1);

    // Event data reaches the press listeners and sets the state.
    std::optional<EventData> seen;
    b.performed += WithData([&](const InputEventData& d) { seen = d; });
    EventData d;
    d.isPressed = true;
    d.CustomData = 7;
    b.MobileUpdate({"Shoot", d});
    // The assertion ends the test if no data arrived, so the optional is not dereferenced while
    // empty. The any_cast needs the exact stored type, here int, and throws on another one.
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(std::any_cast<int>(seen->CustomData), 7);
    // The data belongs to a single press. If it stayed behind, a later press without data would
    // hand its listeners the old value.
    EXPECT_FALSE(b.lastData.has_value()) << "cleared after use";
}

// Listeners that take data and plain ones are kept apart: the data listeners run first, in the
// order they were added, then the plain ones. That is why "plain" comes last although it was
// subscribed first.
TEST_F(InputControlsTest, ButtonEventListenersRunByIndexAndAThrowIsLogged) {
    InputControlButtonEvent ev;
    std::vector<std::string> order;
    ev += Plain([&] { order.push_back("plain"); });
    ev += WithData([&](const InputEventData&) {
        order.push_back("first");
        // Adds to the list that is being run. The new listener lands at the end and still runs in
        // the same pass, so the loop has to go by index and look at the size again; an iterator
        // could be left dangling when the list grows.
        ev += WithData([&](const InputEventData&) { order.push_back("added"); });
    });
    // The throwing listener sits between two others, and "none" still appears in the result: an
    // exception is caught per listener, logged with its text, and the pass goes on.
    ev += WithData([&](const InputEventData&) -> void { throw std::runtime_error("boom"); });
    ev += WithData([&](const InputEventData& d) { order.push_back(d ? "data" : "none"); });
    ev.Invoke();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "none", "added", "plain"}));
    EXPECT_EQ(log.CountSubstring("Something went wrong while executing a button event\n\nboom"), 1);

    // Duplicates are kept; removing takes out the first equal one.
    int calls = 0;
    // Binding the same method to the same object twice gives delegates that compare equal, which
    // is what removal looks for. Two subscriptions give 2 calls; after one is removed, the next
    // Invoke adds just 1, making 3.
    struct Target {
        int* calls;
        void Hit() { ++*calls; }
    } t{&calls};
    InputControlButtonEvent twice;
    twice = twice + Plain::Bind<&Target::Hit>(&t);
    twice = twice + Plain::Bind<&Target::Hit>(&t);
    twice.Invoke();
    EXPECT_EQ(calls, 2);
    twice -= Plain::Bind<&Target::Hit>(&t);
    twice.Invoke();
    EXPECT_EQ(calls, 3);
}

// ---------------------------------------------------------------- axes and the pointer delta

TEST_F(InputControlsTest, TheOneDimensionalAxisSumsItsHeldKeys) {
    PlatformHandler::SetPlatformType(PlatformType::Mobile);
    // Each key carries the value it adds while held, and ReadAxis returns the sum over the held
    // keys: Q alone gives -1, Q and E give 0, E alone gives 1.
    InputControlAxis1D lean("Lean", {{KeyCode::Q, -1}, {KeyCode::E, 1}});
    EXPECT_EQ(lean.ReadAxis(), 0);
    lean.MobileUpdate({"Lean", Axis1DUpdate(KeyCode::Q, true)});
    EXPECT_EQ(lean.ReadAxis(), -1);
    lean.MobileUpdate({"Lean", Axis1DUpdate(KeyCode::E, true)});
    EXPECT_EQ(lean.ReadAxis(), 0) << "-1 and +1 together";
    lean.MobileUpdate({"Lean", Axis1DUpdate(KeyCode::X, false)});
    lean.MobileUpdate({"Lean", true});
    EXPECT_EQ(lean.ReadAxis(), 0) << "unknown keys and other kinds are ignored";
    lean.MobileUpdate({"Lean", Axis1DUpdate(KeyCode::Q, false)});
    EXPECT_EQ(lean.ReadAxis(), 1);
    // E is still held at this point, with the axis at 1. De-initialising must forget held keys, or
    // the lean would stay on after the control is taken away.
    lean.DeInitialize();
    EXPECT_EQ(lean.ReadAxis(), 0);
}

// Pressed is derived from the axis value. The two small rows bracket the limit: 0.00001 counts as
// pressed and 0.0000099 does not. The last row shows that a negative, purely vertical value counts
// as well.
TEST_F(InputControlsTest, TheMoveAxisIsPressedFromItsThreshold) {
    PlatformHandler::SetPlatformType(PlatformType::Mobile);
    struct Case {
        Vector2 axis;
        bool pressed;
    } cases[] = {{{0, 0}, false}, {{0.00001f, 0}, true}, {{0.0000099f, 0}, false}, {{0, -1}, true}};
    InputControlAxis3D move("Move", {});
    for (const Case& c : cases) {
        move.MobileUpdate({"Move", c.axis});
        EXPECT_EQ(move.isPressed(), c.pressed) << c.axis.x << "," << c.axis.y;
        EXPECT_EQ(move.ReadAxis(), c.axis);
    }
    move.SetPressed(true);
    EXPECT_TRUE(move.isPressed()) << "setting does nothing";
    move.MobileUpdate({"Move", false});
    EXPECT_EQ(move.ReadAxis(), (Vector2{0, -1})) << "another kind is ignored";
}

TEST_F(InputControlsTest, TheMoveAxisReadsItsKeysOnDesktop) {
    // Each key names the component it feeds and the value it adds. W and D give (1, 1), which is
    // not normalised; adding S makes y 1 - 1 = 0 and leaves (1, 0).
    InputControlAxis3D move("Move", {{KeyCode::W, AxisForKey::y, 1}, {KeyCode::S, AxisForKey::y, -1},
                                     {KeyCode::D, AxisForKey::x, 1}});
    InputInjector::KeyDown(KeyCode::W);
    InputInjector::KeyDown(KeyCode::D);
    Frames(1);
    move.PCUpdate();
    EXPECT_EQ(move.ReadAxis(), (Vector2{1, 1}));
    InputInjector::KeyDown(KeyCode::S);
    Frames(1);
    move.PCUpdate();
    EXPECT_EQ(move.ReadAxis(), (Vector2{1, 0}));
}

// On phones the first read of a frame returns the whole delta, and each further read in that frame
// returns 0.7 of the one before: x goes 10, 7, 4.9, and y ends at -9.8. On desktop the reads stay
// equal. Code that reads the delta twice per frame therefore gets different numbers on the two
// platforms.
TEST_F(InputControlsTest, ReadingTheDeltaThreeTimesInAFrame) {
    struct Case {
        PlatformType platform;
        float second, third;
    } cases[] = {{PlatformType::Mobile, 0.7f, 0.49f}, {PlatformType::PC, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.platform));
        PlatformHandler::SetPlatformType(c.platform);
        InputControlMouseDelta look("LookAround", false);
        look.SetMouseDelta({10, -20});
        // Starts a fresh frame after the write, so that the three reads below are the first,
        // second and third of the same frame.
        Frames(1);
        EXPECT_EQ(look.ReadDelta(), (Vector2{10, -20}));
        Vector2 second = look.ReadDelta(), third = look.ReadDelta();
        EXPECT_NEAR(second.x, 10 * c.second, 1e-4);
        EXPECT_NEAR(third.x, 10 * c.third, 1e-4);
        EXPECT_NEAR(third.y, -20 * c.third, 1e-4);
    }
}

TEST_F(InputControlsTest, ThePointerDeltaByPlatform) {
    InputControlMouseDelta look("LookAround", false);
    manager->defaultMouseSensitivityPC = 20;
    InputInjector::MouseMoveBy({10, 5});
    Frames(1);
    look.PCUpdate();
    // The numbers are 10 x 20 x 0.01 = 2 and 5 x 20 x 0.01 = 1.
    EXPECT_EQ(look.mouseDelta(), (Vector2{2, 1})) << "mouse x sensitivity x 0.01";

    PlatformHandler::SetPlatformType(PlatformType::Mobile);
    look.MobileUpdate({"LookAround", MouseDeltaUpdate({1, 2}, 3)});
    // The default mobile factor is 50, so (1, 2) becomes (50, 100). SetMouseDelta stores its value
    // without this factor; the scaling belongs to the update path.
    EXPECT_EQ(look.mouseDelta(), (Vector2{50, 100})) << "x the mobile sensitivity";
    EXPECT_EQ(look.pointerID(), -1) << "no touch down";
    EXPECT_EQ(look.pointerPosition(), (Vector2{0, 0}));
    InputInjector::TouchBegin(0, {100, 200});
    Frames(1);
    // The 3 came with the earlier update and shows up now without a new one: the ID reads -1 just
    // while no touch is down. The position treats the ID as an index into the touch list, which
    // holds one touch here, so 3 gives (0, 0) and 0 gives the touch.
    EXPECT_EQ(look.pointerID(), 3);
    EXPECT_EQ(look.pointerPosition(), (Vector2{0, 0})) << "an index outside the touch list";
    look.MobileUpdate({"LookAround", MouseDeltaUpdate({0, 0}, 0)});
    EXPECT_EQ(look.pointerPosition(), (Vector2{100, 200}));
}

// ---------------------------------------------------------------- the registry

TEST_F(InputControlsTest, TheRegistryByName) {
    // The registry already holds the controls of the global component, so the list is copied
    // first. Comparing with this copy later shows that the test's own controls, and the null in
    // package `a`, left nothing behind.
    const std::vector<InputControl*> globals = registry->GetInputList();  // the global component's
    InputControlButton first("Scan", KeyCode::U), second("Scan", KeyCode::U), other("Ping", KeyCode::None);
    Counter n;
    std::vector<InputControl*> a{&first, nullptr}, b{&second, &other};
    registry->InjectPackage(a);
    n.Watch(first);
    // "Scan" is taken by `first`, so `second` is passed over while `other` is still registered.
    // One name clash does not reject the rest of the package.
    registry->InjectPackage(b);
    EXPECT_EQ(log.CountSubstring("Input with the same name was found"), 0) << "the list form skips silently";
    EXPECT_EQ(registry->GetInput("Scan"), &first);
    // A control of that name exists but is a button, so the typed lookup returns null without
    // logging. The message is kept for names that are missing, and names are case-sensitive, as
    // "scan" shows.
    EXPECT_EQ(registry->GetInput<InputControlAxis1D>("Scan"), nullptr);
    EXPECT_EQ(log.CountSubstring("Input wasn't found"), 0);
    EXPECT_EQ(registry->GetInput("scan"), nullptr);
    EXPECT_EQ(log.CountSubstring("scan | Input wasn't found in the cached input list!"), 1);

    // Removing the second package removes the first's "Scan" by name and clears its listeners.
    registry->RemovePackage(b);
    EXPECT_EQ(registry->GetInputList(), globals);
    EXPECT_EQ(first.performed.listenerCount(), 0);

    InputControlButton custom("Spectate", KeyCode::Y), taken("Spectate", KeyCode::T);
    EXPECT_EQ(registry->CreateCustomInput(&custom), &custom);
    // The return value is the argument even when the name was taken and nothing was registered, so
    // it does not tell success. The logged message and the list, which grew by one and ends with
    // `custom`, do.
    EXPECT_EQ(registry->CreateCustomInput(&taken), &taken);
    EXPECT_EQ(log.CountSubstring("Input with the same name was found, not overriding Spectate"), 1);
    EXPECT_EQ(registry->GetInputList().back(), &custom);
    EXPECT_EQ(registry->GetInputList().size(), globals.size() + 1);
    InputControlButton stranger("Stranger", KeyCode::None);
    registry->RemoveCustomInput(&stranger);
    EXPECT_EQ(log.CountSubstring("Input with the same name was not found, Stranger"), 1);
    registry->RemoveCustomInput(&custom);
    EXPECT_EQ(registry->GetInputList(), globals);
}

// Two ways a registry updates controls on phones: queued updates are matched by name, while forced
// controls refresh themselves on each UpdateInput, provided at least one control is registered.
TEST_F(InputControlsTest, BatchesOnPhonesGoByNameAndForcedUpdatesNeedARegistration) {
    PlatformHandler::SetPlatformType(PlatformType::Mobile);
    ControllerInputManager own;  // a registry of its own, empty
    InputControlMouseDelta primary("WeaponRotation", true);
    own.AddToForcedUpdatePackages(&primary);
    // The movement of a touch is the difference between two frames, so it begins in one and moves
    // in the next: (14, 13) - (10, 10) = (4, 3). No frame runs afterwards, so both UpdateInput
    // calls see the same movement.
    InputInjector::TouchBegin(0, {10, 10});
    Frames(1);
    InputInjector::TouchMove(0, {14, 13});
    Frames(1);
    own.UpdateInput({});
    EXPECT_EQ(primary.mouseDelta(), (Vector2{0, 0})) << "an empty registry runs no forced update";

    InputControlButton shoot("Shoot", KeyCode::None);
    own.InjectPackage(&shoot);
    const std::vector<InputUpdate> updates{{"Nobody", true}, {"Shoot", true}};
    // The batch starts with a name nobody registered; "Shoot" behind it must still be applied.
    own.UpdateInput(updates);
    EXPECT_TRUE(shoot.isPressed());
    EXPECT_EQ(primary.mouseDelta(), (Vector2{4, 3})) << "the first touch's movement, unscaled";
    EXPECT_EQ(log.Count(engine::LogType::Warning) + log.Count(engine::LogType::Error), 0)
        << "unknown names are dropped silently";
    own.RemoveFromForcedUpdatePackages(&primary);
    own.RemovePackage(&shoot);
}

// ---------------------------------------------------------------- input gathering

TEST_F(InputControlsTest, OnPhonesEachStepRaisesTheLookEventThenAppliesTheQueue) {
    // One step has a fixed order: raise UpdateDeltaValue, apply the queue, then raise
    // UpdateDeltaValueOnMovementController. The pad can therefore write during the first event and
    // the movement code reads that value in the same step, here 1 x 50 = 50. In another order
    // movement would lag one step behind the finger.
    PlatformHandler::SetPlatformType(PlatformType::Mobile);
    InputControlButton shoot("Shoot", KeyCode::None);
    registry->InjectPackage(&shoot);
    Counter n;
    n.Watch(shoot);
    std::vector<std::string> order;
    auto pad = engine::Delegate<>([&] {
        order.push_back("UpdateDeltaValue");
        GlobalInputManager::WriteInput("LookAround", MouseDeltaUpdate({1, 0}, 0));
    });
    auto reader = engine::Delegate<>([&] {
        order.push_back("movement");
        EXPECT_EQ(manager->lookAroundDelta(), (Vector2{50, 0})) << "the pad's write of the same step";
    });
    UpdateDeltaValue::AddGlobalListener(pad);
    UpdateDeltaValueOnMovementController::AddGlobalListener(reader);
    // A press and a release between two steps: both applied in the next step.
    GlobalInputManager::WriteInput("Shoot", true);
    GlobalInputManager::WriteInput("Shoot", false);
    // Calling the step by hand gives exactly one, independent of how much frame time has built up.
    manager->FixedUpdate();
    EXPECT_EQ(n.performed, 1);
    EXPECT_EQ(n.canceled, 1);
    EXPECT_EQ(order, (std::vector<std::string>{"UpdateDeltaValue", "movement"}));
    EXPECT_TRUE(manager->inputUpdates().empty());
    UpdateDeltaValue::RemoveGlobalListener(pad);
    UpdateDeltaValueOnMovementController::RemoveGlobalListener(reader);
    // The registry keeps plain pointers, and this control lives on the stack, so it has to be
    // taken out before the test returns.
    registry->RemovePackage(&shoot);
}

TEST_F(InputControlsTest, QueuedUpdatesWaitForAStepAndTheQueueIsReused) {
    PlatformHandler::SetPlatformType(PlatformType::Mobile);
    InputControlButton shoot("Shoot", KeyCode::None);
    registry->InjectPackage(&shoot);
    int steps = 0;
    auto counter = engine::Delegate<>([&] { ++steps; });
    UpdateDeltaValue::AddGlobalListener(counter);
    const float fixed = engine::Time::fixedDeltaTime();
    GlobalInputManager::WriteInput("Shoot", true);
    // A quarter of a step is too short to trigger one, so the queued press must survive the frame.
    Frames(1, fixed * 0.25);
    EXPECT_EQ(steps, 0);
    EXPECT_FALSE(shoot.isPressed()) << "a frame without a step keeps the queue";
    EXPECT_EQ(manager->inputUpdates().size(), 1u);
    GlobalInputManager::WriteInput("Shoot", false);
    GlobalInputManager::WriteInput("Shoot", true);
    // The queue now holds true, false, true. The 2.5 steps of frame time give at least two steps;
    // the first applies the entries in order, ending on true, and the later ones find an empty
    // queue and must leave the button pressed.
    Frames(1, fixed * 2.5);
    EXPECT_GE(steps, 2);
    EXPECT_TRUE(shoot.isPressed()) << "all three applied in the first step";
    EXPECT_TRUE(manager->inputUpdates().empty());
    UpdateDeltaValue::RemoveGlobalListener(counter);
    registry->RemovePackage(&shoot);
}

// A handler of the batch that writes again (the pause menu hides the phone HUD, whose button
// under the finger then releases its control): the write is applied in the next step, not
// dropped with the batch, so the control is not left held.
TEST_F(InputControlsTest, AWriteMadeWhileTheBatchAppliesIsKeptForTheNextStep) {
    PlatformHandler::SetPlatformType(PlatformType::Mobile);
    InputControlButton pause("Scoreboard", KeyCode::None);
    registry->InjectPackage(&pause);
    int opened = 0;
    auto onPress = InputControlButtonEvent::PlainListener([&] {
        ++opened;
        // Runs inside the batch that is applying the press. The write must go into a queue
        // separate from the entries being worked through, so that it is neither applied now nor
        // wiped when the batch is finished.
        GlobalInputManager::WriteInput("Scoreboard", false);
    });
    pause.performed += onPress;
    GlobalInputManager::WriteInput("Scoreboard", true);
    manager->FixedUpdate();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(pause.isPressed());
    // Checks the size with an assertion because the next line reads the first entry.
    ASSERT_EQ(manager->inputUpdates().size(), 1u) << "the release written meanwhile waits";
    EXPECT_EQ(manager->inputUpdates()[0].inputName, "Scoreboard");
    manager->FixedUpdate();
    EXPECT_FALSE(pause.isPressed()) << "the release is applied in the next step";
    EXPECT_TRUE(manager->inputUpdates().empty());
    // And the next press opens again.
    GlobalInputManager::WriteInput("Scoreboard", true);
    manager->FixedUpdate();
    EXPECT_EQ(opened, 2);
    pause.performed -= onPress;
    registry->RemovePackage(&pause);
}

TEST_F(InputControlsTest, OnDesktopControlsPollAtTheFramesEndAndTheLookEventStillRunsPerStep) {
    // On desktop the key decides the state. The queued release for the same button must not undo
    // the press, and the queue has to be emptied anyway, or it would grow for as long as something
    // writes to it.
    InputControlButton crouch("Crouch", KeyCode::C);
    registry->InjectPackage(&crouch);
    int stepEvents = 0, batchEvents = 0;
    bool pressedWhenRead = false;
    auto step = engine::Delegate<>([&] { ++stepEvents; });
    auto batch = engine::Delegate<>([&] {
        ++batchEvents;
        pressedWhenRead = crouch.isPressed();
    });
    UpdateDeltaValue::AddGlobalListener(step);
    UpdateDeltaValueOnMovementController::AddGlobalListener(batch);
    GlobalInputManager::WriteInput("Crouch", false);
    InputInjector::KeyDown(KeyCode::C);
    // One frame of 2.5 steps separates the two rates: the look event comes at least twice, once
    // per step, while polling and the movement event happen once, at the frame's end. The button
    // already reads pressed inside that event, so polling comes first.
    Frames(1, engine::Time::fixedDeltaTime() * 2.5);
    EXPECT_GE(stepEvents, 2);
    EXPECT_EQ(batchEvents, 1);
    EXPECT_TRUE(pressedWhenRead);
    EXPECT_TRUE(manager->inputUpdates().empty()) << "emptied on desktop too";
    UpdateDeltaValue::RemoveGlobalListener(step);
    UpdateDeltaValueOnMovementController::RemoveGlobalListener(batch);
    registry->RemovePackage(&crouch);
}

TEST_F(InputControlsTest, TheGyroscopeTermAddsToTheLookDelta) {
    PlatformHandler::SetPlatformType(PlatformType::Mobile);
    manager->gyroSensitivity = 2;
    InputInjector::GyroRate({0.5f, 1.0f, 0});
    Frames(1);
    EXPECT_EQ(manager->lookAroundDelta(), (Vector2{0, 0})) << "gyroscope off";
    engine::Input::Gyroscope::SetEnabled(true);
    InputInjector::GyroRate({0.5f, 1.0f, 0});
    Frames(1);
    // The axes swap and one changes sign: x = -(1.0 x 2) = -2 and y = 0.5 x 2 = 1. The term is
    // added on top of the pad's delta, so (3, 3) below gives (1, 4).
    EXPECT_EQ(manager->lookAroundDelta(), (Vector2{-2, 1})) << "also with no finger on the pad";
    manager->globalInputs()->lookAround.SetMouseDelta({3, 3});
    Frames(1);
    EXPECT_EQ(manager->lookAroundDelta(), (Vector2{1, 4}));
}

TEST_F(InputControlsTest, TheGlobalComponentHoldsItsControlsAndUnselectGameTogglesFocus) {
    GlobalInputsComponent* global = manager->globalInputs();
    ASSERT_TRUE(global);
    EXPECT_TRUE(global->enabled());
    EXPECT_EQ(registry->GetInput("LookAround"), &global->lookAround);
    EXPECT_EQ(registry->GetInput("UnselectGame"), &global->unselectGame);
    EXPECT_EQ(registry->GetInput("MouseRoam"), &global->mouseRoam);
    struct State : IInputPlayerState {
        std::vector<bool> frozen;
        void SetLocalPlayerFrozen(bool f) override { frozen.push_back(f); }
    } state;
    // `state` is declared before the token, so it is destroyed after it and the registered pointer
    // stays valid for the token's whole life.
    engine::ServiceToken token = engine::RegisterService<IInputPlayerState>(&state);
    // The focus flips on the press alone: true, false, true makes two flips, and the player is
    // frozen and then released. The false in between adds nothing to the recorded list.
    global->unselectGame.HardSet(true);
    EXPECT_TRUE(manager->isGameUnfocused);
    global->unselectGame.HardSet(false);
    global->unselectGame.HardSet(true);
    EXPECT_FALSE(manager->isGameUnfocused);
    EXPECT_EQ(state.frozen, (std::vector<bool>{true, false}));

    // The middle button frees the cursor and freezes the player, and restores both.
    engine::Cursor::SetLockState(engine::CursorLockMode::Locked);
    InputInjector::KeyPress(KeyCode::Mouse2);
    Frames(1);
    EXPECT_TRUE(manager->isFreeMouseMacroActive);
    EXPECT_EQ(engine::Cursor::lockState(), engine::CursorLockMode::None);
    InputInjector::KeyPress(KeyCode::Mouse2);
    Frames(1);
    EXPECT_FALSE(manager->isFreeMouseMacroActive);
    EXPECT_EQ(engine::Cursor::lockState(), engine::CursorLockMode::Locked);
    EXPECT_EQ(state.frozen, (std::vector<bool>{true, false, true, false}));
}

TEST_F(InputControlsTest, F2HidesAndShowsTheGameplayHudWithTheOverlay) {
    // Without a HUD manager the key does nothing.
    InputInjector::KeyPress(KeyCode::F2);
    Frames(1);
    auto* hud = engine::GameObject::Create("hud")->AddComponent<RecordingGameplayUIManager>();
    engine::GameObject* layer = engine::GameObject::Create("GameplayHUD");
    engine::GameObject* overlay = engine::GameObject::Create("GamemodeOverlay");
    hud->gameplayHUD = engine::Ref<engine::GameObject>(layer);
    hud->gameUICanvas = engine::Ref<engine::GameObject>(overlay);
    struct Case {
        const char* what;
        bool layerBefore, overlayBefore;
        bool layerAfter, overlayAfter;
    };
    const std::vector<Case> cases = {
        {"shown: both hidden", true, true, false, false},
        {"hidden: both shown", false, false, true, true},
        {"the layer decides: shown, so the hidden overlay is hidden too", true, false, false, false},
        {"the layer decides: hidden, so the shown overlay is shown", false, true, true, true},
    };
    // F2 sets both objects to the opposite of the layer's state instead of flipping each one. The
    // two rows where they differ show it: they end up equal, so a mismatch is gone after one
    // press.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        layer->SetActive(c.layerBefore);
        overlay->SetActive(c.overlayBefore);
        InputInjector::KeyPress(KeyCode::F2);
        Frames(1);
        EXPECT_EQ(layer->activeSelf(), c.layerAfter);
        EXPECT_EQ(overlay->activeSelf(), c.overlayAfter);
    }
    // Not on phones: the developer keys are desktop keys.
    PlatformHandler::SetPlatformType(PlatformType::Mobile);
    layer->SetActive(true);
    InputInjector::KeyPress(KeyCode::F2);
    Frames(1);
    EXPECT_TRUE(layer->activeSelf());
}

// The sprint lock is a flag on the manager, which outlives scenes and players, so it must be
// cleared on both events. Deaths are reported by player ID, and another player's ID must leave it
// alone.
TEST_F(InputControlsTest, TheSprintLockEndsWithTheSceneAndTheLocalPlayersDeath) {
    manager->keepSprinting = true;
    LoadingSceneEvent().Invoke();
    EXPECT_FALSE(manager->keepSprinting);
    manager->keepSprinting = true;
    GlobalInputManager::PlayerDied("someone else");
    EXPECT_TRUE(manager->keepSprinting);
    GlobalInputManager::PlayerDied(StormvaleNetwork::playfabId());
    EXPECT_FALSE(manager->keepSprinting);
}

TEST_F(InputControlsTest, TheSavedGyroscopeSensitivity) {
    struct Case {
        const char* saved;  // nullptr: nothing stored
        float expected;
        int warnings;
    } cases[] = {{nullptr, 5, 0}, {"", 5, 0}, {"{}", 5, 0}, {R"({"inputValue": 2.5})", 2.5f, 0},
                 {"not json", 5, 1}, {R"({"inputValue": "x"})", 5, 1}};
    // The row with nothing stored must stay first: later rows save under the same key and nothing
    // removes it between them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved ? c.saved : "none");
        if (c.saved) SaveLoadManager::instance()->SaveData(GlobalInputManager::kGyroSensitivityKey, c.saved);
        // Zero is none of the expected results, so a 5 shows that the load itself set the default.
        // The log is cleared per row for the same reason, to keep an earlier warning out of the
        // count.
        manager->gyroSensitivity = 0;
        log.Clear();
        GlobalTriggerLoadEvent().Invoke();
        // A missing field quietly gives the default 5, while text that is not JSON, or a value of
        // the wrong type, gives 5 and one warning.
        EXPECT_FLOAT_EQ(manager->gyroSensitivity, c.expected);
        EXPECT_EQ(log.CountSubstring("is not a readable sensitivity"), c.warnings);
    }
}

// ---------------------------------------------------------------- packages and components

TEST_F(InputControlsTest, APackageSkipsWhatItCannotRead) {
    ControllerInputPackage p;
    // Bad entries cost one log line each and do not fail the package. Of the six, the unknown
    // type, the missing name, the missing key code and the unknown key name are dropped, which
    // leaves A and D.
    ASSERT_TRUE(ControllerInputPackage::Parse(R"({"categtoryType": "Drone", "controls": [
        {"type": "Button", "inputName": "A", "keyCode": "U"},
        {"type": "Lever", "inputName": "B"},
        {"type": "Button", "keyCode": "U"},
        {"type": "Button", "inputName": "A"},
        {"type": "Button", "inputName": "C", "keyCode": "NoSuchKey"},
        {"type": "Axis3D", "inputName": "D", "keys": [{"keyCode": "W", "axis": "y", "value": 1}]}]})",
                                              "test package", p));
    ASSERT_EQ(p.controls.size(), 2u);
    EXPECT_EQ(p.categtoryType, StreamObjectType::Drone);
    EXPECT_EQ(p.controls[0]->inputName, "A");
    EXPECT_EQ(p.controls[1]->inputName, "D");
    EXPECT_EQ(log.CountSubstring("test package: "), 4);
    // An array at the top level is not a package, so here Parse itself reports failure instead of
    // skipping entries.
    EXPECT_FALSE(ControllerInputPackage::Parse("[1]", "bad package", p));
    EXPECT_EQ(log.CountSubstring("bad package: not an input package"), 1);
}

TEST_F(InputControlsTest, TheComponentsFindTheirKeyNamesInTheirPackages) {
    auto* op = engine::GameObject::Create("operator")->AddComponent<OperatorInputsComponent>();
    const std::vector<InputControl*> controls = op->GetInputControls();
    ASSERT_EQ(controls.size(), 26u);
    // A null would mean a control whose entry was not found in the package, for example after a
    // name was changed on one side.
    for (InputControl* c : controls) EXPECT_NE(c, nullptr);
    EXPECT_EQ(op->move.inputName, "Move");
    EXPECT_EQ(op->shoot.keyCode, KeyCode::Mouse0);
    EXPECT_EQ(op->throwThrowable.inputName, "Throw");
    EXPECT_EQ(op->lean.keys.size(), 2u);
    EXPECT_EQ(registry->GetInput("Ads"), &op->ads);
    InputControlButton* byKey = nullptr;
    // The type of the out pointer says which kind of control is wanted; the lookup goes by key
    // code here and by name below.
    EXPECT_TRUE(op->TryGetInput(KeyCode::LeftShift, byKey));
    EXPECT_EQ(byKey, &op->run);
    InputControlAxis1D* byName = nullptr;
    EXPECT_TRUE(op->TryGetInput("Lean", byName));
    EXPECT_EQ(byName, &op->lean);

    auto* drone = engine::GameObject::Create("drone")->AddComponent<DroneInputsComponent>();
    for (InputControl* c : drone->GetInputControls()) EXPECT_NE(c, nullptr);
    auto* cctv = engine::GameObject::Create("cctv")->AddComponent<CCTVInputsComponent>();
    for (InputControl* c : cctv->GetInputControls()) EXPECT_NE(c, nullptr);
    // The drone was created before the camera, so its "Scan" holds the name and the camera's is
    // passed over.
    EXPECT_EQ(registry->GetInput("Scan"), &drone->droneScan) << "the first registration keeps the name";
}

TEST_F(InputControlsTest, TheDronesScanWhileTheCameraHoldsIt) {
    PlatformHandler::SetPlatformType(PlatformType::Mobile);
    auto* cctv = engine::GameObject::Create("cctv")->AddComponent<CCTVInputsComponent>();
    // The creation order is the reverse of the previous test, so here the camera's control owns
    // "Scan" and the queued press reaches that one.
    auto* drone = engine::GameObject::Create("drone")->AddComponent<DroneInputsComponent>();
    EXPECT_EQ(registry->GetInput("Scan"), &cctv->CCTVScan);
    GlobalInputManager::WriteInput("Scan", true);
    manager->FixedUpdate();
    EXPECT_TRUE(cctv->CCTVScan.isPressed());
    EXPECT_FALSE(drone->droneScan.isPressed()) << "no queued update for the unregistered copy";
    cctv->SetEnabled(false);
    // Freeing the name does not promote the drone's waiting control. It gets registered when its
    // component is enabled again, which the off and on below brings about.
    EXPECT_EQ(registry->GetInput<InputControlButton>("Scan"), nullptr);
    EXPECT_FALSE(cctv->CCTVScan.isPressed()) << "de-initialised";
    drone->SetEnabled(false);
    drone->SetEnabled(true);
    EXPECT_EQ(registry->GetInput("Scan"), &drone->droneScan);
}

// Subscribes to the melee button as the weapon holder does: a tap melees, a hold switches.
class MeleeListener : public engine::Component, public IInputListener {
public:
    // `subscribed` goes up and down, so it is the number of live subscriptions: 1 after enabling,
    // 0 after disabling, and 2 if an enable were handled twice.
    int subscribed = 0, melee = 0, knife = 0;
    float holdTime = 0.3f;
    void SubscribeToInputs(InputControlComponent* input) override {
        // The cast result is used as it is, so this listener belongs on an object whose input
        // component is an OperatorInputsComponent.
        auto* op = dynamic_cast<OperatorInputsComponent*>(input);
        ++subscribed;
        // The melee hangs on canceled, not performed: a hold that fires suppresses canceled, so
        // one button can do either thing without both happening.
        op->melee.canceled += Plain::Bind<&MeleeListener::Melee>(this);
        op->melee.actionManager->GetOrCreateCustomEvent("knifeSwitch", holdTime, false)->actionEvent +=
            Plain::Bind<&MeleeListener::Knife>(this);
    }
    void UnSubscribeFromInputs(InputControlComponent* input) override {
        auto* op = dynamic_cast<OperatorInputsComponent*>(input);
        --subscribed;
        op->melee.canceled -= Plain::Bind<&MeleeListener::Melee>(this);
        // Finds the existing action by name, so the delay passed here has no effect. Removal needs
        // the same method and target as when subscribing.
        op->melee.actionManager->GetOrCreateCustomEvent("knifeSwitch", holdTime, false)->actionEvent -=
            Plain::Bind<&MeleeListener::Knife>(this);
    }
    void Melee() { ++melee; }
    void Knife() { ++knife; }
};

TEST_F(InputControlsTest, EnablingRegistersAndSubscribesAndAMeleeTapDiffersFromAHold) {
    PlatformHandler::SetPlatformType(PlatformType::Mobile);
    engine::Time::SetFixedDeltaTime(0.1f);
    engine::GameObject* go = engine::GameObject::Create("operator");
    // The listener is added before the input component, so it is already on the object when that
    // one is enabled and looks for listeners; the count is 1 right after the add.
    auto* listener = go->AddComponent<MeleeListener>();
    auto* op = go->AddComponent<OperatorInputsComponent>();
    EXPECT_EQ(listener->subscribed, 1);
    ASSERT_EQ(registry->GetInput("Melee"), &op->melee);
    // The press takes the first of the steps, so hold(n) adds n - 1 steps of holding: hold(2) is
    // 0.1 s, and hold(6) is 0.5 s, past the 0.3 s limit. The release is applied in a step of its
    // own.
    auto hold = [&](int steps) {
        GlobalInputManager::WriteInput("Melee", true);
        for (int i = 0; i < steps; ++i) manager->FixedUpdate();
        GlobalInputManager::WriteInput("Melee", false);
        manager->FixedUpdate();
    };
    hold(2);  // 0.1 s of holding: shorter than the hold time
    EXPECT_EQ(listener->melee, 1);
    EXPECT_EQ(listener->knife, 0);
    hold(6);
    EXPECT_EQ(listener->melee, 1) << "no melee after the hold fired";
    EXPECT_EQ(listener->knife, 1);

    op->SetEnabled(false);
    EXPECT_EQ(listener->subscribed, 0);
    EXPECT_EQ(registry->GetInput<InputControlButton>("Melee"), nullptr);
    op->SetEnabled(true);
    EXPECT_EQ(listener->subscribed, 1);
    EXPECT_EQ(registry->GetInput("Melee"), &op->melee) << "the same control, registered again";
    // A single-step tap adds exactly one melee. It would add two if the old subscription had
    // survived the disable, and none if the new one were missing.
    hold(1);
    EXPECT_EQ(listener->melee, 2);
}

}  // namespace
}  // namespace quelmark
