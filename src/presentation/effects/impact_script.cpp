/*
 * Ties a short-lived effect to the enabling of its object: OnEnable starts the hide timer first
 * and then plays the sound, so a silent effect still hides itself. Hiding only deactivates the
 * object, and enabling it again runs the whole effect anew. The click test is independent of this
 * and works from its three references alone.
 */
#include "presentation/effects/impact_script.hpp"

#include <array>

#include "core/audio/fmod_extensions.hpp"
#include "core/services/audio_services.hpp"
#include "engine/input.hpp"
#include "engine/reflect.hpp"
#include "engine/transform.hpp"

namespace quelmark::presentation {

void ImpactScript::OnEnable() {
    StartRoutine(Despawn());
    if (fmodReference.eventPath.empty() || !allowAudio) return;
    const engine::Vector3 position = transform().position();
    // Occlusion is measured 0.1 above the effect, while the sound itself plays at the effect's
    // position.
    const float occlusion = AudioManager::ComputeOcclusion(position + engine::Vector3{0, 0.1f, 0}, false);
    if (fmodReference.parameters.empty()) {
        FmodExtensions::PlayOneShot(fmodReference, position);
        return;
    }
    // Only the first parameter name of the event gets a value, the occlusion.
    const std::array<AudioParameter, 1> parameters{AudioParameter{fmodReference.parameters[0], occlusion}};
    FmodExtensions::PlayOneShot(fmodReference, position, parameters);
}

engine::Routine ImpactScript::Despawn() {
    co_await engine::WaitSeconds{despawnTimer};
    gameObject().SetActive(false);
}

void ShowHit::Update() {
    if (!engine::Input::GetMouseButtonDown(0)) return;
    engine::GameObject* victim = me.get();
    engine::GameObject* from = offender.get();
    GameplayUIManager* hud = uiManager.get();
    // All three references must be alive, otherwise the click is ignored.
    if (!victim || !from || !hud) return;
    hud->RenderHitImage(from->transform().position(), victim);
}

}  // namespace quelmark::presentation

using QmImpactScript = quelmark::presentation::ImpactScript;
QM_REFLECT(QmImpactScript) {
    using T = quelmark::presentation::ImpactScript;
    engine::reflect::Type<T>("ImpactScript")
        .Base<engine::Component>()
        .Field("despawnTimer", &T::despawnTimer)
        .Field("allowAudio", &T::allowAudio)
        .Field("fmodReference", &T::fmodReference);
}

using QmShowHit = quelmark::presentation::ShowHit;
QM_REFLECT(QmShowHit) {
    using T = quelmark::presentation::ShowHit;
    engine::reflect::Type<T>("ShowHit")
        .Base<engine::Component>()
        .Field("uiManager", &T::uiManager)
        .Field("me", &T::me)
        .Field("offender", &T::offender);
}
