#pragma once
// Roaming and seeking. DynamicPassiveSeeking is a bot's movement while it has no target: by its
// side and the mode's objectives it holds defensive spots around the first objective (a ring
// scan of rays spread over ticks picks cover, then fallback points, then the objective itself),
// walks to the attacking spot, follows the objective carrier or roams freely over the influence
// grid; it answers team pings ("Command"), shots landing near it ("Impact") and ally deaths
// ("AllyDeath") with a new destination, barks a ping acknowledgement at most once per
// barkCooldown, and keeps the head moving. Its handlers stay registered from its first start
// until the tree restarts, so events that arrive while it is not running still steer it.
// Other tasks steer it through ForcefulOverrideDestination (SendDestinationOverride names one by
// node id). GetPositionVolume writes a reachable point of the level's interior volume;
// Vector3Comparison is a stub test that always fails.

#include <cstdint>
#include <optional>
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

class DynamicPassiveSeeking : public bt::Action {
public:
    enum MovementOption : int32_t { FreeRoaming = 0, Defending = 1, Attacking = 2, Following = 3 };

    bool allowCompletion = false;
    PingType forcedMovementType = PingType::DefaultPing;
    SharedAIEntity owner;
    SharedTeamAllegiance teamAllegiance;
    uint32_t sightBlockerMask = 0;
    engine::Vector3 overridePosition;
    float headRotationLerpSpeed = 2;
    int32_t moveRadius = 10;
    int32_t influenceRadius = 5;
    int32_t influenceValueMax = 100;
    float minDefendMoveInterval = 5;
    float maxDefendMoveInterval = 15;
    float minHeadMovementInterval = 1;
    float maxHeadMovementInterval = 6;
    float minLookAngle = -45;
    float maxLookAngle = 45;
    int32_t maxLookAttempts = 5;
    float barkCooldown = 5;
    uint32_t defensivePositionLayers = 0;
    uint32_t blockingLayers = 0;
    int32_t raycasts = 36;
    int32_t batchRays = 1;
    float raycastDistance = 10;
    float positionNormalOffset = 0.5f;

    DynamicPassiveSeeking();
    ~DynamicPassiveSeeking() override;

    void OnAwake() override;
    void OnStart() override;
    bt::TaskStatus OnUpdate() override;
    void OnEnd() override;
    void OnBehaviorRestart() override;

    // Stores the override spot and look (each when given) until the tree restarts, then
    // validates the position as destination; callable while the task is not running.
    void ForcefulOverrideDestination(engine::Vector3 position, bool overridePos,
                                     std::optional<engine::Quaternion> lookRotOverride);
    // True while an override to that position (within `samePlace`) is still this seeker's way:
    // it runs, or the path there is calculated and waits for its next run. Once it has ended,
    // another branch (a fight) may have sent the agent elsewhere, so the way is not kept.
    bool HeadingTo(engine::Vector3 position, float samePlace) const;
    // A team ping: the acknowledgement (when allowed), then the destination of its type.
    void HandlePingEvent(PingType type, engine::Vector3 position);
    // "Impact" and "AllyDeath": look toward the point and go there.
    void OverrideDestination(engine::Vector3 position);
    // Picks the next destination by the bot's side (defending, attacking, following, roaming).
    void SetNewDestination();

    // ---- state
    engine::Vector3 currentDestination;
    bool isPathCalculating = false;
    int32_t movementOption = FreeRoaming;
    engine::Ref<engine::Transform> followTargetTransform;
    engine::Vector3 lastTargetPosition;
    double lastDefendMoveTime = 0;
    float nextDefendMoveInterval = 0;
    engine::Vector3 currentPosToCalculate;
    int32_t rayIterator = 0;
    float currentAngle = 0;
    std::vector<engine::Vector3> coverPositions;
    std::vector<engine::Vector3> fallbackPositions;
    bool calculatingInitialDestination = false;
    engine::Vector3 pingPosition;
    PingType currentPingType = PingType::DefaultPing;
    bool pingEventReceived = false;
    bool loopPingRequest = false;
    bool allowBark = true;
    double nextBarkTime = 0;
    double nextHeadMovementTime = 0;
    engine::Quaternion targetHeadRotation = engine::Quaternion::identity();
    bool overridingPosition = false;
    bool overridingLookRot = false;
    bool registeredEvent = false;
    std::vector<engine::Vector3> testPositions;

    engine::NavMeshAgent* agent() const { return agent_.get(); }

private:
    void OnImpact(engine::Vector3 position);
    void OnAllyDeath(engine::Vector3 position);
    void OnCommand(PingType type, engine::Vector3 position);
    void Unregister();
    void ValidateDestination(engine::Vector3 destination);
    void SetNewPingDestination(PingType type, engine::Vector3 position);
    std::optional<engine::Vector3> DefensiveSpot(engine::Vector3 around);
    std::optional<engine::Vector3> FollowingSpot(engine::Vector3 around);
    std::optional<engine::Vector3> AttackingSpot();
    std::optional<engine::Vector3> FreeRoamingSpot();
    void AlternativeDefensePositionGather();
    void StartHoldTimer();
    bool HoldTimePassed() const;
    void ScheduleNextHeadMovement();
    void RotateHeadCameraWhileMoving();
    static const engine::Transform* FirstObjective();

    engine::Ref<engine::NavMeshAgent> agent_;
    engine::NavMeshPath path_;
};

class SendDestinationOverride : public bt::Action {
public:
    bt::TaskRef<DynamicPassiveSeeking> seeker;
    bt::SharedVector3 destination;
    bt::TaskStatus OnUpdate() override;
};

class GetPositionVolume : public bt::Action {
public:
    bt::SharedGameObject targetObject;
    bt::SharedVector3 destination;

    void OnStart() override;
    bt::TaskStatus OnUpdate() override;
    void OnReset() override;

    engine::Vector3 checkVector;

private:
    engine::Ref<engine::NavMeshAgent> agent_;
    engine::Ref<engine::GameObject> object_;
    engine::NavMeshPath path_;
};

// A comparison of two vectors whose meaning is not settled: its tick always fails.
class Vector3Comparison : public bt::Conditional {
public:
    enum class Operation : int32_t {
        LessThan = 0,
        LessThanOrEqualTo = 1,
        EqualTo = 2,
        NotEqualTo = 3,
        GreaterThanOrEqualTo = 4,
        GreaterThan = 5
    };
    Operation operation = Operation::LessThan;
    bt::SharedVector3 vector1;
    bt::SharedVector3 vector2;
    bt::TaskStatus OnUpdate() override { return bt::TaskStatus::Failure; }
    void OnReset() override { operation = Operation::LessThan; }
};

// Scene markers of the command and focused seekers; they do nothing.
class DynamicCommandSeeking : public engine::Component {
public:
    const char* typeName() const override { return "DynamicCommandSeeking"; }
};
class DynamicFocusedSeeking : public engine::Component {
public:
    const char* typeName() const override { return "DynamicFocusedSeeking"; }
};

void RegisterSeekingTasks(bt::TaskFactory& factory);

}  // namespace quelmark::ai

namespace quelmark::ai::bt {
template <>
struct EnumNames<quelmark::ai::Vector3Comparison::Operation> {
    static const std::vector<EnumName>& values();
};
}  // namespace quelmark::ai::bt
