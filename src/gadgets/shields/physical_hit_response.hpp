#pragma once
// The hit bounce of held shields: each hit pushes the model (goHitResponse) away from its rest
// position by a random offset and eases it back, stepped on the fixed physics steps. The rest
// position is the model's local position when the component is created (or at the first hit
// when the model came later) and is captured once, so a hit never takes a displaced position
// as the new rest. Disabling snaps the model back to rest.

#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "engine/routine.hpp"

namespace quelmark::gadgets {

class PhysicalHitResponse : public engine::Component {
public:
    engine::Ref<engine::GameObject> goHitResponse;
    // Seconds of one bounce: the first half out, then back.
    float bounceLength = 0.5f;
    // Largest offset: x and y are drawn in [-strength, strength], z is used as it stands.
    engine::Vector3 bounceStrength{};
    engine::RoutineHandle hitResponseCoroutine;
    engine::Vector3 startingPos{};
    engine::Vector3 zero{};
    engine::Vector3 _randomVector{};

    void Awake() override { CaptureRest(); }
    void OnDisable() override;
    // Stops a running bounce and starts a new one from wherever the model is.
    void OnHit();
    // A new model to bounce: its rest position is taken again.
    void SetTarget(engine::GameObject* model);
    bool bouncing() const { return hitResponseCoroutine.running(); }
    const char* typeName() const override { return "PhysicalHitResponse"; }

private:
    void CaptureRest();
    engine::Routine HitResponse();
    bool captured_ = false;
};

}  // namespace quelmark::gadgets
