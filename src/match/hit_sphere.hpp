#pragma once
// The pooled hit sphere a returned hit is evaluated with: it breaks the destructible surfaces in
// its radius, applies the damage to the other damageable parts, reports the first part's surface
// material, has the running game mode show the impact, and puts itself back in the pool.

#include <cstdint>

#include "core/entity.hpp"
#include "engine/math.hpp"
#include "engine/physics.hpp"
#include "net/protocol/hit_records.hpp"
#include "net/replication/networked_collider.hpp"

namespace quelmark::match {

class HitSphere : public Entity {
public:
    // Colliders one evaluation looks at (the nearest first); more are not seen.
    static constexpr size_t kMaxOverlaps = 64;

    TypeOfHit typeOfHit = TypeOfHit::Shot;
    float radius = 0.05f;
    // Layers the sphere overlaps (authored).
    uint32_t hitLayer = engine::Physics::DefaultRaycastLayers;

    // The sphere's centre is its object's position.
    engine::Vector3 position() const;
    void SetPosition(engine::Vector3 value);

    // Overlaps the sphere: colliders tagged "Breakable" get shard damage on their
    // MeshDestructionHitable (several shards for shotgun, melee and knife hits unless the surface
    // disables it), other damageable parts get DecreaseHealth(damage, Shot) and the first one's
    // material is written into `material`. With allowSound and anything overlapped the running
    // game mode spawns the impact. Then the sphere deactivates itself.
    void Evaluate(float damage, engine::Vector3 normal, ImpactMaterial& material, TypeOfHit hitType,
                  bool allowSound);

    const char* typeName() const override { return "HitSphere"; }
};

}  // namespace quelmark::match
