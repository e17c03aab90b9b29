#pragma once
// An alternative destructible surface on a two-faced shard grid (the cut mesh's layout) with three
// vertices per shard (its point and an x and a y edge point), triangulated block by block. Its
// builds move the neighbour search, the vertex normals and the texture coordinates with tangents
// onto the engine's worker tasks; the layout, the triangles and every call on the mesh stay on the
// main thread, and results are applied there (through the per-frame completion poll) only while
// their run is not cancelled. A new initialise cancels the running initialise, a new refresh the
// running refresh. Each run works on arrays and a spatial index of its own. Floating islands are
// marked destroyed, sisters connected; nothing is detached. Hits find nothing on it.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <tuple>
#include <vector>

#include "destruction/shardex_object.hpp"
#include "engine/gameobject.hpp"
#include "engine/routine.hpp"
#include "engine/worker_tasks.hpp"

namespace engine {
class Mesh;
class MeshFilter;
}  // namespace engine

namespace quelmark::destruction {

class ExperimentalPlaneMesh : public ShardexObject {
public:
    static constexpr int kMaxVertices = 65535;  // the mesh keeps 16-bit indexes

    float boundScaleX = 1, boundScaleY = 1;      // 0.01 to 50
    float boundScaleZ = 0.05f;                   // 0.01 to 1
    int internalScaleX = 2, internalScaleY = 2;  // 2 to 100
    int uvScale = 5;                             // 0 to 100
    engine::Vector2 uvOffset{0, 2};
    std::shared_ptr<engine::Mesh> meshRef;
    engine::Ref<engine::MeshFilter> meshFilter;
    std::vector<engine::Vector3> vertexs;
    std::vector<engine::Vector3> normals;
    std::vector<engine::Vector4> tangents;
    std::vector<engine::Vector2> uvs;
    std::vector<int> triangles;
    std::vector<ShardType> cachedShards;
    std::vector<ShardType> safeShards;
    bool updateRealtimeUV = false;
    float xPrevious = 0, yPrevious = 0, yOffset = 0;

    // The spatial index's key: (column, row, face).
    using Cell = std::tuple<int, int, int>;
    using SpatialIndex = std::map<Cell, int>;

    // What the background jobs return.
    using NormalsResult = std::optional<std::vector<engine::Vector3>>;
    struct TextureResult {
        std::vector<engine::Vector2> uvs;
        std::vector<engine::Vector4> tangents;
    };

    ExperimentalPlaneMesh();
    ~ExperimentalPlaneMesh() override;

    void Start() override;
    // Runs the finished background work's completions, then the real-time texture update.
    void Update() override;
    void OnDestroy() override;

    void ObjectInstantiated(const NetworkHashtable& instantiationData) override;
    void InitializeMesh() override;
    void RefreshMesh() override;

    // ---- frame-step builds (no background work)
    void GenerateThisWallCoroutine();
    void RefreshMeshCoroutine();
    void GenerateWallEditor() {
        CleanMeshCache();
        GenericMethods();
    }
    void GenericMethods();
    void CleanMeshCache();
    void ClearAllCache();

    // ---- steps
    void GenerateShardPoints();
    void CreateShardNodes(ShardType& shard, int x, int y, int face);
    void BuildSpatialIndex();
    void GetNeighbors();
    // False (with one logged error) when the grid would pass the mesh's 16-bit vertex limit.
    bool GenerateMesh();
    void GenerateNormals();
    void GenerateUV();
    void UpdateMesh();
    void RemoveFloatingIslands(bool connectSisters);

    // ---- the jobs, on arrays only (cancelled: nothing)
    static NormalsResult NormalsJob(const std::vector<engine::Vector3>& vertices, const std::vector<int>& tris,
                                    std::stop_token token);
    static std::optional<TextureResult> TextureJob(const std::vector<engine::Vector3>& vertices, int shardCount,
                                                   int uvScale, engine::Vector2 uvOffset, std::stop_token token);
    // Builds a run's own index of the shards and their four neighbours on their face.
    static SpatialIndex IndexJob(const std::vector<ShardType>& shards, int X, int Y);
    static void NeighboursFromIndex(std::vector<ShardType>& shards, const SpatialIndex& index, int X, int Y);

    // ---- read access for tests and tools
    const SpatialIndex& spatialIndex() const { return _gridIndexByCell; }
    // Background work started whose results have not been applied or dropped yet.
    size_t pendingWork() const { return tasks_.pending(); }
    // Waits for the background work and applies its results (tools and tests).
    void CompleteWork();
    int uploadCount() const { return uploads_; }

    const char* typeName() const override { return "ExperimentalPlaneMesh"; }

private:
    struct Snapshot {
        std::shared_ptr<const std::vector<engine::Vector3>> vertices;
        std::shared_ptr<const std::vector<int>> tris;
        int shardCount = 0;
        int uvScale = 5;
        engine::Vector2 uvOffset;
    };
    Snapshot TakeSnapshot() const;
    // Both mesh jobs at once; when both are back, their results are applied unless cancelled.
    void RunMeshJobs(const Snapshot& snapshot, std::stop_token token);
    void Upload(bool setFilter);
    engine::Routine GenerateThisWall();
    engine::Routine RefreshMeshObject();
    static void FillNormals(const std::vector<engine::Vector3>& vertices, const std::vector<int>& tris,
                            std::vector<engine::Vector3>& out, const std::stop_token* token);
    static bool FillTexture(const std::vector<engine::Vector3>& vertices, int shardCount, int uvScale,
                            engine::Vector2 uvOffset, std::vector<engine::Vector2>& uv,
                            std::vector<engine::Vector4>& tan, const std::stop_token* token);

    SpatialIndex _gridIndexByCell;
    std::stop_source _initializeCts, _refreshCts;
    engine::RoutineHandle generateThisWallCoroutine, refreshMeshCoroutine;
    engine::WorkerTasks tasks_;
    int uploads_ = 0;
};

}  // namespace quelmark::destruction
