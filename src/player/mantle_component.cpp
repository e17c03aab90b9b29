/*
 * Climbs the owner's operator onto low ledges and answers ledge and ground probes for other
 * components. Update casts a sphere along the motion; a hit goes to CheckObstacleTop, which finds
 * the top, tests for room and, once the ledge has stayed valid long enough, calls MantleCoroutine.
 * From then on _isMantling sends Update into StepMantle, which moves the capsule and then waits
 * out a settling time. RetrieveMantleEndPosition uses the same probes without starting a climb.
 * The probes share characterCheckHeight, half the capsule's height, which Update and the ground
 * probe refresh. The step-height volumes further down work on their own.
 */
#include "player/mantle_component.hpp"

#include <array>

#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "platform/audio_studio.hpp"
#include "player/player_entity.hpp"
#include "player/world_components.hpp"

namespace quelmark::player {

namespace {
using Q = engine::QueryTriggerInteraction;

// Vectors shorter than 1e-5 become zero instead of being blown up into an arbitrary unit
// direction.
engine::Vector3 NormalizedOrZero(engine::Vector3 v) {
    return v.magnitude() < 1e-5f ? engine::Vector3{} : v.normalized();
}
}  // namespace

// ---------------------------------------------------------------- set-up

void MantleComponent::OnValidate() {
    // Fills only the links that are still empty, so references set beforehand win over the
    // components on this object.
    if (!characterController) characterController = engine::Ref<engine::CharacterController>(GetComponent<engine::CharacterController>());
    if (!playerEntity) playerEntity = engine::Ref<PlayerEntity>(GetComponent<PlayerEntity>());
    if (!movementController) movementController = engine::Ref<MovementController>(GetComponent<MovementController>());
}

void MantleComponent::Awake() {
    OnValidate();
    // Announces itself to the movement controller, which asks it for the second ground probe and
    // whether a mantle is running. A mantle component already set there is kept.
    if (MovementController* mc = movementController.get(); mc && !mc->mantleComponent)
        mc->mantleComponent = engine::Ref<engine::Component>(this);
}

void MantleComponent::OnDestroy() { StopMantle(); }

// An operator switched off mid-mantle does not resume toward the old ledge when it is on again.
void MantleComponent::OnDisable() { StopMantle(); }

void MantleComponent::StopMantle() {
    // The routine ends with the component; the ground test is handed back.
    if (step_ == Step::Moving) EndMovement();
    // Overrides the Settling state that EndMovement has just set, so no settling time is left over
    // when the component is enabled again. A second call, such as OnDestroy after OnDisable, finds
    // Idle and leaves the movement controller alone.
    step_ = Step::Idle;
    _isMantling = false;
}

float MantleComponent::Radius() const {
    const engine::CharacterController* cc = characterController.get();
    return cc ? cc->radius() : 0.3f;
}

engine::Vector3 MantleComponent::Centre() const {
    const engine::CharacterController* cc = characterController.get();
    return cc ? cc->transform().TransformPoint(cc->center()) : transform().position();
}

void MantleComponent::RefreshCheckHeight() {
    const engine::CharacterController* cc = characterController.get();
    // Read from the capsule each time because its height can change; without a controller a height
    // of 2 is assumed, which gives 1.
    characterCheckHeight = (cc ? cc->height() : 2.0f) * 0.5f;
}

engine::Vector3 MantleComponent::GetMoveDirection() const {
    const MovementController* mc = movementController.get();
    return mc ? mc->motion : engine::Vector3{};
}

// ---------------------------------------------------------------- the automatic mantle

void MantleComponent::Update() {
    // A running climb is stepped before the owner, stance and frame tests below, so none of them
    // can leave it hanging halfway.
    if (_isMantling) {
        StepMantle();
        return;
    }
    MovementController* mc = movementController.get();
    const PlayerEntity* e = playerEntity.get();
    if (!mc || !mc->isOwner() || (e && e->isAI)) return;
    if (mc->isVaulting || mc->stanceState() != StanceState::Stand) return;
    // Probes run on even frames, so a ledge's waiting time is looked at every second frame and the
    // climb can begin a frame later than the timer alone would allow.
    if (engine::Time::frameCount() % 2 != 0) return;
    const engine::Vector3 m = GetMoveDirection();
    // The motion is this frame's displacement, speed times delta time with the fall included, not
    // a unit direction. Standing still or sliding off an edge ends the valid streak, and the ledge
    // has to earn its waiting time again.
    if (m.magnitude() < 0.01f || mc->isSliding) {
        isValidMantle = false;
        return;
    }
    RefreshCheckHeight();
    AttemptAutoMantle(m);
}

void MantleComponent::AttemptAutoMantle(engine::Vector3 moveDirection) {
    const engine::Vector3 from = Centre() + engine::Vector3{0, mantleStepHeight, 0};
    engine::RaycastHit hit;
    if (!engine::Physics::SphereCast(from, Radius(), NormalizedOrZero(moveDirection), hit, mantleRange, obstacleLayer,
                                     Q::Ignore)) {
        isValidMantle = false;
        return;
    }
    CheckObstacleTop(hit, moveDirection);
}

bool MantleComponent::TopProbe(const engine::RaycastHit& hit, engine::Vector3 moveDirection, float maxHeight,
                               engine::Vector3& top, bool& missed) const {
    const engine::Vector3 d = NormalizedOrZero(moveDirection);
    // Starts maxHeight above the hit and slightly beyond the ledge's face, then looks down to
    // mantleTopCheckOffset below the hit. With the automatic defaults and a hit at height 0.9, the
    // ray runs from 2.4 down 2.6 m to -0.2.
    const engine::Vector3 from = hit.point + d * forwardCheckOffset + engine::Vector3{0, maxHeight, 0};
    engine::RaycastHit topHit;
    missed = !engine::Physics::Raycast(from, engine::Vector3::down(), topHit, maxHeight + mantleTopCheckOffset,
                                       obstacleLayer, Q::Ignore);
    // A miss is reported apart from a ledge out of range, because CheckObstacleTop treats the two
    // differently.
    if (missed) return false;
    // Measured from the feet: the capsule's centre lowered by half its height.
    const float ledge = topHit.point.y - (Centre().y - characterCheckHeight);
    // A ledge exactly at the limit counts (within a tenth of a millimetre of rounding).
    constexpr float kHeightTolerance = 1e-4f;
    // Ground at foot level is no ledge, and the tolerance applies at both ends. With maxHeight 1.5
    // a top at 1.50005 passes and one at 1.5002 does not.
    if (ledge <= kHeightTolerance || ledge > maxHeight + kHeightTolerance) return false;
    top = topHit.point;
    return true;
}

void MantleComponent::CheckObstacleTop(const engine::RaycastHit& hit, engine::Vector3 moveDirection) {
    engine::Vector3 top;
    bool missed = false;
    if (!TopProbe(hit, moveDirection, autoMantleHeight, top, missed)) {
        if (missed) isValidMantle = false;
        return;
    }
    if (!CheckSpace(CalculateMantlePosition(top))) {
        isValidMantle = false;
        return;
    }
    const float now = engine::Time::time();
    // The first valid probe arms the timer and later ones wait for it. A ledge first seen at 10.00
    // s with a validMantleTime of 0.15 is climbed by the first valid probe after 10.15 s.
    if (!isValidMantle) {
        isValidMantle = true;
        validMantleTimer = now + validMantleTime;
    } else if (now > validMantleTimer) {
        // The surface point is passed, not the raised centre tested for room: StepMantle moves the
        // transform, which sits at the feet.
        MantleCoroutine(top);
    }
}

engine::Vector3 MantleComponent::CheckObstacleTopVector(const engine::RaycastHit& hit, engine::Vector3 moveDirection) {
    engine::Vector3 top;
    bool missed = false;
    if (!TopProbe(hit, moveDirection, manualMantleHeight, top, missed)) return {};
    return CheckSpace(CalculateMantlePosition(top)) ? top : engine::Vector3{};
}

engine::Vector3 MantleComponent::CalculateMantlePosition(engine::Vector3 surfacePoint) const {
    // Half the capsule's height above the surface is where the capsule's centre lies when the
    // operator stands there, the point CheckSpace expects.
    return surfacePoint + engine::Vector3{0, characterCheckHeight, 0};
}

bool MantleComponent::CheckSpace(engine::Vector3 target) const {
    // The offsets are fractions of the half height, not metres: with a height of 2 and both
    // offsets at 0.1, the two points lie 0.1 below and 0.1 above the target.
    const engine::Vector3 low = target - engine::Vector3{0, bottomSizeOffset * characterCheckHeight, 0};
    const engine::Vector3 high = target + engine::Vector3{0, topSizeOffset * characterCheckHeight, 0};
    return !engine::Physics::CheckCapsule(low, high, Radius(), obstructingLayer, Q::Ignore);
}

engine::Vector3 MantleComponent::RetrieveMantleEndPosition(engine::Vector3 direction) {
    if (_isMantling) return {};
    // With the default mantleStepHeight of 0.1 this is (0.1 - 0.5) * 1.5 = -0.6, so the vault's
    // cast starts 0.6 m below the capsule's centre, lower than the automatic one.
    const engine::Vector3 from = Centre() + engine::Vector3{0, (mantleStepHeight - 0.5f) * 1.5f, 0};
    engine::RaycastHit hit;
    if (!engine::Physics::SphereCast(from, Radius(), NormalizedOrZero(direction), hit, mantleRange, obstacleLayer,
                                     Q::Ignore))
        return {};
    return CheckObstacleTopVector(hit, direction);
}

// ---------------------------------------------------------------- the ground probe

bool MantleComponent::CheckSpace(engine::Vector3 /*targetPosition*/, float checkDistance, uint32_t mask,
                                 engine::RaycastHit& hit) {
    RefreshCheckHeight();
    // Raised above the feet so that the sphere begins clear of the floor: with an offset of 0.55
    // and a radius of 0.3 its underside starts 0.25 m up.
    const engine::Vector3 from = transform().position() + engine::Vector3{0, gravityBottomSizeOffset, 0};
    return engine::Physics::SphereCast(from, Radius(), engine::Vector3::down(), hit, characterCheckHeight * checkDistance,
                                       mask, Q::Ignore);
}

bool MantleComponent::SpaceTest(engine::Vector3 position, float size, uint32_t layerMask, engine::RaycastHit& hit) {
    return CheckSpace(position, size, layerMask, hit);
}

// ---------------------------------------------------------------- the mantle movement

void MantleComponent::MantleCoroutine(engine::Vector3 targetPosition) {
    MovementController* mc = movementController.get();
    // This call only stores the start, the target and the time; StepMantle does the moving from
    // the next Update on.
    _isMantling = true;
    _startPosition = transform().position();
    _duration = mantleDuration;
    _elapsed = 0;
    if (mc && !mc->vaultReference.empty()) platform::Audio().PlayOneShot(mc->vaultReference, engine::Vector3{});
    // Switches off the walking step and the ground test for the climb, since gravity and walking
    // would otherwise move the same capsule. EndMovement has to switch them on again on each way
    // out.
    if (mc) mc->SetCheckGround(false);
    targetPosition_ = targetPosition;
    _currentTarget = targetPosition;
    engine::Vector3 climb = targetPosition - _startPosition;
    // Keeps the level part of the climb. For a target straight above the start it is zero, and
    // StepMantle then removes nothing from the push.
    climb.y = 0;
    climbDirection_ = NormalizedOrZero(climb);
    step_ = Step::Moving;
}

void MantleComponent::StepMantle() {
    if (step_ == Step::Settling) {
        if (engine::Time::time() >= settleUntil_) {
            step_ = Step::Idle;
            _isMantling = false;
        }
        return;
    }
    if (step_ != Step::Moving) return;
    // Tested before the time advances, so the frame that passes _duration still moves with k at 1
    // and the movement ends one frame later.
    if (_elapsed >= _duration) {
        EndMovement();
        return;
    }
    _elapsed += engine::Time::deltaTime();
    // The operator's own push drags the target: the frame's motion across the climb, level
    // (gravity and the push toward the ledge are the climb itself, not a drift away from it).
    engine::Vector3 push = GetMoveDirection();
    push.y = 0;
    push = push - climbDirection_ * engine::Vector3::Dot(push, climbDirection_);
    // The push adds up over the frames. At 0.2 m sideways per frame the target is 0.2, 0.4, then
    // 0.6 m off, and the third frame cancels a climb with the default limit of 0.5.
    _currentTarget = _currentTarget + push;
    if ((_currentTarget - targetPosition_).magnitude() > distanceBeforeCancel) {
        EndMovement();
        return;
    }
    const float k = engine::Mathf::Clamp01(_elapsed / _duration);
    const engine::Vector3 goal = engine::Vector3::Lerp(_startPosition, _currentTarget, k);
    if (engine::CharacterController* cc = characterController.get()) cc->Move(goal - transform().position());
    // The next step starts from where the capsule really got to, since Move may be stopped short
    // by an obstacle. As k grows as well, steps of 0.1 s in a 0.3 s climb leave 2/3, then 2/9,
    // then none of the way.
    _startPosition = transform().position();
}

void MantleComponent::EndMovement() {
    if (MovementController* mc = movementController.get()) {
        mc->SetCheckGround(true);
        // The climb ends at rest on the ledge: the walk speed from before it does not carry on
        // as a slide across the top.
        mc->currentMovementSpeed = 0;
        mc->smoothedDirection = engine::Vector3{};
    }
    // _isMantling stays true for another half second, so no new ledge is probed and isMantling()
    // still answers yes while walking is already back on.
    step_ = Step::Settling;
    settleUntil_ = engine::Time::time() + 0.5f;
}

// ---------------------------------------------------------------- step-height volumes

void SimpleStepHeightTrigger::Awake() {
    if (engine::Collider* c = GetComponent<engine::Collider>()) c->SetIsTrigger(true);
}

void SimpleStepHeightTrigger::OnTriggerStay(engine::Collider* other) {
    if (!other || other->gameObject().layer() != kOperatorLayer) return;
    engine::CharacterController* cc = other->GetComponent<engine::CharacterController>();
    if (!cc) return;
    // Set again on each stay callback, so a standing step height put back by a controller reset
    // inside the volume is replaced once more.
    cc->SetStepOffset(stayStepHeight);
    cc->SetSlopeLimit(stayAngleSlope);
}

void SimpleStepHeightTrigger::OnTriggerExit(engine::Collider* other) {
    if (!other || other->gameObject().layer() != kOperatorLayer) return;
    engine::CharacterController* cc = other->GetComponent<engine::CharacterController>();
    if (!cc) return;
    const MovementController* mc = other->GetComponent<MovementController>();
    // The movement controller may sit on a parent of the collider. If none is found the step
    // height stays as it is, while the slope limit is still set.
    if (!mc) mc = other->GetComponentInParent<MovementController>();
    if (mc) cc->SetStepOffset(mc->standStepHeight);
    cc->SetSlopeLimit(exitAngleSlope);
}

}  // namespace quelmark::player

