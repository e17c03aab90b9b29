#pragma once
// Entities: the component every spawnable object carries, pointing back to its identity and
// holding the two pooling flags; the IPoolable contract of scene-placed objects; and
// PooledComponent, which raises designer events on spawn and despawn.

#include <memory>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/identity_type.hpp"
#include "engine/assets.hpp"
#include "engine/event.hpp"
#include "engine/gameobject.hpp"

namespace quelmark {

class Entity : public engine::Component {
public:
    // Display name shown by user-facing code.
    std::string entityName;
    // The identity this entity was spawned from; the pool files the entity under it.
    IdentityPtr identityType;
    // In data files the identity is named by the address of its identity asset; it is
    // loaded when the entity is created and no identity was given in code.
    engine::AssetReference identityTypeAsset;
    // Designer flag carried with the entity.
    bool trackAudioPosition = false;
    // Storage of allowPooling(), read by scene data; code sets it through SetAllowPooling,
    // which tells the pool's free index (a pooled entity written here directly may be missed).
    bool _allowPooling = false;

    ~Entity() override;

    // The pool may hand this entity out again once it is inactive. An override must keep
    // the answer to _allowPooling (the pool's free index learns of changes from the setter).
    virtual bool allowPooling() const { return _allowPooling; }
    virtual void SetAllowPooling(bool value);

    // True only while the pool is instantiating and registering this entity.
    bool isBeingPooled() const { return isBeingPooled_; }
    void SetIsBeingPooled(bool value) { isBeingPooled_ = value; }

    // Edit-time validation hook.
    virtual void OnValidate() {}

    // Creation hook: resolves the identity asset, warns when the entity has no identity.
    void Awake() override;

    // The own active flag of the scene object (not the hierarchy state).
    bool IsActive() const;
    void ResetLocals();
    // Sets both corner offsets of the rectangle transform (upper right, then lower left) to
    // (0, 0); nothing for an entity without one.
    void ResetRectUILocals();
    void ResetAllLocals() {
        ResetLocals();
        ResetRectUILocals();
    }

    const char* typeName() const override { return "Entity"; }

private:
    friend class PoolingManager;
    bool isBeingPooled_ = false;
    // Where the pool filed this entity: (identity number, filing number), one per filing.
    std::vector<std::pair<int32_t, uint64_t>> poolSlots_;
};

// How an object placed in a scene (not spawned from the pool) takes part in pooling.
class IPoolable {
public:
    virtual ~IPoolable() = default;
    virtual Entity* entity() = 0;
    virtual bool isUsed() const = 0;
    virtual void SetIsUsed(bool value) = 0;
    // At round end the pool deactivates the object and makes it poolable again.
    virtual bool setObjectInactiveAfterRoundEnds() const = 0;
    // The pool may hand the object out while it is still active.
    virtual bool reuseEvenWhenActive() const = 0;
    // True when every change of isUsed() to false is told to the pool (NoteUsageFreed); the
    // pool's free index may then pass over the object while it is used.
    virtual bool reportsUsage() const { return false; }

protected:
    // Tells the pool that the poolable on the object is no longer used.
    static void NoteUsageFreed(engine::GameObject& go);
};

// Parameterless designer-bound events.
using SpawnedEvent = engine::SerializableEvent<>;
using DespawnedEvent = engine::SerializableEvent<>;

class PooledComponent : public engine::Component {
public:
    // Both always exist; designer data fills their calls.
    SpawnedEvent spawnedEvent;
    DespawnedEvent despawnedEvent;

    void OnEnable() override;
    // Raises despawnedEvent, then deactivates the object.
    void Despawn();

    const char* typeName() const override { return "PooledComponent"; }
};

}  // namespace quelmark
