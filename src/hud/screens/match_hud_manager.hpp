#pragma once
// The match HUD manager the mode scenes author: the manager the layers below reach as
// `GameplayUIManager`, drawing on its own objects every frame:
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
// - the game server's messages while enabled (a network listener): the custom-info popup
//   (response 24), the score feed (response 23) and the others' pings (response 26); texts
//   over 1 KiB are cut with one warning;
// - the local ping (`PingPosition`), the blood screen from `LocalHealthUpdate`.
// Its listeners (events and messages) end when it is disabled, and a manager once disabled does
// not listen again.
// Frame work allocates nothing; a kill makes its entry.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/audio/global_fmod_event.hpp"
#include "core/effects/screen_fx.hpp"
#include "core/services/hud_services.hpp"
#include "core/services/mobile_hud_services.hpp"
#include "core/services/match_hud_settings.hpp"
#include "engine/animator.hpp"
#include "engine/gameobject.hpp"
#include "engine/object.hpp"
#include "engine/ui.hpp"
#include "hud/screens/hud_feedback.hpp"
#include "hud/screens/marker_display.hpp"
#include "hud/screens/spectating_manager.hpp"
#include "hud/screens/subtitle_queue.hpp"
#include "hud/input/input_control.hpp"
#include "match/game_mode_events.hpp"
#include "match/selection_ui_manager.hpp"
#include "net/protocol/stream_contract.hpp"
#include "net/protocol/hit_records.hpp"
#include "net/protocol/lobby_records.hpp"
#include "net/session/network_listeners.hpp"
#include "player/stats.hpp"

namespace quelmark::hud {

class PauseMenuHUD;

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
    // The weapon's icon from the item database, fitted into weaponIconImage; a weapon the
    // database does not hold leaves the icon as it is.
    void ShowWeaponIcon(const std::string& weaponID);
    const char* typeName() const override { return "KillFeedEntryManager"; }
};

// The full-screen blood overlay: transparent at health fadeInStartAmount or more, then
// min(maxOpacity, control - health / fadeInStartAmount); its colour is kept.
class BloodScreenFX : public engine::Component {
public:
    engine::Ref<engine::Image> image;
    float fadeInStartAmount = 50;
    float maxOpacity = 1;
    float control = 1;
    float opacity = 0;
    void UpdateOpacity(float updateAmount);
    void ResetFX();
    const char* typeName() const override { return "BloodScreenFX"; }
};

// The others' pings a player shows the world marker for.
class GlobalUIPingEvent : public EventManager<GlobalUIPingEvent, PingType, engine::Vector3, std::string> {};

// Longest text of a popup, score-feed or ping message; a longer one is cut (at a character
// boundary) with one warning naming the message.
inline constexpr size_t kMaxMessageText = 1024;
// Cuts text to at most kMaxMessageText bytes without splitting a UTF-8 sequence; true when cut.
bool CutMessageText(std::string& text);
// The pieces of a score-feed text between every "_|_" (empty pieces kept).
void SplitScoreFeedText(std::string_view text, std::vector<std::string>& pieces);
// The ping kind an input carries: none or anything but a PingType is DefaultPing (the latter
// logged as an error).
PingType PingTypeOf(const InputEventData& data);

// The overlay template of a game mode.
struct GamemodeUIOverlay {
    MatchGameModeType gamemode = MatchGameModeType::FreeForAll;
    IdentityPtr overlay;
};
// The HUD layer shown while the local player controls a controllable of that kind.
struct ControllerOverlay {
    StreamObjectType objectType{};
    engine::Ref<engine::GameObject> layer;
};

