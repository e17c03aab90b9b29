#pragma once
// The destructible wall or floor used in play: a regular grid of shard points over a rectangle
// on a front and a back face, meshed cell by cell by the marching-squares step, rebuilt at the
// end of the frame whenever shards die, shedding unanchored islands as physics chunks.
//
// Lifecycle: networked instantiation (or InitializeMesh) starts the generation routine, which
// lays the grid at the end of the frame; while it waits the surface has no shards, so hits find
// nothing. RefreshMesh (after breaks) syncs sisters and runs the island pass at once and defers
// the rebuild to the end of the frame: one rebuild per surface per frame. Chunks are neither
// networked nor pooled; each lives chunkLifetime seconds (0: until its scene ends).

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/services/offline_attach.hpp"
#include "destruction/shardex_object.hpp"
#include "engine/assets.hpp"
#include "engine/mesh.hpp"
#include "engine/routine.hpp"

namespace engine {
class Material;
class MeshCollider;
class MeshFilter;
}  // namespace engine

namespace quelmark::destruction {

class ShardexShaderOutline;
class DestructibleParent;

// A set of directed edge keys kept in its own storage: emptied, not freed, between rebuilds, and
// walked in the order the keys were added.
class EdgeKeySet {
public:
    void Reserve(size_t count);
    void Clear();
    bool Contains(uint64_t key) const { return Find(key) >= 0; }
    void Insert(uint64_t key);
    void Erase(uint64_t key);
    bool empty() const { return live_ == 0; }
    size_t size() const { return live_; }
    template <class F>
    void ForEach(F&& visit) const {
        for (uint64_t k : keys_)
            if (k != kRemoved) visit(k);
    }

private:
    static constexpr uint64_t kRemoved = ~uint64_t{0};
    int Find(uint64_t key) const;
    void Rehash(size_t slots);
    std::vector<uint64_t> keys_;  // in insertion order; kRemoved where erased
    std::vector<int32_t> slots_;  // -1 empty, -2 erased, else an index into keys_
    size_t live_ = 0;
};

class ShardexCustomMesh : public ShardexObject, public IAttachOfflineComponent {
public:
    enum class TangentHandednessMode { ConsistentPositive = 0, FlipBackFaceW = 1 };

    static constexpr float BASE_EPSILON = 0.00001f;
    static constexpr float AREA_EPSILON_SCALE_FACTOR = 0.000001f;

    // ---- settings (inspector ranges in the comments; out-of-range values are clamped on load)
    float boundScaleX = 1, boundScaleY = 1;      // 1 to 50
    float boundScaleZ = 0.05f;                   // 0.01 to 1
    int internalScaleX = 2, internalScaleY = 2;  // 2 to 100
    int uvScale = 5;                             // 0 to 100
    engine::Vector2 uvOffset{0, 2};
    bool generateBackFace = true;
    TangentHandednessMode uvTangentHandedness = TangentHandednessMode::ConsistentPositive;
    std::shared_ptr<engine::Mesh> meshRef;
    engine::Ref<engine::MeshFilter> meshFilter;
    bool bridgeFacesForIslands = false;
    bool detachIslands = false;
    bool addRimWalls = true;
    bool validateWindingOrder = true;
    std::shared_ptr<engine::Material> rimMaterial;
    // Authored materials: the surface's own (given to its renderer when that has none) and the
    // rim material of chunks, loaded when the component wakes.
    engine::AssetReference surfaceMaterial;
    engine::AssetReference rimMaterialAsset;
    float edgeRandomizationScale = 1;  // 0 to 1
    float chunkLifetime = 10;          // 0 to 300
    int chunkLayer = -1;
    std::vector<ShardType> safeShards;  // anchors: the positionIndex of each never floats
    bool enableGizmos = false, showSubNodes = false, showAllLists = false;
    // The level-building group that writes its shared settings into this surface, if any.
    engine::Ref<DestructibleParent> parent;

    // ---- state
    std::vector<ShardType> cachedShards;  // index order; empty while unbuilt or regenerating
    std::vector<engine::Vector3> vertexs;
    std::vector<engine::Vector2> uvs;
    std::vector<engine::Vector3> normals;
    std::vector<engine::Vector4> tangents;
    std::vector<int> triangles;
    std::vector<ShardRegion> cachedRegions;
    int scaleXPlusOne = 0, scaleYPlusOne = 0, scaleXMinusOne = 0, scaleYMinusOne = 0;
    float halfBoundScaleX = 0, halfBoundScaleY = 0;
    float boundDivInerScalesX = 0, boundDivInerScalesY = 0;
    engine::Vector3 _currentPosition;
    engine::Quaternion _eulerAngle;

    ShardexCustomMesh();
    ~ShardexCustomMesh() override;

    void Awake() override;
    void Start() override;

