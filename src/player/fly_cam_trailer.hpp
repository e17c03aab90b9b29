#pragma once
// The developer fly camera: a free camera (it sees through walls) that the developer key F1 of
// the input singleton makes from its template and switches to. It locks and hides the cursor
// while it lives. While in use, the "Horizontal" and "Vertical" axes and E / Q (up / down)
// move it along the normalised direction in its own axes at movementBaseSpeed units per second
// times speedMultiplier (keypad plus and minus change it by multiplierStep within its bounds,
// keypad multiply resets it), times fastMovementMultiplier while left shift is held; the mouse
// turns it by lookSensitivity with the pitch held within -90..90. The field of view starts at
// baseFOV; keypad 8 and 5 change the aim by fovStep x 50 per second, the scroll wheel by
// fovStep x -10 per notch, keypad divide resets it, always within minFOV..maxFOV, and the
// camera eases toward it by 10 x the frame time per frame. "In use": the local player's current
// controllable. It has no input controls of its own.

#include "hud/input/input_controls.hpp"
#include "player/controller.hpp"

namespace quelmark::player {

class FlyCamTrailer : public SimpleController<InputControlComponent> {
public:
    static constexpr const char* kControllerTypeName = "FlyCamTrailer";

    float movementBaseSpeed = 10;
    float speedMultiplier = 1;
    float multiplierStep = 0.5f;
    float minSpeedMultiplier = 0.1f;
    float maxSpeedMultiplier = 10;
    float fastMovementMultiplier = 5;
    float lookSensitivity = 2;
    float baseFOV = 80;
    float fovStep = 5;
    float minFOV = 20;
    float maxFOV = 120;

    // The field of view the camera eases toward.
    float targetFOV() const { return targetFov_; }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    const char* typeName() const override { return "FlyCamTrailer"; }

private:
    float targetFov_ = 80;
    float yaw_ = 0;
    float pitch_ = 0;
};

void RegisterFlyCamTrailerTypes();

}  // namespace quelmark::player
