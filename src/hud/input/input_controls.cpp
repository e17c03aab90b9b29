/*
 * Turns keys, touches, mouse movement and the gyroscope into pressed states, axis values and a
 * look delta, and tells listeners about them. GlobalInputManager::ApplyInput drives it: it stores
 * the look delta, sends the controls of the enabled components and then the custom inputs through
 * ApplyControl, and finally raises its update event. Axes take their value directly, while buttons
 * go through ApplyHeld, which turns a held state into Press and Release, and Tick, which fires
 * timed actions. The enabled components share one static list, kept by OnEnable and OnDisable. The
 * reflection registrations come last.
 */
#include "hud/input/input_controls.hpp"

#include <algorithm>
#include <initializer_list>
#include <cmath>

#include "core/platform_handler.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"

namespace quelmark {

// ---- InputControlButtonEvent

InputControlButtonEvent& InputControlButtonEvent::operator+=(Listener l) {
    // Empty listeners are dropped here because Invoke picks the kind by testing withData; an empty
    // entry would end up calling an empty plain listener.
    if (l) entries_.push_back({std::move(l), {}, false});
    return *this;
}

InputControlButtonEvent& InputControlButtonEvent::operator+=(PlainListener l) {
    if (l) entries_.push_back({{}, std::move(l), false});
    return *this;
}

InputControlButtonEvent& InputControlButtonEvent::operator-=(const Listener& l) {
    RemoveNewest(&Entry::withData, l);
    return *this;
}

InputControlButtonEvent& InputControlButtonEvent::operator-=(const PlainListener& l) {
    RemoveNewest(&Entry::plain, l);
    return *this;
}

// Calls the listeners in the order they were added. Entries are only flagged as removed while
// depth_ is above zero, so the indices stay valid even when a listener invokes the same event
// again.
void InputControlButtonEvent::Invoke(const InputTouchData& data) {
    ++depth_;
    // n is fixed before the first call, so a listener added during this round waits for the next
    // one.
    for (size_t i = 0, n = entries_.size(); i < n && i < entries_.size(); ++i) {
        // Copied: a listener may add entries and move the list.
        if (entries_[i].removed) continue;
        try {
            if (entries_[i].withData) {
                Listener fn = entries_[i].withData;
                fn(data);
            } else {
                PlainListener fn = entries_[i].plain;
                fn();
            }
        } catch (...) {
            // Catching here lets the remaining listeners run and makes sure depth_ is counted down
            // again; a depth_ stuck above zero would stop Compact from ever erasing.
            engine::Debug::LogCurrentException();
        }
    }
    --depth_;
    Compact();
}

int InputControlButtonEvent::listenerCount() const {
    int n = 0;
    for (const Entry& e : entries_) n += e.removed ? 0 : 1;
    return n;
}

void InputControlButtonEvent::Clear() {
    // Flagging instead of erasing makes this usable from inside a listener: the running Invoke
    // skips what is left, and the outermost one erases the entries.
    for (Entry& e : entries_) e.removed = true;
    dirty_ = !entries_.empty();
    Compact();
}

void InputControlButtonEvent::Compact() {
    if (depth_ || !dirty_) return;
    std::erase_if(entries_, [](const Entry& e) { return e.removed; });
    dirty_ = false;
}

// ---- ActionButtonManager

InputControlAction* ActionButtonManager::GetOrCreateCustomEvent(std::string_view name, float delay,
                                                                bool resetAfterExecution) {
    // An existing action is returned as it is; delay and resetAfterExecution count only for the
    // call that creates it.
    if (InputControlAction* found = GetCustomEvent(name)) return found;
    auto action = std::make_unique<InputControlAction>();
    action->name = std::string(name);
    action->delay = delay;
    action->resetAfterExecution = resetAfterExecution;
    actions_.push_back(std::move(action));
    // The action lives on the heap, so this pointer stays good when actions_ grows.
    return actions_.back().get();
}

InputControlAction* ActionButtonManager::GetCustomEvent(std::string_view name) const {
    for (const auto& a : actions_)
        if (a->name == name) return a.get();
    return nullptr;
}

// ---- InputControl

void InputControl::Press(const InputTouchData& data) {
    if (pressed_) return;
    pressed_ = true;
    pressTime_ = 0;
    holdFired_ = false;
    for (const auto& a : actionManager.actions()) a->firedThisPress = false;
    OnPressed(data);
}

void InputControl::Release(const InputTouchData& data) {
    if (!pressed_) return;
    pressed_ = false;
    pressTime_ = 0;
    // Kept in a local because the flag is cleared before OnReleased, which is told whether a timed
    // action fired during this press.
    bool fired = holdFired_;
    holdFired_ = false;
    OnReleased(data, fired);
}

// With invokeCancel a running press ends through Release and OnReleased is run; without it the
// state is cleared silently. sourceHeld_ is left alone either way, so a key that is still down
// does not start a new press until it has been let go.
void InputControl::ResetInput(bool invokeCancel) {
    if (invokeCancel) {
        Release({});
    } else {
        pressed_ = false;
        pressTime_ = 0;
        holdFired_ = false;
    }
}

void InputControl::ToggleInput(bool toggle) {
    toggle_ = toggle;
    if (FixedOnScreenButton* b = onScreenButton.get()) b->toggleMode = toggle;
}

bool InputControl::TryGetButtonRef(FixedOnScreenButton*& button) const {
    button = onScreenButton.get();
    return button != nullptr;
}

bool InputControl::TryGetButtonRefs(std::vector<FixedOnScreenButton*>& buttons) const {
    // The result starts empty, with the main button first if it exists; extras that are gone or
    // already listed are skipped.
    buttons.clear();
    if (FixedOnScreenButton* b = onScreenButton.get()) buttons.push_back(b);
    for (const engine::Ref<FixedOnScreenButton>& ref : extraOnScreenButtons)
        if (FixedOnScreenButton* b = ref.get(); b && std::find(buttons.begin(), buttons.end(), b) == buttons.end())
            buttons.push_back(b);
    return !buttons.empty();
}

// Gathers the controls of the enabled components, then the custom inputs. The pointers are
// borrowed, and one to a custom input ends with RemoveCustomInput.
std::vector<InputControl*> NamedInputs::inputs() const {
    std::vector<InputControl*> out;
    for (const engine::Ref<InputControlComponent>& ref : InputControlComponent::Enabled())
        if (InputControlComponent* c = ref.get())
            for (InputControl* control : c->controls()) out.push_back(control);
    for (const std::unique_ptr<InputControlButton>& b : custom_.customInputs()) out.push_back(b.get());
    return out;
}

// Acts on changes of the held state, not on the state itself. In toggle mode only the change to
// held counts: for held = no, yes, yes, no, yes the second call presses and the fifth releases.
// Otherwise the second presses and the fourth releases.
void InputControl::ApplyHeld(bool held, const InputTouchData& data) {
    bool wasHeld = sourceHeld_;
    sourceHeld_ = held;
    if (toggle_) {
        if (held && !wasHeld) {
            if (pressed_)
                Release(data);
            else
                Press(data);
        }
        return;
    }
    if (held && !wasHeld)
        Press(data);
    else if (!held && wasHeld)
        Release(data);
}

// Advances the hold time and fires each action once per press when its delay is reached. With a
// delay of 0.5 and steps of 0.2, the time goes 0.2, 0.4, 0.6 and the action fires on the third
// call.
void InputControl::Tick(float dt) {
    if (!pressed_) return;
    pressTime_ += dt;
    for (const auto& a : actionManager.actions()) {
        if (a->firedThisPress || pressTime_ < a->delay) continue;
        a->firedThisPress = true;
        holdFired_ = true;
        a->actionEvent.Invoke({});
        if (a->resetAfterExecution) {
            // The silent reset means OnReleased is not run for this press, and actions later in
            // the list do not fire.
            ResetInput(false);
            return;
        }
        if (!pressed_) return;  // a listener released the control
    }
}

// ---- axes

namespace {
bool Finite(float v) { return std::isfinite(v); }
}  // namespace

// Sets the value and derives pressed_ from it without Press or Release, so no press handlers run
// from here. A value of 1.5 is stored as 1.
void InputControlAxis::SetValue(float v) {
    if (!Finite(v)) {
        // Warns once per run of bad values; the last good value stays in place, and the next
        // finite one arms the warning again.
        if (!warned_) engine::Debug::LogWarning("Input axis '" + name + "' got a value that is not finite; ignored");
        warned_ = true;
        return;
    }
    warned_ = false;
    value_ = std::clamp(v, -1.0f, 1.0f);
    pressed_ = value_ != 0.0f;
}

// Forces the pressed state. Pressing keeps the current value, even zero, while letting go also
// clears it; the next accepted SetValue derives pressed_ afresh.
void InputControlAxis::HardSet(bool pressed) {
    pressed_ = pressed;
    if (!pressed) value_ = 0;
}

void InputControlAxis::ResetInput(bool invokeCancel) {
    // The base runs first, so a release handler is called before the value is cleared.
    InputControl::ResetInput(invokeCancel);
    value_ = 0;
}

void InputControlAxis3D::SetValue(engine::Vector2 v) {
    if (!Finite(v.x) || !Finite(v.y)) {
        if (!warned_) engine::Debug::LogWarning("Input axis '" + name + "' got a value that is not finite; ignored");
        warned_ = true;
        return;
    }
    warned_ = false;
    // Each component is clamped on its own, so a diagonal of (1, 1) keeps its length of about
    // 1.41.
    value_ = {std::clamp(v.x, -1.0f, 1.0f), std::clamp(v.y, -1.0f, 1.0f)};
    pressed_ = value_.x != 0.0f || value_.y != 0.0f;
}

void InputControlAxis3D::HardSet(bool pressed) {
    pressed_ = pressed;
    if (!pressed) value_ = {0, 0};
}

void InputControlAxis3D::ResetInput(bool invokeCancel) {
    InputControl::ResetInput(invokeCancel);
    value_ = {0, 0};
}

// ---- InputControlComponent

namespace {
std::vector<engine::Ref<InputControlComponent>>& EnabledList() {
    // A local static is built on first use, so the list exists however early a component asks for
    // it.
    static std::vector<engine::Ref<InputControlComponent>> list;
    return list;
}
}  // namespace

// Drops references to dead components before handing out the list. The span views the list itself
// and holds only until the list changes.
std::span<const engine::Ref<InputControlComponent>> InputControlComponent::Enabled() {
    auto& list = EnabledList();
    std::erase_if(list, [](const engine::Ref<InputControlComponent>& r) { return !r.alive(); });
    return list;
}

void InputControlComponent::OnEnable() {
    GlobalInputManager::instance();
    auto& list = EnabledList();
    // A component listed twice would have its controls applied twice a frame, and hold times would
    // run at double speed.
    if (std::find(list.begin(), list.end(), engine::Ref<InputControlComponent>(this)) == list.end())
        list.emplace_back(this);
    for (engine::Component* c : GetComponents<engine::Component>())
        if (auto* l = dynamic_cast<IInputListener*>(c)) l->SubscribeToInputs(this);
}

void InputControlComponent::OnDisable() {
    auto& list = EnabledList();
    std::erase_if(list, [this](const engine::Ref<InputControlComponent>& r) { return !r.alive() || r.get() == this; });
    for (engine::Component* c : GetComponents<engine::Component>())
        if (auto* l = dynamic_cast<IInputListener*>(c)) l->UnSubscribeFromInputs(this);
}

// ---- OperatorInputsComponent

OperatorInputsComponent::OperatorInputsComponent() {
    for (InputControl* c : std::initializer_list<InputControl*>{
             &move, &lean, &shoot, &run, &ads, &crouch, &prone, &vault, &grapple, &reload, &switchWeapon, &inspect,
             &throwThrowable, &fortify, &melee, &pickup, &defuse, &gadget, &ability, &switchToDrone, &ping,
             &auxillary, &drop})
        AddControl(*c);
    // Keys are copied from bindings, so a later change to bindings takes effect only after another
    // ApplyBindings call.
    ApplyBindings();
}

DroneInputsComponent::DroneInputsComponent() {
    for (InputControl* c : std::initializer_list<InputControl*>{&droneZoom, &droneJump, &droneScan,
                                                                &switchDroneToOperator, &leftArrow, &rightArrow,
                                                                &droneMove})
        AddControl(*c);
}

CCTVInputsComponent::CCTVInputsComponent() {
    for (InputControl* c :
         std::initializer_list<InputControl*>{&CCTVZoom, &CCTVScan, &switchCCTVToOperator, &leftArrow, &rightArrow})
        AddControl(*c);
}

void OperatorInputsComponent::ApplyBindings() {
    const OperatorKeyBindings& b = bindings;
    // For axes keyCode is the positive direction: up for move and, below, right for lean.
    // ApplyControl subtracts the opposite key.
    move.keyCode = b.moveUp;
    move.downKey = b.moveDown;
    move.leftKey = b.moveLeft;
    move.rightKey = b.moveRight;
    lean.negativeKey = b.leanLeft;
    lean.keyCode = b.leanRight;
    shoot.keyCode = b.shoot;
    run.keyCode = b.run;
    ads.keyCode = b.ads;
    crouch.keyCode = b.crouch;
    prone.keyCode = b.prone;
    vault.keyCode = b.vault;
    grapple.keyCode = b.grapple;
    reload.keyCode = b.reload;
    switchWeapon.keyCode = b.switchWeapon;
    inspect.keyCode = b.inspect;
    throwThrowable.keyCode = b.throwThrowable;
    fortify.keyCode = b.fortify;
    melee.keyCode = b.melee;
    pickup.keyCode = b.pickup;
    defuse.keyCode = b.defuse;
    gadget.keyCode = b.gadget;
    ability.keyCode = b.ability;
    switchToDrone.keyCode = b.switchToDrone;
    ping.keyCode = b.ping;
    auxillary.keyCode = b.auxillary;
    drop.keyCode = b.drop;
}

// ---- ControllerInputManager

InputControlButton* ControllerInputManager::CreateCustomInput(std::unique_ptr<InputControlButton> control) {
    if (!control) return nullptr;
    custom_.push_back(std::move(control));
    return custom_.back().get();
}

// Matches by address and destroys the control. Returns false for null or for a control not held
// here.
bool ControllerInputManager::RemoveCustomInput(const InputControlButton* control) {
    auto it = std::find_if(custom_.begin(), custom_.end(), [control](const auto& c) { return c.get() == control; });
    if (it == custom_.end()) return false;
    custom_.erase(it);
    return true;
}

// ---- GlobalInputManager

namespace {
// An unbound key counts as 0, and two opposite keys held together cancel out to 0.
float KeyValue(engine::KeyCode k) { return k != engine::KeyCode::None && engine::Input::GetKey(k) ? 1.0f : 0.0f; }
}  // namespace

void GlobalInputManager::ApplyControl(InputControl& c) {
    using engine::Input;
    if (auto* axis3 = dynamic_cast<InputControlAxis3D*>(&c)) {
        axis3->SetValue({KeyValue(axis3->rightKey) - KeyValue(axis3->leftKey),
                         KeyValue(axis3->keyCode) - KeyValue(axis3->downKey)});
        return;
    }
    if (auto* axis = dynamic_cast<InputControlAxis*>(&c)) {
        axis->SetValue(KeyValue(axis->keyCode) - KeyValue(axis->negativeKey));
        return;
    }
    // Without a key there is no held state to report; passing false to ApplyHeld could end a press
    // that another source is holding. Time still has to advance for the timed actions.
    if (c.keyCode == engine::KeyCode::None) {
        c.Tick(engine::Time::unscaledDeltaTime());
        return;
    }
    c.ApplyHeld(Input::GetKey(c.keyCode));
    c.Tick(engine::Time::unscaledDeltaTime());
}

void GlobalInputManager::ApplyInput() {
    using engine::Input;
    appliedFrame_ = engine::Time::frameCount();
    engine::Vector2 delta = Input::mouseDelta();
    float halfWidth = Input::WindowSize().x * 0.5f;
    for (int i = 0, n = Input::touchCount(); i < n; ++i) {
        engine::Touch t = Input::GetTouch(i);
        if (t.phase != engine::TouchPhase::Moved) continue;
        // Where the finger was when the frame began decides its half of the screen.
        if (t.position.x - t.deltaPosition.x < halfWidth) continue;
        delta.x += t.deltaPosition.x;
        delta.y += t.deltaPosition.y;
    }
    if (Input::Gyroscope::enabled()) {
        engine::Vector3 rate = Input::Gyroscope::rotationRateUnbiased();
        // Turning about y moves the look sideways with the sign flipped, and turning about x moves
        // it vertically.
        delta.x += -rate.y * gyroscopeSensitivity;
        delta.y += rate.x * gyroscopeSensitivity;
    }
    if (std::isfinite(delta.x) && std::isfinite(delta.y)) {
        lookAroundDelta = delta;
        warnedLook_ = false;
    } else {
        if (!warnedLook_) engine::Debug::LogWarning("Look delta that is not finite ignored for this frame");
        warnedLook_ = true;
        // Unlike an axis, which keeps its last value, the look stops for the frame, so a bad
        // reading does not repeat old movement.
        lookAroundDelta = {0, 0};
    }

    for (const engine::Ref<InputControlComponent>& ref : InputControlComponent::Enabled()) {
        InputControlComponent* comp = ref.get();
        if (!comp) continue;
        for (InputControl* c : comp->controls()) ApplyControl(*c);
    }
    // Size and element are read afresh on each pass because a listener may add custom inputs and
    // move the list.
    for (size_t i = 0; i < controllerInputManager.customInputs().size(); ++i)
        ApplyControl(*controllerInputManager.customInputs()[i]);

    updateDeltaValueOnMovementController.Invoke();
}

// On phones the first physics step of a frame applies it, or the update when none ran.
void GlobalInputManager::FixedUpdate() {
    // If a frame has two physics steps, the first stores the frame number in appliedFrame_, and
    // the second step and Update then do nothing.
    if (PlatformHandler::platformType() == PlatformType::Mobile && appliedFrame_ != engine::Time::frameCount())
        ApplyInput();
}

void GlobalInputManager::Update() { FixedUpdate(); }

void GlobalInputManager::OnEndOfFrame() {
    // Other platforms apply input here, without the frame check, so this relies on being called
    // once per frame.
    if (PlatformHandler::platformType() != PlatformType::Mobile) ApplyInput();
}

}  // namespace quelmark

