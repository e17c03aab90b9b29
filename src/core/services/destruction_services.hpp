#pragma once
// What the pools and the in-process server need of destruction: destructible surfaces placed
// in scenes take part in pooling; a surface's custom mesh and a fortification's cut mesh are
// held by the offline surface components. The destruction subsystem derives its surfaces from
// these.

#include <string>
#include <vector>

#include "core/entity.hpp"
#include "core/services/offline_attach.hpp"

namespace quelmark {

class ShardexObject : public engine::Component, public IPoolable {
public:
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
    bool setObjectInactiveAfterRoundEnds() const override { return false; }
    bool reuseEvenWhenActive() const override { return true; }
    const char* typeName() const override { return "ShardexObject"; }

private:
    engine::Ref<Entity> cachedEntity_;
    bool isUsed_ = false;
};

// The custom mesh of a destructible wall; offline the wall keeps its destroyed shards on the
// server's wall component.
class ShardexCustomMesh : public engine::Component, public IAttachOfflineComponent {
public:
    std::vector<std::string> GetTypesToAttach() override { return {"OfflineWallDestruction"}; }
    const char* typeName() const override { return "ShardexCustomMesh"; }
};

// The cut mesh of a fortification (held, not called, by the server's fortification component).
class ShardexCutMesh : public engine::Component {
public:
    const char* typeName() const override { return "ShardexCutMesh"; }
};

// Declares the surfaces above to the type registry.
void RegisterDestructionServiceTypes();

}  // namespace quelmark
