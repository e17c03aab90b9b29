/*
 * Turns pointer events on the move, fire and aim sticks into writes to the input system. A press
 * records the finger's id, drags and releases are matched against it, and a release puts the knob
 * back. The move stick sends its deflection straight from the drag, while the fire and aim sticks
 * only store the newest position, and DeltaUpdate later turns the distance covered into a
 * LookAround write. Start has to run before the first press, because the rest position taken there
 * is the origin of all knob moves. The sticks share keepSprinting on the input singleton: a press
 * on any of them clears it, and only the move stick sets it.
 */
#include "hud/touch/joysticks.hpp"

#include <cmath>

#include "core/save_data.hpp"
#include "core/save_load_manager.hpp"
#include "engine/log.hpp"
#include "hud/input/global_input_manager.hpp"
#include "net/session/stormvale_network.hpp"
#include "player/controller_handler.hpp"
#include "player/operator_controller.hpp"

namespace quelmark::touch {

namespace {

engine::Vector2 ToLocal(const engine::RectTransform& rect, engine::Vector2 screen) {
    engine::Vector2 local{0, 0};
    engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, screen, nullptr, local);
    return local;
}

// Shortens v to max and keeps its direction: with max 100, (120, 160) has length 200 and becomes
// (60, 80). The m > 0 test keeps a zero vector out of the division when max is negative.
engine::Vector2 ClampLength(engine::Vector2 v, float max) {
    const float m = v.magnitude();
    return (m > max && m > 0) ? v * (max / m) : v;
}

// A missing record and one that does not parse both read as false, so a setting never saved counts
// as off.
bool SavedBool(const std::string& key) {
    std::optional<std::string> text = SaveLoadManager::LoadStatic(key);
    if (!SaveLoadManager::IsPresent(text)) return false;
    auto rec = engine::JsonUtility::FromJson<BoolSaveData>(*text, "save data '" + key + "'");
    return rec && rec->savedData;
}

bool IsLocal(const MatchPlayerPtr& victim) { return victim && victim->playerID == StormvaleNetwork::playfabId(); }

void SetKeepSprinting(bool value) {
    if (GlobalInputManager* m = GlobalInputManager::instance()) m->keepSprinting = value;
}

}  // namespace

// ---------------------------------------------------------------- CustomJoystick (move)

bool CustomJoystick::isOperator() {
    // The cast yields null for a null controller too, so having no controller counts as not being
    // an operator.
    return dynamic_cast<player::OperatorController*>(player::ControllerHandler::currentController()) != nullptr;
}

void CustomJoystick::MissingParts(std::vector<const char*>& out) const {
    if (!stick) out.push_back("stick");
    if (!runButton) out.push_back("runButton");
}

void CustomJoystick::Start() {
    if (stick) m_StartPos = stick->anchoredPosition;
}

// Tests p against the run button's rectangle, edges included. With centre (200, 500) and size
// (100, 60), x must lie in 150 to 250 and y be at least 470; withMaxY adds y at most 530, and
// without it the area is open upwards.
bool CustomJoystick::IsAbleToSprint(engine::Vector2 p, bool withMaxY) const {
    if (!isOperator() || !runButton) return false;
    const engine::RectTransform& rt = runButton->thisComp();
    const engine::Vector2 c = engine::ScreenCenterOf(rt);
    const engine::Vector2 s = rt.rect().size();
    if (p.x < c.x - s.x / 2 || p.x > c.x + s.x / 2 || p.y < c.y - s.y / 2) return false;
    return !withMaxY || p.y <= c.y + s.y / 2;
}

