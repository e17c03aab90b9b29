#pragma once
// Declares the bots' scene components to the type registry.

#include "ai/navigation/procedural_influence_grid.hpp"

namespace quelmark::ai {

// The behaviour-tree component, the bot entity, its movement and link components and the
// directory (navigation/bot_types.cpp).
void RegisterBotTypes();

inline void RegisterAITypes() {
    RegisterAINavigationTypes();
    RegisterBotTypes();
}

}  // namespace quelmark::ai
