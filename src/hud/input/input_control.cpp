/*
 * Turns polled keys, mouse movement and queued on-screen updates into control state that consumers
 * read, and into button events. For a button, key polling, queued updates and forced updates all
 * end in SetPressed, which compares the new state with the old one to choose between press, hold
 * and release. The axes store the state of their keys or a vector and add up key values when read;
 * the pointer control stores one delta. Initialize must run before hold actions are created,
 * because it gives the button a new action manager. Hold actions and primary-touch pointers also
 * depend on the registry's forced list, which they join and leave here.
 */
#include "hud/input/input_control.hpp"

#include <algorithm>
#include <exception>

#include "core/platform_handler.hpp"
#include "engine/log.hpp"
#include "engine/time.hpp"
#include "hud/input/global_input_manager.hpp"

namespace quelmark {

namespace {

bool IsMobile() { return PlatformHandler::platformType() == PlatformType::Mobile; }
bool IsPC() { return PlatformHandler::platformType() == PlatformType::PC; }

// Rethrowing is the only way to look inside an exception_ptr. The pointer must not be null, which
// holds for callers that pass current_exception() from inside a catch block.
std::string ExceptionText(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return "unknown exception";
    }
}

// A listener added twice stays subscribed once after one removal; a listener that is not in the
// list is ignored.
template <class D>
void RemoveFirst(std::vector<D>& list, const D& l) {
    auto it = std::find(list.begin(), list.end(), l);
    if (it != list.end()) list.erase(it);
}

// The None test comes first, so an axis key without a binding reads as released and the device is
// not asked about it.
bool Held(engine::KeyCode key) { return key != engine::KeyCode::None && engine::Input::GetKey(key); }

std::string ValueText(const InputValue& value) {
    if (const bool* b = std::get_if<bool>(&value)) return *b ? "True" : "False";
    if (const auto* v = std::get_if<engine::Vector2>(&value)) return fmt::format("({}, {})", v->x, v->y);
    return InputValueKind(value);
}

}  // namespace

// The cases follow the order of the alternatives in InputValue, with index 0 (no value) falling to
// the default. Reordering or inserting an alternative there means renumbering here.
const char* InputValueKind(const InputValue& value) {
    switch (value.index()) {
        case 1: return "bool";
        case 2: return "EventData";
        case 3: return "Axis1DUpdate";
        case 4: return "Vector2";
        case 5: return "MouseDeltaUpdate";
        default: return "none";
    }
}

// ---- InputControlButtonEvent

void InputControlButtonEvent::Invoke(const InputEventData& data) {
    // Listener targets are weak: one whose object has been destroyed is dropped, not called.
    std::erase_if(actions, [](const Listener& l) { return !l.targetAlive(); });
    // Both lists are pruned before the first listener runs, so the loops below start without
    // targets that were already gone.
    std::erase_if(noParamActions, [](const PlainListener& l) { return !l.targetAlive(); });
    for (size_t i = 0; i < actions.size(); ++i) {
        try {
            Listener fn = actions[i];  // a listener may change the list
            fn(data);
        } catch (...) {
            engine::Debug::LogErrorf("Something went wrong while executing a button event\n\n{}",
                                     ExceptionText(std::current_exception()));
        }
    }
    // These run after every listener that takes data, whatever the order in which the two kinds
    // were added.
    for (size_t i = 0; i < noParamActions.size(); ++i) {
        try {
            PlainListener fn = noParamActions[i];
            fn();
        } catch (...) {
            engine::Debug::LogErrorf("Something went wrong while executing a button event\n\n{}",
                                     ExceptionText(std::current_exception()));
        }
    }
}

void InputControlButtonEvent::RemoveListener(const Listener& l) { RemoveFirst(actions, l); }
void InputControlButtonEvent::RemoveListener(const PlainListener& l) { RemoveFirst(noParamActions, l); }

void InputControlButtonEvent::ClearListeners() {
    actions = {};
    noParamActions = {};
}

// ---- hold actions

