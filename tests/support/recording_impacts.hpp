#pragma once
// The running game mode's impact effects as a test records them (the IBulletImpactSpawner
// service the shots and the hit replay reach).

#include <vector>

#include "core/services/ballistics_services.hpp"
#include "engine/math.hpp"
#include "net/replication/networked_collider.hpp"

namespace quelmark::testing {

class RecordingImpacts : public IBulletImpactSpawner {
public:
    struct Impact {
        TypeOfHit type;
        engine::Vector3 point;
        ImpactMaterial material;
        bool breakable;
    };
    std::vector<Impact> impacts;
    void SpawnBulletImpact(TypeOfHit type, engine::Vector3 hitPosition, engine::Vector3, ImpactMaterial material,
                           bool isBreakable) override {
        impacts.push_back({type, hitPosition, material, isBreakable});
    }
};

}  // namespace quelmark::testing
