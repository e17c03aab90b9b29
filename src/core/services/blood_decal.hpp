#pragma once
// What the shots need of the effects side for blood: a pooled decal that places itself on a
// surface behind a hit on flesh and hides again after a while. The effects subsystem extends
// it.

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
    // Seconds a placed decal stays.
    float despawnTime = 30;

    // Places the decal at the hit point facing the normal, with a random roll (the engine's
    // generator), shows it and restarts its despawn timer.
    virtual void HandleDecal(const engine::RaycastHit& hit);

    const char* typeName() const override { return "BloodDecalEntity"; }

private:
    engine::Routine Despawn();
    engine::RoutineHandle despawn_;
};

void RegisterBloodDecalType();

}  // namespace quelmark
