/*
 * Runs the client side of a round, from selection through play and deaths to the fade at the end.
 * Hooks called on state changes switch the selection screens, cameras, voice lines and pooled
 * objects, and the base GameMode does the shared part. A local death starts a delayed move to
 * spectating, and the round end cancels that move and starts the fade routine. That routine shows
 * the registered defender spawn through a temporary camera, which is removed when the round-ended
 * state is left, so the two steps depend on each other.
 */
#include "match/classic_gamemode.hpp"

#include <functional>
#include <string>
#include <vector>

#include "core/services/controller_services.hpp"
#include "core/services/frontend_fx_services.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "match/match_player_ops.hpp"
#include "match/spawn_point_logic.hpp"
#include "net/replication/network_view.hpp"
#include "player/controller_handler.hpp"
#include "player/scene_camera_controller.hpp"

namespace quelmark::match {

namespace {
// Read in two ways: from the match properties when the mode initialises, and from each settings
// update.
constexpr const char* kObjectiveDetectedKey = "isMainObjectiveDetected";

// A null player counts as no defender, so without a local player the phase voice lines below fall
// to the attacker version.
bool IsDefender(const MatchPlayerPtr& p) {
    return p && p->side == PlayerSide::Defender;
}

void ToSceneCamera() {
    player::ControllerHandler::TrySwitchController<player::SceneCameraController>(true, false);
}

// Subscribing and unsubscribing both build their delegate here, so the removal names the same
// object and method as the addition.
engine::Delegate<CQBSpawnPointLogic*> RegisterDelegate(ClassicGamemode* mode) {
    return engine::Delegate<CQBSpawnPointLogic*>::Bind<&ClassicGamemode::RegisterObjectiveSpawn>(mode);
}
}  // namespace

std::optional<bool> ClassicGamemode::ReadFlag(const NetworkHashtable& table, const char* key,
                                              const char* owner) {
    // An absent key is normal and gives nullopt without a log; a value of the wrong type is logged
    // and also gives nullopt. Callers can thus tell "not set" from a stored false.
    if (!table.HasKey(key)) return std::nullopt;
    bool value = false;
    if (!table.TryGetValue(key, value)) {
        engine::Debug::LogError(std::string("(") + owner + ") \"" + key + "\" is not a bool; it is ignored");
        return std::nullopt;
    }
    return value;
}

bool ClassicGamemode::isMainObjectiveDetected() const {
    Match* m = match();
    NetworkHashtable* table = m ? m->matchCustomProperties() : nullptr;
    bool value = false;
    // No table, no key, a non-bool value and a stored false all give false, and unlike ReadFlag
    // nothing is logged.
    return table && table->TryGetValue(kObjectiveDetectedKey, value) && value;
}

void ClassicGamemode::RegisterObjectiveSpawn(CQBSpawnPointLogic* spawnPoint) {
    // The latest spawn of each kind replaces the earlier one. Null or any other spawn type fails
    // both casts and is ignored.
    if (auto* defender = dynamic_cast<CQBDefenderSpawnPointLogic*>(spawnPoint))
        objectiveSpawn = defender;
    else if (auto* attacker = dynamic_cast<CQBAttackerSpawnPointLogic*>(spawnPoint))
        chosenAttackerSpawn = attacker;
}

// ---------------------------------------------------------------- scene load and set-up

engine::Routine ClassicGamemode::OnSceneLoad() {
    co_await GameMode::OnSceneLoad();
    // Created only when missing, so a repeated load keeps the existing events and whoever listens
    // to them.
    if (!defenderAudioEvent) defenderAudioEvent = std::make_shared<DefenderAudioEvent>();
    if (!attackerAudioEvent) attackerAudioEvent = std::make_shared<AttackerAudioEvent>();
    if (!roundEndedFadeCompletedEvent)
        roundEndedFadeCompletedEvent = std::make_shared<RoundEndedFadeCompletedEvent>();
    // Guards against a second subscription if the scene loads again, and tells OnDestroy whether
    // there is one to remove.
    if (!subscribed_) {
        ObjectiveRegisteredColliderEvent::AddGlobalListener(RegisterDelegate(this));
        subscribed_ = true;
    }
}

engine::Routine ClassicGamemode::InitializeGamemode() {
    Match* m = match();
    // No match is represented by -1, which equals neither state tested by name and lets the
    // comparisons below run on plain numbers.
    const int state = m ? static_cast<int>(m->matchState) : -1;
    if (state == static_cast<int>(MatchState::WaitingForPlayersToBeReadyInMatchPhase)) {
        initializeSelection.Invoke();
        co_return;
    }
    // The range tests here and below rely on the order of the MatchState values, so inserting or
    // moving a state can change who sees the waiting text or is sent to spectate.
    ToggleWaitingForPlayersText(
        !m || state <= static_cast<int>(MatchState::WaitingForPlayersToLoadIntoTheScenePhase));
    if (!m) co_return;
    // A client that arrives once play is under way spectates from the scene camera, without the
    // selection UI. The cinematics state is named apart, so the result does not hang on where it
    // stands in the order.
    if (state == static_cast<int>(MatchState::MatchCinematicsPhase) ||
        state > static_cast<int>(MatchState::WaitingForPlayersToBeReadyInMatchPhase)) {
        if (MatchPlayerPtr local = localPlayer()) local->UpdateSpectating(true);
        if (GameplayUIManager* ui = uiManager()) ui->InitializeSelectionUI(false);
        ToSceneCamera();
    } else if (isMainObjectiveDetected()) {
        // Reached in the earlier states alone: the objective was found before this client
        // initialised, so the event is raised now from the stored flag.
        objectiveDetectedEvent.Invoke();
    }
}

// ---------------------------------------------------------------- match states

void ClassicGamemode::OnMatchStateChanged(MatchState oldState, MatchState newState,
                                          const NetworkHashtable& stateData) {
    GameMode::OnMatchStateChanged(oldState, newState, stateData);
    // Leaving a state is handled through oldState and entering one through newState, so a single
    // call can do both. Going from the ready wait to the cinematics fires this event here and
    // again at the end of the method, so listeners have to accept a repeat.
    if (oldState == MatchState::WaitingForPlayersToBeReadyInMatchPhase) deInitializeSelection.Invoke();
    if (newState == MatchState::WaitingForPlayersToBeReadyInMatchPhase) {
        if (GameplayUIManager* ui = uiManager()) ui->ResetFX();
        player::ControllerHandler::ForceDisableController<player::SceneCameraController>();
        // Selection opens a new round, so a drone loss from the last one must not send the player
        // back to an operator at the next game phase.
        hasDroneBeenDestroyedLocal = false;
        if (MatchPlayerPtr local = localPlayer()) {
            local->ResetLoadout();
            local->UpdateSpectating(false);
        }
    }
    if (oldState == MatchState::RoundEndedPhase) {
        onDisableDeathCam.Invoke();
        // Undoes what EndOfRoundDisabling set up: the spawn's camera object is switched off and
        // the Camera component added to it destroyed. objectiveSpawn is needed for this and is
        // therefore cleared last, which leaves the next round to register its own.
        if (CQBDefenderSpawnPointLogic* spawn = objectiveSpawn.get())
            if (engine::Transform* cam = spawn->spawnCameraTransform.get())
                cam->gameObject().SetActive(false);
        if (engine::Camera* cam = objectiveSpawnCam.get()) engine::Destroy(cam);
        objectiveSpawnCam = {};
        RemoveAllBulletholes();
        engine::Time::SetTimeScale(1.0f);
        objectiveSpawn = {};
    } else if (oldState == MatchState::MatchCinematicsPhase) {
        cinematicsStateChanged.Invoke(CinematicState::End);
        if (engine::TimelineDirector* director = playableDirector.get())
            director->gameObject().SetActive(false);
    }
    if (newState == MatchState::MatchCinematicsPhase ||
        static_cast<int>(newState) > static_cast<int>(MatchState::PreparationPhase))
        deInitializeSelection.Invoke();
}

void ClassicGamemode::WaitingForPlayersToBeReadyInMatch() {
    GameMode::WaitingForPlayersToBeReadyInMatch();
    initializeSelection.Invoke();
}

void ClassicGamemode::OnCinematics() {
    GameMode::OnCinematics();
    std::shared_ptr<PrePool> pool = CreatePreLoadPoolFromAllPlayerSelections();
    // A null pool is replaced by an empty one, so the call is made even with nothing to load
    // ahead.
    PoolingManager::CreatePoolAsyncFromDictionary(pool ? *pool : PrePool{}, nullptr, true);
}

void ClassicGamemode::OnPreparationPhase() {
    UpdatePlayerHighlights();
    if (engine::Camera* top = spawnPointTOPRenderCam.get()) top->gameObject().SetActive(false);
    VoiceLineManager::PlayVoiceLine(IsDefender(localPlayer())
                                        ? VoiceLineID::FromMatch(MatchVoiceLine::DefenderRoundStart)
                                        : VoiceLineID::FromMatch(MatchVoiceLine::AttackerRoundStart),
                                    true, "");
}

void ClassicGamemode::OnGamePhase() {
    MatchPlayerPtr local = localPlayer();
    // A player whose drone was destroyed during preparation gets back into an operator now, unless
    // they died in that phase.
    if (hasDroneBeenDestroyedLocal) {
        if (!hasPlayerDiedInPrepPhase && local) {
            local->UpdateSpectating(false);
            auto operators = GetObjectsOfType<IOperatorDeathHandler>(StreamObjectType::Operator);
            if (operators)
                for (IOperatorDeathHandler* op : *operators) {
                    auto* controller = dynamic_cast<IController*>(op);
                    // Passes over operators that are not controllers or are already in use, and
                    // takes the first of the rest.
                    if (!controller || controller->isCurrentlyUsed()) continue;
                    player::ControllerHandler::TrySwitchController(controller, false, false);
                    break;
                }
        }
        // Cleared even if the player had died, so the loss is not handled twice.
        hasDroneBeenDestroyedLocal = false;
    }
    VoiceLineManager::PlayVoiceLine(IsDefender(local)
                                        ? VoiceLineID::FromMatch(MatchVoiceLine::DefenderPrepPhaseEnd)
                                        : VoiceLineID::FromMatch(MatchVoiceLine::AttackerPrepPhaseEnd),
                                    true, "");
    GameMode::OnGamePhase();
}

void ClassicGamemode::OnRoundEnded(const NetworkHashtable& stateData) {
    GameMode::OnRoundEnded(stateData);
    // Lets the last-player lines play again next round.
    lastAllyRemainingVOPlayed = false;
    lastEnemyRemainingVOPlayed = false;
    // A death shortly before the round end may still have its delayed switch pending; left
    // running, it could change the view in the middle of the end sequence.
    if (spectateRoutine_.running()) StopRoutine(spectateRoutine_);
    IController* current = player::ControllerHandler::currentController();
    // The view leaves a spectated or claimable controller before the active objects go back to
    // their pools below.
    if (current && (current->spectatingObject() || dynamic_cast<IClaimableNetworkedController*>(current)))
        ToSceneCamera();
    cachedStateData = stateData;
    hasDroneBeenDestroyedLocal = false;
    hasPlayerDiedInPrepPhase = false;
    // A repeated round end replaces the running sequence, so one fade is at work at a time.
    if (endOfRoundRoutine_.running()) StopRoutine(endOfRoundRoutine_);
    PoolingManager::AddAllActiveObjectsToPool();
    PoolingManager::ResetUsageOfAllReusableActiveObjects();
    endOfRoundRoutine_ = StartRoutine(EndOfRound());
    AudioManager::StopAmbience();
}

void ClassicGamemode::OnMatchStarted() {
    GameMode::OnMatchStarted();
}

// ---------------------------------------------------------------- end of round

engine::Camera* ClassicGamemode::FadeCamera() const {
    // Falls back step by step: the current controller's camera, then one under the scene camera
    // object, then the spawn selection camera. The result can still be null. It is looked up anew
    // for each fade, since the controller may have changed in between.
    if (IController* current = player::ControllerHandler::currentController())
        if (engine::Camera* cam = current->activeCamera()) return cam;
    if (engine::GameObject* scene = sceneCam.get())
        if (auto* cam = scene->GetComponentInChildren<engine::Camera>(true)) return cam;
    return spawnPointSelectionCam.get();
}

engine::Routine ClassicGamemode::EndOfRound() {
    co_await engine::WaitSeconds{timeBeforeFadeIn};
    IScreenFades* fades = ScreenFades();
    if (!fades) {  // no screen to fade
        EndOfRoundDisabling();
        co_return;
    }
    // The fade finishes later, when the mode may be gone. The callback therefore holds a Ref and
    // tests it instead of capturing the raw pointer.
    engine::Ref<ClassicGamemode> self = this;
    fades->FadeIn(
        FadeCamera(),
        [self] {
            if (ClassicGamemode* mode = self.get()) mode->EndOfRoundDisabling();
        },
        fadeInCurve, 1.0f);
}

void ClassicGamemode::EndOfRoundDisabling() {
    if (Match* m = match())
        for (const MatchPlayerPtr& p : m->players) {
            if (!p) continue;
            // Works on a copy, so a deactivation that alters the player's list cannot invalidate
            // the loop.
            const std::vector<NetworkedObjectPtr> attached = p->attachedObjects;
            for (const NetworkedObjectPtr& o : attached) {
                NetworkView* view = o ? ViewOf(*o) : nullptr;
                if (view && view->gameObject().activeSelf()) view->gameObject().SetActive(false);
            }
        }
    engine::Time::SetTimeScale(1.0f);
    IScreenFades* fades = ScreenFades();
    // Without a fade service the callback runs at once, so whatever waits for the end of the fade
    // still hears of it. The reference captures are sound because the lambda is used within this
    // call alone.
    auto fadeOut = [&](std::function<void()> done) {
        if (fades)
            fades->FadeOut(FadeCamera(), std::move(done), fadeInCurve, false, 1.0f);
        else if (done)
            done();
    };
    CQBDefenderSpawnPointLogic* spawn = objectiveSpawn.get();
    engine::Transform* camTransform = spawn ? spawn->spawnCameraTransform.get() : nullptr;
    if (spawn) {
        // The callback holds its own share of the event, which keeps it alive even if the mode is
        // destroyed before the fade ends.
        std::shared_ptr<RoundEndedFadeCompletedEvent> completed = roundEndedFadeCompletedEvent;
        fadeOut([completed] {
            if (completed) completed->Invoke();
        });
        if (camTransform) {
            camTransform->gameObject().SetActive(true);
            player::ControllerHandler::ForceDisableController<player::SceneCameraController>();
            // Kept so that leaving the round-ended state can destroy it; the spawn object itself
            // stays in the scene.
            objectiveSpawnCam = camTransform->gameObject().AddComponent<engine::Camera>();
        }
        return;
    }
    // No defender spawn was registered, so the scene camera is shown and the fade-completed event
    // is not raised.
    ToSceneCamera();
    fadeOut(nullptr);
}

// ---------------------------------------------------------------- deaths and spectating

void ClassicGamemode::OnPlayerDied(const MatchPlayerPtr& victim, const MatchPlayerPtr& offender,
                                   const std::string& weaponID, engine::Vector3 originPos) {
    GameMode::OnPlayerDied(victim, offender, weaponID, originPos);
    MatchPlayerPtr local = localPlayer();
    Match* m = match();
    if (!m || !local) return;
    const bool localDied = victim && victim->playerID == local->playerID;
    // OnGamePhase reads this flag to avoid handing an operator back to a dead player. OnRoundEnded
    // clears it.
    if (localDied && m->matchState == MatchState::PreparationPhase) hasPlayerDiedInPrepPhase = true;
    if (localDied) {
        hideButton.Invoke(StreamObjectType::Operator, false);
        if (spectateRoutine_.running()) StopRoutine(spectateRoutine_);
        // Delayed by swapToSpectatingTime, which leaves time for the death camera. A second report
        // of the local death restarts the wait.
        spectateRoutine_ = StartRoutine(SpectateAfterDeath());
    }
    int allies = 0, enemies = 0;
    for (const MatchPlayerPtr& p : m->players) {
        // Counts those not spectating, the local player included. If the local player and one
        // teammate remain and the teammate starts spectating, allies is 1.
        if (!p || p->spectating) continue;
        (p->side == local->side ? allies : enemies) += 1;
    }
    // At most one line plays per death, allies first. With one player left on each side and
    // neither line played, the ally line plays now and the enemy line waits for a later death.
    if (allies == 1 && !lastAllyRemainingVOPlayed) {
        VoiceLineManager::PlayVoiceLine(VoiceLineID::FromMatch(MatchVoiceLine::FriendliesKIA), true, "");
        lastAllyRemainingVOPlayed = true;
    } else if (enemies == 1 && !lastEnemyRemainingVOPlayed) {
        VoiceLineManager::PlayVoiceLine(VoiceLineID::FromMatch(MatchVoiceLine::LastEnemyRemaining), true, "");
        lastEnemyRemainingVOPlayed = true;
    } else {
        // Nothing new was announced, so the music below is not started.
        return;
    }
    // Both lines share one looping instance; the check keeps the second from laying another loop
    // over it.
    if (!lastManTensionInstance.isValid())
        lastManTensionInstance = FmodExtensions::PlayLoopingAudio(roundEndingTension, &transform());
}

engine::Routine ClassicGamemode::SpectateAfterDeath() {
    co_await engine::WaitSeconds{swapToSpectatingTime};
    onDisableDeathCam.Invoke();
    HandleSpectating();
}

bool ClassicGamemode::HandleSpectating() {
    MatchPlayerPtr local = localPlayer();
    Match* m = match();
    // Returns false when the local player is not spectating or the round is over, where the end
    // sequence controls the view. True means the request was handled, even if there was nobody to
    // watch.
    if (!local || !local->spectating) return false;
    if (m && (m->matchState == MatchState::RoundEndedPhase || m->matchState == MatchState::MatchEndedPhase))
        return false;
    MatchPlayerPtr watched;
    if (player::ControllerHandler::TrySpectating(&watched)) return true;
    // Fallback when no player can be spectated; a player of neither side keeps the current view.
    if (local->side == PlayerSide::Attacker || local->side == PlayerSide::Defender) ToSceneCamera();
    return true;
}

void ClassicGamemode::OnDroneDestroyed() {
    GameMode::OnDroneDestroyed();
    // Acted on at the start of the game phase.
    hasDroneBeenDestroyedLocal = true;
}

// ---------------------------------------------------------------- selection, pop-ups, settings

void ClassicGamemode::SelectionResultReceived(std::shared_ptr<SelectionResult> result) {
    if (!result) {
        engine::Debug::LogError("(ClassicGamemode) An empty selection result was received; nothing is sent");
        return;
    }
    // The loadout is stored locally before it is sent. Without a network instance the local copy
    // is all that happens.
    if (MatchPlayerPtr local = localPlayer()) local->SelectedLoadout(result);
    if (StormvaleNetwork::hasInstance()) StormvaleNetwork::instance()->SelectionComplete(*result);
}

void ClassicGamemode::PopupCondition(ShowPopupOnTrigger* trigger, PopupType type, bool enable) {
    if (!enable) {
        showDynamicPopupEvent.Invoke(trigger, type, false);
        return;
    }
    // Shows nothing but fortification pop-ups here; a derived mode calls this first and then
    // decides on its own types.
    if (type != PopupType::Fortification || !localPlayer()) return;
    IController* current = player::ControllerHandler::currentController();
    auto* controlled = dynamic_cast<engine::Component*>(current);
    // A null current controller makes the cast null too, so this test stops before current is
    // dereferenced.
    if (!controlled || current->objectType() != StreamObjectType::Operator) return;
    auto* movement = controlled->GetComponent<IMovementState>();
    // A grappling operator, or one without a movement component, sends false, which hides the
    // pop-up instead of leaving it unchanged.
    showDynamicPopupEvent.Invoke(trigger, type, movement && !movement->isGrappling());
}

void ClassicGamemode::OnMatchCustomSettingsUpdated(const NetworkHashtable& table) {
    ReadMatchSettings(table);
    // Raised on each update that carries a true flag, not just the first, so listeners can hear it
    // more than once.
    if (ReadFlag(table, kObjectiveDetectedKey, "ClassicGamemode").value_or(false))
        objectiveDetectedEvent.Invoke();
}

// ---------------------------------------------------------------- lifecycle

void ClassicGamemode::OnDestroy() {
    GameMode::OnDestroy();
    if (subscribed_) {
        ObjectiveRegisteredColliderEvent::RemoveGlobalListener(RegisterDelegate(this));
        subscribed_ = false;
    }
    endOfRoundRoutine_ = {};
}

}  // namespace quelmark::match

using QmClassicGamemode = quelmark::match::ClassicGamemode;
// The reflected fields are the timings and the curve of the death and round-end sequences. Despite
// its name, fadeInCurve shapes the fade out as well, so tuning it changes both.
QM_REFLECT(QmClassicGamemode) {
    using C = quelmark::match::ClassicGamemode;
    engine::reflect::Type<C>("ClassicGamemode")
        .Base<quelmark::match::GameMode>()
        .Field("swapToSpectatingTime", &C::swapToSpectatingTime)
        .Field("timeBeforeFadeIn", &C::timeBeforeFadeIn)
        .Field("fadeInCurve", &C::fadeInCurve);
}
