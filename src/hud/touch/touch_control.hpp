#pragma once
// The look pad and the buttons that also look while held.
//
// The pad follows one finger (the one whose press started the look; other fingers' presses,
// drags and releases are ignored), measures its movement since the last physics step, smooths
// it by its recent magnitude and writes one pointer-delta update to "LookAround" per physics
// step, from the input singleton's UpdateDeltaValue event (applied in the same step). The
// surfaces that can write the look input agree on its owner through ClaimTouchpad and
// UnClaimTouchpad.

#include <deque>
#include <string>

#include "core/developer_build.hpp"
#include "engine/curve.hpp"
#include "hud/touch/on_screen_button.hpp"

namespace quelmark {
namespace touch {
class FixedTouchControl;
}
class ClaimTouchpad : public EventManager<ClaimTouchpad, touch::FixedTouchControl*> {};
class UnClaimTouchpad : public EventManager<UnClaimTouchpad, touch::FixedTouchControl*> {};

namespace touch {

// The smoothing shared by the pad and the sticks that look.
struct LookSmoothing {
    engine::AnimationCurve smoothnessCurve;
    engine::AnimationCurve precisionScaleCurve;
    float maxMagnitudeForCurve = 10;
    int magnitudeHistorySize = 3;
    float touchscreenDeadZone = 0;
    // The last magnitudes (at most magnitudeHistorySize + 1 entries while one is added).
    std::deque<float> magnitudeHistory;
    // What the last Apply worked with (for the debug panel): the curve input, the precision
    // scale, the scaled delta and the smoothness curve's output (also the blend factor; 0.3 on
    // the dead-zone path).
    struct Trace {
        float curveInput = 0;
        float precisionScale = 0;
        engine::Vector2 scaledDelta{0, 0};
        float curveOutput = 0;
        float finalLerpFactor = 0;
    } trace;
    LookSmoothing();
    // The smoothed delta: at or below the dead zone, deadZoneResult; else scaled by the
    // precision curve and blended from `last` by the smoothness curve.
    engine::Vector2 Apply(engine::Vector2 raw, engine::Vector2 last, engine::Vector2 deadZoneResult);
};

// Reads "TOUCHTHRESHOLD" (absent or invalid: 0) and "ALLOWMAGSMOOTHING" (absent: true).
float LoadTouchThreshold();
bool LoadAllowSmoothing(bool logLines);

class FixedTouchControl : public FixedOnScreenButton {
public:
    static constexpr const char* kThresholdKey = "TOUCHTHRESHOLD";
    static constexpr const char* kSmoothingKey = "ALLOWMAGSMOOTHING";
    static constexpr const char* kFpsKey = "FPS";

    FixedTouchControl();
    ~FixedTouchControl() override;

    engine::Vector2 oldPointerPosition{0, 0};
    engine::Vector2 newPointerPosition{0, 0};
    std::string touchpadInputName = "LookAround";
    bool resetWhenLocalPlayerDied = false;
    ClaimTouchpad claimTouchpad;
    UnClaimTouchpad unClaimTouchpad;
    bool isTouchscreenPressed = false;
    int cachedPointerID = -1;
    LookSmoothing smoothing;
    engine::Vector2 cachedDelta{0, 0};
    engine::Vector2 lastRefinedDelta{0, 0};
    bool showDebugVisualization = true;
    bool showGizmos = true;
    bool showOnScreenDebug = true;
    float gizmoScale = 1;
    // With showDebugVisualization: the last step's values, the calls, and (with showTouchTrail)
    // the last maxTrailPoints positions, raw and smoothed deltas.
    struct DebugValues {
        engine::Vector2 touchPosition{0, 0};
        engine::Vector2 lastPosition{0, 0};
        engine::Vector2 rawDelta{0, 0};
        engine::Vector2 filteredDelta{0, 0};
        engine::Vector2 direction{0, 0};
        float magnitude = 0;
    } debug;
    bool showTouchTrail = true;
    int maxTrailPoints = 10;
    std::deque<engine::Vector2> touchPositionHistory, rawDeltaHistory, filteredDeltaHistory;
    int debugCallCount = 0;
    int64_t debugFrameCount = 0;
    int64_t debugLastDragFrame = 0;
    bool debugWasNoiseFiltered = false;
    int fps = 60;
    bool allowSmoothing = true;
    int64_t lastProcessedFrame = -1;
    int64_t lastDragFrame = -1;
    // The followed finger's last drag event (absent: no drag since the press).
    bool hasPointerEvent = false;
    engine::PointerEventData pointerEvent;

    void WriteValueFromTouchpad(engine::Vector2 delta);
    engine::Vector2 ApplyMagnitudeBasedSmoothing(engine::Vector2 rawDelta) {
        return smoothing.Apply(rawDelta, lastRefinedDelta, lastRefinedDelta * 0.7f);
    }
    void LoadSavedData();

    virtual void UpdateTouchpadState(bool pointerDown);
    virtual void DeltaUpdate();
    virtual void TouchpadClaimed(FixedTouchControl* control);
    virtual void TouchpadUnClaimed(FixedTouchControl* control) { (void)control; }

    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnLocalPlayerDied(const MatchPlayerPtr& victim) override;
    // The pad is a bare area; the buttons that look need what a button needs.
    void MissingParts(std::vector<const char*>& out) const override { (void)out; }
    void Start() override;
    void OnDisable() override;
#ifdef QM_DEVELOPER_BUILD
    // The "Touch Control Debug" panel, with showDebugVisualization and showOnScreenDebug.
    void OnDebugGUI() override;
#endif
    const char* typeName() const override { return "FixedTouchControl"; }

protected:
    void PadPress(engine::PointerEventData& e);
    bool PadRelease(engine::PointerEventData& e);
    void PadDisable();
    void PadDeath(const MatchPlayerPtr& victim);

private:
    void OnClaim(FixedTouchControl* c) { TouchpadClaimed(c); }
    void OnUnClaim(FixedTouchControl* c) { TouchpadUnClaimed(c); }
    void OnLoad() { LoadSavedData(); }
    void RecordDebugStep(engine::Vector2 raw, engine::Vector2 delta);
};

// A button that also looks while held, unless another surface owns the look input.
class FixedButtonUsingTouchpad : public FixedTouchControl {
public:
    bool isAnyTouchpadPressed = false;
    void UpdateTouchpadState(bool pointerDown) override;
    void TouchpadClaimed(FixedTouchControl* control) override;
    void TouchpadUnClaimed(FixedTouchControl* control) override;
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
    void OnLocalPlayerDied(const MatchPlayerPtr& victim) override;
    void MissingParts(std::vector<const char*>& out) const override { ButtonMissingParts(out); }
    void OnDisable() override;
    const char* typeName() const override { return "FixedButtonUsingTouchpad"; }
};

class FixedExecuteActionButton : public FixedButtonUsingTouchpad {
public:
    const char* typeName() const override { return "FixedExecuteActionButton"; }
};

}  // namespace touch
}  // namespace quelmark
