#pragma once
// The blood decal a bullet leaves on the surface behind a body it hit: a pooled entity whose
// projector is turned to the surface with a random roll, shown, and hidden again despawnTimer
// seconds after its latest hit (then free for the pool again). The bullet simulation keeps a
// ring of them and gives each a decal material before it places it.

#include "core/entity.hpp"
#include "engine/object.hpp"
#include "engine/physics.hpp"
#include "engine/render_data.hpp"
#include "engine/routine.hpp"

namespace quelmark {

class BloodDecalEntity : public Entity {
public:
    // The projector that draws the decal; the shots set its material.
    engine::Ref<engine::DecalProjector> baseProjector;
    // Seconds a placed decal stays after its latest hit.
    float despawnTimer = 10;

    // Only with a projector: turns the decal's forward axis to the hit normal at the hit
    // point, gives the projector a whole-degree roll (0..359) keeping its other two angles,
    // shows it and restarts the despawn routine.
    virtual void HandleDecal(const engine::RaycastHit& hit);
    bool despawnRunning() const { return despawnTimerCoroutine.running(); }

    void OnEnable() override;
    void OnDisable() override;
    const char* typeName() const override { return "BloodDecalEntity"; }

private:
    engine::Routine Despawn();
    void HideProjector();
    engine::RoutineHandle despawnTimerCoroutine;
};

void RegisterBloodDecalType();

}  // namespace quelmark
