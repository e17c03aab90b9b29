/*
 * Thickens a gun's smoke with each shot and thins it out between shots by changing only the alpha
 * of the particle start colour. PlayParticle adds alpha and sets a flag that makes the next
 * LateUpdate skip its fade.
 */
#include "weapons/gun_smoke_entity.hpp"

#include <algorithm>

#include "engine/reflect.hpp"
#include "engine/time.hpp"

namespace quelmark::weapons {

void GunSmokeEntity::OnEnable() {
    engine::ParticleSystem* smoke = gunSmokeParticle.get();
    if (!smoke) return;
    colorOverride_ = smoke->main.startColor.colorMax;
    // Keeps the authored tint but starts invisible until the first shot.
    colorOverride_.a = 0;
    ApplyColour();
}

void GunSmokeEntity::ApplyColour() {
    if (engine::ParticleSystem* smoke = gunSmokeParticle.get()) smoke->main.startColor = colorOverride_;
}

void GunSmokeEntity::PlayParticle() {
    noCooldown_ = true;
    engine::ParticleSystem* smoke = gunSmokeParticle.get();
    if (!smoke) return;
    if (!smoke->isPlaying()) smoke->Play();
    colorOverride_.a += alphaPerShot;
    ApplyColour();
}

void GunSmokeEntity::LateUpdate() {
    engine::ParticleSystem* smoke = gunSmokeParticle.get();
    if (!noCooldown_ && smoke && smoke->isPlaying()) {
        // Clamped to 1 so that a long frame brings the alpha to exactly 0 and not below.
        const float t = std::clamp(engine::Time::deltaTime() * fadeOutMultiplier, 0.0f, 1.0f);
        colorOverride_.a += (0 - colorOverride_.a) * t;
        ApplyColour();
        // The fade only approaches 0, so it needs a cut-off: with alphaPerShot at 0.2, the smoke
        // stops below 0.02.
        if (alphaPerShot * 0.1f > colorOverride_.a) smoke->Stop();
    }
    noCooldown_ = false;
}

}  // namespace quelmark::weapons

using QmGunSmokeEntity = quelmark::weapons::GunSmokeEntity;
QM_REFLECT(QmGunSmokeEntity) {
    using T = quelmark::weapons::GunSmokeEntity;
    engine::reflect::Type<T>("GunSmokeEntity")
        .Base<quelmark::Entity>()
        .Field("gunSmokeParticle", &T::gunSmokeParticle)
        .Field("fadeOutMultiplier", &T::fadeOutMultiplier)
        .Field("maxAlpha", &T::maxAlpha)
        .Field("alphaPerShot", &T::alphaPerShot);
}

namespace quelmark::weapons {
void RegisterGunSmokeEntityType() { QmReflect_QmGunSmokeEntity(); }
}  // namespace quelmark::weapons