// ---- registrations

using QmOperatorKeyBindings = quelmark::OperatorKeyBindings;
// The macro gets an alias because the name becomes part of the function name called in
// RegisterHudInputTypes, which a qualified name could not.
QM_REFLECT(QmOperatorKeyBindings) {
    using B = quelmark::OperatorKeyBindings;
    engine::reflect::Type<B>("OperatorKeyBindings")
        .Field("moveUp", &B::moveUp)
        .Field("moveDown", &B::moveDown)
        .Field("moveLeft", &B::moveLeft)
        .Field("moveRight", &B::moveRight)
        .Field("leanLeft", &B::leanLeft)
        .Field("leanRight", &B::leanRight)
        .Field("shoot", &B::shoot)
        .Field("run", &B::run)
        .Field("ads", &B::ads)
        .Field("crouch", &B::crouch)
        .Field("prone", &B::prone)
        .Field("vault", &B::vault)
        .Field("grapple", &B::grapple)
        .Field("reload", &B::reload)
        .Field("switchWeapon", &B::switchWeapon)
        .Field("inspect", &B::inspect)
        .Field("throwThrowable", &B::throwThrowable)
        .Field("fortify", &B::fortify)
        .Field("melee", &B::melee)
        .Field("pickup", &B::pickup)
        .Field("defuse", &B::defuse)
        .Field("gadget", &B::gadget)
        .Field("ability", &B::ability)
        .Field("switchToDrone", &B::switchToDrone)
        .Field("ping", &B::ping)
        .Field("auxillary", &B::auxillary)
        .Field("drop", &B::drop);
}

