/*
 * Reads typed values from a player's custom property table and turns every failure into an empty
 * result, which the boolean reader maps to false. Bad values are logged once per key and player,
 * since cards read on each redraw.
 */
#include "hud/screens/player_properties.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "engine/log.hpp"

namespace quelmark::hud {
namespace {

std::set<std::pair<std::string, std::string>>& Warned() {
    static std::set<std::pair<std::string, std::string>> warned;
    return warned;
}
int64_t warnings = 0;

// A missing table or key is normal and returns silently; a key whose value is missing, empty or of
// another type reaches the warning.
template <class T>
std::optional<T> Read(const MatchPlayer& player, const char* key) {
    const NetworkHashtable* table = player.customProperties.get();
    if (!table) return std::nullopt;
    // Found without making a key string: the cards read these on every redraw.
    const auto found = std::find(table->keys.begin(), table->keys.end(), key);
    if (found == table->keys.end()) return std::nullopt;
    const auto at = static_cast<size_t>(found - table->keys.begin());
    // Keys and values are parallel lists, so the index is checked in case values is shorter.
    const NetworkedValue* record = at < table->values.size() ? table->values[at].get() : nullptr;
    T value{};
    if (record && record->Value.has_value() && record->TryGetValue(value)) return value;
    if (Warned().emplace(key, player.playerID).second) {
        ++warnings;
        engine::Debug::LogWarningf("The custom property \"{}\" of player {} is not of the expected type; treated as absent",
                                   key, player.playerID);
    }
    return std::nullopt;
}

}  // namespace

bool PlayerBoolProperty(const MatchPlayer& player, const char* key) { return Read<bool>(player, key).value_or(false); }

std::optional<int32_t> PlayerIntProperty(const MatchPlayer& player, const char* key) { return Read<int32_t>(player, key); }

int64_t playerPropertyWarnings() { return warnings; }

// Clears the remembered pairs only; the running count keeps its value.
void ResetPlayerPropertyWarnings() { Warned().clear(); }

}  // namespace quelmark::hud
