/*
 * Builds a flat two-sided panel out of rectangular cells that can be knocked out one by one, and
 * makes a mesh and collider of the cells still standing. Sizes arrive with the network
 * instantiation data; a grid of points is laid on both faces, linked to neighbours and turned into
 * cells, and the cells supply the vertices. Triangles find those vertices by position through a
 * small hash table, so it must be filled before they are made. Received indexes mark cells as
 * destroyed, and an empty list builds the panel whole again. Points and cells of face 0 come
 * before those of face 1, and sister links, winding and texture coordinates depend on that split.
 */
#include "destruction/shardex_cut_mesh.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include <fmt/format.h>

#include "engine/log.hpp"
#include "engine/physics.hpp"
#include "engine/reflect.hpp"
#include "engine/render_data.hpp"
#include "engine/transform.hpp"
#include "net/replication/replication_records.hpp"

namespace quelmark::destruction {

namespace {

uint32_t PositionHash(engine::Vector3 p) {
    // -0 and +0 compare equal, so they must hash alike.
    const float c[3] = {p.x + 0.0f, p.y + 0.0f, p.z + 0.0f};
    uint32_t h = 2166136261u;
    for (float f : c) {
        uint32_t bits = 0;
        // The raw bits are hashed, so there is no tolerance. Lookups work because they use
        // positions copied unchanged from the same points and cells.
        std::memcpy(&bits, &f, sizeof bits);
        h = (h ^ bits) * 16777619u;
        // The table uses only the low bits of the hash, so higher bits are folded down into them.
        h ^= h >> 15;
    }
    return h;
}

}  // namespace

// ---------------------------------------------------------------- surface

void ShardexCutMesh::OnDisable() {
    ShardexObject::OnDisable();
    totalDestroyedShards = 0;
}

std::vector<Shard*> ShardexCutMesh::cachedBaseShards() const {
    std::vector<Shard*> out;
    FillBaseShards(out);
    return out;
}

// The pointers lead into cachedRectShard itself, so changes made through them reach the cells.
// They dangle once InitializeMesh clears and refills that list.
void ShardexCutMesh::FillBaseShards(std::vector<Shard*>& out) const {
    out.clear();
    out.reserve(cachedRectShard.size());
    for (const WindowDoorShard& c : cachedRectShard) out.push_back(const_cast<WindowDoorShard*>(&c));
}

// Values are read into locals and copied to the fields only when all four are present and of the
// right type. A failed read leaves the sizes untouched and builds nothing.
void ShardexCutMesh::ObjectInstantiated(const NetworkHashtable& instantiationData) {
    ShardexObject::ObjectInstantiated(instantiationData);
    float bx = 0, by = 0;
    int32_t ix = 0, iy = 0;
    const auto fail = [&](const char* key, const char* why) {
        engine::Debug::LogError(
            fmt::format("The cut mesh {0} cannot be built: \"{1}\" {2}", gameObject().GetName(), key, why));
    };
    for (auto [key, out] : {std::pair{"boundScaleX", &bx}, std::pair{"boundScaleY", &by}}) {
        if (!instantiationData.HasKey(key)) return fail(key, "is missing from its instantiation data");
        if (!instantiationData.TryGetValue(key, *out)) return fail(key, "is not a float");
    }
    for (auto [key, out] : {std::pair{"internalScaleX", &ix}, std::pair{"internalScaleY", &iy}}) {
        if (!instantiationData.HasKey(key)) return fail(key, "is missing from its instantiation data");
        if (!instantiationData.TryGetValue(key, *out)) return fail(key, "is not an integer");
    }
    boundScaleX = bx;
    boundScaleY = by;
    internalScaleX = ix;
    internalScaleY = iy;
    // Each face has one cell fewer than points along each axis, so 5 × 4 points give 2 × 4 × 3 =
    // 24 cells.
    if (!ShardCountMatches(instantiationData, 2 * (ix - 1) * (iy - 1))) return;
    InitializeMesh();
    // The build leaves every cell whole, which an empty list would only build again.
    if (shardIndexer && !shardIndexer->GetIndexes().empty()) ApplyDestroyedWallShards(*shardIndexer);
}

bool ShardexCutMesh::SizesValid() const {
    // The range tests on the bounds are negated, so a value that is not a number fails them as
    // well. Only the first problem found is reported.
    std::string why;
    if (!(boundScaleX >= kMinBound && boundScaleX <= kMaxBound) ||
        !(boundScaleY >= kMinBound && boundScaleY <= kMaxBound))
        why = fmt::format("its bounds {0} × {1} lie outside {2} to {3}", boundScaleX, boundScaleY, kMinBound,
                          kMaxBound);
    else if (!(boundScaleZ >= 0.01f && boundScaleZ <= 1.0f))
        why = fmt::format("its thickness {0} lies outside 0.01 to 1", boundScaleZ);
    else if (internalScaleX < kMinPoints || internalScaleX > kMaxPoints || internalScaleY < kMinPoints ||
             internalScaleY > kMaxPoints)
        why = fmt::format("its grid {0} × {1} lies outside {2} to {3} points", internalScaleX, internalScaleY,
                          kMinPoints, kMaxPoints);
    if (why.empty()) return true;
    engine::Debug::LogError(fmt::format("The cut mesh {0} is left empty: {1}", gameObject().GetName(), why));
    return false;
}

// The steps feed one another: points, then their neighbours, then cells, then the mesh. The
// generation rises on every call, rejected sizes included.
void ShardexCutMesh::InitializeMesh() {
    ++shardGeneration;
    cachedShards.clear();
    cachedRectShard.clear();
    if (!SizesValid()) {
        // With both lists empty this uploads a mesh without triangles and disables the collider,
        // so no earlier shape stays behind.
        TryTriangle();
        return;
    }
    GenerateShardPoints();
    GetNeighbors();
    CreateDataGrid();
    TryTriangle();
}

void ShardexCutMesh::WallIndexerUpdated(std::shared_ptr<WallSharedIndexer> oldIndexer,
                                        std::shared_ptr<WallSharedIndexer> newIndexer) {
    if (!newIndexer) return;
    // An empty list means that the panel is whole again, which is handled here by a full rebuild.
    // Other lists go to the base class.
    if (newIndexer->GetIndexes().empty()) {
        ApplyDestroyedWallShards(*newIndexer);
        return;
    }
    ShardexObject::WallIndexerUpdated(std::move(oldIndexer), std::move(newIndexer));
}

void ShardexCutMesh::ApplyReceivedIndexes(const std::vector<int32_t>& indexes) {
    // A non-empty list only adds destruction: a cell missing from it is not restored. Repeated
    // indexes do no harm, and those outside the cell list are skipped.
    if (indexes.empty()) {
        InitializeMesh();
        return;
    }
    for (int32_t index : indexes) {
        if (index < 0 || size_t(index) >= cachedRectShard.size()) continue;
        WindowDoorShard& cell = cachedRectShard[size_t(index)];
        cell.isDestroyed = true;
        cell.health = 0;
    }
    RefreshMesh();
}

void ShardexCutMesh::ApplyDestroyedWallShards(const WallSharedIndexer& indexer) {
    ApplyReceivedIndexes(indexer.GetIndexes());
}

engine::MeshCollider* ShardexCutMesh::meshCollider() const { return meshCollider_.get(); }

// ---------------------------------------------------------------- grid

void ShardexCutMesh::GenerateShardPoints() {
    const int X = internalScaleX, Y = internalScaleY;
    cachedShards.assign(size_t(2) * size_t(X) * size_t(Y), ShardType{});
    // CreateShardNodes steps each row up from yPrevious_, so the points must be made in order. The
    // value moves on only after a full row, because all points of a row need the same start;
    // updating it per point would make the row climb.
    yPrevious_ = 0;
    for (int face = 0; face < 2; ++face)
        for (int y = 0; y < Y; ++y) {
            for (int x = 0; x < X; ++x) {
                const int index = face * X * Y + y * X + x;
                CreateShardNodes(cachedShards[size_t(index)], x, y, face);
            }
            yPrevious_ = yOffset_;
        }
}

void ShardexCutMesh::CreateShardNodes(ShardType& shard, int x, int y, int face) {
    const int X = internalScaleX, Y = internalScaleY;
    const int index = face * X * Y + y * X + x;
    shard.zSide = face;
    shard.positionIndex = index;
    // The sister is the same point on the other face. With 5 × 4 points, 7 and 27 are a pair.
    shard.sisterIndex = face == 0 ? index + X * Y : index - X * Y;
    shard.health = 100;
    // Inner points add one step to the previous point, while the first and last are set straight
    // from the bound. Rounding in the sums therefore cannot move the outer border. A width of 4
    // with 5 points gives -2, -1, 0, 1, 2.
    float px = 0;
    if (x == 0)
        px = -boundScaleX / 2;
    else if (x == X - 1)
        px = boundScaleX / 2;
    else
        px = xPrevious_ + boundScaleX / float(X - 1);
    xPrevious_ = px;
    float py = 0;
    if (y == 0)
        py = -boundScaleY / 2;
    else if (y == Y - 1)
        py = boundScaleY / 2;
    else
        py = yPrevious_ + boundScaleY / float(Y - 1);
    yOffset_ = py;
    const float pz = face == 0 ? boundScaleZ / 2 : -boundScaleZ / 2;
    const bool xBorder = x == 0 || x == X - 1, yBorder = y == 0 || y == Y - 1;
    shard.isCorner = xBorder && yBorder;
    shard.isEdge = xBorder || yBorder;
    shard.shardLocalPosition = {px, py, pz};
    // Rotation and position are applied but the transform's scale is not.
    shard.shardWorldPosition = transform().rotation() * shard.shardLocalPosition + transform().position();
}

// Finds the point one row up, shifted by move, or -1 if there is none. With 5 columns, point 7 and
// move 1 give 13. Point 9 closes its row and gives -1. The last column gives -1 even for move 0.
int ShardexCutMesh::GetNeighborInGrid(int current, int axis, int move) const {
    if (axis != 0 && current % axis == axis - 1) return -1;
    const int n = current + axis + move;
    return n < int(cachedShards.size()) ? n : -1;
}

void ShardexCutMesh::GetNeighbors() {
    const int X = internalScaleX, Y = internalScaleY;
    const int count = int(cachedShards.size());
    for (int i = 0; i < count; ++i) {
        std::vector<int>& list = cachedShards[size_t(i)].neighborShards;
        list.clear();
        // The front face's top row is skipped, because one row up from it would land on the back
        // face's first row. The back's top row runs past the end of the list and gets -1 instead.
        if (i >= X * Y - X && i < X * Y) continue;
        // At the end of a row this names the first point of the next one. That does no harm, since
        // the other two entries are -1 there and CreateDataGrid makes no cell from such a point.
        list.push_back(i + 1 < count ? i + 1 : -1);
        list.push_back(GetNeighborInGrid(i, X, 1));
        list.push_back(GetNeighborInGrid(i, X, 0));
    }
}

void ShardexCutMesh::CreateDataGrid() {
    const int X = internalScaleX, Y = internalScaleY;
    cachedRectShard.clear();
    const engine::Quaternion rotation = transform().rotation();
    const engine::Vector3 origin = transform().position();
    for (int i = 0; i < int(cachedShards.size()); ++i) {
        if (i >= X * Y - X && i < X * Y) continue;
        ShardType& point = cachedShards[size_t(i)];
        // A point makes a cell only as its lower left corner, so points in the last column and the
        // top row are passed over.
        if (point.neighborShards.empty() ||
            std::find(point.neighborShards.begin(), point.neighborShards.end(), -1) != point.neighborShards.end())
            continue;
        const ShardType& right = cachedShards[size_t(point.neighborShards[0])];
        const ShardType& upperRight = cachedShards[size_t(point.neighborShards[1])];
        WindowDoorShard cell;
        const engine::Vector3 p = point.shardLocalPosition;
        cell.vectorCenterLocalPosition = {(p.x + right.shardLocalPosition.x) / 2,
                                          (p.y + upperRight.shardLocalPosition.y) / 2, p.z};
        cell.vectorCenterPosition = rotation * cell.vectorCenterLocalPosition + origin;
        cell.vectorBounds = {(right.shardLocalPosition - p).magnitude(), (upperRight.shardLocalPosition - p).magnitude(),
                             0};
        // The point's list becomes the cell's corner list: right, upper right, upper, self.
        point.neighborShards.push_back(i);
        // The corners run in a loop round the cell, which TriangulateVerts needs to join each to
        // the next. For point 7 in a 5-column grid they are 8, 13, 12 and 7.
        cell.shardIndexLinks = point.neighborShards;
        cell.health = 100;
        cachedRectShard.push_back(std::move(cell));
    }
    const int n = int(cachedRectShard.size());
    for (int c = 0; c < n; ++c) {
        cachedRectShard[size_t(c)].positionIndex = c;
        // Both faces make the same number of cells, front ones first, so half the count separates
        // a pair: of 24 cells, 3 and 15 are sisters.
        cachedRectShard[size_t(c)].sisterIndex = c < n / 2 ? c + n / 2 : c - n / 2;
    }
}

// ---------------------------------------------------------------- mesh

void ShardexCutMesh::IndexVertices() {
    // A power of two lets the mask wrap the probe. At least half the slots stay empty, so a probe
    // always meets one and ends. For 25 vertices the table has 64 slots.
    size_t slots = 16;
    while (slots < vertexCache.size() * 2) slots <<= 1;
    vertexSlots_.assign(slots, -1);
    const size_t mask = slots - 1;
    for (int v = 0; v < int(vertexCache.size()); ++v) {
        const engine::Vector3 p = vertexCache[size_t(v)];
        for (size_t s = PositionHash(p) & mask;; s = (s + 1) & mask) {
            const int32_t held = vertexSlots_[s];
            if (held < 0) {
                vertexSlots_[s] = v;
                break;
            }
            if (vertexCache[size_t(held)] == p) break;  // the first vertex of this position stays
        }
    }
}

// Follows the same probe path as IndexVertices, so it finds the first vertex stored at a position,
// or -1 at the first empty slot. Cells that share a corner thus share one vertex.
int ShardexCutMesh::VertexOf(engine::Vector3 position) const {
    if (vertexSlots_.empty()) return -1;
    const size_t mask = vertexSlots_.size() - 1;
    for (size_t s = PositionHash(position) & mask;; s = (s + 1) & mask) {
        const int32_t held = vertexSlots_[s];
        if (held < 0) return -1;
        if (vertexCache[size_t(held)] == position) return held;
    }
}

void ShardexCutMesh::TriangulateVerts() {
    triangleCache.clear();
    const size_t n = cachedRectShard.size();
    const auto add = [this](int a, int b, int c) {
        // A corner that was not found drops the whole triangle rather than putting -1 in the index
        // list.
        if (a < 0 || b < 0 || c < 0) return;
        triangleCache.push_back(a);
        triangleCache.push_back(b);
        triangleCache.push_back(c);
    };
    const auto pointAt = [this](int index) { return cachedShards[size_t(index)].shardLocalPosition; };
    const auto sisterAt = [this](int index) {
        return cachedShards[size_t(cachedShards[size_t(index)].sisterIndex)].shardLocalPosition;
    };
    for (size_t c = 0; c < n; ++c) {
        const WindowDoorShard& cell = cachedRectShard[c];
        if (cell.isDestroyed || cell.shardIndexLinks.size() != 4) continue;
        const bool front = c < n / 2;
        const int a = VertexOf(cell.vectorCenterLocalPosition);
        // Four triangles fan out from the centre to the corner loop. The back face reverses the
        // order, so its triangles look the other way.
        for (int k = 0; k < 4; ++k) {
            const int pk = cell.shardIndexLinks[size_t(k)], qk = cell.shardIndexLinks[size_t((k + 1) % 4)];
            const int b = VertexOf(pointAt(pk)), cc = VertexOf(pointAt(qk));
            if (front)
                add(a, b, cc);
            else
                add(cc, b, a);
        }
        // Each side of a cell is closed by a quad through the thickness. The front cell adds one
        // triangle of it and its sister the other. Standing cells get these sides even next to a
        // standing neighbour, so the wall is already there when that neighbour goes.
        for (int k = 0; k < 4; ++k) {
            const int pk = cell.shardIndexLinks[size_t(k)], qk = cell.shardIndexLinks[size_t((k + 1) % 4)];
            const int p = VertexOf(pointAt(pk)), q = VertexOf(pointAt(qk));
            if (front)
                add(VertexOf(sisterAt(pk)), q, p);
            else
                add(p, q, VertexOf(sisterAt(qk)));
        }
    }
}

void ShardexCutMesh::GenerateUV() {
    int scale = uvScale;
    // The positions are divided by the scale, so 0 is replaced by 1. The flag limits the warning
    // to one per object.
    if (scale == 0) {
        if (!uvScaleWarned_)
            engine::Debug::LogWarning(
                fmt::format("The cut mesh {0} has a texture scale of 0; 1 is used", gameObject().GetName()));
        uvScaleWarned_ = true;
        scale = 1;
    }
    const float s = float(scale);
    const size_t N = vertexCache.size();
    uvs.resize(N);
    tangentCache.assign(N, engine::Vector4{1, 0, 0, -1});
    for (size_t i = 0; i < N; ++i) {
        const engine::Vector3 v = vertexCache[i];
        // A larger scale stretches the texture: at scale 2, a position of 1 maps to 0.5. Vertices
        // follow the cell order, so the first half belongs to the front face, and the two halves
        // differ in their offset.
        const engine::Vector2 p{v.x / s, v.y / s};
        uvs[i] = i < N / 2 ? engine::Vector2{uvOffset.x + p.x, uvOffset.y + p.y}
                           : engine::Vector2{p.x + 3 * uvOffset.x, p.y + uvOffset.y};
    }
}

void ShardexCutMesh::TryTriangle() {
    // Destroyed cells add their vertices too, five each, so 24 cells always give 120. Destruction
    // then changes only the triangles, and standing cells can still look up every corner.
    vertexCache.clear();
    for (const WindowDoorShard& cell : cachedRectShard) {
        vertexCache.push_back(cell.vectorCenterLocalPosition);
        for (int corner : cell.shardIndexLinks) vertexCache.push_back(cachedShards[size_t(corner)].shardLocalPosition);
    }
    IndexVertices();
    TriangulateVerts();
    GenerateUV();
    Upload();
}

void ShardexCutMesh::Upload() {
    if (!newMesh) {
        newMesh = std::make_shared<engine::Mesh>();
        newMesh->name = "CutMesh";
        newMesh->SetIndexFormat(engine::IndexFormat::UInt32);
    }
    engine::Mesh& mesh = *newMesh;
    // Old contents are dropped when the vertex count changes. The triangle list is emptied in
    // either case, so no old index is paired with the new vertices.
    if (size_t(mesh.vertexCount()) != vertexCache.size()) mesh.Clear();
    mesh.CopyTriangles({}, 0, false);
    mesh.CopyVertices(vertexCache, false);
    mesh.CopyTriangles(triangleCache, 0, false);
    mesh.CopyUVs(0, uvs);
    mesh.CopyTangents(tangentCache);
    // Normals are worked out from the triangles, so both vertices and triangles have to be in
    // place first.
    mesh.RecalculateNormals();
    mesh.RecalculateBounds();
    if (!meshFilter_) meshFilter_ = GetComponent<engine::MeshFilter>();
    if (engine::MeshFilter* filter = meshFilter_.get()) filter->sharedMesh = newMesh;
    if (!meshCollider_) meshCollider_ = GetComponent<engine::MeshCollider>();
    engine::MeshCollider* collider = meshCollider_.get();
    if (!collider) return;
    // Without triangles the collider is given no mesh and is switched off, so a panel with no
    // standing cells leaves nothing to collide with.
    collider->SetSharedMesh(triangleCache.empty() ? nullptr : newMesh);
    collider->SetEnabled(!triangleCache.empty());
}

}  // namespace quelmark::destruction

