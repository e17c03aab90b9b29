// The custom mesh's settings, instantiation and base geometry: the jittered grid, the base
// vertices, texture coordinates, normals and tangents every rebuild starts from.
#include "destruction/shardex_custom_mesh.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/log.hpp"
#include "engine/physics.hpp"
#include "engine/random.hpp"
#include "engine/render_data.hpp"
#include "engine/transform.hpp"
#include "net/wire/records.hpp"

namespace quelmark::destruction {

namespace {

constexpr float kMaxBound = 50.0f;
// Two is the least that gives separate first and last columns and rows, which are the ones snapped
// to the border.
constexpr int kMinPoints = 2, kMaxPoints = 100;

std::string MeshName(int w, int h) {
    return fmt::format("DestructibleCustom_{0}x{1}", w, h);
}

std::shared_ptr<engine::Mesh> NewSurfaceMesh(int w, int h) {
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->name = MeshName(w, h);
    // Each shard owns four vertices. The largest grid, 100 by 100 on two faces, needs 80,000, more
    // than 16-bit indexes can address.
    mesh->SetIndexFormat(engine::IndexFormat::UInt32);
    return mesh;
}

// Normalising a vector of length 0.00001 or less gives the zero vector.
engine::Vector3 Normalised(engine::Vector3 v) {
    const float m = v.magnitude();
    return m > 0.00001f ? v * (1.0f / m) : engine::Vector3{};
}

}  // namespace

ShardexCustomMesh::ShardexCustomMesh() = default;
ShardexCustomMesh::~ShardexCustomMesh() = default;

void ShardexCustomMesh::Awake() {
    ShardexObject::Awake();
    LoadAuthoredMaterials();
}

// Fills only empty slots: a renderer that already has materials keeps them, and so does a rim
// material already set. That makes it harmless to run from both Awake and Start.
void ShardexCustomMesh::LoadAuthoredMaterials() {
    if (!surfaceMaterial.empty())
        if (auto* renderer = GetComponent<engine::MeshRenderer>();
            renderer && renderer->sharedMaterials.empty())
            if (auto material = engine::LoadAssetNow<engine::Material>(surfaceMaterial.address))
                renderer->sharedMaterials = {material};
    if (!rimMaterial && !rimMaterialAsset.empty())
        rimMaterial = engine::LoadAssetNow<engine::Material>(rimMaterialAsset.address);
}

void ShardexCustomMesh::Start() {
    LoadAuthoredMaterials();
    if (!meshFilter) meshFilter = GetComponent<engine::MeshFilter>();
}

// The pointers lead into cachedShards itself, so writing through them changes the surface despite
// the const method. They go stale as soon as the grid is cleared or generated again.
std::vector<Shard*> ShardexCustomMesh::cachedBaseShards() const {
    std::vector<Shard*> out;
    out.reserve(cachedShards.size());
    for (const ShardType& s : cachedShards) out.push_back(const_cast<ShardType*>(&s));
    return out;
}

// The same pointers as cachedBaseShards, written into the caller's vector so that its storage can
// be reused.
void ShardexCustomMesh::FillBaseShards(std::vector<Shard*>& out) const {
    out.clear();
    for (const ShardType& s : cachedShards) out.push_back(const_cast<ShardType*>(&s));
}

void ShardexCustomMesh::ApplyReceivedIndexes(const std::vector<int32_t>& indexes) {
    if (cachedShards.empty()) return;  // the grid is still to come: its completion applies the list
    bool changed = false, outside = false;
    for (int32_t index : indexes) {
        if (index < 0 || size_t(index) >= cachedShards.size()) {
            outside = true;
            continue;
        }
        ShardType& s = cachedShards[size_t(index)];
        // Only a shard that was still intact asks for a rebuild, so receiving the same list again
        // costs no mesh work. If shard 2 is already broken, the list {2, 9} on a grid of 8 logs
        // one warning and refreshes nothing.
        if (!s.isDestroyed) changed = true;
        s.isDestroyed = true;
        s.health = 0;
    }
    if (outside) engine::Debug::LogWarning("Index out of bounds!");
    if (changed) RefreshMesh();
}

engine::MeshCollider* ShardexCustomMesh::meshCollider() const {
    return _meshCollider.get();
}

// ---------------------------------------------------------------- instantiation

bool ShardexCustomMesh::ReadSizes(const NetworkHashtable& data, float minBound) {
    const auto fail = [&](const char* key, const std::string& why) {
        engine::Debug::LogError(fmt::format("The destructible surface {0} cannot be built: \"{1}\" {2}",
                                            gameObject().GetName(), key, why));
        return false;
    };
    // Values are collected in locals and stored only after all four have passed, so refused data
    // leaves the previous sizes untouched.
    float bx = 0, by = 0;
    int32_t ix = 0, iy = 0;
    for (auto [key, out] : {std::pair{"boundScaleX", &bx}, std::pair{"boundScaleY", &by}}) {
        if (!data.HasKey(key)) return fail(key, "is missing from its instantiation data");
        if (!data.TryGetValue(key, *out)) return fail(key, "is not a float");
        // Written as a negated range test so that NaN, which fails every comparison, is refused
        // too.
        if (!(*out >= minBound && *out <= kMaxBound))
            return fail(key, fmt::format("is {0}, outside {1} to {2}", *out, minBound, kMaxBound));
    }
    for (auto [key, out] : {std::pair{"internalScaleX", &ix}, std::pair{"internalScaleY", &iy}}) {
        if (!data.HasKey(key)) return fail(key, "is missing from its instantiation data");
        if (!data.TryGetValue(key, *out)) return fail(key, "is not an integer");
        if (*out < kMinPoints || *out > kMaxPoints)
            return fail(key, fmt::format("is {0}, outside {1} to {2}", *out, kMinPoints, kMaxPoints));
    }
    boundScaleX = bx;
    boundScaleY = by;
    internalScaleX = ix;
    internalScaleY = iy;
    return true;
}

void ShardexCustomMesh::ObjectInstantiated(const NetworkHashtable& instantiationData) {
    ShardexObject::ObjectInstantiated(instantiationData);
    if (!ReadSizes(instantiationData)) return;
    // The expected count covers both faces: a 10 by 8 grid has 160 shards. On a mismatch nothing
    // is generated.
    if (!ShardCountMatches(instantiationData, 2 * internalScaleX * internalScaleY)) return;
    // CreateShardNodes halves this offset, so the faces lie at +0.025 and -0.025 in local z, 0.05
    // apart.
    boundScaleZ = 0.05f;
    detachIslands = true;
    GenerateThisWallCoroutine(true);
}

// Builds the grid intact: without completion the synchronised indexes are not applied and the
// outline is not reset.
void ShardexCustomMesh::InitializeMesh() {
    GenerateThisWallCoroutine(false);
}

void ShardexCustomMesh::GenerateThisWallCoroutine(bool withCompletion) {
    if (!gameObject().activeInHierarchy()) return;
    // Two routines at once would clear and fill the same caches, so a new request replaces the one
    // under way.
    if (generateThisWallCoroutine_.running()) StopRoutine(generateThisWallCoroutine_);
    generateThisWallCoroutine_ = StartRoutine(GenerationRoutine(withCompletion));
}

// The caches are emptied before the wait, so the surface has no shards until the frame ends. The
// steps after it depend on their order: neighbours are worked out from the grid's indexes, and the
// base geometry copies those neighbours into its lookup.
engine::Routine ShardexCustomMesh::GenerationRoutine(bool withCompletion) {
    ClearAllCache();
    co_await engine::WaitEndOfFrame{};
    GenerateShardPoints();
    GetNeighbors();
    GenericMethods();
    if (withCompletion) ApplySynchronisedShards();
    generateThisWallCoroutine_ = engine::RoutineHandle();
}

void ShardexCustomMesh::ApplySynchronisedShards() {
    // Without an indexer the list is treated as empty, and only the outline is reset.
    const std::vector<int32_t> indexes = shardIndexer ? shardIndexer->GetIndexes() : std::vector<int32_t>{};
    if (!indexes.empty()) {
        const std::vector<Shard*> shards = cachedBaseShards();
        for (int32_t index : indexes) {
            // An index that does not fit this grid is logged and passed over; the rest of the list
            // still applies.
            if (index >= 0 && size_t(index) < shards.size()) {
                shards[size_t(index)]->isDestroyed = true;
                shards[size_t(index)]->health = 0;
            } else {
                engine::Debug::LogWarning(
                    fmt::format("Shard index {0} is bigger than length of shards {1}", index, shards.size()));
            }
        }
        // What broke before this client joined fell long ago: its islands simply die here.
        SyncSisterDestruction();
        RemoveFloatingIslands(bridgeFacesForIslands);
        RefreshMeshCoroutine();
    }
    ResetShaderOutline();
}

// ---------------------------------------------------------------- caches

void ShardexCustomMesh::ClearAllCache() {
    // Goes up whenever the shard storage is dropped or replaced, here and in GenerateShardPoints,
    // so a remembered number shows whether shard pointers still belong to the current grid.
    ++shardGeneration;
    cachedShards.clear();
    cachedRegions.clear();
    _baseVertices.clear();
    _baseUVs.clear();
    _baseNormals.clear();
    _baseTangents.clear();
    CleanMeshCache();
}

// Drops the built and working geometry but keeps the shards and the base arrays, so the mesh can
// be derived again without a new grid.
void ShardexCustomMesh::CleanMeshCache() {
    vertexs.clear();
    uvs.clear();
    tangents.clear();
    normals.clear();
    triangles.clear();
    _workingVertices.clear();
    _workingUVs.clear();
    _workingNormals.clear();
    _workingTangents.clear();
    _activeEdgesFront.Clear();
    // No real count is -1, so neither value can match a mesh built afterwards.
    _lastVertexCount = -1;
    _lastDestroyedCount = -1;
}

// ---------------------------------------------------------------- the grid

void ShardexCustomMesh::GenerateShardPoints() {
    const int W = internalScaleX, H = internalScaleY;
    scaleXPlusOne = W + 1;
    scaleYPlusOne = H + 1;
    scaleXMinusOne = W - 1;
    scaleYMinusOne = H - 1;
    halfBoundScaleX = boundScaleX / 2;
    halfBoundScaleY = boundScaleY / 2;
    // W points have W - 1 gaps between them: a width of 4 with 5 points gives a step of 1. The
    // lower limit of 1 prevents a division by zero for a single column.
    boundDivInerScalesX = boundScaleX / float(std::max(W - 1, 1));
    boundDivInerScalesY = boundScaleY / float(std::max(H - 1, 1));
    // The pose is read once for the whole grid, so all world positions computed below belong to
    // the same placement.
    _eulerAngle = transform().rotation();
    _currentPosition = transform().position();
    const int faces = generateBackFace ? 2 : 1;
    ++shardGeneration;
    // Replaces every shard with a default one, which also discards all earlier damage and
    // invalidates pointers into the old grid.
    cachedShards.assign(size_t(faces) * size_t(W) * size_t(H), ShardType{});
    int index = 0;
    for (int f = 0; f < faces; ++f) {
        const float zOffset = f == 0 ? boundScaleZ : -boundScaleZ;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                ShardType& shard = cachedShards[size_t(index)];
                shard.positionIndex = index;
                shard.zSide = f;
                // The sister is the shard at the same column and row on the other face: on a 4 by
                // 3 grid, 5 and 17 point to each other. With a single face it is -1, unless
                // sisterPastOneFace_ is set. The index then lies past the end of the list, so
                // readers must check its range.
                shard.sisterIndex = !generateBackFace && !sisterPastOneFace_ ? -1
                                    : f == 0                                  ? index + W * H
                                                                              : index - W * H;
                CreateShardNodes(shard, x, y, zOffset);
                ++index;
            }
            // The next row is placed one step above this one. The second face needs no reset,
            // because its first row snaps to the lower border again.
            _yPrevious = _yOffset;
        }
    }
}

