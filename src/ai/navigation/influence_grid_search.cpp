// The searches and reads over the influence grid: the lattice distance, the A* searches whose
// step cost includes the influence of the cell entered, the random picks and the sorts.

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <unordered_set>

#include "ai/navigation/procedural_influence_grid.hpp"
#include "core/developer_build.hpp"
#include "core/helpers.hpp"
#include "engine/log.hpp"
#include "engine/random.hpp"

namespace quelmark::ai {

namespace {

// Step costs are summed in 64 bits and cut to the int32 range here, so a large influence pins the
// cost at the limit and cannot wrap to the other sign. For example 2147483640 + 24 gives
// 2147483647.
int32_t SaturatedSum(int64_t value) {
    return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

// Works as Cell::CompareTo does, but on the entry's own fCost(), with ties read from the cell
// behind it. The result is negated because the heap lifts the greater item: 12 against 20 returns
// 1.
int KeyedCell::CompareTo(const KeyedCell& other) const {
    const int64_t f = fCost(), of = other.fCost();
    int compare = f < of ? -1 : (f > of ? 1 : 0);
    if (compare == 0) compare = cell->hCost < other.cell->hCost ? -1 : (cell->hCost > other.cell->hCost ? 1 : 0);
    return -compare;
}

// Diagonal steps in the x-z plane cost 14, straight ones 10, and each level of height adds 10.
// With dx 3, dz 1 and dy 2 the result is 14 * 1 + 10 * (2 + 2) = 54. A lattice without places
// gives 0, which also avoids dividing by zero.
int ProceduralInfluenceGrid::GetDistance(const Cell& cellA, const Cell& cellB) const {
    if (gridSizeX <= 0 || gridSizeY <= 0) return 0;
    // Unpacks gridIndex with x running fastest, then y, then z; this must agree with PlaceOf,
    // which produced the index. In a lattice 10 wide in x and 4 in y, index 57 is x 7, y 1, z 1.
    const int ax = cellA.gridIndex % gridSizeX, ay = (cellA.gridIndex / gridSizeX) % gridSizeY,
              az = cellA.gridIndex / (gridSizeX * gridSizeY);
    const int bx = cellB.gridIndex % gridSizeX, by = (cellB.gridIndex / gridSizeX) % gridSizeY,
              bz = cellB.gridIndex / (gridSizeX * gridSizeY);
    const int dx = std::abs(ax - bx), dy = std::abs(ay - by), dz = std::abs(az - bz);
    return 14 * std::min(dx, dz) + 10 * (std::abs(dx - dz) + dy);
}

// Gives a fresh mark value, so that marks from earlier searches become stale without clearing the
// array each time. A place counts as marked when its entry equals the current stamp.
uint32_t ProceduralInfluenceGrid::NextStamp(std::vector<uint32_t>& marks, uint32_t& stamp) {
    // A lattice of another size makes the old marks meaningless, so they start again from zero.
    if (marks.size() != grid_.size()) {
        marks.assign(grid_.size(), 0);
        stamp = 0;
    }
    // Zero means unmarked and is never handed out. When the counter wraps, old entries could match
    // new stamps, so the array is cleared and counting restarts at 1.
    if (++stamp == 0) {
        std::fill(marks.begin(), marks.end(), 0);
        stamp = 1;
    }
    return stamp;
}

// Follows the parent links back from the end and reverses them. The path holds the end cell but
// not the start cell, and it is empty when both are the same. Stopping at startCell matters
// because its parent may be left from an earlier search.
void ProceduralInfluenceGrid::RetracePath(Cell* startCell, Cell* endCell, std::vector<Cell*>& path) const {
    path.clear();
    // A chain longer than the grid's cells would be a loop; it is cut there.
    size_t guard = cells_.size();
    for (Cell* current = endCell; current && current != startCell && guard > 0; current = current->parent, --guard)
        path.push_back(current);
    std::reverse(path.begin(), path.end());
}

std::vector<Cell*> ProceduralInfluenceGrid::RetracePath(Cell* startCell, Cell* endCell) const {
    std::vector<Cell*> path;
    RetracePath(startCell, endCell, path);
    return path;
}

// A* over the neighbour links, writing gCost, hCost and parent into the shared cells; these
// results last until another search or sort overwrites them. A restricted search relies on the
// region marks of the latest GatherRegion call. On failure it leaves path untouched, and both
// callers have cleared it beforehand.
bool ProceduralInfluenceGrid::Search(Cell* start, Cell* goal, bool restricted, std::vector<Cell*>& path) {
    // The restricted search holds the region and the start cell, which need not lie in it.
    open_.Reset(restricted ? int(region_.size()) + 1 : int(grid_.size()));
    const uint32_t closed = NextStamp(closedMarks_, closedStamp_);
    open_.Add(start);
    while (open_.Count() > 0) {
        Cell* current = open_.RemoveFirst();
        // A closed cell is skipped from here on, and one already in the heap is updated in place.
        // A cell therefore enters the heap at most once per search, which is why the capacity set
        // above is enough.
        closedMarks_[size_t(current->gridIndex)] = closed;
        if (current == goal) {
            RetracePath(start, goal, path);
            return true;
        }
        for (Cell* n : current->neighbors) {
            if (closedMarks_[size_t(n->gridIndex)] == closed) continue;
            if (restricted && regionMarks_[size_t(n->gridIndex)] != regionStamp_) continue;
            // The influence of the cell entered is part of the step. From gCost 20, a diagonal
            // step into a cell of influence 30 costs 20 + 14 + 30 = 64.
            const int32_t cost = SaturatedSum(int64_t(current->gCost) + GetDistance(*current, *n) + n->modifierValue);
            const bool inOpen = open_.Contains(n);
            // A cell outside the heap may carry a gCost from an earlier search, so that number
            // counts only if the cell is open now.
            if (cost < n->gCost || !inOpen) {
                n->gCost = cost;
                n->hCost = GetDistance(*n, *goal);
                n->parent = current;
                // An open cell gets here only with a lower gCost, so it can only move up, which is
                // the one direction UpdateItem handles.
                if (inOpen)
                    open_.UpdateItem(n);
                else
                    open_.Add(n);
            }
        }
    }
    return false;
}

// Each position is resolved to a nearby cell, so neither has to lie exactly on the mesh. Before
// the grid is generated both lookups fail and the result is false.
bool ProceduralInfluenceGrid::FindEnds(engine::Vector3 startPos, engine::Vector3 targetPos, Cell*& start,
                                       Cell*& goal) {
    start = FindCellByPosition(startPos);
    goal = FindCellByPosition(targetPos);
    if (start && goal) return true;
    engine::Debug::LogError("Start or Target cell is null");
    return false;
}

// Returns true with an empty path when both positions resolve to the same cell, so callers must
// test the result and not the path's size.
bool ProceduralInfluenceGrid::FindPath(engine::Vector3 startPos, engine::Vector3 targetPos, std::vector<Cell*>& path) {
    path.clear();
    Cell *start = nullptr, *goal = nullptr;
    if (!FindEnds(startPos, targetPos, start, goal)) return false;
    if (Search(start, goal, false, path)) return true;
    engine::Debug::Log("No Path Found");
    return false;
}

std::optional<std::vector<Cell*>> ProceduralInfluenceGrid::FindPath(engine::Vector3 startPos,
                                                                    engine::Vector3 targetPos) {
    std::vector<Cell*> path;
    // No route gives nullopt, while start and goal in the same cell give an empty vector.
    if (!FindPath(startPos, targetPos, path)) return std::nullopt;
    return path;
}

// Collects the cells of both boxes without duplicates and leaves them marked with regionStamp_ for
// a restricted Search. Each call takes a new stamp and so cancels the region before it. It
// overwrites scratch_, so out must be another vector.
void ProceduralInfluenceGrid::GatherRegion(engine::Vector3 startPos, engine::Vector3 targetPos, int radius,
                                           std::vector<Cell*>& out) {
    out.clear();
    const uint32_t stamp = NextStamp(regionMarks_, regionStamp_);
    GetCellsByRadius(startPos, radius, scratch_);
    for (Cell* c : scratch_) {
        regionMarks_[size_t(c->gridIndex)] = stamp;
        out.push_back(c);
    }
    GetCellsByRadius(targetPos, radius, scratch_);
    for (Cell* c : scratch_)
        if (regionMarks_[size_t(c->gridIndex)] != stamp) {
            regionMarks_[size_t(c->gridIndex)] = stamp;
            out.push_back(c);
        }
}

std::vector<Cell*> ProceduralInfluenceGrid::GetCellsInRadiusAroundPoints(engine::Vector3 startPos,
                                                                         engine::Vector3 targetPos, int radius) {
    std::vector<Cell*> out;
    GatherRegion(startPos, targetPos, radius, out);
    return out;
}

// Limits the search to the cells around the two ends. The marks must be made just before Search,
// as any other GatherRegion call would replace them.
bool ProceduralInfluenceGrid::FindPathIntersect(engine::Vector3 startPos, engine::Vector3 targetPos,
                                                int searchRadius, std::vector<Cell*>& path) {
    path.clear();
    Cell *start = nullptr, *goal = nullptr;
    if (!FindEnds(startPos, targetPos, start, goal)) return false;
    GatherRegion(startPos, targetPos, searchRadius, region_);
    if (region_.empty()) {
        engine::Debug::Log("No shared cells found");
        return false;
    }
    // The start may lie outside the region but the cells entered later may not. If the two boxes
    // are not joined by links within the region, the result is false.
    return Search(start, goal, true, path);
}

std::optional<std::vector<Cell*>> ProceduralInfluenceGrid::FindPathIntersect(engine::Vector3 startPos,
                                                                             engine::Vector3 targetPos,
                                                                             int searchRadius) {
    std::vector<Cell*> path;
    if (!FindPathIntersect(startPos, targetPos, searchRadius, path)) return std::nullopt;
    return path;
}

// Picks at random among the cells that tie for the best influence in the box. With 3, 5, 5, 2 and
// highest set, the 3 is gathered first, the first 5 replaces it, the second 5 joins, and the 2 is
// ignored. With nothing gathered the result is the zero vector.
engine::Vector3 ProceduralInfluenceGrid::RandomExtremeCell(engine::Vector3 position, int radius, bool highest) {
    GetCellsByRadius(position, radius, scratch_);
    gathered_.clear();
    // The highest search starts at 0, so cells of negative influence are never picked by it, while
    // cells at exactly 0 are gathered until a greater value turns up.
    int32_t best = highest ? 0 : std::numeric_limits<int32_t>::max();
    for (Cell* c : scratch_) {
        const bool better = highest ? c->modifierValue > best : c->modifierValue < best;
        if (better) {
            best = c->modifierValue;
            gathered_.clear();
        }
        if (c->modifierValue == best) gathered_.push_back(c);
    }
    if (gathered_.empty()) return engine::Vector3::zero();
    const int pick = engine::Random::Global().Range(0, int(gathered_.size()));
    return gathered_[size_t(pick)]->position;
}

engine::Vector3 ProceduralInfluenceGrid::GetRandomCellWithLowestValueInRadius(engine::Vector3 position, int radius) {
    return RandomExtremeCell(position, radius, false);
}

engine::Vector3 ProceduralInfluenceGrid::GetRandomCellWithHighestValueInRadius(engine::Vector3 position, int radius) {
    return RandomExtremeCell(position, radius, true);
}

// Keeps the cells that lie on the side of position facing away from targetPosition and orders them
// by weighted distance and influence. The method is const, yet it rewrites gCost, hCost and
// HeapIndex in the cells. The returned heap must be used before another search or heap takes the
// same cells.
HeapSort<Cell> ProceduralInfluenceGrid::SortCellsByDistance(engine::Vector3 position, engine::Vector3 targetPosition,
                                                            std::span<Cell* const> cells, float yWeight,
                                                            float distanceWeight) const {
    HeapSort<Cell> heap(int(cells.size()));
    if (!IsFinite(position) || !IsFinite(targetPosition)) return heap;
    const engine::Vector3 away = (position - targetPosition).normalized();
    for (Cell* cell : cells) {
        if (!cell) continue;
        const engine::Vector3 toCell = (cell->position - position).normalized();
        // A negative dot product means the cell lies toward the target; cells exactly sideways
        // give 0 and stay.
        if (engine::Vector3::Dot(away, toCell) < 0) continue;
        const double dx = double(cell->position.x) - position.x, dz = double(cell->position.z) - position.z;
        const double horizontal = std::sqrt(dx * dx + dz * dz);
        // With a horizontal distance of 5, a height difference of 2, yWeight 3 and distanceWeight
        // 2 the cost is (5 + 2 * 3) * 2 = 22.
        cell->gCost = TruncatedInt32((horizontal + std::fabs(double(position.y) - cell->position.y) * yWeight) *
                                distanceWeight);
        cell->hCost = cell->modifierValue;
        heap.Add(cell);
    }
    return heap;
}

// Floods breadth-first along the links from cellA. Links are followed in their stored direction,
// and a cell counts as connected to itself.
bool ProceduralInfluenceGrid::AreCellsConnected(Cell* cellA, Cell* cellB) {
    if (!cellA || !cellB) return false;
    std::deque<Cell*> queue{cellA};
    std::unordered_set<Cell*> visited{cellA};
    while (!queue.empty()) {
        Cell* current = queue.front();
        queue.pop_front();
        if (current == cellB) return true;
        for (Cell* n : current->neighbors)
            if (visited.insert(n).second) queue.push_back(n);
    }
    return false;
}

// Returns both boxes merged without duplicates as soon as one cell of the first reaches one of the
// second, and nothing if no pair does. An unconnected pair costs a flood of all that ca can reach,
// so large radii are expensive here.
std::vector<Cell*> ProceduralInfluenceGrid::GetCellsInRadiusIntersect(engine::Vector3 startPos,
                                                                      engine::Vector3 targetPos, int radius) const {
    const std::vector<Cell*> a = GetCellsByRadius(startPos, radius);
    const std::vector<Cell*> b = GetCellsByRadius(targetPos, radius);
    for (Cell* ca : a)
        for (Cell* cb : b)
            if (AreCellsConnected(ca, cb)) {
                std::vector<Cell*> joined = a;
                std::unordered_set<Cell*> seen(a.begin(), a.end());
                for (Cell* c : b)
                    if (seen.insert(c).second) joined.push_back(c);
                return joined;
            }
    return {};
}

HeapSort<Cell> ProceduralInfluenceGrid::GetCellsByRadiusHeap(engine::Vector3 worldPosition, int radius) const {
    const Box b = RadiusBox(worldPosition, radius);
    if (b.empty()) return HeapSort<Cell>(0);
    // The box volume is an upper bound on the cells in it, so Add never runs out of room; a box of
    // 3 x 2 x 3 reserves 18 slots.
    HeapSort<Cell> heap((b.x1 - b.x0 + 1) * (b.y1 - b.y0 + 1) * (b.z1 - b.z0 + 1));
    for (int x = b.x0; x <= b.x1; ++x)
        for (int y = b.y0; y <= b.y1; ++y)
            for (int z = b.z0; z <= b.z1; ++z)
                if (Cell* c = grid_[PlaceOf(x, y, z)]) heap.Add(c);
    return heap;
}

Cell* ProceduralInfluenceGrid::GetCellWithLowestModifierValue(engine::Vector3 position, int radius) const {
    // The heap is a temporary, but the cell belongs to the grid and outlives it. An empty box
    // gives null.
    return GetCellsByRadiusHeap(position, radius).Peek();
}

// Orders by distance from requestingPosition through separate entries, so the cells' own cost
// fields and HeapIndex are left alone. The distance is cut to a whole number: 4.9 and 4.1 both
// become 4.
KeyedCellHeap ProceduralInfluenceGrid::GetCellsByRadiusHeap(engine::Vector3 worldPosition,
                                                            engine::Vector3 requestingPosition, int radius) const {
    KeyedCellHeap result;
    const Box b = RadiusBox(worldPosition, radius);
    if (b.empty() || !IsFinite(requestingPosition)) return result;
    for (int x = b.x0; x <= b.x1; ++x)
        for (int y = b.y0; y <= b.y1; ++y)
            for (int z = b.z0; z <= b.z1; ++z)
                if (Cell* c = grid_[PlaceOf(x, y, z)])
                    result.entries.push_back(
                        {c, TruncatedInt32(engine::Vector3::Distance(c->position, requestingPosition)), 0});
    // The distance orders by the entry's own key; the cell's influence stays as it was.
    result.heap.Reset(int(result.entries.size()));
    // Addresses are taken after the last push_back, because growth would move the entries and
    // leave the heap with dangling pointers. The entries must not grow afterwards either.
    for (KeyedCell& entry : result.entries) result.heap.Add(&entry);
    return result;
}

void ProceduralInfluenceGrid::DrawPath(const std::vector<Cell*>* path) {
#ifdef QM_DEVELOPER_BUILD
    if (!path || path->size() < 2) return;
    const auto* sink = engine::FindService<GizmosUtils::LineSinkService>();
    if (!sink || !*sink) return;
    // A null cell drops the segments on both sides of it.
    for (size_t i = 1; i < path->size(); ++i)
        if ((*path)[i - 1] && (*path)[i]) (*sink)((*path)[i - 1]->position, (*path)[i]->position);
#else
    (void)path;
#endif
}

}  // namespace quelmark::ai