void InputAction::ExecuteAction(const InputEventData& data) {
    if (!hasBeenExecuted) {
        // Set before the listeners run, so a listener that causes another held update of this
        // button does not fire the same action a second time from within.
        hasBeenExecuted = true;
        try {
            actionEvent.Invoke(data);
        } catch (...) {
            engine::Debug::LogErrorf("Something went wrong while executing a delayed event {}\n\n{}", name,
                                     ExceptionText(std::current_exception()));
        }
    } else if (resetAfterExecution) {
        hasBeenExecuted = false;
        // A repeating action uses one held call to re-arm and a later one to fire. With a delay of
        // 0.5 it fires at 0.5, the next held call moves the threshold to 1.0, and it fires again
        // once the press has lasted 1.0.
        delay += cachedPressTime;
    }
}

void InputAction::ResetAction() {
    // Only a repeating action moves its threshold while held, so only that kind has to get the
    // created delay back.
    if (resetAfterExecution) delay = cachedPressTime;
    hasBeenExecuted = false;
}

InputAction* ActionButtonManager::GetCustomEvent(std::string_view name) const {
    for (const auto& a : inputActions)
        if (a->name == name) return a.get();
    return nullptr;
}

// The returned pointer survives later additions, since the vector holds owning pointers and the
// action itself does not move. It ends with RemoveEvent, ClearAllEvents or a new manager.
InputAction* ActionButtonManager::GetOrCreateCustomEvent(std::string_view name, float delay, bool resetAfterExecution) {
    if (InputAction* found = GetCustomEvent(name)) return found;
    // Checked before the push, so the button joins the forced list with its first action and not
    // again for the second.
    if (inputActions.empty())
        if (ControllerInputManager* registry = GlobalInputManager::input())
            registry->AddToForcedUpdatePackages(controlReference);
    inputActions.push_back(std::make_unique<InputAction>(std::string(name), delay, resetAfterExecution));
    return inputActions.back().get();
}

void ActionButtonManager::RemoveEvent(std::string_view name) {
    auto it = std::find_if(inputActions.begin(), inputActions.end(), [&](const auto& a) { return a->name == name; });
    if (it == inputActions.end()) return;
    (*it)->actionEvent.ClearListeners();
    inputActions.erase(it);
    // The button leaves the forced list with its last action; while others remain they still need
    // the forced updates to measure the hold.
    if (inputActions.empty())
        if (ControllerInputManager* registry = GlobalInputManager::input())
            registry->RemoveFromForcedUpdatePackages(controlReference);
}

void ActionButtonManager::ExecuteActions(float pressTime, const InputEventData& data) {
    for (size_t i = 0; i < inputActions.size(); ++i) {
        // Walked by index because an action's listener may create further actions, which can
        // reallocate the vector.
        InputAction* a = inputActions[i].get();
        if (pressTime < a->delay) continue;
        a->ExecuteAction(data);
        // Set for each action whose delay has been reached, even a one-shot that has already fired
        // in this press. SetPressed reads it at the release to decide whether canceled is raised.
        hasBeenCalled = true;
    }
}

// Leaves hasBeenCalled alone, because SetPressed still has to read it after this call.
void ActionButtonManager::ResetActions() {
    for (const auto& a : inputActions) a->ResetAction();
}

void ActionButtonManager::ClearAllEvents() {
    hasBeenCalled = false;
    for (const auto& a : inputActions) a->actionEvent.ClearListeners();
    inputActions.clear();
}

// ---- InputControl

void InputControl::Initialize() { buttonRefs = {}; }

bool InputControl::TryGetButtonRefs(std::vector<FixedOnScreenButton*>& buttons) {
    // Dead references go first, so each pointer handed out below refers to a button that is alive
    // now. The pointers are plain and should not be kept.
    std::erase_if(buttonRefs, [](const engine::Ref<FixedOnScreenButton>& r) { return !r.alive(); });
    buttons.clear();
    for (const engine::Ref<FixedOnScreenButton>& r : buttonRefs) buttons.push_back(r.get());
    return !buttons.empty();
}

