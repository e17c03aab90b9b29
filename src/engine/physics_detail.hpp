#pragma once
// Internal entry points shared by the physics source files (no library types here).

#include "engine/physics.hpp"

namespace engine::detail {

struct SweepResult {
    bool hit = false;
    float distance = 0.0f;
    Vector3 point;
    Vector3 normal;
    Collider* collider = nullptr;
};

// Brings the physics world up to date with transforms moved by code (when anything moved).
void SyncPhysicsTransforms();
// Sweeps the collider's shape, placed at position `from` (its object's position), along delta.
// Ignores the collider itself, triggers, layers its own layer does not collide with, and
// surfaces the motion leaves.
SweepResult SweepSelf(Collider& self, Vector3 from, Vector3 delta);
// Pushes the collider, placed at `position`, out of the solid colliders it penetrates.
Vector3 Depenetrate(Collider& self, Vector3 position);
// Moves the collider's world object to its object's new position at once.
void PlaceCollider(Collider& self, Vector3 position);

}  // namespace engine::detail
