#pragma once
// Cover, query, hiding and small action tasks. The cover scans (GetCoverPositions around the
// bot, GetCoverPositionsVector around a point, GetCoverPosV2 against a threat position) cast
// `raycasts` level rays over a full turn, `batchRays` per tick, keep their progress between
// ticks and conclude once the turn is done. GetClosestCover and GetClosestFromList pick from a
// list; GetBombSites steers the seekers to a random objective; GetDefuserCarrier,
// GetDirectionToPosition and GetPositionEntity read positions; SetDestinationType,
// HandleRestart, ChangeStance, SetRunning and VoiceBark set one thing each.
// TutorialMoveToLocationAndShoot walks the tutorial's bot to its patrol point and shoots the
// player. Hide walks to a grid cell the threat cannot see while it keeps firing; Campv2 holds
// its spot crouched, aiming and firing. SequenceWithEvent is a sequence that makes its abort
// event. Each registers under its class name.

#include <cstdint>
#include <string>
#include <vector>

#include "ai/bt/system_variables.hpp"
#include "ai/bt/task.hpp"
#include "ai/bt/task_factory.hpp"
#include "core/audio/voice_lines.hpp"
#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "engine/nav_mesh.hpp"

namespace engine {
class NavMeshAgent;
}

namespace quelmark::ai {

class Cell;
class DynamicPassiveSeeking;

// The shared ray progress of the cover scans.
struct CoverScan {
    std::vector<engine::Vector3> fallbackCoverPositions;
    int32_t rayIterator = 0;
    float currentAngle = 0;
    bool bestPositionFound = false;
    float bestDistance = engine::Mathf::Infinity;
    void Reset() {
        currentAngle = 0;
        bestPositionFound = false;
        fallbackCoverPositions.clear();
        bestDistance = engine::Mathf::Infinity;
        rayIterator = 0;
    }
};

// The designer fields the three cover scans share, and their ray progress.
class CoverScanTask : public bt::Action {
public:
    bt::SharedVector3 bestPosition;
    uint32_t validLayers = 0;
    uint32_t blockingLayers = 0;
    bool randomizeValidPoints = false;
    int32_t raycasts = 36;
    int32_t batchRays = 1;
    float raycastDistance = 10;
    float positionNormalOffset = 0.5f;

    CoverScan scan;

    void OnAwake() override;
};

class GetCoverPositions : public CoverScanTask {
public:
    bt::SharedGameObject targetObject;
    SharedPlayerEntity targetPlayerEntity;
    SharedPlayerEntity owner;
    bool ignoreTargets = false;
    bool reverseLOSCheck = false;

    void OnStart() override;
    bt::TaskStatus OnUpdate() override;
};

class GetCoverPositionsVector : public CoverScanTask {
public:
    bt::SharedVector3 targetPos;
    engine::Vector3 offset;
    std::vector<engine::Vector3> gizmosPositions;

    bt::TaskStatus OnUpdate() override;
};

class GetClosestCover : public bt::Action {
public:
    bt::SharedGameObjectList nearbyCover;
    bool beingShotAt = false;
    bt::SharedGameObject aggressor;
    bt::SharedVector3 coverPosition;
    uint32_t lineOfSightBlockers = 0;
    engine::Vector3 offset{0, 1, 0};
    bt::SharedGameObject owner;
    bt::TaskStatus OnUpdate() override;
};

class GetClosestFromList : public bt::Action {
public:
    bt::SharedGameObjectList objectList;
    bt::SharedGameObject closestObject;
    bt::SharedGameObject owner;
    bt::TaskStatus OnUpdate() override;
};

class GetBombSites : public bt::Action {
public:
    bt::TaskRefList<DynamicPassiveSeeking> dynamicPassiveSeeking;
    SharedTeamAllegiance team;
    bool assignToSharedValue = false;
    bt::SharedTransformList objectiveList;
    bool checkIfDiscovered = false;
    bool failIfEmpty = false;
    bt::TaskStatus OnUpdate() override;
};

class GetDefuserCarrier : public bt::Action {
public:
    SharedPlayerEntity entity;
    bt::SharedVector3 centerMassPosition;
    bt::TaskStatus OnUpdate() override;
};

class GetDirectionToPosition : public bt::Action {
public:
    SharedPlayerEntity owner;
    bt::SharedVector3 targetPosition;
    bt::SharedVector2 targetDirection;
    bt::SharedFloat targetSpeed;
    float desiredSpeed = 0;
    bt::TaskStatus OnUpdate() override;
};

class GetPositionEntity : public bt::Action {
public:
    SharedPlayerEntity targetEntity;
    bt::SharedVector3 storeValue;
    bt::TaskStatus OnUpdate() override;
};

class SetDestinationType : public bt::Action {
public:
    SharedDestinationType destinationType;
    SharedDestinationType setDestinationType;
    bt::TaskStatus OnUpdate() override;
};

// `resetBools` names the tree's Boolean variables to clear, separated by commas.
class HandleRestart : public bt::Action {
public:
    bt::SharedBool reset;
    bt::SharedVector3 destination;
    SharedDestinationType destinationType;
    std::string resetBools;
    bt::TaskStatus OnUpdate() override;
};

class ChangeStance : public bt::Action {
public:
    SharedPlayerEntity playerEntity;
    SharedStanceState stance;
    void OnStart() override;
    bt::TaskStatus OnUpdate() override;

private:
    engine::Ref<AIEntity> aiEntity_;
};

class SetRunning : public bt::Action {
public:
    SharedPlayerEntity playerEntity;
    bool isRunning = false;
    void OnStart() override;
    bt::TaskStatus OnUpdate() override;

private:
    engine::Ref<AIEntity> aiEntity_;
};

// The voice line is authored as its category, value and name.
class VoiceBark : public bt::Action {
public:
    bt::SharedGameObject targetObject;
    SharedPlayerEntity ourEntity;
    std::string voiceLineCategory;
    int32_t voiceLineValue = 0;
    std::string voiceLineName;
    VoiceLineID voiceLineID;

