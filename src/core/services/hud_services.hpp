#pragma once
// What the player character asks of the in-match HUD until it lands: the symbol pulses,
// recorded in order (tests read them).

#include <cstdint>
#include <vector>

namespace quelmark {

enum class HudSymbolIndicatorType : int32_t {
    NoAmmo = 0,
    CannotVault = 1,
    CannotStand = 2,
    CannotCrouch = 3,
    CannotProne = 4,
};

class GameplayUIManager {
public:
    // Flashes the HUD symbol; recorded.
    static void PulseIndicator(HudSymbolIndicatorType type);
    static const std::vector<HudSymbolIndicatorType>& pulses();
    static void Reset();
};

}  // namespace quelmark
