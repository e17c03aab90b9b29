/*
 * Turns one finger's drags into smoothed look deltas, in two halves that meet in stored state. The
 * pointer handlers record positions, the finger's id and that a drag has arrived; DeltaUpdate
 * later takes the difference of the positions, smooths it and writes it to the named input.
 * LoadSavedData supplies the dead zone, smoothing switch and frame rate, at Start and again on the
 * global load event. A surface that takes the look claims it, and a pad that was looking then lets
 * go. FixedButtonUsingTouchpad adds a pressed state that can be on without owning the look.
 */
#include "hud/touch/touch_control.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <nlohmann/json.hpp>

#include "core/dynamic_settings.hpp"
#include "core/save_load_manager.hpp"
#include "engine/debug_gui.hpp"
#include "engine/log.hpp"
#include "engine/time.hpp"
#include "hud/input/global_input_manager.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark::touch {

namespace {

engine::AnimationCurve FlatCurve(std::initializer_list<std::pair<float, float>> keys) {
    std::vector<engine::Keyframe> k;
    for (auto [t, v] : keys) k.push_back({t, v, 0, 0});
    return engine::AnimationCurve(std::move(k));
}

// The saved record of the key as JSON, or nothing when absent ("{}" and empty count as absent)
// or unreadable (one warning).
std::optional<nlohmann::json> SavedRecord(const char* key) {
    std::optional<std::string> text = SaveLoadManager::LoadStatic(key);
    if (!SaveLoadManager::IsPresent(text)) return std::nullopt;
    // With exceptions switched off, bad text gives a discarded value instead of a throw. Valid
    // JSON that is not an object, such as a bare 5, takes the same warning path, so callers can
    // look up their field by name.
    nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        engine::Debug::LogWarning(std::string("The saved record '") + key + "' cannot be read; the default is used");
        return std::nullopt;
    }
    return j;
}

}  // namespace

// The smoothness value is a blend factor, so a higher one means less smoothing: small deltas move
// about 0.2 of the way to the new value, those of 10 reach it at once. The precision curve shrinks
// slow movement to as little as 0.3 and leaves an average of 5 at full size.
LookSmoothing::LookSmoothing()
    : smoothnessCurve(FlatCurve({{0, 0.2f}, {3, 0.8f}, {10, 1}})),
      precisionScaleCurve(FlatCurve({{0, 0.3f}, {2, 0.6f}, {5, 1}})) {}

// The average of the recent magnitudes picks the precision scale, and the scaled delta's own
// magnitude picks the blend. With a history of 7, 5, 3 and raw (3, 0), the average 5 gives scale
// 1, the scaled length 3 gives 0.8, and from last (1, 0) the result is 1 + 2 * 0.8 = (2.6, 0).
engine::Vector2 LookSmoothing::Apply(engine::Vector2 raw, engine::Vector2 last, engine::Vector2 deadZoneResult) {
    // The new magnitude is added before trimming, so it counts in the average.
    // magnitudeHistorySize has to be 1 or more, or nothing would be left to divide by.
    magnitudeHistory.push_back(raw.magnitude());
    while (int(magnitudeHistory.size()) > magnitudeHistorySize) magnitudeHistory.pop_front();
    float sum = 0;
    for (float m : magnitudeHistory) sum += m;
    const float avg = sum / float(magnitudeHistory.size());
    // The unclamped average is tested, not the newest delta, so one still step does not end a
    // movement. With a dead zone of 0 this branch needs the whole history to be zero; the pad then
    // gets 0.7 of its last delta and glides out: 1, 0.7, 0.49.
    if (avg <= touchscreenDeadZone) {
        trace = Trace{0, 0, {0, 0}, 0, 0.3f};
        return deadZoneResult;
    }
    const float t = std::clamp(avg, 0.0f, maxMagnitudeForCurve);
    const float p = precisionScaleCurve.Evaluate(t);
    const engine::Vector2 scaled = raw * p;
    const float s = smoothnessCurve.Evaluate(scaled.magnitude());
    trace = Trace{t, p, scaled, s, s};
    // The curves are public and may be replaced, so the factor is held to 0..1 to keep the result
    // between last and scaled. The trace keeps the unclamped value.
    const float k = std::clamp(s, 0.0f, 1.0f);
    return last + (scaled - last) * k;
}

