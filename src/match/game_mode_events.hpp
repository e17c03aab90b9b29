#pragma once
// The phase and match events the client game mode raises on the event bus, the selection and
// pop-up events it exchanges with the HUD. Everything else listens to these globally.

#include <cstdint>
#include <memory>
#include <string>

#include "core/entity.hpp"
#include "core/event_manager.hpp"
#include "core/services/effects_fx_services.hpp"
#include "core/services/hud_services.hpp"
#include "engine/math.hpp"
#include "net/protocol/lobby_records.hpp"
#include "net/protocol/match_records.hpp"
#include "net/protocol/stream_contract.hpp"
#include "net/wire/records.hpp"
#include "player/world_components.hpp"

namespace quelmark::match {

enum class CinematicState : int32_t { Start = 0, End = 1 };

// GamePhaseStarted is declared with the stream contract (the transform sync listens to it).
using quelmark::GamePhaseStarted;
// PreparationPhaseStarted and the world-component base are declared with the player's world
// components (the vault areas and grapple walls listen to the phases too).
using quelmark::PreparationPhaseStarted;
using WorldComponent = player::WorldComponent;

class CinematicsStateChanged : public EventManager<CinematicsStateChanged, CinematicState> {};
class CinematicsPhaseStarted : public EventManager<CinematicsPhaseStarted, NetworkHashtable> {};
class WaitingForPlayersToBeReadyInMatch : public EventManager<WaitingForPlayersToBeReadyInMatch, NetworkHashtable> {};
class RoundEndedPhase : public EventManager<RoundEndedPhase, NetworkHashtable> {};
class MatchEndedPhase : public EventManager<MatchEndedPhase, NetworkHashtable> {};
class AllPlayersAreReadyInMatchScene : public EventManager<AllPlayersAreReadyInMatchScene, NetworkHashtable> {};
class PlayersLoadedIntoScene : public EventManager<PlayersLoadedIntoScene, NetworkHashtable> {};
// The server's spotting result: the spotted players.
class SpottedPlayers : public EventManager<SpottedPlayers, NetworkHashtable> {};
// Victim, offender, weapon id, origin position.
class OnPlayerDiedEvent
    : public EventManager<OnPlayerDiedEvent, MatchPlayerPtr, MatchPlayerPtr, std::string, engine::Vector3> {};
// The first step of the game mode's scene-load routine.
class GamemodeSceneLoadedEvent : public EventManager<GamemodeSceneLoadedEvent> {};
// Open and close the pre-round selection screens.
class InitializeSelection : public EventManager<InitializeSelection> {};
class DeInitializeSelection : public EventManager<DeInitializeSelection> {};
// The local player confirmed a pre-round selection.
class OnSelectionResult : public EventManager<OnSelectionResult, std::shared_ptr<SelectionResult>> {};
// A pop-up trigger was entered (true) or left.
class ShowPopUpOnTriggerCondition : public EventManager<ShowPopUpOnTriggerCondition, ShowPopupOnTrigger*, PopupType, bool> {};
// Show or hide the contextual pop-up.
class ShowDynamicPopupEvent : public EventManager<ShowDynamicPopupEvent, ShowPopupOnTrigger*, PopupType, bool> {};
// Hide (false) or show the controls of a controllable kind (declared with the HUD's services).
using quelmark::UpdateButton;
// The match's main objective was found (its marker goes).
class ObjectiveDetectedEvent : public EventManager<ObjectiveDetectedEvent> {};


}  // namespace quelmark::match
