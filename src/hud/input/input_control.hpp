#pragma once
// Named input controls: buttons, one-dimensional axes, the two-dimensional move axis and the
// pointer delta, each addressed by its key name ("Shoot", "LookAround").
//
// A control has two update paths. On desktop platforms it polls keys and mouse itself
// (`PCUpdate`, once per frame from the input singleton); on phones the on-screen controls queue
// named updates (`InputUpdate`) that the registry hands to the control of that name
// (`MobileUpdate`, once per physics step). The platform type is read at every call; the console
// type has no input path. Consumers never look at devices: they read a control's state or
// listen to a button's `performed` and `canceled` events and its hold actions.
//
// Main thread only.

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/services/input_controls.hpp"
#include "engine/event.hpp"
#include "engine/input.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"

namespace quelmark {

class ControllerInputManager;
class InputControl;

// What a press carries to its listeners: the pressed state, how long it was held and whatever
// the writer attached (the kind of a ping, for example).
struct EventData {
    bool isPressed = false;
    float timePressed = 0;
    std::any CustomData;
    void SetTimePressed(float t) { timePressed = t; }
};
// A listener's argument: absent when the press came without data (keys, code).
using InputEventData = std::optional<EventData>;

// A key of a one-dimensional axis went down (value true) or up.
struct Axis1DUpdate {
    engine::KeyCode key = engine::KeyCode::None;
    bool value = false;
    Axis1DUpdate() = default;
    Axis1DUpdate(engine::KeyCode k, bool val) : key(k), value(val) {}
};

// A pointer's movement and the pointer that made it.
struct MouseDeltaUpdate {
    engine::Vector2 delta{0, 0};
    int pointerID = -1;
    MouseDeltaUpdate() = default;
    MouseDeltaUpdate(engine::Vector2 d, int id) : delta(d), pointerID(id) {}
};

// The value of a queued update: none, a bool, event data, an axis key, a 2D vector or a pointer delta.
using InputValue = std::variant<std::monostate, bool, EventData, Axis1DUpdate, engine::Vector2, MouseDeltaUpdate>;
// The value's kind as logged ("none", "bool", "EventData", ...).
const char* InputValueKind(const InputValue& value);

// One queued update for the control of that name.
struct InputUpdate {
    std::string inputName;
    InputValue value;
    InputUpdate() = default;
    InputUpdate(std::string iName, InputValue val) : inputName(std::move(iName)), value(std::move(val)) {}
};

// A button's listener list pair: listeners with the optional event data and listeners without
// an argument. Adding does not check for duplicates; removing takes out the first equal one.
// Invoke walks each list by index and re-reads it at every step (a listener added during the
// call runs in the same call); an exception leaving a listener is logged and the next one runs.
class InputControlButtonEvent {
public:
    using Listener = engine::Delegate<InputEventData>;
    using PlainListener = engine::Delegate<>;

    void Invoke(const InputEventData& data = std::nullopt);
    void AddListener(Listener l) { actions.push_back(std::move(l)); }
    void AddListener(PlainListener l) { noParamActions.push_back(std::move(l)); }
    void RemoveListener(const Listener& l);
    void RemoveListener(const PlainListener& l);
    void ClearListeners();
    // `performed = performed + handler`: the same event object comes back.
    InputControlButtonEvent& operator+(Listener l) { AddListener(std::move(l)); return *this; }
    InputControlButtonEvent& operator+(PlainListener l) { AddListener(std::move(l)); return *this; }
    InputControlButtonEvent& operator-(const Listener& l) { RemoveListener(l); return *this; }
    InputControlButtonEvent& operator-(const PlainListener& l) { RemoveListener(l); return *this; }
    InputControlButtonEvent& operator+=(Listener l) { return *this + std::move(l); }
    InputControlButtonEvent& operator+=(PlainListener l) { return *this + std::move(l); }
    InputControlButtonEvent& operator-=(const Listener& l) { return *this - l; }
    InputControlButtonEvent& operator-=(const PlainListener& l) { return *this - l; }
    int listenerCount() const { return static_cast<int>(actions.size() + noParamActions.size()); }

