#pragma once
// The on-screen controls of phones: their common base, the plain buttons, the axis buttons and
// the hover buttons.
//
// A control never changes an input control itself: every value it produces is queued as a
// named update with GlobalInputManager::WriteInput and reaches the control of that name in the
// next physics step. The input control keeps a reference to its button (bound in
// FinishedSetup), through which it resets, toggles and recolours it.
//
// Main thread only: pointer handlers, event listeners and the per-frame work of the hold delay
// and the cooldown.

#include <memory>
#include <string>
#include <vector>

#include "core/event_manager.hpp"
#include "engine/assets.hpp"
#include "core/services/hud_services.hpp"
#include "core/services/input_controls.hpp"
#include "engine/event.hpp"
#include "engine/input.hpp"
#include "engine/rich_text.hpp"
#include "engine/ui.hpp"
#include "hud/input/input_control.hpp"
#include "hud/touch/hud_layout.hpp"
#include "net/protocol/lobby_records.hpp"
#include "net/protocol/stream_contract.hpp"

namespace engine {
struct Prefab;
}

namespace quelmark {

// A button became pressed / was reset: the names it stands for.
class PressEvent : public EventManager<PressEvent, std::vector<std::string>> {};
class ReleaseEvent : public EventManager<ReleaseEvent, std::vector<std::string>> {};
// An axis button was pressed from rest.
class AxisButtonHasBeenPressed : public EventManager<AxisButtonHasBeenPressed> {};

namespace touch {

class FixedHUDBase;

// What a control asks of the HUD that spawned it while the layout is edited: select it, place
// the side panel beside it, mark the layout changed.
class HUDControlOwner {
public:
    virtual ~HUDControlOwner() = default;
    virtual void SetAsCurrent(FixedHUDBase* control) { (void)control; }
    virtual void UpdateHingePosition() {}
    virtual void SetState(float r, float g, float b, float a, bool interactable) { (void)r, (void)g, (void)b, (void)a, (void)interactable; }
};

// Moves the object so that its pivot sits at the screen point (overlay pixels, origin lower
// left): through its anchored position when it has a rectangle (its layout would undo a plain
// move), else its transform.
void PlaceAtScreenPoint(engine::GameObject& go, engine::Vector2 point);

// The base of every on-screen control: its layout item, its mode, the layout editor's moving,
// sizing and fading, and the operations every control answers.
class FixedHUDBase : public quelmark::FixedOnScreenButton,
                     public engine::IPointerDownHandler,
                     public engine::IPointerUpHandler,
                     public engine::IDragHandler {
public:
    static constexpr const char* kDestroyedError =
        "Trying to change Alpha Values on button failed since button gameobject destroyed.";

    bool isGenerated = true;
    std::shared_ptr<CustomHUDItem> buttonHUDMatchObject;
    std::string inputName;
    engine::SerializableEvent<> finishedSetupEvent;
    ButtonMode buttonMode = ButtonMode::none;
    std::vector<engine::Ref<engine::Transform>> inputImages;
    // The HUD that spawned the control (none for a control placed by hand).
    engine::Ref<engine::Component> owner;
    HUDControlOwner* ownerHUD() const { return dynamic_cast<HUDControlOwner*>(owner.get()); }

    // The item's input name when generated, else the control's own.
    const std::string& effectiveInputName() const;
    engine::RectTransform& thisComp() const { return engine::EnsureRectTransform(gameObject()); }
    float transparencyValue() const { return buttonHUDMatchObject ? buttonHUDMatchObject->transparencyValue : 1.0f; }

    virtual void FinishedSetup();
    virtual void SendValueToControl(const InputValue& value) { (void)value; }
    virtual void ChangeButtonState(bool enable);
    virtual void ChangeButtonState(ButtonGlobalState state, float timer) { (void)state, (void)timer; }
    virtual void LoadSettingData() {}

    // In the layout editor a press selects the control and a drag moves it.
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override { (void)e; }
    void OnDrag(engine::PointerEventData& e) override;

    // ---- layout editing
    void UpdatePosition(engine::Vector2 screenPosition);
    void UpdateSizeDeltas(float scale);
    void UpdateAlphaValues(float alpha);
    void UpdateAlphaValues(engine::Color colour, float alpha);
    void SaveAlphaValue(float alpha);
    void ResetToDefault();
    void FetchChildObjects();
    void UpDown(float pixels);
    void LeftRight(float pixels);
    void SetTransparancy(float alpha);

    // The parts a template must give this control (named by field) that it lacks.
    virtual void MissingParts(std::vector<const char*>& out) const { (void)out; }

    const char* typeName() const override { return "FixedHUDBase"; }

private:
    void ApplyAlpha(const engine::Color* colour, float alpha, bool rebuild);
};

// A control that is only a movable decoration.
class FixedHUDItem : public FixedHUDBase {
public:
    void OnDrag(engine::PointerEventData& e) override;
    const char* typeName() const override { return "FixedHUDItem"; }
};

// A button that turns touches into the pressed state of a named input control.
class FixedOnScreenButton : public FixedHUDBase {
public:
    FixedOnScreenButton();
    ~FixedOnScreenButton() override;

