/*
 * Applies one hit to the colliders inside a sphere and switches the object off at the end. Both
 * Evaluate overloads fill one shared buffer through Overlap, which reads the radius, position and
 * layers, so these must be set beforehand. The first overload separates breakable surfaces from
 * damageable parts, collects a surface material and asks the impact service to show the result.
 * The second only deals damage that varies with distance. Neither remembers which objects it has
 * hit, so an object with several colliders can be reached once through each.
 */
#include "player/hit_sphere.hpp"

#include <array>
#include <cmath>
#include <span>

#include "core/services/ballistics_services.hpp"
#include "core/services/hit_services.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/services.hpp"
#include "engine/transform.hpp"
#include "player/hitable.hpp"

namespace quelmark::player {

namespace {
// The overlap results of one evaluation (read within the call only).
std::array<engine::Collider*, HitSphere::kMaxOverlaps>& OverlapBuffer() {
    // One buffer serves all spheres, so its entries hold only until the next overlap query.
    // Nothing here clears it in between: read no further than the count that query returned.
    static std::array<engine::Collider*, HitSphere::kMaxOverlaps> buffer{};
    return buffer;
}

// Shard damage on a destructible surface by hit kind.
void BreakShards(DestructibleHitable& surface, float damage, engine::Vector3 at, engine::Vector3 normal,
                 TypeOfHit hitType, float radius, bool allowSound) {
    const bool extra = !surface.disableExtraMelee;
    switch (hitType) {
        // A knife makes one call or the other, never both. Shotgun and melee hits add the
        // multi-shard call to the single impact, so disableExtraMelee costs them only the extra
        // shards.
        case TypeOfHit::Knife:
            if (extra)
                surface.OnHitImpactMultiShard(damage, at, normal, HitSphere::kKnifeShardDistance, allowSound);
            else
                surface.OnHitImpact(damage, at, normal, 0, allowSound);
            return;
        case TypeOfHit::Shotgun:
            if (extra) surface.OnHitImpactMultiShard(damage, at, normal, radius, allowSound);
            surface.OnHitImpact(damage, at, normal, 0, allowSound);
            return;
        case TypeOfHit::Melee:
            if (extra) surface.OnHitImpactMultiShard(damage, at, normal, HitSphere::kMeleeShardDistance, allowSound);
            surface.OnHitImpact(damage, at, normal, 0, allowSound);
            return;
        default:
            surface.OnHitImpact(damage, at, normal, 0, allowSound);
            return;
    }
}

// The collider's damageable part. A networked collider (a hit box) is a damageable of its own: it
// forwards the damage to its linked part (or to the part on its object when none was linked) and
// always gives its material. Else the part on the object is hit directly. Writes the material.
bool Damage(engine::GameObject& go, float damage, ImpactMaterial& material) {
    // Returns true even if no part was found to take the damage, so a hit box on its own still
    // supplies its material.
    if (auto* part = go.GetComponent<NetworkedCollider>()) {
        if (part->hitable)
            part->DecreaseHealth(damage, TypeOfHit::Shot);
        else if (auto* own = go.GetComponent<IHitable>())
            own->DecreaseHealth(damage, TypeOfHit::Shot);
        material = part->impactMaterial();
        return true;
    }
    if (auto* hitable = go.GetComponent<Hitable>()) {
        hitable->DecreaseHealth(damage, TypeOfHit::Shot);
        material = hitable->impactMaterial();
        return true;
    }
    // A part reached only through the interface reports CONCRETE. As the result is true, that can
    // still count as the first material and shut out a later part's.
    if (auto* other = go.GetComponent<IHitable>()) {
        other->DecreaseHealth(damage, TypeOfHit::Shot);
        material = ImpactMaterial::CONCRETE;
        return true;
    }
    return false;
}
}  // namespace

// Overlap queries around the field, not the transform. Writing the field alone would move the
// query and leave the object behind.
void HitSphere::SetPosition(engine::Vector3 value) {
    position = value;
    transform().SetPosition(value);
}

int HitSphere::Overlap(engine::QueryTriggerInteraction q) {
    // The finite test is needed beside the comparison: NaN <= 0 is false, so NaN would otherwise
    // reach the physics query.
    if (!std::isfinite(radius) || radius <= 0) {
        engine::Debug::LogWarningf("Hit sphere with an unusable radius {}; it overlaps nothing", radius);
        return 0;
    }
    return engine::Physics::OverlapSphere(position, radius, std::span<engine::Collider*>(OverlapBuffer()), hitLayer,
                                          q);
}

void HitSphere::Evaluate(float damage, engine::Vector3 normal, ImpactMaterial& mat, TypeOfHit hitType,
                         bool allowSound) {
    typeOfHit = hitType;
    mat = ImpactMaterial::CONCRETE;
    const int count = Overlap(engine::QueryTriggerInteraction::Ignore);
    // With nothing overlapped no impact is shown, even if allowSound is set, and mat stays
    // CONCRETE.
    if (count == 0) {
        gameObject().SetActive(false);
        return;
    }
    auto& buffer = OverlapBuffer();
    bool breakable = false;
    bool materialTaken = false;
    for (int i = 0; i < count; ++i) {
        engine::Collider* collider = buffer[static_cast<size_t>(i)];
        if (!collider) continue;
        engine::GameObject& go = collider->gameObject();
        // The tag decides, not the component. A tagged object without a DestructibleHitable takes
        // no damage at all, yet still marks the impact as breakable.
        if (go.CompareTag("Breakable")) {
            breakable = true;
            if (auto* surface = go.GetComponent<DestructibleHitable>())
                BreakShards(*surface, damage, position, normal, hitType, radius, allowSound);
            continue;
        }
        ImpactMaterial partMaterial = ImpactMaterial::CONCRETE;
        // Damage must stay on the left of the &&. With three parts in the sphere all three are
        // damaged and the first sets mat; testing materialTaken first would spare the other two.
        if (Damage(go, damage, partMaterial) && !materialTaken) {
            mat = partMaterial;
            materialTaken = true;
        }
    }
    if (allowSound) {
        if (IBulletImpactSpawner* mode = engine::GetService<IBulletImpactSpawner>())
            mode->SpawnBulletImpact(hitType, position, normal, mat, breakable);
    }
    gameObject().SetActive(false);
}

void HitSphere::Evaluate(const engine::AnimationCurve& damageCurve, float maxDamage, engine::Vector3 startPoint,
                         TypeOfHit hitType) {
    typeOfHit = hitType;
    // Trigger colliders follow the global physics setting here, while the other overload ignores
    // them. A count of 0 skips the loop and still reaches the deactivation below.
    const int count = Overlap(engine::QueryTriggerInteraction::UseGlobal);
    auto& buffer = OverlapBuffer();
    for (int i = 0; i < count; ++i) {
        engine::Collider* collider = buffer[static_cast<size_t>(i)];
        if (!collider) continue;
        auto* hitable = collider->GetComponent<IHitable>();
        if (!hitable) continue;
        // Measured to the collider's transform, not to its nearest surface, so a large collider
        // may count as farther away than its edge. If the curve gives 0.5 at that distance and
        // maxDamage is 80, the part loses 40.
        const float distance = engine::Vector3::Distance(startPoint, collider->transform().position());
        hitable->DecreaseHealth(damageCurve.Evaluate(distance) * maxDamage, hitType);
    }
    gameObject().SetActive(false);
}

}  // namespace quelmark::player

using QmHitSphere = quelmark::player::HitSphere;
QM_REFLECT(QmHitSphere) {
    using T = quelmark::player::HitSphere;
    engine::reflect::Type<T>("HitSphere")
        .Base<quelmark::Entity>()
        .Field("hitLayer", &T::hitLayer)
        .Field("radius", &T::radius)
        .Field("position", &T::position)
        .Field("typeOfHit", &T::typeOfHit);
}
