#pragma once
// What the match flow needs of the in-match HUD until it lands: the HUD manager of the match
// scene (clock, hit-direction indicator, the timed info banner, the selection screens, the
// touch HUD root, the mode overlay's timer text, the symbol pulses the player character asks
// for through the symbol indicator face), the reinforce button's count and the contextual
// pop-up trigger. The HUD manager's operations do nothing here; the match HUD (hud/screens/match_hud_manager.hpp) draws them.

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "core/audio/subtitle_events.hpp"
#include "core/effects/operator_showcase.hpp"
#include "core/entity.hpp"
#include "core/identity_type.hpp"
#include "core/event_manager.hpp"
#include "core/services/controller_interfaces.hpp"
#include "core/singleton.hpp"
#include "engine/animator.hpp"
#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "engine/routine.hpp"

namespace engine {
struct Sprite;
}

namespace quelmark {

// Kind of a networked object; its members are the net layer's (net/protocol/stream_contract.hpp).
enum class StreamObjectType : int32_t;

// ---- the controllables' HUD hand-shake and buttons
// Raised by the HUD when it has shown the layout of a controllable of that kind.
class ControllerUICompletedEvent : public EventManager<ControllerUICompletedEvent, StreamObjectType> {};
// Show / hide the HUD button of that name.
class EnableButtonEvent : public EventManager<EnableButtonEvent, std::string> {};
class HideButtonEvent : public EventManager<HideButtonEvent, std::string> {};
// The look of a HUD button: normal, cancelling, cooling down (for a duration) or dead.
enum class ButtonGlobalState : int32_t { Neutral = 0, Cancel = 1, Cooldown = 2, Dead = 3 };
// Puts the HUD button of that name into a state for a duration (seconds).
class ChangeButtonComplexStateEvent
    : public EventManager<ChangeButtonComplexStateEvent, std::string, ButtonGlobalState, float> {};
// Hides the HUD's popup buttons (true) or every control of the shown category (false).
class HideAllButtonsEvent : public EventManager<HideAllButtonsEvent, bool> {};
// Switches the HUD's button of a controllable kind on (true) or off (false).
class UpdateButton : public EventManager<UpdateButton, StreamObjectType, bool> {};

enum class HudSymbolIndicatorType : int32_t {
    NoAmmo = 0,
    CannotVault = 1,
    CannotStand = 2,
    CannotCrouch = 3,
    CannotProne = 4,
};

// The HUD's refusal symbols (no ammunition, cannot vault, stand, crouch or go prone), as the
// HUD manager reaches them; the match HUD's indicator (hud/screens/hud_symbol_indicator.hpp)
// pulses them, this face shows nothing.
class HudSymbolIndicator : public engine::Component {
public:
    virtual void ActivateIndicator(HudSymbolIndicatorType /*type*/) {}
    const char* typeName() const override { return "HudSymbolIndicator"; }
};

// The mode overlay: its timer text (the text shown, here a plain string), the text's colour
// and its anchored position.
struct GamemodeOverlay {
    std::string timerText;
    engine::Color timerColor = engine::Color::white();
    engine::Vector2 timerAnchoredPosition{};
};

// The mode overlay's timer text reacts (a pulse when the bomb's defuser has been planted).
class ReactTimerTextEvent : public EventManager<ReactTimerTextEvent> {};

// The full-screen effects of the HUD and the event that switches one on or off.
enum class ScreenEffects : int32_t { None = 0, DustEffect = 1, ElectricEffect = 2, Healing = 3, NearHitEffect = 4 };
class ScreenEffectsEvent : public EventManager<ScreenEffectsEvent, ScreenEffects, bool> {};
// The near-miss effect: the effect, where the shot came from and the object it passed.
class NearMissEvent : public EventManager<NearMissEvent, ScreenEffects, engine::Vector3, engine::GameObject*> {};

class ScreenFX;
class ScreenFXTrigger;

class GameplayUIManager : public engine::Component {
public:
    // The full-screen effects (core/effects/screen_fx.hpp): the dust and near-hit flashes, the
    // electric and healing fades. While enabled, every ScreenEffectsEvent is dispatched to them.
    engine::Ref<ScreenFX> dustScreenFX;
    engine::Ref<ScreenFX> nearHitScreenFX;
    engine::Ref<quelmark::ScreenFXTrigger> electricScreenFX;
    engine::Ref<quelmark::ScreenFXTrigger> healingScreenFX;
    // Dust and near hit flash; electric fades in or out as modifier says; healing fades in.
    void ScreenFXTrigger(ScreenEffects screenEffect, bool modifier);

