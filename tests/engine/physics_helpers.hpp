/*
 * Builds named, placed and layered colliders and logs their physics hooks as text. `Box` and
 * `Ball` go through `Place` and add no Rigidbody, so their objects are static until a test adds
 * one.
 */
#pragma once
// Small scene builders shared by the physics tests.

#include <memory>
#include <string>
#include <vector>

#include "engine/gameobject.hpp"
#include "engine/mesh.hpp"
#include "engine/physics.hpp"
#include "engine/transform.hpp"

namespace physics_test {

inline engine::GameObject* Place(const std::string& name, engine::Vector3 pos, int layer = 0) {
    auto* go = engine::GameObject::Create(name);
    go->transform().SetPosition(pos);
    go->SetLayer(layer);
    return go;
}

inline engine::BoxCollider* Box(const std::string& name, engine::Vector3 pos, engine::Vector3 size = {1, 1, 1},
                                int layer = 0) {
    auto* b = Place(name, pos, layer)->AddComponent<engine::BoxCollider>();
    b->SetSize(size);
    return b;
}

inline engine::SphereCollider* Ball(const std::string& name, engine::Vector3 pos, float radius = 0.5f,
                                    int layer = 0) {
    auto* s = Place(name, pos, layer)->AddComponent<engine::SphereCollider>();
    s->SetRadius(radius);
    return s;
}

// Square of side 2*half in the xz plane at height y, two triangles.
inline std::shared_ptr<engine::Mesh> Quad(float half, float y) {
    // Both triangles are wound so that the cross product of their edges from the first vertex,
    // taken in index order, points along +y.
    return std::make_shared<engine::Mesh>(
        std::vector<engine::Vector3>{{-half, y, -half}, {half, y, -half}, {half, y, half}, {-half, y, half}},
        std::vector<int>{0, 2, 1, 0, 3, 2});
}

// Records physics events as "Hook:otherName".
struct EventLog : engine::Component {
    // Not owned; it must be non-null and outlive the component, as the hooks write through it
    // directly.
    std::vector<std::string>* out = nullptr;
    explicit EventLog(std::vector<std::string>* o) : out(o) {}
    // The receiver's name comes first, so a full line reads "zone.Enter:mover".
    std::string Me() const { return gameObject().GetName() + "."; }
    void OnTriggerEnter(engine::Collider* c) override { out->push_back(Me() + "Enter:" + c->GetName()); }
    void OnTriggerStay(engine::Collider* c) override { out->push_back(Me() + "Stay:" + c->GetName()); }
    void OnTriggerExit(engine::Collider* c) override { out->push_back(Me() + "Exit:" + c->GetName()); }
    // Name and layer are the other object's: a floor hit by a crate on layer 4 logs
    // "floor.Collision:crate/4".
    void OnCollisionEnter(const engine::Collision& c) override {
        out->push_back(Me() + "Collision:" + c.gameObject->GetName() + "/" + std::to_string(c.layer));
    }
};

}  // namespace physics_test