    // ---- surface
    std::vector<Shard*> cachedBaseShards() const override;
    void FillBaseShards(std::vector<Shard*>& out) const override;
    // Marks the listed shards destroyed and rebuilds once when any was standing; indexes past
    // the surface are skipped with "Index out of bounds!".
    void ApplyReceivedIndexes(const std::vector<int32_t>& indexes) override;
    void InitializeMesh() override;
    void RefreshMesh() override;
    // Reads "boundScaleX"/"boundScaleY" (floats) and "internalScaleX"/"internalScaleY"
    // (integers); boundScaleZ 0.05 and detachIslands on; generates, then applies the
    // synchronised destroyed list. Bad data: one error naming the object and the key, unbuilt.
    void ObjectInstantiated(const NetworkHashtable& instantiationData) override;
    std::vector<std::string> GetTypesToAttach() override { return {"OfflineWallDestruction"}; }

    // ---- generation
    void GenerateThisWallCoroutine(bool withCompletion);
    void ClearAllCache();
    // The editor's rebuild: the mesh caches forgotten, then the mesh laid again from the grid.
    virtual void GenerateWallEditor() {
        CleanMeshCache();
        GenericMethods();
    }
    virtual void CleanMeshCache();
    virtual void GenerateShardPoints();
    void CreateShardNodes(ShardType& shard, int x, int y, float zOffset);
    void GetNeighbors();
    virtual void GenericMethods();
    virtual void InitializeBaseGeometry();
    void GenerateMesh();
    void GenerateUV();
    void GenerateNormals();
    void GenerateTangents();
    virtual void BuildShardNeighborLookup();
    static engine::Vector3 GetWorldPosition(engine::Vector3 world, engine::Vector3 local,
                                            engine::Quaternion rotation) {
        return world + rotation * local;
    }
    // The completion step of a networked instantiation: the synchronised destroyed shards.
    void ApplySynchronisedShards();

    // ---- rebuild
    void RefreshMeshCoroutine();
    virtual void RebuildTopology();
    void RegenerateTriangles();
    void ValidateAndFixWindingOrder();
    void ValidateAndFixWindingOrder(int triStart, int triEnd, engine::Vector3 expectedLocalNormal);
    void CullSliverTriangles();
    virtual void AppendRimWallsForMainPlane();
    void FindBoundaryEdges(int shardCount, EdgeKeySet& edgesFront) const;
    static void ToggleEdge(EdgeKeySet& set, int u, int v);
    int GetOtherFaceVertex(int vertexIndex, int shardCount) const;
    virtual void UpdateMesh();
    static void SanitizeTrianglesInPlace(std::vector<int>& triangleList, int vertexCount);
    virtual float GetTriangleAreaEpsilon() const;
    float GetTriangleAreaEpsilonDynamic() const { return GetTriangleAreaEpsilon(); }
    virtual float GetScaleAwareEpsilon() const;
    // The rim of the damage after every rebuild: the destroyed set and the edge shards (destroyed
    // shards with a standing neighbour), the manager's nuggets along them, and the damage outline
    // (at most 90 points; a larger rim merged into at most 90 clusters).
    virtual void WallDamagedShader();
    // The rim of the last rebuild's edge shards (in range): nuggets spawned along it, or released
    // when it is empty; the outline given its points or clusters, then its boundary points.
    void PublishDamageRim(ShardexShaderOutline& outline);
    virtual void ResetShaderOutline();
    // Merges positions into at most maxCentroids clusters (x, y, z, radius): buckets of a size
    // that grows with the count, then pairwise merges of the closest pair.
    static std::vector<engine::Vector4> ClusterEdgeShardsIntoCentroids(const std::vector<engine::Vector3>& positions,
                                                                       int maxCentroids, float baseRadius);
    static constexpr int kMaxOutlinePoints = 90;
    // The surface's outline component (on its object), found when first needed.
    engine::Ref<ShardexShaderOutline> shardexShaderOutline;
    const std::vector<int>& destroyedShardSet() const { return _destroyedShardSet; }
    const std::vector<int>& edgeShardIndices() const { return _edgeShardIndices; }

    // ---- islands and chunks
    void SyncSisterDestruction();
    void RemoveFloatingIslands(bool connectSisters);
    void DetachFloatingIslands(bool connectSisters);
    void FindFloatingIslands(bool connectSisters, std::vector<std::vector<int>>& result);
    bool TryBuildChunkMesh(const std::vector<int>& islandShards, std::shared_ptr<engine::Mesh>& chunkMesh);
    engine::GameObject* SpawnChunk(const std::shared_ptr<engine::Mesh>& chunkMesh);
    void AppendRimWallsForChunk(const std::unordered_map<int, int>& vertexRemap,
                                const std::unordered_set<int>& usedVertices, std::vector<int>& triangleList,
                                int shardCount);
    void KillShardAndSister(int shardIndex);
    void EnsureIslandBuffers(int capacity);
    void ResetIslandState(int total);
    void SeedFaceEdges(int baseIndex, int width, int height);
    void SeedSafeAnchors();
    void PushIfVisitable(int shardIndex);
    void ExpandAllConnected(int width, int height, int faceCount, bool connectSisters);
    void DestroyUnvisitedIslands(int total, bool connectSisters);
    void VerifyNoIslands();
    bool CheckAllNeighbors(const std::vector<int>& neighborsList, bool state) const;

