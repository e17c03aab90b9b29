#pragma once
// The debris bursts of broken surfaces: the scene's debris manager (presentation/effects)
// implements IDebrisSpawner and registers it while it is enabled
// (engine::GetService<IDebrisSpawner>()).

#include <vector>

#include "core/debris_material.hpp"
#include "engine/math.hpp"
#include "engine/services.hpp"
#include "engine/transform.hpp"

namespace quelmark {

class IDebrisSpawner {
public:
    virtual ~IDebrisSpawner() = default;
    // Bursts debris pieces of the material at the positions, thrown from destructionPosition.
    virtual void SpawnParticles(DebrisMaterial debrisMat, const std::vector<engine::Vector3>& debrisPositions,
                                engine::Vector3 destructionPosition, engine::Transform* destTransform, bool explosion,
                                bool allowSound) = 0;
};

// The debris spawn every break calls: with no debris manager the error
// "(DebrisManager - SpawnParticles) DebrisManager instance is null".
void SpawnDebrisParticles(DebrisMaterial debrisMat, const std::vector<engine::Vector3>& debrisPositions,
                          engine::Vector3 destructionPosition, engine::Transform* destTransform, bool explosion,
                          bool allowSound);

}  // namespace quelmark