// Places one shard relative to the one before it, so shards must be created in row order, left to
// right. With a half width of 2 and a step of 1, five columns land at -2, -1, 0, 1 and 2; the
// first and last are snapped, which keeps accumulated rounding off the border.
void ShardexCustomMesh::CreateShardNodes(ShardType& shard, int x, int y, float zOffset) {
    const int W = internalScaleX, H = internalScaleY;
    const float cx = GridStepX(), cy = GridStepY(), s = edgeRandomizationScale;
    // Zero stands for "not on a border" here and in the tests below.
    xSnapEdges = x == 0 ? -halfBoundScaleX : x == W - 1 ? halfBoundScaleX : 0.0f;
    ySnapEdges = y == 0 ? -halfBoundScaleY : y == H - 1 ? halfBoundScaleY : 0.0f;
    xOffPrevious = _xPrevious + cx;
    yOffPrevious = _yPrevious + cy;
    xOffset = xSnapEdges != 0 ? xSnapEdges : xOffPrevious;
    yOffset = ySnapEdges != 0 ? ySnapEdges : yOffPrevious;
    _yOffset = yOffset;
    shard.isDestroyed = false;
    shard.shardLocalPosition = {xOffset, yOffset, zOffset / 2};
    shard.isCorner = xSnapEdges != 0 && ySnapEdges != 0;
    shard.isEdge = xSnapEdges != 0 || ySnapEdges != 0;
    shard.shardWorldPosition = _eulerAngle * shard.shardLocalPosition + _currentPosition;
    const engine::Vector3 p = shard.shardLocalPosition;
    // Two draws per shard, always in this order. An added, removed or swapped draw would change
    // the shape of the shards that follow for the same random state.
    engine::Random& random = engine::Random::Global();
    const float r1 = random.Range(0.21f * cx * s, cx * s);
    const float r2 = random.Range(0.2f * cy * s, cy * s);
    // The drawn length is halved, so at scale 1 the node sits between 0.105 and 0.5 of a step from
    // the shard's point.
    shard.xEdgePosition = ClampToBounds(p + engine::Vector3{r1 / 2, 0, 0});
    shard.yEdgePosition = ClampToBounds(p + engine::Vector3{0, r2 / 2, 0});
    engine::Vector3 inner = (shard.xEdgePosition + shard.yEdgePosition) * 0.5f;
    // Keeps the inner node a tenth of a step away from the outermost of the three points. With a
    // step of 1 and r1 = 0.8 the limits are p.x + 0.1 and p.x + 0.3, and the midpoint p.x + 0.2
    // stays. With r1 = 0.3 the midpoint p.x + 0.075 is raised to p.x + 0.1; the lower limit is
    // tested first and wins where the two cross.
    const float minX = std::min({p.x, shard.xEdgePosition.x, shard.yEdgePosition.x}) + 0.1f * cx;
    const float maxX = std::max({p.x, shard.xEdgePosition.x, shard.yEdgePosition.x}) - 0.1f * cx;
    if (inner.x < minX)
        inner.x = minX;
    else if (inner.x > maxX)
        inner.x = maxX;
    const float minY = std::min({p.y, shard.xEdgePosition.y, shard.yEdgePosition.y}) + 0.1f * cy;
    const float maxY = std::max({p.y, shard.xEdgePosition.y, shard.yEdgePosition.y}) - 0.1f * cy;
    if (inner.y < minY)
        inner.y = minY;
    else if (inner.y > maxY)
        inner.y = maxY;
    inner.z = p.z;
    shard.yxEdgePosition = ClampToBounds(inner);
    // The world position and the walk keep the unclamped point.
    shard.shardLocalPosition = ClampToBounds(p);
    _xPrevious = xOffset;
}

