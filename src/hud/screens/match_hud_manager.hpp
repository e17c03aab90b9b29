#pragma once
// The match HUD manager the mode scenes author: the manager the layers below reach as
// `GameplayUIManager` (its records stay), drawing on its own objects every frame:
// - the clock: each new value of `time` writes the overlay's timer text ("MM:SS") and, in
//   GamePhase, asks for the one-minute and thirty-second voice lines (the latter followed by the
//   free-for-all victory check);
// - the hit marker's dissolve on `hitMarkerImage` (a head hit green and blue 0);
// - the damage-direction pointers from `RenderHitImage` and `NearMissEvent`, rotated by -angle
//   about the screen normal, hidden when their shared 3 s timer runs out or the victim is gone;
// - the kill feed (a copy of `killFeedEntryPrefab` under `killFeedPanel` for every
//   `OnPlayerDiedEvent`, newest on top, destroyed after 5 s), the kill popup at the local
//   player's kills ("Intro", then "Outro" 2 s later) and the death marker (white for the local
//   player's side or himself, red otherwise);
// - the subtitles of `PlaySubtitleEvent` / `StopSubtitleEvent` on the two line containers
//   `subtitle1GO` and `subtitle2GO` (group opacity and the first text below each), stacked
//   under `subtitleParentHolder` with the newest line at the bottom.
// Frame work allocates nothing; a kill makes its entry.

#include <map>
#include <memory>
#include <string>

#include "core/services/hud_services.hpp"
#include "engine/animator.hpp"
#include "engine/gameobject.hpp"
#include "engine/object.hpp"
#include "engine/ui.hpp"
#include "hud/screens/hud_feedback.hpp"
#include "hud/screens/marker_display.hpp"
#include "hud/screens/subtitle_queue.hpp"
#include "net/protocol/lobby_records.hpp"

namespace quelmark::hud {

// One kill-feed entry's texts and images.
class KillFeedEntryManager : public engine::Component {
public:
    engine::Ref<engine::Text> offenderText;
    engine::Ref<engine::Text> victimText;
    engine::Ref<engine::Image> basicKillImage;
    engine::Ref<engine::Image> weaponIconImage;
    engine::Ref<engine::Image> fellDownImage;
    // Writes the entry's texts; a death without a killer shows the fell-down image instead of
    // the kill and weapon images.
    void Render(const KillFeed::Entry& entry);
    const char* typeName() const override { return "KillFeedEntryManager"; }
};

class MatchGameplayUIManager : public GameplayUIManager {
public:
    engine::Ref<engine::Text> timerText;
    engine::Ref<engine::Image> hitMarkerImage;
    engine::Ref<engine::RectTransform> hitPointerHolder;
    engine::Ref<engine::RectTransform> nearHitPointerHolder;
    engine::Ref<engine::GameObject> killFeedEntryPrefab;
    engine::Ref<engine::Transform> killFeedPanel;
    engine::Ref<engine::Text> killPopText;
    engine::Ref<engine::Animator> killPopupAnim;
    engine::Ref<MarkerDisplay> markerManager;
    engine::Ref<HUDCompass> hudCompass;
    IdentityPtr deathMarker;

    engine::Ref<engine::RectTransform> subtitleParentHolder;
    engine::Ref<engine::GameObject> subtitle1GO;
    engine::Ref<engine::GameObject> subtitle2GO;
    VerticalLayoutSettings subtitleLayout;

    SubtitleQueue subtitles;
    HitMarker hitMarker;
    DamagePointers pointers;
    KillFeed killFeed;
    KillPopup killPopup;
    // Every kill-popup trigger set, in order (the latest 64).
    const std::vector<std::string>& popupTriggers() const { return popupTriggers_; }

    void RenderHitImage(engine::Vector3 offenderPosition, engine::GameObject* victim) override;
    void PulseHitMarker(bool criticalHit) override;
    void HandleNearHit(ScreenEffects effect, engine::Vector3 offenderPosition, engine::GameObject* victim);
    // A death in the match (killer none: a suicide or a fall).
    void OnLocalPlayerHasDied(MatchPlayerPtr victim, MatchPlayerPtr killer, std::string weaponID,
                              engine::Vector3 origin);
    // The clock's new value: the timer text and the time voice lines.
    void ApplyTime(float value);
    void HandlePlaySubtitle(int translationID, float duration);
    void HandleStopSubtitle(int translationID);

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    const char* typeName() const override { return "MatchGameplayUIManager"; }

private:
    void SetTrigger(const char* trigger);
    void DrawSubtitles();
    void AimHolder(engine::RectTransform* holder, float angle);
    engine::Ref<engine::GameObject> hitVictim_;
    engine::Ref<engine::GameObject> nearVictim_;
    std::vector<engine::Ref<engine::GameObject>> feedObjects_;
    std::vector<std::string> popupTriggers_;
    float appliedTime_ = 0;
    bool timeApplied_ = false;
    std::string timerScratch_;
    int subtitlesShown_ = 0;
    std::vector<engine::Vector2> subtitleTextSizes_;
    VerticalLayoutResult subtitleLayoutResult_;
};

}  // namespace quelmark::hud
