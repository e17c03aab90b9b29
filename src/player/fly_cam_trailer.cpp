/*
 * Flies a free camera straight from polled keys and mouse axes. Awake seeds the pitch, yaw and
 * zoom target that Update then carries from frame to frame. Update writes the rotation from those
 * stored angles instead of reading it back, and runs in the order speed, look, movement, zoom.
 */
#include "player/fly_cam_trailer.hpp"

#include <algorithm>

#include "engine/camera.hpp"
#include "engine/input.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "player/controller_handler.hpp"

namespace quelmark::player {

namespace {
// Signed angle in -180..180 degrees.
float Signed(float degrees) { return degrees > 180 ? degrees - 360 : degrees; }
}  // namespace

void FlyCamTrailer::Awake() {
    SimpleController<InputControlComponent>::Awake();
    engine::Cursor::SetLockState(engine::CursorLockMode::Locked);
    engine::Cursor::SetVisible(false);
    targetFov_ = baseFOV;
    if (engine::Camera* camera = activeCamera()) camera->fieldOfView = baseFOV;
    const engine::Vector3 euler = transform().eulerAngles();
    // Signed must come before the clamp: a start pitch of 350 degrees means -10, and clamping 350
    // directly would turn the camera to 90.
    pitch_ = std::clamp(Signed(euler.x), -90.0f, 90.0f);
    yaw_ = euler.y;
}

// Frees and shows the cursor whatever its state was before Awake.
void FlyCamTrailer::OnDestroy() {
    engine::Cursor::SetLockState(engine::CursorLockMode::None);
    engine::Cursor::SetVisible(true);
    SimpleController<InputControlComponent>::OnDestroy();
}

void FlyCamTrailer::Update() {
    // While another controllable is current, input is ignored and the angles, multiplier and zoom
    // target stay as they were.
    if (ControllerHandler::currentController() != static_cast<IController*>(this)) return;
    using engine::Input;
    using engine::KeyCode;
    const float dt = engine::Time::deltaTime();

    if (Input::GetKeyDown(KeyCode::KeypadPlus))
        speedMultiplier = std::clamp(speedMultiplier + multiplierStep, minSpeedMultiplier, maxSpeedMultiplier);
    // The clamp shifts later steps: with the defaults, two presses from 1 give 0.5 and then 0.1
    // instead of 0, and a plus press then gives 0.6.
    if (Input::GetKeyDown(KeyCode::KeypadMinus))
        speedMultiplier = std::clamp(speedMultiplier - multiplierStep, minSpeedMultiplier, maxSpeedMultiplier);
    if (Input::GetKeyDown(KeyCode::KeypadMultiply)) speedMultiplier = 1;

    yaw_ += Input::GetAxis("Mouse X") * lookSensitivity;
    pitch_ = std::clamp(pitch_ - Input::GetAxis("Mouse Y") * lookSensitivity, -90.0f, 90.0f);
    // Set before the movement below, so the direction axes already follow this frame's look.
    transform().SetEulerAngles({pitch_, yaw_, 0});

    const float upDown = (Input::GetKey(KeyCode::E) ? 1.0f : 0.0f) - (Input::GetKey(KeyCode::Q) ? 1.0f : 0.0f);
    engine::Vector3 direction = transform().right() * Input::GetAxis("Horizontal") +
                                transform().forward() * Input::GetAxis("Vertical") + transform().up() * upDown;
    // Without input there is no direction to normalise. Otherwise the length is dropped, so
    // diagonals are no faster and a half-pressed axis still moves at full speed.
    if (direction.sqrMagnitude() > 0) {
        direction = direction.normalized();
        float speed = movementBaseSpeed * speedMultiplier;
        if (Input::GetKey(KeyCode::LeftShift)) speed *= fastMovementMultiplier;
        transform().SetPosition(transform().position() + direction * (speed * dt));
    }

    if (Input::GetKey(KeyCode::Keypad8)) targetFov_ += fovStep * 50 * dt;
    if (Input::GetKey(KeyCode::Keypad5)) targetFov_ -= fovStep * 50 * dt;
    targetFov_ += Input::mouseScrollDelta().y * fovStep * -10;
    if (Input::GetKeyDown(KeyCode::KeypadDivide)) targetFov_ = baseFOV;
    // Clamped after all the changes above: with the defaults, one notch up takes 80 to 30, and a
    // second stops at 20.
    targetFov_ = std::clamp(targetFov_, minFOV, maxFOV);
    // At a frame time of 0.02 the view closes a fifth of the gap, so 80 heading for 30 becomes 70.
    // The cap of 1 keeps frames longer than 0.1 seconds from overshooting the target.
    if (engine::Camera* camera = activeCamera())
        camera->fieldOfView += (targetFov_ - camera->fieldOfView) * std::min(1.0f, 10 * dt);
}

}  // namespace quelmark::player

using QmFlyCamTrailer = quelmark::player::FlyCamTrailer;
QM_REFLECT(QmFlyCamTrailer) {
    using F = quelmark::player::FlyCamTrailer;
    engine::reflect::Type<F>("FlyCamTrailer")
        .Base<engine::Component>()
        .Field("movementBaseSpeed", &F::movementBaseSpeed)
        .Field("speedMultiplier", &F::speedMultiplier)
        .Field("multiplierStep", &F::multiplierStep)
        .Field("minSpeedMultiplier", &F::minSpeedMultiplier)
        .Field("maxSpeedMultiplier", &F::maxSpeedMultiplier)
        .Field("fastMovementMultiplier", &F::fastMovementMultiplier)
        .Field("lookSensitivity", &F::lookSensitivity)
        .Field("baseFOV", &F::baseFOV)
        .Field("fovStep", &F::fovStep)
        .Field("minFOV", &F::minFOV)
        .Field("maxFOV", &F::maxFOV);
}

// The function called here is named after the QM_REFLECT argument, so renaming the alias means
// changing this call too.
void quelmark::player::RegisterFlyCamTrailerTypes() { QmReflect_QmFlyCamTrailer(); }
