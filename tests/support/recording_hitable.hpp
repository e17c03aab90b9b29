/*
 * Turns each hit call on a DestructibleHitable into a stored record, so a test can hit it and then
 * read what arrived. The bullet overrides append to one list and the throwable overrides to
 * another; each list is in call order, but nothing tells how the two interleave. No damage is
 * applied and nothing here clears the lists.
 */
#pragma once
// A destructible surface's hit receiver that records what it is asked: the tests of the layers
// below the destruction layer put it where a MeshDestructionHitable stands.

#include <string>
#include <vector>

#include "core/services/hit_services.hpp"

namespace testing_support {

class RecordingHitable : public quelmark::DestructibleHitable {
public:
    struct Impact {
        float damage = 0;
        engine::Vector3 position;
        engine::Vector3 normal;
        float distance = 0;
        bool allowSound = false;
        // Not an argument of either call: it tells which override ran, false for OnHitImpact and
        // true for OnHitImpactMultiShard.
        bool multiShard = false;
    };
    std::vector<Impact> impacts;
    void OnHitImpact(float damage, engine::Vector3 position, engine::Vector3 normal, float distance,
                     bool allowSound) override {
        // Filled by position: the two vectors share a type, so reordering Impact's fields would
        // still compile and record them swapped.
        impacts.push_back({damage, position, normal, distance, allowSound, false});
    }
    void OnHitImpactMultiShard(float damage, engine::Vector3 position, engine::Vector3 normal, float distance,
                               bool allowSound) override {
        impacts.push_back({damage, position, normal, distance, allowSound, true});
    }

    struct ThrowableImpact {
        std::string itemId;
        engine::Vector3 position;
        uint32_t blockerLayerMask = 0;
        int32_t damageProfile = 0;
        engine::Ref<engine::Component> source;
        // Left empty by the overload that takes no collider.
        engine::Ref<engine::Component> damageCollider;
    };
    std::vector<ThrowableImpact> throwableImpacts;
    void OnThrowableImpactLocal(const std::string& itemId, engine::Vector3 position, uint32_t blockerLayerMask,
                                int32_t damageProfile, engine::Component* source) override {
        throwableImpacts.push_back({itemId, position, blockerLayerMask, damageProfile, engine::Ref<engine::Component>(source), {}});
    }
    void OnThrowableImpactLocal(const std::string& itemId, engine::Vector3 position, uint32_t blockerLayerMask,
                                int32_t damageProfile, engine::Component* source,
                                engine::Component* damageCollider) override {
        throwableImpacts.push_back({itemId, position, blockerLayerMask, damageProfile, engine::Ref<engine::Component>(source),
                                    engine::Ref<engine::Component>(damageCollider)});
    }
    const char* typeName() const override { return "RecordingHitable"; }
};

}  // namespace testing_support
