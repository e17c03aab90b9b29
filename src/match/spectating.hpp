#pragma once
// What a spectating local player watches in the client modes: a living player handed to the
// controller handler's spectating, or the scene camera.

#include "net/protocol/lobby_records.hpp"

namespace quelmark::match {

// Hands the first living player of the match (spectating flag clear, not the local player;
// with teamMatesOnly, of the local player's side) to ControllerHandler::TrySpectating; true
// when there was one.
bool SpectateLivingPlayer(const MatchPlayer& local, bool teamMatesOnly);

// The rule of the round-less modes: false without a local player or when it is not
// spectating; else a living player, failing that the scene camera (ignoring the cooldown); true.
bool SpectateAnyoneOrSceneCamera(const MatchPlayerPtr& local);

}  // namespace quelmark::match
