/*
 * Turns the text of a maps package into a GlobalMapsPackage in two passes: the level's own fields
 * go through the reflection reader, then the "maps" object is walked by hand into scene lists per
 * map and per mode. Only text that does not parse or is no object fails the whole read; below
 * that, a bad entry is logged and skipped while its neighbours are kept. Both passes share one
 * read context, whose deferred work is resolved once at the end.
 */
#include "match/global_maps_asset.hpp"

#include <nlohmann/json.hpp>

#include "core/packaged_level.hpp"
#include "engine/assets.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/reflect_json.hpp"
#include "match/gamemode_data_generator.hpp"

namespace quelmark::match {

namespace {

using nlohmann::json;

bool ModeFromName(const std::string& name, MatchGameModeType& mode) {
    // Tries the enum values from 0 through Tutorial, so a mode numbered above Tutorial is not
    // found. The comparison is exact: "freeforall" does not match "FreeForAll".
    for (int i = 0; i <= static_cast<int>(MatchGameModeType::Tutorial); ++i)
        if (name == ModeFolderName(static_cast<MatchGameModeType>(i))) {
            mode = static_cast<MatchGameModeType>(i);
            return true;
        }
    return false;
}

bool ReadScenes(const json& entry, const char* key, std::vector<SceneField>& out, engine::reflect::ReadContext& ctx) {
    // A missing key counts as success and leaves the list empty, so an entry may omit its scenes;
    // only a value that is present but unreadable gives false.
    if (!entry.contains(key)) return true;
    return engine::reflect::json_codec::Read(entry[key], out, ctx);
}

}  // namespace

std::shared_ptr<GlobalMapsPackage> ReadGlobalMapsPackage(const std::string& path, const std::string& text,
                                                         std::string& error) {
    json j;
    if (!engine::ParseAuthoredJson(text, j, path, error)) return nullptr;
    if (!j.is_object()) {
        error = path + ": expected an object of package fields";
        return nullptr;
    }
    auto package = std::make_shared<GlobalMapsPackage>();
    json maps = j.contains("maps") ? j["maps"] : json::object();
    // The maps were copied out above, so they can be removed here; the reflected read below then
    // sees only the level's own fields.
    j.erase("maps");
    engine::reflect::ReadContext ctx;
    ctx.file = path;
    // The type info describes PackagedLevel, so the read gets a pointer to that base part of the
    // package. If the type is not registered, the level fields keep their defaults and the maps
    // are still read.
    if (const engine::reflect::TypeInfo* level = engine::reflect::Find(typeid(PackagedLevel)))
        engine::reflect::ReadFields(*level, static_cast<PackagedLevel*>(package.get()), j, ctx);
    if (!maps.is_object()) {
        engine::Debug::LogError(path + ": maps: expected an object from map name to its scenes; no map is read");
        maps = json::object();
    }
    for (const auto& [mapName, entry] : maps.items()) {
        if (!entry.is_object()) {
            engine::Debug::LogError(path + ": maps." + mapName + ": expected an object; the map is skipped");
            continue;
        }
        PackagedMap map;
        if (!ReadScenes(entry, "mapScenes", map.mapScenes, ctx)) {
            engine::Debug::LogError(path + ": maps." + mapName + ".mapScenes cannot be read; the map is skipped");
            continue;
        }
        const json modes = entry.contains("gamemodeScenes") ? entry["gamemodeScenes"] : json::object();
        if (!modes.is_object()) {
            engine::Debug::LogError(path + ": maps." + mapName + ".gamemodeScenes: expected an object; no mode is read");
        } else {
            for (const auto& [modeName, modeEntry] : modes.items()) {
                MatchGameModeType mode{};
                PackagedGamemode scenes;
                const std::string place = path + ": maps." + mapName + ".gamemodeScenes." + modeName;
                if (!ModeFromName(modeName, mode)) {
                    engine::Debug::LogError(place + ": no game mode of that name; it is skipped");
                } else if (!modeEntry.is_object() || !ReadScenes(modeEntry, "gamemodeScenes", scenes.gamemodeScenes, ctx)) {
                    engine::Debug::LogError(place + " cannot be read; it is skipped");
                } else {
                    map.gamemodeScenes[mode] = std::move(scenes);
                }
            }
        }
        package->maps[mapName] = std::move(map);
    }
    ctx.ResolveDeferred();
    return package;
}

namespace {
std::shared_ptr<void> LoadGlobalMaps(const std::string& path, const std::string& text, std::string& error) {
    return ReadGlobalMapsPackage(path, text, error);
}
}  // namespace

void RegisterGlobalMapsAsset() {
    // The comma expression makes the registration part of initialising a static local, so it runs
    // on the first call and later calls do nothing.
    static const bool once = (engine::Assets::RegisterLoader<GlobalMapsPackage>("GlobalMapsPackage", &LoadGlobalMaps), true);
    (void)once;
}

}  // namespace quelmark::match
