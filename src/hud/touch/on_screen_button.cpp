/*
 * Turns touches on HUD controls into input values during play and into layout changes in edit
 * mode. FixedHUDBase handles selection, dragging, size and tint, and writes edits into the
 * control's layout item. FixedOnScreenButton adds the press state: pointer events go through
 * SetIsPressed, which writes the value and raises press and release events, while Update runs the
 * hold delay and the cooldown. Axis buttons release one another through a shared global event, and
 * hover buttons write straight from pointer events. LoadSettingData should run before
 * FinishedSetup, which links a button to its input control.
 */
#include "hud/touch/on_screen_button.hpp"

#include <cstdio>

#include "core/save_data.hpp"
#include "core/save_load_manager.hpp"
#include "engine/application.hpp"
#include "engine/log.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "hud/input/controller_input_manager.hpp"
#include "hud/input/global_input_manager.hpp"
#include "match/game_mode_events.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark::touch {

// ---------------------------------------------------------------- FixedHUDBase

const std::string& FixedHUDBase::effectiveInputName() const {
    // A control generated from the layout takes its name from the layout item, any other from its
    // own field. The result is a reference into one of them, so it must not be kept after the
    // control or the item is gone.
    if (isGenerated && buttonHUDMatchObject) return buttonHUDMatchObject->inputName;
    return inputName;
}

void FixedHUDBase::FinishedSetup() { finishedSetupEvent.Invoke(); }

void FixedHUDBase::ChangeButtonState(bool enable) { gameObject().SetActive(enable); }

void FixedHUDBase::OnPointerDown(engine::PointerEventData& e) {
    (void)e;
    HUDControlOwner* hud = ownerHUD();
    if (buttonMode != ButtonMode::Edit || !hud) return;
    // Selection comes first, because UpdateHingePosition places the panel beside whichever control
    // is current.
    hud->SetAsCurrent(this);
    hud->UpdateHingePosition();
}

void FixedHUDBase::OnDrag(engine::PointerEventData& e) {
    if (buttonMode != ButtonMode::Edit || !buttonHUDMatchObject) return;
    // Items that do not allow repositioning can still be selected by a touch, but dragging leaves
    // them where they are.
    if (!buttonHUDMatchObject->Supports(EditableLevel::Position)) return;
    UpdatePosition(e.position);
    if (HUDControlOwner* hud = ownerHUD()) {
        hud->SetState(1, 1, 1, 1, true);
        hud->UpdateHingePosition();
    }
}

// Unlike the base version, this drag does not ask the layout item for permission and works without
// one; UpdatePosition then moves just the object.
void FixedHUDItem::OnDrag(engine::PointerEventData& e) {
    if (buttonMode != ButtonMode::Edit) return;
    UpdatePosition(e.position);
    if (HUDControlOwner* hud = ownerHUD()) {
        hud->SetState(1, 1, 1, 1, true);
        hud->UpdateHingePosition();
    }
}

// Moves an object to a screen point. A RectTransform is shifted by the distance still to go,
// divided by the parent's scale, because anchoredPosition is in the parent's units. At x 100 with
// target 300, parent scale 2 and anchored x 40, the result is 40 + 200 / 2 = 140.
void PlaceAtScreenPoint(engine::GameObject& go, engine::Vector2 p) {
    auto* rt = go.GetComponent<engine::RectTransform>();
    if (!rt) {
        go.transform().SetPosition({p.x, p.y, 0});
        return;
    }
    rt->Apply();
    const engine::Vector3 at = go.transform().position();
    engine::Vector3 scale{1, 1, 1};
    if (engine::Transform* parent = go.transform().parent()) scale = parent->lossyScale();
    // A parent scaled to zero would cause a division by zero, so that axis is treated as unscaled.
    const float sx = scale.x != 0 ? scale.x : 1, sy = scale.y != 0 ? scale.y : 1;
    rt->SetAnchoredPosition({rt->anchoredPosition.x + (p.x - at.x) / sx, rt->anchoredPosition.y + (p.y - at.y) / sy});
}

