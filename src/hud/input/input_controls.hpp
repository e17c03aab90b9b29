#pragma once
// The named input controls of a controllable and the input manager that feeds them, in the
// least form the player character needs until the touch HUD replaces it.
//
// A control has a name, a desktop key and a pressed state. Buttons raise `performed` on a
// press and `canceled` on a release (unless a hold action fired during the press); axes hold
// a value. `InputControlComponent`s (one per controllable) subscribe their object's
// `IInputListener`s when enabled and unsubscribe them when disabled. At the end of every frame
// (in the first physics step of a frame on phones) `GlobalInputManager` applies the keys,
// mouse movement, touches and gyroscope of `engine::Input` to the controls of every enabled
// input component and to its custom buttons, sets `lookAroundDelta`, advances the hold
// actions and raises `UpdateDeltaValueOnMovementController`.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/event_manager.hpp"
#include "core/services/input_controls.hpp"
#include "core/singleton.hpp"
#include "engine/event.hpp"
#include "engine/gameobject.hpp"
#include "engine/input.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"

namespace quelmark {

class InputControlComponent;

// The touch that drove a control; empty (hasTouch false) for keys, the mouse and code.
struct InputTouchData {
    bool hasTouch = false;
    int fingerId = -1;
    engine::Vector2 position{0, 0};
};

// The press or release event of a button: listeners with or without the touch data, added
// with += and removed with -= (one entry per -=, the newest equal one). Invoke runs every
// listener present when it began, in the order they were added; an exception is logged and
// the next listener runs. Listeners removed during an Invoke are not called afterwards.
class InputControlButtonEvent {
public:
    using Listener = engine::Delegate<InputTouchData>;
    using PlainListener = engine::Delegate<>;

    InputControlButtonEvent& operator+=(Listener l);
    InputControlButtonEvent& operator+=(PlainListener l);
    InputControlButtonEvent& operator-=(const Listener& l);
    InputControlButtonEvent& operator-=(const PlainListener& l);
    void Invoke(const InputTouchData& data = {});
    int listenerCount() const;
    void Clear();

private:
    struct Entry {
        Listener withData;
        PlainListener plain;
        bool removed = false;
    };
    // Drops the newest live entry holding an equal listener in that member.
    template <class D>
    void RemoveNewest(D Entry::* member, const D& l) {
        for (size_t i = entries_.size(); i-- > 0;) {
            Entry& e = entries_[i];
            if (e.removed || !(e.*member) || !(e.*member == l)) continue;
            e.removed = true;
            dirty_ = true;
            break;
        }
        Compact();
    }
    void Compact();
    std::vector<Entry> entries_;
    int depth_ = 0;
    bool dirty_ = false;
};

// A named hold action of a control: `actionEvent` fires once per press when the press has
// lasted `delay` seconds; the press then raises no `canceled` on release. With
// `resetAfterExecution` the control is returned to released (silently) after it fires.
class InputControlAction {
public:
    std::string name;
    float delay = 0;
    bool resetAfterExecution = false;
    InputControlButtonEvent actionEvent;
    bool firedThisPress = false;
};

class ActionButtonManager {
public:
    // The named action, created with these settings when missing (an existing one keeps its own).
    InputControlAction* GetOrCreateCustomEvent(std::string_view name, float delay, bool resetAfterExecution);
    InputControlAction* GetCustomEvent(std::string_view name) const;
    std::span<const std::unique_ptr<InputControlAction>> actions() const { return actions_; }

private:
    std::vector<std::unique_ptr<InputControlAction>> actions_;
};

// Base of the named controls.
class InputControl {
public:
    InputControl() = default;
    InputControl(std::string controlName, engine::KeyCode key) : name(std::move(controlName)), keyCode(key) {}
    virtual ~InputControl() = default;
    InputControl(const InputControl&) = delete;
    InputControl& operator=(const InputControl&) = delete;

    std::string name;
    // The desktop key (None: no key).
    engine::KeyCode keyCode = engine::KeyCode::None;
    // The on-screen button, when the HUD gave the control one, and any further buttons the
    // HUD shows for the same control (a layout may show one control in several places).
    engine::Ref<FixedOnScreenButton> onScreenButton;
    std::vector<engine::Ref<FixedOnScreenButton>> extraOnScreenButtons;
    ActionButtonManager actionManager;

