#pragma once
// Status effects: a placed object (an emitter) changes other placed objects around it (the
// affectable objects), and the electrical canister shocks the local operator near it. The
// scene-wide registry introduces each object that checks in to every emitter present; both
// lists are emptied on every level load. Every list holds weak references: an object destroyed
// without checking out is skipped wherever a list is walked.

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/entity.hpp"
#include "core/singleton.hpp"
#include "engine/object.hpp"
#include "engine/physics.hpp"
#include "engine/reflect.hpp"
#include "engine/render_data.hpp"
#include "engine/routine.hpp"

namespace quelmark::player {
class PlayerEntity;
}

namespace quelmark::gadgets {

enum class EnvironmentStatusEffect : int32_t { NONE = 0, ONFIRE = 1, INFECTED = 2, ELECTRIFIED = 3 };

class StatusEffectEmitter;
class ObjectStatusEffects;

// An effect an emitter put on an affectable object (a component on the object).
class StatusEffect : public engine::Component {
public:
    engine::Ref<StatusEffectEmitter> emitter;
    engine::Ref<Entity> entityOwner;
    std::vector<engine::Ref<ObjectStatusEffects>> modifyingStatusEffects;
    EnvironmentStatusEffect environmentStatus = EnvironmentStatusEffect::NONE;
    engine::Ref<engine::Collider> affectedCollider;
    engine::Ref<engine::Renderer> affectedRenderer;
    std::shared_ptr<engine::Material> overlayMaterial;

    virtual void OnSet(Entity* affectedOwner);
    virtual void OnCall() {}
    // Tells the emitter to forget this effect for every object of modifyingStatusEffects.
    virtual void OnRemove();
    const char* typeName() const override { return "StatusEffect"; }
};

// The electrical overlay: the overlay material is appended to the renderer's materials (the
// renderer draws its last sub-mesh again for each extra material) and taken out again at the
// recorded index, or the last one when the list became shorter.
class ReverseStatusEffect : public StatusEffect {
public:
    ReverseStatusEffect() { environmentStatus = EnvironmentStatusEffect::ELECTRIFIED; }
    std::vector<std::shared_ptr<engine::Material>> materials;
    int32_t arrayElement = 0;
    float electrocuteLength = 2.5f;  // not read

    void OnSet(Entity* affectedOwner) override;
    void OnRemove() override;
    void OnDestroy() override { StopAllRoutines(); }
    const char* typeName() const override { return "ReverseStatusEffect"; }
};

// The receiver of status effects of a placed object or a fortification zone.
class ObjectStatusEffects : public engine::Component {
public:
    engine::Ref<Entity> owner;
    std::vector<engine::Ref<StatusEffect>> currentStatusEffects;
    EnvironmentStatusEffect environmentStatusEffect = EnvironmentStatusEffect::NONE;
    engine::Ref<engine::Collider> affectedCollider;
    engine::Ref<engine::Renderer> affectedMeshRenderer;

    // Adds an effect of the registered type to this object, set up and listed; none when the
    // type is no status effect.
    virtual StatusEffect* AddStatusEffect(const engine::reflect::TypeInfo& type,
                                          std::shared_ptr<engine::Material> overlayMaterial);
    template <class T>
    T* AddStatusEffect(std::shared_ptr<engine::Material> overlayMaterial) {
        const engine::reflect::TypeInfo* t = engine::reflect::Find<T>();
        return t ? dynamic_cast<T*>(AddStatusEffect(*t, std::move(overlayMaterial))) : nullptr;
    }
    virtual void CallStatusEffect();
    virtual void RemoveStatusEffect(StatusEffect* effect);
    // The first effect of type T on the object: removed (and unlisted when listed).
    template <class T>
    void RemoveStatusEffect() {
        if (T* effect = GetComponent<T>()) RemoveFound(effect);
    }
    void RemoveAllStatusEffects();
    void OnValidate();
    const char* typeName() const override { return "ObjectStatusEffects"; }

private:
    void RemoveFound(StatusEffect* effect);
};

// What puts effects on the objects that check in.
class StatusEffectEmitter : public engine::Component {
public:
    // Templates: an effect of each one's type is added to an object that checks in.
    std::vector<engine::Ref<StatusEffect>> statusEffects;
    struct Affecting {
        engine::Ref<ObjectStatusEffects> object;
        std::vector<engine::Ref<StatusEffect>> effects;
    };
    std::vector<Affecting> currentlyAffecting;

    virtual void OnPlace();
    virtual void OnRemove();
    virtual void ObjectCheckIn(ObjectStatusEffects* object);
    virtual void ObjectCheckOut(ObjectStatusEffects* object);
    virtual void CacheStatusEffect(ObjectStatusEffects* object, StatusEffect* effect);
    virtual void RemoveStatusEffect(ObjectStatusEffects* object, StatusEffect* effect);
    virtual bool RequirementsForEffect(ObjectStatusEffects* object);
    const char* typeName() const override { return "StatusEffectEmitter"; }

protected:
    Affecting* Find(const ObjectStatusEffects* object);
};

// The electrical canister: electrifies the affectable objects in its radius two frames after
// it is placed, and shocks the local operator (not a Defender) every frame in range, repeated
// once per listed frame electrocuteLength seconds later.
class ReverseElectricalEmitter : public StatusEffectEmitter {
public:
    engine::Ref<Entity> canisterPlaceable;
    float electricalRadius = 0;
    uint32_t affectedLayers = 0;  // not read
    std::shared_ptr<engine::Material> addMaterial;
    std::vector<engine::Ref<ObjectStatusEffects>> affected;
    std::vector<engine::Ref<player::PlayerEntity>> players;
    engine::Ref<player::PlayerEntity> client;
    float electrocuteLength = 2.5f;
    engine::RoutineHandle repeatElectrocute;

    void OnPlace() override;
    void OnRemove() override;
    bool RequirementsForEffect(ObjectStatusEffects* object) override;
    void Update() override;
    // The electrification of the objects already checked in (two frames after placing).
    void Electrify();
    const char* typeName() const override { return "ReverseElectricalEmitter"; }

private:
    engine::Routine Repeat();
    bool placed_ = false;
};

// The registry of emitters and affectable objects.
class StatusEffectsManager : public SingletonMonoBehaviour<StatusEffectsManager> {
public:
    std::vector<engine::Ref<StatusEffectEmitter>> statusEffectEmitters;
    std::vector<engine::Ref<ObjectStatusEffects>> affectableObjects;

    void EmitterCheckIn(StatusEffectEmitter* emitter);
    void EmitterCheckOut(StatusEffectEmitter* emitter);
    void ObjectCheckIn(ObjectStatusEffects* object);
    void ObjectCheckOut(ObjectStatusEffects* object);
    const std::vector<engine::Ref<ObjectStatusEffects>>& RetrieveObjects() const { return affectableObjects; }
    void LoadingScene() override;
    const char* typeName() const override { return "StatusEffectsManager"; }
};

}  // namespace quelmark::gadgets
