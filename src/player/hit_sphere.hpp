#pragma once
// The pooled sphere a hit result of the authority is replayed with on every client: it breaks
// the shards of the destructible surfaces in its radius, applies the authority's damage as a
// local decrease to the other damageable parts, reports the first part's surface material,
// has the running game mode show the impact, and puts itself back in the pool.

#include <cstdint>

#include "core/entity.hpp"
#include "engine/curve.hpp"
#include "engine/math.hpp"
#include "engine/physics.hpp"
#include "net/protocol/hit_records.hpp"
#include "net/replication/networked_collider.hpp"

namespace quelmark::player {

class HitSphere : public Entity {
public:
    // Colliders one evaluation looks at (the nearest first); more are not seen.
    static constexpr size_t kMaxOverlaps = 64;
    // The reach of a knife's shard break, and of a melee blow's extra shards.
    static constexpr float kKnifeShardDistance = 0.05f;
    static constexpr float kMeleeShardDistance = 0.2f;

    // Layers the sphere looks at (authored).
    uint32_t hitLayer = engine::Physics::DefaultRaycastLayers;
    // Overwritten by the game mode per hit with the weapon's radius for the hit kind.
    float radius = 0.3f;
    // The sphere's centre; SetPosition also moves the object there.
    engine::Vector3 position;
    // The hit kind of the last evaluation.
    TypeOfHit typeOfHit = TypeOfHit::Shot;

    void SetPosition(engine::Vector3 value);

    // The replay of one hit result. Breakable surfaces take shard damage by hit kind; every
    // other damageable part takes DecreaseHealth(damage, Shot) and the first one's material is
    // written into mat (CONCRETE otherwise). With allowSound and anything overlapped the game
    // mode spawns the impact. A radius that is not positive or not finite overlaps nothing
    // (one warning). The sphere then deactivates itself, back to its pool.
    void Evaluate(float damage, engine::Vector3 normal, ImpactMaterial& mat, TypeOfHit hitType, bool allowSound);
    // The damage over distance: every damageable collider in the radius takes the curve's
    // value at its distance from startPoint, times maxDamage; then the sphere deactivates.
    void Evaluate(const engine::AnimationCurve& damageCurve, float maxDamage, engine::Vector3 startPoint,
                  TypeOfHit hitType);

    const char* typeName() const override { return "HitSphere"; }

private:
    // The colliders in the sphere (trigger colliders as q says); 0 for an unusable radius.
    int Overlap(engine::QueryTriggerInteraction q);
};

}  // namespace quelmark::player