    // The HUD clock (seconds).
    float time = 0;
    // The touch HUD root (shown when the selection is done).
    engine::Ref<engine::GameObject> mobileHUDEntity;
    // The gameplay HUD layer and the game-mode overlay's object (the developer key F2 hides
    // and shows both).
    engine::Ref<engine::GameObject> gameplayHUD;
    engine::Ref<engine::GameObject> gameUICanvas;
    GamemodeOverlay gamemodeOverlay;

    // The hit-direction indicator from the offender toward the victim.
    virtual void RenderHitImage(engine::Vector3 /*offenderPosition*/, engine::GameObject* /*victim*/) {}
    // Fades in a centred banner with the localized text of languageKey (0 or more) or text;
    // with duration 0 it fades out as soon as it is in, else after duration seconds, then
    // completed runs.
    virtual void OnShowCustomInfo(const std::string& /*text*/, std::function<void()> /*completed*/,
                                  float /*duration*/, int /*languageKey*/) {}
    // Opens (true) or closes the pre-round selection screen (the match HUD hosts the screen
    // and swaps the gameplay HUD out or in).
    virtual void InitializeSelectionUI(bool /*enable*/) {}
    // Whether this manager opens and closes the selection screen (else the screen follows the
    // selection events itself).
    virtual bool hostsSelectionScreen() const { return false; }
    // Clears the blood screen.
    virtual void ResetFX() {}
    // Shows the touch HUD root (when there is one).
    void ShowMobileHUD();
    // Activates target after that many seconds of real time (a routine of this manager, ended
    // with it; nothing when target has gone by then).
    engine::RoutineHandle ActivateAfterRealSeconds(engine::GameObject* target, float seconds);

    // While enabled: answers ChangeUIForController at once (desktop) by pointing the compass
    // at the controllable and raising ControllerUICompletedEvent with its kind, and hands the
    // button and subtitle events to their handlers below.
    ControllerUICompletedEvent controllerUICompletedEvent;
    void OnEnable() override;
    void OnDisable() override;
    virtual void OnChangeUIForController(IController* controller);
    // The kinds whose layout was shown, in order.
    const std::vector<StreamObjectType>& controllerLayouts() const { return layouts_; }
    // The compass target (the last controllable's transformRef).
    engine::Ref<engine::Transform> compassTarget;
    // The room name the compass shows (written by the audio rooms as the listener enters one).
    std::string compassRoomText;

    // Flashes the hit marker (critical: a head hit).
    virtual void PulseHitMarker(bool /*criticalHit*/) {}

    // Flashes the HUD symbol on the scene's HUD manager: its hudSymbolIndicatorEntity's
    // ActivateIndicator (nothing without a manager or an indicator).
    static void PulseIndicator(HudSymbolIndicatorType type);
    engine::Ref<HudSymbolIndicator> hudSymbolIndicatorEntity;

    // The scene's HUD manager (active or not), or none. The answer is kept until a manager is
    // made or destroyed, so a caller that asks every message searches the scene only after
    // such a change.
    static GameplayUIManager* Find();
    // Whole-scene searches Find has made so far (tests).
    static int64_t findSearches();
    GameplayUIManager();
    ~GameplayUIManager() override;

    // A ping where the player points; customData is the ping input's custom data (the ping
    // wheel's kind as an integer), none when the input came without data.
    virtual void PingPosition(const std::any* /*customData*/) {}

    // Subtitles (while enabled, from PlaySubtitleEvent / StopSubtitleEvent).
    virtual void OnPlaySubtitle(int /*translationID*/, float /*duration*/) {}
    virtual void OnStopSubtitle(int /*translationID*/) {}

    // The voice-comms icons' template and container (the voice lines take the icons from the
    // pool by vcPrefabID under vcContentTransform).
    engine::Ref<engine::Transform> vcContentTransform;
    IdentityPtr vcPrefabID;

