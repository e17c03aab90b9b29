#pragma once
// The tests the bot trees branch on: sight and targets (CheckForTargets, AreWeTargets,
// FieldOfView, FieldOfViewAlert, EvaluateAlert, TargetInRange, PositionInRange,
// SimpleLineCastToTarget, IsSelf, AllegianceCheck), barricades in the way (CheckForBarricades,
// BlockingFortification), the match situation (CheckMatchTime, DoWeHaveObjective,
// IsDefuserBeingDefused, CheckForBombCarrier, CheckForBombPlant, AreWeInObjectiveZone,
// ListenForObjectiveDetection, PingTypeCheck, DestinationTypeCheck) and bookkeeping (TreeTimer,
// Vector3ZeroComparison, AgentCheckPath, DroneAgentCheckPath, OurDistanceFrom,
// GetAgentsAroundUs). Each registers under its class name. A field bound to a variable that
// holds none (a dead target, a destroyed zone) reads none and the test fails that tick.
//
// The scans spread their work over ticks: CheckForTargets searches the directory at most once
// per checkInterval; FieldOfView and FieldOfViewAlert test one player entity per tick. After a
// success FieldOfView, FieldOfViewAlert, TargetInRange, PositionInRange and CheckForBarricades
// succeed without testing until their successCooldown has run out.

#include <cstdint>
#include <limits>
#include <string>

#include "ai/bt/system_variables.hpp"
#include "ai/bt/task.hpp"
#include "ai/bt/task_factory.hpp"
#include "engine/math.hpp"
#include "engine/physics.hpp"

namespace quelmark::match {
class BombDefuseGamemode;
}

namespace quelmark::ai {

class DynamicPassiveSeeking;

class CheckForTargets : public bt::Conditional {
public:
    SharedAIEntity owner;
    bt::SharedVector3 targetPosition;
    SharedEntity targetEntity;
    uint32_t targetLayerMask = 0;
    bt::SharedBool targetInLOS;
    bt::SharedBool targetIsPerson;
    float fieldOfViewAngle = 120;
    float loseTargetTime = 10;
    float checkInterval = 0.33f;

    void OnAwake() override;
    void OnStart() override;
    bt::TaskStatus OnUpdate() override;
    void OnBehaviorRestart() override;

    // State.
    engine::Ref<engine::Transform> targetTransform;
    float timeSinceLastSeen = 0;
    double lastCheckTime = 0;

private:
    engine::Transform* Search(AIEntity& bot);
    void Drop(AIEntity* bot);
};

class AreWeTargets : public bt::Conditional {
public:
    SharedAIEntity owner;
    SharedEntity targetEntity;
    float lowHealthThreshold = 20;
    float playerAngle = 45;
    uint32_t lineOfSightMask = 0;
    float waitBeforeFailing = 2;
    float maxRandomWaitTime = 3;

    void OnAwake() override;
    bt::TaskStatus OnUpdate() override;

    bool isWaitingForLOS = false;
    double losLostTime = 0;
    float currentWaitTime = 0;
    bool isHiding = false;

private:
    bool TargetedByOwnTarget(AIEntity& bot);
    bool SightTest(engine::Vector3 from, engine::Vector3 to);
};

// FieldOfView and FieldOfViewAlert: one player entity of the directory per tick.
class FieldOfViewScan : public bt::Conditional {
public:
    bt::SharedGameObject targetObject;
    SharedPlayerEntity owner;
    float fov = 50;
    bool lineOfSight = false;
    uint32_t losLayerMask = 0;
    bt::SharedGameObjectList gameObjectsToCheck;
    SharedPlayerEntity target;
    float successCooldown = 3;

    void OnAwake() override;
    void OnStart() override;
    bt::TaskStatus OnUpdate() override;

