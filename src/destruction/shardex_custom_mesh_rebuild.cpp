// The custom mesh's rebuild: the standing cells' triangles from the base geometry, the winding
// check, the sliver cull, rim walls along every open border of the front face, and the upload to
// the mesh and its collider. Every list is reused between rebuilds.
#include <algorithm>
#include <cmath>

#include "destruction/shardex_custom_mesh.hpp"
#include "destruction/shardex_worker.hpp"
#include "engine/physics.hpp"
#include "engine/render_data.hpp"

namespace quelmark::destruction {

namespace {

// Vectors of length 0.00001 or less come back as zero instead of being blown up by the division.
// Callers test for that zero to choose a fallback direction.
engine::Vector3 Normalised(engine::Vector3 v) {
    const float m = v.magnitude();
    return m > 0.00001f ? v * (1.0f / m) : engine::Vector3{};
}

// The key keeps the edge's direction: 1 to 2 and 2 to 1 are different keys. ToggleEdge relies on
// this to recognise an edge shared by two triangles.
uint64_t EdgeKey(int u, int v) {
    return (uint64_t(uint32_t(u)) << 32) | uint64_t(uint32_t(v));
}

// Where a key's probe starts: both vertex numbers folded into the low bits.
size_t Home(uint64_t key, size_t mask) {
    // The mask works as a remainder only because the slot count is a power of two.
    return size_t(key ^ (key >> 29) ^ (key >> 32)) & mask;
}

}  // namespace

// ---------------------------------------------------------------- EdgeKeySet

void EdgeKeySet::Reserve(size_t count) {
    if (keys_.capacity() < count) keys_.reserve(count);
    // Slots are a power of two and at least twice the keys, so 100 keys ask for 256. The table
    // only grows here.
    size_t want = 16;
    while (want < count * 2) want *= 2;
    if (slots_.size() < want) Rehash(want);
}

void EdgeKeySet::Clear() {
    keys_.clear();
    // The slots are emptied but not released, so the next rebuild reuses the same table.
    std::fill(slots_.begin(), slots_.end(), -1);
    live_ = 0;
}

// Returns the slot that holds the key, not the key's place in keys_. A slot of -1 was never used
// and ends the search. A slot of -2 held an erased key and is stepped over, since the wanted key
// may lie behind it.
int EdgeKeySet::Find(uint64_t key) const {
    if (slots_.empty()) return -1;
    const size_t mask = slots_.size() - 1;
    for (size_t i = Home(key, mask), probes = 0; probes < slots_.size(); i = (i + 1) & mask, ++probes) {
        const int32_t s = slots_[i];
        if (s == -1) return -1;
        if (s >= 0 && keys_[size_t(s)] == key) return int(i);
    }
    return -1;
}

// Refills the table from keys_, which stays the authority on order. The slot count must be a power
// of two and exceed the live keys, or the search for a free slot would not end.
void EdgeKeySet::Rehash(size_t slots) {
    slots_.assign(slots, -1);
    const size_t mask = slots - 1;
    for (size_t k = 0; k < keys_.size(); ++k) {
        if (keys_[k] == kRemoved) continue;
        size_t i = Home(keys_[k], mask);
        while (slots_[i] != -1) i = (i + 1) & mask;
        slots_[i] = int32_t(k);
    }
}

void EdgeKeySet::Insert(uint64_t key) {
    if (Contains(key)) return;
    // Erased keys still count here, because their slots still lengthen probes. At least half the
    // slots therefore stay at -1. With 16 slots and 8 keys, the ninth gives 18 > 16 and the table
    // grows to 32.
    if ((keys_.size() + 1) * 2 > slots_.size()) {
        // Erased keys are dropped from the order when the table grows.
        std::erase(keys_, kRemoved);
        // Dropping erased keys shifts the positions that the slots refer to, so the whole table
        // has to be refilled before the next lookup.
        Rehash(std::max<size_t>(16, slots_.size() * 2));
    }
    const size_t mask = slots_.size() - 1;
    // The key is known to be absent by now, so the first free slot will do, one left by an erased
    // key included.
    size_t i = Home(key, mask);
    while (slots_[i] >= 0) i = (i + 1) & mask;
    slots_[i] = int32_t(keys_.size());
    keys_.push_back(key);
    ++live_;
}

void EdgeKeySet::Erase(uint64_t key) {
    const int slot = Find(key);
    if (slot < 0) return;
    // The entry is marked rather than removed, so the positions held by other slots stay right.
    // Setting the slot to -1 instead would cut the probe chain and hide keys stored further along.
    keys_[size_t(slots_[size_t(slot)])] = kRemoved;
    slots_[size_t(slot)] = -2;
    --live_;
}

// ---------------------------------------------------------------- scheduling

void ShardexCustomMesh::RefreshMesh() {
    // The sister and island passes run at once, before the rebuild is scheduled, so the triangles
    // are made from the state they leave behind.
    SyncSisterDestruction();
    if (detachIslands)
        DetachFloatingIslands(bridgeFacesForIslands);
    else
        RemoveFloatingIslands(bridgeFacesForIslands);
    RefreshMeshCoroutine();
}

void ShardexCustomMesh::RefreshMeshCoroutine() {
    if (!gameObject().activeInHierarchy()) return;
    // A waiting rebuild is replaced rather than joined by a second one, so several requests within
    // a frame end in a single rebuild.
    if (refreshMeshCoroutine_.running()) StopRoutine(refreshMeshCoroutine_);
    refreshMeshCoroutine_ = StartRoutine(RebuildRoutine());
}

engine::Routine ShardexCustomMesh::RebuildRoutine() {
    co_await engine::WaitEndOfFrame{};
    // The handle is cleared before the work starts. A request made during the rebuild then
    // schedules a new routine instead of stopping this one.
    refreshMeshCoroutine_ = engine::RoutineHandle();
    RebuildTopology();
}

// ---------------------------------------------------------------- epsilons

float ShardexCustomMesh::GetTriangleAreaEpsilon() const {
    // The threshold is the area of one grid cell times a fixed factor, so it shrinks as the grid
    // gets finer. Bounds of 4 × 3 with 5 × 4 points have a cell area of 1.
    return (boundScaleX / float(std::max(internalScaleX - 1, 1))) *
           (boundScaleY / float(std::max(internalScaleY - 1, 1))) * AREA_EPSILON_SCALE_FACTOR;
}

float ShardexCustomMesh::GetScaleAwareEpsilon() const {
    // The floor of 1 keeps small walls at the base epsilon or above, while a wall 6 wide uses six
    // times the base.
    return std::max({boundScaleX, boundScaleY, boundScaleZ / 2, 1.0f}) * BASE_EPSILON;
}

// ---------------------------------------------------------------- rebuild

void ShardexCustomMesh::RebuildTopology() {
    if (_baseVertices.empty()) InitializeBaseGeometry();
    ++rebuildCount_;
    const size_t base = _baseVertices.size();
    if (_workingVertices.capacity() < 2 * base) {
        _workingVertices.reserve(2 * base);
        _workingUVs.reserve(2 * base);
        _workingNormals.reserve(2 * base);
        _workingTangents.reserve(2 * base);
        triangles.reserve(std::max(triangles.capacity(), 2 * base));
    }
    // Copying the base arrays afresh also drops the rim vertices appended by the previous rebuild.
    _workingVertices.assign(_baseVertices.begin(), _baseVertices.end());
    _workingUVs.assign(_baseUVs.begin(), _baseUVs.end());
    _workingNormals.assign(_baseNormals.begin(), _baseNormals.end());
    _workingTangents.assign(_baseTangents.begin(), _baseTangents.end());
    RegenerateTriangles();
    // The order of these three steps matters. Rim walls are found from edge directions, so the
    // winding comes first. The cull measures area in x and y alone, so walls that run along z
    // would be thrown out if it came after them.
    if (validateWindingOrder) ValidateAndFixWindingOrder();
    CullSliverTriangles();
    if (addRimWalls) AppendRimWallsForMainPlane();
    const size_t n = _workingVertices.size();
    // Arrays that came out shorter than the vertices are padded, so each vertex has a value in all
    // of them at upload.
    if (_workingUVs.size() < n) _workingUVs.resize(n, engine::Vector2{0, 0});
    if (_workingNormals.size() < n) _workingNormals.resize(n, engine::Vector3{0, 1, 0});
    if (_workingTangents.size() < n) _workingTangents.resize(n, engine::Vector4{1, 0, 0, 1});
    UpdateMesh();
    WallDamagedShader();
}

void ShardexCustomMesh::RegenerateTriangles() {
    triangles.clear();
    if (cachedShards.empty()) return;
    const int W = internalScaleX, H = internalScaleY;
    const int faces = shardCount() / std::max(W * H, 1);
    // The worker appends to whichever list it currently points at. The earlier pointer is put back
    // afterwards, so a caller that set its own list keeps it.
    std::vector<int>* previous = ShardexWorker::GetTriangle();
    ShardexWorker::SetTriangle(&triangles);
    for (int f = 0; f < faces; ++f)
        for (int y = 0; y + 1 < H; ++y)
            for (int x = 0; x + 1 < W; ++x) {
                // With W = 5 and H = 4, face 1, y = 2, x = 3 gives 20 + 10 + 3 = 33, and the
                // cell's corners are 33, 34, 38 and 39. The loops stop one short of the last row
                // and column, which have no cell beyond them.
                const int i = f * W * H + y * W + x;
                ShardexWorker::StructureShards(cachedShards[size_t(i)], cachedShards[size_t(i) + 1],
                                               cachedShards[size_t(i) + W], cachedShards[size_t(i) + W + 1],
                                               f == 1);
            }
    ShardexWorker::SetTriangle(previous);
}

void ShardexCustomMesh::ValidateAndFixWindingOrder() {
    if (!validateWindingOrder) return;
    // The check runs on every regeneration: each rebuild lays the triangles anew, folded ones
    // included, whether or not the destroyed count moved.
    int destroyed = 0;
    for (const ShardType& s : cachedShards) destroyed += s.isDestroyed ? 1 : 0;
    _lastDestroyedCount = destroyed;
    const std::vector<engine::Vector3>& src = positionSource();
    if (src.empty()) return;
    const size_t n = src.size();
    int firstBack = -1;
    // RegenerateTriangles lays face 0 before face 1, so the first triangle whose mean z is
    // negative splits the list in two. Earlier triangles should face +z, that one and later ones
    // -z. A mean of exactly 0 counts as front.
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const int a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        if (a < 0 || b < 0 || c < 0 || size_t(a) >= n || size_t(b) >= n || size_t(c) >= n) continue;
        if ((src[size_t(a)].z + src[size_t(b)].z + src[size_t(c)].z) / 3 < 0) {
            firstBack = int(t);
            break;
        }
    }
    const int end = int(triangles.size());
    if (firstBack >= 0) {
        ValidateAndFixWindingOrder(0, firstBack, {0, 0, 1});
        ValidateAndFixWindingOrder(firstBack, end, {0, 0, -1});
    } else {
        ValidateAndFixWindingOrder(0, end, {0, 0, 1});
    }
}

