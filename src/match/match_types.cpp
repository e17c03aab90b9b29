#include "match/match_types.hpp"

#include "engine/reflect.hpp"

QM_REFLECT_DECLARE(QmLocalLeaderboardCache);

namespace quelmark::match {

void RegisterMatchTypes() {
    QmReflect_QmLocalLeaderboardCache();
}

}  // namespace quelmark::match
