// Floating islands: standing shards without a path of standing grid neighbours to their face's
// border or to a designer's anchor. They die, or (detachIslands) fall away as physics chunks cut
// from the last rebuild's triangles.
#include <algorithm>

#include "destruction/shardex_custom_mesh.hpp"
#include "engine/physics.hpp"
#include "engine/render_data.hpp"
#include "engine/transform.hpp"

namespace quelmark::destruction {

// Destruction spreads both ways between a pair and never undoes itself. If shard 3 is dead and its
// sister 15 stands, both end up dead, whichever of the two the loop reaches first. A sister index
// outside the array means there is no pair to match.
void ShardexCustomMesh::SyncSisterDestruction() {
    const int N = shardCount();
    for (ShardType& s : cachedShards) {
        if (s.sisterIndex < 0 || s.sisterIndex >= N) continue;
        ShardType& sister = cachedShards[size_t(s.sisterIndex)];
        if (s.isDestroyed != sister.isDestroyed) s.isDestroyed = sister.isDestroyed = true;
    }
}

// A dead shard returns before its sister is looked at, so this does not repair a mismatched pair;
// SyncSisterDestruction does. The sister dies whether or not the fill reached it, and a one-faced
// shard whose sister index is out of range dies alone.
void ShardexCustomMesh::KillShardAndSister(int shardIndex) {
    const int N = shardCount();
    if (shardIndex < 0 || shardIndex >= N) return;
    ShardType& s = cachedShards[size_t(shardIndex)];
    if (s.isDestroyed) return;
    s.isDestroyed = true;
    if (s.sisterIndex >= 0 && s.sisterIndex < N) cachedShards[size_t(s.sisterIndex)].isDestroyed = true;
}

// One neighbour in the given state is enough for true, despite the name. Indexes off the surface
// are passed over, and an empty list gives false.
bool ShardexCustomMesh::CheckAllNeighbors(const std::vector<int>& neighborsList, bool state) const {
    for (int i : neighborsList)
        if (i >= 0 && i < shardCount() && cachedShards[size_t(i)].isDestroyed == state) return true;
    return false;
}

// ---------------------------------------------------------------- the anchored fill

void ShardexCustomMesh::EnsureIslandBuffers(int capacity) {
    // The buffers only grow, so after a larger grid they hold more slots than there are shards.
    // Loops over them must stop at the shard count, not at the buffer size.
    if (int(_islandVisited.size()) < capacity) _islandVisited.assign(size_t(capacity), 0);
    if (int(_islandStack.size()) < capacity) _islandStack.assign(size_t(capacity), 0);
}

void ShardexCustomMesh::ResetIslandState(int total) {
    std::fill(_islandVisited.begin(),
              _islandVisited.begin() + std::min<ptrdiff_t>(total, ptrdiff_t(_islandVisited.size())),
              uint8_t{0});
    _islandStackCount = 0;
}

// The buffers must already be sized and reset for the current shard count, since the stack write
// below has no bounds check of its own. Callers may pass any index: those off the grid, visited or
// destroyed are dropped here, which lets the seeding and the fill skip those tests.
void ShardexCustomMesh::PushIfVisitable(int shardIndex) {
    if (shardIndex < 0 || shardIndex >= shardCount() || _islandVisited[size_t(shardIndex)]) return;
    if (cachedShards[size_t(shardIndex)].isDestroyed) return;
    // The mark is set on push, not on pop, so a shard enters the stack at most once per fill and a
    // stack with one slot per shard cannot overflow.
    _islandVisited[size_t(shardIndex)] = 1;
    _islandStack[size_t(_islandStackCount++)] = shardIndex;
}

// Indexes run row by row. With width 5, height 4 and base 0, the first loop offers 0 to 4 and 15
// to 19, the second 0, 5, 10, 15 and 4, 9, 14, 19. Corners are offered twice and refused the
// second time.
void ShardexCustomMesh::SeedFaceEdges(int baseIndex, int width, int height) {
    for (int i = 0; i < width; ++i) {
        PushIfVisitable(baseIndex + i);
        PushIfVisitable(baseIndex + width * (height - 1) + i);
    }
    for (int j = 0; j < height; ++j) {
        PushIfVisitable(baseIndex + j * width);
        PushIfVisitable(baseIndex + j * width + width - 1);
    }
}

void ShardexCustomMesh::SeedSafeAnchors() {
    // An anchor that has been destroyed seeds nothing. Its hold crosses to the other face only
    // when the fill connects sisters.
    for (const ShardType& s : safeShards) PushIfVisitable(s.positionIndex);
}

void ShardexCustomMesh::ExpandAllConnected(int width, int height, int faceCount, bool connectSisters) {
    while (_islandStackCount > 0) {
        const int i = _islandStack[size_t(--_islandStackCount)];
        // Back-face indexes follow the front face's, so taking off one face's count gives the
        // place within the face.
        const int l = i >= faceCount ? i - faceCount : i;
        const int x = l % width, y = l / width;
        // These tests stop the fill from wrapping. With width 4 and height 3, shard 3 ends its
        // row, so 4 is not its neighbour; shard 9 is in the last front row, and 9 + 4 = 13 would
        // already lie on the back face.
        if (x > 0) PushIfVisitable(i - 1);
        if (x < width - 1) PushIfVisitable(i + 1);
        if (y > 0) PushIfVisitable(i - width);
        if (y < height - 1) PushIfVisitable(i + width);
        if (connectSisters) PushIfVisitable(cachedShards[size_t(i)].sisterIndex);
    }
}

// Nothing is counted: the result is left in _islandVisited, where 1 marks a standing shard held by
// a border or an anchor. A standing shard still at 0 afterwards is floating. The reset must come
// before the seeds, which it would otherwise wipe out.
void ShardexCustomMesh::CountFloatingFill(bool connectSisters) {
    const int N = shardCount(), W = internalScaleX, H = internalScaleY;
    EnsureIslandBuffers(N);
    ResetIslandState(N);
    SeedFaceEdges(0, W, H);
    // On a one-faced grid these indexes lie past the array and PushIfVisitable drops them, so no
    // separate case is needed.
    SeedFaceEdges(W * H, W, H);
    SeedSafeAnchors();
    ExpandAllConnected(W, H, W * H, connectSisters);
}

void ShardexCustomMesh::DestroyUnvisitedIslands(int total, bool /*connectSisters*/) {
    for (int i = 0; i < total && i < shardCount(); ++i)
        if (!cachedShards[size_t(i)].isDestroyed && !_islandVisited[size_t(i)]) KillShardAndSister(i);
}

void ShardexCustomMesh::RemoveFloatingIslands(bool connectSisters) {
    if (cachedShards.empty() || internalScaleX < 2 || internalScaleY <= 1) return;
    CountFloatingFill(connectSisters);
    DestroyUnvisitedIslands(shardCount(), connectSisters);
}

void ShardexCustomMesh::VerifyNoIslands() {
    RemoveFloatingIslands(false);
    if (cachedShards.empty() || internalScaleX < 2 || internalScaleY <= 1) return;
    const int N = shardCount(), W = internalScaleX, H = internalScaleY;
    EnsureIslandBuffers(N);
    ResetIslandState(N);
    SeedFaceEdges(0, W, H);
    SeedFaceEdges(W * H, W, H);
    ExpandAllConnected(W, H, W * H, false);
    DestroyUnvisitedIslands(N, false);
}

// Nothing is destroyed here. The anchored fill first marks what is held, then each remaining
// standing shard starts a second fill that gathers its group. Without connectSisters, matching
// holes through both faces give two islands, one per face.
void ShardexCustomMesh::FindFloatingIslands(bool connectSisters, std::vector<std::vector<int>>& result) {
    result.clear();
    const int W = internalScaleX, H = internalScaleY, N = shardCount();
    if (W < 2 || H < 2 || N == 0) return;
    CountFloatingFill(connectSisters);
    if (int(_componentScratch.size()) < N) _componentScratch.resize(size_t(N));
    std::fill(_componentScratch.begin(), _componentScratch.begin() + N, uint8_t{0});
    const int face = W * H;
    const auto place = [&](int i) {
        const int l = i >= face ? i - face : i;
        return std::pair{l % W, l / W};
    };
    for (int i = 0; i < N; ++i) {
        if (cachedShards[size_t(i)].isDestroyed || _islandVisited[size_t(i)] || _componentScratch[size_t(i)])
            continue;
        std::vector<int>& island = result.emplace_back();
        island.reserve(32);
        // The anchored fill has drained the stack, so its storage serves again. _componentScratch
        // takes over the once-only marking, while _islandVisited must stay intact to tell held
        // shards from floating ones.
        _islandStackCount = 0;
        _islandStack[size_t(_islandStackCount++)] = i;
        _componentScratch[size_t(i)] = 1;
        while (_islandStackCount > 0) {
            const int c = _islandStack[size_t(--_islandStackCount)];
            island.push_back(c);
            const auto [x, y] = place(c);
            const int sister = cachedShards[size_t(c)].sisterIndex;
            for (int k : {c - 1, c + 1, c - W, c + W, connectSisters ? sister : -1}) {
                if (k < 0 || k >= N || _componentScratch[size_t(k)] || cachedShards[size_t(k)].isDestroyed ||
                    _islandVisited[size_t(k)])
                    continue;
                const auto [kx, ky] = place(k);
                // This distance test replaces the row and face checks of ExpandAllConnected. With
                // width 4, shards 3 and 4 sit at (3, 0) and (0, 1), a distance of 4, so they are
                // not joined. A sister at the same place on the other face has distance 0 and
                // passes.
                if (std::abs(kx - x) + std::abs(ky - y) > 1) continue;
                _componentScratch[size_t(k)] = 1;
                _islandStack[size_t(_islandStackCount++)] = k;
            }
        }
    }
}

// ---------------------------------------------------------------- chunks

void ShardexCustomMesh::DetachFloatingIslands(bool connectSisters) {
    if (cachedShards.empty()) return;
    // Chunks are cut out of the triangle list, so there must be one before the first cut.
    if (vertexs.empty() || triangles.empty()) {
        GenerateMesh();
        GenerateNormals();
        GenerateUV();
    }
    // All islands are collected before any shard is killed, so every one is judged against the
    // same state of the wall.
    FindFloatingIslands(connectSisters, _islands);
    for (const std::vector<int>& island : _islands) {
        // An island whose shards already fell with its twin on the other face gives no
        // second chunk.
        const bool allDead = std::all_of(island.begin(), island.end(), [&](int i) {
            return i < 0 || i >= shardCount() || cachedShards[size_t(i)].isDestroyed;
        });
        if (allDead) continue;
        std::shared_ptr<engine::Mesh> chunk;
        if (TryBuildChunkMesh(island, chunk)) SpawnChunk(chunk);
        // The shards die even when no chunk could be built, so a failed cut leaves nothing
        // floating. Their sisters die too, which is what makes the twin island on the other face
        // read as all dead when its turn comes.
        for (int i : island) KillShardAndSister(i);
    }
}

// Shard state is not consulted: the cut depends on the triangles still holding the island. On
// false, chunkMesh is null. The shared _chunk buffers are overwritten by each call.
bool ShardexCustomMesh::TryBuildChunkMesh(const std::vector<int>& islandShards,
                                          std::shared_ptr<engine::Mesh>& chunkMesh) {
    chunkMesh = nullptr;
    if (islandShards.empty()) return false;
    const int N = shardCount();
    _allowedVerts.clear();
    const auto allow = [&](int s) {
        if (s < 0 || s >= N) return;
        const ShardType& shard = cachedShards[size_t(s)];
        _allowedVerts.insert(s);
        _allowedVerts.insert(shard.xEdgeIndex);
        _allowedVerts.insert(shard.yEdgeIndex);
        _allowedVerts.insert(shard.yxEdgeIndex);
    };
    for (int s : islandShards) {
        if (s < 0 || s >= N) continue;
        allow(s);
        // The sister's vertices are let in as well, so one chunk carries both faces even when the
        // island was found on one face only.
        allow(cachedShards[size_t(s)].sisterIndex);
    }
    if (triangles.size() < 3) return false;
    _chunkTris.clear();
    _usedVerts.clear();
    _usedOrder.clear();
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const int a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        // A triangle needs all three corners in the allowed set. One that reaches over to a vertex
        // outside it is left out of the chunk, not clipped.
        if (!_allowedVerts.contains(a) || !_allowedVerts.contains(b) || !_allowedVerts.contains(c)) continue;
        for (int v : {a, b, c}) {
            _chunkTris.push_back(v);
            if (_usedVerts.insert(v).second) _usedOrder.push_back(v);
        }
    }
    if (_chunkTris.empty()) return false;
    _indexMap.clear();
    // Vertices are renumbered in the order they were first used. Triangles (12, 30, 7) and (7, 30,
    // 9) give the order 12, 30, 7, 9 and become (0, 1, 2) and (2, 1, 3).
    for (size_t k = 0; k < _usedOrder.size(); ++k) _indexMap[_usedOrder[k]] = int(k);
    for (int& v : _chunkTris) v = _indexMap[v];
    const size_t count = _usedOrder.size();
    _chunkVerts.assign(count, {});
    _chunkUVs.assign(count, {});
    _chunkTangents.assign(count, {});
    _chunkNormals.assign(count, {});
    for (size_t k = 0; k < count; ++k) {
        const size_t old = size_t(_usedOrder[k]);
        _chunkVerts[k] = old < vertexs.size() ? vertexs[old] : engine::Vector3{};
        _chunkUVs[k] = old < uvs.size() ? uvs[old] : engine::Vector2{0, 0};
        _chunkTangents[k] = old < tangents.size() ? tangents[old] : engine::Vector4{1, 0, 0, -1};
        _chunkNormals[k] = old < normals.size() ? normals[old] : engine::Vector3{0, 0, 1};
    }
    // The walls need the renumbered triangles and add no vertices, so this step sits after the
    // remap, and the vertex count used for sanitizing below still holds.
    if (addRimWalls) AppendRimWallsForChunk(_indexMap, _usedVerts, _chunkTris, N);
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->name = gameObject().GetName() + "_Chunk";
    mesh->SetIndexFormat(engine::IndexFormat::UInt32);
    mesh->SetVertices(_chunkVerts);
    SanitizeTrianglesInPlace(_chunkTris, int(count));
    mesh->SetTriangles(_chunkTris);
    mesh->SetNormals(_chunkNormals);
    mesh->SetTangents(_chunkTangents);
    mesh->SetUVs(0, _chunkUVs);
    mesh->RecalculateBounds();
    chunkMesh = std::move(mesh);
    return true;
}

