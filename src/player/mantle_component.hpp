#pragma once
// The operator's mantle: walking, standing, into a low ledge climbs it once the ledge has
// stayed valid for validMantleTime; the vault asks it where a vault onto a mantle-able object
// lands; the movement controller's ground test uses its downward probe. Only the owner's
// copy climbs. SimpleStepHeightTrigger: a level volume that changes the step height and
// slope limit of the operators standing in it.

#include <cstdint>

#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "engine/physics.hpp"
#include "player/movement_controller.hpp"

namespace quelmark::player {

class PlayerEntity;

class MantleComponent : public engine::Component, public IMantleSpaceTest {
public:
    engine::Ref<engine::CharacterController> characterController;
    engine::Ref<PlayerEntity> playerEntity;
    engine::Ref<MovementController> movementController;

    bool _isMantling = false;
    float distanceBeforeCancel = 0.5f;
    float mantleStepHeight = 0.1f;
    float autoMantleHeight = 1.5f;
    float manualMantleHeight = 1.8f;
    float mantleRange = 0.5f;
    float forwardCheckOffset = 0.1f;
    float mantleTopCheckOffset = 1.1f;
    float mantleDuration = 0.3f;
    uint32_t obstacleLayer = 0;
    uint32_t obstructingLayer = 0;
    float topSizeOffset = 0.1f;
    float bottomSizeOffset = 0.1f;
    float gravityBottomSizeOffset = 0.55f;
    float characterCheckHeight = 0;
    bool isValidMantle = false;
    // Engine time after which a still-valid ledge is climbed.
    float validMantleTimer = 0;
    // Seconds a ledge must stay valid before the automatic mantle climbs it (authored; the
    // default is short enough that walking into a ledge climbs it without a noticeable wait).
    float validMantleTime = 0.15f;

    // ---- the automatic mantle ----
    void AttemptAutoMantle(engine::Vector3 moveDirection);
    void CheckObstacleTop(const engine::RaycastHit& hit, engine::Vector3 moveDirection);
    // The top point of the ledge for a vault (manualMantleHeight), or zero.
    engine::Vector3 CheckObstacleTopVector(const engine::RaycastHit& hit, engine::Vector3 moveDirection);
    engine::Vector3 CalculateMantlePosition(engine::Vector3 surfacePoint) const;
    // The operator fits standing at target (nothing of obstructingLayer overlaps).
    bool CheckSpace(engine::Vector3 target) const;
    // The ground test's downward probe from this component's position; the position argument
    // is not used.
    bool CheckSpace(engine::Vector3 targetPosition, float checkDistance, uint32_t mask, engine::RaycastHit& hit);
    // Starts the mantle movement toward the ledge point.
    void MantleCoroutine(engine::Vector3 targetPosition);
    engine::Vector3 GetMoveDirection() const;
    // The ledge top in that direction, or zero (none, no room, too high, already mantling).
    engine::Vector3 RetrieveMantleEndPosition(engine::Vector3 direction);

    // ---- IMantleSpaceTest ----
    bool SpaceTest(engine::Vector3 position, float size, uint32_t layerMask, engine::RaycastHit& hit) override;
    bool isMantling() const override { return _isMantling; }
    // Where the running (or last) mantle climbs to.
    engine::Vector3 mantleTarget() const { return targetPosition_; }

    void OnValidate();
    void Awake() override;
    void OnDestroy() override;
    void OnDisable() override;
    void Update() override;
    const char* typeName() const override { return "MantleComponent"; }

private:
    enum class Step : uint8_t { Idle, Moving, Settling };
    void RefreshCheckHeight();
    float Radius() const;
    // The ledge probes measure from the capsule's centre (the operator's transform is at its
    // feet); the ground probe and the movement use the transform.
    engine::Vector3 Centre() const;
    // The top probe of a ledge hit: the top point when it is above the feet and at most
    // maxHeight; returns false on a miss (sets *missed) or a ledge out of range.
    bool TopProbe(const engine::RaycastHit& hit, engine::Vector3 moveDirection, float maxHeight,
                  engine::Vector3& top, bool& missed) const;
    void StepMantle();
    void EndMovement();
    void StopMantle();

    Step step_ = Step::Idle;
    engine::Vector3 targetPosition_, _startPosition, _currentTarget, climbDirection_;
    float _duration = 0, _elapsed = 0, settleUntil_ = 0;
};

class SimpleStepHeightTrigger : public engine::Component {
public:
    static constexpr int kOperatorLayer = MovementController::kOperatorLayer;
    float stayStepHeight = 0.3f;
    float stayAngleSlope = 50;
    float exitAngleSlope = 45;

    // The volume's collider is a trigger.
    void Awake() override;
    void OnTriggerStay(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;
    const char* typeName() const override { return "SimpleStepHeightTrigger"; }
};

void RegisterTraversalTypes();

}  // namespace quelmark::player
