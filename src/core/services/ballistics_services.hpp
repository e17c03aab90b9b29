#pragma once
// The projectile simulation in the least form the match modes use until the weapons land:
// one live simulation whose bullet tracking the practice range switches.

#include "core/singleton.hpp"

namespace quelmark {

class SimulationHandler : public SingletonMonoBehaviour<SimulationHandler> {
public:
    static constexpr const char* kTypeName = "Quelmark.Weapons.SimulationHandler";
    // Projectiles are tracked and drawn (the practice range shows their paths).
    bool bulletTrackingEnabled = false;
    const char* typeName() const override { return "SimulationHandler"; }
};

}  // namespace quelmark