void FixedHUDBase::UpdatePosition(engine::Vector2 p) {
    const engine::Resolution r = engine::Screen::currentResolution();
    // While the screen reports no size the item keeps its stored position, though the object is
    // still moved.
    if (buttonHUDMatchObject && r.width > 0 && r.height > 0) buttonHUDMatchObject->SetPosition(p);
    PlaceAtScreenPoint(gameObject(), p);
}

void FixedHUDBase::UpdateSizeDeltas(float scale) {
    if (!buttonHUDMatchObject) return;
    // The new scale is stored before GetScaleVector is asked for the size, so the rectangle
    // follows the new value and not the previous one.
    buttonHUDMatchObject->scaleValue = scale;
    thisComp().SetSizeDelta(buttonHUDMatchObject->GetScaleVector());
}

void FixedHUDBase::SaveAlphaValue(float alpha) {
    if (buttonHUDMatchObject) buttonHUDMatchObject->transparencyValue = alpha;
}

void FixedHUDBase::UpDown(float pixels) {
    engine::RectTransform& rt = thisComp();
    rt.SetAnchoredPosition({rt.anchoredPosition.x, rt.anchoredPosition.y + pixels});
    // A move of 0 shifts nothing sideways; it is called for its second half, which stores the new
    // position in the layout item.
    LeftRight(0);
}

void FixedHUDBase::LeftRight(float pixels) {
    engine::RectTransform& rt = thisComp();
    if (pixels != 0) rt.SetAnchoredPosition({rt.anchoredPosition.x + pixels, rt.anchoredPosition.y});
    const engine::Resolution r = engine::Screen::currentResolution();
    if (buttonHUDMatchObject && r.width > 0 && r.height > 0)
        buttonHUDMatchObject->SetPosition(rt.anchoredPosition);
}

// The item is reset first, and the rectangle and the graphics are then set from it, so screen and
// item agree afterwards.
void FixedHUDBase::ResetToDefault() {
    if (!buttonHUDMatchObject) return;
    buttonHUDMatchObject->ResetPosition();
    buttonHUDMatchObject->ResetScale();
    buttonHUDMatchObject->ResetTransparency();
    engine::RectTransform& rt = thisComp();
    rt.SetAnchoredPosition(buttonHUDMatchObject->GetPositionVector());
    rt.SetSizeDelta(buttonHUDMatchObject->GetScaleVector());
    UpdateAlphaValues(buttonHUDMatchObject->transparencyValue);
}

namespace {
// Replaces the alpha of every G below root, inactive children included. It does not multiply: a
// graphic at 0.3 given 0.8 ends at 0.8. A null colour keeps each graphic's own red, green and
// blue.
template <class G>
void SetGraphicsAlpha(engine::GameObject& root, const engine::Color* colour, float alpha) {
    for (G* g : root.GetComponentsInChildren<G>(true)) {
        engine::Color c = colour ? *colour : g->color;
        c.a = alpha;
        g->color = c;
    }
}
}  // namespace

// Shared by the three tint methods below. The alpha is applied by searching for the components
// again, so it does not depend on inputImages being up to date; rebuild only refreshes that list,
// with one entry for each transform in the tree, graphic or not.
void FixedHUDBase::ApplyAlpha(const engine::Color* colour, float alpha, bool rebuild) {
    if (!gameObject().alive()) {
        engine::Debug::LogError(kDestroyedError);
        return;
    }
    engine::GameObject& root = gameObject();
    if (rebuild) {
        inputImages.clear();
        for (engine::Transform* t : root.GetComponentsInChildren<engine::Transform>(true)) inputImages.emplace_back(t);
    }
    SetGraphicsAlpha<engine::Image>(root, colour, alpha);
    SetGraphicsAlpha<engine::Text>(root, colour, alpha);
    SetGraphicsAlpha<engine::RichText>(root, colour, alpha);
}

void FixedHUDBase::UpdateAlphaValues(engine::Color colour, float alpha) { ApplyAlpha(&colour, alpha, true); }
void FixedHUDBase::UpdateAlphaValues(float alpha) { ApplyAlpha(nullptr, alpha, true); }
// Leaves inputImages untouched, which spares the rebuild when only the alpha changes.
void FixedHUDBase::SetTransparancy(float alpha) { ApplyAlpha(nullptr, alpha, false); }

