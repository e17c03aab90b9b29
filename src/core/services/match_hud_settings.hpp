#pragma once
// The match HUD as a mode scene authors it: the objects of the HUD canvas the manager draws on
// (timer text, hit marker, damage pointers, kill feed and its entry template, kill popup, score
// feed, custom-info popup, blood screen, marker canvas, compass strip, subtitle lines) and the
// marker templates it shows. Every layer loads the mode scenes with it as plain data. When it
// wakes it attaches the HUD manager registered under kManagerTypeName beside itself, which takes
// these objects; a program without the HUD keeps them as data.

#include <vector>

#include "core/effects/screen_fx.hpp"
#include "engine/assets.hpp"
#include "engine/gameobject.hpp"
#include "engine/object.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"

namespace quelmark {

class MatchHUDSettings : public engine::Component {
public:
    static constexpr const char* kManagerTypeName = "MatchGameplayUIManager";

    // The HUD root (shown once the match cinematics are over), the gameplay layer and the
    // touch HUD root.
    engine::Ref<engine::GameObject> hudPanel;
    engine::Ref<engine::GameObject> gameplayHUD;
    engine::Ref<engine::GameObject> mobileHUDEntity;
    engine::Ref<engine::Text> timerText;
    engine::Ref<engine::Image> hitMarkerImage;
    engine::Ref<engine::RectTransform> hitPointerHolder;
    engine::Ref<engine::RectTransform> nearHitPointerHolder;
    // The kill feed: the panel its entries stack under, the (inactive) entry template and the
    // template's texts and images.
    engine::Ref<engine::Transform> killFeedPanel;
    engine::Ref<engine::GameObject> killFeedEntryTemplate;
    engine::Ref<engine::Text> killFeedOffenderText;
    engine::Ref<engine::Text> killFeedVictimText;
    engine::Ref<engine::Image> killFeedKillImage;
    engine::Ref<engine::Image> killFeedWeaponIconImage;
    engine::Ref<engine::Image> killFeedFellDownImage;
    engine::Ref<engine::Text> killPopText;
    engine::Ref<engine::GameObject> customInfoPopup;
    engine::Ref<engine::GameObject> scoreFeedEntryTemplate;
    engine::Ref<engine::Transform> scoreFeedParent;
    engine::Ref<engine::Image> bloodScreenImage;
    // The blood screen's tuning: the health below which it shows, and its greatest opacity.
    float bloodFadeInStartAmount = 50;
    float bloodMaxOpacity = 1;
    // The full-screen effects (dust and near-hit flashes, electric and healing fades).
    engine::Ref<ScreenFX> dustScreenFX;
    engine::Ref<ScreenFX> nearHitScreenFX;
    engine::Ref<ScreenFXTrigger> electricScreenFX;
    engine::Ref<ScreenFXTrigger> healingScreenFX;
    // The world markers' layer and the identities of the ping and death markers.
    engine::Ref<engine::GameObject> markerCanvas;
    engine::AssetReference pingMarker;
    engine::AssetReference deathMarker;
    // The compass: its strip (a texture spanning 360 degrees), the heading and room texts.
    engine::Ref<engine::RawImage> compassImage;
    engine::Ref<engine::Text> compassDegreesText;
    engine::Ref<engine::Text> compassRoomText;
    // The overlay identity of each game mode, at the mode's number (MatchGameModeType; none
    // for a mode without one).
    std::vector<engine::AssetReference> gamemodeUIOverlays;
    // The subtitle stack and its two line containers.
    engine::Ref<engine::RectTransform> subtitleParentHolder;
    engine::Ref<engine::GameObject> subtitleLine1;
    engine::Ref<engine::GameObject> subtitleLine2;
    // The pooled pause menu, and the voice-comms icons' template and container.
    engine::AssetReference pausePanelIdentity;
    engine::AssetReference vcPrefabID;
    engine::Ref<engine::Transform> vcContentTransform;

    // The spectating overlay and the refusal-symbol indicator: templates (prefab addresses) the
    // HUD manager makes under the HUD root and the gameplay layer.
    engine::AssetReference spectatingOverlay;
    engine::AssetReference symbolIndicator;

    void Awake() override;
    const char* typeName() const override { return "MatchHUDSettings"; }
};

// Declares MatchHUDSettings.
void RegisterMatchHUDSettingsType();

}  // namespace quelmark