    std::vector<Listener> actions;
    std::vector<PlainListener> noParamActions;
};

// One hold action of a button: fires when the press has lasted `delay` seconds. A one-shot
// action fires once per press; with `resetAfterExecution` it fires again at every further
// `cachedPressTime` of holding and its threshold returns to the created delay at release.
class InputAction {
public:
    InputAction(std::string actionName, float actionDelay, bool reset)
        : name(std::move(actionName)), delay(actionDelay), resetAfterExecution(reset), cachedPressTime(actionDelay) {}
    std::string name;
    float delay = 0;
    bool hasBeenExecuted = false;
    InputControlButtonEvent actionEvent;
    bool resetAfterExecution = false;
    float cachedPressTime = 0;

    void ExecuteAction(const InputEventData& data);
    void ResetAction();
};

// The hold actions of one button, in creation order. A button with at least one action joins
// the registry's forced list, so that on phones it is updated every physics step while held.
class ActionButtonManager {
public:
    ActionButtonManager() = default;
    explicit ActionButtonManager(InputControl* control) : controlReference(control) {}
    std::vector<std::unique_ptr<InputAction>> inputActions;
    InputControl* controlReference = nullptr;
    bool hasBeenCalled = false;

    InputAction* GetCustomEvent(std::string_view name) const;
    // An existing action of that name is returned unchanged.
    InputAction* GetOrCreateCustomEvent(std::string_view name, float delay, bool resetAfterExecution);
    void RemoveEvent(std::string_view name);
    void ExecuteActions(float pressTime, const InputEventData& data);
    void ResetActions();
    // Drops every action and its listeners (the forced list is left as it is).
    void ClearAllEvents();
};

// Base of all controls.
class InputControl {
public:
    InputControl() = default;
    explicit InputControl(std::string name) : inputName(std::move(name)) {}
    virtual ~InputControl() = default;
    InputControl(const InputControl&) = delete;
    InputControl& operator=(const InputControl&) = delete;

    // The HUD layout import makes no on-screen item for this control.
    bool ignoreInUI = false;
    std::string inputName;
    bool m_isPressed = false;
    // The on-screen button bound last, and every on-screen button bound to the control.
    engine::Ref<FixedOnScreenButton> buttonRef;
    std::vector<engine::Ref<FixedOnScreenButton>> buttonRefs;

    virtual bool isPressed() const { return m_isPressed; }
    virtual void SetPressed(bool value) { m_isPressed = value; }
    // Called when the control is registered: a new empty list of on-screen buttons.
    virtual void Initialize();
    // The live on-screen buttons after pruning the gone ones; false when none remains.
    virtual bool TryGetButtonRefs(std::vector<FixedOnScreenButton*>& buttons);
    virtual void ResetInputSilent() {}
    // A fresh control of the same kind with the authored data (name, keys), unregistered.
    virtual std::unique_ptr<InputControl> Copy() const;
    virtual void ForceUpdate() {}
    virtual void PCUpdate() {}
    virtual void MobileUpdate(const InputUpdate& /*update*/) {}
    // With invokeCancel the live on-screen button is reset with an update (or, without one,
    // the control is released with its events); without, the button is reset quietly and the
    // control released silently.
    virtual void ResetInput(bool invokeCancel);
    virtual void ToggleInput(bool toggle);
    // Sets the pressed state through the setter (a button raises its events).
    virtual void HardSet(bool pressed) { SetPressed(pressed); }
    // Called when the control leaves the registry.
    virtual void DeInitialize() { buttonRef.reset(); }

    void SetButtonRef(FixedOnScreenButton* button);
    void AddButtonRef(FixedOnScreenButton* button);
    bool TryGetButtonRef(FixedOnScreenButton*& button) const;
};

enum class KeyInputListenerType : int32_t { CheckKey = 0, CheckKeyUpOrDown = 1 };

// A button: `performed` on the press, hold actions while held, `canceled` on the release unless
// a hold action reached its delay during the press.
class InputControlButton : public InputControl {
public:
    InputControlButton();
    InputControlButton(std::string name, engine::KeyCode key, std::unique_ptr<ActionButtonManager> manager = nullptr);

    engine::KeyCode keyCode = engine::KeyCode::None;
    KeyInputListenerType type = KeyInputListenerType::CheckKeyUpOrDown;
    InputControlButtonEvent performed;
    InputControlButtonEvent canceled;
    std::unique_ptr<ActionButtonManager> actionManager;
    // Seconds held in the current press (advanced by the fixed step per held call).
    float pressed = 0;
    InputEventData lastData;

