#include "match/match_types.hpp"

#include "engine/reflect.hpp"

QM_REFLECT_DECLARE(QmMatchSpawnPointNames);

namespace quelmark::match {

void RegisterMatchTypes() {
    QmReflect_QmMatchSpawnPointNames();
}

}  // namespace quelmark::match
