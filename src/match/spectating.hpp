#pragma once
// What a spectating local player watches in the round-less client modes.

#include "net/protocol/lobby_records.hpp"

namespace quelmark::match {

// False without a local player or when it is not spectating; else a player through the
// controller registry's spectating, failing that the scene camera (ignoring the cooldown); true.
bool SpectateAnyoneOrSceneCamera(const MatchPlayerPtr& local);

}  // namespace quelmark::match
