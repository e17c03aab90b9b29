#pragma once
// A training dummy: a networked target shaped like an operator, for shooting practice. It shows
// an operator's third-person body taken from the pool (hit boxes on layer 15, rigid bodies
// kinematic) and has a Hitable for its health, which follows the synchronised "health". It has
// no input, stream or spectator behaviour of its own. At its despawn the body falls as a
// ragdoll and is removed by its hit-box holder.

#include <memory>
#include <string>

#include "core/identity_type.hpp"
#include "hud/input/input_controls.hpp"
#include "engine/animator.hpp"
#include "engine/gameobject.hpp"
#include "player/body_parts.hpp"
#include "player/controllers.hpp"
#include "player/hitable.hpp"
#include "player/networked_controller.hpp"
#include "player/operator_state_data.hpp"

namespace quelmark::player {

class DummySpawner;

// A controllable that stands for a body with a damageable part of type T.
template <class T>
class IPlayer {
public:
    virtual ~IPlayer() = default;
    virtual T* HealthComponent() = 0;
};

class TestDummyEntity : public NetworkedController<InputControlComponent, OperatorStateData>, public IPlayer<Hitable> {
public:
    static constexpr int kHitBoxLayer = 15;
    static constexpr float kThrowForce = 100;
    static constexpr float kThrowRadius = 100;

    // ---- fields
    // The operator body model to show (from the spawn's "selection").
    std::shared_ptr<IdentityType> playerModelID;
    engine::Ref<DummySpawner> spawner;
    // The body model's upper-body IK, hit boxes and animator (found at initialisation).
    engine::Ref<UpperIKRotation> ikrotation;
    engine::Ref<BodyPartHolder> bodyPartHolder;
    engine::Ref<engine::Animator> animator;
    engine::Ref<Hitable> _healthComponent;
    engine::Ref<engine::GameObject> _playerModel;

    // ---- synchronised "health" (hook OnDummyHealthChanged): the Hitable's current health.
    float health() const;
    // Writes the Hitable's health (clamped to its range); a value that is not finite is
    // ignored with one warning.
    void SetHealth(float value);
    void OnDummyHealthChanged(float oldValue, float newValue);

    // The held body model, taken from the pool by playerModelID on the first read (parented to
    // the dummy at local position zero); none while playerModelID is unset or the pool has none.
    engine::GameObject* playerModel();
    // IPlayer: the held Hitable, else the one on the same object.
    Hitable* HealthComponent() override;
    void SetHealthComponent(Hitable* value) { _healthComponent = value; }

    // ---- controllable
    void Awake() override;
    void ReadFromStream(MessageReader& /*reader*/) override {}
    void WriteToStream(MessageWriter& /*writer*/) override {}
    // The base spawn, then the body of the "selection"'s operator; without one an error.
    void ObjectInstantiated(const NetworkHashtable& instantiationData) override;
    void DisposeObject() override;
    engine::Routine OnPlayerSpectateInitialize() override;
    void OnPlayerSpectateDeInitalize() override {}
    void Highlight() {}

    // Shows the body: hit boxes kinematic and pointed at this view on layer 15, the IK's
    // full-body and aim solving off with no owner and no look-at target, the animator on.
    void Initialize();
    // The ragdoll: rigid bodies dynamic, the body's first rigid body pushed away from the dummy.
    void ThrowDummy();

    const char* typeName() const override { return "TestDummyEntity"; }
};

// Declares the dummy and its spawner to the type registry.
void RegisterTrainingDummyTypes();

}  // namespace quelmark::player
