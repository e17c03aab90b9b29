#include "core/services/hud_services.hpp"

namespace quelmark {

namespace {
std::vector<HudSymbolIndicatorType>& Pulses() {
    static std::vector<HudSymbolIndicatorType> list;
    return list;
}
}  // namespace

void GameplayUIManager::PulseIndicator(HudSymbolIndicatorType type) { Pulses().push_back(type); }
const std::vector<HudSymbolIndicatorType>& GameplayUIManager::pulses() { return Pulses(); }
void GameplayUIManager::Reset() { Pulses().clear(); }

}  // namespace quelmark
