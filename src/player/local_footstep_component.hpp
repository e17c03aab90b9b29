#pragma once
// The local player's footsteps: a step every `runDistance` / `walkDistance` /
// `crouchDistance` metres walked (volumes `runVolume`, `walkVolume`, `crouchVolume`), one more
// when the character stops; each step casts a ray down from the centre of mass (triggers
// included) and sends the surface material (index 0), the gait volume (2) and the room size
// (3) with a one-shot 1 m below the body's sound point. Prone and grapple movement loop a
// crawl or grapple sound. Only the local player's character runs it (the operator template
// lists it among the components of the local client).

#include "core/audio/global_fmod_event.hpp"
#include "engine/gameobject.hpp"
#include "engine/object.hpp"
#include "platform/audio.hpp"

namespace quelmark::player {

class MovementController;

class LocalFootstepComponent : public engine::Component {
public:
    float runDistance = 1.5f, walkDistance = 1, crouchDistance = 0.5f;
    float runVolume = 1, walkVolume = 0.8f, crouchVolume = 0.5f;
    engine::Ref<MovementController> movementController;
    GlobalFmodEvent eventReference;
    GlobalFmodEvent proneReference;
    GlobalFmodEvent grappleReference;
    uint32_t footstepLayers = ~0u;
    float raycastDistance = 2;
    engine::Vector3 lastStepPosition;
    engine::Vector3 headCameraDeviation;
    bool movingLastFrame = false;
    platform::EventInstance proneCrawlingInstance;
    platform::EventInstance grappleMoveInstance;

    void Start() override;
    void Update() override;
    void PlayFootstep(float volume);
    // Stops the crawl and grapple loops.
    void CancelProneAndGrapple();
    const char* typeName() const override { return "LocalFootstepComponent"; }

private:
    void StopRule(bool moving, float volume);
    void LoopWhileMoving(platform::EventInstance& instance, const GlobalFmodEvent& reference);
};

}  // namespace quelmark::player
