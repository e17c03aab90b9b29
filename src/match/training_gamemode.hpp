#pragma once
// TrainingGamemode: the practice range. No rounds: the player picks a loadout when the game
// phase starts and respawns; each spawn fades in. Leaving the range switches the projectile
// simulation's bullet tracking off.

#include <memory>

#include "match/game_mode.hpp"

namespace quelmark::match {

class TrainingGamemode : public GameMode {
public:
    bool HandleSpectating() override;
    void SelectionResultReceived(std::shared_ptr<SelectionResult> result) override;
    void OnGamePhase() override;
    void OnDestroy() override;
    const char* typeName() const override { return "TrainingGamemode"; }
};

}  // namespace quelmark::match
