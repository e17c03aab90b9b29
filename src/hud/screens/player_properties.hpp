#pragma once
// A match player's custom properties as the HUD reads them: a key that holds a value of
// another type than the HUD expects counts as absent, with one warning per key and player.

#include <cstdint>
#include <optional>

#include "net/protocol/lobby_records.hpp"

namespace quelmark::hud {

// The boolean under key; false when absent or of another type.
bool PlayerBoolProperty(const MatchPlayer& player, const char* key);
// The integer under key; none when absent or of another type.
std::optional<int32_t> PlayerIntProperty(const MatchPlayer& player, const char* key);
// Warnings given so far (tests).
int64_t playerPropertyWarnings();
// Forgets which (key, player) pairs were warned about (tests).
void ResetPlayerPropertyWarnings();

}  // namespace quelmark::hud