// Only the name is carried over. Kinds with authored data of their own override this.
std::unique_ptr<InputControl> InputControl::Copy() const { return std::make_unique<InputControl>(inputName); }

void InputControl::ResetInput(bool invokeCancel) {
    FixedOnScreenButton* button = nullptr;
    if (invokeCancel) {
        // A live on-screen button is left to carry out the release itself; the control is released
        // directly only when there is none.
        if (TryGetButtonRef(button))
            button->ResetButton(true);
        else
            SetPressed(false);
        return;
    }
    if (TryGetButtonRef(button)) button->ResetButton(false);
    // Runs whether or not a button was found. The base version does nothing, so this matters for
    // kinds that override it, such as buttons.
    ResetInputSilent();
}

void InputControl::ToggleInput(bool toggle) {
    FixedOnScreenButton* button = nullptr;
    if (TryGetButtonRef(button)) button->Toggle(toggle);
}

// Null replaces the last bound button but adds nothing to the list, so buttons bound earlier stay
// there.
void InputControl::SetButtonRef(FixedOnScreenButton* button) {
    buttonRef = engine::Ref<FixedOnScreenButton>(button);
    AddButtonRef(button);
}

void InputControl::AddButtonRef(FixedOnScreenButton* button) {
    if (!button) return;
    for (const engine::Ref<FixedOnScreenButton>& r : buttonRefs)
        if (r.get() == button) return;
    buttonRefs.emplace_back(button);
}

bool InputControl::TryGetButtonRef(FixedOnScreenButton*& button) const {
    button = buttonRef.get();
    return button != nullptr;
}

// ---- InputControlButton

InputControlButton::InputControlButton() : actionManager(std::make_unique<ActionButtonManager>(this)) {}

InputControlButton::InputControlButton(std::string name, engine::KeyCode key, std::unique_ptr<ActionButtonManager> manager)
    : InputControl(std::move(name)), keyCode(key), actionManager(std::move(manager)) {
    // A manager passed in keeps the control reference it was built with; only the one made here is
    // bound to this button.
    if (!actionManager) actionManager = std::make_unique<ActionButtonManager>(this);
}

// Old and new state select the case: up to down is a press, down to down a hold step, down to up a
// release. Up to up raises nothing and only drops the pending data.
void InputControlButton::SetPressed(bool value) {
    const bool old = m_isPressed;
    const unsigned silentBefore = silentSets_;
    if (value && !old) {
        pressed = 0;
        // The stored state changes at the end of this method, so a listener that asks isPressed()
        // during performed still sees false, and during canceled still sees true.
        performed.Invoke(lastData);
    } else if (value && old) {
        // Actions are tested before the time advances. With a fixed step of 0.02 and a delay of
        // 0.04, the held calls see 0, 0.02 and 0.04, so the action fires on the third.
        actionManager->ExecuteActions(pressed, lastData);
        pressed += engine::Time::fixedDeltaTime();
    } else if (!value && old) {
        actionManager->ResetActions();
        pressed = 0;
        // A press that reached a hold delay ends without canceled. The flag is cleared here so
        // that the next short press raises it again.
        if (actionManager->hasBeenCalled)
            actionManager->hasBeenCalled = false;
        else
            canceled.Invoke(lastData);
    }
    // The data belongs to one call only. Without this, a later key press would hand its listeners
    // the data of an earlier on-screen press.
    lastData.reset();
    // A listener that forced the state silently keeps it.
    if (silentSets_ == silentBefore) m_isPressed = value;
}

void InputControlButton::Initialize() {
    InputControl::Initialize();
    // Discards all hold actions, so pointers to them from before the registration are no longer
    // valid. Listeners of performed and canceled are kept.
    actionManager = std::make_unique<ActionButtonManager>(this);
}

