#include "engine/reflect.hpp"
#include "gadgets/placement/placement_gadgets.hpp"
#include "net/replication/replication_registry.hpp"

namespace quelmark::gadgets {

namespace {
template <class T>
void WallAndFloorType(const char* name) {
    quelmark::Replicated<T>(engine::reflect::Type<T>(name)
                                .template Base<Useable>()
                                .Field("useCompleted", &T::useCompleted)
                                .Field("placementLength", &T::placementLength)
                                .Field("raycastDistance", &T::raycastDistance)
                                .Field("normalMultiplier", &T::normalMultiplier)
                                .Field("turnSpeed", &T::turnSpeed)
                                .Field("trackPlaceable", &T::trackPlaceable)
                                .Field("validAreas", &T::validAreas)
                                .Field("spawn", &T::spawnAsset)
                                .Field("invalidOffset", &T::invalidOffset)
                                .Field("validOffset", &T::validOffset)
                                .Field("previewLerpSpeed", &T::previewLerpSpeed)
                                .Field("useReference", &T::useReference))
        .RemoteMethod("AudioCue", &T::AudioCue)
        .RemoteMethod("AudioCancel", &T::AudioCancel);
}
}  // namespace

void RegisterPlacementTypes() {
    WallAndFloorType<PlaceWallAndFloorGadget>("PlaceWallAndFloorGadget");
    WallAndFloorType<BreacherGadget>("BreacherGadget");
}

}  // namespace quelmark::gadgets
