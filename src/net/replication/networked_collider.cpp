/*
 * Ties a scene collider to the networked object it belongs to, so that shots and explosions can be
 * reported with that object's ids. Awake resolves the links once; the request builders and
 * GetHitables read them on each call and fall back to a request without ids, or an empty Guid,
 * when there is no view. The body-part variant runs the base set-up, then asks its holder which
 * part it is, and triggers the holder's hit reaction ahead of its explosion and hit-request work.
 */
#include "net/replication/networked_collider.hpp"

#include <limits>

#include "engine/reflect.hpp"
#include "engine/transform.hpp"
#include "net/replication/network_view.hpp"

namespace quelmark {

void NetworkedCollider::Awake() {
    // A local collider keeps just the links it was given; with no view set beforehand its hit
    // requests carry no object ids.
    if (isLocal) return;
    if (!associatedCollider) associatedCollider = GetComponent<engine::Collider>();
    if (!hitable) hitable = GetComponent<IHitable>();
    if (!associatedNetworkView) {
        // The true argument includes inactive objects, so a collider whose object is still
        // switched off can find its view too.
        NetworkView* view = GetComponentInParent<NetworkView>(true);
        if (!view) view = GetComponent<NetworkView>();
        associatedNetworkView = view;
    }
}

NetworkView* NetworkedCollider::associatedView() const { return associatedNetworkView.get(); }

std::shared_ptr<HitObjectRequest> NetworkedCollider::CreateHitRequest(engine::Vector3 rootPos, engine::Vector3 pos,
                                                                      engine::Vector3 normalPos,
                                                                      const std::string& weaponId, TypeOfHit hit) {
    NetworkView* view = associatedView();
    if (!view) return std::make_shared<HitObjectRequest>(rootPos, pos, normalPos, weaponId, hit);
    return std::make_shared<HitObjectRequest>(rootPos, pos, normalPos, weaponId, view->playerID, view->objectID, hit);
}

void NetworkedCollider::DecreaseHealth(float baseDamage, TypeOfHit typeOfHit) {
    if (hitable) hitable->DecreaseHealth(baseDamage, typeOfHit);
}

engine::Vector3 NetworkedCollider::fixedPosition() const { return transform().position(); }

Guid NetworkedCollider::objectID() const {
    NetworkView* view = associatedView();
    return view ? view->objectID : Guid{};
}

// Distances are measured from the throwable, not from hitPosition. Colliders at distances 5, 3, 4,
// 2 build the list as 5; then 3, 5; then 3, 5, 4; then 2, 3, 5, 4. Callers may rely on the first
// entry alone being the closest.
ExplosiveHitableResult NetworkedCollider::GetHitables(engine::Vector3 hitPosition, engine::Vector3 positionOfThrowable,
                                                      float /*radius*/, std::vector<NetworkedCollider*>& hitables) {
    hitables.clear();
    // A collider outside a group stands for the whole object, and its result keeps the hit point
    // passed in.
    if (!networkedColliderHolder) {
        hitables.push_back(this);
        return ExplosiveHitableResult(objectID(), hitPosition);
    }
    // The closest collider seen so far goes to the front; the rest keep no particular order.
    float closest = std::numeric_limits<float>::infinity();
    for (NetworkedCollider* c : networkedColliderHolder->networkedColliders()) {
        if (!c) continue;
        float d = engine::Vector3::Distance(c->fixedPosition(), positionOfThrowable);
        if (d < closest) {
            hitables.insert(hitables.begin(), c);
            closest = d;
        } else {
            hitables.push_back(c);
        }
    }
    // Reached when the holder has no colliders or just null ones; front() on the empty list would
    // be undefined.
    if (hitables.empty()) return ExplosiveHitableResult(objectID(), hitPosition);
    return ExplosiveHitableResult(objectID(), hitables.front()->fixedPosition());
}

void NetworkedBodyPartCollider::Awake() {
    NetworkedCollider::Awake();
    if (!holder()) {
        // Cleared because a set component that does not implement IBodyPartHolder also gets here,
        // and the loop below stops climbing as soon as this reference is filled.
        bodyPartHolder = nullptr;
        for (engine::Transform* t = &transform(); t; t = t->parent()) {
            for (auto* c : t->gameObject().GetComponents<engine::Component>()) {
                if (dynamic_cast<IBodyPartHolder*>(c)) {
                    bodyPartHolder = c;
                    break;
                }
            }
            if (bodyPartHolder) break;
        }
    }
    // Reset to Body after a failed lookup as well, since FindBodyPart takes kind by reference and
    // may have written to it before returning false.
    BodyPartTypes kind = BodyPartTypes::Body;
    if (IBodyPartHolder* h = holder(); !h || !h->FindBodyPart(*this, kind)) kind = BodyPartTypes::Body;
    bodyPart = kind;
}

ExplosiveHitableResult NetworkedBodyPartCollider::GetHitables(engine::Vector3 hitPosition,
                                                              engine::Vector3 positionOfThrowable, float radius,
                                                              std::vector<NetworkedCollider*>& hitables) {
    // The reaction runs before the base call, so it plays even when the group yields no collider.
    if (IBodyPartHolder* h = holder()) h->ReactToHit();
    return NetworkedCollider::GetHitables(hitPosition, positionOfThrowable, radius, hitables);
}

std::shared_ptr<HitObjectRequest> NetworkedBodyPartCollider::CreateHitRequest(engine::Vector3 rootPos,
                                                                              engine::Vector3 pos,
                                                                              engine::Vector3 normalPos,
                                                                              const std::string& weaponId,
                                                                              TypeOfHit hit) {
    if (IBodyPartHolder* h = holder()) h->ReactToHit();
    // The reaction above does not depend on the view; without one the request loses both the ids
    // and the body part.
    NetworkView* view = associatedView();
    if (!view) return std::make_shared<HitObjectRequest>(rootPos, pos, normalPos, weaponId, hit);
    return std::make_shared<HitBodyPartRequest>(view->playerID, view->objectID, bodyPart, rootPos, pos, normalPos,
                                                weaponId, hit);
}

}  // namespace quelmark

using QmNetworkedCollider = quelmark::NetworkedCollider;
// The hitable and networkedColliderHolder pointers are not registered here: Awake finds the first
// and the holder sets the second at run time.
QM_REFLECT(QmNetworkedCollider) {
    engine::reflect::Type<quelmark::NetworkedCollider>("NetworkedCollider")
        .Base<engine::Component>()
        .Field("associatedNetworkView", &quelmark::NetworkedCollider::associatedNetworkView)
        .Field("associatedCollider", &quelmark::NetworkedCollider::associatedCollider)
        .Field("isLocal", &quelmark::NetworkedCollider::isLocal)
        .Field("allowHitmarker", &quelmark::NetworkedCollider::allowHitmarker)
        .Field("material", &quelmark::NetworkedCollider::material)
        .Field("bodyPart", &quelmark::NetworkedCollider::bodyPart)
        .Field("isBreakable", &quelmark::NetworkedCollider::isBreakable)
        .Field("isObstacleForExplosives", &quelmark::NetworkedCollider::isObstacleForExplosives);
}

using QmNetworkedBodyPartCollider = quelmark::NetworkedBodyPartCollider;
QM_REFLECT(QmNetworkedBodyPartCollider) {
    engine::reflect::Type<quelmark::NetworkedBodyPartCollider>("NetworkedBodyPartCollider")
        .Base<quelmark::NetworkedCollider>()
        .Field("bodyPartHolder", &quelmark::NetworkedBodyPartCollider::bodyPartHolder);
}
