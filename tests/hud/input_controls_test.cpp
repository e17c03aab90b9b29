#include "hud/input/input_controls.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/platform_handler.hpp"
#include "engine/gameobject.hpp"
#include "engine/input.hpp"
#include "support/engine_fixture.hpp"

namespace quelmark {
namespace {

using engine::InputInjector;
using engine::KeyCode;

// Listens to the crouch control of the input component of its object.
class RecordingListener : public engine::Component, public IInputListener {
public:
    std::vector<std::string> calls;
    void SubscribeToInputs(InputControlComponent* input) override {
        calls.push_back("sub");
        if (auto* op = dynamic_cast<OperatorInputsComponent*>(input)) {
            op->crouch.performed += InputControlButtonEvent::Listener::Bind<&RecordingListener::Pressed>(this);
            op->crouch.canceled += InputControlButtonEvent::PlainListener::Bind<&RecordingListener::Released>(this);
        }
    }
    void UnSubscribeFromInputs(InputControlComponent* input) override {
        calls.push_back("unsub");
        if (auto* op = dynamic_cast<OperatorInputsComponent*>(input)) {
            op->crouch.performed -= InputControlButtonEvent::Listener::Bind<&RecordingListener::Pressed>(this);
            op->crouch.canceled -= InputControlButtonEvent::PlainListener::Bind<&RecordingListener::Released>(this);
        }
    }
    void Pressed(InputTouchData) { calls.push_back("pressed"); }
    void Released() { calls.push_back("released"); }
};

class InputControlsTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        PlatformHandler::SetPlatformType(PlatformType::PC);
        go = engine::GameObject::Create("Operator");
        listener = go->AddComponent<RecordingListener>();
        inputs = go->AddComponent<OperatorInputsComponent>();
        log.Clear();
    }
    void TearDown() override {
        PlatformHandler::SetPlatformType(PlatformType::PC);
        EngineTest::TearDown();
    }
    // Counts of one button's events.
    struct Counter {
        int performed = 0, canceled = 0;
        void Watch(InputControlButton& b) {
            b.performed += InputControlButtonEvent::PlainListener([this] { ++performed; });
            b.canceled += InputControlButtonEvent::PlainListener([this] { ++canceled; });
        }
    };
    engine::GameObject* go = nullptr;
    RecordingListener* listener = nullptr;
    OperatorInputsComponent* inputs = nullptr;
};

TEST_F(InputControlsTest, EventListenersWithAndWithoutDataRunInOrderAndSurviveAThrow) {
    InputControlButtonEvent ev;
    std::vector<std::string> ran;
    InputControlButtonEvent::PlainListener first([&] { ran.push_back("first"); });
    InputControlButtonEvent::Listener second([&](InputTouchData d) { ran.push_back("second " + std::to_string(d.fingerId)); });
    ev += first;
    ev += InputControlButtonEvent::PlainListener([] { throw std::runtime_error("boom"); });
    ev += second;
    ev.Invoke({true, 3, {1, 2}});
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second 3"}));
    EXPECT_EQ(log.Count(engine::LogType::Exception), 1);
    ev -= first;
    ev -= second;
    EXPECT_EQ(ev.listenerCount(), 1);
    // Removing what is not there changes nothing.
    ev -= first;
    EXPECT_EQ(ev.listenerCount(), 1);
}

TEST_F(InputControlsTest, AListenerRemovedDuringInvokeIsNotCalledAfterwards) {
    InputControlButtonEvent ev;
    int later = 0;
    InputControlButtonEvent::PlainListener second([&] { ++later; });
    ev += InputControlButtonEvent::PlainListener([&] { ev -= second; });
    ev += second;
    ev.Invoke();
    ev.Invoke();
    EXPECT_EQ(later, 0);
    EXPECT_EQ(ev.listenerCount(), 1);
}

