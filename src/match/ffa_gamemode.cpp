/*
 * Runs the free-for-all flow: OnGamePhase opens the selection, SelectionResultReceived stores the
 * loadout and closes the screen, and the first result also starts the CutScene coroutine, which
 * waits out the side's timeline before sending the selection. The volume follows the selection and
 * spawn events subscribed to in Awake, and subscribed_ lets OnDisable and OnDestroy both ask for
 * removal while only the first one does it.
 */
#include "match/ffa_gamemode.hpp"

#include "core/services/controller_services.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "match/match_player_ops.hpp"
#include "match/spectating.hpp"
#include "platform/audio.hpp"
#include "player/controller_handler.hpp"

namespace quelmark::match {

namespace {
// The local player's first active operator, as a controllable.
IController* LocalOperator() {
    auto operators = GetObjectsOfType<IOperatorDeathHandler>(StreamObjectType::Operator);
    if (!operators) return nullptr;
    for (IOperatorDeathHandler* op : *operators)
        if (auto* c = dynamic_cast<IController*>(op)) return c;
    return nullptr;
}
}  // namespace

void FFAGamemode::Awake() {
    GameMode::Awake();
    // Checked after the base Awake: only the object that instance() returns subscribes, so a
    // duplicate mode does not react to spawns, and a repeated Awake does not double the listeners.
    if (instance() != this || subscribed_) return;
    OnLocalPlayerSpawned::AddGlobalListener(
        engine::Delegate<engine::GameObject*>::Bind<&FFAGamemode::OnPlayerSpawn>(this));
    initializeSelection.AddListener(engine::Delegate<>::Bind<&FFAGamemode::SelectionInitialized>(this));
    subscribed_ = true;
}

void FFAGamemode::RemoveSubscriptions() {
    if (!subscribed_) return;
    OnLocalPlayerSpawned::RemoveGlobalListener(
        engine::Delegate<engine::GameObject*>::Bind<&FFAGamemode::OnPlayerSpawn>(this));
    initializeSelection.RemoveListener(engine::Delegate<>::Bind<&FFAGamemode::SelectionInitialized>(this));
    subscribed_ = false;
}

void FFAGamemode::OnDisable() {
    RemoveSubscriptions();
}

void FFAGamemode::OnDestroy() {
    GameMode::OnDestroy();
    RemoveSubscriptions();
}

void FFAGamemode::SetGamePhaseVolume(float volume) {
    // An empty name means no volume control has been chosen, so the call does nothing;
    // SelectionInitialized fills the name in before it mutes.
    if (gamePhaseAudio.empty()) return;
    if (platform::Audio().SetVCAVolume(gamePhaseAudio, volume) != platform::AudioResult::Ok)
        engine::Debug::LogWarning("(FFAGamemode) The volume of \"" + gamePhaseAudio + "\" could not be set");
}

void FFAGamemode::SelectionInitialized() {
    gamePhaseAudio = kGamePhaseAudio;
    SetGamePhaseVolume(0.0f);
}

void FFAGamemode::OnPlayerSpawn(engine::GameObject*) {
    SetGamePhaseVolume(1.0f);
}

void FFAGamemode::OnGamePhase() {
    GameMode::OnGamePhase();
    // Has to come before the Invoke below, which reaches SelectionInitialized and sets the volume
    // to 0; in the opposite order the sounds would be heard during the selection.
    SetGamePhaseVolume(1.0f);
    initializeSelection.Invoke();
    VoiceLineManager::PlayVoiceLine(VoiceLineID::FromMatch(MatchVoiceLine::NeutralRoundStart), false, "");
}

void FFAGamemode::SelectionResultReceived(std::shared_ptr<SelectionResult> result) {
    if (!result) {
        engine::Debug::LogError("(FFAGamemode) An empty selection result was received; it is ignored");
        return;
    }
    if (MatchPlayerPtr local = localPlayer()) local->SelectedLoadout(result);
    deInitializeSelection.Invoke();
    if (!firstTimeInSelection) return;
    // Cleared before the events are raised, so a further result arriving from one of their
    // listeners cannot start a second cut scene.
    firstTimeInSelection = false;
    cinematicsPhaseStarted.Invoke(NetworkHashtable{});
    cinematicsStateChanged.Invoke(CinematicState::Start);
    cutScene_ = StartRoutine(CutScene());
}

void FFAGamemode::CinematicStateChanged(CinematicState state) {
    // Passes only Start to the base handler; the End raised by CutScene has no effect through this
    // method.
    if (state == CinematicState::Start) GameMode::CinematicStateChanged(state);
}

engine::Routine FFAGamemode::CutScene() {
    MatchPlayerPtr local = localPlayer();
    // A missing local player is looked up as PlayerSide::None. A side without a timeline gives 0
    // seconds, so the selection is still sent, just without a cut scene's wait.
    auto it = timelines.find(local ? local->side : PlayerSide::None);
    const double seconds = it != timelines.end() && it->second ? it->second->duration() : 0.0;
    co_await engine::WaitSeconds{static_cast<float>(seconds)};
    cinematicsStateChanged.Invoke(CinematicState::End);
    // Read after the wait, so what is sent is whatever selectionResult() holds at that moment, not
    // necessarily the result that started the cut scene.
    if (StormvaleNetwork::hasInstance()) StormvaleNetwork::instance()->SelectionComplete(*selectionResult());
    if (engine::TimelineDirector* director = playableDirector.get()) director->gameObject().SetActive(false);
}

void FFAGamemode::OnPlayerDied(const MatchPlayerPtr& victim, const MatchPlayerPtr& offender,
                               const std::string& weaponID, engine::Vector3 originPos) {
    GameMode::OnPlayerDied(victim, offender, weaponID, originPos);
    if (victim) victim->UpdateSpectating(false);
}

void FFAGamemode::OnDroneDestroyed() {
    // Hands control back to the operator once the drone is gone; with no active operator found,
    // control is left as it is.
    if (IController* op = LocalOperator()) player::ControllerHandler::TrySwitchController(op, false, false);
}

bool FFAGamemode::HandleSpectating() {
    return SpectateAnyoneOrSceneCamera(localPlayer());
}

}  // namespace quelmark::match

using QmFFAGamemode = quelmark::match::FFAGamemode;
QM_REFLECT(QmFFAGamemode) {
    engine::reflect::Type<quelmark::match::FFAGamemode>("FFAGamemode").Base<quelmark::match::GameMode>();
}