    // ---- read access for tests, tools and the damage feed
    const std::vector<std::vector<int>>& shardNeighbors() const { return _shardNeighbors; }
    const std::vector<engine::Vector3>& workingVertices() const { return _workingVertices; }
    engine::MeshCollider* meshCollider() const;
    bool generating() const { return generateThisWallCoroutine_.running(); }
    bool rebuildPending() const { return refreshMeshCoroutine_.running(); }
    // Rebuilds run so far (RebuildTopology calls).
    int rebuildCount() const { return rebuildCount_; }
    bool built() const { return !_baseVertices.empty(); }

    const char* typeName() const override { return "ShardexCustomMesh"; }

    // What the inspector and the loader allow of the bounds: a custom mesh spans 1 to 50 and has
    // a thickness (0 reads as 0.05); a plane mesh may be smaller and keeps a zero thickness.
    virtual float minBoundScale() const { return 1.0f; }
    virtual bool keepsZeroThickness() const { return false; }

protected:
    virtual engine::Routine GenerationRoutine(bool withCompletion);
    virtual engine::Routine RebuildRoutine();
    // The grid step from one point to the next along x and y, and the bounds every laid point is
    // kept within (the custom mesh steps by its current settings and keeps every point).
    virtual float GridStepX() const { return boundDivInerScalesX; }
    virtual float GridStepY() const { return boundDivInerScalesY; }
    virtual engine::Vector3 ClampToBounds(engine::Vector3 p) const { return p; }
    // Where the winding check and the sliver cull read positions (the custom mesh: its output
    // array, which holds the base geometry between rebuilds).
    virtual const std::vector<engine::Vector3>& positionSource() const { return vertexs; }
    // Whether a one-faced grid still gives each shard the index its sister would have (past the
    // array, so no consumer finds one); otherwise it has none (-1).
    bool sisterPastOneFace_ = false;
    int shardCount() const { return static_cast<int>(cachedShards.size()); }
    bool hasBackFace() const { return generateBackFace; }
    // Reads and checks the size keys; false (with one error) when they do not make a surface.
    bool ReadSizes(const NetworkHashtable& data, float minBound = 1.0f);
    void CountFloatingFill(bool connectSisters);
    // The authored materials, once the fields are read (the renderer's own list wins).
    void LoadAuthoredMaterials();

    // walk over the grid
    float _xPrevious = 0, _yPrevious = 0, _yOffset = 0, xSnapEdges = 0, ySnapEdges = 0;
    float xOffPrevious = 0, yOffPrevious = 0, xOffset = 0, yOffset = 0;

    std::vector<engine::Vector3> _baseVertices;
    std::vector<engine::Vector2> _baseUVs;
    std::vector<engine::Vector3> _baseNormals;
    std::vector<engine::Vector4> _baseTangents;
    std::vector<engine::Vector3> _workingVertices;
    std::vector<engine::Vector2> _workingUVs;
    std::vector<engine::Vector3> _workingNormals;
    std::vector<engine::Vector4> _workingTangents;
    EdgeKeySet _activeEdgesFront;
    std::vector<std::vector<int>> _shardNeighbors;
    std::vector<int> _destroyedShardSet;  // ascending
    std::vector<int> _edgeShardIndices;   // ascending
    std::vector<engine::Vector3> _edgePositions;
    std::vector<engine::Vector4> _clusters;
    int _lastVertexCount = -1;
    int _lastDestroyedCount = -1;
    engine::Ref<engine::MeshCollider> _meshCollider;
    engine::RoutineHandle generateThisWallCoroutine_;
    engine::RoutineHandle refreshMeshCoroutine_;
    int rebuildCount_ = 0;

    // island buffers
    std::vector<uint8_t> _islandVisited;
    std::vector<int> _islandStack;
    int _islandStackCount = 0;
    std::vector<uint8_t> _componentScratch;
    std::unordered_set<int> _allowedVerts;
    std::unordered_set<int> _usedVerts;
    std::vector<int> _usedOrder;  // the used set's members in the order they were taken
    std::vector<int> _chunkTris;
    std::unordered_map<int, int> _indexMap;
    std::vector<std::pair<int, int>> _indexOrder;  // _indexMap's entries in numbering order
    std::vector<engine::Vector3> _chunkVerts;
    std::vector<engine::Vector2> _chunkUVs;
    std::vector<engine::Vector4> _chunkTangents;
    std::vector<engine::Vector3> _chunkNormals;
    std::vector<std::pair<uint64_t, int>> _edgeCounts;  // undirected edge key, count (in first-seen order)
    std::unordered_map<uint64_t, int> _edgeSlots;
    std::vector<std::vector<int>> _islands;
};

}  // namespace quelmark::destruction
