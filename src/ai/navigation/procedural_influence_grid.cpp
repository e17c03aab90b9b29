/*
 * Turns the navigation mesh into a lattice of cells and keeps an influence value on each. The mesh
 * is copied, its bounds are cut into places, places near the mesh get a cell, and cells with a
 * clear line between them are linked. A routine does this over several frames and sets
 * gridIsGenerated at the end; FindCellByPosition refuses to answer until then. World positions
 * become lattice indexes through GetXYZ, and the radius calls read boxes of places around them.
 * Several methods share scratch_, so its content lasts only until the next such call.
 */
#include "ai/navigation/procedural_influence_grid.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/log.hpp"
#include "engine/nav_mesh.hpp"
#include "engine/physics.hpp"
#include "engine/reflect.hpp"

QM_REFLECT_DECLARE(QmProceduralInfluenceGrid);

namespace quelmark::ai {

namespace {

// Lattice indexes stay far from the int range, so index arithmetic with radii never overflows.
constexpr double kIndexLimit = double(1 << 28);

// Rounds down and not toward zero, so -0.2 becomes -1 and a position just before the lower bound
// does not fall into place 0. NaN is handled first because the clamp would let it through to an
// undefined cast.
int FloorIndex(double value) {
    if (std::isnan(value)) return -int(kIndexLimit);
    return int(std::clamp(std::floor(value), -kIndexLimit, kIndexLimit));
}

// The limit of 2^20 added to the index limit of 2^28 still fits an int. Negative radii stay
// negative and lead to a box without places.
int ClampRadius(int radius) { return std::clamp(radius, -(1 << 20), 1 << 20); }

}  // namespace

// ---------------------------------------------------------------- building

void ProceduralInfluenceGrid::Awake() {
    // The map scene's settings, when the grid was attached beside them.
    if (const MapInfluenceGrid* settings = GetComponent<MapInfluenceGrid>())
        static_cast<InfluenceGridSettings&>(*this) = *settings;
    // The grid is published before it is built, so users of the service can hold it while
    // gridIsGenerated is still false.
    startService_ = engine::RegisterService<IMapInfluenceGrid>(static_cast<IMapInfluenceGrid*>(this));
}

// Withdraws the service first, then stops a build that may still be waiting for its next frame,
// since that routine writes into this object.
void ProceduralInfluenceGrid::OnDestroy() {
    startService_.Release();
    StopAllRoutines();
}

// The mesh must be read first, because PrepareLattice takes its bounds from vertices. The call
// returns before the grid is complete; gridIsGenerated tells when it is.
void ProceduralInfluenceGrid::CreateGrid() {
    GenerateNavmesh();
    GenerateInfluenceGrid();
}

void ProceduralInfluenceGrid::GenerateNavmesh() {
    engine::NavMeshTriangulation t = engine::NavMesh::CalculateTriangulation();
    vertices = std::move(t.vertices);
    triangles = std::move(t.indices);
}

// The flag is set before the routine starts, so a second call during the build cannot append
// another set of cells.
void ProceduralInfluenceGrid::GenerateInfluenceGrid() {
    if (generationStarted_) return;
    generationStarted_ = true;
    generation_ = StartRoutine(BuildRoutine());
}

const std::string& ProceduralInfluenceGrid::MapObjectName() const { return gameObject().GetName(); }

// Checks the settings and the mesh, then sizes the lattice. Each refusal logs its reason and
// returns false, and grid_ is allocated only after all checks have passed.
bool ProceduralInfluenceGrid::PrepareLattice() {
    if (!std::isfinite(cellSize) || cellSize <= 0) {
        engine::Debug::LogErrorf("(ProceduralInfluenceGrid) '{}': cell size {} is not a positive number; no grid",
                                 MapObjectName(), cellSize);
        return false;
    }
    if (vertices.empty()) {
        engine::Debug::LogErrorf("(ProceduralInfluenceGrid) '{}': the navigation mesh has no triangles; no grid",
                                 MapObjectName());
        return false;
    }
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Starting from inverted infinities lets the first vertex replace both bounds.
    minBounds = {inf, inf, inf};
    maxBounds = {-inf, -inf, -inf};
    for (const engine::Vector3& v : vertices) {
        minBounds = engine::Vector3::Min(minBounds, v);
        maxBounds = engine::Vector3::Max(maxBounds, v);
    }
    if (!IsFinite(minBounds) || !IsFinite(maxBounds)) {
        engine::Debug::LogErrorf("(ProceduralInfluenceGrid) '{}': the navigation mesh has vertices that are not "
                                 "finite; no grid",
                                 MapObjectName());
        return false;
    }
    // Rounds up so that the last, partly filled place is kept: an extent of 10.2 with cell size
    // 0.5 gives 20.4 and so 21 places.
    const double sx = std::ceil((double(maxBounds.x) - minBounds.x) / cellSize);
    const double sy = std::ceil((double(maxBounds.y) - minBounds.y) / cellSize);
    const double sz = std::ceil((double(maxBounds.z) - minBounds.z) / cellSize);
    // The product is formed in doubles and checked before the int32 casts below, as a tiny cell
    // size on a large map could overflow integers.
    if (sx * sy * sz > double(kMaxPlaces)) {
        engine::Debug::LogErrorf("(ProceduralInfluenceGrid) '{}': a lattice of {} x {} x {} places is above {} "
                                 "places; no grid",
                                 MapObjectName(), sx, sy, sz, kMaxPlaces);
        return false;
    }
    gridSizeX = int32_t(sx);
    gridSizeY = int32_t(sy);
    gridSizeZ = int32_t(sz);
    grid_.assign(size_t(gridSizeX) * size_t(gridSizeY) * size_t(gridSizeZ), nullptr);
    return true;
}

// Tests the centre of each place in one x slice against the mesh, with half a cell as the search
// distance. A place without mesh nearby keeps its null entry in grid_.
void ProceduralInfluenceGrid::SampleSlice(int x) {
    const float halfCell = cellSize * 0.5f;
    engine::NavMeshHit hit;
    for (int z = 0; z < gridSizeZ; ++z)
        for (int y = 0; y < gridSizeY; ++y) {
            const engine::Vector3 sample{minBounds.x + cellSize * float(x) + halfCell + gridOffset.x,
                                         minBounds.y + cellSize * float(y) + halfCell + gridOffset.y,
                                         minBounds.z + cellSize * float(z) + halfCell + gridOffset.z};
            if (!engine::NavMesh::SamplePosition(sample, halfCell, engine::NavMesh::AllAreas, hit)) continue;
            // grid_ and the neighbour lists store the addresses of these cells, so cells_ must not
            // move its elements when it grows.
            Cell& cell = cells_.emplace_back();
            // The cell sits at the mesh point found, not at the centre of its place, so distances
            // and line checks start from the mesh.
            cell.position = hit.position;
            cell.gridIndex = int32_t(PlaceOf(x, y, z));
            grid_[PlaceOf(x, y, z)] = &cell;
        }
}

// Links each cell of the slice to those of its up to 26 surrounding cells that a lifted line
// reaches. It looks into slices x - 1 and x + 1, so sampling must be complete first. Each
// direction is tested on its own when its cell's turn comes.
void ProceduralInfluenceGrid::LinkSlice(int x) {
    const engine::Vector3 lift{0, kLinkLift, 0};
    for (int y = 0; y < gridSizeY; ++y)
        for (int z = 0; z < gridSizeZ; ++z) {
            Cell* c = grid_[PlaceOf(x, y, z)];
            if (!c) continue;
            const engine::Vector3 from = c->position + lift;
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dz = -1; dz <= 1; ++dz) {
                        if (dx == 0 && dy == 0 && dz == 0) continue;
                        Cell* n = CellAt(x + dx, y + dy, z + dz);
                        if (!n) continue;
                        // Trigger volumes (spawn areas, opened entrances) never block a link.
                        if (engine::Physics::Linecast(from, n->position + lift, defaultBlockingLayermask,
                                                      engine::QueryTriggerInteraction::Ignore))
                            continue;
                        c->neighbors.push_back(n);
                    }
        }
}