TEST_F(InputControlsTest, EnablingSubscribesAndDisablingUnsubscribesTheObjectsListeners) {
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"sub"}));
    EXPECT_EQ(inputs->crouch.performed.listenerCount(), 1);
    for (int i = 0; i < 5; ++i) {
        inputs->SetEnabled(false);
        inputs->SetEnabled(true);
    }
    EXPECT_EQ(inputs->crouch.performed.listenerCount(), 1);
    EXPECT_EQ(inputs->crouch.canceled.listenerCount(), 1);
    inputs->SetEnabled(false);
    EXPECT_EQ(listener->calls.back(), "unsub");
    EXPECT_EQ(inputs->crouch.performed.listenerCount(), 0);
}

TEST_F(InputControlsTest, KeysPressAndReleaseTheBoundButtonAtTheFramesEnd) {
    InputInjector::KeyDown(KeyCode::C);
    Frames(1);
    EXPECT_TRUE(inputs->crouch.isPressed());
    Frames(3);  // held: no second press
    InputInjector::KeyUp(KeyCode::C);
    Frames(1);
    EXPECT_FALSE(inputs->crouch.isPressed());
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"sub", "pressed", "released"}));
    // Authored keys move the binding.
    inputs->bindings.crouch = KeyCode::LeftControl;
    inputs->ApplyBindings();
    InputControlButton* found = nullptr;
    EXPECT_TRUE(inputs->TryGetInput(KeyCode::LeftControl, found));
    EXPECT_EQ(found, &inputs->crouch);
    EXPECT_FALSE(inputs->TryGetInput(KeyCode::C, found));
    EXPECT_EQ(found, nullptr);
    // Axes are not buttons.
    EXPECT_FALSE(inputs->TryGetInput(KeyCode::W, found));
}

TEST_F(InputControlsTest, AHoldActionFiresOncePerPressAndSuppressesTheRelease) {
    Counter c;
    c.Watch(inputs->grapple);
    int fired = 0;
    InputControlAction* action = inputs->grapple.actionManager.GetOrCreateCustomEvent("GrappleHold", 0.5f, false);
    action->actionEvent += InputControlButtonEvent::PlainListener([&] { ++fired; });
    EXPECT_EQ(inputs->grapple.actionManager.GetOrCreateCustomEvent("GrappleHold", 9, true), action);
    EXPECT_EQ(inputs->grapple.actionManager.GetCustomEvent("GrappleHold"), action);
    EXPECT_EQ(inputs->grapple.actionManager.GetCustomEvent("Other"), nullptr);

    InputInjector::KeyDown(KeyCode::J);
    Frames(60);  // one second held
    InputInjector::KeyUp(KeyCode::J);
    Frames(1);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(c.performed, 1);
    EXPECT_EQ(c.canceled, 0);

    // A short press releases normally.
    InputInjector::KeyDown(KeyCode::J);
    Frames(10);
    InputInjector::KeyUp(KeyCode::J);
    Frames(1);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(c.performed, 2);
    EXPECT_EQ(c.canceled, 1);
}

TEST_F(InputControlsTest, AHoldActionWithResetReleasesTheControlSilently) {
    Counter c;
    c.Watch(inputs->reload);
    int fired = 0;
    inputs->reload.actionManager.GetOrCreateCustomEvent("ReloadHold", 0.2f, true)->actionEvent +=
        InputControlButtonEvent::PlainListener([&] { ++fired; });
    InputInjector::KeyDown(KeyCode::R);
    Frames(30);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(inputs->reload.isPressed());
    InputInjector::KeyUp(KeyCode::R);
    Frames(1);
    EXPECT_EQ(c.performed, 1);
    EXPECT_EQ(c.canceled, 0);
}

TEST_F(InputControlsTest, HardSetAndResetInput) {
    Counter c;
    c.Watch(inputs->prone);
    inputs->prone.HardSet(true);
    EXPECT_TRUE(inputs->prone.isPressed());
    inputs->prone.ResetInput(false);
    EXPECT_FALSE(inputs->prone.isPressed());
    EXPECT_EQ(c.canceled, 0);
    inputs->prone.HardSet(true);
    inputs->prone.ResetInput(true);
    EXPECT_FALSE(inputs->prone.isPressed());
    EXPECT_EQ(c.canceled, 1);
    EXPECT_EQ(c.performed, 0);

    inputs->lean.SetValue(-0.5f);
    EXPECT_TRUE(inputs->lean.isPressed());
    inputs->lean.ResetInput(false);
    EXPECT_EQ(inputs->lean.ReadAxis(), 0.0f);
}

