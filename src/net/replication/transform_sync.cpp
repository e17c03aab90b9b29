/*
 * Moves copies of networked objects toward placements read from stream sections, in three
 * variants: easing each frame, following at a streamed speed, and walking through queued snapshots
 * on physics steps. Reading a section mostly just stores targets, and a routine or
 * InterpolateToPosition later moves the transform toward them; the character variant queues
 * snapshots and jumps when too many wait. ObjectInstantiated has to come first, because it seeds
 * the targets from the current placement. Phase listeners added there are removed in OnDestroy,
 * not in DisposeObject. The blocks at the end register the authored fields for reflection.
 */
#include "net/replication/transform_sync.hpp"

#include "engine/event.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"

namespace quelmark {

// ---------------------------------------------------------------- TransformNetwork

void TransformNetwork::ObjectInstantiated(const NetworkHashtable& /*instantiationData*/) {
    // Starting the targets at the current placement keeps a copy still until its first section
    // arrives; otherwise it would ease toward whatever the targets held before.
    newPos = transform().position();
    newRot = transform().eulerAngles();
    auto* v = view();
    // An object without a view counts as a copy.
    const bool copy = !(v && v->isMine());
    // The flag keeps a repeated instantiation from adding the listener twice, since OnDestroy
    // removes it once.
    if (copy && resetPositionInGamePhase && !listenerAdded_) {
        GamePhaseStarted::AddGlobalListener(
            engine::Delegate<NetworkHashtable>::Bind<&TransformNetwork::ResetPositionInGamePhase>(this));
        listenerAdded_ = true;
    }
    // A routine left from an earlier instantiation is stopped first: two running together would
    // each take a step per frame and double the speed.
    StopRoutine(cachedSyncRoutine);
    cachedSyncRoutine = {};
    if (copy && gameObject().activeInHierarchy()) cachedSyncRoutine = StartRoutine(SyncRoutine());
}

void TransformNetwork::DisposeObject() {
    StopRoutine(cachedSyncRoutine);
    cachedSyncRoutine = {};
    gameObject().SetActive(false);
}

engine::Routine TransformNetwork::SyncRoutine() {
    while (true) {
        // After a resume the copy jumps once to the latest target instead of easing across all it
        // missed.
        if (wasPaused_) {
            transform().SetPositionAndRotation(newPos, engine::Quaternion::Euler(newRot));
            wasPaused_ = false;
        } else {
            // One number serves as a distance and as a fraction: with lerpTime 4 and a frame of
            // 0.02 s it is 0.08, so the copy moves at most 0.08 m and turns 8 % of the remaining
            // way.
            const float step = lerpTime * engine::Time::deltaTime();
            transform().SetPosition(engine::Vector3::MoveTowards(transform().position(), newPos, step));
            transform().SetRotation(
                engine::Quaternion::LerpUnclamped(transform().rotation(), engine::Quaternion::Euler(newRot), step));
        }
        co_await engine::NextFrame{};
    }
}

void TransformNetwork::WriteToStream(MessageWriter& writer) {
    // Position first, then euler angles: ReadFromStream takes two bare vectors in this order and
    // could not notice a swap.
    WriteVector3(writer, transform().position());
    WriteVector3(writer, transform().eulerAngles());
}

void TransformNetwork::ReadFromStream(MessageReader& reader) {
    newPos = ReadVector3(reader);
    newRot = ReadVector3(reader);
}

void TransformNetwork::ResetPositionInGamePhase(const NetworkHashtable& /*stateData*/) {
    transform().SetPositionAndRotation(newPos, engine::Quaternion::Euler(newRot));
}

void TransformNetwork::OnApplicationPause(bool paused) {
    // Only the resume sets the flag; SyncRoutine clears it after its jump.
    if (!paused) wasPaused_ = true;
}

void TransformNetwork::OnDestroy() {
    if (listenerAdded_)
        GamePhaseStarted::RemoveGlobalListener(
            engine::Delegate<NetworkHashtable>::Bind<&TransformNetwork::ResetPositionInGamePhase>(this));
    listenerAdded_ = false;
}

// ---------------------------------------------------------------- RigidbodyNetwork

void RigidbodyNetwork::ObjectInstantiated(const NetworkHashtable& instantiationData) {
    NetworkedInterpolation::ObjectInstantiated(instantiationData);
    newRot_ = transform().eulerAngles();
    // A copy's body is kinematic so that physics does not pull it away from the streamed
    // placement; the owner's body stays simulated.
    if (auto* body = rb()) body->SetIsKinematic(!isMine());
}

void RigidbodyNetwork::WriteToStream(MessageWriter& writer) {
    WriteVector3(writer, transform().eulerAngles());
    if (auto* body = rb()) SetVelocity(body->velocity().magnitude());
}

void RigidbodyNetwork::ReadFromStream(MessageReader& reader) {
    // Three vectors are read where WriteToStream writes one, so the two are not mirror images and
    // cannot be changed as if they were.
    newPos = ReadVector3(reader);
    newRot_ = ReadVector3(reader);
    // Only the length is kept, as the direction follows from newPos: a velocity of (3, 0, 4) gives
    // a speed of 5.
    SetVelocity(ReadVector3(reader).magnitude());
    cachedFixedPos_ = newPos;
}

bool RigidbodyNetwork::InterpolateToPosition() {
    const float dt = engine::Time::deltaTime();
    // At speed 5 and a frame of 0.02 s the copy moves at most 0.1 m and stops at newPos. While
    // lerpRotation is 0 the rotation does not change.
    transform().SetPosition(engine::Vector3::MoveTowards(transform().position(), newPos, velocity() * dt));
    transform().SetRotation(
        engine::Quaternion::Lerp(transform().rotation(), engine::Quaternion::Euler(newRot_), lerpRotation * dt));
    return true;
}

// ---------------------------------------------------------------- CharacterControllerNetwork

engine::CharacterController* CharacterControllerNetwork::characterController() const {
    return GetComponent<engine::CharacterController>();
}

float CharacterControllerNetwork::height() const {
    if (auto* c = characterController()) return c->height();
    return height_;
}

void CharacterControllerNetwork::SetHeight(float h) {
    // The value is kept even with a controller present, so height() still has an answer if there
    // is none later.
    height_ = h;
    if (auto* c = characterController()) c->SetHeight(h);
}

bool CharacterControllerNetwork::StateSpeed(float& out) const {
    // The None state has no speed of its own, even if the map holds an entry for it. On false, out
    // is left untouched.
    if (currentState() == ModifyTransformState::None) return false;
    auto it = lerpTimeInState.find(currentState());
    if (it == lerpTimeInState.end()) return false;
    out = it->second.lerpTime;
    return true;
}

float CharacterControllerNetwork::velocity() const {
    // Left unset until StateSpeed returns true, so it may be read only in that case.
    float s;
    if (StateSpeed(s)) return s;
    if (!isMine()) return receivedVelocity_;
    auto* c = characterController();
    return c ? c->velocity().magnitude() : 0.0f;
}

float CharacterControllerNetwork::steppingPing() const {
    auto* v = view();
    const float ping = v ? v->currentPlayerPing() : -1.0f;
    return engine::Mathf::Clamp(ping, 30.0f, 150.0f);
}

void CharacterControllerNetwork::UpdateTransformState(ModifyTransformState state) {
    if (!isMine()) return;
    SetCurrentState(state);
    RecordSnapshot(state);
}

void CharacterControllerNetwork::ModifyRotation() {
    // At lerpRotation 4, a step of 0.02 s turns 8 % of the way; one of 0.5 s would give 2 and is
    // clamped to 1, which lands exactly on the target.
    const float t = engine::Mathf::Clamp01(lerpRotation * engine::Time::deltaTime());
    transform().SetRotation(engine::Quaternion::Lerp(transform().rotation(), engine::Quaternion::Euler(newRot_), t));
}

void CharacterControllerNetwork::ResetPositionInGamePhase(const NetworkHashtable& /*stateData*/) {
    // The queued snapshots stay, so the walk goes on from this placement.
    transform().SetPositionAndRotation(newPos, engine::Quaternion::Euler(newRot_));
}

void CharacterControllerNetwork::ObjectInstantiated(const NetworkHashtable& instantiationData) {
    // Rotation target and allowNextPos are set before the base call, so anything it starts finds
    // them ready.
    newRot_ = transform().eulerAngles();
    allowNextPos = true;
    NetworkedInterpolation::ObjectInstantiated(instantiationData);
    if (!isMine() && resetPositionInGamePhase && !resetPositionListenerAdded) {
        GamePhaseStarted::AddGlobalListener(
            engine::Delegate<NetworkHashtable>::Bind<&CharacterControllerNetwork::ResetPositionInGamePhase>(this));
        resetPositionListenerAdded = true;
    }
}

void CharacterControllerNetwork::DisposeObject() {
    NetworkedInterpolation::DisposeObject();
    // Without a state StateSpeed finds nothing, so a reused object does not keep the speed of its
    // last state.
    SetCurrentState(ModifyTransformState::None);
}

void CharacterControllerNetwork::OnDestroy() {
    if (resetPositionListenerAdded)
        GamePhaseStarted::RemoveGlobalListener(
            engine::Delegate<NetworkHashtable>::Bind<&CharacterControllerNetwork::ResetPositionInGamePhase>(this));
    resetPositionListenerAdded = false;
}

void CharacterControllerNetwork::WriteToStream(MessageWriter& writer) {
    WriteVector3(writer, transform().eulerAngles());
    writer.Write(height());
}

void CharacterControllerNetwork::ReadFromStream(MessageReader& reader) {
    const int32_t n = reader.ReadCount(InterpolationData::kWireSize);
    interpolationDatas.resize(static_cast<size_t>(n));
    for (auto& d : interpolationDatas) d.Deserialize(reader);
    const engine::Vector3 euler = ReadVector3(reader);
    const float h = reader.ReadSingle();

    // The reference is the last waiting snapshot, or the copy's position when none waits. It stays
    // fixed for the whole section.
    const engine::Vector3 r = clientMovePositions.empty() ? transform().position() : clientMovePositions.back().position;
    for (const auto& s : interpolationDatas) {
        // Snapshots that lead back are dropped. With the copy at x = 0 and the last queued at x =
        // 2, one at x = 3 gives a dot product of 1 and is queued, one at x = 1 gives -1 and is
        // skipped. With an empty queue b has no length, so nothing is dropped.
        const engine::Vector3 a = (s.position - r).normalized();
        const engine::Vector3 b = (r - transform().position()).normalized();
        if (engine::Vector3::Dot(a, b) < 0) continue;
        clientMovePositions.push_back(s);
        // A copy this far behind gives up walking and jumps to the newest snapshot; later ones of
        // the same section start a new queue.
        if (clientMovePositions.size() > maxPlayerPassPositions) {
            StopLerpCoroutine();
            newPos = clientMovePositions.back().position;
            transform().SetPosition(newPos);
            clientMovePositions.clear();
        }
    }
    SetHeight(h);
    newRot_ = euler;
}

bool CharacterControllerNetwork::InterpolateToPosition() {
    if (clientMovePositions.empty()) return false;
    // The next snapshot is due when the target is nearly reached, or when the speed is close to
    // zero: a standing copy would never arrive, and the queue would stall.
    if (engine::Vector3::Distance(transform().position(), newPos) < nextPosThresh || velocity() <= 0.01f)
        allowNextPos = true;
    if (allowNextPos) {
        const InterpolationData next = clientMovePositions.front();
        clientMovePositions.pop_front();
        newPos = next.position;
        // The speed moves halfway to the snapshot's: from 4 toward 6 with a modifier of 0 it
        // becomes 5. While a state setting applies, velocity() keeps answering with that setting
        // and the blend is only stored.
        const float v = velocity();
        SetVelocity(v + (next.velocity + currentVelocityModifier() - v) * 0.5f);
        allowNextPos = false;
    }
    transform().SetPosition(
        engine::Vector3::MoveTowards(transform().position(), newPos, velocity() * engine::Time::fixedDeltaTime()));
    return true;
}

engine::Routine CharacterControllerNetwork::HandleControllerInterpolation() {
    co_await engine::WaitFixedStep{};
    while (true) {
        ModifyRotation();
        for (int i = 0; i < kStepsPerPhysicsStep; ++i)
            if (!InterpolateToPosition()) break;
        const float dt = engine::Time::fixedDeltaTime();
        // InterpolateToPosition does nothing on an empty queue, so the rest of the way to the last
        // target is walked here.
        if (clientMovePositions.empty() && velocity() > 0.01f)
            transform().SetPosition(engine::Vector3::MoveTowards(transform().position(), newPos, velocity() * dt));
        // The flag stays set until a snapshot is waiting; then the backlog is discarded in favour
        // of the newest.
        if (wasPaused() && !clientMovePositions.empty()) {
            const InterpolationData newest = clientMovePositions.back();
            newPos = newest.position;
            transform().SetPosition(newest.position);
            SetVelocity(newest.velocity);
            clientMovePositions.clear();
            SetWasPaused(false);
        } else {
            HandleVelocityAdjustment();
            // A gap this large is closed by a jump, not by walking.
            if (engine::Vector3::Distance(transform().position(), newPos) >= maxDistanceToLerp)
                transform().SetPosition(newPos);
        }
        co_await engine::WaitFixedStep{};
    }
}

}  // namespace quelmark