class MatchGameplayUIManager : public GameplayUIManager {
public:
    static constexpr const char* kMissingOverlayError =
        "Gamemode doesn't exist in the UI plugins, falling back to the FFA UI plugin!";
    // The HUD root, shown once the match cinematics are over.
    engine::Ref<engine::GameObject> hudPanel;
    std::vector<GamemodeUIOverlay> gamemodeUIOverlays;
    std::vector<ControllerOverlay> controllerOverlays;
    // The loaded overlay (its object is gameUICanvas), or none.
    engine::Ref<Entity> overlayEntity;
    engine::Ref<engine::GameObject> customInfoPopup;
    engine::Ref<engine::GameObject> scoreFeedEntryPrefab;
    engine::Ref<engine::Transform> scoreFeedParent;
    engine::Ref<BloodScreenFX> bloodScreenFX;
    // The spectating overlay (initialised when the manager starts).
    engine::Ref<SpectatingManager> spectatingManager;
    IdentityPtr pingMarkerID;
    // The pooled pause menu's template, and the menu taken from the pool at start (none
    // without a template).
    IdentityPtr pausePanelIdentity;
    engine::Ref<PauseMenuHUD> pauseMenu;
    // Takes the pause menu from the pool (inactive, under the manager, scale 1) and sets it up.
    PauseMenuHUD* LoadPauseMenu();

    engine::Ref<engine::Text> timerText;
    engine::Ref<engine::Image> hitMarkerImage;
    engine::Ref<engine::RectTransform> hitPointerHolder;
    engine::Ref<engine::RectTransform> nearHitPointerHolder;
    engine::Ref<engine::GameObject> killFeedEntryPrefab;
    engine::Ref<engine::Transform> killFeedPanel;
    engine::Ref<engine::Text> killPopText;
    engine::Ref<engine::Animator> killPopupAnim;
    // The hit marker's sounds (a head hit: critMarkerSound) and the kill popup's (a head-shot
    // kill: headShotKillSound).
    GlobalFmodEvent hitMarkerSound;
    GlobalFmodEvent critMarkerSound;
    GlobalFmodEvent KillShotSound;
    GlobalFmodEvent headShotKillSound;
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
    // The full-screen effects: the dust and near-hit flashes, the electric and healing fades.
    engine::Ref<ScreenFX> dustScreenFX;
    engine::Ref<ScreenFX> nearHitScreenFX;
    engine::Ref<quelmark::ScreenFXTrigger> ElectricScreenFX;
    engine::Ref<quelmark::ScreenFXTrigger> HealingScreenFX;
    // ScreenEffectsEvent: DustEffect and NearHitEffect flash, ElectricEffect fades in (true) or
    // out, Healing fades in; None does nothing.
    void ScreenFXTrigger(ScreenEffects effect, bool modifier);
    // A death in the match (killer none: a suicide or a fall).
    void OnLocalPlayerHasDied(MatchPlayerPtr victim, MatchPlayerPtr killer, std::string weaponID,
                              engine::Vector3 origin);
    // The clock's new value: the timer text and the time voice lines.
    void ApplyTime(float value);
    void HandlePlaySubtitle(int translationID, float duration);
    void HandleStopSubtitle(int translationID);