// Column and row come from the index within the face, while the neighbours are full indexes. On a
// 4 by 3 grid shard 17 is 5 within its face, column 1 and row 1, with 16 left, 18 right, 13 below
// and 21 above.
void ShardexCustomMesh::GetNeighbors() {
    const int W = internalScaleX, H = internalScaleY, N = shardCount();
    const int face = W * H;
    for (ShardType& s : cachedShards) {
        const int p = s.positionIndex;
        const int l = p >= face ? p - face : p;
        const int x = l % W, y = l / W;
        const auto inRange = [N](int i) { return i >= 0 && i < N ? i : -1; };
        // A missing neighbour is -1; no step leaves its face or wraps to the next row.
        s.neighborShardsLeft = x > 0 ? inRange(p - 1) : -1;
        s.neighborShardsRight = x < W - 1 ? inRange(p + 1) : -1;
        s.neighborShardsDown = y > 0 ? inRange(p - W) : -1;
        s.neighborShardsUp = y < H - 1 ? inRange(p + W) : -1;
    }
}

// Condenses the four neighbour fields into a list without the -1 entries, so a corner shard has
// two. It must run after GetNeighbors and again for each new grid.
void ShardexCustomMesh::BuildShardNeighborLookup() {
    const int N = shardCount();
    _shardNeighbors.assign(size_t(N), {});
    for (int i = 0; i < N; ++i) {
        const ShardType& s = cachedShards[size_t(i)];
        auto& list = _shardNeighbors[size_t(i)];
        for (int n : {s.neighborShardsLeft, s.neighborShardsRight, s.neighborShardsUp, s.neighborShardsDown})
            if (n >= 0 && n < N) list.push_back(n);
    }
}

