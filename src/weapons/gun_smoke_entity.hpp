#pragma once
// The smoke that gathers at a gun's muzzle while it keeps firing: every shot adds to its
// opacity, and once a frame passes without a shot it fades out and stops by itself. The gun
// that holds it calls PlayParticle for every shot.

#include "core/entity.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "engine/particles.hpp"

namespace quelmark::weapons {

class GunSmokeEntity : public Entity {
public:
    // ---- authored (field order as stored)
    engine::Ref<engine::ParticleSystem> gunSmokeParticle;
    float fadeOutMultiplier = 1;
    float maxAlpha = 0.8f;  // designer value; the opacity is not capped with it
    float alphaPerShot = 0.035f;

    // One shot: no fading this frame, the smoke started, one shot's opacity added.
    void PlayParticle();

    // The smoke's current start colour; its alpha is the gathered opacity.
    engine::Color colorOverride() const { return colorOverride_; }

    void OnEnable() override;
    // The fade, after the frame's updates (so the frame of a shot never fades).
    void LateUpdate() override;
    const char* typeName() const override { return "GunSmokeEntity"; }

private:
    void ApplyColour();

    bool noCooldown_ = false;
    engine::Color colorOverride_{};
};

void RegisterGunSmokeEntityType();

}  // namespace quelmark::weapons
