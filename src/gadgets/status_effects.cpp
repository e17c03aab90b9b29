/*
 * Puts effects on placed objects, keeps track of them and takes them off again. Emitters and
 * objects check in with StatusEffectsManager; an object's check-in runs through the listed
 * emitters, which add effects through ObjectStatusEffects::AddStatusEffect and remember them per
 * object. Removal runs OnRemove before the component is destroyed and may call back into the
 * emitter, so loops walk copies. The electrical emitter adds a delayed pass over objects that were
 * there first, and a repeated shock for the local player.
 */
#include "gadgets/status_effects.hpp"

#include <algorithm>

#include "core/frame_delay_manager.hpp"
#include "engine/transform.hpp"
#include "match/match_player_ops.hpp"
#include "net/session/stormvale_network.hpp"
#include "player/operator_controller.hpp"
#include "player/player_entity.hpp"

namespace quelmark::gadgets {

namespace {
// Compares addresses, and a dead reference reads as null, so callers rule out a null item first;
// otherwise it would match a dead entry.
template <class T>
bool Listed(const std::vector<engine::Ref<T>>& list, const T* item) {
    return std::any_of(list.begin(), list.end(), [&](const engine::Ref<T>& r) { return r.get() == item; });
}
template <class T>
void Unlist(std::vector<engine::Ref<T>>& list, const T* item) {
    auto it = std::find_if(list.begin(), list.end(), [&](const engine::Ref<T>& r) { return r.get() == item; });
    if (it != list.end()) list.erase(it);
}
// The live entries of a list of weak references, copied so a callee may change the list.
template <class T>
std::vector<engine::Ref<T>> Live(const std::vector<engine::Ref<T>>& list) {
    std::vector<engine::Ref<T>> out;
    for (const auto& r : list)
        if (r) out.push_back(r);
    return out;
}
}  // namespace

// ---------------------------------------------------------------- effects

void StatusEffect::OnSet(Entity* affectedOwner) { entityOwner = engine::Ref<Entity>(affectedOwner); }

void StatusEffect::OnRemove() {
    StatusEffectEmitter* source = emitter.get();
    if (!source) return;
    for (const auto& object : Live(modifyingStatusEffects)) source->RemoveStatusEffect(object.get(), this);
}

void ReverseStatusEffect::OnSet(Entity* affectedOwner) {
    StatusEffect::OnSet(affectedOwner);
    engine::Renderer* renderer = affectedRenderer.get();
    if (!renderer) return;
    // The overlay goes last and its index is kept for OnRemove: a renderer with two materials gets
    // it at index 2.
    materials = renderer->materials();
    materials.push_back(overlayMaterial);
    arrayElement = static_cast<int32_t>(materials.size()) - 1;
    renderer->SetMaterials(materials);
}

void ReverseStatusEffect::OnRemove() {
    if (engine::Renderer* renderer = affectedRenderer.get()) {
        // Starts from the renderer's present list, not the stored copy, so materials changed since
        // OnSet are kept.
        std::vector<std::shared_ptr<engine::Material>> list = renderer->materials();
        if (!list.empty()) {
            // max keeps a negative index from turning into a huge size_t. With two overlays at 2
            // and 3, removing the first leaves three entries, so the second's recorded 3 is
            // clamped to 2, where it now sits.
            const size_t at = std::min(static_cast<size_t>(std::max(arrayElement, 0)), list.size() - 1);
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
            renderer->SetMaterials(std::move(list));
        }
    }
    StatusEffect::OnRemove();
}

// ---------------------------------------------------------------- affectable objects

StatusEffect* ObjectStatusEffects::AddStatusEffect(const engine::reflect::TypeInfo& type,
                                                   std::shared_ptr<engine::Material> overlayMaterial) {
    // Tested before AddTo, so a type that is no effect leaves no stray component on the object.
    const engine::reflect::TypeInfo* base = engine::reflect::Find<StatusEffect>();
    if (!base || !type.IsA(*base)) return nullptr;
    auto* effect = dynamic_cast<StatusEffect*>(type.AddTo(gameObject()));
    if (!effect) return nullptr;
    // These must be filled before OnSet, which reads the renderer and the overlay material.
    effect->affectedRenderer = affectedMeshRenderer;
    effect->affectedCollider = affectedCollider;
    effect->overlayMaterial = std::move(overlayMaterial);
    environmentStatusEffect = effect->environmentStatus;
    currentStatusEffects.emplace_back(effect);
    effect->OnSet(owner.get());
    return effect;
}

void ObjectStatusEffects::CallStatusEffect() {
    for (const auto& effect : Live(currentStatusEffects)) effect->OnCall();
}

void ObjectStatusEffects::RemoveStatusEffect(StatusEffect* effect) {
    // An effect that is no longer listed is ignored, so a second removal does not run OnRemove
    // again.
    if (!effect || !Listed(currentStatusEffects, effect)) return;
    effect->OnRemove();
    engine::Destroy(effect);
    Unlist(currentStatusEffects, effect);
}

void ObjectStatusEffects::RemoveFound(StatusEffect* effect) {
    effect->OnRemove();
    engine::Destroy(effect);
    Unlist(currentStatusEffects, effect);
}

void ObjectStatusEffects::RemoveAllStatusEffects() {
    for (const auto& effect : Live(currentStatusEffects)) {
        effect->OnRemove();
        engine::Destroy(effect.get());
    }
    currentStatusEffects.clear();
}

void ObjectStatusEffects::OnValidate() {
    if (!affectedCollider) affectedCollider = engine::Ref<engine::Collider>(GetComponentInParent<engine::Collider>(true));
    if (!affectedMeshRenderer)
        affectedMeshRenderer = engine::Ref<engine::Renderer>(GetComponentInParent<engine::Renderer>(true));
    if (!owner) owner = engine::Ref<Entity>(GetComponentInParent<Entity>(true));
}

// ---------------------------------------------------------------- emitters

StatusEffectEmitter::Affecting* StatusEffectEmitter::Find(const ObjectStatusEffects* object) {
    // The pointer leads into currentlyAffecting and holds only until that vector grows or shrinks.
    // The live test keeps a dead entry from matching a null object.
    for (Affecting& a : currentlyAffecting)
        if (a.object && a.object.get() == object) return &a;
    return nullptr;
}

void StatusEffectEmitter::OnPlace() {
    // Check-in only lists the emitter; objects already registered are not handed to it here.
    if (StatusEffectsManager* m = StatusEffectsManager::instance()) m->EmitterCheckIn(this);
    currentlyAffecting.clear();
}

void StatusEffectEmitter::OnRemove() {
    // Objects destroyed meanwhile are skipped.
    std::vector<Affecting> entries = currentlyAffecting;
    // Walked as a copy: removing an effect can call back RemoveStatusEffect on this emitter and
    // shrink the same lists.
    for (const Affecting& a : entries) {
        ObjectStatusEffects* object = a.object.get();
        if (!object) continue;
        for (const auto& effect : a.effects)
            if (effect) object->RemoveStatusEffect(effect.get());
    }
    if (StatusEffectsManager::hasInstance()) StatusEffectsManager::instance()->EmitterCheckOut(this);
}

void StatusEffectEmitter::ObjectCheckIn(ObjectStatusEffects* object) {
    if (!object || !RequirementsForEffect(object)) return;
    for (const auto& templateEffect : Live(statusEffects)) {
        // typeid of the dereferenced template gives its dynamic type. Only that type is used: the
        // new effect does not take over the template's field values.
        const engine::reflect::TypeInfo* type = engine::reflect::Find(std::type_index(typeid(*templateEffect.get())));
        if (!type) continue;
        if (StatusEffect* effect = object->AddStatusEffect(*type, nullptr)) CacheStatusEffect(object, effect);
    }
}

void StatusEffectEmitter::ObjectCheckOut(ObjectStatusEffects* object) {
    Affecting* entry = Find(object);
    if (!entry) return;
    // Copied, and entry is not used after the loop, because removals can change the list behind
    // it.
    std::vector<engine::Ref<StatusEffect>> effects = entry->effects;
    for (const auto& effect : effects)
        if (effect) object->RemoveStatusEffect(effect.get());
    std::erase_if(currentlyAffecting, [&](const Affecting& a) { return a.object.get() == object; });
}

void StatusEffectEmitter::CacheStatusEffect(ObjectStatusEffects* object, StatusEffect* effect) {
    Affecting* entry = Find(object);
    if (!entry) {
        currentlyAffecting.push_back({engine::Ref<ObjectStatusEffects>(object), {}});
        entry = &currentlyAffecting.back();
    }
    entry->effects.emplace_back(effect);
}

// Forgets the effect only; the effect itself is removed by ObjectStatusEffects. The object's entry
// stays even with no effects left.
void StatusEffectEmitter::RemoveStatusEffect(ObjectStatusEffects* object, StatusEffect* effect) {
    if (Affecting* entry = Find(object)) Unlist(entry->effects, effect);
}

bool StatusEffectEmitter::RequirementsForEffect(ObjectStatusEffects* /*object*/) { return true; }

// ---------------------------------------------------------------- the electrical canister

void ReverseElectricalEmitter::OnPlace() {
    StatusEffectEmitter::OnPlace();
    client = {};
    if (MatchPlayerPtr local = StormvaleNetwork::localMatchPlayer())
        client = engine::Ref<player::PlayerEntity>(
            match::GetComponentFromController<player::OperatorController, player::PlayerEntity>(*local, false));
    placed_ = true;
    // The weak reference lets the delayed call do nothing if the emitter is destroyed within the
    // two frames.
    engine::Ref<ReverseElectricalEmitter> self(this);
    FrameDelayManager::DelayMethod([self] {
        if (ReverseElectricalEmitter* e = self.get()) e->Electrify();
    }, 2);
}

void ReverseElectricalEmitter::Electrify() {
    if (!StatusEffectsManager::hasInstance()) return;
    for (const auto& object : Live(StatusEffectsManager::instance()->affectableObjects)) {
        if (!RequirementsForEffect(object.get())) continue;
        auto* effect = object->AddStatusEffect<ReverseStatusEffect>(addMaterial);
        if (!effect) continue;
        // Replaces the object's own owner, which OnSet stored inside AddStatusEffect, so it has to
        // come after that call.
        effect->entityOwner = canisterPlaceable;
        // These effects bypass CacheStatusEffect, so the base removal does not know them and
        // OnRemove needs this list.
        affected.push_back(object);
    }
}

// The edge counts as inside, as it does in Update: with radius 3, an object at exactly 3
// qualifies.
bool ReverseElectricalEmitter::RequirementsForEffect(ObjectStatusEffects* object) {
    return object && engine::Vector3::Distance(object->transform().position(), transform().position()) <= electricalRadius;
}

void ReverseElectricalEmitter::OnRemove() {
    for (const auto& object : Live(affected)) object->RemoveStatusEffect<ReverseStatusEffect>();
    affected.clear();
    StopAllRoutines();
    repeatElectrocute = {};
    players.clear();
    placed_ = false;
    StatusEffectEmitter::OnRemove();
}

void ReverseElectricalEmitter::Update() {
    if (!placed_) return;
    player::PlayerEntity* local = client.get();
    if (!local) return;
    if (engine::Vector3::Distance(local->transform().position(), transform().position()) > electricalRadius) return;
    MatchPlayerPtr me = StormvaleNetwork::localMatchPlayer();
    if (me && me->side == PlayerSide::Defender) return;
    // One entry per frame in range, duplicates included: at 60 frames per second, 2.5 seconds list
    // about 150, and Repeat applies the debuff once for each.
    players.push_back(client);
    local->ApplyDebuff(player::DebuffStates::ELECTROCUTED);
    if (!repeatElectrocute.running()) repeatElectrocute = StartRoutine(Repeat());
}

engine::Routine ReverseElectricalEmitter::Repeat() {
    if (players.empty()) {
        repeatElectrocute = {};
        co_return;
    }
    co_await engine::WaitSeconds{electrocuteLength};
    for (const auto& p : Live(players)) p->ApplyDebuff(player::DebuffStates::ELECTROCUTED);
    players.clear();
    // Makes running() false so the next frame in range starts a new round.
    repeatElectrocute = {};
}

// ---------------------------------------------------------------- the registry

void StatusEffectsManager::EmitterCheckIn(StatusEffectEmitter* emitter) { statusEffectEmitters.emplace_back(emitter); }

void StatusEffectsManager::EmitterCheckOut(StatusEffectEmitter* emitter) { Unlist(statusEffectEmitters, emitter); }

void StatusEffectsManager::ObjectCheckIn(ObjectStatusEffects* object) {
    if (!object || Listed(affectableObjects, object)) return;
    // The early return on a listed object keeps emitters from adding their effects twice.
    for (const auto& emitter : Live(statusEffectEmitters)) emitter->ObjectCheckIn(object);
    affectableObjects.emplace_back(object);
}

void StatusEffectsManager::ObjectCheckOut(ObjectStatusEffects* object) {
    if (!object || !Listed(affectableObjects, object)) return;
    for (const auto& emitter : Live(statusEffectEmitters)) emitter->ObjectCheckOut(object);
    Unlist(affectableObjects, object);
}

void StatusEffectsManager::LoadingScene() {
    // Only the references are dropped: no OnRemove runs and no effect is taken off.
    statusEffectEmitters.clear();
    affectableObjects.clear();
}

}  // namespace quelmark::gadgets
