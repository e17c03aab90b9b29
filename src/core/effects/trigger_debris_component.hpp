#pragma once
// The debris burst of a fortification whose barricade breaks: scatters particleAmount points
// around the burst centre (the component's position plus explosionCenterOffset), bursts the
// material's debris there through the scene's debris manager and plays its own sound 0.5
// above the component.

#include <vector>

#include "core/audio/global_fmod_event.hpp"
#include "core/debris_material.hpp"
#include "engine/gameobject.hpp"
#include "engine/math.hpp"

namespace quelmark {

class TriggerDebrisComponent : public engine::Component {
public:
    DebrisMaterial debrisMaterial = DebrisMaterial::WOOD;
    int particleAmount = 24;
    engine::Vector3 explosionCenterOffset{};
    float particleOffset = 1;
    // Optional; without it the burst is silent apart from the debris' own sound.
    GlobalFmodEvent debrisAudio;
    // Reused from burst to burst.
    std::vector<engine::Vector3> particlePositions;

    void CallBurst();
    const char* typeName() const override { return "TriggerDebrisComponent"; }
};

void RegisterTriggerDebrisType();

}  // namespace quelmark
