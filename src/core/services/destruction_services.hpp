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
    bool isUsed() const override { return isUsed_; }
    void SetIsUsed(bool value) override { isUsed_ = value; }
    bool setObjectInactiveAfterRoundEnds() const override { return false; }
    bool reuseEvenWhenActive() const override { return true; }
    const char* typeName() const override { return "ShardexObject"; }

private:
    engine::Ref<Entity> cachedEntity_;
    bool isUsed_ = false;
};

}  // namespace quelmark
