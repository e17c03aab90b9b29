/*
 * Builds a breakable two-faced wall mesh from a grid of shards, either partly on worker tasks or
 * wholly on the main thread. cachedShards is the source: the layout fills it, GenerateMesh turns
 * it into vertices and triangles, and normals and texture coordinates follow from those before
 * Upload passes them to the mesh. Initialising lays out a new grid and links neighbours, while
 * RefreshMesh keeps the shards and first marks cut-off islands destroyed. Background results come
 * back through tasks_.Poll(), so a run gets no further unless polling goes on.
 */
#include "destruction/experimental_plane_mesh.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "destruction/shardex_worker.hpp"
#include "engine/log.hpp"
#include "engine/mesh.hpp"
#include "engine/physics.hpp"
#include "engine/random.hpp"
#include "engine/render_data.hpp"
#include "engine/transform.hpp"
#include "net/wire/records.hpp"

namespace quelmark::destruction {

namespace {

// Work arrays lent to the island search and handed back after it (main thread only).
template <class T>
class ArrayPool {
public:
    // Takes the last array returned, if there is one, and grows it when too short. It may be
    // longer than asked and still hold old values, so the caller must clear what it reads before
    // writing.
    static std::vector<T> Rent(size_t atLeast) {
        std::vector<std::vector<T>>& free = Free();
        std::vector<T> out;
        if (!free.empty()) {
            out = std::move(free.back());
            free.pop_back();
        }
        if (out.size() < atLeast) out.resize(atLeast);
        return out;
    }
    static void Return(std::vector<T>&& array) { Free().push_back(std::move(array)); }

private:
    static std::vector<std::vector<T>>& Free() {
        static std::vector<std::vector<T>> free;
        return free;
    }
};

}  // namespace

ExperimentalPlaneMesh::ExperimentalPlaneMesh() = default;

// The jobs carry tokens that share these sources' state, so a stop requested here still reaches
// work already on a worker thread.
ExperimentalPlaneMesh::~ExperimentalPlaneMesh() {
    _initializeCts.request_stop();
    _refreshCts.request_stop();
}

void ExperimentalPlaneMesh::Start() {
    if (!meshFilter) meshFilter = GetComponent<engine::MeshFilter>();
}

void ExperimentalPlaneMesh::Update() {
    tasks_.Poll();
    if (updateRealtimeUV && !vertexs.empty()) {
        GenerateUV();
        UpdateMesh();
    }
}

void ExperimentalPlaneMesh::OnDestroy() {
    _initializeCts.request_stop();
    _refreshCts.request_stop();
    ShardexObject::OnDestroy();
}

// Loops until nothing is pending, because a completion can start more work: the neighbour job's
// completion queues the two mesh jobs. When a poll completes nothing, the thread yields to the
// workers.
void ExperimentalPlaneMesh::CompleteWork() {
    while (tasks_.pending() > 0) {
        if (tasks_.Poll() == 0) std::this_thread::yield();
    }
}

void ExperimentalPlaneMesh::ObjectInstantiated(const NetworkHashtable& data) {
    ShardexObject::ObjectInstantiated(data);
    // The values are read into locals and assigned only once all four are there, so data lacking
    // one key leaves the earlier size whole.
    float bx = 0, by = 0;
    int32_t ix = 0, iy = 0;
    const auto fail = [&](const char* key) {
        engine::Debug::LogError(fmt::format("The experimental surface {0} cannot read \"{1}\" of its instantiation data",
                                            gameObject().GetName(), key));
    };
    if (!data.TryGetValue("boundScaleX", bx)) return fail("boundScaleX");
    if (!data.TryGetValue("boundScaleY", by)) return fail("boundScaleY");
    if (!data.TryGetValue("internalScaleX", ix)) return fail("internalScaleX");
    if (!data.TryGetValue("internalScaleY", iy)) return fail("internalScaleY");
    boundScaleX = bx;
    boundScaleY = by;
    internalScaleX = ix;
    internalScaleY = iy;
}

// ---------------------------------------------------------------- layout

void ExperimentalPlaneMesh::GenerateShardPoints() {
    const int X = internalScaleX, Y = internalScaleY;
    ++shardGeneration;
    cachedShards.assign(size_t(2) * size_t(std::max(X, 0)) * size_t(std::max(Y, 0)), ShardType{});
    yPrevious = 0;
    for (int face = 0; face < 2; ++face)
        for (int y = 0; y < Y; ++y) {
            for (int x = 0; x < X; ++x) {
                const int index = face * X * Y + y * X + x;
                CreateShardNodes(cachedShards[size_t(index)], x, y, face);
            }
            yPrevious = yOffset;
        }
}

// Places one shard by its column, row and face. With boundScaleX 4 and internalScaleX 5 the step
// sx is 1 and the columns lie at -2, -1, 0, 1 and 2. Both grid sizes must be at least 2, as the
// step divides by the size less one.
void ExperimentalPlaneMesh::CreateShardNodes(ShardType& shard, int x, int y, int face) {
    const int X = internalScaleX, Y = internalScaleY;
    const int index = face * X * Y + y * X + x;
    const float sx = boundScaleX / float(X - 1), sy = boundScaleY / float(Y - 1);
    shard.zSide = face;
    shard.positionIndex = index;
    // The same cell on the other face is one whole face away: on a 5 x 3 grid, shards 7 and 22 are
    // sisters.
    shard.sisterIndex = face == 0 ? index + X * Y : index - X * Y;
    shard.health = 100;
    shard.isDestroyed = false;
    // The last column takes the bound itself rather than the running sum, so rounding built up
    // along the row can't shift the border.
    const float px = x == 0 ? -boundScaleX / 2 : x == X - 1 ? boundScaleX / 2 : xPrevious + sx;
    xPrevious = px;
    const float py = y == 0 ? -boundScaleY / 2 : y == Y - 1 ? boundScaleY / 2 : yPrevious + sy;
    yOffset = py;
    const bool xBorder = x == 0 || x == X - 1, yBorder = y == 0 || y == Y - 1;
    shard.isCorner = xBorder && yBorder;
    shard.isEdge = xBorder || yBorder;
    shard.shardLocalPosition = {px, py, face == 0 ? boundScaleZ / 2 : -boundScaleZ / 2};
    shard.shardWorldPosition = transform().rotation() * shard.shardLocalPosition + transform().position();
    engine::Random& random = engine::Random::Global();
    // Halved below, the draw puts an edge point between a tenth and half of a step from its shard,
    // so it doesn't pass the middle between two neighbours.
    const float rx = random.Range(0.2f * sx, sx), ry = random.Range(0.2f * sy, sy);
    shard.xEdgePosition = shard.shardLocalPosition + engine::Vector3{rx / 2, 0, 0};
    shard.yEdgePosition = shard.shardLocalPosition + engine::Vector3{0, ry / 2, 0};
}

// ---------------------------------------------------------------- neighbours

ExperimentalPlaneMesh::SpatialIndex ExperimentalPlaneMesh::IndexJob(const std::vector<ShardType>& shards, int X, int Y) {
    SpatialIndex index;
    const int face = X * Y;
    for (int i = 0; i < int(shards.size()); ++i) {
        const bool back = i >= face;
        const int l = back ? i - face : i;
        index.emplace(Cell{l % X, l / X, back ? 1 : 0}, i);
    }
    return index;
}

// Looks up the four cells around each shard on its own face. A cell outside the grid isn't in the
// index, so that link keeps the value it had.
void ExperimentalPlaneMesh::NeighboursFromIndex(std::vector<ShardType>& shards, const SpatialIndex& index, int X, int Y) {
    const int face = X * Y;
    for (int i = 0; i < int(shards.size()); ++i) {
        ShardType& s = shards[size_t(i)];
        const int f = i >= face ? 1 : 0, l = i - f * face, c = l % X, r = l / X;
        const auto at = [&](int dc, int dr, int& field) {
            if (auto it = index.find(Cell{c + dc, r + dr, f}); it != index.end()) field = it->second;
        };
        at(-1, 0, s.neighborShardsLeft);
        at(1, 0, s.neighborShardsRight);
        at(0, -1, s.neighborShardsDown);
        at(0, 1, s.neighborShardsUp);
    }
}

void ExperimentalPlaneMesh::BuildSpatialIndex() {
    _gridIndexByCell = IndexJob(cachedShards, internalScaleX, internalScaleY);
}

void ExperimentalPlaneMesh::GetNeighbors() {
    const int X = internalScaleX, N = int(cachedShards.size());
    if (!_gridIndexByCell.empty()) {
        NeighboursFromIndex(cachedShards, _gridIndexByCell, X, internalScaleY);
        return;
    }
    for (int i = 0; i < N; ++i) {
        ShardType& s = cachedShards[size_t(i)];
        if (i - 1 >= 0) s.neighborShardsLeft = i - 1;
        if (i + 1 < N) s.neighborShardsRight = i + 1;
        if (i - X >= 0) s.neighborShardsDown = i - X;
        if (i + X < N) s.neighborShardsUp = i + X;
    }
}

// ---------------------------------------------------------------- mesh

bool ExperimentalPlaneMesh::GenerateMesh() {
    const int S = int(cachedShards.size()), X = internalScaleX, Y = internalScaleY;
    // 21845 shards give exactly 65535 vertices and still pass; one more is refused. The product is
    // widened first so that it can't overflow int.
    if (3 * int64_t(S) > kMaxVertices) {
        engine::Debug::LogError(fmt::format("The experimental surface {0} of {1} x {2} shards per face would pass {3} "
                                            "vertices and is not built",
                                            gameObject().GetName(), X, Y, kMaxVertices));
        return false;
    }
    if (!meshFilter) meshFilter = GetComponent<engine::MeshFilter>();
    if (!meshRef) {
        meshRef = std::make_shared<engine::Mesh>();
        if (engine::MeshFilter* filter = meshFilter.get()) filter->sharedMesh = meshRef;
    }
    if (vertexs.size() != size_t(3) * size_t(S)) vertexs.assign(size_t(3) * size_t(S), engine::Vector3{});
    for (int i = 0; i < S; ++i) {
        ShardType& s = cachedShards[size_t(i)];
        vertexs[size_t(i)] = s.shardLocalPosition;
        const int e = S + 2 * i;
        vertexs[size_t(e)] = s.xEdgePosition;
        vertexs[size_t(e) + 1] = s.yEdgePosition;
        s.xEdgeIndex = S + 2 * i;
        s.yEdgeIndex = S + 2 * i + 1;
    }
    triangles.clear();
    std::vector<int>* previous = ShardexWorker::GetTriangle();
    // StructureShards takes no output list, so the target is set on ShardexWorker for the loop and
    // the former one is put back afterwards.
    ShardexWorker::SetTriangle(&triangles);
    // Blocks are formed only when the shard list fits the current grid size; otherwise the indexes
    // below could run past the list.
    for (int f = 0; f < 2 && S == 2 * X * Y; ++f)
        for (int y = 0; y + 1 < Y; ++y)
            for (int x = 0; x + 1 < X; ++x) {
                const int i = f * X * Y + y * X + x;
                const size_t a = size_t(i), up = size_t(X);
                ShardexWorker::StructureShards(cachedShards[a], cachedShards[a + 1], cachedShards[a + up],
                                               cachedShards[a + up + 1], f == 1);
            }
    ShardexWorker::SetTriangle(previous);
    return true;
}

// Adds each triangle's unit normal to its three corners, so small and large triangles weigh the
// same. The sums aren't scaled back to length 1, and a vertex used by no triangle keeps a zero
// normal. A null token means the pass can't be cancelled; a stop leaves a partial result, which
// NormalsJob throws away.
void ExperimentalPlaneMesh::FillNormals(const std::vector<engine::Vector3>& v, const std::vector<int>& tris,
                                        std::vector<engine::Vector3>& out, const std::stop_token* token) {
    out.assign(v.size(), engine::Vector3{});
    if (tris.size() < 3) return;
    for (size_t t = 0; t + 2 < tris.size(); t += 3) {
        if (token && token->stop_requested()) return;
        const int a = tris[t], b = tris[t + 1], c = tris[t + 2];
        if (a < 0 || b < 0 || c < 0 || size_t(a) >= v.size() || size_t(b) >= v.size() || size_t(c) >= v.size()) continue;
        engine::Vector3 n = engine::Vector3::Cross(v[size_t(b)] - v[size_t(a)], v[size_t(c)] - v[size_t(a)]);
        const float length = n.magnitude();
        if (length > 1e-6f) n = n * (1.0f / length);
        for (int k : {a, b, c}) out[size_t(k)] = out[size_t(k)] + n;
    }
}

// Maps x and y straight onto the texture, divided by the scale, with the offset counted twice on
// the back face. With scale 5 and offset (0, 2), a point at (1, 1) gets (0.2, 2.2) in front and
// (0.2, 4.2) behind. False means no input or a stop, which may leave the arrays partly written.
bool ExperimentalPlaneMesh::FillTexture(const std::vector<engine::Vector3>& v, int S, int scale, engine::Vector2 offset,
                                        std::vector<engine::Vector2>& uv, std::vector<engine::Vector4>& tan,
                                        const std::stop_token* token) {
    const int N = int(v.size());
    if (N == 0 || S <= 0) return false;
    if (uv.size() != size_t(N)) uv.assign(size_t(N), engine::Vector2{});
    if (tan.size() != size_t(N)) tan.assign(size_t(N), engine::Vector4{});
    const float u = float(scale == 0 ? 1 : scale);
    for (int j = 0; j < N; ++j) {
        if (token && token->stop_requested()) return false;
        tan[size_t(j)] = {1, 0, 0, -1};
        // The back face owns the second half of the shard points and of the edge points: with 8
        // shards and 24 vertices, 4 to 7 and 16 to 23.
        const bool back = (j >= S / 2 && j < S) || j >= N - S;
        const float k = back ? 2.0f : 1.0f;
        uv[size_t(j)] = {v[size_t(j)].x / u + k * offset.x, v[size_t(j)].y / u + k * offset.y};
    }
    return true;
}

void ExperimentalPlaneMesh::GenerateNormals() {
    FillNormals(vertexs, triangles, normals, nullptr);
}

void ExperimentalPlaneMesh::GenerateUV() {
    if (vertexs.empty() || cachedShards.empty()) return;
    FillTexture(vertexs, int(cachedShards.size()), uvScale, uvOffset, uvs, tangents, nullptr);
}

ExperimentalPlaneMesh::NormalsResult ExperimentalPlaneMesh::NormalsJob(const std::vector<engine::Vector3>& vertices,
                                                                       const std::vector<int>& tris,
                                                                       std::stop_token token) {
    std::vector<engine::Vector3> out;
    FillNormals(vertices, tris, out, &token);
    if (token.stop_requested()) return std::nullopt;
    return out;
}

std::optional<ExperimentalPlaneMesh::TextureResult> ExperimentalPlaneMesh::TextureJob(
    const std::vector<engine::Vector3>& vertices, int shardCount, int scale, engine::Vector2 offset,
    std::stop_token token) {
    TextureResult result;
    if (!FillTexture(vertices, shardCount, scale, offset, result.uvs, result.tangents, &token)) return std::nullopt;
    return result;
}

// Leaves out texture coordinates, tangents or normals whose count doesn't match the vertices. With
// setFilter false only the filter is skipped; a collider still gets the mesh.
void ExperimentalPlaneMesh::Upload(bool setFilter) {
    if (!meshFilter) meshFilter = GetComponent<engine::MeshFilter>();
    if (!meshRef) meshRef = std::make_shared<engine::Mesh>();
    engine::Mesh& mesh = *meshRef;
    if (mesh.vertexCount() != int(vertexs.size())) mesh.Clear();
    mesh.CopyVertices(vertexs, false);
    mesh.CopyTriangles(triangles, 0, false);
    if (uvs.size() == vertexs.size()) mesh.CopyUVs(0, uvs);
    if (tangents.size() == vertexs.size()) mesh.CopyTangents(tangents);
    if (normals.size() == vertexs.size()) mesh.CopyNormals(normals);
    mesh.RecalculateBounds();
    mesh.ClearBlendShapes();
    if (auto* collider = GetComponent<engine::MeshCollider>()) collider->SetSharedMesh(meshRef);
    if (setFilter)
        if (engine::MeshFilter* filter = meshFilter.get()) filter->sharedMesh = meshRef;
    ++uploads_;
}

void ExperimentalPlaneMesh::UpdateMesh() {
    Upload(true);
}

void ExperimentalPlaneMesh::CleanMeshCache() {
    vertexs.clear();
    triangles.clear();
    tangents.clear();
    normals.clear();
    uvs.clear();
}

void ExperimentalPlaneMesh::ClearAllCache() {
    CleanMeshCache();
    cachedShards.clear();
}

// Normals need the triangles and both later passes need the vertices, so GenerateMesh comes first;
// if it refuses the grid, nothing is uploaded.
void ExperimentalPlaneMesh::GenericMethods() {
    if (!GenerateMesh()) return;
    GenerateNormals();
    GenerateUV();
    UpdateMesh();
}

// ---------------------------------------------------------------- islands

void ExperimentalPlaneMesh::RemoveFloatingIslands(bool connectSisters) {
    const int X = internalScaleX, Y = internalScaleY, N = int(cachedShards.size());
    if (N == 0 || X < 2 || Y < 2) return;
    std::vector<uint8_t> visited = ArrayPool<uint8_t>::Rent(size_t(N));
    std::vector<int> stack = ArrayPool<int>::Rent(size_t(N));
    // The rented array may hold marks of an earlier search. The stack needs no clearing, as it is
    // read only where push has written.
    std::fill(visited.begin(), visited.begin() + N, uint8_t{0});
    int top = 0;
    const auto push = [&](int i) {
        // Marking on push lets each shard enter the stack at most once, so N slots are enough.
        // Destroyed shards are refused and so block the way.
        if (i < 0 || i >= N || visited[size_t(i)] || cachedShards[size_t(i)].isDestroyed) return;
        visited[size_t(i)] = 1;
        stack[size_t(top++)] = i;
    };
    const int face = X * Y;
    for (int f = 0; f * face < N; ++f) {
        for (int x = 0; x < X; ++x) {
            push(f * face + x);
            push(f * face + (Y - 1) * X + x);
        }
        for (int y = 0; y < Y; ++y) {
            push(f * face + y * X);
            push(f * face + y * X + X - 1);
        }
    }
    for (const ShardType& s : safeShards) push(s.positionIndex);
    while (top > 0) {
        const int i = stack[size_t(--top)];
        const int l = i % face, c = l % X, r = l / X;
        // Without the column tests the fill would step from the end of one row to the start of the
        // next, which are adjacent in the list.
        if (c > 0) push(i - 1);
        if (c < X - 1) push(i + 1);
        if (r > 0) push(i - X);
        if (r < Y - 1) push(i + X);
        if (connectSisters) push(cachedShards[size_t(i)].sisterIndex);
    }
    for (int i = 0; i < N; ++i) {
        ShardType& s = cachedShards[size_t(i)];
        if (s.isDestroyed || visited[size_t(i)]) continue;
        s.isDestroyed = true;
        if (connectSisters && s.sisterIndex >= 0 && s.sisterIndex < N) cachedShards[size_t(s.sisterIndex)].isDestroyed = true;
    }
    ArrayPool<uint8_t>::Return(std::move(visited));
    ArrayPool<int>::Return(std::move(stack));
}

// ---------------------------------------------------------------- runs

ExperimentalPlaneMesh::Snapshot ExperimentalPlaneMesh::TakeSnapshot() const {
    return {std::make_shared<const std::vector<engine::Vector3>>(vertexs), std::make_shared<const std::vector<int>>(triangles),
            int(cachedShards.size()), uvScale, uvOffset};
}

// The two completions share one Join: the first only stores its result, the second applies the
// pair in a single upload. The counter needs no lock because completions run on the polling
// thread. The token is read again at the end, as a stop may come after a job has finished.
void ExperimentalPlaneMesh::RunMeshJobs(const Snapshot& snap, std::stop_token token) {
    struct Join {
        NormalsResult normals;
        std::optional<TextureResult> texture;
        int left = 2;
    };
    auto join = std::make_shared<Join>();
    const auto apply = [this, join, token] {
        if (--join->left > 0 || token.stop_requested()) return;  // the last of the two applies
        if (join->normals) normals = std::move(*join->normals);
        if (join->texture) {
            uvs = std::move(join->texture->uvs);
            tangents = std::move(join->texture->tangents);
        }
        Upload(false);
    };
    tasks_.Run<NormalsResult>([snap, token] { return NormalsJob(*snap.vertices, *snap.tris, token); },
                              [join, apply](NormalsResult r) {
                                  join->normals = std::move(r);
                                  apply();
                              });
    tasks_.Run<std::optional<TextureResult>>(
        [snap, token] { return TextureJob(*snap.vertices, snap.shardCount, snap.uvScale, snap.uvOffset, token); },
        [join, apply](std::optional<TextureResult> r) {
            join->texture = std::move(r);
            apply();
        });
}

// Queues the neighbour search for a fresh layout; its completion builds the triangles and starts
// the mesh jobs with the same token. A later InitializeMesh thus cancels this run at either stage.
void ExperimentalPlaneMesh::InitializeMesh() {
    _initializeCts.request_stop();
    _initializeCts = std::stop_source();
    const std::stop_token token = _initializeCts.get_token();
    cachedShards.clear();
    CleanMeshCache();
    GenerateShardPoints();
    // The neighbour job works on a copy of its own and hands back the index and the links.
    auto shards = std::make_shared<std::vector<ShardType>>(cachedShards);
    const int X = internalScaleX, Y = internalScaleY, generation = shardGeneration;
    tasks_.Run<std::shared_ptr<SpatialIndex>>(
        [shards, X, Y, token]() -> std::shared_ptr<SpatialIndex> {
            if (token.stop_requested()) return nullptr;
            auto index = std::make_shared<SpatialIndex>(IndexJob(*shards, X, Y));
            NeighboursFromIndex(*shards, *index, X, Y);
            return index;
        },
        [this, shards, token, generation](std::shared_ptr<SpatialIndex> index) {
            if (token.stop_requested() || !index) return;
            // Links are taken only while the layout is the one that was copied; a
            // GenerateShardPoints since then has raised shardGeneration. Copying links alone keeps
            // damage done to the shards while the job ran.
            if (generation == shardGeneration && shards->size() == cachedShards.size()) {
                _gridIndexByCell = std::move(*index);
                for (size_t i = 0; i < shards->size(); ++i) {
                    ShardType& s = cachedShards[i];
                    const ShardType& n = (*shards)[i];
                    s.neighborShardsLeft = n.neighborShardsLeft;
                    s.neighborShardsRight = n.neighborShardsRight;
                    s.neighborShardsDown = n.neighborShardsDown;
                    s.neighborShardsUp = n.neighborShardsUp;
                }
            }
            if (!GenerateMesh()) return;
            RunMeshJobs(TakeSnapshot(), token);
        });
}

// Islands are marked before the mesh is built, so the triangles are made from the shards' final
// state. An earlier refresh is stopped even when there are no shards and nothing new starts.
void ExperimentalPlaneMesh::RefreshMesh() {
    _refreshCts.request_stop();
    _refreshCts = std::stop_source();
    if (cachedShards.empty()) return;
    RemoveFloatingIslands(true);
    CleanMeshCache();
    if (!GenerateMesh()) return;
    RunMeshJobs(TakeSnapshot(), _refreshCts.get_token());
}

// ---------------------------------------------------------------- frame-step builds

void ExperimentalPlaneMesh::GenerateThisWallCoroutine() {
    if (!gameObject().activeInHierarchy()) return;
    if (generateThisWallCoroutine.running()) StopRoutine(generateThisWallCoroutine);
    generateThisWallCoroutine = StartRoutine(GenerateThisWall());
}

void ExperimentalPlaneMesh::RefreshMeshCoroutine() {
    if (!gameObject().activeInHierarchy()) return;
    if (refreshMeshCoroutine.running()) StopRoutine(refreshMeshCoroutine);
    refreshMeshCoroutine = StartRoutine(RefreshMeshObject());
}

engine::Routine ExperimentalPlaneMesh::GenerateThisWall() {
    cachedShards.clear();
    CleanMeshCache();
    co_await engine::WaitEndOfFrame{};
    GenerateShardPoints();
    GetNeighbors();
    GenericMethods();
}

// Rebuilds the arrays from the present shards after the frame ends, without a new layout or an
// island search.
engine::Routine ExperimentalPlaneMesh::RefreshMeshObject() {
    CleanMeshCache();
    co_await engine::WaitEndOfFrame{};
    GenericMethods();
}

}  // namespace quelmark::destruction
