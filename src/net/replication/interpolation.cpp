/*
 * Records an owner's movement and replays received movement on the other copies. The recording
 * routine fills playerInterpolationData until ConfirmPositionAndSendQueue sends and empties it.
 * The stepping routine takes snapshots from the front of clientMovePositions and turns them into
 * newPos and newVelocity, while InterpolateToPosition, supplied by a derived class, does the
 * moving. ObjectInstantiated resets this state before a routine starts, and DisposeObject stops
 * the routines and empties the queues.
 */
#include "net/replication/interpolation.hpp"

#include "engine/log.hpp"
#include "engine/services.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "engine/reflect.hpp"
#include "net/wire/record_type.hpp"
#include "net/wire/fields.hpp"

namespace quelmark {

IPositionQueueSender* PositionQueueSender() { return engine::GetService<IPositionQueueSender>(); }

// ---------------------------------------------------------------- records

QM_WIRE_FIELDS(InterpolationData)

QM_WIRE_FIELDS(InterpolationRequest)

void InterpolationResponse::WriteQueue(MessageWriter& w) const {
    // For a response built from a queue this is the borrowed queue itself, which must therefore
    // outlive the write.
    const auto& q = data();
    w.Write(static_cast<int32_t>(q.size()));
    for (const auto& d : q) d.Serialize(w);
}

void InterpolationResponse::ReadQueue(MessageReader& r) {
    const int32_t n = r.ReadCount(InterpolationData::kWireSize);
    // Dropping the borrowed pointer makes data() return own_; otherwise it would go on showing the
    // old queue after a read.
    queue_ = nullptr;
    own_.clear();
    for (int32_t i = 0; i < n; ++i) {
        InterpolationData d;
        d.Deserialize(r);
        own_.push_back(d);
    }
}

QM_WIRE_FIELDS(InterpolationResponse)

// ---------------------------------------------------------------- base component

INetworkStreamView* NetworkedInterpolation::view() const {
    // The interface pointer cannot tell whether its object still exists, so a component reference
    // is kept beside it and both are tested. A view that is not a Component cannot be tracked this
    // way and counts as none.
    if (!cachedView_ || !cachedViewLife_) {
        cachedView_ = FindStreamView(gameObject());
        cachedViewLife_ = dynamic_cast<engine::Component*>(cachedView_);
        if (!cachedViewLife_) cachedView_ = nullptr;
    }
    return cachedView_;
}

bool NetworkedInterpolation::isMine() const {
    auto* v = view();
    return v && v->isMine();
}

void NetworkedInterpolation::SetCurrentState(ModifyTransformState state) {
    if (state == currentState_) return;
    const ModifyTransformState old = currentState_;
    currentState_ = state;
    auto* v = view();
    // The new state is already stored here, so an owner or a bot's runner keeps it without an
    // event. An object without a view does raise the event.
    if (v && (v->isMine() || (v->isBotView() && v->isLocalClientMaintaining()))) return;
    transformStateChanged.Invoke(old, state);
}

void NetworkedInterpolation::ObjectInstantiated(const NetworkHashtable& /*instantiationData*/) {
    // With the target at the present position, a new copy has no distance to cover until a
    // snapshot arrives.
    newPos = transform().position();
    clientMovePositions.clear();
    playerInterpolationData.clear();
    currentInterpolationTick = 0;
    StopQueueAndStepRoutines();
    // Starts the send interval at spawn, so a queue request within the first sendRate() is
    // ignored.
    lastTimeInterpolationReceived = engine::Time::time();
    auto* v = view();
    if (v && v->isBotView()) return;  // the bot synchroniser picks the routine
    if (v && v->isMine())
        StartRecording();
    else
        StartStepping();
}

void NetworkedInterpolation::DisposeObject() {
    currentInterpolationTick = 0;
    // Needed separately, because StopQueueAndStepRoutines leaves the speed routine running.
    StopLerpCoroutine();
    StopQueueAndStepRoutines();
    currentVelocityModifier_ = 0;
    clientMovePositions.clear();
    playerInterpolationData.clear();
}

void NetworkedInterpolation::StartRecording() {
    if (!gameObject().activeInHierarchy()) return;
    // Overwrites the handle, and a routine still running under the old one could no longer be
    // stopped; hence StopQueueAndStepRoutines comes before a start.
    handlePositionQueueCoroutine = StartRoutine(HandlePositionQueues());
}

void NetworkedInterpolation::StartStepping() {
    if (!gameObject().activeInHierarchy()) return;
    handleInterpolationCoroutine = StartRoutine(HandleControllerInterpolation());
}

void NetworkedInterpolation::StopQueueAndStepRoutines() {
    StopRoutine(handlePositionQueueCoroutine);
    handlePositionQueueCoroutine = {};
    StopRoutine(handleInterpolationCoroutine);
    handleInterpolationCoroutine = {};
}

void NetworkedInterpolation::StopLerpCoroutine() {
    StopRoutine(cachedSyncPositionRoutine);
    cachedSyncPositionRoutine = {};
}

void NetworkedInterpolation::RecordSnapshot(ModifyTransformState state) {
    // Incremented before use, so the first snapshot after a spawn has tick 1.
    ++currentInterpolationTick;
    playerInterpolationData.emplace_back(transform().position(), velocity(), state, currentInterpolationTick);
}

engine::Routine NetworkedInterpolation::HandlePositionQueues() {
    engine::Vector3 lastRecorded;
    bool standstillRecorded = false;
    while (true) {
        const engine::Vector3 pos = transform().position();
        // The limit is a squared distance: moves below 0.00001 count as standing still.
        // lastRecorded stays put meanwhile, so slow creeping adds up until it is recorded. At
        // speed zero one standstill snapshot is stored, which tells the copies to stop, and the
        // flag keeps it from repeating every frame.
        if ((pos - lastRecorded).sqrMagnitude() < 1e-10f) {
            if (!standstillRecorded && velocity() == 0.0f) {
                RecordSnapshot(currentState_);
                standstillRecorded = true;
            }
        } else {
            RecordSnapshot(currentState_);
            lastRecorded = pos;
            standstillRecorded = false;
        }
        // This routine adds at most one snapshot per frame, so removing one is enough. With the
        // default of 20, the 21st pushes out the oldest, whose position is kept for the drift
        // correction.
        if (playerInterpolationData.size() > maxPlayerPassPositions) {
            lastPositionHighPing = playerInterpolationData.front().position;
            playerInterpolationData.pop_front();
        }
        co_await engine::NextFrame{};
    }
}

void NetworkedInterpolation::ConfirmPositionAndSendQueue(engine::Vector3 position, float /*velocity*/) {
    if (!gameObject().activeInHierarchy()) return;
    auto* v = view();
    if (!v) {
        engine::Debug::LogWarningf("Position queue requested for {} which has no network view", gameObject().GetName());
        return;
    }
    const float now = engine::Time::time();
    // A request that comes too early leaves the queue untouched, so its snapshots go out with the
    // next accepted one.
    if (now - lastTimeInterpolationReceived < v->sendRate()) return;
    lastTimeInterpolationReceived = now;

    const engine::Vector3 here = transform().position();
    // Distance alone does not move the owner; the queue must be full as well. With the defaults, 4
    // units of drift and 12 snapshots change nothing, while with 20 the object returns to the last
    // dropped position, or to the oldest queued one if that is still zero.
    if (engine::Vector3::Distance(here, position) > maxDistanceBetweenClientAndServerPosition &&
        playerInterpolationData.size() >= maxPlayerPassPositions) {
        if (lastPositionHighPing.sqrMagnitude() >= 1e-10f)
            transform().SetPosition(lastPositionHighPing);
        else
            transform().SetPosition(playerInterpolationData.front().position);
    }
    if (auto* sender = PositionQueueSender()) {
        InterpolationResponse response(playerInterpolationData, v->currentPlayerID(), v->currentObjectID());
        sender->SendPositionQueue(response, v->currentPlayerIDHash());
    }
    // Must come after the send, because the response refers to this very queue. Without a sender
    // the snapshots are discarded too.
    playerInterpolationData.clear();
}

void NetworkedInterpolation::HandleVelocityAdjustment() {
    currentVelocityModifier_ =
        velocityAdjustmentCurveClientPositions.Evaluate(static_cast<float>(clientMovePositions.size()));
}

void NetworkedInterpolation::StartLerpCoroutine() {
    StopLerpCoroutine();
    if (!gameObject().activeInHierarchy()) return;
    cachedSyncPositionRoutine = StartRoutine(SyncPositionRoutine(newPos));
}

engine::Routine NetworkedInterpolation::SyncPositionRoutine(engine::Vector3 target) {
    // Measured once, so the routine does not end by getting closer. It ends when the speed exceeds
    // 0.51, just above the 0.5 it sets itself, or at once if the target was within 0.2.
    const float m = engine::Vector3::Distance(target, transform().position());
    while (true) {
        if (m <= 0.2f || velocity() > 0.51f) co_return;
        SetVelocity(0.5f);
        co_await engine::NextFrame{};
    }
}

engine::Routine NetworkedInterpolation::HandleControllerInterpolation() {
    co_await engine::NextFrame{};
    while (true) {
        InterpolateToPosition();
        // After a resume the backlog is skipped and the copy jumps to the newest snapshot. The
        // flag stays set while the queue is empty, so the jump then happens when the next snapshot
        // arrives. The snapshot is copied because clear() would invalidate a reference.
        if (wasPaused_ && !clientMovePositions.empty()) {
            const InterpolationData newest = clientMovePositions.back();
            newPos = newest.position;
            transform().SetPosition(newest.position);
            newVelocity = newest.velocity;
            clientMovePositions.clear();
            wasPaused_ = false;
            co_await engine::NextFrame{};
            continue;
        }
        HandleVelocityAdjustment();
        // With the default limits of 1 and 5, a copy 0.4 away takes the next snapshot, one 3 away
        // keeps heading for its present target, and one 6 away takes none and has its speed
        // routine restarted.
        const float d = engine::Vector3::Distance(transform().position(), newPos);
        if (d >= maxDistanceToLerp) {
            StartLerpCoroutine();
        } else if (!clientMovePositions.empty() && d < minDistanceToLerp) {
            const InterpolationData next = clientMovePositions.front();
            clientMovePositions.pop_front();
            newPos = next.position;
            newVelocity = next.velocity;
        }
        // The modifier is added to the target speed, and the clamp prevents overshooting in a long
        // frame. From speed 2 with newVelocity 4, modifier 1, lerp speed 1 and a frame of 0.1 s,
        // the result is 2 + (5 - 2) * 0.1 = 2.3.
        if (velocity() != newVelocity)
            SetVelocity(engine::Mathf::Lerp(velocity(), newVelocity + currentVelocityModifier_,
                                            engine::Mathf::Clamp01(velocityLerpSpeed * engine::Time::unscaledDeltaTime())));
        // Catches a copy that has almost stopped short of its target. Here d still refers to the
        // target held before this frame's snapshot was taken.
        if (velocity() < 0.1f && d >= minDistanceToLerp) StartLerpCoroutine();
        co_await engine::NextFrame{};
    }
}

void NetworkedInterpolation::OnApplicationPause(bool paused) {
    // Only the resume is noted; HandleControllerInterpolation acts on it and clears the flag.
    if (!paused) wasPaused_ = true;
}

bool AnswerQueueRequest(NetworkedInterpolation* target, const InterpolationRequest& request) {
    if (!target) return false;
    target->ConfirmPositionAndSendQueue(request.lastFramePosition, request.lastFrameVelocity);
    // True means only that a component was found; the request may still have been dropped, for
    // example for coming too early.
    return true;
}

// The records of this file, each described once: its wire name and, when it travels as a
// networked value or by class name, its catalogue names (net/wire/record_type.hpp).
constexpr RecordDescription kInterpolationRecords[] = {
    DescribeRecord<InterpolationData>("InterpolationData"),
    DescribeRecord<InterpolationRequest>("InterpolationRequest"),
    DescribeRecord<InterpolationResponse>("InterpolationResponse"),
};

void RegisterInterpolationRecordClasses() { DeriveRecords(kInterpolationRecords); }

}  // namespace quelmark

QM_REFLECT(QmInterpolationNames) { quelmark::ReflectRecords(quelmark::kInterpolationRecords); }
