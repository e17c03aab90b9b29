#pragma once
// The projectile simulation as the match modes see it: one live simulation whose bullet
// tracking the practice range switches (the weapons derive the real one from it), and the
// impact effects a shot spawns, which the running game mode provides while it lives.

#include <cstdint>

#include "core/singleton.hpp"
#include "engine/math.hpp"

namespace quelmark {

// The net layer defines both (the hit records and the networked colliders).
enum class TypeOfHit : int32_t;
enum class ImpactMaterial : int32_t;

class SimulationHandler : public SingletonMonoBehaviour<SimulationHandler> {
public:
    static constexpr const char* kTypeName = "Quelmark.Weapons.SimulationHandler";
    // Projectiles are tracked and drawn (the practice range shows their paths).
    bool bulletTrackingEnabled = false;
    const char* typeName() const override { return "SimulationHandler"; }
};

// The impact effect of a shot at a surface: the running game mode registers itself while it
// lives (engine::GetService<IBulletImpactSpawner>()); without one no impact is shown.
class IBulletImpactSpawner {
public:
    virtual ~IBulletImpactSpawner() = default;
    virtual void SpawnBulletImpact(TypeOfHit type, engine::Vector3 hitPosition, engine::Vector3 normal,
                                   ImpactMaterial material, bool isBreakable) = 0;
};

}  // namespace quelmark
