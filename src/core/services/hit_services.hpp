#pragma once
// What the returned-hit presentation needs of weapons, destruction and the bots: the bullet-hole
// decal of the game mode's ring, the destructible surface's hit receiver, the item holder's
// muzzle points and gun sounds, and the faces of the bots' behaviour tree, bot entity and
// directory.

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
#include "engine/render_data.hpp"
#include "engine/transform.hpp"

namespace quelmark {

class MatchPlayer;  // a player of the current match (net)
enum class ImpactMaterial : int32_t;  // the surfaces' impact materials (net)

// ---------------------------------------------------------------- destruction

// A bullet-hole decal; the game mode keeps a fixed ring of 100 and hands them out in turn. A
// destructible surface that places one keeps it in its list (heldBy) and remembers the shard it
// marks by index; when the hole is taken for another surface it leaves the first one's list.
class BulletHoleEntity : public Entity {
public:
    engine::Ref<engine::Renderer> meshRenderer;
    engine::Ref<engine::SpriteRenderer> spriteRenderFront, spriteRenderBack;
    engine::Ref<engine::Transform> holder;  // rolled when the hole is shown (this object without one)
    // The shard the hole marks in its holding surface's shard list; -1: none.
    int assignedShard = -1;
    // The surface component whose list holds this hole, if any.
    engine::Ref<engine::Component> heldBy;
    // Shows and hides counted (tests read them).
    int enableCalls = 0;
    int disableCalls = 0;
    int placeCalls = 0;

    // Shows the decal, its holder rolled about its local z axis by a whole number of degrees
    // drawn from 0 to 359.
    virtual void EnableHole();
    // Hides the decal.
    virtual void DisableHole();
    // Shows the decal at the position, turned by the rotation.
    virtual void PlaceHole(engine::Vector3 position, engine::Quaternion rotation);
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

// The hit receiver of a destructible surface (on colliders tagged "Breakable"), as the hit
// sphere, the weapons, the footsteps and the explosion evaluation reach it. The destruction
// layer's MeshDestructionHitable implements it.
class DestructibleHitable : public engine::Component {
public:
    // The surface's impact material (also its footstep surface); 0 is concrete.
    ImpactMaterial material{};
    // Shots report the surface as breakable.
    bool isBreakable = true;
    // Area hits are not used on this surface: every hit kind is a single-shard hit.
    bool disableExtraMelee = false;
    // The debris the surface sheds.
    DebrisMaterial debrisMaterial = DebrisMaterial::WOOD;
    // The surface's destructible object, whose network view an explosion lists; empty: this
    // hitable's own object.
    engine::Ref<engine::GameObject> destructibleObject;
    engine::GameObject& destructible() {
        engine::GameObject* o = destructibleObject.get();
        return o ? *o : gameObject();
    }

    // Single-shard hit: the intact shard nearest the position and its sister on the other face.
    virtual void OnHitImpact(float damage, engine::Vector3 position, engine::Vector3 normal, float distance,
                             bool allowSound) = 0;
    // Area hit: also every intact shard strictly within distance of the position.
    virtual void OnHitImpactMultiShard(float damage, engine::Vector3 position, engine::Vector3 normal, float distance,
                                       bool allowSound) = 0;
    // An explosion reached the surface: its batched shard damage starts here, from the
    // explosive's item, at the position, occluded by blockerLayerMask, in the blast's shape
    // (0 sphere, 1 box; the box form also takes the explosive's damage collider). source is the
    // explosive's detonation component.
    virtual void OnThrowableImpactLocal(const std::string& itemId, engine::Vector3 position, uint32_t blockerLayerMask,
                                        int32_t damageProfile, engine::Component* source) = 0;
    virtual void OnThrowableImpactLocal(const std::string& itemId, engine::Vector3 position, uint32_t blockerLayerMask,
                                        int32_t damageProfile, engine::Component* source,
                                        engine::Component* damageCollider) = 0;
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