// Lists just the transforms that carry a graphic, unlike the rebuild in ApplyAlpha, which lists
// them all. An object with two kinds of graphic appears twice.
void FixedHUDBase::FetchChildObjects() {
    inputImages.clear();
    engine::GameObject& root = gameObject();
    for (auto* g : root.GetComponentsInChildren<engine::Image>(true)) inputImages.emplace_back(&g->transform());
    for (auto* g : root.GetComponentsInChildren<engine::Text>(true)) inputImages.emplace_back(&g->transform());
    for (auto* g : root.GetComponentsInChildren<engine::RichText>(true)) inputImages.emplace_back(&g->transform());
}

// ---------------------------------------------------------------- FixedOnScreenButton

FixedOnScreenButton::FixedOnScreenButton() {
    // Registered in the constructor and removed in the destructor, so a button hears these global
    // events even while it is inactive. Each add needs its matching removal, or the event would
    // call a deleted button.
    UpdateButton::AddGlobalListener(UpdateButton::Listener::Bind<&FixedOnScreenButton::OnUpdateButton>(this));
    match::OnPlayerDiedEvent::AddGlobalListener(match::OnPlayerDiedEvent::Listener::Bind<&FixedOnScreenButton::OnPlayerDied>(this));
    PressEvent::AddGlobalListener(PressEvent::Listener::Bind<&FixedOnScreenButton::OnAnyPress>(this));
    ReleaseEvent::AddGlobalListener(ReleaseEvent::Listener::Bind<&FixedOnScreenButton::OnAnyRelease>(this));
}

FixedOnScreenButton::~FixedOnScreenButton() {
    UpdateButton::RemoveGlobalListener(UpdateButton::Listener::Bind<&FixedOnScreenButton::OnUpdateButton>(this));
    match::OnPlayerDiedEvent::RemoveGlobalListener(match::OnPlayerDiedEvent::Listener::Bind<&FixedOnScreenButton::OnPlayerDied>(this));
    PressEvent::RemoveGlobalListener(PressEvent::Listener::Bind<&FixedOnScreenButton::OnAnyPress>(this));
    ReleaseEvent::RemoveGlobalListener(ReleaseEvent::Listener::Bind<&FixedOnScreenButton::OnAnyRelease>(this));
}

void FixedOnScreenButton::RaisePress() { pressEvent.Invoke(std::vector<std::string>{inputName}); }

// Single entry for press and release. A press without a hold delay writes true and raises the
// press event at once; with a delay it only starts the timer, and Update finishes the job. With
// holdInput 0.5, a release after 0.3 seconds cancels the timer and true is never written.
void FixedOnScreenButton::SetIsPressed(bool value) {
    if (!value) {
        m_isPressed = false;
        ResetButton(true);
        return;
    }
    m_isPressed = true;
    // The delay has already been served since the last release, so a repeated press is written
    // without waiting again.
    if (delayCompleted) {
        WriteBool(true);
    } else if (holdInput <= 0) {
        WriteBool(true);
        delayCompleted = true;
    } else {
        // The button does not count as pressed while the hold runs. A second press in that time
        // finds holdRunning_ set and does not restart the timer.
        m_isPressed = false;
        if (!holdRunning_) {
            holdRunning_ = true;
            holdElapsed_ = 0;
        }
        return;
    }
    RaisePress();
}

// Clears a pending hold as well as a finished press. The flags are cleared before the release
// event goes out, so a listener that checks this button already sees it released. The event is
// raised even if the button was not pressed.
void FixedOnScreenButton::ResetButton(bool invokeUpdate) {
    holdRunning_ = false;
    delayCompleted = false;
    m_isPressed = false;
    if (invokeUpdate) WriteBool(false);
    releaseEvent.Invoke(std::vector<std::string>{inputName});
}

void FixedOnScreenButton::ChangeButtonColor(bool toggle) {
    if (!canChangeColor) return;
    // The alpha of the two tint colours has no effect, since UpdateAlphaValues overwrites it with
    // the control's own transparency.
    UpdateAlphaValues(toggle ? activeColor : neutralColor, transparencyValue());
}

