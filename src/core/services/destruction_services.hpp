#pragma once
// What the pools, the in-process server and the gadgets need of a destructible surface. The
// surfaces themselves (the destruction layer) derive from IShardexSurface; the shard record is
// here so that a caller can damage the shards a surface hands out.

#include <vector>

#include "core/debris_material.hpp"
#include "core/entity.hpp"
#include "engine/math.hpp"

namespace quelmark {

// What a surface is; the destructible parent keeps it in step across its surfaces.
enum class MeshUseCaseEnum { None = 0, Wall = 1, Floor = 2, Object = 3 };

// One shard of a surface: the unit of damage. A shard dies with its sister on the other face.
class Shard {
public:
    virtual ~Shard() = default;
    bool showData = false;  // inspector display toggle
    bool isDestroyed = false;
    int sisterIndex = -1;   // the same grid place on the other face; -1 on a one-faced surface
    int positionIndex = 0;  // the shard's own index in its surface's shard array
    float health = 100.0f;

    virtual engine::Vector3 worldPosition() const { return {}; }
    virtual engine::Vector3 localPosition() const { return {}; }
};

// A destructible surface as lower layers see it: pooling flags, its shards and its rebuild.
class IShardexSurface : public engine::Component, public IPoolable {
public:
    // Running count of breaks on this surface.
    int totalDestroyedShards = 0;
    MeshUseCaseEnum meshUseCase = MeshUseCaseEnum::None;
    DebrisMaterial debrisMaterial = DebrisMaterial::DRYWALL;

    Entity* entity() override {
        if (!cachedEntity_) cachedEntity_ = GetComponent<Entity>();
        return cachedEntity_.get();
    }
    // Usage is told to the pool when it ends, so a used surface is not looked at by gets.
    bool isUsed() const final { return isUsed_; }
    void SetIsUsed(bool value) final {
        isUsed_ = value;
        if (!value) NoteUsageFreed(gameObject());
    }
    bool reportsUsage() const final { return true; }
    bool setObjectInactiveAfterRoundEnds() const final { return false; }
    bool reuseEvenWhenActive() const final { return true; }

    // A new list of the surface's shard records (the same records: changing one changes the
    // surface); empty for a surface without networked damage or while it is being built.
    virtual std::vector<Shard*> cachedBaseShards() const = 0;
    // Builds the surface's mesh from nothing.
    virtual void InitializeMesh() = 0;
    // Brings the mesh up to date after shard flags changed.
    virtual void RefreshMesh() = 0;

private:
    engine::Ref<Entity> cachedEntity_;
    bool isUsed_ = false;
};

// Marks the cut mesh of a fortification among a zone's surfaces (the server's fortification
// component holds it).
class ICutMeshSurface {
public:
    virtual ~ICutMeshSurface() = default;
};

// Declares the types above to the type registry.
void RegisterDestructionServiceTypes();

}  // namespace quelmark
