#include "core/services/debris_services.hpp"

#include <algorithm>

#include "engine/log.hpp"
#include "engine/reflect.hpp"

namespace quelmark {

void SpawnDebrisParticles(DebrisMaterial debrisMat, const std::vector<engine::Vector3>& debrisPositions,
                          engine::Vector3 destructionPosition, engine::Transform* destTransform, bool explosion,
                          bool allowSound) {
    IDebrisSpawner* manager = engine::GetService<IDebrisSpawner>();
    if (!manager) {
        engine::Debug::LogError("(DebrisManager - SpawnParticles) DebrisManager instance is null");
        return;
    }
    manager->SpawnParticles(debrisMat, debrisPositions, destructionPosition, destTransform, explosion, allowSound);
}

void DebrisSpawnerStandIn::OnEnable() {
    token_ = engine::RegisterService<IDebrisSpawner>(static_cast<IDebrisSpawner*>(this));
}

void DebrisSpawnerStandIn::SpawnParticles(DebrisMaterial debrisMat, const std::vector<engine::Vector3>& debrisPositions,
                                          engine::Vector3 destructionPosition, engine::Transform* /*destTransform*/,
                                          bool explosion, bool allowSound) {
    if (std::find(particleMaterials.begin(), particleMaterials.end(), debrisMat) == particleMaterials.end()) {
        engine::Debug::LogWarningf("(DebrisManager - SpawnParticles) Debris manager doesn't contain particles of type: {}",
                                   static_cast<int>(debrisMat));
        return;
    }
    bursts.push_back({debrisMat, debrisPositions, destructionPosition, explosion, allowSound});
}

}  // namespace quelmark

using QmDebrisSpawnerStandIn = quelmark::DebrisSpawnerStandIn;
QM_REFLECT(QmDebrisSpawnerStandIn) {
    engine::reflect::Type<quelmark::DebrisSpawnerStandIn>("DebrisSpawnerStandIn").Base<engine::Component>();
}
namespace quelmark {
void RegisterDebrisServiceTypes() { QmReflect_QmDebrisSpawnerStandIn(); }
}  // namespace quelmark
