#pragma once
// What the returned-hit presentation needs of weapons, destruction and the bots until those
// subsystems land: the bullet-hole decal, the item holder's muzzle
// points and gun sounds, the destructible surface's shard damage (each records its calls; tests
// read them; the subsystems derive their real components from these), and the faces of the
// bots' behaviour tree, bot entity and directory.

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
// What the match, player and weapon layers call of the bots; the bots' layer implements it.

// A bot's behaviour tree: enabling it starts the bot; it takes named events with a position.
class BehaviorTree : public engine::Component {
public:
    virtual void EnableBehavior() = 0;
    virtual void SendEvent(const std::string& name, engine::Vector3 position) = 0;
};

// A bot: the operator entity of a bot carries this face beside its player entity.
class AIEntity {
public:
    virtual ~AIEntity() = default;
    // The bot's tree, or none.
    virtual BehaviorTree* behaviorTree() const = 0;
    // The bot's operator entity component.
    virtual engine::Component& entityComponent() = 0;
};

// The bot face of a component's object (the component itself or one beside it), or none.
inline AIEntity* BotOf(const engine::Component* c) { return c ? c->GetComponent<AIEntity>() : nullptr; }

enum class VoiceCalloutType : int32_t { HostileEngagement = 0, IsKnockedOut = 1 };

// The scene's bot directory: one per match scene with bots (may be absent).
class AIManager {
public:
    virtual ~AIManager() = default;
    // The live directory, or none (a destroyed directory counts as absent).
    static AIManager* instance();
    static bool hasInstance() { return instance() != nullptr; }

    // Whether this client runs the bot of that player id.
    virtual bool IsAIControlledByLocalClient(const std::string& playerID) const = 0;
    // Tells the bots this client runs of a shot's impact near them.
    virtual void HitImpactTrigger(engine::Vector3 senderPosition, engine::Vector3 hitPosition, int32_t senderID,
                                  bool controller) = 0;
    // A bot's rate-limited callout (agent: the bot's operator entity; player none: the local one).
    virtual void VoiceCallout(VoiceCalloutType type, engine::Component* agent, std::shared_ptr<MatchPlayer> player) = 0;
    // Appends the operator entities of the bots this client runs (none in the base).
    virtual void ControlledBotEntities(std::vector<engine::Component*>& out) const { (void)out; }

protected:
    // The implementation registers its component (which carries this face) while it lives.
    static void SetInstance(engine::Component* directory);
};

void RegisterHitServiceTypes();

}  // namespace quelmark
