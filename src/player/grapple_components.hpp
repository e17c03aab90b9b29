#pragma once
// Grapple walls as the level marks them: a GrappleProxy is one climbable wall (its box bounds
// are where the operator can move), GrapplePortals are the openings that lead from it inside,
// GrappleZones are trigger volumes in front of it that let an operator start the grapple
// without looking straight at the wall. The proxy derives the world points the movement
// controller steers to; portals and zones hand over their proxy to the grapple probe.

#include <vector>

#include "core/entity.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "engine/physics.hpp"
#include "engine/transform.hpp"
#include "player/world_components.hpp"

namespace quelmark::player {

class GrappleComponent;
class GrappleProxy;
class GrapplePortal;

// A box collider's size in metres: its own size times the whole scale of its object's chain,
// counted once.
engine::Vector3 ScaledBoxSize(const engine::BoxCollider& box);
// The same size in the local units of `space` (the world size divided by that transform's whole
// scale): a proxy's wall progress lives in the proxy's own axes, scaled or not.
engine::Vector3 BoxSizeIn(const engine::BoxCollider& box, const engine::Transform& space);

// Which side of the component's forward axis the operator hangs on.
enum class GrappleSide : int32_t { Inside = 0, Outside = 1 };

// What the grapple probe looks for on a collider's object.
class IGrappleComponent {
public:
    virtual ~IGrappleComponent() = default;
    virtual GrappleComponent* grappleComponent() const = 0;
    virtual void SetGrappleComponent(GrappleComponent* component) = 0;
    virtual GrappleComponent* GetGrappleComponent() const = 0;
};

// Base of portals and proxies: the side, the bounds and the sideways input factor.
class GrappleComponent : public WorldComponent {
public:
    GrappleSide grappleSide = GrappleSide::Inside;
    // When set, the game phase does not switch the object on.
    bool ignoreGamePhaseActivation = false;
    // The climbable area (its size in the collider's local axes).
    engine::Ref<engine::BoxCollider> grappleBounds;
    // Its x component multiplies the sideways input on the wall.
    engine::Vector3 wallMoveDirection{1, 1, 1};

    virtual engine::BoxCollider* GetGrappleBounds() const { return grappleBounds.get(); }
    // The climbable area's size in metres (zero without bounds).
    engine::Vector3 GetGrappleBoundsSize() const;
    engine::Vector3 movementDirection() const { return wallMoveDirection; }
    // -1 for Outside, +1 otherwise: every offset along the forward axis is multiplied by it.
    int forwardVectorAdjustment() const { return grappleSide == GrappleSide::Outside ? -1 : 1; }

    // A defender's client hides the object while it prepares; the game phase shows it.
    void OnPreparationPhase(const NetworkHashtable& stateData) override;
    void OnGamePhase(const NetworkHashtable& stateData) override;
    const char* typeName() const override { return "GrappleComponent"; }
};

// An opening of a wall through which the operator leaves to the inside.
class GrapplePortal : public GrappleComponent, public IGrappleComponent {
public:
    // How far from the portal, along its forward axis times the side sign, the landing is probed.
    float degrappleDistance = 3;
    // Height added to the floor point found.
    float degrapplePlayerHeightOffset = 1;
    // Length of the downward floor probe.
    float degrappleInteriorCheckLimit = 4;
    // The wall the portal belongs to (set by the proxy when it is created).
    engine::Ref<GrappleProxy> parentProxy;

    engine::BoxCollider* GetGrappleBounds() const override;
    GrappleComponent* grappleComponent() const override;
    void SetGrappleComponent(GrappleComponent* /*component*/) override {}
    GrappleComponent* GetGrappleComponent() const override;

    // Makes `proxy` the parent; false (and no change) for a missing proxy.
    bool ProxyPossess(GrappleProxy* proxy);
    // The landing point inside: a ray down from in front of the portal; false (and the zero
    // vector) when it finds no floor.
    bool GetDegrapplePosition(engine::Vector3& degrapplePosition) const;
    // The portal's collider is for the probes only: the operator passes through it.
    void Awake() override;
    const char* typeName() const override { return "GrapplePortal"; }
};

// One climbable wall.
class GrappleProxy : public GrappleComponent {
public:
    // Where the grapple line is drawn to; the top centre when absent.
    engine::Ref<engine::Transform> grapplePoint;
    float grappleWallSeparation = 0.5f;
    float grappleStartHeight = 1;
    // Normalised heights: from here the grapple input leaves over the top, moving up leaves by
    // itself; up to here the input leaves at the bottom, moving down leaves by itself.
    float TopDegrappleYProgThresh = 0.68f;
    float autoTopDegrappleYProgThresh = 0.8f;
    float BottomDegrappleYProgThresh = 0.05f;
    float autoBottomDegrappleYProgThresh = 0.05f;
    std::vector<engine::Ref<GrapplePortal>> portals;
    // Recompute the derived points every frame (bounds that move).
    bool showBoundsUpdate = false;
    // Derived world points (valid after creation, refreshed by UpdateBounds).
    engine::Vector3 topCenter, bottomCenter, startPoint, endPoint;

    engine::BoxCollider* GetGrappleBounds() const override { return grappleBounds.get(); }
    engine::Vector3 GetTopCenter() const { return topCenter; }
    engine::Vector3 GetBottomCenter() const { return bottomCenter; }
    engine::Vector3 GetStartPoint() const { return startPoint; }
    engine::Vector3 GetEndPoint() const { return endPoint; }
    // Recomputes the derived points; nothing changes without bounds.
    void UpdateBounds();
    // Where the grapple line ends for a horizontal place on the wall; a negative value keeps
    // the point's own horizontal place.
    engine::Vector3 GetVisualGrapplePointLocation(float inXProg) const;
    // The point on the wall opposite a portal; the zero vector when there is none.
    engine::Vector3 GetPortalWallEntryLocation(const GrapplePortal* portal) const;
    // Level tool step: refills `portals` with every portal among the children.
    void GetGrapplePortals();

    // Links the listed portals, makes its bounds an area (a trigger) and derives the points;
    // the proxy takes no part in the phases.
    void Awake() override;
    void Update() override;
    const char* typeName() const override { return "GrappleProxy"; }
};

// A trigger volume in front of a wall (not phase-aware).
class GrappleZones : public Entity, public IGrappleComponent {
public:
    engine::Ref<GrappleProxy> parentProxy;
    engine::Ref<engine::BoxCollider> triggerZone;

    GrappleComponent* grappleComponent() const override;
    void SetGrappleComponent(GrappleComponent* /*component*/) override {}
    GrappleComponent* GetGrappleComponent() const override;
    // Level tool step: takes the proxy of the parents and the own box when missing, and
    // stretches the zone to the wall's width (proxy bounds x, own y and z).
    void FitToWall();
    // The zone is a trigger volume.
    void Awake() override;
    const char* typeName() const override { return "GrappleZones"; }
};

void RegisterGrappleTypes();

}  // namespace quelmark::player
