#pragma once
// What the pools need of destruction: destructible surfaces placed in scenes take part in
// pooling. The destruction subsystem derives its surfaces from this.

#include "core/entity.hpp"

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

}  // namespace quelmark
