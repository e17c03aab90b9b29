/*
 * Gathers the match subsystem's type registration into one call, which runs the reflection blocks
 * declared here and the registration functions of the separate parts in a fixed order.
 */
#include "match/match_types.hpp"

#include "engine/reflect.hpp"
#include "match/camera_attachment.hpp"
#include "match/detectable_room_for_spawn.hpp"
#include "match/entrance_collider.hpp"
#include "match/gamemode_data.hpp"
#include "match/global_maps_asset.hpp"
#include "match/objective_gamemodes.hpp"
#include "match/selection_ui_manager.hpp"
#include "match/spawn_point_logic.hpp"
#include "match/training_targets.hpp"
#include "match/tutorial_gamemode.hpp"
#include "player/kill_box.hpp"

#include "match/match_flow.hpp"

// Each declaration names a QM_REFLECT block defined elsewhere, which RegisterMatchTypes runs as
// the QmReflect_ function of the same name.
QM_REFLECT_DECLARE(QmLocalLeaderboardCache);
QM_REFLECT_DECLARE(QmGameMode);
QM_REFLECT_DECLARE(QmClassicGamemode);
QM_REFLECT_DECLARE(QmFFAGamemode);
QM_REFLECT_DECLARE(QmTrainingGamemode);

namespace quelmark::match {

void RegisterMatchTypes() {
    RegisterGamemodeData();
    QmReflect_QmLocalLeaderboardCache();
    QmReflect_QmGameMode();
    player::RegisterWorldComponentTypes();
    RegisterMatchFlowTypes();
    player::RegisterAreaHitTypes();
    RegisterSpawnPointTypes();
    RegisterEntranceTypes();
    RegisterDetectableRoomTypes();
    RegisterGlobalMapsAsset();
    RegisterCameraAttachment();
    // Follows the GameMode block and precedes RegisterObjectiveModeTypes, whose modes name
    // ClassicGamemode as their base.
    QmReflect_QmClassicGamemode();
    QmReflect_QmFFAGamemode();
    QmReflect_QmTrainingGamemode();
    RegisterObjectiveModeTypes();
    RegisterSelectionTypes();
    RegisterTrainingTargetTypes();
    RegisterTutorialTypes();
}

}  // namespace quelmark::match