// Returns a held, non-toggling button to its neutral tint when a button with the same input name
// is released. Only the colour changes; the press itself stays.
void FixedOnScreenButton::OnReleaseEventOfAnyButton(const std::vector<std::string>& names) {
    if (!m_isPressed || toggleWhenClicked) return;
    for (const std::string& n : names)
        if (n == inputName) {
            UpdateAlphaValues(neutralColor, transparencyValue());
            return;
        }
}

void FixedOnScreenButton::OnPlayerDied(MatchPlayerPtr victim, MatchPlayerPtr, std::string, engine::Vector3) {
    OnLocalPlayerDied(victim);
}

void FixedOnScreenButton::OnLocalPlayerDied(const MatchPlayerPtr& victim) {
    // The event reports every death in the match, so it is filtered to the local player's ID, and
    // edit mode ignores it.
    if (buttonMode != ButtonMode::Play || !victim || victim->playerID != StormvaleNetwork::playfabId()) return;
    SetIsPressed(false);
    // Ending the cooldown here also lets a new one start, because StartCooldown refuses while one
    // is running.
    StopCooldown();
}

// Affects the button only if its layout item belongs to the given category. It does not look at
// keepActive, unlike the overload below.
void FixedOnScreenButton::ChangeButtonState(StreamObjectType category, bool enable) {
    if (!buttonHUDMatchObject || buttonHUDMatchObject->supportedControllers != category) return;
    forceDisabled = !enable;
    if (gameObject().alive()) gameObject().SetActive(enable);
}

void FixedOnScreenButton::ChangeButtonState(bool enable) {
    // A button marked keepActive ignores requests to show as well as to hide, and its
    // forceDisabled flag stays unchanged.
    if (keepActive) return;
    FixedHUDBase::ChangeButtonState(enable);
    forceDisabled = !enable;
}

void FixedOnScreenButton::ChangeButtonState(ButtonGlobalState state, float timer) {
    switch (state) {
        // Without an icon of its own the button goes back to its template's glyph, and without a
        // cancel icon it keeps the one it shows: the icon Image never loses its sprite.
        case ButtonGlobalState::Neutral:
            if (buttonIcon && buttonHUDMatchObject) {
                buttonIcon->sprite = buttonHUDMatchObject->buttonIcon ? buttonHUDMatchObject->buttonIcon : templateIcon_;
                buttonIcon->SetAllDirty();
            }
            break;
        case ButtonGlobalState::Cancel:
            if (buttonIcon && cancelIcon) {
                buttonIcon->sprite = cancelIcon;
                buttonIcon->SetAllDirty();
            }
            break;
        // The timer matters only for this state.
        case ButtonGlobalState::Cooldown: StartCooldown(timer); break;
        case ButtonGlobalState::Dead: break;
    }
}

void FixedOnScreenButton::StartCooldown(float timer) {
    // Rejecting zero and negative times also protects the fill calculation in Update, which
    // divides by cooldownStart_. A request during a running cooldown is dropped and does not
    // extend it: with 2 seconds left, a new request for 8 changes nothing.
    if (timer <= 0 || cooldownRunning_) return;
    if (coolDownImage) coolDownImage->gameObject().SetActive(true);
    cooldownRunning_ = true;
    cooldownStart_ = timer;
    cooldownRemaining_ = timer;
}

void FixedOnScreenButton::StopCooldown() {
    if (coolDownImage) coolDownImage->gameObject().SetActive(false);
    cooldownRunning_ = false;
}

void FixedOnScreenButton::Awake() {
    if (buttonIcon && !buttonIcon->sprite && !iconTexture.empty()) {
        buttonIcon->sprite = TextureSprite(iconTexture);
        buttonIcon->SetAllDirty();
    }
    if (!cancelIcon && !cancelIconTexture.empty()) cancelIcon = TextureSprite(cancelIconTexture);
    // Taken last, so that a sprite just loaded from iconTexture counts as the template's glyph.
    // The Neutral state falls back to it when the layout item has no icon.
    if (buttonIcon) templateIcon_ = buttonIcon->sprite;
}

