#pragma once
// Interpolation of networked objects: on the owner, a snapshot of position, speed and movement
// state is recorded every frame in which the object moves and handed to the game server when
// it asks (RequestPlayerQueue, answered with SendPositionQueue); an owner that has drifted too
// far from the server's position is put back. Every other copy steps toward the received
// snapshots at the recorded speed, corrected by the number of snapshots waiting.

#include <cstdint>
#include <deque>
#include <string>

#include "core/event_manager.hpp"
#include "engine/curve.hpp"
#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "engine/routine.hpp"
#include "net/protocol/stream_contract.hpp"
#include "net/replication/replication_records.hpp"
#include "net/wire/records.hpp"

namespace quelmark {

// One snapshot, 21 bytes: position (Vector3Short), velocity float32, state uint8, tick uint32.
class InterpolationData : public ISerializable {
public:
    engine::Vector3 position;
    ModifyTransformState state = ModifyTransformState::None;
    float velocity = 0;
    uint32_t currentInterpolationTick = 0;

    InterpolationData() = default;
    InterpolationData(engine::Vector3 p, float v, ModifyTransformState s, uint32_t tick)
        : position(p), state(s), velocity(v), currentInterpolationTick(tick) {}

    static constexpr size_t kWireSize = 21;
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s("position", position);  // as a Vector3Short: three float32
        s("velocity", velocity);
        s.Enum("state", state, kU8, ModifyTransformState::None, ModifyTransformState::GrappleBreach);
        s("currentInterpolationTick", currentInterpolationTick);
    }
};

// The game server's request for an object's recorded snapshots, with the position and speed
// it holds for the object: the object-message base (playerID, gameobjectID as 16 bytes), then
// lastFramePosition, lastFrameVelocity float32, lastFrame uint64.
class InterpolationRequest : public NetworkBaseClass {
public:
    engine::Vector3 lastFramePosition;
    float lastFrameVelocity = 0;
    uint64_t lastFrame = 0;

    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        NetworkBaseClass::Fields(s);
        s("lastFramePosition", lastFramePosition);
        s("lastFrameVelocity", lastFrameVelocity);
        s("lastFrame", lastFrame);
    }
};

// The owner's answer: the object-message base (playerID, gameobjectID as 16 bytes), int32
// count, the snapshots oldest first. Made from a queue, it refers to that queue itself (no
// copy); read, it holds its own.
class InterpolationResponse : public NetworkBaseClass {
public:
    InterpolationResponse() = default;
    InterpolationResponse(const std::deque<InterpolationData>& queue, std::string player, Guid id)
        : NetworkBaseClass(std::move(player), id), queue_(&queue) {}

    const std::deque<InterpolationData>& data() const { return queue_ ? *queue_ : own_; }

    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    void WriteQueue(MessageWriter& w) const;
    void ReadQueue(MessageReader& r);
    template <class S>
    void Fields(S& s) {
        NetworkBaseClass::Fields(s);
        s.Custom(
            "queue", [&](MessageWriter& w) { WriteQueue(w); }, [&](MessageReader& r) { ReadQueue(r); });
    }

private:
    const std::deque<InterpolationData>* queue_ = nullptr;
    std::deque<InterpolationData> own_;
};

// Per-object event with the old and the new movement state.
class TransformStateChangedEvent
    : public EventManager<TransformStateChangedEvent, ModifyTransformState, ModifyTransformState> {
public:
    TransformStateChangedEvent() = default;
};

class NetworkedInterpolation : public engine::Component, public IDisposableComponent, public ISynchronizeView {
public:
    // Remote copy: received snapshots not yet reached, oldest first.
    std::deque<InterpolationData> clientMovePositions;
    // Owner: recorded snapshots not yet sent, oldest first.
    std::deque<InterpolationData> playerInterpolationData;
    uint16_t maxPlayerPassPositions = 20;
    float minDistanceToLerp = 1;
    float maxDistanceToLerp = 5;
    float maxDistanceBetweenClientAndServerPosition = 3;
    // Speed correction by the number of waiting snapshots (authored; required on copies).
    engine::AnimationCurve velocityAdjustmentCurveClientPositions;
    TransformStateChangedEvent transformStateChanged;
    // Last snapshot position dropped from the owner's full queue; zero when none was dropped.
    engine::Vector3 lastPositionHighPing;
    float newVelocity = 0;
    engine::Vector3 newPos;
    float velocityLerpSpeed = 1;
    float lastTimeInterpolationReceived = 0;
    uint32_t currentInterpolationTick = 0;

    ModifyTransformState currentState() const { return currentState_; }
    // Raises transformStateChanged on copies that this client neither owns nor runs.
    void SetCurrentState(ModifyTransformState state);
    virtual float velocity() const { return velocity_; }
    virtual void SetVelocity(float v) { velocity_ = v; }
    float currentVelocityModifier() const { return currentVelocityModifier_; }
    void SetCurrentVelocityModifier(float v) { currentVelocityModifier_ = v; }
    bool wasPaused() const { return wasPaused_; }
    void SetWasPaused(bool v) { wasPaused_ = v; }
    // The object's view (nullptr without one).
    INetworkStreamView* view() const;
    // The local client owns the object.
    bool isMine() const;

    // Spawn: empties the queues and starts recording (owner) or stepping (copy); for a bot the
    // bot synchroniser chooses.
    void ObjectInstantiated(const NetworkHashtable& instantiationData) override;
    // Despawn: stops every routine and empties the queues.
    void DisposeObject() override;

    // The game server's queue request (RequestPlayerQueue) for this object, with the position
    // it holds; velocity is not used.
    void ConfirmPositionAndSendQueue(engine::Vector3 position, float velocity);

    // currentVelocityModifier = the curve at the number of waiting snapshots.
    void HandleVelocityAdjustment();
    // (Re)starts the routine that keeps a stalled copy moving at 0.5 m/s.
    void StartLerpCoroutine();

    // One movement step; whether it moved.
    virtual bool InterpolateToPosition() = 0;

    void OnApplicationPause(bool paused) override;

    bool recording() const { return handlePositionQueueCoroutine.running(); }
    bool stepping() const { return handleInterpolationCoroutine.running(); }

protected:
    // The remote stepping routine (once per frame).
    virtual engine::Routine HandleControllerInterpolation();
    // The owner's recording routine (once per frame).
    virtual engine::Routine HandlePositionQueues();
    void StartRecording();
    void StartStepping();
    void StopQueueAndStepRoutines();
    void StopLerpCoroutine();
    // Appends a snapshot of now with the next tick.
    void RecordSnapshot(ModifyTransformState state);

    engine::RoutineHandle handlePositionQueueCoroutine;
    engine::RoutineHandle handleInterpolationCoroutine;
    engine::RoutineHandle cachedSyncPositionRoutine;

private:
    engine::Routine SyncPositionRoutine(engine::Vector3 target);

    float currentVelocityModifier_ = 1;
    ModifyTransformState currentState_ = ModifyTransformState::None;
    float velocity_ = 0;
    bool wasPaused_ = false;
    mutable INetworkStreamView* cachedView_ = nullptr;
    mutable engine::Ref<engine::Component> cachedViewLife_;
};

// Hands a received queue request to the object's interpolation component; false (dropped)
// when there is none.
bool AnswerQueueRequest(NetworkedInterpolation* target, const InterpolationRequest& request);

}  // namespace quelmark