// Samples the lattice slice by slice, then links it, giving the frame back after each genBatchSize
// slices. With 25 slices and a batch of 10 it pauses after slices 10 and 20.
engine::Routine ProceduralInfluenceGrid::BuildRoutine() {
    engine::Debug::Log("Generating Influence Grid");
    if (!PrepareLattice()) co_return;
    int count = 0;
    for (int x = 0; x < gridSizeX; ++x) {
        SampleSlice(x);
        ++sampledSlices_;
        // A batch size of zero or less never equals the count, so the whole pass then runs without
        // a pause.
        if (++count == genBatchSize) {
            count = 0;
            co_await engine::NextFrame{};
        }
    }
    // Waits for linking to end, since the flag below opens the grid to searches that need complete
    // neighbour lists.
    co_await LinkRoutine();
    engine::Debug::Log("Influence Grid Generated");
    gridIsGenerated = true;
}

engine::Routine ProceduralInfluenceGrid::LinkRoutine() {
    int count = 0;
    for (int x = 0; x < gridSizeX; ++x) {
        LinkSlice(x);
        ++linkedSlices_;
        if (++count == genBatchSize) {
            count = 0;
            co_await engine::NextFrame{};
        }
    }
}

// Returns null outside the lattice, so LinkSlice can ask for index -1 or one past the end without
// checks of its own.
Cell* ProceduralInfluenceGrid::CellAt(int x, int y, int z) const {
    if (x < 0 || y < 0 || z < 0 || x >= gridSizeX || y >= gridSizeY || z >= gridSizeZ || grid_.empty())
        return nullptr;
    return grid_[PlaceOf(x, y, z)];
}

