#pragma once
// The plane mesh: a level-building destructible surface on the same two-faced shard grid as the
// custom mesh (same triangulation, rim walls and island handling), placed on scene objects and
// built by the destruction manager. What it does of its own: every laid point stays inside its
// bounds (inset by a scale-aware epsilon); the grid step comes from two caches refreshed whenever
// the grid is laid; the sliver threshold follows the mesh's average edge length; each rebuild
// collects the destroyed shards with their sisters and the edge shards for the damage outline; a
// refresh forgets the output arrays and rebuilds the topology one frame later; generation and the
// rim step write "[MeshGen] " information lines.
//
// It takes no part in hits, explosions or networked damage: its shard list for the hit path is
// empty, it applies no synchronised indexes and asks for no offline-server component.

#include <string>
#include <vector>

#include "destruction/shardex_custom_mesh.hpp"

namespace quelmark::destruction {

class ShardexPlaneMesh : public ShardexCustomMesh {
public:
    ShardexPlaneMesh();

    void Start() override;
    // Refreshes the bound caches while the game runs; a thickness of 0 stays 0.
    void OnValidate();

    // ---- surface: nothing for the hit path or the network
    std::vector<Shard*> cachedBaseShards() const override { return {}; }
    void FillBaseShards(std::vector<Shard*>& out) const override { out.clear(); }
    void ApplyReceivedIndexes(const std::vector<int32_t>& /*indexes*/) override {}
    std::vector<std::string> GetTypesToAttach() override { return {}; }
    // The base binding and the four size keys only: no generation, no synchronised shards.
    void ObjectInstantiated(const NetworkHashtable& instantiationData) override;

    // ---- measures
    float GetScaleAwareEpsilon() const override;
    engine::Vector3 ClampVertexToExternalBounds(engine::Vector3 p) const;
    void RefreshBoundCaches();
    float ComputeAverageEdgeLength() const;
    float GetTriangleAreaEpsilon() const override;
    float xBoundRangeCache() const { return _xBoundRangeCache; }
    float yBoundRangeCache() const { return _yBoundRangeCache; }

    // ---- build and rebuild
    // The grid, laid with bound caches refreshed from the current settings.
    void GenerateShardPoints() override;
    void GenericMethods() override;
    void GenerateWallEditor() override;
    void InitializeBaseGeometry() override;
    void BuildShardNeighborLookup() override;
    void RebuildTopology() override;
    void AppendRimWallsForMainPlane() override;
    void UpdateMesh() override;
    void WallDamagedShader() override;
    // Forgets the output arrays only; the working lists keep their contents and storage.
    void CleanMeshCache() override;

    // ---- queries
    bool IsShardDestroyed(int index) const;
    std::vector<int> GetNeighbors(int shardIndex) const;
    using ShardexCustomMesh::GetNeighbors;

    float minBoundScale() const override { return 0.01f; }
    bool keepsZeroThickness() const override { return true; }
    const char* typeName() const override { return "ShardexPlaneMesh"; }

protected:
    engine::Routine GenerationRoutine(bool withCompletion) override;
    engine::Routine RebuildRoutine() override;
    float GridStepX() const override { return _xBoundRangeCache; }
    float GridStepY() const override { return _yBoundRangeCache; }
    engine::Vector3 ClampToBounds(engine::Vector3 p) const override { return ClampVertexToExternalBounds(p); }
    // The working list of a rebuild when it holds any vertex (a refresh forgets the output
    // arrays), else the output array of the base build.
    const std::vector<engine::Vector3>& positionSource() const override {
        return _workingVertices.empty() ? vertexs : _workingVertices;
    }

private:
    float _xBoundRangeCache = 0, _yBoundRangeCache = 0;
    std::vector<uint8_t> _inDestroyedSet;  // per shard, the membership of _destroyedShardSet
};

}  // namespace quelmark::destruction