// ---------------------------------------------------------------- base geometry

void ShardexCustomMesh::GenericMethods() {
    // The mesh object is created once and stays shared with the filter; later generations refill
    // it instead of assigning another.
    if (!meshRef) {
        engine::MeshFilter* filter = meshFilter.get();
        if (!filter) filter = GetComponent<engine::MeshFilter>();
        if (!filter) filter = gameObject().AddComponent<engine::MeshFilter>();
        meshFilter = filter;
        meshRef = NewSurfaceMesh(internalScaleX, internalScaleY);
        filter->sharedMesh = meshRef;
    }
    if (!_meshCollider) _meshCollider = GetComponent<engine::MeshCollider>();
    // ClearAllCache empties the base vertices, so a new grid gets new base geometry. Otherwise the
    // base is kept and only the topology is rebuilt.
    if (_baseVertices.empty()) InitializeBaseGeometry();
    RebuildTopology();
}

// The order matters: tangents are summed over the triangles from the texture coordinates and
// normals, so slivers must be gone, the winding settled and both arrays filled before
// GenerateTangents runs.
void ShardexCustomMesh::InitializeBaseGeometry() {
    GenerateMesh();
    CullSliverTriangles();
    if (validateWindingOrder) ValidateAndFixWindingOrder();
    GenerateUV();
    GenerateNormals();
    GenerateTangents();
    const size_t n = vertexs.size();
    _baseVertices = vertexs;
    // An array of the wrong length is replaced by zeros, so the four base arrays can always be
    // read with the same vertex index.
    _baseUVs = uvs.size() == n ? uvs : std::vector<engine::Vector2>(n);
    _baseNormals = normals.size() == n ? normals : std::vector<engine::Vector3>(n);
    _baseTangents = tangents.size() == n ? tangents : std::vector<engine::Vector4>(n);
    _destroyedShardSet.clear();
    _edgeShardIndices.clear();
    BuildShardNeighborLookup();
}