    void OnAwake() override;
    void OnStart() override;
    bt::TaskStatus OnUpdate() override;

private:
    engine::Ref<engine::GameObject> resolved_;
};

class TutorialMoveToLocationAndShoot : public bt::Action {
public:
    SharedAIEntity owner;
    float headRotationLerpSpeed = 8;
    engine::Vector3 moveToPosition;

    bool pathCalculated = false;
    bool isPathCalculating = false;

    void OnAwake() override;
    void OnStart() override;
    bt::TaskStatus OnUpdate() override;

private:
    engine::Ref<engine::NavMeshAgent> agent_;
    engine::NavMeshPath navPath_;
};

class SequenceWithEvent : public bt::Composite {
public:
    int CurrentChildIndex() const override { return currentChildIndex; }
    bool CanExecute() const override {
        return currentChildIndex < static_cast<int>(children().size()) && executionStatus != bt::TaskStatus::Failure;
    }
    void OnChildExecuted(bt::TaskStatus s) override {
        ++currentChildIndex;
        executionStatus = s;
    }
    void OnConditionalAbort(int childIndex) override {
        currentChildIndex = childIndex;
        executionStatus = bt::TaskStatus::Inactive;
    }
    using bt::Composite::OnConditionalAbort;
    void OnStart() override;
    void OnEnd() override {
        currentChildIndex = 0;
        executionStatus = bt::TaskStatus::Inactive;
    }

    int currentChildIndex = 0;
    bt::TaskStatus executionStatus = bt::TaskStatus::Inactive;
    std::unique_ptr<OnAbortEvent> onAbortEvent;
};

// ---------------------------------------------------------------- cover and hiding

class GetCoverPosV2 : public CoverScanTask {
public:
    SharedAIEntity owner;
    bt::SharedVector3 targetPosition;
    bool ignoreTargets = false;
    bool reverseLOSCheck = false;
    float headRotationLerpSpeed = 2;

    engine::Quaternion targetHeadRotation = engine::Quaternion::identity();

    void OnStart() override;
    bt::TaskStatus OnUpdate() override;

private:
    engine::Ref<engine::NavMeshAgent> agent_;
};

class Hide : public bt::Action {
public:
    SharedAIEntity owner;
    SharedEntity target;
    bt::SharedVector3 targetPosition;
    bt::SharedVector3 hidePosition;
    bt::SharedBool targetInLOS;
    uint32_t visibilityMask = 0;
    int32_t radius = 10;
    float headRotationLerpSpeed = 2;
    int32_t updateInterval = 3;
    float yHeightMultiplier = 1.1f;
    float distanceDemodifier = 2;
    int32_t losBatchAmount = 25;
    float timeToLookAtDistraction = 2;

    bool isFindingPath = false;
    engine::Quaternion targetHeadRotation = engine::Quaternion::identity();
    int32_t lastUpdateInterval = 0;
    engine::Vector3 currentDestination;
    bool isNavigatingPath = false;
    bool hidePositionReady = false;
    bool isPathCalculating = false;
    bool checkingLOS = false;
    bool registeredEvent = false;
    double distractionTimer = 0;

    void OnAwake() override;
    void OnStart() override;
    bt::TaskStatus OnUpdate() override;
    void OnEnd() override;
    void OnBehaviorComplete() override;
    void OnDistraction(engine::Vector3 position);

private:
    void SearchHidePosition(AIEntity& bot);
    void LineOfSightBatch();
    void ValidateDestination(engine::Vector3 d);
    void HandlePendingCalculation();
    engine::Ref<engine::NavMeshAgent> agent_;
    engine::NavMeshPath navPath_;
    // The cells best first, as positions: the heap is drained when it is made, since the
    // grid's cells (and their heap slots) are shared by every bot's searches.
    std::vector<engine::Vector3> sortedCells_;
    size_t nextCell_ = 0;
    std::vector<Cell*> cells_;
    engine::Vector3 lastProbe_;
};

class Campv2 : public bt::Action {
public:
    bool useCooldown = false;
    SharedAIEntity owner;
    bt::SharedVector3 overrideLookAtPos;
    bt::SharedBool targetInLOS;
    SharedEntity target;
    uint32_t sightBlockerMask = 0;
    int32_t maxLookAttempts = 10;
    float headRotationLerpSpeed = 2;
    float minHeadMovementInterval = 1;
    float maxHeadMovementInterval = 3;
    float crouchTime = 3;

    engine::Quaternion targetHeadRotation = engine::Quaternion::identity();
    double nextHeadMovementTime = 0;
    float crouchTimer = 3;

    bt::TaskStatus OnUpdate() override;
    void OnEnd() override;
};

void RegisterCoverTasks(bt::TaskFactory& factory);

}  // namespace quelmark::ai
