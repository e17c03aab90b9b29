/*
 * Carries deployed objects through placing, removal, explosion and reuse from the pool. Place puts
 * the parts on their working layer and starts status effects; Remove, IExplode and DisposeObject
 * end that life in different ways, and an exploded object is restored when it is next enabled.
 * Remote calls are attached by name in Awake, so those strings must match the senders'. The smoke
 * grenade times its own rest on the owner's client and then tells all clients, while the amp
 * grenade is judged by each client for its own player.
 */
#include "gadgets/placeable.hpp"

#include "core/audio/fmod_extensions.hpp"
#include "core/impact_entity.hpp"
#include "core/item_object.hpp"
#include "core/pooling.hpp"
#include "engine/animator.hpp"
#include "engine/log.hpp"
#include "engine/random.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "net/session/stormvale_network.hpp"
#include "net/wire/networked_value.hpp"
#include "platform/audio.hpp"
#include "player/controller_handler.hpp"
#include "player/operator_controller.hpp"
#include "player/player_entity.hpp"

namespace quelmark::gadgets {

namespace {
engine::Animator* FirstAnimator(const engine::Component& c) { return c.GetComponentInChildren<engine::Animator>(true); }
}  // namespace

void StickToSurface(engine::Component& self, engine::Rigidbody* authoredBody, engine::Vector3 normal) {
    engine::Rigidbody* body = authoredBody ? authoredBody : self.GetComponent<engine::Rigidbody>();
    // Made kinematic before the turn, so that physics no longer moves the body out of the new
    // pose.
    if (body) body->SetIsKinematic(true);
    engine::Transform& t = self.transform();
    // The correction is applied in world space, on the left, so the object takes the shortest turn
    // onto the normal. With up (0, 1, 0) and normal (1, 0, 0) it tips by 90 degrees; once aligned,
    // a further touch changes nothing.
    t.SetRotation(engine::Quaternion::FromToRotation(t.up(), normal) * t.rotation());
}

// ---------------------------------------------------------------- debris burst

void IndestructibleExplosion::Explode(engine::Vector3 position) {
    for (const auto& ref : rigidBodies) {
        engine::Rigidbody* body = ref.get();
        if (!body) continue;
        // Pieces return to their start before they are shown and pushed, so a repeated burst does
        // not begin where the last one ended. Each piece draws its own force, which makes them
        // scatter unevenly.
        body->transform().SetLocalPosition(zeroCache);
        body->gameObject().SetActive(true);
        const float force = engine::Random::Global().Range(minExplosionForce, maxExplosionForce);
        body->AddExplosionForce(force, position, explosionRange, explosionUpwards);
    }
    // A new burst restarts the hide timer: with a 5 s timer, a second burst after 2 s hides the
    // debris at 7 s.
    if (timerCoroutine.running()) StopRoutine(timerCoroutine);
    timerCoroutine = StartRoutine(HideLater());
}

engine::Routine IndestructibleExplosion::HideLater() {
    co_await engine::WaitSeconds{disableTimer};
    if (engine::GameObject* o = disableObject.get()) o->SetActive(false);
    timerCoroutine = {};
}

void IndestructibleExplosion::CollectRigidBodies() {
    // Emptied first, so collecting again does not list a body twice.
    rigidBodies.clear();
    for (engine::Rigidbody* body : GetComponentsInChildren<engine::Rigidbody>(true)) rigidBodies.emplace_back(body);
}

// ---------------------------------------------------------------- placeable

void Placeable::OnValidate() {
    quelmark::Placeable::OnValidate();
    // The view is looked up before the grab handle is linked, because the handle is given this
    // same reference below.
    if (!view) view = engine::Ref<NetworkView>(GetComponent<NetworkView>());
    if (!statusEffectOperator)
        statusEffectOperator = engine::Ref<ObjectStatusEffects>(GetComponentInChildren<ObjectStatusEffects>(true));
    if (!statusEffectEmitter) statusEffectEmitter = engine::Ref<StatusEffectEmitter>(GetComponent<StatusEffectEmitter>());
    if (!grabbable) grabbable = engine::Ref<Grabbable>(GetComponentInChildren<Grabbable>(true));
    if (Grabbable* g = grabbable.get()) {
        if (!g->ownerIGrabbable) g->ownerIGrabbable = engine::Ref<engine::Component>(this);
        if (!g->owner) g->owner = engine::Ref<Entity>(this);
        if (!g->view) g->view = view;
    }
}

void Placeable::Awake() {
    quelmark::Placeable::Awake();
    if (!view) view = engine::Ref<NetworkView>(GetComponent<NetworkView>());
    links_.JoinDisposal(*this, this);
    // "Remove" is the call the take-back handle sends when its grab ends.
    links_.AttachCalls(*this, {"Remove", "GadgetEffect", "IExplodeRPC"});
}

void Placeable::OnEnable() {
    quelmark::Placeable::OnEnable();
    // Repairs an exploded object on its next use, not at the explosion, so the debris can play out
    // first.
    if (exploded) ResetIndestructable();
    if (engine::Animator* a = FirstAnimator(*this)) a->SetEnabled(true);
}

void Placeable::OnDisable() {
    quelmark::Placeable::OnDisable();
    if (ObjectStatusEffects* o = statusEffectOperator.get()) o->RemoveAllStatusEffects();
}

void Placeable::SetPartsLayer(int layer) {
    for (const auto& part : layerChange)
        if (engine::Transform* t = part.get()) t->gameObject().SetLayer(layer);
}

void Placeable::Place() {
    SetPartsLayer(defaultLayer);
    if (ObjectStatusEffects* o = statusEffectOperator.get()) {
        // Without a manager only the check-in is skipped; the emitter and the event still run.
        if (StatusEffectsManager* m = StatusEffectsManager::instance()) m->ObjectCheckIn(o);
    }
    if (StatusEffectEmitter* e = statusEffectEmitter.get()) e->OnPlace();
    onPlace.Invoke();
}

bool Placeable::CanDisplayGrabPopup() {
    if (showPopupAlways) return true;
    const NetworkView* v = view.get();
    // Without a view there is no owner to compare, so the popup stays hidden unless
    // showPopupAlways is set.
    return v && v->isMine();
}

void Placeable::LayerChangingObjects() {
    layerChange.clear();
    layerChange.emplace_back(&transform());
    // The child search also returns this object's own transform, which is already in the list, so
    // it is left out here.
    for (engine::Transform* t : GetComponentsInChildren<engine::Transform>(false))
        if (t != &transform()) layerChange.emplace_back(t);
}

void Placeable::Remove() {
    SetPartsLayer(kRemovedLayer);
    if (StatusEffectEmitter* e = statusEffectEmitter.get()) e->OnRemove();
    onRemove.Invoke();
    SetAllowPooling(true);
    // Deactivation comes last, so the emitter and the listeners still work on an active object.
    gameObject().SetActive(false);
}

void Placeable::GadgetEffect(const std::string& /*playerID*/) {}

void Placeable::IExplode(engine::Vector3 position) {
    if (engine::GameObject* model = fbx.get()) model->SetActive(false);
    if (IndestructibleExplosion* debris = indestructible_.get()) {
        // Activated before Explode, which starts a routine on the debris object.
        debris->gameObject().SetActive(true);
        debris->Explode(position);
    }
    // The object itself stays active here; OnEnable reads this flag to know that a reset is due.
    exploded = true;
    SetAllowPooling(true);
}

void Placeable::ResetIndestructable() {
    if (IndestructibleExplosion* debris = indestructible_.get()) {
        for (const auto& ref : debris->rigidBodies)
            if (engine::Rigidbody* body = ref.get()) {
                body->transform().SetLocalPosition({});
                body->transform().SetLocalRotation(engine::Quaternion::identity());
            }
        debris->gameObject().SetActive(false);
    }
    if (engine::GameObject* model = fbx.get()) model->SetActive(true);
    // The parts wait on the removed layer until Place gives them the default one.
    SetPartsLayer(kRemovedLayer);
    if (engine::Animator* a = FirstAnimator(*this)) {
        a->SetEnabled(false);
        a->SetEnabled(true);
        a->SetTrigger("InSwitch");
    }
    exploded = false;
}

void Placeable::ObjectInstantiated(const NetworkHashtable& /*instantiationData*/) {
    // The owner's copy is placed by its gadget.
    if (const NetworkView* v = view.get(); v && !v->isMine()) Place();
}

void Placeable::DisposeObject() {
    // Clears up as Remove does, but raises no event and leaves the pooling flag alone; a subclass
    // that wants the object pooled sets it itself, as the amp grenade does.
    if (ObjectStatusEffects* o = statusEffectOperator.get()) o->RemoveAllStatusEffects();
    if (StatusEffectEmitter* e = statusEffectEmitter.get()) e->OnRemove();
    gameObject().SetActive(false);
}

std::shared_ptr<ItemObject> Placeable::WepGadgetId() const {
    // Null when no identity is set or when it is not a catalogue item.
    return std::dynamic_pointer_cast<ItemObject>(wepGadgetId_);
}

void Placeable::SetWepGadgetId(std::shared_ptr<ItemObject> item) { wepGadgetId_ = std::move(item); }

// ---------------------------------------------------------------- smoke grenade

void SmokeGrenade::OnValidate() {
    if (!view) view = engine::Ref<NetworkView>(GetComponent<NetworkView>());
    if (!rb) rb = engine::Ref<engine::Rigidbody>(GetComponentInChildren<engine::Rigidbody>(true));
}

void SmokeGrenade::Awake() {
    OnValidate();
    links_.AttachCalls(*this, {"DispenseSmoke"});
}

void SmokeGrenade::OnEnable() {
    doSmokeRoutine = {};
    dispensingSmoke = false;
    velocityTime = 0;
    // DoSmoke counts on from this value, so without the reset a reused grenade would stop smoking
    // at once.
    smokeTime = 0;
}

void SmokeGrenade::OnDisable() {
    if (doSmokeRoutine.running()) StopRoutine(doSmokeRoutine);
    doSmokeRoutine = {};
}

void SmokeGrenade::Update() {
    const NetworkView* v = view.get();
    // Only the owner's client measures the rest; the others wait for the remote call.
    if (!v || !v->isMine()) return;
    const engine::Rigidbody* body = rb.get();
    if (!body) return;
    if ((body->velocity() - zero).sqrMagnitude() < 1e-10f) {
        velocityTime += engine::Time::deltaTime();
        // The comparison is strict: with a grace period of 1 s and frames of 0.25 s, the fourth
        // still frame reaches 1.0 and the fifth sends the call. The flag limits it to one call per
        // activation, and movement sets the time back to 0.
        if (velocityTime > gracePeriod && !dispensingSmoke) {
            dispensingSmoke = true;
            view->RPC("DispenseSmoke", RPCTypes::ToAll);
        }
    } else {
        velocityTime = 0;
    }
}

void SmokeGrenade::DispenseSmoke() {
    if (engine::GameObject* smoke = smokeParticle.get()) smoke->SetActive(true);
    // A repeated call replaces the routine but keeps smokeTime: after 4 s of a 10 s dispense, 6 s
    // remain.
    if (doSmokeRoutine.running()) StopRoutine(doSmokeRoutine);
    doSmokeRoutine = StartRoutine(DoSmoke());
}

engine::Routine SmokeGrenade::DoSmoke() {
    while (smokeTime < dispenseTime) {
        smokeTime += engine::Time::deltaTime();
        co_await engine::NextFrame{};
    }
    if (engine::GameObject* smoke = smokeParticle.get()) smoke->SetActive(false);
    // Cleared before the deactivation, so OnDisable does not try to stop the routine that is
    // running it.
    doSmokeRoutine = {};
    gameObject().SetActive(false);
}

// ---------------------------------------------------------------- amp grenade

void AmpGrenadeGadget::ObjectInstantiated(const NetworkHashtable& instantiationData) {
    Placeable::ObjectInstantiated(instantiationData);
    std::shared_ptr<Vector3Short> normal;
    if (instantiationData.HasKey("normals") && instantiationData.TryGetValue("normals", normal) && normal)
        cachedNormals = normal->GetVector3();
    // The handle is kept because a looping sound plays on until DisposeObject stops it.
    dischargeEvent = FmodExtensions::PlayLoopingAudio(staticDischargeAudio, &transform());
}

void AmpGrenadeGadget::OnCollisionEnter(const engine::Collision& collision) {
    // Layers outside 0 to 31 are refused first, since shifting a 32-bit value that far is
    // undefined.
    if (collision.layer < 0 || collision.layer > 31 || (collisionLayers & (1u << collision.layer)) == 0) return;
    StickToSurface(*this, rigidBody.get(), cachedNormals);
}

void AmpGrenadeGadget::DisposeObject() {
    Placeable::DisposeObject();
    FmodExtensions::StopLoopingAudioSafe(dischargeEvent, platform::StopMode::Immediate);
    const engine::Vector3 at = transform().position();
    if (metalImpact)
        if (Entity* effect = PoolingManager::GetFromPool(metalImpact, true, false, std::nullopt, false, nullptr))
            effect->transform().SetPosition(at);
    platform::Audio().PlayOneShot("event:/ImpactSounds/HitElectronic", at);
    // Released for pooling only after the sound is stopped and the impact effect placed.
    SetAllowPooling(true);
}

player::PlayerEntity* AmpGrenadeGadget::client() const {
    if (!StormvaleNetwork::hasInstance()) return nullptr;
    MatchPlayerPtr local = StormvaleNetwork::localMatchPlayer();
    // A spectating client has no player of its own to affect, so it yields null.
    if (!local || local->spectating) return nullptr;
    auto* op = dynamic_cast<player::OperatorController*>(player::ControllerHandler::currentController());
    return op ? op->playerEntity.get() : nullptr;
}

void AmpGrenadeGadget::Update() {
    if (!StormvaleNetwork::hasInstance()) return;
    const NetworkView* v = view.get();
    // The owner's client never affects its own player; every other client tests just the player it
    // controls.
    if (v && v->isMine()) return;
    player::PlayerEntity* op = client();
    if (!op) return;
    // A player who is already electrocuted is left alone while that debuff's value is above 0.
    if (auto it = op->debuffs.find(player::DebuffStates::ELECTROCUTED); it != op->debuffs.end() && it->second > 0) return;
    const engine::Vector3 at = transform().position();
    if (engine::Vector3::Distance(op->transform().position(), at) > empDistance) return;
    MatchPlayerPtr local = StormvaleNetwork::localMatchPlayer();
    if (local && local->side == PlayerSide::Attacker) return;
    const NetworkView* opView = op->view.get();
    if (v && opView && opView->currentPlayerIDHash() == v->currentPlayerIDHash()) return;
    // The ray ends one unit above the player's origin along their up axis, so low cover at the
    // feet need not block it. A hit means something stands between, and the effect is withheld. It
    // runs after the cheaper tests.
    if (engine::Physics::Linecast(at, op->transform().position() + op->transform().up(), blockingLayers)) {
        engine::Debug::Log("Player is in range but behind object");
        return;
    }
    // Reached on each frame while the tests pass, so the debuff is applied again for as long as
    // the player stays in range.
    op->ApplyDebuff(player::DebuffStates::AMP);
}

}  // namespace quelmark::gadgets
