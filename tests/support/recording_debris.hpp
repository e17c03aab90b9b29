#pragma once
// A recording debris manager for the suites below the presentation: registered as the
// IDebrisSpawner service while enabled, it keeps every burst asked for; materials missing from
// particleMaterials log the manager's warning instead. Header-only.

#include <algorithm>
#include <vector>

#include "core/services/debris_services.hpp"
#include "engine/gameobject.hpp"
#include "engine/log.hpp"
#include "engine/services.hpp"

namespace testing_support {

class RecordingDebris : public engine::Component, public quelmark::IDebrisSpawner {
public:
    std::vector<quelmark::DebrisMaterial> particleMaterials{quelmark::DebrisMaterial::WOOD, quelmark::DebrisMaterial::METAL,
                                                            quelmark::DebrisMaterial::DRYWALL};
    struct Burst {
        quelmark::DebrisMaterial material;
        std::vector<engine::Vector3> positions;
        engine::Vector3 from;
        bool explosion = false;
        bool allowSound = false;
        // The transform the burst was asked for (identity only).
        const engine::Transform* source = nullptr;
    };
    std::vector<Burst> bursts;

    void OnEnable() override { token_ = engine::RegisterService<IDebrisSpawner>(static_cast<IDebrisSpawner*>(this)); }
    void OnDisable() override { token_ = {}; }
    void SpawnParticles(quelmark::DebrisMaterial debrisMat, const std::vector<engine::Vector3>& debrisPositions,
                        engine::Vector3 destructionPosition, engine::Transform* destTransform, bool explosion,
                        bool allowSound) override {
        if (std::find(particleMaterials.begin(), particleMaterials.end(), debrisMat) == particleMaterials.end()) {
            engine::Debug::LogWarningf(
                "(DebrisManager - SpawnParticles) Debris manager doesn't contain particles of type: {}",
                static_cast<int>(debrisMat));
            return;
        }
        bursts.push_back({debrisMat, debrisPositions, destructionPosition, explosion, allowSound, destTransform});
    }
    // The bursts that were no explosion asked for by the transform (a barricade's debris part
    // bursts for its own).
    size_t BurstsOf(const engine::Transform& source) const {
        return static_cast<size_t>(std::count_if(bursts.begin(), bursts.end(), [&](const Burst& b) {
            return !b.explosion && b.source == &source;
        }));
    }
    const char* typeName() const override { return "RecordingDebris"; }

private:
    engine::ServiceToken token_;
};

}  // namespace testing_support