using QmOperatorInputsComponent = quelmark::OperatorInputsComponent;
QM_REFLECT(QmOperatorInputsComponent) {
    using C = quelmark::OperatorInputsComponent;
    engine::reflect::Type<C>("OperatorInputsComponent").Base<engine::Component>().Field("bindings", &C::bindings);
}

using QmCCTVInputsComponent = quelmark::CCTVInputsComponent;
QM_REFLECT(QmCCTVInputsComponent) {
    engine::reflect::Type<quelmark::CCTVInputsComponent>("CCTVInputsComponent").Base<engine::Component>();
}

using QmDroneInputsComponent = quelmark::DroneInputsComponent;
QM_REFLECT(QmDroneInputsComponent) {
    engine::reflect::Type<quelmark::DroneInputsComponent>("DroneInputsComponent").Base<engine::Component>();
}

using QmGlobalInputManager = quelmark::GlobalInputManager;
QM_REFLECT(QmGlobalInputManager) {
    using M = quelmark::GlobalInputManager;
    engine::reflect::Type<M>("GlobalInputManager")
        .Base<engine::Component>()
        .Field("destroyable", &M::destroyable)
        .Field("gyroscopeSensitivity", &M::gyroscopeSensitivity);
}

// Runs the functions that QM_REFLECT defines above, with the key bindings before the component
// that has a field of that type.
void quelmark::RegisterHudInputTypes() {
    QmReflect_QmOperatorKeyBindings();
    QmReflect_QmOperatorInputsComponent();
    QmReflect_QmCCTVInputsComponent();
    QmReflect_QmDroneInputsComponent();
    QmReflect_QmGlobalInputManager();
}
