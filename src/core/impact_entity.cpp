/*
 * Runs one showing of a pooled hit effect, from being enabled to switching itself off. Enabling
 * hides the decal and starts the timer routine, which later marks the effect as poolable and
 * deactivates its object. PlaySound and HandleBulletHole stand apart from that cycle and are
 * called for each hit as needed; only debugAudio makes enabling play the sound.
 */
#include "core/impact_entity.hpp"

#include <array>

#include "core/services/audio_services.hpp"
#include "engine/application.hpp"
#include "engine/gameobject.hpp"
#include "engine/reflect.hpp"
#include "engine/transform.hpp"

namespace quelmark {

bool UsesRegionalColours() {
    switch (engine::Application::systemLanguage()) {
        case engine::SystemLanguage::Chinese:
        case engine::SystemLanguage::ChineseSimplified:
        case engine::SystemLanguage::ChineseTraditional:
            return true;
        default:
            // Every other language, and a value the device reported that we do not know.
            return false;
    }
}

// The burst is recoloured here once and not on each enable, so the colour holds through every
// reuse. debugLocalization replaces the language test but not regionalVariant, which is needed
// either way.
void ImpactEntity::Awake() {
    Entity::Awake();
    if (!regionalVariant || !(debugLocalization || UsesRegionalColours())) return;
    if (engine::ParticleSystem* burst = baseParticleSystem.get()) burst->main.startColor = censoredColor;
}

// A reused effect may have shown its hole last time, so it is hidden before anything else.
void ImpactEntity::OnEnable() {
    HideHole();
    StartRoutine(Despawn());
    if (debugAudio) PlaySound();
}

void ImpactEntity::OnDisable() { HideHole(); }

void ImpactEntity::HideHole() {
    if (engine::GameObject* hole = bulletHole.get()) hole->SetActive(false);
}

engine::Routine ImpactEntity::Despawn() {
    co_await engine::WaitSeconds{despawnTimer};
    // Set before the deactivation, so whatever reacts to that finds the effect already open to
    // pooling.
    SetAllowPooling(true);
    gameObject().SetActive(false);
}

void ImpactEntity::PlaySound() {
    // Counted ahead of the early return, so muted effects count too.
    ++playSoundCalls;
    if (!allowAudio || fmodReference.eventPath.empty()) return;
    const engine::Vector3 position = transform().position();
    if (fmodReference.parameters.size() < 2) {
        // Without its two parameters the event plays plainly.
        FmodExtensions::PlayOneShot(fmodReference, position);
        return;
    }
    // Room and occlusion are both sampled at the raised point, while the sound plays at the effect
    // itself: at (2, 0, 3) the probe is (2, 0.1, 3).
    const engine::Vector3 probe = position + engine::Vector3::up() * 0.1f;
    const EnvironmentSizeType room = AudioManager::GetSpatialEnvironmentRoom(probe);
    const float occlusion = AudioManager::ComputeOcclusion(probe, false);
    // Matched by position: the event's first name gets the occlusion, its second the room class as
    // a float.
    const std::array<AudioParameter, 2> parameters{
        AudioParameter{fmodReference.parameters[0], occlusion},
        AudioParameter{fmodReference.parameters[1], static_cast<float>(room)}};
    FmodExtensions::PlayOneShot(fmodReference, position, parameters);
}

void ImpactEntity::HandleBulletHole() {
    ++bulletHoleCalls;
    if (engine::GameObject* hole = bulletHole.get()) hole->SetActive(true);
}

}  // namespace quelmark

using QmImpactEntity = quelmark::ImpactEntity;
QM_REFLECT(QmImpactEntity) {
    using T = quelmark::ImpactEntity;
    engine::reflect::Type<T>("ImpactEntity")
        .Base<quelmark::Entity>()
        .Field("bulletHole", &T::bulletHole)
        .Field("regionalVariant", &T::regionalVariant)
        .Field("allowAudio", &T::allowAudio)
        .Field("fmodReference", &T::fmodReference)
        .Field("debugAudio", &T::debugAudio)
        .Field("normalColor", &T::normalColor)
        .Field("censoredColor", &T::censoredColor)
        .Field("baseParticleSystem", &T::baseParticleSystem)
        .Field("debugLocalization", &T::debugLocalization)
        .Field("despawnTimer", &T::despawnTimer);
}

namespace quelmark {
void RegisterImpactEntityType() { QmReflect_QmImpactEntity(); }
}  // namespace quelmark
