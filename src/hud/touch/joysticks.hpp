#pragma once
// The three on-screen sticks: the move stick (2D deflection, and the run button at the
// forward rim), the fire stick (fires and aims while held, looks like the pad) and the aim
// stick (aims or zooms while held, optionally looks). The fire and aim sticks give way to the
// look surfaces (ClaimTouchpad) and hear OnZoomEvent, by which a weapon announces it came up
// aimed. Each stick follows the finger that pressed it; other fingers are ignored.

#include <string>

#include "hud/touch/touch_control.hpp"

namespace quelmark {

class OnZoomEvent : public EventManager<OnZoomEvent, bool> {};

namespace touch {

class CustomJoystick : public FixedOnScreenButton {
public:
    engine::Vector2 m_StartPos{0, 0};
    engine::Vector2 m_PointerDownPos{0, 0};
    engine::Vector2 newPos{0, 0};
    bool hasPointerDownEvent = false;
    engine::PointerEventData cachedPointerDownEventData;
    float movementRange = 100;
    float forwardValueRequiredToEnableRunButton = 0.8f;
    float deadzoneRadius = 0.1f;
    engine::Ref<FixedOnScreenButton> runButton;
    engine::Ref<engine::RectTransform> stick;
    engine::Vector2 offset{0, 0};
    bool isDragging = false;
    bool isJoystickPressed = false;
    int cachedPointerID = -1;

    // The local player's controllable in use is an operator.
    static bool isOperator();
    bool IsAbleToSprint(engine::Vector2 p, bool withMaxY) const;

    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnLocalPlayerDied(const MatchPlayerPtr& victim) override;
    void MissingParts(std::vector<const char*>& out) const override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    const char* typeName() const override { return "CustomJoystick"; }

private:
    void DragStep(const engine::PointerEventData& e);
    void Rest();
};

// What the fire and aim sticks share: the knob, the look by the finger and the claims.
class LookingJoystick : public FixedOnScreenButton {
public:
    LookingJoystick();
    ~LookingJoystick() override;
    engine::Vector2 m_StartPos{0, 0};
    std::string inputADS = "Ads";
    float movementRange = 100;
    engine::Ref<engine::GameObject> canDragImage;
    engine::Ref<engine::RectTransform> stick;
    LookSmoothing smoothing;
    engine::Vector2 oldPointerPosition{0, 0}, newPointerPosition{0, 0};
    engine::Vector2 cachedDelta{0, 0}, lastRefinedDelta{0, 0};
    bool hasPointerEvent = false;
    engine::PointerEventData pointerEvent;
    bool isDragging = false;
    bool isJoystickPressed = false;
    bool didDrag = false;
    bool zoomToggled = false;
    bool allowSmoothing = true;
    int cachedPointerID = -1;
    OnZoomEvent zoomEvent;
    bool isTouchscreenPressed = false;
    bool isOverrided = false;

    void WriteValueFromTouchpad(engine::Vector2 delta);
    engine::Vector2 ApplyMagnitudeBasedSmoothing(engine::Vector2 raw) { return smoothing.Apply(raw, lastRefinedDelta, {0, 0}); }
    void UpdateTouchpadState(bool pointerDown);
    void DeltaUpdate();
    virtual void TouchpadClaimed(FixedTouchControl* control) { (void)control, isOverrided = true; }
    virtual void TouchpadUnClaimed(FixedTouchControl* control) { (void)control, isOverrided = false; }
    virtual void ForeignZoomEvent(bool completeADS) = 0;
    void ResetButton(bool invokeUpdate) override;
    void MissingParts(std::vector<const char*>& out) const override;
    void Start() override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnLocalPlayerDied(const MatchPlayerPtr& victim) override;

protected:
    // The aim stick looks only with its drag setting on.
    virtual bool looks() const { return true; }
    void ShowDragImage(bool show) {
        if (canDragImage) canDragImage->SetActive(show);
    }
    void KnobBack() {
        if (stick) stick->SetAnchoredPosition(m_StartPos);
    }
    void BeginFollow(engine::PointerEventData& e);

private:
    void OnClaim(FixedTouchControl* c) { TouchpadClaimed(c); }
    void OnUnClaim(FixedTouchControl* c) { TouchpadUnClaimed(c); }
    void OnZoom(bool complete) { ForeignZoomEvent(complete); }
};

class CustomJoystickWithInput : public LookingJoystick {
public:
    static constexpr const char* kAdsFireKey = "AdsFire";
    std::string inputShoot = "Shoot";

    void SendValueToShootADSControl(const InputValue& value);
    void ForeignZoomEvent(bool completeADS) override;
    void ManuallyActivateADS();
    void LoadSettingData() override;
    void OnReleaseEventOfAnyButton(const std::vector<std::string>& names) override;
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
    void OnDisable() override;
    const char* typeName() const override { return "CustomJoystickWithInput"; }
};

class CustomJoystickWithZoom : public LookingJoystick {
public:
    bool enableDragging = false;

    void SendValueToADSControl(const InputValue& value);
    void ForeignZoomEvent(bool completeADS) override;
    void LoadSettingData() override;
    void OnReleaseEventOfAnyButton(const std::vector<std::string>& names) override;
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnDisable() override;
    const char* typeName() const override { return "CustomJoystickWithZoom"; }

protected:
    bool looks() const override { return enableDragging; }
};

}  // namespace touch
}  // namespace quelmark
