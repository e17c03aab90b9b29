#pragma once
// The basic death camera: the view the local player looks through after the operator dies.
// It sits behind the body on the far side from the killer and looks back over it toward the
// killer (pulled out of walls by a short sphere cast), zooms its field of view along a curve
// once per physics step and, when the match respawns players, fades the screen to black
// 4 x the fade curve's length before the respawn. OnDisableDeathCam closes every death camera
// (the local player's spawn, the mode's state changes and its hand-over to watching others).

#include <array>

#include "hud/input/input_controls.hpp"
#include "engine/curve.hpp"
#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "engine/physics.hpp"
#include "engine/routine.hpp"
#include "player/controller.hpp"

namespace quelmark::player {

class BasicDeathCamLogic : public SimpleController<InputControlComponent> {
public:
    static constexpr const char* kControllerTypeName = "BasicDeathCamLogic";
    // Below this squared distance the killer's position is the body's own (no separate killer).
    static constexpr float kSamePointSqr = 1e-10f;
    static constexpr float kCastRadius = 0.1f;
    // How far the camera stays off a wall the cast found.
    static constexpr float kPullBack = 0.3f;

    // ---- fields (authored)
    // Declared slow-motion factor; the camera always runs at time scale 1.
    float slowTimeFloat = 0.2f;
    // Distance of the camera's target beyond the body along the view direction, and the cast's length.
    float forwardMultiplied = 2;
    engine::Vector3 cameraLookAtHeightOffset;
    engine::Vector3 selfCameraOffset;
    engine::Vector3 offenderCameraOffset;
    float zoomFOV = 90;
    // Curve time = elapsed seconds x this rate.
    float lerpSpeedMultiplied = 1;
    engine::AnimationCurve fovLerp;
    // Declared (not read).
    engine::AnimationCurve positionLerp;
    uint32_t collisionLayer = engine::Physics::DefaultRaycastLayers;
    // Declared (not read: the pull-back is kPullBack).
    float checkCollisionDistance = 0.3f;
    engine::Vector3 zero;

    // Places the camera for the dead operator's object and the killer's position, and starts
    // the zoom.
    void RunDeathCam(engine::GameObject& owner, engine::Vector3 killerPos);
    // Deactivates the camera's object and restores time scale 1.
    void DisableDeathCam();
    void KillCoroutine();
    // One step per physics step: the field of view along the curve until the fade starts
    // (without a match or its settings: as with respawn time 0, until the camera is closed).
    engine::Routine ZoomIn(engine::Ref<engine::GameObject> owner, engine::Vector3 killerPos);

    // Seconds from the start to the fade, for a respawn time and the fade curve (no fade when
    // the respawn time is 0 or less).
    static float FadeStart(float respawnTime, const engine::AnimationCurve& fadeCurve);

    // ---- state read by tests and the HUD
    bool fading() const { return fading_; }
    float elapsed() const { return elapsed_; }
    const engine::RoutineHandle& zoom() const { return zoom_; }

    void OnEnable() override;
    void OnDisable() override;
    const char* typeName() const override { return "BasicDeathCamLogic"; }

protected:
    void ListenToInputs(InputControlComponent* /*input*/) override {}
    void UnlistenFromInputs(InputControlComponent* /*input*/) override {}

private:
    std::array<engine::RaycastHit, 1> nonAllocColliders_{};
    engine::Delegate<> disableListener_;
    engine::RoutineHandle zoom_;
    float elapsed_ = 0;
    bool fading_ = false;
    bool listening_ = false;
};

}  // namespace quelmark::player