    engine::Ref<engine::Image> buttonIcon;
    engine::Ref<engine::GameObject> itemCountHolder;
    engine::Ref<engine::RichText> itemCountText;
    std::shared_ptr<engine::Sprite> cancelIcon;
    // In templates: the textures of the icon (shown when the icon image has no sprite) and of
    // cancelIcon (when unset).
    engine::AssetReference iconTexture;
    engine::AssetReference cancelIconTexture;
    engine::Ref<engine::RichText> cooldownCounterText;
    engine::Ref<engine::Image> coolDownImage;
    bool useStaticCooldown = false;
    float staticCooldownTime = 0;
    float holdInput = 0;
    bool toggleWhenClicked = false;
    bool canChangeColorOnDisable = true;
    PressEvent pressEvent;
    ReleaseEvent releaseEvent;
    bool forceDisabled = false;
    bool keepActive = false;
    bool toggled = true;
    bool delayCompleted = false;

    bool isPressed() const { return m_isPressed; }
    virtual void SetIsPressed(bool value);
    void ResetButton(bool invokeUpdate) override;
    void Toggle(bool toggle) override { toggled = toggle; }
    void ResetPointer() { m_isPressed = false; }
    void ChangeButtonColor(bool toggle) override;
    virtual void OnPressEventOfAnyButton(const std::vector<std::string>& names) { (void)names; }
    virtual void OnReleaseEventOfAnyButton(const std::vector<std::string>& names);
    virtual void OnLocalPlayerDied(const MatchPlayerPtr& victim);
    void ChangeButtonState(StreamObjectType category, bool enable);
    using FixedHUDBase::ChangeButtonState;
    void ChangeButtonState(bool enable) override;
    void ChangeButtonState(ButtonGlobalState state, float timer) override;
    void MissingParts(std::vector<const char*>& out) const override;
    void StartCooldown(float timer);
    void StartCooldown() { StartCooldown(staticCooldownTime); }
    bool cooldownRunning() const { return cooldownRunning_; }
    bool holdRunning() const { return holdRunning_; }

    void FinishedSetup() override;
    void SendValueToControl(const InputValue& value) override;
    void LoadSettingData() override;
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;

    void Awake() override;
    void Update() override;
    void OnDisable() override;
    const char* typeName() const override { return "FixedOnScreenButton"; }

protected:
    // The parts every button needs (MissingParts of a plain button).
    void ButtonMissingParts(std::vector<const char*>& out) const;
    // Writes a press value: a bool, or what an axis button makes of it.
    virtual InputValue PressValue(bool pressed) const { return pressed; }
    void RaisePress();
    void WriteBool(bool pressed) { SendValueToControl(PressValue(pressed)); }
    bool m_isPressed = false;

private:
    // The icon the template showed when it woke: the neutral state's icon of a button whose
    // layout item names none.
    std::shared_ptr<engine::Sprite> templateIcon_;
    void OnUpdateButton(StreamObjectType category, bool enable) { ChangeButtonState(category, enable); }
    void OnPlayerDied(MatchPlayerPtr victim, MatchPlayerPtr offender, std::string weapon, engine::Vector3 origin);
    void OnAnyPress(std::vector<std::string> names) { OnPressEventOfAnyButton(names); }
    void OnAnyRelease(std::vector<std::string> names) { OnReleaseEventOfAnyButton(names); }
    void StopCooldown();
    bool holdRunning_ = false;
    float holdElapsed_ = 0;
    bool cooldownRunning_ = false;
    float cooldownStart_ = 0;
    float cooldownRemaining_ = 0;
    bool subscribed_ = false;
};

class FixedOnScreenCounterButton : public FixedOnScreenButton {
public:
    void MissingParts(std::vector<const char*>& out) const override;
    const char* typeName() const override { return "FixedOnScreenCounterButton"; }
};
class StanceButton : public FixedOnScreenButton {
public:
    const char* typeName() const override { return "StanceButton"; }
};

// One key of a one-dimensional axis, latched until tapped again or another axis button is
// pressed (all axis buttons form one exclusive group).
class Fixed1DAxisButton : public FixedOnScreenButton {
public:
    Fixed1DAxisButton();
    ~Fixed1DAxisButton() override;
    engine::KeyCode keyCode = engine::KeyCode::None;
    bool newlyPressed = false;
    AxisButtonHasBeenPressed axisButtonHasBeenPressed;

    void ButtonHasBeenPressed();
    void FinishedSetup() override;
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
    const char* typeName() const override { return "Fixed1DAxisButton"; }

protected:
    InputValue PressValue(bool pressed) const override { return Axis1DUpdate(keyCode, pressed); }
};

// Pressed while a finger is over it.
class FixedOnHoverButton : public FixedOnScreenButton,
                           public engine::IPointerEnterHandler,
                           public engine::IPointerExitHandler {
public:
    bool isHovered = false;
    void OnPointerEnter(engine::PointerEventData& e) override;
    void OnPointerExit(engine::PointerEventData& e) override;
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
    void OnDisable() override;
    const char* typeName() const override { return "FixedOnHoverButton"; }
};

// A sprite of the whole texture at the address; none (after one logged error) when it cannot
// be loaded, none without an address.
std::shared_ptr<engine::Sprite> TextureSprite(const engine::AssetReference& texture);

// Builds the control template at the address under parent. Each on-screen control in it that
// lacks a part it needs is reported once per template and control type (one error naming both
// and the parts) and runs without that part. Nullptr (after one logged error) when the template
// cannot be loaded.
engine::GameObject* SpawnControlTemplate(const std::string& address, engine::Transform* parent);
// The same with a loaded template, reported under name.
engine::GameObject* SpawnControlTemplate(const engine::Prefab& prefab, const std::string& name,
                                         engine::Transform* parent);

}  // namespace touch
}  // namespace quelmark
