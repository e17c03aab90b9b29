/*
 * Works out what a package contributes to the current match: the match's map name picks an entry
 * of the package, and its game mode picks an entry of that map. Validation, scene listing and clip
 * listing each ask the match source again and share the two lookups, which give null for a missing
 * key. Validation turns the first miss into a reason text; the listings return whatever they
 * found.
 */
#include "core/packaged_level.hpp"

namespace quelmark {

namespace {
const PackagedMap* MapOf(const GlobalMapsPackage& p, const CurrentMatchInfo& m) {
    auto it = p.maps.find(m.mapName);
    return it == p.maps.end() ? nullptr : &it->second;
}
const PackagedGamemode* ModeOf(const PackagedMap& map, const CurrentMatchInfo& m) {
    auto it = map.gamemodeScenes.find(m.gamemode);
    return it == map.gamemodeScenes.end() ? nullptr : &it->second;
}
}  // namespace

bool GlobalMapsPackage::IsValid(std::string& reason) const {
    // Cleared first, so text left in the caller's string is not taken for a reason when the
    // package is valid.
    reason.clear();
    const auto match = CurrentMatchSource().CurrentMatch();
    if (!match) {
        reason = "You arent in any match";
        return false;
    }
    const PackagedMap* map = MapOf(*this, *match);
    if (!map) {
        reason = "The map " + match->mapName + " isn't supported";
        return false;
    }
    if (!ModeOf(*map, *match)) {
        reason = "The map " + match->mapName + " doesn't have scenes setup for " +
                 MatchGameModeTypeName(match->gamemode);
        return false;
    }
    return true;
}

std::vector<SceneField> GlobalMapsPackage::GetScenes() const {
    std::vector<SceneField> scenes;
    const auto match = CurrentMatchSource().CurrentMatch();
    if (!match) return scenes;
    const PackagedMap* map = MapOf(*this, *match);
    // Callers check IsValid first; a missing map or mode only leaves its scenes out.
    if (map) scenes.insert(scenes.end(), map->mapScenes.begin(), map->mapScenes.end());
    // The order is map, shared pack, mode. The pack is added even for an unknown map, but not
    // without a match.
    scenes.insert(scenes.end(), scenesPack.begin(), scenesPack.end());
    if (const PackagedGamemode* mode = map ? ModeOf(*map, *match) : nullptr)
        scenes.insert(scenes.end(), mode->gamemodeScenes.begin(), mode->gamemodeScenes.end());
    return scenes;
}

VideoClips GlobalMapsPackage::GetVFX() const {
    // Starts from a copy of the package's own clips, which are returned even without a match,
    // unlike the scenes.
    VideoClips clips = videoClipsToPrepareForScene;
    const auto match = CurrentMatchSource().CurrentMatch();
    if (!match) return clips;
    if (const PackagedMap* map = MapOf(*this, *match)) {
        clips.insert(map->videoClipsToPrepareForMap.begin(), map->videoClipsToPrepareForMap.end());
        if (const PackagedGamemode* mode = ModeOf(*map, *match))
            clips.insert(mode->videoClipsToPrepareForGamemode.begin(), mode->videoClipsToPrepareForGamemode.end());
    }
    return clips;
}

}  // namespace quelmark