// Every button shows an icon; a counter button its count; a button with a fixed cooldown its
// fill image (other buttons' cooldowns show where the template gives them the pieces).
void FixedOnScreenButton::MissingParts(std::vector<const char*>& out) const { ButtonMissingParts(out); }

void FixedOnScreenButton::ButtonMissingParts(std::vector<const char*>& out) const {
    if (!buttonIcon) out.push_back("buttonIcon");
    if (useStaticCooldown && !coolDownImage) out.push_back("coolDownImage");
}

void FixedOnScreenCounterButton::MissingParts(std::vector<const char*>& out) const {
    ButtonMissingParts(out);
    if (!itemCountText) out.push_back("itemCountText");
}

void FixedOnScreenButton::Update() {
    if (holdRunning_) {
        // The hold delay in game time: the press reaches the control once it has passed.
        holdElapsed_ += engine::Time::deltaTime();
        if (holdElapsed_ >= holdInput) {
            holdRunning_ = false;
            WriteBool(true);
            m_isPressed = true;
            RaisePress();
            // Set so that another press before the release is written at once. ResetButton clears
            // it, and the next touch has to wait again.
            delayCompleted = true;
        }
    }
    if (cooldownRunning_) {
        if (cooldownRemaining_ > 0) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.1f", double(cooldownRemaining_));
            if (cooldownCounterText) cooldownCounterText->SetText(buf);
            // The value is shown before it is reduced, so the first frame shows the full time.
            // With a start of 4 and 1 second left, the text is "1.0" and the fill 0.25. The first
            // frame that finds nothing left hides the image, so no negative time is shown.
            if (coolDownImage) coolDownImage->SetFillAmount(cooldownRemaining_ / cooldownStart_);
            cooldownRemaining_ -= engine::Time::deltaTime();
        } else {
            StopCooldown();
        }
    }
}

void FixedOnScreenButton::FinishedSetup() {
    FixedHUDBase::FinishedSetup();
    // Without an input manager, or without a control of this name, the button is simply not
    // linked.
    if (ControllerInputManager* reg = GlobalInputManager::input())
        if (InputControl* control = reg->GetInput(effectiveInputName())) control->SetButtonRef(this);
}

void FixedOnScreenButton::SendValueToControl(const InputValue& value) {
    GlobalInputManager::WriteInput(effectiveInputName(), value);
}

// A layout item that forces toggling overrides the player's setting. Otherwise the saved value
// decides, and a missing or unreadable record leaves the button as press-and-hold.
void FixedOnScreenButton::LoadSettingData() {
    if (!buttonHUDMatchObject) return;
    if (buttonHUDMatchObject->forceIsToggle) {
        toggleWhenClicked = true;
        return;
    }
    toggleWhenClicked = false;
    std::optional<std::string> text = SaveLoadManager::LoadStatic(buttonHUDMatchObject->SAVE_KEY);
    if (!SaveLoadManager::IsPresent(text)) return;
    if (auto rec = engine::JsonUtility::FromJson<BoolSaveData>(*text, "save data '" + buttonHUDMatchObject->SAVE_KEY + "'"))
        toggleWhenClicked = rec->savedData;
}

void FixedOnScreenButton::OnPointerDown(engine::PointerEventData& e) {
    // The base call handles selection in edit mode and does nothing in play.
    FixedHUDBase::OnPointerDown(e);
    if (buttonMode != ButtonMode::Play) return;
    if (toggleWhenClicked) {
        // Each tap flips a toggle button, so OnPointerUp ignores it and the press lasts until the
        // next tap.
        SetIsPressed(!m_isPressed);
        return;
    }
    SetIsPressed(true);
    ChangeButtonColor(true);
}

void FixedOnScreenButton::OnPointerUp(engine::PointerEventData& e) {
    (void)e;
    if (buttonMode != ButtonMode::Play || toggleWhenClicked) return;
    SetIsPressed(false);
    ChangeButtonColor(false);
}