void ShardexCustomMesh::ValidateAndFixWindingOrder(int triStart, int triEnd,
                                                   engine::Vector3 expectedLocalNormal) {
    const std::vector<engine::Vector3>& src = positionSource();
    const size_t n = src.size();
    const float eps = GetTriangleAreaEpsilon();
    const int end = std::min(triEnd, int(triangles.size()));
    for (int t = std::max(triStart, 0); t + 2 < end; t += 3) {
        const int a = triangles[size_t(t)], b = triangles[size_t(t) + 1], c = triangles[size_t(t) + 2];
        if (a < 0 || b < 0 || c < 0 || size_t(a) >= n || size_t(b) >= n || size_t(c) >= n) continue;
        const engine::Vector3 pa = src[size_t(a)];
        const engine::Vector3 nrm = engine::Vector3::Cross(src[size_t(b)] - pa, src[size_t(c)] - pa);
        // Half the cross product's length is the triangle's area. Near zero its direction is
        // mostly rounding noise, so such triangles are left as they are.
        if (nrm.magnitude() / 2 <= eps) continue;
        // Corners (0,0), (0,1), (1,0) have a cross product with z = -1. Against an expected +z the
        // dot product is negative, and swapping the last two corners turns the triangle round.
        if (engine::Vector3::Dot(Normalised(nrm), expectedLocalNormal) < 0)
            std::swap(triangles[size_t(t) + 1], triangles[size_t(t) + 2]);
    }
}

