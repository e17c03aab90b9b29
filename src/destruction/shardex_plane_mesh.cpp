// The plane mesh: bounds clamp, bound caches, the dynamic sliver threshold, the eight-cell
// neighbour lookup, the destroyed set with sisters and its edge shards, and its two routines.
#include "destruction/shardex_plane_mesh.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "destruction/shardex_manager.hpp"
#include "destruction/shardex_shader_outline.hpp"
#include "engine/application.hpp"
#include "engine/log.hpp"
#include "engine/physics.hpp"
#include "engine/render_data.hpp"

namespace quelmark::destruction {

ShardexPlaneMesh::ShardexPlaneMesh() {
    sisterPastOneFace_ = true;
}

void ShardexPlaneMesh::Start() {
    ShardexCustomMesh::Start();
    if (!shardexShaderOutline) shardexShaderOutline = GetComponent<ShardexShaderOutline>();
    RefreshBoundCaches();
}

void ShardexPlaneMesh::OnValidate() {
    if (!shardexShaderOutline) shardexShaderOutline = GetComponent<ShardexShaderOutline>();
    if (engine::Application::isPlaying()) RefreshBoundCaches();
}

void ShardexPlaneMesh::ObjectInstantiated(const NetworkHashtable& instantiationData) {
    // The base binding only: the custom mesh's own instantiation would generate and apply shards.
    ShardexObject::ObjectInstantiated(instantiationData);  // NOLINT(bugprone-parent-virtual-call)
    ReadSizes(instantiationData, minBoundScale());
}

// ---------------------------------------------------------------- measures

float ShardexPlaneMesh::GetScaleAwareEpsilon() const {
    // Below one unit the base value is the floor: a 4 x 2 surface gets 4 times BASE_EPSILON, a 0.5
    // x 0.5 one still gets BASE_EPSILON itself.
    const float m = std::max(boundScaleX, boundScaleY);
    return std::max(m * BASE_EPSILON, BASE_EPSILON);
}

engine::Vector3 ShardexPlaneMesh::ClampVertexToExternalBounds(engine::Vector3 p) const {
    const float e = GetScaleAwareEpsilon();
    // The surface is centred on its local origin, so the limits are half extents less the inset: a
    // width of 4 keeps x within 2 - e on either side. z is left alone.
    const float hx = boundScaleX / 2 - e, hy = boundScaleY / 2 - e;
    if (p.x < -hx)
        p.x = -hx;
    else if (p.x > hx)
        p.x = hx;
    if (p.y < -hy)
        p.y = -hy;
    else if (p.y > hy)
        p.y = hy;
    return p;
}

void ShardexPlaneMesh::RefreshBoundCaches() {
    // W points in a row have W - 1 gaps, so 5 points over 4 units lie 1 apart. Both scales must
    // therefore be at least 2.
    _xBoundRangeCache = float(double(boundScaleX) / double(internalScaleX - 1));
    _yBoundRangeCache = float(double(boundScaleY) / double(internalScaleY - 1));
}

// Averages over triangles, so an edge shared by two of them counts twice. One 3-4-5 triangle gives
// 12 / 3 = 4. It reads the output arrays, which CleanMeshCache empties; the 0 returned then sends
// GetTriangleAreaEpsilon to its fallback.
float ShardexPlaneMesh::ComputeAverageEdgeLength() const {
    if (triangles.size() < 3 || vertexs.empty()) return 0;
    const size_t n = vertexs.size();
    double sum = 0;
    int edges = 0;
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const int a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        // A triangle with an index outside the vertex array is left out of both the sum and the
        // count.
        if (a < 0 || b < 0 || c < 0 || size_t(a) >= n || size_t(b) >= n || size_t(c) >= n) continue;
        const engine::Vector3 A = vertexs[size_t(a)], B = vertexs[size_t(b)], C = vertexs[size_t(c)];
        sum += double((B - A).magnitude()) + double((C - B).magnitude()) + double((A - C).magnitude());
        edges += 3;
    }
    return edges == 0 ? 0.0f : float(sum / edges);
}

float ShardexPlaneMesh::GetTriangleAreaEpsilon() const {
    const float a = ComputeAverageEdgeLength();
    // The length is squared because the threshold is an area: an average edge of 0.5 gives 0.25
    // times the scale factor, never less than BASE_EPSILON. Without a usable average, the larger
    // bound stands in for the edge and no floor applies.
    if (a > 0) return std::max(a * a * AREA_EPSILON_SCALE_FACTOR, BASE_EPSILON);
    const float m = std::max(boundScaleX, boundScaleY);
    return m * m * AREA_EPSILON_SCALE_FACTOR;
}

