/*
 * Logs a failed handle release, so clearing a pool key can continue.
 */
#include "core/pool_keys.hpp"

namespace quelmark::detail {

void LogClearError(const std::string& what) {
    engine::Debug::LogError("Error while cleaning pool when loading into new scene...\n" + what);
}

}  // namespace quelmark::detail