// Kept triangles are packed towards the front of the same list. The write position never passes
// the read position, so nothing unread is overwritten.
void ShardexCustomMesh::CullSliverTriangles() {
    const std::vector<engine::Vector3>& src = positionSource();
    if (triangles.size() < 3 || src.empty()) return;
    const size_t n = src.size();
    const float eps = GetTriangleAreaEpsilon();
    size_t kept = 0;
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const int a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        if (a < 0 || b < 0 || c < 0 || size_t(a) >= n || size_t(b) >= n || size_t(c) >= n) continue;
        const engine::Vector3 ab = src[size_t(b)] - src[size_t(a)];
        const engine::Vector3 ac = src[size_t(c)] - src[size_t(a)];
        // Only x and y count, so a triangle seen edge-on from the front has no area here, however
        // long it is.
        const float area = std::fabs(ab.x * ac.y - ab.y * ac.x) / 2;
        // Written as a negation so that an area that is not a number is dropped too.
        if (!(area > eps)) continue;
        triangles[kept] = a;
        triangles[kept + 1] = b;
        triangles[kept + 2] = c;
        kept += 3;
    }
    triangles.resize(kept);
}

// Neighbouring triangles with the same winding run along their shared edge in opposite directions,
// so the second cancels the first. Triangles 0-1-2 and 2-1-3 share 1 to 2 and leave 0 to 1, 2 to
// 0, 1 to 3 and 3 to 2: the open border.
void ShardexCustomMesh::ToggleEdge(EdgeKeySet& set, int u, int v) {
    const uint64_t reverse = EdgeKey(v, u);
    if (set.Contains(reverse))
        set.Erase(reverse);
    else
        set.Insert(EdgeKey(u, v));
}

