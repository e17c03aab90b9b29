/*
 * Shows an icon for a while and then fades it out, with one routine handle that lets a new
 * EnableVC replace the fade in progress, while ToggleDeath and SetOperatorIcon change what the
 * icon shows.
 */
#include "hud/screens/vc_entity.hpp"

#include <algorithm>

#include "net/replication/modifiers.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"

namespace quelmark::hud {

void VCEntityIcon::EnableVC(float fadeOutTime) {
    if (fadeOutCoroutine.running()) StopRoutine(fadeOutCoroutine);
    fadeOutCoroutine = {};
    gameObject().SetActive(true);
    fadeOutCoroutine = StartRoutine(FadeOut(fadeOutTime));
}

engine::Routine VCEntityIcon::FadeOut(float delay) {
    co_await engine::WaitSeconds{delay};
    engine::CanvasGroup* group = GetComponent<engine::CanvasGroup>();
    // Added on first need and found again by later fades.
    if (!group) group = gameObject().AddComponent<engine::CanvasGroup>();
    float elapsed = 0;
    for (;;) {
        // Opacity is set before the end check, so the last pass leaves exactly 0: 0.25 s gives
        // 0.5, and 0.6 s is clamped to 0.
        group->alpha = 1.0f - std::min(elapsed / kVCFadeSeconds, 1.0f);
        if (elapsed >= kVCFadeSeconds) break;
        co_await engine::NextFrame{};
        elapsed += engine::Time::deltaTime();
    }
    // Cleared by the routine itself, so a later EnableVC has no finished routine to stop.
    fadeOutCoroutine = {};
    gameObject().SetActive(false);
    group->alpha = 1.0f;
    ToggleDeath(false);
}

void VCEntityIcon::ToggleDeath(bool toggle) {
    if (engine::Image* s = statusIcon.get()) s->gameObject().SetActive(!toggle);
    if (engine::Image* d = deathIcon.get()) d->gameObject().SetActive(toggle);
}

// A null icon leaves the present sprite in place.
void VCEntityIcon::SetOperatorIcon(std::shared_ptr<engine::Sprite> icon) {
    if (engine::Image* image = playerIcon.get(); image && icon) Modifiers::ResizeImageAndAssignSprite(image, icon);
}

}  // namespace quelmark::hud

using QmHudVCEntity = quelmark::hud::VCEntityIcon;
QM_REFLECT(QmHudVCEntity) {
    using V = quelmark::hud::VCEntityIcon;
    engine::reflect::Type<V>("VCEntity")
        .Base<quelmark::Entity>()
        .Field("playerIcon", &V::playerIcon)
        .Field("statusIcon", &V::statusIcon)
        .Field("deathIcon", &V::deathIcon);
}

void quelmark::hud::RegisterVCEntityTypes() { QmReflect_QmHudVCEntity(); }