void InputControlButton::ResetInputSilent() {
    actionManager->ResetActions();
    pressed = 0;
    // Cleared along with the state, so the next press does not lose its canceled event to a hold
    // from the press dropped here.
    actionManager->hasBeenCalled = false;
    lastData.reset();
    m_isPressed = false;
}

// Takes just the name and the key. Listeners, hold actions, listener type, toggle mode and pressed
// state stay those of the receiving control, so a copy starts without subscribers.
void InputControlButton::CopyFrom(const InputControlButton& other) {
    inputName = other.inputName;
    keyCode = other.keyCode;
}

std::unique_ptr<InputControl> InputControlButton::Copy() const {
    auto copy = std::make_unique<InputControlButton>();
    copy->CopyFrom(*this);
    return copy;
}

void InputControlButton::ToggleInput(bool toggle) {
    InputControl::ToggleInput(toggle);
    keyToggle = toggle;
}

void InputControlButton::SetPressedSilently(bool value) {
    // Counted even when the value does not change, because SetPressed compares the counts and not
    // the states to learn that a listener forced one.
    ++silentSets_;
    // Forcing the state the button already has keeps the running hold time.
    if (value != m_isPressed) pressed = 0;
    lastData.reset();
    m_isPressed = value;
}

void InputControlButton::PCUpdate() {
    if (keyCode == engine::KeyCode::None) return;
    if (keyToggle) {
        // Only the key going down counts here. The first press turns the button on, the second
        // turns it off through the release path with its events.
        if (engine::Input::GetKeyDown(keyCode)) SetPressed(!m_isPressed);
        return;
    }
    if (type == KeyInputListenerType::CheckKey) {
        // Reports the key's level at every call, so a key kept down also reaches the hold step of
        // SetPressed, not just the two edges.
        SetPressed(engine::Input::GetKey(keyCode));
        return;
    }
    // A press and a release in one frame give both edges, in that order.
    if (engine::Input::GetKeyDown(keyCode)) SetPressed(true);
    // These two calls report edges only. While the key stays down, the hold time advances when
    // ForceUpdate repeats the current state.
    if (engine::Input::GetKeyUp(keyCode)) SetPressed(false);
}

void InputControlButton::MobileUpdate(const InputUpdate& update) {
    if (const bool* b = std::get_if<bool>(&update.value)) {
        SetPressed(*b);
    } else if (const EventData* d = std::get_if<EventData>(&update.value)) {
        // Must be stored before SetPressed, which passes it to the listeners and then clears it.
        lastData = *d;
        SetPressed(d->isPressed);
    } else {
        engine::Debug::LogErrorf("We are passing the wrong input data type {} for {}", ValueText(update.value),
                                 update.inputName);
        // An update of the wrong kind counts as a release, so a button that was down goes through
        // its normal release and does not stay stuck.
        SetPressed(false);
    }
}

// The state is dropped without raising canceled, and all subscriptions go with it, so consumers
// must subscribe again after the next registration.
void InputControlButton::DeInitialize() {
    buttonRef.reset();
    m_isPressed = false;
    performed.ClearListeners();
    canceled.ClearListeners();
    // Needed here because ClearAllEvents empties the actions without touching the forced list,
    // which would otherwise still hold this button.
    if (ControllerInputManager* registry = GlobalInputManager::input()) registry->RemoveFromForcedUpdatePackages(this);
    actionManager->ClearAllEvents();
}

// ---- InputControlAxis1D

float InputControlAxis1D::GetValue() const {
    // Opposite keys cancel out: with -1 and 1 both held the sum is 0, the same as with no key
    // held.
    float sum = 0;
    for (const Axis1DKey& k : keys)
        if (k.isPressed) sum += k.value;
    return sum;
}

void InputControlAxis1D::CopyFrom(const InputControlAxis1D& other) {
    inputName = other.inputName;
    keys.clear();
    // The pressed flag is set to false and not copied, so a copy made while a key is held does not
    // begin with that key down.
    for (const Axis1DKey& k : other.keys) keys.push_back({k.keyCode, k.value, false});
}

