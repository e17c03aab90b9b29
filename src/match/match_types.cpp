#include "match/match_types.hpp"

#include "engine/reflect.hpp"
#include "match/gamemode_data.hpp"

namespace quelmark::match {

void RegisterMatchTypes() { RegisterGamemodeData(); }

}  // namespace quelmark::match
