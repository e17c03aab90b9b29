#pragma once
// The bots' influence grid of a map scene: a lattice of cubic cells laid over the navigation
// mesh's bounds, a cell wherever the mesh passes through a place, each cell linked to those of
// its 26 lattice neighbours reachable in a straight clear line. Bot tasks write influence
// around points of interest (higher nearer the point, optionally only where the point sees the
// cell) and read it back through the picks and the searches, whose step cost includes the
// influence of the cell entered. The grid builds itself over frames after CreateGrid; every
// query expects `gridIsGenerated`. Main thread only; writes overwrite, the last one wins.
//
// Searches and writes allocate nothing once the grid's scratch lists have grown: the open heap
// and the closed and region marks are the grid's, cleared per search.

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "ai/navigation/cell.hpp"
#include "ai/navigation/heap_sort.hpp"
#include "core/services/influence_grid_services.hpp"
#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "engine/routine.hpp"
#include "engine/services.hpp"

namespace quelmark::ai {

// A cell with an ordering key of its own (the distance-keyed heap), so that ordering by it
// leaves the cell's influence and heap slot alone.
struct KeyedCell {
    Cell* cell = nullptr;
    int32_t key = 0;
    int32_t HeapIndex = 0;
    int64_t fCost() const { return cell->fCost() + key; }
    int CompareTo(const KeyedCell& other) const;
};

// The cells of a distance-keyed heap and the heap over them (moving keeps both valid; a copy
// would point into the original, so there is none).
struct KeyedCellHeap {
    KeyedCellHeap() = default;
    KeyedCellHeap(KeyedCellHeap&&) = default;
    KeyedCellHeap& operator=(KeyedCellHeap&&) = default;
    KeyedCellHeap(const KeyedCellHeap&) = delete;
    KeyedCellHeap& operator=(const KeyedCellHeap&) = delete;
    std::vector<KeyedCell> entries;
    HeapSort<KeyedCell> heap;
};

class ProceduralInfluenceGrid : public engine::Component, public InfluenceGridSettings, public IMapInfluenceGrid {
public:
    // Lattices above this many places are refused.
    static constexpr int64_t kMaxPlaces = 8'000'000;
    // The lift of the link casts above each cell's position.
    static constexpr float kLinkLift = 0.5f;

    // Designer settings (InfluenceGridSettings) come from the map scene's MapInfluenceGrid when
    // the grid was attached beside one. Kept for hand testing; read by no operation.
    int32_t testPathRadius = 5;
    int32_t testRadius = 8;
    float yHeightMultiplier = 1.0f;
    float distanceDemodifier = 20.0f;

    // Built state.
    std::vector<engine::Vector3> vertices;
    std::vector<int> triangles;
    engine::Vector3 minBounds;
    engine::Vector3 maxBounds;
    int32_t gridSizeX = 0;
    int32_t gridSizeY = 0;
    int32_t gridSizeZ = 0;
    bool gridIsGenerated = false;
    std::vector<engine::Vector3> debugVisibleCells;
    std::vector<Cell*> debugCellRadius;
    std::vector<engine::Ref<engine::GameObject>> debugTextMeshList;

    // ---- building
    void CreateGrid();
    void GenerateNavmesh();
    void GenerateInfluenceGrid();
    // Progress of the running build: x slices sampled and linked so far.
    int32_t sampledSlices() const { return sampledSlices_; }
    int32_t linkedSlices() const { return linkedSlices_; }
    // The cell at a lattice place (none outside the lattice or where the mesh does not pass).
    Cell* CellAt(int x, int y, int z) const;
    size_t cellCount() const { return cells_.size(); }

    // ---- lattice
    void GetXYZ(engine::Vector3 worldPosition, int& x, int& y, int& z) const;
    engine::Vector3 GetXYZ(int x, int y, int z) const;
    engine::Vector3 GetXYZ(engine::Vector3 worldPosition) const;

    // ---- cells and influence
    Cell* FindCellByPosition(engine::Vector3 position);
    // The cells of the cube of places within `radius` places of the position's place, x, then
    // y, then z ascending. The form with `out` replaces out's content and keeps its storage.
    void GetCellsByRadius(engine::Vector3 worldPosition, int radius, std::vector<Cell*>& out) const;
    std::vector<Cell*> GetCellsByRadius(engine::Vector3 worldPosition, int radius) const;
    void AssignValuesToCellsInRadius(engine::Vector3 position, int radius, int influenceValueMax, int yWeight);
    void AssignValuesToCellsByVisibility(engine::Vector3 position, int radius, uint32_t visibilityMask,
                                         int influenceValueMax, float yOffset);
    static bool IsCellVisible(engine::Vector3 fromPosition, engine::Vector3 toPosition, uint32_t visibilityMask,
                              float yOffset);
    void SetCellModifier(engine::Vector3 position, int modifierValue);
    void DestroyDebugText();

