/*
 * Switches an operator's body between animated and ragdoll, and changes the layer and materials of
 * its renderers. Awake has to run first: it finds the components and records the layer and
 * material lists that the Reset methods go back to. ObjectInstantiated then links the model to its
 * PlayerEntity, starts it animated and puts it on its side's layer for a limited time.
 * TogglePhysics(false) hands the body to physics with a push away from physicsAffectorPos. Layer
 * timers and dissolves are routines, each with a handle so that a new one replaces the old.
 */
#include "player/player_model_entity.hpp"

#include <limits>

#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "net/protocol/match_records.hpp"
#include "player/body_parts.hpp"
#include "player/controllers.hpp"
#include "player/ik_aim_handler.hpp"
#include "player/player_entity.hpp"

namespace quelmark::player {

void PlayerModelEntity::OnValidate() {
    Entity::OnValidate();
    deathForce = 10;
    // Holds a layer index, in spite of the name, and the first renderer speaks for all of them in
    // ResetRendererLayer. It must be read before ChangeRendererLayer runs, or the side's layer
    // would be taken for the original.
    if (!renderers.empty() && renderers[0]) OriginalRendererLayerMask = renderers[0]->gameObject().layer();
}

void PlayerModelEntity::Awake() {
    Entity::Awake();
    OnValidate();
    // References that are already set are kept; the searches only fill empty ones.
    if (!shadowCaster) shadowCaster = GetComponentInChildren<engine::DecalProjector>(true);
    if (!controller) controller = GetComponentInChildren<engine::Animator>(true);
    if (!bodyPartHolder) bodyPartHolder = GetComponent<BodyPartHolder>();
    if (!ikHandler) ikHandler = GetComponentInChildren<UpperIKRotation>(true);
    if (UpperIKRotation* ik = ikHandler.get(); ik && !ik->entity) ik->entity = this;
    if (materials.empty()) {
        for (auto& r : renderers)
            if (engine::Renderer* renderer = r.get())
                if (auto m = renderer->material()) materials.push_back(m);
    }
    // Built after the material() calls above, so ResetHighlight restores the lists as those calls
    // left them.
    cachedDefaultMaterials_.clear();
    for (auto& r : renderers)
        if (engine::Renderer* renderer = r.get()) cachedDefaultMaterials_.emplace(renderer->GetInstanceID(), renderer->sharedMaterials);
}

void PlayerModelEntity::OnDisable() {
    StopAllRoutines();
    fallbackTimerCoroutine = engine::RoutineHandle();
    dissolveCoroutine = engine::RoutineHandle();
}

void PlayerModelEntity::ObjectInstantiated(PlayerEntity& entity) {
    owner = &entity;
    NetworkView* view = entity.view.get();
    if (BodyPartHolder* holder = bodyPartHolder.get())
        holder->SetAssociatedNetworkView(view, BodyPartHolder::kRemoteLayer, BodyPartHolder::kOwnLayer);
    if (UpperIKRotation* ik = ikHandler.get()) {
        ik->owner = &entity;
        // A player's capsule, else (a bot) its navigation agent, sizes the footstep cast.
        MovementController* movement = entity.movementController.get();
        ik->playerCharController = movement ? movement->characterController.get() : nullptr;
        ik->playerAIController = ik->playerCharController ? nullptr : entity.GetComponent<engine::NavMeshAgent>();
    }
    TogglePhysics(true);
    if (view && view->currentPlayer()) {
        switch (view->currentPlayer()->side) {
            case PlayerSide::Attacker: ChangeRendererLayer(kAttackerLayer); break;
            case PlayerSide::Defender: ChangeRendererLayer(kDefenderLayer); break;
            default: ChangeRendererLayer(kNeutralLayer); break;
        }
    }
}

void PlayerModelEntity::SetIKEnabled(bool toggle) {
    UpperIKRotation* ik = ikHandler.get();
    if (!ik) return;
    ik->SetEnabled(toggle);
    // With a hand component the solvers stay enabled but are solved by it (it marks them driven).
    if (engine::AimSolver* aim = ik->aimIK()) aim->SetEnabled(toggle);
    if (engine::FullBodySolver* body = ik->bipedIK.get()) body->SetEnabled(toggle);
    if (engine::LookAtSolver* look = ik->lookIK.get()) look->SetEnabled(toggle);
    if (IKAimHandler* hand = ik->aimHandler.get()) hand->SetEnabled(toggle);
}

// toggle stands for the animated state: true runs the animator and IK with kinematic bodies, false
// gives the ragdoll.
void PlayerModelEntity::TogglePhysics(bool toggle) {
    if (toggle)
        if (engine::DecalProjector* shadow = shadowCaster.get()) shadow->gameObject().SetActive(false);
    if (engine::Animator* a = controller.get()) a->SetEnabled(toggle);
    if (BodyPartHolder* holder = bodyPartHolder.get()) holder->ToggleIsKinematic(toggle);
    SetIKEnabled(toggle);
    if (!toggle) {
        if (UpperIKRotation* ik = ikHandler.get()) {
            if (engine::LookAtSolver* look = ik->lookIK.get()) look->target = nullptr;
            if (engine::AimSolver* aim = ik->aimIK()) aim->target = nullptr;
        }
        // Comes last, since a kinematic body does not react to forces and a running animator would
        // keep setting the pose.
        PhysicsPushBody();
    }
}

// The first pass finds the body part nearest to physicsAffectorPos; the second gives it the full
// deathForce and the others half, all in one direction. VelocityChange ignores mass, so the
// numbers are speeds: with deathForce 10 the nearest part gains 10 and the rest 5, or 5.1 when the
// nearest is an arm or leg.
void PlayerModelEntity::PhysicsPushBody() {
    BodyPartHolder* holder = bodyPartHolder.get();
    if (!holder || holder->bodyParts.empty()) return;
    engine::Vector3 away = transform().position() - physicsAffectorPos;
    // When the affector is practically at the model's position there is no direction to normalize;
    // the zero vector then makes each push zero.
    engine::Vector3 direction = away.magnitude() > 1e-5f ? away.normalized() : engine::Vector3{};
    const BodyPart* nearest = nullptr;
    float best = std::numeric_limits<float>::infinity();
    for (const BodyPart& p : holder->bodyParts) {
        engine::Rigidbody* rb = p.rigidbody.get();
        if (!rb) continue;
        float d = engine::Vector3::Distance(rb->transform().position(), physicsAffectorPos);
        if (d < best) {
            best = d;
            nearest = &p;
        }
    }
    const bool limbNearest = nearest && nearest->bodyPart == BodyPartTypes::ArmsLegs;
    for (const BodyPart& p : holder->bodyParts) {
        engine::Rigidbody* rb = p.rigidbody.get();
        if (!rb) continue;
        const bool isNearest = &p == nearest;
        if (limbNearest && !isNearest) rb->AddForce(direction * 0.1f, engine::ForceMode::VelocityChange);
        rb->AddForce(direction * (isNearest ? deathForce : deathForce * 0.5f), engine::ForceMode::VelocityChange);
    }
}

// Adds to the current list, so two calls leave two extra entries. One ResetHighlight removes both,
// because it puts back the whole cached list.
void PlayerModelEntity::ChangeHighlight(const std::shared_ptr<engine::Material>& highlightMaterial) {
    for (auto& r : renderers) {
        engine::Renderer* renderer = r.get();
        if (!renderer) continue;
        auto list = renderer->sharedMaterials;
        list.push_back(highlightMaterial);
        renderer->SetSharedMaterials(std::move(list));
    }
}

void PlayerModelEntity::ResetHighlight() {
    for (auto& r : renderers) {
        engine::Renderer* renderer = r.get();
        if (!renderer) continue;
        auto it = cachedDefaultMaterials_.find(renderer->GetInstanceID());
        // A renderer added after Awake has no cached list and keeps its current materials.
        if (it != cachedDefaultMaterials_.end()) renderer->SetSharedMaterials(it->second);
    }
}

void PlayerModelEntity::ToggleMeshRenderers(bool toggle) {
    for (auto& r : renderers)
        if (engine::Renderer* renderer = r.get()) renderer->SetEnabled(toggle);
}

void PlayerModelEntity::ChangeRendererLayer(int layer) {
    for (auto& r : renderers)
        if (engine::Renderer* renderer = r.get()) renderer->gameObject().SetLayer(layer);
    // An older timer left running would end the new layer early: with 1 second left on it, the new
    // layer would last 1 second.
    if (fallbackTimerCoroutine.running()) StopRoutine(fallbackTimerCoroutine);
    fallbackTimerCoroutine = engine::RoutineHandle();
    // An inactive object gets no timer, so its layer stays until another call changes it.
    if (gameObject().activeInHierarchy()) fallbackTimerCoroutine = StartRoutine(LayerFallback());
}

engine::Routine PlayerModelEntity::LayerFallback() {
    co_await engine::WaitSeconds{kLayerFallbackSeconds};
    ResetRendererLayer();
}

void PlayerModelEntity::ResetRendererLayer() {
    for (auto& r : renderers)
        if (engine::Renderer* renderer = r.get()) renderer->gameObject().SetLayer(OriginalRendererLayerMask);
}

void PlayerModelEntity::DissolveMaterial(bool dissolve) {
    if (materials.empty()) return;
    if (dissolveCoroutine.running()) StopRoutine(dissolveCoroutine);
    dissolveCoroutine = engine::RoutineHandle();
    if (gameObject().activeInHierarchy()) dissolveCoroutine = StartRoutine(Dissolve(dissolve));
}

// The amount moves by dissolveSpeed per second, and min or max holds it at the target: at speed
// 0.5 a dissolve goes from 0 to 1 in 2 seconds. The loop then keeps writing that value each frame
// until OnDisable or another DissolveMaterial stops the routine.
engine::Routine PlayerModelEntity::Dissolve(bool dissolve) {
    float amount = dissolve ? 0.0f : 1.0f;
    const float target = dissolve ? 1.0f : 0.0f;
    for (;;) {
        float step = dissolveSpeed * engine::Time::deltaTime();
        amount = dissolve ? std::min(target, amount + step) : std::max(target, amount - step);
        for (auto& m : materials)
            if (m) m->SetFloat("_DissolveAmount", amount);
        co_await engine::NextFrame{};
    }
}

void PlayerModelEntity::ResetMaterialDissolve() {
    for (auto& m : materials)
        if (m) m->SetFloat("_DissolveAmount", 0);
}

void PlayerModelEntity::ResetPlayerModelFully() {
    ResetRendererLayer();
    ResetHighlight();
    ResetMaterialDissolve();
}

// Flips whatever state the animator is in; without an animator toggle is true on each call. Unlike
// TogglePhysics it gives no push and leaves the shadow and the IK targets alone.
void PlayerModelEntity::TestTogglePhysics() {
    engine::Animator* a = controller.get();
    bool toggle = a ? !a->enabled() : true;
    if (a) a->SetEnabled(toggle);
    if (BodyPartHolder* holder = bodyPartHolder.get()) holder->ToggleIsKinematic(toggle);
    SetIKEnabled(toggle);
}

void PlayerModelEntity::TestToggleRenderers() {
    if (renderers.empty() || !renderers[0]) return;
    // The first renderer decides for all, so a mix of on and off with the first one on becomes all
    // off.
    bool toggle = !renderers[0]->enabled();
    ToggleMeshRenderers(toggle);
}

}  // namespace quelmark::player

// The owner, the original layer, the cached materials and the routine handles are not registered,
// since Awake and later calls set them.
QM_REFLECT(QmPlayerModelEntity) {
    using T = quelmark::player::PlayerModelEntity;
    engine::reflect::Type<T>("PlayerModelEntity")
        .Base<quelmark::Entity>()
        .Field("shadowCaster", &T::shadowCaster)
        .Field("controller", &T::controller)
        .Field("bodyPartHolder", &T::bodyPartHolder)
        .Field("ikHandler", &T::ikHandler)
        .Field("renderers", &T::renderers)
        .Field("rightHandWeaponAttach", &T::rightHandWeaponAttach)
        .Field("leftHandWeaponAttach", &T::leftHandWeaponAttach)
        .Field("backAttach", &T::backAttach)
        .Field("dissolveSpeed", &T::dissolveSpeed)
        .Field("isAI", &T::isAI)
        .Field("deathForce", &T::deathForce);
}
