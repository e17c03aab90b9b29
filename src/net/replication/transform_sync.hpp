#pragma once
// Placement synchronisation of networked objects.
//
//   TransformNetwork           position and orientation of simple moving objects; copies ease
//                              toward the streamed placement every frame.
//   RigidbodyNetwork           physics-driven objects; copies are kinematic and follow the
//                              streamed position at the streamed speed every frame.
//   CharacterControllerNetwork operators, drones and bots; the owner's path travels as
//                              snapshots through the game server and each copy walks from
//                              snapshot to snapshot once per physics step.
//
// Sections (owner writes / copies read; the server inserts what the owner does not write):
//   TransformNetwork           position V, euler V            / the same
//   RigidbodyNetwork           euler V                        / position V, euler V, velocity V
//   CharacterControllerNetwork euler V, height float32        / snapshots (int32 count, each),
//                                                               euler V, height float32

#include <map>
#include <vector>

#include "engine/math.hpp"
#include "engine/physics.hpp"
#include "engine/routine.hpp"
#include "net/protocol/stream_contract.hpp"
#include "net/replication/interpolation.hpp"

namespace quelmark {

class TransformNetwork : public engine::Component, public IDisposableComponent, public ISynchronizeView {
public:
    engine::Vector3 newPos;
    engine::Vector3 newRot;  // degrees
    float lerpTime = 4;      // metres per second, and rate of the rotation easing
    bool resetPositionInGamePhase = false;

    bool wasPaused() const { return wasPaused_; }
    INetworkStreamView* view() const { return FindStreamView(gameObject()); }

    void ObjectInstantiated(const NetworkHashtable& instantiationData) override;
    void DisposeObject() override;
    void ReadFromStream(MessageReader& reader) override;
    void WriteToStream(MessageWriter& writer) override;
    void ResetPositionInGamePhase(const NetworkHashtable& stateData);
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

    bool easing() const { return cachedSyncRoutine.running(); }

private:
    engine::Routine SyncRoutine();
    engine::RoutineHandle cachedSyncRoutine;
    bool wasPaused_ = false;
    bool listenerAdded_ = false;
};

class RigidbodyNetwork : public NetworkedInterpolation {
public:
    float lerpRotation = 0;  // rate of the rotation easing (authored)

    engine::Vector3 newRot() const { return newRot_; }
    engine::Vector3 cachedFixedPos() const { return cachedFixedPos_; }
    engine::Rigidbody* rb() const { return GetComponent<engine::Rigidbody>(); }

    void ObjectInstantiated(const NetworkHashtable& instantiationData) override;
    void ReadFromStream(MessageReader& reader) override;
    void WriteToStream(MessageWriter& writer) override;
    bool InterpolateToPosition() override;

private:
    engine::Vector3 newRot_;
    engine::Vector3 cachedFixedPos_;
};

// Speed used while a character is in one movement state.
struct ModifyTransformSetting {
    float lerpTime = 0;
};

// What the player character reads of its synchroniser.
class ICharacterControllerNetwork {
public:
    virtual ~ICharacterControllerNetwork() = default;
    virtual ModifyTransformState currentState() const = 0;
    virtual engine::Vector3 newRot() const = 0;
    virtual float velocity() const = 0;
};

class CharacterControllerNetwork : public NetworkedInterpolation, public ICharacterControllerNetwork {
public:
    // Copy moves per physics step. The step count (1 / max(physics step, ping / (waiting + 1)))
    // mixes milliseconds with seconds and comes out as 1 for every ping the clamp allows, so
    // the copy makes exactly one movement step per physics step.
    static constexpr int kStepsPerPhysicsStep = 1;

    float lerpRotation = 4;
    float nextPosThresh = 0.3f;
    bool resetPositionInGamePhase = false;
    std::map<ModifyTransformState, ModifyTransformSetting> lerpTimeInState;
    std::vector<InterpolationData> interpolationDatas;  // snapshots of the last received section
    bool allowNextPos = true;
    bool resetPositionListenerAdded = false;

    engine::Vector3 newRot() const override { return newRot_; }
    // A state setting's speed; else on a copy the received speed; else (owner) the character
    // controller's speed.
    float velocity() const override;
    void SetVelocity(float v) override { receivedVelocity_ = v; }
    float height() const;
    void SetHeight(float h);
    engine::CharacterController* characterController() const;

    ModifyTransformState currentState() const override { return NetworkedInterpolation::currentState(); }

    // Owner only: sets the state and records a snapshot at once.
    void UpdateTransformState(ModifyTransformState state);
    void ModifyRotation();
    void ResetPositionInGamePhase(const NetworkHashtable& stateData);
    // Ping of the view's current player clamped to [30, 150] ms (a view without a current
    // player reports -1, which clamps to 30).
    float steppingPing() const;

    void ObjectInstantiated(const NetworkHashtable& instantiationData) override;
    void DisposeObject() override;
    void ReadFromStream(MessageReader& reader) override;
    void WriteToStream(MessageWriter& writer) override;
    bool InterpolateToPosition() override;
    void OnDestroy() override;

protected:
    engine::Routine HandleControllerInterpolation() override;
    engine::Routine HandlePositionQueues() override { return NetworkedInterpolation::HandlePositionQueues(); }
    // The per-state speed when the current state has a setting.
    bool StateSpeed(float& out) const;
    float receivedVelocity() const { return receivedVelocity_; }

private:
    engine::Vector3 newRot_;
    float receivedVelocity_ = 0;
    float height_ = 2;  // without a character controller
};

}  // namespace quelmark