    bool succeeded = false;
    int32_t _iterator = 0;
    engine::Ref<player::PlayerEntity> _bestTarget;
    float _bestDistance = std::numeric_limits<float>::infinity();
    float timer = 0;

protected:
    explicit FieldOfViewScan(bool alert) : alert_(alert) {}

private:
    bool alert_;
};

class FieldOfView : public FieldOfViewScan {
public:
    FieldOfView() : FieldOfViewScan(false) {}
    float chanceToTargetAlly = 0;
};

class FieldOfViewAlert : public FieldOfViewScan {
public:
    FieldOfViewAlert() : FieldOfViewScan(true) {}
    bt::SharedBool isInLOS;
};

class EvaluateAlert : public bt::Conditional {
public:
    SharedTargetOrientation targetOrientation;
    bt::SharedBool alertStatus;
    bt::TaskStatus OnUpdate() override;
};

class TargetInRange : public bt::Conditional {
public:
    bt::SharedGameObject targetObject;
    SharedPlayerEntity owner;
    SharedPlayerEntity target;
    uint32_t losBlockersMask = 0;
    float fov = 15;
    float successCooldown = 3;
    bt::SharedBool succeeded;
    bool allowReleaseCall = false;

    void OnAwake() override;
    void OnStart() override;
    bt::TaskStatus OnUpdate() override;
    // Releases the owner's trigger when allowReleaseCall is set (a tree may call it).
    void OnFailure();

    float timer = 0;
};

class PositionInRange : public bt::Conditional {
public:
    bt::SharedGameObject targetObject;
    SharedPlayerEntity owner;
    bt::SharedVector3 target;
    float fov = 15;
    float successCooldown = 3;
    bt::SharedBool succeeded;

    void OnStart() override;
    bt::TaskStatus OnUpdate() override;

    float timer = 0;
};

class SimpleLineCastToTarget : public bt::Conditional {
public:
    bt::SharedGameObject targetObject;
    SharedPlayerEntity owner;
    SharedPlayerEntity target;
    bt::SharedBool lineCastHit;
    uint32_t layermask = 0;
    bool reverseOutput = true;

    void OnAwake() override;
    void OnStart() override;
    bt::TaskStatus OnUpdate() override;
};

// Success when both name the same bot or player instance (the same entity, or views with the
// same object id); two bots of one template are different instances.
class IsSelf : public bt::Conditional {
public:
    SharedPlayerEntity owner;
    SharedPlayerEntity entityToCheck;
    bt::TaskStatus OnUpdate() override;
};

class AllegianceCheck : public bt::Conditional {
public:
    SharedTeamAllegiance ownerAllegiance;
    SharedTeamAllegiance allegianceCompare;
    bt::TaskStatus OnUpdate() override;
};

class CheckForBarricades : public bt::Conditional {
public:
    bt::SharedGameObject targetObject;
    SharedPlayerEntity owner;
    bt::SharedVector2 targetDirection;
    bt::SharedFloat targetSpeed;
    engine::Ref<IFortificationZone> barricadeTarget;
    uint32_t barricadeLayer = 0;
    float successCooldown = 1;
    float desiredSpeed = 2;
    float raycastDistance = 1;
    float yOffset = 5;
    float xOffset = 5;

    void OnAwake() override;
    void OnStart() override;
    bt::TaskStatus OnUpdate() override;

    bool succeeded = false;
    engine::RaycastHit hit;
    float timer = 0;
};

class BlockingFortification : public bt::Conditional {
public:
    SharedAIEntity owner;
    SharedFortificationZone fortificationZone;
    bt::TaskStatus OnUpdate() override;
};

class CheckMatchTime : public bt::Conditional {
public:
    int32_t softThresholdTime = 0;
    int32_t hardThresholdTime = 0;
    int32_t successChanceAfterSoftThreshold = 25;

    bt::TaskStatus OnUpdate() override;
    void OnBehaviorRestart() override;
    void OnReset() override;

    bool softCheckDone = false;
    bool softCheckPassed = false;
};

class DoWeHaveObjective : public bt::Conditional {
public:
    SharedAIEntity owner;
    bt::TaskStatus OnUpdate() override;
};

class IsDefuserBeingDefused : public bt::Conditional {
public:
    SharedAIEntity owner;
    ~IsDefuserBeingDefused() override;
    void OnStart() override;
    bt::TaskStatus OnUpdate() override;
    void OnBehaviorRestart() override;
    void OnDefusingStateChanged(const bool& isDefusing, const std::string& playerId);

