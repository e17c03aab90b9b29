#pragma once
// What the returned-hit presentation needs of weapons, destruction and the bots until those
// subsystems land: the bullet-hole decal, the item holder's muzzle
// points and gun sounds, the destructible surface's shard damage, and the bots' behaviour
// tree and directory. Each records its calls (tests read them); the subsystems derive their
// real components from these.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/debris_material.hpp"
#include "core/entity.hpp"
#include "core/impact_entity.hpp"
#include "core/services/weapon_services.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "engine/transform.hpp"

namespace quelmark {

class MatchPlayer;  // a player of the current match (net)
enum class ImpactMaterial : int32_t;  // the surfaces' impact materials (net)

// ---------------------------------------------------------------- destruction

// A bullet-hole decal; the game mode keeps a fixed ring of them.
class BulletHoleEntity : public Entity {
public:
    int disableCalls = 0;
    int placeCalls = 0;
    // Hides the decal.
    virtual void DisableHole() { ++disableCalls; }
    // Shows the decal at the position, turned by the rotation.
    virtual void PlaceHole(engine::Vector3 position, engine::Quaternion rotation) {
        ++placeCalls;
        transform().SetPositionAndRotation(position, rotation);
    }
    const char* typeName() const override { return "BulletHoleEntity"; }
};

// Where impact effects take their bullet holes from: the running game mode registers itself
// while it lives (engine::GetService<IBulletHoleSource>()).
class IBulletHoleSource {
public:
    virtual ~IBulletHoleSource() = default;
    // The next hole of the ring, or none.
    virtual BulletHoleEntity* GetBulletHole() = 0;
};

// The shard damage entry of a destructible surface (on colliders tagged "Breakable").
class MeshDestructionHitable : public engine::Component {
public:
    // The surface's impact material (also its footstep surface); 0 is concrete.
    ImpactMaterial material{};
    // Shots report the surface as breakable.
    bool isBreakable = true;
    // A melee blow on this surface is sent alone, without the second hit through the wall.
    bool disableExtraMelee = false;

    // An impact on the surface: the shard nearest the position and its sister on the other
    // face (multiShard: also every intact shard within distance). Recorded until the
    // destruction code lands.
    struct Impact {
        float damage = 0;
        engine::Vector3 position;
        engine::Vector3 normal;
        float distance = 0;
        bool allowSound = false;
        bool multiShard = false;
    };
    std::vector<Impact> impacts;
    virtual void OnHitImpact(float damage, engine::Vector3 position, engine::Vector3 normal, float distance,
                             bool allowSound) {
        impacts.push_back({damage, position, normal, distance, allowSound, false});
    }
    virtual void OnHitImpactMultiShard(float damage, engine::Vector3 position, engine::Vector3 normal, float distance,
                                       bool allowSound) {
        impacts.push_back({damage, position, normal, distance, allowSound, true});
    }

    // The debris the surface sheds.
    DebrisMaterial debrisMaterial = DebrisMaterial::WOOD;
    // The surface's destructible object, whose network view an explosion lists; empty: this
    // hitable's own object.
    engine::Ref<engine::GameObject> destructibleObject;
    engine::GameObject& destructible() {
        engine::GameObject* o = destructibleObject.get();
        return o ? *o : gameObject();
    }

