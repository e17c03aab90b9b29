/*
 * Carries out an explosion: effect, camera shake, local damage and one record of what was hit for
 * the game server. Detonate only sends an RPC; its handler, ExplosionImpact, does the work by
 * resetting the per-explosion state, running CameraShake and then letting Gather pass each
 * collider to one kind of treatment. BreakableStep and TargetStep append their findings through
 * AddResult to the record that BeginResult opened, so BeginResult has to run before them. Records
 * are pooled and reused once nobody else holds them.
 */
#include "gadgets/detonation_component.hpp"

#include <algorithm>
#include <array>

#include "core/impact_entity.hpp"
#include "core/pooling.hpp"
#include "core/services/hit_services.hpp"
#include "engine/log.hpp"
#include "engine/transform.hpp"
#include "net/protocol/game_server_tags.hpp"
#include "net/replication/replication_registry.hpp"

namespace quelmark::gadgets {

namespace {
// Colliders one query hands back at most; the queries keep their own lists between calls, so
// this scratch is only read within one evaluation (main thread only).
constexpr size_t kMaxGathered = 256;
// One array shared by all detonation components: each query overwrites the last one's colliders,
// so CameraShake must be done reading before Gather starts.
std::array<engine::Collider*, kMaxGathered>& GatherScratch() {
    static std::array<engine::Collider*, kMaxGathered> scratch{};
    return scratch;
}
// A lasting string for BreakableStep's reference to bind to when explosiveID is not set.
const std::string kNoItem;
std::vector<NetworkedCollider*>& HitablesScratch() {
    static std::vector<NetworkedCollider*> scratch;
    return scratch;
}
}  // namespace

void DetonationComponent::Awake() {
    // The name has to match the one Detonate passes to RPC, or the call finds no handler here.
    links_.AttachCalls(*this, {"ExplosionImpact"});
    if (!explosiveID && !explosiveIDAsset.empty()) {
        ItemLink<backend::ExplosiveObject> link;
        link.asset = explosiveIDAsset;
        explosiveID = link.get();
    }
    // Authored material names and the ImpactMaterial values they are cast to: "METAL" gives 2, so
    // its identity is stored under ImpactMaterial 2.
    static constexpr std::pair<const char*, int32_t> kMaterials[] = {
        {"CONCRETE", 0}, {"DIRT", 1}, {"METAL", 2}, {"MEAT", 3}, {"SAND", 4},
        {"ELECTRONIC", 5}, {"WOOD", 6}, {"BROKENTILE", 7}, {"TILE", 8}};
    for (const auto& entry : bulletImpactIDAssets) {
        const std::string& name = entry.first;
        const engine::AssetReference& ref = entry.second;
        const auto* m = std::find_if(std::begin(kMaterials), std::end(kMaterials), [&](const auto& k) { return name == k.first; });
        if (m == std::end(kMaterials)) {
            engine::Debug::LogError("(DetonationComponent) bulletImpactID: no surface material named '" + name + "'; the entry is skipped");
            continue;
        }
        // Indexing creates an empty entry when the material has none. An identity already present
        // is kept, and the entry is erased again below if loading fails, so no null identity stays
        // in the map.
        IdentityPtr& identity = bulletImpactID[static_cast<ImpactMaterial>(m->second)];
        if (!identity) identity = LoadAuthoredIdentity(ref, "DetonationComponent", "impact");
        if (!identity) bulletImpactID.erase(static_cast<ImpactMaterial>(m->second));
    }
}

NetworkView* DetonationComponent::view() {
    // Looks the component up again whenever the handle is empty or dead.
    if (!_view) _view = engine::Ref<NetworkView>(GetComponent<NetworkView>());
    return _view.get();
}

Guid DetonationComponent::objectID() const {
    // Being const, this cannot fill the cached handle as view() does, so it falls back to a fresh
    // lookup; without a NetworkView the ID is an empty Guid.
    const NetworkView* v = _view.get();
    if (!v) v = GetComponent<NetworkView>();
    return v ? v->objectID : Guid();
}

engine::Vector3 DetonationComponent::fixedPosition() const { return transform().position(); }

float DetonationComponent::radius() const {
    // The time of the last curve key is taken as the reach: keys at 0, 3 and 8 give a radius of 8.
    // This relies on the keys standing in ascending time.
    return damageWeight.keys.empty() ? 0.0f : damageWeight.keys.back().time;
}

ExplosiveHitableResult DetonationComponent::GetHitables(engine::Vector3 hitPosition, engine::Vector3 /*positionOfThrowable*/,
                                                        float /*radius*/, std::vector<NetworkedCollider*>& colliders) {
    // Reports no colliders of its own: the list is emptied and the result carries just this
    // object's ID and the hit position.
    colliders.clear();
    return ExplosiveHitableResult(objectID(), hitPosition);
}

void DetonationComponent::Detonate() {
    if (NetworkView* v = view()) v->RPC("ExplosionImpact", RPCTypes::ToAll);
    else engine::Debug::LogErrorf("(DetonationComponent) {} has no NetworkView to ask for its explosion", gameObject().GetName());
    // Raised whether or not a NetworkView was there to send the call.
    detonateEvent.Invoke();
}

void DetonationComponent::OnCollisionEnter(const engine::Collision& /*collision*/) {}

void DetonationComponent::ImpactParticles(IHitable* /*hitable*/) {
    // The hitables of this client carry no impact material: the explosion's effect is the
    // concrete one.
    auto it = bulletImpactID.find(static_cast<ImpactMaterial>(0));
    if (it == bulletImpactID.end() || !it->second) return;
    Entity* effect = PoolingManager::GetFromPool(it->second, true, false, std::nullopt, false, nullptr);
    if (!effect) return;
    const engine::Vector3 at = transform().position();
    engine::Transform& t = effect->transform();
    t.SetPosition(at * particleOffsetMultiplied);
    if (auto* impact = dynamic_cast<ImpactEntity*>(effect)) impact->PlaySound();
    // Turned to face the point 1.5 times the explosive's position; an explosive at the world
    // origin gives no direction, and the effect keeps its rotation.
    const engine::Vector3 facing = at * 1.5f - t.position();
    // The limit is on the squared length, so it stands for a distance of 0.000001. A
    // particleOffsetMultiplied of 1.5 also puts the effect on the point it should face and leaves
    // its rotation alone.
    if (facing.sqrMagnitude() > 1e-12f) t.LookAt(at * 1.5f);
}

// The reference points into a pooled record that a later explosion may refill, so copy whatever
// must outlast it.
const VerifiedDetonationResult& DetonationComponent::lastResult() const {
    static const VerifiedDetonationResult kNone;
    return current_ < results_.size() ? *results_[current_].message : kNone;
}

void DetonationComponent::BeginResult() {
    // A use count above 1 means someone besides the pool, such as the network layer, still holds
    // the record. With counts [2, 1] the second is reused; with [2, 2] a third is added.
    size_t free = 0;
    while (free < results_.size() && results_[free].message.use_count() > 1) ++free;
    if (free == results_.size()) results_.push_back({std::make_shared<VerifiedDetonationResult>(), {}, 0});
    PooledResult& pooled = results_[free];
    // Dropping the message's references lets the entries' use counts fall back to 1, which is what
    // allows AddResult to reuse them.
    pooled.message->explosiveHitableResults.clear();
    pooled.used = 0;
    current_ = free;
}

ExplosiveHitableResult& DetonationComponent::AddResult() {
    PooledResult& pooled = results_[current_];
    if (pooled.used == pooled.entries.size()) pooled.entries.push_back(std::make_shared<ExplosiveHitableResult>());
    std::shared_ptr<ExplosiveHitableResult>& entry = pooled.entries[pooled.used++];
    // An entry still held elsewhere is replaced, not overwritten, so its holder's data does not
    // change.
    if (entry.use_count() > 1) entry = std::make_shared<ExplosiveHitableResult>();
    // The message shares the entry, so what the caller writes through the returned reference
    // afterwards ends up in the record.
    pooled.message->explosiveHitableResults.push_back(entry);
    return *entry;
}

void DetonationComponent::ExplosionImpact(const Vector3Short& at, float blastRadius) {
    ImpactParticles(nullptr);
    // The blast is measured from the position sent with the call, not from this object's own
    // transform, which is what ImpactParticles uses.
    const engine::Vector3 position = at.GetVector3();
    verified_.clear();
    BeginResult();
    // Only logged: the walk still runs and the record is still sent, but a window barricade loses
    // no health in TargetStep.
    if (!explosiveID)
        engine::Debug::LogErrorf("(DetonationComponent) {} has no explosive catalogue entry; its blast damages nothing here",
                                 gameObject().GetName());

    CameraShake(position);
    explosionMaterials.clear();
    Gather(position, blastRadius);

    NetworkView* v = view();
    const std::shared_ptr<VerifiedDetonationResult>& message = results_[current_].message;
    message->objectID = v ? v->objectID : Guid();
    // Sent even when nothing was hit. The copied pointer raises the use count for as long as the
    // network keeps it, which is what BeginResult checks.
    if (IReplicationNetwork* net = ReplicationNetwork())
        net->SendGameRecord(static_cast<uint16_t>(GameServerClientRequestTags::VerifiedThrowable), RecordPtr(message), true,
                            false, 0);
    if (disableAfterDetonation) gameObject().SetActive(false);
}

void DetonationComponent::Gather(engine::Vector3 position, float blastRadius) {
    auto& scratch = GatherScratch();
    // A box blast is bounded by _halfExtents and this object's rotation; blastRadius then plays no
    // part in the query and is just passed on to the targets.
    const int n = damageProfile == DamageProfile::Box
                      ? engine::Physics::OverlapBox(position, _halfExtents, scratch, transform().rotation(), validLayers,
                                                    engine::QueryTriggerInteraction::Ignore)
                      : engine::Physics::OverlapSphere(position, blastRadius, scratch, validLayers,
                                                       engine::QueryTriggerInteraction::Ignore);
    // The later steps run queries of their own: the gathered colliders are held by reference
    // for the walk, and one that a step destroyed is skipped.
    std::array<engine::Ref<engine::Collider>, kMaxGathered> held;
    for (int i = 0; i < n; ++i) held[static_cast<size_t>(i)] = engine::Ref<engine::Collider>(scratch[static_cast<size_t>(i)]);
    for (int i = 0; i < n; ++i) {
        engine::Collider* c = held[static_cast<size_t>(i)].get();
        if (!c) continue;
        // The tag is tested first, so a breakable on the indestructible layer is still treated as
        // breakable. With affectIndestructibles off, colliders on that layer go to TargetStep like
        // any other.
        if (c->gameObject().CompareTag("Breakable")) {
            BreakableStep(*c, position);
        } else if (affectIndestructibles && c->gameObject().layer() == kIndestructibleLayer) {
            if (auto* handler = c->GetComponentInParent<IIndestructibleHandling>()) handler->IExplode(position);
        } else {
            TargetStep(*c, position, blastRadius);
        }
    }
}

void DetonationComponent::CameraShake(engine::Vector3 position) {
    if (!allowScreenFX) return;
    auto& scratch = GatherScratch();
    const int n = engine::Physics::OverlapSphere(position, screenFXRadius, scratch, playerOnlyLayerMask,
                                                 engine::QueryTriggerInteraction::Ignore);
    for (int i = 0; i < n; ++i) {
        NetworkView* v = scratch[static_cast<size_t>(i)]->GetComponent<NetworkView>();
        // Only the player controlled on this client feels the shake. The return below ends the
        // search at that player's first collider, so several colliders still give one impulse.
        if (!v || !v->isMine()) continue;
        if (!impulse) impulse = engine::Ref<engine::ImpulseSource>(v->GetComponentInChildren<engine::ImpulseSource>(true));
        // Without an impulse source there is neither shake nor dust.
        if (engine::ImpulseSource* source = impulse.get()) {
            source->GenerateImpulse();
            screenEffectsEvent.Invoke(ScreenEffects::DustEffect, false);
        }
        return;
    }
}

void DetonationComponent::BreakableStep(engine::Collider& collider, engine::Vector3 position) {
    auto* surface = collider.GetComponent<DestructibleHitable>();
    if (!surface) return;
    const std::string& item = explosiveID ? explosiveID->itemId() : kNoItem;
    if (damageProfile == DamageProfile::Box)
        surface->OnThrowableImpactLocal(item, position, blockerLayerMask, static_cast<int32_t>(damageProfile), this,
                                        damageCollider.get());
    else
        surface->OnThrowableImpactLocal(item, position, blockerLayerMask, static_cast<int32_t>(damageProfile), this);
    engine::GameObject& destructible = surface->destructible();
    // Only a destructible with a NetworkView has an ID to put in the record; without one the
    // damage stays on this client.
    if (NetworkView* v = destructible.GetComponent<NetworkView>()) {
        ExplosiveHitableResult& entry = AddResult();
        entry.objectID = v->objectID;
        entry.position = position;
    } else
        engine::Debug::LogWarning(destructible.GetName() + " doesn't have a NetworkView setup, so won't be synced!");
    // Keeps each debris material once, in the order met: wood, metal, wood gives wood, metal.
    if (std::find(explosionMaterials.begin(), explosionMaterials.end(), surface->debrisMaterial) == explosionMaterials.end())
        explosionMaterials.push_back(surface->debrisMaterial);
}

void DetonationComponent::TargetStep(engine::Collider& collider, engine::Vector3 position, float blastRadius) {
    IExplosiveHitable* target = collider.GetComponent<IExplosiveHitable>();
    if (!target) return;
    const Guid id = target->objectID();
    // A target with several colliders is reported once per explosion, and one without an ID is
    // left out because the record could not name it.
    if (id.empty() || std::find(verified_.begin(), verified_.end(), id) != verified_.end()) return;
    const bool window = collider.gameObject().CompareTag("WindowBarricade");
    engine::RaycastHit hit;
    if (engine::Physics::Linecast(position, target->fixedPosition(), hit, blockerLayerMask,
                                  engine::QueryTriggerInteraction::Ignore)) {
        // A networked body in between (a player, a drone, a placed gadget) does not shield.
        const bool networked = hit.collider && hit.collider->GetComponent<NetworkedCollider>() != nullptr;
        // A barricade counts as hit whatever stands in between; other targets are dropped when the
        // line ends on something not networked.
        if (!networked && !window) return;
    }
    if (window) {
        if (auto* networked = collider.GetComponent<NetworkedCollider>(); networked && explosiveID) {
            // Damage follows the distance to the collider's own position: a blast at (0, 0, 0) and
            // a barricade at (3, 0, 4) evaluate the curve at 5. Other targets lose no health in
            // this step and are only reported.
            const float value =
                explosiveID->damageCurve.Evaluate(engine::Vector3::Distance(position, collider.transform().position()));
            networked->DecreaseHealth(value, TypeOfHit::Shot);
        }
    }
    auto& colliders = HitablesScratch();
    colliders.clear();
    // The right side is evaluated first, so GetHitables has finished before AddResult appends an
    // entry. The collider list is only scratch, emptied again so no pointers linger until the next
    // call.
    AddResult() = target->GetHitables(collider.transform().position(), position, blastRadius, colliders);
    colliders.clear();
    // Recorded only once the line test has passed, so a blocked collider does not mark its target
    // as done.
    verified_.push_back(id);
}

}  // namespace quelmark::gadgets
