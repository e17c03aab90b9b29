/*
 * Looks up the current mode's fortify rules and turns fortification kinds into their names.
 */
#include "core/services/fortify_services.hpp"

#include "engine/services.hpp"

namespace quelmark {

const IFortifyRules* CurrentFortifyRules() {
    return engine::GetService<IFortifyRules>();
}

// The names are string literals, so the pointer stays valid and must not be freed.
const char* FortificationsName(Fortifications kind) {
    switch (kind) {
        case Fortifications::WINDOWBARRICADE: return "WINDOWBARRICADE";
        case Fortifications::WALLBARRICADE: return "WALLBARRICADE";
        case Fortifications::DOORBARRICADE: return "DOORBARRICADE";
        case Fortifications::HATCHBARRICADE: return "HATCHBARRICADE";
    }
    return "UNKNOWN";
}

}  // namespace quelmark
