#include "hud/touch/touch_control.hpp"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "core/dynamic_settings.hpp"
#include "core/save_load_manager.hpp"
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
    nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        engine::Debug::LogWarning(std::string("The saved record '") + key + "' cannot be read; the default is used");
        return std::nullopt;
    }
    return j;
}

}  // namespace

LookSmoothing::LookSmoothing()
    : smoothnessCurve(FlatCurve({{0, 0.2f}, {3, 0.8f}, {10, 1}})),
      precisionScaleCurve(FlatCurve({{0, 0.3f}, {2, 0.6f}, {5, 1}})) {}

engine::Vector2 LookSmoothing::Apply(engine::Vector2 raw, engine::Vector2 last, engine::Vector2 deadZoneResult) {
    magnitudeHistory.push_back(raw.magnitude());
    while (int(magnitudeHistory.size()) > magnitudeHistorySize) magnitudeHistory.pop_front();
    float sum = 0;
    for (float m : magnitudeHistory) sum += m;
    const float avg = sum / float(magnitudeHistory.size());
    if (avg <= touchscreenDeadZone) return deadZoneResult;
    const float t = std::clamp(avg, 0.0f, maxMagnitudeForCurve);
    const float p = precisionScaleCurve.Evaluate(t);
    const engine::Vector2 scaled = raw * p;
    const float k = std::clamp(smoothnessCurve.Evaluate(scaled.magnitude()), 0.0f, 1.0f);
    return last + (scaled - last) * k;
}

float LoadTouchThreshold() {
    auto j = SavedRecord(FixedTouchControl::kThresholdKey);
    if (!j) return 0;
    auto it = j->find("thresholdValue");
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
        engine::Debug::LogWarning("The saved smoothing switch is not a bool; smoothing stays on");
    }
    if (logLines) engine::Debug::Log("no save in mag in touch control");
    return true;
}

// ---------------------------------------------------------------- FixedTouchControl

FixedTouchControl::FixedTouchControl() = default;

FixedTouchControl::~FixedTouchControl() {
    ClaimTouchpad::RemoveGlobalListener(ClaimTouchpad::Listener::Bind<&FixedTouchControl::OnClaim>(this));
    UnClaimTouchpad::RemoveGlobalListener(UnClaimTouchpad::Listener::Bind<&FixedTouchControl::OnUnClaim>(this));
    UpdateDeltaValue::RemoveGlobalListener(UpdateDeltaValue::Listener::Bind<&FixedTouchControl::DeltaUpdate>(this));
    GlobalTriggerLoadEvent::RemoveGlobalListener(GlobalTriggerLoadEvent::Listener::Bind<&FixedTouchControl::OnLoad>(this));
}

void FixedTouchControl::Start() {
    ClaimTouchpad::AddGlobalListener(ClaimTouchpad::Listener::Bind<&FixedTouchControl::OnClaim>(this));
    UnClaimTouchpad::AddGlobalListener(UnClaimTouchpad::Listener::Bind<&FixedTouchControl::OnUnClaim>(this));
    UpdateDeltaValue::AddGlobalListener(UpdateDeltaValue::Listener::Bind<&FixedTouchControl::DeltaUpdate>(this));
    GlobalTriggerLoadEvent::AddGlobalListener(GlobalTriggerLoadEvent::Listener::Bind<&FixedTouchControl::OnLoad>(this));
    LoadSavedData();
}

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

void FixedTouchControl::WriteValueFromTouchpad(engine::Vector2 delta) {
    GlobalInputManager::WriteInput(touchpadInputName, MouseDeltaUpdate(delta, cachedPointerID));
}

void FixedTouchControl::PadPress(engine::PointerEventData& e) {
    oldPointerPosition = newPointerPosition = e.position;
    cachedPointerID = e.pointerId;
    lastRefinedDelta = cachedDelta = {0, 0};
    smoothing.magnitudeHistory.clear();
    hasPointerEvent = false;
    UpdateTouchpadState(true);
}

bool FixedTouchControl::PadRelease(engine::PointerEventData& e) {
    // Only the followed finger ends the look; a second finger touching and leaving the pad
    // does not.
    if (cachedPointerID < 0 || e.pointerId != cachedPointerID) return false;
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

void FixedTouchControl::OnDrag(engine::PointerEventData& e) {
    if (!isTouchscreenPressed || e.pointerId != cachedPointerID) return;
    pointerEvent = e;
    hasPointerEvent = true;
    newPointerPosition = e.position;
    lastDragFrame = engine::Time::frameCount();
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
    WriteValueFromTouchpad({0, 0});
    unClaimTouchpad.Invoke(this);
}

void FixedTouchControl::DeltaUpdate() {
    const int64_t frame = engine::Time::frameCount();
    if (!hasPointerEvent || (lastProcessedFrame == frame && fps == 30)) return;
    lastProcessedFrame = frame;
    if (!isTouchscreenPressed) {
        cachedDelta = lastRefinedDelta = oldPointerPosition = {0, 0};
        return;
    }
    engine::Vector2 raw = newPointerPosition - oldPointerPosition;
    if (raw.sqrMagnitude() < 1e-10f && pointerEvent.IsPointerMoving()) raw = cachedDelta;
    const engine::Vector2 delta = allowSmoothing ? ApplyMagnitudeBasedSmoothing(raw) : raw;
    WriteValueFromTouchpad(delta);
    cachedDelta = raw;
    lastRefinedDelta = delta;
    oldPointerPosition = newPointerPosition;
}

void FixedTouchControl::TouchpadClaimed(FixedTouchControl* control) {
    if (control == this) return;
    if (isTouchscreenPressed) {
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
    if (GlobalInputManager::instance()) WriteValueFromTouchpad({0, 0});
}

void FixedTouchControl::OnDisable() { PadDisable(); }

// ---------------------------------------------------------------- FixedButtonUsingTouchpad

void FixedButtonUsingTouchpad::UpdateTouchpadState(bool pointerDown) {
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
    isAnyTouchpadPressed = true;
}

void FixedButtonUsingTouchpad::TouchpadUnClaimed(FixedTouchControl*) { isAnyTouchpadPressed = false; }

void FixedButtonUsingTouchpad::OnPointerDown(engine::PointerEventData& e) {
    if (!isTouchscreenPressed) PadPress(e);
    SetIsPressed(!(toggleWhenClicked && m_isPressed));
}

void FixedButtonUsingTouchpad::OnPointerUp(engine::PointerEventData& e) {
    PadRelease(e);
    if (!toggleWhenClicked) SetIsPressed(false);
}

void FixedButtonUsingTouchpad::OnLocalPlayerDied(const MatchPlayerPtr& victim) {
    PadDeath(victim);
    if (victim && victim->playerID == StormvaleNetwork::playfabId()) SetIsPressed(false);
}

void FixedButtonUsingTouchpad::OnDisable() {
    SetIsPressed(false);
    PadDisable();
}

}  // namespace quelmark::touch