float LoadTouchThreshold() {
    auto j = SavedRecord(FixedTouchControl::kThresholdKey);
    if (!j) return 0;
    auto it = j->find("thresholdValue");
    // The type is tested before the value is read, since get<float> throws on a string.
    if (it == j->end() || !it->is_number() || it->get<float>() < 0) {
        engine::Debug::LogWarning("The saved touch threshold is not a number of 0 or more; 0 is used");
        return 0;
    }
    return it->get<float>();
}

bool LoadAllowSmoothing(bool logLines) {
    auto j = SavedRecord(FixedTouchControl::kSmoothingKey);
    if (j) {
        auto it = j->find("savedData");
        if (it != j->end() && it->is_boolean()) {
            if (logLines) engine::Debug::Log("found save for mag in touch control");
            return it->get<bool>();
        }
        // Reached when the record exists but the field is missing or not a bool. It falls through
        // to the default, so logLines silences the two plain log lines but not this warning.
        engine::Debug::LogWarning("The saved smoothing switch is not a bool; smoothing stays on");
    }
    if (logLines) engine::Debug::Log("no save in mag in touch control");
    return true;
}

// ---------------------------------------------------------------- FixedTouchControl

FixedTouchControl::FixedTouchControl() = default;

// The listeners are bound to this object and OnDisable leaves them in place, so they must be
// removed here, with the same four pairs that Start added.
FixedTouchControl::~FixedTouchControl() {
    ClaimTouchpad::RemoveGlobalListener(ClaimTouchpad::Listener::Bind<&FixedTouchControl::OnClaim>(this));
    UnClaimTouchpad::RemoveGlobalListener(UnClaimTouchpad::Listener::Bind<&FixedTouchControl::OnUnClaim>(this));
    UpdateDeltaValue::RemoveGlobalListener(UpdateDeltaValue::Listener::Bind<&FixedTouchControl::DeltaUpdate>(this));
    GlobalTriggerLoadEvent::RemoveGlobalListener(GlobalTriggerLoadEvent::Listener::Bind<&FixedTouchControl::OnLoad>(this));
}

// OnClaim and OnUnClaim forward to virtual methods, so a derived button registered through these
// same bindings still runs its own overrides.
void FixedTouchControl::Start() {
    ClaimTouchpad::AddGlobalListener(ClaimTouchpad::Listener::Bind<&FixedTouchControl::OnClaim>(this));
    UnClaimTouchpad::AddGlobalListener(UnClaimTouchpad::Listener::Bind<&FixedTouchControl::OnUnClaim>(this));
    UpdateDeltaValue::AddGlobalListener(UpdateDeltaValue::Listener::Bind<&FixedTouchControl::DeltaUpdate>(this));
    GlobalTriggerLoadEvent::AddGlobalListener(GlobalTriggerLoadEvent::Listener::Bind<&FixedTouchControl::OnLoad>(this));
    LoadSavedData();
}

// Runs again on each load event. An absent threshold or smoothing record puts the default back,
// while an absent or bad frame rate leaves fps as it was.
void FixedTouchControl::LoadSavedData() {
    engine::Debug::Log("loading in touch control");
    smoothing.touchscreenDeadZone = LoadTouchThreshold();
    if (auto j = SavedRecord(kFpsKey)) {
        auto it = j->find("fpsSaved");
        int value = 0;
        bool ok = false;
        if (it != j->end() && it->is_string()) {
            const std::string& s = it->get_ref<const std::string&>();
            char* end = nullptr;
            long v = std::strtol(s.c_str(), &end, 10);
            // The whole string must be a number from 1 to 999: "60" passes, while "60x" stops at
            // the x and "1000" is out of range. The cast below may hold a useless value, but it is
            // used only when ok is true.
            ok = !s.empty() && end && *end == '\0' && v > 0 && v < 1000;
            value = int(v);
        } else if (it != j->end() && it->is_number_integer()) {
            value = it->get<int>();
            ok = value > 0 && value < 1000;
        }
        if (ok)
            fps = value;
        else
            engine::Debug::LogWarning("The saved frame rate is not a number; the frame rate setting stays as it is");
    }
    allowSmoothing = LoadAllowSmoothing(true);
}

