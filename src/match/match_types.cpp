#include "match/match_types.hpp"

#include "engine/reflect.hpp"
#include "match/gamemode_data.hpp"

QM_REFLECT_DECLARE(QmLocalLeaderboardCache);

namespace quelmark::match {

void RegisterMatchTypes() {
    QmReflect_QmLocalLeaderboardCache();
    RegisterGamemodeData();
}

}  // namespace quelmark::match
