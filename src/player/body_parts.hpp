#pragma once
// The hit boxes of a body: one BodyPart per hit box (kind, collider, rigid body), held by
// the BodyPartHolder on the body's root, which points them at the owning operator's view
// (layer 23 for the local player's own operator, else 15), switches their rigid bodies
// between animated and ragdoll, detaches them at death and removes the corpse after a delay.

#include <vector>

#include "engine/gameobject.hpp"
#include "engine/object.hpp"
#include "engine/physics.hpp"
#include "engine/routine.hpp"
#include "net/protocol/hit_records.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/networked_collider.hpp"

namespace quelmark::player {

class PlayerModelEntity;

struct BodyPart {
    BodyPartTypes bodyPart = BodyPartTypes::Body;
    engine::Ref<NetworkedCollider> networkedCollider;
    engine::Ref<engine::Rigidbody> rigidbody;  // may be absent
};

class BodyPartHolder : public engine::Component, public INetworkedColliderHolder, public IBodyPartHolder {
public:
    static constexpr int kRemoteLayer = 15;
    static constexpr int kOwnLayer = 23;

    std::vector<BodyPart> bodyParts;
    float removeObjectTimer = 3;
    engine::Ref<PlayerModelEntity> entity;
    engine::RoutineHandle disappearRoutine;

    std::vector<BodyPart>& GetAllBodyParts() { return bodyParts; }
    std::vector<NetworkedCollider*> networkedColliders() const override;

    void SetAssociatedNetworkView(NetworkView* view, int layerDefault, int layerIfMine);
    // Detaches the hit boxes; starts the corpse removal (an inactive holder is deactivated at once).
    void RemoveViews();
    // true: the animated state, every hit box back at its authored place on the body (a ragdoll
    // or a stay in the pool with live bodies moves them); false: the ragdoll.
    void ToggleIsKinematic(bool toggle);
    void SetAssociatedColliderHolder();

    // IBodyPartHolder
    bool FindBodyPart(const NetworkedCollider& collider, BodyPartTypes& kind) const override;
    // "OnHit" on the owning operator, played on every client.
    void ReactToHit() override;

    void Awake() override;
    void OnDisable() override;
    const char* typeName() const override { return "BodyPartHolder"; }

private:
    engine::Routine RemoveBody();

    // Each body part's place under its parent as authored, taken at creation.
    struct RestPose {
        engine::Vector3 position;
        engine::Quaternion rotation;
    };
    std::vector<RestPose> restPoses_;
};

}  // namespace quelmark::player