// Sends whatever id cachedPointerID holds at the time. UpdateTouchpadState, TouchpadClaimed and
// PadDisable clear the id first, so their closing zero delta goes out with -1.
void FixedTouchControl::WriteValueFromTouchpad(engine::Vector2 delta) {
    GlobalInputManager::WriteInput(touchpadInputName, MouseDeltaUpdate(delta, cachedPointerID));
}

void FixedTouchControl::PadPress(engine::PointerEventData& e) {
    // Both positions start at the touch point, so the first delta is measured from there and the
    // view does not jump by the distance from the previous touch.
    oldPointerPosition = newPointerPosition = e.position;
    cachedPointerID = e.pointerId;
    lastRefinedDelta = cachedDelta = {0, 0};
    smoothing.magnitudeHistory.clear();
    // DeltaUpdate does nothing until a drag sets this again, so a press without movement writes no
    // delta.
    hasPointerEvent = false;
    UpdateTouchpadState(true);
}

bool FixedTouchControl::PadRelease(engine::PointerEventData& e) {
    // Only the followed finger ends the look; a second finger touching and leaving the pad
    // does not.
    if (cachedPointerID < 0 || e.pointerId != cachedPointerID) return false;
    // Cleared here as well as in the base UpdateTouchpadState, because the button's override does
    // not touch the id.
    cachedPointerID = -1;
    hasPointerEvent = false;
    oldPointerPosition = {0, 0};
    UpdateTouchpadState(false);
    return true;
}

void FixedTouchControl::OnPointerDown(engine::PointerEventData& e) {
    if (isTouchscreenPressed) return;
    PadPress(e);
}

void FixedTouchControl::OnPointerUp(engine::PointerEventData& e) { PadRelease(e); }

// Stores the position without writing input. Drags that arrive between two steps merge: from 0 to
// 3 and then 7 gives one delta of 7.
void FixedTouchControl::OnDrag(engine::PointerEventData& e) {
    if (!isTouchscreenPressed || e.pointerId != cachedPointerID) return;
    pointerEvent = e;
    hasPointerEvent = true;
    newPointerPosition = e.position;
    lastDragFrame = engine::Time::frameCount();
    if (showDebugVisualization) debugLastDragFrame = lastDragFrame;
    if (showDebugVisualization)
        engine::Debug::Log("[TouchDebug] OnDrag called: (" + std::to_string(e.position.x) + ", " +
                           std::to_string(e.position.y) + "), Frame: " + std::to_string(lastDragFrame));
}

void FixedTouchControl::UpdateTouchpadState(bool pointerDown) {
    if (pointerDown) {
        isTouchscreenPressed = true;
        claimTouchpad.Invoke(this);
        return;
    }
    isTouchscreenPressed = false;
    cachedPointerID = -1;
    lastRefinedDelta = cachedDelta = {0, 0};
    smoothing.magnitudeHistory.clear();
    // A last zero delta closes the look before the release is announced to the other surfaces.
    WriteValueFromTouchpad({0, 0});
    unClaimTouchpad.Invoke(this);
}

void FixedTouchControl::DeltaUpdate() {
    const int64_t frame = engine::Time::frameCount();
    // Several steps can fall in one frame. At an fps setting of 30 the later ones are skipped; at
    // other settings they go on and meet the unchanged position handled below.
    if (!hasPointerEvent || (lastProcessedFrame == frame && fps == 30)) return;
    lastProcessedFrame = frame;
    // Reached when the look was taken away by a claim or a death, which leave hasPointerEvent set.
    // Old deltas are wiped so they cannot enter a later blend.
    if (!isTouchscreenPressed) {
        cachedDelta = lastRefinedDelta = oldPointerPosition = {0, 0};
        if (showDebugVisualization) debug = DebugValues{};
        return;
    }
    engine::Vector2 raw = newPointerPosition - oldPointerPosition;
    // No new position since the last step, but the stored event still reports movement: the
    // previous raw delta is repeated. After a step of 4 pixels, a second step in the same frame
    // also gets 4 instead of a zero that would make the look stutter.
    if (raw.sqrMagnitude() < 1e-10f && pointerEvent.IsPointerMoving()) raw = cachedDelta;
    const engine::Vector2 delta = allowSmoothing ? ApplyMagnitudeBasedSmoothing(raw) : raw;
    if (showDebugVisualization) RecordDebugStep(raw, delta);
    WriteValueFromTouchpad(delta);
    // These three are updated last: smoothing blends from the previous lastRefinedDelta, and the
    // debug step records the previous oldPointerPosition.
    cachedDelta = raw;
    lastRefinedDelta = delta;
    oldPointerPosition = newPointerPosition;
}

