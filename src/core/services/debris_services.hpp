#pragma once
// The debris bursts of broken surfaces: the scene's debris manager implements IDebrisSpawner
// and registers it while it lives (engine::GetService<IDebrisSpawner>()). Until the in-match
// effects provide one, DebrisSpawnerStandIn keeps the materials it has particles for and
// records each burst.

#include <vector>

#include "core/debris_material.hpp"
#include "engine/gameobject.hpp"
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

// The least debris manager: materials without particles log the warning
// "(DebrisManager - SpawnParticles) Debris manager doesn't contain particles of type: {0}".
class DebrisSpawnerStandIn : public engine::Component, public IDebrisSpawner {
public:
    // The materials this manager has particles for.
    std::vector<DebrisMaterial> particleMaterials{DebrisMaterial::WOOD, DebrisMaterial::METAL, DebrisMaterial::DRYWALL};
    struct Burst {
        DebrisMaterial material;
        std::vector<engine::Vector3> positions;
        engine::Vector3 from;
        bool explosion = false;
        bool allowSound = false;
    };
    std::vector<Burst> bursts;

    void OnEnable() override;
    void OnDisable() override { token_ = {}; }
    void SpawnParticles(DebrisMaterial debrisMat, const std::vector<engine::Vector3>& debrisPositions,
                        engine::Vector3 destructionPosition, engine::Transform* destTransform, bool explosion,
                        bool allowSound) override;
    const char* typeName() const override { return "DebrisSpawnerStandIn"; }

private:
    engine::ServiceToken token_;
};

void RegisterDebrisServiceTypes();

}  // namespace quelmark
