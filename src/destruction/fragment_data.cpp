/*
 * Searches and replaces corner points inside the fragment asset, and describes the cut surface
 * type to the engine's reflection.
 */
#include "destruction/fragment_data.hpp"

#include "engine/reflect.hpp"

namespace quelmark::destruction {

// The floats must match exactly, so pass a point read from the list; one that has been recomputed
// may give -1.
int FragmentScriptableObject::GetVertexVectorPointNumber(int vertexIndex, engine::Vector3 vectorPoint) const {
    const auto& points = fractionDataList[size_t(vertexIndex)].vectorPoints;
    for (size_t i = 0; i < points.size(); ++i)
        if (points[i].x == vectorPoint.x && points[i].y == vectorPoint.y && points[i].z == vectorPoint.z)
            return int(i);
    return -1;
}

void FragmentScriptableObject::UpdateVertexVectorPoint(int vertexIndex, int vectorPointIndex,
                                                       engine::Vector3 newPointData) {
    fractionDataList[size_t(vertexIndex)].vectorPoints[size_t(vectorPointIndex)] = newPointData;
}

}  // namespace quelmark::destruction

using QmShardexCutObject = quelmark::destruction::ShardexCutObject;
QM_REFLECT(QmShardexCutObject) {
    using T = quelmark::destruction::ShardexCutObject;
    engine::reflect::Type<T>("ShardexCutObject")
        .Base<quelmark::destruction::ShardexObject>()
        .Field("sizeRange", &T::sizeRange)
        .Field("showPositionHandles", &T::showPositionHandles);
}

namespace quelmark::destruction {
// The function called here is named after the alias given to QM_REFLECT, so the two names must
// change together.
void RegisterFragmentDataTypes() { QmReflect_QmShardexCutObject(); }
}  // namespace quelmark::destruction