using QmMantleComponent = quelmark::player::MantleComponent;
// Registers the settings and links by name. Run state such as _isMantling, validMantleTimer and
// characterCheckHeight is left out.
QM_REFLECT(QmMantleComponent) {
    using T = QmMantleComponent;
    engine::reflect::Type<T>("MantleComponent")
        .Base<engine::Component>()
        .Field("characterController", &T::characterController)
        .Field("playerEntity", &T::playerEntity)
        .Field("movementController", &T::movementController)
        .Field("distanceBeforeCancel", &T::distanceBeforeCancel)
        .Field("mantleStepHeight", &T::mantleStepHeight)
        .Field("autoMantleHeight", &T::autoMantleHeight)
        .Field("manualMantleHeight", &T::manualMantleHeight)
        .Field("mantleRange", &T::mantleRange)
        .Field("forwardCheckOffset", &T::forwardCheckOffset)
        .Field("mantleTopCheckOffset", &T::mantleTopCheckOffset)
        .Field("mantleDuration", &T::mantleDuration)
        .Field("obstacleLayer", &T::obstacleLayer)
        .Field("obstructingLayer", &T::obstructingLayer)
        .Field("topSizeOffset", &T::topSizeOffset)
        .Field("bottomSizeOffset", &T::bottomSizeOffset)
        .Field("gravityBottomSizeOffset", &T::gravityBottomSizeOffset)
        .Field("validMantleTime", &T::validMantleTime);
}

using QmSimpleStepHeightTrigger = quelmark::player::SimpleStepHeightTrigger;
QM_REFLECT(QmSimpleStepHeightTrigger) {
    using T = QmSimpleStepHeightTrigger;
    engine::reflect::Type<T>("SimpleStepHeightTrigger")
        .Base<engine::Component>()
        .Field("stayStepHeight", &T::stayStepHeight)
        .Field("stayAngleSlope", &T::stayAngleSlope)
        .Field("exitAngleSlope", &T::exitAngleSlope);
}

QM_REFLECT_DECLARE(QmVaultComponent);

namespace quelmark::player {
void RegisterTraversalTypes() {
    QmReflect_QmMantleComponent();
    QmReflect_QmSimpleStepHeightTrigger();
    QmReflect_QmVaultComponent();
    RegisterWorldComponentTypes();
}
}  // namespace quelmark::player