    // ---- searches and picks
    int GetDistance(const Cell& cellA, const Cell& cellB) const;
    // A path (the cells after the start cell up to the goal cell) or none. The forms with
    // `path` write into it and answer whether there is one.
    std::optional<std::vector<Cell*>> FindPath(engine::Vector3 startPos, engine::Vector3 targetPos);
    bool FindPath(engine::Vector3 startPos, engine::Vector3 targetPos, std::vector<Cell*>& path);
    std::optional<std::vector<Cell*>> FindPathIntersect(engine::Vector3 startPos, engine::Vector3 targetPos,
                                                        int searchRadius);
    bool FindPathIntersect(engine::Vector3 startPos, engine::Vector3 targetPos, int searchRadius,
                           std::vector<Cell*>& path);
    std::vector<Cell*> RetracePath(Cell* startCell, Cell* endCell) const;
    void RetracePath(Cell* startCell, Cell* endCell, std::vector<Cell*>& path) const;
    std::vector<Cell*> GetCellsInRadiusAroundPoints(engine::Vector3 startPos, engine::Vector3 targetPos, int radius);
    engine::Vector3 GetRandomCellWithLowestValueInRadius(engine::Vector3 position, int radius);
    engine::Vector3 GetRandomCellWithHighestValueInRadius(engine::Vector3 position, int radius);
    HeapSort<Cell> SortCellsByDistance(engine::Vector3 position, engine::Vector3 targetPosition,
                                       std::span<Cell* const> cells, float yWeight, float distanceWeight) const;
    std::vector<Cell*> GetCellsInRadiusIntersect(engine::Vector3 startPos, engine::Vector3 targetPos, int radius) const;
    static bool AreCellsConnected(Cell* cellA, Cell* cellB);
    HeapSort<Cell> GetCellsByRadiusHeap(engine::Vector3 worldPosition, int radius) const;
    Cell* GetCellWithLowestModifierValue(engine::Vector3 position, int radius) const;
    KeyedCellHeap GetCellsByRadiusHeap(engine::Vector3 worldPosition, engine::Vector3 requestingPosition,
                                       int radius) const;
    // Developer overlay: a line between each pair of consecutive cells of the path.
    static void DrawPath(const std::vector<Cell*>* path);

    // The scene loader's start of the loaded map's grid.
    void StartLoadedMapInfluenceGrid() override { CreateGrid(); }

    void Awake() override;
    void OnDestroy() override;
    const char* typeName() const override { return "ProceduralInfluenceGrid"; }

private:
    struct Box {
        int x0 = 0, x1 = -1, y0 = 0, y1 = -1, z0 = 0, z1 = -1;
        bool empty() const { return x1 < x0 || y1 < y0 || z1 < z0; }
    };
    engine::Routine BuildRoutine();
    engine::Routine LinkRoutine();
    bool PrepareLattice();
    void SampleSlice(int x);
    void LinkSlice(int x);
    Box RadiusBox(engine::Vector3 worldPosition, int radius) const;
    size_t PlaceOf(int x, int y, int z) const {
        return size_t(x) + size_t(gridSizeX) * (size_t(y) + size_t(z) * size_t(gridSizeY));
    }
    void GatherRegion(engine::Vector3 startPos, engine::Vector3 targetPos, int radius, std::vector<Cell*>& out);
    // The cells of both ends of a search; logs and answers false when either has none.
    bool FindEnds(engine::Vector3 startPos, engine::Vector3 targetPos, Cell*& start, Cell*& goal);
    bool Search(Cell* start, Cell* goal, bool restricted, std::vector<Cell*>& path);
    engine::Vector3 RandomExtremeCell(engine::Vector3 position, int radius, bool highest);
    uint32_t NextStamp(std::vector<uint32_t>& marks, uint32_t& stamp);
    const std::string& MapObjectName() const;

    std::deque<Cell> cells_;
    std::vector<Cell*> grid_;  // by place, x + X * (y + z * Y)
    engine::RoutineHandle generation_;
    bool generationStarted_ = false;
    int32_t sampledSlices_ = 0;
    int32_t linkedSlices_ = 0;
    // Search scratch, kept between searches.
    HeapSort<Cell> open_;
    std::vector<uint32_t> closedMarks_;
    uint32_t closedStamp_ = 0;
    std::vector<uint32_t> regionMarks_;
    uint32_t regionStamp_ = 0;
    std::vector<Cell*> region_;
    std::vector<Cell*> scratch_;
    std::vector<Cell*> gathered_;
    engine::ServiceToken startService_;
};

void RegisterAINavigationTypes();

}  // namespace quelmark::ai
