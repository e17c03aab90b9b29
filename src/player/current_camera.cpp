/*
 * Finds the transform of the camera the local player views through and offers that lookup to
 * billboards as a service.
 */
#include "player/current_camera.hpp"

#include "core/timed_effects.hpp"
#include "engine/camera.hpp"
#include "player/controller_handler.hpp"

namespace quelmark::player {

engine::Ref<engine::Transform> CurrentControllerCamera() {
    if (!ControllerHandler::hasInstance()) return {};
    IController* c = ControllerHandler::currentController();
    engine::Camera* cam = c ? c->activeCamera() : nullptr;
    return cam ? engine::Ref<engine::Transform>(&cam->transform()) : engine::Ref<engine::Transform>();
}

engine::ServiceToken RegisterCurrentCameraProvider() {
    // The function itself is registered, not its result, so each call looks up the camera current
    // at that moment.
    return engine::RegisterService<BillboardScript::CameraProviderService>(
        BillboardScript::CameraProvider(&CurrentControllerCamera));
}

}  // namespace quelmark::player