    bool isPressed() const { return pressed_; }
    // Sets the pressed state directly, without events.
    virtual void HardSet(bool pressed) { pressed_ = pressed; }
    // Back to released: silently (value cleared, no events) with false, through the release
    // handling with true.
    virtual void ResetInput(bool invokeCancel);
    // Toggle behaviour (a tap presses, the next tap releases) or hold behaviour.
    void ToggleInput(bool toggle);
    bool isToggle() const { return toggle_; }
    // The on-screen button when one exists with a live object.
    bool TryGetButtonRef(FixedOnScreenButton*& button) const;
    // Every live on-screen button of the control (the main one first) into `buttons`, which
    // is cleared first; false when there is none.
    bool TryGetButtonRefs(std::vector<FixedOnScreenButton*>& buttons) const;
    const std::string& inputName() const { return name; }

    // ---- fed by the input manager
    // The device's held state this frame: presses and releases on its edges (in toggle
    // behaviour a new hold flips the state).
    virtual void ApplyHeld(bool held, const InputTouchData& data = {});
    // Advances the hold actions of a pressed control.
    void Tick(float dt);
    float pressDuration() const { return pressTime_; }

protected:
    virtual void OnPressed(const InputTouchData&) {}
    virtual void OnReleased(const InputTouchData&, bool /*holdFired*/) {}
    void Press(const InputTouchData& data);
    void Release(const InputTouchData& data);
    bool pressed_ = false;

private:
    bool toggle_ = false;
    bool sourceHeld_ = false;
    bool holdFired_ = false;
    float pressTime_ = 0;
};

class InputControlButton : public InputControl {
public:
    using InputControl::InputControl;
    InputControlButtonEvent performed;
    InputControlButtonEvent canceled;

    // A press or release from code or an on-screen button (nothing when already in that state).
    void PressButton(const InputTouchData& data = {}) { Press(data); }
    void ReleaseButton(const InputTouchData& data = {}) { Release(data); }

protected:
    void OnPressed(const InputTouchData& data) override { performed.Invoke(data); }
    void OnReleased(const InputTouchData& data, bool holdFired) override {
        if (!holdFired) canceled.Invoke(data);
    }
};

// A one-dimensional axis (-1 to 1), from two keys on desktops.
class InputControlAxis : public InputControl {
public:
    InputControlAxis() = default;
    InputControlAxis(std::string controlName, engine::KeyCode negative, engine::KeyCode positive)
        : InputControl(std::move(controlName), positive), negativeKey(negative) {}
    // `keyCode` is the positive key.
    engine::KeyCode negativeKey = engine::KeyCode::None;

    float ReadAxis() const { return value_; }
    // Clamped to -1..1; a value that is not finite is ignored (one warning until a finite one).
    void SetValue(float v);
    void HardSet(bool pressed) override;
    void ResetInput(bool invokeCancel) override;

private:
    float value_ = 0;
    bool warned_ = false;
};

// The two-dimensional stick or key vector (each component -1 to 1).
class InputControlAxis3D : public InputControl {
public:
    InputControlAxis3D() = default;
    InputControlAxis3D(std::string controlName, engine::KeyCode up, engine::KeyCode down, engine::KeyCode left,
                       engine::KeyCode right)
        : InputControl(std::move(controlName), up), downKey(down), leftKey(left), rightKey(right) {}
    // `keyCode` is the up (forward) key.
    engine::KeyCode downKey = engine::KeyCode::None;
    engine::KeyCode leftKey = engine::KeyCode::None;
    engine::KeyCode rightKey = engine::KeyCode::None;

    engine::Vector2 ReadAxis() const { return value_; }
    // Each component clamped to -1..1; a value that is not finite is ignored (one warning).
    void SetValue(engine::Vector2 v);
    void HardSet(bool pressed) override;
    void ResetInput(bool invokeCancel) override;

private:
    engine::Vector2 value_{0, 0};
    bool warned_ = false;
};

// What an input component subscribes when its inputs are mounted and unsubscribes when
// they are removed.
class IInputListener {
public:
    virtual ~IInputListener() = default;
    virtual void SubscribeToInputs(InputControlComponent* input) = 0;
    virtual void UnSubscribeFromInputs(InputControlComponent* input) = 0;
};

// Base of the per-controllable input components.
class InputControlComponent : public engine::Component {
public:
    // Enabling mounts the inputs: every IInputListener of the object is subscribed (the
    // input manager is made when missing); disabling unsubscribes them.
    void OnEnable() override;
    void OnDisable() override;

