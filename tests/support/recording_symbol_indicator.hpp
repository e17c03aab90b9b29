#pragma once
// A symbol indicator for tests of the layers below the match HUD: it keeps every pulse the
// HUD manager forwards to it, in order.

#include <vector>

#include "core/services/hud_services.hpp"
#include "engine/gameobject.hpp"

namespace quelmark {

class RecordingSymbolIndicator : public HudSymbolIndicator {
public:
    void ActivateIndicator(HudSymbolIndicatorType type) override { requests_.push_back(type); }
    // The pulses asked for since made or cleared, in order.
    const std::vector<HudSymbolIndicatorType>& requests() const { return requests_; }
    void Clear() { requests_.clear(); }
    // Made beside the HUD manager and set as its indicator.
    static RecordingSymbolIndicator* AttachTo(GameplayUIManager& hud) {
        auto* indicator = hud.gameObject().AddComponent<RecordingSymbolIndicator>();
        hud.hudSymbolIndicatorEntity = engine::Ref<HudSymbolIndicator>(indicator);
        return indicator;
    }
    const char* typeName() const override { return "RecordingSymbolIndicator"; }

private:
    std::vector<HudSymbolIndicatorType> requests_;
};

}  // namespace quelmark