void CustomJoystick::OnPointerDown(engine::PointerEventData& e) {
    if (buttonMode != ButtonMode::Play || isJoystickPressed) return;
    SetKeepSprinting(false);
    isJoystickPressed = true;
    cachedPointerID = e.pointerId;
    // Kept as a copy, since Update replays this press after the handler has returned.
    cachedPointerDownEventData = e;
    hasPointerDownEvent = true;
    m_PointerDownPos = ToLocal(thisComp(), e.position);
    // DragStep adds this back after subtracting the press position, so the deflection is measured
    // from the rest position, not from where the finger landed. With rest (0, 0), a press at (30,
    // 40) deflects the stick by (30, 40) before any movement.
    offset = m_PointerDownPos - m_StartPos;
    UpdateAlphaValues(activeColor, transparencyValue());
}

void CustomJoystick::Update() {
    FixedOnScreenButton::Update();
    // A press without movement takes effect in the next frame.
    if (isJoystickPressed && !isDragging && hasPointerDownEvent) DragStep(cachedPointerDownEventData);
}

void CustomJoystick::OnDrag(engine::PointerEventData& e) {
    if (buttonMode != ButtonMode::Play) {
        FixedHUDBase::OnDrag(e);
        return;
    }
    // Without the id test a second finger dragging on the stick would pull the knob away from the
    // first.
    if (!isJoystickPressed || e.pointerId != cachedPointerID) return;
    isDragging = true;
    DragStep(e);
}

void CustomJoystick::DragStep(const engine::PointerEventData& e) {
    const engine::Vector2 l = ToLocal(thisComp(), e.position);
    const engine::Vector2 a = ClampLength(l - m_PointerDownPos + offset, movementRange);
    if (stick) stick->SetAnchoredPosition(m_StartPos + a);
    // Scales the deflection to at most length 1: with range 100, (60, 80) becomes (0.6, 0.8). A
    // range of 0 gives zero instead of a division by zero.
    newPos = movementRange > 0 ? a * (1.0f / movementRange) : engine::Vector2{0, 0};
    if (runButton) {
        // Running needs a mostly forward push near the rim. With the default 0.8, (0.3, 0.85)
        // passes because the sum is 1.15, while (0, 0.9) fails because the sum stays below 1.
        if (newPos.y > forwardValueRequiredToEnableRunButton && newPos.y + std::fabs(newPos.x) >= 1 && isOperator()) {
            if (!runButton->gameObject().activeSelf()) runButton->ChangeButtonState(true);
            // The button's handlers take a changeable event and e is const here, so they get a
            // copy.
            engine::PointerEventData copy = e;
            runButton->OnPointerDown(copy);
            SetKeepSprinting(true);
        } else {
            runButton->ChangeButtonState(false);
            engine::PointerEventData copy = e;
            runButton->OnPointerUp(copy);
            SetKeepSprinting(false);
        }
    }
    // Applied after the knob has moved and the run button was decided, so a small deflection is
    // visible but sends zero: with radius 0.1 and range 100, that is 10 units or less.
    if (newPos.magnitude() <= deadzoneRadius) newPos = {0, 0};
    SendValueToControl(newPos);
}

void CustomJoystick::OnPointerUp(engine::PointerEventData& e) {
    if (buttonMode != ButtonMode::Play || !isJoystickPressed || e.pointerId != cachedPointerID) return;
    if (stick) stick->SetAnchoredPosition(m_StartPos);
    SendValueToControl(engine::Vector2{0, 0});
    // Lifting the finger over the run button leaves sprinting on: the button gets no OnPointerUp
    // and keepSprinting stays set until something clears it, such as the next press on a stick.
    // Anywhere else the release ends the run.
    if (!IsAbleToSprint(e.position, true)) {
        if (runButton) runButton->OnPointerUp(e);
        SetKeepSprinting(false);
    } else {
        SetKeepSprinting(true);
    }
    isDragging = isJoystickPressed = false;
    hasPointerDownEvent = false;
    cachedPointerID = -1;
    offset = {0, 0};
    if (runButton) runButton->gameObject().SetActive(false);
    UpdateAlphaValues(neutralColor, transparencyValue());
}

