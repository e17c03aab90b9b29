#pragma once
// Named physics layers of the client's scenes (masks have one bit per layer, see physics.hpp).

#include <cstdint>

namespace engine::PhysicsLayers {

// The static world of the map scenes: floors, walls, roofs ("Default").
inline constexpr int StaticWorld = 0;
// Barricades and the fortification zones they close ("Barricade").
inline constexpr int Barricade = 22;

constexpr uint32_t MaskOf(int layer) { return 1u << layer; }

}  // namespace engine::PhysicsLayers
