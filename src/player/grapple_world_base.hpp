#pragma once
// Phase-aware base of the grapple components until the shared world-component base is in
// this layer: the flag and the two hooks, nothing subscribed.

#include "core/entity.hpp"
#include "net/wire/records.hpp"

namespace quelmark::player {

class WorldComponent : public Entity {
public:
    bool changeInPhases = true;
    virtual void OnPreparationPhase(const NetworkHashtable& /*stateData*/) {}
    virtual void OnGamePhase(const NetworkHashtable& /*stateData*/) {}
    const char* typeName() const override { return "WorldComponent"; }
};

}  // namespace quelmark::player