    // The popup with the localized text of languageKey (0 or more) or text: faded in, then
    // after duration seconds of real time (none for 0) faded out with completed as its end. A
    // popup while one waits takes over (the waiting one's completion is dropped).
    void OnShowCustomInfo(const std::string& text, std::function<void()> completed, float duration,
                          int languageKey) override;
    // A fresh entry on top of the score feed, its rich texts given the text's pieces in order;
    // faded in, out, then destroyed.
    void OnDisplayScoreFeedEntry(const std::string& text);
    // A ping shown: GlobalUIPingEvent, and the ping marker faded in (a non-finite position
    // shows nothing).
    void OnPingPosition(const std::string& fromPlayerID, engine::Vector3 position, PingType type,
                        engine::Vector3 normal, int physicsLayer);
    // The local player's ping where the active camera looks (the bullet mask, triggers
    // ignored): shown here, sent to the game server and raised as UIPingEvent.
    void PingPosition(const InputEventData& data);
    // The weapons' ping input: the ping of the input's kind (the wheel's integer), a default
    // ping without data.
    void PingPosition(const std::any* customData) override;
    // The local health: the blood screen, and at 0 the full blood screen and no hit pointer.
    void DecreaseHealth(player::StatsPtr stats);
    // The overlay of the current match's mode from the pool (activated, under the manager;
    // its object becomes gameUICanvas, its text object kOverlayTimerName the timer text when
    // none is set). A mode without an entry logs kMissingOverlayError and takes the FreeForAll
    // one, as does no match.
    static constexpr const char* kOverlayTimerName = "TimerText";
    Entity* LoadGamemodeOverlay();
    // While a cinematic plays the HUD root, the mobile HUD, gameplayHUD and the overlay hide.
    void CinematicsChanged(match::CinematicState state);
    // At round end every controller layer hides and the mobile HUD is rebuilt for play.
    void RoundEnded(NetworkHashtable data);
    // The touch HUD's controller (the mobile HUD's own when none is set).
    engine::Ref<MobileHUDHandle> mobileHUDHandle;
    // Rebuilds the mobile HUD (when there is one) with no controllable kind, no side, for play.
    void RebuildMobileHUDForPlay();
    // The selection screen the HUD hosts (none: the first one of the loaded scenes when a
    // selection opens). While it is open the mobile HUD hides and the clock goes to its timer.
    engine::Ref<match::SelectionUIManager> selectionScreen;
    void OnInitializeSelection();
    void OnDeInitializeSelection();
    bool selectionOpen() const { return selectionOpen_; }
    // Opens (Initialize) or closes (DeInitialize) the selection screen; the gameplay HUD and
    // the overlay swap out while it is open (the close-quarters modes leave them), the mobile
    // HUD hides while it is open and shows after. With no screen to open the HUD stays.
    void InitializeSelectionUI(bool enable) override;
    bool hostsSelectionScreen() const override { return true; }
    // Shows the controller layer of the controllable's kind (the others hidden) and points the
    // compass at it; off phones the layout counts as done at once.
    void OnChangeUIForController(IController* controller) override;
    static constexpr const char* kMobileControllerLine =
        "returning in gameplay ui manager controllerchanged because we are mobile";
    // Takes the objects a mode scene's MatchHUDSettings names: the manager's own references, the
    // blood screen and kill-feed entry parts on their objects, the marker display and compass
    // beside the manager, and copies of the spectating overlay (under the manager's object) and
    // of the symbol indicator (under the gameplay layer).
    void TakeSettings(const MatchHUDSettings& settings);
    void Awake() override;
    void Start() override;
    void ResetFX() override;
    // The pause menu's listeners end with the manager.
    void OnDestroy() override;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    const char* typeName() const override { return "MatchGameplayUIManager"; }

private:
    static void ShowSelectionScreen(match::SelectionUIManager& screen, bool shown);
    // Hands the game server's gameplay messages to the manager, their texts cut first.
    class Messages : public IGameplayMessageListener {
    public:
        explicit Messages(MatchGameplayUIManager& owner) : owner_(owner) {}
        void OnShowCustomInfo(const std::string& text, std::function<void()> completed, float duration,
                              int languageKey) override;
        void OnDisplayScoreFeedEntry(const std::string& text) override;
        void OnPingPosition(const std::string& fromPlayerID, engine::Vector3 position, PingType type,
                            engine::Vector3 normal, int physicsLayer) override;

    private:
        MatchGameplayUIManager& owner_;
    };
    engine::Routine PopupWait(float duration, std::function<void()> completed);
    void PopupShown(float duration, std::function<void()> completed);
    Messages messages_{*this};
    ListenerToken listening_;
    bool tornDown_ = false;
    // The HUD root has been shown once the match was past its cinematics.
    bool hudShown_ = false;
    bool selectionOpen_ = false;
    void ShowHudPastCinematics();
    engine::RoutineHandle showPopupDuration_;
    std::vector<std::string> scorePieces_;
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
