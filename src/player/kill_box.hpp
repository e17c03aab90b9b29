#pragma once
// A trigger volume at the edge of a map: what falls into it is killed, destroyed, detonated or
// simply switched off. The local player's own operator falling in switches this client to the
// scene camera and asks the authority for a suicide; other players' operators and bots are left
// to the clients that move them.

#include <vector>

#include "engine/gameobject.hpp"
#include "engine/object.hpp"
#include "engine/physics.hpp"
#include "engine/routine.hpp"

namespace quelmark {
class NetworkView;
}

namespace quelmark::player {

class KillBox : public engine::Component {
public:
    // The volume's colliders on its own object become triggers: a kill box is entered, never
    // stood against.
    void Awake() override;
    void OnTriggerEnter(engine::Collider* other) override;

    const char* typeName() const override { return "KillBox"; }

private:
    void HandleView(NetworkView& view);
    // Operators whose switch to the scene camera is under way (several of their colliders
    // enter one after another; the suicide is asked once), with that switch.
    struct Leaving {
        engine::Ref<NetworkView> view;
        engine::RoutineHandle handover;
    };
    std::vector<Leaving> leaving_;
};

// Declares the hit sphere and the kill box to the type registry.
void RegisterAreaHitTypes();

}  // namespace quelmark::player
