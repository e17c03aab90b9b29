#pragma once
// The destructible surface of a reinforced wall: each face is a regular grid of rectangular
// cells (WindowDoorShard), each cell a small prism of its own — a face of four triangles around
// its centre and a rim joining it to its sister cell on the other face. A cell is there or gone
// as a whole. The cells are the surface's base shards: hits, explosions and the synchronised
// destroyed list address cells by their place in the cell list (front cells row by row, then
// back cells; the sister of cell c of n is c ± n/2).
//
// Everything runs on the main thread within the call that asks for it: a rebuild refills the
// vertex, triangle, texture and tangent lists and the one mesh the surface keeps, so a rebuild
// in steady state allocates nothing.
//
// A received destroyed list applies as a union with the cells already broken; cells come back
// only through the empty list (the reset sent when the zone's state changes) or a rebuild.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/services/offline_attach.hpp"
#include "destruction/shardex_object.hpp"
#include "engine/math.hpp"
#include "engine/mesh.hpp"

namespace engine {
class MeshCollider;
class MeshFilter;
}  // namespace engine

namespace quelmark::destruction {

// One cell of the cut mesh.
class WindowDoorShard : public Shard {
public:
    engine::Vector3 vectorCenterPosition;       // world space
    engine::Vector3 vectorCenterLocalPosition;  // the surface's local space
    // x: corner to the next point right; y: corner to the point up and right; z 0.
    engine::Vector3 vectorBounds;
    // Grid point indexes of the corners: right, upper right, upper, self.
    std::vector<int> shardIndexLinks;

    engine::Vector3 worldPosition() const override { return vectorCenterPosition; }
    engine::Vector3 localPosition() const override { return vectorCenterLocalPosition; }
};

class ShardexCutMesh : public ShardexObject, public ICutMeshSurface, public IAttachOfflineComponent {
public:
    static constexpr float kMinBound = 0.01f, kMaxBound = 50.0f;
    static constexpr int kMinPoints = 1, kMaxPoints = 100;

    // ---- settings
    float boundScaleX = 1, boundScaleY = 1;  // 0.01 to 50
    float boundScaleZ = 0.1f;                // 0.01 to 1; the faces lie at ±half of it
    int internalScaleX = 2, internalScaleY = 2;  // grid points per row / column, 1 to 100
    int uvScale = 5;                         // divisor of positions into texture coordinates
    engine::Vector2 uvOffset{0, 2};

    // ---- state
    std::vector<ShardType> cachedShards;         // grid points of both faces
    std::vector<WindowDoorShard> cachedRectShard;  // cells of both faces
    std::vector<engine::Vector3> vertexCache;
    std::vector<int> triangleCache;
    std::vector<engine::Vector2> uvs;
    std::vector<engine::Vector4> tangentCache;
    // The surface's one mesh, refilled by every rebuild.
    std::shared_ptr<engine::Mesh> newMesh;

    void OnDisable() override;

    std::vector<Shard*> cachedBaseShards() const override;
    void FillBaseShards(std::vector<Shard*>& out) const override;
    // Reads "boundScaleX"/"boundScaleY" (floats) and "internalScaleX"/"internalScaleY" (ints),
    // builds, then applies the synchronised destroyed list. Missing or wrongly typed: one error,
    // nothing built.
    void ObjectInstantiated(const NetworkHashtable& instantiationData) override;
    // Everything anew: grid points, neighbours, cells, mesh. Sizes outside their ranges leave
    // the surface empty with one error.
    void InitializeMesh() override;
    // The mesh from the current cells.
    void RefreshMesh() override { TryTriangle(); }
    // An empty list rebuilds the surface (every cell alive); a non-empty one is merged with the
    // local list and its cells are broken.
    void WallIndexerUpdated(std::shared_ptr<WallSharedIndexer> oldIndexer,
                            std::shared_ptr<WallSharedIndexer> newIndexer) override;
    void ApplyReceivedIndexes(const std::vector<int32_t>& indexes) override;
    // Makes the cells match the indexer's list: empty rebuilds; otherwise the listed cells break
    // (indexes past the cell count are ignored) and the mesh follows.
    void ApplyDestroyedWallShards(const WallSharedIndexer& indexer);
    std::vector<std::string> GetTypesToAttach() override { return {"OfflineShardex"}; }

    // ---- building steps
    void GenerateShardPoints();
    void GetNeighbors();
    int GetNeighborInGrid(int current, int axis, int move) const;
    void CreateDataGrid();
    // The rebuild: vertices, triangles of the standing cells, texture coordinates, tangents,
    // upload with recalculated normals, mesh filter and collider.
    void TryTriangle();

    engine::MeshCollider* meshCollider() const;
    const char* typeName() const override { return "ShardexCutMesh"; }

private:
    void CreateShardNodes(ShardType& shard, int x, int y, int face);
    // True when the sizes make a surface (else one error).
    bool SizesValid() const;
    // The vertex of the first equal position; -1 when no vertex has it.
    int VertexOf(engine::Vector3 position) const;
    void IndexVertices();
    void TriangulateVerts();
    void GenerateUV();
    void Upload();

    float xPrevious_ = 0, yPrevious_ = 0, yOffset_ = 0;
    bool uvScaleWarned_ = false;
    // Open-addressing table from exact positions to the first vertex holding them.
    std::vector<int32_t> vertexSlots_;
    engine::Ref<engine::MeshFilter> meshFilter_;
    engine::Ref<engine::MeshCollider> meshCollider_;
};

void RegisterCutMeshTypes();

}  // namespace quelmark::destruction
