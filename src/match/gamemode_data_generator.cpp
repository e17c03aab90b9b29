/*
 * Regenerates the spawn members of the authored maps' gamemode files from the spawn points placed
 * in each scene. RegenerateMapGamemodeFiles loads the scene, collects its points and, for each
 * mode listed for the map, merges them into the existing JSON through WriteGamemodeSpawnMembers.
 * Other members of a file are carried over, and a file is replaced only when its text differs.
 * Numbers are normalised first so that this text comparison is meaningful.
 */
#include "match/gamemode_data_generator.hpp"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/json_manager.hpp"
#include "engine/files.hpp"
#include "engine/gameobject.hpp"
#include "engine/runtime.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"
#include "match/classic_spawn_point.hpp"
#include "match/gamemode_data.hpp"
#include "match/spawn_point_logic.hpp"
#include "match/spawn_point_records.hpp"

namespace quelmark::match {

namespace {

using Json = nlohmann::ordered_json;

// Values that differ only in float noise write the same text on every build.
void Normalise(Json& j) {
    if (j.is_object() || j.is_array()) {
        for (auto& v : j) Normalise(v);
    } else if (j.is_number_float()) {
        // Rounds to three decimals: 1.23456 becomes 1.235, and 2.0004 becomes 2, which is then
        // written as an integer. The 1e9 limit below keeps the integer conversion well within
        // range.
        double v = std::round(j.get<double>() * 1000.0) / 1000.0;
        if (v == 0) v = 0;  // no negative zero
        if (v == std::floor(v) && std::fabs(v) < 1e9)
            j = static_cast<int64_t>(v);
        else
            j = v;
    }
}

// The records as the file's reader expects them, without the run-time mark.
template <class List>
Json ToJson(const List& list) {
    // Goes through text because the serializer yields a string, while the members have to be
    // placed in an ordered JSON tree.
    Json j = Json::parse(JsonManager::Serialize(list));
    for (auto& p : j)
        if (p.is_object()) p.erase("isUsed");
    Normalise(j);
    return j;
}

}  // namespace

// These are the modes whose records derive from ClassicGamemodeData. The answer decides which keys
// are written, so it must agree with that inheritance.
bool IsRoundBasedMode(MatchGameModeType mode) {
    return mode == MatchGameModeType::BombDefuse || mode == MatchGameModeType::SecureTheArea ||
           mode == MatchGameModeType::IntelGather;
}

const std::vector<MapModes>& AuthoredMapModes() {
    using M = MatchGameModeType;
    static const std::vector<MapModes> maps = {
        {"Oasis", {M::BombDefuse, M::Practice, M::SecureTheArea, M::IntelGather}},
        {"OasisBasement", {M::FreeForAll, M::Practice}},
        {"Subway", {M::FreeForAll, M::BombDefuse, M::Practice, M::SecureTheArea, M::IntelGather}},
        {"Mansion", {M::FreeForAll, M::BombDefuse, M::Practice, M::SecureTheArea, M::IntelGather}},
        {"Training", {M::Practice}},
        {"TestYard", {M::FreeForAll}},
    };
    return maps;
}

std::string GamemodeFilePath(const std::string& map, MatchGameModeType mode) {
    return "maps/" + map + "/" + MatchGameModeTypeName(mode) + "/gamemode.json";
}

// On failure only error is set and out stays untouched. Blank existing text counts as a new file
// and starts from an empty object.
bool WriteGamemodeSpawnMembers(MatchGameModeType mode, const std::vector<SpawnPointLogic*>& points,
                               std::string_view existing, std::string& out, std::string& error) {
    RegisterGamemodeData();
    Json doc = Json::object();
    if (existing.find_first_not_of(" \t\r\n") != std::string_view::npos) {
        // The false argument turns off exceptions, so malformed text comes back as a discarded
        // value and is reported as an error.
        doc = Json::parse(existing, nullptr, false);
        if (doc.is_discarded() || !doc.is_object()) {
            error = "the file is not a JSON object";
            return false;
        }
    }
    if (IsRoundBasedMode(mode)) {
        std::vector<std::shared_ptr<ClassicSpawnPointAttacker>> attackers;
        std::vector<std::shared_ptr<ClassicSpawnPointDefender>> defenders;
        // Points that are neither attacker nor defender points are left out, and so are null
        // entries, since dynamic_cast of null gives null.
        for (SpawnPointLogic* p : points) {
            if (auto* a = dynamic_cast<CQBAttackerSpawnPointLogic*>(p))
                attackers.push_back(std::make_shared<ClassicSpawnPointAttacker>(a));
            else if (auto* d = dynamic_cast<CQBDefenderSpawnPointLogic*>(p))
                defenders.push_back(std::make_shared<ClassicSpawnPointDefender>(d));
        }
        // Assigning to a key already present keeps its position in the ordered object; a new key
        // goes to the end. Hand-edited members therefore stay where they were.
        doc["attackerSpawns"] = ToJson(attackers);
        doc["defenderSpawns"] = ToJson(defenders);
    } else {
        std::vector<std::shared_ptr<SpawnPoint>> plain;
        for (SpawnPointLogic* p : points)
            if (p && !dynamic_cast<CQBSpawnPointLogic*>(p)) plain.push_back(std::make_shared<SpawnPoint>(MakeSpawnPoint(p)));
        doc["spawnPoints"] = ToJson(plain);
    }
    out = doc.dump(2) + "\n";
    return true;
}

std::vector<SpawnPointLogic*> FindSceneSpawnPoints() {
    return engine::FindObjectsOfType<SpawnPointLogic>(true);
}

// With write false nothing is saved, but changed still lists the files that would differ.
RegenerateResult RegenerateMapGamemodeFiles(const std::string& map, const std::string& assetsRoot, bool write) {
    RegenerateResult result;
    const MapModes* entry = nullptr;
    for (const MapModes& m : AuthoredMapModes())
        if (map == m.map) entry = &m;
    if (!entry) {
        result.errors.push_back(map + ": no authored map of that name");
        return result;
    }
    engine::scene_file::Install();
    engine::SceneManager::LoadScene(map);
    engine::Runtime::Get().RunFrames(1, 1.0 / 60.0);
    const std::vector<SpawnPointLogic*> points = FindSceneSpawnPoints();
    // Stopping here keeps an empty scene from overwriting the spawn lists of existing files with
    // empty ones.
    if (points.empty()) {
        result.errors.push_back(map + ": the scene holds no spawn point");
        return result;
    }
    for (MatchGameModeType mode : entry->modes) {
        const std::string path = assetsRoot + "/" + GamemodeFilePath(map, mode);
        std::string existing;
        // A file that does not exist yet leaves the text empty, which the writer takes as a new
        // document.
        if (std::ifstream in{path}) {
            std::ostringstream text;
            text << in.rdbuf();
            existing = text.str();
        }
        std::string out, error;
        if (!WriteGamemodeSpawnMembers(mode, points, existing, out, error)) {
            result.errors.push_back(path + ": " + error);
            // A failure in one mode is recorded and the remaining modes are still processed.
            continue;
        }
        // Compares the full text, so layout counts too: a file with the same values but other
        // indentation is rewritten.
        if (out == existing) continue;
        // A mode new to the map gets its folder; a file that could not be written is an error only.
        std::error_code made;
        if (write) std::filesystem::create_directories(std::filesystem::path(path).parent_path(), made);
        if (write && !engine::files::ReplaceAtomically(path, out, error)) {
            result.errors.push_back(path + ": " + error);
            continue;
        }
        result.changed.push_back(path);
    }
    return result;
}

}  // namespace quelmark::match