void ShardexCustomMesh::FindBoundaryEdges(int shardCount, EdgeKeySet& edgesFront) const {
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const int a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        // The first corner decides for the whole triangle. Vertices past the shards come in threes
        // per shard: with 40 shards, vertex 99 belongs to shard 19 and is front, while 100 belongs
        // to shard 20 and is back.
        bool front = false;
        if (a >= 0 && a < shardCount)
            front = cachedShards[size_t(a)].zSide != 1;
        else if (a >= shardCount)
            front = (a - shardCount) / 3 < shardCount / 2;
        if (!front) continue;
        ToggleEdge(edgesFront, a, b);
        ToggleEdge(edgesFront, b, c);
        ToggleEdge(edgesFront, c, a);
    }
}

// Maps a vertex to its counterpart on the opposite face. With 40 shards, vertex 47 is the second
// extra vertex of shard 2. If that shard's sister is 22, the answer is 40 + 66 + 1 = 107. Without
// a valid sister the vertex itself is returned, and the wall has no depth there.
int ShardexCustomMesh::GetOtherFaceVertex(int vertexIndex, int shardCount) const {
    if (vertexIndex >= 0 && vertexIndex < shardCount) {
        const int s = cachedShards[size_t(vertexIndex)].sisterIndex;
        return s >= 0 && s < shardCount ? s : vertexIndex;
    }
    if (vertexIndex >= shardCount) {
        const int a = (vertexIndex - shardCount) / 3;
        if (a < shardCount) {
            const int s = cachedShards[size_t(a)].sisterIndex;
            if (s >= 0 && s < shardCount) return shardCount + 3 * s + (vertexIndex - shardCount - 3 * a);
        }
    }
    return vertexIndex;
}

