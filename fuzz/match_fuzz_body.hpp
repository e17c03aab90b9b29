#pragma once
// Feeds one input to the reader of the package of every playable map ("GlobalMapsPackage"):
// a package it gives is walked whole (maps, their scenes, every mode's scenes). Bad input must
// end in the reader's logged errors and a package without what could not be read.

#include <cstddef>
#include <cstdint>
#include <string>

#include "match/global_maps_asset.hpp"
#include "match/match_types.hpp"

namespace match_fuzz {

inline size_t FeedGlobalMaps(const uint8_t* data, size_t size) {
    static const bool registered = (quelmark::match::RegisterMatchTypes(), true);
    (void)registered;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto package = quelmark::match::ReadGlobalMapsPackage("fuzz.GlobalMapsPackage", text, error);
    if (!package) return 0;
    size_t scenes = package->scenesPack.size();
    for (const auto& [name, map] : package->maps) {
        scenes += map.mapScenes.size();
        for (const auto& [mode, entry] : map.gamemodeScenes) scenes += entry.gamemodeScenes.size();
    }
    return scenes;
}

}  // namespace match_fuzz