void ShardexCustomMesh::GenerateMesh() {
    // The surface keeps its one mesh and refills it (same name, 32-bit indexes).
    if (!meshRef) meshRef = NewSurfaceMesh(internalScaleX, internalScaleY);
    const int N = shardCount();
    triangles.clear();
    vertexs.assign(size_t(4) * size_t(N), engine::Vector3{});
    tangents.assign(size_t(4) * size_t(N), engine::Vector4{});
    uvs.assign(size_t(4) * size_t(N), engine::Vector2{});
    for (int i = 0; i < N; ++i) {
        ShardType& s = cachedShards[size_t(i)];
        vertexs[size_t(i)] = s.shardLocalPosition;
        // The shards' own points fill the first N vertices, followed by three nodes per shard.
        // With N = 24, shard 5 has its point at 5 and its nodes at 39, 40 and 41, out of 96
        // vertices.
        const int e = N + 3 * i;
        vertexs[size_t(e)] = s.xEdgePosition;
        vertexs[size_t(e) + 1] = s.yEdgePosition;
        vertexs[size_t(e) + 2] = s.yxEdgePosition;
        s.xEdgeIndex = e;
        s.yEdgeIndex = e + 1;
        s.yxEdgeIndex = e + 2;
        s.positionIndex = i;
    }
    // Comes last, once the positions and each shard's node indexes are in place.
    RegenerateTriangles();
}

// Texture coordinates are the local x and y plus an offset, so the pattern keeps its size on
// larger surfaces instead of stretching, and both faces use the same mapping.
void ShardexCustomMesh::GenerateUV() {
    if (uvs.size() != vertexs.size()) uvs.assign(vertexs.size(), engine::Vector2{});
    for (size_t i = 0; i < vertexs.size(); ++i)
        uvs[i] = {vertexs[i].x + uvOffset.x, vertexs[i].y + uvOffset.y};
}

