#include "match/spectating.hpp"

#include "match/match_player_ops.hpp"
#include "player/controller_handler.hpp"
#include "player/scene_camera_controller.hpp"

namespace quelmark::match {

bool SpectateLivingPlayer(const MatchPlayer& local, bool teamMatesOnly) {
    MatchPtr m = CurrentMatch();
    if (!m) return false;
    for (const MatchPlayerPtr& p : m->players) {
        if (!p || p->spectating || p->playerID == local.playerID) continue;
        if (teamMatesOnly && p->side != local.side) continue;
        auto* watched = dynamic_cast<INetworkedController*>(player::ControllerHandler::currentController());
        player::ControllerHandler::TrySpectating(p, watched);
        return true;
    }
    return false;
}

bool SpectateAnyoneOrSceneCamera(const MatchPlayerPtr& local) {
    if (!local || !local->spectating) return false;
    if (!SpectateLivingPlayer(*local, false))
        player::ControllerHandler::TrySwitchController<player::SceneCameraController>(true, false);
    return true;
}

}  // namespace quelmark::match
