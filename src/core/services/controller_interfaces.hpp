#pragma once
// What the match records need of the player's controllables (operators, drones, cameras):
// the controller interfaces and the local player's controller registry. The player-character
// subsystem implements them; until it registers a handler there is none.

#include <functional>
#include <memory>

#include "engine/routine.hpp"

namespace engine {
class Component;
class Transform;
}  // namespace engine

namespace quelmark {

class MatchPlayer;  // a player of the current match (net)

// A controllable's synchronised state record, as the spectate panels read it.
class IControllerStateData {
public:
    virtual ~IControllerStateData() = default;
    virtual bool requiresPlayerUpdate() const = 0;
};

// Something the local player can control or spectate.
class IController {
public:
    virtual ~IController() = default;
    virtual bool isCurrentlyUsed() const = 0;
    // This controller is the one being spectated.
    virtual bool spectatingObject() const = 0;
    virtual engine::Transform* transformRef() const = 0;
    // A routine that deselects the controller when it is run.
    virtual engine::Routine Deselect(bool ignoreFade) = 0;
};

// A controller on a networked object.
class INetworkedController : public virtual IController {
public:
    // The player controlling it, when there is one.
    virtual bool TryGetCurrentPlayer(std::shared_ptr<MatchPlayer>& player) const = 0;
    virtual void SetCurrentlyActive(bool active) = 0;
    // Its networked view (a NetworkView component).
    virtual engine::Component* view() const = 0;
};

// The local player's controllables (the controller handler), registered as a service while
// it lives: engine::GetService<IControllerHandler>().
class IControllerHandler {
public:
    virtual ~IControllerHandler() = default;
    // The first available networked controller that passes the filter, or none; switches to
    // it only when forceSwitch.
    virtual INetworkedController* TryFindNetworkedController(const std::function<bool(INetworkedController&)>& filter,
                                                             bool forceSwitch, bool ignoreCooldown,
                                                             bool ignoreFade) = 0;
    // Runs a routine on the handler, so that it outlives its caller.
    virtual void RunRoutine(engine::Routine routine) = 0;
};

}  // namespace quelmark
