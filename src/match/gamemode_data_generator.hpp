#pragma once
// How the spawn-point members of a map's per-mode "gamemode.json" are produced from the map's
// scene: the plain scene points become "spawnPoints" (free-for-all, training, tutorial), the
// round-based spawn areas "attackerSpawns" and "defenderSpawns". The file's other members are
// kept as they stand, in their order. The files live under
// "<assets>/maps/<map>/<mode>/gamemode.json" (address
// "Assets/QuelmarkFramework/GameData/Maps/<map>/<mode>/gamemode.json").

#include <string>
#include <string_view>
#include <vector>

#include "core/services/match_services.hpp"

namespace quelmark::match {

class SpawnPointLogic;

// Whether the mode's record holds attacker and defender spawns rather than spawnPoints.
bool IsRoundBasedMode(MatchGameModeType mode);
// The modes each authored map is played in (the maps of the mode servers).
struct MapModes {
    const char* map;
    std::vector<MatchGameModeType> modes;
};
const std::vector<MapModes>& AuthoredMapModes();
// The member name of a mode in the file paths ("FreeForAll", "BombDefuse", ...).
const char* ModeFolderName(MatchGameModeType mode);
// "maps/<map>/<mode>/gamemode.json", relative to the assets root.
std::string GamemodeFilePath(const std::string& map, MatchGameModeType mode);

// The existing text with the mode's spawn members written from the points (in the given
// order; a round-based mode takes the attacker and defender areas, the others every point that
// is not a spawn area). Numbers are rounded to three decimals. An empty text starts a new
// object. False, with the reason in error, when the text is not a JSON object.
bool WriteGamemodeSpawnMembers(MatchGameModeType mode, const std::vector<SpawnPointLogic*>& points,
                               std::string_view existing, std::string& out, std::string& error);

// Every spawn point of the loaded scenes, inactive ones included, in scene order.
std::vector<SpawnPointLogic*> FindSceneSpawnPoints();

struct RegenerateResult {
    std::vector<std::string> changed;  // files whose text differed (and, when writing, were written)
    std::vector<std::string> errors;
};
// Loads the map's scene alone (the engine runtime must exist; it runs a frame), regenerates the
// file of every mode the map is played in under the assets root, and writes the changed ones
// when asked.
RegenerateResult RegenerateMapGamemodeFiles(const std::string& map, const std::string& assetsRoot, bool write);

}  // namespace quelmark::match
