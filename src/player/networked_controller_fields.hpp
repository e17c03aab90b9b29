#pragma once
// The authored fields every networked controllable declares to the type registry.

#include "engine/reflect.hpp"

namespace quelmark::player {

// Adds the authored fields every networked controllable shares (the switch at spawn, the bot's
// parts, the scan) to its type.
template <class T>
engine::reflect::Type<T>& NetworkedControllerFields(engine::reflect::Type<T>& type) {
    return type.Field("forceSwitchControllerOnStart", &T::forceSwitchControllerOnStart)
        .Field("navMeshAgent", &T::navMeshAgent)
        .Field("behaviorTree", &T::behaviorTree)
        .Field("useInputBasedScanning", &T::useInputBasedScanning)
        .Field("scanRadius", &T::scanRadius)
        .Field("scanLayerMask", &T::scanLayerMask)
        .Field("blockerMask", &T::blockerMask)
        .Field("scanCamera", &T::scanCamera)
        .Field("scanTimer", &T::scanTimer);
}

}  // namespace quelmark::player