std::unique_ptr<InputControl> InputControlAxis1D::Copy() const {
    auto copy = std::make_unique<InputControlAxis1D>();
    copy->CopyFrom(*this);
    return copy;
}

void InputControlAxis1D::PCUpdate() {
    for (Axis1DKey& k : keys) k.isPressed = Held(k.keyCode);
}

void InputControlAxis1D::MobileUpdate(const InputUpdate& update) {
    const Axis1DUpdate* u = std::get_if<Axis1DUpdate>(&update.value);
    if (!u) return;
    // Only the first key with that code is updated; an update for a code the axis does not have
    // changes nothing.
    for (Axis1DKey& k : keys)
        if (k.keyCode == u->key) {
            k.isPressed = u->value;
            return;
        }
}

void InputControlAxis1D::ResetInput(bool invokeCancel) {
    SetPressed(false);
    std::vector<FixedOnScreenButton*> buttons;
    if (TryGetButtonRefs(buttons))
        for (FixedOnScreenButton* b : buttons) b->ResetButton(invokeCancel);
    // Cleared after the buttons have been reset, so a key flag written during those resets is
    // cleared as well.
    for (Axis1DKey& k : keys) k.isPressed = false;
}

void InputControlAxis1D::DeInitialize() {
    buttonRef.reset();
    for (Axis1DKey& k : keys) k.isPressed = false;
}

// ---- InputControlAxis3D

bool InputControlAxis3D::isPressed() const { return axis.sqrMagnitude() >= kPressedThreshold; }

engine::Vector2 InputControlAxis3D::ReadAxis() {
    // On desktop the stored axis changes only here, so isPressed() reflects the last read and not
    // the latest key poll. On other platforms the stored vector is returned as it is.
    if (IsPC()) {
        axis.x = GetValueFromAxis(AxisForKey::x);
        axis.y = GetValueFromAxis(AxisForKey::y);
    }
    return axis;
}

// Each direction is summed alone and the result is not normalized: a held key of value 1 on x and
// another on y give (1, 1), which is longer than 1.
float InputControlAxis3D::GetValueFromAxis(AxisForKey a) const {
    float sum = 0;
    for (const Axis3DKey& k : keys)
        if (k.isPressed && k.axis == a) sum += k.value;
    return sum;
}

void InputControlAxis3D::CopyFrom(const InputControlAxis3D& other) {
    inputName = other.inputName;
    keys.clear();
    for (const Axis3DKey& k : other.keys) keys.push_back({k.keyCode, k.axis, k.value, false});
}

std::unique_ptr<InputControl> InputControlAxis3D::Copy() const {
    auto copy = std::make_unique<InputControlAxis3D>();
    copy->CopyFrom(*this);
    return copy;
}

void InputControlAxis3D::PCUpdate() {
    for (Axis3DKey& k : keys) k.isPressed = Held(k.keyCode);
}

void InputControlAxis3D::MobileUpdate(const InputUpdate& update) {
    // The vector stays until the next one arrives, so a stick has to send (0, 0) to release the
    // axis. Other kinds of value are ignored.
    if (const engine::Vector2* v = std::get_if<engine::Vector2>(&update.value)) axis = *v;
}

void InputControlAxis3D::DeInitialize() {
    buttonRef.reset();
    for (Axis3DKey& k : keys) k.isPressed = false;
    // isPressed() is computed from this vector, so clearing the keys alone would leave the control
    // looking pressed.
    axis = {0, 0};
}

// ---- InputControlMouseDelta

bool InputControlMouseDelta::isPressed() const {
    // Asks the device at every call; the base class's m_isPressed plays no part, and SetPressed
    // does nothing for this kind.
    switch (PlatformHandler::platformType()) {
        case PlatformType::Mobile: return engine::Input::touchCount() > 0;
        case PlatformType::PC: return engine::Input::GetMouseButton(0);
        default: return false;
    }
}

