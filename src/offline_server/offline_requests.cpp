#include "offline_server/offline_requests.hpp"

namespace quelmark {

QM_WIRE_FIELDS(VerifiedDetonationResult)

}  // namespace quelmark

namespace quelmark::offline_server {

namespace {
void AddBounds(NetworkHashtable& data, const BaseDestructionInfo& info) {
    data.Add("boundScaleX", info.boundScaleX);
    data.Add("boundScaleY", info.boundScaleY);
    data.Add("internalScaleX", info.internalScaleX);
    data.Add("internalScaleY", info.internalScaleY);
}
}  // namespace

NetworkHashtable MapObjectData(const DestructibleObject& surface) {
    NetworkHashtable data;
    AddBounds(data, surface);
    data.Add("subRegionScaleX", surface.subRegionScaleX);
    data.Add("subRegionScaleY", surface.subRegionScaleY);
    data.Add("totalShards", surface.totalShards);
    return data;
}

NetworkHashtable MapObjectData(const FortificationTransform& place) {
    NetworkHashtable data;
    AddBounds(data, place);
    data.Add("constructed", place.enableOnStartup);
    data.Add("totalShards", place.totalShards);
    return data;
}

}  // namespace quelmark::offline_server
