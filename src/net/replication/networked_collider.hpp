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
    // A new list of the group's colliders, in the holder's order.
    virtual std::vector<NetworkedCollider*> networkedColliders() const = 0;
};

// The holder of a character's body parts, as its hit boxes ask it (the player code implements it).
class IBodyPartHolder {
public:
    virtual ~IBodyPartHolder() = default;
    // The kind of the holder's entry whose hit box is the collider; false when none names it.
    virtual bool FindBodyPart(const NetworkedCollider& collider, BodyPartTypes& kind) const = 0;
    // The hit reaction of the character the parts belong to.
    virtual void ReactToHit() = 0;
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
    bool allowHitmarker = true;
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

// A body part of a character: its hit requests name the part, and a hit plays the
// character's hit reaction.
class NetworkedBodyPartCollider : public NetworkedCollider {
public:
    // The body-part holder (a component implementing IBodyPartHolder); found in the parents,
    // inactive ones included, when not set.
    engine::Ref<engine::Component> bodyPartHolder;

    NetworkedBodyPartCollider() {
        allowHitmarker = true;
        material = ImpactMaterial::MEAT;
        isObstacleForExplosives = true;
    }

    IBodyPartHolder* holder() const { return dynamic_cast<IBodyPartHolder*>(bodyPartHolder.get()); }

    // The base set-up, then the holder and the part's kind from it (Body when no entry names it).
    void Awake() override;
    ExplosiveHitableResult GetHitables(engine::Vector3 hitPosition, engine::Vector3 positionOfThrowable, float radius,
                                       std::vector<NetworkedCollider*>& hitables) override;
    std::shared_ptr<HitObjectRequest> CreateHitRequest(engine::Vector3 rootPos, engine::Vector3 pos,
                                                       engine::Vector3 normalPos, const std::string& weaponId,
                                                       TypeOfHit hit) override;
};

}  // namespace quelmark
