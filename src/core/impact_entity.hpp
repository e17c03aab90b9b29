#pragma once
// The pooled effect left where a hit lands: a particle burst, an optional bullet-hole decal and
// an impact sound that follows the room and occlusion around it. It returns to the pool by
// itself after despawnTimer seconds. The running game mode picks one per material and hit kind
// and places it; explosions use them too.

#include "core/entity.hpp"
#include "core/services/effects_fx_services.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "engine/particles.hpp"
#include "engine/routine.hpp"

namespace quelmark {

// Devices set to one of the Chinese languages get the regional colours of effects.
bool UsesRegionalColours();

class ImpactEntity : public Entity {
public:
    // ---- authored (field order as stored)
    engine::Ref<engine::GameObject> bulletHole;  // optional; hidden until asked for
    bool regionalVariant = false;
    bool allowAudio = true;
    // The impact sound; its first two parameters take the occlusion and the room class.
    GlobalFmodEvent fmodReference;
    bool debugAudio = false;
    engine::Color normalColor = engine::Color::white();  // designer value; not applied
    engine::Color censoredColor = engine::Color::white();
    engine::Ref<engine::ParticleSystem> baseParticleSystem;
    bool debugLocalization = false;
    float despawnTimer = 10;

    // Sounds asked for and bullet holes asked for since the effect was made (the hit
    // presentation's tests read them).
    int playSoundCalls = 0;
    int bulletHoleCalls = 0;

    // The impact sound: nothing without audio or a sound; an event without parameters plays
    // once here; otherwise with the occlusion and the room class 0.1 above the effect.
    virtual void PlaySound();
    // Shows the bullet hole when there is one.
    virtual void HandleBulletHole();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    const char* typeName() const override { return "ImpactEntity"; }

private:
    engine::Routine Despawn();
    void HideHole();
};

void RegisterImpactEntityType();

}  // namespace quelmark