// ---------------------------------------------------------------- lattice

void ProceduralInfluenceGrid::GetXYZ(engine::Vector3 worldPosition, int& x, int& y, int& z) const {
    // The indexes are not limited to the lattice; callers clamp them or cut their boxes. The
    // subtraction is done in doubles to keep precision on large maps.
    x = FloorIndex((double(worldPosition.x) - minBounds.x) / cellSize);
    y = FloorIndex((double(worldPosition.y) - minBounds.y) / cellSize);
    z = FloorIndex((double(worldPosition.z) - minBounds.z) / cellSize);
}

engine::Vector3 ProceduralInfluenceGrid::GetXYZ(int x, int y, int z) const {
    const float half = cellSize / 2;
    return {minBounds.x + cellSize * float(x) + half, minBounds.y + cellSize * float(y) + half,
            minBounds.z + cellSize * float(z) + half};
}

engine::Vector3 ProceduralInfluenceGrid::GetXYZ(engine::Vector3 worldPosition) const {
    int x = 0, y = 0, z = 0;
    GetXYZ(worldPosition, x, y, z);
    return GetXYZ(x, y, z);
}

// ---------------------------------------------------------------- cells and influence

Cell* ProceduralInfluenceGrid::FindCellByPosition(engine::Vector3 position) {
    if (!gridIsGenerated) {
        engine::Debug::LogError("Grid is not generated yet.");
        return nullptr;
    }
    if (!IsFinite(position) || cells_.empty()) return nullptr;
    int x = 0, y = 0, z = 0;
    GetXYZ(position, x, y, z);
    // A position outside the lattice is moved to the nearest edge place, so it still resolves to a
    // cell.
    x = std::clamp(x, 0, gridSizeX - 1);
    y = std::clamp(y, 0, gridSizeY - 1);
    z = std::clamp(z, 0, gridSizeZ - 1);
    if (Cell* c = grid_[PlaceOf(x, y, z)]) return c;
    const int largest = std::max({gridSizeX, gridSizeY, gridSizeZ});
    // Widens a box one place at a time until it meets a cell. The last box, at largest - 1, covers
    // the whole lattice from any start, and cells_ is not empty, so a cell is found. Within one
    // box the first in x, y, z order wins, which need not be the closest by distance.
    for (int i = 1; i < largest; ++i) {
        const int x0 = std::max(0, x - i), x1 = std::min(gridSizeX - 1, x + i);
        const int y0 = std::max(0, y - i), y1 = std::min(gridSizeY - 1, y + i);
        const int z0 = std::max(0, z - i), z1 = std::min(gridSizeZ - 1, z + i);
        for (int bx = x0; bx <= x1; ++bx)
            for (int by = y0; by <= y1; ++by)
                for (int bz = z0; bz <= z1; ++bz)
                    if (Cell* c = grid_[PlaceOf(bx, by, bz)]) return c;
    }
    return nullptr;
}

// The radius counts lattice places, not world units. Index 1 with radius 2 in a lattice of 10
// covers 0 to 3. A position far outside leaves the low end above the high end: index 50 gives 48
// to 9, which holds no places.
ProceduralInfluenceGrid::Box ProceduralInfluenceGrid::RadiusBox(engine::Vector3 worldPosition, int radius) const {
    Box box;
    if (!IsFinite(worldPosition) || grid_.empty()) return box;
    radius = ClampRadius(radius);
    int x = 0, y = 0, z = 0;
    GetXYZ(worldPosition, x, y, z);
    box.x0 = std::max(0, x - radius);
    box.x1 = std::min(gridSizeX - 1, x + radius);
    box.y0 = std::max(0, y - radius);
    box.y1 = std::min(gridSizeY - 1, y + radius);
    box.z0 = std::max(0, z - radius);
    box.z1 = std::min(gridSizeZ - 1, z + radius);
    return box;
}

// Reads a full box, not a sphere, so radius 1 covers up to 27 places. It does not check
// gridIsGenerated, and during the build it returns the cells sampled so far.
void ProceduralInfluenceGrid::GetCellsByRadius(engine::Vector3 worldPosition, int radius,
                                               std::vector<Cell*>& out) const {
    out.clear();
    const Box b = RadiusBox(worldPosition, radius);
    if (b.empty()) return;
    for (int x = b.x0; x <= b.x1; ++x)
        for (int y = b.y0; y <= b.y1; ++y)
            for (int z = b.z0; z <= b.z1; ++z)
                if (Cell* c = grid_[PlaceOf(x, y, z)]) out.push_back(c);
}

