#pragma once
// Colliders of networked objects: they link a collider to its object's view, so that hits and
// explosions can name the object, and hand local damage to the object's damageable part.

#include <memory>
#include <string>
#include <vector>

#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "engine/physics.hpp"
#include "net/protocol/hit_records.hpp"
#include "net/replication/gameplay_requests.hpp"
#include "net/replication/networked_objects.hpp"
#include "net/wire/records.hpp"

namespace quelmark {

class NetworkView;
class NetworkedCollider;

// Surface material reported to the hit effects.
enum class ImpactMaterial : int32_t {
    CONCRETE = 0, DIRT = 1, METAL = 2, MEAT = 3, SAND = 4, ELECTRONIC = 5, WOOD = 6, BROKENTILE = 7, TILE = 8,
};

// The owner of a group of colliders, such as a character's body parts.
class INetworkedColliderHolder {
public:
    virtual ~INetworkedColliderHolder() = default;
    virtual const std::vector<NetworkedCollider*>& networkedColliders() const = 0;
};

// Something an explosion can reach.
class IExplosiveHitable {
public:
    virtual ~IExplosiveHitable() = default;
    virtual engine::Vector3 fixedPosition() const = 0;
    virtual Guid objectID() const = 0;
    virtual bool isAnObstacle() const = 0;
    // The colliders the explosion at positionOfThrowable reaches (closest first) and the
    // object's result record.
    virtual ExplosiveHitableResult GetHitables(engine::Vector3 hitPosition, engine::Vector3 positionOfThrowable,
                                               float radius, std::vector<NetworkedCollider*>& hitables) = 0;
};

class NetworkedCollider : public engine::Component, public INetworkedCollider, public IExplosiveHitable {
public:

    engine::Ref<NetworkView> associatedNetworkView;
    engine::Ref<engine::Collider> associatedCollider;
    bool isLocal = false;  // takes no part in networking; nothing is looked up
    ImpactMaterial material = ImpactMaterial::MEAT;
    BodyPartTypes bodyPart = BodyPartTypes::Head;
    bool isBreakable = false;
    bool isObstacleForExplosives = true;
    // Set by the holder (a character's body-part holder); not owned.
    INetworkedColliderHolder* networkedColliderHolder = nullptr;
    // The damageable part; found on the object at creation when not set.
    IHitable* hitable = nullptr;

    ImpactMaterial impactMaterial() const { return material; }

    // Fills the unset links: the collider and the damageable part of this object, and the
    // nearest view on this object or its parents.
    void Awake() override;

    // INetworkedCollider
    NetworkView* associatedView() const override;
    std::shared_ptr<HitObjectRequest> CreateHitRequest(engine::Vector3 rootPos, engine::Vector3 pos,
                                                       engine::Vector3 normalPos, const std::string& weaponId,
                                                       TypeOfHit hit) override;

    // Forwards to the damageable part; nothing without one.
    virtual void DecreaseHealth(float baseDamage, TypeOfHit typeOfHit);

    // IExplosiveHitable
    engine::Vector3 fixedPosition() const override;
    Guid objectID() const override;
    bool isAnObstacle() const override { return isObstacleForExplosives; }
    ExplosiveHitableResult GetHitables(engine::Vector3 hitPosition, engine::Vector3 positionOfThrowable, float radius,
                                       std::vector<NetworkedCollider*>& hitables) override;
};

// A body part of a character: its hit requests name the part.
class NetworkedBodyPartCollider : public NetworkedCollider {
public:
    std::shared_ptr<HitObjectRequest> CreateHitRequest(engine::Vector3 rootPos, engine::Vector3 pos,
                                                       engine::Vector3 normalPos, const std::string& weaponId,
                                                       TypeOfHit hit) override;
};

}  // namespace quelmark
