#pragma once
// ClassicGamemode: the client mode of the round-based attacker-versus-defender matches. On top
// of GameMode it opens and closes the pre-round selection at the right states, plays the
// round-start and preparation-end lines, switches the local player to spectating a few seconds
// after death, plays the last-ally and last-enemy lines with the tension loop, runs the
// end-of-round fade to the objective room's camera and clears the bullet holes between rounds.
// The bomb-defuse, secure-the-area and intel-gather modes derive from it. Round logic (timers,
// scores, side swaps) is the server's.

#include <memory>
#include <optional>

#include "engine/camera.hpp"
#include "engine/curve.hpp"
#include "engine/object.hpp"
#include "engine/routine.hpp"
#include "match/game_mode.hpp"
#include "net/wire/records.hpp"

namespace quelmark::match {

class CQBSpawnPointLogic;
class CQBAttackerSpawnPointLogic;
class CQBDefenderSpawnPointLogic;

// Raised by the bomb mode toward the scene's audio listeners of each side.
class DefenderAudioEvent : public EventManager<DefenderAudioEvent> {};
class AttackerAudioEvent : public EventManager<AttackerAudioEvent> {};
// The end-of-round view has faded out onto the objective room's camera.
class RoundEndedFadeCompletedEvent : public EventManager<RoundEndedFadeCompletedEvent> {};

class ClassicGamemode : public GameMode, public IRoundBasedMode {
public:
    // The bool entry key of a settings table: none when absent; one logged error and none when
    // it carries anything but a bool (owner names the reader in the message).
    static std::optional<bool> ReadFlag(const NetworkHashtable& table, const char* key, const char* owner);

    // ---- authored settings
    float swapToSpectatingTime = 3.0f;  // seconds between the local death and spectating
    float timeBeforeFadeIn = 3.0f;      // seconds between the round end and the end-of-round fade
    engine::AnimationCurve fadeInCurve;

    // ---- events (their objects are made at scene load when the scene did not supply them;
    // the objective-detected one is the scene's)
    std::shared_ptr<DefenderAudioEvent> defenderAudioEvent;
    std::shared_ptr<AttackerAudioEvent> attackerAudioEvent;
    std::shared_ptr<RoundEndedFadeCompletedEvent> roundEndedFadeCompletedEvent;
    ObjectiveDetectedEvent objectiveDetectedEvent;

    // ---- run-time state, readable by spawn points and overlays
    engine::Ref<CQBDefenderSpawnPointLogic> objectiveSpawn;
    engine::Ref<CQBAttackerSpawnPointLogic> chosenAttackerSpawn;
    engine::Ref<engine::Camera> objectiveSpawnCam;
    NetworkHashtable cachedStateData;
    bool hasDroneBeenDestroyedLocal = false;
    bool hasPlayerDiedInPrepPhase = false;
    bool lastAllyRemainingVOPlayed = false;
    bool lastEnemyRemainingVOPlayed = false;

    // The bool "isMainObjectiveDetected" of the match's custom properties; false when absent
    // or not a bool (reported when the settings arrive).
    bool isMainObjectiveDetected() const override;

    // Handler of the spawn points' ObjectiveRegisteredColliderEvent: a defenders' point becomes
    // objectiveSpawn, an attackers' point chosenAttackerSpawn; anything else is ignored.
    virtual void RegisterObjectiveSpawn(CQBSpawnPointLogic* spawnPoint);

    // Whether a spectate or end-of-round routine is pending (for overlays and tests).
    bool spectateRoutineRunning() const { return spectateRoutine_.running(); }
    bool endOfRoundRoutineRunning() const { return endOfRoundRoutine_.running(); }

    // ---- GameMode overrides
    engine::Routine OnSceneLoad() override;
    engine::Routine InitializeGamemode() override;
    void PopupCondition(ShowPopupOnTrigger* trigger, PopupType type, bool enable) override;
    bool HandleSpectating() override;
    bool isClassicMode() const override { return true; }
    void OnDroneDestroyed() override;
    void SelectionResultReceived(std::shared_ptr<SelectionResult> result) override;
    void OnCinematics() override;
    void OnGamePhase() override;
    void WaitingForPlayersToBeReadyInMatch() override;
    void OnRoundEnded(const NetworkHashtable& stateData) override;
    void OnPreparationPhase() override;
    void OnDisable() override {}

    void OnMatchCustomSettingsUpdated(const NetworkHashtable& table) override;
    void OnMatchStarted() override;
    void OnMatchStateChanged(MatchState oldState, MatchState newState,
                             const NetworkHashtable& stateData) override;
    void OnPlayerDied(const MatchPlayerPtr& victim, const MatchPlayerPtr& offender,
                      const std::string& weaponID, engine::Vector3 originPos) override;
    void OnPlayerToggledLoadout(const MatchPlayerPtr&) override {}

    void OnDestroy() override;
    const char* typeName() const override { return "ClassicGamemode"; }

protected:
    // The end-of-round view once the fade-in has completed: attached objects off, time scale 1,
    // then the objective room's camera (with the fade-completed event) or the scene camera.
    void EndOfRoundDisabling();

private:
    engine::Camera* FadeCamera() const;
    engine::Routine SpectateAfterDeath();
    engine::Routine EndOfRound();
    bool subscribed_ = false;
    engine::RoutineHandle spectateRoutine_;
    engine::RoutineHandle endOfRoundRoutine_;
};

}  // namespace quelmark::match
