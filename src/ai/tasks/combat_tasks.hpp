#pragma once
// The tasks by which a bot fights. AttackPush and AttackEntity aim the head at the target and
// pull the trigger through the bot entity's own rule every tick while they move the bot over
// the influence grid: AttackPush along a grid path toward a point behind the target, scored by
// what the target sees, cell by cell; AttackEntity to the best-scored cell around the target.
// Neither ends by itself (the tree ends them); a path that does not complete leaves them aiming
// and firing in place. ShootTarget, MeleeTarget and ManualReload act once and succeed.
// HandleTargetEntity sorts a target into ally or enemy and sets the alert and combat stance;
// GetDirectionToTarget, LookInDirection and PassiveLookScanning work the head; SetDestinationCustom,
// HaltMovement and GetPositionCustom work the navigation agent. Each registers under its class
// name.

#include <cstdint>
#include <vector>

#include "ai/bt/system_variables.hpp"
#include "ai/bt/task.hpp"
#include "ai/bt/task_factory.hpp"
#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "engine/nav_mesh.hpp"

namespace engine {
class NavMeshAgent;
}

namespace quelmark::ai {

class Cell;

// AttackPush and AttackEntity.
class AttackTask : public bt::Action {
public:
    SharedAIEntity owner;
    SharedEntity target;
    bt::SharedVector3 targetPosition;
    bt::SharedBool targetInLOS;
    uint32_t enemyVisibilityBlockers = 0;
    int32_t searchRadius = 10;
    float headRotationLerpSpeed = 8;

    void OnAwake() override;
    void OnStart() override;
    bt::TaskStatus OnUpdate() override;
    void OnEnd() override;

    // ---- state
    engine::Quaternion targetHeadRotation = engine::Quaternion::identity();
    engine::Vector3 currentDestination;
    bool isPathCalculating = false;
    bool isNavigatingPath = false;
    bool forcePathRecalculation = false;
    engine::Vector3 zeroVector;
    // The cell positions of the push path still to walk (AttackPush).
    std::vector<engine::Vector3> path;
    size_t pathIndex = 0;

protected:
    explicit AttackTask(bool push) : push_(push) {}

private:
    void ValidateDestination(engine::Vector3 p);
    void HandlePendingCalculation();
    void FindPushPosition(AIEntity& bot);

    bool push_;
    engine::Ref<engine::NavMeshAgent> agent_;
    engine::NavMeshPath navPath_;
    std::vector<Cell*> cells_;
};

class AttackPush : public AttackTask {
public:
    AttackPush() : AttackTask(true) {}
};

class AttackEntity : public AttackTask {
public:
    AttackEntity() : AttackTask(false) {}
};

class ShootTarget : public bt::Action {
public:
    SharedPlayerEntity playerEntity;
    bt::TaskStatus OnUpdate() override;
};

class MeleeTarget : public bt::Action {
public:
    SharedPlayerEntity playerEntity;
    bt::TaskStatus OnUpdate() override;
};

class ManualReload : public bt::Action {
public:
    SharedAIEntity owner;
    bt::TaskStatus OnUpdate() override;
};

class GetPositionCustom : public bt::Action {
public:
    bt::TaskStatus OnUpdate() override { return bt::TaskStatus::Success; }
};

class HandleTargetEntity : public bt::Action {
public:
    SharedPlayerEntity owner;
    SharedPlayerEntity targetEntity;
    SharedTargetOrientation orientation;
    bt::SharedVector2 targetDirection;
    SharedDestinationType resetDestination;
    bt::SharedBool alertStatus;
    bt::SharedBool combatStance;
    int32_t chanceToBeDefensive = 50;
    bt::TaskStatus OnUpdate() override;
};

class GetDirectionToTarget : public bt::Action {
public:
    SharedPlayerEntity owner;
    SharedPlayerEntity targetEntity;
    bt::SharedVector2 targetDirection;
    bt::SharedFloat targetSpeed;
    float desiredSpeed = 0;
    bt::TaskStatus OnUpdate() override;
};

class LookInDirection : public bt::Action {
public:
    bt::SharedVector2 targetRotation;
    bt::SharedGameObject headObject;
    bt::SharedFloat lookSpeed;
    bt::TaskStatus OnUpdate() override;

private:
    engine::Vector2 zero_;
};

class PassiveLookScanning : public bt::Action {
public:
    bt::SharedGameObject targetObject;
    SharedPlayerEntity playerEntity;
    bt::SharedGameObject headObject;
    bt::SharedFloat lookSpeed;
    uint32_t sightBlockers = 0;
    int32_t randomChecksAFrame = 10;
    float raycastDistance = 1;
    float raycastAngle = 20;
    bool resetRotation = false;
    float lookSpeedModify = 0.5f;
    float maxWaitTime = 10;
    float minWaitTime = 3;
    float xHeadClamp = 70;
    bt::SharedVector2 targetRotation;

    void OnAwake() override;
    void OnStart() override;
    bt::TaskStatus OnUpdate() override;

    float currentWaitTime = 3;
    bool resetLook = true;
    float timer = 0;
    engine::Vector3 probeRight;
    engine::Vector3 probeLeft;
};

// SetDestinationCustom and HaltMovement take the navigation agent of targetObject (the tree's
// own object when it is empty).
class AgentTask : public bt::Action {
public:
    bt::SharedGameObject targetObject;
    void OnStart() override;

protected:
    engine::Ref<engine::NavMeshAgent> agent_;
    engine::Ref<engine::GameObject> object_;
};

class SetDestinationCustom : public AgentTask {
public:
    bt::SharedVector3 destination;
    SharedDestinationType setDestination;
    DestinationType destinationToSet{};
    bt::TaskStatus OnUpdate() override;
    void OnReset() override;
};

class HaltMovement : public AgentTask {
public:
    SharedDestinationType hasDestination;
    bt::TaskStatus OnUpdate() override;
};

void RegisterCombatTasks(bt::TaskFactory& factory);

}  // namespace quelmark::ai
