/*
 * Runs a symbol's pulse as a frame-by-frame routine and registers the types behind it.
 * ActivateIndicator looks the symbol up and sets pulsing_, PulseIndicator drives the alpha, and
 * pulsing_ is cleared by the routine's end or by OnDisable.
 */
#include "hud/screens/hud_symbol_indicator.hpp"

#include <cmath>
#include <numbers>

#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "hud/screens/hud_screen_types.hpp"

namespace quelmark::hud {

void HudSymbolIndicatorEntity::ActivateIndicator(HudSymbolIndicatorType type) {
    if (pulsing_) return;
    auto it = hudImageIndicators.find(type);
    if (it == hudImageIndicators.end()) return;
    // Checked before pulsing_ is set: a flag raised with no routine behind it would turn away
    // later requests until OnDisable ran.
    if (!gameObject().activeInHierarchy()) return;
    pulsing_ = true;
    // Kept for OnDisable, which cannot reach the copy that the routine works on.
    current_ = it->second;
    pulse_ = StartRoutine(PulseIndicator(it->second));
}

void HudSymbolIndicatorEntity::SetAlpha(const HudImageIndicator& indicator, float alpha) {
    for (engine::Image* image : {indicator.icon.get(), indicator.xImage.get()}) {
        if (!image) continue;
        image->color.a = alpha;
        image->SetAllDirty();
    }
}

engine::Routine HudSymbolIndicatorEntity::PulseIndicator(HudImageIndicator indicator) {
    float t = 0;
    while (t < pulseLength) {
        // Time moves before the alpha is set, so the last step may pass the end: with pulseLength
        // 1, t goes from 0.99 to 1.01 and is still drawn.
        t += engine::Time::deltaTime();
        const float length = pulseLength > 0 ? pulseLength : 1.0f;
        SetAlpha(indicator, std::fabs(std::sin(t / length * pulseSpeed * std::numbers::pi_v<float>)));
        co_await engine::NextFrame{};
    }
    // The wave need not end at zero: at pulseSpeed 0.5 the last alpha is near sin(pi / 2) = 1.
    SetAlpha(indicator, 0);
    pulsing_ = false;
}

// A pulse stopped with its object ends transparent, and the indicator is idle again.
void HudSymbolIndicatorEntity::OnDisable() {
    HudSymbolIndicator::OnDisable();
    if (pulsing_) SetAlpha(current_, 0);
    pulsing_ = false;
}

}  // namespace quelmark::hud

using QmHudImageIndicator = quelmark::hud::HudImageIndicator;
QM_REFLECT(QmHudImageIndicator) {
    using R = quelmark::hud::HudImageIndicator;
    engine::reflect::Type<R>("HudImageIndicator").Field("icon", &R::icon).Field("xImage", &R::xImage);
}
using QmHudSymbolIndicatorEntity = quelmark::hud::HudSymbolIndicatorEntity;
QM_REFLECT(QmHudSymbolIndicatorEntity) {
    using E = quelmark::hud::HudSymbolIndicatorEntity;
    engine::reflect::Type<E>("HudSymbolIndicatorEntity")
        .Base<quelmark::HudSymbolIndicator>()
        .Field("pulseLength", &E::pulseLength)
        .Field("pulseSpeed", &E::pulseSpeed)
        .Field("hudImageIndicators", &E::hudImageIndicators);
}

namespace quelmark::hud {
void RegisterSymbolIndicatorTypes() {
    QmReflect_QmHudImageIndicator();
    QmReflect_QmHudSymbolIndicatorEntity();
}
}  // namespace quelmark::hud