    // An explosion reached the surface: its batched shard damage starts here, from the
    // explosive's item, at the position, occluded by blockerLayerMask, in the blast's shape
    // (0 sphere, 1 box; the box form also takes the explosive's damage collider). Recorded
    // until the destruction code lands.
    struct ThrowableImpact {
        std::string itemId;
        engine::Vector3 position;
        uint32_t blockerLayerMask = 0;
        int32_t damageProfile = 0;
        engine::Ref<engine::Component> source;
        engine::Ref<engine::Component> damageCollider;
    };
    std::vector<ThrowableImpact> throwableImpacts;
    virtual void OnThrowableImpactLocal(const std::string& itemId, engine::Vector3 position, uint32_t blockerLayerMask,
                                        int32_t damageProfile, engine::Component* source) {
        throwableImpacts.push_back({itemId, position, blockerLayerMask, damageProfile, engine::Ref<engine::Component>(source), {}});
    }
    virtual void OnThrowableImpactLocal(const std::string& itemId, engine::Vector3 position, uint32_t blockerLayerMask,
                                        int32_t damageProfile, engine::Component* source, engine::Component* damageCollider) {
        throwableImpacts.push_back({itemId, position, blockerLayerMask, damageProfile, engine::Ref<engine::Component>(source),
                                    engine::Ref<engine::Component>(damageCollider)});
    }
    const char* typeName() const override { return "MeshDestructionHitable"; }
};

// ---------------------------------------------------------------- weapons

// The held items of an operator as the hit presentation reads them; the operator's item holder
// implements it: the item in hand, its third-person copy, the third-person muzzle and the gun
// sounds by name.
class IHeldItemHolder {
public:
    virtual ~IHeldItemHolder() = default;
    virtual HeldItem* heldItem() const = 0;
    virtual HeldItem* thirdPersonHeldItem() const = 0;
    virtual engine::Transform* thirdPersonMuzzle() const = 0;
    virtual void PlayTPGunSound(const std::string& name) = 0;
    virtual void PlayFPGunSound(const std::string& name) = 0;
};

// ---------------------------------------------------------------- bots

// A bot's behaviour tree: enabling it starts the bot; it takes named events with a position.
class BehaviorTree : public engine::Component {
public:
    struct TreeEvent {
        std::string name;
        engine::Vector3 position;
    };
    std::vector<TreeEvent> events;
    int enableBehaviorCalls = 0;
    virtual void EnableBehavior() {
        ++enableBehaviorCalls;
        SetEnabled(true);
    }
    virtual void SendEvent(const std::string& name, engine::Vector3 position) {
        events.push_back({name, position});
    }
    const char* typeName() const override { return "BehaviorTree"; }
};

// A bot: on the operator's object beside its player entity.
class AIEntity : public engine::Component {
public:
    engine::Ref<BehaviorTree> tree;
    const char* typeName() const override { return "AIEntity"; }
};

enum class VoiceCalloutType : int32_t { HostileEngagement = 0 };

// The scene's bot directory: one per match scene with bots (may be absent).
class AIManager : public engine::Component {
public:
    // The live directory, or none.
    static AIManager* instance();

    // Player ids of the bots this client runs.
    std::vector<std::string> locallyControlledBots;

    struct ImpactTrigger {
        engine::Vector3 senderPosition;
        engine::Vector3 hitPosition;
        int32_t senderID = 0;
        bool controller = false;
    };
    struct Callout {
        VoiceCalloutType type = VoiceCalloutType::HostileEngagement;
        engine::Ref<engine::Component> agent;
        std::shared_ptr<MatchPlayer> player;
    };
    std::vector<ImpactTrigger> impactTriggers;
    std::vector<Callout> callouts;

    virtual bool IsAIControlledByLocalClient(const std::string& playerID) const;
    // Tells the bots of an impact near them.
    virtual void HitImpactTrigger(engine::Vector3 senderPosition, engine::Vector3 hitPosition,
                                  int32_t senderID, bool controller) {
        impactTriggers.push_back({senderPosition, hitPosition, senderID, controller});
    }
    // A bot's callout (agent: the bot's player entity).
    virtual void VoiceCallout(VoiceCalloutType type, engine::Component* agent,
                              std::shared_ptr<MatchPlayer> player) {
        callouts.push_back({type, engine::Ref<engine::Component>(agent), std::move(player)});
    }

    void Awake() override;
    void OnDestroy() override;
    const char* typeName() const override { return "AIManager"; }
};

void RegisterHitServiceTypes();

}  // namespace quelmark