// ---------------------------------------------------------------- routines

engine::Routine ShardexPlaneMesh::GenerationRoutine(bool /*withCompletion*/) {
    engine::Debug::Log(fmt::format("[MeshGen] GenerateThisWall started - Scale: {0}x{1}, Bounds: {2}x{3}x{4}",
                                   internalScaleX, internalScaleY, boundScaleX, boundScaleY, boundScaleZ));
    ClearAllCache();
    co_await engine::NextFrame{};
    // Points come first: neighbours are found among them, and GenericMethods returns at once while
    // cachedShards is empty.
    GenerateShardPoints();
    engine::Debug::Log(fmt::format("[MeshGen] Generated {0} shards", cachedShards.size()));
    GetNeighbors();
    GenericMethods();
    engine::Debug::Log(fmt::format("[MeshGen] GenerateThisWall completed - Verts: {0}, Tris: {1}", vertexs.size(),
                                   triangles.size()));
}

// Keeps the grid and base geometry, so the GenericMethods call a frame later normally only
// rebuilds the topology from the current isDestroyed flags.
engine::Routine ShardexPlaneMesh::RebuildRoutine() {
    CleanMeshCache();
    co_await engine::NextFrame{};
    GenericMethods();
}

// ---------------------------------------------------------------- build

void ShardexPlaneMesh::GenerateShardPoints() {
    // The grid steps always follow the bounds and scales the grid is laid with.
    RefreshBoundCaches();
    ShardexCustomMesh::GenerateShardPoints();
}

void ShardexPlaneMesh::CleanMeshCache() {
    vertexs.clear();
    triangles.clear();
    tangents.clear();
    normals.clear();
    uvs.clear();
}

// Does the work of RebuildRoutine in one call, without waiting a frame.
void ShardexPlaneMesh::GenerateWallEditor() {
    CleanMeshCache();
    GenericMethods();
}

void ShardexPlaneMesh::GenericMethods() {
    if (cachedShards.empty()) return;  // no grid laid: nothing to build
    // The mesh is made once and reused by later builds; the filter receives it only at that
    // moment.
    if (!meshRef) {
        if (!meshFilter) meshFilter = GetComponent<engine::MeshFilter>();
        meshRef = std::make_shared<engine::Mesh>();
        meshRef->name = fmt::format("DestructiblePlane_{0}x{1}", internalScaleX, internalScaleY);
        // 16-bit indices reach 65,536 vertices at most, and a two-faced 200 x 200 grid already has
        // 80,000 shards.
        meshRef->SetIndexFormat(engine::IndexFormat::UInt32);
        if (engine::MeshFilter* filter = meshFilter.get()) filter->sharedMesh = meshRef;
    }
    if (_baseVertices.empty()) InitializeBaseGeometry();
    RebuildTopology();
}

void ShardexPlaneMesh::InitializeBaseGeometry() {
    ShardexManager::ReleaseNuggets(this);
    // No real count is negative, so -1 differs from whatever the next rebuild finds.
    _lastDestroyedCount = -1;
    _workingVertices.clear();  // the base build reads the output arrays
    ShardexCustomMesh::InitializeBaseGeometry();
    _inDestroyedSet.assign(cachedShards.size(), 0);
}

void ShardexPlaneMesh::BuildShardNeighborLookup() {
    const int N = shardCount(), W = internalScaleX, H = internalScaleY, face = W * H;
    _shardNeighbors.assign(size_t(N), {});
    for (int i = 0; i < N; ++i) {
        // A back-face shard looks within its own face, as a front one does.
        const int base = i >= face ? face : 0, l = i - base;
        // With W = 4 and H = 3, shard 17 is on the back face (base 12), local 5, so row 1, column
        // 1. Its neighbours are 12, 13, 14, 16, 18, 20, 21 and 22.
        const int r = l / W, c = l % W;
        std::vector<int>& list = _shardNeighbors[size_t(i)];
        for (int dr = -1; dr <= 1; ++dr)
            for (int dc = -1; dc <= 1; ++dc) {
                if (dr == 0 && dc == 0) continue;
                // Rows and columns are tested separately because an index test alone would wrap:
                // with W = 4, shard 3 plus 1 is shard 4, at the far end of the next row. A corner
                // keeps 3 neighbours, a border point 5 and an inner one 8 when both sides have at
                // least 3 points.
                if (r + dr < 0 || r + dr >= H || c + dc < 0 || c + dc >= W) continue;
                const int n = i + dr * W + dc;
                if (n >= 0 && n < N) list.push_back(n);
            }
    }
}

