#include "match/match_types.hpp"

#include "engine/reflect.hpp"

namespace quelmark::match {

void RegisterMatchTypes() {}

}  // namespace quelmark::match
