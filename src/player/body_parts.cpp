/*
 * Keeps a body's hit boxes matched to the view that owns the body and to its animated, ragdoll or
 * disappearing state. Awake links the colliders back to the holder and records one rest pose for
 * each part, which ToggleIsKinematic later reads by the same index. RemoveViews clears the view
 * links and starts RemoveBody, which waits, hides the body, frees it for pooling and deactivates
 * the object. RemoveViews, RemoveBody and OnDisable share disappearRoutine, so a new removal
 * replaces the one still running.
 */
#include "player/body_parts.hpp"

#include "engine/reflect.hpp"
#include "player/player_entity.hpp"
#include "player/player_model_entity.hpp"

namespace quelmark::player {

void BodyPartHolder::Awake() {
    if (!entity) entity = GetComponent<PlayerModelEntity>();
    // The hit boxes' holder link is set as the body is built.
    SetAssociatedColliderHolder();
    restPoses_.clear();
    restPoses_.reserve(bodyParts.size());
    for (const BodyPart& p : bodyParts) {
        const NetworkedCollider* c = p.networkedCollider.get();
        const engine::Rigidbody* rb = p.rigidbody.get();
        // The rigid body's transform comes first because ToggleIsKinematic writes the pose back
        // through the rigid body.
        const engine::Transform* t = rb ? &rb->transform() : c ? &c->transform() : nullptr;
        // A part with neither body nor collider still gets an entry; skipping it would shift the
        // later poses onto the wrong parts.
        restPoses_.push_back(t ? RestPose{t->localPosition(), t->localRotation()} : RestPose{{}, engine::Quaternion::identity()});
    }
}

std::vector<NetworkedCollider*> BodyPartHolder::networkedColliders() const {
    std::vector<NetworkedCollider*> out;
    out.reserve(bodyParts.size());
    // Null colliders stay in the list, so an index here is also an index into bodyParts.
    for (const BodyPart& p : bodyParts) out.push_back(p.networkedCollider.get());
    return out;
}

void BodyPartHolder::SetAssociatedNetworkView(NetworkView* view, int layerDefault, int layerIfMine) {
    // A null view counts as not owned and takes the default layer.
    const int layer = view && view->isMine() ? layerIfMine : layerDefault;
    for (BodyPart& p : bodyParts) {
        NetworkedCollider* c = p.networkedCollider.get();
        if (!c) continue;
        c->associatedNetworkView = view;
        c->gameObject().SetLayer(layer);
    }
}

void BodyPartHolder::RemoveViews() {
    for (BodyPart& p : bodyParts)
        if (NetworkedCollider* c = p.networkedCollider.get()) c->associatedNetworkView = nullptr;
    if (gameObject().activeInHierarchy()) {
        // A second call restarts the delay: called 2 seconds into a 3 second wait, it removes the
        // body 5 seconds after the first call.
        if (disappearRoutine.running()) StopRoutine(disappearRoutine);
        disappearRoutine = StartRoutine(RemoveBody());
    } else {
        gameObject().SetActive(false);
        disappearRoutine = engine::RoutineHandle();
    }
}

void BodyPartHolder::ToggleIsKinematic(bool toggle) {
    for (size_t i = 0; i < bodyParts.size(); ++i) {
        engine::Rigidbody* rb = bodyParts[i].rigidbody.get();
        if (!rb) continue;
        // Made kinematic before the pose is written, so the simulation no longer drives the body
        // being put back.
        rb->SetIsKinematic(toggle);
        // The size check covers parts added after Awake, and a toggle before it; they have no
        // recorded pose.
        if (toggle && i < restPoses_.size()) {
            rb->transform().SetLocalPosition(restPoses_[i].position);
            rb->transform().SetLocalRotation(restPoses_[i].rotation);
        }
    }
}

void BodyPartHolder::SetAssociatedColliderHolder() {
    for (BodyPart& p : bodyParts)
        if (NetworkedCollider* c = p.networkedCollider.get()) c->networkedColliderHolder = this;
}

bool BodyPartHolder::FindBodyPart(const NetworkedCollider& collider, BodyPartTypes& kind) const {
    for (const BodyPart& p : bodyParts) {
        // Matched by address; without a match `kind` keeps the caller's value.
        if (p.networkedCollider.get() == &collider) {
            kind = p.bodyPart;
            return true;
        }
    }
    return false;
}

void BodyPartHolder::ReactToHit() {
    PlayerModelEntity* model = entity.get();
    PlayerEntity* owner = model ? model->owner.get() : nullptr;
    if (owner) owner->SetTriggerAnimator("OnHit", false, true, false, false);
}

void BodyPartHolder::OnDisable() {
    if (disappearRoutine.running()) StopRoutine(disappearRoutine);
    disappearRoutine = engine::RoutineHandle();
}

engine::Routine BodyPartHolder::RemoveBody() {
    co_await engine::WaitSeconds{removeObjectTimer};
    // The model is fetched again after each wait, as it may be gone by then.
    if (PlayerModelEntity* model = entity.get()) {
        model->ToggleMeshRenderers(false);
        model->TogglePhysics(true);
    }
    co_await engine::NextFrame{};
    if (PlayerModelEntity* model = entity.get()) model->SetAllowPooling(true);
    // Cleared before the deactivation, so an OnDisable raised by it finds no running routine to
    // stop from within itself.
    disappearRoutine = engine::RoutineHandle();
    gameObject().SetActive(false);
}

}  // namespace quelmark::player

QM_REFLECT(QmBodyPart) {
    using T = quelmark::player::BodyPart;
    engine::reflect::Type<T>("BodyPart")
        .Field("bodyPart", &T::bodyPart)
        .Field("networkedCollider", &T::networkedCollider)
        .Field("rigidbody", &T::rigidbody);
}
QM_REFLECT(QmBodyPartHolder) {
    using T = quelmark::player::BodyPartHolder;
    engine::reflect::Type<T>("BodyPartHolder")
        .Base<engine::Component>()
        .Field("bodyParts", &T::bodyParts)
        .Field("removeObjectTimer", &T::removeObjectTimer)
        .Field("entity", &T::entity);
}