TEST_F(InputControlsTest, ToggleBehaviourFlipsOnEachNewHold) {
    Counter c;
    c.Watch(inputs->ads);
    inputs->ads.ToggleInput(true);
    InputInjector::MouseButtonDown(1);
    Frames(1);
    InputInjector::MouseButtonUp(1);
    Frames(1);
    EXPECT_TRUE(inputs->ads.isPressed());  // held until tapped again
    InputInjector::MouseButtonDown(1);
    Frames(1);
    EXPECT_FALSE(inputs->ads.isPressed());
    InputInjector::MouseButtonUp(1);
    Frames(1);
    EXPECT_EQ(c.performed, 1);
    EXPECT_EQ(c.canceled, 1);
    inputs->ads.ToggleInput(false);
    EXPECT_FALSE(inputs->ads.isToggle());
}

TEST_F(InputControlsTest, TheOnScreenButtonRecordsItsColours) {
    FixedOnScreenButton* out = nullptr;
    EXPECT_FALSE(inputs->crouch.TryGetButtonRef(out));
    engine::GameObject* buttonGo = engine::GameObject::Create("CrouchButton");
    auto* button = buttonGo->AddComponent<FixedOnScreenButton>();
    button->transparency = 0.4f;
    inputs->crouch.onScreenButton = button;
    ASSERT_TRUE(inputs->crouch.TryGetButtonRef(out));
    out->ChangeButtonColor(true);
    EXPECT_FLOAT_EQ(button->currentColor.a, 0.4f);
    EXPECT_FLOAT_EQ(button->currentColor.r, button->activeColor.r);
    button->canChangeColor = false;
    out->ChangeButtonColor(false);
    EXPECT_EQ(button->colorChanges, std::vector<bool>{true});
    inputs->crouch.ToggleInput(true);
    EXPECT_TRUE(button->toggleMode);
    engine::Destroy(buttonGo);
    Frames(1);
    EXPECT_FALSE(inputs->crouch.TryGetButtonRef(out));
    EXPECT_EQ(out, nullptr);
}

