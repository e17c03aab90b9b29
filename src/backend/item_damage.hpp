#pragma once
// Damage from the catalogue's weapon and explosive entries, as plain functions for the match
// authority, the hit presentation and the training targets. Distances are Euclidean, in world
// units. A body-part or hit-type table entry that is missing counts as 0; no weapon deals
// no damage.

#include "backend/item_model.hpp"
#include "engine/math.hpp"

namespace quelmark::backend {

// The table's factor for the part; 0 when it has none.
float BodyPartFactor(const std::map<BodyPartTypes, float>& table, BodyPartTypes part);

// The curve and table choice of a hit: Shot and Shotgun take damageCurve with the shot table,
// Melee takes meleeCurve with the melee table, other hit types deal 0.
float CurveDamage(const WeaponObject* weapon, TypeOfHit hitType, BodyPartTypes part, float distance);

struct PlayerHitDamage {
    float damage = 0.0f;
    bool headShot = false;
};
// A shot or blow on a player, from the request's root (shot start) to its hit position: a head
// hit takes the victim's whole current health and is a head shot; others by CurveDamage.
PlayerHitDamage DamageOnPlayer(const WeaponObject* weapon, TypeOfHit hitType, BodyPartTypes part,
                               engine::Vector3 rootPosition, engine::Vector3 hitPosition, float currentHealth);
// A shot or blow on any other damageable object: the Body factor.
float DamageOnObject(const WeaponObject* weapon, TypeOfHit hitType, float distance);
// A shot or blow on a destructible object of the offline server: the Breakables factor.
float DamageOnDestructible(const WeaponObject* weapon, TypeOfHit hitType, float distance);
// A training-range target at the distance from the local operator: damageCurve with the Body factor.
float DamageOnTrainingTarget(const WeaponObject* weapon, float distance);
// Radius of the hit sphere at a returned hit point; 0 without an entry.
float HitSphereRadius(const WeaponObject* weapon, TypeOfHit hitType);

// The explosion radius: the time of damageCurve's last key (0 for a curve without keys).
float ExplosionRadius(const ExplosiveObject& explosive);
// Damage of an explosion on a damageable object at the distance: damageCurve times maxDamage.
float ExplosionDamage(const ExplosiveObject& explosive, float distance);
// Damage on a window barricade in range, hit as a shot: damageCurve's value alone.
float ExplosionDamageOnWindowBarricade(const ExplosiveObject& explosive, float distance);
// The range a destructible shard (and its twin) loses a random amount from.
struct ShardDamageRange {
    float min = 0.0f;
    float max = 0.0f;
};
ShardDamageRange ExplosionShardDamage(const ExplosiveObject& explosive, float distance);

}  // namespace quelmark::backend