using QmShardexCutMesh = quelmark::destruction::ShardexCutMesh;
// The alias gives the macro a plain name without colons, and the function called by
// RegisterCutMeshTypes carries that name.
QM_REFLECT(QmShardexCutMesh) {
    using T = quelmark::destruction::ShardexCutMesh;
    engine::reflect::Type<T>("ShardexCutMesh")
        .Base<quelmark::destruction::ShardexObject>()
        .Field("boundScaleX", &T::boundScaleX)
        .Field("boundScaleY", &T::boundScaleY)
        .Field("boundScaleZ", &T::boundScaleZ)
        .Field("internalScaleX", &T::internalScaleX)
        .Field("internalScaleY", &T::internalScaleY)
        .Field("uvScale", &T::uvScale)
        .Field("uvOffset", &T::uvOffset)
        .Field("meshUseCase", &T::meshUseCase)
        .Field("debrisMaterial", &T::debrisMaterial)
        .Check([](T& m, engine::reflect::ReadContext& ctx) {
            // A scale of 150 becomes 100 and -3 becomes 0. Zero passes this check, and GenerateUV
            // later treats it as 1.
            if (m.uvScale < 0 || m.uvScale > 100) {
                ctx.Error("uvScale outside 0 to 100; clamped");
                m.uvScale = std::clamp(m.uvScale, 0, 100);
            }
        });
}

namespace quelmark::destruction {
void RegisterCutMeshTypes() { QmReflect_QmShardexCutMesh(); }
}  // namespace quelmark::destruction