void ShardexCustomMesh::AppendRimWallsForMainPlane() {
    const int N = shardCount();
    if (!generateBackFace || triangles.size() < 3 || (_workingVertices.empty() && vertexs.empty())) return;
    const bool fromWorking = !_workingVertices.empty();
    int off = fromWorking ? int(_workingVertices.size()) : int(vertexs.size());
    // A triangle contributes three edges, so the index count bounds the insertions and the set
    // does not grow while it is being filled.
    _activeEdgesFront.Reserve(triangles.size());
    _activeEdgesFront.Clear();
    FindBoundaryEdges(N, _activeEdgesFront);
    if (_activeEdgesFront.empty()) return;
    const size_t edges = _activeEdgesFront.size();
    const auto reserve = [](auto& list, size_t more) {
        if (list.capacity() < list.size() + more) list.reserve(list.size() + more);
    };
    // Each open edge adds four vertices and six indices, so room for all of them is made once,
    // ahead of the loop.
    reserve(_workingVertices, 4 * edges);
    reserve(_workingUVs, 4 * edges);
    reserve(_workingNormals, 4 * edges);
    reserve(_workingTangents, 4 * edges);
    reserve(triangles, 6 * edges);
    // Rim vertices need their texture coordinates, normals and tangents at their own places.
    const size_t before = _workingVertices.size();
    if (_workingUVs.size() < before) _workingUVs.resize(before);
    if (_workingNormals.size() < before) _workingNormals.resize(before);
    if (_workingTangents.size() < before) _workingTangents.resize(before);
    const float U = float(std::max(uvScale, 1));
    _activeEdgesFront.ForEach([&](uint64_t key) {
        const int u = int(uint32_t(key >> 32)), v = int(uint32_t(key & 0xffffffffu));
        const int up = GetOtherFaceVertex(u, N), vp = GetOtherFaceVertex(v, N);
        const std::vector<engine::Vector3>& src = _workingVertices.empty() ? vertexs : _workingVertices;
        const auto at = [&](int i) {
            return i >= 0 && size_t(i) < src.size() ? src[size_t(i)] : engine::Vector3{};
        };
        const engine::Vector3 pu = at(u), pv = at(v), pup = at(up), pvp = at(vp);
        engine::Vector3 nrm = Normalised(engine::Vector3::Cross(pv - pu, pup - pu));
        // A zero normal arises when the edge has no length or its vertex has no counterpart, and a
        // fixed direction stands in.
        if (nrm.sqrMagnitude() == 0) nrm = {0, 0, 1};
        engine::Vector3 t = Normalised(pv - pu);
        // Taking out the part along the normal leaves a tangent at right angles to it. If the edge
        // itself has no length, the direction through the thickness is used instead.
        t = Normalised(t - nrm * engine::Vector3::Dot(nrm, t));
        if (t.sqrMagnitude() < 0.001f) {
            t = Normalised(pup - pu);
            t = Normalised(t - nrm * engine::Vector3::Dot(nrm, t));
        }
        const float w = engine::Vector3::Dot(engine::Vector3::Cross(nrm, t), pup - pu) >= 0 ? 1.0f : -1.0f;
        // A wall facing mostly along x spans z and y, and other walls use x and z. The wrong pair
        // would leave one texture coordinate almost constant and smear the texture.
        const bool sideways = std::fabs(nrm.x) > std::fabs(nrm.y);
        // Each wall gets its own four vertices instead of sharing the face's, so its normal does
        // not blend with theirs and the rim keeps a hard edge.
        for (const engine::Vector3& p : {pu, pup, pvp, pv}) {
            _workingVertices.push_back(p);
            _workingNormals.push_back(nrm);
            _workingTangents.push_back({t.x, t.y, t.z, w});
            _workingUVs.push_back(sideways ? engine::Vector2{p.z * U, p.y * U}
                                           : engine::Vector2{p.x * U, p.z * U});
        }
        // With off = 80 the quad becomes triangles 80, 81, 82 and 80, 82, 83.
        for (int i : {off, off + 1, off + 2, off, off + 2, off + 3}) triangles.push_back(i);
        off += 4;
    });
}

