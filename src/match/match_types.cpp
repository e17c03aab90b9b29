#include "match/match_types.hpp"

#include "engine/reflect.hpp"
#include "match/gamemode_data.hpp"

QM_REFLECT_DECLARE(QmLocalLeaderboardCache);
QM_REFLECT_DECLARE(QmHitSphere);

namespace quelmark::match {

void RegisterMatchTypes() {
    RegisterGamemodeData();
    QmReflect_QmLocalLeaderboardCache();
    QmReflect_QmHitSphere();
}

}  // namespace quelmark::match
