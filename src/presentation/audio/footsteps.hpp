#pragma once
// The local player's footsteps: a step every `runDistance` / `walkDistance` /
// `crouchDistance` metres walked (volumes `runVolume`, `walkVolume`, `crouchVolume`), one more
// when the character stops; each step casts a ray down from the centre of mass (triggers
// included) and sends the surface material (index 0), the gait volume (2) and the room size
// (3) with a one-shot 1 m below the body's sound point. Prone and grapple movement loop a
// crawl or grapple sound. Beside it: the clip selectors of the engine-audio world players.

#include <string>
#include <vector>

#include "core/audio/global_fmod_event.hpp"
#include "engine/audio.hpp"
#include "engine/gameobject.hpp"
#include "engine/object.hpp"
#include "platform/audio.hpp"

namespace quelmark::player {
class MovementController;
}

namespace quelmark::presentation {

class LocalFootstepComponent : public engine::Component {
public:
    float runDistance = 1.5f, walkDistance = 1, crouchDistance = 0.5f;
    float runVolume = 1, walkVolume = 0.8f, crouchVolume = 0.5f;
    engine::Ref<player::MovementController> movementController;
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

// Clip selectors: the first clip, a uniformly random one, or each in turn.
class Selector {
public:
    virtual ~Selector() = default;
    std::vector<std::shared_ptr<engine::AudioClip>> workingClips;
    bool InitSelector(std::vector<std::shared_ptr<engine::AudioClip>> clips);
    bool IsInitialized() const { return !workingClips.empty(); }
    const std::vector<std::shared_ptr<engine::AudioClip>>& GetWorkingClips() const { return workingClips; }
    virtual std::shared_ptr<engine::AudioClip> EvaluateSelector() { return nullptr; }
};
class Selector_Single : public Selector {
public:
    std::shared_ptr<engine::AudioClip> EvaluateSelector() override;
};
class Selector_Random : public Selector {
public:
    std::shared_ptr<engine::AudioClip> EvaluateSelector() override;
};
class Selector_RoundRobin : public Selector {
public:
    size_t playIndex = 0;
    std::shared_ptr<engine::AudioClip> EvaluateSelector() override;
};

}  // namespace quelmark::presentation
