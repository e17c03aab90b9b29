#include "match/match_types.hpp"

#include "engine/reflect.hpp"
#include "match/entrance_collider.hpp"
#include "match/gamemode_data.hpp"
#include "match/global_maps_asset.hpp"
#include "match/spawn_point_logic.hpp"

QM_REFLECT_DECLARE(QmLocalLeaderboardCache);
QM_REFLECT_DECLARE(QmHitSphere);

namespace quelmark::match {

void RegisterMatchTypes() {
    RegisterGamemodeData();
    QmReflect_QmLocalLeaderboardCache();
    RegisterSpawnPointTypes();
    RegisterEntranceTypes();
    RegisterGlobalMapsAsset();
    QmReflect_QmHitSphere();
}

}  // namespace quelmark::match