    bool someoneIsDefusing = false;
    bool eventSubscribed = false;

private:
    void Unsubscribe();
};

// CheckForBombCarrier and CheckForBombPlant: they steer the seekers toward the defuser and stop
// looking for a bomb-defuse mode for the rest of the tree's life once the mode is another.
class BombDefuserSteering : public bt::Conditional {
public:
    bt::TaskRefList<DynamicPassiveSeeking> dynamicPassiveSeeking;
    void OnBehaviorRestart() override { isBombDefuseGamemode = true; }

    engine::Ref<match::BombDefuseGamemode> gameMode;
    bool isBombDefuseGamemode = true;

protected:
    void OverrideSeekers(engine::Vector3 position);
};

class CheckForBombCarrier : public BombDefuserSteering {
public:
    bt::TaskStatus OnUpdate() override;
};

class CheckForBombPlant : public BombDefuserSteering {
public:
    bt::TaskStatus OnUpdate() override;
};

class AreWeInObjectiveZone : public bt::Conditional {
public:
    SharedAIEntity owner;
    bt::TaskStatus OnUpdate() override;
};

class ListenForObjectiveDetection : public bt::Conditional {
public:
    bt::SharedBool eventEnabled;
    ~ListenForObjectiveDetection() override;
    void OnAwake() override;
    bt::TaskStatus OnUpdate() override;
    void OnBehaviorComplete() override;
    void OnObjectiveDetected();
};

class PingTypeCheck : public bt::Conditional {
public:
    SharedPingType currentPingType;
    PingType pingTypeComparer = PingType::DefaultPing;
    bt::SharedVector3 pingPosition;
    bt::SharedVector3 pingNormal;
    bt::SharedInt pingLayer;

    void OnStart() override;
    bt::TaskStatus OnUpdate() override;
    void OnEnd() override { pingEventReceived = false; }
    void OnReset() override;
    void OnDirect(PingCommand command);

    bool registerPingEvent = false;
    bool pingEventReceived = false;
};

class DestinationTypeCheck : public bt::Conditional {
public:
    SharedDestinationType currentDestinationType;
    SharedDestinationType destinationComparer;
    bool successIfNotNone = false;
    bt::TaskStatus OnUpdate() override;
};

class TreeTimer : public bt::Conditional {
public:
    float timerLength = 0;
    bool randomizeTimer = false;
    float maxLength = 30;
    float minLength = 20;

    void OnAwake() override;
    bt::TaskStatus OnUpdate() override;

    float timer = 0;
    float randomizedLength = 0;
};

class Vector3ZeroComparison : public bt::Conditional {
public:
    bt::SharedVector3 vector;
    engine::Vector3 zero;
    bt::TaskStatus OnUpdate() override;
    void OnReset() override;
};

class AgentCheckPath : public bt::Conditional {
public:
    SharedPlayerEntity owner;
    bt::SharedFloat pathRemaining;
    void OnStart() override;
    bt::TaskStatus OnUpdate() override;

private:
    engine::Ref<engine::NavMeshAgent> agent_;
};

class DroneAgentCheckPath : public bt::Conditional {
public:
    bt::SharedGameObject targetObject;
    SharedDroneEntity owner;
    bt::SharedFloat pathRemaining;
    void OnStart() override;
    bt::TaskStatus OnUpdate() override;

private:
    engine::Ref<engine::NavMeshAgent> agent_;
};

class OurDistanceFrom : public bt::Conditional {
public:
    bt::SharedGameObject owner;
    bt::SharedGameObject targetObject;
    bt::SharedVector3 targetPosition;
    bt::SharedFloat distance;
    bt::TaskStatus OnUpdate() override;
};

class GetAgentsAroundUs : public bt::Conditional {
public:
    static constexpr int kMaxColliders = 64;
    bt::SharedGameObjectList agentsInRadius;
    float radius = 0;
    uint32_t layerMask = 0;
    bt::SharedGameObject owner;

    void OnAwake() override;
    bt::TaskStatus OnUpdate() override;
};

// The path remaining that AgentCheckPath and DroneAgentCheckPath write while it is unknown.
inline constexpr float kUnknownPathRemaining = 20;

void RegisterPerceptionTasks(bt::TaskFactory& factory);

}  // namespace quelmark::ai