void ShardexPlaneMesh::RebuildTopology() {
    if (_baseVertices.empty()) InitializeBaseGeometry();
    const int N = shardCount();
    _destroyedShardSet.clear();
    _edgeShardIndices.clear();
    _inDestroyedSet.assign(size_t(N), 0);
    // The flags make each shard enter the list once, even when both sisters are marked destroyed,
    // and the range test drops a sister index that lies outside the grid.
    const auto add = [this, N](int i) {
        if (i < 0 || i >= N || _inDestroyedSet[size_t(i)]) return;
        _inDestroyedSet[size_t(i)] = 1;
        _destroyedShardSet.push_back(i);
    };
    for (int i = 0; i < N; ++i) {
        if (!cachedShards[size_t(i)].isDestroyed) continue;
        add(i);
        add(cachedShards[size_t(i)].sisterIndex);
    }
    // Sisters are counted too: if only shard 5 is marked and its sister is 17, the count is 2.
    _lastDestroyedCount = int(_destroyedShardSet.size());
    if (!_destroyedShardSet.empty()) {
        // The lookup depends on the grid alone, so it is kept between rebuilds and made again only
        // when its size no longer fits the shard count.
        if (_shardNeighbors.size() != size_t(N)) BuildShardNeighborLookup();
        for (int i : _destroyedShardSet) {
            const std::vector<int>& around = _shardNeighbors[size_t(i)];
            // A destroyed shard is on the edge when at least one neighbour still stands. A 3 x 3
            // hole inside a larger grid yields its outer eight and leaves out the centre.
            if (std::any_of(around.begin(), around.end(), [this](int n) { return !_inDestroyedSet[size_t(n)]; }))
                _edgeShardIndices.push_back(i);
        }
    }
    // Runs after the lists are filled, so the base rebuild sees this pass's destroyed and edge
    // shards.
    ShardexCustomMesh::RebuildTopology();
    if (showAllLists) {
        vertexs = _workingVertices;
        uvs = _workingUVs;
        normals = _workingNormals;
        tangents = _workingTangents;
    }
}

void ShardexPlaneMesh::AppendRimWallsForMainPlane() {
    const auto started = std::chrono::steady_clock::now();
    const size_t before = _workingVertices.size();
    ShardexCustomMesh::AppendRimWallsForMainPlane();
    if (_workingVertices.size() == before) return;  // no boundary edge
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    engine::Debug::Log(fmt::format("[MeshGen] Rim Append: {0:.2f}ms. Verts: {1} -> {2}. Triangles: {3}", ms, before,
                                   _workingVertices.size(), triangles.size()));
}

void ShardexPlaneMesh::UpdateMesh() {
    if (!meshRef) return;  // the plane mesh uploads only into the mesh its build made
    ShardexCustomMesh::UpdateMesh();
}

void ShardexPlaneMesh::WallDamagedShader() {
    // Looked up here as well, so damage published before Start still finds the outline; a surface
    // without one publishes nothing.
    if (!shardexShaderOutline) shardexShaderOutline = GetComponent<ShardexShaderOutline>();
    ShardexShaderOutline* outline = shardexShaderOutline.get();
    if (outline) PublishDamageRim(*outline);
}

// ---------------------------------------------------------------- queries

bool ShardexPlaneMesh::IsShardDestroyed(int index) const {
    // Answers from the set of the last rebuild, sisters included, not from the isDestroyed flags.
    // A shard marked since then still reads as standing until RebuildTopology runs.
    return index >= 0 && size_t(index) < _inDestroyedSet.size() && _inDestroyedSet[size_t(index)] != 0;
}

// Returns a copy, empty for an index out of range or while no lookup has been built.
std::vector<int> ShardexPlaneMesh::GetNeighbors(int shardIndex) const {
    if (shardIndex < 0 || size_t(shardIndex) >= _shardNeighbors.size()) return {};
    return _shardNeighbors[size_t(shardIndex)];
}

}  // namespace quelmark::destruction
