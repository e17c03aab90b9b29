#pragma once
// A vaultable obstacle with one authored landing point on each side: a vault over it lands on
// the side away from the player.

#include "engine/gameobject.hpp"
#include "engine/math.hpp"

namespace quelmark::player {

class VaultComponent : public engine::Component {
public:
    // Landing points in the component's local space, one on each side.
    engine::Vector3 posOne, posTwo;
    // posOne lies on the component's forward side; worked out by the authoring step and
    // stored with the level.
    bool posOneIsFront = false;
    // Radius of the path test of a vault over this obstacle.
    float blockerCheckSize = 0.1f;

    // The authoring step: a landing point still at zero becomes the component's own local
    // position, then posOneIsFront is worked out.
    void OnValidate();
    // The world landing point on the side away from playerPos (a player on the plane counts
    // as behind).
    engine::Vector3 RetrievePosition(engine::Vector3 playerPos) const;

    const char* typeName() const override { return "VaultComponent"; }
};

}  // namespace quelmark::player
