/*
 * Chooses what a spectating local player sees: another player if one can be watched, otherwise the
 * scene camera.
 */
#include "match/spectating.hpp"

#include "player/controller_handler.hpp"
#include "player/scene_camera_controller.hpp"

namespace quelmark::match {

bool SpectateAnyoneOrSceneCamera(const MatchPlayerPtr& local) {
    if (!local || !local->spectating) return false;
    MatchPlayerPtr watched;
    if (!player::ControllerHandler::TrySpectating(&watched))
        player::ControllerHandler::TrySwitchController<player::SceneCameraController>(true, false);
    // The result of the camera switch is not passed on.
    return true;
}

}  // namespace quelmark::match