// Ends a press without a pointer event. Unlike OnPointerUp it never leaves sprinting on, wherever
// the finger was.
void CustomJoystick::Rest() {
    offset = {0, 0};
    SetKeepSprinting(false);
    isDragging = isJoystickPressed = false;
    hasPointerDownEvent = false;
    cachedPointerID = -1;
    // The button's object can be gone before this stick is disabled, hence the alive test besides
    // the null test.
    if (runButton && runButton->gameObject().alive()) runButton->gameObject().SetActive(false);
    if (stick) stick->SetAnchoredPosition(m_StartPos);
    SendValueToControl(engine::Vector2{0, 0});
}

void CustomJoystick::OnDisable() {
    if (GlobalInputManager::instance()) Rest();
}

void CustomJoystick::OnLocalPlayerDied(const MatchPlayerPtr& victim) {
    if (IsLocal(victim)) Rest();
}

// ---------------------------------------------------------------- the sticks that look

LookingJoystick::LookingJoystick() {
    ClaimTouchpad::AddGlobalListener(ClaimTouchpad::Listener::Bind<&LookingJoystick::OnClaim>(this));
    UnClaimTouchpad::AddGlobalListener(UnClaimTouchpad::Listener::Bind<&LookingJoystick::OnUnClaim>(this));
    UpdateDeltaValue::AddGlobalListener(UpdateDeltaValue::Listener::Bind<&LookingJoystick::DeltaUpdate>(this));
    OnZoomEvent::AddGlobalListener(OnZoomEvent::Listener::Bind<&LookingJoystick::OnZoom>(this));
}

// Must mirror the constructor, with the same methods bound to the same object; a listener left
// registered would be called on a destroyed stick.
LookingJoystick::~LookingJoystick() {
    ClaimTouchpad::RemoveGlobalListener(ClaimTouchpad::Listener::Bind<&LookingJoystick::OnClaim>(this));
    UnClaimTouchpad::RemoveGlobalListener(UnClaimTouchpad::Listener::Bind<&LookingJoystick::OnUnClaim>(this));
    UpdateDeltaValue::RemoveGlobalListener(UpdateDeltaValue::Listener::Bind<&LookingJoystick::DeltaUpdate>(this));
    OnZoomEvent::RemoveGlobalListener(OnZoomEvent::Listener::Bind<&LookingJoystick::OnZoom>(this));
}

void LookingJoystick::MissingParts(std::vector<const char*>& out) const {
    if (!stick) out.push_back("stick");
}

void LookingJoystick::Start() {
    if (stick) m_StartPos = stick->anchoredPosition;
    allowSmoothing = LoadAllowSmoothing(false);
}

// Does nothing unless the stick is pressed, no look surface has claimed the look, and looks()
// allows it. The claim is tested here and not in DeltaUpdate, which goes on tracking the finger,
// so the look does not jump when the claim ends.
void LookingJoystick::WriteValueFromTouchpad(engine::Vector2 delta) {
    if (!isTouchscreenPressed || isOverrided || !looks()) return;
    GlobalInputManager::WriteInput("LookAround", MouseDeltaUpdate(delta, cachedPointerID));
}

void LookingJoystick::UpdateTouchpadState(bool pointerDown) {
    // The closing zero has to go out before the flag is cleared, because WriteValueFromTouchpad
    // writes nothing once isTouchscreenPressed is false.
    if (!pointerDown) WriteValueFromTouchpad({0, 0});
    isTouchscreenPressed = pointerDown;
}