TEST_F(InputControlsTest, AxesFollowTheirKeysAndIgnoreValuesThatAreNotFinite) {
    InputInjector::KeyDown(KeyCode::W);
    InputInjector::KeyDown(KeyCode::A);
    InputInjector::KeyDown(KeyCode::E);
    Frames(1);
    EXPECT_EQ(inputs->move.ReadAxis(), (engine::Vector2{-1, 1}));
    EXPECT_EQ(inputs->lean.ReadAxis(), 1.0f);
    InputInjector::KeyDown(KeyCode::Q);
    Frames(1);
    EXPECT_EQ(inputs->lean.ReadAxis(), 0.0f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    inputs->lean.SetValue(0.5f);
    inputs->lean.SetValue(nan);
    inputs->lean.SetValue(std::numeric_limits<float>::infinity());
    EXPECT_EQ(inputs->lean.ReadAxis(), 0.5f);
    inputs->move.SetValue({nan, 0});
    EXPECT_EQ(inputs->move.ReadAxis(), (engine::Vector2{-1, 1}));
    EXPECT_EQ(log.Count(engine::LogType::Warning), 2);
    inputs->lean.SetValue(3);
    EXPECT_EQ(inputs->lean.ReadAxis(), 1.0f);
}

TEST_F(InputControlsTest, LookDeltaFromMouseTouchesAndGyroscopeWithTheEventOncePerFrame) {
    int raised = 0;
    engine::Vector2 seen{0, 0};
    auto onUpdate = engine::Delegate<>([&] {
        ++raised;
        seen = GlobalInputManager::instance()->lookAroundDelta;
    });
    UpdateDeltaValueOnMovementController::AddGlobalListener(onUpdate);
    InputInjector::MouseMoveBy({4, -2});
    Frames(1);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(seen, (engine::Vector2{4, -2}));
    Frames(1);
    EXPECT_EQ(seen, (engine::Vector2{0, 0}));

    // A drag that began on the right half looks; one on the left half (the joystick) does not.
    engine::Vector2 size = engine::Input::WindowSize();
    InputInjector::TouchBegin(0, {size.x * 0.75f, 100});
    InputInjector::TouchBegin(1, {size.x * 0.25f, 100});
    Frames(1);
    InputInjector::TouchMove(0, {size.x * 0.75f + 10, 106});
    InputInjector::TouchMove(1, {size.x * 0.25f + 50, 150});
    Frames(1);
    EXPECT_EQ(seen, (engine::Vector2{10, 6}));

    engine::Input::Gyroscope::SetEnabled(true);
    GlobalInputManager::instance()->gyroscopeSensitivity = 2;
    InputInjector::GyroRate({0.5f, 1.0f, 0});
    Frames(1);
    EXPECT_EQ(seen, (engine::Vector2{-2, 1}));
    engine::Input::Gyroscope::SetEnabled(false);
    UpdateDeltaValueOnMovementController::RemoveGlobalListener(onUpdate);
    EXPECT_EQ(raised, 5);
}

TEST_F(InputControlsTest, OnPhonesTheInputIsAppliedBeforeTheFramesUpdates) {
    PlatformHandler::SetPlatformType(PlatformType::Mobile);
    int raised = 0;
    auto onUpdate = engine::Delegate<>([&] { ++raised; });
    UpdateDeltaValueOnMovementController::AddGlobalListener(onUpdate);
    InputInjector::KeyDown(KeyCode::C);
    Frames(3);
    UpdateDeltaValueOnMovementController::RemoveGlobalListener(onUpdate);
    EXPECT_EQ(raised, 3);
    EXPECT_TRUE(inputs->crouch.isPressed());
}

TEST_F(InputControlsTest, CustomInputsAreFedUntilRemoved) {
    GlobalInputManager* m = GlobalInputManager::instance();
    InputControlButton* custom =
        m->controllerInputManager.CreateCustomInput(std::make_unique<InputControlButton>("Scoreboard", KeyCode::Tab));
    ASSERT_NE(custom, nullptr);
    Counter c;
    c.Watch(*custom);
    InputInjector::KeyDown(KeyCode::Tab);
    Frames(1);
    EXPECT_EQ(c.performed, 1);
    EXPECT_TRUE(m->controllerInputManager.RemoveCustomInput(custom));
    EXPECT_FALSE(m->controllerInputManager.RemoveCustomInput(custom));
    EXPECT_TRUE(m->controllerInputManager.customInputs().empty());
    InputInjector::KeyUp(KeyCode::Tab);
    Frames(1);
}

TEST_F(InputControlsTest, TheJoysticksSprintZoneLocksSprintUntilTheNextPress) {
    GlobalInputManager* m = GlobalInputManager::instance();
    m->JoystickReleased(true);
    EXPECT_TRUE(m->keepSprinting);
    m->JoystickPressed();
    EXPECT_FALSE(m->keepSprinting);
    m->JoystickReleased(false);
    EXPECT_FALSE(m->keepSprinting);
}

TEST_F(InputControlsTest, TheCameraComponentNamesItsControlsAndAnswersTheScanKey) {
    auto* camera = engine::GameObject::Create("camera")->AddComponent<CCTVInputsComponent>();
    std::vector<std::string> names;
    for (InputControl* control : camera->controls()) names.push_back(control->inputName());
    EXPECT_EQ(names, (std::vector<std::string>{"CCTVZoom", "Scan", "SwitchCCTVToOperator", "LeftArrow", "RightArrow"}));
    InputControlButton* scan = nullptr;
    ASSERT_TRUE(camera->TryGetInput(KeyCode::U, scan));
    EXPECT_EQ(scan->inputName(), "Scan");
}

}  // namespace
}  // namespace quelmark
