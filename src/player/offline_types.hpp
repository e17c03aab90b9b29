#pragma once
// The in-process match server's authority components, by name: the server registers each
// type it builds, and the player components name the ones they want attached. A name nobody
// registered is left out of the list.

#include <optional>
#include <string>
#include <vector>

#include "net/replication/network_view.hpp"

namespace quelmark::player {

void RegisterOfflineComponentType(const std::string& name, OfflineComponentType type);
std::optional<OfflineComponentType> FindOfflineComponentType(const std::string& name);
// The registered types of the names, in order.
std::vector<OfflineComponentType> OfflineComponentTypes(std::initializer_list<const char*> names);

}  // namespace quelmark::player
