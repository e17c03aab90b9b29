/*
 * Logs a warning after the base has handled being disabled, and registers the type without fields.
 */
#include "player/scene_camera_controller.hpp"

#include "engine/log.hpp"
#include "engine/reflect.hpp"

namespace quelmark::player {

void SceneCameraController::OnDisable() {
    SimpleController<InputControlComponent>::OnDisable();
    engine::Debug::LogWarning("Scene Camera got disabled, this should never happen!");
}

}  // namespace quelmark::player

using QmSceneCameraController = quelmark::player::SceneCameraController;
// The registered base is engine::Component, although the C++ class derives from SimpleController.
QM_REFLECT(QmSceneCameraController) {
    engine::reflect::Type<quelmark::player::SceneCameraController>("SceneCameraController")
        .Base<engine::Component>();
}