using QmNetworkedInterpolation = quelmark::NetworkedInterpolation;
QM_REFLECT(QmNetworkedInterpolation) {
    using T = quelmark::NetworkedInterpolation;
    engine::reflect::Type<T>("NetworkedInterpolation")
        .Base<engine::Component>()
        .Field("maxPlayerPassPositions", &T::maxPlayerPassPositions)
        .Field("minDistanceToLerp", &T::minDistanceToLerp)
        .Field("maxDistanceToLerp", &T::maxDistanceToLerp)
        .Field("maxDistanceBetweenClientAndServerPosition", &T::maxDistanceBetweenClientAndServerPosition)
        .Field("velocityAdjustmentCurveClientPositions", &T::velocityAdjustmentCurveClientPositions)
        .Field("velocityLerpSpeed", &T::velocityLerpSpeed);
}
using QmTransformNetwork = quelmark::TransformNetwork;
QM_REFLECT(QmTransformNetwork) {
    using T = quelmark::TransformNetwork;
    engine::reflect::Type<T>("TransformNetwork")
        .Base<engine::Component>()
        .Field("lerpTime", &T::lerpTime)
        .Field("resetPositionInGamePhase", &T::resetPositionInGamePhase);
}
using QmRigidbodyNetwork = quelmark::RigidbodyNetwork;
QM_REFLECT(QmRigidbodyNetwork) {
    using T = quelmark::RigidbodyNetwork;
    engine::reflect::Type<T>("RigidbodyNetwork").Base<quelmark::NetworkedInterpolation>().Field("lerpRotation", &T::lerpRotation);
}
using QmCharacterControllerNetwork = quelmark::CharacterControllerNetwork;
QM_REFLECT(QmCharacterControllerNetwork) {
    using T = quelmark::CharacterControllerNetwork;
    engine::reflect::Type<T>("CharacterControllerNetwork")
        .Base<quelmark::NetworkedInterpolation>()
        .Field("lerpRotation", &T::lerpRotation)
        .Field("nextPosThresh", &T::nextPosThresh)
        .Field("resetPositionInGamePhase", &T::resetPositionInGamePhase)
        .Ignore("lerpTimeInState", &T::lerpTimeInState);
}