engine::Vector2 InputControlMouseDelta::ReadDelta() {
    if (!IsMobile()) return m_mouseDelta;
    const int64_t frame = engine::Time::frameCount();
    // Several readers in one frame get shrinking values: a stored 10 is returned as 10, then 7,
    // then 4.9. A lastReadFrame of -1 matches no frame, so the first read is undamped.
    if (lastReadFrame == frame) m_mouseDelta = m_mouseDelta * 0.7f;
    lastReadFrame = frame;
    return m_mouseDelta;
}

int InputControlMouseDelta::pointerID() const {
    if (!isPressed()) return -1;
    // The primary touch is read from slot 0, so its ID is fixed; otherwise it is the ID from the
    // last queued update.
    return usePrimaryTouch ? 0 : _pointerID;
}

engine::Vector2 InputControlMouseDelta::pointerPosition() const {
    switch (PlatformHandler::platformType()) {
        case PlatformType::Mobile: {
            if (!isPressed()) return {0, 0};
            const int index = pointerID();
            // The stored ID is used as an index into the current touches and can outlast the touch
            // it came from, so it is checked against the present count.
            if (index < 0 || index >= engine::Input::touchCount()) return {0, 0};
            return engine::Input::GetTouch(index).position;
        }
        case PlatformType::PC: return engine::Input::mousePosition();
        default: return {0, 0};
    }
}

void InputControlMouseDelta::Initialize() {
    InputControl::Initialize();
    // A primary-touch control takes its delta from ForceUpdate, so it has to be on the forced list
    // to receive one. The flag must therefore be set before the registration.
    if (usePrimaryTouch)
        if (ControllerInputManager* registry = GlobalInputManager::input()) registry->AddToForcedUpdatePackages(this);
}

void InputControlMouseDelta::CopyFrom(const InputControlMouseDelta& other) {
    inputName = other.inputName;
    usePrimaryTouch = other.usePrimaryTouch;
    lastReadFrame = -1;
}

std::unique_ptr<InputControl> InputControlMouseDelta::Copy() const {
    auto copy = std::make_unique<InputControlMouseDelta>();
    copy->CopyFrom(*this);
    return copy;
}

void InputControlMouseDelta::ForceUpdate() {
    // Takes the touch movement without any sensitivity factor. With no touch down the previous
    // delta stays.
    if (engine::Input::touchCount() > 0) m_mouseDelta = engine::Input::GetTouch(0).deltaPosition;
}

void InputControlMouseDelta::PCUpdate() {
    const GlobalInputManager* manager = GlobalInputManager::hasInstance() ? GlobalInputManager::instance() : nullptr;
    const float sensitivity = manager ? manager->defaultMouseSensitivityPC : 100.0f;
    // The sensitivity is a percentage: 100 leaves the movement as it is, and 50 turns a movement
    // of 4 into 2. Without a manager 100 applies.
    m_mouseDelta = engine::Input::mouseDelta() * (sensitivity * 0.01f);
}

void InputControlMouseDelta::MobileUpdate(const InputUpdate& update) {
    const MouseDeltaUpdate* u = std::get_if<MouseDeltaUpdate>(&update.value);
    if (!u) return;
    const GlobalInputManager* manager = GlobalInputManager::hasInstance() ? GlobalInputManager::instance() : nullptr;
    _pointerID = u->pointerID;
    // Here the sensitivity is a direct factor, not a percentage: a queued delta of 0.1 at 50
    // becomes 5.
    m_mouseDelta = u->delta * (manager ? manager->defaultMobileSensitivity : 50.0f);
}

void InputControlMouseDelta::DeInitialize() {
    buttonRef.reset();
    _pointerID = -1;
    lastReadFrame = -1;
    m_mouseDelta = {0, 0};
    // Mirrors Initialize under the same condition, so usePrimaryTouch must not change while the
    // control is registered, or its forced-list entry would stay behind.
    if (usePrimaryTouch)
        if (ControllerInputManager* registry = GlobalInputManager::input()) registry->RemoveFromForcedUpdatePackages(this);
}

}  // namespace quelmark
