#pragma once
// What the match flow needs of the player character and its controllables: the events of
// health, drones and cameras, the operator's death hand-off, what the hit presentation reads
// of an operator body, the world markers of objectives and capture areas, and the controller
// type the scene camera answers to. The player-character code implements the interfaces; the
// world markers are core/markers.hpp.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/entity.hpp"
#include "core/event_manager.hpp"
#include "core/identity_type.hpp"
#include "core/markers.hpp"
#include "engine/assets.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "engine/transform.hpp"

namespace quelmark {

class MatchPlayer;  // a player of the current match (net)

// A security camera of the map as the match sees it (the player character's camera view).
class ISecurityCamera {
public:
    virtual ~ISecurityCamera() = default;
    virtual bool IsDestroyed() const = 0;
};

// ---- events
// The local player's drone was disabled.
class OnDroneDisabled : public EventManager<OnDroneDisabled> {};
// A security camera was destroyed.
class CCTVDestroyed : public EventManager<CCTVDestroyed, ISecurityCamera*> {};
// Switch the death camera off.
class OnDisableDeathCam : public EventManager<OnDisableDeathCam> {};

// An operator's controller as the match hands it a death.
class IOperatorDeathHandler {
public:
    virtual ~IOperatorDeathHandler() = default;
    // Runs the operator's death (the death camera hand-off for the local player).
    virtual void HandleDeath(const std::shared_ptr<MatchPlayer>& offender, engine::Vector3 originPos,
                             const std::string& weaponID) = 0;
};

// What the match reads of an operator body (the player entity).
class IOperatorEntity {
public:
    virtual ~IOperatorEntity() = default;
    // The first-person camera transform.
    virtual engine::Transform* headCameraTransform() const = 0;
    // The operator's weapon controller component.
    virtual engine::Component* weaponControllerComponent() const = 0;
    // The near-miss effect for the local player.
    virtual void OnNearHit(engine::Vector3 source, engine::Vector3 hit) = 0;
};

// The movement state of a controllable (its movement controller).
class IMovementState {
public:
    virtual ~IMovementState() = default;
    virtual bool isGrappling() const = 0;
};

}  // namespace quelmark
