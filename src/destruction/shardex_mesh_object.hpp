#pragma once
// Two experimental level-building surfaces that lay a regular shard grid over the faces of an
// authored mesh, read as consecutive groups of four vertices. InitializeMesh copies the mesh
// ("CubeClonedMesh", shown instead of the original) and gathers its faces; CreateShardsInFaces
// lays the grids of the selected faces; GeneratePlaneN builds each selected face's vertex and
// triangle lists with the shard-block triangulator. The lists stay in the face records: no mesh
// is built from them, hits find nothing and a refresh does nothing. A step whose precondition
// does not hold (more faces than the mesh has, steps out of order) is logged and skipped.

#include <memory>
#include <string>
#include <vector>

#include "destruction/shardex_object.hpp"
#include "engine/gameobject.hpp"

namespace engine {
class Mesh;
class MeshFilter;
}  // namespace engine

namespace quelmark::destruction {

// The engine's primitive of that name for an authored mesh field; one error naming the owner
// and nothing when there is none.
std::shared_ptr<engine::Mesh> AuthoredPrimitive(const std::string& name, const engine::GameObject& owner);

// One mesh vertex of a face: its index in the mesh and its position.
struct vertexBase {
    int vertexIndex = 0;
    engine::Vector3 vertexPoint;
};

// One face of a mesh or plane object.
struct MeshFace {
    bool selectedFace = false;
    bool modifiedFace = false;
    bool showAllLists = false;
    float faceDistance = 0;        // the length of faceDirection
    engine::Vector3 faceDirection;  // the face's normal
    float gradientValue = 0;        // 0 to 1: its place among the gathered faces
    std::vector<quelmark::destruction::vertexBase> vertexBase;
    std::vector<ShardType> cachedShards;      // X·Y shards
    std::vector<engine::Vector3> vertexShards;  // 3·X·Y entries
    std::vector<int> triangles;
};

class ShardexMeshObject : public ShardexObject {
public:
    int internalScaleX = 2, internalScaleY = 2;  // 2 to 100
    std::shared_ptr<engine::Mesh> originalMesh;
    // Authored scenes name the original as one of the engine's primitives ("Cube"), taken when
    // the component wakes without a mesh.
    std::string originalMeshPrimitive;
    std::shared_ptr<engine::Mesh> clonedMesh;
    engine::Ref<engine::MeshFilter> meshFilter;
    bool enableAllFaces = false;
    bool showAllLists = false;
    std::vector<MeshFace> facesInMesh;
    std::vector<engine::Vector3> vertexClone;
    std::vector<int> trianglesClone;
    bool enableDebugs = false;
    bool enableSelectedFace = false;
    float vertexRadius = 0.05f;  // 0 to 1
    unsigned _selectingIndex = 0;
    int facesToCycle = 0;
    int globalIndex = 0;
    float _xPrevious = 0, _yPrevious = 0, _yOffset = 0;

    void Awake() override;

    void InitializeMesh() override;
    void RefreshMesh() override {}
    void CreateShardsInFaces() { GenerateShardPoints(); }
    void GeneratePlaneN() { GeneratePlane(); }

    void CloneMesh();
    void CleanMeshCache();
    void GetAllObjectPoints();
    void GenerateShardPoints();
    void GeneratePlane();
    void CreateShardNodes(ShardType& newShard, int xAxis, int yAxis, float zAxis, float boundScaleX,
                          float boundScaleY, engine::Vector3 shardRotation);

    const char* typeName() const override { return "ShardexMeshObject"; }

protected:
    // The grid of a face: its offset along the face and its width and height.
    virtual float GridZ(const MeshFace& face) const { return face.faceDistance / 2; }
    virtual engine::Vector2 GridBounds() const;
    // The shards a block's corners C and D are taken from (the plane object swaps them).
    virtual bool swapsCornersCD() const { return false; }
};

class ShardexPlaneObject : public ShardexMeshObject {
public:
    engine::Vector3 meshBoundScale{1, 1, 0};  // width, height and face offset of the grids

    const char* typeName() const override { return "ShardexPlaneObject"; }

protected:
    float GridZ(const MeshFace&) const override { return meshBoundScale.z; }
    engine::Vector2 GridBounds() const override { return {meshBoundScale.x, meshBoundScale.y}; }
    bool swapsCornersCD() const override { return true; }
};

}  // namespace quelmark::destruction
