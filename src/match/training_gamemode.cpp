/*
 * Adds the practice range's own steps around the GameMode handlers: loadout selection and a voice
 * line at the game phase, a fade before each selection result is handled, and a cleanup when the
 * mode is destroyed.
 */
#include "match/training_gamemode.hpp"

#include "core/services/ballistics_services.hpp"
#include "core/services/controller_services.hpp"
#include "engine/reflect.hpp"
#include "match/spectating.hpp"

namespace quelmark::match {

void TrainingGamemode::OnGamePhase() {
    GameMode::OnGamePhase();
    initializeSelection.Invoke();
    VoiceLineManager::PlayVoiceLine(VoiceLineID::FromMatch(MatchVoiceLine::NeutralRoundStart), false, "");
}

void TrainingGamemode::SelectionResultReceived(std::shared_ptr<SelectionResult> result) {
    FadeInOutForPlayerSpawn(nullptr);
    // The result is moved into the base call, so nothing after this line may use it.
    GameMode::SelectionResultReceived(std::move(result));
}

bool TrainingGamemode::HandleSpectating() {
    return SpectateAnyoneOrSceneCamera(localPlayer());
}

void TrainingGamemode::OnDestroy() {
    GameMode::OnDestroy();
    // Falls back to a scene search when no instance is registered; if that finds nothing either,
    // there is no tracking to switch off.
    SimulationHandler* simulation = SimulationHandler::hasInstance()
                                        ? SimulationHandler::instance()
                                        : engine::FindObjectOfType<SimulationHandler>(true);
    if (simulation) simulation->bulletTrackingEnabled = false;
}

}  // namespace quelmark::match

using QmTrainingGamemode = quelmark::match::TrainingGamemode;
QM_REFLECT(QmTrainingGamemode) {
    engine::reflect::Type<quelmark::match::TrainingGamemode>("TrainingGamemode")
        .Base<quelmark::match::GameMode>();
}