// triangleList is in chunk numbering, while usedVertices and the keys of vertexRemap are in
// surface numbering. An edge used by one triangle only is open, and it is joined to the matching
// edge on the other face.
void ShardexCustomMesh::AppendRimWallsForChunk(const std::unordered_map<int, int>& vertexRemap,
                                               const std::unordered_set<int>& usedVertices,
                                               std::vector<int>& triangleList, int shardCount) {
    if (!generateBackFace) return;
    _edgeCounts.clear();
    _edgeSlots.clear();
    const size_t indexes = triangleList.size() - triangleList.size() % 3;
    for (size_t t = 0; t < indexes; t += 3)
        for (int e = 0; e < 3; ++e) {
            const int p = triangleList[t + size_t(e)], q = triangleList[t + size_t((e + 1) % 3)];
            // The smaller index goes in the high half, so 3 to 7 and 7 to 3 share one key and
            // neighbouring triangles count the same edge.
            const uint64_t key = (uint64_t(uint32_t(std::min(p, q))) << 32) | uint32_t(std::max(p, q));
            // The map holds only a position in _edgeCounts. Walking that vector later keeps the
            // walls in first-seen order, independent of hashing.
            auto [it, fresh] = _edgeSlots.try_emplace(key, int(_edgeCounts.size()));
            if (fresh)
                _edgeCounts.emplace_back(key, 1);
            else
                ++_edgeCounts[size_t(it->second)].second;
        }
    std::unordered_map<int, int> inverse;
    inverse.reserve(vertexRemap.size());
    for (const auto& [surface, chunk] : vertexRemap) inverse.try_emplace(chunk, surface);
    for (const auto& [key, n] : _edgeCounts) {
        if (n != 1) continue;
        const int lo = int(uint32_t(key >> 32)), hi = int(uint32_t(key & 0xffffffffu));
        const auto sLo = inverse.find(lo), sHi = inverse.find(hi);
        if (sLo == inverse.end() || sHi == inverse.end()) continue;
        const int oLo = GetOtherFaceVertex(sLo->second, shardCount),
                  oHi = GetOtherFaceVertex(sHi->second, shardCount);
        // The opposite vertices must be part of this chunk. The check also keeps the at() calls
        // below from throwing, as the remap holds exactly the used vertices.
        if (!usedVertices.contains(oLo) || !usedVertices.contains(oHi)) continue;
        const int a = vertexRemap.at(oLo), b = vertexRemap.at(oHi);
        // Two triangles fill the strip between the faces. For open edge 0 to 1 with opposite
        // vertices 4 and 5 they are (0, 4, 5) and (0, 5, 1). Edges were counted before this loop,
        // so new walls never count as edges themselves.
        for (int i : {lo, a, b, lo, b, hi}) triangleList.push_back(i);
    }
}