    // Every control of the component (fixed for its life).
    std::span<InputControl* const> controls() const { return controls_; }
    // The control of type T bound to the key, if any.
    template <class T>
    bool TryGetInput(engine::KeyCode key, T*& out) const {
        out = nullptr;
        if (key == engine::KeyCode::None) return false;
        for (InputControl* c : controls_)
            if (c->keyCode == key)
                if (auto* t = dynamic_cast<T*>(c)) {
                    out = t;
                    return true;
                }
        return false;
    }
    // The input components enabled now, in the order they were enabled.
    static std::span<const engine::Ref<InputControlComponent>> Enabled();

    const char* typeName() const override { return "InputControlComponent"; }

protected:
    void AddControl(InputControl& c) { controls_.push_back(&c); }

private:
    std::vector<InputControl*> controls_;
};

// The operator's authored desktop keys.
struct OperatorKeyBindings {
    engine::KeyCode moveUp = engine::KeyCode::W;
    engine::KeyCode moveDown = engine::KeyCode::S;
    engine::KeyCode moveLeft = engine::KeyCode::A;
    engine::KeyCode moveRight = engine::KeyCode::D;
    engine::KeyCode leanLeft = engine::KeyCode::Q;
    engine::KeyCode leanRight = engine::KeyCode::E;
    engine::KeyCode shoot = engine::KeyCode::Mouse0;
    engine::KeyCode run = engine::KeyCode::LeftShift;
    engine::KeyCode ads = engine::KeyCode::Mouse1;
    engine::KeyCode crouch = engine::KeyCode::C;
    engine::KeyCode prone = engine::KeyCode::Z;
    engine::KeyCode vault = engine::KeyCode::Space;
    engine::KeyCode grapple = engine::KeyCode::J;
    engine::KeyCode reload = engine::KeyCode::R;
    engine::KeyCode switchWeapon = engine::KeyCode::Alpha1;
    engine::KeyCode inspect = engine::KeyCode::T;
    engine::KeyCode throwThrowable = engine::KeyCode::G;
    engine::KeyCode fortify = engine::KeyCode::H;
    engine::KeyCode melee = engine::KeyCode::V;
    engine::KeyCode pickup = engine::KeyCode::F;
    engine::KeyCode defuse = engine::KeyCode::Alpha4;
    engine::KeyCode gadget = engine::KeyCode::Alpha3;
    engine::KeyCode ability = engine::KeyCode::Alpha2;
    engine::KeyCode switchToDrone = engine::KeyCode::Alpha5;
    engine::KeyCode ping = engine::KeyCode::Mouse2;
    engine::KeyCode auxillary = engine::KeyCode::X;
    engine::KeyCode drop = engine::KeyCode::B;
};

// The operator's named controls.
class OperatorInputsComponent : public InputControlComponent {
public:
    OperatorInputsComponent();

    // Authored keys, applied to the controls when the component wakes (and by ApplyBindings).
    OperatorKeyBindings bindings;
    void ApplyBindings();
    void Awake() override { ApplyBindings(); }

    InputControlAxis3D move{"Move", engine::KeyCode::W, engine::KeyCode::S, engine::KeyCode::A, engine::KeyCode::D};
    InputControlAxis lean{"Lean", engine::KeyCode::Q, engine::KeyCode::E};
    InputControlButton shoot{"Shoot", engine::KeyCode::None};
    InputControlButton run{"Run", engine::KeyCode::None};
    InputControlButton ads{"ADS", engine::KeyCode::None};
    InputControlButton crouch{"Crouch", engine::KeyCode::None};
    InputControlButton prone{"Prone", engine::KeyCode::None};
    InputControlButton vault{"Vault", engine::KeyCode::None};
    InputControlButton grapple{"Grapple", engine::KeyCode::None};
    InputControlButton reload{"Reload", engine::KeyCode::None};
    InputControlButton switchWeapon{"SwitchWeapon", engine::KeyCode::None};
    InputControlButton inspect{"Inspect", engine::KeyCode::None};
    InputControlButton throwThrowable{"ThrowThrowable", engine::KeyCode::None};
    InputControlButton fortify{"Fortify", engine::KeyCode::None};
    InputControlButton melee{"Melee", engine::KeyCode::None};
    InputControlButton pickup{"Pickup", engine::KeyCode::None};
    InputControlButton defuse{"Defuse", engine::KeyCode::None};
    InputControlButton gadget{"Gadget", engine::KeyCode::None};
    InputControlButton ability{"Ability", engine::KeyCode::None};
    InputControlButton switchToDrone{"SwitchToDrone", engine::KeyCode::None};
    InputControlButton ping{"Ping", engine::KeyCode::None};
    InputControlButton auxillary{"Auxillary", engine::KeyCode::None};
    InputControlButton drop{"Drop", engine::KeyCode::None};