// Drops triangles that repeat a corner or point outside the vertex array. Leftover indices that do
// not fill a triangle go too, so a list of 8 keeps at most 6.
void ShardexCustomMesh::SanitizeTrianglesInPlace(std::vector<int>& triangleList, int vertexCount) {
    size_t kept = 0;
    for (size_t t = 0; t + 2 < triangleList.size(); t += 3) {
        const int a = triangleList[t], b = triangleList[t + 1], c = triangleList[t + 2];
        if (a == b || b == c || a == c) continue;
        if (a < 0 || b < 0 || c < 0 || a >= vertexCount || b >= vertexCount || c >= vertexCount) continue;
        triangleList[kept] = a;
        triangleList[kept + 1] = b;
        triangleList[kept + 2] = c;
        kept += 3;
    }
    triangleList.resize(kept);
}

void ShardexCustomMesh::UpdateMesh() {
    if (!meshRef) {
        meshRef = std::make_shared<engine::Mesh>();
        meshRef->name =
            "DestructibleCustom_" + std::to_string(internalScaleX) + "x" + std::to_string(internalScaleY);
        // Sixteen-bit indices can number no more than 65536 vertices, which a fine grid with rim
        // walls could pass.
        meshRef->SetIndexFormat(engine::IndexFormat::UInt32);
    }
    engine::Mesh& mesh = *meshRef;
    const int vertexCount = !_workingVertices.empty() ? int(_workingVertices.size()) : int(vertexs.size());
    // The old triangles refer to the old array, so the mesh is emptied before an array of another
    // length goes in.
    if (vertexCount != _lastVertexCount) {
        mesh.Clear();
        _lastVertexCount = vertexCount;
    }
    if (!_workingVertices.empty()) {
        mesh.CopyVertices(_workingVertices, false);
        mesh.CopyUVs(0, _workingUVs);
        mesh.CopyNormals(_workingNormals);
        mesh.CopyTangents(_workingTangents);
    } else if (!vertexs.empty()) {
        mesh.CopyVertices(vertexs, false);
        if (uvs.size() == vertexs.size()) mesh.CopyUVs(0, uvs);
        if (normals.size() == vertexs.size()) mesh.CopyNormals(normals);
        if (tangents.size() == vertexs.size()) mesh.CopyTangents(tangents);
    }
    // The triangle list is always uploaded, the empty one included, so a mesh never keeps the
    // triangles of shards that are gone.
    SanitizeTrianglesInPlace(triangles, vertexCount);
    mesh.CopyTriangles(triangles, 0, false);
    mesh.RecalculateBounds();
    if (!meshFilter) meshFilter = GetComponent<engine::MeshFilter>();
    if (engine::MeshFilter* filter = meshFilter.get()) filter->sharedMesh = meshRef;
    if (!_meshCollider) _meshCollider = GetComponent<engine::MeshCollider>();
    engine::MeshCollider* collider = _meshCollider.get();
    if (!collider) return;
    // A wall with no triangles left gives up its collision shape and has its collider disabled. A
    // later rebuild with triangles turns it on again.
    if (!triangles.empty()) {
        collider->SetSharedMesh(meshRef);
        collider->SetEnabled(true);
    } else {
        collider->SetSharedMesh(nullptr);
        collider->SetEnabled(false);
    }
}

}  // namespace quelmark::destruction
