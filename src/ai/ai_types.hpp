#pragma once
// Declares the bots' scene components to the type registry.

#include "ai/navigation/procedural_influence_grid.hpp"

namespace quelmark::ai {

inline void RegisterAITypes() { RegisterAINavigationTypes(); }

}  // namespace quelmark::ai
