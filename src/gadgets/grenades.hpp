#pragma once
// The thrown explosives: the frag grenade's fuse runs on every client from the time left when
// it was thrown ("remainingTime" of the spawn data); the impact grenade goes off on its first
// touch of one of its collision layers; the sticking charge takes the surface normal of its
// spawn data ("normals") and, touching one of its layers, stops and turns its up axis onto it.

#include "core/services/disposable_component.hpp"
#include "core/services/audio_services.hpp"
#include "engine/routine.hpp"
#include "gadgets/detonation_component.hpp"

namespace quelmark::gadgets {

class FragGrenade : public DetonationComponent, public IDisposableComponent {
public:
    // Fuse used when the spawn data carries no usable "remainingTime".
    static constexpr float kDefaultFuseSeconds = 3.0f;

    void ObjectInstantiated(const NetworkHashtable& instantiationData) override;
    void DisposeObject() override;
    bool fuseRunning() const { return cachedTimerRoutine.running(); }
    void Awake() override;
    const char* typeName() const override { return "FragGrenade"; }

private:
    engine::Routine Fuse(float seconds);
    engine::RoutineHandle cachedTimerRoutine;
};

class ImpactGrenade : public DetonationComponent {
public:
    void OnCollisionEnter(const engine::Collision& collision) override;
    const char* typeName() const override { return "ImpactGrenade"; }
};

class C4Grenade : public DetonationComponent, public IDisposableComponent {
public:
    engine::Ref<engine::Rigidbody> rigidBody;  // authored; the object's own body when empty
    engine::Vector3 cachedNormals{};
    GlobalFmodEvent stickSound;

    void OnCollisionEnter(const engine::Collision& collision) override;
    void ObjectInstantiated(const NetworkHashtable& instantiationData) override;
    void DisposeObject() override {}
    void Awake() override;
    const char* typeName() const override { return "C4Grenade"; }
};

}  // namespace quelmark::gadgets
