#pragma once
// The static field the physics-side benchmarks query: 2,000 boxes and spheres on a 50 x 40 grid
// (4 m apart) with varying heights, the same in every run.

#include <cstdint>
#include <vector>

#include "engine/gameobject.hpp"
#include "engine/physics.hpp"
#include "engine/transform.hpp"

namespace benchsupport {

struct FieldCollider {
    engine::Collider* collider = nullptr;
    bool sphere = false;
    engine::Vector3 position;
    engine::Vector3 size;  // the box's size, or the sphere's radius in x
};

// Creates the field's objects in the current scene.
inline std::vector<FieldCollider> BuildColliderField() {
    std::vector<FieldCollider> field;
    uint32_t seed = 12345;
    auto rnd = [&] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    for (int i = 0; i < 2000; ++i) {
        auto* go = engine::GameObject::Create("c");
        const int column = i % 50;
        const int row = i / 50;
        const engine::Vector3 at{static_cast<float>(column) * 4.0f, rnd() * 6.0f,
                                 static_cast<float>(row) * 4.0f};
        go->transform().SetPosition(at);
        if (i % 3 == 0) {
            auto* sphere = go->AddComponent<engine::SphereCollider>();
            const float radius = 0.5f + rnd();
            sphere->SetRadius(radius);
            field.push_back({sphere, true, at, {radius, 0, 0}});
        } else {
            auto* box = go->AddComponent<engine::BoxCollider>();
            const engine::Vector3 size{0.5f + rnd() * 2, 0.5f + rnd() * 4, 0.5f + rnd() * 2};
            box->SetSize(size);
            field.push_back({box, false, at, size});
        }
    }
    return field;
}

}  // namespace benchsupport