void FixedTouchControl::RecordDebugStep(engine::Vector2 raw, engine::Vector2 delta) {
    debug.touchPosition = newPointerPosition;
    debug.lastPosition = oldPointerPosition;
    debug.rawDelta = raw;
    debug.filteredDelta = delta;
    debug.magnitude = delta.magnitude();
    // Below this length the direction is reported as zero, which avoids dividing by zero for a
    // still finger.
    debug.direction = debug.magnitude < 0.00001f ? engine::Vector2{0, 0} : delta * (1.0f / debug.magnitude);
    ++debugCallCount;
    debugFrameCount = engine::Time::frameCount();
    if (!showTouchTrail) return;
    auto push = [this](std::deque<engine::Vector2>& history, engine::Vector2 v) {
        history.push_back(v);
        while (int(history.size()) > maxTrailPoints) history.pop_front();
    };
    push(touchPositionHistory, newPointerPosition);
    push(rawDeltaHistory, raw);
    push(filteredDeltaHistory, delta);
}

#ifdef QM_DEVELOPER_BUILD
namespace {
std::string V(engine::Vector2 v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%.*f, %.*f)", decimals, double(v.x), decimals, double(v.y));
    return buf;
}
std::string F(float f, int decimals) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, double(f));
    return buf;
}
const char* B(bool b) { return b ? "True" : "False"; }
}  // namespace

void FixedTouchControl::OnDebugGUI() {
    if (!showDebugVisualization || !showOnScreenDebug) return;
    engine::DebugGui::Box({5, 5, 600, 340}, "Touch Control Debug");
    float y = 10;
    auto line = [&y](const std::string& text) {
        engine::DebugGui::Label({15, y, 580, 18}, text, 12);
        y += 18;
    };
    line(std::string("Touch Active: ") + B(isTouchscreenPressed));
    line("DeltaUpdate Calls: " + std::to_string(debugCallCount) + " | Current Frame: " +
         std::to_string(engine::Time::frameCount()) + " | Last Drag Frame: " + std::to_string(debugLastDragFrame));
    if (!isTouchscreenPressed) {
        line("Touch not active - touch the screen to see debug info");
        return;
    }
    // The trace comes from the last Apply, so with smoothing off these lines keep older values
    // while the delta lines stay current.
    const LookSmoothing::Trace& t = smoothing.trace;
    const engine::Vector2 effect = debug.rawDelta - debug.filteredDelta;
    line("Touch Position: " + V(debug.touchPosition, 1));
    line("Last Position: " + V(debug.lastPosition, 1));
    line(std::string("Positions Identical: ") + B((debug.touchPosition - debug.lastPosition).sqrMagnitude() < 1e-10f));
    line("Raw Delta: " + V(debug.rawDelta, 3) + " (Mag: " + F(debug.rawDelta.magnitude(), 3) + ")");
    line("Filtered Delta: " + V(debug.filteredDelta, 3) + " (Mag: " + F(debug.magnitude, 3) + ")");
    line("Smoothing Effect: " + V(effect, 3) + " (Mag: " + F(effect.magnitude(), 3) + ")");
    line(std::string("Noise Filtered: ") + B(debugWasNoiseFiltered));
    line("Direction: " + V(debug.direction, 3));
    line("Max Curve Magnitude: " + F(smoothing.maxMagnitudeForCurve, 1) + " | Curve Input: " + F(t.curveInput, 2) +
         " | Curve Output: " + F(t.curveOutput, 3));
    line("Precision Scale: " + F(t.precisionScale, 3) + " | Scaled Delta: " + V(t.scaledDelta, 2) +
         " (Mag: " + F(t.scaledDelta.magnitude(), 2) + ")");
    line("Final Lerp Factor: " + F(t.finalLerpFactor, 3) + " | Original Magnitude: " + F(debug.rawDelta.magnitude(), 2));
    const engine::Vector2 r = debug.rawDelta;
    // The floor of 0.001 keeps a purely horizontal move finite: (3, 0) shows 3000.00.
    line("X vs Y Ratio: " + F(std::fabs(r.x) / std::max(std::fabs(r.y), 0.001f), 2) + " | X: " + F(r.x, 3) +
         " Y: " + F(r.y, 3));
}
#endif