void FixedOnScreenButton::OnDisable() {
    // Nothing to write into while the application quits (no input singleton).
    if (!GlobalInputManager::instance()) return;
    // A button hidden under a finger must not leave its input switched on. This also cancels a
    // hold that is still counting.
    SetIsPressed(false);
    if (canChangeColorOnDisable) ChangeButtonColor(false);
}

// ---------------------------------------------------------------- Fixed1DAxisButton

Fixed1DAxisButton::Fixed1DAxisButton() {
    AxisButtonHasBeenPressed::AddGlobalListener(
        AxisButtonHasBeenPressed::Listener::Bind<&Fixed1DAxisButton::ButtonHasBeenPressed>(this));
}

Fixed1DAxisButton::~Fixed1DAxisButton() {
    AxisButtonHasBeenPressed::RemoveGlobalListener(
        AxisButtonHasBeenPressed::Listener::Bind<&Fixed1DAxisButton::ButtonHasBeenPressed>(this));
}

// The base call has already linked this button as the control's button reference; an axis button
// is added through AddButtonRef as well.
void Fixed1DAxisButton::FinishedSetup() {
    FixedOnScreenButton::FinishedSetup();
    if (ControllerInputManager* reg = GlobalInputManager::input())
        if (InputControl* control = reg->GetInput(effectiveInputName())) control->AddButtonRef(this);
}

void Fixed1DAxisButton::OnPointerDown(engine::PointerEventData& e) {
    if (buttonMode != ButtonMode::Play) {
        FixedOnScreenButton::OnPointerDown(e);
        return;
    }
    // Axis buttons latch: a tap presses, a second tap releases, and toggleWhenClicked plays no
    // part.
    if (!m_isPressed) {
        // The flag has to be set before the event, because this button hears its own event and
        // would not know that it is the one being pressed.
        newlyPressed = true;
        // Raised before this button's own press, so the one held before writes false first. With A
        // held and B tapped, A releases, B clears its flag, and B then writes true; on a shared
        // control the last value is B's.
        axisButtonHasBeenPressed.Invoke();
        SetIsPressed(true);
    } else {
        SetIsPressed(false);
    }
    UpdateAlphaValues(activeColor, transparencyValue());
}

// Only the tint goes back to neutral when the finger lifts; the latched press stays.
void Fixed1DAxisButton::OnPointerUp(engine::PointerEventData& e) {
    (void)e;
    if (buttonMode == ButtonMode::Play) UpdateAlphaValues(neutralColor, transparencyValue());
}

void Fixed1DAxisButton::ButtonHasBeenPressed() {
    if (buttonMode != ButtonMode::Play) return;
    if (newlyPressed) {
        // This is the button that raised the event: it uses up the flag and keeps its state. Any
        // other axis button that is pressed takes the branch below and lets go.
        newlyPressed = false;
        UpdateAlphaValues(neutralColor, transparencyValue());
    } else if (m_isPressed) {
        UpdateAlphaValues(neutralColor, transparencyValue());
        SetIsPressed(false);
    }
}

// ---------------------------------------------------------------- FixedOnHoverButton

void FixedOnHoverButton::OnPointerEnter(engine::PointerEventData&) {
    isHovered = true;
    WriteBool(true);
}
void FixedOnHoverButton::OnPointerExit(engine::PointerEventData&) {
    // Writes the release only if an enter came before it, so a stray exit does not switch off an
    // input that something else holds.
    if (isHovered) WriteBool(false);
    isHovered = false;
}
// Writes directly instead of going through SetIsPressed, so hold delay, toggling and press events
// do not apply to hover buttons, and a touch does not select them in edit mode.
void FixedOnHoverButton::OnPointerDown(engine::PointerEventData&) { WriteBool(true); }
void FixedOnHoverButton::OnPointerUp(engine::PointerEventData&) { WriteBool(false); }

void FixedOnHoverButton::OnDisable() {
    // Nothing to write into while the application quits (no input singleton).
    if (!GlobalInputManager::instance()) return;
    FixedOnScreenButton::OnDisable();
    // A finger still over the button would leave the control pressed: it is released too.
    if (!isHovered) WriteBool(false);
    isHovered = false;
}

}  // namespace quelmark::touch
