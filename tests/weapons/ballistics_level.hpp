#pragma once
// A small shooting range built in place: three thin penetrable walls (layer 16) across the
// +x axis at x = 10, 20 and 30, a solid wall (layer 0) at x = 40, and open space along -x.
// Shots start at the origin; with speed 50 and the default penetration offset (0.1 of a
// step) every wall is met by its own cast.

#include <string>
#include <vector>

#include "engine/gameobject.hpp"
#include "engine/physics.hpp"
#include "engine/transform.hpp"

namespace ballistics_level {

inline constexpr int kPenetrableLayer = 16;
inline constexpr float kWallHalf = 0.1f;  // half thickness: a wall at x is met at x - 0.1

// A thin wall across the x axis at x (4 x 4 across).
inline engine::GameObject* Wall(const std::string& name, float x, int layer) {
    auto* go = engine::GameObject::Create(name);
    go->SetLayer(layer);
    go->transform().SetPosition({x, 0, 0});
    go->AddComponent<engine::BoxCollider>()->SetSize({2 * kWallHalf, 4, 4});
    return go;
}

struct Range {
    std::vector<engine::GameObject*> penetrable;  // x = 10, 20, 30
    engine::GameObject* solid = nullptr;          // x = 40
};

inline Range BuildRange() {
    Range r;
    for (int i = 1; i <= 3; ++i)
        r.penetrable.push_back(Wall("PenetrableWall" + std::to_string(i), 10.0f * static_cast<float>(i),
                                    kPenetrableLayer));
    r.solid = Wall("SolidWall", 40, 0);
    engine::Physics::SyncTransforms();
    return r;
}

}  // namespace ballistics_level
