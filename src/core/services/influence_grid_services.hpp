#pragma once
// What the scene loaders and the map scenes need of the bots' influence grid and directory.
//
// Once a map package has loaded, the loader starts the loaded map's grid, which then builds
// itself over the following frames. The map's grid registers itself as IMapInfluenceGrid while
// it lives; without one the call does nothing.
//
// A map scene carries its grid's designer settings as a MapInfluenceGrid, so that every layer
// loads the map scenes cleanly. When it wakes it attaches the bots' grid component (registered
// by the bots' layer under kGridTypeName) beside itself, which takes these settings; a program
// without the bots' layer keeps the settings as plain data. A map scene with bots carries its
// directory's data the same way (MapBotDirectory, which attaches the bots' directory beside
// itself).

#include <cstdint>
#include <vector>

#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "engine/transform.hpp"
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

// A grid's designer settings: the cell edge on all three axes, the x slices built or linked per
// frame, the offset added to every sample point, the physics layers whose colliders break a
// link, and the debug drawing switch and marker.
struct InfluenceGridSettings {
    float cellSize = 1.0f;
    int32_t genBatchSize = 10;
    engine::Vector3 gridOffset;
    uint32_t defaultBlockingLayermask = 0;
    bool debugGizmos = false;
    engine::Vector3 debugPosition;
};

class MapInfluenceGrid : public engine::Component, public InfluenceGridSettings {
public:
    static constexpr const char* kGridTypeName = "ProceduralInfluenceGrid";

    void Awake() override;
    const char* typeName() const override { return "MapInfluenceGrid"; }
};

// A map's bot data: the patrol points in their order and the object whose unit box (scaled by its
// transform) bounds the bots' test positions. When it wakes it attaches the bots' directory
// (kDirectoryTypeName) beside itself, which takes this data.
class MapBotDirectory : public engine::Component {
public:
    static constexpr const char* kDirectoryTypeName = "AIManager";

    std::vector<engine::Ref<engine::Transform>> patrolPoints;
    engine::Ref<engine::Transform> testPositionVolume;

    void Awake() override;
    const char* typeName() const override { return "MapBotDirectory"; }
};

// Declares MapInfluenceGrid and MapBotDirectory.
void RegisterInfluenceGridServiceTypes();

}  // namespace quelmark
