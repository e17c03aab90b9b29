#pragma once
// An explosive that records what it is asked: the tests of the layers below the gadgets put it
// where a detonation component stands.

#include <vector>

#include "core/services/detonation_services.hpp"
#include "engine/gameobject.hpp"

namespace testing_support {

class RecordingDetonation : public engine::Component, public quelmark::IDetonation {
public:
    struct Impact {
        engine::Vector3 position;
        float radius = 0;
    };
    int detonationCount = 0;
    std::vector<Impact> explosionImpacts;
    void Detonate() override { ++detonationCount; }
    void EvaluateExplosion(engine::Vector3 position, float radius) override { explosionImpacts.push_back({position, radius}); }
};

}  // namespace testing_support