// One look step: the distance the finger moved since the last run. From (100, 100) to (112, 95)
// the raw delta is (12, -5), and the old position then catches up so no distance is counted twice.
// While not pressed, the positions are kept at zero.
void LookingJoystick::DeltaUpdate() {
    if (!isTouchscreenPressed || !looks()) {
        oldPointerPosition = newPointerPosition = lastRefinedDelta = {0, 0};
        return;
    }
    engine::Vector2 raw = newPointerPosition - oldPointerPosition;
    // When no new position has arrived but the pointer still reports moving, the previous raw
    // delta is repeated, so the look does not stall for a step.
    if (raw.sqrMagnitude() < 1e-10f && hasPointerEvent && pointerEvent.IsPointerMoving()) raw = cachedDelta;
    const engine::Vector2 delta = allowSmoothing ? ApplyMagnitudeBasedSmoothing(raw) : raw;
    WriteValueFromTouchpad(delta);
    // The unsmoothed delta is stored for repeating, so a repeated step is not smoothed twice.
    // lastRefinedDelta is replaced only after the smoothing above has read it.
    cachedDelta = raw;
    lastRefinedDelta = delta;
    oldPointerPosition = newPointerPosition;
}

void LookingJoystick::BeginFollow(engine::PointerEventData& e) {
    SetKeepSprinting(false);
    cachedPointerID = e.pointerId;
    // Both positions start at the finger, so the first delta is zero and the look does not jump
    // from where an earlier finger was.
    oldPointerPosition = newPointerPosition = e.position;
    isJoystickPressed = true;
    didDrag = false;
    pointerEvent = e;
    hasPointerEvent = true;
    isTouchscreenPressed = true;
}

void LookingJoystick::OnDrag(engine::PointerEventData& e) {
    if (buttonMode != ButtonMode::Play) {
        FixedHUDBase::OnDrag(e);
        return;
    }
    // -1 stands for no finger, so the sign test keeps an event whose own id is -1 from matching an
    // idle stick.
    if (cachedPointerID < 0 || e.pointerId != cachedPointerID) return;
    isDragging = didDrag = true;
    if (stick) stick->SetAnchoredPosition(m_StartPos + ClampLength(ToLocal(thisComp(), e.position), movementRange));
    // Only the newest position is stored; several drags between two DeltaUpdate runs therefore add
    // up to one delta.
    newPointerPosition = e.position;
    pointerEvent = e;
}

void LookingJoystick::ResetButton(bool invokeUpdate) {
    FixedOnScreenButton::ResetButton(invokeUpdate);
    // A stick still held and not toggled keeps its state, so a reset does not interrupt the
    // finger's look.
    if (!isJoystickPressed || zoomToggled) isTouchscreenPressed = isOverrided = isDragging = zoomToggled = false;
}

void LookingJoystick::OnLocalPlayerDied(const MatchPlayerPtr& victim) {
    // Goes through the virtual OnDisable, so the fire and aim sticks each release their own
    // inputs.
    if (IsLocal(victim)) OnDisable();
}

// ---------------------------------------------------------------- CustomJoystickWithInput (fire)

void CustomJoystickWithInput::SendValueToShootADSControl(const InputValue& value) {
    GlobalInputManager::WriteInput(inputShoot, value);
    GlobalInputManager::WriteInput(inputADS, value);
}

// Only the "RightShoot" button reads the settings below; any other, or one without a HUD object,
// uses the base class's loading.
void CustomJoystickWithInput::LoadSettingData() {
    if (!buttonHUDMatchObject || buttonHUDMatchObject->inputName != "RightShoot") {
        FixedOnScreenButton::LoadSettingData();
        return;
    }
    toggleWhenClicked = SavedBool(kAdsFireKey);
    smoothing.touchscreenDeadZone = LoadTouchThreshold();
}

void CustomJoystickWithInput::OnPointerDown(engine::PointerEventData& e) {
    if (buttonMode != ButtonMode::Play) return;
    // A second finger does not take over the stick.
    if (cachedPointerID >= 0) return;
    ShowDragImage(true);
    BeginFollow(e);
    SendValueToShootADSControl(true);
    UpdateAlphaValues(activeColor, transparencyValue());
    pressEvent.Invoke(std::vector<std::string>{inputADS, inputShoot});
}