    const char* typeName() const override { return "OperatorInputsComponent"; }
};

// The security camera's named controls ("Scan" answers the scan key of networked controllables, U).
class CCTVInputsComponent : public InputControlComponent {
public:
    CCTVInputsComponent();
    InputControlButton CCTVZoom{"CCTVZoom", engine::KeyCode::Mouse1};
    InputControlButton CCTVScan{"Scan", engine::KeyCode::U};
    InputControlButton switchCCTVToOperator{"SwitchCCTVToOperator", engine::KeyCode::Alpha5};
    InputControlButton leftArrow{"LeftArrow", engine::KeyCode::LeftArrow};
    InputControlButton rightArrow{"RightArrow", engine::KeyCode::RightArrow};
    const char* typeName() const override { return "CCTVInputsComponent"; }
};

// The drone's named controls.
class DroneInputsComponent : public InputControlComponent {
public:
    DroneInputsComponent();

    InputControlButton droneZoom{"DroneZoom", engine::KeyCode::Mouse1};
    InputControlButton droneJump{"DroneJump", engine::KeyCode::Space};
    InputControlButton droneScan{"Scan", engine::KeyCode::U};
    InputControlButton switchDroneToOperator{"SwitchDroneToOperator", engine::KeyCode::Alpha5};
    InputControlButton leftArrow{"DroneLeftArrow", engine::KeyCode::LeftArrow};
    InputControlButton rightArrow{"DroneRightArrow", engine::KeyCode::RightArrow};
    InputControlAxis3D droneMove{"DroneMove", engine::KeyCode::W, engine::KeyCode::S, engine::KeyCode::A,
                                 engine::KeyCode::D};

    const char* typeName() const override { return "DroneInputsComponent"; }
};

// Raised by the input manager after it applied the frame's input to the controls.
class UpdateDeltaValueOnMovementController : public EventManager<UpdateDeltaValueOnMovementController> {};

// The buttons not tied to a controllable.
class ControllerInputManager {
public:
    // Takes the button into the manager (fed like every control) and returns it.
    InputControlButton* CreateCustomInput(std::unique_ptr<InputControlButton> control);
    // Drops the button (false when the manager does not hold it); its pointer dies with it.
    bool RemoveCustomInput(const InputControlButton* control);
    std::span<const std::unique_ptr<InputControlButton>> customInputs() const { return custom_; }

private:
    std::vector<std::unique_ptr<InputControlButton>> custom_;
};

// Every named control the input manager feeds now: the controls of the enabled input
// components (in the order they were enabled), then the custom buttons. Built on each call.
class NamedInputs {
public:
    explicit NamedInputs(const ControllerInputManager& custom) : custom_(custom) {}
    std::vector<InputControl*> inputs() const;

private:
    const ControllerInputManager& custom_;
};

class GlobalInputManager : public SingletonMonoBehaviour<GlobalInputManager> {
public:
    static constexpr const char* kTypeName = "Quelmark.Input.GlobalInputManager";

    // The frame's look delta: mouse movement (pixels) or the drag of touches that began on
    // the right half of the screen, plus, with the gyroscope on, its rate (x about the
    // vertical axis, y about the sideways one) times `gyroscopeSensitivity`.
    engine::Vector2 lookAroundDelta{0, 0};
    // Sprint lock: set when the on-screen joystick is released in its sprint zone, cleared
    // on its next press.
    bool keepSprinting = false;
    float gyroscopeSensitivity = 1;
    ControllerInputManager controllerInputManager;
    NamedInputs input{controllerInputManager};
    UpdateDeltaValueOnMovementController updateDeltaValueOnMovementController;

    // The on-screen joystick's edges.
    void JoystickPressed() { keepSprinting = false; }
    void JoystickReleased(bool inSprintZone) { keepSprinting = inSprintZone; }

    // Applies the frame's device input to every enabled input component and custom button,
    // then raises UpdateDeltaValueOnMovementController. Run once a frame: at the frame's end
    // on desktops and consoles, in its first physics step (or its update when none ran) on
    // phones.
    void ApplyInput();

    void FixedUpdate() override;
    void Update() override;
    void OnEndOfFrame() override;
    // Ahead of the components that read the controls in their updates.
    int executionOrder() const override { return -2000; }
    const char* typeName() const override { return "GlobalInputManager"; }

private:
    void ApplyControl(InputControl& c);
    int64_t appliedFrame_ = -1;
    bool warnedLook_ = false;
};

// The component types above in the reflection registry (called by RegisterPlayerTypes).
void RegisterHudInputTypes();

}  // namespace quelmark
