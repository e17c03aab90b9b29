#include "player/movement_controller.hpp"

#include "engine/reflect.hpp"

namespace quelmark::player {

PlayerModes PlayerMode::CurrentPlayerMode = PlayerModes::Spectator;
PlayerStates PlayerState::CurrentPlayerState = PlayerStates::Default;

MovementController::MovementController() = default;
MovementController::~MovementController() = default;

void MovementController::SubscribeToInputs(InputControlComponent* /*input*/) {}
void MovementController::UnSubscribeFromInputs(InputControlComponent* /*input*/) {}
void MovementController::EmitStanceChangeLocal(StanceState /*stance*/) {}
void MovementController::HandleKnockOutState(bool knockedOut) { _isKnockedOut = knockedOut; }
void MovementController::ResetController(bool /*switchController*/) {}
void MovementController::StanceTick() {}
void MovementController::DefaultMovement(engine::Vector3 /*dir*/) {}
void MovementController::Awake() {}
void MovementController::Start() {}
void MovementController::OnEnable() {}
void MovementController::OnDisable() {}
void MovementController::OnDestroy() {}
void MovementController::Update() {}
void MovementController::LateUpdate() {}

}  // namespace quelmark::player

QM_REFLECT(QmMovementController) {
    using T = quelmark::player::MovementController;
    engine::reflect::Type<T>("MovementController")
        .Base<engine::Component>()
        .Field("parentControllerTransform", &T::parentControllerTransform)
        .Field("LeanContainer", &T::LeanContainer)
        .Field("characterController", &T::characterController);
}