void FixedTouchControl::TouchpadClaimed(FixedTouchControl* control) {
    // The claim is global and comes back to the surface that made it, which must keep its own
    // look.
    if (control == this) return;
    if (isTouchscreenPressed) {
        // Forgetting the finger makes its later release a no-op in PadRelease, so this pad cannot
        // unclaim the look from its new owner.
        cachedPointerID = -1;
        WriteValueFromTouchpad({0, 0});
    }
    isTouchscreenPressed = false;
}

void FixedTouchControl::PadDeath(const MatchPlayerPtr& victim) {
    if (!resetWhenLocalPlayerDied || !victim || victim->playerID != StormvaleNetwork::playfabId()) return;
    isTouchscreenPressed = false;
    WriteValueFromTouchpad({0, 0});
}

void FixedTouchControl::OnLocalPlayerDied(const MatchPlayerPtr& victim) { PadDeath(victim); }

void FixedTouchControl::PadDisable() {
    cachedPointerID = -1;
    isTouchscreenPressed = false;
    unClaimTouchpad.Invoke(this);
    // Disabling can happen when the input singleton no longer exists, so the zero is written only
    // if it does.
    if (GlobalInputManager::instance()) WriteValueFromTouchpad({0, 0});
}

void FixedTouchControl::OnDisable() { PadDisable(); }

// ---------------------------------------------------------------- FixedButtonUsingTouchpad

void FixedButtonUsingTouchpad::UpdateTouchpadState(bool pointerDown) {
    // A press while the look is owned elsewhere changes nothing here, and the control acts as a
    // plain button. A release writes and unclaims only if this button had the look.
    if (pointerDown && !isAnyTouchpadPressed) {
        claimTouchpad.Invoke(this);
        isTouchscreenPressed = true;
    } else if (isTouchscreenPressed) {
        WriteValueFromTouchpad({0, 0});
        isTouchscreenPressed = false;
        unClaimTouchpad.Invoke(this);
    }
}

void FixedButtonUsingTouchpad::TouchpadClaimed(FixedTouchControl* control) {
    FixedTouchControl::TouchpadClaimed(control);
    // Set for the button's own claim too, since the event does not skip its sender.
    isAnyTouchpadPressed = true;
}

void FixedButtonUsingTouchpad::TouchpadUnClaimed(FixedTouchControl*) { isAnyTouchpadPressed = false; }

void FixedButtonUsingTouchpad::OnPointerDown(engine::PointerEventData& e) {
    // The guard matters: a second finger's press would reach the else branch of
    // UpdateTouchpadState and end the look.
    if (!isTouchscreenPressed) PadPress(e);
    // With toggleWhenClicked, a press on a pressed button turns it off; in the other three
    // combinations it turns on.
    SetIsPressed(!(toggleWhenClicked && m_isPressed));
}

void FixedButtonUsingTouchpad::OnPointerUp(engine::PointerEventData& e) {
    PadRelease(e);
    if (!toggleWhenClicked) SetIsPressed(false);
}

void FixedButtonUsingTouchpad::OnLocalPlayerDied(const MatchPlayerPtr& victim) {
    PadDeath(victim);
    // The pressed state is dropped on the local player's death even when resetWhenLocalPlayerDied
    // is false; that flag governs the look alone.
    if (victim && victim->playerID == StormvaleNetwork::playfabId()) SetIsPressed(false);
}

void FixedButtonUsingTouchpad::OnDisable() {
    SetIsPressed(false);
    PadDisable();
}

}  // namespace quelmark::touch
