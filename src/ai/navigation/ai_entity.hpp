#pragma once
// The bot: an operator entity that a behaviour tree and a navigation agent drive instead of a
// player's input. On top of the operator it sets the tree variables when its networked object
// is instantiated ("SelfEntity", "Team", "MovementOption"), holds the current target with a
// reaction delay redrawn on every change of target, decides whether the current aim is good
// enough to pull the trigger (ShootTarget), turns shots landing near it into the tree event
// "Impact" (at most one per cooldown), and computes its third-person locomotion blends from its
// actual motion on every client. Only the client that runs the bot enables its tree and agent
// (its operator controller does that); the bot's view reports isMine false everywhere.

#include <cstdint>
#include <string>

#include "ai/bt/behavior_tree_component.hpp"
#include "core/services/hit_services.hpp"
#include "engine/nav_agent.hpp"
#include "engine/routine.hpp"
#include "net/replication/network_view.hpp"
#include "player/player_entity.hpp"

namespace quelmark::ai {

class AIMovementController;

class AIEntity : public player::PlayerEntity, public quelmark::AIEntity {
public:
    engine::Ref<AIMovementController> aiMovementController;
    float tpAnimMultiplier = 1;
    engine::Ref<AINetworkView> aiView;
    int32_t maxMovementOptions = 3;
    float impactReactionDistance = 20;
    float impactMinDistance = 1;
    float impactCooldown = 3;
    uint32_t sightBlockingLayermask = 0;
    float angleToShoot = 10;
    float maxAttackReactionSpeed = 1;
    float minAttackReactionSpeed = 0.3f;
    // The locomotion blend: x is "Right", z is "Forward".
    engine::Vector3 dirWithVel;
    bool isInObjectiveZone = false;
    // Game time before which ShootTarget does not fire.
    float _attackReactionTimer = 0;
    int32_t _movementBoolFrameCounter = 0;
    // Running while the impact cooldown runs.
    engine::RoutineHandle hitImpactCooldownCoroutine;
    engine::Vector3 lastFrameDirection;
    engine::Vector3 zero;

    // ---- references (a write stores only a different value)
    engine::NavMeshAgent* aiAgent() const { return _aiAgent.get(); }
    void SetAIAgent(engine::NavMeshAgent* agent);
    BehaviorTree* behaviorTree() const override { return _tree.get(); }
    void SetBehaviorTree(BehaviorTree* tree);
    engine::Component& entityComponent() override { return *this; }

    // ---- targeting
    Entity* currentTarget() const { return m_currentTarget.get(); }
    // A different target redraws the reaction delay; the same one changes nothing.
    void SetCurrentTarget(Entity* target);
    bool IsTargeting(const Entity* e) const { return currentTarget() == e; }
    // Reloading, or the held item's clip is empty.
    bool needReload() const;
    // Fires when the delay has passed, the line to the target is clear and the aim is within
    // angleToShoot.
    void ShootTarget();
    // A shot from sender landing at hit: "Impact" with the sender's position when it counts.
    void HandleForeignImpact(engine::Vector3 senderPosition, engine::Vector3 hitPosition);
    // Empties the debuff table.
    void OnOwnerChanged();
    // Logs the side of the bot's match player (developer aid).
    void OutputSide() const;

    // ---- operator hooks
    void OnValidate() override;
    void DisposeObject() override;
    void ObjectInstantiateOverrides() override;
    void ClientsPlayerArmsComplete(Entity* arms) override;
    void PlayerModelOverrideables(player::PlayerModelEntity& model) override;
    void Update() override;
    void LateUpdate() override;
    void CalculateTPAnimationLoco() override;
    void OnDeath() override;
    void ClearOperatorFromPlayer() override;

    const char* typeName() const override { return "AIEntity"; }

private:
    engine::Routine ImpactCooldown();

    engine::Ref<engine::NavMeshAgent> _aiAgent;
    engine::Ref<BehaviorTree> _tree;
    engine::Ref<Entity> m_currentTarget;
};

}  // namespace quelmark::ai
