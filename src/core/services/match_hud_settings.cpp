/*
 * Connects the HUD objects wired up in a scene with the manager that draws on them, knowing that
 * manager only by its registered name. Awake finds the type in the reflection registry and adds it
 * to the settings' own object, while the reflection block lists the settings' fields. The
 * manager's type has to be registered before Awake runs, because nothing here repeats the lookup.
 */
#include "core/services/match_hud_settings.hpp"

#include "engine/reflect.hpp"

QM_REFLECT_DECLARE(QmMatchHUDSettings);

namespace quelmark {

void MatchHUDSettings::Awake() {
    const engine::reflect::TypeInfo* type = engine::reflect::Find(kManagerTypeName);
    // A name that is not registered, or that belongs to something other than a component, ends the
    // attach quietly and leaves the settings as they are.
    if (!type || !type->isComponent()) return;
    // The scan covers the whole object and stops at the first component the manager's type
    // accepts, so a manager already present is not joined by a second.
    for (engine::Component* c : GetComponents<engine::Component>())
        if (type->Cast(c)) return;
    type->AddTo(gameObject());
}

void RegisterMatchHUDSettingsType() { QmReflect_QmMatchHUDSettings(); }

}  // namespace quelmark

QM_REFLECT(QmMatchHUDSettings) {
    using S = quelmark::MatchHUDSettings;
    // Each string is the field's name in reflection and is separate from the C++ member, so
    // renaming a member need not change it. A new member stays unknown to reflection until it gets
    // its own entry here.
    engine::reflect::Type<S>("MatchHUDSettings")
        .Base<engine::Component>()
        .Field("hudPanel", &S::hudPanel)
        .Field("gameplayHUD", &S::gameplayHUD)
        .Field("mobileHUDEntity", &S::mobileHUDEntity)
        .Field("timerText", &S::timerText)
        .Field("hitMarkerImage", &S::hitMarkerImage)
        .Field("hitPointerHolder", &S::hitPointerHolder)
        .Field("nearHitPointerHolder", &S::nearHitPointerHolder)
        .Field("killFeedPanel", &S::killFeedPanel)
        .Field("killFeedEntryTemplate", &S::killFeedEntryTemplate)
        .Field("killFeedOffenderText", &S::killFeedOffenderText)
        .Field("killFeedVictimText", &S::killFeedVictimText)
        .Field("killFeedKillImage", &S::killFeedKillImage)
        .Field("killFeedWeaponIconImage", &S::killFeedWeaponIconImage)
        .Field("killFeedFellDownImage", &S::killFeedFellDownImage)
        .Field("killPopText", &S::killPopText)
        .Field("customInfoPopup", &S::customInfoPopup)
        .Field("scoreFeedEntryTemplate", &S::scoreFeedEntryTemplate)
        .Field("scoreFeedParent", &S::scoreFeedParent)
        .Field("bloodScreenImage", &S::bloodScreenImage)
        .Field("dustScreenFX", &S::dustScreenFX)
        .Field("nearHitScreenFX", &S::nearHitScreenFX)
        .Field("electricScreenFX", &S::electricScreenFX)
        .Field("healingScreenFX", &S::healingScreenFX)
        .Field("markerCanvas", &S::markerCanvas)
        .Field("pingMarker", &S::pingMarker)
        .Field("deathMarker", &S::deathMarker)
        .Field("compassImage", &S::compassImage)
        .Field("compassDegreesText", &S::compassDegreesText)
        .Field("compassRoomText", &S::compassRoomText)
        .Field("gamemodeUIOverlays", &S::gamemodeUIOverlays)
        .Field("subtitleParentHolder", &S::subtitleParentHolder)
        .Field("subtitleLine1", &S::subtitleLine1)
        .Field("subtitleLine2", &S::subtitleLine2)
        .Field("spectatingOverlay", &S::spectatingOverlay)
        .Field("symbolIndicator", &S::symbolIndicator)
        .Field("bloodFadeInStartAmount", &S::bloodFadeInStartAmount)
        .Field("bloodMaxOpacity", &S::bloodMaxOpacity)
        .Field("pausePanelIdentity", &S::pausePanelIdentity)
        .Field("vcPrefabID", &S::vcPrefabID)
        .Field("vcContentTransform", &S::vcContentTransform);
}
