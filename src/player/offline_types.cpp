/*
 * Keeps one map from name to component type, where registering a name again replaces its type and
 * a repeated name in a list lookup yields its type twice.
 */
#include "player/offline_types.hpp"

#include <map>

namespace quelmark::player {

namespace {
std::map<std::string, OfflineComponentType>& Table() {
    // Built on the first call, so a registration made during static initialization finds it
    // constructed.
    static std::map<std::string, OfflineComponentType> table;
    return table;
}
}  // namespace

void RegisterOfflineComponentType(const std::string& name, OfflineComponentType type) { Table()[name] = std::move(type); }

std::optional<OfflineComponentType> FindOfflineComponentType(const std::string& name) {
    auto it = Table().find(name);
    if (it == Table().end()) return std::nullopt;
    return it->second;
}

std::vector<OfflineComponentType> OfflineComponentTypes(std::initializer_list<const char*> names) {
    std::vector<OfflineComponentType> out;
    for (const char* n : names)
        if (auto t = FindOfflineComponentType(n)) out.push_back(*t);
    return out;
}

}  // namespace quelmark::player
