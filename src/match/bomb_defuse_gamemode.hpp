#pragma once
// BombDefuseGamemode: the client side of the bomb-defuse rounds. The defenders guard the bombs,
// the attackers carry the defuser and plant it on one; once planted the defenders must disable
// it before the round ends, or it goes off at the round end. The mode tracks whether the
// defuser is planted or dropped, plays the objective voice lines, blinks the round timer red
// and white while the defuser is planted, shows each side's objective banner, decides the
// pick-up, plant and disable pop-ups, and lets the objective item start and stop the local
// player's planting or disabling (it is the IBombDefuseObjective service while it lives).

#include <memory>

#include "core/event_manager.hpp"
#include "core/services/gadget_services.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "engine/routine.hpp"
#include "engine/services.hpp"
#include "match/classic_gamemode.hpp"
#include "match/objective_entity.hpp"

namespace quelmark::match {

// The detonation sound of a planted round end (listened to by the scene's audio).
class BombDetonatedAudioEvent : public EventManager<BombDetonatedAudioEvent> {};

// An objective banner per side: the word key and its English text.
struct SideBanner {
    int defenderKey;
    const char* defenderText;
    int attackerKey;
    const char* attackerText;
};

// The centred info banner of the local player's side (no callback, duration 0); a player of
// any other side sees none.
void ShowSideBanner(GameMode& mode, const SideBanner& banner);

class BombDefuseGamemode : public ClassicGamemode, public IBombDefuseObjective {
public:
    static constexpr const char* kPlantedKey = "defuserHasBeenPlanted";
    static constexpr SideBanner kBanner{168, "Defend the bombs", 99, "Defuse the bombs"};
    static constexpr int kHaveDefuserKey = 170;
    static constexpr const char* kHaveDefuserText = "You have the defuser";

    bool isDefuserPlanted = false;
    bool isDefuserDropped = false;
    bool isDefusing = false;
    // Authored durations, held for the objective item's timed actions.
    float timeToDefuseDefuser = 5.0f;
    float timeToPlantDefuser = 4.0f;

    std::shared_ptr<BombDetonatedAudioEvent> bombDetonatedAudioEvent;
    ReactTimerTextEvent reactTimerTextEvent;
    engine::Ref<DefuserObject> empBombDefuser;
    engine::Vector2 timerAnchoredPos{};

    bool blinkRunning() const { return blinkTimerRoutine_.running(); }
    bool defuserSearchRunning() const { return waitForDefuserDrop_.running(); }

    // ---- IBombDefuseObjective (the objective item's utility)
    void RequestDefusingBomb() override;
    void CancelDefusingBomb() override;

    // ---- server messages
    void OnDefuserPlanted() override;
    void OnDefuserDefused() override;
    void OnDefuserHasBeenPickedUp(const MatchPlayerPtr& player) override;
    void OnDefuserHasBeenDropped() override;

    // ---- mode hooks
    engine::Routine OnSceneLoad() override;
    void PopupCondition(ShowPopupOnTrigger* trigger, PopupType type, bool enable) override;
    void OnGamePhase() override;
    void OnRoundEnded(const NetworkHashtable& stateData) override;
    void OnPreparationPhase() override;

    void Awake() override;
    void OnDestroy() override;
    const char* typeName() const override { return "BombDefuseGamemode"; }

private:
    // The local player may plant (an attacker with the objective item, defuser not planted)
    // or disable (a defender, defuser planted).
    bool MayActOnDefuser() const;
    void RestartBlink();
    void RestartDefuserSearch();
    engine::Routine BlinkTimer();
    engine::Routine SearchDefuser();
    engine::RoutineHandle blinkTimerRoutine_;
    engine::RoutineHandle waitForDefuserDrop_;
    engine::ServiceToken objectiveService_;
};

}  // namespace quelmark::match
