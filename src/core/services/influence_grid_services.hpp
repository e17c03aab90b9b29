#pragma once
// What the scene loaders need of the bots' influence grid: once a map package has loaded, the
// loader starts the loaded map's grid, which then builds itself over the following frames.
// The map's grid registers itself while it lives; without one the call does nothing.

#include "engine/services.hpp"

namespace quelmark {

class IMapInfluenceGrid {
public:
    virtual ~IMapInfluenceGrid() = default;
    // Starts the loaded map's influence grid (a second start builds nothing).
    virtual void StartLoadedMapInfluenceGrid() = 0;
};

// Called by every scene loader after a package's scenes and custom loads are done.
inline void StartLoadedMapInfluenceGrid() {
    if (IMapInfluenceGrid* grid = engine::GetService<IMapInfluenceGrid>()) grid->StartLoadedMapInfluenceGrid();
}

}  // namespace quelmark
