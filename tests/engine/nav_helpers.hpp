#pragma once
// Small navigation scenes: floors and walls as box colliders, one surface with coarse cells so
// builds stay quick under the sanitizers.

#include <string>

#include "engine/nav_agent.hpp"
#include "engine/nav_mesh.hpp"
#include "engine/physics.hpp"
#include "engine/scene.hpp"
#include "engine/transform.hpp"
#include "support/engine_fixture.hpp"

namespace nav_test {

using engine::Vector3;

inline engine::BoxCollider* Solid(const std::string& name, Vector3 center, Vector3 size) {
    auto* go = engine::GameObject::Create(name);
    go->transform().SetPosition(center);
    auto* b = go->AddComponent<engine::BoxCollider>();
    b->SetSize(size);
    return b;
}

// A floor whose top is at height y, centred on (x, z).
inline engine::BoxCollider* Floor(const std::string& name, float x, float z, float sizeX, float sizeZ, float y = 0) {
    return Solid(name, {x, y - 0.5f, z}, {sizeX, 1, sizeZ});
}

// A 16 x 16 m floor halved by a wall along x = 0 with one 4 m opening at z -2..2.
inline void WallWithOpening() {
    Floor("floor", 0, 0, 16, 16);
    Solid("wallA", {0, 1, -5}, {1, 2, 6});
    Solid("wallB", {0, 1, 5}, {1, 2, 6});
}

// Two 8 x 8 m floors at x -6 and 6 with a 4 m gap between them (walkable edges at -2.5, 2.5).
inline void Gap() {
    Floor("near", -6, 0, 8, 8);
    Floor("far", 6, 0, 8, 8);
}

inline engine::NavMeshSurface* Surface(int tileSize = 32) {
    auto* s = engine::GameObject::Create("NavSurface")->AddComponent<engine::NavMeshSurface>();
    s->cellSize = 0.25f;
    s->cellHeight = 0.1f;
    s->tileSize = tileSize;
    return s;
}

inline engine::NavMeshLink* Link(const std::string& name, Vector3 start, Vector3 end) {
    auto* l = engine::GameObject::Create(name)->AddComponent<engine::NavMeshLink>();
    l->startPoint = start;
    l->endPoint = end;
    return l;
}

inline engine::NavMeshAgent* Agent(const std::string& name, Vector3 at) {
    auto* go = engine::GameObject::Create(name);
    go->transform().SetPosition(at);
    return go->AddComponent<engine::NavMeshAgent>();
}

inline float Flat(Vector3 a, Vector3 b) { return engine::Vector3::Distance({a.x, 0, a.z}, {b.x, 0, b.z}); }

}  // namespace nav_test
