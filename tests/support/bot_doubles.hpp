/*
 * Doubles that store calls for a test to read back. Each implements a face from the core services:
 * the tree counts enables and logs sent events, the bot hands out the tree a test gave it, and the
 * directory logs impacts and callouts and answers ownership from a list the test fills. Nothing
 * here reacts to what it records.
 */
#pragma once
// Recording stand-ins of the bots' tree, bot entity and directory for the layers below the bots
// (the bots' layer implements the faces for real).

#include <memory>
#include <string>
#include <vector>

#include "core/services/hit_services.hpp"
#include "engine/gameobject.hpp"

namespace testing_support {

class RecordingTree : public quelmark::BehaviorTree {
public:
    struct TreeEvent {
        std::string name;
        engine::Vector3 position;
    };
    std::vector<TreeEvent> events;
    int enableBehaviorCalls = 0;
    // Counts repeated calls too, so a test can tell one enable from two although the enabled state
    // looks the same.
    void EnableBehavior() override {
        ++enableBehaviorCalls;
        SetEnabled(true);
    }
    void SendEvent(const std::string& name, engine::Vector3 position) override { events.push_back({name, position}); }
    const char* typeName() const override { return "BehaviorTree"; }
};

// A bot face on its own component (the real bot entity is the operator entity itself).
class RecordingBot : public engine::Component, public quelmark::AIEntity {
public:
    // Set by the test; behaviorTree() returns whatever this reference currently resolves to.
    engine::Ref<RecordingTree> tree;
    quelmark::BehaviorTree* behaviorTree() const override { return tree.get(); }
    engine::Component& entityComponent() override { return *this; }
    const char* typeName() const override { return "AIEntity"; }
};

class RecordingBotDirectory : public engine::Component, public quelmark::AIManager {
public:
    std::vector<std::string> locallyControlledBots;
    struct ImpactTrigger {
        engine::Vector3 senderPosition;
        engine::Vector3 hitPosition;
        int32_t senderID = 0;
        bool controller = false;
    };
    struct Callout {
        quelmark::VoiceCalloutType type = quelmark::VoiceCalloutType::HostileEngagement;
        engine::Ref<engine::Component> agent;
        std::shared_ptr<quelmark::MatchPlayer> player;
    };
    std::vector<ImpactTrigger> impactTriggers;
    std::vector<Callout> callouts;

    // Whole-string match: with "bot1" listed, "bot1" gives true and "bot10" false. An empty list
    // makes no bot local.
    bool IsAIControlledByLocalClient(const std::string& playerID) const override {
        for (const std::string& id : locallyControlledBots)
            if (id == playerID) return true;
        return false;
    }
    void HitImpactTrigger(engine::Vector3 senderPosition, engine::Vector3 hitPosition, int32_t senderID,
                          bool controller) override {
        impactTriggers.push_back({senderPosition, hitPosition, senderID, controller});
    }
    void VoiceCallout(quelmark::VoiceCalloutType type, engine::Component* agent,
                      std::shared_ptr<quelmark::MatchPlayer> player) override {
        // The player is held by shared pointer, so a recorded callout keeps it alive for later
        // assertions.
        callouts.push_back({type, engine::Ref<engine::Component>(agent), std::move(player)});
    }
    // Makes this directory the AIManager instance, so it must be awake before code looks the
    // manager up.
    void Awake() override { SetInstance(this); }
    const char* typeName() const override { return "AIManager"; }
};

}  // namespace testing_support
