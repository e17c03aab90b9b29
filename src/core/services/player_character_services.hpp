#pragma once
// What the match flow needs of the player character and its controllables: the events of
// health, drones and cameras, the operator's death hand-off, what the hit presentation reads
// of an operator body, the world markers of objectives and capture areas, and the controller
// type the scene camera answers to. The player-character code implements the interfaces; the
// marker components are the least form (they take and drop pooled markers, nothing drawn).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/entity.hpp"
#include "core/event_manager.hpp"
#include "core/identity_type.hpp"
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

// Raised through MarkerMaintainer::onDetection when the marked entity has been detected.
class MarkerDetectedEvent : public EventManager<MarkerDetectedEvent> {};

// Owns an entity's world marker.
class MarkerMaintainer : public engine::Component {
public:
    // The pool identity of the marker.
    IdentityPtr markerIdentity;
    engine::AssetReference markerIdentityAsset;
    // The transform the marker follows (this object's when none is set).
    engine::Ref<engine::Transform> markerTransform;
    MarkerDetectedEvent onDetection;

    // The current marker, or none.
    Entity* marker() const { return marker_.get(); }
    // Writing none takes the marker down (back to its pool) and unregisters it.
    void SetMarker(Entity* value);
    // Takes a marker from the pool (an old one is removed first, with a warning) and puts it
    // on the marker transform.
    void InstantiateMarker();
    int instantiated() const { return instantiated_; }

    void Awake() override;
    const char* typeName() const override { return "MarkerMaintainer"; }

private:
    engine::Ref<Entity> marker_;
    int instantiated_ = 0;
};

// The marker of an area to capture; shows its progress.
class AreaToCaptureMarker : public engine::Component {
public:
    // The capture progress, 0 to 1 (clamped).
    void UpdateStatus(float weight);
    float status() const { return status_; }
    const std::vector<float>& updates() const { return updates_; }
    const char* typeName() const override { return "AreaToCaptureMarker"; }

private:
    float status_ = 0;
    std::vector<float> updates_;
};

}  // namespace quelmark