std::vector<Cell*> ProceduralInfluenceGrid::GetCellsByRadius(engine::Vector3 worldPosition, int radius) const {
    std::vector<Cell*> out;
    GetCellsByRadius(worldPosition, radius, out);
    return out;
}

// Overwrites the influence in the box with a value that falls with distance. A maximum of 100 at
// distance 3 gives 100 / 4 = 25; adding 1 to the distance avoids dividing by zero at the centre.
void ProceduralInfluenceGrid::AssignValuesToCellsInRadius(engine::Vector3 position, int radius,
                                                          int influenceValueMax, int yWeight) {
    GetCellsByRadius(position, radius, scratch_);
    for (Cell* cell : scratch_) {
        const double d = engine::Vector3::Distance(position, cell->position);
        double v = RoundHalfToEven(double(influenceValueMax) / (d + 1.0));
        // A positive yWeight raises the value with height difference: 25 at 1.5 units of height
        // and weight 2 becomes (1.5 * 2 + 1) * 25 = 100.
        if (yWeight > 0) v = RoundHalfToEven((std::fabs(double(position.y) - cell->position.y) * yWeight + 1.0) * v);
        cell->modifierValue = RoundedInfluence(v);
    }
}

void ProceduralInfluenceGrid::AssignValuesToCellsByVisibility(engine::Vector3 position, int radius,
                                                              uint32_t visibilityMask, int influenceValueMax,
                                                              float yOffset) {
    debugVisibleCells.clear();
    GetCellsByRadius(position, radius, scratch_);
    for (Cell* cell : scratch_) {
        // Hidden cells keep the influence they had before.
        if (!IsCellVisible(position, cell->position, visibilityMask, yOffset)) continue;
        const double d = engine::Vector3::Distance(position, cell->position);
        // Halves go to the even side: 100 at distance 7 is 12.5 and is stored as 12.
        cell->modifierValue = RoundedInfluence(double(influenceValueMax) / (d + 1.0));
        debugVisibleCells.push_back(cell->position);
    }
}

bool ProceduralInfluenceGrid::IsCellVisible(engine::Vector3 fromPosition, engine::Vector3 toPosition,
                                            uint32_t visibilityMask, float yOffset) {
    // Input that is not finite counts as not visible, and no line is cast for it.
    if (!IsFinite(fromPosition) || !IsFinite(toPosition) || !std::isfinite(yOffset)) return false;
    const engine::Vector3 lift{0, yOffset, 0};
    // Trigger volumes never hide a cell.
    return !engine::Physics::Linecast(fromPosition + lift, toPosition + lift, visibilityMask,
                                      engine::QueryTriggerInteraction::Ignore);
}

// Replaces the value and does not add to it. The lookup falls back to a nearby cell, so the write
// may land beside the given position.
void ProceduralInfluenceGrid::SetCellModifier(engine::Vector3 position, int modifierValue) {
    Cell* cell = FindCellByPosition(position);
    if (!cell) {
        engine::Debug::LogWarning("No cell found at this position.");
        return;
    }
    cell->modifierValue = modifierValue;
}

void ProceduralInfluenceGrid::DestroyDebugText() {
    for (const engine::Ref<engine::GameObject>& text : debugTextMeshList)
        if (engine::GameObject* go = text.get()) engine::Destroy(go);
    debugTextMeshList.clear();
}

// The static limits registration to the first call, as in RegisterBotTypes.
void RegisterAINavigationTypes() {
    static const bool once = [] {
        QmReflect_QmProceduralInfluenceGrid();
        return true;
    }();
    (void)once;
}

}  // namespace quelmark::ai

QM_REFLECT(QmProceduralInfluenceGrid) {
    using G = quelmark::ai::ProceduralInfluenceGrid;
    engine::reflect::Type<G>("ProceduralInfluenceGrid")
        .Base<engine::Component>()
        .Field("cellSize", &G::cellSize)
        .Field("genBatchSize", &G::genBatchSize)
        .Field("gridOffset", &G::gridOffset)
        .Field("defaultBlockingLayermask", &G::defaultBlockingLayermask)
        .Field("debugGizmos", &G::debugGizmos)
        .Field("debugPosition", &G::debugPosition)
        .Field("testPathRadius", &G::testPathRadius)
        .Field("testRadius", &G::testRadius)
        .Field("yHeightMultiplier", &G::yHeightMultiplier)
        .Field("distanceDemodifier", &G::distanceDemodifier);
}