void CustomJoystickWithInput::OnPointerUp(engine::PointerEventData& e) {
    if (buttonMode != ButtonMode::Play || cachedPointerID < 0 || e.pointerId != cachedPointerID) return;
    ShowDragImage(false);
    KnobBack();
    SendValueToControl(engine::Vector2{0, 0});
    isDragging = false;
    hasPointerEvent = false;
    cachedPointerID = -1;
    oldPointerPosition = newPointerPosition = {0, 0};
    // In toggle mode lifting the finger stops the fire but leaves the aim input on.
    // isJoystickPressed stays true and no releaseEvent is sent; OnReleaseEventOfAnyButton can end
    // that state later. The finger id is already cleared, so a new press is accepted.
    if (toggleWhenClicked) {
        GlobalInputManager::WriteInput(inputShoot, false);
        zoomToggled = true;
        UpdateTouchpadState(false);
        zoomEvent.Invoke(false);
        UpdateAlphaValues(neutralColor, transparencyValue());
        return;
    }
    isJoystickPressed = false;
    UpdateTouchpadState(false);
    SendValueToShootADSControl(false);
    UpdateAlphaValues(neutralColor, transparencyValue());
    releaseEvent.Invoke(std::vector<std::string>{inputADS, inputShoot});
}

// Another control's release of either input ends this stick's pressed state. Only flags and colour
// change here; no input is written.
void CustomJoystickWithInput::OnReleaseEventOfAnyButton(const std::vector<std::string>& names) {
    if (!isJoystickPressed) return;
    for (const std::string& n : names)
        if (n == inputADS || n == inputShoot) {
            UpdateAlphaValues(neutralColor, transparencyValue());
            isJoystickPressed = didDrag = zoomToggled = false;
            return;
        }
}

// With completeADS false the stick is only marked as toggled and no input is written.
void CustomJoystickWithInput::ForeignZoomEvent(bool completeADS) {
    zoomToggled = true;
    if (!completeADS) return;
    // Fire only while a finger holds the stick: a gun brought up aimed does not fire by itself.
    if (cachedPointerID >= 0) GlobalInputManager::WriteInput(inputShoot, true);
    GlobalInputManager::WriteInput(inputADS, true);
}

// Fires and aims without a finger. No pointer id is recorded, so on an idle stick no pointer
// release ends it, whereas OnDisable does.
void CustomJoystickWithInput::ManuallyActivateADS() {
    ShowDragImage(true);
    SetKeepSprinting(false);
    isTouchscreenPressed = true;
    SendValueToShootADSControl(true);
    UpdateAlphaValues(activeColor, transparencyValue());
    pressEvent.Invoke(std::vector<std::string>{inputADS, inputShoot});
}

void CustomJoystickWithInput::OnDisable() {
    // Nothing to write into while the application quits (no input singleton).
    if (!GlobalInputManager::instance()) return;
    toggled = true;
    ShowDragImage(false);
    cachedPointerID = -1;
    // isOverrided is cleared before UpdateTouchpadState, so the closing zero look value is written
    // even while another surface holds the claim.
    isDragging = isJoystickPressed = isOverrided = false;
    hasPointerEvent = false;
    UpdateTouchpadState(false);
    KnobBack();
    SendValueToControl(engine::Vector2{0, 0});
    SendValueToShootADSControl(false);
}

// ---------------------------------------------------------------- CustomJoystickWithZoom (aim)

void CustomJoystickWithZoom::SendValueToADSControl(const InputValue& value) { SendValueToControl(value); }

