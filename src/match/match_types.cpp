#include "match/match_types.hpp"

#include "engine/reflect.hpp"
#include "match/gamemode_data.hpp"

QM_REFLECT_DECLARE(QmLocalLeaderboardCache);

namespace quelmark::match {

void RegisterMatchTypes() {
    RegisterGamemodeData();
    QmReflect_QmLocalLeaderboardCache();
}

}  // namespace quelmark::match
