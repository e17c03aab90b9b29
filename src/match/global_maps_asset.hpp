#pragma once
// The asset of every map the client can play ("levels/GlobalMapsPackage", asset type
// "GlobalMapsPackage"): the package fields of a level, then "maps", an object from map name to
// {"mapScenes": [scenes], "gamemodeScenes": {"<mode name>": {"gamemodeScenes": [scenes]}}}.
// A map or mode entry that cannot be read is skipped with one error naming it.

#include <memory>
#include <string>

#include "core/packaged_level.hpp"

namespace quelmark::match {

// The shipped package's asset address.
inline constexpr const char* kGlobalMapsPackageAddress = "levels/GlobalMapsPackage";

// The package read from its text; none (with error set) when the text is no JSON object.
std::shared_ptr<GlobalMapsPackage> ReadGlobalMapsPackage(const std::string& source, const std::string& text,
                                                         std::string& error);

// Registers the asset loader. Safe to call more than once.
void RegisterGlobalMapsAsset();

}  // namespace quelmark::match