void CustomJoystickWithZoom::LoadSettingData() {
    smoothing.touchscreenDeadZone = LoadTouchThreshold();
    if (!buttonHUDMatchObject) return;
    // An empty save key means no toggle, and nothing is looked up.
    toggleWhenClicked = !buttonHUDMatchObject->SAVE_KEY.empty() && SavedBool(buttonHUDMatchObject->SAVE_KEY);
    const std::string& name = buttonHUDMatchObject->inputName;
    // Each kind of view has its own drag setting; a name other than "Ads" and "CCTVZoom" uses the
    // drone's.
    enableDragging = SavedBool(name == "Ads" ? "HudDragToggle" : name == "CCTVZoom" ? "CCTVDragToggle" : "DroneDragToggle");
}

void CustomJoystickWithZoom::OnPointerDown(engine::PointerEventData& e) {
    if (buttonMode != ButtonMode::Play || cachedPointerID >= 0) return;
    if (enableDragging) ShowDragImage(true);
    BeginFollow(e);
    SendValueToADSControl(true);
    UpdateAlphaValues(activeColor, transparencyValue());
    pressEvent.Invoke(std::vector<std::string>{inputADS});
}

void CustomJoystickWithZoom::OnDrag(engine::PointerEventData& e) {
    // In play a drag counts only with dragging enabled and the stick pressed. Outside play it is
    // passed on regardless, so the base handling still gets it.
    if (buttonMode == ButtonMode::Play && (!enableDragging || !isJoystickPressed)) return;
    LookingJoystick::OnDrag(e);
}

void CustomJoystickWithZoom::OnPointerUp(engine::PointerEventData& e) {
    if (buttonMode != ButtonMode::Play || cachedPointerID < 0 || e.pointerId != cachedPointerID) return;
    ShowDragImage(false);
    KnobBack();
    isDragging = false;
    hasPointerEvent = false;
    cachedPointerID = -1;
    oldPointerPosition = newPointerPosition = {0, 0};
    // Without toggle, the release ends the aim. With toggle, a first tap finds zoomToggled false,
    // sets it and returns with the aim still on; a second tap without a drag reaches the last
    // branch and releases it. If the second press was a drag, didDrag keeps the aim on, so looking
    // around does not end it.
    if (!toggleWhenClicked) {
        isJoystickPressed = false;
    } else if (didDrag || !zoomToggled) {
        zoomToggled = true;
        zoomEvent.Invoke(false);
        UpdateTouchpadState(false);
        UpdateAlphaValues(neutralColor, transparencyValue());
        return;
    } else {
        isJoystickPressed = false;
        zoomToggled = false;
    }
    UpdateTouchpadState(false);
    SendValueToADSControl(false);
    UpdateAlphaValues(neutralColor, transparencyValue());
    releaseEvent.Invoke(std::vector<std::string>{inputADS});
}

// Takes note only of inputADS, and clears the toggle as well, so the next tap in toggle mode
// starts aiming again.
void CustomJoystickWithZoom::OnReleaseEventOfAnyButton(const std::vector<std::string>& names) {
    if (!isJoystickPressed) return;
    for (const std::string& n : names)
        if (n == inputADS) {
            for (const std::string& m : names) engine::Debug::Log(m);
            UpdateAlphaValues(neutralColor, transparencyValue());
            isJoystickPressed = zoomToggled = didDrag = false;
            return;
        }
}

// Unlike on the fire stick, no finger is needed for the write, since this input only aims.
void CustomJoystickWithZoom::ForeignZoomEvent(bool completeADS) {
    zoomToggled = true;
    if (completeADS) SendValueToADSControl(true);
}

void CustomJoystickWithZoom::OnDisable() {
    // Nothing to write into while the application quits (no input singleton).
    if (!GlobalInputManager::instance()) return;
    ShowDragImage(false);
    cachedPointerID = -1;
    toggled = true;
    isDragging = isJoystickPressed = isOverrided = false;
    hasPointerEvent = false;
    // The zero look value goes out only with dragging enabled, as looks() gates it.
    UpdateTouchpadState(false);
    KnobBack();
    // The aim input is released too, like the fire stick's.
    SendValueToADSControl(false);
}

}  // namespace quelmark::touch
