/*
 * Applies one hit at the sphere's position: an overlap query gathers colliders, the tagged ones
 * take shard damage, the others lose health, and the running game mode is then asked for one
 * impact for the whole hit. The results sit in a static buffer shared by all spheres, so one
 * evaluation must finish before the next begins.
 */
#include "match/hit_sphere.hpp"

#include <array>
#include <span>

#include "core/services/hit_services.hpp"
#include "engine/reflect.hpp"
#include "engine/transform.hpp"
#include "match/game_mode.hpp"
#include "player/hitable.hpp"

namespace quelmark::match {

namespace {
// The overlap results of one evaluation (read within the call only).
std::array<engine::Collider*, HitSphere::kMaxOverlaps>& OverlapBuffer() {
    static std::array<engine::Collider*, HitSphere::kMaxOverlaps> buffer{};
    return buffer;
}

int32_t ShardsFor(const MeshDestructionHitable& surface, TypeOfHit hitType) {
    // With multipleShardCount 5, a Shotgun hit gives 5 shards and a Shot hit gives 1. A count of 0
    // or less also gives 1, so a hit surface is asked for at least one shard.
    const bool several =
        hitType == TypeOfHit::Shotgun || hitType == TypeOfHit::Melee || hitType == TypeOfHit::Knife;
    if (!several || surface.disableMultipleShards) return 1;
    return surface.multipleShardCount > 1 ? surface.multipleShardCount : 1;
}
}  // namespace

engine::Vector3 HitSphere::position() const {
    return transform().position();
}
void HitSphere::SetPosition(engine::Vector3 value) {
    transform().SetPosition(value);
}

void HitSphere::Evaluate(float damage, engine::Vector3 normal, ImpactMaterial& material, TypeOfHit hitType,
                         bool allowSound) {
    auto& buffer = OverlapBuffer();
    const engine::Vector3 center = position();
    const int count =
        engine::Physics::OverlapSphere(center, radius, std::span<engine::Collider*>(buffer), hitLayer);
    bool breakable = false;
    bool materialTaken = false;
    // Stops at count because later slots may still hold colliders from an earlier evaluation.
    for (int i = 0; i < count; ++i) {
        engine::Collider* collider = buffer[static_cast<size_t>(i)];
        if (!collider) continue;
        engine::GameObject& go = collider->gameObject();
        if (go.CompareTag("Breakable")) {
            if (auto* surface = go.GetComponent<MeshDestructionHitable>()) {
                surface->DamageShards(center, normal, ShardsFor(*surface, hitType));
                breakable = true;
            }
            // Skips the health branch even when the surface component is absent, so a tagged
            // collider neither loses health nor supplies the material.
            continue;
        }
        // The collider's networked part forwards to its damageable part; a damageable part
        // without one is hit directly.
        ImpactMaterial partMaterial;
        if (auto* part = go.GetComponent<NetworkedCollider>()) {
            part->DecreaseHealth(damage, TypeOfHit::Shot);
            partMaterial = part->impactMaterial();
        } else if (auto* hitable = go.GetComponent<player::Hitable>()) {
            hitable->DecreaseHealth(damage, TypeOfHit::Shot);
            partMaterial = hitable->impactMaterial();
        } else {
            continue;
        }
        // Later parts still take damage but do not replace the material. If no part supplies one,
        // the caller's incoming value stays and is what the impact uses.
        if (!materialTaken) {
            material = partMaterial;
            materialTaken = true;
        }
    }
    // Counts every overlap, so a collider with nothing to damage still produces an impact.
    if (allowSound && count > 0) {
        if (GameMode* mode = GameMode::instance())
            mode->SpawnBulletImpact(hitType, center, normal, material, breakable);
    }
    gameObject().SetActive(false);
}

}  // namespace quelmark::match

using QmHitSphere = quelmark::match::HitSphere;
QM_REFLECT(QmHitSphere) {
    using T = quelmark::match::HitSphere;
    engine::reflect::Type<T>("HitSphere")
        .Base<quelmark::Entity>()
        .Field("typeOfHit", &T::typeOfHit)
        .Field("radius", &T::radius)
        .Field("hitLayer", &T::hitLayer);
}