    const char* typeName() const override { return "GameplayUIManager"; }

protected:
    // EnableButtonEvent, HideButtonEvent and UpdateButton while enabled.
    virtual void OnEnableButton(std::string /*name*/) {}
    virtual void OnHideButton(std::string /*name*/) {}
    virtual void OnUpdateButton(StreamObjectType /*kind*/, bool /*visible*/) {}

private:
    engine::Routine ActivateLater(engine::Ref<engine::GameObject> target, float seconds);
    std::vector<StreamObjectType> layouts_;
};

// A speaking operator's voice-comms icon as the voice lines reach it: EnableVC shows it and
// (re)starts its fade-out after the delay; ToggleDeath(true) shows the death icon instead of the
// status icon. The HUD's icon (hud/screens/vc_entity.hpp) draws it.
class VCEntity : public Entity {
public:
    virtual void EnableVC(float fadeOutTime) = 0;
    virtual void ToggleDeath(bool toggle) = 0;
    // The operator's icon (from the item catalogue).
    virtual void SetOperatorIcon(std::shared_ptr<engine::Sprite> icon) = 0;
};

// The reinforce button's count of the current zone's fortification kind, as the game mode
// reaches it (the touch HUD's binder implements it).
class FortificationPopupBinder : public engine::Component {
public:
    // Rewrites the count from the game mode's table (counted here).
    virtual void UpdateFortificationCount();
    int updates() const { return updates_; }
    const char* typeName() const override { return "FortificationPopupBinder"; }

private:
    int updates_ = 0;
};

// A contextual pop-up trigger (a pick-up, grapple, fortification ...), as gameplay and the game
// modes see it; the touch HUD's trigger kinds (hud/touch/popups.hpp) carry what it offers.
class ShowPopupOnTrigger : public engine::Component {
public:
    // Whether the trigger offers anything at the moment.
    virtual bool show() const { return show_; }
    virtual void SetShow(bool value) { show_ = value; }
    // The popup ray continues through this trigger's collider.
    virtual bool allowPassthroughRaycast() const { return allowPassthroughRaycast_; }
    virtual void SetAllowPassthroughRaycast(bool value) { allowPassthroughRaycast_ = value; }
    const char* typeName() const override { return "ShowPopupOnTrigger"; }

private:
    bool show_ = true;
    bool allowPassthroughRaycast_ = true;
};

// The HUD's timed actions by name, as gameplay asks for them: a started action calls its
// callback after its duration (scaled time) unless it is stopped first. The HUD scene's handler
// (hud/screens/timed_actions.hpp) shows each as its bar or countdown; without one in the scene
// this base keeps the running list and the timers itself.
class TimedActionHandler : public SingletonMonoBehaviour<TimedActionHandler> {
public:
    static constexpr const char* kTypeName = "Quelmark.HUD.TimedActionHandler";
    static constexpr const char* CircleProgressBar = "CircleProgressBar";
    static constexpr const char* HorizontalProgressBar = "HorizontalProgressBar";
    static constexpr const char* DetonationBar = "Detonation";
    struct Start {
        std::string name;
        float duration = 0;
    };
    TimedActionHandler() { destroyable = true; }
    // A running name is restarted.
    virtual void StartTimedEvent(const std::string& name, float duration, std::function<void()> callback);
    // Stops the action without its callback and drops the name from the running list.
    virtual void StopTimedEvent(const std::string& name);
    virtual bool IsCurrentlyRunning(const std::string& name) const;
    bool IsRunning(const std::string& name) const { return IsCurrentlyRunning(name); }
    const std::vector<std::string>& runningEvents() const { return running_; }
    // Every start, in order (the latest 256).
    const std::vector<Start>& starts() const { return starts_; }
    // Every stop asked for, in order (the latest 256), whether or not the name was running.
    const std::vector<std::string>& stops() const { return stops_; }
    const char* typeName() const override { return "TimedActionHandler"; }

protected:
    // The running names, in start order (a restarted name stands last, once).
    std::vector<std::string> running_;
    void RecordStart(const std::string& name, float duration);
    void RecordStop(const std::string& name);

private:
    engine::Routine Bar(std::string name, float duration, std::function<void()> callback);
    void DropBar(const std::string& name);
    std::map<std::string, engine::RoutineHandle> bars_;
    std::vector<Start> starts_;
    std::vector<std::string> stops_;
};


}  // namespace quelmark
