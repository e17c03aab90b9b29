/*
 * Computes damage as a curve's value at a distance times a factor, without keeping any state. Hits
 * on players, objects and destructibles share CurveDamage and differ in the body part they pass,
 * while explosions scale their own curves and use no body part.
 */
#include "backend/item_damage.hpp"

namespace quelmark::backend {

float BodyPartFactor(const std::map<BodyPartTypes, float>& table, BodyPartTypes part) {
    auto it = table.find(part);
    return it != table.end() ? it->second : 0.0f;
}

float CurveDamage(const WeaponObject* weapon, TypeOfHit hitType, BodyPartTypes part, float distance) {
    if (!weapon) return 0.0f;
    switch (hitType) {
        case TypeOfHit::Shot:
        case TypeOfHit::Shotgun:
            // With a curve value of 40 at distance 0 and an ArmsLegs factor of 0.8, the damage is
            // 32.
            return weapon->damageCurve.Evaluate(distance) * BodyPartFactor(weapon->weaponBodyPartDamage, part);
        case TypeOfHit::Melee:
            return weapon->meleeCurve.Evaluate(distance) * BodyPartFactor(weapon->meleeBodyPartDamage, part);
        default: return 0.0f;
    }
}

PlayerHitDamage DamageOnPlayer(const WeaponObject* weapon, TypeOfHit hitType, BodyPartTypes part,
                               engine::Vector3 rootPosition, engine::Vector3 hitPosition, float currentHealth) {
    if (!weapon) return {};
    // Tested before the curves, so the tables' Head factor, the distance and the hit type have no
    // effect here: a victim at 35 health takes 35.
    if (part == BodyPartTypes::Head) return {currentHealth, true};
    return {CurveDamage(weapon, hitType, part, engine::Vector3::Distance(rootPosition, hitPosition)), false};
}

float DamageOnObject(const WeaponObject* weapon, TypeOfHit hitType, float distance) {
    return CurveDamage(weapon, hitType, BodyPartTypes::Body, distance);
}

float DamageOnDestructible(const WeaponObject* weapon, TypeOfHit hitType, float distance) {
    return CurveDamage(weapon, hitType, BodyPartTypes::Breakables, distance);
}

float DamageOnTrainingTarget(const WeaponObject* weapon, float distance) {
    if (!weapon) return 0.0f;
    return weapon->damageCurve.Evaluate(distance) * BodyPartFactor(weapon->weaponBodyPartDamage, BodyPartTypes::Body);
}

float HitSphereRadius(const WeaponObject* weapon, TypeOfHit hitType) {
    if (!weapon) return 0.0f;
    auto it = weapon->hitSphereRadius.find(hitType);
    return it != weapon->hitSphereRadius.end() ? it->second : 0.0f;
}

float ExplosionRadius(const ExplosiveObject& explosive) {
    // Keys are in time order; the last is the farthest.
    float radius = 0.0f;
    // Keeps the last key's time, not the largest, so it relies on the key order: times 0, 3 and 8
    // give 8.
    for (const auto& key : explosive.damageCurve.keys) radius = key.time;
    return radius;
}

float ExplosionDamage(const ExplosiveObject& explosive, float distance) {
    return explosive.damageCurve.Evaluate(distance) * explosive.maxDamage;
}

float ExplosionDamageOnWindowBarricade(const ExplosiveObject& explosive, float distance) {
    // Not scaled by maxDamage: a curve value of 0.5 stays 0.5, where ExplosionDamage with a
    // maxDamage of 100 gives 50.
    return explosive.damageCurve.Evaluate(distance);
}

ShardDamageRange ExplosionShardDamage(const ExplosiveObject& explosive, float distance) {
    const float full = explosive.destructableDamageCurve.Evaluate(distance) * explosive.maxDamage;
    // With a curve value of 0.5, maxDamage 100 and a multiplier of 0.4, the range is 20 to 50. min
    // stays at or below max only while the multiplier is at most 1 and `full` is not negative.
    return {full * explosive.destructableDamageMult, full};
}

}  // namespace quelmark::backend
