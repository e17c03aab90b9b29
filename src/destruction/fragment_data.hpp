#pragma once
// Authoring-side data of objects cut into fragments: the fragment cells of a fracture pattern
// (Voronoi cells of the sites, clipped to the object's rectangle), the data asset listing them,
// and the cut surface that refers to such an asset. The cut object builds no mesh and no play
// code reads the asset; scenes and data carry them unchanged.

#include <memory>
#include <vector>

#include "destruction/shardex_object.hpp"
#include "engine/math.hpp"

namespace quelmark::destruction {

// One fragment cell.
struct VertexBaseData {
    bool isDestroyed = false;
    int voroniPointIndex = 0;
    engine::Vector3 vectorCenterPoint;   // the cell's site, z 0
    engine::Vector3 vectorCenterDetail;  // the site moved by up to ±0.15 in x and y, z 0
    std::vector<engine::Vector3> vectorPoints;  // the polygon's corners, z 0
    std::vector<int> neighborPoints;            // cells whose sites lie within 0.5 of this one's
};

// The fragment data asset. Both operations take valid cell and corner indexes (the caller's
// duty, as with every index into the asset).
class FragmentScriptableObject {
public:
    std::vector<VertexBaseData> fractionDataList;

    // The place of the first corner of cell vertexIndex equal to vectorPoint, or -1.
    int GetVertexVectorPointNumber(int vertexIndex, engine::Vector3 vectorPoint) const;
    void UpdateVertexVectorPoint(int vertexIndex, int vectorPointIndex, engine::Vector3 newPointData);
};

// A surface cut into fragments: holds its data asset and builds nothing.
class ShardexCutObject : public ShardexObject {
public:
    float sizeRange = 0;  // 0 to 1
    std::shared_ptr<FragmentScriptableObject> fragmentScriptableObject;
    bool showPositionHandles = false;

    void InitializeMesh() override {}
    void RefreshMesh() override {}

    const char* typeName() const override { return "ShardexCutObject"; }
};

void RegisterFragmentDataTypes();

}  // namespace quelmark::destruction
