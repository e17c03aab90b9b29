#pragma once
// The HUD's refusal symbols: a request pulses the symbol of its kind (its icon, and the cross
// over it when there is one) once, alpha |sin(t / pulseLength * pulseSpeed * pi)| over
// pulseLength seconds, then both are transparent again. While a pulse runs every other
// request is dropped, whatever its kind; a kind without a symbol is ignored. The frame work
// allocates nothing.

#include <map>

#include "core/services/hud_services.hpp"
#include "engine/object.hpp"
#include "engine/routine.hpp"
#include "engine/ui.hpp"

namespace quelmark::hud {

// A symbol: its icon and an optional cross drawn over it.
struct HudImageIndicator {
    engine::Ref<engine::Image> icon;
    engine::Ref<engine::Image> xImage;
};

class HudSymbolIndicatorEntity : public HudSymbolIndicator {
public:
    float pulseLength = 1;
    float pulseSpeed = 1;
    std::map<HudSymbolIndicatorType, HudImageIndicator> hudImageIndicators;

    // Starts the pulse of the kind's symbol when the map holds it and no pulse runs.
    void ActivateIndicator(HudSymbolIndicatorType type) override;
    // The pulse routine.
    engine::Routine PulseIndicator(HudImageIndicator indicator);
    bool pulsing() const { return pulsing_; }

    void OnDisable() override;
    const char* typeName() const override { return "HudSymbolIndicatorEntity"; }

private:
    static void SetAlpha(const HudImageIndicator& indicator, float alpha);
    engine::RoutineHandle pulse_;
    bool pulsing_ = false;
    HudImageIndicator current_;
};

}  // namespace quelmark::hud