    bool isPressed() const override { return m_isPressed; }
    void SetPressed(bool value) override;
    void Initialize() override;
    void ResetInputSilent() override;
    std::unique_ptr<InputControl> Copy() const override;
    void ForceUpdate() override { SetPressed(m_isPressed); }
    void PCUpdate() override;
    void MobileUpdate(const InputUpdate& update) override;
    void DeInitialize() override;
    // With toggle on, a desktop key press flips the button and its release does nothing (the
    // toggled aim of desktop players); the on-screen button is told as for every control.
    void ToggleInput(bool toggle) override;
    bool keyToggle = false;
    // Forces the pressed state without events or hold evaluation (the stance code's forced
    // crouch and prone buttons); a listener that does so during a press or release keeps it.
    void SetPressedSilently(bool value);

    void CopyFrom(const InputControlButton& other);

private:
    unsigned silentSets_ = 0;
};

struct Axis1DKey {
    engine::KeyCode keyCode = engine::KeyCode::None;
    float value = 0;
    bool isPressed = false;
};

// A one-dimensional axis: the sum of the values of its held keys.
class InputControlAxis1D : public InputControl {
public:
    InputControlAxis1D() = default;
    InputControlAxis1D(std::string name, std::vector<Axis1DKey> axisKeys)
        : InputControl(std::move(name)), keys(std::move(axisKeys)) {}
    std::vector<Axis1DKey> keys;

    float ReadAxis() const { return GetValue(); }
    float GetValue() const;
    std::unique_ptr<InputControl> Copy() const override;
    void PCUpdate() override;
    void MobileUpdate(const InputUpdate& update) override;
    void ResetInput(bool invokeCancel) override;
    void DeInitialize() override;

    void CopyFrom(const InputControlAxis1D& other);
};

enum class AxisForKey : int32_t { x = 0, y = 1 };

struct Axis3DKey {
    engine::KeyCode keyCode = engine::KeyCode::None;
    AxisForKey axis = AxisForKey::x;
    float value = 0;
    bool isPressed = false;
};

// The two-dimensional move axis: from keys on desktop, from a stick's vector on phones.
class InputControlAxis3D : public InputControl {
public:
    // The squared length below which the axis counts as released.
    static constexpr float kPressedThreshold = 9.9999994e-11f;

    InputControlAxis3D() = default;
    InputControlAxis3D(std::string name, std::vector<Axis3DKey> axisKeys)
        : InputControl(std::move(name)), keys(std::move(axisKeys)) {}
    std::vector<Axis3DKey> keys;
    engine::Vector2 axis{0, 0};

    bool isPressed() const override;
    void SetPressed(bool /*value*/) override {}
    // On desktop the axis is recomputed from the held keys and stored first.
    engine::Vector2 ReadAxis();
    float GetValueFromAxis(AxisForKey a) const;
    std::unique_ptr<InputControl> Copy() const override;
    void PCUpdate() override;
    void MobileUpdate(const InputUpdate& update) override;
    void DeInitialize() override;

    void CopyFrom(const InputControlAxis3D& other);
};

// A pointer delta: the mouse's movement on desktop, a queued (or primary-touch) delta on phones.
class InputControlMouseDelta : public InputControl {
public:
    InputControlMouseDelta() = default;
    InputControlMouseDelta(std::string name, bool primaryTouch) : InputControl(std::move(name)), usePrimaryTouch(primaryTouch) {}
    engine::Vector2 m_mouseDelta{0, 0};
    bool usePrimaryTouch = false;
    int _pointerID = -1;
    int64_t lastReadFrame = -1;

    bool isPressed() const override;
    void SetPressed(bool /*value*/) override {}
    // On phones a further read in the same frame first damps the stored delta by 30%.
    engine::Vector2 ReadDelta();
    engine::Vector2 mouseDelta() const { return m_mouseDelta; }
    void SetMouseDelta(engine::Vector2 d) { m_mouseDelta = d; }
    int pointerID() const;
    // The pointer's screen position; (0, 0) when no touch is down or the index is outside the list.
    engine::Vector2 pointerPosition() const;

    void Initialize() override;
    std::unique_ptr<InputControl> Copy() const override;
    void ForceUpdate() override;
    void PCUpdate() override;
    void MobileUpdate(const InputUpdate& update) override;
    void DeInitialize() override;

    void CopyFrom(const InputControlMouseDelta& other);
};

}  // namespace quelmark