// The mesh passed in is changed in place: its vertices are moved to lie around its own centre.
engine::GameObject* ShardexCustomMesh::SpawnChunk(const std::shared_ptr<engine::Mesh>& chunkMesh) {
    engine::GameObject* go =
        engine::GameObject::Create(gameObject().GetName() + "_Chunk", gameObject().scene());
    if (chunkLayer >= 0) go->SetLayer(chunkLayer);
    go->AddComponent<engine::MeshFilter>()->sharedMesh = chunkMesh;
    auto* renderer = go->AddComponent<engine::MeshRenderer>();
    if (const auto* own = GetComponent<engine::MeshRenderer>())
        renderer->sharedMaterials = own->sharedMaterials;
    // The rim material is added last and only when absent, so existing material slots keep their
    // positions. An empty list stays empty.
    if (rimMaterial && !renderer->sharedMaterials.empty() &&
        std::find(renderer->sharedMaterials.begin(), renderer->sharedMaterials.end(), rimMaterial) ==
            renderer->sharedMaterials.end())
        renderer->sharedMaterials.push_back(rimMaterial);
    // The piece's origin is the middle of its own bounds: a body turns about its origin, and the
    // wall's origin lies far outside a piece cut from its edge.
    const engine::Vector3 middle = chunkMesh->bounds().center;
    _chunkVerts.assign(chunkMesh->vertices().begin(), chunkMesh->vertices().end());
    for (engine::Vector3& v : _chunkVerts) v = v - middle;
    chunkMesh->SetVertices(_chunkVerts);
    chunkMesh->RecalculateBounds();
    // Moving the object by the rotated centre cancels the vertex shift. With an unrotated wall at
    // (10, 0, 0) and a centre of (2, 1, 0), the piece sits at (12, 1, 0); a vertex once at (2.5,
    // 1, 0) is now (0.5, 0, 0) and still appears at (12.5, 1, 0).
    go->transform().SetPositionAndRotation(transform().position() + transform().rotation() * middle,
                                           transform().rotation());
    auto* collider = go->AddComponent<engine::MeshCollider>();
    collider->SetConvex(true);
    // The collider receives the mesh only after recentring, so its shape matches what is drawn.
    collider->SetSharedMesh(chunkMesh);
    go->AddComponent<engine::Rigidbody>()->SetUseGravity(true);
    if (chunkLifetime > 0) engine::Destroy(go, chunkLifetime);
    return go;
}

}  // namespace quelmark::destruction