// Each shard's four vertices take the flat normal of its face, whatever the triangles look like;
// side 1 looks towards negative z.
void ShardexCustomMesh::GenerateNormals() {
    if (normals.size() != vertexs.size()) normals.assign(vertexs.size(), engine::Vector3{});
    const int N = shardCount();
    for (const ShardType& s : cachedShards) {
        const engine::Vector3 n = s.zSide == 1 ? engine::Vector3{0, 0, -1} : engine::Vector3{0, 0, 1};
        const int i = s.positionIndex;
        for (int v : {i, N + 3 * i, N + 3 * i + 1, N + 3 * i + 2})
            if (v >= 0 && size_t(v) < normals.size()) normals[size_t(v)] = n;
    }
}

void ShardexCustomMesh::GenerateTangents() {
    if (vertexs.empty() || uvs.empty() || normals.empty() || triangles.empty()) return;
    const size_t n = vertexs.size();
    tangents.assign(n, engine::Vector4{});
    std::vector<engine::Vector3> tan1(n), tan2(n);
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const int i = triangles[t], j = triangles[t + 1], k = triangles[t + 2];
        if (i < 0 || j < 0 || k < 0 || size_t(i) >= n || size_t(j) >= n || size_t(k) >= n) continue;
        if (size_t(i) >= uvs.size() || size_t(j) >= uvs.size() || size_t(k) >= uvs.size()) continue;
        const float du1 = uvs[size_t(j)].x - uvs[size_t(i)].x, dv1 = uvs[size_t(j)].y - uvs[size_t(i)].y;
        const float du2 = uvs[size_t(k)].x - uvs[size_t(i)].x, dv2 = uvs[size_t(k)].y - uvs[size_t(i)].y;
        // Twice the signed area of the triangle in texture space. Near zero there is no usable
        // direction and the division below would blow up, so the triangle adds nothing.
        const float det = du1 * dv2 - dv1 * du2;
        if (!(std::fabs(det) > 0.000001f)) continue;
        const engine::Vector3 e1 = vertexs[size_t(j)] - vertexs[size_t(i)];
        const engine::Vector3 e2 = vertexs[size_t(k)] - vertexs[size_t(i)];
        const float r = 1.0f / det;
        // The directions in which u and v grow along the surface. For texture points (0,0), (1,0),
        // (0,1) the determinant is 1 and they are simply the two edges e1 and e2.
        const engine::Vector3 sdir = (e1 * dv2 - e2 * dv1) * r;
        const engine::Vector3 tdir = (e2 * du1 - e1 * du2) * r;
        for (int v : {i, j, k}) {
            tan1[size_t(v)] = tan1[size_t(v)] + sdir;
            tan2[size_t(v)] = tan2[size_t(v)] + tdir;
        }
    }
    // Any direction at right angles to the normal will do. The up axis is used unless the normal
    // is nearly parallel to it, where the cross product would vanish; the normal (0,0,1) gives
    // (-1,0,0).
    const auto fallback = [](engine::Vector3 nrm) {
        return std::fabs(engine::Vector3::Dot(nrm, {0, 1, 0})) > 0.99f
                   ? Normalised(engine::Vector3::Cross(nrm, {0, 0, 1}))
                   : Normalised(engine::Vector3::Cross(nrm, {0, 1, 0}));
    };
    for (size_t v = 0; v < n; ++v) {
        const engine::Vector3 nrm = v < normals.size() ? normals[v] : engine::Vector3{0, 0, 1};
        engine::Vector3 t = tan1[v];
        // Vertices used by no triangle have an empty sum, and opposite contributions can cancel
        // out. Both still need a tangent of length one.
        if (t.sqrMagnitude() < 0.0001f) {
            t = fallback(nrm);
            if (t.sqrMagnitude() < 0.0001f) t = {1, 0, 0};
        }
        // Removes the part along the normal, so the tangent lies in the surface; if nothing is
        // left, the fallback steps in.
        t = Normalised(t - nrm * engine::Vector3::Dot(nrm, t));
        if (t.sqrMagnitude() < 0.0001f) t = fallback(nrm);
        // The sign records on which side the v direction lies. With tangent +x and v along +y, the
        // front face gets -1 and the back face +1; FlipBackFaceW turns the sign at negative z, so
        // both end up at -1.
        float w = engine::Vector3::Dot(engine::Vector3::Cross(nrm, t), tan2[v]) > 0 ? -1.0f : 1.0f;
        if (uvTangentHandedness == TangentHandednessMode::FlipBackFaceW && vertexs[v].z < 0) w = -w;
        tangents[v] = {t.x, t.y, t.z, w};
    }
}

}  // namespace quelmark::destruction
