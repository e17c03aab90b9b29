/*
 * Forwards each debris burst to the IDebrisSpawner service registered at that moment, or logs an
 * error and drops the burst.
 */
#include "core/services/debris_services.hpp"

#include "engine/log.hpp"
#include "engine/services.hpp"

namespace quelmark {

void SpawnDebrisParticles(DebrisMaterial debrisMat, const std::vector<engine::Vector3>& debrisPositions,
                          engine::Vector3 destructionPosition, engine::Transform* destTransform, bool explosion,
                          bool allowSound) {
    // Looked up afresh on every call, since the manager is registered only while it is enabled.
    IDebrisSpawner* manager = engine::GetService<IDebrisSpawner>();
    if (!manager) {
        engine::Debug::LogError("(DebrisManager - SpawnParticles) DebrisManager instance is null");
        return;
    }
    manager->SpawnParticles(debrisMat, debrisPositions, destructionPosition, destTransform, explosion, allowSound);
}

}  // namespace quelmark
